/*
 * Runs one camera through a GStreamer pipeline in which a tee feeds a discarding branch and one
 * converting branch per requested output size. Frames travel on GStreamer's streaming threads from
 * a branch's appsink to onNewSample, which passes them to the output's delegate. The session's
 * mutex guards the output list and running flag, while each output has its own mutex for its
 * delegate. A session comes from create, and outputs can be added or removed whether or not it is
 * running.
 */
#include "CaptureSession.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

namespace lensctl {

// The static keeps the first result, a failure included, so initialisation is not tried again. A
// host program that has already initialised GStreamer is accepted as it is.
bool ensureGstreamer()
{
    static const bool ok = gst_is_initialized() || gst_init_check(nullptr, nullptr, nullptr);
    return ok;
}

GstElement* makeElement(const std::string& factory,
                        const std::map<std::string, std::string>& properties)
{
    if (!ensureGstreamer())
        return nullptr;
    GstElement* element = gst_element_factory_make(factory.c_str(), nullptr);
    if (!element)
        return nullptr;
    for (const auto& [name, value] : properties) {
        // Properties the element lacks are skipped, so one property map can serve elements that
        // differ in what they offer.
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), name.c_str()))
            gst_util_set_object_arg(G_OBJECT(element), name.c_str(), value.c_str());
    }
    return element;
}

VideoDataOutput::~VideoDataOutput() = default;

void VideoDataOutput::setSampleBufferDelegate(std::weak_ptr<VideoFrameDelegate> delegate)
{
    std::lock_guard<std::mutex> lock(mutex_);
    delegate_ = std::move(delegate);
}

