/*
 * Adds to a source what a capture device needs: its two paths, a caps filter that is started and
 * removed with the graph, and the dropping of the first buffers. dropData() installs a pad probe
 * that runs on the streaming thread and takes itself off when done; removeDropProbe() ends it
 * early. Both sides hand over the pad reference and probe id under m_sourceMutex, so only one of
 * them removes the probe.
 */
#include "CaptureSource.h"

#include "GraphHelper.h"
#include "GstRef.h"
#include "VexaGstLog.h"

namespace {
const char* kTag = "CaptureSource";
}

CaptureSource::CaptureSource(int id, SOURCE_TYPE type, bool multipleOutput, bool decode)
    : Source(id, type, multipleOutput, decode)
{
}

// The probe holds a bare pointer to this object, so it has to be off the pad first.
CaptureSource::~CaptureSource()
{
    removeDropProbe();
}

void CaptureSource::setDevicePath(QString path)
{
    m_devicePath = path;
}

QString CaptureSource::getDevicePathInDeviceMonitor()
{
    return m_virtualDevicePath;
}

bool CaptureSource::dropData(GstElement* element, const quint64& threshold, int count)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    removeDropProbe();
    // Set before the probe is installed, because dropProbe() reads both without the lock.
    m_dropThreshold = threshold;
    m_dropCount = count;
    auto held = GstRef<GstPad>::adopt(element ? gst_element_get_static_pad(element, "src") : nullptr);
    if (!held) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get src pad");
        m_dropThreshold = ~0ULL;
        return false;
    }
    GstPad* pad = held.get(); // the element's own pad: valid while the element is
    {
        QMutexLocker locker(&m_sourceMutex);
        m_dropProbePad = std::move(held);
    }
    // The probe may fire (and end itself) before its id is stored.
    const gulong id = gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, dropProbe, this, nullptr);
    QMutexLocker locker(&m_sourceMutex);
    if (id == 0) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to probe pad");
        m_dropThreshold = ~0ULL;
        m_dropProbePad.reset();
        return false;
    }
    // If the probe has already ended itself, it has taken the pad reference, and storing its id
    // now would leave a stale one behind.
    if (m_dropProbePad.get() == pad) {
        m_dropProbeId = id;
    }
    return true;
}

// With a count of 2, the first two buffers at or past the threshold are dropped as well and the
// third passes. A buffer without a timestamp has the largest possible value, so it is never below
// the threshold and goes straight to the count.
GstPadProbeReturn CaptureSource::dropProbe(GstPad* pad, GstPadProbeInfo* info, void* data)
{
    auto* self = static_cast<CaptureSource*>(data);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    const GstClockTime pts = buffer ? GST_BUFFER_PTS(buffer) : GST_CLOCK_TIME_NONE;
    if (pts < self->m_dropThreshold) {
        return GST_PAD_PROBE_DROP;
    }
    const int before = self->m_dropCount--;
    if (before >= 1) {
        return GST_PAD_PROBE_DROP;
    }
    // The probe ends itself; the pad reference goes with it.
    GstRef<GstPad> held;
    {
        QMutexLocker locker(&self->m_sourceMutex);
        self->m_dropProbeId = 0;
        held = std::move(self->m_dropProbePad);
    }
    gst_pad_remove_probe(pad, GST_PAD_PROBE_INFO_ID(info));
    return GST_PAD_PROBE_OK;
}

void CaptureSource::removeDropProbe()
{
    GstRef<GstPad> pad;
    gulong id = 0;
    {
        QMutexLocker locker(&m_sourceMutex);
        pad = std::move(m_dropProbePad);
        id = m_dropProbeId;
        m_dropProbeId = 0;
    }
    if (pad && id != 0) {
        gst_pad_remove_probe(pad.get(), id);
    }
}

bool CaptureSource::removeGraph(GstElement* pipeline)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    removeDropProbe();
    Source::removeGraph(pipeline);
    // The base class does not know this filter, so it is removed here, from the stored pipeline if
    // none is given.
    GraphHelper::removeElement(pipeline ? pipeline : m_pipeline, &m_captureCapsFilter);
    m_eos = false;
    return true;
}

bool CaptureSource::syncSourceWithGraph()
{
    if (!Source::syncSourceWithGraph()) {
        return false;
    }
    if (m_captureCapsFilter && !gst_element_sync_state_with_parent(m_captureCapsFilter)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to sync state with parent");
        return false;
    }
    return true;
}
