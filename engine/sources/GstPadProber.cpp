/*
 * Watches one pad through at most one probe at a time. Both constructors leave the object owning a
 * reference to the pad, or none if the pad was not found, in which case start refuses. The
 * time-stamp logger is built on start: it passes the object itself as the callback's data, and
 * each buffer then compares its times with those the previous buffer left in the shared record.
 * The object must therefore outlive the probe, which the destructor ensures by stopping first.
 */
#include "GstPadProber.h"

#include <QDateTime>
#include <QDebug>

#include "VexaGstLog.h"

namespace {
const char* kTag = "GstPadProber";
}

GstPadProber::GstPadProber(GstElement* element, const char* padName)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    m_pad = element && padName ? gst_element_get_static_pad(element, padName) : nullptr;
    if (!m_pad) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get %s pad of %s", padName ? padName : "(null)",
                 element ? GST_ELEMENT_NAME(element) : "(null)");
    }
}

GstPadProber::GstPadProber(GstPad* pad)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    // Takes a reference of its own, as the lookup by name does, so the destructor can unref in
    // both cases.
    m_pad = pad ? GST_PAD(gst_object_ref(pad)) : nullptr;
}

GstPadProber::~GstPadProber()
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    // Must come before the unref, because removing the probe needs the pad.
    stop();
    if (m_pad) {
        gst_object_unref(m_pad);
        m_pad = nullptr;
    }
}

bool GstPadProber::start(GstPadProbeType type, GstPadProbeCallback callback, gpointer userData,
                         GDestroyNotify destroy)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    if (!m_pad) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "null pad");
        return false;
    }
    // A non-zero id means a probe is installed; a second one would overwrite the id, and stop
    // could no longer remove the first.
    if (m_probeId != 0) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "it is probing");
        return false;
    }
    m_probeId = gst_pad_add_probe(m_pad, type, callback, userData, destroy);
    if (m_probeId == 0) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to probe the pad");
        return false;
    }
    return true;
}

void GstPadProber::stop()
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    if (m_probeId != 0 && m_pad) {
        gst_pad_remove_probe(m_pad, m_probeId);
        m_probeId = 0;
    }
}

bool GstPadProber::startProbingPts(QString headText, QString tailText)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    // Stored before start, since a buffer may reach the callback as soon as the probe is added.
    m_ptsData.headText = std::move(headText);
    m_ptsData.tailText = std::move(tailText);
    return start(GST_PAD_PROBE_TYPE_BUFFER, &GstPadProber::probePtsCallback, this, nullptr);
}

QString GstPadProber::ptsLine(const ProbePtsData& data, quint64 nowPts, quint64 lastPts, qint64 nowSystem,
                              qint64 lastSystem)
{
    // Nanoseconds become seconds before the subtraction, so a PTS that steps back gives a negative
    // difference instead of an unsigned wrap: 2000000000 after 2040000000 prints -0.040000.
    const double nowPtsS = static_cast<double>(nowPts) / 1000000000.0;
    const double lastPtsS = static_cast<double>(lastPts) / 1000000000.0;
    const double nowSysS = static_cast<double>(nowSystem) / 1000.0;
    const double lastSysS = static_cast<double>(lastSystem) / 1000.0;
    QString line = QStringLiteral("nowPts: %1, lastPts: %2, diffPts: %3, nowSys: %4, lastSys: %5, diffSys: %6")
                       .arg(nowPtsS, 0, 'f', 6)
                       .arg(lastPtsS, 0, 'f', 6)
                       .arg(nowPtsS - lastPtsS, 0, 'f', 6)
                       .arg(nowSysS, 0, 'f', 3)
                       .arg(lastSysS, 0, 'f', 3)
                       .arg(nowSysS - lastSysS, 0, 'f', 3);
    if (!data.headText.isEmpty()) {
        line = data.headText + QStringLiteral(", ") + line;
    }
    if (!data.tailText.isEmpty()) {
        line = line + QStringLiteral(", ") + data.tailText;
    }
    return line;
}

// One call per buffer, on the pad's streaming thread; one pad delivers from one thread at a
// time, so the time-stamp record needs no lock.
GstPadProbeReturn GstPadProber::probePtsCallback(GstPad*, GstPadProbeInfo* info, gpointer userData)
{
    auto* self = static_cast<GstPadProber*>(userData);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    const quint64 nowPts = buffer ? GST_BUFFER_PTS(buffer) : 0;
    const qint64 nowSystem = QDateTime::currentMSecsSinceEpoch();
    // The old values are read before being overwritten below; otherwise both differences would be
    // 0.
    const quint64 lastPts = self->m_ptsData.lastPts;
    const qint64 lastSystem = self->m_ptsData.lastSystemTime;
    self->m_ptsData.lastPts = nowPts;
    self->m_ptsData.lastSystemTime = nowSystem;
    qDebug().noquote() << ptsLine(self->m_ptsData, nowPts, lastPts, nowSystem, lastSystem).toUtf8().constData();
    return GST_PAD_PROBE_PASS;
}
