/*
 * Keeps the process's one graph driver behind a mutex; the build flag picks which class the first
 * request creates.
 */
#include "PreviewGraph.h"

#ifdef LUMI_APP_SCENE_MANAGER
#include "SceneManagerPreviewGraph.h"
#else
#include "EnginePreviewGraph.h"
#endif

#include <QMutex>

namespace {
QMutex g_lock;
PreviewGraph* g_graph = nullptr;
} // namespace

PreviewGraph* PreviewGraph::instance()
{
    QMutexLocker guard(&g_lock);
    if (!g_graph) {
#ifdef LUMI_APP_SCENE_MANAGER
        g_graph = new SceneManagerPreviewGraph(); // lives until the process ends
#else
        g_graph = new EnginePreviewGraph(); // lives until the process ends
#endif
    }
    return g_graph;
}

void PreviewGraph::setInstance(PreviewGraph* graph)
{
    QMutexLocker guard(&g_lock);
    // The replaced driver is not deleted here; after a null, the next instance() builds a new one.
    g_graph = graph;
}

PreviewGraph::DeviceTraits PreviewGraph::deviceTraits(const QString&)
{
    // Unless overridden, any path gets one camera entry, no unplug delay and the tab name
    // "Unknown".
    return DeviceTraits();
}
