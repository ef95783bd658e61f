// The voice engine on the fake audio service: the handle and its fourteen interfaces, device
// management with a stub virtual audio driver on 127.0.0.1:55591 that publishes the driver's
// device on the fake service, and the processing engine driven block by block. The program
// runs itself inside a private network namespace, so the driver's port is its own.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <arpa/inet.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "AudioDeviceEngine.h"
#include "AudioDeviceList.h"
#include "DeviceLookup.h"
#include "LoopbackDatagramServer.h"
#include "PrivateNetwork.h"
#include "VoxbridgeTestSupport.h"
#include "voxbridge/VoiceEngine.h"

using namespace coreaudio;
using lumi::test::FakeAudioBackend;
using lumi::test::LoopbackDatagramServer;
using voxbridge::AudioDevice;
using voxbridge::AudioDeviceEngine;
using voxbridge::AudioDeviceList;

namespace {

std::shared_ptr<FakeAudioBackend> g_fake;

const std::string kMicUid = "USBAudio:Tessaline:QM64:14200000:0";
const std::string kMicModel = "QM64:3d71:0064";
const std::string kMicId = "0064:3d71:14200000";
const std::string kMicName = "QM64";

BackendDevice microphone(const std::string& uid, const std::string& model, const std::string& name, double rate = 48000,
                         UInt32 channels = 1)
{
    BackendDevice d;
    d.uid = uid;
    d.modelUid = model;
    d.name = name;
    d.transport = kAudioDeviceTransportTypeUSB;
    d.input = FakeAudioBackend::side(rate, channels);
    return d;
}

BackendDevice speaker(const std::string& uid)
{
    BackendDevice d;
    d.uid = uid;
    d.modelUid = "Speaker:1234:0001";
    d.name = "Speaker";
    d.transport = kAudioDeviceTransportTypeBuiltIn;
    d.output = FakeAudioBackend::side(48000, 2);
    return d;
}

// The virtual audio driver: answers create, remove and clear; on create it publishes an output
// device on the fake service as the real driver does ("<driver field>:" + uid, transport
// 'virt', model uid holding the bundle id), on remove it takes it away.
class StubDriver {
public:
    struct Request {
        uint32_t command;
        int32_t deviceId;
        std::string name;
        std::string uid;
    };
    enum Mode { Publish, Refuse, PublishNothing };

    StubDriver()
        : m_server(55591, [this](const std::vector<uint8_t>& datagram, uint16_t,
                                 const LoopbackDatagramServer::Answer& answer) { serve(datagram, answer); })
    {
    }
    ~StubDriver()
    {
        m_server.stop();
        for (const auto& published : m_published) {
            g_fake->removeDevice(published.second);
        }
    }
    bool bound() const { return m_server.bound(); }
    void setMode(Mode mode) { m_mode = mode; }
    // The driver takes its devices away by itself (as when it is reset).
    void dropAll()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& published : m_published) {
            g_fake->removeDevice(published.second);
        }
        m_published.clear();
    }
    std::vector<Request> requests()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    size_t count(uint32_t command)
    {
        size_t n = 0;
        for (const Request& r : requests()) {
            n += r.command == command;
        }
        return n;
    }

private:
    // A request of the driver's layout (520 bytes); any other datagram is not answered.
    void serve(const std::vector<uint8_t>& datagram, const LoopbackDatagramServer::Answer& answer)
    {
        if (datagram.size() != 520) {
            return;
        }
        Request r;
        std::memcpy(&r.command, datagram.data(), 4);
        std::memcpy(&r.deviceId, datagram.data() + 4, 4);
        const char* name = reinterpret_cast<const char*>(datagram.data() + 8);
        const char* uid = reinterpret_cast<const char*>(datagram.data() + 264);
        r.name.assign(name, strnlen(name, 256));
        r.uid.assign(uid, strnlen(uid, 256));
        int32_t reply = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (r.command == 1 && m_mode == Refuse) {
                reply = 1;
            } else if (r.command == 1 && m_mode == Publish) {
                BackendDevice d;
                d.uid = "StubVirtualMic:" + r.uid;
                d.modelUid = LUMI_VMIC_BUNDLE_ID;
                d.name = r.name;
                d.transport = kAudioDeviceTransportTypeVirtual;
                d.output = FakeAudioBackend::side(48000, 2);
                d.input = FakeAudioBackend::side(48000, 2); // what other programs record
                g_fake->addDevice(d);
                m_published[r.deviceId] = d.uid;
            } else if (r.command == 2 && m_published.count(r.deviceId)) {
                g_fake->removeDevice(m_published[r.deviceId]);
                m_published.erase(r.deviceId);
            }
            m_requests.push_back(r);
        }
        answer(&reply, 4);
    }

    std::atomic<Mode> m_mode{Publish};
    std::mutex m_mutex;
    std::vector<Request> m_requests;
    std::map<int32_t, std::string> m_published;
    // Last: it ends its thread before the rest goes.
    LoopbackDatagramServer m_server;
};

// An id in the usual text layout, turned into the 16 bytes it has in memory (first three
// groups little-endian) and, for the byte-swapped case, with every group big-endian.
NorvInterfaceId idFromText(const std::string& text, bool bigEndian = false)
{
    std::string hex;
    for (char c : text) {
        if (c != '-') {
            hex += c;
        }
    }
    uint8_t b[16];
    for (int i = 0; i < 16; ++i) {
        b[i] = static_cast<uint8_t>(std::stoul(hex.substr(size_t(i) * 2, 2), nullptr, 16));
    }
    NorvInterfaceId id{};
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < 16; ++i) {
        id.bytes[i] = bigEndian ? b[i] : b[order[i]];
    }
    return id;
}

const char* const kIdTexts[14] = {
    "4DA0F92A-BC95-4B1C-9F97-40D6C1B62FB2", "DD650E01-5035-425F-81B6-052D16C8D03E",
    "2D02F021-B7D3-44E4-A0F1-66A9D4FF3812", "5CAFA81C-10F2-4F72-A374-8DE932C60108",
    "CC8C0191-717D-4FA4-9E7E-1520BED52FF8", "D9289033-E484-479C-AED9-D0521A6E717E",
    "4C5E6644-2BA9-4FA1-AC91-FF10124C2CA8", "9F76190D-F414-44AB-8BED-1B29D2FB9581",
    "91060505-DB99-4C76-90DE-495DE0A675D3", "6285CE58-F986-4FEE-A4FE-812A27D245E8",
    "F3837E6C-1127-4F01-9743-10A74970DAAB", "BBEC57C9-8E98-4094-B7A6-3B7A537A1A22",
    "C8EF461F-985F-4E07-9AFA-1B001CE316A2", "43D137D2-A307-4041-A7E6-3B3E67A41FF3",
};

