// Value records of the capture and playback devices the device monitor lists: names and
// identifiers, the recognised model, the public and internal paths and the offered modes.
// The monitor keeps the records in its lists and hands out copies.
#pragma once

#include <QList>
#include <QMetaType>
#include <QSize>
#include <QString>

#include "VexaGstCommon.h"
#include "VexaGstParam.h"
#include "mediaforge_export.h"

// What a deviceChanges signal reports.
enum DEVICE_EVENT { DEVICE_ADDED = 0, DEVICE_REMOVED = 1 };

// One video mode group: a resolution and format with its frame rates in the order found.
class MEDIAFORGE_EXPORT VexaGstVideoProperty {
public:
    bool operator==(const VexaGstVideoProperty& other) const;
    bool operator!=(const VexaGstVideoProperty& other) const { return !(*this == other); }

    QSize resolution{-1, -1};
    VIDEO_FORMAT format = VIDEO_FORMAT_YUY2;
    QList<VexaGstFrameRate> frameRates;
};

// One audio mode group: a sample format and rate with its channel counts.
class MEDIAFORGE_EXPORT VexaGstAudioProperty {
public:
    int format = -1; // AUDIO_FORMAT, -1 when not read
    int sampleRate = -1;
    QList<int> channels;
};

class MEDIAFORGE_EXPORT VexaGstDevice {
public:
    enum TYPE { VIDEO_SOURCE = 0, AUDIO_SOURCE = 1, AUDIO_SINK = 2 };
    // The two analog inputs of an analog capture card.
    enum INPUT_SOURCE { INPUT_SOURCE_COMPOSITE = 0, INPUT_SOURCE_SVIDEO = 1 };
    // The recognised model. Products 8 to 23 without a model code are cameras of the maker
    // known by their USB product ids only.
    enum PRODUCT {
        PRODUCT_UNKNOWN = 0,
        PRODUCT_KX80 = 1,
        PRODUCT_KX82 = 2,
        PRODUCT_KX81 = 3,
        PRODUCT_KX83 = 4,
        PRODUCT_KX84 = 5,
        PRODUCT_KT41 = 6,
        PRODUCT_KT40 = 7,
        PRODUCT_CAMERA_8 = 8,
        PRODUCT_CAMERA_9 = 9,
        PRODUCT_CAMERA_10 = 10,
        PRODUCT_KR23 = 11,
        PRODUCT_CAMERA_12 = 12,
        PRODUCT_KR22 = 13,
        PRODUCT_KR21 = 14,
        PRODUCT_KR20 = 15,
        PRODUCT_QM65 = 16,
        PRODUCT_AUDIO_ENGINE = 17, // the maker's virtual audio device
        PRODUCT_LUMISCOPE = 18,    // the application's own virtual camera
        PRODUCT_CAMERA_19 = 19,
        PRODUCT_CAMERA_20 = 20,
        PRODUCT_KT42 = 21,
        PRODUCT_CAMERA_22 = 22,
        PRODUCT_CAMERA_23 = 23,
    };

    VexaGstDevice() = default;
    VexaGstDevice(const VexaGstDevice&) = default;
    VexaGstDevice& operator=(const VexaGstDevice&) = default;
    virtual ~VexaGstDevice();

    QString getPath() const { return path; }
    // The base cannot tell: false, the flag untouched.
    virtual bool checkDeviceAvailablibity(bool& available);

    QString name;
    TYPE type = VIDEO_SOURCE;
    PRODUCT product = PRODUCT_UNKNOWN;
    QString id;           // Base64 key of every lookup and of deviceChanges
    bool builtIn = false;
    bool virtualDevice = false;
    QString mappingId;    // the real device the own virtual devices stand for
    QString groupId;      // shared by the audio and video functions of one physical device
    QString path;         // public path
    QString realPath;     // internal path
    int vendorId = -1;
    int productId = -1;
    QString serialNumber; // audio devices only
};

class MEDIAFORGE_EXPORT VexaGstVideoDevice : public VexaGstDevice {
public:
    VexaGstVideoDevice() = default;
    VexaGstVideoDevice(const VexaGstVideoDevice&) = default;
    VexaGstVideoDevice& operator=(const VexaGstVideoDevice&) = default;
    VexaGstVideoDevice(VexaGstVideoDevice&&) = default;
    VexaGstVideoDevice& operator=(VexaGstVideoDevice&&) = default;
    ~VexaGstVideoDevice() override;

    // Every format once, in the order first met.
    QList<VIDEO_FORMAT> getSupportedFormat();
    // Every resolution of that format once, in the order first met.
    QList<QSize> getSupportedResolution(VIDEO_FORMAT format);
    // The rates of the last mode group with that resolution and format; empty when none.
    QList<VexaGstFrameRate> getSupportedFrameRate(QSize resolution, VIDEO_FORMAT format);
    QList<INPUT_SOURCE> getSupportedInputSource();
    int getFrameRateMode() const { return frameRateMode; }
    void importProperties(QList<VexaGstVideoProperty>& list);

    // Availability: whether the camera can be opened now (another process may hold it).
    bool checkDeviceAvailablibity(bool& available) override;
    bool isDeviceAvailable(bool& available);
    // The exclusive-open probe of a camera read through the maker's UVC source element, found
    // by vendor id, product id and USB location id.
    bool isDeviceAvailableUvc(int vendorId, int productId, unsigned int locationId, bool& available);
    // Whether any process runs the camera named by uid.
    bool isDeviceAvailableCmio(bool& available);

    QList<VexaGstVideoProperty> properties;
    QList<INPUT_SOURCE> inputSources;
    QString uid;
    int frameRateMode = 0;
};

class MEDIAFORGE_EXPORT VexaGstAudioDevice : public VexaGstDevice {
public:
    VexaGstAudioDevice() = default;
    VexaGstAudioDevice(const VexaGstAudioDevice&) = default;
    VexaGstAudioDevice& operator=(const VexaGstAudioDevice&) = default;
    VexaGstAudioDevice(VexaGstAudioDevice&&) = default;
    VexaGstAudioDevice& operator=(VexaGstAudioDevice&&) = default;
    ~VexaGstAudioDevice() override;

    QList<AUDIO_FORMAT> getSupportedFormat();
    QList<int> getSupportedSampleRate(AUDIO_FORMAT format);
    QList<int> getSupportedChannel(int sampleRate, AUDIO_FORMAT format);
    bool isDesktopAudio() const { return desktopAudio; }
    bool supportToDetectSourceSinal() const { return detectSourceSignal; }
    void importProperties(QList<VexaGstAudioProperty>& list);

    // Audio devices are always available.
    bool checkDeviceAvailablibity(bool& available) override;

    QList<VexaGstAudioProperty> properties;
    bool desktopAudio = false;
    bool detectSourceSignal = false;
};

Q_DECLARE_METATYPE(VexaGstDevice::TYPE)
Q_DECLARE_METATYPE(DEVICE_EVENT)
