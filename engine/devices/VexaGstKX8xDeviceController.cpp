/*
 * Drives the KX82, KX84, KX83 and KX81 capture devices by reading and writing fixed-length byte
 * blocks, each chosen by a unit and a selector. Getters decode single bytes or bits of a block,
 * and setters of the control block mark the field they change with a change mask. Version texts
 * are read on first demand and kept until close. The volumes of the KX84 and KX83 work
 * differently: getters answer from a cache filled at open, while setters alter that cache and
 * leave one idle callback on the GLib main loop to send it, through a mutex-guarded record that
 * controller and callback share.
 */
#include "VexaGstKX8xDeviceController.h"

#include <QMutex>
#include <QWaitCondition>
#include <cstring>
#include <glib.h>

#include "VexaGstLog.h"

namespace {
// The unit and the selectors below are the same for all four devices; what differs is the block
// length behind a selector, so a length must be paired with its own device. The KX84 and KX83 get
// theirs from statusLength(), controlLength() and versionLength().
constexpr int kUnit = 3;
constexpr int kStatus = 10;
constexpr int kControl = 11;
constexpr int kVersion = 12;
constexpr int kVolumes = 13;
constexpr int kColorRange = 16;
// Only bytes 1, 2, 3 and 5 have setters. Bytes 0, 4 and 6 go back to the device as they were read
// at open, because the block is written whole.
constexpr int kVolumeLength = 7;
constexpr int kKX82Status = 8;
constexpr int kKX82Control = 16;
constexpr int kKX82Version = 30;
constexpr int kKX81Status = 6;
constexpr int kKX81Control = 18;
constexpr int kKX81Version = 28;

// Volume bytes of the volume block and their ranges.
constexpr int kHdmiVolume = 1;
constexpr int kLineInVolume = 2;
constexpr int kMicrophoneVolume = 3;
constexpr int kHeadphoneVolume = 5;
constexpr int kVolumeMaximum = 20;
// The microphone has 5 steps, 0 to 4, where the other three volumes have 21, so the limits must
// not be swapped.
constexpr int kMicrophoneMaximum = 4;

const char kKX82Tag[] = "KX82DeviceCtrl";
const char kKX8STag[] = "KX8SDeviceCtrl";
const char kKX81Tag[] = "KX81DeviceCtrl";

const VexaExtensionBlock kKX82ControlBlock{kUnit, kControl, kKX82Control, kKX82Tag};
const VexaExtensionBlock kKX81ControlBlock{kUnit, kControl, kKX81Control, kKX81Tag};

// Supplies the verb for the KX81's write-failure messages.
const char* enableText(bool enabled)
{
    return enabled ? "enable" : "disable";
}

// Checked before a value is narrowed to a block byte: 256 would otherwise be stored as 0 and -1 as
// 255.
bool isByte(int value)
{
    return value >= 0 && value <= 255;
}

// Two qualities share one byte, so each has four bits and 15 is the largest that fits.
bool isQuality(int value)
{
    return value >= 0 && value <= 15;
}

// The real-time clock of the KX82 and KX8S: bytes 2 to 7 of the control block (year, month,
// day, hour, minute, second), change mask 2. Each field is one byte: a wider one is refused.
bool validRtc(const int fields[6], const char* tag)
{
    // The year has to fit a byte too: 2024 is refused, 24 passes. The first field that fails is
    // logged and ends the check.
    for (int i = 0; i < 6; ++i) {
        if (!isByte(fields[i])) {
            VEXA_LOG(tag, LOG_LEVEL_ERROR, "invalid rtc date time field %d", fields[i]);
            return false;
        }
    }
    return true;
}

// Mirrors the layout writeRtc fills, so the two must change together. The block must hold at least
// 8 bytes.
void readRtc(const unsigned char* block, int& year, int& month, int& day, int& hour, int& minute, int& second)
{
    year = block[2];
    month = block[3];
    day = block[4];
    hour = block[5];
    minute = block[6];
    second = block[7];
}

bool writeRtc(unsigned char* block, const int fields[6])
{
    // Byte 0 carries the change mask; the other masks used with it in the control block are 1 for
    // the LED, 4 for the qualities and 16 for HDCP.
    block[0] = 2;
    for (int i = 0; i < 6; ++i) {
        // The cast would wrap a wide value, so the fields must have passed validRtc first.
        block[2 + i] = static_cast<unsigned char>(fields[i]);
    }
    return true;
}

// The four-bit encoder qualities of the control block's byte 8 (H.264 high, MJPEG low),
// change mask 4.
bool writeQualityNibble(unsigned char* block, int quality, bool h264)
{
    block[0] = 4;
    // The other codec's nibble is kept. With byte 8 at 0x35 and quality 10, H.264 gives 0xA0 |
    // 0x05 = 0xA5 and MJPEG gives 0x30 | 0x0A = 0x3A. The quality must already be within 0 to 15.
    block[8] = h264 ? static_cast<unsigned char>((quality << 4) | (block[8] & 0x0F))
                    : static_cast<unsigned char>((block[8] & 0xF0) | quality);
    return true;
}
} // namespace

