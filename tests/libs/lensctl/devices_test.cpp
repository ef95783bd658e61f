// Device discovery and selection of the back end, and the manager's device signals,
// delivered through the real notifier thread from the fake system's hot-plug events.
#include "LensctlTestSupport.h"

#include "HotplugNotifier.h"
#include "PlainCallbacks.h"
#include "SystemServices.h"

#include <lensctl/MacLensctl.h>

#include <linux/videodev2.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace lensctl;
using namespace lensctl::testing;

namespace {

// Each test that builds a back end fills the fake system first, because the constructor already
// searches for a camera and selects one.
class Discovery : public LensctlTest {};

TEST_F(Discovery, ModelTable)
{
    // The model may stand anywhere in the name and the words around it are ignored. The match is
    // case sensitive, so "rv11" gives nothing. "RV11+ Pro" must not be cut short to "RV11", and
    // the Showcaster row needs the whole "ZR 44" to become QM65. An empty model means the name is
    // unknown.
    const std::pair<const char*, const char*> rows[] = {
        {"RV11 Pro", "RV11"},           {"RV11+ Pro", "RV11+"},        {"RV13", "RV13"},
        {"RV10 mini", "RV10"},          {"RV14", "RV14"},              {"RV12 Studio", "RV12"},
        {"Tessaline QM64 Cam", "QM64"}, {"Showcaster ZR 44", "QM65"}, {"Showcaster ZR 4", ""},
        {"rv11", ""},                   {"Webcam", ""},
    };
    for (const auto& [name, model] : rows)
        EXPECT_EQ(MacLensctlOC::modelForName(QLatin1String(name)), QLatin1String(model)) << name;
}

TEST_F(Discovery, FirstMakerCameraBecomesCurrentAndPairsItsHidInterface)
{
    // This camera comes first and its name begins with a known model, so only the vendor id keeps
    // it from being selected or listed.
    fake::FakeSystemServices::Camera other;
    other.name = QStringLiteral("RV13 lookalike");
    other.locationId = 0x01100000;
    other.vendorId = 0x046d;
    other.productId = 0x0825;
    system->addCamera(other);
    system->addCamera(makerCamera(QStringLiteral("RV13 Room"), 0x01200000, 0x0b13));
    system->addCamera(makerCamera(QStringLiteral("RV11+ Desk"), 0x01300000, 0x0b11));
    // The keyboard is added before the matching interface and stands at a location no camera has,
    // so pairing with simply the first HID device would fail the path check below.
    system->addHid(QStringLiteral("keyboard"), 0x01400000, 0x1234, 1, std::make_shared<fake::FakeHidDevice>());
    const HidDeviceRecord paired =
        system->addHid(QStringLiteral("RV13 HID"), 0x01200000, kMaker, 0x0b13, std::make_shared<fake::FakeHidDevice>());

    MacLensctlOC backEnd;
    const DeviceInfo current = backEnd.currentDeviceInfo();
    EXPECT_EQ(current.model, QStringLiteral("RV13"));
    // The unique id is the location followed by the vendor and the product id, each through hex4.
    // The id field holds the vendor id for a camera, whereas for a Zepho device it holds the
    // product id.
    EXPECT_EQ(current.uniqueId, QStringLiteral("0x01200000%1%2").arg(hex4(kMaker), hex4(0x0b13)));
    EXPECT_EQ(current.id, int(kMaker));
    ASSERT_NE(backEnd.currentHidDevice(), nullptr);
    EXPECT_EQ(backEnd.currentHidDevice()->record().path, paired.path);

    // Three cameras are connected but only the two of the maker count, in the order they were
    // added.
    const QList<DeviceInfo> list = backEnd.getDeviceList();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1].model, QStringLiteral("RV11+"));
}

