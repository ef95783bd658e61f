// Fixed mode tables of the models whose reported caps do not tell the whole story: the
// monitor appends them to the reported modes (KX8x, KT42) or uses them instead (KR21, KR22).
// A table object lives only while the monitor adds one device.
#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <functional>

#include "VexaGstDevice.h"
#include "mediaforge_export.h"

class MEDIAFORGE_EXPORT ExtraDeviceProperty {
public:
    ExtraDeviceProperty() = default;

    void addVideoProperty(VIDEO_FORMAT format, QSize resolution, QList<VexaGstFrameRate>& rates);
    void addAudioProperty(AUDIO_FORMAT format, int sampleRate, int channels);
    QList<VexaGstVideoProperty>& getVideoProperty() { return m_videoProperties; }
    QList<VexaGstAudioProperty>& getAudioProperty() { return m_audioProperties; }

protected:
    // Adds one row per resolution, each with the same rates.
    void addVideoRows(VIDEO_FORMAT format, std::initializer_list<QSize> resolutions,
                      std::initializer_list<VexaGstFrameRate> rates);

private:
    QList<VexaGstVideoProperty> m_videoProperties;
    QList<VexaGstAudioProperty> m_audioProperties;
};

class MEDIAFORGE_EXPORT KX84DeviceProperty : public ExtraDeviceProperty {
public:
    KX84DeviceProperty() { createVideoProperties(); }
    void createVideoProperties();
};

class MEDIAFORGE_EXPORT KX83DeviceProperty : public ExtraDeviceProperty {
public:
    KX83DeviceProperty() { createVideoProperties(); }
    void createVideoProperties();
};

class MEDIAFORGE_EXPORT KX82DeviceProperty : public ExtraDeviceProperty {
public:
    KX82DeviceProperty() { createVideoProperties(); }
    void createVideoProperties();
};

class MEDIAFORGE_EXPORT KX81DeviceProperty : public ExtraDeviceProperty {
public:
    KX81DeviceProperty() { createVideoProperties(); }
    void createVideoProperties();
};

class MEDIAFORGE_EXPORT KR21DeviceProperty : public ExtraDeviceProperty {
public:
    KR21DeviceProperty()
    {
        createVideoProperties();
        createAudioProperties();
    }
    void createVideoProperties();
    void createAudioProperties();
};

class MEDIAFORGE_EXPORT KR22DeviceProperty : public ExtraDeviceProperty {
public:
    KR22DeviceProperty()
    {
        createVideoProperties();
        createAudioProperties();
    }
    void createVideoProperties();
    void createAudioProperties();
};

// The KT42 offers 10-bit copies of its YUY2 modes while its input carries HDR; the input's
// dynamic range is byte 5 of the 8-byte status block of extension unit 3, selector 10.
class MEDIAFORGE_EXPORT KT42DeviceProperty : public ExtraDeviceProperty {
public:
    // Reads the status block of the camera at a USB location id: 0 on success, 1 when the
    // camera cannot be opened, 2 when the request fails.
    using StatusReader = std::function<int(unsigned int locationId, unsigned char* block, int length)>;

    KT42DeviceProperty(const QString& devicePath, const QList<VexaGstVideoProperty>& reported);
    void createVideoProperties();

    // The reader in use; the default asks the camera's UVC control (VexaUvcControl).
    static void setStatusReader(StatusReader reader);

private:
    const QList<VexaGstVideoProperty>& m_reported;
    unsigned int m_locationId = 0;
};
