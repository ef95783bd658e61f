/*
 * Runs the video graph that mixes the current scene and keeps its sources in step with the scene
 * records, the per-scene settings and the cameras that come and go. A child's record lives in
 * m_SceneInfo, its engine source ids in maps under m_lockMaps. Graph reports arrive as queued
 * slots on the ring thread that owns the object; event tables let callers wait for them, so a
 * method about to wait first moves the object to another ring thread. Longer operations take
 * recursive locks in the order device handler, camera change, scene switch, rebuild, and a stop
 * asks for each of them before it deletes the graph.
 */
#include "SceneManager.h"

#include <QAbstractEventDispatcher>
#include <QDateTime>

#include <algorithm>

#include <QCoreApplication>
#include <QDateTime>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QSemaphore>
#include <QTimer>

#include <QElapsedTimer>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "DeviceInfoController.h"
#include "DeviceSettingController.h"
#include "GlobalSettingController.h"
#include "LumiscopeGa.h"
#include "SceneAnalytics.h"
#include "ScenePlacement.h"
#include "Source.h"
#include "Tool.h"
#include "VexaGstDeviceController.h"
#include "VexaGstModule.h"
#include "VexaGstPipGraph.h"
#include "VexaGstRenderer.h"
#include "VexaServiceInfoSender.h"

Q_LOGGING_CATEGORY(lcScene, "lumi.scene")

namespace {

// Held only while the manager is being made; once g_sceneManager is set, singleton() answers from
// the atomic pointer and leaves this lock alone.
QMutex g_createLock;
std::atomic<SceneManager*> g_sceneManager{nullptr};

QString threadId()
{
    // The thread id is an opaque handle, so it is turned into an integer to be printed.
    return QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()));
}

// The analytics facade is reached on the main thread (SceneAnalytics.h).
void sendToAnalytics(std::function<void(LumiscopeGa*)> send)
{
    scene_analytics::send(std::move(send));
}

// A device event for the analytics facade, under the device's product name (gaProductName);
// nothing for a device without one.
void sendDeviceEvent(const QString& product, std::function<void(LumiscopeGa*, const QString&)> send)
{
    if (product.isEmpty()) {
        return;
    }
    // The product name and the callable are captured by value: the event may run on the main
    // thread after this call has returned, when references to the arguments would be gone.
    sendToAnalytics([product, send = std::move(send)](LumiscopeGa* ga) { send(ga, product); });
}

} // namespace

// Makes the manager on first use. The first load answers without a lock; the second, under the
// lock, stops two threads that both saw null from making one each, and the pointer is stored only
// once the constructor is done. The constructor runs with this non-recursive lock held, so nothing
// it calls on the same thread may ask for singleton() again.
SceneManager* SceneManager::singleton()
{
    SceneManager* manager = g_sceneManager.load();
    if (manager) {
        return manager;
    }
    QMutexLocker locker(&g_createLock);
    manager = g_sceneManager.load();
    if (!manager) {
        manager = new SceneManager(nullptr);
        g_sceneManager.store(manager);
    }
    return manager;
}

// Prepares the whole ring of event threads but starts only thread 0 and moves the object onto it;
// the others start when changeThread first picks them. The object must have no parent, because Qt
// refuses to move one that has. The reaper thread is started last, after the members set up here.
SceneManager::SceneManager(QObject* parent) : QObject(parent), mVirtualDeviceId(QStringLiteral("Tessaline Lumiscope 4 Virtual Camera"))
{
    for (int i = 0; i < kRingSize; ++i) {
        m_arrEventThread[size_t(i)] = std::make_unique<QThread>();
        // Zero means that the thread is busy or has not yet waited for events; any other value is
        // the time at which it last went idle. nextRingThread only tests for zero.
        m_ringIdleSince[size_t(i)] = 0;
        // Whether the thread waits for events (idle) or runs a handler, from its own dispatcher.
        connect(
            m_arrEventThread[size_t(i)].get(), &QThread::started, m_arrEventThread[size_t(i)].get(),
            [this, i] {
                // instance() returns the dispatcher of the calling thread. The started signal is
                // emitted by the ring thread itself and the connection is direct, so this is the
                // ring thread's own dispatcher; a queued connection would run here on the thread
                // that made the QThread object and watch the wrong one.
                QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
                std::atomic<qint64>* idleSince = &m_ringIdleSince[size_t(i)];
                // Setting the lowest bit keeps the stored time from ever being 0, the value that
                // means busy: 1000 is stored as 1001, and 1001 stays as it is.
                connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher,
                        [idleSince] { idleSince->store(QDateTime::currentMSecsSinceEpoch() | 1); },
                        Qt::DirectConnection);
                // A woken thread counts as busy from here until its dispatcher is about to block
                // again, which covers the handlers it runs in between.
                connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher, [idleSince] { idleSince->store(0); },
                        Qt::DirectConnection);
            },
            Qt::DirectConnection);
    }
    m_arrEventThread[0]->start(QThread::InheritPriority);
    // From here on, queued slots of this object run on ring thread 0 until changeThread moves it
    // on.
    moveToThread(m_arrEventThread[0].get());

    // The order in this list is the index that setPipGraphResolutionIndex takes: 0 is 3840 x 2160,
    // 1 is 1920 x 1080, 2 is 1280 x 720.
    m_listSupportPipGraphResolution << QSize(3840, 2160) << QSize(1920, 1080) << QSize(1280, 720);
    m_BaseGraphResolution =
        GlobalSettingController::singleton()->bIsNeedDowngradeDefault ? QSize(1280, 720) : QSize(1920, 1080);
    m_BaseGraphFrameRate = VexaGstFrameRate(30, 1);
    m_VirtualDeviceFrameRate = m_BaseGraphFrameRate;
    m_DefaultCaptureFrameRate = m_BaseGraphFrameRate;
    m_VirtualDeviceResolution = m_BaseGraphResolution;
    m_DefaultCaptureResolution = m_BaseGraphResolution;

    m_controllerFactory = device_controllers::defaultFactory();

    // Connected without a fixed type, so Qt compares threads at each emission: a report emitted on
    // another thread is queued to whichever ring thread owns the object at that time, not to the
    // one that owned it when the connection was made.
    connect(DeviceManager::singleton(), &DeviceManager::deviceInsert, this, &SceneManager::onDeviceInsert);
    connect(DeviceManager::singleton(), &DeviceManager::deviceRemove, this, &SceneManager::onDeviceRemove);
    m_controllerReaper = std::thread([this] { controllerReaperLoop(); });
}

// Ends things in the order in which they depend on each other: the graph, the reaper, the
// controllers still waiting to be closed, the detached helper threads, then the graph's thread and
// the ring. The graph's thread has to outlive the graph, which is deleted on it. This must run on
// a thread outside the ring, since a thread cannot wait for its own end.
SceneManager::~SceneManager()
{
    stopGraph();
    {
        std::lock_guard<std::mutex> reaper(m_reaperLock);
        // Set under the reaper's lock, so that the reaper cannot miss it between testing its
        // condition and going to sleep.
        m_reaperStop = true;
    }
    m_reaperWake.notify_all();
    if (m_controllerReaper.joinable()) {
        m_controllerReaper.join();
    }
    // The grace time is ignored here: the reaper has ended, so nothing would close these
    // controllers later.
    purgeRetiredControllers(true);
    // Detached helper threads (rebuild loop, panel refresh countdown) use this object.
    while (m_rebuildThreadsAlive.load() > 0) {
        QThread::msleep(5);
    }
    m_threadGraph.quit();
    m_threadGraph.wait();
    for (auto& thread : m_arrEventThread) {
        // For a ring thread that was never started, both calls return at once.
        thread->quit();
        thread->wait();
    }
}

// ---------------------------------------------------------------------------------------
// Graph event locks

GraphEventTable* SceneManager::tableOf(GRAPH_EVENT_TYPE type, int id, int* key)
{
    // Sinks and sources share one table, and the shift of 65535 keeps their ids apart: sink 3 gets
    // key 65538 and never meets source 3. Adding and deleting a sink use the same key, as do
    // making, attaching and removing a source, so an entry says that something is pending for that
    // id, not which step. A type outside the list gives null and leaves the key unwritten.
    switch (type) {
    case GRAPH_EVENT_TYPE_CONTROL:
        *key = id;
        return &m_tableGraphControl;
    case GRAPH_EVENT_TYPE_SINK_ADD:
    case GRAPH_EVENT_TYPE_SINK_DELETE:
        *key = id + 65535;
        return &m_tableGraphSinkSource;
    case GRAPH_EVENT_TYPE_SOURCE_CREATE:
    case GRAPH_EVENT_TYPE_SOURCE_ADD:
    case GRAPH_EVENT_TYPE_SOURCE_REMOVE:
        *key = id;
        return &m_tableGraphSinkSource;
    case GRAPH_EVENT_TYPE_ACTION:
        *key = id;
        return &m_tableGraphAction;
    }
    return nullptr;
}

// The caller must hold m_lockSceneInfo. The pointer leads into the scene's own list, so it is good
// only while the lock is held and the list keeps its length. Null means that no valid scene is
// current or that the child is not in it; position is written only on a match, and the first match
// wins. Passing warn as false suits callers for whom a miss is normal.
SCENE_CHILD_INFO* SceneManager::currentSceneRecordLocked(const QString& childId, int* position, bool warn)
{
    const int index = m_nCurrentSceneIndex;
    if (index < 0 || index >= m_SceneInfo.size()) {
        if (warn) {
            qCWarning(lcScene) << "m_nCurrentSceneIndex wrong!";
        }
        return nullptr;
    }
    // The non-const access separates the list from copies that share its data, so a change through
    // the returned pointer does not show up in a snapshot another thread has taken.
    QVector<SCENE_CHILD_INFO>& children = m_SceneInfo[index].childList;
    for (int i = 0; i < children.size(); ++i) {
        if (children[i].strChildId == childId) {
            if (position) {
                *position = i;
            }
            return &children[i];
        }
    }
    if (warn) {
        qCWarning(lcScene) << "!bFind";
    }
    return nullptr;
}

// Common frame of the calls that register or end a pending event: it finds the table and key, runs
// the step on them and, when asked, moves the object to the next ring thread. The registering
// calls ask for the move, because their caller may soon wait for the report, and the report must
// then be handled on a different thread. An unknown type skips the step but not the move.
void SceneManager::stepGraphEvent(GRAPH_EVENT_TYPE nType, int nId, bool thenChangeThread,
                                  const std::function<void(GraphEventTable& table, int key)>& step)
{
    qCInfo(lcScene).nospace() << "+, thread id = " << threadId() << " nId = " << nId << " nType = " << int(nType);
    int key = 0;
    if (GraphEventTable* table = tableOf(nType, nId, &key)) {
        step(*table, key);
    }
    if (thenChangeThread) {
        changeThread();
    }
    qCInfo(lcScene).nospace() << "-, LockGraphControl = " << m_tableGraphControl.counter()
                              << " LockGraphSinkSource = " << m_tableGraphSinkSource.counter()
                              << " LockGraphAction = " << m_tableGraphAction.counter();
}

// Registers an event that a later report ends. It suits ids known before the graph call is made,
// such as the -1 of a run; where the id is the result of the call, the report may come first, and
// lockGraphEventUnlessReported is the one to use.
void SceneManager::lockGraphEvent(GRAPH_EVENT_TYPE nType, int nId)
{
    stepGraphEvent(nType, nId, true, [](GraphEventTable& table, int key) { table.lock(key); });
}

// For events whose id is known only once the graph call has returned. If
// unlockGraphEventOrRemember has seen the report by then, nothing is registered: no second report
// would come to release the entry, and every waiter would run into its time limit.
void SceneManager::lockGraphEventUnlessReported(GRAPH_EVENT_TYPE nType, int nId)
{
    stepGraphEvent(nType, nId, true, [&](GraphEventTable& table, int key) {
        if (!table.lockUnlessReported(key)) {
            qCInfo(lcScene).nospace() << "the report of nId = " << nId << " nType = " << int(nType)
                                      << " came before the registration";
        }
    });
}

// Counterpart of lockGraphEventUnlessReported: a report that finds no entry is kept for the
// registration still to come. There is no change of thread here, since a report is being handled
// and nothing is about to be waited for.
void SceneManager::unlockGraphEventOrRemember(GRAPH_EVENT_TYPE nType, int nId)
{
    stepGraphEvent(nType, nId, false, [](GraphEventTable& table, int key) { table.unlockOrRemember(key); });
}

void SceneManager::unlockGraphEvent(GRAPH_EVENT_TYPE nType, int nId)
{
    stepGraphEvent(nType, nId, false, [](GraphEventTable& table, int key) { table.unlock(key); });
}

// Returns when the table is empty or when kGraphEventWaitBoundMs has passed, and the caller cannot
// tell which. Code after a wait therefore has to look at the graph and the ids again instead of
// relying on the awaited step having succeeded. After a timeout the entries stay in the table.
void SceneManager::waitForGraphEvents(GraphEventTable& table)
{
    if (!table.waitEmpty(3000, kGraphEventWaitBoundMs)) {
        qCCritical(lcScene) << "graph events still pending after" << kGraphEventWaitBoundMs
                            << "ms:" << table.count() << "- going on without them";
    }
}

void SceneManager::waitForLockGraphControlFinished()
{
    qCInfo(lcScene) << "+, thread id = " << threadId();
    waitForGraphEvents(m_tableGraphControl);
    qCInfo(lcScene) << "-, thread id = " << threadId();
}

void SceneManager::waitForLockGraphActionFinished()
{
    qCInfo(lcScene) << "+, thread id = " << threadId();
    waitForGraphEvents(m_tableGraphAction);
    qCInfo(lcScene) << "-, thread id = " << threadId();
}

void SceneManager::waitForLockGraphSinkSourceFinished()
{
    qCInfo(lcScene) << "+, thread id = " << threadId();
    waitForGraphEvents(m_tableGraphSinkSource);
    qCInfo(lcScene) << "-, thread id = " << threadId();
}

// Waits for the tables one after the other, each with its own time limit, so the longest wait is
// three times that of a single table. An event registered in a table that has already been passed
// is not noticed.
void SceneManager::waitForAllGraphEventFinished()
{
    qCInfo(lcScene) << "+, thread id = " << threadId();
    waitForLockGraphActionFinished();
    waitForLockGraphSinkSourceFinished();
    waitForLockGraphControlFinished();
    qCInfo(lcScene) << "-, thread id = " << threadId();
}

// The counts are read one by one, so the sum is a momentary figure, not an exact one, while other
// threads register events.
int SceneManager::pendingGraphEvents() const
{
    return m_tableGraphControl.count() + m_tableGraphSinkSource.count() + m_tableGraphAction.count();
}

// The search starts behind the current thread and leaves the current one out: in a ring of 4 with
// current 2, it looks at 3, 0 and 1. The idle marks may change right after they are read, so the
// answer is a preference only; picking a thread that has just become busy delays the queued
// handlers but loses none.
int SceneManager::nextRingThread(int current) const
{
    // The first thread after the current one that waits for events; else the first one not
    // started yet; else (all busy) simply the next one.
    int unstarted = -1;
    for (int step = 1; step < kRingSize; ++step) {
        const int i = (current + step) % kRingSize;
        const QThread* thread = m_arrEventThread[size_t(i)].get();
        if (thread->isRunning()) {
            if (m_ringIdleSince[size_t(i)].load() != 0) {
                return i;
            }
        } else if (unstarted < 0) {
            unstarted = i;
        }
    }
    return unstarted >= 0 ? unstarted : (current + 1) % kRingSize;
}

// Advances the ring index and, if the caller runs on the thread that owns the object, moves the
// object there too. Slots queued but not yet delivered go along with it, as Qt hands pending
// events over with the object. The target is started before the move, so they are never left on a
// thread that does not run.
void SceneManager::changeThread()
{
    int current = m_nEventThreadIndex.load();
    int next = nextRingThread(current);
    // A failed exchange writes the present index into current, so the choice is made again from
    // where another caller has just put it, and callers at the same moment advance one after the
    // other. The weak form may also fail for no reason, which costs only another round.
    while (!m_nEventThreadIndex.compare_exchange_weak(current, next)) {
        next = nextRingThread(current);
    }
    QThread* target = m_arrEventThread[next].get();
    if (!target->isRunning()) {
        target->start(QThread::InheritPriority);
    }
    // Qt moves an object only from the thread that owns it; elsewhere only the index moves on
    // (the caller then does not own the object, so its waits never hold up the handlers).
    if (thread() == QThread::currentThread()) {
        moveToThread(target);
    }
}

// Called before the long locks are taken as well as before waits for reports, since waiting for a
// lock holds up the thread's queued slots just the same. The running function stays on its old
// thread; only slots delivered later run on the new one. While the object belongs to another
// thread, the call does nothing.
void SceneManager::handOffBeforeWaiting()
{
    // A handler that runs on the thread owning this object and then waits for a graph report
    // (a sink's removal, a source's detach) waits for a report that is queued to this very
    // thread: the wait ran into its bound (60 s) before the report was handled. (Seen after a
    // camera's return: the rebuild of its child waited for the removal of the virtual camera's
    // sink that a client's stop had just asked for, and every later client start waited behind
    // it, a minute without a frame.) Moved on first, the object has its reports handled on the
    // next ring thread while this one waits.
    if (thread() == QThread::currentThread()) {
        changeThread();
    }
}

// ---------------------------------------------------------------------------------------
// Graph lifecycle

QList<QSize> SceneManager::getSupportPipGraphResolution()
{
    return m_listSupportPipGraphResolution;
}

// Any index outside the supported list selects automatic, which follows the virtual device's
// resolution. The result tells whether the resolution changed, not whether a graph was restarted:
// without a graph the new size is merely kept for the next start.
bool SceneManager::setPipGraphResolutionIndex(int nIndex)
{
    std::lock_guard<std::mutex> lifecycle(m_lockGraphLifecycle);
    QSize newResolution;
    if (nIndex >= 0 && nIndex < m_listSupportPipGraphResolution.size()) {
        m_bIsAutoResolution = false;
        newResolution = m_listSupportPipGraphResolution.at(nIndex);
        sendToAnalytics([=](LumiscopeGa* ga) { ga->sendPipOutputSetting(
            QStringLiteral("%1x%2").arg(newResolution.width()).arg(newResolution.height())); });
    } else {
        m_bIsAutoResolution = true;
        newResolution = m_VirtualDeviceResolution;
        sendToAnalytics([=](LumiscopeGa* ga) { ga->sendPipOutputSetting(QStringLiteral("Auto")); });
    }
    // The automatic flag has been updated by now, so going from automatic to a fixed entry of the
    // same size is remembered without rebuilding the graph.
    if (newResolution == m_BaseGraphResolution) {
        qCInfo(lcScene) << "newResolution == m_BaseGraphResolution";
        return false;
    }
    m_BaseGraphResolution = newResolution;
    if (m_pGraph) {
        restartGraphLocked();
    }
    return true;
}

// The caller holds m_lockGraphLifecycle. The stop clears the virtual sink flag, so the flag is
// read before it and set again after it. A null widget makes the start keep the earlier preview
// widget. The availability check is off while the new graph starts and is switched on again
// whether or not the start succeeded.
void SceneManager::restartGraphLocked()
{
    const bool virtualSink = mIsVirtualSinkExist;
    stopGraphLocked();
    DeviceManager::singleton()->m_bNeedCheckDeviceAvailable = false;
    // The stop has already sent the time of use up to now, so raising the flag here begins a new
    // span.
    setVirtualSinkExist(virtualSink);
    startGraphLocked(nullptr);
    DeviceManager::singleton()->m_bNeedCheckDeviceAvailable = true;
}

// The number is only compared with the engine in use. The restart takes its choice from the stored
// display setting, so that setting must hold the new engine before this is called. Without a graph
// nothing happens, and the next start reads the setting anyway.
void SceneManager::setGraphEngine(int nEngine)
{
    std::lock_guard<std::mutex> lifecycle(m_lockGraphLifecycle);
    if (m_pGraph && nEngine != m_nGraphEngine) {
        restartGraphLocked();
    }
}

bool SceneManager::isGraphExist()
{
    return m_pGraph != nullptr;
}

// Takes the lifecycle lock, which is not recursive; code that already holds it, such as a restart,
// calls startGraphLocked instead.
bool SceneManager::startGraph(QWidget* pWidget)
{
    std::lock_guard<std::mutex> lifecycle(m_lockGraphLifecycle);
    return startGraphLocked(pWidget);
}

