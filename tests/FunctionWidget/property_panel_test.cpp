// The video property panel and its camera property cells against the scene manager, with two
// test cameras in the current scene whose control objects are fakes of the test: an in-memory
// table of controls and a log of every write. No graph runs; the scene manager is told that
// one does, so that it hands out the control objects.
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <functional>
#include <map>
#include <memory>
#include <tuple>

#include "AnalyticsCollectorEnvironment.h"
#include "DeviceSettingController.h"
#include "GlobalSettingController.h"
#include "LanguageSkinLoop.h"
#include "LoopbackHttpServer.h"
#include "LumiscopeGa.h"
#include "NamedChild.h"
#include "SceneManager.h"
#include "SceneTestSupport.h"
#include "VexaGstDeviceController.h"
#include "propertycelltypea.h"
#include "propertycelltypeb.h"
#include "propertycelltypec.h"
#include "propertycelltyped.h"
#include "propertycelltypemirrorrotate.h"
#include "websocketmanager.h"
#include "widgetproperty.h"

using lumi::test::cameraPath;
using lumi::test::waitUntil;
using Flag = VexaGstDeviceController::CONTROL_FLAG;

namespace {

const QByteArray kCameras = "Cam A:1234:0001:YUY2/640x360@30\n"
                            "Cam B:abcd:0001:YUY2/640x360@30\n";

lumi::test::LoopbackHttpServer* g_collector = nullptr;

// The events (category, action, label) that reach the collector after `first`, once the
// traffic has been quiet for a while; sorted (hits travel on parallel connections).
QStringList eventsSince(int first)
{
    int seen = -1;
    // Quiet for a second: no event still on its way.
    waitUntil([&] {
        static QElapsedTimer quiet;
        const int now = g_collector->requests().size();
        if (now != seen) {
            seen = now;
            quiet.restart();
        }
        return quiet.elapsed() > 1000;
    }, 15000);
    QStringList events;
    const auto& requests = g_collector->requests();
    for (int i = first; i < requests.size(); ++i) {
        const QUrlQuery query(QString::fromLatin1(requests.at(i).body));
        auto field = [&](const char* key) { return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded); };
        events << QStringLiteral("%1/%2/%3").arg(field("ec"), field("ea"), field("el"));
    }
    events.sort();
    return events;
}

// One control of the fake camera; absent controls answer false.
struct Control {
    bool present = false;
    int min = 0, max = 0, def = 0, step = 1;
    int capability = 2; // CONTROL_FLAG
    int mode = 2;
    int value = 0;
};

class FakeController : public VexaGstDeviceController {
public:
    std::map<QString, Control> controls;
    QStringList writes;            // "Brightness=128", "BrightnessMode=1"
    std::map<QString, int> asked;  // range queries by control
    bool lowLight = true;
    int lowLightDefault = 0;
    int lowLightAsked = 0;

    bool open(const QString&) override { return true; }
    void close() override {}

    bool range(const QString& n, int& mi, int& ma, int& de, int& st)
    {
        ++asked[n];
        const Control& c = controls[n];
        if (!c.present) {
            return false;
        }
        mi = c.min;
        ma = c.max;
        de = c.def;
        st = c.step;
        return true;
    }
    bool capability(const QString& n, Flag& f)
    {
        const Control& c = controls[n];
        f = Flag(c.capability);
        return c.present;
    }
    bool mode(const QString& n, Flag& f)
    {
        const Control& c = controls[n];
        f = Flag(c.mode);
        return c.present;
    }
    bool get(const QString& n, int& v)
    {
        const Control& c = controls[n];
        v = c.value;
        return c.present;
    }
    bool set(const QString& n, int v)
    {
        writes << QStringLiteral("%1=%2").arg(n).arg(v);
        controls[n].value = v;
        return controls[n].present;
    }
    bool setMode(const QString& n, Flag f)
    {
        writes << QStringLiteral("%1Mode=%2").arg(n).arg(int(f));
        controls[n].mode = int(f);
        return controls[n].present;
    }

#define FAKE_CONTROL(X)                                                                                  \
    bool get##X##Setting(int& a, int& b, int& c, int& d) override { return range(QStringLiteral(#X), a, b, c, d); } \
    bool get##X##SettingMode(Flag& f) override { return capability(QStringLiteral(#X), f); }             \
    bool get##X##Mode(Flag& f) override { return mode(QStringLiteral(#X), f); }                          \
    bool get##X(int& v) override { return get(QStringLiteral(#X), v); }                                  \
    bool set##X(int v) override { return set(QStringLiteral(#X), v); }                                   \
    bool set##X##Mode(Flag f) override { return setMode(QStringLiteral(#X), f); }
    FAKE_CONTROL(Brightness)
    FAKE_CONTROL(Contrast)
    FAKE_CONTROL(Hue)
    FAKE_CONTROL(Saturation)
    FAKE_CONTROL(Sharpness)
    FAKE_CONTROL(Gamma)
    FAKE_CONTROL(WhiteBalance)
    FAKE_CONTROL(BackLightCompensation)
    FAKE_CONTROL(Exposure)
    FAKE_CONTROL(PowerLineFrequency)
    FAKE_CONTROL(Gain)
    FAKE_CONTROL(ColorEnable)
    FAKE_CONTROL(Iris)
#undef FAKE_CONTROL

    bool getLowLightCompensationSetting(int& v) override
    {
        ++lowLightAsked;
        if (lowLight) {
            v = lowLightDefault;
        }
        return lowLight;
    }
    bool setLowLightCompensation(int v) override
    {
        writes << QStringLiteral("LowLight=%1").arg(v);
        return lowLight;
    }

    void reset()
    {
        controls.clear();
        writes.clear();
        asked.clear();
        lowLight = true;
        lowLightDefault = 0;
        lowLightAsked = 0;
    }
};

// The fakes by product name ("PropCamA", "PropCamB"); the scene manager owns them.
std::map<QString, FakeController*> g_fakes;

Control control(int min, int max, int def, int step, int capability, int mode, int value)
{
    Control c;
    c.present = true;
    c.min = min;
    c.max = max;
    c.def = def;
    c.step = step;
    c.capability = capability;
    c.mode = mode;
    c.value = value;
    return c;
}

// Independent of the cell: the device value the user value stands for (a multiple of the step
// counted from zero, within the range).
int deviceValue(int user, int min, int max, int step, int sMin = 0, int sMax = 100)
{
    long r = long((double((max - min) * (user - sMin)) / (sMax - sMin)) + 0.5) + min;
    r -= r % (step > 0 ? step : 1);
    return int(std::max<long>(min, std::min<long>(max, r)));
}

