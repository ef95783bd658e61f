// The base of every media graph: one GStreamer pipeline with its bus watch, its preview (or a
// fake sink in its place), the outputs created through it and the worker thread that starts it.
// Concrete graphs supply the elements that produce the video and audio (getCaptureElement).
// Every asynchronous result is reported by a Qt signal; receivers connect them queued.
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QVector>
#include <atomic>
#include <mutex>
#include <gst/gst.h>
#include <functional>
#include <memory>

#include "GstRef.h"
#include "VexaGstCommon.h"
#include "VexaGstBgRemovalParam.h"
#include "VexaGstCompletionLock.h"
#include "VexaGstGraph.h"
#include "VexaGstGraphTypes.h"
#include "VexaGstKeystoneCorrectionParam.h"
#include "VexaGstOutputParam.h"
#include "VexaGstMediaInfo.h"
#include "VexaGstParam.h"
#include "VexaGstRtspServer.h"
#include "VexaGstServerAccess.h"
#include "VexaGstSourceTypes.h"
#include "mediaforge_export.h"

class QUrl;
class QWidget;
class AudioCaptureSource;
class VideoAudioCaptureSource;
class Source;
class TextSource;
class VexaGstDeviceMonitor;
class VexaGstImageSource;
class VideoTestSource;
class VexaGstRenderer;
class VexaGstSink;
class VexaGstEncoder;
class InputFormat;
class VexaGstEncodingProfile;
class VexaGstRecordSink;
class VexaGstStreamSink;
class VexaGstRtspServer;
class VexaThread;
class DrawRect;
class StickerEffectParam;
namespace Medora {
class DrawQuad;
class VexaGstKeystoneCorrectionBaseParam;
class VexaGstBgRemovalBaseParam;
namespace Source2 {
class MediaSource;
}
}
struct SinkCallbackData;
struct VexaGstBusWatchGuard;
namespace Medora {
namespace System {
class SystemAudioOutputMonitor;
}
} // namespace Medora

class MEDIAFORGE_EXPORT VexaGstBaseGraph : public VexaGstGraph {
    Q_OBJECT
public:
    VexaGstBaseGraph(GRAPH_TYPE type, bool previewEnabled);
    ~VexaGstBaseGraph() override;

    // --- Build and run ------------------------------------------------------------------
    // True once the pipeline is built and the run thread started; runGraphStatus tells later
    // whether it plays.
    bool runGraph(VexaGstRenderer* renderer);
    bool runGraph();
    virtual void stopGraph();
    bool isGraphRunning() const { return m_running.load(); }
    int getLastError();

    // Settings taken when the graph is built (call them before runGraph).
    void setVideoOutput(VIDEO_OUTPUT output);
    void setAudioInput(AUDIO_INPUT input);
    void setAudioMixerOutputProperty(int sampleRate, int channels);
    void setVideoMixerOutputProperty(Medora::Graph::VexaGstVideoMixerParam param);

    // --- Preview -------------------------------------------------------------------------
    void startPreview();
    void stopPreview();
    bool setPreviewResolution(QSize size);
    bool setPreviewLatency(qint64 milliseconds);
    // Whether anyone can see the preview (its window shown, not minimised). A hidden preview
    // draws nothing; while it is hidden and no output takes the composed picture (no virtual
    // camera, recording, stream or call), the mixer rests: it takes its inputs but composes
    // nothing. An output attached meanwhile wakes it first. Kept across runs.
    void setPreviewShown(bool shown);
    // True while the mixer rests (see setPreviewShown).
    bool isComposingAtRest() const;
    // The sink id of an additional preview output, or -1.
    int addPrevew(VexaGstRenderer* renderer);
    void onWindownResize();

    // --- Outputs -------------------------------------------------------------------------
    virtual bool deleteSink(int sinkId);
    // Attaches the virtual camera output of a published virtual camera device; the sink id,
    // or -1. Reports addSinkStatus(0, id) before it returns.
    int addVirtualVideoSink(const QString& deviceId);

    // --- Encoders and recordings (VexaGstBaseGraphEncoders.cpp) ---------------------------
    // Registers an encoder built from the profile when its first output is attached; the id,
    // or -1 for a profile with neither video nor audio.
    int addEncoder(const VexaGstEncodingProfile& profile);
    // False while outputs use it (or for an unknown id).
    bool deleteEncoder(int encoderId);
    // MEDIA_CODEC of the encoder's video for media type 1; 0 otherwise.
    int getEncoderCodec(VEXA_MEDIA_TYPE type, int encoderId);
    // A recording of the graph's media through the encoder; the sink id, or -1 when refused.
    // On the picture-in-picture graph the id comes back at once and addSinkStatus tells later
    // whether the recording was attached.
    int addRecord(VexaGstRecordParam& param, int encoderId);
    bool checkRecordParam(VexaGstRecordParam& param, int encoderId);
    // A new H.264 stream format for the container (caller frees), null for other codecs.
    InputFormat* getVideoInputFormat(int encoderId, FILE_FORMAT format);
    // 0 writing, 1 a write of the recording failed (its file keeps what was written), -1 when
    // the id is no recording.
    int getRecordStatus(int sinkId);
    static bool isPassThroughSupported(VIDEO_FORMAT format);

    // --- Streams and RTSP outputs (VexaGstBaseGraphStreams.cpp) ----------------------------
    // A publishing output (RTMP, FTL, RTP over UDP or HTTP, SRT) of the encoder, optionally with
    // a backup recording of what it publishes; the stream's sink id, or -1 when refused. On the
    // picture-in-picture graph the id comes back at once and addSinkStatus tells later whether
    // the stream was attached. Only the stream's id is ever reported.
    int addStream(VexaGstStreamParam& param, int encoderId);
    int addStream(VexaGstStreamParam& param, VexaGstRecordParam& backup, int encoderId);
    int addStream(VexaGstStreamParam& param, VexaGstRecordParam* backup, int encoderId);
    bool checkStreamParam(VexaGstStreamParam& param, int encoderId);
    // RTSP servers of the graph, by id; a server with mounted streams cannot be deleted.
    int addRtspServer(int port);
    bool deleteRtspServer(int serverId);
    VexaGstRtspServer* findRtspServer(int serverId, bool take);
    // Bind address and credentials of RTSP servers started from now on (defaults: every
    // interface, no authentication).
    void setRtspServerAccess(const Medora::VexaGstRtspServerAccess& access);
    // An RTSP output mounted on a server of the graph, attached before the call returns; the
    // RTSP sink's id, or -1.
    int addRtspStream(VexaGstRtspStreamParam& param, int encoderId, int serverId);
    int addRtspStream(VexaGstRtspStreamParam& param, VexaGstRecordParam& backup, int encoderId, int serverId);
    int addRtspStream(VexaGstRtspStreamParam& param, VexaGstRecordParam* backup, int encoderId, int serverId);
    bool checkRtspStreamParam(VexaGstRtspStreamParam& param, VexaGstRtspServer* server, int encoderId);
    // The stream's publishing status (-1 for an id that is no stream output) and its upload
    // rate in kbit/s (0 for an id that is no stream output).
    int getStreamingStatus(const int& sinkId);
    double getStreamingUploadBitrate(const int& sinkId);

    // --- WebRTC outputs (VexaGstBaseGraphWebrtc.cpp) --------------------------------------
    // A sender of one camera and one microphone of the graph (through the parameter's
    // encoder) to the peer that asks for it over the broker; the sink id, or -1 when the graph
    // does not run. Its media are built only when the expected peer sends "start".
    int addWebrtc(VexaGstWebrtcParam& param);
    // The sender's ICE connection state (7: its broker connection failed), -1 for an id that
    // is no WebRTC output.
    int getWebrtcStatus(const int& sinkId);