std::wstring wide(const wchar_t* text)
{
    return std::wstring(text);
}

struct Notice {
    NORV_AUDIO_DEVICE_EVENT event;
    std::wstring id;
    bool onMainThread;
};
std::vector<Notice> g_notices;
void onDevice(NORV_AUDIO_DEVICE_TYPE, NORV_AUDIO_DEVICE_EVENT event, wchar_t* id, void* context)
{
    g_notices.push_back({event, id, QThread::currentThread() == QCoreApplication::instance()->thread()});
    ++*static_cast<int*>(context);
}

// Holds the handle for a test and disposes it.
struct Handle {
    void* sdk = createSonicfxControlSdk();
    ~Handle() { disposeSonicfxControlSdk(sdk); }
    template <class I>
    I* get(const NorvInterfaceId& id)
    {
        void* out = nullptr;
        return queryInterface(sdk, id, &out) ? static_cast<I*>(out) : nullptr;
    }
};

class VoiceEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_driver.bound());
        g_fake->setGenerator([](const std::string&, float* block, UInt32 frames, UInt32 channels) {
            for (UInt32 i = 0; i < frames * channels; ++i) {
                block[i] = 0.25f * std::sin(float(i) * 0.1f);
            }
        });
    }
    void TearDown() override
    {
        for (const std::string& uid : m_added) {
            g_fake->removeDevice(uid);
        }
        g_fake->setGenerator(nullptr);
        g_fake->setCollector(nullptr);
        g_fake->setDefault(false, "");
        lumi::test::settle(150);
        g_notices.clear();
    }
    void add(const BackendDevice& d)
    {
        g_fake->addDevice(d);
        m_added.push_back(d.uid);
    }
    static AudioObjectID idOf(const std::string& deviceId)
    {
        return AudioDeviceList(AudioDevice::DEVICE_TYPE_INPUT).getDevice(deviceId).getId();
    }

    StubDriver m_driver;
    std::vector<std::string> m_added;
};

} // namespace

TEST_F(VoiceEngine, InterfaceIdsHandOutOneObjectEach)
{
    Handle a;
    Handle b;
    ASSERT_NE(a.sdk, nullptr);
    std::set<void*> seen;
    for (const char* text : kIdTexts) {
        void* first = nullptr;
        void* again = nullptr;
        void* other = nullptr;
        ASSERT_TRUE(queryInterface(a.sdk, idFromText(text), &first)) << text;
        ASSERT_TRUE(queryInterface(a.sdk, idFromText(text), &again));
        ASSERT_TRUE(queryInterface(b.sdk, idFromText(text), &other));
        EXPECT_NE(first, nullptr);
        EXPECT_EQ(first, again);
        EXPECT_NE(first, other);
        seen.insert(first);
    }
    EXPECT_EQ(seen.size(), 14u);

    // Refusals leave the out pointer as it was.
    void* const untouched = reinterpret_cast<void*>(0x1234);
    struct Refused {
        void* handle;
        NorvInterfaceId id;
    };
    NorvInterfaceId unknown = idFromText(kIdTexts[0]);
    unknown.bytes[15] ^= 1;
    for (const Refused& r : {Refused{nullptr, idFromText(kIdTexts[0])}, Refused{a.sdk, idFromText(kIdTexts[0], true)},
                             Refused{a.sdk, idFromText(kIdTexts[2], true)}, Refused{a.sdk, unknown}}) {
        void* out = untouched;
        EXPECT_FALSE(queryInterface(r.handle, r.id, &out));
        EXPECT_EQ(out, untouched);
    }
    disposeSonicfxControlSdk(nullptr);

    // No active device yet: every forwarding operation answers -3 and writes nothing.
    auto* gate = a.get<INorvNoiseGate>(idFromText(kIdTexts[3]));
    auto* control = a.get<INorvAudioDeviceControl>(idFromText(kIdTexts[5]));
    auto* equalizer = a.get<INorvEqualizer>(idFromText(kIdTexts[9]));
    auto* sonicfx = a.get<INorvSonicfx>(idFromText(kIdTexts[1]));
    auto* suppression = a.get<INorvNoiseSuppression>(idFromText(kIdTexts[2]));
    auto* devices = a.get<INorvDeviceManagement>(idFromText(kIdTexts[0]));
    int value = 77;
    double d = 7.0;
    wchar_t id[kVoxTextCapacity] = {L'x', 0};
    EXPECT_EQ(gate->setNoiseGateType(NORV_NOISE_GATE_TYPE_ON), -3);
    EXPECT_EQ(gate->getNoiseGateCloseThresholdRange(value, value), -3);
    EXPECT_EQ(control->setAudioLevel(50), -3);
    EXPECT_EQ(control->getAudioLevel(value), -3);
    EXPECT_EQ(equalizer->getGain(0, d), -3);
    EXPECT_EQ(sonicfx->getDelayDefault(value), -3);
    EXPECT_EQ(suppression->setNoiseSuppressionType(NORV_NOISE_SUPPRESSION_TYPE_NEURAL), -3);
    EXPECT_EQ(devices->getActiveDevice(id), -3);
    EXPECT_EQ(value, 77);
    EXPECT_EQ(d, 7.0);
    EXPECT_EQ(id[0], L'x');
    // Listening to the device is never offered.
    bool on = true;
    EXPECT_EQ(control->enableListenToDevice(true), -6);
    EXPECT_EQ(control->isEnableListenToDevice(on), -6);
}