VexaGstKX82States::~VexaGstKX82States() = default;
VexaGstKX8SStates::~VexaGstKX8SStates() = default;
VexaGstKX84States::~VexaGstKX84States() = default;
VexaGstKX83States::~VexaGstKX83States() = default;
VexaGstKX81States::~VexaGstKX81States() = default;

// === KX82 ========================================================================================

void VexaGstKX82DeviceController::close()
{
    VexaGstVexaDeviceController::close();
    // These texts belong to the device just closed. Once they are empty, the next getVersion has
    // to read the block again instead of answering for the earlier device.
    fx3Version.clear();
    mcuVersion.clear();
    hdmiSplitterVersion.clear();
}

// Reports the control as not offered; the four outputs are left untouched, so a caller must look
// at the result first. The exposure range below does the same.
bool VexaGstKX82DeviceController::getWhiteBalanceSetting(int&, int&, int&, int&)
{
    return false;
}

bool VexaGstKX82DeviceController::getExposureSetting(int&, int&, int&, int&)
{
    return false;
}

bool VexaGstKX82DeviceController::getVersion()
{
    // One empty text is enough to read the whole block again, since a single request delivers all
    // four.
    if (!firmwareVersion.isEmpty() && !fx3Version.isEmpty() && !mcuVersion.isEmpty()
        && !hdmiSplitterVersion.isEmpty()) {
        return true;
    }
    unsigned char block[kKX82Version] = {};
    if (!readBlock(kUnit, kVersion, block, sizeof(block))) {
        return false;
    }
    // The version fields start four bytes apart, at 14, 18, 22 and 26, which puts the last one at
    // the end of the 30-byte block.
    fx3Version = versionText(block + 14);
    mcuVersion = versionText(block + 18);
    firmwareVersion = versionText(block + 22);
    hdmiSplitterVersion = versionText(block + 26);
    return true;
}

// Builds one public getter per version text. Each goes through the class's own getVersion, so
// whichever is called first fills the texts for the others. On failure the message is logged and
// the caller's string stays as it was.
#define VEXA_VERSION_GETTER(CLASS, TAG, NAME, MEMBER, FAILURE)                                           \
    bool CLASS::NAME(QString& version)                                                                  \
    {                                                                                                   \
        if (!getVersion()) {                                                                            \
            VEXA_LOG(TAG, LOG_LEVEL_ERROR, FAILURE);                                                    \
            return false;                                                                               \
        }                                                                                               \
        version = MEMBER;                                                                               \
        return true;                                                                                    \
    }
VEXA_VERSION_GETTER(VexaGstKX82DeviceController, kKX82Tag, getFirmwareVersion, firmwareVersion, "failed to get version")
VEXA_VERSION_GETTER(VexaGstKX82DeviceController, kKX82Tag, getFx3Version, fx3Version, "failed to get fx3 version")
VEXA_VERSION_GETTER(VexaGstKX82DeviceController, kKX82Tag, getMcuVersion, mcuVersion, "failed to get mcu version")
VEXA_VERSION_GETTER(VexaGstKX82DeviceController, kKX82Tag, getHdmiSplitterVersion, hdmiSplitterVersion,
                    "failed to get hdmi splitter version")

bool VexaGstKX82DeviceController::getColorRange(COLOR_RANGE_FORMULA& range)
{
    return queryColorRange(kUnit, range, kKX82Tag, "failed to query color range");
}

bool VexaGstKX82DeviceController::setColorRange(COLOR_RANGE_FORMULA range)
{
    return changeColorRange(kUnit, range, kKX82Tag, "failed to query color range", "failed to set color range");
}

bool VexaGstKX82DeviceController::getHdcpMode(bool& enabled)
{
    return queryBlockFlag(kKX82ControlBlock, 9, enabled, "failed to query hdcp");
}

bool VexaGstKX82DeviceController::setHdcpMode(bool enabled)
{
    // Byte 9 is the one getHdcpMode queries, and 16 is the change mask that goes into byte 0. A
    // new field needs both numbers right: the mask to announce the change and the index to place
    // the value.
    return changeBlockField(kKX82ControlBlock, 0, 16, 9, enabled ? 1 : 0, true, "failed to query hdcp table",
                            "failed to set hdcp");
}

