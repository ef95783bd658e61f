// What the main window and the tray controller ask of the scene manager: the virtual camera
// device, the graph on the preview widget and its stop. The program's implementation drives
// the scene manager; tests put a recording one in its place (setInstance).
#pragma once

#include <QObject>

class QWidget;

class PreviewGraph : public QObject {
    Q_OBJECT
public:
    // The program's graph driver (created on first use), or the one a test installed.
    static PreviewGraph* instance();
    static void setInstance(PreviewGraph* graph);

    // Publishes the virtual camera device.
    virtual void createVirtualDevice() = 0;
    // Builds and runs the graph into the preview widget; false when refused.
    virtual bool startGraph(QWidget* preview) = 0;
    virtual void stopGraph() = 0;
    // Whether any capture device is listed.
    virtual bool hasCaptureDevices() = 0;
    virtual bool isGraphRunning() = 0;
    // Lists the capture devices again (after the camera permission was granted).
    virtual void rescanDevices() = 0;

signals:
    // A virtual camera client started before the permission flow had run.
    void initUi();
};