// The main program's sequence: callback, count, device info, activation, neural suppression,
// a second microphone arriving, null callback, dispose.
TEST_F(VoiceEngine, MainProgramSequenceCreatesOnceAndRemovesOnceAtDispose)
{
    add(microphone(kMicUid, kMicModel, kMicName));
    add(microphone("USBAudio:Other:Desk:13000000:0", "Desk:1234:5678", "Desk")); // not the maker's
    std::atomic<int> virtualBlocks{0};
    std::atomic<bool> virtualCarriesSound{false};
    g_fake->setCollector([&](const std::string& uid, const float* block, UInt32 frames, UInt32 channels) {
        if (uid.rfind("StubVirtualMic:", 0) == 0) {
            ++virtualBlocks;
            for (UInt32 i = 0; i < frames * channels; ++i) {
                if (std::fabs(block[i]) > 0.01f) {
                    virtualCarriesSound = true;
                }
            }
        }
    });
    int notices = 0;
    {
        Handle h;
        auto* devices = h.get<INorvDeviceManagement>(idFromText(kIdTexts[0]));
        auto* suppression = h.get<INorvNoiseSuppression>(idFromText(kIdTexts[2]));
        ASSERT_TRUE(devices && suppression);
        EXPECT_EQ(devices->setDeviceMonitorNotify(&onDevice, &notices), 0);

        int count = -1;
        ASSERT_EQ(devices->getSupportAudioDeviceCount(NORV_AUDIO_DEVICE_TYPE_INPUT, count), 0);
        ASSERT_EQ(count, 1);
        std::vector<wchar_t> id(kVoxTextCapacity, 0), name(kVoxTextCapacity, 0), pnp(kVoxTextCapacity, 0);
        ASSERT_EQ(devices->getDeviceInfo(NORV_AUDIO_DEVICE_TYPE_INPUT, 0, id.data(), name.data(), pnp.data()), 0);
        EXPECT_EQ(wide(id.data()), L"0064:3d71:14200000");
        EXPECT_EQ(wide(name.data()), L"QM64 Sonara");
        EXPECT_EQ(wide(pnp.data()), L"0064:3d71:14200000");

        ASSERT_EQ(devices->setActiveDevice(id.data(), true), 0);
        ASSERT_EQ(m_driver.count(1), 1u);
        const StubDriver::Request create = m_driver.requests()[0];
        EXPECT_EQ(create.name, "QM64 Sonara");
        EXPECT_EQ(create.uid, "0064:3d71:14200000:QM64:LUMISCOPE");
        EXPECT_EQ(create.deviceId, int32_t(idOf(kMicId)));
        EXPECT_EQ(suppression->setNoiseSuppressionType(NORV_NOISE_SUPPRESSION_TYPE_NEURAL), 0);
        NORV_NOISE_SUPPRESSION_TYPE type = NORV_NOISE_SUPPRESSION_TYPE_NONE;
        EXPECT_EQ(suppression->getNoiseSuppressionType(type), 0);
        EXPECT_EQ(type, NORV_NOISE_SUPPRESSION_TYPE_NEURAL);
        wchar_t active[kVoxTextCapacity] = {};
        EXPECT_EQ(devices->getActiveDevice(active), 0);
        EXPECT_EQ(wide(active), L"0064:3d71:14200000");
        // The sound reaches the virtual microphone's device.
        EXPECT_TRUE(lumi::test::waitUntil([&] { return virtualBlocks > 20 && virtualCarriesSound; }));

        // Activating it again makes no second virtual microphone.
        EXPECT_EQ(devices->setActiveDevice(id.data(), true), 0);
        EXPECT_EQ(m_driver.count(1), 1u);

        // A second maker microphone arrives: the client hears of it on the main thread and
        // looks it up by id.
        add(microphone("USBAudio:Tessaline:QM65:14300000:0", "QM65:3d71:0065", "QM65"));
        ASSERT_TRUE(lumi::test::waitUntil([&] { return notices >= 1; }));
        EXPECT_EQ(g_notices[0].event, NORV_AUDIO_DEVICE_EVENT_ARRIVED);
        EXPECT_EQ(g_notices[0].id, L"0065:3d71:14300000");
        EXPECT_TRUE(g_notices[0].onMainThread);
        std::vector<wchar_t> looked(kVoxTextCapacity, 0), copy(kVoxTextCapacity, 0);
        std::wcscpy(looked.data(), g_notices[0].id.c_str());
        EXPECT_EQ(devices->getDeviceInfo(NORV_AUDIO_DEVICE_TYPE_INPUT, -1, looked.data(), name.data(), copy.data()), 0);
        EXPECT_EQ(wide(name.data()), L"QM65 Sonara");
        EXPECT_EQ(wide(copy.data()), L"0065:3d71:14300000");

        EXPECT_EQ(devices->setDeviceMonitorNotify(nullptr, nullptr), 0);
        EXPECT_EQ(m_driver.count(2), 0u);
    }
    // Dispose: one remove request, for the microphone's object id; the engine is gone.
    ASSERT_EQ(m_driver.count(2), 1u);
    EXPECT_EQ(m_driver.count(1), 1u);
    for (const StubDriver::Request& r : m_driver.requests()) {
        if (r.command == 2) {
            EXPECT_EQ(r.deviceId, int32_t(idOf(kMicId)));
        }
    }
    const int after = virtualBlocks;
    lumi::test::settle(200);
    EXPECT_EQ(virtualBlocks, after);
}

