// SceneManager: the process-wide controller of everything that is shown. It holds the scenes
// (picture-in-picture layouts) of the current profile with their children, owns the
// application's one picture-in-picture graph, the per-device objects of the running graph,
// the tables of pending graph events and the virtual camera output. The panels, the main
// window, the preview and the web-socket server reach it through SceneManager::singleton().
//
// Threads:
//
//   callers (main thread, relay) ──► startGraph / setCurrentSceneIndex / addSceneChild ...
//                                      │ register awaited report ─► GraphEventTable (3 tables)
//                                      │ changeThread(): object moves to the next ring thread
//   graph (on m_threadGraph) ── status signals, queued ──► ring thread k (owns the object)
//                                      └─ handler releases the event, wakes waiters
//   DeviceManager thread ── deviceInsert/deviceRemove, queued ──► ring thread k
//   rebuild thread (detached) ── about once a second rebuilds children whose source is down
//
// The ring has 100 QThreads, started on first use and never stopped while the object lives.
// Because each registration moves the object on, a handler that registered an event and then
// waits for it blocks only its own ring thread while the next one delivers the report. The
// object moves to the next ring thread that waits for events (one that runs no handler), and
// starts another only when all started ones are busy: the threads started match the handlers
// waiting at once, not the registrations made (which, going round the whole ring, kept 100
// threads and their event descriptors for the program's life after a few hundred switches).
#pragma once

#include <QImage>
#include <QList>
#include <QMap>
#include <QSet>
#include <QMutex>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariant>
#include <QVector>

#include <array>
#include <condition_variable>
#include <atomic>
#include <memory>
#include <functional>
#include <mutex>
#include <thread>
#include <chrono>

#include "CaptureFormatChoice.h"
#include "ChildAnimation.h"
#include "DeviceControllerFactory.h"
#include "Manager/DeviceManager.h"
#include "GraphEventTable.h"
#include "KeyStoneAutoCorrectionTimer.h"
#include "SceneChildInfo.h"
#include "VexaGstCommon.h"
#include "VexaGstGraphTypes.h"
#include "VexaGstParam.h"

class DeviceInfoController;
class DeviceSettingController;
class QWidget;
class VexaGstDeviceController;
class VexaGstPipGraph;

// The kinds of pending graph event and the table each lives in.
enum GRAPH_EVENT_TYPE {
    GRAPH_EVENT_TYPE_CONTROL = 0,       // control table, key = id (graph run: -1)
    GRAPH_EVENT_TYPE_SINK_ADD = 1,      // sink/source table, key = sink id + 65535
    GRAPH_EVENT_TYPE_SINK_DELETE = 2,   // sink/source table, key = sink id + 65535
    GRAPH_EVENT_TYPE_SOURCE_CREATE = 3, // sink/source table, key = source id
    GRAPH_EVENT_TYPE_SOURCE_ADD = 4,
    GRAPH_EVENT_TYPE_SOURCE_REMOVE = 5,
    GRAPH_EVENT_TYPE_ACTION = 6,        // action table, key = source id (output snapshot: -1)
};

class SceneManager : public QObject {
    Q_OBJECT
public:
    static SceneManager* singleton();

    explicit SceneManager(QObject* parent = nullptr);
    ~SceneManager() override;

    // ---- Public state read or written directly by the shell, preview and servers ----
    std::atomic<bool> m_bIsGraphRun{false};
    QSize m_BaseGraphResolution;             // output (mixer) size; the preview maps with it
    std::atomic<bool> m_bIsSuspend{false};
    std::atomic<bool> mIsVirtualSinkExist{false};
    std::atomic<bool> m_bIsVirtualDeviceStart{false};
    std::atomic<bool> m_bIsSendGaZoomSize{true};
    std::atomic<bool> m_bIsSupportRtxBackgroundRemove{false};
    // The main window's no-rectangle mode, which it mirrors here: no selection frame is drawn.
    std::atomic<bool> m_bNoRectMode{false};

    // ---- Graph event locks ----
    void lockGraphEvent(GRAPH_EVENT_TYPE nType, int nId);
    void unlockGraphEvent(GRAPH_EVENT_TYPE nType, int nId);
    // For events whose id only the engine call that starts them returns: the registration
    // after the call, and the release in the handler that keeps a report that came first.
    void lockGraphEventUnlessReported(GRAPH_EVENT_TYPE nType, int nId);
    void unlockGraphEventOrRemember(GRAPH_EVENT_TYPE nType, int nId);
    void waitForLockGraphControlFinished();
    void waitForLockGraphActionFinished();
    void waitForLockGraphSinkSourceFinished();
    void waitForAllGraphEventFinished();
    // Moves the object to the next ring thread (only effective on the owning thread).
    void changeThread();
    int eventThreadIndex() const { return m_nEventThreadIndex; }
    int pendingGraphEvents() const;

