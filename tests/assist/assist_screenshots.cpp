// Screenshots of both companion windows in both skins and two languages, for a person to look
// at: <build>/screenshots/assist/<window>-<skin>-<language>.png. The test only checks that
// every picture was written.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QTest>
#include <QTranslator>

#include <memory>

#include "AssistTestSupport.h"
#include "UiResources.h"
#include "gaWindow.h"
#include "uninstallWindow.h"

namespace {

// Eight pictures in all: two skins, two languages, two windows. Each language gets newly built
// windows, so no text or layout carries over from the previous combination.
TEST(AssistScreenshots, BothWindowsInTwoSkinsAndTwoLanguages)
{
    const QString folder = QStringLiteral(LUMI_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    for (const char* skin : {"Skin00", "Skin01"}) {
        qApp->setStyleSheet(lumi::builtInStyleSheet(QLatin1String(skin)));
        for (const char* language : {"en_US", "de_DE"}) {
            QTranslator translator;
            ASSERT_TRUE(translator.load(assist::test::bundleBinDir() + QStringLiteral("/../Resources/TsGa/")
                                        + QLatin1String(language) + QStringLiteral(".qm")));
            // Installed before the windows are constructed, so that texts they look up while being
            // built already come from this language.
            QCoreApplication::installTranslator(&translator);
            std::unique_ptr<QMainWindow> windows[] = {std::make_unique<gaWindow>(), std::make_unique<uninstallWindow>()};
            for (auto& window : windows) {
                window->show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
                // Runs the event loop a little longer, so layout and paint events still queued
                // after the expose are handled before the grab.
                QTest::qWait(50);
                // The four values go in through one arg() call: a percent sign inside the folder
                // path is then not taken for a placeholder, as it could be with chained calls.
                const QString file = QStringLiteral("%1/%2-%3-%4.png")
                                         .arg(folder, window->objectName(), QLatin1String(skin), QLatin1String(language));
                // A picture left by an earlier run would otherwise satisfy the size check below
                // even if this run wrote nothing.
                QFile::remove(file);
                EXPECT_TRUE(window->grab().save(file));
                EXPECT_GT(QFileInfo(file).size(), 0) << file.toStdString();
            }
            QCoreApplication::removeTranslator(&translator);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    return assist::test::runWidgetTests(argc, argv);
}
