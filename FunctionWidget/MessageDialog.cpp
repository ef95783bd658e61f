/*
 * Turns button presses into dialog results or, in the action mode, into signals. There the left
 * button leaves the box open, while cancel and quit emit rightButtonClicked before rejecting.
 */
#include "MessageDialog.h"

#include "ui_MessageDialog.h"

MessageDialog::MessageDialog(QWidget* parent)
    : MessageDialogBase(parent)
    , ui(new Ui::MessageDialog)
{
    ui->setupUi(this);
    // Must follow setupUi, which creates the widgets whose pointers are copied here.
    attachForm(formPartsOf(ui));
}

MessageDialog::~MessageDialog()
{
    delete ui;
}

void MessageDialog::setMode(MessageBoxType mode)
{
    m_mode = mode;
    // The action mode shows the text page too.
    showPageFor(mode == MSG_TEXT_ACTION ? MSG_TEXT : mode);
}

void MessageDialog::onCloseDialog()
{
    if (m_mode == MSG_TEXT_ACTION) {
        emit rightButtonClicked();
    }
    reject();
}

void MessageDialog::on_btnRed_clicked()
{
    if (m_mode == MSG_TEXT_ACTION) {
        emit leftButtonClicked();
        return;
    }
    accept();
}

void MessageDialog::on_btnCancel_clicked()
{
    onCloseDialog();
}

void MessageDialog::on_btnQuit_clicked()
{
    onCloseDialog();
}
