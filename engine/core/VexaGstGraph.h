// Root of every media graph: a QObject that only knows its graph kind.
#pragma once

#include <QObject>

#include "VexaGstCommon.h"
#include "mediaforge_export.h"

class MEDIAFORGE_EXPORT VexaGstGraph : public QObject {
    Q_OBJECT
public:
    explicit VexaGstGraph(GRAPH_TYPE type);
    ~VexaGstGraph() override;

    GRAPH_TYPE getType() const;

private:
    GRAPH_TYPE m_type;
};
