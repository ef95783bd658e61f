/*
 * Turns the properties of a PulseAudio node into a stable device identity. identityOf() tries the
 * most specific source first: an identity stated by the node itself, then USB, then Bluetooth, and
 * last the node's name. The USB case relies on usbLocationId(), which reads the port chain from
 * the sysfs path or else the bus path and packs it into one number. Nothing here keeps state
 * between calls, so nodes that report the same properties get the same identity, which is how a
 * sink and a source come together as one device.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <regex>

#include "PulseBackend.h"

namespace coreaudio {

namespace {

std::string withoutColons(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), ':'), text.end());
    return text;
}

// Four lower-case hexadecimal digits, or "" when the text is not a 16-bit hex number.
std::string hex4(const std::string& text)
{
    // "0x46d" gives "046d", while "12345" gives an empty string because it has more than four
    // digits.
    std::string digits = text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits = digits.substr(2);
    }
    if (digits.empty() || digits.size() > 4
        || !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isxdigit(c); })) {
        return {};
    }
    std::string result(4 - digits.size(), '0');
    for (char c : digits) {
        result.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return result;
}

UInt32 fourCharacters(const std::string& text)
{
    if (text.size() != 4) {
        return kAudioDeviceTransportTypeVirtual;
    }
    // The first character lands in the top byte, so "blue" gives 0x626c7565. The cast to uint8_t
    // keeps characters above 127 from spreading their sign bit.
    return UInt32(uint8_t(text[0])) << 24 | UInt32(uint8_t(text[1])) << 16 | UInt32(uint8_t(text[2])) << 8
           | UInt32(uint8_t(text[3]));
}

UInt32 locationFromPorts(unsigned bus, const std::string& ports)
{
    UInt32 location = (bus & 0xFFu) << 24;
    // Bits 20 down to 0 hold six ports. Bus 2 with ports "1.3.4" gives 0x02134000; deeper ports
    // are left out.
    int shift = 20;
    size_t start = 0;
    while (start <= ports.size() && shift >= 0) {
        const size_t dot = ports.find('.', start);
        const std::string port = ports.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (port.empty() || !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); })) {
            return 0;
        }
        location |= (UInt32(std::stoul(port)) & 0xFu) << shift;
        shift -= 4;
        if (dot == std::string::npos) {
            break;
        }
        start = dot + 1;
    }
    return location;
}

} // namespace

UInt32 usbLocationId(const std::string& sysfsPath, const std::string& busPath)
{
    // The deepest "<bus>-<port>[.<port>…]" element of the sysfs path names the device.
    static const std::regex element("^([0-9]+)-([0-9]+(\\.[0-9]+)*)$");
    UInt32 found = 0;
    size_t start = 0;
    while (start < sysfsPath.size()) {
        size_t slash = sysfsPath.find('/', start);
        if (slash == std::string::npos) {
            slash = sysfsPath.size();
        }
        const std::string part = sysfsPath.substr(start, slash - start);
        std::smatch match;
        if (std::regex_match(part, match, element)) {
            // Each match replaces the one before, so a device behind a hub wins over the hub.
            // Interface elements such as "1-4:1.0" do not match because of the colon.
            found = locationFromPorts(static_cast<unsigned>(std::stoul(match[1].str())), match[2].str());
        }
        start = slash + 1;
    }
    if (found) {
        return found;
    }
    static const std::regex usb("usb-[0-9]+:([0-9]+(\\.[0-9]+)*)");
    std::smatch match;
    if (std::regex_search(busPath, match, usb)) {
        // The bus number is not taken from this form, so the top byte stays 0: "usb-0:4.2:1.0"
        // gives 0x00420000.
        return locationFromPorts(0, match[1].str());
    }
    return 0;
}

PulseIdentity identityOf(const PulseNode& node)
{
    PulseIdentity id;
    id.name = node.description.empty() ? node.name : node.description;
    if (!node.ownUid.empty()) {
        id.uid = node.ownUid;
        id.modelUid = node.ownModelUid;
        id.transport = fourCharacters(node.ownTransport);
        return id;
    }
    if (node.bus == "usb") {
        const std::string vendor = hex4(node.vendorId);
        const std::string product = hex4(node.productId);
        // Without two valid ids no model uid can be formed, and the node falls through to the
        // name-based identity at the end.
        if (!vendor.empty() && !product.empty()) {
            const std::string productName = withoutColons(node.productName.empty() ? id.name : node.productName);
            char location[16];
            std::snprintf(location, sizeof location, "%08x", usbLocationId(node.sysfsPath, node.busPath));
            id.uid = "USBAudio:" + withoutColons(node.vendorName) + ":" + productName + ":" + location + ":0";
            id.modelUid = productName + ":" + vendor + ":" + product;
            id.name = node.productName.empty() ? id.name : node.productName;
            id.transport = kAudioDeviceTransportTypeUSB;
            return id;
        }
    }
    if (node.bus == "bluetooth" && !node.deviceString.empty()) {
        std::string address = node.deviceString;
        std::replace(address.begin(), address.end(), ':', '-');
        std::transform(address.begin(), address.end(), address.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // The side is part of the uid, so the input and output of one headset are separate
        // devices.
        id.uid = address + (node.input ? ":input" : ":output");
        id.modelUid = withoutColons(node.productName);
        id.transport = kAudioDeviceTransportTypeBluetooth;
        return id;
    }
    id.uid = node.name;
    id.modelUid = withoutColons(node.productName);
    id.transport = node.api == "alsa" ? kAudioDeviceTransportTypeBuiltIn : kAudioDeviceTransportTypeVirtual;
    return id;
}

} // namespace coreaudio
