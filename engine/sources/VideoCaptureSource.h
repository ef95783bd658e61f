// One camera or capture card in a media graph. The device model (PRODUCT) and the requested
// format choose the capture element; a caps filter fixes what it delivers; MJPEG and H.264
// are decoded; probes measure the frame rate, report end of stream, take snapshots and
// compress full-range I420 to limited range; the source owns the device controller of its
// model and reads and writes the device's properties through it.
//
//   capture element -> capture caps filter -> [tee -> decode queue] -> [jpegdec | avdec_h264]
//        ^ frame-rate probe                                               ^ decode output pad:
//                                                                           end of stream,
//                                                                           snapshot, I420 range
//
// The capture element by kind: 0 the platform camera ("avfvideosrc", by device index),
// 1 the maker's UVC camera ("vexauvcsrc", by USB ids and location), 2 "dalsourcesrc".
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariant>
#include <atomic>
#include <memory>

#include "CaptureSource.h"
#include "GstRef.h"
#include "VexaGstCommon.h"
#include "VexaGstGraphTypes.h"
#include "VexaGstParam.h"

class VexaGstDeviceController;
class VexaGstDeviceStates;
class StickerEffectParam;
struct VideoCaptureSourceFeatures;
namespace Medora {
class VexaGstBgRemovalBaseParam;
}

namespace Medora {
enum VIDEO_CAPTURE_SOURCE_PLUGIN : int {
    VIDEO_CAPTURE_SOURCE_PLUGIN_AVF = 0,
    VIDEO_CAPTURE_SOURCE_PLUGIN_UVC = 1,
    VIDEO_CAPTURE_SOURCE_PLUGIN_DAL = 2,
};

class MEDIAFORGE_EXPORT VideoCaptureSourcePlugin {
public:
    // The element factory name of a capture element kind, as the engine names it (the
    // platform's element-name table maps it when the element is made).
    static QString getPluginName(VIDEO_CAPTURE_SOURCE_PLUGIN plugin);
};
} // namespace Medora

