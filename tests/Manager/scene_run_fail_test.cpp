// A graph whose run the engine reports as failed (no display for its OpenGL output): the scene
// manager restarts it five times, gives up at the sixth failure with its log lines, and a
// later start counts anew.
#include <QWidget>

#include "GlobalSettingController.h"
#include "SceneManager.h"
#include "SceneTestSupport.h"

using lumi::test::LogCapture;
using lumi::test::waitUntil;

namespace {

const QByteArray kCamera = "Scene Cam A:1234:5678:YUY2/640x360@30\n";

int failLines(const QString& text)
{
    return LogCapture::instance().count(text);
}

} // namespace

TEST(SceneRunFail, FailedRunsRestartFiveTimesThenStop)
{
    SceneManager* scenes = SceneManager::singleton();
    ASSERT_TRUE(scenes->loadCurrentProfile());
    QWidget widget;
    widget.resize(160, 90);
    widget.setAttribute(Qt::WA_NativeWindow);
    widget.show();
    LogCapture::instance().clear();
    ASSERT_TRUE(scenes->startGraph(&widget));
    ASSERT_TRUE(waitUntil([] { return failLines(QStringLiteral("run fail, stop!")) > 0; }, 120000));
    QThread::msleep(3000); // no restart after giving up
    const QStringList lines = LogCapture::instance().lines();
    QStringList times;
    for (const QString& line : lines) {
        const int at = line.indexOf(QStringLiteral("run fail! times = "));
        if (at >= 0) {
            times << line.mid(at + 18).trimmed();
        }
    }
    EXPECT_EQ(times, QStringList({"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(failLines(QStringLiteral("CRITICAL lumi.scene run fail, stop!")), 1);
    EXPECT_FALSE(scenes->m_bIsGraphRun);
    EXPECT_EQ(scenes->runGraphFailCount(), 0);

    // The failed graph stays until the next start, which builds it anew and counts from 1.
    EXPECT_TRUE(scenes->isGraphExist());
    LogCapture::instance().clear();
    ASSERT_TRUE(scenes->startGraph(&widget));
    EXPECT_TRUE(waitUntil([] { return failLines(QStringLiteral("run fail! times = ")) > 0; }, 30000));
    EXPECT_EQ(failLines(QStringLiteral("run fail! times = 1")) + failLines(QStringLiteral("run fail! times =  1")), 1);
    ASSERT_TRUE(waitUntil([] { return failLines(QStringLiteral("run fail, stop!")) > 0; }, 120000));
    EXPECT_TRUE(scenes->stopGraph());
    EXPECT_FALSE(scenes->isGraphExist());
}

int main(int argc, char** argv)
{
    // No display: the graph's OpenGL output cannot start, so every run fails.
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    return lumi::test::runSceneTests(argc, argv, kCamera, 1);
}
