// DialogToast: a one-line frameless notice that hides itself 5100 ms after it is shown (the
// main window's "hot key had no effect" message). It sizes itself to its text; the caller
// places it (see ToastPresenter).
#pragma once

#include <QDialog>
#include <QTimer>

#include "NoticeToasts.h"

namespace Ui {
class DialogToast;
}

class DialogToast : public QDialog {
    Q_OBJECT
public:
    static constexpr int kShowMs = lumi::toast::kShowMs;

    explicit DialogToast(QWidget* parent = nullptr);
    ~DialogToast() override;

    void setDesText(const QString& text);
    void updateSize();

    Ui::DialogToast* form() const { return ui; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Ui::DialogToast* ui;
    // One timer, restarted by every showing: a toast shown again stays its full time.
    QTimer m_hideTimer;
};
