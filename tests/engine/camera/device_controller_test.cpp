// The camera controller against the fake webcam: what each control operation sends (unit,
// selector, length, value) and reads back, where ranges come from, the mode rules, the two
// transports and the controller without a camera.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

#include "CameraControlFixture.h"
#include "VexaGstDeviceController.h"
#include "VexaGstQM6xDeviceController.h"

using namespace lumi::test;
using Flag = VexaGstDeviceController::CONTROL_FLAG;

namespace {

// Gives each test a controller that is already open on the fake camera with an empty request log,
// so a test sees only the traffic it causes itself. A fatal failure in SetUp keeps the test body
// from running, so the tests need not check the open again.
class DeviceControllerTest : public CameraControlTest {
protected:
    void SetUp() override
    {
        // The base comes first: the path and the camera used below belong to it.
        CameraControlTest::SetUp();
        ASSERT_TRUE(controller.open(path));
        ASSERT_TRUE(controller.isOpened());
        // Drops whatever the open itself sent, otherwise the exact lists compared in the tests
        // would start with it.
        camera->clearRequests();
    }
    // Returns the requests since the last call and empties the log, so consecutive checks do not
    // see each other's traffic. Requests a test does not collect stay in the log and show up in
    // the next call. Each line reads: request code in hex, unit, selector, length and, for a
    // write, the data bytes in hex.
    QStringList sent()
    {
        const QStringList lines = describe(camera->requests());
        camera->clearRequests();
        return lines;
    }