// Builds a graph, connects its reports and asks it to run. True means that the run was accepted or
// that a graph already runs or is starting; whether it really runs is reported later to
// onRunGraph, which raises m_bIsGraphRun. When the run is refused, the graph object stays in
// m_pGraph, and the next start finds it neither running nor starting and builds a new one.
bool SceneManager::startGraphLocked(QWidget* pWidget)
{
    if (pWidget) {
        // Kept in the member, because restarts pass null and still need the widget.
        m_pPreviewWidget = pWidget;
    }
    waitForAllGraphEventFinished();
    if (m_pGraph) {
        // A graph that neither runs nor is starting (its run failed) is rebuilt rather than
        // reported as running.
        if (m_bIsGraphRun || m_tableGraphControl.count() > 0) {
            qCInfo(lcScene) << "m_pGraph exist!";
            return true;
        }
        qCWarning(lcScene) << "m_pGraph exists but does not run: stopped and built anew";
        stopGraphLocked();
    }
    m_tableGraphControl.resetCounter();
    m_tableGraphSinkSource.resetCounter();
    m_tableGraphAction.resetCounter();

    // The engine is asked for its output modules only until one usable kind has been found; the
    // two flags then serve later starts as well.
    if (!m_bIsVulkanSupport && !m_bIsOpenglSupport) {
        VexaGstModule module;
        for (VIDEO_OUTPUT output : module.getVideoOutputModules()) {
            if (output == VIDEO_OUTPUT_VULKAN) {
                m_bIsVulkanSupport = true;
            } else if (output == VIDEO_OUTPUT_OPENGL) {
                m_bIsOpenglSupport = true;
            }
        }
        if (!m_bIsVulkanSupport && !m_bIsOpenglSupport) {
            qCCritical(lcScene) << "!m_bIsVulkanSupport && !m_bIsOpenglSupport";
            return false;
        }
    }
    // The stored value 1 asks for OpenGL and is followed only where OpenGL was found. With Vulkan
    // alone, a stored 1 still gives Vulkan; with OpenGL alone, every value gives OpenGL.
    const int stored = GlobalSettingController::singleton()->getDisplayTechType();
    if (!m_bIsVulkanSupport) {
        qCWarning(lcScene) << "!m_bIsVulkanSupport";
    }
    // Vulkan only where the engine lists it and the user did not choose OpenGL.
    const bool vulkan = m_bIsVulkanSupport && (stored != 1 || !m_bIsOpenglSupport);
    const VIDEO_OUTPUT output = vulkan ? VIDEO_OUTPUT_VULKAN : VIDEO_OUTPUT_OPENGL;
    m_nGraphEngine = vulkan ? 0 : 1;
    qCInfo(lcScene) << "VIDEO_OUTPUT = " << int(output);

    Medora::Graph::VexaGstVideoMixerParam mixer;
    mixer.background.color = Medora::VexaGstBackground::COLOR_BLACK;
    mixer.frameRate = m_BaseGraphFrameRate;

    VexaGstPipGraph* graph = nullptr;
    try {
        graph = new VexaGstPipGraph(m_BaseGraphResolution, true);
    } catch (...) {
        qCCritical(lcScene) << "new VexaGstPipGraph(m_BaseGraphResolution) exception!";
        return false;
    }
    if (!graph) {
        qCCritical(lcScene) << "!new VexaGstPipGraph(m_BaseGraphResolution)";
        return false;
    }
    // The graph is given its own thread before its signals are connected and before it runs.
    // deleteGraphOnItsThread later relies on that same thread.
    graph->moveToThread(&m_threadGraph);
    if (!m_threadGraph.isRunning()) {
        m_threadGraph.setObjectName(QStringLiteral("SceneGraph"));
        m_threadGraph.start(QThread::InheritPriority);
    }
    // From here other methods find a graph, while m_bIsGraphRun stays false until the run is
    // reported. Code that needs a running graph has to test the flag, not just the pointer.
    m_pGraph = graph;
    graph->setPreviewShown(m_bPreviewShown);
    graph->setVideoMixerOutputProperty(mixer);
    graph->setAudioMixerOutputProperty(48000, 2);
    graph->setVideoOutput(output);
    qCInfo(lcScene) << "resolution width = " << m_BaseGraphResolution.width()
                    << "resolution height = " << m_BaseGraphResolution.height()
                    << "resolution fps = "
                    << QString::number(double(m_BaseGraphFrameRate.getFrameRateN())
                                           / qMax(1, m_BaseGraphFrameRate.getFrameRateD()),
                                       'f', 2);

    // All reports are queued, so whatever thread emits them, the slots run one by one on the ring
    // thread that owns this object then. A report can therefore be handled well after the event,
    // and each handler checks what still holds before it acts.
    connect(graph, &VexaGstBaseGraph::runGraphStatus, this, &SceneManager::onRunGraph, Qt::QueuedConnection);
    connect(graph, &VexaGstBaseGraph::createSourceStatus, this, &SceneManager::onSourceCreated, Qt::QueuedConnection);
    connect(graph, &VexaGstBaseGraph::removeSourceStatus, this, &SceneManager::onSourceRemoved, Qt::QueuedConnection);
    connect(graph, &VexaGstBaseGraph::addSinkStatus, this, &SceneManager::onSinkAdded, Qt::QueuedConnection);
    connect(graph, &VexaGstBaseGraph::deleteSinkStatus, this, &SceneManager::onSinkDeleted, Qt::QueuedConnection);
    connect(graph, &VexaGstBaseGraph::addSourceStatus, this, &SceneManager::onSourceAdded, Qt::QueuedConnection);
    connect(graph, &VexaGstBaseGraph::takeSnapshotStatus, this, &SceneManager::onSnapshotDone, Qt::QueuedConnection);
    connect(graph, &VexaGstBaseGraph::mediaSourceReady, this, &SceneManager::onMediaSourceReady, Qt::QueuedConnection);
    connect(graph, &VexaGstBaseGraph::clientStatus, this, &SceneManager::onClientStatus, Qt::QueuedConnection);
    // Arguments of queued signals are copied through Qt's meta-type system, which has to know
    // these list types.
    qRegisterMetaType<QList<VexaGstFaceLandmark>>("QList<VexaGstFaceLandmark>");
    qRegisterMetaType<QList<QRect>>("QList<QRect>");
    connect(graph, &VexaGstBaseGraph::faceDetected, this, &SceneManager::eptzFaceDetectedUpdateRect,
            Qt::QueuedConnection);
    connect(graph, &VexaGstBaseGraph::bodyDetected, this, &SceneManager::eptzBodyDetectedUpdateRect,
            Qt::QueuedConnection);
    connect(graph, &VexaGstBaseGraph::glWindowMouseMove, this, &SceneManager::onGlMouseMove, Qt::QueuedConnection);
    connect(graph, &VexaGstBaseGraph::sourceStopped, this, &SceneManager::onSourceStopped, Qt::QueuedConnection);

    checkSupportRtxBackgroundRemove(false);

    VexaGstQWidgetRenderer render(m_pPreviewWidget);
    qCInfo(lcScene) << "m_pGraph->runGraph(&render)";
    // Registered before the run is asked for, because the report may be handled on another ring
    // thread before runGraph returns. When the run is refused or throws, the entry is released by
    // hand below, so that nobody waits for it.
    lockGraphEvent(GRAPH_EVENT_TYPE_CONTROL, -1);
    bool started = false;
    try {
        started = graph->runGraph(&render);
        if (!started) {
            qCCritical(lcScene) << "!m_pGraph->runGraph(&render)";
        }
    } catch (...) {
        qCCritical(lcScene) << "m_pGraph->runGraph(&render) exception!";
    }
    if (!started) {
        unlockGraphEvent(GRAPH_EVENT_TYPE_CONTROL, -1);
        return false;
    }
    // Records what this graph was started with, apart from the base values, which can be changed
    // while it runs.
    m_RunningGraphResolution = m_BaseGraphResolution;
    m_RunningGraphFrameRate = m_BaseGraphFrameRate;
    return true;
}

bool SceneManager::stopGraph()
{
    std::lock_guard<std::mutex> lifecycle(m_lockGraphLifecycle);
    return stopGraphLocked();
}

// One time limit for all three tables: each gets what the earlier ones have left over. With a
// limit of 5000 ms and 3200 ms spent on the first table, the second may take 1800 ms. Once the
// time is used up, the remaining tables are asked with 0, never with a negative number. The first
// table that does not empty ends the wait with false.
bool SceneManager::waitAllBounded(int boundMs)
{
    QElapsedTimer clock;
    clock.start();
    GraphEventTable* tables[] = {&m_tableGraphAction, &m_tableGraphSinkSource, &m_tableGraphControl};
    for (GraphEventTable* table : tables) {
        const int left = boundMs - int(clock.elapsed());
        if (!table->waitEmpty(3000, qMax(0, left))) {
            return false;
        }
    }
    return true;
}

// Takes the graph down while the caller holds the lifecycle lock: pending events are waited for or
// dropped, the run flag falls, the rebuild thread is stopped, the locks of the longer operations
// are asked for, and only then is the graph deleted and the bookkeeping cleared. The waits for
// events and for those locks are bounded, so one hanging operation cannot keep the stop from going
// on. It also works when there is no graph.
bool SceneManager::stopGraphLocked()
{
    // The time of use is sent here, and the flag is cleared directly further down instead of
    // through setVirtualSinkExist, which would send the time again.
    if (mIsVirtualSinkExist) {
        sendGaVirtualLength();
    }
    if (!waitAllBounded(kStopGraphWaitBoundMs)) {
        qCCritical(lcScene) << "stopGraph: graph events still pending after" << kStopGraphWaitBoundMs
                            << "ms (control" << m_tableGraphControl.count() << "sink/source"
                            << m_tableGraphSinkSource.count() << "action" << m_tableGraphAction.count()
                            << "), stopping anyway";
        // The abandoned events are dropped now, so that every other waiter (the rebuild
        // thread among them) wakes instead of waiting for them with this stop.
        m_tableGraphControl.clear();
        m_tableGraphSinkSource.clear();
        m_tableGraphAction.clear();
    }
    // Lowered before the handlers are waited for, so that one which gets its turn later turns
    // back. The flag also silences emitNeedUpdateUi and getDeviceController until the next run.
    m_bIsGraphRun = false;
    stopRebuildThread();
    // A device report being handled on a ring thread may be detaching or attaching a source of
    // this graph and waiting for the graph to finish it: the graph is deleted only once that
    // handler is done (handlers after it see the graph stopped). Deleted under it, the handler
    // waited for ever and the deletion with it.
    std::unique_lock<std::recursive_timed_mutex> handlers(m_lockDeviceHandler, std::defer_lock);
    // The lock is recursive, so a stop called from within a device handler on the same thread does
    // not wait for itself.
    if (!handlers.try_lock_for(std::chrono::milliseconds(kStopGraphWaitBoundMs))) {
        qCCritical(lcScene) << "stopGraph: a device report still handled after" << kStopGraphWaitBoundMs
                            << "ms, stopping anyway";
    }
    if (m_pGraph) {
        m_bIsDeletingGraph = true;
        std::lock_guard<std::mutex> graphLock(m_lockGraph);
        // A scene switch on another thread may be inside a call on this graph (a synchronous
        // attach waits up to 3 s for the first frame at its mixer pad): the graph is deleted
        // only once the switch is done. Deleted under it, the attach went on with the freed
        // graph and removed its probe from a released mixer pad. Taken after the graph lock,
        // in the order of the run report (which switches to the current scene under it).
        // A change of the selected child's camera and a child's rebuild (from the panels, the
        // watcher thread or a ring thread) call into the graph the same way: the graph is
        // deleted only once they are done too. The order is the one they take these locks in:
        // a camera change switches to the current scene at its end, and a switch rebuilds
        // children.
        auto waitFor = [](std::recursive_timed_mutex& lock, const char* what) {
            // When the wait runs out, the returned lock owns nothing and releases nothing later;
            // the stop then goes on without it.
            std::unique_lock<std::recursive_timed_mutex> held(lock, std::defer_lock);
            if (!held.try_lock_for(std::chrono::milliseconds(kStopGraphWaitBoundMs))) {
                qCCritical(lcScene) << "stopGraph:" << what << "still under way after" << kStopGraphWaitBoundMs
                                    << "ms, stopping anyway";
            }
            return held;
        };
        std::unique_lock<std::recursive_timed_mutex> changing = waitFor(m_lockChangeChildDevice, "a camera change");
        std::unique_lock<std::recursive_timed_mutex> switching = waitFor(m_lockChangeScene, "a scene switch");
        // A switch or camera change that has just ended started the rebuild thread again; it is
        // stopped before the rebuild lock is taken, since its pass waits for that lock.
        stopRebuildThread();
        std::unique_lock<std::recursive_timed_mutex> rebuilding = waitFor(m_lockRebuildSceneChild, "a child's rebuild");
        qCInfo(lcScene) << "delete m_pGraph +";
        // Runs with the graph lock held and, where the waits succeeded, the three operation locks
        // too. They are let go at the end of this block, when m_pGraph is already null and the
        // next holder finds no graph.
        deleteGraphOnItsThread();
        qCInfo(lcScene) << "delete m_pGraph -";
        m_bIsDeletingGraph = false;
    }
    // Every source went with the graph, so the next preview start has to go through the cameras of
    // the profiles again.
    mIsInitallProfileExistDevice = false;
    {
        std::lock_guard<std::mutex> maps(m_lockMaps);
        m_mapDeviceId.clear();
        m_mapSourceId.clear();
        m_listRemovingSourceId.clear();
        m_setRemovalRetry.clear();
        m_mapSrtSourceId.clear();
        m_mapTextSourceId.clear();
        m_mapDeviceFace2dList.clear();
        // The copy shares ownership, so the controllers survive the clearing of the map and pass
        // to the retired list with the present time. getDeviceController has handed out plain
        // pointers to them, which therefore stay good for the grace time.
        const QMap<QString, std::shared_ptr<VexaGstDeviceController>> controllers = m_mapDeviceController;
        m_mapDeviceController.clear();
        for (const auto& controller : controllers) {
            m_retiredDeviceController.append({controller, std::chrono::steady_clock::now()});
        }
    }
    // Removed controllers are kept for their grace time, the ones of this stop included.
    {
        std::lock_guard<std::mutex> reaper(m_reaperLock);
        // Makes the reaper work out its next due time anew, even if it was not asleep when the
        // notification came.
        m_reaperKicked = true;
    }
    m_reaperWake.notify_all();
    // Entries registered since the first wait belong to the deleted graph, whose signals are
    // disconnected by now; left in the tables, they would hold up the next start.
    m_tableGraphControl.clear();
    m_tableGraphSinkSource.clear();
    m_tableGraphAction.clear();
    mIsVirtualSinkExist = false;
    m_bIsStartPreview = false;
    // A negative id is what makes onRunGraph add the virtual camera's sink to the next graph.
    m_nVirtualSinkId = -1;
    return true;
}

// m_pGraph is emptied before the deletion starts, so threads that read it from now on find no
// graph. On the graph's own thread, or when that thread does not run, the graph is deleted
// directly: a deletion queued to the very thread that waits for it would never be reached.
void SceneManager::deleteGraphOnItsThread()
{
    VexaGstPipGraph* graph = m_pGraph;
    m_pGraph = nullptr;
    if (!graph) {
        return;
    }
    disconnect(graph, nullptr, this, nullptr);
    if (QThread::currentThread() == &m_threadGraph || !m_threadGraph.isRunning()) {
        delete graph;
        return;
    }
    // The graph object belongs to its own thread: it is deleted there, and the caller waits.
    // The wait has no end (the graph cannot be left half deleted), but a long one is logged,
    // so that a deletion held up on the graph's thread shows in the log.
    // The context lives and ends on the graph's thread, so that nothing here races with the
    // dispatch of its event there.
    auto done = std::make_shared<QSemaphore>();
    auto* context = new QObject();
    context->moveToThread(&m_threadGraph);
    QMetaObject::invokeMethod(
        context,
        [graph, done, context] {
            delete graph;
            context->deleteLater();
            // Released only after the graph is gone. Both sides share the semaphore, so it stays
            // valid whichever of them finishes first.
            done->release();
        },
        Qt::QueuedConnection);
    QElapsedTimer clock;
    clock.start();
    while (!done->tryAcquire(1, 10000)) {
        qCCritical(lcScene) << "stopGraph: the graph's deletion on its thread still under way after"
                            << clock.elapsed() / 1000 << "s";
    }
}

// Brings the picture up once a graph runs: first the children of the current scene, then the other
// cameras of the profiles, then the watcher thread, so that the visible scene does not wait for
// cameras that are out of sight. With bResumeRender false the graph's own preview is left alone
// and only the rest is done.
void SceneManager::startPreview(bool bResumeRender)
{
    waitForAllGraphEventFinished();
    if (!m_pGraph) {
        qCCritical(lcScene) << "!m_pGraph";
        return;
    }
    try {
        if (bResumeRender) {
            m_pGraph->startPreview();
        }
        m_bIsStartPreview = true;
        // Selecting the scene that is already current is intended: it applies every child's record
        // to the new graph and makes the sources that are missing.
        setCurrentSceneIndex(m_nCurrentSceneIndex, true);
        initAllProfileExistDevice();
        // A complete scene switch has started the thread already, and this call then does nothing;
        // it matters when the switch turned back early.
        startRebuildThread();
    } catch (...) {
        qCCritical(lcScene) << "startPreview exception";
    }
}

void SceneManager::setPreviewShown(bool shown)
{
    // Kept as well as handed on, because startGraphLocked gives the value to the next graph it
    // builds.
    m_bPreviewShown = shown;
    // As the preview's start and stop: the graph takes it on any thread.
    if (VexaGstPipGraph* graph = m_pGraph) {
        graph->setPreviewShown(shown);
    }
}

// The flag falls first, so that reDrawRect stops drawing at once. Only control events are waited
// for; sources still being attached do not delay the stop of the preview.
void SceneManager::stopPreview()
{
    m_bIsStartPreview = false;
    waitForLockGraphControlFinished();
    if (!m_pGraph) {
        qCCritical(lcScene) << "!m_pGraph";
        return;
    }
    try {
        m_pGraph->stopPreview();
    } catch (...) {
        qCCritical(lcScene) << "stopPreview exception";
    }
}

// Starts one detached watcher, unless one is wanted already or there is no graph. Each watcher has
// its own generation number: one that is still winding down when the next starts sees a different
// number and ends, though the flag is up again. The count of living threads is raised before the
// thread exists, so the destructor cannot overlook one that is about to begin.
void SceneManager::startRebuildThread()
{
    if (m_bStartRebuildThread || !m_pGraph) {
        qCDebug(lcScene) << "-, m_bStartRebuildThread";
        return;
    }
    std::lock_guard<std::mutex> guard(m_lockRebuildThread);
    m_nRebuildThreadCount = 1000;
    m_bStartRebuildThread = true;
    const int generation = ++m_rebuildGeneration;
    ++m_rebuildThreadsAlive;
    std::thread([this, generation] {
        rebuildLoop(generation);
        // Has to stay the thread's last use of the object: the destructor goes on as soon as the
        // count reaches 0.
        --m_rebuildThreadsAlive;
    }).detach();
}

// Lowers the flag, changes the generation and wakes the watcher, then takes the lock that the
// watcher holds during a pass. It must not be called while holding m_lockRebuildSceneChild,
// because a pass waits for that lock and would never end.
void SceneManager::stopRebuildThread()
{
    m_bStartRebuildThread = false;
    ++m_rebuildGeneration;
    m_rebuildWake.notify_all();
    // Returns once a pass in progress (a rebuild included) has ended.
    std::lock_guard<std::mutex> guard(m_lockRebuildThread);
}

void SceneManager::resetRebuildThreadCount()
{
    m_nRebuildThreadCount = 1000;
}

// Watches the current scene: about once a second it tries failed removals again and rebuilds
// children that are not live although their camera is listed and available, so that a camera given
// up by another user comes back without any action. The loop holds m_lockRebuildThread except
// while it sleeps, which is how stopRebuildThread can wait for the end of a pass.
void SceneManager::rebuildLoop(int generation)
{
    std::unique_lock<std::mutex> guard(m_lockRebuildThread);
    auto wanted = [&] { return m_bStartRebuildThread && m_rebuildGeneration == generation; };
    // One pass about once a second: a timed wait in place of a 1 ms sleep loop, with the same
    // count that resetRebuildThreadCount sets back to 1000.
    while (wanted()) {
        // A pass is due when the count is down to 1: from 1000 the loop waits up to 999 ms, takes
        // 999 off and finds 1 on the next turn. After a stop the wait ends early, and the loop
        // condition ends the thread.
        const int count = m_nRebuildThreadCount.load();
        if (count > 1) {
            m_rebuildWake.wait_for(guard, std::chrono::milliseconds(count - 1));
            m_nRebuildThreadCount -= std::max(1, count - 1);
            continue;
        }
        m_nRebuildThreadCount = 1000;
        if (!m_pGraph) {
            continue;
        }
        retryFailedRemovals();
        QVector<SCENE_CHILD_INFO> children;
        {
            std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
            const int index = m_nCurrentSceneIndex;
            if (index >= 0 && index < m_SceneInfo.size()) {
                // A copy, because a rebuild takes the scene lock itself and can last long; walking
                // the live list would need that lock throughout.
                children = m_SceneInfo.at(index).childList;
            }
        }
        DeviceManager* devices = DeviceManager::singleton();
        for (const SCENE_CHILD_INFO& child : children) {
            // Asked before each child, so that a stop waits for no more than the rebuild under
            // way.
            if (!wanted()) {
                break;
            }
            // Availability is asked last, so only for children that are not live and whose camera
            // is listed.
            if (child.nState == 1 || !devices->isInDeviceList(child.strChildId)
                || !devices->isDeviceAvailable(child.strChildId)) {
                continue;
            }
            // The copy may be old by now: a source made meanwhile (its attach was under way
            // when the copy was taken) is not torn down for a second one.
            std::lock_guard<std::recursive_timed_mutex> rebuild(m_lockRebuildSceneChild);
            SCENE_CHILD_INFO now;
            if (!findCurrentChild(child.strChildId, &now) || now.nState == 1) {
                continue;
            }
            // Not forced, so the camera itself is tried; if it cannot be opened after all, the
            // no-device picture is put up again.
            rebuildSceneChild(child.strChildId, nullptr, false);
        }
    }
}

// Repeats the removal of cameras whose source could not be taken out of the mixer. It works on a
// copy of the set, because deviceRemoveHandler takes the entry out and puts it back if the detach
// fails once more.
void SceneManager::retryFailedRemovals()
{
    QSet<QString> devices;
    {
        std::lock_guard<std::mutex> maps(m_lockMaps);
        devices = m_setRemovalRetry;
    }
    if (devices.isEmpty()) {
        return;
    }
    // A device report under way (or a stop waiting for this pass) goes first: the next pass
    // tries again.
    std::unique_lock<std::recursive_timed_mutex> handlers(m_lockDeviceHandler, std::try_to_lock);
    if (!handlers.owns_lock()) {
        return;
    }
    for (const QString& device : qAsConst(devices)) {
        // A stop asked for between two devices is honoured here, since the caller of
        // stopRebuildThread is waiting for this pass.
        if (!m_bStartRebuildThread) {
            return;
        }
        qCInfo(lcScene) << "the removal of" << device << "is tried again";
        // The handler takes m_lockDeviceHandler again, which works because the lock is recursive
        // and held by this same thread.
        deviceRemoveHandler(device);
    }
}

