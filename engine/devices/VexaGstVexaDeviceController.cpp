/*
 * Carries requests between the model controllers and the device's vendor extension blocks, and
 * decodes the answers. queryIndexData sends one request through the transport if there is one,
 * otherwise through the device control handle. The block helpers build on each other: queryBlock
 * reads a whole block, queryBlockByte and queryBlockFlag pick one value from it, and changeBlock
 * reads, edits and writes it back. The parse functions do no device access and work on a status
 * block the caller has already read.
 */
#include "VexaGstVexaDeviceController.h"

#include <vector>

#include "VexaGstLog.h"
#include "VexaUvcControl.h"

namespace {

const char kTag[] = "VexaDeviceCtrl";
constexpr int kColorRangeSelector = 16;

// A null text keeps the failure out of the log; the caller still gets false.
void logFailure(const char* tag, const char* failure)
{
    if (failure) {
        VEXA_LOG(tag, LOG_LEVEL_ERROR, "%s", failure);
    }
}

// One row of the table below, whose index is the code itself. The order of the rows is therefore
// part of the device protocol, and a row inserted or removed would shift every later code.
struct SignalMode {
    int width;
    int height;
    int framerate; // hundredths of a frame per second
    bool progressive;
};

// The video-input codes of the status block; codes 0 and 1 mean no signal.
const SignalMode kSignalModes[64] = {
    {0, 0, 0, false},         {0, 0, 0, false},         {720, 480, 6000, true},    {720, 480, 6000, false},
    {720, 576, 5000, true},   {720, 576, 5000, false},  {1280, 720, 5000, true},   {1280, 720, 5994, true},
    {1280, 720, 6000, true},  {1920, 1080, 2500, true}, {1920, 1080, 5000, false}, {1920, 1080, 3000, true},
    {1920, 1080, 5000, true}, {1920, 1080, 5994, false}, {1920, 1080, 6000, false}, {1920, 1080, 5994, true},
    {1920, 1080, 6000, true}, {640, 480, 6000, true},   {720, 480, 5994, true},    {720, 480, 5994, false},
    {1920, 1080, 2997, true}, {640, 480, 5994, true},   {1920, 1080, 2398, true},  {1920, 1080, 2400, true},
    {1280, 720, 2398, true},  {1280, 720, 2400, true},  {1280, 720, 2500, true},   {1280, 720, 2997, true},
    {1280, 720, 3000, true},  {1920, 1035, 5994, false}, {1920, 1035, 6000, false}, {800, 600, 6000, true},
    {1024, 768, 6000, true},  {1280, 1024, 6000, true}, {1600, 1200, 6000, true},  {1280, 800, 6000, true},
    {1280, 960, 6000, true},  {1360, 768, 6000, true},  {1366, 768, 6000, true},   {1440, 900, 6000, true},
    {1600, 900, 6000, true},  {1680, 1050, 6000, true}, {1152, 864, 6000, true},   {1400, 1050, 6000, true},
    {2560, 1080, 5994, true}, {2560, 1080, 6000, true}, {2560, 1440, 5994, true},  {2560, 1440, 6000, true},
    {3840, 2160, 2400, true}, {3840, 2160, 2500, true}, {3840, 2160, 2997, true},  {3840, 2160, 3000, true},
    {3840, 2160, 5000, true}, {3840, 2160, 5994, true}, {3840, 2160, 6000, true},  {1920, 1080, 12000, true},
    {1920, 1080, 14400, true}, {1920, 1080, 24000, true}, {2560, 1080, 3000, true}, {2560, 1440, 3000, true},
    {2560, 1080, 12000, true}, {2560, 1080, 14400, true}, {2560, 1440, 12000, true}, {2560, 1440, 14400, true},
};

} // namespace

VexaGstDeviceStates::VexaGstDeviceStates(VexaGstDevice::PRODUCT product) : product(product)
{
    VEXA_LOG("DeviceStates", LOG_LEVEL_INFO, "device product: %d", static_cast<int>(product));
}

VexaGstDeviceStates::~VexaGstDeviceStates() = default;

