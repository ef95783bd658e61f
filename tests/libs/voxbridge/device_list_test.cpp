// The device list, the device record and the observer on the fake audio service, and the
// identities the PulseAudio back end gives its devices.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AudioDevice.h"
#include "AudioDeviceList.h"
#include "DeviceLookup.h"
#include "DeviceObserver.h"
#include "PulseBackend.h"
#include "VoxbridgeTestSupport.h"

using namespace coreaudio;
using voxbridge::AudioDevice;
using voxbridge::AudioDeviceList;
using voxbridge::DeviceObserver;
using lumi::test::FakeAudioBackend;

namespace {

// One fake service serves every test. main creates it and installs it before the tests run, and it
// lives until the process ends, so a device, default, generator or collector left in it by one
// test would still be there for the next.
std::shared_ptr<FakeAudioBackend> g_fake;

// Builds the record that a test hands to the fake service. A side that isn't asked for keeps its
// default-constructed value. The channel counts matter: input is mono and output stereo, both at
// 48000 Hz, and later checks expect exactly 1 and 2 channels unless a test replaces a side.
BackendDevice device(const std::string& uid, const std::string& model, const std::string& name, bool input,
                     bool output, UInt32 transport = kAudioDeviceTransportTypeUSB)
{
    BackendDevice d;
    d.uid = uid;
    d.modelUid = model;
    d.name = name;
    d.transport = transport;
    if (input) {
        d.input = FakeAudioBackend::side(48000, 1);
    }
    if (output) {
        d.output = FakeAudioBackend::side(48000, 2);
    }
    return d;
}

// Adds devices for one test and takes them away after it.
class FakeDevices : public ::testing::Test {
protected:
    // Adding through here rather than through g_fake directly is what gets the device removed
    // again. The uid stays on the list even if the test removes the device itself, so TearDown may
    // ask for the removal of one that has already gone.
    void add(const BackendDevice& d)
    {
        g_fake->addDevice(d);
        m_added.push_back(d.uid);
    }
    // Resets both defaults as well as the devices, because DefaultDevices expects to find no
    // default output until it sets one. The first argument of setDefault is true for input and
    // false for output. The pause comes last, so that the effects of these changes have time to
    // pass before the next test starts counting reports.
    void TearDown() override
    {
        for (const std::string& uid : m_added) {
            g_fake->removeDevice(uid);
        }
        g_fake->setDefault(true, "");
        g_fake->setDefault(false, "");
        lumi::test::settle(100);
    }
    // The object id the layer gives the device of that uid.
    static AudioObjectID idOf(const std::string& uid)
    {
        for (const bool input : {true, false}) {
            AudioDeviceList list(input ? AudioDevice::DEVICE_TYPE_INPUT : AudioDevice::DEVICE_TYPE_OUTPUT);
            (void)list;
        }
        return lumi::test::deviceWithUid(uid);
    }

private:
    std::vector<std::string> m_added;
};

} // namespace

TEST(AudioDeviceListRules, ParseDeviceId)
{
    // One call of parseDeviceId and the id it must return. The type picks the rule: output joins
    // the two uids with a colon, while input picks single fields out of them.
    struct Case {
        AudioDevice::DEVICE_TYPE type;
        const char* deviceUid;
        const char* modelUid;
        const char* id;
    };
    // Fields are counted from 1 and split at each colon, and empty ones count. "a::c:" therefore
    // has four fields, the last empty, and "::" has three, so model field 3, model field 2 and
    // device field 4 are all empty and the joined id is "::". Fewer than four device fields or
    // three model fields give an empty id, while extra fields are ignored. The last row shows that
    // type NONE follows the input rule.
    const std::vector<Case> cases = {
        {AudioDevice::DEVICE_TYPE_OUTPUT, "Drv:a:b", "m", "Drv:a:b:m"},
        {AudioDevice::DEVICE_TYPE_OUTPUT, "", "", ":"},
        // Two fields, the first a hardware address: that address.
        {AudioDevice::DEVICE_TYPE_INPUT, "00-1a-7D-da-71-13:input", "x", "00-1a-7D-da-71-13"},
        // Three fields beginning with an address: no id.
        {AudioDevice::DEVICE_TYPE_INPUT, "00-1a-7d-da-71-13:input:x", "a:b", ""},
        // Two fields, the first no address.
        {AudioDevice::DEVICE_TYPE_INPUT, "BuiltIn:input", "a:b:c", ""},
        // USB: model field 3, model field 2, device field 4.
        {AudioDevice::DEVICE_TYPE_INPUT, "USBAudio:Tessaline:QM64:14200000:0", "QM64:3d71:0064", "0064:3d71:14200000"},
        {AudioDevice::DEVICE_TYPE_INPUT, "a:b:c:d", "m1:m2:m3:m4", "m3:m2:d"},
        {AudioDevice::DEVICE_TYPE_INPUT, "a:b:c:d", "m1:m2", ""},
        {AudioDevice::DEVICE_TYPE_INPUT, "a:b:c", "m1:m2:m3", ""},
        {AudioDevice::DEVICE_TYPE_INPUT, "a::c:", "::", "::"},
        {AudioDevice::DEVICE_TYPE_INPUT, "no colon at all", "m1:m2:m3", ""},
        {AudioDevice::DEVICE_TYPE_NONE, "a:b:c:d", "m1:m2:m3", "m3:m2:d"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AudioDeviceList::parseDeviceId(c.type, c.deviceUid, c.modelUid), c.id)
            << c.deviceUid << " / " << c.modelUid;
    }
}

