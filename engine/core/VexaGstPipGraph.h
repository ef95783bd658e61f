// The picture-in-picture graph: every visual source of the scene composed in one video mixer,
// whose output feeds the graph's video tee (preview, virtual camera, encoders). The only graph
// the application builds.
#pragma once

#include <QHash>
#include <QMutex>
#include <QSize>
#include <atomic>

#include "VexaGstBaseGraph.h"

class MultipleOutputSource;
class VideoCaptureSource;

class MEDIAFORGE_EXPORT VexaGstPipGraph : public VexaGstBaseGraph {
    Q_OBJECT
public:
    VexaGstPipGraph(QSize outputResolution, bool previewEnabled);
    ~VexaGstPipGraph() override;

    void stopGraph() override;
    bool getGraphVideoSourceInfo(VexaGstSourceInfo** info) override;

    bool setVideoMixerBackground(const Medora::VexaGstBackground& background) override;
    bool getVideoMixerBackgroundSetting(Medora::VexaGstBackground& background) override;
    // Shows or hides the alignment grid over the mixer output; true.
    bool setShowGrid(bool show) override;
    GstStructure* createShowGridStructure(bool show);
    bool isBeautyFaceEnabled() const override { return true; }

    // Placement of a source in the mixer: position, size, opacity and z-order on its mixer pad;
    // rotation, mirroring and crop in its branch, whose preprocessor is exchanged while the
    // graph runs when one comes or goes. A scrolling text changing size is rebuilt. A placement
    // that cannot be shown (negative size, crop past the picture, z-order out of range) is
    // refused and the old one kept.
    bool setOverlayInfo(int sourceId, const VexaGstOverlayParam& param) override;
    VexaGstOverlayParam getOverlayInfo(int sourceId) override;
    VexaGstMarqueeParam getMarqueeParam(int sourceId);
    bool setMarqueeParam(int sourceId, const VexaGstMarqueeParam& param);
    // The caption of a painted-text source (createTextSource*): a default parameter, or false,
    // for an id that is no such source.
    VexaGstTextParam getTextParam(int sourceId);
    bool setTextParam(int sourceId, const VexaGstTextParam& param);
    // Whether the camera was made with its digital pan-tilt-zoom stage; false for other ids.
    bool isVideoSourceTransformationEnabled(int sourceId, bool& enabled);
    // The rotation keystone values on the source's mixer pad (mixers that have them); the
    // values themselves are kept by the source.
    bool updateKeystoneCorrection(int sourceId, float horizontal, float vertical) override;
    bool getKeystoneCorrectionSetting(int sourceId, float& horizontal, float& vertical) override;
    void applyKeystoneCorrection(Source* source, float horizontal, float vertical);
    // Digital pan, tilt and zoom of cameras made with transformation enabled: the region shown
    // and the background around it (VexaGstPipGraphFeatures.cpp). False for other ids.
    bool setVideoSourceTransformationParam(int sourceId, const Medora::VexaGstTransformationParam& param);
    bool getVideoSourceTransformationParam(int sourceId, Medora::VexaGstTransformationParam& param);
    bool setVideoSourceBackground(int sourceId, const Medora::VexaGstBackground& background);
    bool getVideoSourceBackground(int sourceId, Medora::VexaGstBackground& background);
    // The highest z-order a mixer pad takes.
    static constexpr int kMaxZOrder = 10000;

protected:
    GstElement* composingElement() const override { return m_videoMixer; }
    bool getCaptureElement(GstElement* pipeline, GstElement** video, GstElement** audio) override;
    bool getVideoCaptureElement(GstElement* pipeline, GstElement** video);
    void removeSourceData() override;
    bool addDynamicSource(int sourceId, bool async) override;