bool VexaGstKX82DeviceController::getRtcDateTime(int& year, int& month, int& day, int& hour, int& minute,
                                                 int& second)
{
    unsigned char block[kLargestBlock] = {};
    // The outputs are assigned only after the query succeeds, so a failure leaves the caller's six
    // values alone.
    if (!queryBlock(kKX82ControlBlock, block, "failed to query rtc date time")) {
        return false;
    }
    readRtc(block, year, month, day, hour, minute, second);
    return true;
}

bool VexaGstKX82DeviceController::setRtcDateTime(int year, int month, int day, int hour, int minute, int second)
{
    // The order here fixes the byte order in the block: the year lands in byte 2 and the second in
    // byte 7.
    const int fields[6] = {year, month, day, hour, minute, second};
    // The && stops an invalid date before any request is made. The lambda borrows the local array,
    // so it may only run during this call.
    return validRtc(fields, kKX82Tag)
           && changeBlock(kKX82ControlBlock, "failed to query rtc date time table", "failed to set rtc date time",
                          [&fields](unsigned char* block) { return writeRtc(block, fields); });
}

bool VexaGstKX82DeviceController::getH264EncodeQuality(QUALITY& quality)
{
    unsigned char value = 0;
    if (!queryBlockByte(kKX82ControlBlock, 8, value, "failed to query H.264 quality")) {
        return false;
    }
    // H.264 sits in the high four bits: a byte of 0xA5 yields 10, and the MJPEG part 5 is shifted
    // out.
    quality = static_cast<QUALITY>(value >> 4);
    return true;
}

bool VexaGstKX82DeviceController::setH264EncodeQuality(QUALITY quality)
{
    if (!isQuality(quality)) {
        VEXA_LOG(kKX82Tag, LOG_LEVEL_ERROR, "invalid H.264 encode quality %d", static_cast<int>(quality));
        return false;
    }
    return changeBlock(kKX82ControlBlock, "failed to query H.264 encode quality table",
                       "failed to set H.264 encode quality",
                       [quality](unsigned char* block) { return writeQualityNibble(block, quality, true); });
}

bool VexaGstKX82DeviceController::setLed(LED led)
{
    if (!isByte(led)) {
        VEXA_LOG(kKX82Tag, LOG_LEVEL_ERROR, "invalid led mode %d", static_cast<int>(led));
        return false;
    }
    // The LED mode goes into byte 1 under change mask 1. The cast loses nothing because isByte has
    // passed.
    return changeBlockField(kKX82ControlBlock, 0, 1, 1, static_cast<unsigned char>(led), false,
                            "failed to query led table", "failed to set led");
}

bool VexaGstKX82DeviceController::getDeviceStates(VexaGstKX82States& states)
{
    unsigned char status[kKX82Status] = {};
    if (!readBlock(kUnit, kStatus, status, sizeof(status))) {
        VEXA_LOG(kKX82Tag, LOG_LEVEL_ERROR, "failed to query device states");
        return false;
    }
    // Reached only after a complete read, so a failed query leaves the caller's states unchanged.
    parseVideoInput(status, &states);
    states.inputColorSpace = getInputColorSpace(status);
    return true;
}

// === KX8S (KX84, KX83) ============================================================================

// The volume cache, shared with the idle callback that writes it: the callback holds its own
// reference, so a controller destroyed first leaves it nothing to touch but this record.
struct VexaGstKX8SDeviceController::VolumeState {
    // Guards every other field of this record. It is not held while a request to the device runs,
    // so setters do not wait for the transfer.
    QMutex mutex;
    // Woken when writing turns false; the destructor is what waits on it.
    QWaitCondition idle;
    // While false, the cache bytes mean nothing, and both getVolume and setVolume refuse.
    bool hasCache = false;
    unsigned char cache[kVolumeLength] = {};
    // Non-null only from scheduling until the callback starts or the destructor cancels it.
    // Setters test it to avoid queueing a second write.
    GSource* pending = nullptr; // the scheduled write, owned reference
    // True while the callback uses owner without holding the mutex; the controller must stay alive
    // for that long.
    bool writing = false;
    // Null once the controller is going away. It may be followed only under the mutex or while
    // writing is true.
    VexaGstKX8SDeviceController* owner = nullptr;
};

VexaGstKX8SDeviceController::VexaGstKX8SDeviceController() : m_volumes(std::make_shared<VolumeState>())
{
    m_volumes->owner = this;
}