// The device properties a camera source reads and writes through its controller. The values
// are exchanged with callers as plain integers.
enum DEVICE_PROPERTY : int {
    DEVICE_PROPERTY_BRIGHTNESS = 0,
    DEVICE_PROPERTY_CONTRAST = 1,
    DEVICE_PROPERTY_SATURATION = 2,
    DEVICE_PROPERTY_HUE = 3,
    DEVICE_PROPERTY_FIRMWARE_VERSION = 4,
    DEVICE_PROPERTY_KX8S_FX3_VERSION = 5,
    DEVICE_PROPERTY_KX8S_MCU_VERSION = 6,
    DEVICE_PROPERTY_KX8S_HDCP_MODE = 7,
    DEVICE_PROPERTY_KX8S_H264_ENCODE_QUALITY = 8,
    DEVICE_PROPERTY_KX8S_MJPEG_ENCODE_QUALITY = 9,
    DEVICE_PROPERTY_KX8S_HDMI_VOLUME = 10,
    DEVICE_PROPERTY_KX8S_LINE_IN_VOLUME = 11,
    DEVICE_PROPERTY_KX8S_MICROPHONE_VOLUME = 12,
    DEVICE_PROPERTY_KX8S_HEADPHONE_VOLUME = 13,
    DEVICE_PROPERTY_KX8S_LED = 14,
    DEVICE_PROPERTY_KX8S_RTC_YEAR = 15,
    DEVICE_PROPERTY_KX8S_RTC_MONTH = 16,
    DEVICE_PROPERTY_KX8S_RTC_DAY = 17,
    DEVICE_PROPERTY_KX8S_RTC_HOUR = 18,
    DEVICE_PROPERTY_KX8S_RTC_MINUTE = 19,
    DEVICE_PROPERTY_KX8S_RTC_SECOND = 20,
    DEVICE_PROPERTY_KX8S_COLOR_RANGE = 21,
    DEVICE_PROPERTY_KX8S_HDMI_SPLITTER_VERSION = 22,
    DEVICE_PROPERTY_KX82_FX3_VERSION = 23,
    DEVICE_PROPERTY_KX82_MCU_VERSION = 24,
    DEVICE_PROPERTY_KX82_HDMI_SPLITTER_VERSION = 25,
    DEVICE_PROPERTY_KX82_HDCP_MODE = 26,
    DEVICE_PROPERTY_KX82_H264_ENCODE_QUALITY = 27,
    DEVICE_PROPERTY_KX82_RTC_YEAR = 28,
    DEVICE_PROPERTY_KX82_RTC_MONTH = 29,
    DEVICE_PROPERTY_KX82_RTC_DAY = 30,
    DEVICE_PROPERTY_KX82_RTC_HOUR = 31,
    DEVICE_PROPERTY_KX82_RTC_MINUTE = 32,
    DEVICE_PROPERTY_KX82_RTC_SECOND = 33,
    DEVICE_PROPERTY_KX82_LED = 34,
    DEVICE_PROPERTY_KX82_COLOR_RANGE = 35,
    DEVICE_PROPERTY_KX81_FX3_VERSION = 36,
    DEVICE_PROPERTY_KX81_MCU_VERSION = 37,
    DEVICE_PROPERTY_KX81_FPGA_VERSION = 38,
    DEVICE_PROPERTY_KX81_HDCP_MODE = 39,
    DEVICE_PROPERTY_KX81_LED = 40,
    DEVICE_PROPERTY_KX81_HDR_TO_SDR_HW_CONVERSION = 41,
    DEVICE_PROPERTY_KX81_COLOR_RANGE = 42,
    DEVICE_PROPERTY_KX80_DRIVER_VERSION = 43,
    DEVICE_PROPERTY_KX80_COLOR_RANGE = 44,
    DEVICE_PROPERTY_KX80_HDCP_MODE = 45,
    DEVICE_PROPERTY_KX80_LED = 46,
    DEVICE_PROPERTY_KX80_HDR_TO_SDR_HW_CONVERSION = 47,
    DEVICE_PROPERTY_KR22_HDCP_MODE = 48,
    DEVICE_PROPERTY_KR22_ENCODE_VIDEO_BITRATE = 49,
    DEVICE_PROPERTY_KR22_SAMPLE_RATE = 50,
    DEVICE_PROPERTY_KR20_NORV_HALCYON_VERSION = 51,
    DEVICE_PROPERTY_KR20_NORV_DTV_FAMILY_VERSION = 52,
    DEVICE_PROPERTY_KR20_SHARPNESS = 53,
    DEVICE_PROPERTY_KR20_MUTE = 54,
    DEVICE_PROPERTY_KR20_VOLUME = 55,
    DEVICE_PROPERTY_KR20_MACROVISION = 56,
    DEVICE_PROPERTY_KR20_INPUT_SOURCE = 57,
};

// How a controller's native value reaches a caller that asked for text, a number or a flag.
// Numbers, flags and enumerations are read as numbers: as text they become their decimal
// digits; texts (versions) go through QVariant's conversions.
namespace VexaGstPropertyValue {
template <typename T>
T fromNumber(int value);
template <>
inline int fromNumber<int>(int value) { return value; }
template <>
inline bool fromNumber<bool>(int value) { return value != 0; }
template <>
inline QString fromNumber<QString>(int value) { return QString::number(value); }
template <typename T>
T fromText(const QString& text);
template <>
inline QString fromText<QString>(const QString& text) { return text; }
template <>
inline int fromText<int>(const QString& text) { return QVariant(text).value<int>(); }
template <>
inline bool fromText<bool>(const QString& text) { return QVariant(text).value<bool>(); }
} // namespace VexaGstPropertyValue

class MEDIAFORGE_EXPORT VideoCaptureSource : public QObject, public CaptureSource {
    Q_OBJECT
public:
    VideoCaptureSource(int id, bool multipleOutput, bool decode, bool transformation);
    ~VideoCaptureSource() override;