// Acts on real changes only. exchange returns the old value, so raising a flag that is already up
// does not restart the clock, and lowering it twice does not send the time of use twice.
void SceneManager::setVirtualSinkExist(bool exist)
{
    const bool was = mIsVirtualSinkExist.exchange(exist);
    if (!was && exist) {
        m_nVirtualSinkStartTime = QDateTime::currentSecsSinceEpoch();
    } else if (was && !exist) {
        sendGaVirtualLength();
    }
}

void SceneManager::sendGaVirtualLength()
{
    const qint64 seconds = QDateTime::currentSecsSinceEpoch() - m_nVirtualSinkStartTime;
    sendToAnalytics([=](LumiscopeGa* ga) { ga->sendVirtualUsingTime(seconds); });
}

// ---------------------------------------------------------------------------------------
// Graph status handlers

QString SceneManager::deviceOfSource(int sourceId) const
{
    // Looks backwards from the source id to the device that has it as its created source. The
    // no-device picture is registered under its camera's id, so it gives that camera too; the
    // no-device message has a map of its own and gives an empty string.
    std::lock_guard<std::mutex> maps(m_lockMaps);
    for (auto it = m_mapDeviceId.cbegin(); it != m_mapDeviceId.cend(); ++it) {
        if (it.value() == sourceId) {
            return it.key();
        }
    }
    return QString();
}

QString SceneManager::attachedDeviceOfSource(int sourceId) const
{
    // The same backward search among the attached sources. The two maps differ while a source is
    // being taken down: onSourceRemoved drops the created entry first, and removeSourceHandler
    // then still finds the device through this one.
    std::lock_guard<std::mutex> maps(m_lockMaps);
    for (auto it = m_mapSourceId.cbegin(); it != m_mapSourceId.cend(); ++it) {
        if (it.value() == sourceId) {
            return it.key();
        }
    }
    return QString();
}

bool SceneManager::currentSceneValid() const
{
    std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
    const int index = m_nCurrentSceneIndex;
    return index >= 0 && index < m_SceneInfo.size();
}

// Copies the record out, so the caller works without the scene lock, on values that may change
// meanwhile. When the child is not found, out is left as it was; a null out just asks whether the
// child is there.
bool SceneManager::findCurrentChild(const QString& childId, SCENE_CHILD_INFO* out)
{
    std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
    const SCENE_CHILD_INFO* child = currentSceneRecordLocked(childId, nullptr, false);
    if (child && out) {
        *out = *child;
    }
    return child != nullptr;
}

// Looks through all loaded scenes, whereas findCurrentChild sees only the current one.
// onSourceAdded needs both to tell a child of another scene from a source without any child.
bool SceneManager::isChildOfAnyScene(const QString& childId) const
{
    std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
    for (const SCENE_INFO& scene : m_SceneInfo) {
        for (const SCENE_CHILD_INFO& child : scene.childList) {
            if (child.strChildId == childId) {
                return true;
            }
        }
    }
    return false;
}

// Without a graph or a source the answer is a default QSize, which is -1 by -1, so callers test
// for values above 0 before they divide.
QSize SceneManager::sourceSize(int sourceId)
{
    if (!m_pGraph) {
        return QSize();
    }
    Source* source = m_pGraph->findVisualSource(sourceId);
    return source ? source->getSourceInfo().getSize() : QSize();
}

// Ends the run event that startGraphLocked registered. On success it adds the virtual camera's
// sink if a client has asked for it, raises the run flag and brings up the preview. A failure
// stops and starts the graph again until kRunFailLimit failures have come in a row; then the count
// goes back to 0, so that a later start has all its tries.
void SceneManager::onRunGraph(RUN_GRAPH_STATUS status)
{
    qCInfo(lcScene) << "status = " << int(status);
    if (sender() && sender() != static_cast<QObject*>(m_pGraph)) {
        // Queued by a graph that a stop has deleted since: it neither runs the current graph
        // nor releases the current graph's run event.
        qCInfo(lcScene) << "a run report of an earlier graph: ignored";
        return;
    }
    if (status == RUN_GRAPH_OK && m_pGraph) {
        m_nRunGraphFailCount = 0;
        std::lock_guard<std::mutex> graphLock(m_lockGraph);
        qCInfo(lcScene) << "status = " << int(status) << "thread id = " << threadId();
        // A client's start handled once this graph existed may have added the sink already.
        if (m_bIsVirtualDeviceStart && m_nVirtualSinkId < 0) {
            m_nVirtualSinkId = m_pGraph->addVirtualVideoSink(virtualDeviceId());
            if (m_nVirtualSinkId == -1) {
                // Not marked present, so that a later start or add tries again.
                qCCritical(lcScene) << "addVirtualVideoSink fail!";
                mIsVirtualSinkExist = false;
            } else {
                lockGraphEventUnlessReported(GRAPH_EVENT_TYPE_SINK_ADD, m_nVirtualSinkId);
                qCInfo(lcScene) << "addVirtualVideoSink id = " << mVirtualDeviceId;
                setVirtualSinkExist(true);
            }
            qCInfo(lcScene) << "addVirtualSink";
        }
        // The run flag goes up before the run's event is released, so that a start waiting
        // for the release never takes the graph for a stale one.
        m_bIsGraphRun = true;
        unlockGraphEvent(GRAPH_EVENT_TYPE_CONTROL, -1);
        startPreview(true);
        emit graphRun();
        return;
    }
    const int count = ++m_nRunGraphFailCount;
    // Released before the retry, because stopGraphLocked would otherwise wait for this very event.
    unlockGraphEvent(GRAPH_EVENT_TYPE_CONTROL, -1);
    qCWarning(lcScene) << "run fail! times = " << count;
    if (count < kRunFailLimit) {
        std::lock_guard<std::mutex> lifecycle(m_lockGraphLifecycle);
        stopGraphLocked();
        if (!startGraphLocked(nullptr)) {
            qCCritical(lcScene) << "rerun fail!";
            m_nRunGraphFailCount = 0;
        }
    } else {
        m_nRunGraphFailCount = 0;
        // No run adds the virtual camera's sink now: a later start or add tries again.
        mIsVirtualSinkExist = false;
        qCCritical(lcScene) << "run fail, stop!";
    }
}

// Takes a finished source on to the mixer. It is a slot of the graph and is also called directly
// by the code that made the source with a Sync call. The child's record is applied before the
// attach, so a camera enters the mixer with its place and effects already set. A refused attach
// goes to forgetFailedAttach, a failed creation to the no-device picture.
void SceneManager::onSourceCreated(SOURCE_STATUS status, int sourceId)
{
    qCInfo(lcScene) << "status = " << int(status) << "sourceId = " << sourceId;
    unlockGraphEvent(GRAPH_EVENT_TYPE_SOURCE_CREATE, sourceId);
    bool isText = false;
    {
        std::lock_guard<std::mutex> maps(m_lockMaps);
        isText = m_mapTextSourceId.values().contains(sourceId);
    }
    if (isText) {
        // Before the attach, so that the message is transparent when it reaches the mixer.
        initTextMsgInfo(sourceId);
    }
    const QString deviceId = deviceOfSource(sourceId);
    qCInfo(lcScene) << "strDeviceId = " << deviceId;
    if (status == SOURCE_OK && m_pGraph) {
        SCENE_CHILD_INFO child;
        if (!deviceId.isEmpty() && findCurrentChild(deviceId, &child)
            && DeviceManager::singleton()->isInDeviceList(deviceId)) {
            updateSceneChildInfo(child, true);
        }
        if (!m_pGraph->addSourceToGraphSync(sourceId)) {
            qCWarning(lcScene) << "addSourceToGraphSync fail!" << sourceId << deviceId;
            forgetFailedAttach(deviceId, sourceId);
        } else {
            // The attach was synchronous, so its follow-up is done here at once.
            onSourceAdded(ADD_SOURCE_OK, sourceId);
        }
        return;
    }
    buildGraphFail(deviceId);
    qCWarning(lcScene) << "SOURCE_OK != status || !m_pGraph";
}

// Undoes the bookkeeping of an attach that the graph refused: the attached entry goes, a child
// counted as live falls back to 0, and the source is deleted where the engine lets it go. An entry
// is removed only while it still names this source, since another thread may have registered a
// newer one for the same device. A message has no device, so nothing more is done for it.
void SceneManager::forgetFailedAttach(const QString& deviceId, int sourceId)
{
    {
        std::lock_guard<std::mutex> maps(m_lockMaps);
        if (m_mapSourceId.value(deviceId, -1) == sourceId) {
            m_mapSourceId.remove(deviceId);
        }
    }
    if (deviceId.isEmpty()) {
        return;
    }
    {
        // Counted live from its placement before the attach: not live, so the rebuild
        // thread takes it up again (a no-device child keeps its state 2 or 3).
        std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
        const int index = m_nCurrentSceneIndex;
        if (index >= 0 && index < m_SceneInfo.size()) {
            for (SCENE_CHILD_INFO& child : m_SceneInfo[index].childList) {
                if (child.strChildId == deviceId && child.nState == 1) {
                    child.nState = 0;
                }
            }
        }
    }
    bool created = false;
    {
        std::lock_guard<std::mutex> maps(m_lockMaps);
        created = m_mapDeviceId.value(deviceId, -1) == sourceId;
    }
    // Freed now: a capture source left behind would hold its camera, which then never reads
    // as available to the rebuild thread. One the engine still holds stays listed, to be
    // freed by the rebuild.
    if (created && m_pGraph && m_pGraph->deleteSource(sourceId)) {
        std::lock_guard<std::mutex> maps(m_lockMaps);
        if (m_mapDeviceId.value(deviceId, -1) == sourceId) {
            m_mapDeviceId.remove(deviceId);
        }
    }
    qCWarning(lcScene) << "source" << sourceId << "of" << deviceId << "not attached: the child is rebuilt";
    emitNeedUpdateUi();
}

// Changes one side of the child's box, about its centre, so that the box has the shape of the
// source. A source or an output without a size leaves the child as it is, which also keeps the
// divisions valid.
void SceneManager::fitChildToSource(SCENE_CHILD_INFO& child, QSize source)
{
    if (source.width() <= 0 || source.height() <= 0 || m_BaseGraphResolution.height() <= 0) {
        return;
    }
    // The source's aspect ratio divided by the output's. As the box is given in fractions of the
    // output, it has the source's shape when its width is its height times k; a 4:3 source in a
    // 16:9 output gives k = 0.75.
    const float k = (float(source.width()) / float(source.height()))
                    / (float(m_BaseGraphResolution.width()) / float(m_BaseGraphResolution.height()));
    const float w = child.fWidth;
    const float h = child.fHeight;
    if (child.nState == 1) {
        // Compares the area of the box that keeps the height with that of the box that keeps the
        // width and takes the larger, so the box never shrinks. With k = 0.75 and a box of 0.25 x
        // 0.25, the areas are 0.047 and 0.083: the width stays, the height becomes 0.333 and y
        // moves up by 0.042.
        if (h * (h * k) > w * (w / k)) {
            const float width = h * k;
            child.fPosX = float(double(child.fPosX) + double(width - w) * -0.5);
            child.fWidth = width;
        } else {
            const float height = w / k;
            child.fPosY = float(double(child.fPosY) + double(height - h) * -0.5);
            child.fHeight = height;
        }
    } else {
        // A no-device picture takes the output's aspect ratio, as the scene switch gives it.
        const float width = h;
        child.fPosX = float(double(child.fPosX) + double(width - w) * -0.5);
        child.fWidth = width;
    }
}

// Settles a source that has reached the mixer, by asking in turn what it belongs to. A source
// without a device is a no-device message and takes its child's place; one whose child is in no
// scene is taken out; one whose child is in another scene is moved out of sight. What remains
// belongs to the current scene and gets the child's whole record applied.
void SceneManager::onSourceAdded(ADD_SOURCE_STATUS status, int sourceId)
{
    qCInfo(lcScene) << "status = " << int(status) << "sourceId = " << sourceId;
    unlockGraphEvent(GRAPH_EVENT_TYPE_SOURCE_ADD, sourceId);
    if (status != ADD_SOURCE_OK || !m_pGraph) {
        qCWarning(lcScene) << "ADD_SOURCE_OK != status || !m_pGraph";
        return;
    }
    const QString deviceId = deviceOfSource(sourceId);
    if (deviceId.isEmpty()) {
        // A no-device message whose attach ends after its child was placed would keep its first
        // overlay (the whole output, the size it was made with): it takes the child's place now.
        const QString owner = textSources().key(sourceId);
        SCENE_CHILD_INFO child;
        if (!owner.isEmpty() && findCurrentChild(owner, &child)) {
            updateSceneChildPosition(owner, child.fPosX, child.fPosY, child.fWidth, child.fHeight, child.fZoomSize);
        } else {
            qCWarning(lcScene) << "strDeviceId.isEmpty()";
        }
        emitNeedUpdateUi();
        return;
    }
    {
        std::lock_guard<std::mutex> maps(m_lockMaps);
        m_mapSourceId.insert(deviceId, sourceId);
    }
    const QSize size = sourceSize(sourceId);
    SCENE_CHILD_INFO child;
    if (!isChildOfAnyScene(deviceId)) {
        // Its child went while the source was being made or attached (replaced or deleted by
        // a path that does not wait for the attach): no child will ever show or remove it, so
        // it is taken out now rather than left in the mixer, holding its camera, for good.
        qCWarning(lcScene) << "source" << sourceId << "of" << deviceId << "attached for no child: taken out";
        if (!detachListedSource(sourceId)) {
            qCWarning(lcScene) << "source" << sourceId << "of" << deviceId << "stays in the mixer";
        }
        emitNeedUpdateUi();
        return;
    }
    if (!findCurrentChild(deviceId, &child)) {
        // The source belongs to a child of another scene: out of the picture.
        VexaGstOverlayParam param = m_pGraph->getOverlayInfo(sourceId);
        // Far to the left of the output: the source keeps running but is not seen, and the
        // placement of its child brings it back when its scene is shown.
        param.xpos = -10000;
        setOverlayInfo(sourceId, param);
        emitNeedUpdateUi();
        return;
    }
    // Only 0 is raised. With 2 or 3 the source is the no-device picture, and the child has to stay
    // marked as failed so that the watcher goes on trying its camera.
    if (child.nState == 0) {
        child.nState = 1;
        qCInfo(lcScene) << "childid = " << child.strChildId << "nState = " << child.nState;
    }
    // Uses the state set just above: a live camera is fitted to its own shape, a no-device picture
    // to the output's.
    fitChildToSource(child, size);
    updateEptz(child.strChildId, child.nKeystoneCorrectionV2BeforeDoneZoomSize, child.nEptzOrginalZoomSize, false,
               child.nEptzMode, child.nEptzSelectedIndex, false);
    updateSceneChildInfo(child, true);
    refreshEptzSnapshot(child.strChildId, false);
    emitNeedUpdateUi();
}

// Frees a detached source, but only if its id is in m_listRemovingSourceId. The callers put the id
// there before the detach, and the first call to arrive takes it out, so a direct call and a
// queued report for the same detach cannot delete the source twice.
void SceneManager::onSourceRemoved(REMOVE_SOURCE_STATUS status, int sourceId)
{
    qCInfo(lcScene) << "status = " << int(status) << "sourceId = " << sourceId;
    unlockGraphEvent(GRAPH_EVENT_TYPE_SOURCE_REMOVE, sourceId);
    if (status != REMOVE_SOURCE_OK || !m_pGraph) {
        qCWarning(lcScene) << "SOURCE_OK != status || !m_pGraph";
        return;
    }
    const QString deviceId = deviceOfSource(sourceId);
    bool listed = false;
    {
        std::lock_guard<std::mutex> maps(m_lockMaps);
        listed = m_listRemovingSourceId.removeOne(sourceId);
    }
    if (!listed) {
        return;
    }
    // No created entry names this source, as with a no-device message, so it is deleted by its id
    // alone.
    if (deviceId.isEmpty()) {
        if (!deleteSource(sourceId)) {
            qCWarning(lcScene) << "deleteSource fail!";
        }
    } else {
        deleteSource(deviceId, true);
    }
}

void SceneManager::onSinkAdded(ADD_SINK_STATUS status, int sinkId)
{
    qCInfo(lcScene) << "status = " << int(status) << "sinkId = " << sinkId;
    // A sink added from another thread is registered once its id is known, which can be after
    // this report: the report of the running graph is kept for that registration. Sink ids are
    // unique within one graph only, so late reports of an earlier graph are not kept.
    if (sender() && sender() == static_cast<QObject*>(m_pGraph)) {
        unlockGraphEventOrRemember(GRAPH_EVENT_TYPE_SINK_ADD, sinkId);
    } else {
        unlockGraphEvent(GRAPH_EVENT_TYPE_SINK_ADD, sinkId);
    }
}

void SceneManager::onSinkDeleted(DELETE_SINK_STATUS status, int sinkId)
{
    qCInfo(lcScene) << "status = " << int(status) << "sinkId = " << sinkId;
    unlockGraphEvent(GRAPH_EVENT_TYPE_SINK_DELETE, sinkId);
}

void SceneManager::onSnapshotDone(SNAPSHOT_STATUS status, int sourceId)
{
    qInfo() << "onSnapshotDone" << "+" << sourceId << int(status);
    if (sourceId == -1) {
        m_lastSnapshotStatus = status;
    }
    unlockGraphEvent(GRAPH_EVENT_TYPE_ACTION, sourceId);
    qInfo() << "onSnapshotDone" << "-";
}

bool SceneManager::reportOfRunningGraph() const
{
    // A report handled after the stop, or queued by an earlier graph, changes nothing.
    return m_pGraph && m_bIsGraphRun && (!sender() || sender() == static_cast<QObject*>(m_pGraph));
}

void SceneManager::onClientStatus(int sourceId, SERVER_SOURCE_CLIENT_STATUS status)
{
    qCInfo(lcScene) << "sourceId = " << sourceId << "status = " << int(status);
    if (status != CLIENT_CLOSE) {
        qCInfo(lcScene) << "CLIENT_CLOSE != status";
        return;
    }
    // Handled like a device report: a stop deletes the graph only once this handler is done.
    // (Handled unguarded on a ring thread, the no-device picture it puts in was being made
    // on the graph that the stop was deleting: a null or freed graph.)
    std::lock_guard<std::recursive_timed_mutex> guard(m_lockDeviceHandler);
    if (!reportOfRunningGraph()) {
        qCInfo(lcScene) << "client of source" << sourceId << "closed: not of the running graph";
        return;
    }
    const QString deviceId = deviceOfSource(sourceId);
    if (deviceId.isEmpty()) {
        qCInfo(lcScene) << "!strDeviceId";
        return;
    }
    cancelChangeToSrtSource(deviceId);
    buildGraphFail(deviceId);
}

void SceneManager::onSourceStopped(int sourceId)
{
    // Handled like a device report: a stop deletes the graph only once a handler under way is
    // done, and a handler after it sees the graph stopped. A report queued by an earlier graph
    // names a source of that graph. (Handled unguarded on a ring thread while the graph was
    // stopped and deleted, the rebuild it started went on with the deleted graph.)
    std::lock_guard<std::recursive_timed_mutex> guard(m_lockDeviceHandler);
    if (!reportOfRunningGraph()) {
        qCInfo(lcScene) << "source" << sourceId << "stopped: not of the running graph";
        return;
    }
    const QString deviceId = attachedDeviceOfSource(sourceId);
    if (deviceId.isEmpty()) {
        qCInfo(lcScene) << "strDeviceId.isNull() || strDeviceId.isEmpty()";
        return;
    }
    // Forced, so the child goes straight to the no-device picture instead of reopening the camera
    // that has just stopped. The watcher tries the camera again later, once it is listed and
    // available.
    rebuildSceneChild(deviceId, nullptr, true);
}

// ---------------------------------------------------------------------------------------
// Scenes, profiles and per-source settings

namespace {

// The default slots of the layouts, by child number.
SCENE_CHILD_INFO defaultSlot(int id)
{
    // Slot 1 fills the output; 2, 3 and 4 are quarter-size insets at the lower right, lower left
    // and upper right. Slots 2 and 3 share one placeholder id, which works because no layout in
    // expectedSlots holds both. The orders are 100 apart, so a higher slot lies above a lower one.
    // Any other number gives a record without a child id.
    SCENE_CHILD_INFO child;
    child.nId = id;
    child.nSceneChildType = 0;
    switch (id) {
    case 1:
        child.strChildId = QStringLiteral("DEFAULT_DEVICE_ID_1");
        child.fPosX = 0.0f, child.fPosY = 0.0f, child.fWidth = 1.0f, child.fHeight = 1.0f, child.nOrder = 100;
        break;
    case 2:
        child.strChildId = QStringLiteral("DEFAULT_DEVICE_ID_2");
        child.fPosX = 0.75f, child.fPosY = 0.75f, child.fWidth = 0.25f, child.fHeight = 0.25f, child.nOrder = 200;
        break;
    case 3:
        child.strChildId = QStringLiteral("DEFAULT_DEVICE_ID_2");
        child.fPosX = 0.0f, child.fPosY = 0.75f, child.fWidth = 0.25f, child.fHeight = 0.25f, child.nOrder = 300;
        break;
    case 4:
        child.strChildId = QStringLiteral("DEFAULT_DEVICE_ID_3");
        child.fPosX = 0.75f, child.fPosY = 0.0f, child.fWidth = 0.25f, child.fHeight = 0.25f, child.nOrder = 400;
        break;
    default:
        break;
    }
    return child;
}

QList<int> expectedSlots(int position)
{
    // The slots that a stored scene has to have, by its position in the profile.
    // loadCurrentProfile fills in those the store lacks with placeholders; from the fifth scene on
    // nothing is expected.
    switch (position) {
    case 0:
        return {1};
    case 1:
        return {1, 2};
    case 2:
        return {1, 3};
    case 3:
        return {1, 2, 4};
    default:
        return {};
    }
}

} // namespace

bool SceneManager::addScene()
{
    std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
    m_SceneInfo.append(SCENE_INFO());
    qCInfo(lcScene) << "m_SceneInfo count = " << m_SceneInfo.size();
    return true;
}