    // ---- Graph lifecycle ----
    QList<QSize> getSupportPipGraphResolution();
    bool setPipGraphResolutionIndex(int nIndex);
    bool startGraph(QWidget* pWidget);
    bool stopGraph();
    void setGraphEngine(int nEngine);
    bool isGraphExist();
    void startPreview(bool bResumeRender);
    void stopPreview();
    // Whether the window shows the preview; kept for the graphs built later.
    void setPreviewShown(bool shown);
    void startRebuildThread();
    void stopRebuildThread();
    void resetRebuildThreadCount();
    void sendGaVirtualLength();
    // The running graph (null while none), for the preview and the tests; do not keep it.
    VexaGstPipGraph* graph() const { return m_pGraph; }

    // ---- Profiles and scenes ----
    bool loadCurrentProfile();
    void generateDefaultProfiles();
    bool addScene();
    bool deleteScene();
    QVector<SCENE_INFO> getSceneInfo();
    DeviceSettingController* getDeviceSetting(QString strChildId, QString strProfile, int nScene);
    bool setCurrentSceneIndex(int nIndex, bool changeGraph);
    int getCurrentSceneIndex();
    int getCurrentChildIndex();
    bool restoreCurrentScene();

    // ---- Scene children ----
    void addSceneChild(SCENE_CHILD_INFO info, bool bAddToGraph);
    void deleteSceneChild(int nIndex);
    bool getCurrentChildInfo(SCENE_CHILD_INFO& out);
    // The distinct non-empty child ids of every scene of the current profile, scene 0 first.
    QStringList getCurrentAllSceneAllChildsId();
    // Selects a child of the current scene (the index is not checked) and re-applies its
    // placement, which draws the selection frame around it; always true.
    bool setCurrentChildIndex(int nIndex);
    bool updateSceneChildInfo(SCENE_CHILD_INFO info, bool bAddToGraph);
    bool updateSceneChildPosition(QString strChildId, float x, float y, float width, float height, float zoom);
    bool updateChildOrder();
    // Shows only the child with that id (showAll false) or every child, by opacity.
    void showTargetDisplayOnly(bool showAll, QString strChildId);
    // Draws the selection frame on the preview.
    void reDrawRect(QRect rect);
    // Puts the device info.strChildId in place of the selected child (or swaps the selected
    // child with the scene's child of that device).
    void changeCurrentSceneChildDevice(SCENE_CHILD_INFO info);

    // ---- Devices and sources ----
    void initAllProfileExistDevice();
    DeviceInfoController* getDeviceInfo(QString deviceId);
    VIDEO_CAPTURE_SETTING getDeviceLastVideoCaptureSettingWithAdjust(QString deviceId, int childOrder);
    QList<DEVICE_FORMAT_INFO> getDeviceFormatSetting(QString deviceId);
    void updateDeviceSettingInfo(QString deviceId);
    QSize getMaxResolution(QList<DEVICE_RESOLUTION_INFO> sizes);
    VIDEO_CAPTURE_SETTING getNearestResolutionAndFps(QSize size, VexaGstFrameRate rate,
                                                     QList<DEVICE_RESOLUTION_INFO> sizes);
    void createDeviceController(QString deviceId);
    void deleteDeviceController(QString deviceId);
    // The device's open controller (made on first request while the graph runs), or null.
    // A controller removed meanwhile stays valid for kControllerGraceMs after its removal;
    // use the pointer at once and do not keep it.
    VexaGstDeviceController* getDeviceController(QString deviceId);
    // Chooses the controller class of a product name (tests install their own).
    void setDeviceControllerFactory(device_controllers::Factory factory);
    void buildGraphFail(QString deviceId);
    void addNoDeviceMsg(QString childId, bool bDeviceListed);
    void initTextMsgInfo(int sourceId);
    void rebuildSceneChild(QString deviceId, SCENE_CHILD_INFO* child, bool bForce);
    void removeSourceHandler(int sourceId);
    bool deleteSource(int sourceId);
    bool deleteSource(QString deviceId, bool bForce);
    bool setOverlayInfo(int sourceId, const VexaGstOverlayParam& param);
    void deviceInsertHandler(QString devicePath);
    void deviceRemoveHandler(QString devicePath);
    void emitNeedUpdateUi();
    void updateOverlayTextLang();

    // ---- Detection and preview helpers ----
    void checkSupportRtxBackgroundRemove(bool bForce);
    bool isSupportRtxBackgroundRemove();
    void stopAllKeyStoneTimer();
    void stopDrawPositionRect();
    bool isOpacityShow(QString deviceId);
    ChildAnimation* getCurrentChildAnimationObject(int sceneIndex, QString childId);
    // Moves the child's crop towards one that frames the target (EPTZ auto framing).
    void onEptzAutoResizeReplace(QString deviceId, QRect target, int personCount);
    // Switch the engine's detectors of the child's camera; false (and a message) when the
    // child has no source or the engine refuses.
    bool turnOnOffBodyDetection(QString deviceId, bool bOn);
    bool turnOnOffFaceDetection(QString deviceId, bool bOn);