    void setDevicePath(QString path) override;
    // Exclusive use of the device mode, for the platform camera only: another kind declines
    // (false stored). Returns the stored value.
    virtual bool enableDeviceExclusivity(bool enable);
    virtual void setProperty(QSize size, VIDEO_FORMAT format, VexaGstFrameRate frameRate);
    bool removeGraph(GstElement* pipeline) override;
    bool syncSourceWithGraph() override;
    // Starts taking the next decoded frame as an image file; the outcome arrives through
    // takeSnapshotStatus. False without a decode output, or while a snapshot is pending.
    virtual bool takeSnapshot(IMAGE_FORMAT format, QString path);
    void setOverlayParam(const VexaGstOverlayParam& param) override;

    Medora::VIDEO_CAPTURE_SOURCE_PLUGIN getSuitableSourcePlugin() const;
    void setDecoder(VIDEO_DECODER decoder) { m_decoderKind = decoder; }
    void setBuiltIn(bool builtIn) { m_builtIn = builtIn; }
    bool setReferenceClock(GstElement* element);
    VIDEO_FORMAT getVideoMediaFormat() const { return m_videoFormat; }
    double getSourceFps();
    bool isHdrSource();

    // Full-to-limited range compression of I420 frames (the capture cards that send full range).
    bool doYuvFullToLimited(bool enable);
    bool isYuvFullToLimitedEnabled() const { return m_fullToLimited.load(); }

    // --- Device properties and states --------------------------------------------------------
    bool getDeviceSetting(DEVICE_PROPERTY property, int& minimum, int& maximum, int& defaultValue, int& step);
    bool getDeviceProperty(DEVICE_PROPERTY property, QString& value);
    bool getDeviceProperty(DEVICE_PROPERTY property, int& value);
    bool getDeviceProperty(DEVICE_PROPERTY property, bool& value);
    bool setDeviceProperty(DEVICE_PROPERTY property, int value);
    bool setDeviceProperty(DEVICE_PROPERTY property, bool value);
    bool getVideoProcAmpProperty(DEVICE_PROPERTY property, int& value);
    bool setVideoProcAmpProperty(DEVICE_PROPERTY property, int value);
    // Fills the caller's state record (the class of the source's model).
    bool getDeviceStates(VexaGstDeviceStates* states);
    // Opens the source's own controller when it is not open yet.
    bool openDevice(void* controller);
    // The volume ranges of the KX84 and KX83 and the sharpness and volume ranges of the KR20
    // (a volume's default is its maximum).
    bool getKX8SDeviceSetting(DEVICE_PROPERTY property, int& minimum, int& maximum, int& defaultValue, int& step);
    bool getKR20DeviceSetting(DEVICE_PROPERTY property, int& minimum, int& maximum, int& defaultValue, int& step);

    VexaGstDeviceController* getDeviceController() const { return m_deviceController; }
    Medora::VIDEO_CAPTURE_SOURCE_PLUGIN getCaptureElementKind() const { return m_captureKind; }
    bool isTransformationEnabled() const { return m_transformationEnabled; }

    // The face landmark element's flip mode for a placement.
    static int getFlipModeValue(const VexaGstOverlayParam& param);

