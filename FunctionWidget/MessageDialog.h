// MessageDialog: the application's standard frameless message box (402 x 202) with a text
// page, a text page with a check box, a text-input page that refuses listed names, and a mode
// whose left button starts an action while the box stays up.
#pragma once

#include "MessageDialogBase.h"

namespace Ui {
class MessageDialog;
}

class MessageDialog : public MessageDialogBase {
    Q_OBJECT
public:
    explicit MessageDialog(QWidget* parent = nullptr);
    ~MessageDialog() override;

    void setMode(MessageBoxType mode) override;

    Ui::MessageDialog* form() const { return ui; }

signals:
    void leftButtonClicked();
    void rightButtonClicked();

public slots:
    void onCloseDialog();

private slots:
    void on_btnRed_clicked();
    void on_btnCancel_clicked();
    void on_btnQuit_clicked();

private:
    Ui::MessageDialog* ui;
};
