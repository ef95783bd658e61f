/*
 * Keeps the video modes of a virtual device as a map from format to resolutions, each with its
 * frame rates. Additions go through the three-argument addSupportedProperty, which prevents
 * duplicates, so property sets can be merged repeatedly.
 */
#include "VirtualDevice.h"

namespace Medora {

QList<VIDEO_FORMAT> VideoProperty::getSupportedFormat() const
{
    return m_formats.keys();
}

QList<QSize> VideoProperty::getSupportedResolution(VIDEO_FORMAT format) const
{
    QList<QSize> sizes;
    for (const AllowedCaps& caps : m_formats.value(format)) {
        sizes.append(caps.resolution);
    }
    return sizes;
}

// An unknown format or size gives an empty list, not an error.
QList<VexaGstFrameRate> VideoProperty::getSupportedFrameRate(VIDEO_FORMAT format, QSize size) const
{
    for (const AllowedCaps& caps : m_formats.value(format)) {
        if (caps.resolution == size) {
            return caps.frameRates;
        }
    }
    return {};
}

// Adding 1280x720 at 30 and then at 60 leaves one resolution entry with two rates; adding 30 again
// changes nothing. A new resolution goes to the end, which preserves the order of first addition.
void VideoProperty::addSupportedProperty(VIDEO_FORMAT format, const QSize& size, const VexaGstFrameRate& rate)
{
    auto it = m_formats.find(format);
    if (it == m_formats.end()) {
        m_formats.insert(format, {AllowedCaps{size, {rate}}});
        return;
    }
    for (AllowedCaps& caps : *it) {
        if (caps.resolution == size) {
            if (!caps.frameRates.contains(rate)) {
                caps.frameRates.append(rate);
            }
            return;
        }
    }
    it->append(AllowedCaps{size, {rate}});
}

void VideoProperty::addSupportedProperty(const VideoProperty& other)
{
    const VideoProperty snapshot = other; // merging a set into itself must not see its own growth
    for (VIDEO_FORMAT format : snapshot.getSupportedFormat()) {
        for (const QSize& size : snapshot.getSupportedResolution(format)) {
            for (const VexaGstFrameRate& rate : snapshot.getSupportedFrameRate(format, size)) {
                addSupportedProperty(format, size, rate);
            }
        }
    }
}

VideoDevice::~VideoDevice() = default;

void VideoDevice::addProperty(const VideoProperty& property)
{
    m_property.addSupportedProperty(property);
}

namespace Lumiscope {

MacDevice::MacDevice(const QString& id, unsigned long long guid) : VideoDevice(id), m_guid(guid) {}

// The base is built from the id alone, so name and modes are copied by hand; a field added to a
// base class must be copied here too.
MacDevice::MacDevice(const MacDevice& other) : VideoDevice(other.getId()), m_guid(other.m_guid)
{
    setName(other.getName());
    addProperty(other.getProperty());
}

void MacDevice::addProperty(const VideoProperty& property)
{
    VideoDevice::addProperty(property);
}

} // namespace Lumiscope
} // namespace Medora
