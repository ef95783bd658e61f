// Keystone correction of a source: the perspective shader's uniforms, and the document corner
// detection on one live frame.
//
//   caller: probe on the decode output "src" pad -> wait (bounded) <- probe: next buffer ->
//           BGR conversion -> QuadPointsDetector -> result handed back
#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>
#include <QElapsedTimer>
#include <gst/video/video.h>
#include <memory>

#include "GraphHelper.h"
#include "PerspectiveTransform.h"
#include "QuadPointsDetector.h"
#include "Source.h"
#include "VexaGstKeystoneCorrectionParam.h"
#include "VexaGstLog.h"

namespace {
const char* kTag = "Source";

// One detection, shared by the caller and its probe (either may be the last to let go).
struct QuadDetection {
    // Guards the fields below, which the streaming thread and the waiting caller both touch.
    QMutex mutex;
    QWaitCondition done;
    // Set by the probe once its result is in, or by the caller when it stops waiting; either way
    // no later probe call starts a detection.
    bool finished = false;
    bool found = false;
    Medora::VexaGstQuad quad;
};

// Runs on the thread that pushes the buffer and examines one buffer at most, since both exits
// return GST_PAD_PROBE_REMOVE.
GstPadProbeReturn quadProbe(GstPad* pad, GstPadProbeInfo* info, void* data)
{
    // A share of its own keeps the state alive to the end of this call, even if the caller has
    // returned by then.
    auto detection = *static_cast<std::shared_ptr<QuadDetection>*>(data);
    {
        // The lock is held only for this check, not during the conversion and detection, so a
        // caller whose time runs out can take the mutex and leave.
        QMutexLocker locker(&detection->mutex);
        if (detection->finished) {
            return GST_PAD_PROBE_REMOVE;
        }
    }
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    bool found = false;
    Medora::VexaGstQuad quad;
    if (buffer && caps) {
        // The sample holds its own references to buffer and caps, so the caps from the pad are
        // still released separately below.
        GstSample* sample = gst_sample_new(buffer, caps, nullptr, nullptr);
        GstSample* bgr = GraphHelper::convertSample(sample, QSize(-1, -1), QStringLiteral("video/x-raw"),
                                                    QStringLiteral("BGR"));
        gst_sample_unref(sample);
        GstVideoInfo videoInfo;
        GstVideoFrame frame;
        // The order matters: the mapping needs the video info, and the unmap belongs only to a
        // mapping that succeeded.
        if (bgr && gst_video_info_from_caps(&videoInfo, gst_sample_get_caps(bgr))
            && gst_video_frame_map(&frame, &videoInfo, gst_sample_get_buffer(bgr), GST_MAP_READ)) {
            // The converted frame's own size and row stride (rows are padded to four bytes).
            found = Medora::QuadPointsDetector::detect(
                static_cast<const unsigned char*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame),
                GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), quad);
            gst_video_frame_unmap(&frame);
        }
        if (bgr) {
            gst_sample_unref(bgr);
        }
    }
    if (caps) {
        gst_caps_unref(caps);
    }
    // The result and the flag change under one lock, so a caller that sees finished also sees the
    // matching found and quad. A failed conversion ends here too, as not found, and spares the
    // caller the full wait.
    QMutexLocker locker(&detection->mutex);
    detection->finished = true;
    detection->found = found;
    if (found) {
        detection->quad = quad;
    }
    detection->done.wakeAll();
    return GST_PAD_PROBE_REMOVE;
}

// Destroy notify of the probe: deletes the heap-held pointer and with it the probe's share, while
// the detection itself goes with the last share.
void deleteDetection(gpointer data)
{
    delete static_cast<std::shared_ptr<QuadDetection>*>(data);
}
} // namespace

void Source::clearData()
{
    setKeystoneCorrection(nullptr);
}