    // --- Frame statistics ----------------------------------------------------------------
    // Frames per second reaching the preview (or its fake sink); 0 once the video has
    // stalled for more than 2 s.
    double getDisplayFps();
    // GStreamer colorimetry of the conversions: "2:4:0:4" below 720 lines, else "2:3:0:1".
    static QString getColorimetry(const QSize& size);

    // --- Bus -----------------------------------------------------------------------------
    virtual void onHandleBusMessage(GstMessage* message, void* userData);

    // --- Sources (VexaGstBaseGraphSources.cpp) ------------------------------------------
    // Creation answers the new source id, or -1. Async forms report by createSourceStatus,
    // Sync forms wait for the result. Kinds whose source classes are not built on this
    // platform yet are refused with -1. A transport-stream capture card (format 12) is made
    // in the Async form only; its status follows once its stream's codecs are known.
    int createVideoCaptureDeviceAsync(QString path, QSize resolution, VIDEO_FORMAT format, VexaGstFrameRate frameRate,
                                      bool enableTransformation, bool enableExclusivity, VIDEO_DECODER decoder,
                                      QString audioMonitorPath, bool audioMonitor);
    int createVideoCaptureDeviceSync(QString path, QSize resolution, VIDEO_FORMAT format, VexaGstFrameRate frameRate,
                                     bool enableTransformation, bool enableExclusivity, VIDEO_DECODER decoder,
                                     QString audioMonitorPath, bool audioMonitor);
    int createVideoCaptureDeviceAsync(QString path, QSize resolution, VIDEO_FORMAT format, VexaGstFrameRate frameRate,
                                      VIDEO_DECODER decoder, QString audioMonitorPath, bool audioMonitor);
    int createAudioCaptureDeviceAsync(QString path, QString monitorPath, bool monitor, int sampleRate,
                                      AUDIO_FORMAT format, int channels);
    int createAudioCaptureDeviceSync(QString path, QString monitorPath, bool monitor, int sampleRate,
                                     AUDIO_FORMAT format, int channels);
    int createDesktopAudioCaptureDeviceAsync(QString path, int sampleRate, AUDIO_FORMAT format, int channels);
    int createDesktopAudioCaptureDeviceSync(QString path, int sampleRate, AUDIO_FORMAT format, int channels);
    int createWebrtcSourceAsync(VexaGstWebrtcParam& param, QString monitorPath, bool monitor);
    int createWebrtcSourceSync(VexaGstWebrtcParam& param, QString monitorPath, bool monitor);
    int createWindowCaptureSourceAsync(VexaGstWindow& window, int interval);
    int createWindowCaptureSourceSync(VexaGstWindow& window, int interval);
    int createScreenCaptureSourceAsync(VexaGstScreen& screen, int interval);
    int createScreenCaptureSourceSync(VexaGstScreen& screen, int interval);
    int createQWidgetSourceAsync(QWidget* widget, int interval);
    int createQWidgetSourceSync(QWidget* widget, int interval);
    int createVideoTestSourceAsync(VIDEO_PATTERN pattern, const QSize& size, const VexaGstFrameRate& frameRate);
    int createVideoTestSourceSync(VIDEO_PATTERN pattern, const QSize& size, const VexaGstFrameRate& frameRate);
    int createImageSourceAsync(QString path);
    int createImageSourceSync(QString path);
    int createTextSourceAsync(VexaGstTextParam& param);
    int createTextSourceSync(VexaGstTextParam& param);
    int createMarqueeSourceAsync(VexaGstTextParam& text, VexaGstMarqueeParam& marquee);
    int createMarqueeSourceSync(VexaGstTextParam& text, VexaGstMarqueeParam& marquee);
    int createServerSourceAsync(SERVER_SOURCE_TYPE type, int port, const Medora::VexaGstAudioOutputParam& audio,
                                int latency, bool autoPlay);
    int createServerSourceSync(SERVER_SOURCE_TYPE type, int port, const Medora::VexaGstAudioOutputParam& audio,
                               int latency, bool autoPlay);
    int createNetworkSourceAsync(const QUrl& url, QString monitorPath, bool monitor);
    int createNetworkSourceSync(const QUrl& url, QString monitorPath, bool monitor);
    int createFilmSourceAsync(QString path, FILM_PLAY_MODE mode, bool autoPlay, QString monitorPath, bool monitor);
    int createFilmSourceSync(QString path, FILM_PLAY_MODE mode, bool autoPlay, QString monitorPath, bool monitor);

    // Attaching joins a created source to the picture (and sound); detaching takes it out
    // again; a detached source may be attached again or deleted.
    bool addSourceToGraphAsync(int sourceId);
    bool addSourceToGraphSync(int sourceId);
    bool removeSourceFromGraphAsync(int sourceId);
    bool removeSourceFromGraphSync(int sourceId);
    // A blocking detach waits for its end at most kSyncDetachBoundMs; past it, it logs an error
    // and answers false while the detach goes on. A blocking call that finds such work still
    // under way waits for it at most as long, then refuses.
    static constexpr int kSyncDetachBoundMs = 10000;
    // Deletes a created source that is not attached. One whose detach is still under way is
    // deleted by the graph once the detach ends (on the graph's thread): the answer is then
    // true as well, and the id must not be used again.
    bool deleteSource(int sourceId);
    // The attached source with that id, or null.
    Source* getSourceFromGraph(int sourceId);
    bool reconnectServerSourceFromGraph(int sourceId);

    // Lookup among the created sources by kind (SOURCE_TYPE bits; -1 every kind). With
    // `remove` the entry leaves its kind list; the object itself is left alone.
    Source* findSource(int sourceId, int typeMask, bool remove = false);
    Source* findVisualSource(int sourceId, bool remove = false);
    Source* findVideoSource(int sourceId, bool remove = false);
    Source* findAudioSource(int sourceId, bool remove = false);
    VexaGstImageSource* findImageSource(int sourceId, bool remove = false);
    TextSource* findTextSource(int sourceId, bool remove = false);
    Source* findTextSource2(int sourceId, bool remove = false);
    Source* findFilmSource(int sourceId, bool remove = false);
    Source* findServerSource(int sourceId, bool remove = false);
    Source* findNetworkSource(int sourceId, bool remove = false);
    Source* findWebrtcSource(int sourceId, bool remove = false);
    Source* findWindowSource(int sourceId, bool remove = false);
    Source* findScreenSource(int sourceId, bool remove = false);
    Source* findQWidgetSource(int sourceId, bool remove = false);
    VideoTestSource* findVideoTestSource(int sourceId, bool remove = false);
    Source* getAudioSource(const int& sourceId);
    // The frame rate a camera measured (0 for an unknown id, or once its frames stopped).
    double getSourceFps(int sourceId);
    // How many transport-stream cameras (video and audio) are created.
    int getVideoAudioCaptureSourceSize();
    // What the source with that id delivers (size, frame rate, format); false, `info` left as
    // it was, for an unknown id.
    bool getSourceInfo(int sourceId, VexaGstSourceInfo& info);
    // Windows and screens the capture sources can take (appended to the list).
    bool getWindows(QList<VexaGstWindow>& windows);
    bool getScreens(QList<VexaGstScreen>& screens);

    // --- Films (VexaGstBaseGraphFilm.cpp) --------------------------------------------------
    // By film id; the graph must run for play, pause, stop and the duration. Times in ms.
    bool playFilm(int sourceId);
    bool pauseFilm(int sourceId);
    bool stopFilm(int sourceId, bool stopAtFirstFrame);
    bool setFilmPosition(int sourceId, long long position);
    bool getFilmPosition(int sourceId, long long& position);
    bool getFilmDuration(int sourceId, long long& duration);
    bool getFilmState(int sourceId, FILM_STATE& state);
    bool setFilmPlayMode(int sourceId, FILM_PLAY_MODE mode);
    // Connects a film's ready and end reports (once, however often it is attached).
    virtual void connectFilmSignals(Source* source);

