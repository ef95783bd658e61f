// The graphs of one source, exported for other programs of the engine (the application builds
// the picture-in-picture graph): the first camera goes straight to the outputs, without a video
// mixer. The single graph (kind 0) takes the sound of its one audio source as it is; the simple
// graph (kind 1) derives from it and lets audio sources come and go through the audio mixer.
//
//   camera -> [decode] -> face landmarks -> [beauty bin] -> (HDR: tee -> GPU HDR-to-SDR chain)
//          -> video tee                (preview off: the camera's decode output is the video element)
//   film or network stream -> appsrc -> tee -> preview bin / video fake sink bin
//          (made before the run, linked when the picture is found; the graph starts then)
#pragma once

#include "VexaGstBaseGraph.h"

class MultipleOutputSource;
class VideoCaptureSource;

class MEDIAFORGE_EXPORT VexaGstSingleGraph : public VexaGstBaseGraph {
    Q_OBJECT
public:
    VexaGstSingleGraph();
    VexaGstSingleGraph(GRAPH_TYPE type, bool previewEnabled);
    ~VexaGstSingleGraph() override;

    bool getGraphVideoSourceInfo(VexaGstSourceInfo** info) override;
    void stopGraph() override;
    // The first camera or film of the graph decides: a film, true; a camera, false for the
    // products whose clocks run their own time.
    bool doPerfectTime();
    // With hdr, a new pad of the tee in front of the HDR-to-SDR chain (null without one).
    GstPad* getVideoTeeSrcPad(VIDEO_FORMAT format, bool hdr);
    // A film of a single graph always plays at once (the flag is forced on, with a WARNING).
    void checkFilmSourceParam(bool& autoPlay);
    bool isBeautyFaceEnabled() const override { return true; }
    // Whether the camera (-1: the first one) needs the GPU beauty stage.
    bool needBeautyface(int sourceId) override;
    void reconnectBeautyface(Source* source) override;
    void reconnectRemoveBackground(Source* source) override;
    void reconnectAnimation() override;
    // The hardware-model background removal stage of a camera (nothing in this graph).
    virtual void reconnectRtxBackgroundRemovalBin(Source* source);

protected:
    bool getCaptureElement(GstElement* pipeline, GstElement** video, GstElement** audio) override;
    virtual bool getAudioCaptureElement(GstElement* pipeline, GstElement** audio);
    void updateSourceInfo() override;
    bool addDynamicSource(int sourceId, bool async) override;
    bool removeDynamicSource(int sourceId, RemoveSourceCallback callback, void* userData) override;

    bool createHdrSourceGraph(GstElement* previous, GstElement** video);
    bool createPreviewSourceGraph(GstElement* previous, const VexaGstSourceInfo& info, GstElement** video);
    bool connectHdrToSdrGraph(GstElement* tee, GstElement** last);
    bool setHdrToSdrShader(GstElement* shader);
    VexaGstSourceInfo* getSourceInfo();
    // The camera's face landmark stage behind its decode output; the new last element.
    bool connectFaceLandmark(Source* source, GstElement* previous, GstElement** last, bool forBody);
    // The GPU beauty stage: upload, colour conversion, face effect element, colour conversion,
    // download and a caps filter (the caps given, or any raw video); the face effect element is
    // handed out and reports its effects through completeEffect.
    bool createPreprocessorBin(GstElement** bin, GstElement** beauty, GstCaps* caps);
    bool connectBeautyface(VideoCaptureSource* camera, GstElement* previous, GstElement** last);
    // Takes the camera's beauty stage out, or puts one in behind its face landmark element.
    void reconnectPreprocessorBin(Source* source);
    // The record of a beauty stage change: replaceBeautyfaceCb frees it and gives back
    // m_reconnectLock.
    struct BeautyChange {
        VexaGstSingleGraph* graph;
        Source* source;
    };
    static void replaceBeautyfaceCb(bool ok, void* record);
    // A film or network stream: its decoding starts, its picture and sound are linked when found.
    bool startMediaSource(Source* source);
    static bool mediaFoundCb(VEXA_MEDIA_TYPE type, GstPad* pad, void* graph, GstPad** outPad,
                             MultipleOutputSource* source);
    bool onFilmMediaFound(VEXA_MEDIA_TYPE type, GstPad* pad, GstPad** outPad, MultipleOutputSource* source);

    GstElement* m_hdrTee = nullptr;
};

class MEDIAFORGE_EXPORT VexaGstSimpleGraph : public VexaGstSingleGraph {
    Q_OBJECT
public:
    explicit VexaGstSimpleGraph(bool previewEnabled);
    VexaGstSimpleGraph(GRAPH_TYPE type, bool previewEnabled);
    ~VexaGstSimpleGraph() override;

protected:
    bool getAudioCaptureElement(GstElement* pipeline, GstElement** audio) override;
    bool addDynamicSource(int sourceId, bool async) override;
    bool removeDynamicSource(int sourceId, RemoveSourceCallback callback, void* userData) override;
    bool connectSourceToMixer(Source* source);
};
