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

class MEDIAFORGE_EXPORT VexaGstPipGraph : public VexaGstBaseGraph {
    Q_OBJECT
public:
    VexaGstPipGraph(QSize outputResolution, bool previewEnabled);
    ~VexaGstPipGraph() override;

    void stopGraph() override;
    bool getGraphVideoSourceInfo(VexaGstSourceInfo** info) override;

    bool setVideoMixerBackground(const Medora::VexaGstBackground& background);
    bool getVideoMixerBackgroundSetting(Medora::VexaGstBackground& background);
    // Shows or hides the alignment grid over the mixer output; true.
    bool setShowGrid(bool show);
    GstStructure* createShowGridStructure(bool show);
    bool isBeautyFaceEnabled() const { return true; }

    // Placement of a source in the mixer (position, size, opacity, z-order; rotation, mirroring
    // and crop are built into the branch when it is attached).
    bool setOverlayInfo(int sourceId, const VexaGstOverlayParam& param);
    VexaGstOverlayParam getOverlayInfo(int sourceId);
    VexaGstMarqueeParam getMarqueeParam(int sourceId);
    bool setMarqueeParam(int sourceId, const VexaGstMarqueeParam& param);

    // The "method" value of the transformation element for a rotation and a mirroring.
    static int getTransformationValue(int rotate, int flip);

protected:
    bool getCaptureElement(GstElement* pipeline, GstElement** video, GstElement** audio) override;
    bool getVideoCaptureElement(GstElement* pipeline, GstElement** video);
    void removeSourceData() override;
    bool addDynamicSource(int sourceId, bool async) override;
    bool removeDynamicSource(int sourceId, RemoveSourceCallback callback, void* userData) override;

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
    void updateOverlayParam(Source* source, bool force);
    void updateVideoMixerProperty(Source* source);
    static GstPadProbeReturn gridShaderReadyCb(GstPad* pad, GstPadProbeInfo* info, void* graph);
    static GstPadProbeReturn updateMixerProbeCb(GstPad* pad, GstPadProbeInfo* info, void* data);

    GstElement* m_blackSource = nullptr;
    GstElement* m_videoMixer = nullptr;
    GstElement* m_gridShader = nullptr;
    bool m_resizing = false;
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
    bool m_animationEnabled = false;
    GstElement* m_animationElement = nullptr;
};
