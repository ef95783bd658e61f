// Main of the graph test programs. Qt must not iterate GLib's default context: there the
// engine's GLib thread runs every graph's bus watch, and a Qt dispatcher on the same context
// would take it over (the application starts Qt the same way).
#include <gtest/gtest.h>

#include <QApplication>
#include <QtGlobal>

int main(int argc, char** argv)
{
    qputenv("QT_NO_GLIB", "1");
    // Counts live elements for the leak checks; read when the engine initialises GStreamer.
    qputenv("GST_TRACERS", "leaks(filters=GstElement)");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}