    // ---- Effects, EPTZ and keystone of a child (applied to its source, stored) ----
    void setResourceFolder(QString childId, QString folder);
    // Applies an EPTZ state: stored for the child, detectors switched by mode, and for manual
    // framing or EPTZ off the preset's transformation applied (animated over 500 ms with
    // bAnimate).
    bool updateEptz(QString childId, int nKeystoneBeforeDoneZoom, int nEptzOrginalZoom, bool bEptzOn, int nEptzMode,
                    int nSelectedIndex, bool bAnimate);
    // A preset slot of the child's device in the current profile (x and y rescaled to the
    // source's size, which width and height receive); false without a graph or source.
    bool getEptzCurrentProfileEptzInfo(QString strDeviceId, bool bEptzOn, int nSceneIndex, int nSelectedIndex, int& x,
                                       int& y, int& zoom, int& rotate, int& rotateCount, int& mirror, bool& isDefault,
                                       int& width, int& height);
    bool setEptzCurrentProfileEptzInfo(QString strDeviceId, bool bEptzOn, int nSceneIndex, int nSelectedIndex, int x,
                                       int y, int zoom, int rotate, int rotateCount, int mirror, bool isDefault,
                                       int width, int height);
    void fixedSizeAccordingLimit(int width, int height, int& x, int& y);
    // Moves the framing by a drag of `delta` output pixels.
    bool setEptzCurrentMove(SCENE_CHILD_INFO child, QPointF delta);
    // Zoom from the main window's slider (never snapped); `type` is not used.
    bool setEptzSliderZoom(SCENE_CHILD_INFO child, int nZoom, int type, bool bAnimate);
    bool setEptzRestore(SCENE_CHILD_INFO child);
    // The engine's transformation of the child's source; (0, 0, 0, 0) when there is none.
    Medora::VexaGstTransformationParam getVideoTransformationParam(QString strChildId);
    // Moves the child's transformation from `from` to `to` (3000 ms for the automatic modes,
    // 500 ms otherwise), from the picture shown now when an animation is running.
    void startEptzRunAnimation(QString strChildId, bool bAuto, Medora::VexaGstTransformationParam from,
                               Medora::VexaGstTransformationParam to);
    double eptzAiComputFactor(QSize size, QRectF a, QRectF b);
    bool checkEptzAiRectVary(QSize size, QRectF a, QRectF b);
    bool checkEptzAiFactorsStd(double f0, double f1, double f2, double f3);
    bool enableFace2D(QString childId, bool bEnable);
    bool updateSceneChildAngle(QString childId, VexaGstOverlayParam::SOURCE_ROTATE nRotate,
                               VexaGstOverlayParam::SOURCE_FLIP nFlip);
    bool updateSceneChildFaceEffect(QString childId, bool bEnable, int nSmoothLevel, int nWhiteLevel);
    // Sets and applies the keystone state of a child: off, automatic (the child's detection
    // timer runs), editing the corners (optionally seeded by a fresh detection) or finished
    // (the perspective correction of the corners applied).
    bool updateSceneChildKeystoneCorrectionV2(QString childId, bool bEnable, bool bIsAuto, bool bIsManualDone,
                                              bool bIsForceRefresh, QPointF topLeft, QPointF topRight,
                                              QPointF bottomLeft, QPointF bottomRight, double dMoveX, double dMoveY,
                                              bool bResetPosition);
    bool updateSceneChildKeystoneCorrection(QString childId, bool bEnable, float fVertical, float fHorizontal,
                                            bool bFinal);
    bool updateKeystoneCorrectionV2Mode(QString childId, int nMode, int nWidthPercent, int nHeightPercent);
    // The output rectangle for the quad (false for a quad whose edges have no length).
    bool getRectForKeystoneCorrectionZoomSize(QString childId, Medora::VexaGstQuad quad, QRect& rect, int nMode,
                                              int nWidthPercent, int nHeightPercent);
    bool setKeystoneSliderZoomAfterDone(SCENE_CHILD_INFO info, int nZoom);
    // The main window's zoom for a child while its keystone correction matters (zoom -1: the
    // stored one): re-applies the automatic correction, or the whole picture without a
    // detected quadrilateral; with EPTZ auto framing or tracking on only the zoom is kept.
    bool updateEptzAutoKeystoneCorrection(QString childId, int nZoom);
    bool resetKeystoneCorrectionDoneZoomSize(QString childId);
    void restoreKeystoneDoneLocation(SCENE_CHILD_INFO info);
    void drawKeystoneCorrectionLine(QString childId, bool bShow, Medora::VexaGstQuad quad);
    void closeDrawQuadFunction();
    static QPointF getIntersectPos(QPointF a1, QPointF a2, QPointF b1, QPointF b2);
    // The child's automatic detection timer (made on first use, on the main thread).
    KeyStoneAutoCorrectionTimer* getCurrentChildKeystoneCorectionTimerObject(QString childId);
    // The largest usable detection of `attempts` on the child's source.
    bool getKeyStoneCorrectionLargetestDetection(QString childId, QSize size, int attempts,
                                                 Medora::VexaGstQuad& quad);
    bool updateSceneChildRtxBackgroundRemove(QString childId, bool bEnable, bool bIsEnableRtxAutoLevel,
                                             float fLevel, int nRtxType, float fBlur, QColor color,
                                             QString strImage);
    bool updateSceneChildFace2d(QString childId, QString filePath);
    bool getEnableFace2DStatus(QString childId, bool& bEnable);
    // The blur level of background removal for a blur strength of 0.0 to 1.0.
    static int backgroundBlurLevel(float fraction);
    // The folder of the background removal's segmentation model.
    static QString backgroundRemovalModelFolder();
    // Takes a new preset picture of the device's camera (only when it has none, unless
    // bForce); true when a new picture was loaded. A failed snapshot keeps the old picture.
    bool refreshEptzSnapshot(QString childId, bool bForce);
    QImage getEptzSnapshotImage(QString deviceId);
    // <application data>/eptz/<file of the device>; empty without a graph.
    QString getEptzImagePath(QString strDeviceId);
    static QString translateDisplayNameToFolderName(QString strName);

