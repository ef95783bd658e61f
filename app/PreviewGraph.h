// What the main window, the tray controller and the watchdog ask of the scene manager: the
// virtual camera device, the device monitor and its list, the graph on the preview widget and
// its stop, the scenes of the current profile for the device tabs, and the signals the window
// follows (device arrival and removal, graph run, panel refresh). The program's implementation
// drives the scene manager; tests put a recording one in its place (setInstance).
//
// The scene calls have answers for a driver without scenes (no scene, no child); the graph
// calls must be given by every driver.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

#include "SceneChildInfo.h"

class QWidget;

class PreviewGraph : public QObject {
    Q_OBJECT
public:
    // The program's graph driver (created on first use), or the one a test installed.
    static PreviewGraph* instance();
    static void setInstance(PreviewGraph* graph);

    // What the virtual camera commands ask of the main window (each answered on the main
    // thread); a driver whose virtual camera needs no window ignores them.
    struct WindowCalls {
        std::function<bool()> permissionPassed; // the camera permission flow has passed
        std::function<bool()> isInitUi;
        std::function<bool()> isHide;
        std::function<void()> initUi;
        std::function<void()> showAndHide;
        std::function<void()> initGraph;
    };
    virtual void setWindowCalls(const WindowCalls&) {}
    // Publishes the virtual camera device.
    virtual void createVirtualDevice() = 0;
    // Builds and runs the graph into the preview widget; false when refused.
    virtual bool startGraph(QWidget* preview) = 0;
    virtual void stopGraph() = 0;
    // Whether any capture device is listed.
    virtual bool hasCaptureDevices() = 0;
    // Whether a graph exists (started and not stopped).
    virtual bool isGraphRunning() = 0;
    // Lists the capture devices again (after the camera permission was granted).
    virtual void rescanDevices() = 0;

    // ---- Devices ----
    // Starts following the capture devices (deviceInsert / deviceRemove from then on).
    virtual void startDeviceMonitor() {}
    // The paths of the listed capture devices, in list order.
    virtual QStringList devicePaths() { return hasCaptureDevices() ? QStringList{QStringLiteral("default")} : QStringList(); }
    // What the capability profile of a device says about its presence and its tab.
    struct DeviceTraits {
        int cameraCount = 1;     // entries the list must hold before the device counts
        bool unplugDelay = false; // arrival handled after 7 s, removal only if not back in 5 s
        QString tabName = QStringLiteral("Unknown");
    };
    virtual DeviceTraits deviceTraits(const QString& path);

    // ---- Graph state the window and the watchdog read ----
    // The graph reported that it runs (and has not stopped since).
    virtual bool isGraphRunReported() { return isGraphRunning(); }
    // A client reads the virtual camera.
    virtual bool isVirtualCameraStreaming() { return false; }
    virtual void setSuspend(bool) {}
    // Whether the preview can be seen (the window shown and not minimised): a hidden one is not
    // drawn, and the graph composes nothing that no output takes. A driver without a preview of
    // its own has nothing to change.
    virtual void setPreviewShown(bool) {}
    // Starts the virtual camera's usage time when a client streams (after a wake-up).
    virtual void markVirtualUsingTimeStarted() {}

    // ---- Scenes ----
    // Loads the current profile when no scene is loaded yet.
    virtual void loadProfileIfNone() {}
    virtual int currentSceneIndex() { return -1; }
    virtual QVector<SCENE_INFO> sceneInfo() { return {}; }
    virtual bool currentChildInfo(SCENE_CHILD_INFO&) { return false; }
    virtual void setCurrentChildIndex(int) {}
    virtual bool updateSceneChildPosition(const QString&, float, float, float, float, float) { return false; }
    virtual void changeCurrentSceneChildDevice(const SCENE_CHILD_INFO&) {}
    // A picture of the output in <folder or the documents folder>/Tessaline Lumiscope; true when
    // it was written, and then writtenPath (when given) holds the file.
    virtual bool takeSnapshot(const QString&, QString*) { return false; }
    virtual void updateOverlayTextLang() {}
    virtual void stopDrawPositionRect() {}
    // Whether zoom operations send their analytics (off while the zoom handle is held).
    virtual void setAllowGaZoomSize(bool) {}
    // The window mode is on (title and tool bars hidden): no position rectangle is drawn on
    // the preview, also when a rebuild, a scene switch or a remote request would draw one.
    virtual void setWindowMode(bool) {}

signals:
    // A virtual camera client started before the permission flow had run.
    void initUi();
    void deviceInsert(QString strDeviceId);
    void deviceRemove(QString strDeviceId);
    void graphRun();
    void needUpdateTool();
    // The zoom row must follow the selected child again (automatic keystone detection).
    void needUpdateZoomSlider();
};