    // --- Tracks of media sources (VexaGstBaseGraphTracks.cpp) ------------------------------
    // By the id of an SRT listener source; the tracks of a kind are numbered from 0.
    bool getSourceMediaInfo(int sourceId, VexaGstMediaInfo& info);
    bool addTrack(VEXA_MEDIA_TYPE type, int sourceId, int index);
    // Stops the track and takes it out of the mixers; the end comes with removeTrackStatus.
    bool removeTrack(VEXA_MEDIA_TYPE type, int sourceId, int index);
    bool getTrackStatus(VEXA_MEDIA_TYPE type, int sourceId, int index, bool& added);
    // The track callback every SRT listener source of the graph gets (the graph as user data).
    static bool addTrackCb(VEXA_MEDIA_TYPE type, GstElement* element, Medora::Source2::MediaSource* source, int index,
                           void* graph);
    // Access rules for SRT listener sources created from now on (bind address, passphrase,
    // stream id); false, and the old rules kept, for a passphrase SRT refuses.
    bool setServerSourceAccess(const Medora::VexaGstServerSourceAccess& access);
    // Concrete graphs link and unlink tracks; the base kind refuses ("not supported").
    virtual bool onAddTrack(VEXA_MEDIA_TYPE type, GstElement* element, Medora::Source2::MediaSource* source,
                            int index);
    virtual bool onDisconnectMixer(int sourceId, VEXA_MEDIA_TYPE type, GstPad* pad);
    virtual bool isMixerConnected(int sourceId);
    virtual bool removeTrack(VEXA_MEDIA_TYPE type, Medora::Source2::MediaSource* source, int index);

    // --- Drawing over the preview (VexaGstBaseGraphDrawing.cpp) ---------------------------
    // Rectangles and quadrilaterals in pixels of the output canvas; drawn in the preview only.
    void drawRect(const QRect& rect, const QColor& color);
    void stopDrawRect();
    void drawQuad(const Medora::VexaGstQuad& quad, const QColor& color);
    void stopDrawQuad();
    void drawImage(QString path, const QRect& rect, double alpha);
    void updateImageOverlayParam(QRect rect, double alpha);
    void getImageOverlayParam(QRect& rect, double& alpha);
    void stopDrawImage();
    bool showGrid(bool show);
    bool isShowGrid() const { return m_showGridSetting.load(); }
    bool updateVideoMixerBackground(const Medora::VexaGstBackground& background);
    bool getVideoMixerBackground(Medora::VexaGstBackground& background);
    virtual bool setShowGrid(bool show);
    virtual bool setVideoMixerBackground(const Medora::VexaGstBackground& background);
    virtual bool getVideoMixerBackgroundSetting(Medora::VexaGstBackground& background);
    // Placement of a source; graph kinds without a mixer refuse ("Unsupported API in graph type").
    virtual bool setOverlayInfo(int sourceId, const VexaGstOverlayParam& param);
    virtual VexaGstOverlayParam getOverlayInfo(int sourceId);
    // The "method" value of the transformation elements for a rotation and a mirroring.
    static int getTransformationValue(const VexaGstOverlayParam::SOURCE_ROTATE& rotate,
                                      const VexaGstOverlayParam::SOURCE_FLIP& flip);
    static int getTransformationValue(int rotate, int flip);
    static int getRotateValue(int rotate);
    static int getFlipValue(int flip);


    // --- Face and body features, background removal and keystone correction of cameras
    //     (VexaGstBaseGraphFeatures.cpp). By camera source id; an unknown id answers false
    //     (-1 for the creations) with "source id %d not found" in the log. ---------------------
    bool enableBeautyFace(int sourceId, bool enable, VexaGstBeautyFaceParam* param);
    bool enableFaceEffect(int sourceId, bool enable);
    bool enableAvatarEffect(int sourceId, bool enable);
    // Person rectangles every `interval` ms, reported by bodyDetected.
    bool enableBodyDetection(int sourceId, bool enable, int interval);
    // Faces of every analysed frame, reported by faceDetected.
    bool enableFaceDetection(int sourceId, bool enable);
    virtual void setResourceFolder(int sourceId, QString folder);
    virtual int createFaceEffect(int sourceId, QString path);
    virtual bool addFaceEffect(int sourceId, int effectId);
    virtual bool removeFaceEffect(int sourceId, int effectId);
    virtual bool deleteFaceEffect(int sourceId, int effectId);
    bool getFaceEffectStatus(int sourceId, bool& enabled);
    bool getFaceDetectionStatus(int sourceId, bool& enabled);
    bool setFaceDetectionPerformance(int sourceId, int performance);
    bool getFaceDetectionPerformance(int sourceId, int& performance);
    static void getFaceDetectionPerformanceSetting(int& minimum, int& maximum, int& defaultValue, int& step);
    bool setFaceDetectionInterval(int sourceId, int interval);
    bool getFaceDetectionInterval(int sourceId, int& interval);
    bool getBodyDetectionStatus(int sourceId, bool& enabled, int& interval);
    bool isSupportNvidiaArFunction(int sourceId);
    bool enableNvidiaArFunction(int sourceId, bool enable);
    bool getNvidiaArFunctionStatus(int sourceId, bool& enabled);
    int createAvatarEffect(int sourceId, const VexaGstAvatarParam& param);
    bool deleteAvatarEffect(int sourceId, int avatarId);
    bool updateAvatarEffectParam(int sourceId, int avatarId, VexaGstAvatarParam& param);
    virtual bool setAvatarEffect(int sourceId, int avatarId);
    bool getAvatarEffectParam(int sourceId, int avatarId, VexaGstAvatarParam& param);
    virtual bool clearAvatarEffect(int sourceId);
    virtual bool getAvatarEffectStatus(int sourceId, bool& enabled, int& avatarId);
    // Animation effects of the whole output: ids from 0, never reused.
    virtual void enableAnimationEffect(bool enable);
    virtual int addAnimationEffect(QString path);
    virtual bool removeAnimationEffect(const int& effectId);
    void updateEffectCfgFiles();
    bool applyEffectCfgFile(const int& effectId, QString path);
    static void completeEffect(GstElement* element, int effectId, void* graph);
    // Whether the graph kind builds the face effect element for cameras.
    virtual bool isBeautyFaceEnabled() const { return false; }
    // Keystone correction (rotation or perspective) and the document corners of a camera.
    bool detectKeystoneCorrectionPoints(int sourceId, Medora::VexaGstQuad& quad);
    bool enableKeystoneCorrection(int sourceId, const Medora::VexaGstKeystoneCorrectionBaseParam* param);
    bool disableKeystoneCorrection(int sourceId);
    bool getKeystoneCorrectionParam(int sourceId, Medora::VexaGstKeystoneCorrectionBaseParam** param);
    bool getKeystoneCorrectionStatus(int sourceId, bool& enabled, Medora::KEYSTONE_CORRECTION_TYPE& type);
    GstElement* createKeystoneCorrectionElement(Medora::VexaGstKeystoneCorrectionBaseParam* param);
    virtual bool updateKeystoneCorrection(int sourceId, float horizontal, float vertical);
    virtual bool getKeystoneCorrectionSetting(int sourceId, float& horizontal, float& vertical);
    // Background removal: chroma key; the model-based kind is not available on this platform.
    bool isSupportNvidiaRtxBackgroundRemovalFunction(const QString& modelPath);
    virtual bool setRtxBackgroundRemovalModelFolder(int sourceId, const QString& folder);
    virtual bool enableRemoveBackground(int sourceId, const Medora::VexaGstBgRemovalBaseParam* param);
    virtual bool disableRemoveBackground(int sourceId);
    bool getBackgroundRemovalStatus(int sourceId, bool& enabled, Medora::BG_REMOVAL_TYPE& type);
    bool getBackgroundRemovalSettings(int sourceId, Medora::VexaGstBgRemovalBaseParam** param);
    virtual bool needRtxBackgroundRemoval(int sourceId);
    bool enableYuvFullToLimited(int sourceId, bool enable);
    bool isYuvFullToLimitedEnabled(int sourceId, bool& enabled);

public Q_SLOTS:
    void onFaceLandmarkDetectionGet(int sourceId, QList<VexaGstFaceLandmark> faces);
    void onBodyDetectionReceive(int sourceId, QList<QRect> bodies);

public:
    // --- Snapshots (VexaGstBaseGraphSnapshot.cpp) ------------------------------------------
    // Source id -1: the composed output, else a camera; JPEG (1) or PNG (2). True when started;
    // the result comes with takeSnapshotStatus. An output snapshot whose frame does not come
    // within kSnapshotTimeoutMs ends with status 1.
    virtual bool takeSnapshot(int sourceId, IMAGE_FORMAT format, QString path);
    static constexpr int kSnapshotTimeoutMs = 5000;
    struct OutputSnapshot;