    // --- Picture features (VideoCaptureSourceFeatures.cpp) -----------------------------------
    // Face landmarks: the face landmark element finds faces while face detection or face
    // effects are on; takeFaceLandMarkDetection reports them while face detection is on.
    void enableFaceDetetection(bool enable);
    bool isEnableFaceDetection() const;
    void updateFaceLandmarkDetection();
    bool connectFaceDetectionSignal(bool connect);
    void setFaceDetectionPerformance(int performance);
    int getFaceDetectionPerformance() const;
    void setFaceDetectionInterval(int interval);
    int getFaceDetectionInterval() const;
    void setFaceDetectionFlipMode(const VexaGstOverlayParam& param);
    void setResourceFolder(const QString& folder);
    QString getResourceFolder() const;
    // The face effect element: beauty filter, stickers and avatars.
    void enableBeautyFaceFeature(bool enable);
    bool isEnableBeautyFaceFeature() const;
    bool isEnableFaceEffectFeature() const;
    void enableBeautyFace(bool enable, const VexaGstBeautyFaceParam* param);
    bool isEnableBeautyFace() const;
    bool setBeautyFaceParam(const VexaGstBeautyFaceParam* param);
    bool updateBeautyFaceParam();
    bool needBeautyface() const;
    void enableFaceEffect(bool enable);
    bool isEnableFaceEffect() const;
    // Sticker entries: ids from 2 up, one more than the largest in use.
    int createFaceEffect(const QString& file);
    bool addFaceEffect(int id);
    bool removeFaceEffect(int id);
    bool deleteFaceEffect(int id);
    bool setFaceEffectParam(bool apply, StickerEffectParam* effect);
    bool applyEffectCfgFile(int type, int id, const QString& file);
    void cancelEffectCfgFile(int type, int id);
    void updateFaceEffectParam();
    bool enableAvatarEffect(bool enable);
    bool isEnableAvatarEffect() const;
    int createAvatarEffect(const VexaGstAvatarParam& param);
    bool setAvatarEffect(int id);
    bool clearAvatarEffect();
    bool updateAvatarEffectParam(int id, const VexaGstAvatarParam& param);
    bool getAvatarEffectParam(int id, VexaGstAvatarParam& param);
    bool getAvatarEffectStatus(bool& enabled, int& id);
    // True when the entry was deleted.
    bool deleteAvatarEffect(int id);
    bool enableNvidiaArFunction(bool enable);
    bool getNvidiaArFunctionStatus(bool& enabled);
    bool isSupportNvidiaArFunction();
    // Background removal: the stored parameter, the on/off flag and the stage in the branch.
    bool enableRemoveBackground(const Medora::VexaGstBgRemovalBaseParam* param);
    bool updateRemoveBgParam();
    void disableRemoveBackground();
    void removeRemoveBgParam();
    const Medora::VexaGstBgRemovalBaseParam* getRemoveBgParam() const;
    bool isEnableRemoveBackground() const;
    int getRemoveBackgroundType() const;
    bool createRemoveBg(VIDEO_OUTPUT output);
    GstElement* getRemoveBgElement() const;
    void destroyRemoveBg();
    void setRtxBackgroundRemovalModelFolder(const QString& folder);
    void updateRtxBackgroundRemovalModelFolder();
    QString getRtxBackgroundRemovalModelFolder() const;
    // Digital pan, tilt and zoom (sources made with transformation enabled).
    bool setTransformationParam(const Medora::VexaGstTransformationParam& param);
    bool getTransformationParam(Medora::VexaGstTransformationParam& param);
    bool setBackground(const Medora::VexaGstBackground& background);
    bool getBackground(Medora::VexaGstBackground& background);
    GstElement* createTransformation(VIDEO_OUTPUT output);
    GstElement* getTransformation() const;
    void updateTransformation();
    void updateBackground();
    // Where the chroma key is applied: in the transformation pass when the camera has one (OpenGL)
    // and no face effect element sits between the two, otherwise by the chroma-key stage itself.
    // Called whenever one of them comes, goes or changes.
    void placeChromaKey();
    // Whether the transformation stage may take the pictures coming to it as opaque (no
    // background removal or face effect element in front, a camera format without alpha): a
    // whole, unscaled, upright picture then passes it undrawn. Called as placeChromaKey is and
    // when a background removal stage is made, before it is linked.
    void updateTransformationInput();
    // What the upload hands on: RGBA, or a YUY2 camera's picture as it is for the transformation
    // stage to convert in the pass it draws anyway (the stage asks for YUY2 only while it draws).
    // RGBA only while body detection reads the upload's output or a stage sits (or is to come)
    // between the upload and the transformation stage (not a chroma-key stage that hands any
    // picture on untouched). Called whenever one of these changes.
    void updateUploadFormat();
    void setBeautyfaceElement(GstElement* element) override;
    // Where the perspective keystone warp is drawn: in the transformation pass when the camera has
    // one (OpenGL) and the keystone element is the keystone shader right behind it (that element
    // then passes frames through), otherwise by the keystone element itself. Called whenever one
    // of them comes, goes or changes.
    void placeKeystone() override;
    void setKeystone(GstElement* element) override;
    // Body detection on frames of the body detect element, at most one per interval (ms).
    bool enableBodyDetect(bool enable, int interval);
    bool getBodyDetectStatus(bool& enabled, int& interval);
    static GstPadProbeReturn videoFrameCbForBodyDetect(GstPad* pad, GstPadProbeInfo* info, void* source);
    static int onBodyDetectionThread(void* source);
    bool startBodyDetection(unsigned char* pixels, int width, int height);
    GstSample* downloadVulkanSampleForBodyDetect(GstSample* sample);

Q_SIGNALS:
    void takeSnapshotStatus(SNAPSHOT_STATUS status, int sourceId);
    void takeFaceLandMarkDetection(int sourceId, QList<VexaGstFaceLandmark> faces);
    void takeBodyDetection(int sourceId, QList<QRect> bodies);
    void deviceStopped(int sourceId);

protected:
    bool onCreateGraph(GstElement** last) override;
    bool onDecodeSource(GstElement* element) override;
    virtual bool connectSourceCapsFilter();
    virtual bool connectH264Decode(GstElement* element);
    virtual bool onCreateSourceGraph();

