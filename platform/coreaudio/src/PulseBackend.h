// The PulseAudio back end of the audio layer (PipeWire serves the same API), and the one
// place where PulseAudio's sinks and sources get the identities of the layer's devices.
#pragma once

#include <memory>
#include <string>

#include "coreaudio/AudioBackend.h"

namespace coreaudio {

std::shared_ptr<AudioBackend> makePulseBackend();

// What a PulseAudio node (sink or source) says about the device it belongs to.
struct PulseNode {
    std::string name;        // the node's own name
    std::string description; // device.description
    std::string bus;         // device.bus
    std::string vendorId;    // device.vendor.id
    std::string productId;   // device.product.id
    std::string vendorName;  // device.vendor.name
    std::string productName; // device.product.name
    std::string sysfsPath;   // sysfs.path
    std::string busPath;     // device.bus_path
    std::string deviceString; // device.string (a Bluetooth address)
    std::string api;          // device.api
    std::string ownUid;       // lumiscope.device.uid (devices of our virtual driver)
    std::string ownModelUid;  // lumiscope.model.uid
    std::string ownTransport; // lumiscope.transport (four characters)
    bool input = false;
};

struct PulseIdentity {
    std::string uid;
    std::string modelUid;
    std::string name;
    UInt32 transport = kAudioDeviceTransportTypeUnknown;
};

// The identity of the device a node belongs to, in the shapes the voice engine parses:
//  - our virtual driver's devices: the uid, model uid and transport it gave them;
//  - USB: uid "USBAudio:<maker>:<product>:<location id, 8 hex>:0", model uid
//    "<product>:<vendor id>:<product id>" (4 hex each), transport 'usb ';
//  - Bluetooth: uid "<address with dashes>:input" or ":output", transport 'blue';
//  - anything else: the node's name as uid (monitors: their sink's), built-in when ALSA
//    drives it, virtual otherwise.
// Colons in names are dropped so that they never add fields.
PulseIdentity identityOf(const PulseNode& node);
// The USB location id from a sysfs path ("…/usb1/1-4/1-4.2/…" gives 0x01420000: the bus in
// the top byte, then a nibble per port) or, failing
// that, a bus path ("…-usb-0:4.2:1.0"); 0 when neither says.
UInt32 usbLocationId(const std::string& sysfsPath, const std::string& busPath);

} // namespace coreaudio