    // ---- Virtual camera, snapshots and phone cast ----
    // What the virtual camera commands ask of the main window. The program installs it; each
    // call runs on the main thread while the relay's thread waits. Without it the scene
    // manager behaves as with a window that was never initialised, is hidden and has not
    // passed the camera permission flow (it asks through initUi).
    struct VirtualCameraWindow {
        std::function<bool()> permissionPassed;
        std::function<bool()> isInitUi;
        std::function<bool()> isHide;
        std::function<void()> initUi;      // does its work once
        std::function<void()> showAndHide; // shows the window and hides it again at once
        std::function<void()> initGraph;   // starts the graph on the preview when cameras exist
    };
    void setVirtualCameraWindow(VirtualCameraWindow window);
    // Publishes the virtual camera device once; false (and a log line) when the service refuses.
    bool createVirtualDevice();
    void deleteVirtualDevice();
    void addVirtualSink();
    void removeVirtualSink();
    // Drains the relay's commands (on the relay's thread; a second call while one drains
    // returns at once and its commands are handled by the running one).
    void startProcessVirtualDeviceCommand();
    void virtualCamStartHandler();
    // Whether a client's size and rate are among those the virtual camera offers.
    static bool isOfferedVirtualCameraMode(QSize size, const VexaGstFrameRate& rate);
    bool isVirtualCameraStreaming() const { return m_bIsVirtualDeviceStart; }
    QString virtualDeviceId() const;
    VexaGstFrameRate baseGraphFrameRate() const { return m_BaseGraphFrameRate; }
    // Writes a PNG picture of the output, named by the local time, into
    // <folder or documents>/Tessaline Lumiscope/ and waits for it (at most kSnapshotWaitMs).
    // True only when the engine reports the file written; `writtenPath` receives its path.
    bool takeSnapshot(QString path, QString* writtenPath = nullptr);
    static constexpr int kSnapshotWaitMs = 10000;
    // Opens the phone-cast listener (port kPhoneCastPort) for the child and announces it on the
    // local network; a listener still waiting for a phone is closed first, so that the port is
    // free. The first caller whose stream delivers media turns the selected child into the
    // phone cast child.
    void changeToSrtSource(QString childId);
    // Closes the child's listener (detached and deleted) and stops the announcement.
    void cancelChangeToSrtSource(QString childId);
    // Child id -> listener source of the pending or showing phone casts.
    QMap<QString, int> srtSources() const;
    bool isAnnouncingSrtService() const;
    static constexpr int kPhoneCastPort = 8888;

