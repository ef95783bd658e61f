// What the picture-in-picture graph tests share: the process set-up (Qt application and
// engine), a fixture that builds an OpenGL graph over a black background at 30 frames a
// second and runs it, placements, and (BinElements.h) a count of a pipeline's elements.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSize>
#include <gst/gst.h>
#include <memory>

#include "BinElements.h"
#include "BlackOpenGlOutput.h"
#include "EngineTestSupport.h"
#include "GraphOutputTap.h"
#include "VexaGstCommon.h"
#include "VexaGstLog.h"
#include "VexaGstParam.h"

namespace lumi::test {

// A fixture for one kind of picture-in-picture graph; the graph's size comes from the test,
// or from the fixture's default when the test gives none.
template <class Graph>
class PipGraphFixture : public ::testing::Test {
protected:
    explicit PipGraphFixture(QSize defaultSize = QSize()) : m_defaultSize(defaultSize) {}

    // Queued log lines are written every 200 ms: a failure's last lines reach the file too.
    void TearDown() override { VexaGstLog::flush(); }

    std::unique_ptr<Graph> makeGraph(QSize size = QSize())
    {
        auto graph = std::make_unique<Graph>(size.isValid() ? size : m_defaultSize, false);
        lumi::test::setBlackOpenGlOutput(*graph);
        return graph;
    }

    // A graph's start takes seconds on a loaded machine with a software renderer.
    static bool run(Graph& graph)
    {
        return graph.runGraph() && waitFor([&] { return graph.isGraphRunning(); }, 30000);
    }

private:
    QSize m_defaultSize;
};

inline VexaGstOverlayParam placement(int x, int y, int width, int height, int rotate = 0, VexaGstCropParam crop = {})
{
    VexaGstOverlayParam p;
    p.xpos = x;
    p.ypos = y;
    p.width = width;
    p.height = height;
    p.rotate = static_cast<VexaGstOverlayParam::SOURCE_ROTATE>(rotate);
    p.crop = crop;
    return p;
}

} // namespace lumi::test
