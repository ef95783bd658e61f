#include "MessageDialog.h"

#include <QEvent>

#include "ui_MessageDialog.h"

MessageDialog::MessageDialog(QWidget* parent)
    : MessageDialogBase(parent)
    , ui(new Ui::MessageDialog)
{
    ui->setupUi(this);
    FormParts parts;
    parts.topWidget = ui->diaglogTopWidget;
    parts.title = ui->title;
    parts.text[0] = ui->text00;
    parts.text[1] = ui->text01;
    parts.text[2] = ui->text02;
    parts.checkText[0] = ui->label_00;
    parts.checkText[1] = ui->label_01;
    parts.checkText[2] = ui->label_02;
    parts.left = ui->btnRed;
    parts.right = ui->btnCancel;
    parts.input = ui->msgLineEdit;
    parts.inputTitle = ui->label;
    parts.checkBox = ui->checkBox;
    parts.pages = ui->msgTabWidget;
    attachForm(parts);
}

MessageDialog::~MessageDialog()
{
    delete ui;
}

void MessageDialog::setMode(MessageBoxType mode)
{
    m_mode = mode;
    switch (mode) {
    case MSG_TEXT:
    case MSG_TEXT_ACTION:
        ui->msgTabWidget->setCurrentIndex(0);
        ui->btnRed->setEnabled(true);
        break;
    case MSG_TEXT_INPUT:
        ui->msgTabWidget->setCurrentIndex(2);
        break;
    case MSG_CHECK_BOX:
        ui->msgTabWidget->setCurrentIndex(1);
        break;
    }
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

void MessageDialog::on_msgLineEdit_textChanged(const QString& text)
{
    validateInput(text);
}

void MessageDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
    }
}
