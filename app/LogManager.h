// Opens the program's log for the life of the user interface: one file per start in the
// temporary folder ("LumiscopeV4Log.g3log.<YYYYMMDD-HHMMSS>.log"), DEBUG lines disabled.
// main() holds one by value from the engine start until after the event loop.
// While it lives, the toolkit's messages (the scene manager's and device manager's logging
// categories among them) go into the same file, at their own levels, as "[category] text",
// and so do GLib's (GStreamer's warnings among them) as "[glib->domain:0] text" and the audio
// effect library's as "[sonicfx->libsonicfx:0] text".
#pragma once

#include <QString>
#include <QtGlobal>

class LogManager {
public:
    // `folder` empty: the toolkit's temporary folder.
    explicit LogManager(const QString& folder = QString());
    virtual ~LogManager();
    LogManager(const LogManager&) = delete;
    LogManager& operator=(const LogManager&) = delete;

    static QString filePrefix() { return QStringLiteral("LumiscopeV4Log"); }

    // Sends the toolkit's and GLib's messages into the program's log from now on, also before
    // a LogManager opens the file (they are kept for it); the program calls it first thing.
    static void routeMessagesToLog();

private:
    QtMessageHandler m_previousHandler = nullptr;
};
