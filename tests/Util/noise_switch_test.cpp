// The noise-suppression switch over a scripted voice engine: which microphones it switches
// (those of the table whose camera profile supports it, whatever the case of the engine's
// id), what it reports, the arrival callback applying the stored choice, and what happens
// without an engine or when the engine refuses; and the program's own table reaching the
// voice engine library.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>

#include <cwchar>
#include <string>
#include <vector>

#include "AudioController.h"
#include "VoiceEngineApi.h"

namespace {

// A voice engine with a scripted input list that records what the switch asks of it.
class FakeVoiceEngine : public INorvDeviceManagement, public INorvNoiseSuppression {
public:
    struct Input {
        std::wstring id;
        std::wstring name;
    };
    std::vector<Input> inputs;
    std::wstring active;
    int typeResult = 0;         // the answer to setNoiseSuppressionType
    QStringList calls;          // "active <id>", "type <n>"
    NorvDeviceCallback callback = nullptr;
    void* context = nullptr;

    int getSupportAudioDeviceCount(NORV_AUDIO_DEVICE_TYPE type, int& count) override
    {
        if (type != NORV_AUDIO_DEVICE_TYPE_INPUT) {
            return -6;
        }
        count = int(inputs.size());
        return 0;
    }
    int getDeviceInfo(NORV_AUDIO_DEVICE_TYPE type, int index, wchar_t* id, wchar_t* name, wchar_t* idCopy) override
    {
        if (type != NORV_AUDIO_DEVICE_TYPE_INPUT) {
            return -6;
        }
        const Input* input = nullptr;
        if (index >= 0) {
            if (index >= int(inputs.size())) {
                return -5;
            }
            input = &inputs[size_t(index)];
            wcscpy(id, input->id.c_str());
        } else {
            for (const Input& each : inputs) {
                if (each.id == id) {
                    input = &each;
                }
            }
            if (!input) {
                return -1;
            }
        }
        wcscpy(name, (input->name + L" Sonara").c_str());
        wcscpy(idCopy, input->id.c_str());
        return 0;
    }
    int setActiveDevice(wchar_t* id, bool enable) override
    {
        for (const Input& each : inputs) {
            if (each.id == id && enable) {
                active = id;
                calls << QStringLiteral("active ") + QString::fromStdWString(active);
                return 0;
            }
        }
        return -1;
    }
    int getActiveDevice(wchar_t* id) override
    {
        wcscpy(id, active.c_str());
        return 0;
    }
    int setDeviceMonitorNotify(NorvDeviceCallback newCallback, void* newContext) override
    {
        callback = newCallback;
        context = newCallback ? newContext : nullptr;
        return 0;
    }
    int setNoiseSuppressionType(NORV_NOISE_SUPPRESSION_TYPE type) override
    {
        calls << QStringLiteral("type %1").arg(int(type));
        return active.empty() ? -3 : typeResult;
    }
    // Not used by the switch.
    int getNoiseSuppressionType(NORV_NOISE_SUPPRESSION_TYPE&) override { return -6; }
    int setNoiseSuppressionParam(int) override { return -6; }
    int getNoiseSuppressionParam(int&) override { return -6; }
    int getNoiseSuppressionParamRange(int&, int&) override { return -6; }
    int getNoiseSuppressionParamStep(int&) override { return -6; }
    int getNoiseSuppressionParamDefault(int&) override { return -6; }
    // A device plugged in: the engine updates its list, then calls back.
    void arrive(const Input& input)
    {
        inputs.push_back(input);
        if (callback) {
            std::wstring id = input.id;
            callback(NORV_AUDIO_DEVICE_TYPE_INPUT, NORV_AUDIO_DEVICE_EVENT_ARRIVED, id.data(), context);
        }
    }
    void leave(const std::wstring& id)
    {
        if (callback) {
            std::wstring copy = id;
            callback(NORV_AUDIO_DEVICE_TYPE_INPUT, NORV_AUDIO_DEVICE_EVENT_REMOVED, copy.data(), context);
        }
    }

    static FakeVoiceEngine* engine;
    static int disposed;
    static VoiceEngineApi api()
    {
        return VoiceEngineApi{
            [] { return static_cast<void*>(engine); },
            [](void* handle) {
                if (handle) {
                    ++disposed;
                }
            },
            [](void* handle, NorvInterfaceId id, void** out) {
                auto* fake = static_cast<FakeVoiceEngine*>(handle);
                if (!fake) {
                    return false;
                }
                if (memcmp(&id, &kNorvDeviceManagementId, sizeof id) == 0) {
                    *out = static_cast<INorvDeviceManagement*>(fake);
                    return true;
                }
                if (memcmp(&id, &kNorvNoiseSuppressionId, sizeof id) == 0) {
                    *out = static_cast<INorvNoiseSuppression*>(fake);
                    return true;
                }
                return false;
            }};
    }
};
FakeVoiceEngine* FakeVoiceEngine::engine = nullptr;
// The program's table, as it stands before any test installs its own.
const VoiceEngineApi kProgramTable = VoiceEngineApi::current();
int FakeVoiceEngine::disposed = 0;

// The microphones: of the supporting camera (product 0401), of the table's camera whose
// profile says no (0402), and of a camera outside the table.
const FakeVoiceEngine::Input kSupported{L"0401:3D71:usb-0000:00:14.0-1", L"NoiseCam Microphone"};
const FakeVoiceEngine::Input kUnsupported{L"0402:3d71:usb-0000:00:14.0-2", L"QuietCam Microphone"};
const FakeVoiceEngine::Input kForeign{L"1234:abcd:usb-0000:00:14.0-3", L"Other Microphone"};

class NoiseSwitch : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeVoiceEngine::engine = &m_engine;
        FakeVoiceEngine::disposed = 0;
        VoiceEngineApi::install(FakeVoiceEngine::api());
        AudioController::setSwitchReporter([this](const QString& name, bool on) {
            m_reports << name + (on ? QStringLiteral("_On") : QStringLiteral("_Off"));
        });
    }
    void TearDown() override { AudioController::DeleteAudioController(); }
    FakeVoiceEngine m_engine;
    QStringList m_reports;
};

