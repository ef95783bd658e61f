// A recording stand-in for the panels' neighbours: one scene child the test sets, a log of
// every scene-manager, analytics and window call in a readable form, and notifier objects the
// test emits needUpdateTool, updateKeystoneCorrectionUI and globalKeyPressed from. Like the
// scene manager, it stores what the update operations set in the child, so the panel's next
// read sees it.
#pragma once

#include <QObject>
#include <QPointF>
#include <QQueue>
#include <QStringList>

#include <optional>

#include "PanelSceneCalls.h"

class FakePanelNotifier : public QObject {
    Q_OBJECT
signals:
    void needUpdateTool();
    void updateKeystoneCorrectionUI(QString childId, int state);
    void globalKeyPressed(int key, bool shift, bool control, bool alt, bool keypad);
};

inline QString pointText(const QPointF& p)
{
    return QStringLiteral("(%1,%2)").arg(p.x()).arg(p.y());
}

class FakePanelSceneCalls : public PanelSceneCalls {
public:
    FakePanelNotifier notifier;
    std::optional<SCENE_CHILD_INFO> child;
    QList<int> functions;
    QVector<SCENE_INFO> scenes;
    int sceneIndex = 0;
    bool windowExists = true;
    std::optional<bool> functionOpen; // unset: the built-in answer from the panel's state
    QQueue<bool> keystoneResults;     // answers of the next V2 calls; true once empty
    QStringList log;

    QObject* sceneNotifier() override { return &notifier; }
    QObject* hotkeyNotifier() override { return &notifier; }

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
        return false;
    }
    bool updateSceneChildKeystoneCorrectionV2(const QString& id, bool enable, bool isAuto, bool done, bool force,
                                              QPointF tl, QPointF tr, QPointF bl, QPointF br, double moveX,
                                              double moveY, bool reset) override
    {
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
        const bool result = keystoneResults.isEmpty() ? true : keystoneResults.dequeue();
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
        return functionOpen ? *functionOpen : PanelSceneCalls::isFunctionOpen(type, panel);
    }

    // The log without the given entries (e.g. the zoom refreshes), and cleared.
    QStringList take(const QStringList& without = {})
    {
        QStringList result;
        for (const QString& entry : qAsConst(log)) {
            if (!without.contains(entry)) {
                result << entry;
            }
        }
        log.clear();
        return result;
    }
};
