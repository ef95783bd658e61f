// DialogWindowsRect: a translucent rectangle with a white border that the main window moves,
// sizes and shows as an outline over the screen while the user resizes it.
#pragma once

#include <QDialog>

namespace Ui {
class DialogWindowsRect;
}

class DialogWindowsRect : public QDialog {
    Q_OBJECT
public:
    explicit DialogWindowsRect(QWidget* parent = nullptr);
    ~DialogWindowsRect() override;

    QWidget* rectWidget() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Ui::DialogWindowsRect* ui;
};
