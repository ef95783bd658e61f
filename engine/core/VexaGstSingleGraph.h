// The graphs of one source, exported for other programs of the engine (the application builds
// the picture-in-picture graph): the first camera goes straight to the outputs, without a video
// mixer. The single graph (kind 0) takes the sound of its one audio source as it is; the simple
// graph (kind 1) derives from it and lets audio sources come and go through the audio mixer.
//
//   camera -> [decode] -> face landmarks -> (HDR: tee -> GPU HDR-to-SDR chain) -> video tee
//   (preview off: the camera's decode output is the video element)
#pragma once

#include "VexaGstBaseGraph.h"

class MultipleOutputSource;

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