    // --- Live element changes (VexaGstBaseGraphExchange.cpp) -----------------------------
    // Completion of a change: true when it was made, false when nothing was changed (no data
    // came within kElementChangeTimeoutMs, the point of change is not linked, the graph stopped).
    using ElementChangeCallback = void (*)(bool ok, void* userData);
    static constexpr int kElementChangeTimeoutMs = 5000;
    struct ElementChange;
    // --- Audio of the sources (VexaGstBaseGraphAudio.cpp) ----------------------------------
    // By source id; the index picks an audio track of a multi-track source and is ignored
    // for every other kind. A refused value or an unknown id answers false and changes nothing.
    bool addAudioMonitor(int sourceId, int index);
    bool removeAudioMonitor(int sourceId, int index);
    bool getAudioMonitorState(int sourceId, int index, bool& monitoring);
    bool setVolume(int sourceId, int index, double volume);
    bool getVolume(int sourceId, int index, double& volume);
    bool setMute(int sourceId, int index, bool mute);
    bool getMute(int sourceId, int index, bool& mute);
    bool setAudioDelay(int sourceId, int index, int delay);
    bool getAudioDelay(int sourceId, int index, int& delay);
    bool setPitch(int sourceId, float pitch);
    bool getPitch(int sourceId, float& pitch);
    bool setEcho(int sourceId, unsigned int delay, float intensity, float feedback);
    bool getEcho(int sourceId, unsigned int& delay, float& intensity, float& feedback);
    bool enableCalculatingAudioLevels(const int& sourceId, int index, const bool& enable);
    bool isCalculatingAudioLevels(int sourceId, int index, bool& enable);
    bool setAudioLevelsUpdatingInterval(int sourceId, int index, int milliseconds);
    bool getAudioLevelsUpdatingInterval(int sourceId, int index, int& milliseconds);
    // The last levels measured (dB per channel), empty before the first measurement.
    bool getAudioLevels(int sourceId, int index, QList<double>& levels);
    // A "level" message of the element named "level_<id>" (or "level_<id>_<track>").
    void updateAudioLevels(GstMessage* message, const GstStructure* structure);
    // Puts the source's effect bin (pitch, echo) in or out of its running branch; the caller
    // waits until the change is made.
    virtual bool enableSonicfx(int sourceId, bool enable);
    bool getSonicfxState(int sourceId, bool& enabled);
    virtual void reconnectSonicfx(Source* source);
    void reconnectAudioMonitor(int sourceId);

public Q_SLOTS:
    // The system's default output changed: the monitors that play on it are re-linked one
    // source after the other.
    void onSystemAudioChanged();
    void onReconnectAudioMonitorCompleted(int sourceId);
    void onAudioCaptureSourceReady(int sourceId, bool ok);
    // The encoder fed by the output with that id took itself apart: the output goes.
    void onEncoderRemoved(int sinkId);

Q_SIGNALS:
    void addSinkStatus(ADD_SINK_STATUS status, int sinkId);
    void deleteSinkStatus(DELETE_SINK_STATUS status, int sinkId);
    void createSourceStatus(SOURCE_STATUS status, int sourceId);
    void removeSourceStatus(REMOVE_SOURCE_STATUS status, int sourceId);
    void addSourceStatus(ADD_SOURCE_STATUS status, int sourceId);
    void runGraphStatus(RUN_GRAPH_STATUS status);
    void pauseFilmSourceStatus(PAUSE_FILM_SOURCE_STATUS status, int sourceId);
    void stopFilmSourceStatus(STOP_FILM_SOURCE_STATUS status, int sourceId);
    void playFilmSourceStatus(PLAY_FILM_SOURCE_STATUS status, int sourceId);
    void filmEnd(int sourceId);
    void takeSnapshotStatus(SNAPSHOT_STATUS status, int sourceId);
    void mediaReady(int sourceId);
    void clientStatus(int sourceId, SERVER_SOURCE_CLIENT_STATUS status);
    void mediaSourceReady(int sourceId);
    void removeTrackStatus(REMOVE_SOURCE_STATUS status, VEXA_MEDIA_TYPE type, int sourceId, int index);
    void faceDetected(int sourceId, QList<VexaGstFaceLandmark> faceList);
    void bodyDetected(int sourceId, QList<QRect> bodyList);
    void compeleteAnimationEffect(int effectId);
    void glWindowMouseMove(int posX, int posY);
    void sourceStopped(int sourceId);

    // --- Sources (VexaGstBaseGraphSources.cpp) ------------------------------------------
public:
    using RemoveSourceCallback = void (*)(REMOVE_SOURCE_STATUS status, int sourceId, void* userData);
    // One branch leaving a mixer: the graph, the mixer it fed, the source, the caller's status
    // callback and an end-of-stream flag (the detach waits for the stream's end).
    // Open while the graph's detach probes may start removals; a stopping graph closes it, so
    // that a probe firing afterwards (on a pad that outlived the pipeline) touches nothing of it.
    struct DetachGate {
        std::mutex lock;
        bool open = true;
    };

    struct MixerDetachRecord {
        VexaGstBaseGraph* graph;
        GstElement* mixer;
        Source* source;
        RemoveSourceCallback callback;
        void* userData;
        bool eos;
    };

protected:
    // The pipeline work of a source joining or leaving the running graph, done by the graph
    // kind; a graph kind without its own refuses both. A removal that starts (true) ends with
    // exactly one call of the callback.
    virtual bool addDynamicSource(int sourceId, bool async);
    virtual bool removeDynamicSource(int sourceId, RemoveSourceCallback callback, void* userData);

