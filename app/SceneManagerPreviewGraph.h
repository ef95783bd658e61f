// The graph driver over the scene manager: the program's own road once the scene manager runs
// its graph (configure with -DLUMI_APP_SCENE_MANAGER=ON to use it).
#pragma once

#include "PreviewGraph.h"

class SceneManagerPreviewGraph : public PreviewGraph {
    Q_OBJECT
public:
    SceneManagerPreviewGraph();

    void createVirtualDevice() override;
    bool startGraph(QWidget* preview) override;
    void stopGraph() override;
    bool hasCaptureDevices() override;
    bool isGraphRunning() override;
    void rescanDevices() override;
};
