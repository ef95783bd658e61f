// Profiles, scenes and children without a graph: the default profile of fresh application
// data with two test cameras, what it stores in "config.ini", the stored path on a second
// load, hand-edited settings, scene deletion, the refusals of bad indexes and the scene a profile
// added later opens on.
#include <QSettings>

#include "DeviceSettingController.h"
#include "GlobalSettingController.h"
#include "SceneManager.h"
#include "SceneTestSupport.h"

using lumi::test::configFilePath;
using lumi::test::cameraPath;

namespace {

const QByteArray kCameras = "Scene Cam A:1234:5678:YUY2/640x360@30\nScene Cam B:1234:5679:YUY2/640x360@30\n";
const QString kLive = QStringLiteral("LAB_IMG_LIVE_STREAM");

struct Expected {
    QString id;
    float x, y, w, h;
    int order, nId;
};

void expectChildren(const SCENE_INFO& scene, const QList<Expected>& expected, int sceneIndex)
{
    ASSERT_EQ(scene.childList.size(), expected.size()) << "scene " << sceneIndex;
    for (int i = 0; i < expected.size(); ++i) {
        const SCENE_CHILD_INFO& child = scene.childList.at(i);
        const Expected& e = expected.at(i);
        SCOPED_TRACE(QStringLiteral("scene %1 child %2").arg(sceneIndex).arg(i).toStdString());
        EXPECT_EQ(child.strChildId, e.id);
        EXPECT_FLOAT_EQ(child.fPosX, e.x);
        EXPECT_FLOAT_EQ(child.fPosY, e.y);
        EXPECT_FLOAT_EQ(child.fWidth, e.w);
        EXPECT_FLOAT_EQ(child.fHeight, e.h);
        EXPECT_EQ(child.nOrder, e.order);
        EXPECT_EQ(child.nId, e.nId);
    }
}

// Reads config.ini through a separate handle (QSettings shares the file's cache in a process).
QVariant stored(const QString& key)
{
    QSettings ini(configFilePath(), QSettings::IniFormat);
    return ini.value(key);
}

class SceneProfile : public ::testing::Test {
protected:
    SceneManager* scenes = SceneManager::singleton();
    QString a = cameraPath(QStringLiteral("Scene Cam A"));
    QString b = cameraPath(QStringLiteral("Scene Cam B"));

    void useProfile(const QString& name)
    {
        GlobalSettingController::singleton()->setCurrentProfile(name);
    }
};

} // namespace

