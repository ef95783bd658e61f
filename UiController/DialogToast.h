// DialogToast: a one-line frameless notice that hides itself 5100 ms after it is shown (the
// main window's "hot key had no effect" message). It sizes itself to its text; the caller
// places it (see ToastPresenter).
#pragma once

#include <QDialog>

#include "NoticeToasts.h"

namespace Ui {
class DialogToast;
}

class DialogToast : public ToastDialog {
    Q_OBJECT
public:
    static constexpr int kShowMs = lumi::toast::kShowMs;

    explicit DialogToast(QWidget* parent = nullptr);
    ~DialogToast() override;

    void setDesText(const QString& text);
    void updateSize() override;

    Ui::DialogToast* form() const { return ui; }

protected:
    void retranslate() override;

private:
    Ui::DialogToast* ui;
};