TEST_F(VoiceEngine, DeviceManagementRefusesWhatItCannotDo)
{
    add(microphone(kMicUid, kMicModel, kMicName));
    Handle h;
    auto* devices = h.get<INorvDeviceManagement>(idFromText(kIdTexts[0]));
    std::vector<wchar_t> id(kVoxTextCapacity, 0), name(kVoxTextCapacity, 0), pnp(kVoxTextCapacity, 0);
    std::wcscpy(id.data(), L"0064:3d71:14200000");

    // Before any list: -3 for look-ups, deactivation too.
    EXPECT_EQ(devices->getDeviceInfo(NORV_AUDIO_DEVICE_TYPE_INPUT, 0, id.data(), name.data(), pnp.data()), -3);
    EXPECT_EQ(devices->setActiveDevice(id.data(), false), -3);
    int count = 42;
    EXPECT_EQ(devices->getSupportAudioDeviceCount(static_cast<NORV_AUDIO_DEVICE_TYPE>(1), count), -6);
    EXPECT_EQ(count, 42);
    ASSERT_EQ(devices->getSupportAudioDeviceCount(NORV_AUDIO_DEVICE_TYPE_INPUT, count), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(devices->getDeviceInfo(static_cast<NORV_AUDIO_DEVICE_TYPE>(1), 0, id.data(), name.data(), pnp.data()), -6);
    EXPECT_EQ(devices->getDeviceInfo(NORV_AUDIO_DEVICE_TYPE_INPUT, 1, id.data(), name.data(), pnp.data()), -5);
    EXPECT_EQ(devices->getDeviceInfo(NORV_AUDIO_DEVICE_TYPE_INPUT, -1, nullptr, name.data(), pnp.data()), -5);
    std::vector<wchar_t> unknown(kVoxTextCapacity, 0);
    std::wcscpy(unknown.data(), L"9999:3d71:00000000");
    EXPECT_EQ(devices->getDeviceInfo(NORV_AUDIO_DEVICE_TYPE_INPUT, -1, unknown.data(), name.data(), pnp.data()), -3);
    EXPECT_EQ(devices->setActiveDevice(unknown.data(), true), -3);
    EXPECT_EQ(devices->setActiveDevice(nullptr, true), -3);
    EXPECT_EQ(m_driver.count(1), 0u);

    // The driver refuses: -2, no engine.
    m_driver.setMode(StubDriver::Refuse);
    EXPECT_EQ(devices->setActiveDevice(id.data(), true), -2);
    wchar_t active[kVoxTextCapacity] = {};
    EXPECT_EQ(devices->getActiveDevice(active), -3);
    // The driver confirms but publishes nothing: -3 after the wait.
    m_driver.setMode(StubDriver::PublishNothing);
    const auto since = std::chrono::steady_clock::now();
    EXPECT_EQ(devices->setActiveDevice(id.data(), true), -3);
    EXPECT_GE(std::chrono::steady_clock::now() - since, std::chrono::milliseconds(5500));
    EXPECT_EQ(devices->getActiveDevice(active), -3);
    EXPECT_EQ(m_driver.count(1), 2u);
    EXPECT_EQ(m_driver.count(2), 0u);
}

// Texts longer than the callers' buffers (1024 characters): cut to 1023 and a terminator,
// nothing written after them.
TEST_F(VoiceEngine, LongNamesStopAtTheBufferSize)
{
    const std::string longName = "Tessaline " + std::string(2000, 'n');
    add(microphone(kMicUid, kMicModel, longName));
    Handle h;
    auto* devices = h.get<INorvDeviceManagement>(idFromText(kIdTexts[0]));
    int count = 0;
    ASSERT_EQ(devices->getSupportAudioDeviceCount(NORV_AUDIO_DEVICE_TYPE_INPUT, count), 0);
    ASSERT_EQ(count, 1);
    std::vector<wchar_t> id(kVoxTextCapacity, 0), pnp(kVoxTextCapacity, 0);
    std::vector<wchar_t> name(kVoxTextCapacity + 64, L'#');
    ASSERT_EQ(devices->getDeviceInfo(NORV_AUDIO_DEVICE_TYPE_INPUT, 0, id.data(), name.data(), pnp.data()), 0);
    std::wstring expected(longName.begin(), longName.begin() + (kVoxTextCapacity - 1));
    EXPECT_EQ(std::wstring(name.data()), expected);
    for (size_t i = kVoxTextCapacity; i < name.size(); ++i) {
        ASSERT_EQ(name[i], L'#') << i;
    }
}

// An engine that cannot start (a microphone that offers no channel) is not kept: activation
// answers -1 and no device becomes active; the virtual microphone stays, as after a timeout.
TEST_F(VoiceEngine, AnEngineThatDoesNotStartIsNotKept)
{
    add(microphone(kMicUid, kMicModel, kMicName, 48000, 0));
    Handle h;
    auto* devices = h.get<INorvDeviceManagement>(idFromText(kIdTexts[0]));
    int count = 0;
    ASSERT_EQ(devices->getSupportAudioDeviceCount(NORV_AUDIO_DEVICE_TYPE_INPUT, count), 0);
    ASSERT_EQ(count, 1);
    std::vector<wchar_t> id(kVoxTextCapacity, 0);
    std::wcscpy(id.data(), L"0064:3d71:14200000");
    EXPECT_EQ(devices->setActiveDevice(id.data(), true), -1);
    wchar_t active[kVoxTextCapacity] = {};
    EXPECT_EQ(devices->getActiveDevice(active), -3);
    // Asking again finds the virtual microphone and makes no second one, and fails the same way.
    EXPECT_EQ(devices->setActiveDevice(id.data(), true), -1);
    EXPECT_EQ(m_driver.count(1), 1u);
}

// The driver's virtual microphone goes away by itself: the engine of the microphone named in
// its uid goes too, also for a microphone known by its hardware address (whose virtual
// microphone's uid has four fields like any other); the client is not called.
TEST_F(VoiceEngine, VirtualMicrophoneLeavingTakesItsEngine)
{
    BackendDevice bluetooth = microphone("00-1a-7d-da-71-13:input", "BT", "Tessaline BT");
    bluetooth.transport = kAudioDeviceTransportTypeBluetooth;
    add(bluetooth);
    add(microphone(kMicUid, kMicModel, kMicName));
    int notices = 0;
    Handle h;
    auto* devices = h.get<INorvDeviceManagement>(idFromText(kIdTexts[0]));
    devices->setDeviceMonitorNotify(&onDevice, &notices);
    int count = 0;
    ASSERT_EQ(devices->getSupportAudioDeviceCount(NORV_AUDIO_DEVICE_TYPE_INPUT, count), 0);
    ASSERT_EQ(count, 2);
    for (const wchar_t* microphone : {L"0064:3d71:14200000", L"00-1a-7d-da-71-13"}) {
        std::vector<wchar_t> id(kVoxTextCapacity, 0);
        std::wcscpy(id.data(), microphone);
        wchar_t active[kVoxTextCapacity] = {};
        ASSERT_EQ(devices->setActiveDevice(id.data(), true), 0);
        ASSERT_EQ(devices->getActiveDevice(active), 0);
        lumi::test::settle(200);
        m_driver.dropAll();
        EXPECT_TRUE(lumi::test::waitUntil([&] { return devices->getActiveDevice(active) == -3; })) << wide(microphone);
    }
    lumi::test::settle(200);
    EXPECT_EQ(notices, 0);
}

// The active microphone leaves: its engine stops and goes, the client hears of the removal,
// the driver is asked to remove the virtual microphone, every interface answers -3.
TEST_F(VoiceEngine, RemovalOfTheActiveMicrophone)
{
    add(microphone(kMicUid, kMicModel, kMicName));
    int notices = 0;
    Handle h;
    auto* devices = h.get<INorvDeviceManagement>(idFromText(kIdTexts[0]));
    auto* control = h.get<INorvAudioDeviceControl>(idFromText(kIdTexts[5]));
    devices->setDeviceMonitorNotify(&onDevice, &notices);
    int count = 0;
    ASSERT_EQ(devices->getSupportAudioDeviceCount(NORV_AUDIO_DEVICE_TYPE_INPUT, count), 0);
    std::vector<wchar_t> id(kVoxTextCapacity, 0);
    std::wcscpy(id.data(), L"0064:3d71:14200000");
    const int32_t objectId = int32_t(idOf(kMicId));
    ASSERT_EQ(devices->setActiveDevice(id.data(), true), 0);
    EXPECT_EQ(control->setAudioLevel(40), 0);

    g_fake->removeDevice(kMicUid);
    ASSERT_TRUE(lumi::test::waitUntil([&] { return notices >= 1; }));
    EXPECT_EQ(g_notices[0].event, NORV_AUDIO_DEVICE_EVENT_REMOVED);
    EXPECT_EQ(g_notices[0].id, L"0064:3d71:14200000");
    wchar_t active[kVoxTextCapacity] = {};
    EXPECT_EQ(devices->getActiveDevice(active), -3);
    int level = 0;
    EXPECT_EQ(control->getAudioLevel(level), -3);
    ASSERT_EQ(m_driver.count(2), 1u);
    EXPECT_EQ(m_driver.requests().back().deviceId, objectId);
    // The driver's own device leaving afterwards changes nothing more.
    lumi::test::settle(300);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(m_driver.count(2), 1u);
}

// Every setting's range, step and default as the interfaces report them, and what a value
// just outside the range does: stored as given (the engine does not check ranges), except
// the level (-5) and a compressor ratio below 1 (-5). The engine keeps running throughout.
TEST_F(VoiceEngine, SettingsTableAndValuesOutsideTheirRanges)
{
    add(microphone(kMicUid, kMicModel, kMicName));
    std::atomic<int> virtualBlocks{0};
    g_fake->setCollector([&](const std::string& uid, const float*, UInt32, UInt32) {
        if (uid.rfind("StubVirtualMic:", 0) == 0) {
            ++virtualBlocks;
        }
    });
    Handle h;
    auto* devices = h.get<INorvDeviceManagement>(idFromText(kIdTexts[0]));
    int count = 0;
    ASSERT_EQ(devices->getSupportAudioDeviceCount(NORV_AUDIO_DEVICE_TYPE_INPUT, count), 0);
    std::vector<wchar_t> id(kVoxTextCapacity, 0);
    std::wcscpy(id.data(), L"0064:3d71:14200000");
    ASSERT_EQ(devices->setActiveDevice(id.data(), true), 0);

    auto* ns = h.get<INorvNoiseSuppression>(idFromText(kIdTexts[2]));
    auto* gate = h.get<INorvNoiseGate>(idFromText(kIdTexts[3]));
    auto* control = h.get<INorvAudioDeviceControl>(idFromText(kIdTexts[5]));
    auto* fx = h.get<INorvSonicfx>(idFromText(kIdTexts[1]));
    auto* limiter = h.get<INorvAudioLimiter>(idFromText(kIdTexts[7]));
    auto* eq = h.get<INorvEqualizer>(idFromText(kIdTexts[9]));
    auto* comp = h.get<INorvAudioCompressor>(idFromText(kIdTexts[10]));
    auto* deesser = h.get<INorvDeesser>(idFromText(kIdTexts[12]));
    auto* amp = h.get<INorvAmplify>(idFromText(kIdTexts[13]));

    struct IntStem {
        const char* name;
        std::function<int(int&, int&)> range;
        std::function<int(int&)> step, byDefault;
        std::function<int(int)> set;
        std::function<int(int&)> get;
        int lo, hi, st, df;
        int codeAbove, codeBelow; // for hi + 1 and lo - 1
    };
#define STEM(obj, Name, lo, hi, st, df, above, below)                                                              \
    IntStem{#Name, [&](int& a, int& b) { return obj->get##Name##Range(a, b); },                                    \
            [&](int& v) { return obj->get##Name##Step(v); }, [&](int& v) { return obj->get##Name##Default(v); },  \
            [&](int v) { return obj->set##Name(v); }, [&](int& v) { return obj->get##Name(v); }, lo, hi, st, df,   \
            above, below}
    const IntStem stems[] = {
        STEM(ns, NoiseSuppressionParam, -60, 0, 1, 0, 0, 0),
        STEM(gate, NoiseGateCloseThreshold, -96, 0, 1, -26, 0, 0),
        STEM(gate, NoiseGateOpenThreshold, -96, 0, 1, -32, 0, 0),
        STEM(gate, NoiseGateAttackTime, 0, 10000, 1, 25, 0, 0),
        STEM(gate, NoiseGateHoldTime, 0, 10000, 1, 200, 0, 0),
        STEM(gate, NoiseGateReleaseTime, 30, 10000, 1, 150, 0, 0),
        STEM(deesser, DeesserThreshold, -60, 0, 1, -40, 0, 0),
        STEM(deesser, DeesserFrequency, 1000, 12000, 1, 4300, 0, 0),
        STEM(deesser, DeesserEnhanceVocal, -20, 20, 1, 0, 0, 0),
        STEM(deesser, DeesserAttackTime, 1, 500, 1, 200, 0, 0),
        STEM(deesser, DeesserReleaseTime, 1, 1000, 1, 3, 0, 0),
        STEM(amp, Amp, -50, 50, 1, 0, 0, 0),
        STEM(control, AudioLevel, 0, 100, 1, 100, -5, -5),
        STEM(comp, AudioCompressorRatio, 1, 32, 1, 10, 0, -5),
        STEM(comp, AudioCompressorThreshold, -60, 0, 1, -18, 0, 0),
        STEM(comp, AudioCompressorAttackTime, 1, 500, 1, 6, 0, 0),
        STEM(comp, AudioCompressorReleaseTime, 30, 1000, 1, 60, 0, 0),
        STEM(comp, AudioCompressorOutputGain, -32, 32, 1, 0, 0, 0),
        STEM(limiter, LimiterThreshold, -60, 0, 1, -6, 0, 0),
        STEM(limiter, LimiterRelease, 30, 1000, 1, 60, 0, 0),
        STEM(fx, PitchSemiTones, -12, 12, 1, 0, 0, 0),
        STEM(fx, Delay, 0, 1000, 1, 1, 0, 0),
    };
#undef STEM
    for (const IntStem& stem : stems) {
        int lo = 1, hi = -1, st = 0, df = 12345;
        EXPECT_EQ(stem.range(lo, hi), 0) << stem.name;
        EXPECT_EQ(stem.step(st), 0) << stem.name;
        EXPECT_EQ(stem.byDefault(df), 0) << stem.name;
        EXPECT_EQ(std::vector<int>({lo, hi, st, df}), std::vector<int>({stem.lo, stem.hi, stem.st, stem.df})) << stem.name;
        EXPECT_EQ(stem.set(stem.hi + 1), stem.codeAbove) << stem.name;
        EXPECT_EQ(stem.set(stem.lo - 1), stem.codeBelow) << stem.name;
        // Reachable values come back as set (the voice effect keeps only what it accepts).
        int back = 0;
        EXPECT_EQ(stem.set(stem.hi), 0) << stem.name;
        EXPECT_EQ(stem.get(back), 0) << stem.name;
        EXPECT_EQ(back, stem.hi) << stem.name;
    }

    struct FloatStem {
        const char* name;
        std::function<int(float&, float&)> range;
        std::function<int(float&)> step, byDefault;
        float df;
    };
#define FSTEM(Name, df)                                                                                            \
    FloatStem{#Name, [&](float& a, float& b) { return fx->get##Name##Range(a, b); },                               \
              [&](float& v) { return fx->get##Name##Step(v); }, [&](float& v) { return fx->get##Name##Default(v); }, df}
    for (const FloatStem& stem : {FSTEM(RoomSize, 0.5f), FSTEM(Damp, 0.2f), FSTEM(Wet, 0.5f), FSTEM(Dry, 0.5f),
                                  FSTEM(Intensity, 0.0f), FSTEM(Feedback, 0.0f)}) {
        float lo = -1, hi = -1, st = -1, df = -1;
        EXPECT_EQ(stem.range(lo, hi) + stem.step(st) + stem.byDefault(df), 0) << stem.name;
        EXPECT_EQ(std::vector<float>({lo, hi, st, df}), std::vector<float>({0.0f, 1.0f, 0.01f, stem.df})) << stem.name;
    }
#undef FSTEM
    struct DoubleStem {
        const char* name;
        std::function<int(double&, double&)> range;
        std::function<int(double&)> step, byDefault;
        double lo, hi, df;
    };
#define DSTEM(Name, lo, hi, df)                                                                                    \
    DoubleStem{#Name, [&](double& a, double& b) { return eq->get##Name##Range(a, b); },                            \
               [&](double& v) { return eq->get##Name##Step(v); }, [&](double& v) { return eq->get##Name##Default(v); }, \
               lo, hi, df}
    for (const DoubleStem& stem : {DSTEM(Frequency, 0.0, 20000.0, 20.0), DSTEM(Width, 0.0, 10000.0, 20.0),
                                   DSTEM(Gain, -24.0, 12.0, 1.0)}) {
        double lo = -1, hi = -1, st = -1, df = -1;
        EXPECT_EQ(stem.range(lo, hi) + stem.step(st) + stem.byDefault(df), 0) << stem.name;
        EXPECT_EQ(std::vector<double>({lo, hi, st, df}), std::vector<double>({stem.lo, stem.hi, 1.0, stem.df})) << stem.name;
    }
#undef DSTEM

    // Switches and counts that are refused.
    EXPECT_EQ(gate->setNoiseGateType(static_cast<NORV_NOISE_GATE_TYPE>(1)), -1);
    EXPECT_EQ(gate->setNoiseGateType(NORV_NOISE_GATE_TYPE_OFF), 0);
    EXPECT_EQ(eq->setBand(0), -1);
    EXPECT_EQ(eq->setBand(65), -5);
    EXPECT_EQ(eq->setBand(64), 0);
    double gain = 0.0;
    EXPECT_EQ(eq->getGain(3, gain), -1); // the equalizer is off
    EXPECT_EQ(eq->setGain(3, 6.0), 0);
    EXPECT_EQ(eq->setEnable(true), 0);
    EXPECT_EQ(eq->getGain(3, gain), 0);
    EXPECT_EQ(gain, 6.0);
    auto* echo = h.get<IAcousticEchoCancelling>(idFromText(kIdTexts[6]));
    EXPECT_EQ(echo->enableAcousticEchoCancelling(true), 0);
    EXPECT_EQ(echo->enableAcousticEchoCancelling(true), -1);
    auto* analysis = h.get<INorvAudioFrequencyAnalyzation>(idFromText(kIdTexts[8]));
    for (int samples : {0, -1, 1000, 1 << 30}) {
        EXPECT_EQ(analysis->setFrequencyAnalyzeSampleCount(samples), 0);
    }
    std::vector<int> strengths(kVoxMaxStrengthBands + 16, -7);
    int rate = 0;
    EXPECT_EQ(analysis->getFrequencyStrength(rate, strengths.data(), count), 0);
    EXPECT_EQ(rate, 48000);
    EXPECT_EQ(count, 513); // 1024 samples: nothing was taken
    EXPECT_EQ(strengths[513], -7);
    EXPECT_EQ(analysis->getFrequencyStrength(rate, nullptr, count), -5);

    // Still running.
    const int before = virtualBlocks;
    EXPECT_TRUE(lumi::test::waitUntil([&] { return virtualBlocks > before + 10; }));
}

namespace {

// Drives the fake's capture streams one block at a time: each block waits for a permit; a
// step returns once that many blocks went through the whole chain (the next block waits).
class Stepper {
public:
    Stepper()
    {
        g_fake->setGenerator([this](const std::string&, float* block, UInt32 frames, UInt32 channels) {
            std::unique_lock<std::mutex> lock(m_mutex);
            ++m_waiting;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_permits > 0 || m_open; });
            if (m_permits > 0) {
                --m_permits;
            }
            --m_waiting;
            ++m_taken;
            for (UInt32 i = 0; i < frames * channels; ++i) {
                block[i] = m_value;
            }
        });
    }
    ~Stepper() { release(); }
    void setValue(float value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_value = value;
    }
    // Lets `n` blocks through and waits until the one after them is waiting.
    bool step(int n = 1)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const long target = m_taken + n;
        m_permits += n;
        m_changed.notify_all();
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_taken >= target && m_waiting > 0; });
    }
    bool waitingNow()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_waiting > 0; });
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
        g_fake->setGenerator(nullptr);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_permits = 0;
    int m_waiting = 0;
    long m_taken = 0;
    bool m_open = false;
    float m_value = 0.0f;
};