class PropertyPanel : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        SceneManager* scenes = SceneManager::singleton();
        scenes->setDeviceControllerFactory([](const QString& product) -> std::unique_ptr<VexaGstDeviceController> {
            auto fake = std::make_unique<FakeController>();
            g_fakes[product] = fake.get();
            return fake;
        });
        ASSERT_TRUE(scenes->loadCurrentProfile());
        // The panels ask for control objects only while a graph runs.
        scenes->m_bIsGraphRun = true;
    }

    void SetUp() override
    {
        a = cameraPath(QStringLiteral("Cam A"));
        b = cameraPath(QStringLiteral("Cam B"));
        ASSERT_FALSE(a.isEmpty());
        ASSERT_FALSE(b.isEmpty());
        scenes = SceneManager::singleton();
        ASSERT_TRUE(placeBothCameras());
        // Make both controllers and start from clean tables and stores.
        ASSERT_NE(scenes->getDeviceController(a), nullptr);
        ASSERT_NE(scenes->getDeviceController(b), nullptr);
        fakeA()->reset();
        fakeB()->reset();
        clearStore(a);
        clearStore(b);
        select(a);
    }

    // The current scene holds both cameras, each attached (state 1).
    bool placeBothCameras()
    {
        const QVector<SCENE_INFO> all = scenes->getSceneInfo();
        const int index = scenes->getCurrentSceneIndex();
        if (index < 0 || index >= all.size()) {
            return false;
        }
        QStringList ids;
        for (const SCENE_CHILD_INFO& child : all.at(index).childList) {
            ids << child.strChildId;
        }
        for (const QString& id : {a, b}) {
            if (!ids.contains(id)) {
                SCENE_CHILD_INFO child;
                child.strChildId = id;
                child.fWidth = 0.5f;
                child.fHeight = 0.5f;
                scenes->addSceneChild(child, false);
            }
        }
        for (SCENE_CHILD_INFO child : scenes->getSceneInfo().at(index).childList) {
            if (child.nState != 1 && (child.strChildId == a || child.strChildId == b)) {
                child.nState = 1;
                scenes->updateSceneChildInfo(child, false);
            }
        }
        return childIndex(a) >= 0 && childIndex(b) >= 0;
    }

    int childIndex(const QString& id)
    {
        const QVector<SCENE_INFO> all = scenes->getSceneInfo();
        const QVector<SCENE_CHILD_INFO>& children = all.at(scenes->getCurrentSceneIndex()).childList;
        for (int i = 0; i < children.size(); ++i) {
            if (children.at(i).strChildId == id) {
                return i;
            }
        }
        return -1;
    }

    void select(const QString& id)
    {
        scenes->setCurrentChildIndex(childIndex(id));
        settle();
    }

    // Lets queued refreshes run, then forgets what they wrote.
    void settle()
    {
        waitUntil([] { return false; }, 300);
        fakeA()->writes.clear();
        fakeB()->writes.clear();
    }

    DeviceSettingController* store(const QString& id) { return scenes->getDeviceSetting(id, QString(), -1); }

    void clearStore(const QString& id)
    {
        DeviceSettingController* s = store(id);
        for (auto set : {&DeviceSettingController::setWebCamParameterBrightness,
                         &DeviceSettingController::setWebCamParameterContrast,
                         &DeviceSettingController::setWebCamParameterHue,
                         &DeviceSettingController::setWebCamParameterSharpness,
                         &DeviceSettingController::setWebCamParameterSaturation,
                         &DeviceSettingController::setWebCamParameterBackLightCompensation,
                         &DeviceSettingController::setWebCamParameterExposure,
                         &DeviceSettingController::setWebCamParameterGain,
                         &DeviceSettingController::setWebCamParameterGamma,
                         &DeviceSettingController::setWebCamParameterIris,
                         &DeviceSettingController::setWebCamParameterWhiteBalance,
                         &DeviceSettingController::setWebCamParameterLowLight,
                         &DeviceSettingController::setWebCamParameterColorEnable,
                         &DeviceSettingController::setWebCamParameterPowerLineFrequency}) {
            (s->*set)(100000000);
        }
        for (auto set : {&DeviceSettingController::setWebCamParameterBrightnessAuto,
                         &DeviceSettingController::setWebCamParameterHueAuto,
                         &DeviceSettingController::setWebCamParameterExposureAuto,
                         &DeviceSettingController::setWebCamParameterGainAuto,
                         &DeviceSettingController::setWebCamParameterWhiteBalanceAuto}) {
            (s->*set)(-1);
        }
    }

    FakeController* fakeA() { return g_fakes.at(QStringLiteral("PropCamA")); }
    FakeController* fakeB() { return g_fakes.at(QStringLiteral("PropCamB")); }

    SceneManager* scenes = nullptr;
    QString a, b;
};

using panels::test::child;

// The extra height of a slider cell for its title: 21 from 196 pixels on, 42 from 392.
int titleExtra(QWidget* cell)
{
    // Every line the title wraps onto (words laid greedily on 196 px lines) adds a line of its font.
    QLabel* title = cell->findChild<QLabel*>(QStringLiteral("propertyTitle"));
    const QFontMetrics metrics(title->font());
    int lines = 1;
    QString line;
    for (const QString& word : title->text().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (!line.isEmpty() && metrics.horizontalAdvance(longer) > 196) {
            ++lines;
            line = word;
        } else {
            line = longer;
        }
    }
    return (lines - 1) * metrics.lineSpacing();
}

} // namespace

TEST(PropertyValueMapping, UserScaleAndDeviceUnits)
{
    struct Case {
        int min, max, step, sMin, sMax;
        int user, device; // user -> device
    };
    const Case toDevice[] = {
        {0, 255, 1, 0, 100, 50, 128},     {2800, 6500, 10, -50, 50, 1, 4680}, {-10, 10, 3, 0, 100, 0, -9},
        {-10, 10, 3, 0, 100, 100, 9},     {0, 255, 1, 0, 100, 49, 125},       {0, 255, 1, 0, 100, 0, 0},
        {0, 255, 1, 0, 100, 100, 255},    // the ends
        {1, 255, 2, 0, 100, 0, 1},        // rounding toward zero stays within the range
        {0, 100, 0, 0, 100, 37, 37},      // no usable step: single units
        {0, 100, -4, 0, 100, 37, 37},
    };
    for (const Case& c : toDevice) {
        EXPECT_EQ(PropertyCellTypeB::uiToReal(c.user, c.min, c.max, c.step, c.sMin, c.sMax), c.device)
            << c.min << ".." << c.max << " step " << c.step << " user " << c.user;
    }
    struct Back {
        int min, max, sMin, sMax, device, user;
    };
    const Back toUser[] = {
        {0, 255, 0, 100, 128, 50}, {2800, 6500, -50, 50, 4680, 0}, {2800, 6500, -50, 50, 2850, -48},
        {0, 255, 0, 100, 127, 49}, {0, 255, 0, 100, 255, 100},      {2800, 6500, -50, 50, 2800, -50},
    };
    for (const Back& c : toUser) {
        EXPECT_EQ(PropertyCellTypeB::realToUi(c.device, c.min, c.max, c.sMin, c.sMax), c.user)
            << c.min << ".." << c.max << " device " << c.device;
    }
}

TEST_F(PropertyPanel, SliderShowsTheCameraThenWritesAndStoresTheUsersValue)
{
    // Nothing stored: the camera's 127 shows as 49 and is written back as 125, and stored.
    fakeA()->controls[QStringLiteral("Brightness")] = control(0, 255, 128, 1, 2, 2, 127);
    PropertyCellTypeB cell(CamPropertyType::Brightness, nullptr);
    QSlider* slider = child<QSlider>(&cell, "propertySlider");
    EXPECT_FALSE(cell.isHidden());
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 100);
    EXPECT_EQ(slider->value(), 49);
    EXPECT_EQ(fakeA()->writes, QStringList{QStringLiteral("Brightness=125")});
    EXPECT_EQ(store(a)->getWebCamParameterBrightness(), 49);
    // Manual-only control: no automatic row, the short layout (taller for a long title).
    EXPECT_TRUE(child<QWidget>(&cell, "autoWidget")->isHidden());
    EXPECT_EQ(cell.height(), 46 + titleExtra(&cell));

    // A refresh with nothing changed writes nothing; the range was asked once.
    fakeA()->writes.clear();
    cell.UpdatePropertySetting(nullptr);
    EXPECT_TRUE(fakeA()->writes.isEmpty());
    EXPECT_EQ(fakeA()->asked[QStringLiteral("Brightness")], 1);

    // A change by the keys reaches the camera and is kept; the same value again sends nothing.
    slider->setValue(60);
    EXPECT_EQ(fakeA()->writes, QStringList{QStringLiteral("Brightness=%1").arg(deviceValue(60, 0, 255, 1))});
    EXPECT_EQ(store(a)->getWebCamParameterBrightness(), 60);
    fakeA()->writes.clear();
    cell.UpdatePropertySetting(nullptr);
    EXPECT_EQ(slider->value(), 60);
    EXPECT_TRUE(fakeA()->writes.isEmpty());

    // A drag writes while moving and stores on release.
    slider->setSliderDown(true);
    slider->setValue(20);
    slider->setValue(30);
    EXPECT_EQ(store(a)->getWebCamParameterBrightness(), 60);
    slider->setSliderDown(false);
    emit slider->sliderReleased();
    EXPECT_EQ(fakeA()->writes, (QStringList{QStringLiteral("Brightness=%1").arg(deviceValue(20, 0, 255, 1)),
                                            QStringLiteral("Brightness=%1").arg(deviceValue(30, 0, 255, 1))}));
    EXPECT_EQ(store(a)->getWebCamParameterBrightness(), 30);
}

