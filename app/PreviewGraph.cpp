#include "PreviewGraph.h"

#include "EnginePreviewGraph.h"

#include <QMutex>

namespace {
QMutex g_lock;
PreviewGraph* g_graph = nullptr;
} // namespace

PreviewGraph* PreviewGraph::instance()
{
    QMutexLocker guard(&g_lock);
    if (!g_graph) {
        g_graph = new EnginePreviewGraph(); // lives until the process ends
    }
    return g_graph;
}

void PreviewGraph::setInstance(PreviewGraph* graph)
{
    QMutexLocker guard(&g_lock);
    g_graph = graph;
}
