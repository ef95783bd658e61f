/*
 * Shows one profile as a row with a name and a pop-up menu for renaming, copying and deleting it.
 * Built-in kinds are identified by a fixed key and show its translation, while a user profile is
 * identified by the label text itself; setContentText and getContentText hide that difference from
 * the other methods. Renaming is carried out here in both settings controllers, whereas copying
 * and deleting only ask the user and then emit a signal for the owner to act on.
 */
#include "WidgetProfileItem.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QStyle>

#include "DeviceSettingController.h"
#include "GlobalSettingController.h"
#include "MessageDialog.h"
#include "PanelShellCalls.h"
#include "WidgetFont.h"
#include "ui_WidgetProfileItem.h"

Q_LOGGING_CATEGORY(lcProfileItem, "lumiscope.panels.profiles")

namespace {
// Indexed directly by the profile type, so the order must follow the type values from
// PROFILE_LIVE_STREAM to PROFILE_CAST, which start at 0.
const char* const kBuiltInKeys[] = {"LAB_IMG_LIVE_STREAM", "LAB_IMG_VIDEO_CALL", "LAB_IMG_CONFERENCE_CALL",
                                    "LAB_ELF_IMG_CAST"};
} // namespace

WidgetProfileItem::WidgetProfileItem(int type, QWidget* parent, bool canEdit)
    : QWidget(parent), ui(new Ui::WidgetProfileItem), m_bCanEdit(canEdit)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_Hover);
    // Lets mouse events on the name pass through to the widget beneath, so the label does not
    // swallow clicks meant for the row.
    ui->profileNameLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui->showMoreButton->hide();
    setType(type);
    updateFontSizeForMac();

    m_pMenu = new QMenu(this);
    m_pRenameAction = m_pMenu->addAction(QString());
    m_pCopyAction = m_pMenu->addAction(QString());
    m_pDeleteAction = m_pMenu->addAction(QString());
    m_listActions << m_pRenameAction << m_pCopyAction << m_pDeleteAction;
    QFont menuFont = QApplication::font();
    menuFont.setPointSize(11);
    for (QAction* action : m_listActions) {
        action->setFont(menuFont);
    }
    retranslateMenu();
    connect(m_pMenu, &QMenu::triggered, this, &WidgetProfileItem::on_Menu_Item_Click);
}

WidgetProfileItem::~WidgetProfileItem()
{
    delete ui;
}

QWidget* WidgetProfileItem::moreButton() const
{
    return ui->showMoreButton;
}

// The range test guards the array access. An empty result means a user profile, and callers use it
// as that test.
QString WidgetProfileItem::builtInKey(int type)
{
    return type >= PROFILE_LIVE_STREAM && type <= PROFILE_CAST ? QString::fromLatin1(kBuiltInKeys[type]) : QString();
}

QStringList WidgetProfileItem::builtInKeys()
{
    QStringList keys;
    for (const char* key : kBuiltInKeys) {
        keys << QString::fromLatin1(key);
    }
    return keys;
}

// Names the input box is told to refuse: the existing profiles, the empty name and the built-in
// keys. The keys are added even when the profile list lacks them, without duplicates.
QStringList WidgetProfileItem::refusedNames()
{
    QStringList names = GlobalSettingController::singleton()->getProfileList();
    names << QString();
    for (const QString& key : builtInKeys()) {
        if (!names.contains(key)) {
            names << key;
        }
    }
    return names;
}

// Checks only the form of a name; clashes with existing profiles are covered by the list from
// refusedNames. " Work" is refused because trimming changes it, and "a/b" because of the slash,
// while "My Work" passes.
bool WidgetProfileItem::isAcceptableName(const QString& name)
{
    if (name.isEmpty() || name.trimmed() != name || builtInKeys().contains(name)) {
        return false;
    }
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control) {
            return false;
        }
    }
    return true;
}

// For a built-in kind the given text is ignored and the translated key is shown instead.
void WidgetProfileItem::setContentText(const QString& text)
{
    const QString key = builtInKey(m_nType);
    ui->profileNameLabel->setText(key.isEmpty() ? text : QCoreApplication::translate("WidgetProfileItem", kBuiltInKeys[m_nType]));
}

// Returns the key, not the visible caption, for built-in kinds, so the name used for stored
// settings does not change with the language.
QString WidgetProfileItem::getContentText() const
{
    const QString key = builtInKey(m_nType);
    return key.isEmpty() ? ui->profileNameLabel->text() : key;
}

void WidgetProfileItem::setType(int type)
{
    m_nType = type;
    QWidget* container = ui->widgetProfileItemContainer;
    container->setProperty("cssClass", type == PROFILE_USER ? QStringLiteral("1") : QStringLiteral("0"));
    // Qt does not re-evaluate style sheet rules when a property changes; removing and reapplying
    // the style makes the new cssClass take effect.
    container->style()->unpolish(container);
    container->style()->polish(container);
}