TEST_F(PropertyPanel, StoredValuesWinAndWhiteBalanceUsesItsOwnScale)
{
    fakeA()->controls[QStringLiteral("WhiteBalance")] = control(2800, 6500, 4600, 10, 2, 2, 5000);
    store(a)->setWebCamParameterWhiteBalance(1);
    PropertyCellTypeB cell(CamPropertyType::WhiteBalance, nullptr);
    QSlider* slider = child<QSlider>(&cell, "propertySlider");
    EXPECT_EQ(slider->minimum(), -50);
    EXPECT_EQ(slider->maximum(), 50);
    EXPECT_EQ(slider->property("cssClass").toString(), QStringLiteral("colorSliderBar"));
    EXPECT_EQ(slider->value(), 1);
    EXPECT_EQ(fakeA()->writes, QStringList{QStringLiteral("WhiteBalance=4680")});

    // A stored -1 is a value of this scale, not "nothing applied": it is written.
    fakeA()->writes.clear();
    store(a)->setWebCamParameterWhiteBalance(-1);
    cell.UpdatePropertySetting(nullptr);
    EXPECT_EQ(slider->value(), -1);
    EXPECT_EQ(fakeA()->writes,
              QStringList{QStringLiteral("WhiteBalance=%1").arg(deviceValue(-1, 2800, 6500, 10, -50, 50))});

    // A camera without a usable range hides the cell.
    fakeA()->controls[QStringLiteral("Gamma")] = control(10, 10, 10, 1, 2, 2, 10);
    PropertyCellTypeB gamma(CamPropertyType::Gamma, nullptr);
    EXPECT_TRUE(gamma.isHidden());
}

TEST_F(PropertyPanel, AutomaticModeHidesTheSliderAndKeepsTheCameraValue)
{
    // Hue offers both modes and runs automatic; nothing stored.
    fakeA()->controls[QStringLiteral("Hue")] = control(-180, 180, 0, 1, 3, 1, 40);
    store(a)->setWebCamParameterHue(70);
    PropertyCellTypeB cell(CamPropertyType::Hue, nullptr);
    cell.show();
    QCheckBox* autoSwitch = child<QCheckBox>(&cell, "autoSwitch");
    QWidget* sliderRow = child<QWidget>(&cell, "propertyWidget");
    EXPECT_TRUE(autoSwitch->isChecked());
    EXPECT_TRUE(sliderRow->isHidden());
    EXPECT_EQ(child<QSlider>(&cell, "propertySlider")->value(), 70);
    EXPECT_EQ(cell.height(), 49 + titleExtra(&cell));
    // The stored value is loaded but not written while automatic; the mode is written once.
    EXPECT_EQ(fakeA()->writes, QStringList{QStringLiteral("HueMode=1")});
    // A refresh does not store the camera's automatic flag.
    EXPECT_EQ(store(a)->getWebCamParameterHueAuto(), -1);

    // The user turns automatic off: manual mode written, flag 2 stored, slider row shown.
    fakeA()->writes.clear();
    QTest::mouseClick(autoSwitch, Qt::LeftButton, {}, QPoint(5, autoSwitch->height() / 2));
    EXPECT_FALSE(autoSwitch->isChecked());
    EXPECT_FALSE(sliderRow->isHidden());
    EXPECT_EQ(fakeA()->writes, QStringList{QStringLiteral("HueMode=2")});
    EXPECT_EQ(store(a)->getWebCamParameterHueAuto(), 2);
    EXPECT_EQ(cell.height(), 86 + titleExtra(&cell));
    // The value loaded while automatic counts as applied: a refresh does not write it, a move does.
    fakeA()->writes.clear();
    cell.UpdatePropertySetting(nullptr);
    EXPECT_TRUE(fakeA()->writes.isEmpty());
    child<QSlider>(&cell, "propertySlider")->setValue(75);
    EXPECT_EQ(fakeA()->writes, QStringList{QStringLiteral("Hue=%1").arg(deviceValue(75, -180, 180, 1))});
    EXPECT_EQ(store(a)->getWebCamParameterHue(), 75);

    // Restore: the camera's default, stored, and automatic again with the flag 1.
    fakeA()->writes.clear();
    cell.restoreDefaultValue();
    EXPECT_EQ(child<QSlider>(&cell, "propertySlider")->value(), 50);
    EXPECT_EQ(store(a)->getWebCamParameterHue(), 50);
    EXPECT_TRUE(autoSwitch->isChecked());
    EXPECT_EQ(store(a)->getWebCamParameterHueAuto(), 1);
    EXPECT_EQ(fakeA()->writes, (QStringList{QStringLiteral("Hue=%1").arg(deviceValue(50, -180, 180, 1)),
                                            QStringLiteral("HueMode=1")}));
}

TEST_F(PropertyPanel, ExposureWithoutAStoredFlagBecomesAutomaticAndStoresIt)
{
    fakeA()->controls[QStringLiteral("Exposure")] = control(1, 5000, 150, 1, 3, 2, 150);
    PropertyCellTypeB cell(CamPropertyType::Exposure, nullptr);
    EXPECT_EQ(store(a)->getWebCamParameterExposureAuto(), 1);
    EXPECT_TRUE(child<QCheckBox>(&cell, "autoSwitch")->isChecked());
    EXPECT_TRUE(fakeA()->writes.contains(QStringLiteral("ExposureMode=1")));
}

TEST_F(PropertyPanel, OtherCamerasOfTheSceneGetTheirStoredValuesOnce)
{
    for (FakeController* fake : {fakeA(), fakeB()}) {
        fake->controls[QStringLiteral("Brightness")] = control(0, 255, 128, 1, 2, 2, 128);
        fake->controls[QStringLiteral("WhiteBalance")] = control(2800, 6500, 4600, 10, 3, 2, 4600);
    }
    store(b)->setWebCamParameterBrightness(70);
    store(b)->setWebCamParameterWhiteBalance(10);
    store(b)->setWebCamParameterWhiteBalanceAuto(1);
    PropertyCellTypeB brightness(CamPropertyType::Brightness, nullptr);
    PropertyCellTypeB whiteBalance(CamPropertyType::WhiteBalance, nullptr);
    fakeA()->writes.clear();
    fakeB()->writes.clear();

    brightness.onUiUpdated();
    whiteBalance.onUiUpdated();
    // Camera B: brightness value and its manual mode once; white balance automatic, so its
    // stored value is recorded but not written.
    EXPECT_EQ(fakeB()->writes, (QStringList{QStringLiteral("Brightness=%1").arg(deviceValue(70, 0, 255, 1)),
                                            QStringLiteral("BrightnessMode=2"), QStringLiteral("WhiteBalanceMode=1")}));
    // Nothing stored for B's automatic flag by the apply.
    EXPECT_EQ(store(b)->getWebCamParameterBrightnessAuto(), -1);
    EXPECT_TRUE(fakeA()->writes.isEmpty());

    // Nothing changed: a second refresh sends nothing to either camera.
    fakeB()->writes.clear();
    brightness.onUiUpdated();
    whiteBalance.onUiUpdated();
    EXPECT_TRUE(fakeA()->writes.isEmpty());
    EXPECT_TRUE(fakeB()->writes.isEmpty());

    // A stored change (as the web-socket server makes it) reaches B at the next refresh.
    store(b)->setWebCamParameterBrightness(20);
    brightness.onUiUpdated();
    EXPECT_EQ(fakeB()->writes, QStringList{QStringLiteral("Brightness=%1").arg(deviceValue(20, 0, 255, 1))});
    // The cell shows the selected camera again.
    EXPECT_EQ(child<QSlider>(&brightness, "propertySlider")->value(), 50);

    // The signal of the scene manager reaches the cells (queued).
    fakeB()->writes.clear();
    store(b)->setWebCamParameterBrightness(90);
    emit scenes->needUpdateTool();
    EXPECT_TRUE(waitUntil([&] { return !fakeB()->writes.isEmpty(); }, 10000));
    EXPECT_EQ(fakeB()->writes, QStringList{QStringLiteral("Brightness=%1").arg(deviceValue(90, 0, 255, 1))});
}