TEST_F(NoiseSwitch, SwitchesOnlySupportedMicrophonesAndReportsEachOnce)
{
    m_engine.inputs = {kForeign, kSupported, kUnsupported};
    AudioController* controller = AudioController::singleton();
    ASSERT_EQ(AudioController::singleton(), controller);
    EXPECT_EQ(controller->m_mapSupportDevice.size(), 8);
    EXPECT_EQ(controller->m_mapSupportDevice.value(QStringLiteral("0401:3d71")), QStringLiteral("vid_3d71&pid_0401"));

    EXPECT_TRUE(controller->enableAllDeviceNoiseSuppression(true));
    EXPECT_EQ(m_engine.calls, (QStringList{QStringLiteral("active 0401:3D71:usb-0000:00:14.0-1"), QStringLiteral("type 4")}));
    EXPECT_EQ(m_reports, QStringList{QStringLiteral("NoiseCamGa_On")});

    m_engine.calls.clear();
    m_reports.clear();
    EXPECT_TRUE(controller->enableAllDeviceNoiseSuppression(false));
    EXPECT_EQ(m_engine.calls, (QStringList{QStringLiteral("active 0401:3D71:usb-0000:00:14.0-1"), QStringLiteral("type 0")}));
    EXPECT_EQ(m_reports, QStringList{QStringLiteral("NoiseCamGa_Off")});
}

TEST_F(NoiseSwitch, AnArrivingMicrophoneGetsTheStoredChoiceAndRemovalDoesNothing)
{
    AudioController* controller = AudioController::singleton();
    // No supported microphone present: true, nothing switched, the choice kept.
    EXPECT_TRUE(controller->enableAllDeviceNoiseSuppression(true));
    EXPECT_TRUE(m_engine.calls.isEmpty());

    m_engine.arrive(kUnsupported);
    m_engine.arrive(kForeign);
    EXPECT_TRUE(m_engine.calls.isEmpty());
    m_engine.arrive(kSupported);
    EXPECT_EQ(m_engine.calls, (QStringList{QStringLiteral("active 0401:3D71:usb-0000:00:14.0-1"), QStringLiteral("type 4")}));
    // The arrival path sends no analytics event.
    EXPECT_TRUE(m_reports.isEmpty());

    m_engine.calls.clear();
    m_engine.leave(kSupported.id);
    EXPECT_TRUE(m_engine.calls.isEmpty());

    // Deleted: the callback is cleared and the engine disposed once.
    AudioController::DeleteAudioController();
    EXPECT_EQ(m_engine.callback, nullptr);
    EXPECT_EQ(FakeVoiceEngine::disposed, 1);
}

TEST_F(NoiseSwitch, AnEngineThatRefusesTheTypeCountsNothingAsSwitched)
{
    m_engine.inputs = {kSupported};
    m_engine.typeResult = -1;
    AudioController* controller = AudioController::singleton();
    EXPECT_TRUE(controller->enableAllDeviceNoiseSuppression(true));
    EXPECT_TRUE(m_reports.isEmpty());
    EXPECT_FALSE(controller->refreshSingleDeviceNoiseSuppression(kSupported.id.c_str()));
    m_engine.typeResult = 0;
    EXPECT_TRUE(controller->refreshSingleDeviceNoiseSuppression(kSupported.id.c_str()));
    // Unknown and unsupported ids are refused.
    EXPECT_FALSE(controller->refreshSingleDeviceNoiseSuppression(L"0401:3d71:not-listed"));
    m_engine.inputs.push_back(kUnsupported);
    EXPECT_FALSE(controller->refreshSingleDeviceNoiseSuppression(kUnsupported.id.c_str()));
}

TEST_F(NoiseSwitch, WithoutAnEngineBothOperationsRefuse)
{
    FakeVoiceEngine::engine = nullptr; // create answers null
    AudioController* controller = AudioController::singleton();
    EXPECT_FALSE(controller->enableAllDeviceNoiseSuppression(true));
    EXPECT_TRUE(controller->m_bEnableNoiseSuppression); // the choice is still kept
    EXPECT_FALSE(controller->refreshSingleDeviceNoiseSuppression(kSupported.id.c_str()));
    AudioController::DeleteAudioController();
    EXPECT_EQ(FakeVoiceEngine::disposed, 0);
}

// The program's table is the voice engine library's: the switch gets an engine handle, and the
// library answers the switch's two interface ids (the same 16 bytes on both sides).
TEST(NoiseSwitchEngine, TheProgramsTableReachesTheVoiceEngineLibrary)
{
    VoiceEngineApi::install(kProgramTable);
    AudioController* controller = AudioController::singleton();
    ASSERT_NE(controller->m_pSonicfxControlSdk, nullptr);
    for (const NorvInterfaceId& id : {kNorvDeviceManagementId, kNorvNoiseSuppressionId}) {
        void* out = nullptr;
        EXPECT_TRUE(kProgramTable.queryInterface(controller->m_pSonicfxControlSdk, id, &out));
        EXPECT_NE(out, nullptr);
    }
    const NorvInterfaceId unknown{{1, 2, 3}};
    void* out = nullptr;
    EXPECT_FALSE(kProgramTable.queryInterface(controller->m_pSonicfxControlSdk, unknown, &out));
    AudioController::DeleteAudioController();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
