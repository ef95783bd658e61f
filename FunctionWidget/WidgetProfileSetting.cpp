/*
 * Turns the stored profile list into rows, and a change of the selected row into a profile switch.
 * User picks, remote requests, and the move made when the selected row is deleted all meet in the
 * current-item handler, which hands the load to the gate. A refresh moves the selection the same
 * way, but under a flag that changes the handler's early exit. Rows and stored list share one
 * order: positions 0 and 1 are the built-in profiles, and new names go to the end of both. Init
 * runs before the selection signal is connected, so it loads the profile itself.
 */
#include "WidgetProfileSetting.h"

#include <QEvent>
#include <QListWidget>
#include <QLoggingCategory>

#include <limits>

#include "DeferredSwitchGate.h"
#include "DeviceSettingController.h"
#include "FixStyledItemDelegate.h"
#include "GlobalSettingController.h"
#include "MessageDialog.h"
#include "PanelShellCalls.h"
#include "SceneManager.h"
#include "WidgetProfileItem.h"
#include "websocketmanager.h"
#include "ui_WidgetProfileSetting.h"

Q_LOGGING_CATEGORY(lcProfiles, "lumiscope.panels.profiles")

namespace {
const QString kLiveStream = QStringLiteral("LAB_IMG_LIVE_STREAM");
const QString kConferenceCall = QStringLiteral("LAB_IMG_CONFERENCE_CALL");
} // namespace

WidgetProfileSetting::WidgetProfileSetting(QWidget* parent) : QWidget(parent), ui(new Ui::WidgetProfileSetting)
{
    ui->setupUi(this);
    updateFontSizeForMac();
    // The view does not take ownership of a delegate, so the panel is its parent and deletes it.
    ui->profileListWidget->setItemDelegate(new FixStyledItemDelegate(this));
    m_pGate = new DeferredSwitchGate(ui->profileListWidget, this);
    m_pGate->setDelayMs(m_nEnableDelayMs);
    Init();
    // Connected only now, so that the selections Init makes switch nothing.
    connect(SceneManager::singleton(), &SceneManager::needUpdateTool, this, &WidgetProfileSetting::onUiUpdated);
    connect(ui->profileListWidget, &QListWidget::currentItemChanged, this,
            &WidgetProfileSetting::onProfileListWidgetCurrentItemChanged);
    connectRemoteControl();
}

void WidgetProfileSetting::connectRemoteControl()
{
    // Refreshes call this again and again; without the flag each call would add a connection, and
    // one remote request would run onProfileChanged several times.
    if (m_bRemoteConnected) {
        return;
    }
    // The program starts the control server after the main window is built; until it exists
    // the server answers remote profile switches with an error, and each refresh looks again.
    WebsocketManager* remote = WebsocketManager::existing();
    if (!remote) {
        qCInfo(lcProfiles) << "no control server yet: remote profile switches are connected once it exists";
        return;
    }
    connect(remote, &WebsocketManager::profileChange, this, &WidgetProfileSetting::onProfileChanged);
    m_bRemoteConnected = true;
}

WidgetProfileSetting::~WidgetProfileSetting()
{
    delete ui;
}

QListWidget* WidgetProfileSetting::listWidget() const
{
    return ui->profileListWidget;
}

WidgetProfileItem* WidgetProfileSetting::rowAt(int row) const
{
    return qobject_cast<WidgetProfileItem*>(ui->profileListWidget->itemWidget(ui->profileListWidget->item(row)));
}

// Rows without a profile widget are skipped, so an index in this list equals the row number only
// while every row has its widget. appendRow keeps that true by adding both together, and rowOfKey
// depends on it.
QStringList WidgetProfileSetting::rowKeys() const
{
    QStringList keys;
    for (int row = 0; row < ui->profileListWidget->count(); ++row) {
        if (WidgetProfileItem* item = rowAt(row)) {
            keys << item->getContentText();
        }
    }
    return keys;
}

int WidgetProfileSetting::rowOfKey(const QString& key) const
{
    return rowKeys().indexOf(key);
}

WidgetProfileItem* WidgetProfileSetting::appendRow(int type, const QString& caption)
{
    const bool canEdit = type == WidgetProfileItem::PROFILE_USER;
    // The row starts without a parent because setItemWidget below hands it to the list.
    auto* row = new WidgetProfileItem(type, nullptr, canEdit);
    row->setContentText(caption);
    auto* item = new QListWidgetItem();
    item->setSizeHint(QSize(196, 32));
    // The item must be in the list before setItemWidget can attach a widget to it.
    ui->profileListWidget->addItem(item);
    ui->profileListWidget->setItemWidget(item, row);
    connect(row, &WidgetProfileItem::copyProfileClick, this, &WidgetProfileSetting::onCopyProfile);
    connect(row, &WidgetProfileItem::removeProfileClick, this, &WidgetProfileSetting::onRemoveProfile);
    return row;
}

