// Static helpers every graph, source, sink and device of the engine builds with: element,
// bin and pipeline builders over ElementDescriptor lists, pad and removal helpers, pipeline
// state changes. Failures return false or null and write one ERROR line; no Enter/Leave lines.
#pragma once

#include <QColor>
#include <QList>
#include <QSize>
#include <QString>
#include <functional>
#include <gst/gst.h>

#include "ElementDescriptor.h"
#include "VexaGstCommon.h"
#include "VexaGstFrameTypes.h"
#include "VexaGstInputFormat.h"
#include "VexaGstOutputParam.h"
#include "VexaGstParam.h"
#include "mediaforge_export.h"

// Argument record of GraphHelper::generateGraphDotFile.
struct GraphDotFileParam {
    GstElement* bin;
    const char* fileName;
};

class VexaGstDeviceMonitor;
class VexaGstEncodingProfile;
namespace Medora {
namespace Encoder {
class VideoEncodingProfile;
class AudioEncodingProfile;
} // namespace Encoder
} // namespace Medora

class MEDIAFORGE_EXPORT GraphHelper {
public:
    GraphHelper() = delete;

    // --- Element construction -----------------------------------------------------------
    static GstElement* addElementToPipeline(GstElement* bin, const char* factoryName, const char* name);
    static GstElement* addElementToPipeline(GstElement* bin, ElementDescriptor& descriptor);
    static bool createElement(GstElement** element, ElementDescriptor& descriptor);
    static bool setElementProperty(ElementDescriptor& descriptor);
    static bool connectElementSignal(ElementDescriptor& descriptor);

    static bool createBin(GstElement** bin, QList<ElementDescriptor>& list);
    static bool createTransformBin(GstElement** bin, QList<ElementDescriptor>& list);
    static bool createSinkBin(GstElement** bin, QList<ElementDescriptor>& list);
    static bool createSourceBin(GstElement** bin, QList<ElementDescriptor>& list);
    static bool createTransformElement(GstElement** element, QList<ElementDescriptor>& list);
    static bool createSinkElement(GstElement** element, QList<ElementDescriptor>& list);
    static bool createSourceElement(GstElement** element, QList<ElementDescriptor>& list);
    static bool createTransformPipeline(GstElement** pipeline, QList<ElementDescriptor>& list);
    static GstElement* createFakeSinkBin();

    // --- Pads ---------------------------------------------------------------------------
    static bool connect(GstPad* pad, GstElement* element);
    static bool disconnect(GstPad* pad);
    static bool addStaticGhostPadToBin(GstElement* bin, GstElement* element, const char* padName,
                                       const char* ghostName);
    static bool addGhostPadToBin(GstElement* bin, GstPad* pad, const char* name, bool activate);
    static bool checkElementHasPadLinked(GstElement* element, const char* direction);
    static bool isNoMoreSrcPad(GstElement* element);
    static void releaseTeePad(GstPad* pad);
    static GstElement* getBeforeElement(GstElement* element);
    static GstElement* getAfterElement(GstElement* element);
    // Switches a transform (a stock GL filter) between passing its pictures through and
    // drawing them on its own streaming thread, before its next picture: the base class reads
    // its pass-through flag several times per picture, and a switch from another thread in
    // between drew a picture into output allocated while passing through (not GL memory), which
    // stopped the stream. Leaving the pass-through asks for the output buffers again. A transform
    // not streaming yet switches at once; the last switch asked for before a picture holds.
    static void switchPassthrough(GstElement* transform, bool pass);

    // --- Removal and state --------------------------------------------------------------
    static bool removeElement(GstElement* bin, GstElement** element);
    static bool removeElement(GstElement** element);
    // Stops every streaming thread of `pipeline` (aggregators, then queues, then sources) by
    // taking those elements to READY, before the pipeline itself goes down. A bin goes down
    // sinks first, so without this a queue upstream still runs (and queries allocation or
    // context) while the OpenGL elements after it tear their context down. Everything below
    // those threads is flushed first, so that no thread waits downstream while its element
    // stops; nothing is flushed into an aggregator whose output thread still runs.
    static void stopStreamingThreads(GstElement* pipeline);
    static bool changePipelineState(GstElement* element, GstState state);
    static bool changePipelineStateByThread(GstElement* element, GstState state);
    static int generateGraphDotFile(void* param);
    static bool isMainThread();

