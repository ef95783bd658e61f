// Snapshots of the composed output: a PNG file named by the local time, written by the engine
// from the next output frame; the caller waits for the engine's report, for a bounded time.
#include "SceneManager.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <mutex>

#include "VexaGstPipGraph.h"

Q_DECLARE_LOGGING_CATEGORY(lcScene)

bool SceneManager::takeSnapshot(QString folder, QString* writtenPath)
{
    // One snapshot at a time: the engine takes one output snapshot at a time, and the result
    // read below belongs to this call's request.
    static std::mutex serial;
    std::lock_guard<std::mutex> one(serial);
    if (!m_pGraph) {
        qCInfo(lcScene) << "!m_pGraph";
        return false;
    }
    QString base = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!folder.isEmpty()) {
        base = folder;
    }
    if (!QDir(base).exists()) {
        QDir().mkpath(QDir(base).absolutePath());
    }
    base += QStringLiteral("/Tessaline Lumiscope/");
    if (!QDir(base).exists()) {
        QDir().mkpath(QDir(base).absolutePath());
    }
    const QString path =
        base + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss_zzz")) + QStringLiteral(".png");
    qCInfo(lcScene) << "takeSnapshot" << path;

    m_lastSnapshotStatus = SNAPSHOT_FAILED;
    lockGraphEvent(GRAPH_EVENT_TYPE_ACTION, -1);
    bool accepted = false;
    {
        std::lock_guard<std::mutex> graphLock(m_lockGraph);
        accepted = m_pGraph && m_pGraph->takeSnapshot(-1, IMAGE_FORMAT_PNG, path);
    }
    if (!accepted) {
        unlockGraphEvent(GRAPH_EVENT_TYPE_ACTION, -1);
        qCWarning(lcScene) << "takeSnapshot: the engine refused the snapshot" << path;
        return false;
    }
    // The engine reports within its own snapshot time-out; a report that never comes must not
    // hold the caller (the main window) for ever.
    if (!m_tableGraphAction.waitEmpty(3000, kSnapshotWaitMs)) {
        qCCritical(lcScene) << "takeSnapshot: no report from the engine within" << kSnapshotWaitMs << "ms";
        unlockGraphEvent(GRAPH_EVENT_TYPE_ACTION, -1);
        return false;
    }
    const bool written = m_lastSnapshotStatus == SNAPSHOT_OK && QFileInfo::exists(path);
    if (!written) {
        qCWarning(lcScene) << "takeSnapshot: the picture was not written" << path;
        return false;
    }
    if (writtenPath) {
        *writtenPath = path;
    }
    return true;
}