    VexaGstDeviceController controller;
};

TEST_F(DeviceControllerTest, SettingsSendTheirRequestsAndReadBackTheCamerasValues)
{
    int value = 0;
    // Brightness: processing unit 5, selector 2, two bytes.
    ASSERT_TRUE(controller.setBrightness(20));
    // 01 is the UVC request SET_CUR and 81 is GET_CUR. Data goes out low byte first: 20 is 0x0014
    // and becomes 1400.
    EXPECT_EQ(sent(), QStringList({"01 5 2 2 1400"}));
    ASSERT_TRUE(controller.getBrightness(value));
    EXPECT_EQ(value, 20);
    EXPECT_EQ(sent(), QStringList({"81 5 2 2"}));

    // White balance temperature: selector 10.
    ASSERT_TRUE(controller.setWhiteBalance(5000));
    // 5000 is 0x1388, so the low byte 88 comes before 13.
    EXPECT_EQ(sent(), QStringList({"01 5 10 2 8813"}));
    ASSERT_TRUE(controller.getWhiteBalance(value));
    EXPECT_EQ(value, 5000);
    EXPECT_EQ(sent(), QStringList({"81 5 10 2"}));

    // Exposure time: camera terminal 1, selector 4, four bytes.
    ASSERT_TRUE(controller.setExposure(5000));
    // The same 5000 as above, filled up to the four bytes of this control: 88 13 00 00.
    EXPECT_EQ(sent(), QStringList({"01 1 4 4 88130000"}));
    ASSERT_TRUE(controller.getExposure(value));
    EXPECT_EQ(value, 5000);
    EXPECT_EQ(sent(), QStringList({"81 1 4 4"}));

    // Zoom: camera terminal 1, selector 11.
    ASSERT_TRUE(controller.setZoom(300));
    // 300 is 0x012c, sent as 2c 01.
    EXPECT_EQ(sent(), QStringList({"01 1 11 2 2c01"}));
    ASSERT_TRUE(controller.getZoom(value));
    EXPECT_EQ(value, 300);
    // Looks at the value held by the fake camera itself, so the write is confirmed without relying
    // on the controller's own read.
    EXPECT_EQ(camera->currentValue(kTerminal, 11), 300);
}

// Over the device transport a range takes five requests in a fixed order: 86 (GET_INFO), 82
// (GET_MIN), 83 (GET_MAX), 87 (GET_DEF) and 84 (GET_RES, the step). The lists are compared in
// order, so reordering the reads in the controller fails this test.
TEST_F(DeviceControllerTest, RangesComeFromTheCamera)
{
    struct Case {
        const char* name;
        // The getters share one signature, with the outputs in the order minimum, maximum,
        // default, step. The default is requested before the step, just as it stands in this list.
        bool (VexaGstDeviceController::*get)(int&, int&, int&, int&);
        int minimum, maximum, defaultValue, step;
        QStringList requests;
    };
    // Tilt reads eight bytes because UVC keeps pan and tilt in one control of two four-byte
    // values. The expected range is that of the tilt half alone.
    const Case cases[] = {
        {"brightness", &VexaGstDeviceController::getBrightnessSetting, -64, 64, 0, 1,
         {"86 5 2 2", "82 5 2 2", "83 5 2 2", "87 5 2 2", "84 5 2 2"}},
        {"white balance", &VexaGstDeviceController::getWhiteBalanceSetting, 2800, 6500, 4600, 10,
         {"86 5 10 2", "82 5 10 2", "83 5 10 2", "87 5 10 2", "84 5 10 2"}},
        {"exposure", &VexaGstDeviceController::getExposureSetting, 3, 2047, 156, 1,
         {"86 1 4 4", "82 1 4 4", "83 1 4 4", "87 1 4 4", "84 1 4 4"}},
        {"zoom", &VexaGstDeviceController::getZoomSetting, 100, 500, 100, 1,
         {"86 1 11 2", "82 1 11 2", "83 1 11 2", "87 1 11 2", "84 1 11 2"}},
        {"tilt", &VexaGstDeviceController::getTiltSetting, -36000, 36000, 0, 3600,
         {"86 1 13 8", "82 1 13 8", "83 1 13 8", "87 1 13 8", "84 1 13 8"}},
    };
    for (const Case& c : cases) {
        int minimum = 0, maximum = 0, defaultValue = 0, step = 0;
        ASSERT_TRUE((controller.*c.get)(minimum, maximum, defaultValue, step)) << c.name;
        EXPECT_EQ(minimum, c.minimum) << c.name;
        EXPECT_EQ(maximum, c.maximum) << c.name;
        EXPECT_EQ(defaultValue, c.defaultValue) << c.name;
        EXPECT_EQ(step, c.step) << c.name;
        // Also empties the log, so the next case is compared with its own five requests only.
        EXPECT_EQ(sent(), c.requests) << c.name;
    }
}

TEST_F(DeviceControllerTest, ExposureModesTryTheModesTheCameraTakes)
{
    // Manual: the mode range, "manual" (1) read back, then the exposure written again.
    ASSERT_TRUE(controller.setExposureMode(VexaGstDeviceController::CONTROL_FLAG_MANUAL));
    // Five range reads, the mode written as 1 and read back, then the exposure read and written
    // unchanged. The bytes 9c000000 are 156, which is also the default in the range test above.
    EXPECT_EQ(sent(), QStringList({"86 1 2 1", "82 1 2 1", "83 1 2 1", "87 1 2 1", "84 1 2 1", "01 1 2 1 01",
                                   "81 1 2 1", "81 1 4 4", "01 1 4 4 9c000000"}));
    // Starts at the opposite of the expected answer, so a getter that returned true without
    // setting the flag would be noticed.
    Flag flag = VexaGstDeviceController::CONTROL_FLAG_AUTO;
    ASSERT_TRUE(controller.getExposureMode(flag));
    EXPECT_EQ(flag, VexaGstDeviceController::CONTROL_FLAG_MANUAL);
    EXPECT_EQ(sent(), QStringList({"81 1 2 1"}));

    // Automatic: the camera refuses "auto" (2) and takes "aperture priority" (8).
    ASSERT_TRUE(controller.setExposureMode(VexaGstDeviceController::CONTROL_FLAG_AUTO));
    // Each attempt is a write followed by a read of the mode. The attempt with 2 does not take, so
    // 8 follows. Unlike the switch to manual, no exposure time is read or written afterwards.
    EXPECT_EQ(sent(), QStringList({"86 1 2 1", "82 1 2 1", "83 1 2 1", "87 1 2 1", "84 1 2 1", "01 1 2 1 02",
                                   "81 1 2 1", "01 1 2 1 08", "81 1 2 1"}));
    ASSERT_TRUE(controller.getExposureMode(flag));
    // Mode 8 is reported as plain automatic: callers do not learn which of the two automatic modes
    // the camera took.
    EXPECT_EQ(flag, VexaGstDeviceController::CONTROL_FLAG_AUTO);
    ASSERT_TRUE(controller.getExposureSettingMode(flag));
    EXPECT_EQ(flag, VexaGstDeviceController::CONTROL_FLAG_AUTO_AND_MANUAL);

    // A camera that takes neither automatic mode.
    camera->setAcceptor(kTerminal, 2, [](const QByteArray& v) { return v[0] == 1; });
    // The acceptor looks at the raw data byte and lets only 1 through. Manual therefore still
    // works, while 2 and 8 are both refused and the automatic switch runs out of candidates.
    ASSERT_TRUE(controller.setExposureMode(VexaGstDeviceController::CONTROL_FLAG_MANUAL));
    EXPECT_FALSE(controller.setExposureMode(VexaGstDeviceController::CONTROL_FLAG_AUTO));
    EXPECT_TRUE(engineLogContains(QStringLiteral("failed to set auto exposure mode")));

    // Re-applying the exposure fails: switching to manual fails.
    camera->failRequest(kTerminal, 4, 0x81);
    // Only the read of the exposure time (selector 4) fails here; the mode itself is still
    // accepted. The switch counts as done only when the exposure has been applied again, so the
    // whole call returns false.
    EXPECT_FALSE(controller.setExposureMode(VexaGstDeviceController::CONTROL_FLAG_MANUAL));
}

// White balance and hue each have a separate one-byte on/off control for automatic: selector 11
// beside temperature 10, and selector 16 for hue. Exposure differs in that its mode control takes
// several values.
TEST_F(DeviceControllerTest, WhiteBalanceAndHueSwitchTheirAutoControl)
{
    Flag flag = VexaGstDeviceController::CONTROL_FLAG_MANUAL;
    ASSERT_TRUE(controller.getWhiteBalanceSettingMode(flag));
    EXPECT_EQ(flag, VexaGstDeviceController::CONTROL_FLAG_AUTO_AND_MANUAL);
    ASSERT_TRUE(controller.getWhiteBalanceMode(flag));
    EXPECT_EQ(flag, VexaGstDeviceController::CONTROL_FLAG_AUTO);
    // Discards the requests of the mode queries above, which are not compared here, so that the
    // next list starts with the switch to manual.
    sent();

    // Manual: auto off, then the current temperature written back.
    ASSERT_TRUE(controller.setWhiteBalanceMode(VexaGstDeviceController::CONTROL_FLAG_MANUAL));
    // The range is read first, then automatic is turned off, and only then is the temperature read
    // and written. The bytes f811 are 0x11f8, or 4600, the temperature the camera holds at that
    // moment.
    EXPECT_EQ(sent(), QStringList({"86 5 10 2", "82 5 10 2", "83 5 10 2", "87 5 10 2", "84 5 10 2",
                                   "01 5 11 1 00", "81 5 10 2", "01 5 10 2 f811"}));
    ASSERT_TRUE(controller.getWhiteBalanceMode(flag));
    EXPECT_EQ(flag, VexaGstDeviceController::CONTROL_FLAG_MANUAL);

    // Automatic writes 1 and nothing else.
    ASSERT_TRUE(controller.setHueMode(VexaGstDeviceController::CONTROL_FLAG_AUTO));
    // Only the last request is compared, so reads that come before the write do not matter here.
    EXPECT_EQ(sent().last(), QStringLiteral("01 5 16 1 01"));

    // The current temperature cannot be read: manual still succeeds.
    camera->failRequest(kProcessingUnit, 10, 0x81);
    // Here a failed read costs only the writing back of the temperature and a log line. This is
    // the opposite of the exposure mode, where the same kind of failure makes the switch fail.
    EXPECT_TRUE(controller.setWhiteBalanceMode(VexaGstDeviceController::CONTROL_FLAG_MANUAL));
    EXPECT_TRUE(engineLogContains(QStringLiteral("failed to get whitebalance")));
}

// Controls without an automatic mode still answer the mode calls: the query says manual, setting
// manual succeeds with nothing to do, and setting automatic is refused.
TEST_F(DeviceControllerTest, ManualOnlyControlsAnswerManualWithoutWriting)
{
    Flag flag = VexaGstDeviceController::CONTROL_FLAG_AUTO;
    ASSERT_TRUE(controller.getBrightnessMode(flag));
    EXPECT_EQ(flag, VexaGstDeviceController::CONTROL_FLAG_MANUAL);
    EXPECT_FALSE(controller.setBrightnessMode(VexaGstDeviceController::CONTROL_FLAG_AUTO));
    EXPECT_TRUE(controller.setBrightnessMode(VexaGstDeviceController::CONTROL_FLAG_MANUAL));
    EXPECT_TRUE(controller.setZoomMode(VexaGstDeviceController::CONTROL_FLAG_MANUAL));
    EXPECT_FALSE(controller.setZoomMode(VexaGstDeviceController::CONTROL_FLAG_AUTO));
    // The log has not been emptied since SetUp, so this covers every call of the test. Reads are
    // allowed; only a SET_CUR (01) would fail it.
    for (const auto& request : camera->requests()) {
        EXPECT_NE(request.code, 0x01);
    }
}

// Automatic is stored in the same control as the manual choices, as the value 3. The controller
// reports a maximum of 2, so a caller that goes through the range cannot land on automatic by
// accident.
TEST_F(DeviceControllerTest, PowerLineFrequencyKeepsAutomaticOutOfTheManualRange)
{
    int minimum = 0, maximum = 0, defaultValue = 0, step = 0;
    ASSERT_TRUE(controller.getPowerLineFrequencySetting(minimum, maximum, defaultValue, step));
    EXPECT_EQ(maximum, 2);
    Flag flag = VexaGstDeviceController::CONTROL_FLAG_MANUAL;
    ASSERT_TRUE(controller.getPowerLineFrequencySettingMode(flag));
    EXPECT_EQ(flag, VexaGstDeviceController::CONTROL_FLAG_AUTO_AND_MANUAL);
    ASSERT_TRUE(controller.setPowerLineFrequencyMode(VexaGstDeviceController::CONTROL_FLAG_AUTO));
    // Reads the fake camera's stored value: the mode call has no control of its own to write and
    // sets the frequency control to 3.
    EXPECT_EQ(camera->currentValue(kProcessingUnit, 5), 3);
    ASSERT_TRUE(controller.getPowerLineFrequencyMode(flag));
    EXPECT_EQ(flag, VexaGstDeviceController::CONTROL_FLAG_AUTO);
    // Manual writes the default value.
    ASSERT_TRUE(controller.setPowerLineFrequencyMode(VexaGstDeviceController::CONTROL_FLAG_MANUAL));
    // Leaving automatic has to put some manual value in place of the 3. It is the control's
    // default, 1, and not the value that was set before automatic.
    EXPECT_EQ(camera->currentValue(kProcessingUnit, 5), 1);

    // A camera without the automatic value.
    camera->addControl(kProcessingUnit, 5, 1, 1, 0, 2, 1, 1);
    // The control now ends at 2, so 3 is not on offer and the switch is refused with a log line.
    EXPECT_FALSE(controller.setPowerLineFrequencyMode(VexaGstDeviceController::CONTROL_FLAG_AUTO));
    EXPECT_TRUE(engineLogContains(QStringLiteral("auto is not supported.")));
}

// A failed read must leave the caller's variable as it was. The 42 passes through two failing
// getters and has to come out unchanged.
TEST_F(DeviceControllerTest, FailedValueReadsReturnFalse)
{
    camera->failRequest(kProcessingUnit, 2, 0x81);
    camera->failRequest(kTerminal, 11, 0x81);
    int value = 42;
    EXPECT_FALSE(controller.getBrightness(value));
    EXPECT_FALSE(controller.getZoom(value));
    EXPECT_EQ(value, 42);
    // Low-light compensation is the auto-exposure priority.
    ASSERT_TRUE(controller.setLowLightCompensation(1));
    ASSERT_TRUE(controller.getLowLightCompensation(value));
    EXPECT_EQ(value, 1);
    // This query has a single output, the default. The variable still holds the 1 just read, so
    // getting 0 shows that the default was stored and not the current value.
    ASSERT_TRUE(controller.getLowLightCompensationSetting(value));
    EXPECT_EQ(value, 0);
}

// Three groups of controls have the full set of methods but no support behind them. Each method
// has to return false, leave its outputs alone and, for the group, log a line with its name.
TEST_F(DeviceControllerTest, ColorEnableIrisAndRollRefuseAndSaySo)
{
    struct Case {
        // Also part of the expected log text, so it must match the controller's wording exactly.
        const char* name;
        bool (VexaGstDeviceController::*setting)(int&, int&, int&, int&);
        bool (VexaGstDeviceController::*settingMode)(Flag&);
        bool (VexaGstDeviceController::*mode)(Flag&);
        bool (VexaGstDeviceController::*setMode)(Flag);
        bool (VexaGstDeviceController::*get)(int&);
        bool (VexaGstDeviceController::*set)(int);
    };
    using C = VexaGstDeviceController;
    const Case cases[] = {
        {"color enable", &C::getColorEnableSetting, &C::getColorEnableSettingMode, &C::getColorEnableMode,
         &C::setColorEnableMode, &C::getColorEnable, &C::setColorEnable},
        {"iris", &C::getIrisSetting, &C::getIrisSettingMode, &C::getIrisMode, &C::setIrisMode, &C::getIris,
         &C::setIris},
        {"roll", &C::getRollSetting, &C::getRollSettingMode, &C::getRollMode, &C::setRollMode, &C::getRoll,
         &C::setRoll},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 7 marks an untouched output. The first variable is passed to both the range query and
        // the value query, so the comparison below stands after both calls.
        int a = 7, b = 7, d = 7, e = 7;
        Flag flag = VexaGstDeviceController::CONTROL_FLAG_AUTO;
        EXPECT_FALSE((controller.*c.setting)(a, b, d, e));
        EXPECT_FALSE((controller.*c.settingMode)(flag));
        EXPECT_FALSE((controller.*c.mode)(flag));
        EXPECT_FALSE((controller.*c.setMode)(VexaGstDeviceController::CONTROL_FLAG_MANUAL));
        EXPECT_FALSE((controller.*c.get)(a));
        EXPECT_FALSE((controller.*c.set)(1));
        EXPECT_EQ(std::vector<int>({a, b, d, e}), std::vector<int>({7, 7, 7, 7}));
        EXPECT_EQ(flag, VexaGstDeviceController::CONTROL_FLAG_AUTO);
        EXPECT_TRUE(engineLogContains(QStringLiteral("%1 is not supported").arg(QLatin1String(c.name))));
    }
    // The log was never emptied in the loop, so this covers all three groups: the controller
    // refuses on its own, without asking the camera.
    EXPECT_TRUE(camera->requests().isEmpty());
}

TEST_F(DeviceControllerTest, LowLightDefaultIsTheCamerasOwn)
{
    // The camera's GET_DEF of the auto-exposure priority (terminal 1, selector 3).
    int value = 5;
    camera->addControl(kTerminal, 3, 1, 0, 0, 1, /*default=*/1, 1);
    ASSERT_TRUE(controller.getLowLightCompensationSetting(value));
    EXPECT_EQ(value, 1);
    // Two requests are enough: GET_INFO to see that the control answers, then GET_DEF. Minimum,
    // maximum and step are not read.
    EXPECT_EQ(sent(), QStringList({"86 1 3 1", "87 1 3 1"}));

    camera->addControl(kTerminal, 3, 1, 1, 0, 1, /*default=*/0, 1);
    // Neither 0 nor 1, so the 0 expected below has to be written by the call.
    value = 5;
    ASSERT_TRUE(controller.getLowLightCompensationSetting(value));
    EXPECT_EQ(value, 0);

    // A camera that does not answer GET_DEF for it (the class does not require it): off.
    camera->addControl(kTerminal, 3, 1, 1, 0, 1, 1, 1);
    // The control's default is 1 this time, so the 0 below can only be the fallback for the
    // refused GET_DEF and not the camera's own value.
    camera->failRequest(kTerminal, 3, 0x87);
    value = 5;
    ASSERT_TRUE(controller.getLowLightCompensationSetting(value));
    EXPECT_EQ(value, 0);
    // A camera whose control does not answer at all has none.
    camera->failRequest(kTerminal, 3, 0x86);
    value = 5;
    // GET_INFO (86) decides whether the control exists. When it fails there is no fallback: the
    // call returns false and the 5 stays.
    EXPECT_FALSE(controller.getLowLightCompensationSetting(value));
    EXPECT_EQ(value, 5);
}

TEST_F(DeviceControllerTest, ADescriptorThatIsNoVideoNodeChangesNothing)
{
    // With the device transport open the descriptor is not taken.
    controller.setDeviceDescriptor(0);
    EXPECT_TRUE(engineLogContains(QStringLiteral("descriptor 0 not used")));
    EXPECT_TRUE(controller.isOpened());

    // This controller has no transport yet, so here the descriptor itself is examined instead of
    // being turned away because the device is already open.
    VexaGstDeviceController fresh;
    // A valid descriptor that can be read and written but is no video device, so the refusal rests
    // on what it refers to.
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    ASSERT_GE(null, 0);
    fresh.setDeviceDescriptor(null);
    EXPECT_FALSE(fresh.isOpened());
    EXPECT_TRUE(engineLogContains(QStringLiteral("descriptor %1 is not a camera's video node").arg(null)));
    fresh.setDeviceDescriptor(-1);
    EXPECT_FALSE(fresh.isOpened());
    EXPECT_TRUE(engineLogContains(QStringLiteral("descriptor -1 is not a camera's video node")));
    // The caller's descriptor is still its own.
    EXPECT_NE(::fcntl(null, F_GETFD), -1);
    ::close(null);
}

TEST_F(DeviceControllerTest, CloseReleasesTheCamera)
{
    controller.close();
    EXPECT_FALSE(controller.isOpened());
    int value = 0;
    EXPECT_FALSE(controller.getBrightness(value));
    // The log was emptied in SetUp, so neither the close nor the read after it may have sent
    // anything.
    EXPECT_TRUE(camera->requests().isEmpty());
    // And it opens again.
    EXPECT_TRUE(controller.open(path));
}

// Uses the base fixture, because the controller must not be open beforehand. Two steps can fail,
// each with its own log line: turning the path into a real one, and opening the device found
// there.
TEST_F(CameraControlTest, OpenFailsWithoutACamera)
{
    VexaGstDeviceController controller;
    EXPECT_FALSE(controller.open(QStringLiteral("bm90LWEtY2FtZXJh")));
    EXPECT_TRUE(engineLogContains(QStringLiteral("failed to convert virtual path to real path")));
    EXPECT_FALSE(controller.isOpened());

    // Listed, but no camera answers at its location: a model of the maker's refuses it.
    VexaUvcControl::setTransportFinder([](unsigned int) { return nullptr; });
    // The same path and the same empty-handed finder as in the next test, but a model class
    // reports failure where the standard controller opens without controls.
    VexaGstQM60DeviceController model;
    EXPECT_FALSE(model.open(path));
    EXPECT_TRUE(engineLogContains(QStringLiteral("failed to open device")));
    EXPECT_FALSE(model.isOpened());
}

// Any other camera without a video node (a test camera): the standard controller takes it as
// a camera without controls, says so once (a Qt message, which the program's log keeps), and
// refuses every control call without a line of its own, in the messages, on stderr or in the
// engine log.
TEST_F(CameraControlTest, StandardControllerOpensACameraWithoutNodeAsOneWithoutControls)
{
    VexaUvcControl::setTransportFinder([](unsigned int) { return nullptr; });
    // Writes out pending lines before the size is taken; otherwise lines from before this test
    // could land behind the mark and be counted as new.
    VexaGstLog::flush();
    QFile log(engineLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const qint64 before = log.size();
    testing::internal::CaptureStderr();
    // A Qt message handler is a plain function pointer, so the lambda cannot capture anything and
    // needs a static list. The list outlives the test and is therefore cleared before use.
    static QStringList messages;
    messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { messages << text; });

    VexaGstDeviceController controller;
    ASSERT_TRUE(controller.open(path));
    // open() returned true, yet isOpened() is false: the first says the camera was accepted, the
    // second that there is a transport for controls. Callers must not take one for the other.
    EXPECT_FALSE(controller.isOpened());
    int value = 7, minimum = 7, maximum = 7, defaultValue = 7, step = 7;
    Flag flag = Flag::CONTROL_FLAG_AUTO;
    // Several rounds, so that a message given on each call, or repeated later, would show up in
    // the checks below.
    for (int round = 0; round < 3; ++round) {
        EXPECT_FALSE(controller.getBrightnessSetting(minimum, maximum, defaultValue, step));
        EXPECT_FALSE(controller.getBrightness(value));
        EXPECT_FALSE(controller.setBrightness(10));
        EXPECT_FALSE(controller.getContrast(value));
        EXPECT_FALSE(controller.setWhiteBalanceMode(Flag::CONTROL_FLAG_MANUAL));
        EXPECT_FALSE(controller.getWhiteBalanceMode(flag));
        EXPECT_FALSE(controller.getExposureSetting(minimum, maximum, defaultValue, step));
        EXPECT_FALSE(controller.setExposure(100));
        EXPECT_FALSE(controller.setExposureMode(Flag::CONTROL_FLAG_MANUAL));
        EXPECT_FALSE(controller.getFocus(value));
        EXPECT_FALSE(controller.setZoom(120));
        EXPECT_FALSE(controller.getPowerLineFrequency(value));
        EXPECT_FALSE(controller.setPowerLineFrequency(1));
        EXPECT_FALSE(controller.getLowLightCompensation(value));
    }
    EXPECT_EQ(value, 7);
    EXPECT_EQ(minimum, 7);
    EXPECT_EQ(flag, Flag::CONTROL_FLAG_AUTO);

    // The earlier handler goes back in before the results are checked, so messages from here on no
    // longer reach the list.
    qInstallMessageHandler(previous);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.find("CameraControl"), std::string::npos) << errors;
    // Compares the whole list, so the notice must appear exactly once and alone. The location is
    // padded to eight hex digits: 0x1a would read 0x0000001a.
    EXPECT_EQ(messages, QStringList{QStringLiteral("DeviceCtrl: the camera at location 0x%1 has no V4L2 node: it offers "
                                                   "no controls")
                                        .arg(location, 8, 16, QLatin1Char('0'))});
    VexaGstLog::flush();
    // Reads only what was added after the mark, so lines left by earlier tests do not count.
    ASSERT_TRUE(log.seek(before));
    const QString added = QString::fromUtf8(log.readAll());
    EXPECT_EQ(added.count(QStringLiteral("DeviceCtrl")), 0) << added.toStdString();
}