    // --- Platform element names (GraphHelperElementNames.cpp) ----------------------------
    // The one table from the element names the engine is written against (macOS elements and
    // upstream names our own stand-ins replace) to the factory names this platform builds.
    // Names without an entry come back unchanged.
    static QString getPlatformElementName(const QString& name);
    // The same for a whole description: the platform's factory name and, where the platform's
    // element names its settings differently, the settings translated.
    static void toPlatformElement(ElementDescriptor& descriptor);

    // --- Video back-end element names (GraphHelperBackend.cpp) ---------------------------
    // Factory names, caps memory features and formats by VIDEO_OUTPUT: Vulkan (1) has names of
    // its own, VAAPI (2) only its own video sink, everything else takes the OpenGL names.
    static QString getMixerUploadName(VIDEO_OUTPUT output);
    static QString getMixerDownloadName(VIDEO_OUTPUT output);
    static QString getMixerName(VIDEO_OUTPUT output);
    static QString getMixerMemoryName(VIDEO_OUTPUT output);
    static VIDEO_FORMAT getMixerFormat(VIDEO_OUTPUT output);
    static QString getGpuColorConvertName(VIDEO_OUTPUT output);
    static QString getBeautyfaceName(VIDEO_OUTPUT output);
    static QString getOverlayName(VIDEO_OUTPUT output);
    static QString getVideoSinkName(VIDEO_OUTPUT output);
    // Mixer "background" property value of a background choice, and the "custom-colors"
    // structure of a custom colour (new structure, owned by the caller).
    static int getBackgroundColorValue(Medora::VexaGstBackground::COLOR color);
    static GstStructure* getBackgroundColorCustomValue(const QColor& color);
    static bool needRotate(const VexaGstOverlayParam& param);
    static bool needFlip(const VexaGstOverlayParam& param);
    static bool needCrop(const VexaGstOverlayParam& param);

    // --- Caps inspection and format tables (GraphHelperCaps.cpp) -------------------------
    // Pad forms read the pad's current caps; a pad without caps answers as "no caps" does.
    static VEXA_MEDIA_TYPE getPadType(GstCaps* caps);
    static VEXA_MEDIA_TYPE getPadType(GstPad* pad);
    static VEXA_MEDIA_TYPE getPadType(GstElement* element, const QString& padName);
    static MEDIA_CODEC getPadCodec(GstCaps* caps);
    static MEDIA_CODEC getPadCodec(GstPad* pad);
    // -1 for no caps or a format outside the engine's table.
    static VIDEO_FORMAT getPadVideoFormat(GstCaps* caps);
    static VIDEO_FORMAT getPadVideoFormat(GstPad* pad);
    // Gives an appsrc the caps of the frame it is about to push when they differ from its own:
    // a stream may change its format while it plays (a phone turned round, another
    // resolution), and nothing downstream may read a frame with the old one.
    static void followAppsrcCaps(GstElement* appsrc, GstCaps* caps);
    // Pushes a frame another pipeline made into an appsrc of the graph: the appsrc follows its
    // caps (when given), and gets a shallow copy (shared memory) without time stamps, which it
    // stamps with the graph's running time; the frame keeps its own.
    static void pushUnstampedCopy(GstElement* appsrc, GstBuffer* buffer, GstCaps* caps = nullptr);
    // Gives an appsrc (when there is one) raw video caps of that format, size and rate; false,
    // with the ERROR line, when the caps cannot be made.
    static bool setAppsrcRawVideoCaps(GstElement* appsrc, VIDEO_FORMAT format, const QSize& size, int rateN,
                                      int rateD);
    static QSize getCapsResolution(GstCaps* caps);
    static QSize getPadResolution(GstPad* pad);
    static VexaGstFrameRate getPadFrameRate(GstPad* pad);
    // 0 system memory, 1 GL memory, 2 Vulkan image.
    static int getCapsMemoryType(GstCaps* caps);
    static int getPadMemoryType(GstPad* pad);
    static QString getPadCaps(GstPad* pad);
    static QString getPadStringProperty(GstPad* pad, const char* field);
    static bool isInterleavedAudio(GstCaps* caps, bool& interleaved);
    // Links the pad to a new "video/x-raw" (else "audio/x-raw") caps filter inside the bin.
    static VEXA_MEDIA_TYPE guessMediaType(GstElement* bin, GstPad* pad, GstElement** filter);
    static bool isVideoAudioCapture(VIDEO_FORMAT format);
    static bool isImage(int mediaFormat);
    static bool isVideo(MEDIA_CODEC codec);
    static bool isAudio(MEDIA_CODEC codec);
    // Encoder choices are VIDEO_ENCODER / AUDIO_ENCODER values of the encoding profiles.
    static MEDIA_CODEC getVideoCodecByEncoder(int videoEncoder);
    static MEDIA_CODEC getAudioCodecByEncoder(int audioEncoder);
    static bool isVideoToolBoxEncoder(int videoEncoder);
    static VIDEO_FORMAT getEncoderPreferFormat(VIDEO_FORMAT input, int videoEncoder);
    static bool getVideoFormatString(VIDEO_FORMAT format, QString& mediaType, QString& formatName);
    static QString getVideoFormatName(VIDEO_FORMAT format);
    static QString getAudioFormatName(AUDIO_FORMAT format);
    // New H.264 stream formats (owned by the caller), null where the output names none.
    static InputFormat* getInputFormat(FILE_FORMAT format, MEDIA_CODEC codec);
    static InputFormat* getInputFormat(VexaGstStreamParam& param, MEDIA_CODEC codec);
    // The encoding-profile rules. The forms taking the profile objects read their values and
    // forward to the forms on those values (a null profile: false or null).
    static bool isHdrEncode(Medora::Encoder::VideoEncodingProfile* profile);
    static GstCaps* getVideoCaps(Medora::Encoder::VideoEncodingProfile* profile);
    static GstCaps* getAudioCaps(Medora::Encoder::AudioEncodingProfile* profile);
    // The first video and the first audio profile decide (either may be missing).
    static bool checkEncodeParam(const VexaGstEncodingProfile& profile, FILE_FORMAT format);
    static bool isHdrEncode(int videoEncoder, bool hdr);
    static GstCaps* getVideoCaps(int videoEncoder, int h264Profile, const QSize& size,
                                 const VexaGstFrameRate& frameRate);
    static GstCaps* getAudioCaps(int audioEncoder, int sampleRate, int channels);
    // -1 for a missing video or audio profile.
    static bool checkEncodeParam(int videoEncoder, int audioEncoder, int audioSampleRate, FILE_FORMAT format);