// Fills the list from the settings, selects a row and loads its profile in the calling thread.
// Rows are appended and old ones are not cleared, so a second call would show each profile twice.
void WidgetProfileSetting::Init()
{
    GlobalSettingController* global = GlobalSettingController::singleton();
    const QStringList profiles = global->getProfileList();
    if (!profiles.isEmpty()) {
        ui->profileListWidget->setCurrentRow(-1);
        const QString current = global->getCurrentProfile();
        int selected = -1;
        for (int i = 0; i < profiles.size(); ++i) {
            // The kind comes from the position, not from the stored text. With a stored list of
            // live stream, conference call and "Desk", i = 2 makes "Desk" a user row with a menu.
            const int type = i == 0   ? WidgetProfileItem::PROFILE_LIVE_STREAM
                             : i == 1 ? WidgetProfileItem::PROFILE_CONFERENCE_CALL
                                      : WidgetProfileItem::PROFILE_USER;
            appendRow(type, profiles.at(i));
            if (profiles.at(i) == current) {
                selected = i;
            }
        }
        // A current profile that is not in the list falls back to the first row; the write below
        // then stores that row's key, so the settings and the selection agree before the load.
        if (selected < 0) {
            selected = 0;
        }
        ui->profileListWidget->setCurrentRow(selected);
        global->setCurrentProfile(rowAt(selected)->getContentText());
        SceneManager::singleton()->loadCurrentProfile();
        return;
    }

    // First start: the two built-in profiles, and the one the first-use wizard chose.
    appendRow(WidgetProfileItem::PROFILE_LIVE_STREAM, QString());
    appendRow(WidgetProfileItem::PROFILE_CONFERENCE_CALL, QString());
    QString preferred = global->getElfPreferredProfile();
    if (preferred.isEmpty() || preferred == kLiveStream) {
        preferred = kLiveStream;
        ui->profileListWidget->setCurrentRow(0);
    } else if (preferred == kConferenceCall) {
        ui->profileListWidget->setCurrentRow(1);
    }
    // The list and the current key are stored first, since loadCurrentProfile takes no argument
    // and has to find the profile in the settings.
    global->setProfileList({kLiveStream, kConferenceCall});
    global->setCurrentProfile(preferred);
    SceneManager::singleton()->loadCurrentProfile();
}

// Unlike a switch by row, this load runs in the caller's thread and blocks it until the load
// returns.
void WidgetProfileSetting::loadCurrentProfile()
{
    SceneManager::singleton()->loadCurrentProfile();
    m_pGate->restart();
}

void WidgetProfileSetting::enableProfileListWidget()
{
    ui->profileListWidget->setEnabled(true);
}

void WidgetProfileSetting::onUiUpdated()
{
    connectRemoteControl();
    m_nEnableDelayMs = DeferredSwitchGate::kDefaultDelayMs;
    m_pGate->setDelayMs(m_nEnableDelayMs);
    const int row = rowOfKey(GlobalSettingController::singleton()->getCurrentProfile());
    // The stored key already equals the row's key here, which would normally make the selection
    // handler return early. The flag lets it go on, so a current profile changed elsewhere is also
    // loaded. If the row is selected already, no signal comes and nothing is loaded.
    m_bIsSyncingSelection = true;
    if (row >= 0) {
        ui->profileListWidget->setCurrentRow(row);
    }
    m_bIsSyncingSelection = false;
    // A refresh that arrives during the wait starts the delay over, so the list is not enabled
    // between two refreshes in quick succession.
    if (m_pGate->isWaiting()) {
        m_pGate->restart();
    }
}

void WidgetProfileSetting::onProfileListWidgetCurrentItemChanged(QListWidgetItem* current, QListWidgetItem*)
{
    qCInfo(lcProfiles) << "onProfileListWidgetCurrentItemChanged";
    auto* row = current ? qobject_cast<WidgetProfileItem*>(ui->profileListWidget->itemWidget(current)) : nullptr;
    if (!row) {
        return;
    }
    const QString key = row->getContentText();
    // Selecting the profile that is already current needs no load, except when onUiUpdated made
    // the selection.
    if (!m_bIsSyncingSelection && key == GlobalSettingController::singleton()->getCurrentProfile()) {
        return;
    }
    m_nEnableDelayMs = DeferredSwitchGate::kDefaultDelayMs;
    m_pGate->setDelayMs(m_nEnableDelayMs);
    // Loading a profile may wait for graph events, so it runs in the scene manager's thread.
    SceneManager* scenes = SceneManager::singleton();
    // The job runs in another thread, so it captures the key by value and touches no widget. The
    // current key is set inside the job, just before the load that uses it.
    m_pGate->runSwitch(scenes, [scenes, key] {
        GlobalSettingController::singleton()->setCurrentProfile(key);
        if (!scenes->loadCurrentProfile()) {
            qCWarning(lcProfiles) << "the scene manager could not load the profile" << key;
        }
    });
}

