// The virtual camera output: takes the graph's composed raw video from a tee pad, converts it
// to the format, size and rate the virtual camera's client reads, and hands every frame to
// "vexavirtualvideosink", which passes it to the virtual camera assistant.
//
//   tee pad ─▶ queue(leaky) ─▶ [upload] ─▶ [colour convert] ─▶ [download] ─▶ [videoscale]
//           ─▶ [videorate] ─▶ capsfilter ─▶ vexavirtualvideosink
//
// It never ends by end of stream: stop() detaches the bin in a blocking probe and reports by
// its own deleteSinkStatus. When the virtual camera service stops under it, the element lets
// go of the assistant before the assistant goes: the stream to the device ends there and the
// branch drops its frames until it is deleted.
#pragma once

#include <QMetaObject>
#include <atomic>
#include <memory>

#include "VexaGstSink.h"
#include "VirtualDevice.h"

namespace Medora::Sink {

class MEDIAFORGE_EXPORT VirtualVideoSink : public VexaGstSink {
    Q_OBJECT
public:
    VirtualVideoSink(int id, GstElement* pipeline, Medora::VideoDevice* device, VIDEO_OUTPUT output);
    ~VirtualVideoSink() override;

    bool createGraph(MEDIA_CODEC videoCodec, MEDIA_CODEC audioCodec, InputFormat* format) override;
    bool connectGraph(GstPad* video, GstPad* audio) override;
    void stop() override;
    QString getDeviceId() const;
    // True once stop() was called: a repeated stop is answered without action.
    bool isStopping() const { return m_stopping.load(); }

Q_SIGNALS:
    void deleteSinkStatus(DELETE_SINK_STATUS status, int sinkId);

private:
    static GstPadProbeReturn detachProbeCb(GstPad* pad, GstPadProbeInfo* info, gpointer sink);
    struct ServiceLink;

    std::unique_ptr<Medora::Lumiscope::MacDevice> m_device;
    GstElement* m_sinkBin = nullptr;
    VIDEO_OUTPUT m_videoOutput;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_detached{false};
    // Shared with the service-stop handler, which may run on another thread while this goes.
    std::shared_ptr<ServiceLink> m_serviceLink;
    QMetaObject::Connection m_serviceStopping;
};

} // namespace Medora::Sink
