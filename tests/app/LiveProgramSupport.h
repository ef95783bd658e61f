// Helpers of the tests that run the program's own start-up in their process (under xvfb-run)
// and use its window as a user does: the live picture, the side bar's panels, the check box
// switches, and the virtual camera's picture as another program reads it.
#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>

#include "AppIdentity.h"
#include "AppMain.h"
#include "AppTestSupport.h"
#include "LumiscopeV4.h"
#include "SceneManager.h"
#include "ServiceSettings.h"
#include "WidgetFunctionBtn.h"

namespace lumi::test {

// The program's own start-up (lumi::app::run) in this process from fresh settings, with the
// tests run inside its event loop once it has started; their result. With
// `controlServerOnFreePort`, the settings put the control server on a free port (other
// programs under test may hold the usual one).
inline int runTheProgramWithTheTests(int argc, char** argv, bool controlServerOnFreePort)
{
    static int result = 1;
    qAddPreRoutine([] {
        QTimer::singleShot(0, qApp, [] {
            result = RUN_ALL_TESTS();
            QCoreApplication::exit(result);
        });
    });
    lumi::applyApplicationIdentity();
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    {
        QSettings config(ServiceSettings::configPath(), QSettings::IniFormat);
        if (controlServerOnFreePort) {
            config.setValue(QStringLiteral("Services/ControlServerPort"), 0);
        }
        // The software renderer (and the segmentation, where it runs) keeps the processor busy:
        // the user has ticked "do not remind me today" on the resource warning, whose dialog
        // would wait.
        config.setValue(QStringLiteral("Global/ResourceMsgAllowTime"),
                        QDateTime::currentMSecsSinceEpoch() + 24LL * 3600 * 1000);
    }
    lumi::app::run(argc, argv);
    return result;
}

// The program runs its graph on the camera and the camera's child is selected. With a
// `cameraTab`, the camera's tab must also carry that name.
inline void waitForTheLivePicture(LumiscopeV4* window, const QString& cameraTab = QString())
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(waitUntil([&] { return window->mainUiState() == MAIN_UI_STATE_NORMAL; }, 30000));
    ASSERT_TRUE(waitUntil([] { return SceneManager::singleton()->m_bIsGraphRun.load(); }, 60000));
    // The camera's tab comes once its source runs; its child is then the selected one.
    auto* tabs = window->findChild<QTabWidget*>("tabWidget");
    ASSERT_NE(tabs, nullptr);
    ASSERT_TRUE(waitUntil(
        [&] { return tabs->count() >= 1 && (cameraTab.isEmpty() || tabs->tabText(0) == cameraTab); }, 120000));
    SCENE_CHILD_INFO child;
    ASSERT_TRUE(waitUntil([&] { return SceneManager::singleton()->getCurrentChildInfo(child); }, 60000));
}

// Opens the side bar's panel of `type` with its button, as a user does; `name` names the
// button in the failure when the side bar has none.
template <typename Panel>
Panel* openSidePanel(LumiscopeV4* window, WidgetFunctionBtn::FuncBtnType type, const char* name)
{
    for (WidgetFunctionBtn* button : window->findChildren<WidgetFunctionBtn*>()) {
        if (button->type() == type) {
            EXPECT_TRUE(waitUntil([&] { return button->isVisible() && button->isEnabled(); }, 30000));
            QTest::mouseClick(button->findChild<QPushButton*>("functionBtn"), Qt::LeftButton);
            auto* panel = qobject_cast<Panel*>(button->panel());
            EXPECT_TRUE(panel && waitUntil([&] { return panel->isVisible(); }, 10000));
            return panel;
        }
    }
    ADD_FAILURE() << "no " << name << " button in the side bar";
    return nullptr;
}

// A click on a check box's switch (the box has no text: its indicator is all it shows).
inline void clickSwitch(QCheckBox* box)
{
    QStyleOptionButton option;
    option.initFrom(box);
    QTest::mouseClick(box, Qt::LeftButton, {},
                      box->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, box).center());
}

#ifdef LUMI_VCAM_CLIENT
// (For the tests built with the path of the virtual camera's client.)

// One frame of the virtual camera, read by its client as another program does; the client's
// raw file goes into `folder`.
inline QImage virtualCameraFrame(const QString& folder)
{
    static int count = 0;
    const QString file = folder + QStringLiteral("/frame%1.raw").arg(++count);
    QProcess client;
    client.start(QStringLiteral(LUMI_VCAM_CLIENT), {"--seconds", "60", "--frames", "3", "--save", file});
    // The program's own event loop runs meanwhile: it serves the client.
    if (!waitUntil([&] { return client.state() == QProcess::NotRunning; }, 90000)) {
        client.kill();
        client.waitForFinished();
        return QImage();
    }
    const QString out = QString::fromUtf8(client.readAllStandardOutput());
    const QRegularExpressionMatch device = QRegularExpression("device .* (\\d+)x(\\d+) \\d+/\\d+").match(out);
    QFile raw(file);
    if (client.exitCode() != 0 || !device.hasMatch() || !raw.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << out.toStdString() << client.readAllStandardError().toStdString();
        return QImage();
    }
    const int w = device.captured(1).toInt();
    const int h = device.captured(2).toInt();
    const QByteArray data = raw.readAll();
    if (data.size() != qint64(w) * h * 4) {
        ADD_FAILURE() << "a frame of " << data.size() << " bytes for " << w << "x" << h;
        return QImage();
    }
    return QImage(reinterpret_cast<const uchar*>(data.constData()), w, h, w * 4, QImage::Format_ARGB32).copy();
}

// Frames until one satisfies `done` (or 240 s have passed); the last frame read.
inline QImage frameWhere(const QString& folder, const std::function<bool(const QImage&)>& done)
{
    QImage frame;
    QElapsedTimer timer;
    timer.start();
    do {
        frame = virtualCameraFrame(folder);
    } while (timer.elapsed() < 240000 && (frame.isNull() || !done(frame)));
    return frame;
}
#endif

} // namespace lumi::test