    bool onAddSourceToGraph(bool async, int sourceId);
    bool onRemoveSourceFromGraph(bool async, int sourceId);
    static void removeDynamicSourceCb(REMOVE_SOURCE_STATUS status, int sourceId, void* graph);
    static void removeDynamicSourceSyncCb(REMOVE_SOURCE_STATUS status, int sourceId, void* graph);
    void finishDetach(REMOVE_SOURCE_STATUS status, int sourceId);
    // The end of a source's detach: the source counts as detaching no more, and one whose
    // deletion was asked for meanwhile leaves its kind list for deleteSourcesAfterDetach.
    void endDetaching(int sourceId);
    // Deletes the sources whose detach ended after their deletion was asked for (graph thread).
    void deleteSourcesAfterDetach();
    // The kind lists (m_kindListLock).
    QList<QList<Source*>*> kindLists();
    static void finishParsingMediaType(SOURCE_STATUS status, Source* source, void* graph);
    // Ready report of a film or network stream attached with the blocking form.
    static void onAddUriSourceCb(ADD_SOURCE_STATUS status, Source* source, void* graph);
    // A camera or capture card: checks the mode against the device monitor's record, makes
    // the source for the device's internal path and lists it; the id, or -1 (no id taken).
    int onCreateVideoCaptureDevice(bool async, QString path, QSize resolution, VIDEO_FORMAT format,
                                   VexaGstFrameRate frameRate, bool enableTransformation, bool enableExclusivity,
                                   VIDEO_DECODER decoder, QString audioMonitorPath, bool audioMonitor);
    // Whether the monitor lists a camera with that public path offering the mode.
    bool checkVideoCaptureDeviceParam(const QString& path, const QSize& resolution, VIDEO_FORMAT format,
                                      const VexaGstFrameRate& frameRate);
    int onCreateVideoTestSource(bool async, VIDEO_PATTERN pattern, const QSize& size, const VexaGstFrameRate& frameRate);
    int onCreateMarqueeSource(bool async, VexaGstTextParam& text, VexaGstMarqueeParam& marquee);
    int onCreateTextSource(bool async, VexaGstTextParam& text);
    int takeSourceId();
    void listSource(QList<Source*>& list, Source* source);
    Source* findInList(QList<Source*>& list, int sourceId, bool remove);
    void releaseCompletion(bool async);
    // Takes the completion lock for a blocking call, waiting at most m_syncDetachBoundMs.
    bool beginBlockingCall(const char* call);
    // The wait bound of the blocking calls (kSyncDetachBoundMs; tests shorten it).
    int m_syncDetachBoundMs = kSyncDetachBoundMs;
    // Moves the attached scrolling texts by one frame (from the frame probe).
    void updateMarqueePosition();
    // Destroys every created source (the graph owns them).
    void destroySources();
    // The mixer detach shared by every branch: unlinks the branch in a blocking probe, then a
    // worker releases the pad, removes the source's elements and calls the status callback.
    static GstPadProbeReturn mixerSrcPadProbeCallback(GstPad* pad, GstPadProbeInfo* info, void* probe);
    // Installs the detach probe on the pad that feeds the mixer: the blocking kind, or block
    // plus downstream events when the detach waits for the end of the stream.
    static void addMixerDetachProbe(GstPad* pad, MixerDetachRecord* record);
    // Starts the detach of one branch from the pad that feeds its mixer (taken over): through the
    // detach probe, after the end of stream sent into `drainPad` (taken over) when there is one.
    // Without a pad the branch does not reach the mixer: its elements go at once, and the detach
    // ends with the status of that removal.
    void detachFromMixer(GstRef<GstPad> pad, MixerDetachRecord* record, GstRef<GstPad> drainPad);
    // The caller holds m_mixerDetachLock; the worker gives it back. The mixer pad is taken over.
    void startSourceRemoval(GstRef<GstPad> mixerPad, MixerDetachRecord* record, GstPad* branchPad = nullptr);
    static int onRemoveSource(void* job);

    // The kind lists own the created sources; m_graphSources lists the attached ones
    // (m_sourceListLock). The kind lists are read on streaming and worker threads too:
    // m_kindListLock guards them, the id counter and the ids whose detach is under way.
    QList<Source*> m_videoSources;
    QList<Source*> m_audioSources;
    QList<Source*> m_imageSources;
    QList<Source*> m_textSources;
    QList<Source*> m_textSources2;
    QList<Source*> m_filmSources;
    QList<Source*> m_networkSources;
    QList<Source*> m_serverSources;
    QList<Source*> m_graphSources;
    QList<Source*> m_webrtcSources;
    QList<Source*> m_windowSources;
    QList<Source*> m_screenSources;
    QList<Source*> m_qwidgetSources;
    QList<Source*> m_videoTestSources;
    QList<Source*> m_pendingMediaSources;
    QMutex m_kindListLock;
    QSet<int> m_detachingSources;
    // Detaching sources whose deletion was asked for, and those whose detach has ended since,
    // out of their kind lists, waiting for deleteSourcesAfterDetach.
    QSet<int> m_deleteAfterDetach;
    QList<Source*> m_sourcesAwaitingDeletion;
    int onCreateFilmSource(bool async, QString path, FILM_PLAY_MODE mode, bool autoPlay, QString monitorPath,
                           bool monitor);
    int onCreateNetworkSource(bool async, const QUrl& url, QString monitorPath, bool monitor);
    // A film or stream attach finished with its ready report: listed, and reported.
    void finishMediaAttach(int sourceId, bool ok);
    // Access rules given to new SRT listener sources.
    Medora::VexaGstServerSourceAccess m_serverAccess;
    int onCreateServerSource(bool async, SERVER_SOURCE_TYPE type, int port,
                             const Medora::VexaGstAudioOutputParam& audio, int latency, bool autoPlay);
    // The SRT listener with that id, or null.
    Medora::Source2::MediaSource* findMediaSource(int sourceId);
    // Rebuild of an SRT listener after its caller left: its branch went, the listener starts again.
    static void reconnectServerSourceCb(REMOVE_SOURCE_STATUS status, int sourceId, void* graph);
    // Ids of blocking film and network attaches whose ready report said failed.
    QSet<int> m_failedMediaAttaches;
    // Track table of media sources: source id to (media kind, mixer pad), one reference per
    // pad; m_mixerPadsLock guards it and the graph kind's own pad tables.
    QMultiHash<int, QPair<int, GstPad*>> m_mixerPads;
    QMutex m_mixerPadsLock;

private Q_SLOTS:
    // The peer of a WebRTC output asked to start: its encoder and media are connected.
    void onConnectSourceToWebrtc(VexaGstWebrtcParam& param);
    // The WebRTC output's last pad was cut off during its removal.
    void onWebrtcStopped(int sinkId);
    // The WebRTC output's peer never answered: its media go, the output stays listed.
    void onWebrtcMediaTimedOut(int sinkId);
    void onFinishParsingMediaType(Source* source, SOURCE_STATUS status);
    // An SRT caller joined (0) or left (1); after a leave the listener is built again.
    void onClientStatus(int sourceId, SERVER_SOURCE_CLIENT_STATUS status);
    void onMediaSourceReady(int sourceId, ADD_SOURCE_STATUS status);
    void onStopFilmSource(int sourceId, STOP_FILM_SOURCE_STATUS status);
    // The ready report of a film or network stream attached with the Async form.
    void onFilmStart(int sourceId, ADD_FILM_SOURCE_STATUS status);
    void onNetworkSourceStart(int sourceId, ADD_SOURCE_STATUS status);


protected:
    // Probe-based changes: made on the streaming thread when data reaches the point of change.
    // Without a callback the completion gives back m_reconnectLock (the caller took it).
    void insertElement(GstElement* previous, GstElement* element, GstElement* bin, ElementChangeCallback callback,
                       void* userData);
    void replaceElement(GstElement* oldElement, GstElement* element, GstElement* bin,
                        ElementChangeCallback callback, void* userData);
    // The same, done at once, for branches that carry no data; the callback is called at once.
    static void insertElementDirectly(GstElement* previous, GstElement* element, GstElement* bin,
                                      ElementChangeCallback callback, void* userData);
    static void removeElementDirectly(GstElement* element, GstElement* bin, ElementChangeCallback callback,
                                      void* userData);
    static GstElement* getNextElementBySrcPad(GstPad* pad);
    static GstPadProbeReturn insertElementProbeCb(GstPad* pad, GstPadProbeInfo* info, void* data);
    static GstPadProbeReturn removeElementProbeCb(GstPad* pad, GstPadProbeInfo* info, void* data);
    static GstPadProbeReturn removeElementEventProbeCb(GstPad* pad, GstPadProbeInfo* info, void* data);
    static gboolean elementChangeTimeoutCb(void* data);
    static void finishElementChange(const std::shared_ptr<ElementChange>& change, bool ok);
    void startElementChange(const std::shared_ptr<ElementChange>& change, GstPadProbeCallback probe);
    // Ends every change still waiting for data, as failed.
    void cancelElementChanges();
    // Runs a change and waits for its end (m_reconnectLock taken and given back); the result.
    bool insertElementAndWait(GstElement* previous, GstElement* element, GstElement* bin);
    bool replaceElementAndWait(GstElement* oldElement, GstElement* element, GstElement* bin);

