// The graph driver over the media engine itself: a picture-in-picture graph showing the first
// listed camera over the whole output, and the virtual camera device that receives the output
// while a client streams. It stands in for the scene manager until the program is built on it.
#pragma once

#include "PreviewGraph.h"
#include "VirtualCameraOutput.h"

#include <QMutex>
#include <QString>

#include <memory>

class VexaGstPipGraph;
class VexaGstQWidgetRenderer;

class EnginePreviewGraph : public PreviewGraph {
    Q_OBJECT
public:
    EnginePreviewGraph();
    ~EnginePreviewGraph() override;

    void createVirtualDevice() override;
    bool startGraph(QWidget* preview) override;
    void stopGraph() override;
    bool hasCaptureDevices() override;
    bool isGraphRunning() override;
    void rescanDevices() override;

    bool isVirtualCameraStreaming() override { return m_vcam.isStreaming(); }

    static QString virtualCameraName() { return VirtualCameraOutput::virtualCameraName(); }

private:
    void onClientStarted();
    void addCamera();

    QMutex m_lock; // guards the members below
    std::unique_ptr<VexaGstPipGraph> m_graph;
    std::unique_ptr<VexaGstQWidgetRenderer> m_renderer;
    VirtualCameraOutput m_vcam;
};
