/*
 * Builds the lists of video and audio modes offered for particular capture models. Constructing a
 * model's class runs its create methods, which append rows to the lists in the base class, and the
 * caller then reads those lists through the getters. The rows are constants written out here,
 * except for the KT42, which derives its rows from modes handed to it after asking the camera for
 * its status. Create methods append and never clear, so running one a second time on the same
 * object doubles its rows. The replaceable status reader is the one piece of state shared between
 * objects, and a mutex guards it.
 */
#include "ExtraDeviceProperty.h"

#include <QMutex>
#include <QMutexLocker>

#include "GraphHelper.h"
#include "VexaGstLog.h"
#include "VexaUvcControl.h"

namespace {
const char* kTag = "ExtraDeviceProperty";

constexpr int kStatusUnit = 3;
constexpr int kStatusSelector = 10;
constexpr int kStatusLength = 8;

// The status block through the camera's UVC control, opened by its USB location id.
int readStatusThroughUvc(unsigned int locationId, unsigned char* block, int length)
{
    void* handle = nullptr;
    // A failed open returns before the close below, so close only sees a handle that open reported
    // as good.
    if (!VexaUvcControl::open(locationId, &handle)) {
        return 1;
    }
    // The result is held in a local so that the handle is closed on both outcomes before it is
    // turned into 0 or 2.
    const bool read = VexaUvcControl::getControl(handle, kStatusUnit, kStatusSelector, length, block);
    VexaUvcControl::close(handle);
    return read ? 0 : 2;
}

QMutex s_readerMutex;
KT42DeviceProperty::StatusReader s_reader;

// Hands out a copy made under the lock, so the caller runs the reader unlocked and setStatusReader
// can replace it during a slow request. An empty s_reader tests false and selects the UVC default.
KT42DeviceProperty::StatusReader currentReader()
{
    QMutexLocker lock(&s_readerMutex);
    return s_reader ? s_reader : KT42DeviceProperty::StatusReader(readStatusThroughUvc);
}

// Whole rates take the denominator 1; r(60000, 1001) is about 59.94 frames per second.
VexaGstFrameRate r(int numerator, int denominator = 1)
{
    return VexaGstFrameRate(numerator, denominator);
}
} // namespace

// The rates are only copied, but the non-const reference means a caller must pass a named list,
// not a braced one or a const one.
void ExtraDeviceProperty::addVideoProperty(VIDEO_FORMAT format, QSize resolution, QList<VexaGstFrameRate>& rates)
{
    VexaGstVideoProperty property;
    property.resolution = resolution;
    property.format = format;
    property.frameRates = rates;
    m_videoProperties.append(property);
}

// Each call makes a new row holding a single channel count, even for a format and rate already
// present.
void ExtraDeviceProperty::addAudioProperty(AUDIO_FORMAT format, int sampleRate, int channels)
{
    VexaGstAudioProperty property;
    property.format = format;
    property.sampleRate = sampleRate;
    property.channels.append(channels);
    m_audioProperties.append(property);
}

void ExtraDeviceProperty::addVideoRows(VIDEO_FORMAT format, std::initializer_list<QSize> resolutions,
                                       std::initializer_list<VexaGstFrameRate> rates)
{
    for (const QSize& resolution : resolutions) {
        // A fresh list for each row, because addVideoProperty needs a modifiable one and an
        // initializer_list cannot be passed to it.
        QList<VexaGstFrameRate> list(rates);
        addVideoProperty(format, resolution, list);
    }
}

// --- Fixed tables ----------------------------------------------------------------------------

namespace {
// Being a free function, it can reach the public addVideoProperty but not the protected
// addVideoRows, hence the named lists.
void addKX84Rows(ExtraDeviceProperty& table)
{
    QList<VexaGstFrameRate> full = {r(60), r(60000, 1001), r(50), r(30), r(30000, 1001), r(25)};
    QList<VexaGstFrameRate> hd = {r(60), r(60000, 1001), r(50), r(30), r(30000, 1001)};
    QList<VexaGstFrameRate> pal = {r(50), r(25)};
    QList<VexaGstFrameRate> ntsc = {r(60), r(60000, 1001), r(30)};
    table.addVideoProperty(VIDEO_FORMAT_H264, QSize(1920, 1080), full);
    table.addVideoProperty(VIDEO_FORMAT_H264, QSize(1280, 720), hd);
    table.addVideoProperty(VIDEO_FORMAT_H264, QSize(720, 576), pal);
    table.addVideoProperty(VIDEO_FORMAT_H264, QSize(720, 480), ntsc);
}

// Starts from the KX84 rows and adds 640x480, so a change to addKX84Rows reaches the KX82, KX83
// and KX84 alike.
void addKX82Rows(ExtraDeviceProperty& table)
{
    addKX84Rows(table);
    QList<VexaGstFrameRate> vga = {r(60)};
    table.addVideoProperty(VIDEO_FORMAT_H264, QSize(640, 480), vga);
}
} // namespace