// The last rendered sample of channel 0 of a device, and the values seen in order.
struct Tap {
    std::mutex mutex;
    std::vector<float> firsts; // first sample of each rendered block
    float last = 0.0f;         // the latest sample of channel 0 that was not zero
    void attach(const std::string& device)
    {
        g_fake->setCollector([this, device](const std::string& uid, const float* block, UInt32 frames, UInt32 channels) {
            if (uid != device) {
                return;
            }
            std::lock_guard<std::mutex> lock(mutex);
            firsts.push_back(block[0]);
            for (UInt32 i = 0; i < frames; ++i) {
                if (block[size_t(i) * channels] != 0.0f) {
                    last = block[size_t(i) * channels];
                }
            }
        });
    }
    float lastValue()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return last;
    }
    void forget()
    {
        std::lock_guard<std::mutex> lock(mutex);
        last = 0.0f;
    }
    size_t played()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return firsts.size();
    }
    // Waits until the device has played `blocks` more blocks. The ring in front of it holds
    // at most two blocks: after three plays, everything stored before the wait has played.
    bool playsMore(size_t blocks = 3)
    {
        const size_t from = played();
        return lumi::test::waitUntil([&] { return played() >= from + blocks; });
    }
};

class Engine : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_fake->addDevice(microphone("mic-uid", "mic:3d71:0001", "Mic"));
        g_fake->addDevice(speaker("out-uid"));
        const AudioDeviceList inputs(AudioDevice::DEVICE_TYPE_INPUT);
        m_engine = std::make_unique<AudioDeviceEngine>(AudioDevice(AudioDevice::DEVICE_TYPE_INPUT, idFor("mic-uid")),
                                                       AudioDevice(AudioDevice::DEVICE_TYPE_OUTPUT, idFor("out-uid")));
    }
    void TearDown() override
    {
        m_stepper.release();
        m_engine->stop();
        m_engine.reset();
        g_fake->setCollector(nullptr);
        g_fake->setDefault(false, "");
        g_fake->removeDevice("mic-uid");
        g_fake->removeDevice("out-uid");
        g_fake->removeDevice("monitor-uid");
        lumi::test::settle(100);
    }
    static AudioObjectID idFor(const std::string& uid) { return lumi::test::deviceWithUid(uid); }
    // Runs `blocks` blocks of `value` and answers the output's latest sample.
    float run(float value, int blocks = 40)
    {
        m_stepper.setValue(value);
        EXPECT_TRUE(m_stepper.step(blocks - 3));
        EXPECT_TRUE(m_tap.playsMore()); // what came before has played
        m_tap.forget();
        EXPECT_TRUE(m_stepper.step(3));
        EXPECT_TRUE(m_tap.playsMore()); // the output ring drains
        return m_tap.lastValue();
    }

    Stepper m_stepper;
    Tap m_tap;
    std::unique_ptr<AudioDeviceEngine> m_engine;
};

} // namespace