// The test camera itself, announced with ":controls": its provider answers like an ordinary
// webcam's video node, so the standard controller offers exactly its controls with their
// ranges, writes reach the camera (read back, clamped and rounded as a node does) and the hue it
// lacks is refused.
TEST_F(CameraControlTest, TestCameraWithControlsAnswersLikeAWebcamsNode)
{
    // With an empty finder the open does not end at the fake webcam: brightness runs from 0 to 255
    // below, not from -64 to 64.
    VexaUvcControl::setTransportFinder({});
    VexaGstDeviceController controller;
    ASSERT_TRUE(controller.open(path));
    EXPECT_TRUE(controller.isOpened());
    int minimum = 0, maximum = 0, defaultValue = 0, step = 0;
    using Getter = bool (VexaGstDeviceController::*)(int&, int&, int&, int&);
    // Returns the four numbers, or an empty list when the getter fails, so one comparison covers
    // both. The -7 occurs in no expected range and reveals an output that was not set.
    auto range = [&](Getter getter) {
        minimum = maximum = defaultValue = step = -7;
        const bool ok = (controller.*getter)(minimum, maximum, defaultValue, step);
        return ok ? std::vector<int>{minimum, maximum, defaultValue, step} : std::vector<int>{};
    };
    EXPECT_EQ(range(&VexaGstDeviceController::getBrightnessSetting), (std::vector<int>{0, 255, 128, 1}));
    EXPECT_EQ(range(&VexaGstDeviceController::getContrastSetting), (std::vector<int>{0, 255, 128, 1}));
    EXPECT_EQ(range(&VexaGstDeviceController::getZoomSetting), (std::vector<int>{100, 500, 100, 1}));
    EXPECT_EQ(range(&VexaGstDeviceController::getFocusSetting), (std::vector<int>{0, 250, 0, 5}));
    EXPECT_EQ(range(&VexaGstDeviceController::getWhiteBalanceSetting), (std::vector<int>{2000, 6500, 4000, 1}));
    EXPECT_FALSE(controller.getHueSetting(minimum, maximum, defaultValue, step));
    int value = -1;
    EXPECT_FALSE(controller.getHue(value));

    ASSERT_TRUE(controller.getBrightness(value));
    EXPECT_EQ(value, 128);
    ASSERT_TRUE(controller.setBrightness(200));
    ASSERT_TRUE(controller.getBrightness(value));
    EXPECT_EQ(value, 200);
    ASSERT_TRUE(controller.setBrightness(300)); // beyond the range: the node clamps it
    ASSERT_TRUE(controller.getBrightness(value));
    EXPECT_EQ(value, 255);
    ASSERT_TRUE(controller.setFocus(42)); // focus moves in steps of 5
    ASSERT_TRUE(controller.getFocus(value));
    // With steps of 5 from 0, 42 lies between 40 and 45 and ends at the nearer 40.
    EXPECT_EQ(value, 40);
    ASSERT_TRUE(controller.setZoom(250));
    ASSERT_TRUE(controller.getZoom(value));
    EXPECT_EQ(value, 250);
    // Another controller of the same camera reads what this one wrote.
    VexaGstDeviceController other;
    ASSERT_TRUE(other.open(path));
    ASSERT_TRUE(other.getZoom(value));
    EXPECT_EQ(value, 250);
    // The settings outlast these controllers, so brightness, focus and zoom go back to the
    // defaults checked above.
    ASSERT_TRUE(controller.setBrightness(128));
    ASSERT_TRUE(controller.setFocus(0));
    ASSERT_TRUE(controller.setZoom(100));
}

