// SIGTERM, SIGINT and SIGHUP (a desktop log-out, `kill`, a service manager, Ctrl+C, a closed
// terminal) reach the event loop as a Qt signal, so the program ends the way its own Close
// does: settings written, the graph stopped, the log complete. The handler only writes the
// signal's number into a socket pair; a socket notifier reads it in the thread that made the
// object and emits `terminationRequested`.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace lumi::app {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; one object at a time. The previous handlers come back when it goes.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the socket pair or a handler could not be set up (logged); the signals then
    // keep their previous behaviour.
    bool isInstalled() const { return m_installed; }

    // The signals handled.
    static const int kSignals[3];

signals:
    void terminationRequested(int signalNumber);

private:
    void readPending();

    QSocketNotifier* m_notifier = nullptr;
    bool m_installed = false;
};

} // namespace lumi::app
