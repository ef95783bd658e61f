/*
 * Reads the member's name and address from the account store on each show, so the labels are as
 * fresh as the last time the panel appeared. Logging out changes the store and then asks for the
 * panel to be closed; the labels are left alone until the next show.
 */
#include "WidgetUserLoginInfo.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QResizeEvent>
#include <QShowEvent>
#include <QStringList>

#include "UserAccountController.h"
#include "ui_WidgetUserLoginInfo.h"
#include "WidgetFont.h"

Q_LOGGING_CATEGORY(lcUserLoginInfo, "lumi.panels.account")

namespace {
using widget_font::setPointSize;
} // namespace

WidgetUserLoginInfo::WidgetUserLoginInfo(QWidget* parent) : QWidget(parent), ui(new Ui::WidgetUserLoginInfo)
{
    ui->setupUi(this);
    updateFontSizeForMac();
}

WidgetUserLoginInfo::~WidgetUserLoginInfo()
{
    delete ui;
}

void WidgetUserLoginInfo::updateFontSizeForMac()
{
    const QFont base = font();
    setPointSize(ui->label, base, 17);
    setPointSize(ui->label_2, base, 15);
    setPointSize(ui->label_4, base, 15);
    setPointSize(ui->btnLogout, base, 15);
}

// For "ann@host" as both name and address the result is "ann". Without an "@" the split gives one
// part and the name is returned whole; "@host" gives an empty text, because empty parts are kept.
QString WidgetUserLoginInfo::displayName(const QString& email, const QString& name)
{
    if (name == email) {
        const QStringList parts = email.split(QLatin1Char('@'), Qt::KeepEmptyParts, Qt::CaseSensitive);
        if (parts.size() >= 2) {
            return parts.first();
        }
    }
    return name;
}

void WidgetUserLoginInfo::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    QString email;
    QString name;
    UserAccountController::singleton()->getUserInfo(email, name);
    const QString shown = displayName(email, name);
    ui->txtName->setText(shown);
    ui->txtName->setToolTip(shown);
    ui->txtEmail->setText(email);
    ui->txtEmail->setToolTip(email);
}

void WidgetUserLoginInfo::on_btnLogout_clicked()
{
    UserAccountController* store = UserAccountController::singleton();
    // The flag and the tokens are cleared before setExpand is emitted, so a directly connected
    // receiver already finds the member logged out.
    store->bIsLogin = false;
    store->setTokenInfo(QString(), QString());
    qCInfo(lcUserLoginInfo) << "member logged out";
    emit setExpand(false);
}

void WidgetUserLoginInfo::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
    }
}

void WidgetUserLoginInfo::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ui->functionBackgrundWidget->setFixedHeight(height());
}