TEST_F(SceneProfile, FreshDataGivesTheThreeDefaultScenesAndStoresThem)
{
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    useProfile(kLive);
    ASSERT_TRUE(scenes->loadCurrentProfile());
    const QVector<SCENE_INFO> info = scenes->getSceneInfo();
    ASSERT_EQ(info.size(), 3);
    expectChildren(info.at(0), {{a, 0, 0, 1, 1, 100, 1}}, 0);
    expectChildren(info.at(1), {{a, 0, 0, 1, 1, 100, 1}, {b, 0.75f, 0.75f, 0.25f, 0.25f, 200, 2}}, 1);
    expectChildren(info.at(2), {{a, 0, 0, 1, 1, 100, 1}, {b, 0, 0.75f, 0.25f, 0.25f, 300, 3}}, 2);
    EXPECT_EQ(scenes->getCurrentSceneIndex(), 0);

    // The stored keys: every child of every scene under Profile/<profile>/<scene>/<child>.
    const QString scene2b = QStringLiteral("Profile/%1/2/%2/").arg(kLive, b);
    EXPECT_EQ(stored(scene2b + QStringLiteral("Order")).toInt(), 300);
    EXPECT_EQ(stored(scene2b + QStringLiteral("Id")).toInt(), 3);
    EXPECT_DOUBLE_EQ(stored(scene2b + QStringLiteral("Position_X")).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(stored(scene2b + QStringLiteral("Position_Y")).toDouble(), 0.75);
    EXPECT_DOUBLE_EQ(stored(scene2b + QStringLiteral("Position_Width")).toDouble(), 0.25);
    EXPECT_DOUBLE_EQ(stored(scene2b + QStringLiteral("Position_Height")).toDouble(), 0.25);
    const QString scene0a = QStringLiteral("Profile/%1/0/%2/").arg(kLive, a);
    EXPECT_EQ(stored(scene0a + QStringLiteral("Order")).toInt(), 100);
    EXPECT_DOUBLE_EQ(stored(scene0a + QStringLiteral("Position_Width")).toDouble(), 1.0);
    // The wizard's scene choice is used once; the profile's current scene is the one shown.
    EXPECT_EQ(stored(QStringLiteral("Global/ElfPreferredScene")).toInt(), -1);
    EXPECT_EQ(stored(QStringLiteral("Global/%1/CurrentScene").arg(kLive)).toInt(), 0);

    // A second load takes the stored path and gives the same scenes.
    ASSERT_TRUE(scenes->setCurrentSceneIndex(2, false));
    ASSERT_TRUE(scenes->loadCurrentProfile());
    const QVector<SCENE_INFO> again = scenes->getSceneInfo();
    ASSERT_EQ(again.size(), 3);
    expectChildren(again.at(2), {{a, 0, 0, 1, 1, 100, 1}, {b, 0, 0.75f, 0.25f, 0.25f, 300, 3}}, 2);
    EXPECT_EQ(scenes->getCurrentSceneIndex(), 2);
}

TEST_F(SceneProfile, TheWizardsCamerasFillTheDefaultScenesUnlessItChoseNone)
{
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    const QString none1 = QStringLiteral("DEFAULT_DEVICE_ID_1");
    const QString none2 = QStringLiteral("DEFAULT_DEVICE_ID_2");
    struct Case {
        QString profile;
        QStringList preferred;
        QString slot1, slot2;
    };
    const QList<Case> cases = {
        // "None" in every slot is no choice: the attached cameras, in list order.
        {QStringLiteral("WizardNone"), {none1, none2}, a, b},
        {QStringLiteral("WizardNoneOneSlot"), {none1}, a, b},
        // A chosen camera is kept, and so is "None" beside it.
        {QStringLiteral("WizardOne"), {b, none2}, b, none2},
        {QStringLiteral("WizardTwo"), {b, a}, b, a},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile.toStdString());
        GlobalSettingController::singleton()->setPreferredDeviceList(c.preferred);
        useProfile(c.profile);
        ASSERT_TRUE(scenes->loadCurrentProfile());
        const QVector<SCENE_INFO> info = scenes->getSceneInfo();
        ASSERT_EQ(info.size(), 3);
        expectChildren(info.at(0), {{c.slot1, 0, 0, 1, 1, 100, 1}}, 0);
        expectChildren(info.at(1), {{c.slot1, 0, 0, 1, 1, 100, 1}, {c.slot2, 0.75f, 0.75f, 0.25f, 0.25f, 200, 2}}, 1);
        // The wizard's list is used once.
        EXPECT_TRUE(GlobalSettingController::singleton()->getPreferredDeviceList().isEmpty());
    }
}

