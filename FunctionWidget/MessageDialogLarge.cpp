#include "MessageDialogLarge.h"

#include <QDesktopServices>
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
    attachForm(formPartsOf(ui));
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
    showPageFor(mode);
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