// Where each stage sits, seen through values: the level acts before the limiter and after the
// voice changer; the first meter reads before the gate and the level, the second after.
TEST_F(Engine, StageOrderShowsInProbeValues)
{
    m_tap.attach("out-uid");
    ASSERT_TRUE(m_engine->start());
    EXPECT_EQ(m_engine->framesPerBuffer(), 480u);
    ASSERT_TRUE(m_stepper.waitingNow());

    int before = 0, output = 0;
    EXPECT_NEAR(run(0.1f), 0.1f, 1e-6);
    m_engine->getAudioDbValue(before, output);
    EXPECT_EQ(before, -20);
    EXPECT_EQ(output, -20);

    m_engine->setAudioLevel(50);
    EXPECT_NEAR(run(0.1f), 0.05f, 1e-6);
    m_engine->getAudioDbValue(before, output);
    EXPECT_EQ(before, -20); // 20 log10 0.1
    EXPECT_EQ(output, -26); // 20 log10 0.05 = -26.02

    // Limiter at -6 dB (0.501) after the level: 0.8 halved passes untouched.
    m_engine->enableAudioLimiter(true);
    EXPECT_NEAR(run(0.8f), 0.4f, 1e-4);
    m_engine->enableAudioLimiter(false);

    // Voice changer of two tracks (sum, clamped to 1) before the level: 0.8 -> 1.0 -> 0.5.
    ASSERT_TRUE(m_engine->loadChangerConfigString(R"({"tracks":[{"effects":[]},{"effects":[]}]})"));
    m_engine->enableVoiceChanger(true);
    EXPECT_NEAR(run(0.8f), 0.5f, 1e-4);
    m_engine->enableVoiceChanger(false);

    // A block of exact zeros leaves both meters as they were.
    m_engine->getAudioDbValue(before, output);
    EXPECT_NEAR(run(0.0f), 0.0f, 1e-9);
    int before2 = 0, output2 = 0;
    m_engine->getAudioDbValue(before2, output2);
    EXPECT_EQ(before2, before);
    EXPECT_EQ(output2, output);

    // The gate closes on a -60 dB signal after the first meter saw it.
    m_engine->setAudioLevel(100);
    ASSERT_TRUE(m_engine->setNoiseGateType(NORV_NOISE_GATE_TYPE_ON));
    EXPECT_NEAR(run(0.001f, 100), 0.0f, 1e-5);
    m_engine->getAudioDbValue(before, output);
    EXPECT_EQ(before, -60);
    EXPECT_FALSE(m_engine->setNoiseGateType(static_cast<NORV_NOISE_GATE_TYPE>(1)));
}

