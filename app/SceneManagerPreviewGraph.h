// The graph driver over the scene manager and the device manager: the program's own road.
// The scene manager publishes the virtual camera and follows its clients' commands (relayed
// by VirtualCameraEventHandler, which the start-up installs); the window's answers to those
// commands are handed to it here.
#pragma once

#include "PreviewGraph.h"

class SceneManagerPreviewGraph : public PreviewGraph {
    Q_OBJECT
public:
    SceneManagerPreviewGraph();

    void setWindowCalls(const WindowCalls& calls) override;
    void createVirtualDevice() override;
    bool startGraph(QWidget* preview) override;
    void stopGraph() override;
    bool hasCaptureDevices() override;
    bool isGraphRunning() override;
    void rescanDevices() override;

    void startDeviceMonitor() override;
    QStringList devicePaths() override;
    DeviceTraits deviceTraits(const QString& path) override;
    bool isGraphRunReported() override;
    bool isVirtualCameraStreaming() override;
    void setSuspend(bool suspended) override;
    void setPreviewShown(bool shown) override;
    void markVirtualUsingTimeStarted() override;

    void loadProfileIfNone() override;
    int currentSceneIndex() override;
    QVector<SCENE_INFO> sceneInfo() override;
    bool currentChildInfo(SCENE_CHILD_INFO& child) override;
    void setCurrentChildIndex(int index) override;
    bool updateSceneChildPosition(const QString& id, float x, float y, float w, float h, float zoom) override;
    void changeCurrentSceneChildDevice(const SCENE_CHILD_INFO& child) override;
    bool takeSnapshot(const QString& folder, QString* writtenPath) override;
    void updateOverlayTextLang() override;
    void stopDrawPositionRect() override;
    void setAllowGaZoomSize(bool allow) override;
    void setWindowMode(bool on) override;

private:
    void onGraphRun();
};