TEST_F(PropertyPanel, PowerLineChoicesFollowTheCamerasMinimum)
{
    struct Case {
        int min, max;
        QStringList items;
    };
    const QString close = QCoreApplication::translate("PropertyCellTypeD", "LAB_BTN_CLOSE");
    const Case cases[] = {
        {0, 2, {close, QStringLiteral("50 Hz"), QStringLiteral("60 Hz")}},
        {0, 3, {close, QStringLiteral("50 Hz"), QStringLiteral("60 Hz")}},
        {1, 2, {QStringLiteral("50 Hz"), QStringLiteral("60 Hz")}},
        {2, 3, {QStringLiteral("60 Hz")}},
        {3, 4, {}},
    };
    for (const Case& c : cases) {
        fakeA()->controls[QStringLiteral("PowerLineFrequency")] = control(c.min, c.max, 2, 1, c.max == 3 ? 3 : 2, 2, 2);
        PropertyCellTypeD cell(CamPropertyType::PowerLineFrequency, nullptr);
        QComboBox* list = child<QComboBox>(&cell, "comboBox");
        QStringList items;
        for (int i = 0; i < list->count(); ++i) {
            items << list->itemText(i);
            EXPECT_EQ(list->itemData(i).toInt(), 3 - list->count() + i);
        }
        EXPECT_EQ(items, c.items) << "minimum " << c.min;
        EXPECT_FALSE(cell.isHidden());
    }
}

TEST_F(PropertyPanel, PowerLineChoiceIsWrittenStoredAndCarriedToTheOtherCamera)
{
    fakeA()->controls[QStringLiteral("PowerLineFrequency")] = control(0, 2, 2, 1, 2, 2, 2);
    fakeB()->controls[QStringLiteral("PowerLineFrequency")] = control(0, 2, 2, 1, 2, 2, 2);
    store(b)->setWebCamParameterPowerLineFrequency(7); // not a setting: the default
    PropertyCellTypeD cell(CamPropertyType::PowerLineFrequency, nullptr);
    QComboBox* list = child<QComboBox>(&cell, "comboBox");
    // Nothing stored: the default is selected and written, nothing stored by the refresh.
    EXPECT_EQ(list->currentData().toInt(), 2);
    EXPECT_EQ(fakeA()->writes, QStringList{QStringLiteral("PowerLineFrequency=2")});
    EXPECT_EQ(store(a)->getWebCamParameterPowerLineFrequency(), 100000000);

    fakeA()->writes.clear();
    list->setCurrentIndex(list->findText(QStringLiteral("50 Hz")));
    EXPECT_EQ(fakeA()->writes, QStringList{QStringLiteral("PowerLineFrequency=1")});
    EXPECT_EQ(store(a)->getWebCamParameterPowerLineFrequency(), 1);

    // A refresh writes only what changed; B gets its default once.
    fakeA()->writes.clear();
    cell.onUiUpdated();
    EXPECT_TRUE(fakeA()->writes.isEmpty());
    EXPECT_EQ(fakeB()->writes, QStringList{QStringLiteral("PowerLineFrequency=2")});
    EXPECT_EQ(store(b)->getWebCamParameterPowerLineFrequency(), 7);
    fakeB()->writes.clear();
    cell.onUiUpdated();
    EXPECT_TRUE(fakeB()->writes.isEmpty());

    // Restore selects the camera's default as a user's choice.
    cell.restoreDefaultValue();
    EXPECT_EQ(list->currentData().toInt(), 2);
    EXPECT_EQ(fakeA()->writes, QStringList{QStringLiteral("PowerLineFrequency=2")});
    EXPECT_EQ(store(a)->getWebCamParameterPowerLineFrequency(), 2);

    // A camera without the control hides the cell.
    fakeA()->controls.erase(QStringLiteral("PowerLineFrequency"));
    PropertyCellTypeD none(CamPropertyType::PowerLineFrequency, nullptr);
    EXPECT_TRUE(none.isHidden());
}

TEST_F(PropertyPanel, SwitchCellsShowTheStoredStateOrTheDefault)
{
    // Colour enable: no camera offers it, so the cell stays hidden.
    PropertyCellTypeC colour(CamPropertyType::ColorEnable, nullptr);
    EXPECT_TRUE(colour.isHidden());

    struct Case {
        int stored;
        bool on;
    };
    fakeA()->lowLightDefault = 0;
    for (const Case& c : {Case{100000000, false}, Case{-1, false}, Case{5, false}, Case{1, true}, Case{0, false}}) {
        store(a)->setWebCamParameterLowLight(c.stored);
        PropertyCellTypeC cell(CamPropertyType::LowLight, nullptr);
        EXPECT_FALSE(cell.isHidden());
        EXPECT_EQ(child<QCheckBox>(&cell, "switchCheckbox")->isChecked(), c.on) << "stored " << c.stored;
    }

    // One cell asks each camera once whether it has the control.
    store(a)->setWebCamParameterLowLight(1);
    fakeA()->lowLightAsked = 0;
    fakeA()->writes.clear();
    PropertyCellTypeC cell(CamPropertyType::LowLight, nullptr);
    EXPECT_EQ(fakeA()->writes, QStringList{QStringLiteral("LowLight=1")});
    cell.UpdatePropertySetting(nullptr);
    cell.onUiUpdated();
    cell.onUiUpdated();
    EXPECT_EQ(fakeA()->lowLightAsked, 1);
    EXPECT_EQ(fakeB()->lowLightAsked, 1);
    // Camera B (nothing stored) got its default once; nothing was stored for it.
    EXPECT_EQ(fakeB()->writes, QStringList{QStringLiteral("LowLight=0")});
    EXPECT_EQ(store(b)->getWebCamParameterLowLight(), 100000000);

    // The user's switch: written and stored once.
    fakeA()->writes.clear();
    QCheckBox* sw = child<QCheckBox>(&cell, "switchCheckbox");
    sw->setChecked(false);
    EXPECT_EQ(fakeA()->writes, QStringList{QStringLiteral("LowLight=0")});
    EXPECT_EQ(store(a)->getWebCamParameterLowLight(), 0);
    fakeA()->writes.clear();
    cell.UpdatePropertySetting(nullptr);
    EXPECT_TRUE(fakeA()->writes.isEmpty());

    // A disabled cell leaves the selected camera alone.
    store(a)->setWebCamParameterLowLight(1);
    cell.setEnabled(false);
    cell.UpdatePropertySetting(nullptr);
    EXPECT_FALSE(sw->isChecked());
    EXPECT_TRUE(fakeA()->writes.isEmpty());
}

