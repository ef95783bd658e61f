/*
 * Reads and changes settings of three HDMI capture devices through numbered blocks, each addressed
 * by a unit, a control number and a fixed length. Status and version queries read a whole block
 * into a zeroed local buffer and pick fields out by offset; switches go through the shared
 * helpers, driven by a block descriptor. A failed block read ends the method with false before any
 * result is written. The KT42 alone keeps its version texts between calls, so its close() has to
 * drop them.
 */
#include "VexaGstKT4xDeviceController.h"

#include "VexaGstLog.h"

namespace {
constexpr int kUnitKT40 = 4;
constexpr int kUnitKT42 = 3;
constexpr int kStatus = 10;
constexpr int kControl = 11;
constexpr int kVersion = 12;
constexpr int kKT40StatusLength = 4;
constexpr int kKT40ControlLength = 13;
constexpr int kKT40VersionLength = 26;
constexpr int kKT42StatusLength = 8;
constexpr int kKT42ControlLength = 20;
constexpr int kKT42VersionLength = 28;
const char kKT42Tag[] = "KT42DeviceCtrl";

// Getter and setter of a switch share one descriptor, so they agree on the unit, the block length
// and the log tag.
const VexaExtensionBlock kKT40ControlBlock{kUnitKT40, kControl, kKT40ControlLength, "KT40DeviceCtrl"};
const VexaExtensionBlock kKT42ControlBlock{kUnitKT42, kControl, kKT42ControlLength, kKT42Tag};

// The pointer from constData() at the call sites stays valid only until the end of the full
// expression, which is long enough for the call it is passed to; do not store it. With true and
// "HDCP handshake mode." the text is "Failed to enable HDCP handshake mode."
QByteArray switchFailure(bool enabled, const char* what)
{
    return QByteArray("Failed to ") + (enabled ? "enable " : "disable ") + what;
}
} // namespace

// Pure virtual in the header, yet it needs this body because the destructors of the derived
// records call it.
VexaGstKT4SStates::~VexaGstKT4SStates() = default;
VexaGstKT40States::~VexaGstKT40States() = default;
VexaGstKT41States::~VexaGstKT41States() = default;
VexaGstKT42States::~VexaGstKT42States() = default;

bool VexaGstKT4SDeviceController::getFirmwareVersion(QString& version)
{
    unsigned char block[kKT40VersionLength] = {};
    if (!readBlock(kUnitKT40, kVersion, block, sizeof(block))) {
        return false;
    }
    // Offset 22 leaves four bytes of the 26-byte block, so versionText must not read beyond four.
    firmwareVersion = versionText(block + 22);
    version = firmwareVersion;
    return true;
}

// --- KT40 ----------------------------------------------------------------------------------------

bool VexaGstKT40DeviceController::getHdcpMode(bool& enabled)
{
    return queryBlockFlag(kKT40ControlBlock, 9, enabled, nullptr);
}

bool VexaGstKT40DeviceController::setHdcpMode(bool enabled)
{
    // Position 9 is also the one getHdcpMode queries, so both methods work on the same field.
    return changeBlockField(kKT40ControlBlock, 0, 16, 9, enabled ? 1 : 0, true, nullptr, nullptr);
}

bool VexaGstKT40DeviceController::getDeviceStates(VexaGstKT40States& states)
{
    unsigned char status[kKT40StatusLength] = {};
    if (!readBlock(kUnitKT40, kStatus, status, sizeof(status))) {
        VEXA_LOG("KT40DeviceCtrl", LOG_LEVEL_ERROR, "failed to query device states");
        return false;
    }
    // The result of parseVideoInput is not passed on: true from this method means that the status
    // block was read, not that an input is present.
    parseVideoInput(status, &states);
    return true;
}

// --- KT41 ----------------------------------------------------------------------------------------

bool VexaGstKT41DeviceController::getDeviceStates(VexaGstKT41States& states)
{
    unsigned char status[kKT40StatusLength] = {};
    if (!readBlock(kUnitKT40, kStatus, status, sizeof(status))) {
        VEXA_LOG("KT41DeviceCtrl", LOG_LEVEL_ERROR, "failed to query device states");
        return false;
    }
    parseVideoInput(status, &states);
    return true;
}

// --- KT42 ----------------------------------------------------------------------------------------

VexaGstKT42DeviceController::~VexaGstKT42DeviceController()
{
    VexaGstKT42DeviceController::close();
}

void VexaGstKT42DeviceController::close()
{
    VexaGstKT4SDeviceController::close();
    // getVersion trusts its cache only when both texts are filled, so emptying this one is enough
    // to force a new request after a reconnect.
    moduleVersion.clear();
}