    // ---- Analytics: device events named by the device's analytics product name ----
    void sendGaFunctionOnOff(QString strDeviceId, QString function, bool bOn);
    void sendGaFilterValue(QString strDeviceId, QString filter, int value);
    void sendGaEptzMode(QString strDeviceId, int mode);
    void sendGaBackgroundRemoveMode(QString strDeviceId, int type);
    void sendGaBackgroundRemoveBlurValue(QString strDeviceId, int value);
    void sendGaBackgroundRemoveAutoValue(QString strDeviceId, int value);
    void sendGaKeyStoneCorrectionMode(QString strDeviceId, bool bAuto);
    void sendGaDeviceSettingOutput(QString strDeviceId, QString text);
    // Zoom of the selected child's device, in percent; dropped while m_bIsSendGaZoomSize is false.
    void sendGaZoomSize(int zoom);
    void sendGaFunctionOnOffAll(SCENE_CHILD_INFO info);
    void sendGaProfileLayout(QString productName, QString profile, int layoutIndex);

Q_SIGNALS:
    void needUpdateTool();
    // The automatic keystone detection changed what the main window's zoom row shows of the
    // selected child (it looks for the sheet, found none or applied one): re-synchronise it.
    void needUpdateZoomSlider();
    void updateKeystoneCorrectionAdjustRect();
    void updateKeystoneCorrectionUI(QString strChildId, int eCurState);
    void updateEptzImage();
    void updateEptzItem(int nIndex);
    void startChangeChild();
    void initUi();
    void graphRun();
    void glMouseMove(int x, int y);
    void srtSourceAdd();

public Q_SLOTS:
    void onRunGraph(RUN_GRAPH_STATUS status);
    void onSourceCreated(SOURCE_STATUS status, int sourceId);
    void onSourceRemoved(REMOVE_SOURCE_STATUS status, int sourceId);
    void onSinkAdded(ADD_SINK_STATUS status, int sinkId);
    void onSinkDeleted(DELETE_SINK_STATUS status, int sinkId);
    void onSourceAdded(ADD_SOURCE_STATUS status, int sourceId);
    void onSnapshotDone(SNAPSHOT_STATUS status, int sourceId);
    void onMediaSourceReady(int sourceId);
    void onClientStatus(int sourceId, SERVER_SOURCE_CLIENT_STATUS status);
    void onSourceStopped(int sourceId);
    void onDeviceInsert(QString strDeviceId);
    void onDeviceRemove(QString strDeviceId);
    void onStopShowGrid();
    void eptzAnimaitonValueChanged(QVariant value);
    void eptzFaceDetectedUpdateRect(int sourceId, QList<VexaGstFaceLandmark> faceList);
    void eptzBodyDetectedUpdateRect(int sourceId, QList<QRect> bodyList);
    void keystoneDetectStateChanged(QString strChildId, KeyStoneAutoCorrectionTimer::KEY_STONE_CORRECTION_STATE_V2 state);
    void keystoneTimeOutExecute();
    void onGlMouseMove(int x, int y);

public:
    // How long stopGraph waits for pending graph events before it gives up with an ERROR
    // line and stops anyway (an engine report that never comes must not hang the program).
    static constexpr int kStopGraphWaitBoundMs = 10000;
    // How long any other wait for pending graph events lasts at most: an engine report that
    // never comes (or one handled on the waiting thread itself) ends in an ERROR line, not a hang.
    static constexpr int kGraphEventWaitBoundMs = 60000;
    static constexpr int kRingSize = 100;
    static constexpr int kRunFailLimit = 6;
    // How long a removed camera controller stays valid before it is closed and freed.
    static constexpr int kControllerGraceMs = 5000;

