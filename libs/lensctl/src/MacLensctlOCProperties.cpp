// Property operations of the device back end: extension-unit properties by UVC requests,
// standard camera controls, and the HID command channel (a 512-byte output report
// 08 <command> <selector> <payload...>, answered by an input report).
#include "MacLensctlOC.h"

#include "LensctlCommon.h"

#include <algorithm>
#include <cstring>

namespace lensctl {
namespace {

using Lock = std::lock_guard<std::mutex>;

// The three bytes taken off are the report id, the command and the selector, which sendHidCommand
// writes before the payload.
constexpr int kPayloadMax = kHidReportSize - 3;  // 509
// One leading byte and 64 bytes of data. The leading byte is 0 when getUACHidProperty asks for a
// value and 1 when setUACHidProperty writes one.
constexpr int kAudioPayloadSize = 65;
constexpr uint8_t kCommandExtension = 0x10;
constexpr uint8_t kCommandAudio = 0x11;
constexpr uint8_t kReplyReportId = 9;

// How to ask the camera for a control's limits: the selector, the size of the value in bytes, and
// whether the request goes to the processing unit or to unit 1.
struct RangeRow {
    int selector;
    int length;
    bool processingUnit;
};
// Indexed by the same control numbers as kStandardControls, so the rows must keep that order.
// There are 13 rows for controls 0 to 12; control 13 has none, which is why getPropertyRange stops
// at 12.
const RangeRow kRangeTable[] = {
    {1, 2, true}, {2, 1, true}, {8, 2, true}, {3, 2, true}, {1, 4, true}, {10, 4, true}, {11, 4, true},
    {14, 4, false}, {15, 4, false}, {11, 4, false}, {6, 2, false}, {8, 1, false}, {3, 4, false},
};

// Standard control numbers 0 to 13 in the camera's control table.
const CameraControl kStandardControls[] = {
    kContrast, kBrightness, kSharpness, kSaturation, kBacklightCompensation, kWhiteBalance,
    kAutoWhiteBalance, kPan, kTilt, kZoom, kAbsoluteFocus, kAutoFocus, kExposure, kPowerLineFrequency,
};

}  // namespace

// Matches any part of the model code without regard to case, so "Zepho" finds the model "Zepho9".
// The mutex must be held, since model can change with the device.
bool MacLensctlOC::modelContains(const char* text) const
{
    return model.contains(QLatin1String(text), Qt::CaseInsensitive);
}

// The offset between the unit numbers of the two groups of models. An unknown or empty model falls
// into the group with base 1.
int MacLensctlOC::unitBase() const
{
    return (modelContains("RV12") || modelContains("QM64") || modelContains("QM65")) ? 0 : 1;
}

// Sends a full 512-byte report whatever the payload length; the unused bytes are zero. Returns
// false before sending when there is no HID device, when the payload exceeds 509 bytes, or when
// bytes are announced without a pointer. An empty payload may come with a null pointer.
bool MacLensctlOC::sendHidCommand(uint8_t command, uint16_t selector, const unsigned char* payload,
                                  uint32_t length)
{
    if (!hidDevice || length > uint32_t(kPayloadMax) || (length > 0 && !payload))
        return false;
    uint8_t report[kHidReportSize] = {};
    report[0] = 0x08;
    report[1] = command;
    // Only the low byte of the selector is sent: 0x0102 goes out as 0x02.
    report[2] = uint8_t(selector & 0xff);
    if (length > 0)
        std::memcpy(report + 3, payload, length);
    return hidDevice->setReport(report, kHidReportSize);
}

// Reads one input report (512 bytes) into `reply`; 1 when a report came, 0 otherwise,
// -1 without a HID device.
int MacLensctlOC::readHidReply(uint8_t* reply)
{
    // Cleared before the device is checked, so the caller never sees old bytes, even when no
    // report comes. The buffer must hold the full 512 bytes.
    std::memset(reply, 0, kHidReportSize);
    if (!hidDevice)
        return -1;
    return hidDevice->getReport(reply, kHidReportSize) ? 1 : 0;
}

// Reads the reply report of an extension report command; false, logged with the caller's
// name, when none came or it is not a reply report.
bool MacLensctlOC::readExReply(uint8_t* reply, const char* caller)
{
    // Covers both the missing report (0) and the missing device (-1).
    if (readHidReply(reply) <= 0) {
        logDebug("%s read failed", caller);
        return false;
    }
    if (reply[0] != kReplyReportId) {
        logDebug("%s unknown report id", caller);
        return false;
    }
    return true;
}

// The unit a UVC get or set of length bytes goes to (units 1 to 6 are numbered from the
// device's unit base, any other goes to the base); -1 when the transfer cannot go over UVC: a
// Zepho model, no ready camera, more than 0xffff bytes, or bytes without a buffer.
int MacLensctlOC::uvcTransferUnit(int unit, const unsigned char* buffer, uint32_t length) const
{
    if (modelContains("Zepho") || !deviceReady_ || !camera)
        return -1;
    // The length field of a USB control request has 16 bits, so a larger count could not be
    // expressed.
    if (length > 0xffff || (length > 0 && !buffer))
        return -1;
    // With base 1, units 1 and 5 become 5 and 9, unit 6 becomes 7 and any other becomes 1. With
    // base 0 the same units become 4, 8, 6 and 0.
    const int base = unitBase();
    if (unit >= 1 && unit <= 5)
        return 3 + unit + base;
    if (unit == 6)
        return 6 + base;
    return base;
}

int MacLensctlOC::getExProperty(uint16_t selector, unsigned char* buffer, uint32_t length, int unit)
{
    Lock lock(mutex_);
    // In protocol mode, selectors up to 6 of unit 1 go over HID for a Zepho, and selector 3 does
    // so for every model. Other requests go over UVC, which uvcTransferUnit refuses for a Zepho.
    // The locked variant is called because this method already holds the mutex.
    if (protocolMode && selector <= 6 && unit == 1 && (modelContains("Zepho") || selector == 3))
        return getHidPropertyLocked(selector, buffer, length, false);
    const int unitId = uvcTransferUnit(unit, buffer, length);
    if (unitId < 0)
        return -1;
    return camera->getStructDataFor(kUvcGetCur, int(length), selector, unitId, buffer) ? 0 : -1;
}

int MacLensctlOC::setExProperty(uint16_t selector, unsigned char* buffer, uint32_t length, int unit)
{
    Lock lock(mutex_);
    // This condition must stay the same as in getExProperty, or a value would be written over one
    // channel and read back over the other. The limits differ by channel: 509 bytes over HID,
    // 0xffff over UVC.
    if (protocolMode && selector <= 6 && unit == 1 && (modelContains("Zepho") || selector == 3)) {
        if (!deviceReady_)
            return -1;
        if (sendHidCommand(kCommandExtension, selector, buffer, length))
            return 0;
        logDebug("hidWrite:hid_write() failed");
        return -1;
    }
    const int unitId = uvcTransferUnit(unit, buffer, length);
    if (unitId < 0)
        return -1;
    return camera->setStructData(buffer, int(length), selector, unitId) ? 0 : -1;
}

int MacLensctlOC::getHidProperty(uint16_t selector, unsigned char* buffer, uint32_t length, bool audio)
{
    Lock lock(mutex_);
    return getHidPropertyLocked(selector, buffer, length, audio);
}

// Only reads a report; a command that should cause one has to be sent before, as getUACHidProperty
// does. Copies at most 509 bytes from behind the three header bytes. A null buffer is accepted and
// the reply then discarded. The mutex must be held and stays held through all the waits.
int MacLensctlOC::getHidPropertyLocked(uint16_t selector, unsigned char* buffer, uint32_t length, bool audio)
{
    if (!deviceReady_)
        return -1;
    // The loop below gives up once the budget is 40 or less, so these numbers are not plain retry
    // counts. 50 allows 11 further reads, at budgets 50 down to 40; 30 allows a single one; 0
    // allows none.
    int budget = (selector == 1 && !audio) ? 0 : (selector == 5 ? 30 : 50);
    uint8_t reply[kHidReportSize];
    const size_t copy = std::min<size_t>(length, kPayloadMax);
    int got = readHidReply(reply);
    if (got < 0) {
        logDebug("Hid nil error");
        return -1;
    }
    if (got > 0) {
        if (buffer)
            std::memcpy(buffer, reply + 3, copy);
        return 0;
    }
    logDebug("!doesGetReportOK(1),ctrlSelectorHid = %d, uacCmd = %d, retry = %d", selector, int(audio), budget);
    // No reply is a failure, also where no retry is made.
    if (selector == 3 && !audio)
        return -1;
    if (budget == 0) {
        if (buffer)
            std::memset(buffer, 0, copy);
        return -1;
    }
    // The first retry follows at once and each later one waits 100 ms longer. With a budget of 50
    // the waits run from 0 to 1000 ms and add up to 5.5 seconds, not counting the reads.
    int waitMs = 0;
    for (;;) {
        logDebug("get report error! reTry=%d", budget);
        sleepMs(waitMs);
        got = readHidReply(reply);
        if (got > 0) {
            if (buffer)
                std::memcpy(buffer, reply + 3, copy);
            return 0;
        }
        logDebug("!doesGetReportOK(2) ctrlSelectorHid = %d", selector);
        if (budget <= 40) {
            logDebug("Cannot get Hid Value");
            return -1;
        }
        --budget;
        waitMs += 100;
    }
}

int MacLensctlOC::setHidProperty(uint16_t selector, const unsigned char* data, uint32_t length, bool flag)
{
    Lock lock(mutex_);
    if (!deviceReady_)
        return -1;
    // The flag becomes the lowest bit of the command byte: 0x10 without it, 0x11 with it.
    if (sendHidCommand(uint8_t(kCommandExtension | (flag ? 1 : 0)), selector, data, length))
        return 0;
    logDebug("hidWrite:hid_write() failed");
    return -1;
}

// Sends a report the caller has built completely, report id included, and is limited to the QM64
// and QM65 models. At most 512 bytes are accepted.
int MacLensctlOC::setExHidProperty(const unsigned char* bytes, uint32_t length)
{
    Lock lock(mutex_);
    if (!modelContains("QM64") && !modelContains("QM65"))
        return -1;
    if (!hidDevice || !bytes || length == 0 || length > uint32_t(kHidReportSize)
        || !hidDevice->setReport(bytes, long(length))) {
        logDebug("setExHidProperty write failed");
        return -1;
    }
    // The command went out; the reply is only reported. A camera whose HID interface takes
    // the command but never answers must not look like one that refused it: the caller would
    // repeat the command (and its waits) for nothing.
    uint8_t reply[16] = {};
    if (!hidDevice->getReport(reply, sizeof reply))
        logDebug("setExHidProperty read failed");
    else if (reply[0] != kReplyReportId)
        logDebug("setExHidProperty unknown report id");
    else if (reply[1] >= 10)
        logDebug("setExHidProperty status out of range");
    return 0;
}

// Sends a complete report and checks the answer. With a nonzero ackKind the result is 0 or -1.
// With ackKind 0 the result is a byte from the device, 0 to 255, so a positive value is not a
// failure of the call.
int MacLensctlOC::setExHidReport(const unsigned char* bytes, uint32_t length, int ackKind)
{
    Lock lock(mutex_);
    if (!hidDevice || !bytes || length == 0 || length > uint32_t(kHidReportSize)
        || !hidDevice->setReport(bytes, long(length))) {
        logDebug("setExHidProperty write failed");
        return -1;
    }
    uint8_t reply[kHidReportSize];
    if (!readExReply(reply, "setExHidReport"))
        return -1;
    if (ackKind != 0) {
        // In this mode either of two values in byte 1 counts as an acknowledgement, whatever
        // command was sent.
        if (reply[1] == 25 || reply[1] == 26)
            return 0;
        logDebug("setExHidReport ack err");
        return -1;
    }
    // The answer must repeat byte 1 of the sent report. If the report began 08 20 and the answer
    // is 09 20 03, the result is 3. A report of one byte has nothing to compare and fails.
    if (length > 1 && reply[1] == bytes[1])
        return reply[2];
    logDebug("setExHidReport ack err");
    return -1;
}

// The buffer serves both ways: its bytes go out as the command and are then overwritten by the
// answer, except byte 0. When the call fails the buffer still holds the command.
int MacLensctlOC::getExHidReport(unsigned char* buffer, uint32_t length)
{
    Lock lock(mutex_);
    // The reply fills bytes 1 to 3 and the data from byte 4: a shorter buffer cannot hold it.
    if (!buffer || length < 4 || length > uint32_t(kHidReportSize))
        return -1;
    if (!hidDevice || !hidDevice->setReport(buffer, long(length))) {
        logDebug("getExHidReport write failed");
        return -1;
    }
    uint8_t reply[kHidReportSize];
    if (!readExReply(reply, "getExHidReport"))
        return -1;
    // The count is the device's word: copy no more than the report holds and the buffer takes.
    const size_t count = size_t(reply[2]) | (size_t(reply[3]) << 8);
    // The count arrives low byte first. Bytes 2C 01 mean 300; with a 64-byte buffer the limits are
    // 300, 508 and 60, so 60 bytes are copied and bytes 2 and 3 of the buffer say 60.
    const size_t copied = std::min({count, size_t(kHidReportSize - 4), size_t(length - 4)});
    buffer[1] = reply[1];
    buffer[2] = uint8_t(copied & 0xff);
    buffer[3] = uint8_t(copied >> 8);
    std::memcpy(buffer + 4, reply + 4, copied);
    return 0;
}

// Asks a Zepho for an audio value by sending an all-zero payload, then reads the answer. A failed
// send is only logged, and the read that follows decides the result.
int MacLensctlOC::getUACHidProperty(uint16_t selector, unsigned char* buffer, uint32_t length)
{
    Lock lock(mutex_);
    if (!modelContains("Zepho"))
        return -1;
    if (deviceReady_) {
        const uint8_t payload[kAudioPayloadSize] = {};
        if (!sendHidCommand(kCommandAudio, selector, payload, kAudioPayloadSize))
            logDebug("hidWrite:hid_write() failed");
    }
    uint8_t reply[kAudioPayloadSize] = {};
    const int result = getHidPropertyLocked(selector, reply, kAudioPayloadSize, true);
    // The first payload byte is skipped, so the caller receives at most 64 bytes, the same data
    // part that setUACHidProperty fills. The caller's buffer is untouched on failure.
    if (result == 0 && buffer)
        std::memcpy(buffer, reply + 1, std::min<size_t>(length, kAudioPayloadSize - 1));
    return result;
}

int MacLensctlOC::setUACHidProperty(uint16_t selector, const unsigned char* data, uint32_t length)
{
    Lock lock(mutex_);
    if (!modelContains("Zepho") || !deviceReady_)
        return -1;
    // One of the 65 payload bytes is taken by the leading 1, which leaves 64 for data.
    if (length > uint32_t(kAudioPayloadSize - 1) || (length > 0 && !data))
        return -1;
    uint8_t payload[kAudioPayloadSize] = {};
    payload[0] = 1;
    if (length > 0)
        std::memcpy(payload + 1, data, length);
    if (sendHidCommand(kCommandAudio, selector, payload, kAudioPayloadSize)) {
        // The answer is read into the local payload and dropped together with its result: success
        // means that the command was sent. Without an answer this call lasts through the retries
        // of getHidPropertyLocked.
        getHidPropertyLocked(selector, payload, kAudioPayloadSize, true);
        return 0;
    }
    logDebug("hidWrite:hid_write() failed");
    return -1;
}

// Reads one standard control; control is an index into the 14 entries of kStandardControls. value
// is written only on success.
int MacLensctlOC::getProperty(int control, int& value)
{
    Lock lock(mutex_);
    if (!deviceReady_ || !camera || control < 0 || control > 13)
        return -1;
    const CameraControl which = kStandardControls[control];
    // Starts as unavailable, so a request that succeeds without filling in a number is not taken
    // for a reading.
    int answer = kControlUnavailable;
    // A failed request is a failure, not a value of 0.
    if (!camera->readControl(which, &answer))
        return -1;
    // The two automatic modes are reported as switches: any nonzero answer becomes 1.
    if (which == kAutoWhiteBalance || which == kAutoFocus) {
        value = answer != 0 ? 1 : 0;
        return 0;
    }
    if (answer == kControlUnavailable)
        return -1;
    value = answer;
    return 0;
}

int MacLensctlOC::setProperty(int control, int value, bool)
{
    Lock lock(mutex_);
    if (!deviceReady_ || !camera || control < 0 || control > 13)
        return -1;
    bool ok = false;
    switch (kStandardControls[control]) {
    case kContrast: ok = camera->setContrast(value); break;
    case kBrightness: ok = camera->setBrightness(value); break;
    case kSharpness: ok = camera->setSharpness(value); break;
    case kSaturation: ok = camera->setSaturation(value); break;
    case kBacklightCompensation: ok = camera->setBackLightCompensation(value); break;
    case kWhiteBalance: ok = camera->setWhiteBalance(value); break;
    // Only the low byte counts: 256 switches the automatic mode off and 257 switches it on.
    case kAutoWhiteBalance: ok = camera->setAutoWhiteBalance(int8_t(value & 0xff) != 0); break;
    case kPan: ok = camera->setPan(value); break;
    case kTilt: ok = camera->setTilt(value); break;
    case kZoom: ok = camera->setZoom(value); break;
    case kAbsoluteFocus: ok = camera->setAbsoluteFocus(value); break;
    // The low byte is passed on as a signed number, so 255 arrives as -1.
    case kAutoFocus: ok = camera->setAutoFocus(int8_t(value & 0xff)); break;
    case kExposure: ok = camera->setExposure(value); break;
    case kPowerLineFrequency: ok = camera->setPowerLineFrequency(value); break;
    default: break;
    }
    return ok ? 0 : -1;
}

// Queries the smallest, largest and default value of a control. All three requests must succeed
// before any output is written, so a failure leaves the caller's variables unchanged.
int MacLensctlOC::getPropertyRange(int control, int& minimum, int& maximum, int& defaultValue)
{
    Lock lock(mutex_);
    if (!deviceReady_ || !camera || control < 0 || control > 12)
        return -1;
    const RangeRow& row = kRangeTable[control];
    // The processing unit has number 2 on the maker's cameras and 3 on others; rows outside the
    // processing unit use unit 1.
    const int unit = row.processingUnit ? (camera->vendorId() == kMakerVendorId ? 2 : 3) : 1;
    bool okMin = false, okMax = false, okDef = false;
    const int lo = camera->getDataFor(kUvcGetMin, row.length, row.selector, unit, &okMin);
    const int hi = camera->getDataFor(kUvcGetMax, row.length, row.selector, unit, &okMax);
    const int def = camera->getDataFor(kUvcGetDef, row.length, row.selector, unit, &okDef);
    // A range without room to move is refused as well: a minimum and maximum of 0 give -1.
    if (!okMin || !okMax || !okDef || hi <= lo)
        return -1;
    minimum = lo;
    maximum = hi;
    defaultValue = def;
    return 0;
}

}  // namespace lensctl