TEST(AudioDeviceListRules, HardwareAddress)
{
    // Hex digits of either case pass, and colon and dash may even be mixed within one address.
    for (const char* good : {"00:1a:2B-3c:4d:5e", "00-1A-2B-3C-4D-5E", "ff:ff:ff:ff:ff:ff", "aA:bB:cC:dD:eE:fF"}) {
        EXPECT_TRUE(AudioDeviceList::isValidMacAddress(good)) << good;
    }
    // The whole string has to match: a space or separator at either end, a missing group, a
    // one-digit group, a letter beyond f or a dot as separator each make it fail.
    for (const char* bad : {"001a2b3c4d5e", " 00:1a:2b:3c:4d:5e", "00:1a:2b:3c:4d:5e ", "00:1a:2b:3c:4d:5e:",
                            "00:1a:2b:3c:4d", "00:1a:2b:3c:4d:5g", "00.1a.2b.3c.4d.5e", "", "0:1a:2b:3c:4d:5e"}) {
        EXPECT_FALSE(AudioDeviceList::isValidMacAddress(bad)) << bad;
    }
}

// What the PulseAudio back end makes of a sink's or source's properties.
TEST(PulseIdentities, ShapesThatTheListParses)
{
    PulseNode usb;
    usb.name = "alsa_input.usb-Tessaline_QM64-00.mono-fallback";
    usb.description = "Tessaline QM64 Mono";
    usb.bus = "usb";
    // The ids go in as upper case and unpadded on purpose. The model uid must come out with
    // lower-case, four-digit values, so "3D71" becomes 3d71 and "64" becomes 0064.
    usb.vendorId = "3D71";
    usb.productId = "64";
    usb.vendorName = "Tessaline";
    usb.productName = "Tessaline QM64";
    usb.sysfsPath = "/devices/pci0000:00/0000:00:14.0/usb1/1-4/1-4.2/1-4.2:1.0/sound/card3";
    usb.input = true;
    PulseIdentity id = identityOf(usb);
    EXPECT_EQ(id.uid, "USBAudio:Tessaline:Tessaline QM64:01420000:0"); // bus 1, ports 4 and 2
    EXPECT_EQ(id.modelUid, "Tessaline QM64:3d71:0064");
    // The product name wins over the description, which would have given "Tessaline QM64 Mono".
    EXPECT_EQ(id.name, "Tessaline QM64");
    EXPECT_EQ(id.transport, kAudioDeviceTransportTypeUSB);
    // Ties the two halves together: model field 3 is 0064, model field 2 is 3d71 and device field
    // 4 is 01420000. A change to the field order in identityOf would break the ids of the input
    // list.
    EXPECT_EQ(AudioDeviceList::parseDeviceId(AudioDevice::DEVICE_TYPE_INPUT, id.uid, id.modelUid), "0064:3d71:01420000");

    // Colons in names never add fields.
    usb.vendorName = "A:B";
    usb.productName = "Mic: Pro";
    // The colon is dropped and the rest of the name kept. Had "A:B" kept its colon, the location
    // would have moved from field 4 to field 5 and the parser would have picked up the product
    // name instead.
    EXPECT_EQ(identityOf(usb).uid, "USBAudio:AB:Mic Pro:01420000:0");

    PulseNode bluetooth;
    bluetooth.name = "bluez_source.00_1A_7D_DA_71_13.handsfree_head_unit";
    bluetooth.bus = "bluetooth";
    bluetooth.deviceString = "00:1A:7D:DA:71:13";
    bluetooth.input = true;
    id = identityOf(bluetooth);
    // The address is written in lower case with dashes, which keeps it a single field. With its
    // own colons the uid would have seven fields and miss the two-field address rule of
    // parseDeviceId.
    EXPECT_EQ(id.uid, "00-1a-7d-da-71-13:input");
    EXPECT_EQ(id.transport, kAudioDeviceTransportTypeBluetooth);
    EXPECT_EQ(AudioDeviceList::parseDeviceId(AudioDevice::DEVICE_TYPE_INPUT, id.uid, id.modelUid), "00-1a-7d-da-71-13");

    PulseNode ours;
    ours.name = "lumiscope_vmic_1";
    ours.description = "Tessaline QM64 Sonara";
    ours.ownUid = "LumiscopeVirtualMic:0064:3d71:14200000:Tessaline QM64:LUMISCOPE";
    ours.ownModelUid = "org.example.vmic";
    ours.ownTransport = "virt";
    id = identityOf(ours);
    // A node that carries its own uid, model uid and transport keeps them as they are. The colons
    // in the uid are not stripped here, unlike those in USB names.
    EXPECT_EQ(id.uid, ours.ownUid);
    EXPECT_EQ(id.modelUid, "org.example.vmic");
    EXPECT_EQ(id.transport, kAudioDeviceTransportTypeVirtual);
    EXPECT_EQ(id.name, "Tessaline QM64 Sonara");

    PulseNode builtIn;
    builtIn.name = "alsa_input.pci-0000_00_1f.3.analog-stereo";
    builtIn.description = "Built-in Audio Analog Stereo";
    builtIn.api = "alsa";
    id = identityOf(builtIn);
    // With no bus and no own uid, the node name itself serves as uid. It holds no colon, so
    // parseDeviceId finds too few fields and returns an empty id, which keeps such a device out of
    // the input list.
    EXPECT_EQ(id.uid, builtIn.name);
    EXPECT_EQ(id.transport, kAudioDeviceTransportTypeBuiltIn);
    EXPECT_EQ(AudioDeviceList::parseDeviceId(AudioDevice::DEVICE_TYPE_INPUT, id.uid, id.modelUid), "");

    // The bus in the top byte, then one nibble per port from the root.
    struct Location {
        const char* sysfs;
        const char* bus;
        UInt32 expected;
    };
    // "2-1" is bus 2, port 1, hence 0x02 then nibble 1. "1-4.2.3" is bus 1, ports 4, 2 and 3,
    // hence 0x01423000. The third case has no sysfs path and takes ports 3 and 1 from the bus
    // path, with bus 0. A path without any USB part gives 0.
    for (const Location& l : {Location{"/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/sound/card1", "", 0x02100000u},
                              Location{"/devices/pci0000:00/0000:00:14.0/usb1/1-4/1-4.2/1-4.2.3/1-4.2.3:1.0", "", 0x01423000u},
                              Location{"", "pci-0000:00:14.0-usb-0:3.1:1.0", 0x00310000u},
                              Location{"/devices/virtual/sound/card9", "", 0u}}) {
        EXPECT_EQ(usbLocationId(l.sysfs, l.bus), l.expected) << l.sysfs << l.bus;
    }
}