    static GstPadProbeReturn snapshotProbeCallback(GstPad* pad, GstPadProbeInfo* info, void* job);
    static gboolean takeSnapshotCb(void* job);
    static gboolean snapshotTimeoutCb(void* job);
    static GstSample* downloadVulkanSampleToRgbSample(GstSample* sample);
    // Ends a pending output snapshot (status 1) when the graph stops.
    void cancelSnapshot();
    // Writes the caught sample; the status.
    SNAPSHOT_STATUS saveSnapshotSample(GstSample* sample, IMAGE_FORMAT format, const QString& path);

    // The preview surface's size (the output size without a renderer) and the canvas size.
    QSize previewSurfaceSize();
    QSize canvasSize();
    // The rectangle drawer over the preview's drawing element (made with the preview bin).
    void createRectDrawer(GstElement* element);
    void deleteDrawers();
    void updateDrawers(const QSize& surface);

protected:
    // --- Branch changes for the picture features (the graph kinds that build camera
    //     branches override them; each takes m_reconnectLock, which its completion gives back,
    //     or gives it back at once when it cannot start) ------------------------------------
    virtual void reconnectBeautyface(Source* source);
    virtual void reconnectRemoveBackground(Source* source);
    virtual void reconnectKeystoneCorrection(Source* source, Medora::VexaGstKeystoneCorrectionBaseParam* param);
    // The halves of a keystone change those overrides share. takeKeystoneOut: the source's
    // stage leaves its record and `param` is freed (null, and nothing changed, when it has no
    // stage); the caller then removes the stage from the branch. adoptKeystone: the new stage
    // and `param` go into the source's record, for the caller to insert behind `after`; without
    // a stage or a place it frees both, gives back m_reconnectLock and answers false.
    GstElement* takeKeystoneOut(Source* source, Medora::VexaGstKeystoneCorrectionBaseParam* param);
    bool adoptKeystone(Source* source, GstElement* element, GstElement* after,
                       Medora::VexaGstKeystoneCorrectionBaseParam* param);
    virtual void reconnectAnimation();
    // Whether the camera (-1: the whole output, for animation effects) needs the face effect element.
    virtual bool needBeautyface(int sourceId);
    // Waits until the reconnection in progress has ended.
    void waitReconnect();
    // The rule the beauty, face and avatar switches share: the face effect element comes or goes.
    void applyFaceElementRule(Source* source, bool switchingOn);
    // Stops what the features of the cameras run on their own (body detection workers).
    void stopSourceFeatures();

    QMutex m_animationLock;
    int m_nextAnimationEffectId = 0;
    bool m_animationEnabled = false;
    GstElement* m_animationElement = nullptr;
    QList<StickerEffectParam*> m_animationEffects;
    gulong m_completeEffectHandlerId = 0;

    // --- The audio mixer (VexaGstBaseGraphAudio.cpp) --------------------------------------
    // Builds the mixer (a live silent input keeps it running), the audio capture sources
    // created before the build and the output chain; `audio` is the output caps filter.
    virtual bool getAudioCaptureElement(GstElement* pipeline, GstElement** audio);
    bool connectConvertAudioBin(AudioCaptureSource* source, GstElement* pipeline, GstPad* pad, GstElement** bin);
    // Puts the convert bin (when the source needs one) behind a built capture source's decode
    // output; the last element of its branch, or null with the ERROR line.
    GstElement* convertDecodedAudio(AudioCaptureSource* source, GstElement* pipeline);
    bool connectPadToAudioMixer(GstPad* pad, GstPad** mixerPad, GstElement* convertBin);
    bool connectPadToAudioMixer(GstPad* pad, GstElement** convertBin);
    bool connectSourceToAudioMixer(Source* source, GstElement* output, GstElement* convertBin);
    // Links the decoded audio of a transport-stream capture card to the mixer through a convert
    // bin that the card takes out again with its branch.
    bool connectStreamCardAudioToMixer(VideoAudioCaptureSource* card);
    // Starts the detach of an audio capture source; the callback is always called once.
    void disconnectSourceToAudioMixer(GstElement* pipeline, Source* source, RemoveSourceCallback callback,
                                      void* userData);
    bool checkCommitAudioFormatToSystem(AudioCaptureSource* source);
    static int onPlayAudioCaptureSource(void* record);
    void onAudioCaptureSourceReadySync(AudioCaptureSource* source);
    // The pipeline work of attaching an audio capture source to the running graph.
    bool addAudioCaptureSource(AudioCaptureSource* source, bool async);
    bool checkAudioCaptureDeviceParam(const QString& path, int sampleRate, AUDIO_FORMAT format, int channels);
    int onCreateAudioCaptureDevice(bool async, QString path, QString monitorPath, bool monitor, int sampleRate,
                                   AUDIO_FORMAT format, int channels);
    int onCreateDesktopAudioCaptureDevice(bool async, QString path, int sampleRate, AUDIO_FORMAT format,
                                          int channels);
    void startSystemAudioMonitor();
    // Starts the next queued monitor re-link; m_reconnectLock is held from the start of one
    // re-link until its completion, and given back when nothing could start.
    void startNextMonitorReconnect();
    bool startMonitorReconnect(int sourceId);
    // The effect bin change of one branch, made in a blocking probe; gives back m_reconnectLock.
    static GstPadProbeReturn sonicfxProbeCallback(GstPad* pad, GstPadProbeInfo* info, void* job);
    // Asks the audio mixer for the latency of its inputs again, so that it waits for a branch
    // whose latency changed (an effect bin in or out) or that joined while it runs.
    static void refreshMixerLatency(GstElement* mixer);

    // The concrete graph builds its output elements into the pipeline: the video element (a
    // tee, or an element the base graph hangs a tee behind) and the audio element (or null).
    virtual bool getCaptureElement(GstElement* pipeline, GstElement** video, GstElement** audio) = 0;
    // A new copy of the description of the graph's video output (null before the build).
    virtual bool getGraphVideoSourceInfo(VexaGstSourceInfo** info) = 0;
    virtual void updateSourceInfo();
    virtual void removeSourceData();

    bool createAndRunPreviewGraph();
    bool createSourceGraph();
    static int runGraphCallback(void* graph);
    static gboolean busMessageCb(GstBus* bus, GstMessage* message, void* guard);
    void onMessageElement(GstMessage* message);
    void onStreamSinkStopped(int sinkId);
    VexaGstSink* findSink(int sinkId, bool take);

