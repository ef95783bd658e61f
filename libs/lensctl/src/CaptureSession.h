// A camera's capture session on GStreamer: the camera's source element feeding a tee, and
// video data outputs (queue ! videoconvert ! videoscale ! caps ! appsink) that hand each
// frame to their delegate. Late frames are dropped (one-buffer leaky queue and appsink).
#pragma once

#include "SystemServices.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;
typedef struct _GstAppSink GstAppSink;

namespace lensctl {

// A frame handed to a delegate: packed UYVY ('2vuy') bytes, valid during the call only.
struct VideoFrame {
    const uint8_t* bytes;
    int width;
    int height;
    int bytesPerRow;
};

class VideoFrameDelegate {
public:
    virtual ~VideoFrameDelegate() = default;
    virtual void captureOutput(const VideoFrame& frame) = 0;
};

class CaptureSession;

class VideoDataOutput {
public:
    ~VideoDataOutput();
    // The delegate is held weakly; an empty pointer detaches it.
    void setSampleBufferDelegate(std::weak_ptr<VideoFrameDelegate> delegate);
    int width() const { return width_; }
    int height() const { return height_; }

private:
    friend class CaptureSession;
    VideoDataOutput(int width, int height) : width_(width), height_(height) {}
    static int onNewSample(GstAppSink* sink, void* self);

    int width_;
    int height_;
    std::mutex mutex_;
    std::weak_ptr<VideoFrameDelegate> delegate_;
    GstElement* bin_ = nullptr;
    GstPad* teePad_ = nullptr;
};

class CaptureSession {
public:
    // Nullptr when the device's source element cannot be made (the input cannot be added).
    static std::unique_ptr<CaptureSession> create(const CaptureDevice& device);
    ~CaptureSession();

    // Adds an output producing width x height UYVY frames; the session owns it.
    VideoDataOutput* addOutput(int width, int height);
    void removeOutput(VideoDataOutput* output);
    size_t outputCount() const;

    void startRunning();
    void stopRunning();
    bool isRunning() const;

private:
    CaptureSession() = default;
    GstElement* pipeline_ = nullptr;
    GstElement* tee_ = nullptr;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<VideoDataOutput>> outputs_;
    bool running_ = false;
};

// Initialises GStreamer once; false when it cannot be.
bool ensureGstreamer();
// Makes an element by factory name and sets its properties from text; nullptr when absent.
GstElement* makeElement(const std::string& factory,
                        const std::map<std::string, std::string>& properties);

}  // namespace lensctl
