// Shared by the tests of the panels that work through the scene manager (layout, profiles):
// the program's main (a widget application with a fresh application-data folder, analytics
// consent towards a loopback collector), a recording stand-in for the main window's part, the
// main window's three profile boxes, and a way to hold the scene manager's thread.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QUrlQuery>

#include <memory>

#include "AnalyticsConsent.h"
#include "AppIdentity.h"
#include "GlobalSettingController.h"
#include "LoopbackHttpServer.h"
#include "LumiscopeGa.h"
#include "MessageDialog.h"
#include "RecordingShell.h"
#include "SceneManager.h"
#include "UiResources.h"
#include "UiTestSupport.h"
#include "ui_MessageDialog.h"

namespace panels::test {

inline lumi::test::LoopbackHttpServer*& collector()
{
    static lumi::test::LoopbackHttpServer* server = nullptr;
    return server;
}

// Widget tests with analytics consent and a loopback collector, set before the facade is made.
inline int runPanelTests(int argc, char** argv)
{
    QApplication app(argc, argv);
    lumi::applyApplicationIdentity();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    lumi::initUiResources();
    collector() = new lumi::test::LoopbackHttpServer();
    lumi::test::writeAnalyticsConsent(folder, collector()->url());
    ::testing::InitGoogleTest(&argc, argv);
    if (!LumiscopeGa::singleton()->getAllow()) {
        fprintf(stderr, "analytics consent was not taken from the test's settings\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}

// The click events ("Ap", "BtnClickEvent") that reached the collector, as their labels.
inline QStringList clickLabels()
{
    QStringList labels;
    for (const lumi::test::HttpRequest& request : collector()->requests()) {
        const QUrlQuery query(QString::fromLatin1(request.body));
        if (query.queryItemValue(QStringLiteral("ec")) == QLatin1String("Ap")
            && query.queryItemValue(QStringLiteral("ea")) == QLatin1String("BtnClickEvent")) {
            labels << query.queryItemValue(QStringLiteral("el"), QUrl::FullyDecoded);
        }
    }
    return labels;
}

// Types text into a name box (replacing what it holds) and reports whether OK may be pressed.
inline bool typeName(MessageDialog& box, const QString& text)
{
    box.form()->msgLineEdit->selectAll();
    box.form()->msgLineEdit->del();
    QTest::keyClicks(box.form()->msgLineEdit, text);
    return box.form()->btnRed->isEnabled();
}

// Holds the thread the scene manager lives in: nothing queued to it runs until release().
class SceneThreadHold {
public:
    SceneThreadHold()
    {
        // Shared with the held thread, which may wake after this object is gone.
        std::shared_ptr<Semaphores> s = m_s;
        QMetaObject::invokeMethod(
            SceneManager::singleton(),
            [s] {
                s->entered.release();
                s->release.acquire();
            },
            Qt::QueuedConnection);
        held = m_s->entered.tryAcquire(1, 10000);
    }
    ~SceneThreadHold() { release(); }
    void release()
    {
        if (!m_released) {
            m_released = true;
            m_s->release.release();
        }
    }
    bool held = false;

private:
    struct Semaphores {
        QSemaphore entered;
        QSemaphore release;
    };
    std::shared_ptr<Semaphores> m_s = std::make_shared<Semaphores>();
    bool m_released = false;
};

// Keeps the GUI thread's events flowing for a while.
inline void spin(int ms)
{
    QTest::qWait(ms);
}

} // namespace panels::test