// The handle transport: a borrowed handle of the capture element.
TEST_F(CameraControlTest, HandleTransportReadsRangesInOrderAndServesProcessingUnitOnly)
{
    VexaGstDeviceController controller;
    EXPECT_FALSE(controller.open(static_cast<void*>(nullptr), VexaGstDevice::PRODUCT_UNKNOWN));
    EXPECT_FALSE(controller.isOpened());
    ASSERT_TRUE(controller.open(camera, VexaGstDevice::PRODUCT_UNKNOWN));
    EXPECT_TRUE(controller.isOpened());
    camera->clearRequests();

    int minimum = 0, maximum = 0, defaultValue = 99, step = 99;
    ASSERT_TRUE(controller.getContrastSetting(minimum, maximum, defaultValue, step));
    // Four requests instead of five: this transport does not send the GET_INFO (86) that starts a
    // range over the device transport.
    EXPECT_EQ(describe(camera->requests()), QStringList({"82 5 3 2", "83 5 3 2", "87 5 3 2", "84 5 3 2"}));
    EXPECT_EQ(maximum, 64);

    // The first failed read ends the range: what was read stays, the rest is untouched.
    camera->failRequest(kProcessingUnit, 3, 0x87);
    minimum = maximum = 0;
    defaultValue = step = 99;
    EXPECT_FALSE(controller.getContrastSetting(minimum, maximum, defaultValue, step));
    EXPECT_EQ(minimum, 0);
    // The outputs are filled one by one as the reads succeed. After a false result the maximum is
    // already 64 while default and step keep their 99, so callers must not use a partly filled
    // range.
    EXPECT_EQ(maximum, 64);
    EXPECT_EQ(defaultValue, 99);
    EXPECT_EQ(step, 99);

    // Camera-terminal controls need the device transport.
    int value = 0;
    EXPECT_FALSE(controller.getZoom(value));
    Flag flag = VexaGstDeviceController::CONTROL_FLAG_AUTO;
    ASSERT_TRUE(controller.getWhiteBalanceSettingMode(flag));
    // Over the device transport the same query answers automatic and manual; here only manual is
    // offered.
    EXPECT_EQ(flag, VexaGstDeviceController::CONTROL_FLAG_MANUAL);

    // Closing forgets the borrowed handle.
    controller.close();
    EXPECT_FALSE(controller.isOpened());
}

