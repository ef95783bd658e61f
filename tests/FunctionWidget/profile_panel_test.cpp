// The profiles panel over the settings stores and the scene manager of fresh application data
// without a graph: the list built at start for each stored state, adding, copying, renaming
// and deleting user profiles through the main window's boxes (recorded stand-in), the names
// the panel refuses, and switching the profile in the scene manager's thread with the list
// disabled until after the switch.
#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QSettings>

#include "DeferredSwitchGate.h"
#include "EventWait.h"
#include "ScenePanelTestSupport.h"
#include "WidgetProfileItem.h"
#include "WidgetProfileSetting.h"
#include "websocketmanager.h"

using panels::test::RecordingShell;
using panels::test::SceneThreadHold;
using panels::test::spin;
using panels::test::typeName;

namespace {

const QString kLive = QStringLiteral("LAB_IMG_LIVE_STREAM");
const QString kConference = QStringLiteral("LAB_IMG_CONFERENCE_CALL");
const QString kVideoCall = QStringLiteral("LAB_IMG_VIDEO_CALL");
const QString kCast = QStringLiteral("LAB_ELF_IMG_CAST");

GlobalSettingController* global()
{
    return GlobalSettingController::singleton();
}

// Reads "config.ini" through a handle of its own.
QStringList storedKeysUnder(const QString& group)
{
    QSettings ini(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/config.ini"),
                  QSettings::IniFormat);
    ini.beginGroup(group);
    return ini.allKeys();
}

class ProfilePanel : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (panel) {
            // Nothing the panel started may still be on its way.
            LUMI_TRY_EXPECT_EQ(panel->gate()->pendingSwitches(), 0, 10000);
            LUMI_TRY_EXPECT_TRUE(panel->listWidget()->isEnabled(), 10000);
        }
        panel.reset();
    }

    void build(const QStringList& profiles, const QString& current, const QString& preferred = QString())
    {
        panel.reset();
        global()->setProfileList(profiles);
        global()->setCurrentProfile(current);
        global()->setElfPreferredProfile(preferred);
        panel = std::make_unique<WidgetProfileSetting>();
        panel->resize(220, 513);
        panel->show();
    }

    QStringList keys() const
    {
        QStringList k;
        for (int row = 0; row < panel->listWidget()->count(); ++row) {
            k << panel->rowAt(row)->getContentText();
        }
        return k;
    }
    QList<int> types() const
    {
        QList<int> t;
        for (int row = 0; row < panel->listWidget()->count(); ++row) {
            t << panel->rowAt(row)->type();
        }
        return t;
    }
    int selectedRow() const { return panel->listWidget()->currentRow(); }
    WidgetProfileItem* rowOf(const QString& key) const { return panel->rowAt(keys().indexOf(key)); }

    // Waits until the switches the panel started are done and the list is back.
    void settle()
    {
        LUMI_TRY_ASSERT_EQ(panel->gate()->pendingSwitches(), 0, 10000);
        LUMI_TRY_ASSERT_TRUE(panel->listWidget()->isEnabled(), 10000);
    }

    std::unique_ptr<WidgetProfileSetting> panel;
};