TEST_F(SceneProfile, StoredSceneMissingASlotIsCompletedInMemoryOnly)
{
    const QString profile = QStringLiteral("Completed");
    {
        QSettings ini(configFilePath(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Profile/%1/0/%2/Id").arg(profile, a), 1);
        ini.setValue(QStringLiteral("Profile/%1/0/%2/Order").arg(profile, a), 100);
        ini.setValue(QStringLiteral("Profile/%1/1/%2/Id").arg(profile, a), 1);
        ini.setValue(QStringLiteral("Profile/%1/1/%2/Order").arg(profile, a), 100);
        ini.setValue(QStringLiteral("Global/%1/CurrentScene").arg(profile), 1);
    }
    useProfile(profile);
    ASSERT_TRUE(scenes->loadCurrentProfile());
    const QVector<SCENE_INFO> info = scenes->getSceneInfo();
    ASSERT_EQ(info.size(), 2);
    EXPECT_EQ(scenes->getCurrentSceneIndex(), 1);
    ASSERT_EQ(info.at(1).childList.size(), 2);
    const SCENE_CHILD_INFO& placeholder = info.at(1).childList.at(1);
    EXPECT_EQ(placeholder.strChildId, QStringLiteral("DEFAULT_DEVICE_ID_2"));
    EXPECT_EQ(placeholder.nId, 2);
    EXPECT_EQ(placeholder.nOrder, 200);
    EXPECT_FLOAT_EQ(placeholder.fPosX, 0.75f);
    EXPECT_FALSE(stored(QStringLiteral("Profile/%1/1/DEFAULT_DEVICE_ID_2/Order").arg(profile)).isValid());
}

// Hand-edited settings: the load never crashes, keeps the index inside the scenes, reads
// defaults for unreadable values and leaves the other profiles' settings as they were.
TEST_F(SceneProfile, HandEditedSettingsLoadSafelyAndTouchNoOtherProfile)
{
    struct Case {
        const char* name;
        QList<QPair<QString, QVariant>> keys; // relative to Profile/<profile>/ (or Global/ with "G:")
        int expectedScenes;
        int expectedCurrent;
    };
    const QList<Case> cases = {
        {"UnknownKeysAndOutOfRangeScene",
         {{"0/CAM/Id", 1}, {"0/CAM/Bogus", "x"}, {"G:CurrentScene", 7}},
         1, 0},
        {"NegativeCurrentScene", {{"0/CAM/Id", 1}, {"1/CAM/Id", 1}, {"G:CurrentScene", -3}}, 2, 0},
        {"ScenesOutOfOrder", {{"2/CAM/Id", 1}, {"0/CAM/Id", 1}, {"G:CurrentScene", 2}}, 3, 2},
        {"NegativeAndUnreadableSizes",
         {{"0/CAM/Position_Width", -0.5}, {"0/CAM/Position_Height", "abc"}, {"0/CAM/Order", "many"}},
         1, 0},
    };
    useProfile(kLive);
    ASSERT_TRUE(scenes->loadCurrentProfile());
    QSettings before(configFilePath(), QSettings::IniFormat);
    before.beginGroup(QStringLiteral("Profile/") + kLive);
    QMap<QString, QVariant> live;
    for (const QString& key : before.allKeys()) {
        live.insert(key, before.value(key));
    }
    before.endGroup();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString profile = QString::fromLatin1(c.name);
        {
            QSettings ini(configFilePath(), QSettings::IniFormat);
            for (const auto& key : c.keys) {
                if (key.first.startsWith(QLatin1String("G:"))) {
                    ini.setValue(QStringLiteral("Global/%1/%2").arg(profile, key.first.mid(2)), key.second);
                } else {
                    QString k = key.first;
                    k.replace(QStringLiteral("CAM"), a);
                    ini.setValue(QStringLiteral("Profile/%1/%2").arg(profile, k), key.second);
                }
            }
        }
        useProfile(profile);
        ASSERT_TRUE(scenes->loadCurrentProfile());
        const QVector<SCENE_INFO> info = scenes->getSceneInfo();
        EXPECT_EQ(info.size(), c.expectedScenes);
        EXPECT_EQ(scenes->getCurrentSceneIndex(), c.expectedCurrent);
        for (const SCENE_INFO& scene : info) {
            for (const SCENE_CHILD_INFO& child : scene.childList) {
                if (child.strChildId == a && QString::fromLatin1(c.name).startsWith(QLatin1String("Negative"))
                    && c.keys.first().first.contains(QLatin1String("Position_Height"))) {
                    EXPECT_FLOAT_EQ(child.fHeight, 0.0f); // unreadable: the default
                    EXPECT_EQ(child.nOrder, 0);           // "many" reads as 0
                }
            }
        }
    }
    QSettings after(configFilePath(), QSettings::IniFormat);
    after.beginGroup(QStringLiteral("Profile/") + kLive);
    for (auto it = live.cbegin(); it != live.cend(); ++it) {
        EXPECT_EQ(after.value(it.key()), it.value()) << qPrintable(it.key());
    }
    EXPECT_EQ(after.allKeys().size(), live.size());
}

TEST_F(SceneProfile, ProfileAndChildNamesWithSlashOrEmptyAreRefusedByTheStore)
{
    for (const QString& profile : {QStringLiteral("a/b"), QString()}) {
        useProfile(profile);
        ASSERT_TRUE(scenes->loadCurrentProfile()); // nothing crashes
    }
    useProfile(QStringLiteral("Slashes"));
    ASSERT_TRUE(scenes->loadCurrentProfile());
    SCENE_CHILD_INFO child;
    child.strChildId = QStringLiteral("evil/../child");
    child.nId = 9;
    scenes->addSceneChild(child, false);
    QSettings ini(configFilePath(), QSettings::IniFormat);
    for (const QString& key : ini.allKeys()) {
        EXPECT_FALSE(key.contains(QLatin1String("evil"))) << qPrintable(key);
    }
}

TEST_F(SceneProfile, DeletingASceneRenumbersTheStoredScenesThatFollow)
{
    const QString profile = QStringLiteral("Deleting");
    useProfile(profile);
    ASSERT_TRUE(scenes->loadCurrentProfile());
    ASSERT_EQ(scenes->getSceneInfo().size(), 3);
    ASSERT_TRUE(scenes->setCurrentSceneIndex(1, false));
    ASSERT_TRUE(scenes->deleteScene());
    const QVector<SCENE_INFO> info = scenes->getSceneInfo();
    ASSERT_EQ(info.size(), 2);
    expectChildren(info.at(1), {{a, 0, 0, 1, 1, 100, 1}, {b, 0, 0.75f, 0.25f, 0.25f, 300, 3}}, 1);
    // The former scene 2 is stored as scene 1 now, and nothing is left under 2.
    EXPECT_EQ(stored(QStringLiteral("Profile/%1/1/%2/Order").arg(profile, b)).toInt(), 300);
    EXPECT_FALSE(stored(QStringLiteral("Profile/%1/2/%2/Order").arg(profile, b)).isValid());
    // The next load reads what the scenes showed; the second position also expects slot 2,
    // which comes back as an in-memory placeholder.
    ASSERT_TRUE(scenes->loadCurrentProfile());
    expectChildren(scenes->getSceneInfo().at(1),
                   {{a, 0, 0, 1, 1, 100, 1},
                    {b, 0, 0.75f, 0.25f, 0.25f, 300, 3},
                    {QStringLiteral("DEFAULT_DEVICE_ID_2"), 0.75f, 0.75f, 0.25f, 0.25f, 200, 2}},
                   1);
}

TEST_F(SceneProfile, BadIndexesAreRefusedAndChangeNothing)
{
    useProfile(kLive);
    ASSERT_TRUE(scenes->loadCurrentProfile());
    ASSERT_TRUE(scenes->setCurrentSceneIndex(1, false));
    const QVector<SCENE_INFO> before = scenes->getSceneInfo();
    for (int index : {-1, 3, 1000}) {
        EXPECT_FALSE(scenes->setCurrentSceneIndex(index, true)) << index;
        EXPECT_EQ(scenes->getCurrentSceneIndex(), 1);
    }
    for (int index : {-1, 2}) {
        scenes->deleteSceneChild(index);
        EXPECT_EQ(scenes->getSceneInfo().at(1).childList.size(), before.at(1).childList.size()) << index;
    }
    EXPECT_EQ(lumi::test::LogCapture::instance().count(QStringLiteral("nIndex wrong!")), 2);

    // The settings store of a child: one object per profile, scene and child.
    DeviceSettingController* implicit = scenes->getDeviceSetting(a, QString(), -1);
    EXPECT_EQ(implicit, scenes->getDeviceSetting(a, kLive, 1));
    EXPECT_NE(implicit, scenes->getDeviceSetting(a, kLive, 2));
}

// The bookkeeping of 300 scene switches (index, every child's record stored and applied)
// keeps the process's memory flat.
TEST_F(SceneProfile, SwitchBookkeepingLeavesMemoryFlat)
{
    useProfile(kLive);
    ASSERT_TRUE(scenes->loadCurrentProfile());
    auto round = [&](int count) {
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(scenes->setCurrentSceneIndex(i % 3, false));
            for (const SCENE_CHILD_INFO& child : scenes->getSceneInfo().at(i % 3).childList) {
                ASSERT_TRUE(scenes->updateSceneChildInfo(child, false));
            }
        }
    };
    round(30);
    const qint64 before = lumi::test::processMemoryKb();
    round(300);
    EXPECT_LT(lumi::test::processMemoryKb() - before, 4 * 1024);
}

