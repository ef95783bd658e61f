// Camera sources in a plain pipeline: a test camera the device monitor lists, its source's
// branch built into the pipeline and its decode output feeding an appsink the test pulls
// frames from.
#pragma once

#include <QImage>
#include <QString>
#include <condition_variable>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <vector>

#include "EngineTestSupport.h"
#include "VexaGstDeviceMonitor.h"
#include "VexaGstProductIds.h"
#include "VideoCaptureSource.h"

namespace lumi::test {

inline QString hex(int value)
{
    return QString::number(value, 16);
}

// The cameras of the source tests: other makers' cameras read through the platform camera,
// and two of the maker's capture cards read through the UVC camera element.
inline QString captureCameraEntries()
{
    using namespace VexaGstProductIds;
    return QStringLiteral("Raw Camera:1234:5678:YUY2/640x480@30,YUY2/640x480@60;"
                          "Jpeg Camera:1234:5679:JPEG/640x480@30;"
                          "Card84:%1:%2:JPEG/640x480@30,H264/640x360@30;"
                          "Card82:%1:%3:I420/320x240@30;"
                          "Card81:%1:%4:NV12/320x240@30")
        .arg(hex(kUsbVendorId), hex(kKX84ProductId), hex(kKX82ProductId), hex(kKX81ProductId));
}

inline QString listedNames()
{
    QStringList names;
    VexaGstDeviceMonitor* monitor = VexaGstDeviceMonitor::instance();
    for (int i = 0; i < monitor->videoDeviceSize(); ++i) {
        names.append(monitor->videoDevice(i).name + QLatin1Char('=') + monitor->videoDevice(i).realPath);
    }
    return names.join(QLatin1String(", "));
}

// A signal's arrival, from whatever thread emits it.
struct Arrival {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
    int value = -1;

    void arrive(int v)
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++count;
        value = v;
        changed.notify_all();
    }
    bool wait(int wanted, int milliseconds = 5000)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return count >= wanted; });
    }
};

class CaptureSourceTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        stop();
        sources.clear();
    }

    // A source that lives until the test's pipeline is gone.
    template <typename T = VideoCaptureSource>
    T& makeSource(int id, bool multipleOutput)
    {
        sources.push_back(std::make_unique<T>(id, multipleOutput, true, false));
        return static_cast<T&>(*sources.back());
    }

    // Sets the source up as the graph does for the camera of that name.
    void configure(VideoCaptureSource& source, const QString& camera, QSize size, VIDEO_FORMAT format, int rate = 30)
    {
        const VexaGstVideoDevice device = cameraNamed(camera);
        ASSERT_FALSE(device.realPath.isEmpty()) << camera.toStdString() << " not among " << listedNames().toStdString();
        source.setVirtualDevicePath(device.getPath());
        source.setProperty(size, format, VexaGstFrameRate(rate, 1));
        source.setDevicePath(device.realPath);
        source.setDecoder(VIDEO_DECODER_SOFTWARE);
        source.enableDeviceExclusivity(false);
    }

    // Builds the source's branch into a new pipeline with an appsink behind its decode output
    // and plays it; false when the branch cannot be built.
    bool start(VideoCaptureSource& source)
    {
        pipeline = gst_pipeline_new(nullptr);
        if (!source.createGraph(pipeline) || !source.getDecodeOutputElement()) {
            return false;
        }
        appsink = gst_element_factory_make("appsink", nullptr);
        g_object_set(appsink, "sync", FALSE, "max-buffers", 2, "drop", TRUE, nullptr);
        // Producers add video meta only where downstream takes it, as the graph's upload does.
        GstPad* pad = gst_element_get_static_pad(appsink, "sink");
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM, [](GstPad*, GstPadProbeInfo* info, void*) {
            GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
            if (GST_QUERY_TYPE(query) == GST_QUERY_ALLOCATION) {
                gst_query_add_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr);
            }
            return GST_PAD_PROBE_OK;
        }, nullptr, nullptr);
        gst_object_unref(pad);
        gst_bin_add(GST_BIN(pipeline), appsink);
        if (!gst_element_link(source.getDecodeOutputElement(), appsink)) {
            return false;
        }
        attached = &source;
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        return true;
    }

    // The next frame at the appsink (owned by the caller), or null after the time-out.
    GstSample* pull(GstClockTime timeout = 5 * GST_SECOND)
    {
        GstSample* sample = nullptr;
        g_signal_emit_by_name(appsink, "try-pull-sample", timeout, &sample);
        return sample;
    }

    void stop()
    {
        if (!pipeline) {
            return;
        }
        gst_element_set_state(pipeline, GST_STATE_NULL);
        if (attached) {
            attached->removeGraph(pipeline);
            attached = nullptr;
        }
        gst_object_unref(pipeline);
        pipeline = nullptr;
        appsink = nullptr;
    }

    // Names of the factories of the pipeline's elements.
    QStringList factories() const
    {
        QStringList names;
        GstIterator* it = gst_bin_iterate_elements(GST_BIN(pipeline));
        GValue item = G_VALUE_INIT;
        while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
            GstElementFactory* factory = gst_element_get_factory(GST_ELEMENT(g_value_get_object(&item)));
            names.append(QString::fromUtf8(factory ? GST_OBJECT_NAME(factory) : "?"));
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(it);
        return names;
    }

    GstElement* pipeline = nullptr;
    GstElement* appsink = nullptr;
    VideoCaptureSource* attached = nullptr;
    std::vector<std::unique_ptr<VideoCaptureSource>> sources;
};

} // namespace lumi::test
