// A recording stand-in for the panels' neighbours: one scene child the test sets, a log of
// every scene-manager, analytics and window call in a readable form, and a notifier object the
// test emits needUpdateTool, updateKeystoneCorrectionUI, globalKeyPressed and the EPTZ signals
// from. Like the scene manager, it stores what the update operations (the EPTZ ones too) set
// in the child, so the panel's next read sees it. The EPTZ thumbnails handed to the control
// server are kept per preset and, with a control server set, passed on to it.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QQueue>
#include <QSize>
#include <QStringList>

#include <map>
#include <optional>

#include "PanelSceneCalls.h"
#include "websocketmanager.h"

// Lets a test drive a panel from both sides. Calls from the panel land in the overridden methods,
// which mostly append a line of text to log, and some of them also write their arguments into
// child, where getCurrentChildInfo picks them up again. Signals run the other way: the scene,
// hotkey and EPTZ getters hand out one shared notifier, while the remote getter hands out the
// control server. A test sets the child, presets and prepared answers before the panel asks for
// them, then compares the log through take(). Nothing here is locked, so the panel and the test
// have to use it from one thread.
class FakePanelNotifier : public QObject {
    Q_OBJECT
signals:
    void needUpdateTool();
    void updateKeystoneCorrectionUI(QString childId, int state);
    void globalKeyPressed(int key, bool shift, bool control, bool alt, bool keypad);
    void updateEptzItem(int index);
    void updateEptzImage();
};

// Formats a corner for the log: x 0.5 and y 1 give "(0.5,1)", so whole numbers carry no decimal
// point in the expected strings.
inline QString pointText(const QPointF& p)
{
    return QStringLiteral("(%1,%2)").arg(p.x()).arg(p.y());
}

// Log entries are compared as text, so their format is part of the contract with the tests. Flags
// print as 1 or 0: faceEffect for id "cam", enabled, 30 and 40 reads "faceEffect(cam,1,30,40)".
class FakePanelSceneCalls : public PanelSceneCalls {
public:
    FakePanelNotifier notifier;
    // While this is unset, the update operations still log and return their usual result but store
    // nothing.
    std::optional<SCENE_CHILD_INFO> child;
    QList<int> functions;
    QVector<SCENE_INFO> scenes;
    // Returned as it stands, without a check against the size of scenes; setCurrentChildIndex does
    // not change it.
    int sceneIndex = 0;
    bool windowExists = true;
    std::optional<bool> functionOpen; // unset: the built-in answer from the panel's state
    QQueue<bool> keystoneResults;     // answers of the next V2 calls; true once empty
    QStringList log;
    // EPTZ: the control server whose requests the panel follows (none unless set), the cached
    // snapshot, the stored presets (absent: x 0, y 0, zoom 100 over presetSize) and the
    // thumbnails handed on, by preset and in order.
    WebsocketManager* remote = nullptr;
    QImage snapshot;
    std::map<int, Preset> presets;
    QSize presetSize{1920, 1080};
    bool presetsReadable = true;
    std::map<int, QByteArray> published;
    QList<int> publishOrder;

    QObject* sceneNotifier() override { return &notifier; }
    QObject* hotkeyNotifier() override { return &notifier; }
    QObject* eptzNotifier() override { return &notifier; }
    QObject* remoteNotifier() override { return remote; }

    // Hands out a copy, so changes the panel makes to it reach child only through an update
    // operation. Without a child, out is left untouched.
    bool getCurrentChildInfo(SCENE_CHILD_INFO& out) override
    {
        if (!child) {
            return false;
        }
        out = *child;
        return true;
    }
    QList<int> supportFunctions(const QString&) override { return functions; }

