// One bin that turns raw audio of one format, rate and channel count into another. An input
// of more than two channels is split into its channels, mixed to one mono signal and then
// converted to the output layout (the channel merge):
//
//   deinterleave -+-> queue -+-> audiomixer -> capsfilter (mono) -> audioconvert
//                 +-> queue -+                   -> (audioresample) -> capsfilter (output)
//
// connectAudioConvertStatus reports the finished bin: at once without the merge, from the
// splitter's streaming thread (after its last pad) with it.
#pragma once

#include <QObject>
#include <gst/gst.h>

#include "VexaGstCommon.h"
#include "mediaforge_export.h"

class MEDIAFORGE_EXPORT AudioConvert : public QObject {
    Q_OBJECT
public:
    struct AudioInfo {
        AudioInfo(AUDIO_FORMAT f, int r, int c) : format(f), sampleRate(r), channels(c) {}
        AUDIO_FORMAT format;
        int sampleRate;
        int channels;
    };

    AudioConvert(AUDIO_FORMAT inFormat, int inRate, int inChannels, AUDIO_FORMAT outFormat, int outRate,
                 int outChannels);
    ~AudioConvert() override;

    // Builds the bin, puts it into the pipeline behind the upstream element and hands it back.
    bool connectToAudioConvert(GstElement* pipeline, GstElement* upstream, GstElement** out);
    // Takes the bin out of whatever bin holds it; always true.
    bool removeGraph();

    bool hasFormatStep() const { return m_formatStep; }
    bool hasRateStep() const { return m_rateStep; }
    bool hasMerge() const { return m_merge; }
    GstElement* getBin() const { return m_bin; }

Q_SIGNALS:
    void connectAudioConvertStatus(bool ok);

private:
    bool constructBin();
    bool addChannelMerge(GstElement** first, GstElement** last);
    bool linkToElement(const char* factory, GstElement** last);
    bool setCaps(const AudioInfo& info, GstElement* capsfilter);
    void disconnectSplitter();
    static void channelMergePadAdded(GstElement* splitter, GstPad* pad, void* self);
    static void channelMergeNoMorePad(GstElement* splitter, void* self);

    AudioInfo m_input;
    AudioInfo m_output;
    GstElement* m_bin = nullptr;
    bool m_formatStep;
    bool m_rateStep;
    bool m_merge;
    gulong m_padAddedHandler = 0;
    gulong m_noMorePadsHandler = 0;
    GstElement* m_splitter = nullptr;
    GstElement* m_mixer = nullptr;
};
