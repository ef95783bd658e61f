// A graph driver for the window and tray tests: it records every request, in order, and
// answers as a machine with one camera whose graph starts.
#pragma once

#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>

#include "PreviewGraph.h"

namespace lumi::test {

class RecordingPreviewGraph : public PreviewGraph {
public:
    RecordingPreviewGraph() { m_clock.start(); }

    void createVirtualDevice() override { record("createVirtualDevice"); }
    bool startGraph(QWidget* preview) override
    {
        record("startGraph");
        m_preview = preview;
        m_running = true;
        return true;
    }
    void stopGraph() override
    {
        record("stopGraph");
        m_running = false;
    }
    bool hasCaptureDevices() override { return m_haveDevices; }
    bool isGraphRunning() override { return m_running; }
    void rescanDevices() override { record("rescanDevices"); }

    QStringList calls;
    QList<qint64> times; // milliseconds since construction, one per call
    QWidget* m_preview = nullptr;
    bool m_running = false;
    bool m_haveDevices = true;

    int count(const QString& call) const { return calls.count(call); }
    qint64 timeOf(const QString& call) const
    {
        const int i = calls.lastIndexOf(call);
        return i < 0 ? -1 : times[i];
    }
    qint64 now() const { return m_clock.elapsed(); }

private:
    void record(const char* call)
    {
        calls << QString::fromLatin1(call);
        times << m_clock.elapsed();
    }
    QElapsedTimer m_clock;
};

} // namespace lumi::test
