// Helpers shared by the main window's tests: the window over a fake graph and recording shell
// calls, made once per test suite, and the start of an offscreen widget test program.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

#include <functional>

#include "AppIdentity.h"
#include "FakeScenePreviewGraph.h"
#include "LumiscopeV4.h"
#include "UiResources.h"

namespace lumi::test {

// A suite of cases on one registered main window (its watchdog stopped), made by
// createWindow() in the suite's SetUpTestSuite and removed by destroyWindow().
class MainWindowSuite : public ::testing::Test {
protected:
    static void createWindow()
    {
        graph = new FakeScenePreviewGraph;
        PreviewGraph::setInstance(graph);
        shell = new RecordingShellCalls;
        SceneShellCalls::setInstance(shell);
        window = new LumiscopeV4;
        window->m_workerThread.stop();
        LumiscopeV4::singleton(window);
    }
    static void destroyWindow()
    {
        delete window;
        window = nullptr;
        SceneShellCalls::setInstance(nullptr);
        delete shell;
        shell = nullptr;
        PreviewGraph::setInstance(nullptr);
        delete graph;
        graph = nullptr;
    }

    inline static FakeScenePreviewGraph* graph = nullptr;
    inline static RecordingShellCalls* shell = nullptr;
    inline static LumiscopeV4* window = nullptr;
};

// The main() of a widget test program on the offscreen platform, with a fresh application data
// folder; prepare() runs before the cases (with the application up).
inline int runOffscreenWindowTests(int argc, char** argv, const std::function<void()>& prepare = {})
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    lumi::applyApplicationIdentity();
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    lumi::initUiResources();
    if (prepare) {
        prepare();
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

} // namespace lumi::test