TEST_F(FakeDevices, InputListKeepsTheMakersMicrophones)
{
    // The name lacks the maker's, so this one is kept for what its uids say.
    add(device("USBAudio:Tessaline:QM64:14200000:0", "QM64:3d71:0064", "QM64", true, false));
    // Here the vendor field is another one and only the name holds the maker's, in mixed case, so
    // the name is compared without regard to case.
    add(device("USBAudio:Other:Desk Mic:13000000:0", "Desk Mic:1234:5678", "tessaLINE desk", true, false));
    // The maker appears neither in the uids nor in the name, so the list leaves it out although
    // its id would parse.
    add(device("USBAudio:Other:Plain:12000000:0", "Plain:1234:0001", "Plain Mic", true, false));
    add(device("00-1a-7d-da-71-13:input", "BT", "Tessaline BT", true, false, kAudioDeviceTransportTypeBluetooth));
    // The name matches, but the uid has three fields starting with an address and so yields no id.
    // The built-in device below drops out for the same reason, its uid having a single field.
    add(device("00-1a-7d-da-71-14:input:x", "BT", "Tessaline BT 2", true, false, kAudioDeviceTransportTypeBluetooth));
    add(device("BuiltInMicrophoneDevice", "", "Tessaline built in", true, false, kAudioDeviceTransportTypeBuiltIn));
    add(device("USBAudio:Tessaline:Speaker:14300000:0", "Speaker:3d71:0099", "Speaker", false, true));

    AudioDeviceList inputs(AudioDevice::DEVICE_TYPE_INPUT);
    // Fatal on a mismatch, since the loop below reads entries by index. Entries are expected in
    // the order in which the devices were added.
    ASSERT_EQ(inputs.getDeviceCount(), 3u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"0064:3d71:14200000", "QM64"}, {"5678:1234:13000000", "tessaLINE desk"}, {"00-1a-7d-da-71-13", "Tessaline BT"}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(inputs.getDeviceId(i), expected[i].first);
        EXPECT_EQ(inputs.getDeviceName(i), expected[i].second);
        // Looks the entry up by its id string, then two lines further on by the object id of the
        // record found. Both ways must lead to the same device.
        const AudioDevice found = inputs.getDevice(expected[i].first);
        EXPECT_EQ(found.getType(), AudioDevice::DEVICE_TYPE_INPUT);
        EXPECT_EQ(found.getDeviceName(), expected[i].second);
        EXPECT_EQ(inputs.getDevice(found.getId()).getDeviceName(), expected[i].second);
        EXPECT_NE(found.getStreamId(), 0u);
    }
    // Index 3 is the first past the end. That one and the largest possible index must both give an
    // empty string rather than read outside the list.
    EXPECT_EQ(inputs.getDeviceId(3), "");
    EXPECT_EQ(inputs.getDeviceName(3), "");
    EXPECT_EQ(inputs.getDeviceId(~0ull), "");
    // Ids that no entry has, or that are no id at all, find nothing.
    for (const std::string& unknown : {std::string("9999:3d71:1"), std::string(""), std::string("garbage"),
                                       std::string("0064:3d71:14200000:extra"), std::string(300, ':')}) {
        // A failed lookup returns a record of type NONE with object id 0. The string with ":extra"
        // behind a real id shows that ids are compared whole and not by their beginning.
        EXPECT_EQ(inputs.getDevice(unknown).getType(), AudioDevice::DEVICE_TYPE_NONE) << unknown;
        EXPECT_EQ(inputs.getDevice(unknown).getId(), 0u) << unknown;
    }
    EXPECT_EQ(inputs.getDevice(12345u).getType(), AudioDevice::DEVICE_TYPE_NONE);

    // The output-only speaker is in the output list alone, with the output id shape.
    AudioDeviceList outputs(AudioDevice::DEVICE_TYPE_OUTPUT);
    ASSERT_EQ(outputs.getDeviceCount(), 1u);
    EXPECT_EQ(outputs.getDeviceId(0), "USBAudio:Tessaline:Speaker:14300000:0:Speaker:3d71:0099");
    // Goes from id string to object id, back to a record and again to the object id before asking
    // for the streams. The speaker's two channels belong to one stream.
    EXPECT_EQ(outputs.streamCount(outputs.getDevice(0u + outputs.getDevice(outputs.getDeviceId(0)).getId()).getId()), 1u);
}

