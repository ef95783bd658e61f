// A source whose output splits into a video and an audio branch (films, network streams,
// WebRTC receivers): the graph links each branch's last element to its mixer, and each media
// may hang off a tee of its own with a fake-sink branch while nothing consumes it.
#pragma once

#include "Source.h"

class MEDIAFORGE_EXPORT MultipleOutputSource : public Source {
public:
    MultipleOutputSource(int id, SOURCE_TYPE type, bool multipleOutput, bool decode);
    ~MultipleOutputSource() override;

    bool removeGraph(GstElement* pipeline) override;
    bool syncSourceWithGraph() override;
    bool addSourceSink() override;
    bool removeSourceSink() override;
    virtual GstElement* getConvertAudioBin() { return m_convertAudioBin; }
    virtual bool removeFakeSinkBinByType(VEXA_MEDIA_TYPE type);

    // Record the last element of a branch and hold a reference of its "src" pad.
    void setVideoSourceLastElement(GstElement* element);
    void setAudioSourceLastElement(GstElement* element) override;
    GstElement* getVideoSourceLastElement() const { return m_videoLastElement; }
    GstPad* getVideoSourceLastSrcPad() const { return m_videoLastSrcPad; }
    GstPad* getAudioSourceLastSrcPad() const { return m_audioLastSrcPad; }
    GstElement* getVideoSourceTeeElement() const { return m_videoTee; }
    GstElement* getAudioSourceTeeElement() const { return m_audioTee; }
    void setConvertAudioBin(GstElement* bin) { m_convertAudioBin = bin; }

    // Hangs a tee with a fake-sink branch on the pad; with the decode flag also a decode
    // queue whose "src" pad is handed out.
    bool connectToSourceTee(GstElement* pipeline, VEXA_MEDIA_TYPE type, GstPad* pad, GstPad** decodePad);

protected:
    GstElement* m_videoLastElement = nullptr;
    GstPad* m_videoLastSrcPad = nullptr;
    GstPad* m_audioLastSrcPad = nullptr;
    GstElement* m_videoTee = nullptr;
    GstElement* m_videoDecodeQueue = nullptr;
    GstElement* m_audioTee = nullptr;
    GstElement* m_audioDecodeQueue = nullptr;
    GstElement* m_videoFakeQueue = nullptr;
    GstElement* m_videoFakeSink = nullptr;
    GstElement* m_audioFakeQueue = nullptr;
    GstElement* m_audioFakeSink = nullptr;
    GstElement* m_convertAudioBin = nullptr;

private:
    bool removeFakeBranch(GstElement** queue, GstElement** sink);
};