    // Preview branch and fake sinks.
    bool connectPreviewSink();
    bool connectVideoPreviewSink();
    // The deferred start of a single or simple graph with one film or network stream: its
    // preview and video fake sink bins, made before the picture exists and linked behind the
    // picture's tee once it is found.
    bool prepareDeferredPreview();
    bool linkDeferredPreview(GstElement* tee);
    bool attachDeferredBranches(GstElement* tee); // under m_deferredLinkLock
    // Frame counting for getDisplayFps on m_framePad (once per pipeline).
    void startFrameStatistics();
    bool createVideoPreviewSinkBin();
    bool connectAudioFakeSinkBin();
    bool reconnectAudioFakeSinkBin();
    void removeAudioFakeSink();
    bool connectVideoFakeSinkBin(GstElement* upstream);
    bool createVideoFakeSinkBin();
    static GstPadProbeReturn removeFakeSinkCb(GstPad* pad, GstPadProbeInfo* info, void* branch);
    static GstPadProbeReturn videoFrameProbeCallback(GstPad* pad, GstPadProbeInfo* info, void* graph);
    void onGetVideoFrame();
    void updateFpsInfo();
    static void stopPreviewThread(void* graph);
    // The element whose source pad carries the composed picture (the mixer), or null.
    virtual GstElement* composingElement() const { return nullptr; }
    // Rests the mixer when nothing takes its picture, or wakes it (see setPreviewShown).
    void updateRest();
    // Wakes a resting mixer before an output is attached.
    void leaveRest();
    void applyPreviewRendering();
    static GstPadProbeReturn restEventProbe(GstPad* pad, GstPadProbeInfo* info, void* data);
    // The preview chain's picture fitted into its window (never larger than the picture) while
    // something is drawn over it; else handed to the sink as it is, which scales it as it draws.
    static GstPadProbeReturn previewCapsProbe(GstPad* pad, GstPadProbeInfo* info, void* data);
    void applyPreviewScale();
    // Follows the drawers and the image overlay: whether anything is drawn over the preview.
    void updatePreviewOverlaid();
    static GstPadProbeReturn onRemovePreview(GstPad* pad, GstPadProbeInfo* info, void* graph);
    static gboolean onGlWindowResize(GstElement* sink, void* context, unsigned width, unsigned height, void* graph);
    static gboolean onVulkanWindowResize(GstElement* sink, void* graph);
    static gboolean onGlMouseMove(GstElement* sink, unsigned x, unsigned y, void* graph);
    void disconnectWindowHandlers();
    void deleteSinkNow(VexaGstSink* sink);
    bool deleteVirtualVideoSink(VexaGstSink* sink);
    void onDeleteVirtualVideoSinkStatus(DELETE_SINK_STATUS status, int sinkId);

    // --- Encoders (VexaGstBaseGraphEncoders.cpp) -------------------------------------------
    struct RecordData;
    VexaGstEncoder* findEncoder(int encoderId, bool take);
    VexaGstEncoder* createEncoder(int encoderId, InputFormat* format, VexaGstSourceInfo* info, int channels,
                                  int sampleRate, bool perfectTime);
    bool connectEncoder(VexaGstEncoder* encoder);
    VexaGstEncoder* connectEncoder(int encoderId, InputFormat* format);
    bool hasVideo(bool passThrough);
    bool hasAudio(bool passThrough);
    MEDIA_CODEC getVideoOutputCodec(int videoEncoder);
    MEDIA_CODEC getAudioOutputCodec(int audioEncoder);
    virtual GstPad* getVideoTeeSrcPad(VIDEO_FORMAT format, bool hdr);
    GstPad* getAudioTeeSrcPad();
    static VIDEO_FORMAT getVideoTeeFormat(GstElement* tee);
    bool createAndConnectVideoTee(VIDEO_FORMAT format);
    bool createVideoConvert(VIDEO_FORMAT from, VIDEO_FORMAT to, QSize size, GstElement** element);
    virtual bool doPerfectTime() { return true; }
    virtual void checkFilmSourceParam(bool&) {}
    // The shared attaching of an encoded output (and its backup) to its encoder. On failure
    // everything the attempt built or requested is undone and the outputs are not listed.
    // `beforeListing` runs once everything is linked; false undoes the attach.
    bool attachToEncoder(VexaGstEncoder* encoder, VexaGstSink* sink, VexaGstSink* backup, bool outputsBuilt = false,
                         const std::function<bool()>& beforeListing = {});
    // Streams (VexaGstBaseGraphStreams.cpp).
    struct StreamData;
    bool addStreamInternal(VexaGstEncoder* encoder, VexaGstStreamSink* sink, VexaGstRecordSink* backup,
                           bool outputsBuilt = false);
    static GstPadProbeReturn addStreamProbeCallback(GstPad* pad, GstPadProbeInfo* info, void* data);
    // The backup recording of a stream output feeding from that encoder, under the next sink
    // id; null without a backup.
    VexaGstRecordSink* newBackupSink(VexaGstRecordParam* backup, int encoderId);
    // No backup, or one that suits the encoder; false with the ERROR line.
    bool checkBackupParam(VexaGstRecordParam* backup, int encoderId);
    // The stream output whose backup recording has that id, or null.
    VexaGstStreamSink* findSinkByBackupSinkId(int backupSinkId);
    // Starts the end of one encoded output (its end of stream, or the cut of a failed one).
    bool stopEncodedSink(VexaGstSink* sink);
    // A stream's backup recording has ended: it goes without a report, then the stream stops.
    void onBackupSinkStopped(VexaGstSink* backup, VexaGstStreamSink* stream);
    void deleteRtspServers();
    bool addRecordInternal(VexaGstEncoder* encoder, VexaGstSink* sink, bool outputBuilt = false);
    // The codecs an output of the encoder receives (0 for a medium the graph does not have).
    bool getOutputCodecs(VexaGstEncoder* encoder, MEDIA_CODEC& videoCodec, MEDIA_CODEC& audioCodec);
    // Builds the output's bin (and the graph's capture branch) before the deferred attach, on
    // the caller's thread; on failure nothing of it stays.
    bool prepareOutput(VexaGstEncoder* encoder, VexaGstSink* sink);
    static GstPadProbeReturn addRecordProbeCallback(GstPad* pad, GstPadProbeInfo* info, void* data);
    // Whether the encoder and its profile can be built on this machine (elements present, bit
    // rate, size and rate the encoder takes); the refusal is logged.
    bool checkEncoderUsable(VexaGstEncoder* encoder);
    void removeVideoTee(int sinkId, bool report);
    static GstPadProbeReturn removeVideoTeeProbeCallback(GstPad* pad, GstPadProbeInfo* info, void* data);
    void onRemoveVideoTee(int sinkId, bool report);
    // The encoded outputs' part of deleteSink.
    bool deleteEncodedSink(VexaGstSink* sink);
    // The WebRTC outputs' part of deleteSink.
    bool deleteWebrtcSink(VexaGstSink* sink);
    // Connects a started WebRTC output's media (VexaGstBaseGraphWebrtc.cpp); on failure
    // everything this start requested or built is given back.
    bool connectWebrtcMedia(class VexaGstWebrtc* sender, const VexaGstWebrtcParam& param);
    int onCreateWebrtcSource(bool async, VexaGstWebrtcParam& param, QString monitorPath, bool monitor);
    // Gives a WebRTC output's encoder pads back and takes its branch out; it leaves its
    // encoder's list (the last output's leaving takes the encoder apart), but stays listed.
    void disconnectWebrtcMedia(class VexaGstWebrtc* sender);
    // Removes an output whose branch cannot end by itself (a recording whose write failed):
    // its pads are cut off, then it goes as if its end of stream had come.
    void removeFailedSink(VexaGstSink* sink);
    // Follows a stopping output until its end of stream comes; one whose queues stopped
    // draining and whose end did not come for a while is cut off like a failed one and
    // reported with DELETE_SINK_FAILED. held: the buffers its queues held at the last look.
    void watchOutputEnd(int sinkId, const QVector<int>& held, int quietMs);
    // The status that ends the removal of that output.
    DELETE_SINK_STATUS takeRemovalStatus(int sinkId);
    static GstBusSyncReply busSyncCb(GstBus* bus, GstMessage* message, void* graph);
    void onOutputWriteFailed(GstMessage* message);
    void deleteEncoders();