TEST_F(FakeDevices, DefaultDevices)
{
    // Neither of these uids would give an input id, and neither name holds the maker's. The
    // default lookup must find them all the same, so it isn't limited to what the input list
    // keeps.
    add(device("in-device", "", "In", true, false));
    add(device("out-device", "", "Out", false, true));
    // An output device is present but none has been made the default, so the result is an empty
    // record and not just the first device.
    EXPECT_EQ(AudioDeviceList::getDefaultDevice(AudioDevice::DEVICE_TYPE_OUTPUT).getType(), AudioDevice::DEVICE_TYPE_NONE);
    g_fake->setDefault(true, "in-device");
    g_fake->setDefault(false, "out-device");
    const AudioDevice in = AudioDeviceList::getDefaultDevice(AudioDevice::DEVICE_TYPE_INPUT);
    const AudioDevice out = AudioDeviceList::getDefaultDevice(AudioDevice::DEVICE_TYPE_OUTPUT);
    EXPECT_EQ(in.getType(), AudioDevice::DEVICE_TYPE_INPUT);
    EXPECT_EQ(in.getDeviceUID(), "in-device");
    EXPECT_EQ(out.getType(), AudioDevice::DEVICE_TYPE_OUTPUT);
    EXPECT_EQ(out.getDeviceUID(), "out-device");
}