// The product given at open decides this, on the same fake camera that answers contrast for an
// unknown product. Brightness, hue, saturation and contrast are refused before anything is sent.
TEST_F(CameraControlTest, PictureControlsOfTheKX81AreRefusedWithoutARequest)
{
    VexaGstDeviceController controller;
    ASSERT_TRUE(controller.open(camera, VexaGstDevice::PRODUCT_KX81));
    camera->clearRequests();
    int minimum = 0, maximum = 0, defaultValue = 0, step = 0, value = 0;
    EXPECT_FALSE(controller.getBrightnessSetting(minimum, maximum, defaultValue, step));
    EXPECT_FALSE(controller.getHue(value));
    EXPECT_FALSE(controller.setSaturation(1));
    EXPECT_FALSE(controller.setContrast(1));
    EXPECT_TRUE(camera->requests().isEmpty());
    Flag flag = VexaGstDeviceController::CONTROL_FLAG_AUTO;
    ASSERT_TRUE(controller.getBrightnessMode(flag));
    // The mode query still answers manual although the control itself is refused, so its success
    // does not mean that the control is available.
    EXPECT_EQ(flag, VexaGstDeviceController::CONTROL_FLAG_MANUAL);
    // Gamma is not among the refused controls and is read as usual.
    EXPECT_TRUE(controller.getGamma(value));
}