    void createDeviceController();
    GstElement* createCaptureElement();
    GstCaps* getSourceCaps();
    void updateSourcePluginOutputFormat();
    // The size, rate and format the branch delivers (also the source's reported info).
    void applyOutputFormat(QSize size, VIDEO_FORMAT format, VexaGstFrameRate frameRate);
    bool doKX81Nv12At1080Workaround();
    bool connectJpegDecode(GstElement* element);
    // The decoder made (m_decoder) into the pipeline, after `element`; `kind` names it in the
    // failures. A decoder the pipeline does not take is dropped.
    bool addDecoderAfter(GstElement* element, const char* kind);
    // The controller's device states for the model of this source (the record must be of
    // the model's class); false for models without a state query.
    virtual bool readModelDeviceStates(VexaGstDeviceStates* states);

    // The source's controller as the class of a model family, opened; null (the failure logged)
    // when the device does not open or the controller is of another family.
    template <typename Controller>
    Controller* familyController(DEVICE_PROPERTY property, const char* openFailure = "failed to open device",
                                 const char* unknownProperty = "unknown property %d");
    // One handler per model family for the properties above 3 (VideoCaptureSourceDevice.cpp),
    // instantiated for the kinds the dispatchers read (QString, int, bool) and write (int,
    // bool).
    template <typename T>
    bool getKX8SProperty(DEVICE_PROPERTY property, T& value);
    template <typename T>
    bool getKX82Property(DEVICE_PROPERTY property, T& value);
    template <typename T>
    bool getKX81Property(DEVICE_PROPERTY property, T& value);
    template <typename T>
    bool getKX80Property(DEVICE_PROPERTY property, T& value);
    template <typename T>
    bool getKT4SProperty(DEVICE_PROPERTY property, T& value);
    template <typename T>
    bool getKR22Property(DEVICE_PROPERTY property, T& value);
    template <typename T>
    bool getKR20Property(DEVICE_PROPERTY property, T& value);
    template <typename T>
    bool setKX8SProperty(DEVICE_PROPERTY property, T value);
    template <typename T>
    bool setKX82Property(DEVICE_PROPERTY property, T value);
    template <typename T>
    bool setKX81Property(DEVICE_PROPERTY property, T value);
    template <typename T>
    bool setKX80Property(DEVICE_PROPERTY property, T value);
    template <typename T>
    bool setKR20Property(DEVICE_PROPERTY property, T value);
    // The family handler of the source's model for a read or a write of one kind.
    template <typename T>
    bool getModelProperty(DEVICE_PROPERTY property, T& value, bool withKT4S);
    template <typename T>
    bool setModelProperty(DEVICE_PROPERTY property, T value, bool flagWrite);

