/*
 * Keeps the graph kind given at construction and hands it back, logging each query at debug level.
 */
#include "VexaGstGraph.h"

#include "VexaGstLog.h"

namespace {
const char* kTag = "Graph";
}

VexaGstGraph::VexaGstGraph(GRAPH_TYPE type) : QObject(nullptr), m_type(type) {}

VexaGstGraph::~VexaGstGraph() = default;

GRAPH_TYPE VexaGstGraph::getType() const
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "type: %d", static_cast<int>(m_type));
    return m_type;
}