// startChangeChild goes out before the selection changes and with no lock of the manager held:
// a receiver on the selecting thread may select a child itself (under the lock it would hang
// here, which CTest's time-out reports). The selection ends at the one made last.
TEST_F(SceneProfile, AReceiverOfAChildChangeMaySelectAChildItself)
{
    useProfile(kLive);
    ASSERT_TRUE(scenes->loadCurrentProfile());
    ASSERT_TRUE(scenes->setCurrentSceneIndex(1, false));
    ASSERT_TRUE(scenes->setCurrentChildIndex(0));
    QList<int> announced; // the selection each announcement found
    const QMetaObject::Connection connection = QObject::connect(
        scenes, &SceneManager::startChangeChild, scenes,
        [&] {
            announced << scenes->getCurrentChildIndex();
            if (announced.size() == 1) {
                scenes->setCurrentChildIndex(2);
            }
        },
        Qt::DirectConnection);
    EXPECT_TRUE(scenes->setCurrentChildIndex(1));
    QObject::disconnect(connection);
    EXPECT_EQ(announced, (QList<int>{0, 0}));
    EXPECT_EQ(scenes->getCurrentChildIndex(), 1);
}

int main(int argc, char** argv)
{
    return lumi::test::runSceneTests(argc, argv, kCameras, 2);
}