    // --- Device path helpers (GraphHelperDevicePath.cpp) ---------------------------------
    // Real paths: "product&&index&&vendor&&product id&&location" (video), "product&&index"
    // (audio). A field that is not a number reads as 0. The product is the device record's
    // PRODUCT value; the templates accept that enumeration as well as an int.
    static bool getVideoDevicePath(const QString& realPath, int& product, int& index, int& vendorId,
                                   int& productId, unsigned int& locationId);
    static bool getAudioDevicePath(const QString& realPath, int& product, int& index);
    // The element factory of a sound monitor: the platform's sound output while the audio
    // service answers, else a silent stand-in ("fakesink"). A sound output that cannot reach
    // the service fails every state change of its pipeline and tries again with each one; the
    // monitors move to the output when the service comes (the default output's watcher reports
    // it). Each change between the two is logged once.
    static QString monitorSinkFactory();
    // Sets a sound monitor's volume; the silent stand-in has none.
    static void setMonitorVolume(GstElement* sink, double volume);
    static int getProductFromDevicePath(const QString& realPath);
    static bool getDeviceInfoFromDevicePath(const QString& realPath, int& product, int& vendorId,
                                            int& productId, unsigned int& locationId);
    static bool getAvfVideoSrcDeviceIndexFromDevicePath(const QString& realPath, int& index);
    template <typename Product>
    static bool getVideoDevicePath(const QString& realPath, Product& product, int& index, int& vendorId,
                                   int& productId, unsigned int& locationId)
    {
        int value = 0;
        if (!getVideoDevicePath(realPath, value, index, vendorId, productId, locationId)) {
            return false;
        }
        product = static_cast<Product>(value);
        return true;
    }
    template <typename Product>
    static bool getAudioDevicePath(const QString& realPath, Product& product, int& index)
    {
        int value = 0;
        if (!getAudioDevicePath(realPath, value, index)) {
            return false;
        }
        product = static_cast<Product>(value);
        return true;
    }
    template <typename Product>
    static bool getDeviceInfoFromDevicePath(const QString& realPath, Product& product, int& vendorId,
                                            int& productId, unsigned int& locationId)
    {
        int value = 0;
        if (!getDeviceInfoFromDevicePath(realPath, value, vendorId, productId, locationId)) {
            return false;
        }
        product = static_cast<Product>(value);
        return true;
    }
    // Public-path lookups in the monitor's video or audio input list, in list order,
    // case-sensitive: the path becomes the device's real path (true), or stays (false).
    static bool getVideoDevicePath(VexaGstDeviceMonitor* monitor, QString& path);
    static bool getAudioDevicePath(VexaGstDeviceMonitor* monitor, QString& path);
    // The built-in flag of the first video device with that public path (false without one);
    // isFaceTime answers the same (the machine's built-in camera).
    static bool isVideoDeviceBuiltIn(VexaGstDeviceMonitor* monitor, const QString& publicPath);
    static bool isFaceTime(VexaGstDeviceMonitor* monitor, const QString& publicPath);
    // The same over any device list.
    struct DeviceRecordView {
        QString publicPath;
        QString realPath;
        bool builtIn = false;
    };
    using DeviceRecordAt = std::function<DeviceRecordView(int index)>;
    static bool findRealDevicePath(int count, const DeviceRecordAt& deviceAt, QString& path);
    static bool findBuiltInDevice(int count, const DeviceRecordAt& deviceAt, const QString& publicPath);
    // Whether the engine reads this camera through the maker's UVC source element.
    static bool isVexaUvcSrcSource(const int& vendorId, const int& productId, const VIDEO_FORMAT& format);
    static bool isVexaUvcSrcSource(const int& vendorId, const int& productId);