// Deletes the current scene: first its children, through deleteSceneChild so that their sources
// and stored settings go too, then the record, then the numbering of the later scenes in the
// settings is closed up. The current index is not changed, so afterwards it names the scene that
// moved down, or lies past the end if the last scene was deleted, until a scene is selected.
bool SceneManager::deleteScene()
{
    const int index = m_nCurrentSceneIndex;
    qCInfo(lcScene) << "m_nCurrentSceneIndex = " << index;
    if (!currentSceneValid()) {
        qCWarning(lcScene) << "m_nCurrentSceneIndex >= m_SceneInfo.size() || -1 == m_nCurrentSceneIndex";
        return false;
    }
    for (;;) {
        int children = 0;
        {
            std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
            children = m_SceneInfo.at(index).childList.size();
        }
        if (children == 0) {
            break;
        }
        // Index 0 each time, because the list closes up after each deletion.
        deleteSceneChild(0);
    }
    int sceneCount = 0;
    {
        std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
        m_SceneInfo.removeAt(index);
        sceneCount = m_SceneInfo.size();
    }
    // The scenes that followed move down by one in memory: their stored settings follow, so
    // that later writes of a moved scene never land on another scene's settings.
    const QString profile = GlobalSettingController::singleton()->getCurrentProfile();
    // Goes upwards, so that each number is free before the next scene moves into it. With four
    // scenes and scene 1 deleted, three remain, and the loop moves 2 to 1 and then 3 to 2.
    for (int scene = index + 1; scene <= sceneCount; ++scene) {
        DeviceSettingController::renumberScene(profile, scene, scene - 1);
    }
    {
        // Cached stores of the profile were opened for the old numbers.
        std::lock_guard<std::mutex> cache(m_lockDeviceSetting);
        const QString prefix = profile + QLatin1Char('_');
        for (auto it = m_mapDeviceSetting.begin(); it != m_mapDeviceSetting.end();) {
            // The prefix also fits a profile whose name goes on after an underscore. That does no
            // more than open its stores again on the next use.
            if (it.key().startsWith(prefix)) {
                // Retired instead of deleted, because getDeviceSetting hands out plain pointers
                // that a caller may still be using.
                m_retiredDeviceSetting.append(it.value());
                it = m_mapDeviceSetting.erase(it);
            } else {
                ++it;
            }
        }
    }
    return true;
}

QVector<SCENE_INFO> SceneManager::getSceneInfo()
{
    QVector<SCENE_INFO> copy;
    {
        std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
        copy = m_SceneInfo;
    }
    qCDebug(lcScene) << "-, m_SceneInfo count =" << copy.size();
    return copy;
}

// Returns the settings of one child in one scene of one profile, opened on first use and cached.
// An empty profile and a scene of -1 stand for the current ones, so the same call gives another
// store after a scene switch. The cache owns the store; the caller must not delete it.
DeviceSettingController* SceneManager::getDeviceSetting(QString strChildId, QString strProfile, int nScene)
{
    if (strProfile.isEmpty()) {
        strProfile = GlobalSettingController::singleton()->getCurrentProfile();
    }
    if (nScene == -1) {
        nScene = m_nCurrentSceneIndex;
    }
    // Scene 1 of profile Work with child cam gives Work_1_cam.
    // getDeviceLastVideoCaptureSettingWithAdjust and deleteScene build or match keys of the same
    // form, so the layout has to change in all three.
    const QString key = strProfile + QLatin1Char('_') + QString::number(nScene) + QLatin1Char('_') + strChildId;
    std::lock_guard<std::mutex> cache(m_lockDeviceSetting);
    // A reference into the map: the entry is made by this access and filled through store below.
    DeviceSettingController*& store = m_mapDeviceSetting[key];
    if (!store) {
        store = new DeviceSettingController(strProfile, nScene, strChildId);
    }
    return store;
}

int SceneManager::getCurrentSceneIndex()
{
    return m_nCurrentSceneIndex;
}

int SceneManager::getCurrentChildIndex()
{
    return m_nCurrentChildIndex;
}

// Replaces the scenes in memory with those of the current profile. The scene shown so far is put
// aside, appended behind the new ones and made current for a moment, so that the switch at the end
// sees its children as the ones being left and can hide or remove their sources. Without it, those
// sources would stay in the picture. Afterwards the extra entry is dropped.
bool SceneManager::loadCurrentProfile()
{
    SCENE_INFO previous;
    {
        std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
        const int index = m_nCurrentSceneIndex;
        if (index >= 0 && index < m_SceneInfo.size()) {
            previous = m_SceneInfo.at(index);
        }
        m_SceneInfo.clear();
    }
    GlobalSettingController* global = GlobalSettingController::singleton();
    const QString profile = global->getCurrentProfile();
    int target = 0;
    if (!DeviceSettingController::IsProfileExist(profile)) {
        generateDefaultProfiles();
        {
            std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
            m_SceneInfo.append(previous);
            m_nCurrentSceneIndex = m_SceneInfo.size() - 1;
        }
        int preferred = global->getElfPreferredScene();
        // A default profile has three scenes, 0 to 2, so a higher number falls back to the first.
        if (preferred > 2) {
            preferred = 0;
        }
        if (preferred >= 0) {
            // The preference is good for one use; -1 means none.
            global->setElfPreferredScene(-1);
            target = preferred;
        } else {
            target = global->getCurrentScene(profile);
            if (target > 2) {
                target = 0;
            }
        }
    } else {
        // Read before the loop below, because setCurrentSceneIndex stores each scene it passes as
        // the profile's current one and would overwrite the value.
        target = global->getCurrentScene(profile);
        const PROFILE_INFO info = DeviceSettingController::getProfileInfo(profile);
        for (int position = 0; position < info.sceneInfoList.size(); ++position) {
            const PROFILE_SCENE_INFO& stored = info.sceneInfoList.at(position);
            addScene();
            // Without touching the graph: only the index moves, and sources are dealt with in the
            // one switch at the end.
            setCurrentSceneIndex(stored.nSceneIndex, false);
            QList<int> missing = expectedSlots(position);
            QVector<SCENE_CHILD_INFO> children;
            for (const QString& childId : stored.childIdList) {
                SCENE_CHILD_INFO child;
                child.strChildId = childId;
                readStoredChild(getDeviceSetting(childId, profile, stored.nSceneIndex), child);
                children.append(child);
                // A slot counts as present by its child number, whichever camera it holds. A
                // stored scene at position 1 with only child 1 gets slot 2 added as a placeholder.
                missing.removeAll(child.nId);
            }
            for (int slot : missing) {
                children.append(defaultSlot(slot));
            }
            std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
            if (position < m_SceneInfo.size()) {
                m_SceneInfo[position].childList += children;
            }
        }
        std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
        m_SceneInfo.append(previous);
        m_nCurrentSceneIndex = m_SceneInfo.size() - 1;
    }
    {
        std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
        // A stored scene outside the loaded ones is brought back to the first scene.
        const int loaded = m_SceneInfo.size() - 1;
        if (target < 0 || target >= loaded) {
            if (target != 0) {
                qCWarning(lcScene) << "stored scene" << target << "outside the" << loaded << "loaded scenes: scene 0";
            }
            target = 0;
        }
    }
    // Leaves the scene that was put aside and enters the target; this is the only step of the load
    // that deals with sources, and it needs both scenes in the list.
    setCurrentSceneIndex(target, true);
    {
        std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
        // Drops the scene that was put aside. If the profile had no scene at all, it is the only
        // entry and stays, so the list is not left empty.
        if (m_SceneInfo.size() >= 2) {
            m_SceneInfo.removeLast();
        }
        if (m_nCurrentSceneIndex >= m_SceneInfo.size()) {
            m_nCurrentSceneIndex = m_SceneInfo.isEmpty() ? -1 : 0;
        }
    }
    return true;
}

// Fills the record from its store; the caller has set the child id. nState and the fields marked
// as in memory only are not read and keep what the record had, so a freshly made record starts as
// not running.
void SceneManager::readStoredChild(DeviceSettingController* store, SCENE_CHILD_INFO& child)
{
    child.nSceneChildType = store->getSceneChildType();
    const QRectF position = store->getPosition();
    child.fPosX = float(position.x());
    child.fPosY = float(position.y());
    child.fWidth = float(position.width());
    child.fHeight = float(position.height());
    child.nRotate = store->getRotate();
    child.nFlip = store->getFlip();
    child.fZoomSize = store->getZoomSize();
    child.bBeautyFaceOn = store->getFaceBeautyOnOff();
    child.nBeautyFaceSmooth = store->getFaceBeautySmooth();
    child.nBeautyFaceWhite = store->getFaceBeautyWhite();
    child.bKeystoneCorrectionEnable = store->getKeystoneCorrectionEnable();
    child.fKeystoneCorrectionVertical = store->getKeystoneCorrectionVertical();
    child.fKeystoneCorrectionHorizontal = store->getKeystoneCorrectionHorizontal();
    child.bKeystoneCorrectionEnableV2 = store->getKeystoneCorrectionEnableV2();
    child.bKeystoneCorrectionModeV2 = store->getKeystoneCorrectionModeV2();
    child.bKeystoneCorrectionIsDoneV2 = store->getKeystoneCorrectionIsDoneV2();
    store->getKeystoneCorrectionPointV2(child.ptKeystoneTopLeft, child.ptKeystoneTopRight, child.ptKeystoneBottomLeft,
                                        child.ptKeystoneBottomRight, child.dKeystoneWidthHeightRatio);
    child.nKeystoneCorrectionV2ZoomSize = store->getKeystoneCorrectionV2_ZoomSize();
    child.nKeystoneCorrectionV2BeforeDoneZoomSize = store->getKeystoneCorrectionV2_BeforeDone_ZoomSize();
    child.nKeystoneCorrectionV2AdjustMode = store->getKeystoneCorrectionV2_AdjustMode();
    child.nKeystoneCorrectionV2AdjustWidthPersent = store->getKeystoneCorrectionV2_AdjustWidthPersent();
    child.nKeystoneCorrectionV2AdjustHeightPersent = store->getKeystoneCorrectionV2_AdjustHeightPersent();
    child.ptKeystonePositionV2 = store->getKeystoneCorrectionV2_Position();
    child.szKeystone100PersentSizeV2 = store->getKeystoneCorrectionV2_100PersentSize();
    child.bIsEnableRtxBackgroundRemove = store->getIsEnableRtxBackgroundRemove();
    child.bIsEnableRtxAutoLevel = store->getIsEnableRtxAutoLevel();
    child.fRtxBackgroundRemoveLevel = float(store->getRtxBackgroundRemoveLevel());
    child.nRtxType = store->getRtxType();
    child.fRtxBackgroundRemoveBlur = store->getRtxBackgroundRemoveBlur();
    child.oRtxBackgroundRemoveColor = store->getRtxBackgroundRemoveColor();
    child.strRtxBackgroundRemoveImage = store->getRtxBackgroundRemoveImage();
    child.bIsFace2dOn = store->getFace2dOn();
    child.nFace2dIndex = store->getFace2dIndex();
    child.strLastFace2dFilePath = store->getFace2dFilePath();
    child.bEptzOn = store->getEptzOnOff();
    child.nEptzMode = store->getEptzMode();
    child.nEptzSelectedIndex = store->getEptzSelectedIndex();
    child.nEptzOrginalZoomSize = store->getEptzOrginalZoomSize();
    child.nOrder = store->getOrder();
    child.nId = store->getId();
}

// Writes the three default scenes: the first camera alone, then with the second at the lower
// right, then with the second at the lower left. Cameras from the preferred list are used if there
// are any, else the first two attached ones; a slot without a camera keeps its placeholder id. The
// children are added without the graph, which still writes their records and stores.
void SceneManager::generateDefaultProfiles()
{
    m_bIsGeneratingDefaultProfiles = true;
    GlobalSettingController* global = GlobalSettingController::singleton();
    const QList<DEVICE_INFO> devices = DeviceManager::singleton()->getDeviceList();
    const QStringList preferred = global->getPreferredDeviceList();
    qCInfo(lcScene) << "generateDefaultProfiles" << preferred;
    SCENE_CHILD_INFO slot1 = defaultSlot(1);
    SCENE_CHILD_INFO slot2 = defaultSlot(2);
    SCENE_CHILD_INFO slot3 = defaultSlot(3);
    // A wizard left at "None" in every slot hands over placeholders only: that is no choice of
    // cameras, and the attached ones are taken as without a wizard (the profile would show
    // none of them otherwise).
    const bool anyChosen = std::any_of(preferred.cbegin(), preferred.cend(), [](const QString& id) {
        return !id.isEmpty() && !id.startsWith(QLatin1String("DEFAULT_DEVICE_ID_"));
    });
    if (anyChosen) {
        if (!preferred.at(0).isEmpty()) {
            slot1.strChildId = preferred.at(0);
        }
        if (preferred.size() > 1 && !preferred.at(1).isEmpty()) {
            slot2.strChildId = preferred.at(1);
            slot3.strChildId = preferred.at(1);
        }
        // Emptied once used, so that the next new profile takes the attached cameras.
        global->setPreferredDeviceList(QStringList());
    } else {
        if (!preferred.isEmpty()) {
            global->setPreferredDeviceList(QStringList());
        }
        if (devices.size() > 0) {
            slot1.strChildId = devices.at(0).strPath;
        }
        if (devices.size() > 1) {
            slot2.strChildId = devices.at(1).strPath;
            slot3.strChildId = devices.at(1).strPath;
        }
    }
    addScene();
    // addSceneChild works on the current scene, so each new scene is selected first. The numbers 0
    // to 2 fit because loadCurrentProfile has emptied the list before.
    setCurrentSceneIndex(0, false);
    addSceneChild(slot1, false);
    addScene();
    setCurrentSceneIndex(1, false);
    addSceneChild(slot1, false);
    addSceneChild(slot2, false);
    addScene();
    setCurrentSceneIndex(2, false);
    addSceneChild(slot1, false);
    addSceneChild(slot3, false);
    m_bIsGeneratingDefaultProfiles = false;
}

