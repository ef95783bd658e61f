// The built-in camera: captured in a pipeline of its own and re-pushed frame by frame into
// the graph through an appsrc, which is the source element of the branch; everything after it
// is the video capture source's own.
//
//   capture pipeline: camera -> capsfilter -> queue -> videorate -> appsink ("new-sample")
//                                                                      | frameCb, while the
//   graph pipeline:   appsrc (live, do-timestamp) -> capture caps filter -> ...  appsrc wants data
#pragma once

#include <atomic>

#include "VideoCaptureSource.h"

namespace Medora {
namespace Source2 {

class MEDIAFORGE_EXPORT AppVideoCaptureSource : public VideoCaptureSource {
    Q_OBJECT
public:
    AppVideoCaptureSource(int id, bool multipleOutput, bool decode, bool transformation);
    ~AppVideoCaptureSource() override;

    // Declined: always false, with a warning.
    bool enableDeviceExclusivity(bool enable) override;
    bool removeGraph(GstElement* pipeline) override;

    bool createCapturePipeline();
    bool createAppSource();
    void destroyCapturePipeline();

    GstElement* getCapturePipeline() const { return m_capturePipeline; }

    static GstFlowReturn frameCb(GstElement* appsink, void* source);
    static void needData(GstElement* appsrc, unsigned int length, void* source);
    static void enoughData(GstElement* appsrc, void* source);

protected:
    bool onCreateSourceGraph() override;

private:
    GstElement* m_capturePipeline = nullptr;
    GstElement* m_captureAppsink = nullptr;
    gulong m_frameHandler = 0;
    std::atomic<bool> m_needData{false};
};

} // namespace Source2
} // namespace Medora
