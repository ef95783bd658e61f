// Records of the virtual camera devices the engine publishes: the video modes a device offers
// and its identity. VideoProperty keeps formats ascending, and resolutions and frame rates in
// the order they were first added, each once.
#pragma once

#include <QList>
#include <QMap>
#include <QSize>
#include <QString>

#include "VexaGstCommon.h"
#include "VexaGstParam.h"
#include "mediaforge_export.h"

namespace Medora {

class MEDIAFORGE_EXPORT VideoProperty {
public:
    struct AllowedCaps {
        QSize resolution;
        QList<VexaGstFrameRate> frameRates;
    };

    QList<VIDEO_FORMAT> getSupportedFormat() const;
    QList<QSize> getSupportedResolution(VIDEO_FORMAT format) const;
    QList<VexaGstFrameRate> getSupportedFrameRate(VIDEO_FORMAT format, QSize size) const;
    void addSupportedProperty(VIDEO_FORMAT format, const QSize& size, const VexaGstFrameRate& rate);
    void addSupportedProperty(const VideoProperty& other);

private:
    QMap<VIDEO_FORMAT, QList<AllowedCaps>> m_formats;
};

class MEDIAFORGE_EXPORT Device {
public:
    Device() = default;
    explicit Device(const QString& id) : m_id(id) {}

    QString getId() const { return m_id; }
    QString getName() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    bool operator==(const Device& other) const { return m_id == other.m_id; }
    bool operator!=(const Device& other) const { return m_id != other.m_id; }

private:
    QString m_id;
    QString m_name;
};

class MEDIAFORGE_EXPORT VideoDevice : public Device {
public:
    VideoDevice() = default;
    explicit VideoDevice(const QString& id) : Device(id) {}
    virtual ~VideoDevice();

    VideoProperty getProperty() const { return m_property; }
    virtual void addProperty(const VideoProperty& property);

private:
    VideoProperty m_property;
};

namespace Lumiscope {

// A published device with the 64-bit id the virtual camera assistant gave it.
class MEDIAFORGE_EXPORT MacDevice : public VideoDevice {
public:
    MacDevice(const QString& id, unsigned long long guid);
    MacDevice(const MacDevice& other);
    MacDevice& operator=(const MacDevice& other) = default;

    unsigned long long getGuid() const { return m_guid; }
    void addProperty(const VideoProperty& property) override;

private:
    unsigned long long m_guid;
};

} // namespace Lumiscope
} // namespace Medora