bool VexaGstKT42DeviceController::getDeviceStates(VexaGstKT42States& states)
{
    unsigned char status[kKT42StatusLength] = {};
    if (!readBlock(kUnitKT42, kStatus, status, sizeof(status))) {
        VEXA_LOG(kKT42Tag, LOG_LEVEL_ERROR, "Failed to query device states.");
        return false;
    }
    // Bit 6 is taken before the signal is parsed, so the flag is up to date even when there is no
    // usable input: 0x41 gives true, 0x01 gives false.
    states.running = (status[1] & 0x40) != 0;
    // A refusal by parseVideoInput still counts as a successful query; bytes 4 to 6 are then not
    // looked at.
    if (!parseVideoInput(status, &states)) {
        return true;
    }
    // The device reports bits per channel, the record an index: 10 becomes 1. An unlisted depth
    // fails the query after running has already been updated.
    switch (status[4]) {
    case 8: states.colorDepth = 0; break;
    case 10: states.colorDepth = 1; break;
    case 12: states.colorDepth = 2; break;
    default: VEXA_LOG(kKT42Tag, LOG_LEVEL_ERROR, "Unknown color depth"); return false;
    }
    if (status[5] > 1) {
        VEXA_LOG(kKT42Tag, LOG_LEVEL_ERROR, "Unknown dynamic range");
        return false;
    }
    states.dynamicRange = status[5];
    states.hdcpContent = status[6] == 1;
    return true;
}

bool VexaGstKT42DeviceController::getVersion()
{
    // Both texts come from the same block, so one read fills both, whichever of the two getters
    // asks first.
    if (!firmwareVersion.isEmpty() && !moduleVersion.isEmpty()) {
        return true;
    }
    unsigned char block[kKT42VersionLength] = {};
    if (!readBlock(kUnitKT42, kVersion, block, sizeof(block))) {
        VEXA_LOG(kKT42Tag, LOG_LEVEL_ERROR, "Failed to query version.");
        return false;
    }
    firmwareVersion = versionText(block + 22);
    moduleVersion = versionText(block + 14);
    return true;
}

bool VexaGstKT42DeviceController::getFirmwareVersion(QString& version)
{
    if (!getVersion()) {
        VEXA_LOG(kKT42Tag, LOG_LEVEL_ERROR, "Failed to get version");
        return false;
    }
    version = firmwareVersion;
    return true;
}

bool VexaGstKT42DeviceController::getModuleVersion1(QString& version)
{
    if (!getVersion()) {
        VEXA_LOG(kKT42Tag, LOG_LEVEL_ERROR, "Failed to get ITE 932x version");
        return false;
    }
    version = moduleVersion;
    return true;
}

bool VexaGstKT42DeviceController::getHdcpMode(bool& enabled)
{
    return queryBlockFlag(kKT42ControlBlock, 9, enabled, "Failed to query HDCP handshake mode.");
}

bool VexaGstKT42DeviceController::getHdrToSdrHwConvertionMode(bool& enabled)
{
    return queryBlockFlag(kKT42ControlBlock, 17, enabled, "Failed to query HDR to SDR hw convertion mode.");
}

bool VexaGstKT42DeviceController::getLed(LED& led)
{
    unsigned char value = 0;
    if (!queryBlockByte(kKT42ControlBlock, 1, value, "Failed to query LED.")) {
        return false;
    }
    // The value is a single byte, so the result stays within 0 to 255, the range that setLed
    // accepts.
    led = static_cast<LED>(value);
    return true;
}

bool VexaGstKT42DeviceController::setHdcpMode(bool enabled)
{
    return changeBlockField(kKT42ControlBlock, 0, 16, 9, enabled ? 1 : 0, true, "Failed to query HDCP handshake mode.",
                            switchFailure(enabled, "HDCP handshake mode.").constData());
}

bool VexaGstKT42DeviceController::setHdrToSdrHwConvertionMode(bool enabled)
{
    return changeBlockField(kKT42ControlBlock, 15, 2, 17, enabled ? 1 : 0, true,
                            "Failed to query HDR to SDR hardware conversion mode.",
                            switchFailure(enabled, "HDR to SDR hardware conversion mode.").constData());
}

bool VexaGstKT42DeviceController::setLed(LED led)
{
    // One byte on the device: a mode that does not fit is refused, not cut.
    if (led < 0 || led > 255) {
        VEXA_LOG(kKT42Tag, LOG_LEVEL_ERROR, "invalid LED mode %d", static_cast<int>(led));
        return false;
    }
    return changeBlockField(kKT42ControlBlock, 0, 1, 1, static_cast<unsigned char>(led), false, "Failed to query LED.",
                            "Failed to set LED.");
}

bool VexaGstKT42DeviceController::getColorRange(COLOR_RANGE_FORMULA& range)
{
    return queryColorRange(kUnitKT42, range, kKT42Tag, "Failed to query color range.");
}

bool VexaGstKT42DeviceController::setColorRange(COLOR_RANGE_FORMULA range)
{
    return changeColorRange(kUnitKT42, range, kKT42Tag, "Failed to query color range.", "Failed to set color range.");
}