    // Read-only views for the tests and the servers.
    QMap<QString, int> createdSources() const;  // device id -> created source id
    QMap<QString, int> attachedSources() const; // device id -> attached source id
    QMap<QString, int> textSources() const;     // device id -> no-device message source id
    int runGraphFailCount() const { return m_nRunGraphFailCount; }
    int virtualSinkId() const { return m_nVirtualSinkId; }
    bool isProcessingVirtualDeviceCommand() const { return m_bIsProcessingVirtualDeviceCommand; }
    QSize runningGraphResolution() const { return m_RunningGraphResolution; }
    bool isRebuildThreadRunning() const { return m_bStartRebuildThread; }
    // Capture sources this object asked the engine to create (the scene switch must not
    // re-create those of cameras it keeps).
    int captureSourcesCreated() const { return m_captureSourcesCreated; }
    int ringThreadsRunning() const;
    // Moves this object to the next ring thread when the caller's thread owns it, before the
    // caller waits for graph reports (which are queued to this object). Work queued to this
    // object from outside (the control server's) calls it first.
    void handOffBeforeWaiting();
    // Controllers registered now, and removed ones not yet closed and freed.
    int deviceControllerCount() const;
    int retiredDeviceControllerCount() const;

private:
    GraphEventTable* tableOf(GRAPH_EVENT_TYPE type, int id, int* key);
    // The record of a child in the current scene; null (with a warning where warn is set) where
    // the current scene index lies outside the scene list or the scene has no such child.
    // position takes the child's place in the scene's list. The caller holds m_lockSceneInfo.
    SCENE_CHILD_INFO* currentSceneRecordLocked(const QString& childId, int* position = nullptr, bool warn = true);
    // One step (lock or unlock) on the table of a graph event, logged with the tables' counters
    // after it; a lock then moves the manager on to its next ring thread.
    void stepGraphEvent(GRAPH_EVENT_TYPE nType, int nId, bool thenChangeThread,
                        const std::function<void(GraphEventTable& table, int key)>& step);
    bool startGraphLocked(QWidget* pWidget);
    bool stopGraphLocked();
    void restartGraphLocked();
    void deleteGraphOnItsThread();
    void setVirtualSinkExist(bool exist);
    void rebuildLoop(int generation);
    bool waitAllBounded(int boundMs);
    QString deviceOfSource(int sourceId) const;
    QString attachedDeviceOfSource(int sourceId) const;
    bool currentSceneValid() const;
    // Whether a graph's report (sender() of the slot) concerns the running graph; asked under
    // m_lockDeviceHandler, which a stop takes before it deletes the graph.
    bool reportOfRunningGraph() const;
    bool findCurrentChild(const QString& childId, SCENE_CHILD_INFO* out);
    // Whether any scene of the loaded profile has a child with that id.
    bool isChildOfAnyScene(const QString& childId) const;
    int createCaptureSource(const QString& deviceId, int childOrder);
    QSize sourceSize(int sourceId);
    // Stores the capture size of a lens of a two-lens camera when the scene shows lenses of
    // different directions that the user has not set.
    void applyDualLensRule(const QString& deviceId, int childOrder);
    // Detaches an attached source and does its bookkeeping (the source is deleted when its
    // id was listed for removal); false, entries kept, while the source stays in the mixer.
    bool detachSource(int sourceId);
    // Lists the source for removal and detaches it; on failure it is no longer listed (false).
    bool detachListedSource(int sourceId);
    // One pass of the rebuild thread over the unplugged devices whose removal failed.
    void retryFailedRemovals();
    // After an attach that failed: the source is not counted as attached, the child is not
    // live, and a device's source is freed (it may hold the device), so that the rebuild
    // thread makes the child anew.
    void forgetFailedAttach(const QString& deviceId, int sourceId);
    // The analytics name of a device; empty for a record that names none.
    QString gaProductName(const QString& deviceId);
    // Places a no-device text, across a detach and attach where the engine needs it.
    void placeTextSource(int textId, const VexaGstOverlayParam& param);
    QString noDeviceText(bool deviceListed) const;
    void retireController(std::shared_ptr<VexaGstDeviceController> controller);
    void purgeRetiredControllers(bool all);
    void fitChildToSource(SCENE_CHILD_INFO& child, QSize source);
    void readStoredChild(DeviceSettingController* store, SCENE_CHILD_INFO& child);
    void adjustLimitSize(float& x, float& y, float width, float height, float& zoom, int rotate) const;
    bool hasAttachedSource(const QString& childId) const;
    QString noDevicePicturePath() const;