TEST_F(ProfilePanel, TheListAtStartFollowsTheStoredProfilesAndTheWizardsChoice)
{
    struct Case {
        const char* name;
        QStringList stored;
        QString current;
        QString preferred;
        QStringList keys;
        int selected;
        QStringList storedAfter;
        QString currentAfter;
    };
    const Case cases[] = {
        {"first start, conference call chosen", {}, kLive, kConference, {kLive, kConference}, 1,
         {kLive, kConference}, kConference},
        {"first start, live stream chosen", {}, kConference, kLive, {kLive, kConference}, 0, {kLive, kConference}, kLive},
        {"first start, nothing chosen", {}, kConference, QString(), {kLive, kConference}, 0, {kLive, kConference},
         kLive},
        // A choice without a row of its own selects none, yet becomes the current profile.
        {"first start, video call chosen", {}, kLive, kVideoCall, {kLive, kConference}, -1, {kLive, kConference},
         kVideoCall},
        {"next start after the video call", {kLive, kConference}, kVideoCall, kVideoCall, {kLive, kConference}, 0,
         {kLive, kConference}, kLive},
        {"user profiles after the built-in ones", {kLive, kConference, "Work", "Home"}, "Home", QString(),
         {kLive, kConference, "Work", "Home"}, 3, {kLive, kConference, "Work", "Home"}, "Home"},
        // Entries 0 and 1 are the built-in rows whatever they hold.
        {"first two entries are the built-in rows", {"Old A", "Old B", "Work"}, "Old B", QString(),
         {kLive, kConference, "Work"}, 1, {"Old A", "Old B", "Work"}, kConference},
        {"a single entry", {kLive}, kLive, QString(), {kLive}, 0, {kLive}, kLive},
        {"current profile not listed", {kLive, kConference, "Work"}, "Gone", QString(), {kLive, kConference, "Work"},
         0, {kLive, kConference, "Work"}, kLive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.stored, c.current, c.preferred);
        EXPECT_EQ(keys(), c.keys);
        EXPECT_EQ(selectedRow(), c.selected);
        EXPECT_EQ(global()->getProfileList(), c.storedAfter);
        EXPECT_EQ(global()->getCurrentProfile(), c.currentAfter);
        // The scene manager loaded that profile (its three default scenes).
        EXPECT_EQ(SceneManager::singleton()->getSceneInfo().size(), 3);
        // The selections made at start switch nothing.
        spin(50);
        EXPECT_EQ(panel->gate()->pendingSwitches(), 0);
        EXPECT_TRUE(panel->listWidget()->isEnabled());
        EXPECT_EQ(global()->getCurrentProfile(), c.currentAfter);
    }
}

TEST_F(ProfilePanel, RowsShowTheirKindCaptionAndMenu)
{
    build({kLive, kConference, "Work"}, kLive);
    EXPECT_EQ(types(), (QList<int>{0, 2, 99}));
    const QStringList captions{kLive, kConference, QStringLiteral("Work")}; // no translation loaded
    for (int row = 0; row < 3; ++row) {
        WidgetProfileItem* item = panel->rowAt(row);
        SCOPED_TRACE(row);
        EXPECT_EQ(item->findChild<QLabel*>(QStringLiteral("profileNameLabel"))->text(), captions.at(row));
        EXPECT_EQ(item->canEdit(), row == 2);
        EXPECT_EQ(panel->listWidget()->item(row)->sizeHint(), QSize(196, 32));
        EXPECT_TRUE(panel->listWidget()->item(row)->text().isEmpty());
        EXPECT_EQ(item->findChild<QWidget*>(QStringLiteral("widgetProfileItemContainer"))->property("cssClass").toString(),
                  row == 2 ? QStringLiteral("1") : QStringLiteral("0"));
        QStringList menu;
        for (QAction* action : item->actions()) {
            menu << action->text();
        }
        EXPECT_EQ(menu, (QStringList{"LAB_RENAME", "LAB_POPUP_TITLE_COPY_PROFILE", "LAB_POPUP_TITLE_DELETE_PROFILE"}));
        // The "more" button shows only while the pointer is over an editable row.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(item, &enter);
        EXPECT_EQ(item->moreButton()->isVisible(), row == 2);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(item, &leave);
        EXPECT_FALSE(item->moreButton()->isVisible());
    }
    // Kinds the list never builds still know their key.
    WidgetProfileItem videoCall(WidgetProfileItem::PROFILE_VIDEO_CALL);
    videoCall.setContentText(QStringLiteral("ignored"));
    EXPECT_EQ(videoCall.getContentText(), kVideoCall);
    WidgetProfileItem cast(WidgetProfileItem::PROFILE_CAST);
    EXPECT_EQ(cast.getContentText(), kCast);
}

// A row's caption gets a text area as high as a line of its own font, inside the row, so
// that no caption is cut at the top or the bottom; it keeps its indent from the left.
TEST(ProfileRows, CaptionHasRoomForALineOfItsFont)
{
    WidgetProfileItem row(WidgetProfileItem::PROFILE_LIVE_STREAM);
    row.show();
    QCoreApplication::processEvents();
    auto* label = row.findChild<QLabel*>(QStringLiteral("profileNameLabel"));
    ASSERT_NE(label, nullptr);
    const int m = label->margin();
    const QRect textArea = label->contentsRect().adjusted(m, m, -m, -m);
    EXPECT_GE(textArea.height(), QFontMetrics(label->font()).height());
    const QRect inRow(label->mapTo(&row, QPoint(0, 0)), label->size());
    EXPECT_TRUE(QRect(QPoint(0, 0), row.size()).contains(inRow));
    // The caption starts 12 pixels into the row's container, as it always did.
    auto* container = row.findChild<QWidget*>(QStringLiteral("widgetProfileItemContainer"));
    EXPECT_EQ(label->mapTo(container, QPoint(0, 0)).x() + m + label->indent(), 12);
}