    // --- Tracks of media sources (VexaGstPipGraphTracks.cpp) ------------------------------
public:
    bool onAddTrack(VEXA_MEDIA_TYPE type, GstElement* element, Medora::Source2::MediaSource* source,
                    int index) override;
    bool onDisconnectMixer(int sourceId, VEXA_MEDIA_TYPE type, GstPad* pad) override;
    bool isMixerConnected(int sourceId) override;
    using VexaGstBaseGraph::removeTrack;
    bool removeTrack(VEXA_MEDIA_TYPE type, Medora::Source2::MediaSource* source, int index) override;
    // How long a track's link may stay busy before it is taken out regardless.
    static constexpr int kTrackUnlinkWaitMs = 3000;

protected:
    struct TrackRemoval;
    static int onRemoveTrack(void* removal);
    // Detach of a whole SRT listener: every track leaves its mixer, then the source's elements;
    // the callback is called once, at the end.
    void disconnectServerSource(Source* source, RemoveSourceCallback callback, void* userData);
    static int onRemoveServerSource(void* job);
    // A film or network stream joins: its decode pipeline starts, its streams reach the mixers
    // through onMediaFound; the ready report finishes the attach.
    bool addUriMediaSource(Source* source, bool async);
    // Detach of a film or network stream: decoding stops, the branch leaves both mixers, then
    // the source's elements; the callback is called once.
    void disconnectUriMediaSource(Source* source, RemoveSourceCallback callback, void* userData);
    static int onRemoveUriMediaSource(void* job);
    // Unlinks the mixer pad from the track feeding it once that pad is idle (bounded wait).
    static void unlinkTrackPad(GstPad* mixerPad);
    VexaThread* m_trackRemovalThread = nullptr;

    bool removeDynamicSource(int sourceId, RemoveSourceCallback callback, void* userData) override;

    // --- Picture stages of camera branches (VexaGstPipGraphFeatures.cpp) -------------------
    // The camera's stages behind its upload bin, as the branch is built: background removal,
    // the face effect element, the transformation stage; `current` moves to the last one.
    bool connectCameraStages(VideoCaptureSource* camera, GstElement*& current);
    void reconnectBeautyface(Source* source) override;
    void reconnectRemoveBackground(Source* source) override;
    void reconnectKeystoneCorrection(Source* source, Medora::VexaGstKeystoneCorrectionBaseParam* param) override;
    void reconnectAnimation() override;
    static void replaceBeautyfaceCb(bool ok, void* record);
    static void replaceRemoveBackgroundCb(bool ok, void* record);
    static void replaceKeystoneCb(bool ok, void* record);
    static void reconnectAnimationCb(bool ok, void* record);
    // The element a new stage of the camera goes behind (the last one that exists).
    GstElement* stageAnchor(Source* source, bool afterFaceElement, bool afterTransformation);

    void setBackground(const Medora::VexaGstBackground& background);
    // The branch of one source: its own elements, then the chain into a new mixer pad.
    bool connectSourceToMixer(Source* source);
    bool connectSourceToVideoMixer(Source* source, GstElement* output);
    bool connectPadToVideoMixer(GstPad* pad, GstPad** mixerPad);
    // A decoding source (film, network stream, WebRTC receiver) found a stream on the pad:
    // its branch joins the mixer. False, with addSourceStatus(1, id), when it cannot.
    bool onMediaFound(VEXA_MEDIA_TYPE type, GstPad* pad, GstPad** mixerPad, MultipleOutputSource* source);
    static bool mediaFoundCb(VEXA_MEDIA_TYPE type, GstPad* pad, void* graph, GstPad** mixerPad,
                             MultipleOutputSource* source);
    // Whether the source's branch keeps its orientation stage while the picture is upright (a
    // camera, not on Vulkan): a turn then only changes the stage's setting.
    bool keepsOrientationStage(Source* source);
    bool createVideoPreprocessorBin2(Source* source, GstElement** bin);
    static bool createVideoCropParameters(GString** shader, GstStructure** uniforms, VexaGstSourceInfo info,
                                          VexaGstCropParam crop);
    void disconnectSourceToMixer(GstElement* pipeline, Source* source, RemoveSourceCallback callback, void* userData);
    // A camera whose device the monitor still lists and reports busy, and whose stream has not
    // ended: its detach drains the branch with an end of stream.
    bool isCameraStreaming(Source* source);
    // Brings a linked branch to the pipeline's state, downstream elements first.
    void startBranch(Source* source);
    // Takes a branch that failed part-way out again: the source's own elements and the mixer pad.
    void undoSourceBranch(Source* source);
    static GstPadProbeReturn waitDataCb(GstPad* pad, GstPadProbeInfo* info, void* wait);
    static gboolean waitTimeoutCb(void* wait);