// The virtual microphone plays the blocks the capture made, whole, in order and from the
// first one on: it runs on blocks of the capture's size and starts once the first block is
// in its ring. (A late capture on a busy machine may leave a whole block of silence, or make
// the ring drop a whole block later; a block cut or shifted never plays.)
TEST_F(Engine, VirtualMicrophonePlaysWholeCapturedBlocksFromTheFirstOn)
{
    m_stepper.release();
    constexpr long kBlock = 480;
    constexpr long kBlocks = 40;
    // Input sample n is (n + 1) / 2^16: exact in float, never zero, and it tells its place.
    std::mutex mutex;
    std::condition_variable grew;
    long captured = 0;
    std::vector<std::vector<float>> played;
    g_fake->setGenerator([&](const std::string&, float* block, UInt32 frames, UInt32 channels) {
        std::lock_guard<std::mutex> lock(mutex);
        for (UInt32 i = 0; i < frames; ++i) {
            for (UInt32 c = 0; c < channels; ++c) {
                block[size_t(i) * channels + c] = float(captured + 1) / 65536.0f;
            }
            ++captured;
        }
    });
    g_fake->setCollector([&](const std::string& uid, const float* block, UInt32 frames, UInt32 channels) {
        if (uid != "out-uid") {
            return;
        }
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<float> first(frames);
        for (UInt32 i = 0; i < frames; ++i) {
            first[i] = block[size_t(i) * channels];
        }
        played.push_back(std::move(first));
        grew.notify_all();
    });
    ASSERT_TRUE(m_engine->start());
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(grew.wait_for(lock, std::chrono::seconds(30), [&] { return long(played.size()) >= kBlocks; }));
    }
    m_engine->stop();
    g_fake->setGenerator(nullptr);
    g_fake->setCollector(nullptr);

    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_FALSE(played.empty());
    long next = 0; // the first input block not played yet
    int silent = 0;
    for (size_t b = 0; b < played.size(); ++b) {
        const std::vector<float>& block = played[b];
        ASSERT_EQ(long(block.size()), kBlock) << "block " << b;
        if (std::all_of(block.begin(), block.end(), [](float x) { return x == 0.0f; })) {
            ++silent;
            continue;
        }
        const long index = std::lround(double(block[0]) * 65536.0) - 1;
        ASSERT_EQ(index % kBlock, 0) << "block " << b << " starts inside a captured block";
        ASSERT_GE(index / kBlock, next) << "block " << b << " plays an earlier block again";
        for (long i = 0; i < kBlock; ++i) {
            ASSERT_EQ(block[size_t(i)], float(index + i + 1) / 65536.0f) << "block " << b << " sample " << i;
        }
        next = index / kBlock + 1;
    }
    // The first play is the first captured block, not silence before it.
    EXPECT_EQ(played[0][0], 1.0f / 65536.0f);
    EXPECT_LT(silent, int(played.size()) / 2);
}