TEST(ProfileNames, AMatchingNameIsCountedUpUntilNoRowHasIt)
{
    struct Case {
        QString name;
        QStringList keys;
        QString expected;
    };
    const Case cases[] = {
        {"Work", {"Work"}, "Work(0)"},
        {"Work", {"Work", "Work(0)"}, "Work(1)"},
        {"Work(0)", {"Work(0)"}, "Work(1)"},
        {"Work(9)", {"Work(9)"}, "Work(10)"},
        {"Work(9)", {"Work(9)", "Work(10)", "Work(11)"}, "Work(12)"},
        {"Work", {"Home"}, "Work"},
        // Bracket text that is no count (or an empty one) starts a count, so the scan ends.
        {"Work(x)", {"Work(x)"}, "Work(x)(0)"},
        {"Work()", {"Work()"}, "Work()(0)"},
        {"Work(9223372036854775807)", {"Work(9223372036854775807)"}, "Work(9223372036854775807)(0)"},
        {"(5)", {"(5)"}, "(6)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WidgetProfileSetting::uniqueName(c.name, c.keys), c.expected) << c.name.toStdString();
    }
}

TEST(ProfileNames, NamesThatWouldReachIntoOtherSettingsGroupsAreRefused)
{
    struct Case {
        QString name;
        bool accepted;
    };
    const Case cases[] = {
        {"Work", true}, {"My profile (2)", true}, {"", false}, {"a/b", false}, {"a\\b", false},
        {" Work", false}, {"Work ", false}, {QStringLiteral("Wo\nrk"), false}, {QStringLiteral("Wo\trk"), false},
        {kLive, false}, {kConference, false}, {kVideoCall, false}, {kCast, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WidgetProfileItem::isAcceptableName(c.name), c.accepted) << c.name.toStdString();
    }
}

TEST_F(ProfilePanel, AddingTakesANewNameFromTheBoxAndStoresOnlyTheList)
{
    RecordingShell shell;
    build({kLive, kConference, "Work"}, "Work");
    auto* add = panel->findChild<QPushButton*>(QStringLiteral("addProfileButton"));

    // The box refuses the listed names, every built-in key and the empty name; Cancel changes
    // nothing.
    QMap<QString, bool> okEnabled;
    QTimer::singleShot(100, &shell.add, [&] {
        for (const QString& name : {QStringLiteral("Work"), kLive, kVideoCall, kCast, QString(), QStringLiteral("Home")}) {
            okEnabled[name] = typeName(shell.add, name);
        }
        QTest::mouseClick(shell.add.form()->btnCancel, Qt::LeftButton);
    });
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(okEnabled, (QMap<QString, bool>{{"Work", false}, {kLive, false}, {kVideoCall, false}, {kCast, false},
                                               {"", false}, {"Home", true}}));
    EXPECT_EQ(keys(), (QStringList{kLive, kConference, "Work"}));
    EXPECT_EQ(global()->getProfileList(), (QStringList{kLive, kConference, "Work"}));

    // OK appends a user row and the name, and writes nothing else for it.
    QTimer::singleShot(100, &shell.add, [&] {
        typeName(shell.add, QStringLiteral("Studio"));
        QTest::mouseClick(shell.add.form()->btnRed, Qt::LeftButton);
    });
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(keys(), (QStringList{kLive, kConference, "Work", "Studio"}));
    EXPECT_EQ(types(), (QList<int>{0, 2, 99, 99}));
    EXPECT_EQ(global()->getProfileList(), (QStringList{kLive, kConference, "Work", "Studio"}));
    EXPECT_EQ(global()->getCurrentProfile(), QStringLiteral("Work"));
    EXPECT_EQ(selectedRow(), 2);
    EXPECT_TRUE(storedKeysUnder(QStringLiteral("Profile/Studio")).isEmpty());
    EXPECT_TRUE(storedKeysUnder(QStringLiteral("Global/Studio")).isEmpty());

    // A name the box lets through but that would name another settings group is refused.
    for (const QString& name : {QStringLiteral("Work/0"), QStringLiteral(" Home2")}) {
        QTimer::singleShot(100, &shell.add, [&] {
            EXPECT_TRUE(typeName(shell.add, name));
            QTest::mouseClick(shell.add.form()->btnRed, Qt::LeftButton);
        });
        QTest::mouseClick(add, Qt::LeftButton);
        EXPECT_EQ(keys(), (QStringList{kLive, kConference, "Work", "Studio"})) << name.toStdString();
    }
    EXPECT_EQ(global()->getProfileList(), (QStringList{kLive, kConference, "Work", "Studio"}));
}

TEST_F(ProfilePanel, WithoutTheMainWindowsBoxesNothingChanges)
{
    build({kLive, kConference, "Work"}, kLive);
    QTest::mouseClick(panel->findChild<QPushButton*>(QStringLiteral("addProfileButton")), Qt::LeftButton);
    WidgetProfileItem* work = rowOf(QStringLiteral("Work"));
    for (QAction* action : work->actions()) {
        work->on_Menu_Item_Click(action);
    }
    EXPECT_EQ(keys(), (QStringList{kLive, kConference, "Work"}));
    EXPECT_EQ(global()->getProfileList(), (QStringList{kLive, kConference, "Work"}));
}

TEST_F(ProfilePanel, CopyingAddsAUniqueRowAndCopiesBothStores)
{
    RecordingShell shell;
    build({kLive, kConference, "Work"}, "Work"); // loading Work stored its default scenes
    const QStringList sourceScenes = storedKeysUnder(QStringLiteral("Profile/Work"));
    ASSERT_FALSE(sourceScenes.isEmpty());
    global()->setCurrentScene(QStringLiteral("Work"), 2);
    WidgetProfileItem* work = rowOf(QStringLiteral("Work"));

    // The box opens with the source's name, which it refuses until it is changed.
    bool okAtOpen = true;
    QString initial;
    QTimer::singleShot(100, &shell.add, [&] {
        okAtOpen = shell.add.form()->btnRed->isEnabled();
        initial = shell.add.getTextBoxString();
        typeName(shell.add, QStringLiteral("Work copy"));
        QTest::mouseClick(shell.add.form()->btnRed, Qt::LeftButton);
    });
    work->on_Menu_Item_Click(work->actions().at(1));
    EXPECT_FALSE(okAtOpen);
    EXPECT_EQ(initial, QStringLiteral("Work"));
    EXPECT_EQ(keys(), (QStringList{kLive, kConference, "Work", "Work copy"}));
    EXPECT_EQ(global()->getProfileList(), (QStringList{kLive, kConference, "Work", "Work copy"}));
    EXPECT_EQ(storedKeysUnder(QStringLiteral("Profile/Work copy")), sourceScenes);
    EXPECT_EQ(global()->getCurrentScene(QStringLiteral("Work copy")), 2);
    EXPECT_EQ(global()->getCurrentProfile(), QStringLiteral("Work"));
    EXPECT_EQ(selectedRow(), 2);

    // A destination a row already has is counted up; one that names another group is refused.
    panel->onCopyProfile(QStringLiteral("Work"), QStringLiteral("Work"));
    panel->onCopyProfile(QStringLiteral("Work"), QStringLiteral("Work"));
    panel->onCopyProfile(QStringLiteral("Work"), QStringLiteral("../Work"));
    EXPECT_EQ(keys(), (QStringList{kLive, kConference, "Work", "Work copy", "Work(0)", "Work(1)"}));
    EXPECT_EQ(storedKeysUnder(QStringLiteral("Profile/Work(1)")), sourceScenes);
}

TEST_F(ProfilePanel, RenamingMovesTheStoredGroupsAndTheCurrentProfileFollows)
{
    RecordingShell shell;
    build({kLive, kConference, "Work", "Home"}, "Work");
    const QStringList scenes = storedKeysUnder(QStringLiteral("Profile/Work"));
    ASSERT_FALSE(scenes.isEmpty());
    global()->setCurrentScene(QStringLiteral("Work"), 1);
    WidgetProfileItem* work = rowOf(QStringLiteral("Work"));

    QMap<QString, bool> okEnabled;
    QTimer::singleShot(100, &shell.rename, [&] {
        okEnabled["Work"] = shell.rename.form()->btnRed->isEnabled();
        okEnabled["Home"] = typeName(shell.rename, QStringLiteral("Home"));
        okEnabled["Office"] = typeName(shell.rename, QStringLiteral("Office"));
        QTest::mouseClick(shell.rename.form()->btnRed, Qt::LeftButton);
    });
    work->on_Menu_Item_Click(work->actions().at(0));
    EXPECT_EQ(okEnabled, (QMap<QString, bool>{{"Work", false}, {"Home", false}, {"Office", true}}));
    EXPECT_EQ(keys(), (QStringList{kLive, kConference, "Office", "Home"}));
    EXPECT_EQ(global()->getProfileList(), (QStringList{kLive, kConference, "Office", "Home"}));
    EXPECT_EQ(storedKeysUnder(QStringLiteral("Profile/Office")), scenes);
    EXPECT_TRUE(storedKeysUnder(QStringLiteral("Profile/Work")).isEmpty());
    EXPECT_EQ(global()->getCurrentScene(QStringLiteral("Office")), 1);
    EXPECT_EQ(global()->getCurrentProfile(), QStringLiteral("Office"));

    // The next refresh finds the renamed current row selected and switches nothing.
    emit SceneManager::singleton()->needUpdateTool();
    spin(50);
    EXPECT_EQ(selectedRow(), 2);
    EXPECT_EQ(panel->gate()->pendingSwitches(), 0);
    EXPECT_TRUE(panel->listWidget()->isEnabled());

    // Renaming another profile leaves the current one; a refused name changes nothing.
    WidgetProfileItem* home = rowOf(QStringLiteral("Home"));
    for (const QString& name : {QStringLiteral("House"), QStringLiteral("Ho/use")}) {
        QTimer::singleShot(100, &shell.rename, [&] {
            typeName(shell.rename, name);
            QTest::mouseClick(shell.rename.form()->btnRed, Qt::LeftButton);
        });
        home->on_Menu_Item_Click(home->actions().at(0));
    }
    EXPECT_EQ(keys(), (QStringList{kLive, kConference, "Office", "House"}));
    EXPECT_EQ(global()->getProfileList(), (QStringList{kLive, kConference, "Office", "House"}));
    EXPECT_EQ(global()->getCurrentProfile(), QStringLiteral("Office"));
}

TEST_F(ProfilePanel, DeletingTheSelectedRowSwitchesToTheRowBelowOrAbove)
{
    RecordingShell shell;
    build({kLive, kConference, "A", "B", "C"}, "B");
    ASSERT_EQ(selectedRow(), 3);
    auto removeByMenu = [&](const QString& key, bool accept) {
        WidgetProfileItem* row = rowOf(key);
        QTimer::singleShot(100, &shell.remove, [&] {
            QTest::mouseClick(accept ? shell.remove.form()->btnRed : shell.remove.form()->btnCancel, Qt::LeftButton);
        });
        row->on_Menu_Item_Click(row->actions().at(2));
    };

    removeByMenu(QStringLiteral("B"), false); // the confirmation refused
    EXPECT_EQ(keys(), (QStringList{kLive, kConference, "A", "B", "C"}));

    removeByMenu(QStringLiteral("B"), true); // selected, in the middle: the row below takes over
    EXPECT_EQ(keys(), (QStringList{kLive, kConference, "A", "C"}));
    EXPECT_EQ(global()->getProfileList(), (QStringList{kLive, kConference, "A", "C"}));
    EXPECT_EQ(selectedRow(), 3);
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(global()->getCurrentProfile(), QStringLiteral("C"));

    removeByMenu(QStringLiteral("C"), true); // selected, last: the row above takes over
    EXPECT_EQ(keys(), (QStringList{kLive, kConference, "A"}));
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(global()->getCurrentProfile(), QStringLiteral("A"));

    panel->listWidget()->setCurrentRow(0);
    ASSERT_NO_FATAL_FAILURE(settle());
    panel->onRemoveProfile(QStringLiteral("A")); // not selected: nothing switches
    panel->onRemoveProfile(QStringLiteral("Nobody"));
    EXPECT_EQ(keys(), (QStringList{kLive, kConference}));
    EXPECT_EQ(selectedRow(), 0);
    EXPECT_EQ(panel->gate()->pendingSwitches(), 0);
    EXPECT_EQ(global()->getCurrentProfile(), kLive);
    EXPECT_EQ(global()->getProfileList(), (QStringList{kLive, kConference}));
}

TEST_F(ProfilePanel, PickingARowLoadsItsProfileInTheSceneManagersThreadWithTheListDisabledUntilAfterIt)
{
    build({kLive, kConference, "Work"}, kLive);
    for (const QString& key : {QStringLiteral("Work"), kConference, kLive}) {
        SCOPED_TRACE(key.toStdString());
        SceneThreadHold hold;
        ASSERT_TRUE(hold.held);
        const QString before = global()->getCurrentProfile();
        panel->listWidget()->setCurrentRow(keys().indexOf(key));
        EXPECT_FALSE(panel->listWidget()->isEnabled());
        spin(800);
        EXPECT_EQ(global()->getCurrentProfile(), before);
        EXPECT_FALSE(panel->listWidget()->isEnabled());
        hold.release();
        LUMI_TRY_ASSERT_EQ(global()->getCurrentProfile(), key, 10000);
        ASSERT_NO_FATAL_FAILURE(settle());
        EXPECT_EQ(global()->getCurrentProfile(), key);
        EXPECT_EQ(SceneManager::singleton()->getSceneInfo().size(), 3);
    }
    EXPECT_FALSE(storedKeysUnder(QStringLiteral("Profile/Work")).isEmpty()); // Work was loaded
}

TEST_F(ProfilePanel, RemoteRequestsAndRefreshesSelectTheNamedRowOnly)
{
    build({kLive, kConference, "Work"}, kLive);

    panel->onProfileChanged(QStringLiteral("Nobody"));
    panel->onProfileChanged(kLive); // already current and selected
    spin(50);
    EXPECT_EQ(selectedRow(), 0);
    EXPECT_EQ(panel->gate()->pendingSwitches(), 0);
    EXPECT_TRUE(panel->listWidget()->isEnabled());

    panel->onProfileChanged(QStringLiteral("Work"));
    EXPECT_EQ(selectedRow(), 2);
    EXPECT_FALSE(panel->listWidget()->isEnabled());
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(global()->getCurrentProfile(), QStringLiteral("Work"));

    // A current profile changed elsewhere: the refresh selects its row and loads it again,
    // keeping it current; an unlisted one moves nothing.
    global()->setCurrentProfile(kConference);
    emit SceneManager::singleton()->needUpdateTool();
    LUMI_TRY_ASSERT_EQ(selectedRow(), 1, 10000);
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(global()->getCurrentProfile(), kConference);

    global()->setCurrentProfile(QStringLiteral("Unlisted"));
    emit SceneManager::singleton()->needUpdateTool();
    spin(50);
    EXPECT_EQ(selectedRow(), 1);
    EXPECT_EQ(panel->gate()->pendingSwitches(), 0);
    global()->setCurrentProfile(kConference);
}

TEST_F(ProfilePanel, TheControlServersProfileSwitchReachesThePanelOnceTheServerExists)
{
    build({kLive, kConference, "Work"}, kLive);
    ASSERT_EQ(WebsocketManager::existing(), nullptr); // the program makes it after the side bar
    WebsocketManager* remote = WebsocketManager::singleton();
    emit remote->profileChange(QStringLiteral("Work"));
    spin(50);
    EXPECT_EQ(selectedRow(), 0);

    // The next refresh finds the server and connects; a request then switches like a pick.
    emit SceneManager::singleton()->needUpdateTool();
    spin(50);
    emit remote->profileChange(QStringLiteral("Work"));
    EXPECT_EQ(selectedRow(), 2);
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(global()->getCurrentProfile(), QStringLiteral("Work"));

    // A panel made while the server exists is connected from the start.
    build({kLive, kConference, "Work"}, kLive);
    emit remote->profileChange(kConference);
    EXPECT_EQ(selectedRow(), 1);
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(global()->getCurrentProfile(), kConference);
}

} // namespace

int main(int argc, char** argv)
{
    return panels::test::runPanelTests(argc, argv);
}
