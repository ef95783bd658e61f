// A scene-aware graph driver for the main window tests: a device list and capability traits
// the test sets, a scene of children, a start result the test chooses, and a record of every
// call that changes something (in order). Device arrival and removal are emitted by the test.
#pragma once

#include <QMap>
#include <QStringList>
#include <QWidget>

#include "PreviewGraph.h"
#include "SceneShellCalls.h"

namespace lumi::test {

// Stands in for the real graph by plain public fields: the test sets devices, traits, scenes and
// results, the queries answer from them, and the recorded requests append a line to calls. Queries
// are left out of calls, so a test can compare the whole list without caring how often the window
// asks; only scene reads are counted, in sceneReads.
class FakeScenePreviewGraph : public PreviewGraph {
public:
    void createVirtualDevice() override { calls << "createVirtualDevice"; }
    // running follows startResult, so after a refused start isGraphRunning() says false as well,
    // even if the graph ran before.
    bool startGraph(QWidget*) override
    {
        calls << "startGraph";
        running = startResult;
        return startResult;
    }
    void stopGraph() override
    {
        calls << "stopGraph";
        running = false;
    }
    // Derived from the device list, so the two answers cannot disagree.
    bool hasCaptureDevices() override { return !devices.isEmpty(); }
    bool isGraphRunning() override { return running; }
    void rescanDevices() override {}
    void startDeviceMonitor() override { calls << "startDeviceMonitor"; }
    QStringList devicePaths() override { return devices; }
    // A path without an entry in traits gets default-constructed traits.
    DeviceTraits deviceTraits(const QString& path) override { return traits.value(path, DeviceTraits()); }
    bool isVirtualCameraStreaming() override { return streaming; }
    void setSuspend(bool on) override { calls << (on ? "setSuspend(true)" : "setSuspend(false)"); }
    int currentSceneIndex() override { return sceneIndex; }
    QVector<SCENE_INFO> sceneInfo() override
    {
        ++sceneReads;
        return scenes;
    }
    bool currentChildInfo(SCENE_CHILD_INFO& child) override
    {
        // Both indexes are checked before at(), which must not be called out of range, and the
        // scene index first because the child check reads that scene. On false the caller's child
        // stays untouched.
        if (sceneIndex < 0 || sceneIndex >= scenes.size() || childIndex < 0
            || childIndex >= scenes.at(sceneIndex).childList.size()) {
            return false;
        }
        child = scenes.at(sceneIndex).childList.at(childIndex);
        return true;
    }
    // The index is stored unchecked; one out of range makes currentChildInfo() return false.
    void setCurrentChildIndex(int index) override
    {
        calls << QStringLiteral("setCurrentChildIndex(%1)").arg(index);
        childIndex = index;
    }
    // Only the id is recorded. The position values are dropped and the stored scene does not
    // change.
    bool updateSceneChildPosition(const QString& id, float, float, float, float, float) override
    {
        calls << QStringLiteral("updateSceneChildPosition(%1)").arg(id);
        return true;
    }
    void changeCurrentSceneChildDevice(const SCENE_CHILD_INFO& child) override
    {
        calls << QStringLiteral("changeCurrentSceneChildDevice(%1)").arg(child.strChildId);
    }
    void stopDrawPositionRect() override { calls << "stopDrawPositionRect"; }
    bool takeSnapshot(const QString& folder, QString* writtenPath) override
    {
        calls << QStringLiteral("takeSnapshot(%1)").arg(folder);
        // The path is handed out only on success and only if the caller asked for it. No picture
        // is created; snapshotFile is just the text returned.
        if (snapshotWritten && writtenPath) {
            *writtenPath = snapshotFile;
        }
        return snapshotWritten;
    }
    void setAllowGaZoomSize(bool allow) override { calls << (allow ? "allowGaZoom(true)" : "allowGaZoom(false)"); }
    void setWindowMode(bool on) override { calls << (on ? "setWindowMode(true)" : "setWindowMode(false)"); }

    // One scene whose children have these ids and states.
    void setScene(const QList<QPair<QString, int>>& children)
    {
        SCENE_INFO scene;
        for (const auto& c : children) {
            SCENE_CHILD_INFO child;
            child.strChildId = c.first;
            child.nState = c.second;
            scene.childList << child;
        }
        // Replaces all earlier scenes but keeps childIndex. After a fresh start that is -1, so no
        // child is current until setCurrentChildIndex() is called; an old index 2 would miss in a
        // new scene of two children.
        scenes = {scene};
        sceneIndex = 0;
    }

    // Grows for the life of the object; a test that wants only later calls must clear it.
    QStringList calls;
    QStringList devices;
    QMap<QString, DeviceTraits> traits;
    bool startResult = true;
    bool running = false;
    bool streaming = false;
    // What a snapshot does: the picture written to this file, or nothing written.
    bool snapshotWritten = true;
    QString snapshotFile = QStringLiteral("/tmp/shots/Tessaline Lumiscope/20260101_120000_000.png");
    QVector<SCENE_INFO> scenes;
    // -1 means no current scene, and likewise no current child below.
    int sceneIndex = -1;
    int childIndex = -1;
    int sceneReads = 0; // calls of sceneInfo()
};

// Records the zoom, keystone-drawing and pan calls that the scene manager does not offer yet.
class RecordingShellCalls : public SceneShellCalls {
public:
    bool setEptzSliderZoom(const SCENE_CHILD_INFO& child, int zoom, int t, bool) override
    {
        calls << QStringLiteral("setEptzSliderZoom(%1,%2,%3)").arg(child.strChildId).arg(zoom).arg(t);
        return true;
    }
    bool updateEptzAutoKeystoneCorrection(const QString& id, int zoom) override
    {
        calls << QStringLiteral("updateEptzAutoKeystoneCorrection(%1,%2)").arg(id).arg(zoom);
        return true;
    }
    bool setKeystoneSliderZoomAfterDone(const SCENE_CHILD_INFO& child, int zoom) override
    {
        calls << QStringLiteral("setKeystoneSliderZoomAfterDone(%1,%2)").arg(child.strChildId).arg(zoom);
        return true;
    }
    bool getEptzCurrentProfileEptzInfo(const QString&, bool, int, int, int* zoom) override
    {
        // Any negative presetZoom reports failure and leaves the caller's zoom as it was.
        if (presetZoom < 0) {
            return false;
        }
        *zoom = presetZoom;
        return true;
    }
    bool showTargetDisplayOnly(bool all, const QString& id) override
    {
        calls << QStringLiteral("showTargetDisplayOnly(%1,%2)").arg(all ? "true" : "false", id);
        return true;
    }
    bool sendGaZoomSize(int zoom) override
    {
        calls << QStringLiteral("sendGaZoomSize(%1)").arg(zoom);
        return true;
    }
    bool drawKeystoneCorrectionLine(const QString& id, bool show, const Medora::VexaGstQuad& q) override
    {
        // The record holds two opposite corners only; a change in the other two does not show. For
        // id "c1", shown, from (0,0) to (10,20), the line ends in "(c1,true,0,0,10,20)".
        calls << QStringLiteral("drawKeystoneCorrectionLine(%1,%2,%3,%4,%5,%6)")
                     .arg(id, show ? "true" : "false")
                     .arg(q.topLeft.x())
                     .arg(q.topLeft.y())
                     .arg(q.bottomRight.x())
                     .arg(q.bottomRight.y());
        return true;
    }
    QStringList calls;
    int presetZoom = -1; // -1: the preset cannot be read
};

} // namespace lumi::test