VexaGstVexaDeviceController::VexaGstVexaDeviceController() = default;

// The derived part is already gone here, so a derived close() can no longer run; the qualified
// call makes that plain.
VexaGstVexaDeviceController::~VexaGstVexaDeviceController()
{
    VexaGstVexaDeviceController::close();
}

// Clearing the text keeps the version of one device from being reported for the next one opened on
// this controller.
void VexaGstVexaDeviceController::close()
{
    VexaGstDeviceController::close();
    firmwareVersion.clear();
}

// Returns true only when the request succeeded on the path taken. A failed transport request is
// not retried through the control handle, because the first branch always returns.
bool VexaGstVexaDeviceController::queryIndexData(int unit, int selector, int request, unsigned char* buffer,
                                                 int length)
{
    if (VexaUvcTransport* transport = handleTransport()) {
        // A device that lists no extension units is refused before anything is sent, as is any
        // request other than get or set of the current value.
        if (transport->extensionUnitIds().isEmpty() || (request != REQUEST_SET_CUR && request != REQUEST_GET_CUR)
            || !buffer || length <= 0) {
            return false;
        }
        VexaUvcRequest query;
        query.bmRequestType = request == REQUEST_SET_CUR ? VexaUvc::REQUEST_TYPE_SET : VexaUvc::REQUEST_TYPE_GET;
        query.bRequest = static_cast<uint8_t>(request == REQUEST_SET_CUR ? VexaUvc::SET_CUR : VexaUvc::GET_CUR);
        // UVC puts the selector in the high byte of wValue and the unit in the high byte of
        // wIndex: selector 16 on unit 3 gives 0x1000 and 0x0300.
        query.wValue = static_cast<uint16_t>(selector << 8);
        query.wIndex = static_cast<uint16_t>(unit << 8);
        query.wLength = static_cast<uint16_t>(length);
        query.data = buffer;
        // A block is only as good as all of its bytes: a short answer leaves the rest stale.
        return transport->sendControlRequest(query) && query.transferred == length;
    }
    if (void* control = deviceControl()) {
        if (request == REQUEST_SET_CUR) {
            if (!VexaUvcControl::setControl(control, unit, selector, length, buffer)) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to set uvc extension");
                return false;
            }
            return true;
        }
        if (request == REQUEST_GET_CUR) {
            if (!VexaUvcControl::getControl(control, unit, selector, length, buffer)) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get uvc extension");
                return false;
            }
            return true;
        }
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unknown request code [%d]", request);
        return false;
    }
    // With neither a transport nor a control handle there is nothing to ask, and this is not
    // logged.
    return false;
}

// Returns whether a signal is locked. Without one the sizes and rate are still overwritten, with
// zeros, so no earlier mode lingers in the record; a null argument leaves it untouched.
bool VexaGstVexaDeviceController::parseVideoInput(unsigned char* status, VexaGstDeviceStates* states)
{
    if (!status || !states) {
        return false;
    }
    // The mask limits the code to 0 to 63, exactly the rows of the table, so no range check is
    // needed. A status byte of 0x50 gives code 16: 1920 by 1080, progressive, 6000 for 60.00
    // frames per second.
    const int code = status[0] & 0x3F;
    const SignalMode& mode = kSignalModes[code];
    states->locked = code > 1;
    states->width = mode.width;
    states->height = mode.height;
    states->framerate = mode.framerate;
    states->progressive = mode.progressive;
    return states->locked;
}

// The block must hold at least four bytes. A null block yields 0, which cannot be told from a
// device that reports 0.
int VexaGstVexaDeviceController::getInputColorSpace(unsigned char* status)
{
    return status ? status[3] : 0;
}

// Reads exactly four bytes, printed in decimal without padding: 1, 0, 12, 3 becomes 1.0.12.3.
QString VexaGstVexaDeviceController::versionText(const unsigned char* bytes)
{
    return QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
}

