// The outside headers most test programs read, precompiled once for all of them (see
// lumi_add_gtest in tests/CMakeLists.txt): once for each kind of program (Qt widgets, Qt without
// widgets, no Qt), as GCC uses a precompiled header only with the options it was made with. Each
// group is included only where the program itself can see it.
#pragma once

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Qt's widget programs: GLib's own headers come before Qt's, whose keywords (signals, slots)
// would otherwise meet GLib's member names.
#if defined(QT_WIDGETS_LIB)
#if __has_include(<gst/gst.h>)
#include <gio/gio.h>
#include <gst/gst.h>
#endif
#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>
#endif
