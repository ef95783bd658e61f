// Owns one probe on one pad: installs a caller's probe callback once and removes it again when
// stopped or destroyed. Its built-in mode prints, for every buffer on the pad, the buffer's
// presentation time beside the wall-clock time, to compare a stream's pace with the clock.
#pragma once

#include <QString>
#include <gst/gst.h>

#include "mediaforge_export.h"

class MEDIAFORGE_EXPORT GstPadProber {
public:
    struct ProbePtsData {
        qint64 lastSystemTime = 0; // milliseconds since the epoch; 0 before the first buffer
        quint64 lastPts = 0;       // nanoseconds; 0 before the first buffer
        QString headText;
        QString tailText;
    };

    GstPadProber(GstElement* element, const char* padName);
    explicit GstPadProber(GstPad* pad);
    ~GstPadProber();
    GstPadProber(const GstPadProber&) = delete;
    GstPadProber& operator=(const GstPadProber&) = delete;

    bool start(GstPadProbeType type, GstPadProbeCallback callback, gpointer userData, GDestroyNotify destroy);
    void stop();
    bool startProbingPts(QString headText, QString tailText);

    // The line the built-in mode prints for a buffer at nowPts (ns) seen at nowSystem (ms),
    // given the previous buffer's values.
    static QString ptsLine(const ProbePtsData& data, quint64 nowPts, quint64 lastPts, qint64 nowSystem,
                           qint64 lastSystem);

private:
    static GstPadProbeReturn probePtsCallback(GstPad* pad, GstPadProbeInfo* info, gpointer userData);

    gulong m_probeId = 0;
    GstPad* m_pad = nullptr;
    ProbePtsData m_ptsData;
};