// A profile added in the profile list has nothing stored: once the first-use choice is used up
// its default scenes open on scene 2, the two-camera layout with the second camera at the
// bottom left (the placeholder, shown as a "No Device" tab, when no second camera is chosen).
TEST_F(SceneProfile, AnAddedProfileOpensItsTwoCameraSceneOnceTheFirstUseChoiceIsUsed)
{
    GlobalSettingController* global = GlobalSettingController::singleton();
    global->setElfPreferredScene(-1);
    struct Case {
        QString profile;
        QStringList preferred;
        QString second;
    };
    const QList<Case> cases = {
        {QStringLiteral("AddedTwoCameras"), {}, b},
        {QStringLiteral("AddedSecondNone"), {a, QStringLiteral("DEFAULT_DEVICE_ID_2")}, QStringLiteral("DEFAULT_DEVICE_ID_2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile.toStdString());
        global->setPreferredDeviceList(c.preferred);
        useProfile(c.profile);
        ASSERT_TRUE(scenes->loadCurrentProfile());
        const QVector<SCENE_INFO> info = scenes->getSceneInfo();
        ASSERT_EQ(info.size(), 3);
        EXPECT_EQ(scenes->getCurrentSceneIndex(), 2);
        expectChildren(info.at(2), {{a, 0, 0, 1, 1, 100, 1}, {c.second, 0, 0.75f, 0.25f, 0.25f, 300, 3}}, 2);
        EXPECT_EQ(global->getElfPreferredScene(), -1);
    }
}