// Needs no fixture, because the controller is never opened. Value and range calls fail and leave
// the 5 in place, but some mode calls still succeed.
TEST(DeviceControllerClosed, WithoutATransportNothingIsSentAndReadsFail)
{
    VexaGstDeviceController controller;
    EXPECT_FALSE(controller.isOpened());
    int value = 5, minimum = 5, maximum = 5, defaultValue = 5, step = 5;
    EXPECT_FALSE(controller.getBrightness(value));
    EXPECT_FALSE(controller.getExposure(value));
    EXPECT_EQ(value, 5);
    EXPECT_FALSE(controller.setBrightness(1));
    EXPECT_FALSE(controller.getZoomSetting(minimum, maximum, defaultValue, step));
    EXPECT_FALSE(controller.setWhiteBalanceMode(VexaGstDeviceController::CONTROL_FLAG_AUTO));
    EXPECT_FALSE(controller.setExposureMode(VexaGstDeviceController::CONTROL_FLAG_MANUAL));
    // Starts at a value neither query below returns, so the change is visible. Without a camera
    // exposure answers automatic and focus manual, both with a true result.
    Flag flag = VexaGstDeviceController::CONTROL_FLAG_AUTO_AND_MANUAL;
    ASSERT_TRUE(controller.getExposureMode(flag));
    EXPECT_EQ(flag, VexaGstDeviceController::CONTROL_FLAG_AUTO);
    ASSERT_TRUE(controller.getFocusMode(flag));
    EXPECT_EQ(flag, VexaGstDeviceController::CONTROL_FLAG_MANUAL);
    EXPECT_FALSE(controller.getZoomSettingMode(flag));
    // Setting manual on a control that has only manual needs no transport, so it succeeds even
    // here.
    EXPECT_TRUE(controller.setPanMode(VexaGstDeviceController::CONTROL_FLAG_MANUAL));
}

} // namespace