TEST_F(Engine, RecordingAndReplayCountInTenMillisecondBlocks)
{
    g_fake->addDevice(speaker("monitor-uid"));
    g_fake->setDefault(false, "monitor-uid");
    m_tap.attach("monitor-uid");
    ASSERT_TRUE(m_engine->start());
    ASSERT_TRUE(m_stepper.waitingNow());
    int duration = -1, position = -1;

    EXPECT_FALSE(m_engine->enableReplayAudioBuffer(true)); // nothing recorded
    ASSERT_TRUE(m_engine->enableWriteAudioBuffer(true));
    m_stepper.setValue(0.3f);
    ASSERT_TRUE(m_stepper.step(200));
    m_engine->getAudioBufferInfo(duration, position);
    EXPECT_EQ(duration, 2000);
    EXPECT_EQ(position, 0);
    ASSERT_TRUE(m_engine->enableWriteAudioBuffer(false));
    m_engine->getAudioBufferInfo(duration, position);
    EXPECT_EQ(duration, 2000);

    // Three blocks of 0.1, 0.2, 0.3, then replay with live blocks of 0.9.
    ASSERT_TRUE(m_engine->enableWriteAudioBuffer(true));
    for (float v : {0.1f, 0.2f, 0.3f}) {
        m_stepper.setValue(v);
        ASSERT_TRUE(m_stepper.step());
    }
    m_stepper.setValue(0.9f);
    ASSERT_TRUE(m_engine->enableReplayAudioBuffer(true));
    bool monitoring = false;
    m_engine->getMonitorEnable(monitoring);
    EXPECT_TRUE(monitoring);
    m_engine->getAudioBufferInfo(duration, position);
    EXPECT_EQ(duration, 30);
    std::vector<int> positions{position};
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(m_stepper.step());
        m_engine->getAudioBufferInfo(duration, position);
        positions.push_back(position);
        EXPECT_TRUE(m_tap.playsMore()); // the monitor has played this one
    }
    EXPECT_EQ(positions, (std::vector<int>{0, 0, 10, 20, 0, 0, 10, 20, 0}));
    EXPECT_TRUE(m_tap.playsMore());
    // The monitor played the recording through the chain: 1, 2, 3, live, 1, 2, 3, live.
    std::vector<float> heard;
    {
        std::lock_guard<std::mutex> lock(m_tap.mutex);
        for (float v : m_tap.firsts) {
            if (v != 0.0f && (heard.empty() || std::fabs(heard.back() - v) > 1e-6f)) {
                heard.push_back(v);
            }
        }
    }
    const std::vector<float> expected{0.1f, 0.2f, 0.3f, 0.9f, 0.1f, 0.2f, 0.3f, 0.9f};
    ASSERT_GE(heard.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(heard[i], expected[i], 1e-6) << i;
    }

    // Recording again while replaying: replay and monitor stop, the old recording is gone.
    ASSERT_TRUE(m_engine->enableWriteAudioBuffer(true));
    m_engine->getMonitorEnable(monitoring);
    EXPECT_FALSE(monitoring);
    ASSERT_TRUE(m_stepper.step(2));
    m_engine->getAudioBufferInfo(duration, position);
    EXPECT_EQ(duration, 20);
    EXPECT_EQ(position, 0);
    // Reset: nothing left.
    ASSERT_TRUE(m_engine->enableResetAudioBuffer(true));
    m_engine->getAudioBufferInfo(duration, position);
    EXPECT_EQ(duration, 0);
    EXPECT_EQ(position, 0);
}

// A new physical format restarts the engine: stages are off afterwards, the block follows
// the new rate and the notification carries the new format.
TEST_F(Engine, PhysicalFormatChangeRestartsAndNotifies)
{
    m_stepper.release();
    BackendDevice twoRates = microphone("mic2-uid", "mic:3d71:0002", "Mic 2", 44100, 1);
    for (double r : {48000.0}) {
        AudioStreamRangedDescription ranged{};
        ranged.mFormat = makeLinearPcm(r, 1, 16, false, false);
        ranged.mSampleRateRange = {r, r};
        twoRates.input.available.push_back(ranged);
    }
    for (double r : {44100.0, 48000.0}) {
        AudioStreamRangedDescription ranged{};
        ranged.mFormat = makeLinearPcm(r, 1, 24, false, false);
        ranged.mSampleRateRange = {r, r};
        twoRates.input.available.push_back(ranged);
    }
    g_fake->addDevice(twoRates);
    lumi::test::settle(200); // the layer has seen the device before its format changes
    AudioDeviceEngine engine(AudioDevice(AudioDevice::DEVICE_TYPE_INPUT, idFor("mic2-uid")),
                             AudioDevice(AudioDevice::DEVICE_TYPE_OUTPUT, idFor("out-uid")));
    static std::mutex mutex;
    static std::vector<AudioInfo> notified;
    notified.clear();
    engine.setAudioFormatChangedNotify(
        [](AudioInfo info, void*) {
            std::lock_guard<std::mutex> lock(mutex);
            notified.push_back(info);
        },
        nullptr);
    ASSERT_TRUE(engine.start());
    EXPECT_EQ(engine.framesPerBuffer(), 441u);
    int count = 0;
    ASSERT_TRUE(engine.getAudioInfoCount(count));
    ASSERT_EQ(count, 2);
    AudioInfo info{};
    ASSERT_TRUE(engine.getAudioInfo(1, info));
    EXPECT_EQ(info.sampleRate, 48000);
    EXPECT_EQ(info.bitsPerChannel, 16);
    EXPECT_FALSE(engine.getAudioInfo(2, info));
    EXPECT_FALSE(engine.getAudioInfo(-1, info));

    ASSERT_TRUE(engine.setNoiseSuppressionType(NORV_NOISE_SUPPRESSION_TYPE_NEURAL));
    // The restart waits while a control runs (the owner's mutex is held), then happens.
    std::mutex owner;
    engine.setSerialMutex(&owner);
    owner.lock();
    ASSERT_TRUE(engine.setAudioInfo({48000, 16, 1}));
    lumi::test::settle(300);
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_TRUE(notified.empty());
    }
    EXPECT_EQ(engine.framesPerBuffer(), 441u);
    owner.unlock();
    ASSERT_TRUE(lumi::test::waitUntil([] {
        std::lock_guard<std::mutex> lock(mutex);
        return !notified.empty();
    }));
    {
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_EQ(notified.size(), 1u);
        EXPECT_EQ(notified[0].sampleRate, 48000);
        EXPECT_EQ(notified[0].bitsPerChannel, 16);
        EXPECT_EQ(notified[0].channels, 1);
    }
    EXPECT_TRUE(engine.isRunning());
    EXPECT_EQ(engine.framesPerBuffer(), 480u);
    NORV_NOISE_SUPPRESSION_TYPE type = NORV_NOISE_SUPPRESSION_TYPE_SPEEX;
    {
        std::lock_guard<std::mutex> lock(owner);
        engine.getNoiseSuppressionType(type);
    }
    EXPECT_EQ(type, NORV_NOISE_SUPPRESSION_TYPE_NONE);
    engine.stop();
    g_fake->removeDevice("mic2-uid");
}

int main(int argc, char** argv)
{
    if (!lumi::test::inPrivateNetwork(argc, argv)) {
        return 1;
    }
    QCoreApplication app(argc, argv);
    g_fake = std::make_shared<FakeAudioBackend>();
    coreaudio::installAudioBackend(g_fake);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
