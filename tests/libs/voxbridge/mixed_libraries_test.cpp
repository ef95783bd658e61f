// One program with libmediaforge, libvoxbridge and libsonicfx loaded together (on Linux they
// share one symbol namespace): each library's class of a shared name does its own library's
// work. The media engine's AudioDevice names a PulseAudio node by its PulseAudio name; the
// voice engine's AudioDevice (inside libvoxbridge, reached through its interface) knows the
// same microphone by the uid shapes of its device list; libsonicfx's Amplify counts tenths of
// a dB. A private PulseAudio server provides the microphone.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cmath>
#include <cwchar>
#include <vector>

#include "devices/AudioDevice.h"
#include "PulseAudioEnvironment.h"
#include "sonicfx/EffectPrimitives.h"
#include "voxbridge/VoiceEngine.h"

namespace {
lumi::test::PulseAudioServer* g_server = nullptr;
}

TEST(MixedLibraries, EachSameNamedClassDoesItsOwnLibrarysWork)
{
    QByteArray index;
    ASSERT_TRUE(g_server->pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                 QStringLiteral("sink_name=usbmic"), QStringLiteral("rate=48000"),
                                 QStringLiteral("channels=1"),
                                 QStringLiteral("sink_properties=\"device.description='Tessaline QM64' device.bus=usb "
                                                "device.vendor.id=3d71 device.product.id=0064 "
                                                "device.vendor.name=Tessaline device.product.name='Tessaline QM64' "
                                                "sysfs.path=/devices/pci0000:00/0000:00:14.0/usb1/1-4/1-4.2/"
                                                "1-4.2:1.0/sound/card3\"")},
                                &index));

    // The media engine's AudioDevice: PulseAudio numbers and names.
    const int source = AudioDevice::indexOfName(AudioDevice::INPUT, QStringLiteral("usbmic.monitor"));
    ASSERT_GE(source, 0);
    AudioDevice mediaDevice(AudioDevice::INPUT, unsigned(source));
    const AudioDevice copy(mediaDevice);
    EXPECT_EQ(copy.getId(), unsigned(source));
    EXPECT_EQ(mediaDevice.getDeviceUID(), QStringLiteral("usbmic.monitor"));

    // The voice engine's: the maker's microphone by product, vendor and location, and the name
    // its virtual microphone would get.
    void* handle = createSonicfxControlSdk();
    ASSERT_NE(handle, nullptr);
    void* out = nullptr;
    ASSERT_TRUE(queryInterface(handle, kNorvDeviceManagementId, &out));
    auto* devices = static_cast<INorvDeviceManagement*>(out);
    int count = 0;
    ASSERT_EQ(devices->getSupportAudioDeviceCount(NORV_AUDIO_DEVICE_TYPE_INPUT, count), 0);
    ASSERT_EQ(count, 1);
    std::vector<wchar_t> id(kVoxTextCapacity, 0), name(kVoxTextCapacity, 0), pnp(kVoxTextCapacity, 0);
    ASSERT_EQ(devices->getDeviceInfo(NORV_AUDIO_DEVICE_TYPE_INPUT, 0, id.data(), name.data(), pnp.data()), 0);
    EXPECT_EQ(std::wstring(id.data()), L"0064:3d71:01420000");
    EXPECT_EQ(std::wstring(name.data()), L"Tessaline QM64 Sonara");
    // No engine: its Amplify interface answers "no device".
    ASSERT_TRUE(queryInterface(handle, kNorvAmplifyId, &out));
    int amp = 0;
    EXPECT_EQ(static_cast<INorvAmplify*>(out)->getAmp(amp), -3);
    disposeSonicfxControlSdk(handle);

    // libsonicfx's Amplify: 60 tenths of a dB.
    sonicfx::Amplify amplify;
    amplify.setAmp(60.0f);
    std::vector<float> block(4, 0.25f);
    amplify.process(block.data(), long(block.size()));
    for (float v : block) {
        EXPECT_NEAR(v, 0.25 * std::pow(10.0, 6.0 / 20.0), 1e-5);
    }
    g_server->pactl({QStringLiteral("unload-module"), QString::fromLatin1(index.trimmed())}, nullptr);
}

int main(int argc, char** argv)
{
    return lumi::test::runTestsWithPulseAudio(argc, argv, {QStringLiteral("speaker:2")}, g_server);
}