TEST_F(FakeDevices, DeviceRecordAndItsUnit)
{
    // Empty records read nothing.
    for (const AudioDevice& empty : {AudioDevice(), AudioDevice(AudioDevice::DEVICE_TYPE_INPUT, 0),
                                     AudioDevice(AudioDevice::DEVICE_TYPE_NONE, 77)}) {
        // A missing half is enough to make a record empty: a type with object id 0, or id 77 with
        // type NONE.
        EXPECT_EQ(empty.getDeviceName(), "");
        EXPECT_EQ(empty.getDeviceUID(), "");
        EXPECT_EQ(empty.getModelUID(), "");
        EXPECT_EQ(empty.getStreamId(), 0u);
    }
    BackendDevice mic = device("mic-uid:a:b:c", "model:x:y", "Mic", true, false);
    // Taking away the mute control and the format list sets up the two failing reads further down.
    // The duplex device keeps both, for the successful ones.
    mic.input.hasMute = false;
    mic.input.available.clear();
    add(mic);
    add(device("duplex-uid", "duplex-model", "Duplex", true, true));
    const AudioObjectID micId = idOf("mic-uid:a:b:c");
    const AudioObjectID duplexId = idOf("duplex-uid");
    ASSERT_NE(micId, 0u);

    AudioDevice input(AudioDevice::DEVICE_TYPE_INPUT, micId);
    EXPECT_EQ(input.getDeviceName(), "Mic");
    EXPECT_EQ(input.getDeviceUID(), "mic-uid:a:b:c");
    EXPECT_EQ(input.getModelUID(), "model:x:y");
    EXPECT_NE(input.getStreamId(), 0u);
    EXPECT_TRUE(input.isAlive());

    // Without a unit.
    AudioStreamBasicDescription format{};
    // These calls depend on a unit from openDevice and report 0 or false until there is one.
    EXPECT_EQ(input.getFrameSize(), 0u);
    EXPECT_FALSE(input.getFormat(&format, kAudioUnitScope_Input));
    EXPECT_FALSE(input.start());
    EXPECT_FALSE(input.closeDevice());
    // No mute control, no format list: false, nothing written.
    bool muted = true;
    EXPECT_FALSE(input.getMute(muted));
    EXPECT_TRUE(muted);
    // The odd starting values (true, address 1 and -5) are markers: a failed call that wrote to
    // its arguments anyway would change them.
    AudioStreamRangedDescription* formats = reinterpret_cast<AudioStreamRangedDescription*>(0x1);
    int count = -5;
    EXPECT_FALSE(input.getAvailableStreamFormat(&formats, count));
    EXPECT_EQ(formats, reinterpret_cast<AudioStreamRangedDescription*>(0x1));
    EXPECT_EQ(count, -5);
    // Succeeds although no unit is open, so this format is read from the device, unlike getFormat,
    // which failed above.
    ASSERT_TRUE(input.getStreamFormat(&format));
    EXPECT_EQ(format.mSampleRate, 48000.0);
    EXPECT_EQ(format.mChannelsPerFrame, 1u);

    // An input record's unit takes input on element 1 and gives no output on element 0.
    ASSERT_TRUE(input.openDevice());
    // Starts at 7, which is neither on nor off, so a property call that wrote nothing can't pass
    // as a valid answer.
    UInt32 enabled = 7;
    UInt32 size = sizeof enabled;
    ASSERT_EQ(AudioUnitGetProperty(input.getUnit(), kAudioOutputUnitProperty_EnableIO, kAudioUnitScope_Input, 1, &enabled, &size), noErr);
    EXPECT_EQ(enabled, 1u);
    ASSERT_EQ(AudioUnitGetProperty(input.getUnit(), kAudioOutputUnitProperty_EnableIO, kAudioUnitScope_Output, 0, &enabled, &size), noErr);
    EXPECT_EQ(enabled, 0u);
    ASSERT_TRUE(input.getFormat(&format, kAudioUnitScope_Input)); // the device side of the capture bus
    EXPECT_EQ(format.mChannelsPerFrame, 1u);
    ASSERT_TRUE(input.getFormat(&format, kAudioUnitScope_Output)); // the client side: planar float
    EXPECT_EQ(format.mFormatFlags & (kAudioFormatFlagIsFloat | kAudioFormatFlagIsNonInterleaved),
              kAudioFormatFlagIsFloat | kAudioFormatFlagIsNonInterleaved);
    EXPECT_TRUE(input.setFrameSize(480));
    EXPECT_EQ(input.getFrameSize(), 480u);
    EXPECT_TRUE(input.closeDevice());
    // Closing releases the unit, so a second close has nothing left to act on and returns false.
    EXPECT_FALSE(input.closeDevice());

    // An output record's unit keeps the unit's own settings.
    AudioDevice output(AudioDevice::DEVICE_TYPE_OUTPUT, duplexId);
    ASSERT_TRUE(output.openDevice());
    ASSERT_EQ(AudioUnitGetProperty(output.getUnit(), kAudioOutputUnitProperty_EnableIO, kAudioUnitScope_Input, 1, &enabled, &size), noErr);
    // The device could capture as well, so input being off here comes from the unit's defaults and
    // not from the device lacking an input side.
    EXPECT_EQ(enabled, 0u);
    ASSERT_EQ(AudioUnitGetProperty(output.getUnit(), kAudioOutputUnitProperty_EnableIO, kAudioUnitScope_Output, 0, &enabled, &size), noErr);
    EXPECT_EQ(enabled, 1u);
    EXPECT_TRUE(output.closeDevice());

    // Mute where there is a control, and the format list.
    ASSERT_TRUE(output.setMute(true));
    ASSERT_TRUE(output.getMute(muted));
    EXPECT_TRUE(muted);
    // muted was already true before the first getMute, so only this switch to false proves that
    // the call writes its result.
    ASSERT_TRUE(output.setMute(false));
    ASSERT_TRUE(output.getMute(muted));
    EXPECT_FALSE(muted);
    // On success the call replaces the marker pointer with a new array that belongs to the caller,
    // which is why delete[] follows below.
    ASSERT_TRUE(output.getAvailableStreamFormat(&formats, count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(formats[0].mFormat.mChannelsPerFrame, 2u);
    delete[] formats;

    // A device that went away: not alive, and no unit can be opened on it.
    g_fake->removeDevice("duplex-uid");
    EXPECT_FALSE(output.isAlive());
    EXPECT_FALSE(output.openDevice());
    // A failed open must leave no unit behind. The earlier one was released by closeDevice.
    EXPECT_EQ(output.getUnit(), nullptr);
}

TEST_F(FakeDevices, ObserverReportsOnTheMainThreadAndIgnoresVirtualArrivals)
{
    // Declared outside the inner block because the observer holds its address: it must outlive the
    // observer, and it is read after the observer is gone.
    lumi::test::ObserverReports reports;
    {
        DeviceObserver observer;
        observer.addObserver(&lumi::test::ObserverReports::record, &reports);
        add(device("USBAudio:Tessaline:QM64:14200000:0", "QM64:3d71:0064", "QM64", true, false));
        // Waiting for each report before the next change fixes their order, so the entries can be
        // checked by index afterwards.
        ASSERT_TRUE(lumi::test::waitUntil([&] { return reports.count() >= 1; }));
        add(device("Virt:0064:3d71:14200000:QM64:LUMISCOPE", "org.example.vmic", "QM64 Sonara", true, true,
                   kAudioDeviceTransportTypeVirtual));
        add(device("Speaker:a:b:c", "s:1:2", "Speaker", false, true)); // no input: not a capture device
        // A report that must not come can't be waited for, so time passes instead. If the virtual
        // device or the speaker were reported, the count would end above three.
        lumi::test::settle(300);
        // Only the arrival of a virtual device is kept quiet. Its departure is reported, and is
        // the second of the three reports.
        g_fake->removeDevice("Virt:0064:3d71:14200000:QM64:LUMISCOPE");
        ASSERT_TRUE(lumi::test::waitUntil([&] { return reports.count() >= 2; }));
        g_fake->removeDevice("USBAudio:Tessaline:QM64:14200000:0");
        ASSERT_TRUE(lumi::test::waitUntil([&] { return reports.count() >= 3; }));
        lumi::test::settle(300);
    }
    const std::vector<lumi::test::ObserverReports::Report> seen = reports.all();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].type, voxbridge::DEVICE_OBSERVER_CONNECTED);
    EXPECT_EQ(seen[0].uniqueId, "USBAudio:Tessaline:QM64:14200000:0");
    EXPECT_EQ(seen[0].modelId, "QM64:3d71:0064");
    EXPECT_EQ(seen[0].name, "QM64");
    EXPECT_EQ(seen[1].type, voxbridge::DEVICE_OBSERVER_DISCONNECTED);
    EXPECT_EQ(seen[1].uniqueId, "Virt:0064:3d71:14200000:QM64:LUMISCOPE");
    EXPECT_EQ(seen[2].type, voxbridge::DEVICE_OBSERVER_DISCONNECTED);
    EXPECT_EQ(seen[2].uniqueId, "USBAudio:Tessaline:QM64:14200000:0");
    for (const lumi::test::ObserverReports::Report& r : seen) {
        EXPECT_TRUE(r.onMainThread);
    }
    // Once the observer is gone, arrivals reach nobody.
    add(device("USBAudio:Tessaline:QM65:14300000:0", "QM65:3d71:0065", "QM65", true, false));
    lumi::test::settle(300);
    EXPECT_EQ(reports.count(), 3u);
}