// The buffer must have room for block.length bytes. The limit is tested before the read because
// callers here pass arrays of kLargestBlock bytes; exceeding it is logged even when the failure
// text is null.
bool VexaGstVexaDeviceController::queryBlock(const VexaExtensionBlock& block, unsigned char* buffer,
                                             const char* failure)
{
    if (block.length > kLargestBlock) {
        VEXA_LOG(block.tag, LOG_LEVEL_ERROR, "block of %d bytes is longer than any model's", block.length);
        return false;
    }
    if (!readBlock(block.unit, block.selector, buffer, block.length)) {
        logFailure(block.tag, failure);
        return false;
    }
    return true;
}

bool VexaGstVexaDeviceController::queryBlockByte(const VexaExtensionBlock& block, int index, unsigned char& value,
                                                 const char* failure)
{
    unsigned char bytes[kLargestBlock] = {};
    // The index is tested first, so a bad one costs no device request and fails without a log
    // entry. On failure value keeps what the caller put there.
    if (index < 0 || index >= block.length || !queryBlock(block, bytes, failure)) {
        return false;
    }
    value = bytes[index];
    return true;
}

bool VexaGstVexaDeviceController::queryBlockFlag(const VexaExtensionBlock& block, int index, bool& on,
                                                 const char* failure)
{
    unsigned char value = 0;
    if (!queryBlockByte(block, index, value, failure)) {
        return false;
    }
    // Only 1 counts as on; any other byte, such as 2, reads as off and the call still succeeds.
    on = value == 1;
    return true;
}

// The block is written back whole, so bytes the callback leaves alone return to the device as they
// were read.
bool VexaGstVexaDeviceController::changeBlock(const VexaExtensionBlock& block, const char* queryFailure,
                                              const char* writeFailure,
                                              const std::function<bool(unsigned char*)>& change)
{
    unsigned char bytes[kLargestBlock] = {};
    if (!queryBlock(block, bytes, queryFailure)) {
        return false;
    }
    // False from the callback means there is nothing to write, which counts as success, not as an
    // error.
    if (!change(bytes)) {
        return true;
    }
    if (!writeBlock(block.unit, block.selector, bytes, block.length)) {
        logFailure(block.tag, writeFailure);
        return false;
    }
    return true;
}

// maskByte and field are indexes that must lie within the block. With maskByte 0, mask 16, field 9
// and value 1, byte 0 becomes 16, byte 9 becomes 1 and the rest stay as read.
bool VexaGstVexaDeviceController::changeBlockField(const VexaExtensionBlock& block, int maskByte, unsigned char mask,
                                                   int field, unsigned char value, bool skipWhenSame,
                                                   const char* queryFailure, const char* writeFailure)
{
    return changeBlock(block, queryFailure, writeFailure, [=](unsigned char* bytes) {
        // With skipWhenSame false the write goes out even when the field already holds the value.
        if (skipWhenSame && bytes[field] == value) {
            return false;
        }
        // The mask is assigned, not combined with the byte read, so the write announces this
        // change alone.
        bytes[maskByte] = mask;
        bytes[field] = value;
        return true;
    });
}

bool VexaGstVexaDeviceController::queryColorRange(int unit, COLOR_RANGE_FORMULA& range, const char* tag,
                                                  const char* failure)
{
    unsigned char value = 0;
    if (!queryBlockByte({unit, kColorRangeSelector, 1, tag}, 0, value, failure)) {
        return false;
    }
    // The byte is cast without a check, so callers may receive a value that has no named
    // enumerator.
    range = static_cast<COLOR_RANGE_FORMULA>(value);
    return true;
}

// The block is a single byte with no change mask, so this uses changeBlock directly. Setting the
// range the device already has ends after the read and returns true.
bool VexaGstVexaDeviceController::changeColorRange(int unit, COLOR_RANGE_FORMULA range, const char* tag,
                                                   const char* queryFailure, const char* writeFailure)
{
    const auto value = static_cast<unsigned char>(range);
    return changeBlock({unit, kColorRangeSelector, 1, tag}, queryFailure, writeFailure, [value](unsigned char* bytes) {
        if (bytes[0] == value) {
            return false;
        }
        bytes[0] = value;
        return true;
    });
}