void WidgetProfileItem::on_showMoreButton_clicked()
{
    m_pMenu->exec(QCursor::pos());
}

void WidgetProfileItem::on_Menu_Item_Click(QAction* action)
{
    if (action == m_pRenameAction) {
        renameProfile();
    } else if (action == m_pCopyAction) {
        copyProfile();
    } else if (action == m_pDeleteAction) {
        deleteProfile();
    }
}

// Returns the box only if the user accepted it, so callers treat a missing box and a cancelled one
// alike. The refused names and the initial text are set before exec, which blocks until the box
// closes.
MessageDialog* WidgetProfileItem::askName(MessageDialog* box, const char* missing, const QString& initial)
{
    if (!box) {
        qCWarning(lcProfileItem) << missing;
        return nullptr;
    }
    box->setExistText(refusedNames());
    box->setInitInputString(initial);
    return box->exec() == QDialog::Accepted ? box : nullptr;
}

void WidgetProfileItem::renameProfile()
{
    // Read before setContentText changes the label, since for a user profile the label is the only
    // place this row keeps its name.
    const QString oldName = getContentText();
    MessageDialog* box =
        askName(PanelShellCalls::instance()->renameProfileBox(), "rename refused: no rename box", oldName);
    if (!box) {
        return;
    }
    const QString newName = box->getTextBoxString();
    // The entered name is tested again before anything is written; an unchanged name also stops
    // here, so the stored groups are not renamed onto themselves.
    if (!isAcceptableName(newName) || newName == oldName) {
        qCWarning(lcProfileItem) << "rename refused: the name" << newName << "cannot name a profile";
        return;
    }
    setContentText(newName);
    DeviceSettingController::editProfile(oldName, newName);
    GlobalSettingController::editProfile(oldName, newName);
    GlobalSettingController* global = GlobalSettingController::singleton();
    QStringList profiles = global->getProfileList();
    // Replaces the entry in place, so the profile keeps its position: renaming B to D turns A, B,
    // C into A, D, C.
    for (QString& entry : profiles) {
        if (entry == oldName) {
            entry = newName;
        }
    }
    global->setProfileList(profiles);
    // The stored groups moved to the new name; the current profile follows them, so that the
    // scene manager's later writes land in the renamed profile.
    if (global->getCurrentProfile() == oldName) {
        global->setCurrentProfile(newName);
    }
}

void WidgetProfileItem::copyProfile()
{
    const QString source = getContentText();
    MessageDialog* box =
        askName(PanelShellCalls::instance()->addProfileBox(), "copy refused: no add-profile box", source);
    if (!box) {
        return;
    }
    // The source is sent as its key for a built-in profile and as its label for a user profile.
    emit copyProfileClick(source, box->getTextBoxString());
}

void WidgetProfileItem::deleteProfile()
{
    MessageDialog* box = PanelShellCalls::instance()->deleteProfileBox();
    if (!box) {
        qCWarning(lcProfileItem) << "delete refused: no delete box";
        return;
    }
    if (box->exec() != QDialog::Accepted) {
        return;
    }
    emit removeProfileClick(getContentText());
}

void WidgetProfileItem::retranslateMenu()
{
    m_pRenameAction->setText(QCoreApplication::translate("WidgetProfileItem", "LAB_RENAME"));
    m_pCopyAction->setText(QCoreApplication::translate("WidgetProfileItem", "LAB_POPUP_TITLE_COPY_PROFILE"));
    m_pDeleteAction->setText(QCoreApplication::translate("WidgetProfileItem", "LAB_POPUP_TITLE_DELETE_PROFILE"));
}

void WidgetProfileItem::enterEvent(QEvent* event)
{
    if (m_bCanEdit) {
        ui->showMoreButton->show();
    }
    QWidget::enterEvent(event);
}

void WidgetProfileItem::leaveEvent(QEvent* event)
{
    if (m_bCanEdit) {
        ui->showMoreButton->hide();
    }
    QWidget::leaveEvent(event);
}

void WidgetProfileItem::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
}

void WidgetProfileItem::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // Saved first because retranslateUi overwrites the label, which holds a user profile's
        // name.
        const QString caption = ui->profileNameLabel->text();
        ui->retranslateUi(this);
        // The form's text is a placeholder: kinds 0 to 3 take their caption again, a user row keeps its name.
        setContentText(caption);
        if (m_pMenu) {
            retranslateMenu();
        }
    }
    QWidget::changeEvent(event);
}

void WidgetProfileItem::updateFontSizeForMac()
{
    widget_font::setPointSize(ui->profileNameLabel, font(), 14);
}
