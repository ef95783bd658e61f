// Shared by the main program's widget tests: a widget application with the program's
// identity, a fresh application-data folder per run, the built-in skins, and helpers that run
// a modal dialog and act on it from inside its event loop.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QStandardPaths>
#include <QTimer>

#include <functional>

#include "AppIdentity.h"
#include "UiResources.h"

namespace ui::test {

inline int runWidgetTests(int argc, char** argv)
{
    QApplication app(argc, argv);
    lumi::applyApplicationIdentity();
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    lumi::initUiResources();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Runs dialog->exec() and, once the dialog shows, calls act (from within the modal loop).
// A dialog still open 10 s later is rejected so that a failing test cannot hang.
inline int execAndAct(QDialog* dialog, const std::function<void()>& act)
{
    bool acted = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!acted && dialog->isVisible()) {
            acted = true;
            act();
        }
    });
    poll.start();
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [dialog] {
        ADD_FAILURE() << "dialog still open after 10 s";
        dialog->reject();
    });
    guard.start(10000);
    return dialog->exec();
}

} // namespace ui::test