    // Placement on the mixer pad.
    bool setOverlayInfoDirectly(Source* source, const VexaGstOverlayParam& param, bool force);
    bool needToRebuild(Source* source, const VexaGstOverlayParam& param);
    bool needToReconnectVideoPreprocessor(Source* source, const VexaGstOverlayParam& param);
    // Exchanges the source's rotation and crop stage for one built from its stored placement;
    // waits for the exchange (bounded) and answers whether it was made.
    bool reconnectVideoPreprocessor(Source* source);
    static void replaceVideoPreprocessorCb(bool ok, void* record);
    // The rebuild cycle of a source whose branch must be built again for a new size.
    static void reconnectSourceCb(REMOVE_SOURCE_STATUS status, int sourceId, void* graph);
    void onResizeSource(REMOVE_SOURCE_STATUS status, int sourceId);
    bool prepareNextSourceResizing(Source* source);
    bool startResizing(Source* source);
    void updateOverlayParam(Source* source, bool force);
    void updateVideoMixerProperty(Source* source);
    // Gives the mixer pad the placement of the source's new orientation to take with the first
    // picture drawn with it (alpha and z-order at once); false where the mixer cannot wait for
    // it (Vulkan, no pad, a text).
    bool stageVideoMixerProperty(Source* source);
    static GstPadProbeReturn gridShaderReadyCb(GstPad* pad, GstPadProbeInfo* info, void* graph);
    // Keeps the mixer's output with its inputs: a picture that leaves the mixer more than
    // kMixerLagLimitMs behind the pipeline's running time (beyond its latency and beyond how late
    // the inputs' pictures arrive) asks the mixer (a quality-of-service report, as a synchronised
    // sink would send) to skip the pictures it is behind by. So a change of a source (a turn, a
    // new place) shows with the first picture that comes after it, also where the mixer composes
    // fewer pictures than the frame rate asks; and a branch whose pictures come late (a busy
    // machine) is not skipped past: its pictures would be too old for the mixer and the last one
    // would stand still.
    static GstPadProbeReturn mixerLagProbeCb(GstPad* pad, GstPadProbeInfo* info, void* graph);
    static constexpr qint64 kMixerLagLimitMs = 100;
    // How late the inputs' pictures come is followed over the last second or two, and counted up
    // to this bound (a branch late beyond it is skipped past all the same).
    static constexpr qint64 kMixerInputLatenessLimitMs = 1000;
    static GstPadProbeReturn mixerInputProbeCb(GstPad* pad, GstPadProbeInfo* info, void* graph);
    // The largest lateness (ns) of the inputs' pictures in the last two whole seconds of running time.
    qint64 inputLateness(GstClockTime running);
    // The catch-up requests are logged together, at most once in this many milliseconds.
    static constexpr qint64 kMixerLagLogIntervalMs = 10000;
    // Running time (ns) of the last catch-up request; -1 before the first.
    std::atomic<qint64> m_lastCatchUpRequest{-1};
    // Running time (ns) of the last logged catch-up; -1 before the first. Requests since then.
    std::atomic<qint64> m_lastCatchUpLog{-1};
    std::atomic<int> m_catchUpsUnlogged{0};
    // The inputs' lateness (ns): the largest of the second m_inputLateSecond (running time in
    // whole seconds) and of the second before it.
    std::mutex m_inputLateLock;
    qint64 m_inputLateSecond = -1;
    qint64 m_inputLateNow = 0;
    qint64 m_inputLateBefore = 0;
    static GstPadProbeReturn updateMixerProbeCb(GstPad* pad, GstPadProbeInfo* info, void* data);

    GstElement* m_blackSource = nullptr;
    GstElement* m_videoMixer = nullptr;
    GstElement* m_gridShader = nullptr;
    bool m_resizing = false;
    // The source whose branch the rebuild cycle is rebuilding (-1: none).
    int m_resizingSourceId = -1;
    QHash<int, VexaGstOverlayParam> m_pendingOverlayParams;
    GstElement* m_mixerCapsFilter = nullptr;
    // Mixer pads of SRT listener sources (one reference each), guarded with m_mixerPads.
    QHash<int, GstPad*> m_serverSourceMixerPads;
    Medora::VexaGstBackground m_mixerBackground;
    std::atomic<bool> m_showGrid{false};
    std::atomic<bool> m_gridShaderReady{false};
    int m_hGridNumber = 6;
    int m_vGridNumber = 4;
    double m_gridLineWidth = 0.002;
    QColor m_gridColor = Qt::white;

private Q_SLOTS:
    // A window or screen capture source reports a new captured size: its branch is built again.
    void onWindowOrScreenSizeChanged(Source* source);
};
