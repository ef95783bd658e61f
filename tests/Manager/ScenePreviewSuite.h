// The scene tests that run the graph on a preview window: the window (shown, with a native
// window of its own), a count of the graph's runs, the profile's graph started on it, and the
// graph stopped and the window gone after the suite. Plus the face-analysis model laid out as
// installed, for the tests whose cameras need the detectors.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QTest>
#include <QWidget>

#include <atomic>

#include "GlobalSettingController.h"
#include "SceneManager.h"
#include "SceneTestSupport.h"
#include "Tool.h"

namespace lumi::test {

// Suite is the test suite's own class: each suite has its own window and count.
template <class Suite>
class ScenePreviewSuite : public ::testing::Test {
protected:
    // Shows the preview window and counts the scene manager's graphRun from now on.
    static void showPreview()
    {
        widget = new QWidget();
        widget->resize(320, 180);
        widget->setAttribute(Qt::WA_NativeWindow);
        widget->show();
        QTest::qWaitForWindowExposed(widget);
        QObject::connect(SceneManager::singleton(), &SceneManager::graphRun, [] { ++graphRuns; });
    }

    // Loads the profile, sets the 1280x720 output and runs the graph on the preview window.
    static void runProfileGraph(const QString& profile)
    {
        SceneManager* scenes = SceneManager::singleton();
        GlobalSettingController::singleton()->setProfileList({profile});
        ASSERT_TRUE(scenes->loadCurrentProfile());
        ASSERT_TRUE(scenes->setPipGraphResolutionIndex(2)); // 1280x720 output
        ASSERT_TRUE(scenes->startGraph(widget));
        ASSERT_TRUE(waitUntil([] { return graphRuns > 0; }, 30000));
    }

    static void TearDownTestSuite()
    {
        SceneManager::singleton()->stopGraph();
        delete widget;
        widget = nullptr;
    }

    static inline QWidget* widget = nullptr;
    static inline std::atomic<int> graphRuns{0};
};

// The face-analysis model counts as installed (a model file and the package), so that the
// cameras get the model folder that the detectors need.
inline void installFaceModel()
{
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(appData + QStringLiteral("/EffectResource/params/models"));
    QFile model(appData + QStringLiteral("/EffectResource/params/models/model.bin"));
    ASSERT_TRUE(model.open(QIODevice::WriteOnly));
    model.write("model");
    model.close();
    QFile package(appData + QStringLiteral("/EffectResource/20210407.zip"));
    ASSERT_TRUE(package.open(QIODevice::WriteOnly));
    ASSERT_TRUE(package.resize(Tool::kAiModelArchiveSize)); // sparse: the package's size
    package.close();
}

} // namespace lumi::test