    template <typename T>
    static void wipeList(QList<T*>& list)
    {
        for (T* item : list) {
            delete item;
        }
        list.clear();
    }

    // --- Members (the order of the graph's data model) --------------------------------------
    QSize m_outputResolution{1920, 1080};
    bool m_previewEnabled;
    GstElement* m_pipeline = nullptr;
    VexaGstDeviceMonitor* m_deviceMonitor = nullptr;
    VexaThread* m_sourceRemovalThread = nullptr;
    VexaThread* m_filmStartThread = nullptr;
    QMutex m_sourceListLock;
    QMutex m_faceLandmarkLock;
    // Completion semaphore of the blocking (Sync) operations: taken twice by the caller, given
    // back by the completing code on whatever thread it runs.
    VexaGstCompletionLock m_completionLock;
    Medora::Graph::VexaGstVideoMixerParam m_videoMixerParam;
    VexaGstFrameRate m_imageFrameRate{1, 1};
    bool m_mixerOutputInGlMemory = false;
    bool m_mixerOutputInVulkanMemory = false;
    // Held while one source branch is detached from the mixers (given back by the worker).
    VexaGstCompletionLock m_mixerDetachLock;
    // Guards a source's mixer pad between the removal worker, which releases the pad, and the
    // placement calls and probes that set its properties: a released pad of the GL mixer still
    // forwards properties to the input it no longer has.
    std::mutex m_mixerPadLock;
    GstElement* m_audioMixer = nullptr;
    GstElement* m_captureVideoTee = nullptr;
    GstElement* m_videoTee = nullptr;
    GstElement* m_audioTee = nullptr;
    GstElement* m_encoderVideoQueue = nullptr;
    GstElement* m_encoderVideoConvert = nullptr;
    GstElement* m_previewBin = nullptr;
    GstElement* m_videoFakeSinkBin = nullptr;
    bool m_ownsPreviewBin = false;
    bool m_ownsVideoFakeSinkBin = false;
    // A deferred start's picture may be found (on the media's thread) while the run still makes
    // the branches behind it: whichever comes second links them. Under m_deferredLinkLock.
    QMutex m_deferredLinkLock;
    bool m_deferredBranchesMade = false;
    GstRef<GstElement> m_deferredTee; // found before its branches were made
    bool m_hasAudio = false;
    int m_nextSourceId = 0;
    VIDEO_OUTPUT m_videoOutput = VIDEO_OUTPUT_OPENGL;
    AUDIO_INPUT m_audioInput = AUDIO_INPUT_ALSA;
    int m_audioSampleRate = 44100;
    int m_audioChannels = 2;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopping{false};
    std::shared_ptr<DetachGate> m_detachGate = std::make_shared<DetachGate>(); // stopGraph under way: a finishing detach leaves the state alone
    // Open while deferred output attaches (streams, recordings) may run; stopGraph closes it
    // before the streaming threads stop (waiting for an attach under way), so no attach runs
    // into the teardown.
    std::shared_ptr<DetachGate> m_attachGate = std::make_shared<DetachGate>();
    QList<VexaGstSink*> m_sinks;
    int m_nextSinkId = 0;
    QList<VexaGstEncoder*> m_encoders;
    // m_encoders' size, for streaming threads that must not wait for m_outputLock.
    std::atomic<int> m_encoderCount{0};
    int m_nextEncoderId = 0;
    // Outputs counted in m_audioSinkCount, and outputs whose removal is under way
    // (m_outputLock).
    QSet<int> m_audioCountedSinks;
    QSet<int> m_stoppingSinks;
    // Streams whose removal waits for their backup recording to end.
    QSet<int> m_streamsAwaitingBackup;
    // Outputs cut off because their end of stream never came (m_outputLock).
    QSet<int> m_outputsCutOff;
    // RTSP servers in order of creation, and who may reach the ones started next.
    QList<VexaGstRtspServer*> m_rtspServers;
    int m_nextRtspServerId = 0;
    Medora::VexaGstRtspServerAccess m_rtspAccess;
    // Completion semaphore of the changes made to a running chain through a blocking probe.
    VexaGstCompletionLock m_reconnectLock;
    QRecursiveMutex m_outputLock;
    VexaThread* m_runThread = nullptr;
    VexaGstSourceInfo* m_graphVideoSourceInfo = nullptr;
    int m_audioSinkCount = 0;
    VexaGstRenderer* m_renderer = nullptr;
    QSize m_previewResolution{0, 0};
    GstRef<GstPad> m_previewTeePad;
    gulong m_resizeHandlerId = 0;
    gulong m_mouseMoveHandlerId = 0;
    // Frame statistics: written by the frame probe's thread, read by getDisplayFps.
    QElapsedTimer m_frameTimer;
    std::atomic<double> m_displayFps{0.0};
    gulong m_frameProbeId = 0;
    std::atomic<qint64> m_lastFpsElapsed{0};
    std::atomic<qint64> m_lastFpsWallClock{0};
    std::atomic<qint64> m_lastReadFpsElapsed{-1};
    std::atomic<int> m_frameCount{0};
    int m_lastFpsFrameCount = 0;
    GstRef<GstPad> m_framePad;
    GstElement* m_videoFakeSink = nullptr;
    bool m_deferredStart = false;
    GstRef<GstBus> m_bus;
    std::atomic<bool> m_inBusCallback{false};
    std::atomic<bool> m_destroying{false};
    GstElement* m_audioFakeQueue = nullptr;
    GstElement* m_audioFakeSink = nullptr;
    qint64 m_previewLatency = 0;
    GstElement* m_previewSink = nullptr;
    GstElement* m_previewDrawElement = nullptr;
    // The preview's visibility and the mixer's rest (m_restLock): see setPreviewShown.
    mutable QMutex m_restLock;
    bool m_previewShown = true;
    bool m_previewStarted = false;
    bool m_atRest = false;
    GstRef<GstPad> m_restPad;
    gulong m_restProbeId = 0;
    guint32 m_restSeqnum = 0;
    // The preview drawn at its window's size (m_previewScaleLock): the picture's size, the
    // window's, the size the preview chain's caps ask for (empty: the picture's own), and
    // whether anything is drawn over the picture (without, it is not drawn at another size).
    QMutex m_previewScaleLock;
    GstElement* m_previewScaleCaps = nullptr;
    QSize m_previewPictureSize;
    QSize m_previewWindowSize;
    QSize m_previewScaledSize;
    bool m_previewOverlaid = false;
    VexaThread* m_audioReadyThread = nullptr;
    // Default-output watcher and the queue of monitors still to re-link (m_monitorReconnectLock).
    Medora::System::SystemAudioOutputMonitor* m_systemAudioMonitor = nullptr;
    QList<int> m_monitorReconnectQueue;
    QMutex m_monitorReconnectLock;
    int m_monitorReconnectCurrent = -1;
    GstElement* m_audioSilence = nullptr;

    // Drawing over the preview.
    DrawRect* m_drawRect = nullptr;
    Medora::DrawQuad* m_drawQuad = nullptr;
    GstElement* m_imageOverlay = nullptr;
    // Guards the drawer pointers: resize handlers use them from the window sink's thread.
    QMutex m_drawersLock;
    std::atomic<bool> m_showGridSetting{false};
    // Probe-based changes waiting for data or being made.
    QMutex m_elementChangesLock;
    QList<std::shared_ptr<ElementChange>> m_elementChanges;
    // The pending output snapshot (m_snapshotLock), shared with its probe, save and time-out.
    QMutex m_snapshotLock;
    std::atomic<bool> m_snapshotPending{false};
    std::shared_ptr<OutputSnapshot> m_snapshot;

private:
    // The bus watch and the state it shares with its callback; outlives the graph when the
    // main loop still holds the watch.
    VexaGstBusWatchGuard* m_busWatch = nullptr;
};