// Returns GST_FLOW_OK even when a frame is skipped, because an error result would stop the stream.
int VideoDataOutput::onNewSample(GstAppSink* sink, void* data)
{
    auto* self = static_cast<VideoDataOutput*>(data);
    // The pull gives null when no sample is to be had, as at end of stream or once the sink has
    // stopped.
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    std::shared_ptr<VideoFrameDelegate> delegate;
    {
        std::lock_guard<std::mutex> lock(self->mutex_);
        // The strong pointer keeps the delegate alive through the call. The lock ends before
        // captureOutput, so a delegate may detach itself from inside it without a deadlock.
        delegate = self->delegate_.lock();
    }
    GstVideoInfo info;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstCaps* caps = gst_sample_get_caps(sample);
    if (delegate && buffer && caps && gst_video_info_from_caps(&info, caps)) {
        GstMapInfo map;
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            const int stride = GST_VIDEO_INFO_PLANE_STRIDE(&info, 0);
            const int height = GST_VIDEO_INFO_HEIGHT(&info);
            // Guards against a buffer shorter than its caps promise: UYVY at 1280x720 has a stride
            // of 2560 and needs 1,843,200 bytes.
            if (map.size >= size_t(stride) * size_t(height)) {
                VideoFrame frame{map.data, GST_VIDEO_INFO_WIDTH(&info), height, stride};
                delegate->captureOutput(frame);
            }
            gst_buffer_unmap(buffer, &map);
        }
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

std::unique_ptr<CaptureSession> CaptureSession::create(const CaptureDevice& device)
{
    if (!ensureGstreamer())
        return nullptr;
    GstElement* source = makeElement(device.sourceFactory, device.sourceProperties);
    if (!source)
        return nullptr;
    std::unique_ptr<CaptureSession> session(new CaptureSession);
    session->pipeline_ = gst_pipeline_new(nullptr);
    session->tee_ = gst_element_factory_make("tee", nullptr);
    GstElement* fakeQueue = gst_element_factory_make("queue", nullptr);
    GstElement* fake = gst_element_factory_make("fakesink", nullptr);
    if (!session->pipeline_ || !session->tee_ || !fakeQueue || !fake) {
        gst_object_unref(source);
        return nullptr;
    }
    g_object_set(session->tee_, "allow-not-linked", TRUE, nullptr);
    // The tee always has one consumer, so the source runs before any output is added.
    g_object_set(fakeQueue, "leaky", 2, "max-size-buffers", 1u, nullptr);
    g_object_set(fake, "sync", FALSE, "async", FALSE, nullptr);
    // The pipeline takes ownership of the elements here, so tee_ is a borrowed pointer that lives
    // as long as pipeline_. On a later failure, the session's destructor frees them all.
    gst_bin_add_many(GST_BIN(session->pipeline_), source, session->tee_, fakeQueue, fake, nullptr);
    if (!gst_element_link(source, session->tee_) || !gst_element_link_many(session->tee_, fakeQueue, fake, nullptr)) {
        // Nothing to run: the device cannot be captured.
        return nullptr;
    }
    return session;
}

CaptureSession::~CaptureSession()
{
    if (pipeline_) {
        // Going to NULL stops the streaming threads before outputs_ is destroyed, which happens
        // after this body; the appsink callbacks hold raw pointers to those outputs.
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(pipeline_);
    }
}

// The returned pointer is valid until removeOutput or the end of the session; nullptr means an
// element could not be made.
VideoDataOutput* CaptureSession::addOutput(int width, int height)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::unique_ptr<VideoDataOutput> output(new VideoDataOutput(width, height));
    GstElement* bin = gst_bin_new(nullptr);
    GstElement* queue = gst_element_factory_make("queue", nullptr);
    GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
    GstElement* scale = gst_element_factory_make("videoscale", nullptr);
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    if (!bin || !queue || !convert || !scale || !filter || !sink)
        return nullptr;
    // Zero switches off the time and byte limits, so the single-buffer limit alone decides, and
    // leaky 2 drops the older buffer.
    g_object_set(queue, "leaky", 2, "max-size-buffers", 1u, "max-size-time", guint64(0),
                 "max-size-bytes", 0u, nullptr);
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "UYVY", "width",
                                        G_TYPE_INT, width, "height", G_TYPE_INT, height, nullptr);
    g_object_set(filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    g_object_set(sink, "drop", TRUE, "max-buffers", 1u, "sync", FALSE, "emit-signals", FALSE, nullptr);
    GstAppSinkCallbacks callbacks = {};
    callbacks.new_sample = [](GstAppSink* s, gpointer d) {
        return GstFlowReturn(VideoDataOutput::onNewSample(s, d));
    };
    // The callback gets the output's address, which stays the same when the unique_ptr is moved
    // into outputs_.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, output.get(), nullptr);
    gst_bin_add_many(GST_BIN(bin), queue, convert, scale, filter, sink, nullptr);
    gst_element_link_many(queue, convert, scale, filter, sink, nullptr);
    GstPad* sinkPad = gst_element_get_static_pad(queue, "sink");
    // Pads link only between elements at the same level, so the queue's sink pad is exposed as the
    // bin's own.
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", sinkPad));
    gst_object_unref(sinkPad);

    gst_bin_add(GST_BIN(pipeline_), bin);
    // The reference to the requested pad is kept in teePad_ until removeOutput gives the pad back.
    GstPad* teePad = gst_element_request_pad_simple(tee_, "src_%u");
    GstPad* binPad = gst_element_get_static_pad(bin, "sink");
    gst_pad_link(teePad, binPad);
    gst_object_unref(binPad);
    // A new bin starts in the NULL state; once linked, it is brought to the pipeline's state, so
    // an output added to a running session starts at once.
    gst_element_sync_state_with_parent(bin);
    output->bin_ = bin;
    output->teePad_ = teePad;
    outputs_.push_back(std::move(output));
    return outputs_.back().get();
}

// Works from the tee outwards: delegate off, branch unlinked, pad released, branch stopped, then
// removed. The output is erased last because the appsink callback still points to it until the
// branch has stopped. A pointer that is not in the list changes nothing.
void CaptureSession::removeOutput(VideoDataOutput* output)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = outputs_.begin(); it != outputs_.end(); ++it) {
        if (it->get() != output)
            continue;
        output->setSampleBufferDelegate({});
        GstPad* binPad = gst_element_get_static_pad(output->bin_, "sink");
        gst_pad_unlink(output->teePad_, binPad);
        gst_object_unref(binPad);
        gst_element_release_request_pad(tee_, output->teePad_);
        gst_object_unref(output->teePad_);
        gst_element_set_state(output->bin_, GST_STATE_NULL);
        gst_bin_remove(GST_BIN(pipeline_), output->bin_);
        outputs_.erase(it);
        return;
    }
}

size_t CaptureSession::outputCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return outputs_.size();
}

void CaptureSession::startRunning()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A change that is still under way counts as running; only an immediate failure gives false.
    running_ = gst_element_set_state(pipeline_, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
}

void CaptureSession::stopRunning()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // NULL releases the elements' resources but leaves the outputs linked, so startRunning can be
    // called again.
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    running_ = false;
}

bool CaptureSession::isRunning() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return running_;
}

}  // namespace lensctl