// The first camera with the maker's vendor id settles the search even when its name gives no
// model: the RV12 behind it is not tried. The back end still reports itself ready, but init fails
// with -1 as there is no camera to work with.
TEST_F(Discovery, MakerCameraWithUnknownNameEndsTheSearchWithoutACamera)
{
    system->addCamera(makerCamera(QStringLiteral("Prototype"), 0x01100000, 0x0b99));
    system->addCamera(makerCamera(QStringLiteral("RV12 Studio"), 0x01200000, 0x0b12));
    MacLensctlOC backEnd;
    EXPECT_EQ(backEnd.currentCamera(), nullptr);
    EXPECT_TRUE(backEnd.deviceReady());
    EXPECT_EQ(backEnd.currentDeviceInfo().uniqueId, QString());
    EXPECT_EQ(backEnd.getDeviceList().size(), 1);
    // The id is that of a connected camera, yet selecting it is refused because its name gives no
    // model.
    EXPECT_FALSE(backEnd.setDevice(cameraUniqueId(0x01100000, kMaker, 0x0b99)));
    EXPECT_EQ(backEnd.init(), -1);
}

TEST_F(Discovery, SelectingTheCurrentDeviceAgainRebuildsNothing)
{
    system->addCamera(makerCamera(QStringLiteral("RV12 Studio"), 0x01200000, 0x0b12));
    system->addCamera(makerCamera(QStringLiteral("RV14"), 0x01300000, 0x0b14));
    MacLensctlOC backEnd;
    const QString current = backEnd.currentDeviceInfo().uniqueId;
    // Drops the lines logged during construction, so that the checks below see only what setDevice
    // logs. A line containing "selectedCamera" serves as the sign that a selection was really
    // carried out.
    takeLog();
    EXPECT_TRUE(backEnd.setDevice(current));
    EXPECT_TRUE(takeLog().filter(QStringLiteral("selectedCamera")).isEmpty());

    const QString second = cameraUniqueId(0x01300000, kMaker, 0x0b14);
    EXPECT_TRUE(backEnd.setDevice(second));
    EXPECT_EQ(takeLog().filter(QStringLiteral("selectedCamera")).size(), 1);
    EXPECT_EQ(backEnd.currentDeviceInfo().model, QStringLiteral("RV14"));
    // An id that matches nothing does not leave the old selection in place: the RV14 is given up
    // and no camera is current.
    EXPECT_FALSE(backEnd.setDevice(QStringLiteral("0xffffffff00000000")));
    EXPECT_EQ(backEnd.currentCamera(), nullptr);
}

TEST_F(Discovery, ZephoDeviceIsSelectedWithoutACamera)
{
    system->addHid(QStringLiteral("Zepho5"), 0x01500000, kMaker, 0x0e05, std::make_shared<fake::FakeHidDevice>());
    // This one is selected although the Zepho5 was added before it. The reported model is "Zepho9"
    // for product 0x0e07, whatever the device calls itself.
    const HidDeviceRecord zepho =
        system->addHid(QStringLiteral("Zepho7"), 0x01600000, kMaker, 0x0e07, std::make_shared<fake::FakeHidDevice>());
    MacLensctlOC backEnd;  // without cameras the start-up selects nothing
    EXPECT_EQ(backEnd.currentDeviceInfo().model, QString());
    backEnd.connectNewDevice();  // what a HID arrival does
    const DeviceInfo current = backEnd.currentDeviceInfo();
    EXPECT_EQ(current.model, QStringLiteral("Zepho9"));
    EXPECT_EQ(current.id, 0x0e07);
    EXPECT_EQ(current.uniqueId, zepho.uniqueId);
    EXPECT_EQ(backEnd.getDeviceList().size(), 2);  // both named Zepho...
    EXPECT_TRUE(backEnd.findDevice());
}

// --- the manager's signals ---------------------------------------------------------------

class ManagerSignals : public LensctlTest {
protected:
    void SetUp() override
    {
        LensctlTest::SetUp();
        first = makerCamera(QStringLiteral("RV12 Studio"), 0x01200000, 0x0b12);
        // The camera must be there before the manager is built, so that it is the selected one
        // when the tests take it away.
        system->addCamera(first);
        manager = std::make_unique<MacLensctl>();
        // Makes a slot that notes the signal's name. The connections have no receiver object, so
        // the slot runs in the thread that emits, here the notifier's, and needs the lock.
        auto record = [this](const char* name) {
            return [this, name] {
                std::lock_guard<std::mutex> lock(mutex);
                signalsSeen.push_back(name);
            };
        };
        QObject::connect(manager.get(), &MacLensctl::deviceAdd, record("add"));
        QObject::connect(manager.get(), &MacLensctl::deviceRemove, record("remove"));
        QObject::connect(manager.get(), &MacLensctl::deviceChange, record("change"));
        QObject::connect(manager.get(), &MacLensctl::updateVolume, [this](int v) {
            std::lock_guard<std::mutex> lock(mutex);
            volumes.push_back(v);
        });
    }
    void TearDown() override
    {
        // The manager goes before the base class takes the services away: its disposal stops the
        // notifier thread, which waits on those services and whose slots write into this fixture.
        manager.reset();
        LensctlTest::TearDown();
    }
    // Returns the signals seen since the last call and forgets them, so each expectation covers
    // only the events after the one before it.
    std::vector<std::string> takeSignals()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(signalsSeen, {});
    }

    fake::FakeSystemServices::Camera first;
    std::unique_ptr<MacLensctl> manager;
    std::vector<std::string> signalsSeen;
    std::vector<int> volumes;
};

