// EptzSceneCalls: what the auto framing panel and its preset items ask of the scene manager's
// EPTZ side and of the web-socket control server, beyond what every effect panel asks through
// PanelSceneCalls (the selected child, its device's functions, the scenes, the on/off and
// hot-key analytics, the hot-key registry and the zoom slider). The program uses the built-in
// calls over SceneManager, LumiscopeGa and WebsocketManager; tests install a recording one
// before they make a panel. GUI thread.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>

#include "SceneChildInfo.h"

class QObject;

class EptzSceneCalls {
public:
    // One stored preset of a device, as the preset items read it: the position and the zoom (a
    // percentage, 100 for the whole picture) rescaled to the source's present size.
    struct Preset {
        int x = 0;
        int y = 0;
        int zoom = 100;
        int width = 0;
        int height = 0;
    };

    virtual ~EptzSceneCalls() = default;

    // The calls in use (never null).
    static EptzSceneCalls* instance();
    // Replaces the calls; null restores the built-in ones. Panels made before keep their
    // connections to the old notifiers.
    static void install(std::shared_ptr<EptzSceneCalls> calls);

    // The object whose updateEptzItem(int) and updateEptzImage() the panel follows (the scene
    // manager); may be null.
    virtual QObject* eptzNotifier();
    // The object whose eptzEnable(bool), eptzModeChange(int), eptzIndexChange(int) and
    // refreshEptzImage() carry the remote requests (the control server); may be null.
    virtual QObject* remoteNotifier();

    virtual bool updateEptz(const QString& childId, int keystoneBeforeDoneZoom, int originalZoom, bool on, int mode,
                            int selectedPreset, bool presetPicked);
    virtual bool setEptzRestore(const SCENE_CHILD_INFO& child);
    virtual bool refreshEptzSnapshot(const QString& childId, bool force);
    // The device's cached EPTZ snapshot; a null image when none is cached.
    virtual QImage getEptzSnapshotImage(const QString& childId);
    // A preset of the child's device in the current profile; false without a graph or when
    // the source's size cannot be read.
    virtual bool getEptzPreset(const QString& childId, int sceneIndex, int preset, Preset& out);
    virtual bool turnOnOffBodyDetection(const QString& childId, bool on);
    virtual bool turnOnOffFaceDetection(const QString& childId, bool on);
    virtual void setResourceFolder(const QString& childId, const QString& folder);
    // The AI model folder the engine's detectors read.
    virtual QString aiModelFolder();

    // Analytics: the newly selected EPTZ mode, and a preset picked in manual mode (sent with
    // the device's analytics product name when it has a capability record).
    virtual void sendGaEptzMode(const QString& childId, int mode);
    virtual void sendGaEptzPreset(const QString& childId, int preset);

    // Hands a preset's thumbnail (PNG) to the control server, which answers "getEptzImage".
    virtual void publishEptzImage(int preset, const QByteArray& png);
};