VexaGstKX8SDeviceController::~VexaGstKX8SDeviceController()
{
    // A write that has not started is cancelled; one that runs on the loop's thread is waited
    // for (it only sends its request). The loop need not run for this to end.
    QMutexLocker lock(&m_volumes->mutex);
    if (m_volumes->pending) {
        // Destroying the source takes it off the loop and releases the callback's reference to the
        // record; the unref then gives up the reference held in pending. Both are needed, or the
        // source would leak.
        g_source_destroy(m_volumes->pending);
        g_source_unref(m_volumes->pending);
        m_volumes->pending = nullptr;
    }
    // The wait releases the mutex, which the callback needs to clear the flag. The loop tests the
    // flag again because a wait may end without it having changed.
    while (m_volumes->writing) {
        m_volumes->idle.wait(&m_volumes->mutex);
    }
    // A callback that was already dispatched but still stood waiting for the mutex finds no owner
    // here and returns without sending.
    m_volumes->owner = nullptr;
    m_volumes->hasCache = false;
    lock.unlock();
    // Closing comes last because a running write still needs the open device. The call is
    // qualified because virtual dispatch in a destructor does not reach derived classes anyway.
    VexaGstKX8SDeviceController::close();
}

// Shared end of the three open calls: opening counts as successful only when a volume cache
// exists, since the volume getters and setters have no other source.
bool VexaGstKX8SDeviceController::afterOpen(bool opened)
{
    if (!opened) {
        VEXA_LOG(kKX8STag, LOG_LEVEL_ERROR, "failed to open KX8S device");
    } else {
        {
            QMutexLocker lock(&m_volumes->mutex);
            // A cache already filled is kept and the device is not asked again. Closing does not
            // empty it, so it lasts for the life of the controller unless a later open fails.
            if (m_volumes->hasCache) {
                return true;
            }
        }
        // Read into a local block with the mutex released, then copied under it, so other threads
        // never see a half-filled cache or wait for the request.
        unsigned char block[kVolumeLength] = {};
        if (readBlock(kUnit, kVolumes, block, sizeof(block))) {
            QMutexLocker lock(&m_volumes->mutex);
            std::memcpy(m_volumes->cache, block, sizeof(block));
            m_volumes->hasCache = true;
            return true;
        }
        VEXA_LOG(kKX8STag, LOG_LEVEL_ERROR, "failed to query volume data");
    }
    // No cache after a failed open; a write still scheduled finds none and sends nothing.
    QMutexLocker lock(&m_volumes->mutex);
    m_volumes->hasCache = false;
    return false;
}

bool VexaGstKX8SDeviceController::open(const QString& path)
{
    return afterOpen(VexaGstVexaDeviceController::open(path));
}

bool VexaGstKX8SDeviceController::open(void* handle, VexaGstDevice::PRODUCT product)
{
    return afterOpen(VexaGstVexaDeviceController::open(handle, product));
}

bool VexaGstKX8SDeviceController::open(std::shared_ptr<VexaUvcTransport> transport, VexaGstDevice::PRODUCT product)
{
    return afterOpen(VexaGstVexaDeviceController::open(std::move(transport), product));
}

void VexaGstKX8SDeviceController::close()
{
    VexaGstVexaDeviceController::close();
    fx3Version.clear();
    mcuVersion.clear();
}

void VexaGstKX8SDeviceController::setDeviceDescriptor(int) {}

bool VexaGstKX8SDeviceController::getWhiteBalanceSetting(int&, int&, int&, int&)
{
    return false;
}

bool VexaGstKX8SDeviceController::getExposureSetting(int&, int&, int&, int&)
{
    return false;
}

VexaExtensionBlock VexaGstKX8SDeviceController::controlBlock() const
{
    // Built anew on each call because the length depends on the concrete device.
    return {kUnit, kControl, controlLength(), kKX8STag};
}

bool VexaGstKX8SDeviceController::getHdcpMode(bool& enabled)
{
    return queryBlockFlag(controlBlock(), 9, enabled, nullptr);
}

bool VexaGstKX8SDeviceController::setHdcpMode(bool enabled)
{
    return changeBlockField(controlBlock(), 0, 16, 9, enabled ? 1 : 0, true, nullptr, nullptr);
}

bool VexaGstKX8SDeviceController::getEncodeQuality(QUALITY& h264, QUALITY& mjpeg)
{
    unsigned char value = 0;
    if (!queryBlockByte(controlBlock(), 8, value, nullptr)) {
        return false;
    }
    // One read serves both codecs: 0xA5 gives H.264 quality 10 and MJPEG quality 5.
    h264 = static_cast<QUALITY>(value >> 4);
    mjpeg = static_cast<QUALITY>(value & 0x0F);
    return true;
}

bool VexaGstKX8SDeviceController::writeQuality(QUALITY quality, bool h264)
{
    // A quality wider than its four bits would spill into the other codec's.
    if (!isQuality(quality)) {
        VEXA_LOG(kKX8STag, LOG_LEVEL_ERROR, "invalid encode quality %d", static_cast<int>(quality));
        return false;
    }
    return changeBlock(controlBlock(), nullptr, nullptr,
                       [quality, h264](unsigned char* block) { return writeQualityNibble(block, quality, h264); });
}