    // --- Audio convert and effect bins (GraphHelperAudio.cpp) ----------------------------
    // Chain: audioconvert, capsfilter (channels, S16LE), audioresample, capsfilter (rate).
    static bool createConvertAudioBin(GstElement* bin, int rate, int channels);
    static bool createConvertAudioBin(GstElement** bin, int rate, int channels, bool queue);
    // Chain: audioconvert, pitch, audioecho, audioconvert, capsfilter (S16LE).
    static bool createSonicfxBin(GstElement** bin, GstElement** pitch, GstElement** echo);

    // --- Frame conversion and image files (GraphHelperFrame.cpp) -------------------------
    static ITU_TYPE getItuType(QSize size);
    static ITU_TYPE getItuRRecommendation(ITU_TYPE type);
    // A new sample in the given caps (owned by the caller), or null.
    static GstSample* convertSample(GstSample* sample, const QSize& size, const QString& mediaType,
                                    const QString& formatName);
    // New RGB24 buffers (R, G, B; top row first; rows of width x 3 bytes rounded up to a
    // multiple of 4), released by the caller with delete[]. The whole frame is converted, an
    // odd last row and column included.
    static unsigned char* convertYuy2ToRgb24(unsigned char* data, const VideoMeta& meta);
    static unsigned char* convertNv12ToRgb24(unsigned char* data, const VideoMeta& meta);
    static unsigned char* convertI420ToRgb24(unsigned char* data, const VideoMeta& meta);
    static unsigned char* convertYv12ToRgb24(unsigned char* data, const VideoMeta& meta);
    // A YV12 frame in the media framework's default layout for that size (no video meta).
    static unsigned char* convertYv12ToRgb24(unsigned char* data, QSize size);
    // Fills `meta` with that default YV12 layout; false, leaving it as it was, for an empty size.
    static bool defaultYv12Meta(QSize size, VideoMeta& meta);
    // Saves an RGB24 buffer of that size as JPEG (1), PNG (2) or BMP (3) at quality 100.
    static bool saveRgb24ToImage(unsigned char* data, QSize size, IMAGE_FORMAT format, QString path);

private:
    enum class GhostPads { None, Sink, Src, Both };
    static bool createGhostPaddedBin(GstElement** bin, QList<ElementDescriptor>& list, GhostPads pads,
                                     const char* function);
    static bool createElementOrBin(GstElement** element, QList<ElementDescriptor>& list, GhostPads pads,
                                   const char* binFailure, const char* function);
    static bool buildChain(GstElement* container, QList<ElementDescriptor>& list, const char* function);
};