using Signals = std::vector<std::string>;

TEST_F(ManagerSignals, ArrivalAndRemovals)
{
    ASSERT_EQ(manager->startVideoStream(0), 0);
    ASSERT_TRUE(manager->backEnd()->isStreaming());

    system->addCamera(makerCamera(QStringLiteral("RV14"), 0x01300000, 0x0b14), true);
    // Returns once the notifier has come back for its next batch, which means the slots for this
    // arrival have run. Checking without it would race with the notifier thread.
    system->flush();
    EXPECT_EQ(takeSignals(), (Signals{"add", "change"}));

    // Another camera goes: only a change.
    system->removeCamera(cameraUniqueId(0x01300000, kMaker, 0x0b14));
    system->flush();
    EXPECT_EQ(takeSignals(), (Signals{"change"}));
    EXPECT_TRUE(manager->backEnd()->isStreaming());

    // The selected camera goes: the stream stops, removal before change.
    system->removeCamera(cameraUniqueId(first.locationId, kMaker, 0x0b12));
    system->flush();
    EXPECT_EQ(takeSignals(), (Signals{"remove", "change"}));
    EXPECT_FALSE(manager->backEnd()->isStreaming());
}

// The RV14 could take over, but losing the selected camera must still be told as a removal and not
// as a mere change of the list.
TEST_F(ManagerSignals, SelectedCameraGoingWhileAnotherMakerCameraStaysIsARemoval)
{
    system->addCamera(makerCamera(QStringLiteral("RV14"), 0x01300000, 0x0b14), true);
    system->flush();
    // Throws away the signals of the RV14's arrival.
    takeSignals();
    system->removeCamera(cameraUniqueId(first.locationId, kMaker, 0x0b12));
    system->flush();
    EXPECT_EQ(takeSignals(), (Signals{"remove", "change"}));
}

TEST_F(ManagerSignals, LevelIsTruncatedTowardZero)
{
    // Rounding would give 100 for 99.9, and rounding down would give -1 for -0.5; truncation gives
    // 99 and 0.
    onUpdateVol(99.9f);
    onUpdateVol(-0.5f);
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(volumes, (std::vector<int>{99, 0}));
}