bool VexaGstKX8SDeviceController::setH264EncodeQuality(QUALITY quality)
{
    return writeQuality(quality, true);
}

bool VexaGstKX8SDeviceController::setMjpegEncodeQuality(QUALITY quality)
{
    return writeQuality(quality, false);
}

bool VexaGstKX8SDeviceController::getVolume(int index, int& volume)
{
    QMutexLocker lock(&m_volumes->mutex);
    if (!m_volumes->hasCache) {
        VEXA_LOG(kKX8STag, LOG_LEVEL_ERROR, "failed to query index data");
        return false;
    }
    // This is the last value requested, which may be ahead of the device while a write is pending.
    // The index is not checked here, so callers must pass one of the volume constants, all below
    // 7.
    volume = m_volumes->cache[index];
    return true;
}

bool VexaGstKX8SDeviceController::setVolume(int index, int volume, int maximum)
{
    // Outside the announced range the byte would only wrap: refused before the cache changes.
    if (volume < 0 || volume > maximum) {
        VEXA_LOG(kKX8STag, LOG_LEVEL_ERROR, "volume %d is out of range 0 to %d", volume, maximum);
        return false;
    }
    QMutexLocker lock(&m_volumes->mutex);
    if (!m_volumes->hasCache) {
        VEXA_LOG(kKX8STag, LOG_LEVEL_ERROR, "failed to query index data");
        return false;
    }
    m_volumes->cache[index] = static_cast<unsigned char>(volume);
    // Changes made before the loop gets to run are merged. Setting HDMI to 5 and then line-in to 7
    // queues one source, and its single block carries both cache[1] = 5 and cache[2] = 7.
    if (!m_volumes->pending) {
        GSource* source = g_idle_source_new();
        // The callback data is a bare pointer, so the shared reference is put on the heap. The
        // destroy function given below deletes it when the source goes, whether it ran or was
        // cancelled.
        auto* data = new std::shared_ptr<VolumeState>(m_volumes);
        g_source_set_callback(
            source, reinterpret_cast<GSourceFunc>(&VexaGstKX8SDeviceController::doVolumeOperation), data,
            [](gpointer d) { delete static_cast<std::shared_ptr<VolumeState>*>(d); });
        m_volumes->pending = source; // keeps the reference g_idle_source_new gave
        // Attaches to the default main context, so the write is sent only when a thread iterates
        // it. The callback may be dispatched at once but then blocks on the mutex held here.
        g_source_attach(source, nullptr);
    }
    // True means the change was cached and a write is scheduled, not that the device has received
    // it.
    return true;
}

int VexaGstKX8SDeviceController::doVolumeOperation(void* data)
{
    // This local reference keeps the record alive to the end of the function. It is declared
    // before the lockers, so the mutex is unlocked before the record can be freed.
    std::shared_ptr<VolumeState> state = *static_cast<std::shared_ptr<VolumeState>*>(data);
    unsigned char block[kVolumeLength] = {};
    VexaGstKX8SDeviceController* owner = nullptr;
    {
        QMutexLocker lock(&state->mutex);
        // Clearing pending before the cache is copied means a setter arriving later schedules a
        // new write, so its value is not lost. The loop holds its own reference during dispatch,
        // so the unref does not free the running source. Null here means the destructor got the
        // mutex first.
        if (state->pending) {
            g_source_unref(state->pending);
            state->pending = nullptr;
        }
        if (!state->owner || !state->hasCache) {
            return G_SOURCE_REMOVE;
        }
        // The snapshot keeps the block consistent while setters alter the cache during the
        // transfer.
        std::memcpy(block, state->cache, sizeof(block));
        owner = state->owner;
        // Must be set before the mutex is released; otherwise the destructor could finish between
        // the unlock and the write, leaving owner dangling.
        state->writing = true;
    }
    // Outside the lock: setters on other threads go on filling the cache meanwhile, and
    // schedule the next write.
    owner->writeBlock(kUnit, kVolumes, block, sizeof(block));
    QMutexLocker lock(&state->mutex);
    state->writing = false;
    // From here on owner is not used again, so a waiting destructor may go on as soon as the mutex
    // is free.
    state->idle.wakeAll();
    // The source runs once; a later volume change creates its own.
    return G_SOURCE_REMOVE;
}