    QSize m_DefaultCaptureResolution;
    VexaGstFrameRate m_DefaultCaptureFrameRate{30, 1};
    VexaGstFrameRate m_BaseGraphFrameRate{30, 1};
    QSize m_VirtualDeviceResolution;
    VexaGstFrameRate m_VirtualDeviceFrameRate{30, 1};
    std::atomic<bool> m_bIsAutoResolution{true};
    std::atomic<bool> mIsInitallProfileExistDevice{false};
    double m_dKeystoneToleranceX = 0.05;
    double m_dKeystoneToleranceY = 0.05;
    double m_dKeystoneDetectRatio = 0.05;
    bool m_bIsVulkanSupport = false;
    bool m_bIsOpenglSupport = false;
    QString mGraphCardName;
    std::atomic<int> m_nNeedUpdateUiCountdown{0};
    QMutex m_lockDeviceInfo;
    std::atomic<bool> m_bIsGeneratingDefaultProfiles{false};
    std::atomic<bool> m_bIsExistVirtualDevice{false};
    std::atomic<bool> m_bIsStartPreview{false};
    std::atomic<bool> m_bPreviewShown{true};
    QString m_strCurrentProfile;
    qint64 m_nVirtualSinkStartTime = 0;
    QSize m_RunningGraphResolution{-1, -1};
    VexaGstFrameRate m_RunningGraphFrameRate;
    QWidget* m_pPreviewWidget = nullptr;
    QList<QSize> m_listSupportPipGraphResolution;
    VexaGstPipGraph* m_pGraph = nullptr;
    double m_dEptzSnapRatio = 0.01;
    bool m_bIsSkipEptzSnap = false;
    std::atomic<bool> m_bIsRtxSupportKnown{false};
    mutable std::mutex m_lockSceneInfo;
    QVector<SCENE_INFO> m_SceneInfo;
    std::atomic<int> m_nCurrentSceneIndex{-1};
    std::atomic<int> m_nCurrentChildIndex{-1};
    std::mutex m_lockGraph;
    std::atomic<bool> m_bIsDeletingGraph{false};
    // Held by a child's rebuild and by a change of the selected child's camera for their whole
    // run; a graph stop deletes the graph only once it holds them too (bounded), since both
    // call into the graph and may run on a ring thread or the watcher thread. A camera change
    // (until its closing scene switch) and a child's deletion hold the rebuild lock as well, so
    // that no rebuild makes or attaches a source for a child they take out.
    std::recursive_timed_mutex m_lockRebuildSceneChild;
    std::atomic<bool> m_bIsRebuildingSceneChild{false};
    std::recursive_timed_mutex m_lockChangeChildDevice;
    std::atomic<bool> m_bIsChangingChildDevice{false};
    // Held by a scene switch for its whole run; a graph stop deletes the graph only once it
    // holds it too (bounded), since the switch calls into the graph from its own thread.
    std::recursive_timed_mutex m_lockChangeScene;
    std::atomic<bool> m_bIsChangingScene{false};
    std::mutex m_lockChildIndex;
    // Serialises startGraph, stopGraph and the restart procedure (two concurrent starts
    // must not both build a graph); never held while a run report is awaited. The ...Locked
    // methods expect it held.
    std::mutex m_lockGraphLifecycle;
    // Guards the per-graph maps below, which handlers on ring threads and callers share.
    mutable std::mutex m_lockMaps;
    QMap<QString, int> m_mapDeviceId;
    // A child's zoom as the user set it, and the smaller one a quarter turn fitted it to
    // (m_lockSceneInfo): the fitted zoom handed back (a turn, a placement read before the turn)
    // stands for the user's, so that turning back gives the picture its size again.
    struct TurnFittedZoom {
        float requested = 1.0f;
        float fitted = 1.0f;
    };
    QHash<QString, TurnFittedZoom> m_turnFittedZoom;
    // The zoom to place a child with (the user's for a handed-back fitted one), limited for its
    // rotation with its position (placement::adjustLimitSize); remembers a turn's shrinking.
    void fitChildPlacement(const QString& childId, float& x, float& y, float width, float height, float& zoom,
                           int rotate);
    QMap<QString, int> m_mapSourceId;
    QMap<QString, int> m_mapTextSourceId;
    QMap<QString, int> m_mapSrtSourceId;
    QList<int> m_listRemovingSourceId;
    // Unplugged devices whose source could not be taken out of the mixer (the detach failed):
    // the rebuild thread tries their removal again until the no-device picture is in.
    QSet<QString> m_setRemovalRetry;
    // Device controllers: the registered ones, and removed ones kept (open) for a grace time
    // so that a panel that took the pointer just before the removal never uses a freed object.
    QMap<QString, std::shared_ptr<VexaGstDeviceController>> m_mapDeviceController;
    struct RetiredController {
        std::shared_ptr<VexaGstDeviceController> controller;
        std::chrono::steady_clock::time_point retiredAt;
    };
    QList<RetiredController> m_retiredDeviceController;
    // Closes and frees retired controllers once their grace time is over. A thread of its own:
    // a timer on a ring thread fired only when that thread's event loop was free again, which
    // a storm of device reports (each waiting its turn for the hot-plug lock) put off for minutes.
    std::thread m_controllerReaper;
    std::mutex m_reaperLock;
    std::condition_variable m_reaperWake;
    bool m_reaperKicked = false;
    bool m_reaperStop = false;
    void controllerReaperLoop();
    device_controllers::Factory m_controllerFactory;
    std::mutex m_lockDeviceSetting;
    QMap<QString, DeviceSettingController*> m_mapDeviceSetting;
    QList<DeviceSettingController*> m_retiredDeviceSetting; // handed out before a renumbering
    QMap<QString, QList<DEVICE_FORMAT_INFO>> m_mapDeviceFormatSetting;
    QMap<QString, QList<int>> m_mapDeviceFace2dList; // device id -> its 2D face effect ids
    QMap<QString, QImage> m_mapEptzSnapshotImage;
    std::mutex m_lockChildAnimation;
    QMap<QString, ChildAnimation*> m_mapChildAnimation;
    QMap<QString, KeyStoneAutoCorrectionTimer*> m_mapKeyStoneTimer;
    QMap<QString, DeviceInfoController*> m_mapDeviceInfo;
    GraphEventTable m_tableGraphControl;
    GraphEventTable m_tableGraphSinkSource;
    GraphEventTable m_tableGraphAction;
    std::atomic<bool> m_bIsProcessingVirtualDeviceCommand{false};
    QMutex m_lockVirtualDeviceCommand;
    void markVirtualSinkPresent();
    // What recordChildChange did: the settings it wrote first, whether the child is in the
    // current scene, that scene's index and its record of the child (as changed), and the
    // profile whose settings took the change.
    struct RecordedChange {
        DeviceSettingController* store = nullptr;
        bool inCurrent = false;
        int scene = -1;
        QString profile;
        SCENE_CHILD_INFO record;
    };
    // Writes a change into the child's records of every scene and their settings (the current
    // scene's settings first, then each scene's); `fields` and `setters` learn whether a record
    // or a store is the current scene's. Warns when the current scene index is out of the list
    // (nothing is recorded then but those first settings) or the child is not in the current scene.
    RecordedChange recordChildChange(const QString& childId,
                                     const std::function<void(SCENE_CHILD_INFO&, bool current)>& fields,
                                     const std::function<void(DeviceSettingController*, bool current)>& setters);
    // recordChildChange for an effect, the same in every scene: false when the child is not in
    // the current scene. `found` receives the current scene's record.
    bool recordChildEffect(const QString& childId, const std::function<void(SCENE_CHILD_INFO&)>& fields,
                           const std::function<void(DeviceSettingController*)>& setters, SCENE_CHILD_INFO* found);
    // Calls visit with each record of the child in every scene; the caller holds m_lockSceneInfo.
    void forEachRecordOf(const QString& childId, const std::function<void(int scene, SCENE_CHILD_INFO&)>& visit);
    void setKeystoneTimer(KeyStoneAutoCorrectionTimer* timer, int state, bool run);
    void disableKeystoneIfEnabled(int sourceId);
    bool applyPerspective(int sourceId, const Medora::VexaGstQuad& quad, const QRect& rect, bool* refused);
    void keystoneTick(KeyStoneAutoCorrectionTimer* timer);
    // Waits (bounded) until a table of graph events is empty; past the bound it logs and goes on.
    void waitForGraphEvents(GraphEventTable& table);
    int sourceOfChild(const QString& childId) const;
    // The engine source of a child; -1, with a warning, when the child has none.
    int mappedSource(const QString& childId) const;
    // The graph with the engine source of a child in source; null, with a warning, when there
    // is no graph or the child has no source.
    VexaGstPipGraph* graphWithSource(const QString& childId, int& source) const;
    // The EPTZ preset slot of a child's state and the present size of its source; false when the
    // graph has no picture of the child yet or the slot is out of range (logged under operation).
    bool eptzPresetSlot(const char* operation, const QString& childId, bool bEptzOn, int nSceneIndex,
                        int nSelectedIndex, int& slot, QSize& size);
    bool eptzApplyTransformation(int sourceId, const Medora::VexaGstTransformationParam& t);
    void eptzAnimationStep(ChildAnimation* animation, const QVariant& value);
    std::atomic<bool> m_bEptzSliderZoom{false};
    std::mutex m_lockEptzImage;
    // The phone-cast announcer lives on the main thread (its timer must be started and stopped
    // there); made on first use.
    void startSrtAnnouncement();
    void stopSrtAnnouncement();
    bool closeSrtListener(int sourceId);
    std::unique_ptr<class VexaServiceInfoSender> m_ServiceInfoSender;
    std::atomic<bool> m_bSrtAnnouncing{false};
    void restartGraphForVirtualCamera();
    // Runs a window step on the main thread and waits for it (at once on the main thread);
    // false when the step was given up before it began (the relay stops, or no answer within
    // kGraphEventWaitBoundMs).
    bool runOnMainThread(const std::function<void()>& step);
    mutable QMutex m_lockVirtualCameraWindow;
    VirtualCameraWindow m_virtualCameraWindow;
    std::atomic<SNAPSHOT_STATUS> m_lastSnapshotStatus{SNAPSHOT_OK};
    QThread m_threadGraph;
    QString mVirtualDeviceId;
    std::atomic<int> m_nVirtualSinkId{-1};
    std::array<std::unique_ptr<QThread>, kRingSize> m_arrEventThread;
    // Per ring thread: since when (ms since the epoch, odd) it waits for events; 0 while it
    // runs a handler or is not started.
    std::array<std::atomic<qint64>, kRingSize> m_ringIdleSince;
    int nextRingThread(int current) const;
    std::atomic<int> m_nEventThreadIndex{0};
    int m_nSrtSourceCount = 0;
    std::atomic<int> m_nGraphEngine{-1};
    std::atomic<int> m_nRebuildThreadCount{1000};
    std::mutex m_lockRebuildThread;
    std::atomic<bool> m_bStartRebuildThread{false};
    std::condition_variable m_rebuildWake;
    std::atomic<int> m_rebuildGeneration{0}; // a loop runs only while its generation is current
    std::atomic<int> m_rebuildThreadsAlive{0};
    // Held while a device report is handled; a graph stop waits for it before the graph goes.
    std::recursive_timed_mutex m_lockDeviceHandler;
    std::atomic<int> m_nRunGraphFailCount{0};
    std::atomic<bool> m_bUpdateUiThreadRunning{false};
    std::atomic<int> m_captureSourcesCreated{0};
};