TEST_F(PropertyPanel, AutomaticMasterCellLoadsWithoutStoringAndClicksStore)
{
    PropertyCellTypeA basic(1, nullptr);
    PropertyCellTypeA advanced(2, nullptr);
    QSignalSpy announced(&basic, &PropertyCellTypeA::AutoSwitchChecked);
    // Nothing stored: on.
    basic.onUiUpdated();
    advanced.onUiUpdated();
    EXPECT_TRUE(basic.isSwitchChecked());
    EXPECT_FALSE(announced.isEmpty());
    EXPECT_TRUE(announced.last().at(0).toBool());
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/config.ini";
    QSettings file(config, QSettings::IniFormat);
    file.sync();
    const QStringList keys = file.allKeys();
    EXPECT_FALSE(keys.join(' ').contains(QLatin1String("PropertyNormalAutoOnOff")));
    EXPECT_FALSE(keys.join(' ').contains(QLatin1String("PropertyAdvanceAutoOnOff")));

    // A click stores 0 under its own key only; the box ends on the selected child's value.
    QCheckBox* sw = basic.findChild<QCheckBox*>(QStringLiteral("autoSwitch"));
    basic.show();
    QTest::mouseClick(sw, Qt::LeftButton, {}, QPoint(5, sw->height() / 2));
    EXPECT_FALSE(sw->isChecked());
    EXPECT_EQ(store(a)->getPropertyNormalAutoOnOff(), 0);
    EXPECT_EQ(store(a)->getPropertyAdvanceAutoOnOff(), 1);
    store(b)->setPropertyNormalAutoOnOff(1);
    basic.onUiUpdated();
    EXPECT_FALSE(basic.isSwitchChecked());
    select(b);
    basic.onUiUpdated();
    EXPECT_TRUE(basic.isSwitchChecked());
}

TEST_F(PropertyPanel, RotateAndFlipReachTheSceneManager)
{
    using M = PropertycelltypeMirrorRotate;
    const int right[] = {1, 2, 3, 0}, left[] = {3, 0, 1, 2}, hor[] = {1, 0, 3, 2}, ver[] = {2, 3, 0, 1};
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(M::rotatedRight(v), right[v]);
        EXPECT_EQ(M::rotatedLeft(v), left[v]);
        EXPECT_EQ(M::flippedHorizontally(v), hor[v]);
        EXPECT_EQ(M::flippedVertically(v), ver[v]);
    }
    EXPECT_EQ(M::rotatedRight(7), 7);
    EXPECT_EQ(M::flippedVertically(-1), -1);

    M cell;
    auto current = [&] {
        SCENE_CHILD_INFO info;
        scenes->getCurrentChildInfo(info);
        return info;
    };
    SCENE_CHILD_INFO start = current();
    ASSERT_EQ(start.strChildId, a);
    scenes->updateSceneChildAngle(a, VexaGstOverlayParam::ROTATE_NONE, VexaGstOverlayParam::FLIP_VERTICAL);
    QPushButton* rotateRight = child<QPushButton>(&cell, "btnRotateRight");
    for (int expected : {1, 2, 3, 0}) {
        rotateRight->click();
        EXPECT_EQ(current().nRotate, expected);
        EXPECT_EQ(current().nFlip, 2);
    }
    child<QPushButton>(&cell, "btnRotateLeft")->click();
    EXPECT_EQ(current().nRotate, 3);
    child<QPushButton>(&cell, "btnFlipHorizontal")->click();
    EXPECT_EQ(current().nFlip, 3);
    child<QPushButton>(&cell, "btnFlipVertical")->click();
    EXPECT_EQ(current().nFlip, 1);
    EXPECT_EQ(current().nRotate, 3);
    // Stored for the child, and placed where it was.
    EXPECT_EQ(store(a)->getRotate(), 3);
    EXPECT_EQ(store(a)->getFlip(), 1);
    EXPECT_FLOAT_EQ(current().fPosX, start.fPosX);
    EXPECT_FLOAT_EQ(current().fWidth, start.fWidth);
    scenes->updateSceneChildAngle(a, VexaGstOverlayParam::ROTATE_NONE, VexaGstOverlayParam::FLIP_NONE);
}

TEST_F(PropertyPanel, PanelPlacesTheCellsAndRestoresThemAll)
{
    fakeA()->controls[QStringLiteral("Brightness")] = control(0, 255, 128, 1, 2, 2, 128);
    fakeA()->controls[QStringLiteral("Saturation")] = control(0, 100, 64, 1, 2, 2, 64);
    fakeA()->controls[QStringLiteral("Sharpness")] = control(0, 7, 3, 1, 2, 2, 3);
    fakeA()->controls[QStringLiteral("WhiteBalance")] = control(2800, 6500, 4600, 10, 3, 2, 4600);
    fakeA()->controls[QStringLiteral("PowerLineFrequency")] = control(0, 2, 1, 1, 2, 2, 1);
    store(a)->setWebCamParameterBrightness(10);
    store(a)->setWebCamParameterWhiteBalanceAuto(2);
    store(a)->setWebCamParameterPowerLineFrequency(2);

    WidgetProperty panel;
    // Basic page: brightness, contrast, hue, saturation, sharpness, in that order.
    QVBoxLayout* basic = qobject_cast<QVBoxLayout*>(panel.basicPage()->layout());
    ASSERT_NE(basic, nullptr);
    const QList<CamPropertyType::PropertyType> basicOrder = {CamPropertyType::Brightness, CamPropertyType::Contrast,
                                                             CamPropertyType::Hue, CamPropertyType::Saturation,
                                                             CamPropertyType::Sharpness};
    for (int i = 0; i < basicOrder.size(); ++i) {
        auto* cell = qobject_cast<PropertyCellTypeB*>(basic->itemAt(i)->widget());
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->propertyType(), basicOrder.at(i));
    }
    QVBoxLayout* advanced = qobject_cast<QVBoxLayout*>(panel.advancedPage()->layout());
    ASSERT_NE(advanced, nullptr);
    EXPECT_EQ(advanced->count(), 10); // nine cells and the spacer
    EXPECT_EQ(qobject_cast<PropertyCellTypeC*>(advanced->itemAt(0)->widget())->propertyType(), CamPropertyType::LowLight);
    EXPECT_EQ(qobject_cast<PropertyCellTypeD*>(advanced->itemAt(2)->widget())->propertyType(),
              CamPropertyType::PowerLineFrequency);
    EXPECT_EQ(qobject_cast<PropertyCellTypeB*>(advanced->itemAt(8)->widget())->propertyType(), CamPropertyType::Iris);

    panel.show();
    EXPECT_TRUE(panel.basicPage()->isVisible());
    EXPECT_FALSE(panel.advancedPage()->isVisible());
    panel.findChild<QRadioButton*>(QStringLiteral("rtbAdvance"))->click();
    EXPECT_FALSE(panel.basicPage()->isVisible());
    EXPECT_TRUE(panel.advancedPage()->isVisible());

    // The remote reset while hidden: every cell back to the camera's defaults.
    panel.hide();
    fakeA()->writes.clear();
    panel.onRestoreVideoProperty();
    EXPECT_EQ(store(a)->getWebCamParameterBrightness(), 50);
    EXPECT_EQ(store(a)->getWebCamParameterSaturation(), 64);
    EXPECT_EQ(store(a)->getWebCamParameterSharpness(), PropertyCellTypeB::realToUi(3, 0, 7, 0, 100));
    EXPECT_EQ(store(a)->getWebCamParameterWhiteBalanceAuto(), 1);
    EXPECT_EQ(store(a)->getWebCamParameterPowerLineFrequency(), 1);
    EXPECT_TRUE(fakeA()->writes.contains(QStringLiteral("Brightness=128")));
    EXPECT_TRUE(fakeA()->writes.contains(QStringLiteral("PowerLineFrequency=1")));
    EXPECT_TRUE(fakeA()->writes.contains(QStringLiteral("WhiteBalanceMode=1")));

    // The supported properties of the camera went to the control server in the slider scale.
    QMap<int, VIDEO_PROPERTY_PARAM> published;
    for (const VIDEO_PROPERTY_PARAM& p : WebsocketManager::singleton()->supportVideoProperties().value(a)) {
        published.insert(p.nType, p);
    }
    ASSERT_TRUE(published.contains(CamPropertyType::Brightness));
    ASSERT_TRUE(published.contains(CamPropertyType::WhiteBalance));
    const VIDEO_PROPERTY_PARAM bright = published.value(CamPropertyType::Brightness);
    EXPECT_EQ(bright.strName, QStringLiteral("brightness"));
    EXPECT_EQ(std::make_tuple(bright.nMax, bright.nMin, bright.nDefault, bright.nStep, bright.bAuto),
              std::make_tuple(100, 0, 50, 1, false));
    const VIDEO_PROPERTY_PARAM wb = published.value(CamPropertyType::WhiteBalance);
    EXPECT_EQ(std::make_tuple(wb.nMax, wb.nMin, wb.nDefault, wb.nStep, wb.bAuto),
              std::make_tuple(50, -50, PropertyCellTypeB::realToUi(4600, 2800, 6500, -50, 50), 1, true));
}

