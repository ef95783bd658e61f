#include "DialogBalloonMsg.h"

#include "GlobalSettingController.h"
#include "Tool.h"

#include <QCheckBox>
#include <QDateTime>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

DialogBalloonMsg::DialogBalloonMsg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DialogBalloonMsg"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setProperty("cssClass", QStringLiteral("dialogWindow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    m_title = new QLabel(this);
    m_title->setProperty("cssClass", QStringLiteral("dialogTitle"));
    m_title->setWordWrap(true);
    layout->addWidget(m_title);
    for (QLabel*& line : m_lines) {
        line = new QLabel(this);
        line->setProperty("cssClass", QStringLiteral("dialogText"));
        line->setWordWrap(true);
        layout->addWidget(line);
    }
    m_reminder = new QCheckBox(this);
    m_reminder->setProperty("cssClass", QStringLiteral("3"));
    layout->addWidget(m_reminder);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton(this);
    m_cancel->setProperty("cssClass", QStringLiteral("btnGrey"));
    m_confirm = new QPushButton(this);
    m_confirm->setProperty("cssClass", QStringLiteral("btnRed"));
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    layout->addLayout(buttons);
    setFixedWidth(360);
    connect(m_confirm, &QPushButton::clicked, this, &DialogBalloonMsg::onConfirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    retranslate();
}

QString DialogBalloonMsg::title() const
{
    return m_title->text();
}

QString DialogBalloonMsg::lineText(int index) const
{
    return index >= 0 && index < 3 ? m_lines[index]->text() : QString();
}

bool DialogBalloonMsg::showMsg(const QString& title, const QString& text1, const QString& text2, const QString& text3,
                               bool showConfirm, const QString& confirmText, bool showCancel,
                               const QString& cancelText)
{
    if (GlobalSettingController::singleton()->getResourceMsgAllowTime() > QDateTime::currentMSecsSinceEpoch()) {
        return false;
    }
    // Without a parent the balloon takes the stored skin's look itself.
    setStyleSheet(Tool::singleton()->getStyleSheet(GlobalSettingController::singleton()->getStyleName()));
    m_title->setText(title);
    const QString texts[3] = {text1, text2, text3};
    for (int i = 0; i < 3; ++i) {
        m_lines[i]->setText(texts[i]);
        m_lines[i]->setVisible(!texts[i].isEmpty());
    }
    m_confirm->setVisible(showConfirm);
    m_confirm->setText(confirmText);
    m_cancel->setVisible(showCancel);
    m_cancel->setText(cancelText);
    m_reminder->setChecked(false);
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.right() - width() - 16, area.bottom() - height() - 16);
    }
    show();
    raise();
    return true;
}

void DialogBalloonMsg::onConfirm()
{
    if (m_reminder->isChecked()) {
        const QDateTime now = QDateTime::currentDateTime();
        GlobalSettingController::singleton()->setResourceMsgAllowTime(
            QDateTime(now.date().addDays(1), QTime(0, 0)).toMSecsSinceEpoch());
    }
    accept();
}

void DialogBalloonMsg::retranslate()
{
    m_reminder->setText(QCoreApplication::translate("LumiscopeV4", "LAB_REMINDERS"));
}

void DialogBalloonMsg::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
}