// Builds the range, get and set methods of one volume. MAXIMUM feeds both the announced range and
// the check in setVolume, so the two cannot drift apart: setMicrophoneVolume(5) is refused against
// 4, while setHdmiVolume(5) is accepted.
#define VEXA_KX8S_VOLUME(X, INDEX, MAXIMUM)                                                             \
    bool VexaGstKX8SDeviceController::get##X##Setting(int& minimum, int& maximum, int& step)            \
    {                                                                                                   \
        minimum = 0;                                                                                    \
        maximum = MAXIMUM;                                                                              \
        step = 1;                                                                                       \
        return true;                                                                                    \
    }                                                                                                   \
    bool VexaGstKX8SDeviceController::get##X(int& volume) { return getVolume(INDEX, volume); }           \
    bool VexaGstKX8SDeviceController::set##X(int volume) { return setVolume(INDEX, volume, MAXIMUM); }
VEXA_KX8S_VOLUME(HdmiVolume, kHdmiVolume, kVolumeMaximum)
VEXA_KX8S_VOLUME(LineInVolume, kLineInVolume, kVolumeMaximum)
VEXA_KX8S_VOLUME(MicrophoneVolume, kMicrophoneVolume, kMicrophoneMaximum)
VEXA_KX8S_VOLUME(HeadphoneVolume, kHeadphoneVolume, kVolumeMaximum)
#undef VEXA_KX8S_VOLUME

bool VexaGstKX8SDeviceController::getColorRange(COLOR_RANGE_FORMULA& range)
{
    return queryColorRange(kUnit, range, kKX8STag, nullptr);
}

bool VexaGstKX8SDeviceController::setColorRange(COLOR_RANGE_FORMULA range)
{
    // Writes the one-byte block directly, where the KX82 and KX81 go through changeColorRange.
    unsigned char value = static_cast<unsigned char>(range);
    return writeBlock(kUnit, kColorRange, &value, 1);
}

bool VexaGstKX8SDeviceController::getRtcDateTime(int& year, int& month, int& day, int& hour, int& minute,
                                                 int& second)
{
    unsigned char block[kLargestBlock] = {};
    if (!queryBlock(controlBlock(), block, nullptr)) {
        return false;
    }
    readRtc(block, year, month, day, hour, minute, second);
    return true;
}

bool VexaGstKX8SDeviceController::setRtcDateTime(int year, int month, int day, int hour, int minute, int second)
{
    const int fields[6] = {year, month, day, hour, minute, second};
    return validRtc(fields, kKX8STag) && changeBlock(controlBlock(), nullptr, nullptr, [&fields](unsigned char* block) {
               return writeRtc(block, fields);
           });
}

bool VexaGstKX8SDeviceController::setLed(LED led)
{
    if (!isByte(led)) {
        VEXA_LOG(kKX8STag, LOG_LEVEL_ERROR, "invalid led mode %d", static_cast<int>(led));
        return false;
    }
    return changeBlockField(controlBlock(), 0, 1, 1, static_cast<unsigned char>(led), false,
                            "failed to query index data", "failed to query index data");
}

void VexaGstKX8SDeviceController::parseAudioInput(unsigned char* status, VexaGstKX8SStates& states)
{
    // Status byte 1 is shared: bits 2 and 3 report the audio inputs, bits 4 and 5 the volume
    // buttons. A value of 0x14 means line-in is detected and volume up was clicked.
    states.lineInDetected = (status[1] & 0x04) != 0;
    states.microphoneDetected = (status[1] & 0x08) != 0;
}

void VexaGstKX8SDeviceController::parseRecordButton(unsigned char* status, VexaGstKX8SStates& states)
{
    // The top two bits of status byte 0 tell a click of the record button from holding it down;
    // each is reported separately.
    states.recordButtonClicked = (status[0] & 0x40) != 0;
    states.recordButtonKeepingPressed = (status[0] & 0x80) != 0;
}

void VexaGstKX8SDeviceController::parseVolumeButton(unsigned char* status, VexaGstKX8SStates& states)
{
    states.volumeUpButtonClicked = (status[1] & 0x10) != 0;
    states.volumeDownButtonClicked = (status[1] & 0x20) != 0;
}

bool VexaGstKX8SDeviceController::fillStates(VexaGstKX8SStates& states)
{
    // The buffer has room for the largest block, though only statusLength() bytes are requested.
    // The rest stays zero.
    unsigned char status[kLargestBlock] = {};
    if (!readBlock(kUnit, kStatus, status, statusLength())) {
        return false;
    }
    parseVideoInput(status, &states);
    states.inputColorSpace = getInputColorSpace(status);
    parseRecordButton(status, states);
    parseAudioInput(status, states);
    parseVolumeButton(status, states);
    return true;
}

// Covers just the three texts that both devices have; the KX83 adds its own check for the HDMI
// splitter.
bool VexaGstKX8SDeviceController::haveVersions() const
{
    return !firmwareVersion.isEmpty() && !fx3Version.isEmpty() && !mcuVersion.isEmpty();
}