TEST_F(PropertyPanel, GainFollowsTheExposureSwitchOnCamerasThatAskForIt)
{
    select(b);
    fakeB()->controls[QStringLiteral("Exposure")] = control(1, 5000, 150, 1, 3, 1, 150);
    fakeB()->controls[QStringLiteral("Gain")] = control(0, 255, 32, 1, 2, 2, 32);
    fakeB()->controls[QStringLiteral("Brightness")] = control(0, 255, 128, 1, 2, 2, 128);
    WidgetProperty panel;
    panel.show();
    panel.findChild<QRadioButton*>(QStringLiteral("rtbAdvance"))->click();
    PropertyCellTypeB* exposure = nullptr;
    PropertyCellTypeB* gain = nullptr;
    for (PropertyCellTypeB* cell : panel.findChildren<PropertyCellTypeB*>()) {
        if (cell->propertyType() == CamPropertyType::Exposure) {
            exposure = cell;
        } else if (cell->propertyType() == CamPropertyType::Gain) {
            gain = cell;
        }
    }
    ASSERT_NE(exposure, nullptr);
    ASSERT_NE(gain, nullptr);
    EXPECT_FALSE(exposure->isHidden());
    EXPECT_TRUE(gain->isHidden());
    QCheckBox* exposureAuto = exposure->findChild<QCheckBox*>(QStringLiteral("autoSwitch"));
    QTest::mouseClick(exposureAuto, Qt::LeftButton, {}, QPoint(5, exposureAuto->height() / 2));
    EXPECT_EQ(store(b)->getWebCamParameterExposureAuto(), 2);
    EXPECT_FALSE(gain->isHidden());
    // Gain reaches the camera only while exposure is manual.
    QSlider* gainSlider = gain->findChild<QSlider*>(QStringLiteral("propertySlider"));
    fakeB()->writes.clear();
    gainSlider->setValue(gainSlider->value() == 80 ? 81 : 80);
    EXPECT_EQ(fakeB()->writes,
              QStringList{QStringLiteral("Gain=%1").arg(deviceValue(gainSlider->value(), 0, 255, 1))});
    QTest::mouseClick(exposureAuto, Qt::LeftButton, {}, QPoint(5, exposureAuto->height() / 2));
    EXPECT_TRUE(gain->isHidden());
    fakeB()->writes.clear();
    gainSlider->setValue(10);
    EXPECT_TRUE(fakeB()->writes.isEmpty());

    // Skin changes set the scroll area's background once per skin.
    QScrollArea* area = panel.findChild<QScrollArea*>(QStringLiteral("scrollAreaProperty"));
    GlobalSettingController::singleton()->setStyleName(QStringLiteral("Skin01"));
    QEvent style(QEvent::StyleChange);
    QCoreApplication::sendEvent(&panel, &style);
    EXPECT_TRUE(area->styleSheet().contains(QLatin1String("245, 245, 245")));
    area->setStyleSheet(QString());
    QCoreApplication::sendEvent(&panel, &style);
    EXPECT_TRUE(area->styleSheet().isEmpty());
    GlobalSettingController::singleton()->setStyleName(QStringLiteral("Skin00"));
    QCoreApplication::sendEvent(&panel, &style);
    EXPECT_TRUE(area->styleSheet().contains(QLatin1String("45, 45, 45")));
}

TEST_F(PropertyPanel, RestoreAndListChoicesReportToAnalytics)
{
    ASSERT_NE(g_collector, nullptr);
    fakeA()->controls[QStringLiteral("PowerLineFrequency")] = control(0, 2, 2, 1, 2, 2, 2);
    fakeB()->controls[QStringLiteral("PowerLineFrequency")] = control(0, 2, 1, 1, 2, 2, 1);
    PropertyCellTypeD cell(CamPropertyType::PowerLineFrequency, nullptr);
    QComboBox* list = child<QComboBox>(&cell, "comboBox");
    int first = g_collector->requests().size();
    // The refresh of the selected camera reports nothing; the user's choice is reported.
    cell.UpdatePropertySetting(nullptr);
    list->setCurrentIndex(list->findData(1));
    EXPECT_EQ(eventsSince(first), QStringList{QStringLiteral("PropCamA/PropertyOther_AntiFilcker/50Hz")});
    // The other camera's apply reports once for it.
    first = g_collector->requests().size();
    cell.onUiUpdated();
    EXPECT_EQ(eventsSince(first), QStringList{QStringLiteral("PropCamB/PropertyOther_AntiFilcker/50Hz")});

    // A remote restore request reaches the hidden panel and is reported once, as the user's
    // click.
    WidgetProperty panel;
    first = g_collector->requests().size();
    emit WebsocketManager::singleton()->restoreVideoProperty();
    EXPECT_TRUE(waitUntil([&] { return store(a)->getWebCamParameterPowerLineFrequency() == 2; }, 10000));
    const QStringList events = eventsSince(first);
    EXPECT_EQ(events.count(QStringLiteral("Ap/BtnClickEvent/RestoreDefaults_Property")), 1) << events.join(QLatin1Char(' ')).toStdString();
}

// The panel shows a cell for each control the camera offers and none for the others: an
// ordinary webcam without controls gets an empty panel (no slider, switch or empty list).
TEST_F(PropertyPanel, PanelShowsOnlyTheControlsTheCameraOffers)
{
    const struct {
        QStringList offered;
        bool lowLight;
    } cases[] = {
        {{}, false},
        {{"Brightness", "PowerLineFrequency"}, false},
        {{"Contrast", "Exposure"}, true},
    };
    for (const auto& c : cases) {
        fakeA()->reset();
        fakeA()->lowLight = c.lowLight;
        for (const QString& name : c.offered) {
            fakeA()->controls[name] = control(0, 2, 1, 1, 2, 2, 1);
        }
        WidgetProperty panel;
        panel.show();
        select(a);
        QStringList shown;
        for (QWidget* cell : panel.findChildren<QWidget*>()) {
            QString name;
            if (auto* b = qobject_cast<PropertyCellTypeB*>(cell)) {
                name = QString::number(b->propertyType());
            } else if (auto* sw = qobject_cast<PropertyCellTypeC*>(cell)) {
                name = QString::number(sw->propertyType());
            } else if (auto* list = qobject_cast<PropertyCellTypeD*>(cell)) {
                name = QString::number(list->propertyType());
                if (!cell->isHidden()) {
                    EXPECT_GT(child<QComboBox>(cell, "comboBox")->count(), 0) << "an empty list shows";
                }
            } else {
                continue;
            }
            if (!cell->isHidden()) {
                shown << name;
            }
        }
        QStringList expected;
        const std::map<QString, int> types = {{"Brightness", CamPropertyType::Brightness},
                                              {"Contrast", CamPropertyType::Contrast},
                                              {"Exposure", CamPropertyType::Exposure},
                                              {"PowerLineFrequency", CamPropertyType::PowerLineFrequency}};
        for (const QString& name : c.offered) {
            expected << QString::number(types.at(name));
        }
        if (c.lowLight) {
            expected << QString::number(CamPropertyType::LowLight);
        }
        shown.sort();
        expected.sort();
        EXPECT_EQ(shown, expected) << c.offered.join(',').toStdString();
    }
}