void KX84DeviceProperty::createVideoProperties()
{
    addKX84Rows(*this);
}

void KX83DeviceProperty::createVideoProperties()
{
    addKX82Rows(*this);
}

void KX82DeviceProperty::createVideoProperties()
{
    addKX82Rows(*this);
}

// With 10000000 units to the second, an interval of 333333 gives about 30 frames per second,
// 333667 about 29.97 and 416666 about 24. The 5000000 forms are halved fractions: 5000000/83333
// equals 10000000/166666, about 60, and 5000000/83417 is about 59.94. They are not equal to r(60)
// or r(30) as exact fractions, which matters to code that compares rates.
void KX81DeviceProperty::createVideoProperties()
{
    // The YV12 rates are 10000000 (or 5000000) over a frame interval, kept in that form.
    addVideoRows(VIDEO_FORMAT_YV12, {QSize(3840, 2160)},
                 {r(10000000, 333333), r(10000000, 333667), r(25), r(10000000, 416666)});
    addVideoRows(VIDEO_FORMAT_YV12, {QSize(2560, 1440)},
                 {r(5000000, 83333), r(5000000, 83417), r(50), r(10000000, 333333)});
    addVideoRows(VIDEO_FORMAT_YV12, {QSize(2560, 1080)},
                 {r(5000000, 83333), r(5000000, 83417), r(10000000, 333333)});
    // The first rate, 10000000/83333, is about 120 frames per second; no other row of this table
    // goes that high.
    addVideoRows(VIDEO_FORMAT_YV12, {QSize(1920, 1080)},
                 {r(10000000, 83333), r(5000000, 83333), r(5000000, 83417), r(50), r(10000000, 333333),
                  r(10000000, 333667), r(25), r(10000000, 416666)});
    addVideoRows(VIDEO_FORMAT_YV12, {QSize(1280, 720)},
                 {r(5000000, 83333), r(5000000, 83417), r(50), r(10000000, 333333), r(10000000, 333667), r(25)});
    addVideoRows(VIDEO_FORMAT_YV12, {QSize(720, 576)}, {r(50), r(25)});
    addVideoRows(VIDEO_FORMAT_YV12, {QSize(720, 480)},
                 {r(5000000, 83333), r(5000000, 83417), r(10000000, 333333), r(10000000, 333667)});
    addVideoRows(VIDEO_FORMAT_YV12, {QSize(640, 480)}, {r(5000000, 83333), r(10000000, 333333)});

    addVideoRows(VIDEO_FORMAT_P010_10LE, {QSize(2560, 1440), QSize(2560, 1080)}, {r(30)});
    addVideoRows(VIDEO_FORMAT_P010_10LE, {QSize(1920, 1080)},
                 {r(60), r(60000, 1001), r(50), r(30), r(30000, 1001), r(25), r(24)});
    addVideoRows(VIDEO_FORMAT_P010_10LE, {QSize(1280, 720)},
                 {r(60), r(60000, 1001), r(50), r(30), r(30000, 1001), r(25)});
    addVideoRows(VIDEO_FORMAT_P010_10LE, {QSize(720, 576)}, {r(50), r(25)});
    addVideoRows(VIDEO_FORMAT_P010_10LE, {QSize(720, 480)}, {r(60), r(60000, 1001), r(30), r(30000, 1001)});
    addVideoRows(VIDEO_FORMAT_P010_10LE, {QSize(640, 480)}, {r(60), r(30)});
}