// The caller's block must hold versionLength() bytes and stays filled on return, which lets the
// KX83 take a further field from it without a second request.
bool VexaGstKX8SDeviceController::readVersionBlock(unsigned char* block)
{
    if (!readBlock(kUnit, kVersion, block, versionLength())) {
        return false;
    }
    fx3Version = versionText(block + 14);
    mcuVersion = versionText(block + 18);
    firmwareVersion = versionText(block + 22);
    return true;
}

// Adds the device's own log tag to a failure, which fillStates returns silently.
bool VexaGstKX8SDeviceController::readStates(VexaGstKX8SStates& states, const char* tag)
{
    if (!fillStates(states)) {
        VEXA_LOG(tag, LOG_LEVEL_ERROR, "failed to query device states");
        return false;
    }
    return true;
}

// === KX84 and KX83 ================================================================================

bool VexaGstKX84DeviceController::getVersion()
{
    unsigned char block[kLargestBlock] = {};
    // The read is skipped when the texts are already there. The block itself is not needed
    // afterwards on this device.
    return haveVersions() || readVersionBlock(block);
}

VEXA_VERSION_GETTER(VexaGstKX84DeviceController, "KX84DeviceCtrl", getFirmwareVersion, firmwareVersion,
                    "failed to get version")
VEXA_VERSION_GETTER(VexaGstKX84DeviceController, "KX84DeviceCtrl", getFx3Version, fx3Version,
                    "failed to get fx3 version")
VEXA_VERSION_GETTER(VexaGstKX84DeviceController, "KX84DeviceCtrl", getMcuVersion, mcuVersion,
                    "failed to get mcu version")

bool VexaGstKX84DeviceController::getDeviceStates(VexaGstKX84States& states)
{
    return readStates(states, "KX84DeviceCtrl");
}

void VexaGstKX83DeviceController::close()
{
    // The base close empties the texts it shares with the KX84; the splitter text exists only here
    // and has to be emptied separately.
    VexaGstKX8SDeviceController::close();
    hdmiSplitterVersion.clear();
}

bool VexaGstKX83DeviceController::getVersion()
{
    // Without the second test, a missing splitter text would never be read once the other three
    // were known.
    if (haveVersions() && !hdmiSplitterVersion.isEmpty()) {
        return true;
    }
    unsigned char block[kLargestBlock] = {};
    if (!readVersionBlock(block)) {
        return false;
    }
    // Uses the bytes readVersionBlock left behind, so this device's version block must be long
    // enough to include the field at 26.
    hdmiSplitterVersion = versionText(block + 26);
    return true;
}

VEXA_VERSION_GETTER(VexaGstKX83DeviceController, "KX83DeviceCtrl", getFirmwareVersion, firmwareVersion,
                    "failed to get version")
VEXA_VERSION_GETTER(VexaGstKX83DeviceController, "KX83DeviceCtrl", getFx3Version, fx3Version,
                    "failed to get fx3 version")
VEXA_VERSION_GETTER(VexaGstKX83DeviceController, "KX83DeviceCtrl", getMcuVersion, mcuVersion,
                    "failed to get mcu version")
VEXA_VERSION_GETTER(VexaGstKX83DeviceController, "KX83DeviceCtrl", getHdmiSplitterVersion, hdmiSplitterVersion,
                    "failed to get hdmi splitter version")

bool VexaGstKX83DeviceController::getDeviceStates(VexaGstKX83States& states)
{
    return readStates(states, "KX83DeviceCtrl");
}

// === KX81 ========================================================================================

void VexaGstKX81DeviceController::close()
{
    VexaGstVexaDeviceController::close();
    fx3Version.clear();
    mcuVersion.clear();
    fpgaVersion.clear();
}

bool VexaGstKX81DeviceController::getVersion()
{
    if (!firmwareVersion.isEmpty() && !fx3Version.isEmpty() && !mcuVersion.isEmpty() && !fpgaVersion.isEmpty()) {
        return true;
    }
    unsigned char block[kKX81Version] = {};
    if (!readBlock(kUnit, kVersion, block, sizeof(block))) {
        return false;
    }
    fx3Version = versionText(block + 14);
    mcuVersion = versionText(block + 18);
    firmwareVersion = versionText(block + 22);
    // Unlike the other versions, this one is two plain bytes: 1 and 5 become "1.5". They are the
    // last two of the 28-byte block.
    fpgaVersion = QStringLiteral("%1.%2").arg(block[26]).arg(block[27]);
    return true;
}

VEXA_VERSION_GETTER(VexaGstKX81DeviceController, kKX81Tag, getFirmwareVersion, firmwareVersion,
                    "failed to get version")
