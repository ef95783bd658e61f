// noDeviceMsgWidget: the overlay the preview shows over its picture while no camera is there
// ("No device detected"); its background always fills the whole widget.
#pragma once

#include <QWidget>

namespace Ui {
class noDeviceMsgWidget;
}

class noDeviceMsgWidget : public QWidget {
    Q_OBJECT
public:
    explicit noDeviceMsgWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~noDeviceMsgWidget() override;

    QWidget* background() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Ui::noDeviceMsgWidget* ui;
};