// A capture-device observer hears only of changes after it registered, even when the
// notification thread dispatches an earlier change after the registration (a slow service or
// a starved thread).
TEST_F(FakeDevices, ObserverIsNotToldOfAChangeBeforeItRegistered)
{
    add(device("USBAudio:Tessaline:QM64:14500000:0", "QM64:3d71:0064", "QM64", true, false));
    ASSERT_EQ(coreaudio::captureDevices().size(), 1u); // the layer and its notification thread run
    lumi::test::settle(200);

    // The removal is signalled while the service keeps the notification thread waiting.
    g_fake->holdEnumerations(true);
    g_fake->removeDevice("USBAudio:Tessaline:QM64:14500000:0");
    // Registration must not start until the notification thread is really held in the enumeration.
    // Otherwise the removal might be fully handled first, and the case would not be tested.
    ASSERT_TRUE(lumi::test::waitUntil([] { return g_fake->heldEnumerations() >= 1; }));
    // The registration below waits for the held notification thread (a lock it holds): the
    // release comes a while after the registration has begun. Not observable from here, so
    // real time passes; a registration that began late only makes the case easier.
    std::thread release([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        g_fake->holdEnumerations(false);
    });
    std::mutex mutex;
    std::vector<std::string> seen;
    auto observe = [&](const char* what) {
        // what is copied into the inner lambda because the parameter is gone once observe returns.
        // mutex and seen are captured by reference and stay valid, as both observers are removed
        // before the test ends.
        return [&, what](const coreaudio::CaptureDevice& d) {
            std::lock_guard<std::mutex> lock(mutex);
            seen.push_back(what + d.uniqueID);
        };
    };
    const auto gone = coreaudio::addCaptureDeviceObserver(coreaudio::CaptureDeviceNotification::WasDisconnected,
                                                          observe("-"));
    const auto came = coreaudio::addCaptureDeviceObserver(coreaudio::CaptureDeviceNotification::WasConnected,
                                                          observe("+"));
    release.join();
    // Gives the held removal time to be dispatched now that the hold is lifted. If it reached the
    // new observer, seen would gain an entry starting with "-".
    lumi::test::settle(500);
    // A change after the registration still reaches it, once.
    add(device("USBAudio:Tessaline:QM65:14600000:0", "QM65:3d71:0065", "QM65", true, false));
    ASSERT_TRUE(lumi::test::waitUntil([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return !seen.empty();
    }));
    lumi::test::settle(300);
    // With both observers removed, the comparison below reads seen without taking the mutex.
    coreaudio::removeCaptureDeviceObserver(gone);
    coreaudio::removeCaptureDeviceObserver(came);
    EXPECT_EQ(seen, std::vector<std::string>{"+USBAudio:Tessaline:QM65:14600000:0"});
}