TEST_F(PropertyPanel, NothingChangesWithoutAControlObject)
{
    fakeA()->controls[QStringLiteral("Brightness")] = control(0, 255, 128, 1, 2, 2, 128);
    fakeA()->controls[QStringLiteral("PowerLineFrequency")] = control(1, 2, 2, 1, 2, 2, 2);
    store(a)->setPropertyNormalAutoOnOff(1);
    scenes->m_bIsGraphRun = false;
    PropertyCellTypeB brightness(CamPropertyType::Brightness, nullptr);
    PropertyCellTypeA page(1, nullptr);
    page.onUiUpdated();
    PropertyCellTypeD powerLine(CamPropertyType::PowerLineFrequency, nullptr);
    scenes->m_bIsGraphRun = true;
    EXPECT_TRUE(brightness.isHidden());
    EXPECT_EQ(child<QLabel>(&brightness, "propertyTitle")->text(), QStringLiteral("LAB_ADJUST_BRIGHTNESS"));
    EXPECT_FALSE(page.isSwitchChecked()); // the form's state: the stored 1 was not loaded
    EXPECT_EQ(child<QComboBox>(&powerLine, "comboBox")->count(), 0);
    EXPECT_TRUE(fakeA()->writes.isEmpty());
    EXPECT_EQ(store(a)->getWebCamParameterBrightness(), 100000000);

    // A stored setting that no item of the camera carries selects nothing and writes nothing.
    store(a)->setWebCamParameterPowerLineFrequency(0);
    powerLine.UpdatePropertySetting(nullptr);
    EXPECT_EQ(child<QComboBox>(&powerLine, "comboBox")->count(), 2);
    EXPECT_EQ(child<QComboBox>(&powerLine, "comboBox")->currentIndex(), -1);
    EXPECT_TRUE(fakeA()->writes.isEmpty());
}

TEST_F(PropertyPanel, TitlesAndHeightsFollowTheLanguage)
{
    // No control object: the language change keeps the slider cell's own title.
    scenes->m_bIsGraphRun = false;
    PropertyCellTypeB hue(CamPropertyType::Hue, nullptr);
    scenes->m_bIsGraphRun = true;
    QEvent language(QEvent::LanguageChange);
    scenes->m_bIsGraphRun = false;
    QCoreApplication::sendEvent(&hue, &language);
    scenes->m_bIsGraphRun = true;
    EXPECT_EQ(child<QLabel>(&hue, "propertyTitle")->text(),
              QCoreApplication::translate("PropertyCellTypeB", "LAB_ADJUST_HUE"));

    // The switch cell is 70 high for a title of 220 pixels or more, 49 otherwise.
    PropertyCellTypeC lowLight(CamPropertyType::LowLight, nullptr);
    lowLight.show();
    QLabel* title = child<QLabel>(&lowLight, "propertyTitle");
    const qreal width = QFontMetricsF(title->font()).horizontalAdvance(title->text());
    EXPECT_EQ(lowLight.height(), width >= 220.0 ? 70 : 49);
    // A title font that makes the title long (as a longer translation would).
    QFont big = title->font();
    big.setPointSize(40);
    title->setFont(big);
    QCoreApplication::sendEvent(&lowLight, &language);
    ASSERT_GE(QFontMetricsF(title->font()).horizontalAdvance(title->text()), 220.0);
    EXPECT_EQ(lowLight.height(), 70);
    EXPECT_EQ(child<QWidget>(&lowLight, "PropertyCell")->height(), 70);
}

// Without a control object (no graph yet, or a source without camera controls) every cell
// still names its own control, at start and after a language change, and a slider cell is as
// tall as its title needs: a column of brightness titles must never show.
TEST_F(PropertyPanel, CellsNameTheirOwnControlWithoutACamera)
{
    struct Case {
        CamPropertyType::PropertyType type;
        const char* context;
        const char* key;
    };
    const Case cases[] = {
        {CamPropertyType::Brightness, "PropertyCellTypeB", "LAB_ADJUST_BRIGHTNESS"},
        {CamPropertyType::Contrast, "PropertyCellTypeB", "LAB_ADJUST_CONTRAST"},
        {CamPropertyType::Hue, "PropertyCellTypeB", "LAB_ADJUST_HUE"},
        {CamPropertyType::Saturation, "PropertyCellTypeB", "LAB_ADJUST_SATURATION"},
        {CamPropertyType::Sharpness, "PropertyCellTypeB", "LAB_ADJUST_SHARPNESS"},
        {CamPropertyType::BackLightCompensation, "PropertyCellTypeB", "LAB_ADJUST_BACKLIGHT_BALANCE"},
        {CamPropertyType::Exposure, "PropertyCellTypeB", "LAB_ADJUST_EXPOSURE"},
        {CamPropertyType::Gain, "PropertyCellTypeB", "LAB_ADJUST_GAIN"},
        {CamPropertyType::Gamma, "PropertyCellTypeB", "LAB_ADJUST_GAMMA"},
        {CamPropertyType::WhiteBalance, "PropertyCellTypeB", "LAB_ADJUST_WHITE_BALANCE"},
        {CamPropertyType::Iris, "PropertyCellTypeB", "LAB_ADJUST_IRIS"},
        {CamPropertyType::LowLight, "PropertyCellTypeC", "LAB_ADJUST_LOWLIGHT"},
        {CamPropertyType::ColorEnable, "PropertyCellTypeC", "LAB_ADJUST_COLORENABLE"},
        {CamPropertyType::PowerLineFrequency, "PropertyCellTypeD", "LAB_ADJUST_POWERLIGHT"},
    };
    scenes->m_bIsGraphRun = false;
    QEvent language(QEvent::LanguageChange);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        std::unique_ptr<QWidget> cell;
        if (qstrcmp(c.context, "PropertyCellTypeB") == 0) {
            cell.reset(new PropertyCellTypeB(c.type, nullptr));
        } else if (qstrcmp(c.context, "PropertyCellTypeC") == 0) {
            cell.reset(new PropertyCellTypeC(c.type, nullptr));
        } else {
            cell.reset(new PropertyCellTypeD(c.type, nullptr));
        }
        const QString expected = QCoreApplication::translate(c.context, c.key);
        for (int round = 0; round < 2; ++round) {
            if (round == 1) {
                QCoreApplication::sendEvent(cell.get(), &language);
            }
            EXPECT_EQ(child<QLabel>(cell.get(), "propertyTitle")->text().toStdString(), expected.toStdString()) << "round " << round;
            if (qstrcmp(c.context, "PropertyCellTypeB") == 0) {
                // The form's layout (title, switch and slider rows) is 86 high.
                EXPECT_EQ(cell->height(), 86 + titleExtra(cell.get())) << "round " << round;
                // The title's wrapped lines fit the room the layout gives it.
                cell->show();
                QCoreApplication::processEvents();
                QLabel* title = child<QLabel>(cell.get(), "propertyTitle");
                EXPECT_LE(title->heightForWidth(title->width()), title->height()) << "round " << round;
                cell->hide();
            }
        }
    }
    scenes->m_bIsGraphRun = true;
}


