// A tap on the picture-in-picture graph's output for the GL graph tests: counts the frames
// leaving the mixer chain (or passing any other pad) and keeps the latest one; and a polling
// wait with a time-out that stretches for the sanitizer builds.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QMutex>
#include <QThread>
#include <atomic>
#include <gst/gst.h>
#include <gst/video/video.h>

#include "TestTimeScale.h"

namespace lumi::test {

// Counts the frames passing a pad and keeps the latest one: by default the sink pad of the
// mixer chain's tee, so the frames leaving the mixer chain.
class OutputTap {
public:
    explicit OutputTap(GstElement* element, const char* pad = "sink")
    {
        m_pad = gst_element_get_static_pad(element, pad);
        m_probe = gst_pad_add_probe(m_pad, GST_PAD_PROBE_TYPE_BUFFER, onBuffer, this, nullptr);
    }
    ~OutputTap()
    {
        gst_pad_remove_probe(m_pad, m_probe);
        gst_object_unref(m_pad);
        QMutexLocker locker(&m_lock);
        if (m_last) {
            gst_buffer_unref(m_last);
        }
    }
    int frames() const { return m_frames.load(); }
    // The latest frame (RGBA, in any memory: mapping GL memory downloads it); null before the
    // first frame or when the pad's format is not RGBA. Waits poll this far more often than
    // frames come: a frame already read is handed out again (the image is shared), not read
    // and copied once more.
    QImage lastFrame()
    {
        GstBuffer* buffer = nullptr;
        quint64 sequence = 0;
        {
            QMutexLocker locker(&m_lock);
            if (m_last && m_imageSequence == m_sequence) {
                return m_image;
            }
            buffer = m_last ? gst_buffer_ref(m_last) : nullptr;
            sequence = m_sequence;
        }
        if (!buffer) {
            return {};
        }
        GstCaps* caps = gst_pad_get_current_caps(m_pad);
        GstVideoInfo info;
        GstVideoFrame frame;
        QImage image;
        if (caps && gst_video_info_from_caps(&info, caps) && GST_VIDEO_INFO_FORMAT(&info) == GST_VIDEO_FORMAT_RGBA
            && gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) {
            image = QImage(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)), GST_VIDEO_FRAME_WIDTH(&frame),
                           GST_VIDEO_FRAME_HEIGHT(&frame), GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0),
                           QImage::Format_RGBA8888)
                        .copy();
            gst_video_frame_unmap(&frame);
        }
        if (caps) {
            gst_caps_unref(caps);
        }
        gst_buffer_unref(buffer);
        QMutexLocker locker(&m_lock);
        m_image = image;
        m_imageSequence = sequence;
        return image;
    }

private:
    static GstPadProbeReturn onBuffer(GstPad*, GstPadProbeInfo* info, gpointer data)
    {
        auto* self = static_cast<OutputTap*>(data);
        ++self->m_frames;
        QMutexLocker locker(&self->m_lock);
        if (self->m_last) {
            gst_buffer_unref(self->m_last);
        }
        self->m_last = gst_buffer_ref(GST_PAD_PROBE_INFO_BUFFER(info));
        ++self->m_sequence;
        return GST_PAD_PROBE_OK;
    }

    GstPad* m_pad = nullptr;
    gulong m_probe = 0;
    std::atomic<int> m_frames{0};
    QMutex m_lock;
    GstBuffer* m_last = nullptr;
    quint64 m_sequence = 0;      // buffers taken into m_last, under m_lock
    QImage m_image;              // the image of buffer number m_imageSequence, under m_lock
    quint64 m_imageSequence = 0; // 0: none read yet
};

// Polls `pred` until it holds or the time-out (stretched for slow builds) passes.
template <typename Pred>
bool waitFor(Pred pred, int timeoutMs)
{
    const int limit = scaledMs(timeoutMs);
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        if (timer.elapsed() > limit) {
            return false;
        }
        QThread::msleep(10);
    }
    return true;
}

} // namespace lumi::test