TEST_F(ManagerSignals, DisposeWaitsForANotificationInProgressAndStopsTheNotifier)
{
    // The slot captures these flags by reference, which holds because the manager is destroyed
    // further down, before they go out of scope.
    std::atomic<bool> inSlot{false};
    std::atomic<bool> disposing{false};
    std::atomic<bool> slotDone{false};
    QObject::connect(manager.get(), &MacLensctl::deviceAdd, [&] {
        inSlot = true;
        // The notification is still in progress when the disposal begins, and for a while
        // after (real time, which the disposal must wait out).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The 60 seconds only keep a failed run from hanging; normally the loop ends when the test
        // thread sets the flag.
        while (!disposing && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        // Gives the reset time to reach its wait. If it did not wait for the slot, it would return
        // within these 200 ms and slotDone would still be false.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        slotDone = true;
    });
    system->addCamera(makerCamera(QStringLiteral("RV14"), 0x01300000, 0x0b14), true);
    // The disposal may start only once the notifier thread is inside the slot, otherwise there
    // would be nothing to wait for.
    while (!inSlot)
        std::this_thread::yield();
    disposing = true;
    manager.reset();
    EXPECT_TRUE(slotDone);
    EXPECT_FALSE(HotplugNotifier::running());

    // Nothing reaches the destroyed manager any more.
    system->removeCamera(cameraUniqueId(first.locationId, kMaker, 0x0b12));
    // The callbacks are called directly, as the notifier would, with no manager or back end
    // registered; they must return without touching either.
    onDeviceConnected(nullptr);
    onHidDeviceRemoved(nullptr);
    onUpdateVol(3.0f);
    EXPECT_EQ(currentCallbackObject(), nullptr);
    EXPECT_EQ(currentBackEnd(), nullptr);
}

TEST_F(ManagerSignals, ZephoRemovalSignalsRemoval)
{
    // The RV12 from SetUp stays connected throughout, so these signals come from the HID device
    // alone.
    const HidDeviceRecord zepho = system->addHid(QStringLiteral("Zepho9"), 0x01600000, kMaker, 0x0e09,
                                                 std::make_shared<fake::FakeHidDevice>(), true);
    system->flush();
    EXPECT_EQ(takeSignals(), (Signals{"add", "change"}));
    system->removeHid(zepho.path);
    system->flush();
    EXPECT_EQ(takeSignals(), (Signals{"remove", "change"}));
}

// The standard controls of a camera reach the V4L2 controls that uvcvideo makes of them: every
// selector of the processing unit and the camera terminal the library sends (UVC 1.5, tables
// selector numbers written out here), pan and tilt as the two values of one
// control; selector 0 is no control in either unit.
TEST(UvcControls, EachStandardSelectorHasItsOwnV4l2Control)
{
    // The unit is part of the key because the two units reuse the numbers: 0x02 is brightness in
    // the processing unit and the exposure mode in the camera terminal. The part matters only for
    // selector 0x0d, where 0 is pan and 1 is tilt. An expected 0 means there is no control.
    const struct {
        bool processingUnit;
        uint8_t selector;
        int part;
        uint32_t v4l2;
    } rows[] = {
        {true, 0x01, 0, V4L2_CID_BACKLIGHT_COMPENSATION},
        {true, 0x02, 0, V4L2_CID_BRIGHTNESS},
        {true, 0x03, 0, V4L2_CID_CONTRAST},
        {true, 0x04, 0, V4L2_CID_GAIN},
        {true, 0x05, 0, V4L2_CID_POWER_LINE_FREQUENCY},
        {true, 0x06, 0, V4L2_CID_HUE},
        {true, 0x07, 0, V4L2_CID_SATURATION},
        {true, 0x08, 0, V4L2_CID_SHARPNESS},
        {true, 0x09, 0, V4L2_CID_GAMMA},
        {true, 0x0a, 0, V4L2_CID_WHITE_BALANCE_TEMPERATURE},
        {true, 0x0b, 0, V4L2_CID_AUTO_WHITE_BALANCE},
        {true, 0x10, 0, V4L2_CID_HUE_AUTO},
        {true, 0x00, 0, 0},
        {false, 0x02, 0, V4L2_CID_EXPOSURE_AUTO},
        {false, 0x03, 0, V4L2_CID_EXPOSURE_AUTO_PRIORITY},
        {false, 0x04, 0, V4L2_CID_EXPOSURE_ABSOLUTE},
        {false, 0x06, 0, V4L2_CID_FOCUS_ABSOLUTE},
        {false, 0x08, 0, V4L2_CID_FOCUS_AUTO},
        {false, 0x09, 0, V4L2_CID_IRIS_ABSOLUTE},
        {false, 0x0b, 0, V4L2_CID_ZOOM_ABSOLUTE},
        {false, 0x0d, 0, V4L2_CID_PAN_ABSOLUTE},
        {false, 0x0d, 1, V4L2_CID_TILT_ABSOLUTE},
        {false, 0x11, 0, V4L2_CID_PRIVACY},
        {false, 0x00, 0, 0},
    };
    for (const auto& row : rows) {
        // Names the row when the check fails. The selector is cast to int since a uint8_t would be
        // printed as a character.
        SCOPED_TRACE(::testing::Message() << (row.processingUnit ? "processing unit" : "camera terminal")
                                          << " selector " << int(row.selector) << " part " << row.part);
        EXPECT_EQ(v4l2ControlOfUvc(row.processingUnit, row.selector, row.part), row.v4l2);
    }
}

}  // namespace