// A title wider than its label wraps, and its cell grows so that the wrapped lines keep clear of
// the control below (switch, list or buttons), in English, German and Russian under either skin, at
// every title size; a title on one line keeps the cell's own height (the taller one from 220
// pixels of title on). Titles between the label's width and 220 pixels ran under the switch.
TEST_F(PropertyPanel, WrappedTitlesKeepClearOfTheirControls)
{
    struct Case {
        const char* name;
        std::function<QWidget*()> make;
        const char* control;
        int height, tallHeight; // the cell's heights for a title on one line (a slider cell has one)
    };
    const Case cases[] = {
        {"backlight", [] { return new PropertyCellTypeB(CamPropertyType::BackLightCompensation, nullptr); }, "autoSwitch", 86, 86},
        {"low light", [] { return new PropertyCellTypeC(CamPropertyType::LowLight, nullptr); }, "switchCheckbox", 49, 70},
        {"colour enable", [] { return new PropertyCellTypeC(CamPropertyType::ColorEnable, nullptr); }, "switchCheckbox", 49, 70},
        {"power line", [] { return new PropertyCellTypeD(CamPropertyType::PowerLineFrequency, nullptr); }, "comboBox", 68, 89},
        {"rotate", [] { return new PropertycelltypeMirrorRotate(nullptr); }, "btnRotateLeft", 89, 110},
    };
    scenes->m_bIsGraphRun = false;
    int betweenLabelAnd220 = 0;
    panels::test::forEachLanguageAndSkin([&] {
        for (const Case& c : cases) {
            std::unique_ptr<QWidget> cell(c.make());
            QEvent language(QEvent::LanguageChange);
            QCoreApplication::sendEvent(cell.get(), &language);
            cell->show();
            QLabel* title = child<QLabel>(cell.get(), "propertyTitle");
            QWidget* control = child<QWidget>(cell.get(), c.control);
            for (int points = 8; points <= 26; ++points) {
                SCOPED_TRACE(testing::Message() << c.name << " " << title->text().toStdString() << " at " << points << " pt");
                QFont font = title->font();
                font.setPointSize(points);
                title->setFont(font);
                QCoreApplication::sendEvent(cell.get(), &language);
                QCoreApplication::processEvents();
                const QFontMetrics metrics(title->font());
                const int oneLine = metrics.horizontalAdvance(title->text());
                const int wrapped =
                    metrics.boundingRect(QRect(0, 0, title->width(), 100000), Qt::TextWordWrap, title->text()).height();
                if (wrapped <= metrics.height()) {
                    EXPECT_EQ(cell->height(), oneLine >= 220 ? c.tallHeight : c.height) << oneLine << " px";
                    continue;
                }
                betweenLabelAnd220 += oneLine > title->width() && oneLine < 220 ? 1 : 0;
                EXPECT_GE(cell->height(), oneLine >= 220 ? c.tallHeight : c.height);
                // The wrapped lines fit their label, the label ends above the control, and the
                // control lies inside the cell.
                EXPECT_GE(title->height(), wrapped);
                EXPECT_GE(title->height(), title->heightForWidth(title->width()));
                const QRect titleRect(title->mapTo(cell.get(), QPoint(0, 0)), title->size());
                const QRect controlRect(control->mapTo(cell.get(), QPoint(0, 0)), control->size());
                EXPECT_FALSE(titleRect.intersects(controlRect))
                    << "title " << titleRect.top() << ".." << titleRect.bottom() << ", control from " << controlRect.top();
                EXPECT_LE(controlRect.bottom(), cell->height() - 1);
            }
        }
    });
    EXPECT_GT(betweenLabelAnd220, 0) << "some title sizes lie between the label's width and 220 pixels";
    scenes->m_bIsGraphRun = true;
}

// The side bar gives a panel as little as its minimum width: both tab buttons, captions
// included, lie inside it, side by side from its left edge.
TEST_F(PropertyPanel, BothTabsFitTheNarrowestPanel)
{
    WidgetProperty panel;
    panel.resize(panel.minimumWidth(), 684);
    panel.show();
    QCoreApplication::processEvents();
    auto* basic = child<QRadioButton>(&panel, "rtbNormal");
    auto* advanced = child<QRadioButton>(&panel, "rtbAdvance");
    const QRect basicRect(basic->mapTo(&panel, QPoint(0, 0)), basic->size());
    const QRect advancedRect(advanced->mapTo(&panel, QPoint(0, 0)), advanced->size());
    EXPECT_EQ(basicRect.left(), 0);
    EXPECT_EQ(advancedRect.left(), basicRect.right() + 1);
    EXPECT_LE(advancedRect.right(), panel.width() - 1) << "panel width " << panel.width();
    // The captions in English and in German (the longer one), in the tabs' own font.
    for (const char* caption : {"Basic", "Advanced", "Basis", "Erweitert"}) {
        EXPECT_LE(QFontMetrics(advanced->font()).horizontalAdvance(QString::fromUtf8(caption)), advancedRect.width())
            << caption;
    }
    // The scroll area (and its scroll bar) ends at the panel's right edge too.
    auto* scroll = child<QScrollArea>(&panel, "scrollAreaProperty");
    EXPECT_EQ(scroll->mapTo(&panel, QPoint(scroll->width() - 1, 0)).x(), panel.width() - 1);
}

// The automatic-mode box of the panel reaches the switch and list cells: a camera whose control
// has an automatic mode is switched to it once per change and the cell is disabled meanwhile;
// any other cell stays enabled and writes nothing.
TEST_F(PropertyPanel, SwitchAndListCellsTakeTheAutomaticModeOnlyWhereTheCameraHasOne)
{
    enum Kind { Colour, LowLight, PowerLine };
    struct Case {
        const char* what;
        Kind kind;
        int capability; // 0: the camera lacks the control
        QString modeName; // empty: the cell never writes a mode
    };
    const Case cases[] = {
        {"colour enable, automatic and manual", Colour, 3, QStringLiteral("ColorEnableMode")},
        {"colour enable, manual only", Colour, 2, QString()},
        {"low light (no automatic mode)", LowLight, 3, QString()},
        {"power line, automatic and manual", PowerLine, 3, QStringLiteral("PowerLineFrequencyMode")},
        {"power line, manual only", PowerLine, 2, QString()},
        {"power line, not offered", PowerLine, 0, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fakeA()->reset();
        if (c.capability != 0) {
            fakeA()->controls[QStringLiteral("ColorEnable")] = control(0, 1, 1, 1, c.capability, 2, 1);
            fakeA()->controls[QStringLiteral("PowerLineFrequency")] = control(0, 2, 2, 1, c.capability, 2, 2);
        }
        std::unique_ptr<QWidget> cell;
        std::function<void(bool)> autoChecked;
        if (c.kind == PowerLine) {
            auto* d = new PropertyCellTypeD(CamPropertyType::PowerLineFrequency, nullptr);
            autoChecked = [d](bool on) { d->on_autoChecked(on); };
            cell.reset(d);
        } else {
            auto* sw = new PropertyCellTypeC(c.kind == Colour ? CamPropertyType::ColorEnable : CamPropertyType::LowLight,
                                             nullptr);
            autoChecked = [sw](bool on) { sw->on_autoChecked(on); };
            cell.reset(sw);
        }
        EXPECT_EQ(cell->isHidden(), c.capability == 0);
        fakeA()->writes.clear();

        autoChecked(true);
        autoChecked(true);
        const QStringList automatic =
            c.modeName.isEmpty() ? QStringList{} : QStringList{c.modeName + QStringLiteral("=1")};
        EXPECT_EQ(fakeA()->writes, automatic);
        EXPECT_EQ(cell->isEnabled(), c.modeName.isEmpty());

        fakeA()->writes.clear();
        autoChecked(false);
        const QStringList manual = c.modeName.isEmpty() ? QStringList{} : QStringList{c.modeName + QStringLiteral("=2")};
        EXPECT_EQ(fakeA()->writes, manual);
        EXPECT_TRUE(cell->isEnabled());
    }
}

int main(int argc, char** argv)
{
    ::testing::AddGlobalTestEnvironment(new lumi::test::AnalyticsCollectorEnvironment(g_collector));
    return lumi::test::runSceneTests(argc, argv, kCameras, 2);
}
