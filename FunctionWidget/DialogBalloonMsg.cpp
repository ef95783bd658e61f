/*
 * Shows a frameless notice that fades in with up to three lines of text, a link and a "reminder"
 * check box. The constructor builds the widgets once; showMsg then fills in the texts, chooses the
 * buttons and starts the fade, unless the stored allow time lies ahead or the pointer is on the
 * balloon. eventFilter keeps that pointer flag up to date, and onConfirm and onClose clear it as
 * they hide the window. Confirming with the box ticked stores the next midnight, which showMsg
 * reads back as the allow time.
 */
#include "DialogBalloonMsg.h"

#include "GlobalSettingController.h"
#include "MessageDialogLarge.h"
#include "Tool.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcBalloon, "lumi.dialogs.balloon")

namespace {
// Both the opacity set in the constructor and the first value of the fade, so the two agree.
constexpr qreal kHiddenOpacity = 0.00001;

QFont sized(const QFont& base, int points)
{
    QFont font = base;
    font.setPointSize(points);
    return font;
}
} // namespace

DialogBalloonMsg::DialogBalloonMsg(QWidget* parent) : QDialog(parent), m_animation(this, "windowOpacity")
{
    setObjectName(QStringLiteral("DialogBalloonMsg"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint);
    // On Windows a translucent window also needs the frameless flag set above.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(452, 272);

    // Only the container draws; the window around it is translucent.
    m_container = new QWidget(this);
    m_container->setObjectName(QStringLiteral("containerWidget"));
    m_container->setAttribute(Qt::WA_StyledBackground);
    // Makes Qt send the hover events that eventFilter reads besides Enter and Leave.
    m_container->setAttribute(Qt::WA_Hover);
    // Leaves one clear pixel on each side of the 452 by 272 window.
    m_container->setGeometry(1, 1, 450, 270);
    auto* row = new QHBoxLayout(m_container);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* left = new QWidget(m_container);
    left->setObjectName(QStringLiteral("leftWidget"));
    left->setFixedWidth(82);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(16, 51, 16, 0);
    m_icon = new QPushButton(left);
    m_icon->setObjectName(QStringLiteral("iconImage"));
    m_icon->setFlat(true);
    m_icon->setFixedSize(50, 50);
    QIcon icon(QStringLiteral(":/Resource/Skin00/UIKit/app_lumiscope_icon2x.png"));
    // An icon that offers no size has no picture to draw; the application's window icon then takes
    // its place.
    if (icon.availableSizes().isEmpty()) {
        icon = QApplication::windowIcon();
    }
    m_icon->setIcon(icon);
    m_icon->setIconSize(QSize(50, 50));
    leftColumn->addWidget(m_icon);
    leftColumn->addStretch();
    row->addWidget(left);

    auto* right = new QWidget(m_container);
    right->setObjectName(QStringLiteral("rightWidget"));
    auto* column = new QVBoxLayout(right);
    column->setSpacing(8);
    column->setContentsMargins(0, 8, 8, 8);
    auto* quitRow = new QHBoxLayout;
    quitRow->addStretch();
    m_quit = new QPushButton(right);
    m_quit->setObjectName(QStringLiteral("btnQuit"));
    m_quit->setFixedSize(24, 24);
    m_quit->setProperty("cssClass", QStringLiteral("Xbtn00"));
    quitRow->addWidget(m_quit);
    column->addLayout(quitRow);
    m_title = new QLabel(QStringLiteral("TITLE"), right);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setMinimumHeight(21);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    for (int i = 0; i < 3; ++i) {
        m_lines[i] = new QLabel(QStringLiteral("TextLabel"), right);
        // The names run from label_00 to label_02, in the order of showMsg's text1 to text3.
        m_lines[i]->setObjectName(QStringLiteral("label_0%1").arg(i));
        m_lines[i]->setWordWrap(true);
        column->addWidget(m_lines[i]);
    }
    auto* linkRow = new QHBoxLayout;
    m_link = new QPushButton(right);
    m_link->setObjectName(QStringLiteral("btnLink"));
    m_link->setFlat(true);
    m_link->setCursor(Qt::PointingHandCursor);
    // The link takes focus by a click, but the Tab key passes it by.
    m_link->setFocusPolicy(Qt::ClickFocus);
    m_link->setProperty("cssClass", QStringLiteral("linkText"));
    QFont underlined = m_link->font();
    underlined.setUnderline(true);
    m_link->setFont(underlined);
    linkRow->addWidget(m_link);
    linkRow->addStretch();
    column->addLayout(linkRow);
    column->addStretch();
    m_reminder = new QCheckBox(right);
    m_reminder->setObjectName(QStringLiteral("checkBox"));
    m_reminder->setProperty("cssClass", QStringLiteral("3"));
    column->addWidget(m_reminder);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    m_confirm = new QPushButton(QStringLiteral("LAB_OK"), right);
    m_confirm->setObjectName(QStringLiteral("btnRed"));
    m_confirm->setMinimumSize(120, 36);
    m_confirm->setProperty("cssClass", QStringLiteral("redBtn"));
    m_cancel = new QPushButton(QStringLiteral("LAB_CANCEL"), right);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_cancel->setMinimumSize(120, 36);
    m_cancel->setProperty("cssClass", QStringLiteral("normalBtn"));
    buttons->addWidget(m_confirm);
    buttons->addWidget(m_cancel);
    column->addLayout(buttons);
    row->addWidget(right);

    const QFont base = font();
    m_reminder->setFont(sized(base, 17));
    // The casts give the braced list a single element type, without which the loop does not
    // compile. The link is left out and keeps its underlined font.
    for (QWidget* w : {static_cast<QWidget*>(m_title), static_cast<QWidget*>(m_lines[0]),
                       static_cast<QWidget*>(m_lines[1]), static_cast<QWidget*>(m_lines[2]),
                       static_cast<QWidget*>(m_confirm), static_cast<QWidget*>(m_cancel)}) {
        w->setFont(sized(base, 15));
    }

    setWindowOpacity(kHiddenOpacity);
    m_animation.setStartValue(kHiddenOpacity);
    m_animation.setEndValue(1.0);
    m_animation.setDuration(kFadeMs);
    m_container->installEventFilter(this);

    connect(m_confirm, &QPushButton::clicked, this, &DialogBalloonMsg::onConfirm);
    // Cancel and the quit button share onClose, so a ticked check box counts only when the message
    // is confirmed.
    connect(m_cancel, &QPushButton::clicked, this, &DialogBalloonMsg::onClose);
    connect(m_quit, &QPushButton::clicked, this, &DialogBalloonMsg::onClose);
    connect(m_link, &QPushButton::clicked, this, &DialogBalloonMsg::onLink);
    retranslate();
}

QString DialogBalloonMsg::title() const
{
    return m_title->text();
}

QString DialogBalloonMsg::lineText(int index) const
{
    // An index outside 0 to 2 gives an empty string instead of reading past the array.
    return index >= 0 && index < 3 ? m_lines[index]->text() : QString();
}

QPoint DialogBalloonMsg::placement(const QRect& available, const QSize& balloon, const QPoint& previous)
{
    // Both sides must be strictly larger: an area just 452 wide already keeps the previous
    // position of a 452-wide balloon.
    if (available.width() > balloon.width() && available.height() > balloon.height()) {
        return QPoint(available.width() - balloon.width(), available.height() - balloon.height());
    }
    return previous;
}

bool DialogBalloonMsg::showMsg(const QString& title, const QString& text1, const QString& text2, const QString& text3,
                               bool showConfirm, const QString& confirmText, bool showCancel,
                               const QString& cancelText)
{
    // A refused message is dropped, not queued, and false tells the caller so. The pointer test
    // keeps the text from changing under a user who is reading it.
    if (QDateTime::currentMSecsSinceEpoch() < GlobalSettingController::singleton()->getResourceMsgAllowTime()
        || m_bIsMouseOver) {
        return false;
    }
    m_animation.stop();
    // Without a parent the balloon takes the stored skin's look itself.
    const QString skin = GlobalSettingController::singleton()->getStyleName();
    // Setting a style sheet restyles the container and its children, so it is done only when the
    // skin's name has changed since the last message.
    if (skin != m_strStyleName) {
        m_strStyleName = skin;
        m_container->setStyleSheet(Tool::singleton()->getStyleSheet(skin));
    }
    if (isVisible()) {
        hide();
    }
    // Falls back to the primary screen; with no screen at all the balloon stays where it is.
    if (const QScreen* where = screen() ? screen() : QGuiApplication::primaryScreen()) {
        move(placement(where->availableGeometry(), size(), pos()));
    }
    // A tick left on a balloon that was cancelled must not carry over to the next message.
    m_reminder->setChecked(false);
    m_title->setText(title);
    const QString texts[3] = {text1, text2, text3};
    for (int i = 0; i < 3; ++i) {
        m_lines[i]->setText(texts[i]);
        // A hidden label takes no room in the layout, so an empty text leaves no gap.
        m_lines[i]->setVisible(!texts[i].isEmpty());
    }
    m_confirm->setVisible(showConfirm);
    m_confirm->setText(confirmText);
    m_cancel->setVisible(showCancel);
    m_cancel->setText(cancelText);
    // Starting before show() puts the opacity back to its near-zero start value; otherwise a
    // balloon left fully opaque by the last fade could flash up first.
    m_animation.start();
    show();
    raise();
    return true;
}

void DialogBalloonMsg::onConfirm()
{
    // Stopping leaves the opacity where the fade had got to; the next showMsg begins the fade
    // anew.
    m_animation.stop();
    if (m_reminder->isChecked()) {
        // Local midnight at the start of tomorrow: confirmed at 15:00, messages stay away for 9
        // hours, at 23:30 for 30 minutes, unless the clocks change that night.
        const QDateTime now = QDateTime::currentDateTime();
        GlobalSettingController::singleton()->setResourceMsgAllowTime(
            QDateTime(now.date().addDays(1), QTime(0, 0)).toMSecsSinceEpoch());
    }
    hide();
    m_bIsMouseOver = false;
}

void DialogBalloonMsg::onClose()
{
    m_animation.stop();
    hide();
    // A hidden balloon gets no leave event it could rely on: the pointer is no longer on it.
    m_bIsMouseOver = false;
}

void DialogBalloonMsg::onLink()
{
    // A failure is only logged; either way the balloon stays open.
    if (!QDesktopServices::openUrl(MessageDialogLarge::supportPageUrl())) {
        qCWarning(lcBalloon) << "the support page could not be opened";
    }
}

bool DialogBalloonMsg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_container) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::HoverEnter:
        // Moves count as well, so the flag is set again if it was cleared while the pointer stayed
        // inside.
        case QEvent::HoverMove:
            m_bIsMouseOver = true;
            break;
        case QEvent::Leave:
        case QEvent::HoverLeave:
            m_bIsMouseOver = false;
            break;
        default:
            break;
        }
    }
    // The filter only watches: the event goes on to the base class, whose answer decides whether
    // the container gets it.
    return QDialog::eventFilter(watched, event);
}

// Runs at the end of the constructor, once the link and the check box exist, and at each language
// change. The title, lines and button captions come from showMsg's caller, so a balloon already
// showing keeps them in the old language.
void DialogBalloonMsg::retranslate()
{
    setWindowTitle(QCoreApplication::translate("DialogBalloonMsg", "Dialog"));
    m_link->setText(QCoreApplication::translate("DialogBalloonMsg", "LAB_OTHER SOLUTIONS"));
    // The check box shares the main window's entry.
    m_reminder->setText(QCoreApplication::translate("LumiscopeV4", "LAB_REMINDERS"));
}

void DialogBalloonMsg::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
}