void Source::updateKeystoneCorrection(const Medora::VexaGstKeystoneCorrectionBaseParam* param)
{
    // The type check must come before the static_cast below, which does no checking of its own.
    if (!param || param->getType() != Medora::KEYSTONE_CORRECTION_PERSPECTIVE || !m_keystoneElement) {
        return;
    }
    // Width and height are divisors for the rectangle uniforms, so zero must not get past this
    // point.
    const QSize size = getSourceInfo().getSize();
    if (size.width() <= 0 || size.height() <= 0) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "keystone correction needs the source size");
        return;
    }
    const auto* perspective = static_cast<const Medora::VexaGstKeystoneCorrectionPerspectiveParam*>(param);
    const float w = static_cast<float>(size.width());
    const float h = static_cast<float>(size.height());
    const QRect output = perspective->getOutputRect();
    float m[3][3] = {};
    Medora::PerspectiveTransform::getInversePerspectiveMatrix(perspective->getQuad(), output, m);
    // The rectangle goes in as fractions of the source size: with a 1920x1080 source, left 480
    // gives x0 = 0.25 and top 270 gives y0 = 0.25.
    GstStructure* uniforms = gst_structure_new(
        "uniforms", "width", G_TYPE_FLOAT, w, "height", G_TYPE_FLOAT, h, "m00", G_TYPE_FLOAT, m[0][0], "m01",
        G_TYPE_FLOAT, m[0][1], "m02", G_TYPE_FLOAT, m[0][2], "m10", G_TYPE_FLOAT, m[1][0], "m11", G_TYPE_FLOAT, m[1][1],
        "m12", G_TYPE_FLOAT, m[1][2], "m20", G_TYPE_FLOAT, m[2][0], "m21", G_TYPE_FLOAT, m[2][1], "m22", G_TYPE_FLOAT,
        m[2][2], "x0", G_TYPE_FLOAT, static_cast<float>(output.left()) / w, "y0", G_TYPE_FLOAT,
        static_cast<float>(output.top()) / h, "x1", G_TYPE_FLOAT, static_cast<float>(output.right()) / w, "y1",
        G_TYPE_FLOAT, static_cast<float>(output.bottom()) / h, nullptr);
    g_object_set(m_keystoneElement, "uniforms", uniforms, nullptr);
    gst_structure_free(uniforms);
    // Comes after the uniforms are set, so an override finds the new values on the element.
    placeKeystone();
}

// Blocks the caller, first for its turn and then for a frame, each up to the timeout. Calling it
// from the thread that feeds the decode output would hold up the very buffer it waits for.
bool Source::detectKeystoneCorrectionPoints(Medora::VexaGstQuad& quad)
{
    // One detection at a time; a second caller waits its turn (bounded like the detection).
    if (!m_quadMutex.tryLock(kQuadDetectionTimeoutMs)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to detect keystone points: another detection runs");
        return false;
    }
    // Unlocks m_quadMutex on every return below.
    struct Release {
        QMutex& mutex;
        ~Release() { mutex.unlock(); }
    } release{m_quadMutex};
    const auto held =
        GstRef<GstPad>::adopt(m_decodeOutputElement ? gst_element_get_static_pad(m_decodeOutputElement, "src") : nullptr);
    GstPad* pad = held.get();
    if (!pad) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to detect keystone points: no decode output");
        return false;
    }
    auto detection = std::make_shared<QuadDetection>();
    // The probe gets a heap copy of the shared pointer, which deleteDetection frees when the probe
    // goes.
    const gulong probe = gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, quadProbe,
                                           new std::shared_ptr<QuadDetection>(detection), deleteDetection);
    bool finished = false;
    {
        QMutexLocker locker(&detection->mutex);
        QElapsedTimer timer;
        timer.start();
        // Testing the flag first covers a probe that finished before this lock was taken, and
        // looping covers wake-ups without a result.
        while (!detection->finished && timer.elapsed() < kQuadDetectionTimeoutMs) {
            detection->done.wait(&detection->mutex, static_cast<unsigned long>(kQuadDetectionTimeoutMs - timer.elapsed()));
        }
        // Must be read before the next assignment, which would make a timeout look like a result.
        finished = detection->finished;
        // A probe that fires later does nothing.
        detection->finished = true;
    }
    // Only an unfinished probe is removed here; a finished one takes itself off through its return
    // value.
    if (!finished) {
        gst_pad_remove_probe(pad, probe);
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to detect keystone points: no frame within %d ms",
                 kQuadDetectionTimeoutMs);
    }
    // Testing finished first matters: after a timeout a running probe may still write found, so it
    // is not read then.
    m_quadFound = finished && detection->found;
    if (!m_quadFound) {
        return false;
    }
    m_detectedQuad = detection->quad;
    quad = m_detectedQuad;
    return true;
}