void KR21DeviceProperty::createVideoProperties()
{
    addVideoRows(VIDEO_FORMAT_YUY2,
                 {QSize(720, 480), QSize(640, 480), QSize(360, 240), QSize(320, 240), QSize(180, 120),
                  QSize(160, 120)},
                 {r(30000, 1001)});
    // 640x480 is also in the group above, so it ends up as two separate rows, one at 29.97 and one
    // at 25. Rows are not merged, and a search that stops at the first match misses the second
    // rate.
    addVideoRows(VIDEO_FORMAT_YUY2, {QSize(720, 576), QSize(640, 480), QSize(360, 288), QSize(180, 144)}, {r(25)});
}

void KR21DeviceProperty::createAudioProperties()
{
    addAudioProperty(AUDIO_FORMAT_S16LE, 48000, 2);
}

void KR22DeviceProperty::createVideoProperties()
{
    addVideoRows(VIDEO_FORMAT_YV12,
                 {QSize(1280, 1024), QSize(1440, 900), QSize(1360, 768), QSize(1280, 800), QSize(1024, 768),
                  QSize(800, 600), QSize(720, 480), QSize(640, 480)},
                 {r(60)});
    addVideoRows(VIDEO_FORMAT_YV12, {QSize(720, 576)}, {r(50)});
    addVideoRows(VIDEO_FORMAT_YV12, {QSize(1280, 726)}, {r(60), r(50)});
    addVideoRows(VIDEO_FORMAT_YV12, {QSize(1920, 1080), QSize(1680, 1050)},
                 {r(60), r(50), r(30), r(25), r(24), r(15)});
    // The same twelve resolutions as the YV12 rows, but here each one gets all six rates.
    addVideoRows(VIDEO_FORMAT_MPEGTS,
                 {QSize(1920, 1080), QSize(1680, 1050), QSize(1280, 1024), QSize(1440, 900), QSize(1360, 768),
                  QSize(1280, 800), QSize(1280, 726), QSize(1024, 768), QSize(800, 600), QSize(720, 576),
                  QSize(720, 480), QSize(640, 480)},
                 {r(60), r(50), r(30), r(25), r(24), r(15)});
}

void KR22DeviceProperty::createAudioProperties()
{
    addAudioProperty(AUDIO_FORMAT_S16LE, 48000, 2);
}

// --- KT42 --------------------------------------------------------------------------------------

KT42DeviceProperty::KT42DeviceProperty(const QString& devicePath, const QList<VexaGstVideoProperty>& reported)
    : m_reported(reported)
{
    // These three only satisfy the call; the location id is what is kept. A path with fewer than
    // five fields leaves m_locationId at its initial 0.
    int product = 0;
    int vendorId = 0;
    int productId = 0;
    GraphHelper::getDeviceInfoFromDevicePath(devicePath, product, vendorId, productId, m_locationId);
    // Has to follow the path parsing, since the status request uses m_locationId. It also reads
    // m_reported, a reference, so the caller's list must still exist whenever this method runs.
    createVideoProperties();
}

// An empty reader brings back the UVC default. Objects already built keep their rows, because the
// reader is consulted only while rows are being created.
void KT42DeviceProperty::setStatusReader(StatusReader reader)
{
    QMutexLocker lock(&s_readerMutex);
    s_reader = std::move(reader);
}

void KT42DeviceProperty::createVideoProperties()
{
    // Zeroed first, so a reader that reports success without filling the block leaves byte 5 at 0
    // and no rows are added.
    unsigned char block[kStatusLength] = {};
    const int status = currentReader()(m_locationId, block, kStatusLength);
    if (status == 1) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to open KT42.");
        return;
    }
    // Any other non-zero status counts as a failed request, whatever number a replaced reader
    // returns.
    if (status != 0) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to get uvc extension.");
        return;
    }
    // Only the value 1 enables the 10-bit rows; every other value leaves the list empty without
    // logging.
    if (block[5] != 1) {
        return;
    }
    // A reported YUY2 mode of 1920x1080 at 60 and 30 yields a P010_10LE row of 1920x1080 at 60 and
    // 30, while an H264 mode yields nothing.
    for (const VexaGstVideoProperty& mode : m_reported) {
        if (mode.format == VIDEO_FORMAT_YUY2) {
            QList<VexaGstFrameRate> rates = mode.frameRates;
            addVideoProperty(VIDEO_FORMAT_P010_10LE, mode.resolution, rates);
        }
    }
}