// Puts the children of the current scene back into the cells of its layout, without turn, flip or
// zoom. A child whose number has no cell in this layout is left alone. The loop works on copies of
// the records; the update calls write them back.
bool SceneManager::restoreCurrentScene()
{
    const int scene = getCurrentSceneIndex();
    const QVector<SCENE_INFO> scenes = getSceneInfo();
    if (scene < 0 || scene >= scenes.size()) {
        return false;
    }
    const QVector<SCENE_CHILD_INFO> children = scenes.at(scene).childList;
    for (SCENE_CHILD_INFO child : children) {
        qInfo() << "restoreCurrentScene" << scene << child.nId;
        child.nRotate = 0;
        child.nFlip = 0;
        child.fZoomSize = 1.0f;
        QRectF cell;
        if (!placement::layoutCell(scene, child.nId, &cell)) {
            continue;
        }
        int attached = -1;
        {
            std::lock_guard<std::mutex> maps(m_lockMaps);
            attached = m_mapSourceId.value(child.strChildId, -1);
        }
        // Without a source there is no picture shape to fit, so the child gets the plain cell.
        if (attached < 0) {
            updateSceneChildPosition(child.strChildId, float(cell.x()), float(cell.y()), float(cell.width()),
                                     float(cell.height()), 1.0f);
            continue;
        }
        const QSize size = sourceSize(attached);
        qInfo() << "sourceInfo width" << size.width() << "sourceInfo height" << size.height();
        const QRectF placed = placement::restoredPlacement(cell, child.nState == 1, size, m_BaseGraphResolution);
        child.fPosX = float(placed.x());
        child.fPosY = float(placed.y());
        child.fWidth = float(placed.width());
        child.fHeight = float(placed.height());
        updateSceneChildInfo(child, true);
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Scene children

void SceneManager::addSceneChild(SCENE_CHILD_INFO info, bool bAddToGraph)
{
    // Adds a child to the current scene. An id that is already there is not added twice: the
    // request then becomes a change of the selected child's camera. Without bAddToGraph only
    // record and store are written. Otherwise a missing source is made, one that exists outside
    // the mixer is attached, and one that is attached already is taken over as it is.
    bool exists = false;
    {
        std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
        const int index = m_nCurrentSceneIndex;
        if (index < 0 || index >= m_SceneInfo.size()) {
            qCWarning(lcScene) << "m_nCurrentSceneIndex wrong!";
            return;
        }
        QVector<SCENE_CHILD_INFO>& children = m_SceneInfo[index].childList;
        for (const SCENE_CHILD_INFO& child : children) {
            if (child.strChildId == info.strChildId) {
                exists = true;
                break;
            }
        }
        if (!exists) {
            // Whatever state the caller's record had, a new child counts as not running until a
            // source is attached.
            info.nState = 0;
            children.append(info);
        }
    }
    if (exists) {
        qCWarning(lcScene) << "child exist!";
        qCInfo(lcScene) << "bExist";
        // Called with the scene lock released, because the method takes that lock itself and it is
        // not recursive.
        changeCurrentSceneChildDevice(info);
        return;
    }
    if (!bAddToGraph) {
        updateSceneChildInfo(info, false);
        return;
    }
    const QString deviceId = info.strChildId;
    int created = -1;
    int attached = -1;
    {
        std::lock_guard<std::mutex> maps(m_lockMaps);
        created = m_mapDeviceId.value(deviceId, -1);
        attached = m_mapSourceId.value(deviceId, -1);
    }
    if (created < 0) {
        createCaptureSource(deviceId, info.nOrder);
        return;
    }
    if (attached < 0) {
        waitForLockGraphControlFinished();
        if (!m_pGraph || !m_pGraph->addSourceToGraphSync(created)) {
            qCWarning(lcScene) << "addSourceToGraphSync fail!";
            return;
        }
        {
            std::lock_guard<std::mutex> maps(m_lockMaps);
            m_mapSourceId.insert(deviceId, created);
        }
        // Does the follow-up of the attach right here; it applies the child's record to the
        // source.
        onSourceAdded(ADD_SOURCE_OK, created);
        return;
    }
    const QSize size = sourceSize(attached);
    if (size.width() > 0 && size.height() > 0) {
        // Keeps the height and gives the box the shape of the picture: a 4:3 source in a 16:9
        // output with height 0.5 gets width 0.75 x 0.5 = 0.375. The line after moves x by half the
        // change, so the centre stays.
        const float width = (float(size.width()) / float(size.height()))
                            / (float(m_BaseGraphResolution.width()) / float(m_BaseGraphResolution.height()))
                            * info.fHeight;
        info.fPosX = float(double(info.fPosX) - double(width - info.fWidth) * 0.5);
        info.fWidth = width;
    }
    updateSceneChildInfo(info, false);
}

// Opens the camera and passes the source on to the mixer. If the camera is not listed, not
// available or refused by the engine, the no-device picture has been put up by the time this
// returns -1, so the caller need not do it. Without a graph it returns -1 and puts up nothing.
int SceneManager::createCaptureSource(const QString& deviceId, int childOrder)
{
    const VIDEO_CAPTURE_SETTING setting = getDeviceLastVideoCaptureSettingWithAdjust(deviceId, childOrder);
    waitForLockGraphControlFinished();
    // The Sync call below can take a while; moved on first, the object has its queued reports
    // handled on another thread meanwhile.
    changeThread();
    DeviceManager* devices = DeviceManager::singleton();
    // Asked after the waiting above, during which the camera may have gone.
    if (!devices->isInDeviceList(deviceId)) {
        buildGraphFail(deviceId);
        return -1;
    }
    if (!devices->isDeviceAvailable(deviceId)) {
        qCWarning(lcScene) << "!isDeviceAvailable()";
        buildGraphFail(deviceId);
        return -1;
    }
    if (!m_pGraph) {
        qCWarning(lcScene) << "!m_pGraph";
        return -1;
    }
    qCInfo(lcScene) << "strChildId = " << deviceId << "oVideoSetting.oResolution w = " << setting.oResolution.width()
                    << "oVideoSetting.oResolution h = " << setting.oResolution.height()
                    << "oVideoSetting.eFormat = " << int(setting.eFormat)
                    << "oVideoSetting.oFps = " << setting.oFps.getFrameRate();
    const int sourceId = m_pGraph->createVideoCaptureDeviceSync(deviceId, setting.oResolution, setting.eFormat,
                                                                setting.oFps, true, true, VIDEO_DECODER_SOFTWARE,
                                                                QStringLiteral("default"), false);
    if (sourceId < 0) {
        qCWarning(lcScene) << "nVideoDeviceId < 0";
        buildGraphFail(deviceId);
        return -1;
    }
    ++m_captureSourcesCreated;
    createDeviceController(deviceId);
    {
        // Both entries are made before the attach. onSourceCreated finds the device by them, and
        // updateSceneChildInfo, which runs before the attach, applies settings only to a child
        // with an attached entry; without it, it would try to attach the source itself. If the
        // attach fails, forgetFailedAttach takes them out.
        std::lock_guard<std::mutex> maps(m_lockMaps);
        m_mapDeviceId.insert(deviceId, sourceId);
        m_mapSourceId.insert(deviceId, sourceId);
    }
    GlobalSettingController* global = GlobalSettingController::singleton();
    // The format the camera was really opened with. setCurrentSceneIndex compares the size with
    // the one a scene wants, to decide whether the camera has to be opened anew.
    global->setLastFormat(deviceId, setting.eFormat);
    global->setLastResolution(deviceId, setting.oResolution);
    global->setLastFps(deviceId, setting.oFps);
    onSourceCreated(SOURCE_OK, sourceId);
    // A source whose attach failed is already forgotten: no source to report.
    std::lock_guard<std::mutex> maps(m_lockMaps);
    return m_mapSourceId.value(deviceId, -1) == sourceId ? sourceId : -1;
}

// Removes the record first, then the stored settings, then the source. The source goes even if
// another loaded scene uses the same camera; that scene makes a new one when it is shown.
void SceneManager::deleteSceneChild(int nIndex)
{
    // A rebuild of the child under way ends first (its source attached, so that the detach
    // below finds it), and one after this finds the child gone: none builds a source for it.
    handOffBeforeWaiting();
    std::lock_guard<std::recursive_timed_mutex> rebuilding(m_lockRebuildSceneChild);
    QString deviceId;
    int sceneIndex = -1;
    {
        std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
        sceneIndex = m_nCurrentSceneIndex;
        if (sceneIndex < 0 || sceneIndex >= m_SceneInfo.size()) {
            qCWarning(lcScene) << "m_nCurrentSceneIndex wrong!";
            return;
        }
        QVector<SCENE_CHILD_INFO>& children = m_SceneInfo[sceneIndex].childList;
        if (nIndex < 0 || nIndex >= children.size()) {
            qCWarning(lcScene) << "nIndex wrong!";
            return;
        }
        deviceId = children.at(nIndex).strChildId;
        qCInfo(lcScene) << "delete=>" << deviceId;
        children.removeAt(nIndex);
        // The selection moves only when it would lie past the end: with three children and the
        // last one selected, deleting any of them selects index 1. When the list becomes empty, it
        // is -1, which means nothing selected.
        if (m_nCurrentChildIndex >= children.size()) {
            m_nCurrentChildIndex = children.size() - 1;
        }
    }
    DeviceSettingController::deleteChildProfile(GlobalSettingController::singleton()->getCurrentProfile(), sceneIndex,
                                                deviceId);
    int attached = -1;
    {
        std::lock_guard<std::mutex> maps(m_lockMaps);
        attached = m_mapSourceId.value(deviceId, -1);
    }
    if (m_pGraph && attached >= 0) {
        waitForLockGraphControlFinished();
        // A detach that outlasts its wait still ends: the child is gone, so its source is
        // forgotten and deleted then, not left listed for a child that no longer exists.
        detachListedSource(attached);
    }
    emitNeedUpdateUi();
}

// Scene index and child index are read and checked together under the scene lock, so an index left
// over from a longer list gives false and not a read past the end. out is then unchanged.
bool SceneManager::getCurrentChildInfo(SCENE_CHILD_INFO& out)
{
    std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
    const int scene = m_nCurrentSceneIndex;
    const int child = m_nCurrentChildIndex;
    if (scene < 0 || scene >= m_SceneInfo.size() || child < 0 || child >= m_SceneInfo.at(scene).childList.size()) {
        qCInfo(lcScene) << "scene child not selected!";
        return false;
    }
    out = m_SceneInfo.at(scene).childList.at(child);
    return true;
}

// Each id is listed once, in the order of its first appearance, however many scenes use the
// camera; children without an id are left out.
QStringList SceneManager::getCurrentAllSceneAllChildsId()
{
    QStringList ids;
    std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
    for (const SCENE_INFO& scene : m_SceneInfo) {
        for (const SCENE_CHILD_INFO& child : scene.childList) {
            if (!child.strChildId.isEmpty() && !ids.contains(child.strChildId)) {
                ids.append(child.strChildId);
            }
        }
    }
    return ids;
}

// The index is stored unchecked; getCurrentChildInfo treats one outside the scene as nothing
// selected, so -1 clears the selection. Applying the child's own position again changes nothing in
// its place but makes updateSceneChildPosition draw the selection rectangle round it.
bool SceneManager::setCurrentChildIndex(int nIndex)
{
    qCDebug(lcScene) << "nIndex = " << nIndex;
    // The signals go out with the lock released: a receiver may select a child in turn.
    const bool changed = nIndex != m_nCurrentChildIndex;
    if (changed) {
        emit startChangeChild();
    }
    {
        std::lock_guard<std::mutex> guard(m_lockChildIndex);
        m_nCurrentChildIndex = nIndex;
        SCENE_CHILD_INFO child;
        if (m_pGraph && getCurrentChildInfo(child)) {
            updateSceneChildPosition(child.strChildId, child.fPosX, child.fPosY, child.fWidth, child.fHeight,
                                     child.fZoomSize);
        }
    }
    if (changed) {
        emitNeedUpdateUi();
    }
    return true;
}

// Shows one child of the current scene alone, or all of them, by means of the alpha of their
// sources. Nothing is detached and no record is changed, so showing all again needs no rebuild. An
// id that is not in the scene hides every child.
void SceneManager::showTargetDisplayOnly(bool showAll, QString strChildId)
{
    QVector<SCENE_CHILD_INFO> children;
    {
        std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
        const int index = m_nCurrentSceneIndex;
        if (index < 0 || index >= m_SceneInfo.size()) {
            return;
        }
        children = m_SceneInfo.at(index).childList;
    }
    for (const SCENE_CHILD_INFO& child : children) {
        const double alpha = showAll || child.strChildId == strChildId ? 1.0 : 0.0;
        int attached = -1;
        int text = -1;
        {
            std::lock_guard<std::mutex> maps(m_lockMaps);
            attached = m_mapSourceId.value(child.strChildId, -1);
            text = m_mapTextSourceId.value(child.strChildId, -1);
        }
        VexaGstPipGraph* graph = m_pGraph;
        if (!graph) {
            return;
        }
        if (attached >= 0) {
            VexaGstOverlayParam param = graph->getOverlayInfo(attached);
            if (param.alpha != alpha) {
                param.alpha = alpha;
                setOverlayInfo(attached, param);
            }
        }
        // The no-device message is a source of its own, so hiding only the picture would leave the
        // text standing.
        if (child.nState != 1 && text >= 0) {
            VexaGstOverlayParam param = graph->getOverlayInfo(text);
            if (param.alpha != alpha) {
                param.alpha = alpha;
                setOverlayInfo(text, param);
            }
        }
    }
}

void SceneManager::reDrawRect(QRect rect)
{
    if (!m_pGraph) {
        qCWarning(lcScene) << "!m_pGraph";
        return;
    }
    if (!m_bIsStartPreview) {
        qCWarning(lcScene) << "!m_bIsStartPreview";
        return;
    }
    // In this mode the selection is kept but no rectangle is drawn.
    if (m_bNoRectMode) {
        return;
    }
    m_pGraph->drawRect(rect, QColor(255, 0, 48, 255));
}

// Stores the record for its child in the current scene, then brings store and graph in line with
// it. With a source attached, or with bAddToGraph false, each setting goes through its own update
// method. Otherwise a source is attached or made first, and onSourceAdded comes back here once it
// is in the mixer. A placement out of range refuses the whole record.
bool SceneManager::updateSceneChildInfo(SCENE_CHILD_INFO info, bool bAddToGraph)
{
    qCInfo(lcScene) << "info.strChildId = " << info.strChildId;
    if (!placement::isValidPlacement(info.fPosX, info.fPosY, info.fWidth, info.fHeight, info.fZoomSize)) {
        qCWarning(lcScene) << "record with a placement out of range refused:" << info.fPosX << info.fPosY
                           << info.fWidth << info.fHeight << info.fZoomSize;
        return false;
    }
    {
        std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
        const int index = m_nCurrentSceneIndex;
        if (index < 0 || index >= m_SceneInfo.size()) {
            qCWarning(lcScene) << "m_nCurrentSceneIndex >= m_SceneInfo.size()!";
            return false;
        }
        for (SCENE_CHILD_INFO& child : m_SceneInfo[index].childList) {
            if (child.strChildId == info.strChildId) {
                // The whole record is replaced, so the caller has to pass a complete and recent
                // copy; a field that another thread changed since the copy was taken is
                // overwritten.
                child = info;
                break;
            }
        }
    }
    const QString id = info.strChildId;
    int created = -1;
    int attached = -1;
    {
        std::lock_guard<std::mutex> maps(m_lockMaps);
        created = m_mapDeviceId.value(id, -1);
        attached = m_mapSourceId.value(id, -1);
    }
    if (!bAddToGraph || attached >= 0) {
        getDeviceSetting(id, QString(), -1)->setSceneChildType(info.nSceneChildType);
        setResourceFolder(id, Tool::singleton()->m_strResourceFolder);
        updateEptz(id, info.nKeystoneCorrectionV2BeforeDoneZoomSize, info.nEptzOrginalZoomSize, info.bEptzOn,
                   info.nEptzMode, info.nEptzSelectedIndex, false);
        enableFace2D(id, info.bIsFace2dOn);
        updateSceneChildAngle(id, VexaGstOverlayParam::SOURCE_ROTATE(info.nRotate),
                              VexaGstOverlayParam::SOURCE_FLIP(info.nFlip));
        // Edges close to the output's left or right edge snap onto it.
        info.fPosX = placement::snapLeftEdge(info.fPosX, info.fWidth);
        updateSceneChildPosition(id, info.fPosX, info.fPosY, info.fWidth, info.fHeight, info.fZoomSize);
        updateSceneChildFaceEffect(id, info.bBeautyFaceOn, info.nBeautyFaceSmooth, info.nBeautyFaceWhite);
        updateSceneChildKeystoneCorrectionV2(id, info.bKeystoneCorrectionEnableV2, info.bKeystoneCorrectionModeV2,
                                             info.bKeystoneCorrectionIsDoneV2, false, info.ptKeystoneTopLeft,
                                             info.ptKeystoneTopRight, info.ptKeystoneBottomLeft,
                                             info.ptKeystoneBottomRight, 0.0, 0.0, false);
        updateSceneChildRtxBackgroundRemove(id, info.bIsEnableRtxBackgroundRemove, info.bIsEnableRtxAutoLevel,
                                            info.fRtxBackgroundRemoveLevel, info.nRtxType,
                                            info.fRtxBackgroundRemoveBlur, info.oRtxBackgroundRemoveColor,
                                            info.strRtxBackgroundRemoveImage);
        updateSceneChildFace2d(id, info.strLastFace2dFilePath);
        // Last, because it goes over all children of the scene and reads their orders from the
        // records, this one's included.
        updateChildOrder();
        return true;
    }
    if (created >= 0) {
        waitForLockGraphControlFinished();
        if (!m_pGraph || !m_pGraph->addSourceToGraphSync(created)) {
            qCWarning(lcScene) << "addSourceToGraphSync fail!";
            // A source that exists but cannot be attached is given up, and a new one is made in
            // its place.
            rebuildSceneChild(id, nullptr, false);
            return true;
        }
        {
            std::lock_guard<std::mutex> maps(m_lockMaps);
            m_mapSourceId.insert(id, created);
        }
        onSourceAdded(ADD_SOURCE_OK, created);
        return true;
    }
    qCInfo(lcScene) << "childid = " << id << "nState = " << info.nState;
    return createCaptureSource(id, info.nOrder) >= 0;
}

// Lowers the zoom where a turned picture would not fit and remembers what was asked for, so that
// turning back restores it. Say 1.0 was asked for and 0.5625 fitted: when 0.5625 comes in again,
// it is taken for the fitted value, 1.0 is tried once more and stays if it fits now. Any other
// zoom is a new choice and clears the memory. Both callers hold m_lockSceneInfo, which thereby
// guards m_turnFittedZoom too.
void SceneManager::fitChildPlacement(const QString& childId, float& x, float& y, float width, float height,
                                     float& zoom, int rotate)
{
    // The zoom comes back through records and the settings store as a float, so values count as
    // equal within 0.00001.
    const auto same = [](float a, float b) { return std::abs(a - b) <= 1e-5f; };
    auto memory = m_turnFittedZoom.find(childId);
    if (memory != m_turnFittedZoom.end()) {
        if (same(zoom, memory->fitted)) {
            zoom = memory->requested;
        } else if (!same(zoom, memory->requested)) {
            m_turnFittedZoom.erase(memory); // the user chose another zoom
            memory = m_turnFittedZoom.end();
        }
    }
    const float requested = zoom;
    adjustLimitSize(x, y, width, height, zoom, rotate);
    // Kept after a turn back: a placement read before it still hands the fitted zoom back.
    if (zoom < requested && !same(zoom, requested)) {
        m_turnFittedZoom[childId] = TurnFittedZoom{requested, zoom};
    }
}

void SceneManager::adjustLimitSize(float& x, float& y, float width, float height, float& zoom, int rotate) const
{
    placement::adjustLimitSize(x, y, width, height, zoom, rotate, m_BaseGraphResolution);
}

// Places a child: the values are checked and fitted, then written to the record, to the store and
// to the overlays of its source and its message. Fitting may change x, y and zoom, and the later
// steps use the fitted values. True is also returned when the child has no source yet or there is
// no graph; record and store then hold the place for later.
bool SceneManager::updateSceneChildPosition(QString strChildId, float x, float y, float width, float height,
                                            float zoom)
{
    qCInfo(lcScene) << "strChildId = " << strChildId;
    if (!placement::isValidPlacement(x, y, width, height, zoom)) {
        qCWarning(lcScene) << "placement out of range refused:" << x << y << width << height << zoom;
        return false;
    }
    // Waited for before any lock is taken, so that the report being awaited can use the same
    // locks.
    waitForLockGraphControlFinished();
    SCENE_CHILD_INFO copy;
    int childIndex = -1;
    int selectedIndex = -1;
    bool hasText = false;
    int attached = -1;
    int created = -1;
    int text = -1;
    {
        std::lock_guard<std::mutex> maps(m_lockMaps);
        text = m_mapTextSourceId.value(strChildId, -1);
        hasText = text >= 0;
        attached = m_mapSourceId.value(strChildId, -1);
        created = m_mapDeviceId.value(strChildId, -1);
    }
    {
        std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
        SCENE_CHILD_INFO* found = currentSceneRecordLocked(strChildId, &childIndex);
        if (!found) {
            return false;
        }
        selectedIndex = m_nCurrentChildIndex;
        // A child that shows the no-device message keeps its failure state (2 or 3).
        if (hasText) {
            if (found->nState == 1) {
                found->nState = 0;
            }
        } else if (attached >= 0) {
            // An attached source without a message is a camera's own picture, so the child is
            // live.
            found->nState = 1;
        }
        fitChildPlacement(strChildId, x, y, width, height, zoom, found->nRotate);
        found->fPosX = x;
        found->fPosY = y;
        found->fWidth = width;
        found->fHeight = height;
        found->fZoomSize = zoom;
        copy = *found;
    }
    DeviceSettingController* store = getDeviceSetting(strChildId, QString(), -1);
    store->setPosition(QRectF(double(x), double(y), double(width), double(height)));
    store->setZoomSize(zoom);
    // Without a source there is no overlay to move; the source gets this place when it is made,
    // because its child's record is applied then.
    if (created < 0 || !m_pGraph) {
        return true;
    }
    const QRect rect = placement::overlayRect(x, y, width, height, zoom, copy.nRotate, m_BaseGraphResolution);
    // Read first and changed only in the four place fields, so that turn, flip, alpha and order of
    // the source stay as they are.
    VexaGstOverlayParam param = m_pGraph->getOverlayInfo(created);
    param.xpos = rect.x();
    param.ypos = rect.y();
    param.width = rect.width();
    param.height = rect.height();
    if (!setOverlayInfo(created, param)) {
        qCWarning(lcScene) << "setOverlayInfo fail!";
    }
    if (hasText) {
        VexaGstOverlayParam textParam = m_pGraph->getOverlayInfo(text);
        textParam.xpos = param.xpos;
        textParam.ypos = param.ypos;
        textParam.width = param.width;
        textParam.height = param.height;
        textParam.rotate = param.rotate;
        textParam.flip = param.flip;
        // initTextMsgInfo makes the message transparent; here, with a place to stand in, it
        // becomes visible.
        textParam.alpha = 1.0;
        placeTextSource(text, textParam);
        // The text grows with the child's width and zoom.
        VexaGstTextParam textStyle = m_pGraph->getTextParam(text);
        textStyle.size = placement::noDeviceTextSize(width, zoom, m_BaseGraphResolution);
        if (!m_pGraph->setTextParam(text, textStyle)) {
            qCWarning(lcScene) << "setTextParam fail!" << text;
        }
    }
    // The rectangle marks the selected child only, so moving another child does not touch it.
    if (selectedIndex == childIndex) {
        reDrawRect(rect);
    }
    return true;
}

void SceneManager::placeTextSource(int textId, const VexaGstOverlayParam& param)
{
    if (setOverlayInfo(textId, param)) {
        return;
    }
    // Refused while attached (the engine takes a caption's new size as it is): placed across a
    // detach and a new attach.
    VexaGstPipGraph* graph = m_pGraph;
    if (!graph || !graph->getSourceFromGraph(textId)) {
        qCWarning(lcScene) << "setOverlayInfo fail!";
        return;
    }
    // If the detach fails, the message stays attached in its old place. After a detach that
    // worked, the new attach is tried even when the overlay was refused, so that the message does
    // not vanish from the mixer.
    if (!graph->removeSourceFromGraphSync(textId)) {
        qCWarning(lcScene) << "removeSourceFromGraphSync fail!";
        return;
    }
    if (!graph->setOverlayInfo(textId, param)) {
        qCWarning(lcScene) << "setOverlayInfo fail!";
    }
    if (!graph->addSourceToGraphSync(textId)) {
        qCWarning(lcScene) << "addSourceToGraphSync fail!";
    }
}

// Writes order and number of every child of the current scene to its store and the order to its
// source. The scene index is tested for its lower bound before the wait and for its upper bound
// after it, under the lock, because scenes may be removed in between.
bool SceneManager::updateChildOrder()
{
    const int index = m_nCurrentSceneIndex;
    if (index < 0) {
        qCWarning(lcScene) << "m_nCurrentSceneIndex < 0";
        return false;
    }
    waitForLockGraphControlFinished();
    QVector<SCENE_CHILD_INFO> children;
    {
        std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
        if (index >= m_SceneInfo.size()) {
            qCWarning(lcScene) << "m_nCurrentSceneIndex wrong!";
            return false;
        }
        children = m_SceneInfo.at(index).childList;
    }
    for (const SCENE_CHILD_INFO& child : children) {
        DeviceSettingController* store = getDeviceSetting(child.strChildId, QString(), -1);
        store->setOrder(child.nOrder);
        store->setId(child.nId);
        int created = -1;
        int text = -1;
        {
            std::lock_guard<std::mutex> maps(m_lockMaps);
            created = m_mapDeviceId.value(child.strChildId, -1);
            text = m_mapTextSourceId.value(child.strChildId, -1);
        }
        // Children without a source have their order stored by now; they get it in the graph when
        // their source is made.
        if (!m_pGraph || created < 0) {
            continue;
        }
        VexaGstOverlayParam param = m_pGraph->getOverlayInfo(created);
        param.zorder = child.nOrder;
        setOverlayInfo(created, param);
        if (text >= 0) {
            VexaGstOverlayParam textParam = m_pGraph->getOverlayInfo(text);
            // Above the child's own picture, yet below the next child: the default orders are 100
            // apart, so the message of a child at 200 lies at 205 and under one at 300.
            textParam.zorder = child.nOrder + 5;
            setOverlayInfo(text, textParam);
        }
    }
    return true;
}

// Turns and flips a child: first in the store, then in the record, then in the overlays of source
// and message. The store is written even when the child is not in the current scene; false is then
// returned before anything else changes.
bool SceneManager::updateSceneChildAngle(QString strChildId, VexaGstOverlayParam::SOURCE_ROTATE nRotate,
                                         VexaGstOverlayParam::SOURCE_FLIP nFlip)
{
    qCInfo(lcScene) << strChildId << "nRotate = " << int(nRotate) << "nFlip = " << int(nFlip);
    DeviceSettingController* store = getDeviceSetting(strChildId, QString(), -1);
    store->setRotate(nRotate);
    store->setFlip(nFlip);
    sendDeviceEvent(gaProductName(strChildId), [=](LumiscopeGa* ga, const QString& product) {
        ga->sendRotateFlipState(product, int(nRotate), int(nFlip));
    });
    waitForLockGraphControlFinished();
    QRect fitted;
    {
        std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
        SCENE_CHILD_INFO* child = currentSceneRecordLocked(strChildId);
        if (!child) {
            return false;
        }
        child->nRotate = nRotate;
        child->nFlip = nFlip;
        // The turned picture fitted at once: the graph gets the new orientation and the place
        // that fits it in one change, never the turned picture in the old box.
        float x = child->fPosX, y = child->fPosY, zoom = child->fZoomSize;
        if (placement::isValidPlacement(x, y, child->fWidth, child->fHeight, zoom)) {
            fitChildPlacement(strChildId, x, y, child->fWidth, child->fHeight, zoom, nRotate);
            child->fPosX = x;
            child->fPosY = y;
            child->fZoomSize = zoom;
            fitted = placement::overlayRect(x, y, child->fWidth, child->fHeight, zoom, nRotate, m_BaseGraphResolution);
            store->setPosition(QRectF(double(x), double(y), double(child->fWidth), double(child->fHeight)));
            store->setZoomSize(zoom);
        }
    }
    int created = -1;
    int text = -1;
    {
        std::lock_guard<std::mutex> maps(m_lockMaps);
        created = m_mapDeviceId.value(strChildId, -1);
        text = m_mapTextSourceId.value(strChildId, -1);
    }
    if (m_pGraph && created >= 0) {
        VexaGstOverlayParam param = m_pGraph->getOverlayInfo(created);
        param.rotate = nRotate;
        param.flip = nFlip;
        // Empty when the record's placement was out of range: then only turn and flip are changed
        // and the box stays.
        if (!fitted.isEmpty()) {
            param.xpos = fitted.x();
            param.ypos = fitted.y();
            param.width = fitted.width();
            param.height = fitted.height();
        }
        if (!setOverlayInfo(created, param)) {
            qCWarning(lcScene) << "setOverlayInfo fail!";
        }
        if (text >= 0) {
            VexaGstOverlayParam textParam = m_pGraph->getOverlayInfo(text);
            textParam.rotate = nRotate;
            textParam.flip = nFlip;
            if (!fitted.isEmpty()) {
                textParam.xpos = param.xpos;
                textParam.ypos = param.ypos;
                textParam.width = param.width;
                textParam.height = param.height;
            }
            setOverlayInfo(text, textParam);
        }
    }
    return true;
}

// Gives the selected child's place to another camera. One that is not in the scene replaces the
// child and takes over place, order and number only, with all other settings at their defaults;
// one that is in the scene swaps places with it. The watcher is stopped for the duration, and
// finish starts it again on every way out.
void SceneManager::changeCurrentSceneChildDevice(SCENE_CHILD_INFO info)
{
    m_bIsChangingChildDevice = true;
    std::lock_guard<std::recursive_timed_mutex> changing(m_lockChangeChildDevice);
    stopRebuildThread();
    // The children change hands under the rebuild lock, as in a scene switch: a rebuild of the
    // selected child under way (a camera's arrival handled on a ring thread) is done first, its
    // new source attached, and a device report handled later finds the child gone and builds
    // nothing for it. Run together, the rebuild's source was made after the replacement had
    // detached the old one (or the two detached the same source and one found it gone), and the
    // new source stayed in the mixer for a camera that was no longer a child. Waiting here, the
    // object's graph reports are handled on another thread (see handOffBeforeWaiting). The lock
    // is let go before the scene switch below takes its own lock and this one, in that order.
    handOffBeforeWaiting();
    std::unique_lock<std::recursive_timed_mutex> rebuilding(m_lockRebuildSceneChild);
    auto finish = [&] {
        if (rebuilding.owns_lock()) {
            rebuilding.unlock();
        }
        m_bIsChangingChildDevice = false;
        startRebuildThread();
    };
    SCENE_CHILD_INFO current;
    getCurrentChildInfo(current);
    qCInfo(lcScene) << "current = " << current.strChildId << "new = " << info.strChildId;
    // The camera is already in the selected place, so nothing is torn down and only the watcher is
    // started again.
    if (current.strChildId == info.strChildId) {
        qCInfo(lcScene) << "-, current.strChildId == info.strChildId";
        finish();
        return;
    }
    SCENE_CHILD_INFO found;
    const bool inScene = findCurrentChild(info.strChildId, &found);
    DeviceSettingController* store = getDeviceSetting(info.strChildId, QString(), -1);
    if (!inScene) {
        SCENE_CHILD_INFO old;
        if (getCurrentChildInfo(old)) {
            const int oldIndex = getCurrentChildIndex();
            // Removes the old child together with its source and stored settings; what the new
            // child takes over was copied into old just before.
            deleteSceneChild(oldIndex);
            // The format counts as not chosen by the user, so the size rules for automatic formats
            // may set it again.
            store->setIsModifyFormat(false);
            SCENE_CHILD_INFO child;
            child.strChildId = info.strChildId;
            child.nOrder = old.nOrder;
            child.nId = old.nId;
            child.fPosX = old.fPosX;
            child.fPosY = old.fPosY;
            child.fWidth = old.fWidth;
            child.fHeight = old.fHeight;
            // The old source has to be gone before the new child's source is made.
            waitForLockGraphSinkSourceFinished();
            addSceneChild(child, true);
            {
                // The new child takes the old one's place in the list.
                std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
                const int index = m_nCurrentSceneIndex;
                if (index >= 0 && index < m_SceneInfo.size()) {
                    QVector<SCENE_CHILD_INFO>& children = m_SceneInfo[index].childList;
                    for (int i = 0; i < children.size(); ++i) {
                        if (children.at(i).strChildId == info.strChildId) {
                            if (oldIndex >= 0 && oldIndex < children.size()) {
                                // addSceneChild appends at the end. With children A, B, C and A
                                // replaced by D, the list is B, C, D; moving index 2 to 0 gives D,
                                // B, C, so indexes held elsewhere still name the same places.
                                children.move(i, oldIndex);
                            }
                            break;
                        }
                    }
                }
            }
            updateChildOrder();
            setCurrentChildIndex(oldIndex);
        }
    } else if (getCurrentChildInfo(current)) {
        // Both are children of the scene: they swap places.
        std::swap(found.nOrder, current.nOrder);
        std::swap(found.nId, current.nId);
        std::swap(found.fPosX, current.fPosX);
        std::swap(found.fPosY, current.fPosY);
        std::swap(found.fWidth, current.fWidth);
        std::swap(found.fHeight, current.fHeight);
        std::swap(found.fZoomSize, current.fZoomSize);
        updateSceneChildInfo(found, true);
        updateSceneChildInfo(current, true);
        // A child that was not live gets a fresh try at its camera in its new place.
        if (found.nState != 1) {
            rebuildSceneChild(found.strChildId, nullptr, false);
        }
        emitNeedUpdateUi();
    }
    rebuilding.unlock();
    // Selects the same scene again, which applies every child once more with the new places. The
    // rebuild lock was released just before, because the switch takes the scene lock first and
    // that one second.
    setCurrentSceneIndex(m_nCurrentSceneIndex, true);
    finish();
}

bool SceneManager::hasAttachedSource(const QString& childId) const
{
    std::lock_guard<std::mutex> maps(m_lockMaps);
    return m_mapSourceId.contains(childId);
}

void SceneManager::setResourceFolder(QString childId, QString folder)
{
    waitForLockGraphControlFinished();
    // Only with the AI model installed and a source for the child is there anything to hand on.
    const int source = createdSources().value(childId, -1);
    VexaGstPipGraph* graph = m_pGraph;
    if (Tool::singleton()->checkAiModelExist() && source >= 0 && graph) {
        graph->setResourceFolder(source, folder);
    }
}

// ---------------------------------------------------------------------------------------
// Scene switching

bool SceneManager::setCurrentSceneIndex(int nIndex, bool changeGraph)
{
    // Makes a scene current. With no graph, or with changeGraph false, only the index is set and
    // stored. A full switch hides or removes the sources of the scene being left, plans capture
    // sizes, applies each child of the new scene and restores the selection. Selecting the current
    // scene again is allowed and serves to apply it anew, as startPreview does.
    const int oldIndex = m_nCurrentSceneIndex;
    qCInfo(lcScene) << "Org scene index = " << oldIndex << "nIndex = " << nIndex;
    m_bIsChangingScene = true;
    std::lock_guard<std::recursive_timed_mutex> switching(m_lockChangeScene);
    stopRebuildThread();
    waitForLockGraphControlFinished();
    int sceneCount = 0;
    {
        std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
        sceneCount = m_SceneInfo.size();
    }
    if (nIndex < 0 || nIndex >= sceneCount) {
        qCWarning(lcScene) << "nIndex >= m_SceneInfo.size() || nIndex < 0";
        m_bIsChangingScene = false;
        return false;
    }
    GlobalSettingController* global = GlobalSettingController::singleton();
    const QString profile = global->getCurrentProfile();
    if (!m_pGraph || !changeGraph) {
        qCInfo(lcScene) << "!m_pGraph || !changeGraph";
        m_nCurrentSceneIndex = nIndex;
        global->setCurrentScene(profile, nIndex);
        m_bIsChangingScene = false;
        emitNeedUpdateUi();
        return true;
    }
    // A camera's arrival or removal handled on a ring thread rebuilds its child under the
    // rebuild lock: the switch waits for it and keeps it out until done. Run together, both
    // made a source for the camera that had just come back, and the one whose entry the other
    // overwrote stayed in the mixer for good, tracked by no child. (The rebuild thread was
    // stopped above: its pass waits for this lock.)
    std::lock_guard<std::recursive_timed_mutex> rebuilding(m_lockRebuildSceneChild);
    // Compared before it is overwritten: the layout event at the end goes out only if the scene or
    // the profile has changed.
    const bool sameProfile = profile == m_strCurrentProfile;
    m_strCurrentProfile = profile;

    QVector<SCENE_CHILD_INFO> leaving;
    {
        std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
        if (oldIndex >= 0 && oldIndex < m_SceneInfo.size()) {
            leaving = m_SceneInfo.at(oldIndex).childList;
        }
    }
    qCInfo(lcScene) << "lsOrgChildId size = " << leaving.size();
    SCENE_CHILD_INFO selected;
    // Read before the index changes, as getCurrentChildInfo answers for whatever scene is current.
    const QString selectedDevice = getCurrentChildInfo(selected) ? selected.strChildId : QString();
    m_nCurrentSceneIndex = nIndex;

    QVector<SCENE_CHILD_INFO> children;
    {
        std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
        QVector<SCENE_CHILD_INFO> kept;
        QList<int> ids;
        for (const SCENE_CHILD_INFO& child : m_SceneInfo.at(nIndex).childList) {
            // Each child number is one slot of the layout. Of several children with the same
            // number the first stays, and the others are dropped from the scene in memory.
            if (ids.contains(child.nId)) {
                continue;
            }
            ids.append(child.nId);
            kept.append(child);
        }
        m_SceneInfo[nIndex].childList = kept;
        children = kept;
        for (const SCENE_CHILD_INFO& child : kept) {
            for (int i = 0; i < leaving.size(); ++i) {
                // A camera used in both scenes is not being left: its source goes on running and
                // is only placed anew.
                if (leaving.at(i).strChildId == child.strChildId) {
                    leaving.removeAt(i);
                    break;
                }
            }
        }
    }

    waitForAllGraphEventFinished();
    for (const SCENE_CHILD_INFO& child : leaving) {
        int attached = -1;
        int created = -1;
        bool hasText = false;
        {
            std::lock_guard<std::mutex> maps(m_lockMaps);
            attached = m_mapSourceId.value(child.strChildId, -1);
            created = m_mapDeviceId.value(child.strChildId, -1);
            hasText = m_mapTextSourceId.contains(child.strChildId);
        }
        // Nothing of this child is in the mixer, so there is nothing to hide or take out.
        if (attached < 0 || !m_pGraph) {
            continue;
        }
        DeviceInfoController* info = getDeviceInfo(child.strChildId);
        // Only a real camera with a fixed format can stay open unseen. One with an automatic
        // format may need another capture size in the next scene, and a no-device picture is not
        // worth keeping, so these are taken out.
        if (!info->mAutoVideoFormat && !hasText) {
            // Kept running out of sight, so that switching back is immediate.
            VexaGstOverlayParam param = m_pGraph->getOverlayInfo(attached);
            param.xpos = -10000;
            setOverlayInfo(attached, param);
            continue;
        }
        if (created >= 0) {
            std::lock_guard<std::mutex> maps(m_lockMaps);
            m_listRemovingSourceId.append(created);
        }
        if (!m_pGraph->removeSourceFromGraphSync(attached)) {
            qCWarning(lcScene) << "removeSourceFromGraphSync fail!";
        } else {
            // Frees the listed source and its created entry; the call after it drops the attached
            // entry and the message. In the other order the message could be taken for the
            // device's own source.
            onSourceRemoved(REMOVE_SOURCE_OK, attached);
            removeSourceHandler(attached);
        }
    }

    // Capture sizes of the devices with automatic format (the halves of a two-lens camera).
    bool directionsDiffer = false;
    // Raised when at least one camera with an automatic format has no size chosen by the user. The
    // sizes below are planned only then, so a scene in which the user has chosen them all keeps
    // them.
    bool planSizes = false;
    QStringList directions;
    for (const SCENE_CHILD_INFO& child : children) {
        DeviceInfoController* info = getDeviceInfo(child.strChildId);
        if (!info->mAutoVideoFormat) {
            continue;
        }
        for (const QString& direction : directions) {
            if (direction != info->mDirection) {
                directionsDiffer = true;
            }
        }
        directions.append(info->mDirection);
        if (!getDeviceSetting(child.strChildId, QString(), -1)->getIsModifyFormat()) {
            planSizes = true;
        }
    }

    const bool lowSpec = global->bIsNeedDowngradeDefault;
    // The last child is selected unless the camera selected before is in this scene too. For a
    // scene without children this is -1.
    int select = children.size() - 1;
    for (int i = 0; i < children.size(); ++i) {
        SCENE_CHILD_INFO child = children.at(i);
        int attached = -1;
        bool hasText = false;
        {
            std::lock_guard<std::mutex> maps(m_lockMaps);
            attached = m_mapSourceId.value(child.strChildId, -1);
            hasText = m_mapTextSourceId.contains(child.strChildId);
        }
        // Without a message the child is live exactly when it has an attached source. With a
        // message it cannot be live: a leftover 1 becomes 0, while 2 and 3 keep telling why the
        // camera is missing.
        if (!hasText) {
            child.nState = attached >= 0 ? 1 : 0;
        } else if (child.nState == 1) {
            child.nState = 0;
        }
        if (attached >= 0) {
            const QSize size = sourceSize(attached);
            qCInfo(lcScene) << "sourceInfo width" << size.width() << "sourceInfo height" << size.height();
            // Equal fractions of width and height have the output's own shape, which is right for
            // the no-device picture. A live camera gets its own shape from the formula below
            // instead.
            float width = child.fHeight;
            if (child.nState == 1 && size.width() > 0 && size.height() > 0) {
                width = child.fHeight * (float(size.width()) / float(size.height()))
                        / (float(m_BaseGraphResolution.width()) / float(m_BaseGraphResolution.height()));
            }
            child.fPosX = float(double(child.fPosX) + double(width - child.fWidth) * -0.5);
            child.fWidth = width;
        }
        DeviceSettingController* store = getDeviceSetting(child.strChildId, QString(), -1);
        DeviceInfoController* info = getDeviceInfo(child.strChildId);
        QSize wanted = store->getLastResolution();
        if (planSizes && info->mAutoVideoFormat) {
            const QSize full = lowSpec ? QSize(1280, 720) : QSize(1920, 1080);
            // When the two halves of a two-lens camera are both in the scene, the half that is not
            // in the full-size slot, the one with order 100, is captured at 1280 x 720. All else
            // gets the full size, which is itself 1280 x 720 where lower defaults apply.
            if (directionsDiffer && (info->mDirection == QLatin1String("Left") || info->mDirection == QLatin1String("Right"))
                && child.nOrder != 100) {
                wanted = QSize(1280, 720);
            } else {
                wanted = full;
            }
            store->setLastResolution(wanted);
        }
        // The camera is opened anew only if it runs, its format is automatic and the size it was
        // last opened with differs from the one wanted here. In all other cases its record is
        // applied to the source as it is.
        if (!info->mAutoVideoFormat || child.nState != 1 || wanted == global->getLastResolution(child.strChildId)) {
            updateSceneChildInfo(child, true);
        } else {
            // The record is passed along, so that its new place is stored before the new source is
            // made and applied to it.
            rebuildSceneChild(child.strChildId, &child, false);
        }
        sendGaFunctionOnOffAll(child);
        if (!selectedDevice.isEmpty() && child.strChildId == selectedDevice) {
            select = i;
        }
    }
    setCurrentChildIndex(select);
    global->setCurrentScene(profile, m_nCurrentSceneIndex);
    m_bIsChangingScene = false;
    emitNeedUpdateUi();
    if ((oldIndex != nIndex || !sameProfile) && !m_bIsGeneratingDefaultProfiles && m_pGraph) {
        for (const SCENE_CHILD_INFO& child : children) {
            sendGaProfileLayout(getDeviceInfo(child.strChildId)->mDeviceGaProductName, profile, m_nCurrentSceneIndex);
        }
    }
    // Started again only after all children have been applied and the changing flag is down.
    startRebuildThread();
    return true;
}

// ---------------------------------------------------------------------------------------
// Devices, sources and the no-device picture

void SceneManager::initAllProfileExistDevice()
{
    // Goes once per graph through the cameras of every stored profile and opens those that are
    // listed, available and of a fixed format. onSourceAdded then decides about each source: it is
    // placed if its child is in the current scene, moved out of sight if it is in another loaded
    // scene, and taken out again if no loaded scene has it. stopGraphLocked lowers the flag for
    // the next graph.
    if (mIsInitallProfileExistDevice.exchange(true)) {
        qCInfo(lcScene) << "-, mIsInitallProfileExistDevice";
        return;
    }
    DeviceManager* devices = DeviceManager::singleton();
    GlobalSettingController* global = GlobalSettingController::singleton();
    QMap<QString, bool> availability;
    for (const QString& profile : global->getProfileList()) {
        const PROFILE_INFO info = DeviceSettingController::getProfileInfo(profile);
        QStringList ids;
        for (const PROFILE_SCENE_INFO& scene : info.sceneInfoList) {
            ids += scene.childIdList;
        }
        for (const QString& id : ids) {
            // Asked for each camera, because opening them takes time and a stop may take the graph
            // away in between.
            if (!m_pGraph) {
                return;
            }
            // A camera that is open already is not opened twice. One with an automatic format is
            // left out, because its size depends on the scene it is shown in.
            if (createdSources().contains(id) || !devices->isInDeviceList(id) || getDeviceInfo(id)->mAutoVideoFormat) {
                continue;
            }
            // Each camera is asked once per round and the answer is kept, since the same id can
            // occur in many scenes and profiles.
            if (!availability.contains(id)) {
                qCInfo(lcScene) << "initAllProfileExistDevice" << "[isDeviceAvailable]A" << id;
                availability.insert(id, devices->isDeviceAvailable(id));
            }
            if (!availability.value(id)) {
                continue;
            }
            // The order matters for automatic formats only, and those were passed over above.
            const VIDEO_CAPTURE_SETTING setting = getDeviceLastVideoCaptureSettingWithAdjust(id, 65535);
            changeThread();
            qCInfo(lcScene) << "info.strChildId = " << id << "oVideoSetting.oResolution w = "
                            << setting.oResolution.width() << "oVideoSetting.oResolution h = "
                            << setting.oResolution.height() << "oVideoSetting.eFormat = " << int(setting.eFormat)
                            << "oVideoSetting.oFps = " << setting.oFps.getFrameRate();
            const int sourceId = m_pGraph->createVideoCaptureDeviceSync(id, setting.oResolution, setting.eFormat,
                                                                        setting.oFps, true, true,
                                                                        VIDEO_DECODER_SOFTWARE,
                                                                        QStringLiteral("default"), false);
            if (sourceId < 0) {
                qCWarning(lcScene) << "nVideoDeviceId < 0";
                buildGraphFail(id);
                continue;
            }
            ++m_captureSourcesCreated;
            createDeviceController(id);
            {
                std::lock_guard<std::mutex> maps(m_lockMaps);
                m_mapDeviceId.insert(id, sourceId);
                m_mapSourceId.insert(id, sourceId);
            }
            global->setLastFormat(id, setting.eFormat);
            global->setLastResolution(id, setting.oResolution);
            global->setLastFps(id, setting.oFps);
            onSourceCreated(SOURCE_OK, sourceId);
        }
    }
    qCInfo(lcScene) << "-";
}

// Made on first use and kept, so callers use the pointer without a null check and without the
// lock, even for an id that names no device.
DeviceInfoController* SceneManager::getDeviceInfo(QString deviceId)
{
    QMutexLocker locker(&m_lockDeviceInfo);
    DeviceInfoController*& info = m_mapDeviceInfo[deviceId];
    if (!info) {
        info = new DeviceInfoController(deviceId, false);
    }
    return info;
}

QList<DEVICE_FORMAT_INFO> SceneManager::getDeviceFormatSetting(QString deviceId)
{
    qCInfo(lcScene) << "strChildId = " << deviceId;
    QList<DEVICE_FORMAT_INFO> list;
    {
        std::lock_guard<std::mutex> maps(m_lockMaps);
        list = m_mapDeviceFormatSetting.value(deviceId);
    }
    qCInfo(lcScene) << "deviceFormatInfoList = " << list.size();
    return list;
}

void SceneManager::updateDeviceSettingInfo(QString deviceId)
{
    qCInfo(lcScene) << "strDeviceId = " << deviceId;
    // Called for its effect: it opens the store of the current scene, so that the caller finds the
    // key in m_mapDeviceSetting.
    getDeviceSetting(deviceId, QString(), -1);
    const QList<DEVICE_FORMAT_INFO> formats = DeviceManager::singleton()->getDeviceFormatSupportList(deviceId);
    // An empty answer does not replace the list read earlier, so the formats of a camera that
    // cannot be asked right now stay known.
    if (formats.isEmpty()) {
        qCInfo(lcScene) << "getDeviceFormatSupportList Fail";
        return;
    }
    std::lock_guard<std::mutex> maps(m_lockMaps);
    m_mapDeviceFormatSetting.insert(deviceId, formats);
}

QSize SceneManager::getMaxResolution(QList<DEVICE_RESOLUTION_INFO> sizes)
{
    return capture_format::getMaxResolution(sizes);
}

VIDEO_CAPTURE_SETTING SceneManager::getNearestResolutionAndFps(QSize size, VexaGstFrameRate rate,
                                                               QList<DEVICE_RESOLUTION_INFO> sizes)
{
    return capture_format::getNearestResolutionAndFps(size, rate, sizes, m_DefaultCaptureFrameRate);
}

// Chooses format, size and rate for opening a camera. The stored wish comes from the global
// settings for a fixed format and from the scene's store for an automatic one, and is matched to
// the nearest that the first listed format offers. With no formats known, the defaults are
// returned. An order of -1 leaves an automatic camera's stored size as it is.
VIDEO_CAPTURE_SETTING SceneManager::getDeviceLastVideoCaptureSettingWithAdjust(QString deviceId, int childOrder)
{
    qCInfo(lcScene) << "strDeviceId = " << deviceId;
    DeviceInfoController* info = getDeviceInfo(deviceId);
    VIDEO_CAPTURE_SETTING answer;
    answer.eFormat = VIDEO_FORMAT(info->mVideoFormat);
    answer.oResolution = m_DefaultCaptureResolution;
    answer.oFps = m_DefaultCaptureFrameRate;
    auto logAnswer = [&](const char* closing) {
        qCInfo(lcScene) << "returnInfo.eFormat = " << int(answer.eFormat)
                        << "returnInfo.oFps N = " << answer.oFps.getFrameRateN()
                        << "returnInfo.oFps D = " << answer.oFps.getFrameRateD()
                        << "returnInfo.oResolution width = " << answer.oResolution.width()
                        << "returnInfo.oResolution height = " << answer.oResolution.height();
        qCInfo(lcScene) << closing;
    };
    updateDeviceSettingInfo(deviceId);
    const QString profile = GlobalSettingController::singleton()->getCurrentProfile();
    // Has to have the same form as the key in getDeviceSetting; updateDeviceSettingInfo, called
    // above, has made that entry.
    const QString storeKey = profile + QLatin1Char('_') + QString::number(int(m_nCurrentSceneIndex))
                             + QLatin1Char('_') + deviceId;
    bool known = false;
    {
        std::lock_guard<std::mutex> cache(m_lockDeviceSetting);
        known = m_mapDeviceSetting.contains(storeKey);
    }
    {
        std::lock_guard<std::mutex> maps(m_lockMaps);
        known = known && m_mapDeviceFormatSetting.contains(deviceId);
    }
    if (!known) {
        qCInfo(lcScene) << "cannot find strDeviceId in m_mapDeviceSetting or m_mapDeviceFormatSetting";
        logAnswer("-, 1");
        return answer;
    }
    DeviceSettingController* store = getDeviceSetting(deviceId, QString(), -1);
    const QList<DEVICE_FORMAT_INFO> formats = getDeviceFormatSetting(deviceId);
    if (!store || formats.isEmpty()) {
        qCInfo(lcScene) << "deviceFormatSettingList.count()>0? " << (formats.isEmpty() ? "false" : "true");
        logAnswer("-, 2");
        return answer;
    }
    QSize storedSize;
    VexaGstFrameRate storedFps;
    if (!info->mAutoVideoFormat) {
        storedSize = GlobalSettingController::singleton()->getLastResolution(deviceId);
        storedFps = GlobalSettingController::singleton()->getLastFps(deviceId);
    } else {
        if (childOrder != -1) {
            // Writes the planned size into the same store from which it is read just below.
            applyDualLensRule(deviceId, childOrder);
        }
        storedSize = store->getLastResolution();
        storedFps = store->getLastFps();
    }
    sendGaDeviceSettingOutput(deviceId, capture_format::settingText(storedSize, storedFps));
    // A stored rate without a value (a denominator of 0 or less) counts as the default rate.
    if (!capture_format::isUsableRate(storedFps)) {
        qCWarning(lcScene) << "stored frame rate" << storedFps.getFrameRateN() << "/" << storedFps.getFrameRateD()
                           << "of" << deviceId << "has no value: the default rate is used";
        storedFps = m_DefaultCaptureFrameRate;
    }
    const DEVICE_FORMAT_INFO& first = formats.first();
    answer.eFormat = first.eFormat;
    const QSize largest = getMaxResolution(first.listResolution);
    // A stored size of -1 means that none was ever chosen: the largest the format offers is wanted
    // then.
    if (storedSize.width() == -1 || storedSize.height() == -1) {
        storedSize = largest;
    }
    VIDEO_CAPTURE_SETTING nearest = getNearestResolutionAndFps(storedSize, storedFps, first.listResolution);
    // No size near the stored one: the search is made again for the largest size of the format.
    if (nearest.oResolution.width() < 1 || nearest.oResolution.height() < 1) {
        nearest = getNearestResolutionAndFps(largest, storedFps, first.listResolution);
    }
    answer.oResolution = nearest.oResolution;
    // An answer without a rate (no size matched, or none of its rates has a value) opens the
    // camera at the default rate rather than at 0/0.
    answer.oFps = capture_format::isUsableRate(nearest.oFps) ? nearest.oFps : m_DefaultCaptureFrameRate;
    qInfo() << "getDeviceLastVideoCaptureSettingWithAdjust" << answer.oResolution;
    qInfo() << "getDeviceLastVideoCaptureSettingWithAdjust" << answer.oFps.getFrameRate();
    logAnswer("-, 2");
    return answer;
}

// The size plan of setCurrentSceneIndex for a single camera at the moment it is opened. It acts
// only if the scene's automatic cameras have different directions and the user has left at least
// one format unchosen. A left or right lens at order 200 then gets 1280 x 720, one at order 100
// the full size. The result goes into the scene's store.
void SceneManager::applyDualLensRule(const QString& deviceId, int childOrder)
{
    QVector<SCENE_CHILD_INFO> children;
    {
        std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
        const int index = m_nCurrentSceneIndex;
        if (index >= 0 && index < m_SceneInfo.size()) {
            children = m_SceneInfo.at(index).childList;
        }
    }
    bool directionsDiffer = false;
    bool notChosenByUser = false;
    QStringList seen;
    for (const SCENE_CHILD_INFO& child : children) {
        DeviceInfoController* info = getDeviceInfo(child.strChildId);
        DeviceSettingController* store = getDeviceSetting(child.strChildId, QString(), -1);
        if (!info->mAutoVideoFormat) {
            continue;
        }
        for (const QString& direction : seen) {
            if (direction != info->mDirection) {
                directionsDiffer = true;
            }
        }
        seen.append(info->mDirection);
        if (!store->getIsModifyFormat()) {
            notChosenByUser = true;
        }
    }
    if (!directionsDiffer || !notChosenByUser) {
        return;
    }
    const bool lowSpec = GlobalSettingController::singleton()->bIsNeedDowngradeDefault;
    const QSize full = lowSpec ? QSize(1280, 720) : QSize(1920, 1080);
    const QString direction = getDeviceInfo(deviceId)->mDirection;
    const bool lens = direction == QLatin1String("Left") || direction == QLatin1String("Right");
    const QSize size = lens && childOrder != 100 ? QSize(1280, 720) : full;
    getDeviceSetting(deviceId, QString(), -1)->setLastResolution(size);
}

// An empty factory brings back the default one. Controllers already made are kept; the new factory
// serves later ones.
void SceneManager::setDeviceControllerFactory(device_controllers::Factory factory)
{
    std::lock_guard<std::mutex> maps(m_lockMaps);
    m_controllerFactory = factory ? std::move(factory) : device_controllers::defaultFactory();
}

// Makes and opens the controller of a camera, unless it has one. The map is looked at twice,
// because its lock is let go while the camera is being opened; whoever registers first wins. If
// the camera is not listed, has no controller or does not open, no entry is made, and a later call
// tries again.
void SceneManager::createDeviceController(QString deviceId)
{
    device_controllers::Factory factory;
    {
        std::lock_guard<std::mutex> maps(m_lockMaps);
        if (m_mapDeviceController.contains(deviceId)) {
            qCWarning(lcScene) << "DeviceController exist";
            return;
        }
        factory = m_controllerFactory;
    }
    // Frees controllers whose grace time is over before another one is opened.
    purgeRetiredControllers(false);
    if (!DeviceManager::singleton()->isInDeviceList(deviceId)) {
        qCWarning(lcScene) << "!isInDeviceList";
        return;
    }
    const QString product = getDeviceInfo(deviceId)->mDeviceProductName;
    std::shared_ptr<VexaGstDeviceController> controller(factory ? factory(product).release() : nullptr);
    // Opening talks to the camera: no bookkeeping lock is held meanwhile.
    if (controller && !controller->open(deviceId)) {
        controller.reset();
    }
    if (controller) {
        std::lock_guard<std::mutex> maps(m_lockMaps);
        if (m_mapDeviceController.contains(deviceId)) {
            // Another thread registered one meanwhile: that one stays.
            qCWarning(lcScene) << "DeviceController exist";
        } else {
            m_mapDeviceController.insert(deviceId, controller);
            m_mapDeviceFace2dList.insert(deviceId, QList<int>());
            qCInfo(lcScene) << "pDeviceController = " << static_cast<void*>(controller.get());
            return;
        }
    } else {
        qCInfo(lcScene) << "pDeviceController = " << static_cast<void*>(nullptr);
        return;
    }
    // Reached only by a controller that came second: it is open already, so it is closed through
    // the retired list like any other.
    retireController(controller);
}

// The controller is taken out of the map but not closed here. getDeviceController gives out plain
// pointers, and the retired list keeps the object alive for kControllerGraceMs, so that a caller
// in the middle of a command does not lose it.
void SceneManager::deleteDeviceController(QString deviceId)
{
    std::shared_ptr<VexaGstDeviceController> controller;
    {
        std::lock_guard<std::mutex> maps(m_lockMaps);
        controller = m_mapDeviceController.take(deviceId);
        if (controller) {
            m_mapDeviceFace2dList.remove(deviceId);
        }
    }
    if (controller) {
        retireController(controller);
    }
    purgeRetiredControllers(false);
}

// The two locks are taken one after the other, never together: the reaper takes m_lockMaps while
// it holds m_reaperLock, and the opposite nesting here could leave both threads waiting for each
// other.
void SceneManager::retireController(std::shared_ptr<VexaGstDeviceController> controller)
{
    {
        std::lock_guard<std::mutex> maps(m_lockMaps);
        m_retiredDeviceController.append({std::move(controller), std::chrono::steady_clock::now()});
    }
    {
        std::lock_guard<std::mutex> reaper(m_reaperLock);
        m_reaperKicked = true;
    }
    m_reaperWake.notify_all();
}

// Sleeps until the earliest retired controller is due, has it closed and looks again; with none
// retired it sleeps until it is kicked. The due time is worked out anew on each turn, since the
// list can change while the lock is released.
void SceneManager::controllerReaperLoop()
{
    const auto grace = std::chrono::milliseconds(kControllerGraceMs);
    std::unique_lock<std::mutex> lock(m_reaperLock);
    while (!m_reaperStop) {
        bool any = false;
        std::chrono::steady_clock::time_point due;
        {
            std::lock_guard<std::mutex> maps(m_lockMaps);
            for (const RetiredController& retired : m_retiredDeviceController) {
                if (!any || retired.retiredAt + grace < due) {
                    due = retired.retiredAt + grace;
                    any = true;
                }
            }
        }
        if (any && due <= std::chrono::steady_clock::now()) {
            lock.unlock();
            purgeRetiredControllers(false); // closing talks to the camera: no lock of ours held
            lock.lock();
            continue;
        }
        // The condition covers a kick that came before the wait began, as well as wake-ups without
        // a cause.
        auto woken = [this] { return m_reaperStop || m_reaperKicked; };
        if (any) {
            m_reaperWake.wait_until(lock, due, woken);
        } else {
            m_reaperWake.wait(lock, woken);
        }
        // The kick is used up; the next turn reads the list again and sees what was added.
        m_reaperKicked = false;
    }
}

// Moves the expired controllers into a local list under the lock and closes them after it, so that
// a slow camera does not block the maps. As each one leaves the shared list first, two threads
// purging at once never close the same controller. With all set, the grace time is ignored.
void SceneManager::purgeRetiredControllers(bool all)
{
    QList<std::shared_ptr<VexaGstDeviceController>> expired;
    {
        std::lock_guard<std::mutex> maps(m_lockMaps);
        const auto now = std::chrono::steady_clock::now();
        for (auto it = m_retiredDeviceController.begin(); it != m_retiredDeviceController.end();) {
            if (all || now - it->retiredAt >= std::chrono::milliseconds(kControllerGraceMs)) {
                expired.append(it->controller);
                it = m_retiredDeviceController.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& controller : expired) {
        controller->close();
    }
}

// Returns a plain pointer owned by the map or the retired list, so it should be fetched for each
// use and not kept. It is null while no graph runs or when the camera's controller cannot be made
// or opened; a missing one is made on demand.
VexaGstDeviceController* SceneManager::getDeviceController(QString deviceId)
{
    if (!m_bIsGraphRun) {
        qCWarning(lcScene) << "!bIsGraphRun";
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> maps(m_lockMaps);
        if (const auto controller = m_mapDeviceController.value(deviceId)) {
            return controller.get();
        }
    }
    createDeviceController(deviceId);
    std::lock_guard<std::mutex> maps(m_lockMaps);
    return m_mapDeviceController.value(deviceId).get();
}

int SceneManager::deviceControllerCount() const
{
    std::lock_guard<std::mutex> maps(m_lockMaps);
    return m_mapDeviceController.size();
}

int SceneManager::retiredDeviceControllerCount() const
{
    std::lock_guard<std::mutex> maps(m_lockMaps);
    return m_retiredDeviceController.size();
}

QString SceneManager::noDevicePicturePath() const
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/NoDevice.png");
}

// Puts the no-device picture and its message in the place of a camera that cannot be opened or has
// gone. The state tells the two cases apart: 2 for a device that is still listed, 3 for one that
// is missing. The picture is registered under the camera's id in both source maps, so placement,
// order and removal treat it like the camera's own source; only the entry in m_mapTextSourceId
// gives it away.
void SceneManager::buildGraphFail(QString deviceId)
{
    qCInfo(lcScene) << "strDeviceId = " << deviceId;
    if (!m_pGraph) {
        qCInfo(lcScene) << "!m_pGraph";
        return;
    }
    if (!currentSceneValid()) {
        qCInfo(lcScene) << "m_nCurrentSceneIndex wrong";
        return;
    }
    const bool listed = DeviceManager::singleton()->isInDeviceList(deviceId);
    {
        std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
        SCENE_CHILD_INFO* found = nullptr;
        for (SCENE_INFO& scene : m_SceneInfo) {
            for (SCENE_CHILD_INFO& child : scene.childList) {
                if (child.strChildId == deviceId) {
                    found = &child;
                    break;
                }
            }
            if (found) {
                break;
            }
        }
        if (!found) {
            qCInfo(lcScene) << "!bFind";
            return;
        }
        found->nState = listed ? 2 : 3;
        qCInfo(lcScene) << "childid = " << deviceId << "nState = " << found->nState;
    }
    // The message comes first: its map entry has to exist when the picture is placed, because
    // updateSceneChildPosition would otherwise take the attached picture for a live camera and set
    // the state to 1.
    addNoDeviceMsg(deviceId, listed);
    changeThread();
    const int imageId = m_pGraph ? m_pGraph->createImageSourceSync(noDevicePicturePath()) : -1;
    qCInfo(lcScene) << "nImageId = " << imageId;
    if (imageId == -1) {
        qCCritical(lcScene) << "createImageSourceSync fail";
        return;
    }
    {
        std::lock_guard<std::mutex> maps(m_lockMaps);
        m_mapDeviceId.insert(deviceId, imageId);
        m_mapSourceId.insert(deviceId, imageId);
    }
    onSourceCreated(SOURCE_OK, imageId);
}

// Makes the message as a text source of its own, separate from the picture. If it cannot be made,
// the child gets the picture alone.
void SceneManager::addNoDeviceMsg(QString childId, bool bDeviceListed)
{
    if (!m_pGraph) {
        return;
    }
    VexaGstTextParam param;
    param.text = noDeviceText(bDeviceListed);
    param.family = QStringLiteral("Arial");
    param.size = placement::noDeviceInitialTextSize(m_BaseGraphResolution);
    // ARGB: white at alpha 217.
    param.textColor = (217u << 24) | (255u << 16) | (255u << 8) | 255u;
    param.horizontalAlignment = VexaGstTextParam::ALIGN_CENTER;
    param.verticalAlignment = VexaGstTextParam::ALIGN_MIDDLE;
    changeThread();
    const int textId = m_pGraph->createTextSourceSync(param);
    if (textId == -1) {
        qCCritical(lcScene) << "createTextSourceSync fail!";
        return;
    }
    qCInfo(lcScene) << "text Id = " << textId << "text add";
    {
        std::lock_guard<std::mutex> maps(m_lockMaps);
        // Entered before onSourceCreated, which recognises a message by this map and gives it its
        // first overlay.
        m_mapTextSourceId.insert(childId, textId);
    }
    onSourceCreated(SOURCE_OK, textId);
}

// Gives a new message a harmless start: transparent, and as large as a full picture. The box does
// not follow the output size, since updateSceneChildPosition replaces it with the child's own and
// makes the text visible.
void SceneManager::initTextMsgInfo(int sourceId)
{
    if (!m_pGraph || !textSources().values().contains(sourceId)) {
        return;
    }
    VexaGstOverlayParam param = m_pGraph->getOverlayInfo(sourceId);
    param.xpos = 0;
    param.ypos = 0;
    param.width = 1920;
    param.height = 1080;
    param.alpha = 0.0;
    // Above every child until the child's placement gives it its own order; the mixer takes
    // no z-order above its maximum.
    param.zorder = VexaGstPipGraph::kMaxZOrder;
    if (!setOverlayInfo(sourceId, param)) {
        qCWarning(lcScene) << "setOverlayInfo fail!";
    }
    qCInfo(lcScene) << "text id = " << sourceId << "text init";
}

QString SceneManager::noDeviceText(bool deviceListed) const
{
    // The texts are message ids; without a translation the English text stands.
    const char* id = deviceListed ? "LAB_DEVICE_USED" : "LAB_CREATE_NEW_SOURCE";
    const QString text = tr(id);
    // tr returns its argument when it finds no translation, so an unchanged id means that there is
    // none.
    if (text != QLatin1String(id)) {
        return text;
    }
    return deviceListed ? QStringLiteral("Set the source to \"Lumiscope\" in the applicaiton.")
                        : QStringLiteral("Right click to create a new source.");
}

// Renews the text and font family of the messages that exist already. The other parameters are
// read back from the source first, so size and colour stay. Whether a device is listed is asked
// again too, so a message can change to the other text here.
void SceneManager::updateOverlayTextLang()
{
    if (!m_pGraph) {
        qCInfo(lcScene) << "!m_pGraph";
        return;
    }
    const QMap<QString, int> texts = textSources();
    const bool chinese = GlobalSettingController::singleton()->getAppLanguage() == QLatin1String("zh_TW");
    DeviceManager* devices = DeviceManager::singleton();
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        VexaGstTextParam param = m_pGraph->getTextParam(it.value());
        param.text = noDeviceText(devices->isInDeviceList(it.key()));
        param.family = chinese ? QStringLiteral("Noto Sans") : QStringLiteral("Arial");
        if (!m_pGraph->setTextParam(it.value(), param)) {
            qCWarning(lcScene) << "setTextParam fail!" << it.value();
        }
    }
}

// Takes down whatever source the device has and makes a new one: the camera if it is listed and
// available, else the no-device picture. With bForce the camera is not tried at all. If child is
// given, its record is stored before the new source is made. Each way out goes through finish,
// which switches the availability check on again.
void SceneManager::rebuildSceneChild(QString deviceId, SCENE_CHILD_INFO* child, bool bForce)
{
    // The waits below end on graph reports that are queued to this object: it leaves the
    // calling thread first, so that they are handled meanwhile (see handOffBeforeWaiting).
    handOffBeforeWaiting();
    m_bIsRebuildingSceneChild = true;
    std::lock_guard<std::recursive_timed_mutex> rebuild(m_lockRebuildSceneChild);
    DeviceManager* devices = DeviceManager::singleton();
    auto finish = [&] {
        devices->m_bNeedCheckDeviceAvailable = true;
        m_bIsRebuildingSceneChild = false;
    };
    waitForLockGraphControlFinished();
    int attached = -1;
    int created = -1;
    bool hasText = false;
    {
        std::lock_guard<std::mutex> maps(m_lockMaps);
        attached = m_mapSourceId.value(deviceId, -1);
        created = m_mapDeviceId.value(deviceId, -1);
        hasText = m_mapTextSourceId.contains(deviceId);
    }
    // The child's own live capture holds the device: the availability probe must not count it.
    if (!hasText && attached >= 0) {
        devices->m_bNeedCheckDeviceAvailable = false;
    }
    if (m_pGraph && attached >= 0) {
        if (created >= 0) {
            std::lock_guard<std::mutex> maps(m_lockMaps);
            m_listRemovingSourceId.append(created);
        }
        // Also true when the source was not in the mixer after all, so false means that it really
        // is still there.
        if (!detachSource(attached)) {
            // The old source stays in the mixer (and may hold the device): its entries are
            // kept and no second source is built over them; the watcher tries again.
            {
                std::lock_guard<std::mutex> maps(m_lockMaps);
                m_listRemovingSourceId.removeAll(created);
            }
            finish();
            return;
        }
    } else if (m_pGraph && created >= 0) {
        // A source that exists outside the mixer is freed before a new one is made.
        deleteSource(deviceId, true);
    }
    // The old source's reports have to be in before the device is opened again.
    waitForLockGraphSinkSourceFinished();
    changeThread();
    {
        std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
        const int index = m_nCurrentSceneIndex;
        if (index >= 0 && index < m_SceneInfo.size()) {
            for (SCENE_CHILD_INFO& c : m_SceneInfo[index].childList) {
                if (c.strChildId == deviceId) {
                    // Between two sources the child counts as not running. It then becomes 1 when
                    // the camera is attached, or 2 or 3 in buildGraphFail.
                    c.nState = 0;
                    qCInfo(lcScene) << "childid = " << deviceId << "nState = " << 0;
                    break;
                }
            }
        }
    }
    if (bForce || !devices->isInDeviceList(deviceId)) {
        devices->m_bNeedCheckDeviceAvailable = true;
        buildGraphFail(deviceId);
        finish();
        return;
    }
    qInfo() << "rebuildSceneChild" << "isDeviceAvailable D";
    if (!devices->isDeviceAvailable(deviceId)) {
        qCWarning(lcScene) << "!isDeviceAvailable()";
        devices->m_bNeedCheckDeviceAvailable = true;
        buildGraphFail(deviceId);
        finish();
        return;
    }
    if (child) {
        // No source is attached now and bAddToGraph is false, so this writes record and store
        // without making a source.
        updateSceneChildInfo(*child, false);
    }
    devices->m_bNeedCheckDeviceAvailable = true;
    // The -1 leaves the stored size of an automatic camera alone, which a scene switch may have
    // planned just before it called this.
    createCaptureSource(deviceId, -1);
    finish();
    emitNeedUpdateUi();
}

// Marks the source as being removed and detaches it. The mark is what makes onSourceRemoved free
// the source and its entries. If the detach fails, the mark is taken back: the source is still in
// use, and a later report must not delete it.
bool SceneManager::detachListedSource(int sourceId)
{
    {
        std::lock_guard<std::mutex> maps(m_lockMaps);
        m_listRemovingSourceId.append(sourceId);
    }
    if (detachSource(sourceId)) {
        return true;
    }
    std::lock_guard<std::mutex> maps(m_lockMaps);
    m_listRemovingSourceId.removeAll(sourceId);
    return false;
}

// The caller has made sure that there is a graph. True means that the source is out of the mixer,
// detached now or never in it, and that its entries are gone; false means that it is still
// attached and its entries stay. onSourceRemoved runs before removeSourceHandler, which finds the
// device through the attached entry that is left.
bool SceneManager::detachSource(int sourceId)
{
    if (m_pGraph->removeSourceFromGraphSync(sourceId)) {
        onSourceRemoved(REMOVE_SOURCE_OK, sourceId);
        removeSourceHandler(sourceId);
        return true;
    }
    qCWarning(lcScene) << "removeSourceFromGraphSync fail!";
    if (m_pGraph->getSourceFromGraph(sourceId)) {
        return false;
    }
    // Not in the mixer after all (its attach failed, or its detach goes on past the wait: the
    // engine then deletes the source when the detach ends): it is forgotten as detached.
    qCWarning(lcScene) << "source" << sourceId << "was not in the graph";
    onSourceRemoved(REMOVE_SOURCE_OK, sourceId);
    removeSourceHandler(sourceId);
    return true;
}

// Clears up after a detached source: its attached entry goes and, if the child showed the
// no-device picture, the message is detached and freed as well. A source that is no longer
// registered as attached has been dealt with, so a second call does nothing.
void SceneManager::removeSourceHandler(int sourceId)
{
    const QString deviceId = attachedDeviceOfSource(sourceId);
    if (deviceId.isEmpty()) {
        qCInfo(lcScene) << "!strDeviceId";
        return;
    }
    int text = -1;
    {
        std::lock_guard<std::mutex> maps(m_lockMaps);
        m_mapSourceId.remove(deviceId);
        text = m_mapTextSourceId.value(deviceId, -1);
    }
    if (text >= 0 && m_pGraph) {
        waitForLockGraphSinkSourceFinished();
        {
            std::lock_guard<std::mutex> maps(m_lockMaps);
            // The message leaves its map before anything is deleted by device: once the device's
            // own entry is gone, deleteSource with a device id falls back to this map and would
            // take the message's id.
            m_mapTextSourceId.remove(deviceId);
            m_listRemovingSourceId.append(text);
        }
        if (m_pGraph->removeSourceFromGraphSync(text)) {
            onSourceRemoved(REMOVE_SOURCE_OK, text);
        } else if (!m_pGraph->getSourceFromGraph(text)) {
            // A text that never reached the mixer has no removal to wait for: it is freed here,
            // or nothing would ever free it.
            {
                std::lock_guard<std::mutex> maps(m_lockMaps);
                m_listRemovingSourceId.removeAll(text);
            }
            deleteSource(text);
        } else {
            // The id stays listed, so that a removal report which comes later still frees the
            // message.
            qCWarning(lcScene) << "removeSourceFromGraphSync fail!";
        }
    }
    bool listed = false;
    {
        std::lock_guard<std::mutex> maps(m_lockMaps);
        listed = m_listRemovingSourceId.contains(sourceId);
    }
    if (listed) {
        deleteSource(deviceId, false);
    }
}

bool SceneManager::deleteSource(int sourceId)
{
    if (sourceId == -1 || !m_pGraph) {
        return false;
    }
    if (!m_pGraph->deleteSource(sourceId)) {
        qCWarning(lcScene) << "deleteSource fail!" << sourceId;
        return false;
    }
    return true;
}

// Takes the device's created source out of the maps or, if there is none, its message, and with
// bForce deletes it in the engine. Taking the entry out under the lock gives the id to one caller
// only, so two threads cannot delete the same source. The answer is true even when nothing was
// found.
bool SceneManager::deleteSource(QString deviceId, bool bForce)
{
    int id = -1;
    {
        std::lock_guard<std::mutex> maps(m_lockMaps);
        if (m_mapDeviceId.contains(deviceId)) {
            id = m_mapDeviceId.take(deviceId);
        } else if (m_mapTextSourceId.contains(deviceId)) {
            id = m_mapTextSourceId.take(deviceId);
        }
        if (id >= 0) {
            m_listRemovingSourceId.removeAll(id);
        }
    }
    if (id >= 0 && bForce) {
        deleteSource(id);
    }
    return true;
}

bool SceneManager::setOverlayInfo(int sourceId, const VexaGstOverlayParam& param)
{
    if (!m_pGraph) {
        return false;
    }
    // Whole records are applied again and again, mostly with nothing changed; comparing first
    // spares the engine those calls. It is also why repeating an overlay counts as success.
    if (m_pGraph->getOverlayInfo(sourceId) == param) {
        return true;
    }
    if (!m_pGraph->setOverlayInfo(sourceId, param)) {
        qCWarning(lcScene) << "setOverlayInfo fail!";
        return false;
    }
    return true;
}

// Handles a camera's arrival: its controller is made, then its child in the current scene is
// rebuilt with the camera in place of the no-device picture. The device handler lock is taken
// before the rebuild lock, the order that a stop uses as well.
void SceneManager::deviceInsertHandler(QString devicePath)
{
    handOffBeforeWaiting();
    std::lock_guard<std::recursive_timed_mutex> guard(m_lockDeviceHandler);
    // The rebuild thread must not rebuild the same child while the handler changes it.
    std::lock_guard<std::recursive_timed_mutex> rebuild(m_lockRebuildSceneChild);
    qCInfo(lcScene) << "strChildId = " << devicePath;
    if (!DeviceManager::singleton()->isInDeviceList(devicePath)) {
        // Gone again before this report was handled: its removal does the rest.
        qCInfo(lcScene) << "device no longer listed: nothing to add";
        return;
    }
    // Done before the graph is looked at, so that the camera can be controlled once a graph runs.
    createDeviceController(devicePath);
    if (!m_pGraph || !m_bIsGraphRun) {
        qCInfo(lcScene) << "!m_pGraph";
        return;
    }
    if (!currentSceneValid()) {
        qCInfo(lcScene) << "m_nCurrentSceneIndex < 0 || m_nCurrentSceneIndex >= m_SceneInfo.size()";
        return;
    }
    DeviceInfoController* info = getDeviceInfo(devicePath);
    // With no unplug delay and no more devices listed than this camera counts for, the arrival is
    // left alone: a camera with an mCameraCount of 2 in a list of 2 devices ends here.
    if (!info->mUnplugDelay && DeviceManager::singleton()->getDeviceList().size() <= info->mCameraCount) {
        qCInfo(lcScene) << "first device.";
        return;
    }
    if (!findCurrentChild(devicePath, nullptr)) {
        qCInfo(lcScene) << "!bFind";
        // The device's child is in another scene: the no-device picture and message its removal
        // put out of the picture are taken down now that the device is back (the scene switch
        // makes its source when the child is shown again). Left there, each such picture kept
        // its branch running, with its threads and files, until that switch.
        int attached = -1;
        bool hasText = false;
        {
            std::lock_guard<std::mutex> maps(m_lockMaps);
            attached = m_mapSourceId.value(devicePath, -1);
            hasText = m_mapTextSourceId.contains(devicePath);
        }
        if (!hasText || attached < 0) {
            return;
        }
        waitForLockGraphControlFinished();
        detachListedSource(attached);
        return;
    }
    rebuildSceneChild(devicePath, nullptr, false);
}

// Handles a camera's removal: the controller is retired, the source is detached, and the no-device
// picture takes its place. The rebuild thread also calls this for removals that failed before, so
// every step has to bear being repeated.
void SceneManager::deviceRemoveHandler(QString devicePath)
{
    handOffBeforeWaiting();
    std::lock_guard<std::recursive_timed_mutex> guard(m_lockDeviceHandler);
    // The rebuild thread must not rebuild the same child while the handler changes it.
    std::lock_guard<std::recursive_timed_mutex> rebuild(m_lockRebuildSceneChild);
    qCInfo(lcScene) << "strChildId = " << devicePath;
    {
        // Tried now: listed again below if its detach fails once more.
        std::lock_guard<std::mutex> maps(m_lockMaps);
        m_setRemovalRetry.remove(devicePath);
    }
    // Reports reach the ring threads queued and may be handled out of order: a removal whose
    // device is listed again (its arrival came first) has nothing left to remove.
    if (DeviceManager::singleton()->isInDeviceList(devicePath)) {
        qCInfo(lcScene) << "device listed again: nothing to remove";
        return;
    }
    deleteDeviceController(devicePath);
    if (!m_pGraph || !m_bIsGraphRun) {
        qCInfo(lcScene) << "!m_pGraph";
        return;
    }
    DeviceInfoController* removed = getDeviceInfo(devicePath);
    qCInfo(lcScene) << "mCameraCount = " << removed->mCameraCount;
    const QList<DEVICE_INFO> devices = DeviceManager::singleton()->getDeviceList();
    // Stays true when the list is empty or shorter than the mCameraCount of every device in it,
    // and the removal then ends here. With one device left whose count is 1, 1 >= 1 makes it false
    // and the child gets its no-device picture.
    bool belowEvery = true;
    for (const DEVICE_INFO& device : devices) {
        if (devices.size() >= getDeviceInfo(device.strPath)->mCameraCount) {
            belowEvery = false;
        }
    }
    if (belowEvery) {
        qCInfo(lcScene) << "-, device count = " << devices.size();
        return;
    }
    int attached = -1;
    int created = -1;
    {
        std::lock_guard<std::mutex> maps(m_lockMaps);
        attached = m_mapSourceId.value(devicePath, -1);
        created = m_mapDeviceId.value(devicePath, -1);
    }
    if (attached >= 0) {
        if (!detachListedSource(attached)) {
            // The source is still in the mixer: its entries stay (a placeholder over them
            // would leave it there untracked). Nothing else takes it out now that its camera
            // is gone: the rebuild thread tries the removal again until the no-device picture
            // replaces it.
            std::lock_guard<std::mutex> maps(m_lockMaps);
            m_setRemovalRetry.insert(devicePath);
            qCWarning(lcScene) << "the source of" << devicePath << "stays in the mixer: its removal is tried again";
            return;
        }
    } else if (created >= 0) {
        // Made but never attached: there is nothing to detach, so the source is deleted directly.
        deleteSource(devicePath, true);
    }
    buildGraphFail(devicePath);
}

// Merges many requests into one signal. Each call sets the countdown back to 100, and a single
// helper thread takes 10 off every 10 ms: requests at 0 and 60 ms give one signal at about 160 ms.
// The signal is emitted on that helper thread, so receivers living on other threads get it queued.
void SceneManager::emitNeedUpdateUi()
{
    if (!m_bIsGraphRun) {
        return;
    }
    m_nNeedUpdateUiCountdown = 100;
    if (m_bUpdateUiThreadRunning.exchange(true)) {
        return; // the running countdown takes this request in
    }
    // Counted together with the rebuild threads, so that the destructor waits for this one too.
    ++m_rebuildThreadsAlive;
    std::thread([this] {
        // Requests within the countdown merge into one signal ~100 ms after the last one.
        while (m_nNeedUpdateUiCountdown.fetch_sub(10) > 10) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Lowered before the signal goes out, so that a request made while the receivers run
        // starts a new countdown and is not lost.
        m_bUpdateUiThreadRunning = false;
        emit needUpdateTool();
        --m_rebuildThreadsAlive;
    }).detach();
}

// ---------------------------------------------------------------------------------------
// Detection and preview helpers

void SceneManager::onGlMouseMove(int x, int y)
{
    emit glMouseMove(x, y);
}

QString SceneManager::backgroundRemovalModelFolder()
{
    // The bundle keeps the segmentation models among its resources (Resources/models).
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/models");
}

// Asks the engine once and keeps the answer across restarts; bForce asks again. Without a graph
// nothing is recorded, so the earlier answer stands.
void SceneManager::checkSupportRtxBackgroundRemove(bool bForce)
{
    if (m_bIsRtxSupportKnown && !bForce) {
        return;
    }
    VexaGstPipGraph* graph = m_pGraph;
    if (!graph) {
        // Asked again once there is a graph to ask.
        return;
    }
    // The model-based removal is the engine's person segmentation: supported when its element
    // has read the bundle's model.
    m_bIsSupportRtxBackgroundRemove = graph->isSupportNvidiaRtxBackgroundRemovalFunction(backgroundRemovalModelFolder());
    qInfo() << "checkSupportRtxBackgroundRemove" << " isRtxCard = " << (m_bIsSupportRtxBackgroundRemove ? "true" : "false");
    m_bIsRtxSupportKnown = true;
}

bool SceneManager::isSupportRtxBackgroundRemove()
{
    const bool support = m_bIsSupportRtxBackgroundRemove;
    qCInfo(lcScene) << "-, bSupport = " << support;
    return support;
}

void SceneManager::stopAllKeyStoneTimer()
{
    for (KeyStoneAutoCorrectionTimer* timer : m_mapKeyStoneTimer) {
        // Called through the meta-object system so that stop runs on the thread the timer object
        // lives on. For a timer on another thread the call is only queued and may still be pending
        // when this method returns.
        QMetaObject::invokeMethod(timer, "stop", Qt::AutoConnection);
    }
}

void SceneManager::stopDrawPositionRect()
{
    if (!m_pGraph) {
        return;
    }
    m_pGraph->stopDrawRect();
}

bool SceneManager::isOpacityShow(QString deviceId)
{
    int attached = -1;
    {
        std::lock_guard<std::mutex> maps(m_lockMaps);
        attached = m_mapSourceId.value(deviceId, -1);
    }
    if (attached < 0 || !m_pGraph) {
        return false;
    }
    // The exact comparison works because showTargetDisplayOnly sets nothing but 0.0 and 1.0.
    return m_pGraph->getOverlayInfo(attached).alpha == 1.0;
}


void SceneManager::onStopShowGrid()
{
    if (m_pGraph) {
        m_pGraph->setShowGrid(false);
    }
}

void SceneManager::onDeviceInsert(QString strDeviceId)
{
    qCInfo(lcScene) << "+" << "strDeviceId = " << strDeviceId;
    deviceInsertHandler(strDeviceId);
    qCInfo(lcScene) << "-";
}

void SceneManager::onDeviceRemove(QString strDeviceId)
{
    qCInfo(lcScene) << "+" << "strDeviceId = " << strDeviceId;
    deviceRemoveHandler(strDeviceId);
    qCInfo(lcScene) << "-";
}

// Device events name a device by its analytics product name, never by its path; the facade
// sends nothing without consent and nothing for a name containing "Unknown".
QString SceneManager::gaProductName(const QString& deviceId)
{
    // A record that names no product (an empty id) is not a recognised device either.
    return getDeviceInfo(deviceId)->mDeviceGaProductName;
}

void SceneManager::sendGaFunctionOnOff(QString strDeviceId, QString function, bool bOn)
{
    sendDeviceEvent(gaProductName(strDeviceId), [=](LumiscopeGa* ga, const QString& product) {
        ga->sendDeviceFunctionOnOff(product, function, bOn);
    });
}

void SceneManager::sendGaFilterValue(QString strDeviceId, QString filter, int value)
{
    qInfo() << "sendGaFilterValue" << strDeviceId;
    sendDeviceEvent(gaProductName(strDeviceId), [=](LumiscopeGa* ga, const QString& product) {
        ga->sendDeviceFilterValue(product, filter, value);
    });
}

void SceneManager::sendGaEptzMode(QString strDeviceId, int mode)
{
    // Every mode other than 0 and 1 is reported as speaker tracking.
    const QString label = mode == 0   ? QStringLiteral("Eptz_Mode_Manual")
                          : mode == 1 ? QStringLiteral("Eptz_Mode_BodyDetect")
                                      : QStringLiteral("Eptz_Mode_SpeakTracking");
    sendDeviceEvent(gaProductName(strDeviceId), [=](LumiscopeGa* ga, const QString& product) {
        ga->sendDeviceEptzMode(product, label);
    });
}

void SceneManager::sendGaBackgroundRemoveMode(QString strDeviceId, int type)
{
    const QString label = type == 0   ? QStringLiteral("RTX_Mode_File")
                          : type == 1 ? QStringLiteral("RTX_Mode_Transparent")
                          : type == 2 ? QStringLiteral("RTX_Mode_Color")
                                      : QStringLiteral("RTX_Mode_Blur");
    sendDeviceEvent(gaProductName(strDeviceId), [=](LumiscopeGa* ga, const QString& product) {
        ga->sendDeviceBackgroundRemoveMode(product, label);
    });
}

void SceneManager::sendGaBackgroundRemoveBlurValue(QString strDeviceId, int value)
{
    sendDeviceEvent(gaProductName(strDeviceId), [=](LumiscopeGa* ga, const QString& product) {
        ga->sendDeviceBackgroundRemoveBlurValue(product, value);
    });
}

void SceneManager::sendGaBackgroundRemoveAutoValue(QString strDeviceId, int value)
{
    // The automatic level (below 0): the facade labels every value above 100 "AUTO".
    const int level = value < 0 ? 255 : value;
    sendDeviceEvent(gaProductName(strDeviceId), [=](LumiscopeGa* ga, const QString& product) {
        ga->sendDeviceBackgroundRemoveAutoValue(product, level);
    });
}

void SceneManager::sendGaKeyStoneCorrectionMode(QString strDeviceId, bool bAuto)
{
    sendDeviceEvent(gaProductName(strDeviceId), [=](LumiscopeGa* ga, const QString& product) {
        ga->sendDeviceFunctionKeyStoneCorrectionMode(product, bAuto);
    });
}

void SceneManager::sendGaDeviceSettingOutput(QString strDeviceId, QString text)
{
    sendDeviceEvent(gaProductName(strDeviceId), [=](LumiscopeGa* ga, const QString& product) {
        ga->sendDeviceSettingOutput(product, text);
    });
}

// Reports the zoom of the selected child, and nothing while the switch is off or no child is
// selected.
void SceneManager::sendGaZoomSize(int zoom)
{
    if (!m_bIsSendGaZoomSize) {
        return;
    }
    SCENE_CHILD_INFO child;
    if (!getCurrentChildInfo(child)) {
        return;
    }
    sendDeviceEvent(gaProductName(child.strChildId), [=](LumiscopeGa* ga, const QString& product) {
        ga->sendDeviceZoomSize(product, zoom);
    });
}

// Reports the on or off state of five functions of one child and, for those with further settings,
// the settings only while the function is on, so that values of unused functions do not count as
// use.
void SceneManager::sendGaFunctionOnOffAll(SCENE_CHILD_INFO info)
{
    QElapsedTimer clock;
    clock.start();
    const QString id = info.strChildId;
    sendGaFunctionOnOff(id, QStringLiteral("FunctionOnOff_Eptz"), info.bEptzOn);
    sendGaFunctionOnOff(id, QStringLiteral("FunctionOnOff_Face2D"), info.bIsFace2dOn);
    sendGaFunctionOnOff(id, QStringLiteral("FunctionOnOff_Filter"), info.bBeautyFaceOn);
    sendGaFunctionOnOff(id, QStringLiteral("FunctionOnOff_KeyStoneCorrection"), info.bKeystoneCorrectionEnableV2);
    sendGaFunctionOnOff(id, QStringLiteral("FunctionOnOff_BackgroundRemove"), info.bIsEnableRtxBackgroundRemove);
    if (info.bBeautyFaceOn) {
        sendGaFilterValue(id, QStringLiteral("Function_Filter_Smoothing"), info.nBeautyFaceSmooth);
        sendGaFilterValue(id, QStringLiteral("Function_Filter_SkinTone"), info.nBeautyFaceWhite);
    }
    if (info.bEptzOn) {
        sendGaEptzMode(id, info.nEptzMode);
    }
    if (info.bIsEnableRtxBackgroundRemove) {
        sendGaBackgroundRemoveMode(id, info.nRtxType);
        if (info.nRtxType == 3) {
            // The fraction becomes a percentage by cutting off, not by rounding: 0.2941 gives 29.
            sendGaBackgroundRemoveBlurValue(id, int(double(info.fRtxBackgroundRemoveBlur) * 100.0));
        } else {
            // The level runs to 255 and is turned into a rounded percentage: 75 / 2.55 + 0.5 is
            // 29.9, cut to 29, and 255 gives 100. The automatic level is passed as -1, which the
            // called method turns into its own mark.
            sendGaBackgroundRemoveAutoValue(
                id, info.bIsEnableRtxAutoLevel ? -1 : int(double(info.fRtxBackgroundRemoveLevel) / 2.55 + 0.5));
        }
    }
    if (info.bKeystoneCorrectionEnableV2) {
        sendGaKeyStoneCorrectionMode(id, info.bKeystoneCorrectionModeV2);
    }
    qInfo() << "sendGaFunctionOnOffAll" << clock.elapsed();
}

void SceneManager::sendGaProfileLayout(QString productName, QString profile, int layoutIndex)
{
    // Only the four built-in profiles are reported by kind. Any other profile counts as custom, so
    // a name given by the user is not sent.
    QString type = QStringLiteral("Usage_Profile_Custom");
    if (profile == QLatin1String("LAB_IMG_LIVE_STREAM")) {
        type = QStringLiteral("Usage_Profile_LiveStream");
    } else if (profile == QLatin1String("LAB_IMG_VIDEO_CALL")) {
        type = QStringLiteral("Usage_Profile_VideoCall");
    } else if (profile == QLatin1String("LAB_IMG_CONFERENCE_CALL")) {
        type = QStringLiteral("Usage_Profile_ConferenceCall");
    } else if (profile == QLatin1String("LAB_ELF_IMG_CAST")) {
        type = QStringLiteral("Usage_Profile_Cast");
    }
    sendToAnalytics([=](LumiscopeGa* ga) { ga->sendProfileTypeAndLayoutIndex(productName, type, layoutIndex); });
}

int SceneManager::ringThreadsRunning() const
{
    int running = 0;
    for (const auto& thread : m_arrEventThread) {
        running += thread->isRunning() ? 1 : 0;
    }
    return running;
}

// Returns a snapshot taken under the lock. Callers can walk it freely, but a source in it may be
// gone by the time its id is used.
QMap<QString, int> SceneManager::createdSources() const
{
    std::lock_guard<std::mutex> guard(m_lockMaps);
    return m_mapDeviceId;
}

QMap<QString, int> SceneManager::attachedSources() const
{
    std::lock_guard<std::mutex> guard(m_lockMaps);
    return m_mapSourceId;
}

QMap<QString, int> SceneManager::textSources() const
{
    std::lock_guard<std::mutex> guard(m_lockMaps);
    return m_mapTextSourceId;
}