    static GstPadProbeReturn frameRateProbe(GstPad* pad, GstPadProbeInfo* info, void* source);
    static GstPadProbeReturn endOfStreamProbe(GstPad* pad, GstPadProbeInfo* info, void* source);
    static GstPadProbeReturn fullToLimitedProbe(GstPad* pad, GstPadProbeInfo* info, void* source);
    static GstPadProbeReturn snapshotProbe(GstPad* pad, GstPadProbeInfo* info, void* source);
    // While the pipeline plays and the upload's output `pad` carries YUY2: until a caps event
    // without YUY2 passes the pad (at most a second).
    void waitForRgbaUpload(GstPad* pad);

    // The plane layout of the I420 frames, taken from the first frame with video meta.
    struct PlaneLayout {
        int format = 0;
        int width = 0;
        int height = 0;
        int planes = 0;
        qint64 offset[4] = {0, 0, 0, 0};
        int stride[4] = {0, 0, 0, 0};
    };
    // One pending snapshot, shared with the writer on the GLib thread so that a source deleted
    // first is never touched.
    struct SnapshotJob;

    VexaGstFrameRate m_frameRate;
    QString m_capsMediaType;
    VIDEO_FORMAT m_videoFormat = VIDEO_FORMAT_YUY2;
    VIDEO_DECODER m_decoderKind = VIDEO_DECODER_SOFTWARE;
    GstRef<GstPad> m_decodeOutputPad;
    bool m_deviceExclusivity = false;
    bool m_transformationEnabled;
    QString m_capsFormatName;
    GstElement* m_deinterlaceBin = nullptr;
    QElapsedTimer m_frameRateTimer;
    std::atomic<double> m_measuredFps{0.0};
    gulong m_frameRateProbeId = 0;
    std::atomic<qint64> m_lastMeasurement{0};
    std::atomic<qint64> m_lastMeasurementWallTime{0};
    qint64 m_lastReportedMeasurement = 0;
    std::atomic<int> m_frameCount{0};
    std::atomic<int> m_frameCountAtMeasurement{0};
    GstRef<GstPad> m_captureSrcPad;
    QMutex m_snapshotMutex;
    std::shared_ptr<SnapshotJob> m_snapshot;
    int m_deviceIndex = 0;
    int m_vendorId = 0;
    int m_productId = 0;
    unsigned int m_locationId = 0;
    Medora::VIDEO_CAPTURE_SOURCE_PLUGIN m_captureKind = Medora::VIDEO_CAPTURE_SOURCE_PLUGIN_AVF;
    VIDEO_FORMAT m_requestedCaptureFormat = static_cast<VIDEO_FORMAT>(-1);
    // The format the caller configured (setProperty). The platform camera's branch replaces
    // m_videoFormat by what the element outputs; every later build asks for this one again.
    VIDEO_FORMAT m_configuredFormat = VIDEO_FORMAT_YUY2;
    bool m_builtIn = false;
    GstElement* m_referenceClock = nullptr;
    VexaGstDeviceController* m_deviceController = nullptr;
    std::atomic<bool> m_fullToLimited{false};
    gulong m_fullToLimitedProbeId = 0;
    gulong m_endOfStreamProbeId = 0;
    PlaneLayout* m_planeLayout = nullptr;
    // State of the picture features (VideoCaptureSourceFeatures.h).
    std::unique_ptr<VideoCaptureSourceFeatures> m_features;
    // Takes the feature stages out of the branch (removeGraph).
    void removeFeatureElements(GstElement* pipeline);
    static void faceLandmarkCb(GstElement* element, int count, void* records, void* source);
};