    bool updateSceneChildFaceEffect(const QString& id, bool enable, int smooth, int white) override
    {
        log << QStringLiteral("faceEffect(%1,%2,%3,%4)").arg(id).arg(enable).arg(smooth).arg(white);
        if (child) {
            child->bBeautyFaceOn = enable;
            child->nBeautyFaceSmooth = smooth;
            child->nBeautyFaceWhite = white;
        }
        return true;
    }
    bool updateSceneChildKeystoneCorrection(const QString& id, bool enable, float vertical, float horizontal,
                                            bool final) override
    {
        // The first-version operation stores nothing in this system.
        log << QStringLiteral("keystone(%1,%2,%3,%4,%5)").arg(id).arg(enable).arg(vertical).arg(horizontal).arg(final);
        // False is the fixed answer here, and child keeps its values, so a read afterwards shows
        // no trace of the call.
        return false;
    }
    bool updateSceneChildKeystoneCorrectionV2(const QString& id, bool enable, bool isAuto, bool done, bool force,
                                              QPointF tl, QPointF tr, QPointF bl, QPointF br, double moveX,
                                              double moveY, bool reset) override
    {
        // Logged before the result is chosen, so a refused call shows up as well. The corners go
        // through one four-string arg() call that fills %6 to %9 together; the single calls around
        // it fill the lowest marker left, so their order must match the parameters.
        log << QStringLiteral("v2(%1,on=%2,auto=%3,done=%4,force=%5,%6,%7,%8,%9,%10,%11,%12)")
                   .arg(id)
                   .arg(enable)
                   .arg(isAuto)
                   .arg(done)
                   .arg(force)
                   .arg(pointText(tl), pointText(tr), pointText(bl), pointText(br))
                   .arg(moveX)
                   .arg(moveY)
                   .arg(reset);
        // One answer is used up per call, even without a child. With false and true queued, the
        // first call leaves child as it was, the second stores, and a third stores too because the
        // queue is empty.
        const bool result = keystoneResults.isEmpty() ? true : keystoneResults.dequeue();
        // The id is not compared with the child's. The force flag, the move distances and the
        // reset flag appear only in the log.
        if (child && result) {
            child->bKeystoneCorrectionEnableV2 = enable;
            child->bKeystoneCorrectionModeV2 = isAuto;
            child->bKeystoneCorrectionIsDoneV2 = done;
            child->ptKeystoneTopLeft = tl;
            child->ptKeystoneTopRight = tr;
            child->ptKeystoneBottomLeft = bl;
            child->ptKeystoneBottomRight = br;
        }
        return result;
    }
    bool updateKeystoneCorrectionV2Mode(const QString& id, int mode, int width, int height) override
    {
        log << QStringLiteral("mode(%1,%2,%3,%4)").arg(id).arg(mode).arg(width).arg(height);
        if (child) {
            child->nKeystoneCorrectionV2AdjustMode = mode;
            child->nKeystoneCorrectionV2AdjustWidthPersent = width;
            child->nKeystoneCorrectionV2AdjustHeightPersent = height;
        }
        return true;
    }
    bool resetKeystoneCorrectionDoneZoomSize(const QString& id) override
    {
        // Leaves child alone; the log entry is the only effect.
        log << QStringLiteral("resetDoneZoom(%1)").arg(id);
        return true;
    }
    QVector<SCENE_INFO> getSceneInfo() override { return scenes; }
    int getCurrentSceneIndex() override { return sceneIndex; }
    bool setCurrentChildIndex(int index) override
    {
        log << QStringLiteral("setCurrentChildIndex(%1)").arg(index);
        return true;
    }
    void sendGaFunctionOnOff(const QString& id, const QString& function, bool on) override
    {
        log << QStringLiteral("gaOnOff(%1,%2,%3)").arg(id, function).arg(on);
    }
    void sendGaFilterValue(const QString& id, const QString& filter, int value) override
    {
        log << QStringLiteral("gaFilter(%1,%2,%3)").arg(id, filter).arg(value);
    }
    void sendGaKeyStoneCorrectionMode(const QString& id, bool isAuto) override
    {
        log << QStringLiteral("gaKeystoneMode(%1,%2)").arg(id).arg(isAuto);
    }
    void setResourceFolder(const QString& id, const QString& folder) override
    {
        log << QStringLiteral("folder(%1,%2)").arg(id, folder);
    }
    bool updateEptz(const QString& id, int beforeDone, int original, bool on, int mode, int selected,
                    bool picked) override
    {
        log << QStringLiteral("eptz(%1,%2,%3,%4,%5,%6,%7)")
                   .arg(id)
                   .arg(beforeDone)
                   .arg(original)
                   .arg(on)
                   .arg(mode)
                   .arg(selected)
                   .arg(picked);
        // Unlike the keystone and face updates, this stores only when the id is the child's own,
        // so a call for another camera is logged and returns true but changes nothing. The values
        // before and after on, mode and selected (beforeDone, original, picked) are not stored.
        if (child && child->strChildId == id) {
            child->bEptzOn = on;
            child->nEptzMode = mode;
            child->nEptzSelectedIndex = selected;
        }
        return true;
    }
    bool setEptzRestore(const SCENE_CHILD_INFO& c) override
    {
        // Takes the id and index from the argument, not from child, so the log shows what the
        // panel passed even where the two differ.
        log << QStringLiteral("restore(%1,%2)").arg(c.strChildId).arg(c.nEptzSelectedIndex);
        return true;
    }
    bool refreshEptzSnapshot(const QString& id, bool force) override
    {
        // Records the request only; the image returned by getEptzSnapshotImage stays the one the
        // test assigned.
        log << QStringLiteral("snapshot(%1,%2)").arg(id).arg(force);
        return true;
    }
    QImage getEptzSnapshotImage(const QString&) override { return snapshot; }
    bool getEptzPreset(const QString&, int, int preset, Preset& out) override
    {
        // Simulates a failed read: out keeps whatever the caller had in it, even for a preset that
        // is stored.
        if (!presetsReadable) {
            return false;
        }
        // Looked up by preset number alone, so the id and the second argument make no difference.
        // find() is used because operator[] would insert an entry and a later read would no longer
        // get the default.
        const auto found = presets.find(preset);
        if (found != presets.end()) {
            out = found->second;
        } else {
            // With the default presetSize an absent preset reads as 0, 0, 100, 1920, 1080. The
            // size is taken at the time of the call, so changing presetSize affects later reads.
            out = Preset{0, 0, 100, presetSize.width(), presetSize.height()};
        }
        return true;
    }
    bool turnOnOffBodyDetection(const QString& id, bool on) override
    {
        log << QStringLiteral("body(%1,%2)").arg(id).arg(on);
        return true;
    }
    bool turnOnOffFaceDetection(const QString& id, bool on) override
    {
        log << QStringLiteral("face(%1,%2)").arg(id).arg(on);
        return true;
    }
    QString aiModelFolder() override { return QStringLiteral("/models"); }
    void sendGaEptzMode(const QString& id, int mode) override
    {
        log << QStringLiteral("gaMode(%1,%2)").arg(id).arg(mode);
    }
    void sendGaEptzPreset(const QString& id, int preset) override
    {
        log << QStringLiteral("gaPreset(%1,%2)").arg(id).arg(preset);
    }
    void publishEptzImage(int preset, const QByteArray& png) override
    {
        // Keeps the latest image per preset, while publishOrder keeps repeats: publishing 2, 1, 2
        // leaves two images and the order 2, 1, 2. No log entry is written, so take() does not
        // show these calls.
        published[preset] = png;
        publishOrder << preset;
        if (remote) {
            remote->updateEptzImage(preset, png);
        }
    }
    void sendHotKeyUsing(const QString& hotKey) override { log << QStringLiteral("gaHotKey(%1)").arg(hotKey); }
    void sendClickEvent(const QString& name) override { log << QStringLiteral("gaClick(%1)").arg(name); }
    bool mainWindowExists() override { return windowExists; }
    bool updateZoomSliderPos() override
    {
        log << QStringLiteral("zoom");
        return true;
    }
    bool isFunctionOpen(int type, const QWidget* panel) override
    {
        // Tests whether the optional is set, not its value, so a stored false forces "closed"
        // instead of falling through to the base class.
        return functionOpen ? *functionOpen : PanelSceneCalls::isFunctionOpen(type, panel);
    }

    // The log without the given entries (e.g. the zoom refreshes), and cleared.
    QStringList take(const QStringList& without = {})
    {
        QStringList result;
        for (const QString& entry : qAsConst(log)) {
            // Entries are compared whole: "zoom" drops the zoom refreshes but would not drop
            // "zoom(1)".
            if (!without.contains(entry)) {
                result << entry;
            }
        }
        // Clears the skipped entries too, so a later take() cannot bring them back, and the next
        // one covers only calls made since this one.
        log.clear();
        return result;
    }
};