// The unit's I/O on the fake service: planar client blocks in, interleaved device blocks out,
// and the alive and format listeners.
namespace {

// Context shared by the capture and render callbacks. The counters and the flag are atomic because
// the test polls them while the units are running. unit is a plain pointer, so it has to be set
// before the input starts.
struct IoProbe {
    AudioUnit unit = nullptr;
    std::atomic<int> captured{0};
    std::atomic<bool> channelsRight{true};
    std::atomic<int> rendered{0};
};

// The callback gets no samples handed to it: it fetches the block from probe->unit through
// renderStereo. The generator's ramp starts afresh in each block, so frame 3 must read 3.0 on the
// left and -3.0 on the right. A failed fetch clears the flag and isn't counted as a block.
OSStatus captureCallback(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* stamp, UInt32 bus,
                         UInt32 frames, AudioBufferList*)
{
    auto* probe = static_cast<IoProbe*>(refCon);
    std::vector<float> left, right;
    if (!lumi::test::renderStereo(probe->unit, flags, stamp, bus, frames, left, right)) {
        probe->channelsRight = false;
        return noErr;
    }
    for (UInt32 i = 0; i < frames; ++i) {
        if (left[i] != float(i) || right[i] != -float(i)) {
            probe->channelsRight = false;
        }
    }
    ++probe->captured;
    return noErr;
}

// Fills one buffer per channel and refuses any other layout with an error. The two values differ,
// so swapped channels would show, and both are exact in binary, so the collector can compare with
// equality.
OSStatus renderCallback(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                        AudioBufferList* data)
{
    if (data->mNumberBuffers != 2) {
        return -1;
    }
    for (UInt32 i = 0; i < frames; ++i) {
        static_cast<float*>(data->mBuffers[0].mData)[i] = 0.25f;
        static_cast<float*>(data->mBuffers[1].mData)[i] = -0.5f;
    }
    ++static_cast<IoProbe*>(refCon)->rendered;
    return noErr;
}

// The listeners are registered with a null context, so their counts live at namespace scope.
// Nothing resets them: they count from the start of the process.
std::atomic<int> g_aliveCalls{0};
std::atomic<int> g_formatCalls{0};
OSStatus countAlive(AudioObjectID, UInt32, const AudioObjectPropertyAddress*, void*)
{
    ++g_aliveCalls;
    return noErr;
}
OSStatus countFormat(AudioObjectID, UInt32 n, const AudioObjectPropertyAddress* a, void*)
{
    // Counts only a notification that carries exactly one address with the physical format
    // selector, so other property changes don't disturb the exact count checked at the end.
    if (n == 1 && a[0].mSelector == kAudioStreamPropertyPhysicalFormat) {
        ++g_formatCalls;
    }
    return noErr;
}

} // namespace

