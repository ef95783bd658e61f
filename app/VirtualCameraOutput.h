// VirtualCameraOutput: the virtual camera "Tessaline Lumiscope 4 Virtual Camera" as the program
// publishes it through the engine's virtual camera service, and the sink that carries the
// graph's output to it while a client streams. The graph driver tells it which graph runs
// (attach) and when that graph goes (detach); the sink is added only while both a client
// streams and a graph runs.
#pragma once

#include <QMutex>
#include <QObject>
#include <QString>

class VexaGstPipGraph;

class VirtualCameraOutput : public QObject {
    Q_OBJECT
public:
    static QString virtualCameraName() { return QStringLiteral("Tessaline Lumiscope 4 Virtual Camera"); }

    // Starts the service and publishes the device; false (and a log line) when either fails.
    bool publish();
    bool isStreaming() const;
    // The running graph: gets the sink now when a client streams.
    void attach(VexaGstPipGraph* graph);
    // The graph is about to stop; its sink goes with it.
    void detach(VexaGstPipGraph* graph);

signals:
    void clientStarted();
    void clientStopped();

private:
    void onStreamStart(const QString& id);
    void onStreamStop(const QString& id);
    void addSinkLocked();

    mutable QMutex m_lock; // guards the members below
    QString m_deviceId;
    bool m_streaming = false;
    VexaGstPipGraph* m_graph = nullptr;
    int m_sinkId = -1;
};