void WidgetProfileSetting::onProfileChanged(QString key)
{
    const int row = rowOfKey(key);
    if (row < 0) {
        qCInfo(lcProfiles) << "no profile row for the requested key" << key;
        return;
    }
    // The switch itself follows from the selection change; a request for the row already selected
    // changes nothing.
    ui->profileListWidget->setCurrentRow(row);
}

void WidgetProfileSetting::on_addProfileButton_clicked()
{
    MessageDialog* box = WidgetProfileItem::askName(PanelShellCalls::instance()->addProfileBox(),
                                                    "adding a profile refused: no add-profile box", QString());
    if (box) {
        addUserProfile(box->getTextBoxString(), "adding a profile");
    }
}

// The name is checked before it is made unique, so a refused name leaves neither a row nor a
// settings entry. The row and the stored name are both appended last, which keeps positions 0 and
// 1 for the built-in profiles. The new row is not selected.
QString WidgetProfileSetting::addUserProfile(const QString& wanted, const char* operation)
{
    if (!WidgetProfileItem::isAcceptableName(wanted)) {
        qCWarning(lcProfiles) << operation << "refused: the name" << wanted << "cannot name a profile";
        return QString();
    }
    const QString name = uniqueName(wanted, rowKeys());
    appendRow(WidgetProfileItem::PROFILE_USER, name);
    GlobalSettingController* global = GlobalSettingController::singleton();
    global->setProfileList(global->getProfileList() << name);
    return name;
}

void WidgetProfileSetting::onCopyProfile(QString source, QString destination)
{
    const QString name = addUserProfile(destination, "copying a profile");
    if (name.isEmpty()) {
        return;
    }
    // The copies go to the name returned above, which may differ from the one asked for: "Desk"
    // becomes "Desk(0)" when "Desk" is taken.
    DeviceSettingController::copyProfile(source, name);
    GlobalSettingController::copyProfile(source, name);
}

void WidgetProfileSetting::onRemoveProfile(QString key)
{
    const int row = rowOfKey(key);
    if (row < 0) {
        return;
    }
    // The selected row hands the selection to the row below it (above for the last row), and
    // that selection change switches the profile. The list itself would pick the row above.
    QListWidget* list = ui->profileListWidget;
    // With four rows, deleting selected row 1 selects row 2, and deleting selected row 3 selects
    // row 2. This happens before the item is deleted, while the row numbers still hold and the
    // handler can read the new row's key.
    if (list->currentRow() == row && list->count() > 1) {
        list->setCurrentRow(row + 1 < list->count() ? row + 1 : row - 1);
    }
    QListWidgetItem* item = list->item(row);
    list->removeItemWidget(item);
    // Deleting a QListWidgetItem also takes it out of its list. The key was passed by value, so it
    // outlives the row that sent it.
    delete item;
    GlobalSettingController* global = GlobalSettingController::singleton();
    QStringList profiles = global->getProfileList();
    profiles.removeOne(key);
    global->setProfileList(profiles);
}

// Each round changes the name and tests it again, ignoring no difference in case. With "Desk" and
// "Desk(0)" taken, "Desk" becomes "Desk(0)", then "Desk(1)", which is free. A free name is
// returned as it came.
QString WidgetProfileSetting::uniqueName(QString name, const QStringList& keys)
{
    while (keys.contains(name)) {
        const int open = name.lastIndexOf(QLatin1Char('('));
        bool numbered = false;
        // The last condition demands at least one character between the parentheses, so "Desk()"
        // is not counted up but becomes "Desk()(0)".
        if (name.endsWith(QLatin1Char(')')) && open >= 0 && open < name.size() - 2) {
            const QString digits = name.mid(open + 1, name.size() - open - 2);
            const qlonglong n = digits.toLongLong(&numbered);
            // The largest qlonglong is excluded because n + 1 would overflow; such a name gets a
            // new "(0)" instead.
            if (numbered && n < std::numeric_limits<qlonglong>::max()) {
                name = name.left(open + 1) + QString::number(n + 1) + QLatin1Char(')');
                continue;
            }
        }
        // Not a counted name (or a count that cannot grow): start a count, so the scan ends.
        name += QStringLiteral("(0)");
    }
    return name;
}

void WidgetProfileSetting::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ui->verticalProfileSettingWidget->setFixedHeight(height());
}

void WidgetProfileSetting::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->ProfileSettingLabel->setText(QCoreApplication::translate("WidgetProfileSetting", "LAB_PLUGIN_PROFILE"));
    }
    QWidget::changeEvent(event);
}

void WidgetProfileSetting::updateFontSizeForMac()
{
    // Only the point size of the panel's own font is changed, so the label keeps its family and
    // weight. There is no platform test: the constructor applies this everywhere.
    QFont font = this->font();
    font.setPointSize(15);
    ui->ProfileSettingLabel->setFont(font);
}
