#include "MessageDialogLarge.h"

#include <QDesktopServices>
#include <QEvent>
#include <QLoggingCategory>
#include <QUrl>

#include "ui_MessageDialogLarge.h"

Q_LOGGING_CATEGORY(lcMessageDialog, "lumiscope.messagedialog")

namespace {
// The maker's site is a placeholder until the product has its own.
const char* const kDefaultSupportPage = "https://www.lumiscope.example/Webcam-Support";
}

MessageDialogLarge::MessageDialogLarge(QWidget* parent)
    : MessageDialogBase(parent)
    , ui(new Ui::MessageDialogLarge)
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
    updateFontSizeForMac();
}

MessageDialogLarge::~MessageDialogLarge()
{
    delete ui;
}

void MessageDialogLarge::updateFontSizeForMac()
{
    auto sized = [this](int points) {
        QFont f = font();
        f.setPointSize(points);
        return f;
    };
    ui->label_02->setFont(sized(15));
    ui->title->setFont(sized(13));
    ui->label_00->setFont(sized(13));
    ui->btnRed->setFont(sized(13));
    ui->btnCancel->setFont(sized(13));
    ui->label_01->setFont(sized(12));
}

void MessageDialogLarge::setMode(MessageBoxType mode)
{
    m_mode = mode;
    switch (mode) {
    case MSG_TEXT:
        ui->msgTabWidget->setCurrentIndex(0);
        ui->btnRed->setEnabled(true);
        break;
    case MSG_TEXT_INPUT:
        ui->msgTabWidget->setCurrentIndex(2);
        break;
    case MSG_CHECK_BOX:
        ui->msgTabWidget->setCurrentIndex(1);
        break;
    default:
        break;
    }
}

QUrl MessageDialogLarge::supportPageUrl()
{
    return QUrl(QString::fromLatin1(kDefaultSupportPage));
}

void MessageDialogLarge::on_btnLink_clicked()
{
    try {
        if (!QDesktopServices::openUrl(supportPageUrl())) {
            qCWarning(lcMessageDialog) << "the support page could not be opened";
        }
    } catch (...) {
        qCWarning(lcMessageDialog) << "opening the support page failed";
    }
}

void MessageDialogLarge::on_msgLineEdit_textChanged(const QString& text)
{
    validateInput(text);
}

void MessageDialogLarge::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
    }
}