TEST_F(FakeDevices, UnitsMoveBlocksBothWays)
{
    BackendDevice duplex = device("io-uid", "io-model", "IO", true, true);
    // device() gives a mono input, but the generator writes two samples per frame, so the input
    // side has to be stereo.
    duplex.input = FakeAudioBackend::side(48000, 2);
    add(duplex);
    const AudioObjectID id = idOf("io-uid");
    std::atomic<bool> layoutRight{true};
    std::atomic<int> collected{0};
    // Writes the device side interleaved: frame 3 goes to block[6] as 3.0 and block[7] as -3.0.
    // captureCallback then expects the same values split into two planes.
    g_fake->setGenerator([](const std::string&, float* block, UInt32 frames, UInt32 channels) {
        for (UInt32 i = 0; i < frames; ++i) {
            block[i * channels] = float(i);
            block[i * channels + 1] = -float(i);
        }
    });
    // Sees what renderCallback wrote after it has been interleaved: even positions hold the left
    // value 0.25, odd ones the right value -0.5.
    g_fake->setCollector([&](const std::string&, const float* block, UInt32 frames, UInt32 channels) {
        for (UInt32 i = 0; i < frames * channels; ++i) {
            if (block[i] != (i % 2 == 0 ? 0.25f : -0.5f)) {
                layoutRight = false;
            }
        }
        ++collected;
    });

    IoProbe probe;
    AudioDevice input(AudioDevice::DEVICE_TYPE_INPUT, id);
    AudioDevice output(AudioDevice::DEVICE_TYPE_OUTPUT, id);
    ASSERT_TRUE(input.openDevice());
    ASSERT_TRUE(output.openDevice());
    // The unit exists only after openDevice, and the capture callback needs it from its first
    // call, so this goes between opening and starting.
    probe.unit = input.getUnit();
    ASSERT_TRUE(input.setFrameSize(480));
    ASSERT_TRUE(output.setFrameSize(480));
    ASSERT_TRUE(input.setRenderCallback(&captureCallback, &probe));
    ASSERT_TRUE(output.setRenderCallback(&renderCallback, &probe));
    ASSERT_TRUE(input.addListener(&countAlive, nullptr));
    ASSERT_TRUE(input.addStreamFormatListener(&countFormat, nullptr));
    ASSERT_TRUE(output.start());
    ASSERT_TRUE(input.start());
    // Both flags start out true and would pass with no I/O at all. Waiting for five blocks in each
    // direction makes the checks below mean something.
    ASSERT_TRUE(lumi::test::waitUntil([&] { return probe.captured >= 5 && collected >= 5; }));
    EXPECT_TRUE(probe.channelsRight);
    EXPECT_TRUE(layoutRight);

    // A new physical format reaches the format listener once.
    AudioStreamBasicDescription format = makeLinearPcm(44100, 2, 16, false, false);
    // 44100 differs from the 48000 the device began with, so this is a real change while the unit
    // is running.
    ASSERT_TRUE(input.setStreamFormat(&format));
    ASSERT_TRUE(lumi::test::waitUntil([] { return g_formatCalls >= 1; }));
    AudioStreamBasicDescription now{};
    ASSERT_TRUE(input.getStreamFormat(&now));
    EXPECT_EQ(now.mSampleRate, 44100.0);

    EXPECT_TRUE(input.stop());
    EXPECT_TRUE(output.stop());
    // Taken after both stops. The count must be the same after a pause, which shows that stop ends
    // the callbacks.
    const int after = probe.captured;
    lumi::test::settle(100);
    EXPECT_EQ(probe.captured, after); // nothing once stopped

    // The device leaving reaches the alive listener.
    g_fake->removeDevice("io-uid");
    ASSERT_TRUE(lumi::test::waitUntil([] { return g_aliveCalls >= 1; }));
    // Listeners are taken off with the same function and context they were added with, and this
    // has to succeed even though the device has already gone.
    EXPECT_TRUE(input.removeListener(&countAlive, nullptr));
    EXPECT_TRUE(input.removeStreamFormatListener(&countFormat, nullptr));
    EXPECT_TRUE(input.closeDevice());
    EXPECT_TRUE(output.closeDevice());
    // Checked this late so that a second format notification, including one set off by stopping or
    // by the removal, would be noticed.
    EXPECT_EQ(g_formatCalls, 1);
    // The collector refers to local variables of this test while the fake service lives on, so it
    // must be dropped before they go out of scope.
    g_fake->setGenerator(nullptr);
    g_fake->setCollector(nullptr);
}

int main(int argc, char** argv)
{
    // Created on the main thread ahead of the tests and alive until they finish, because the
    // observer delivers its reports on that thread.
    QCoreApplication app(argc, argv);
    g_fake = std::make_shared<FakeAudioBackend>();
    // Has to come before RUN_ALL_TESTS, so that the layer works on the fake service from the first
    // device call on.
    coreaudio::installAudioBackend(g_fake);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