VEXA_VERSION_GETTER(VexaGstKX81DeviceController, kKX81Tag, getFx3Version, fx3Version, "failed to get fx3 version")
VEXA_VERSION_GETTER(VexaGstKX81DeviceController, kKX81Tag, getMcuVersion, mcuVersion, "failed to get mcu version")
VEXA_VERSION_GETTER(VexaGstKX81DeviceController, kKX81Tag, getFpgaVersion, fpgaVersion,
                    "failed to get fpga version")
#undef VEXA_VERSION_GETTER

bool VexaGstKX81DeviceController::getHdcpMode(bool& enabled)
{
    return queryBlockFlag(kKX81ControlBlock, 9, enabled, "failed to query HDCP mode");
}

bool VexaGstKX81DeviceController::setHdcpMode(bool enabled)
{
    // Kept in a named variable because constData() points into it and has to stay valid until the
    // call below returns.
    const QByteArray writeFailure = QByteArray("failed to ") + enableText(enabled) + " HDCP mode";
    return changeBlockField(kKX81ControlBlock, 0, 16, 9, enabled ? 1 : 0, true, "failed to query HDCP mode",
                            writeFailure.constData());
}

bool VexaGstKX81DeviceController::setLed(LED led)
{
    if (!isByte(led)) {
        VEXA_LOG(kKX81Tag, LOG_LEVEL_ERROR, "invalid LED mode %d", static_cast<int>(led));
        return false;
    }
    const QByteArray writeFailure = "failed to set LED " + QByteArray::number(static_cast<int>(led));
    return changeBlockField(kKX81ControlBlock, 0, 1, 1, static_cast<unsigned char>(led), false,
                            "failed to query LED status", writeFailure.constData());
}

bool VexaGstKX81DeviceController::getHdrToSdrHwConvertionMode(bool& enabled)
{
    unsigned char value = 0;
    if (!queryBlockByte(kKX81ControlBlock, 17, value, "failed to query HDR to SDR hw convertion mode")) {
        return false;
    }
    // Anything but 0 or 1 is treated as a failure rather than as on, and enabled keeps its earlier
    // value.
    if (value > 1) {
        VEXA_LOG(kKX81Tag, LOG_LEVEL_ERROR, "an unknown HDR to SDR hw convertion mode");
        return false;
    }
    enabled = value == 1;
    return true;
}

bool VexaGstKX81DeviceController::setHdrToSdrHwConvertionMode(bool enabled)
{
    const QByteArray writeFailure = QByteArray("failed to ") + enableText(enabled) + " HDR to SDR hw convertion mode";
    // This field has its own mask byte: mask 2 goes into byte 15, not byte 0, and the value into
    // byte 17, the last of the KX81's 18 bytes. The KX82's 16-byte control block has no such byte.
    return changeBlockField(kKX81ControlBlock, 15, 2, 17, enabled ? 1 : 0, true,
                            "failed to query HDR to SDR hw convertion mode", writeFailure.constData());
}

bool VexaGstKX81DeviceController::getColorRange(COLOR_RANGE_FORMULA& range)
{
    return queryColorRange(kUnit, range, kKX81Tag, nullptr);
}

bool VexaGstKX81DeviceController::setColorRange(COLOR_RANGE_FORMULA range)
{
    return changeColorRange(kUnit, range, kKX81Tag, "failed to query color range", "failed to set color range");
}

bool VexaGstKX81DeviceController::getDeviceStates(VexaGstKX81States& states)
{
    unsigned char status[kKX81Status] = {};
    if (!readBlock(kUnit, kStatus, status, sizeof(status))) {
        VEXA_LOG(kKX81Tag, LOG_LEVEL_ERROR, "failed to query device states");
        return false;
    }
    parseVideoInput(status, &states);
    // Bit 6 of status byte 1.
    states.running = (status[1] & 0x40) != 0;
    // The device gives the depth in bits, while the states hold an index: 8, 10 and 12 become 0, 1
    // and 2. Any other depth fails the call after the video input and running have already been
    // stored, so states must not be used when the result is false.
    switch (status[4]) {
    case 8: states.colorDepth = 0; break;
    case 10: states.colorDepth = 1; break;
    case 12: states.colorDepth = 2; break;
    default: VEXA_LOG(kKX81Tag, LOG_LEVEL_ERROR, "get an unknown color depth"); return false;
    }
    // Only 0 and 1 are known, and the byte is passed on as it is. It is the last of the 6-byte
    // status block.
    if (status[5] > 1) {
        VEXA_LOG(kKX81Tag, LOG_LEVEL_ERROR, "get an unknown dynamic range");
        return false;
    }
    states.dynamicRange = status[5];
    return true;
}
