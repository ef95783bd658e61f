// Face and body features, background removal and keystone correction of camera sources, switched
// through the graph by source id. The camera source keeps every switch and parameter; the graph
// decides when an element comes or goes in the source's running branch (through the graph
// kind's reconnect operations, which give m_reconnectLock back when the change has ended) and
// relays the detection results as its own signals. Animation effects belong to the whole output.
#include <QElapsedTimer>
#include <QFile>
#include <QMutexLocker>
#include <functional>

#include "ClassDescriptionHelper.h"
#include "GlslRepository.h"
#include "GstRef.h"
#include "Source.h"
#include "RemoveBackground.h"
#include "StickerEffectCfgParser.h"
#include "VexaGstBaseGraph.h"
#include "VexaGstLog.h"
#include "VideoCaptureSource.h"

namespace {
const char* kTag = "BaseGraph";

// A stage change of a running branch (each try bounded by the element change's own bound) is
// tried again while it has not taken effect, for up to half a minute in all: on a loaded machine
// a branch may carry no data for longer than one try waits. True when it took effect.
bool changeStageWithin30s(const std::function<bool()>& done, const std::function<void()>& attempt,
                          const char* what, int sourceId)
{
    // The bound limits when a try may start, not when it ends, since time is looked at only
    // between tries. If each try took 12 s, tries would start at 0, 12 and 24 s, and the loop
    // would end at 36 s.
    constexpr qint64 kBoundMs = 30000;
    QElapsedTimer timer;
    timer.start();
    // A stage that is already as wanted gets no try at all. Otherwise the first try is made
    // whatever the clock says, and each later one only while less than 30000 ms have passed.
    for (int tries = 0; !done() && (tries == 0 || timer.elapsed() < kBoundMs); ++tries) {
        if (tries > 0) {
            VEXA_LOG(kTag, LOG_LEVEL_WARNING, "%s of source ID %d: trying again.", what, sourceId);
        }
        // The attempt has to block until its change has ended, as the callers do with
        // waitReconnect. If it returned earlier, done() would be asked about a change still under
        // way and a second one would be started on top of it.
        attempt();
    }
    return done();
}

// The corners go round a convex outline (top-left, top-right, bottom-right, bottom-left turn
// the same way at every corner, none on a line with its neighbours): only then does a
// perspective map exist from the output rectangle onto them.
bool isConvexQuad(const Medora::VexaGstQuad& quad)
{
    // The order round the outline matters: with two neighbouring corners exchanged the edges cross
    // and the turns no longer agree. For (0,0), (100,50), (100,0), (0,50) the first two cross
    // products are -5000 and the third is 5000, so the quad is refused.
    const QPoint ring[4] = {quad.topLeft, quad.topRight, quad.bottomRight, quad.bottomLeft};
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        // a is the edge leaving corner i and b the edge after it; the index modulo 4 closes the
        // ring, so i = 3 compares the edge from the last corner to the first with the edge from
        // the first to the second.
        const QPoint a = ring[(i + 1) % 4] - ring[i];
        const QPoint b = ring[(i + 2) % 4] - ring[(i + 1) % 4];
        // Widened before multiplying, because the product of two int lengths can exceed 32 bits:
        // 50000 * 50000 is 2500000000. For the rectangle (0,0), (100,0), (100,50), (0,50) the
        // value is 5000 at all four corners.
        const qint64 cross = static_cast<qint64>(a.x()) * b.y() - static_cast<qint64>(a.y()) * b.x();
        // Zero means three corners on a line or two equal corners. The sign of the first corner
        // sets the direction for the rest, so a mirrored quad, with four negative turns, passes as
        // well.
        if (cross == 0 || (sign != 0 && (cross > 0) != (sign > 0))) {
            return false;
        }
        sign = cross > 0 ? 1 : -1;
    }
    return true;
}
} // namespace

// Reads the caller's sourceId, declares camera in the caller's scope and returns from the caller
// itself on failure, so it must stand as a statement of its own and once per scope. An id that
// belongs to a video source of another kind fails the cast and is reported as not found too. The
// argument stays empty in a void method.
#define CAMERA_OR_FAIL(result)                                                                                        \
    VideoCaptureSource* camera = dynamic_cast<VideoCaptureSource*>(findVideoSource(sourceId));                        \
    if (!camera) {                                                                                                    \
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "source id %d not found", sourceId);                                          \
        return result;                                                                                                \
    }

// --- Shared steps -----------------------------------------------------------------------------

void VexaGstBaseGraph::waitReconnect()
{
    // Taking the lock blocks for as long as a branch change holds it; it is given back at once
    // because only the waiting matters. The reconnect operation must therefore have taken the lock
    // before it returns, and every way out of it must release it, or this call never comes back.
    m_reconnectLock.lock();
    m_reconnectLock.unlock();
}

bool VexaGstBaseGraph::needBeautyface(int sourceId)
{
    // The id -1 stands for the whole output rather than a source; there the animation switch alone
    // decides.
    if (sourceId == -1) {
        return m_animationEnabled;
    }
    auto* camera = dynamic_cast<VideoCaptureSource*>(findVideoSource(sourceId));
    return camera && camera->needBeautyface();
}

// Brings the branch in line with the camera's switches, so callers must set the switch on the
// camera first. Insertion is asked for by switchingOn, whereas removal depends on needBeautyface,
// which takes in whatever else on the camera still uses the element.
void VexaGstBaseGraph::applyFaceElementRule(Source* source, bool switchingOn)
{
    // With the graph stopped or the source not in it there is no branch to change; the switch
    // stays recorded on the camera.
    if (!m_running || !getSourceFromGraph(source->getId())) {
        return;
    }
    const auto pending = [&] {
        // The element is fetched anew on each call, since a try may have set or cleared it.
        // Example: the avatar is switched off while needBeautyface still answers true; the element
        // exists and is needed, so nothing is pending and the branch is left alone.
        GstElement* element = source->getBeautyfaceElement();
        return (!element && switchingOn) || (element && !needBeautyface(source->getId()));
    };
    if (pending()) {
        const bool changed = changeStageWithin30s([&] { return !pending(); },
                                                  [&] {
                                                      reconnectBeautyface(source);
                                                      waitReconnect();
                                                  },
                                                  "The face effect element", source->getId());
        if (!changed) {
            // An element that is still there means the removal failed, a missing one that the
            // insertion failed; the wording of the log follows from that.
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "The face effect element of source ID %d could not be %s.", source->getId(),
                     source->getBeautyfaceElement() ? "taken out" : "inserted");
        }
    }
}

// The base version takes no lock and changes no branch, so a waitReconnect after it has no change
// of its own to wait for.
void VexaGstBaseGraph::reconnectBeautyface(Source*)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
}

void VexaGstBaseGraph::reconnectRemoveBackground(Source*)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
}

void VexaGstBaseGraph::reconnectKeystoneCorrection(Source*, Medora::VexaGstKeystoneCorrectionBaseParam* param)
{
    // A graph kind without keystone stages: the parameter it was handed goes unused.
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    // The parameter was handed over for good: enableKeystoneCorrection does not touch its copy
    // after the call. disableKeystoneCorrection passes null, for which delete does nothing.
    delete param;
}

// Detaches the stage from the source and returns it, so that the caller can take it out of the
// branch. Null means there was no stage; in that case param has not been deleted and still belongs
// to the caller.
GstElement* VexaGstBaseGraph::takeKeystoneOut(Source* source, Medora::VexaGstKeystoneCorrectionBaseParam* param)
{
    GstElement* keystone = source ? source->getKeystone() : nullptr;
    if (keystone) {
        // Both are cleared together: getKeystone is what enable and disable look at after the
        // wait, and the stored parameter is what getKeystoneCorrectionStatus reports as enabled.
        source->setKeystone(nullptr);
        source->setKeystoneCorrection(nullptr);
        delete param;
    }
    return keystone;
}

// To be called with m_reconnectLock held. On true the source has the element and param and the
// lock is still held, for the insertion that follows to give back. On false the element, param and
// the lock have all been given up, and the caller must use none of them again.
bool VexaGstBaseGraph::adoptKeystone(Source* source, GstElement* element, GstElement* after,
                                     Medora::VexaGstKeystoneCorrectionBaseParam* param)
{
    if (!source || !element || !after) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create keystone element");
        GstRef<GstElement>::adopt(element).reset(); // never added: freed here
        delete param;
        // No element change will be started after this failure, so nothing else would release the
        // lock and waitReconnect would block for ever.
        m_reconnectLock.unlock();
        return false;
    }
    source->setKeystone(element);
    source->setKeystoneCorrection(param);
    // Comes after setKeystone, because the values are meant for the element that the source has
    // only just been given.
    source->updateKeystoneCorrection(param);
    return true;
}

void VexaGstBaseGraph::reconnectAnimation() {}

void VexaGstBaseGraph::stopSourceFeatures()
{
    // The list is copied under its lock and worked through without it, so switching detection off
    // does not run with m_kindListLock held.
    QList<Source*> cameras;
    {
        QMutexLocker locker(&m_kindListLock);
        cameras = m_videoSources;
    }
    for (Source* source : qAsConst(cameras)) {
        if (auto* camera = dynamic_cast<VideoCaptureSource*>(source)) {
            bool enabled = false;
            int interval = 0;
            // Only cameras whose detection is on are touched. The interval read here is passed
            // back unchanged, so switching off does not replace it with the initial 0.
            if (camera->getBodyDetectStatus(enabled, interval) && enabled) {
                camera->enableBodyDetect(false, interval);
            }
        }
    }
}

// --- Face effect element switches ----------------------------------------------------------------

bool VexaGstBaseGraph::enableBeautyFace(int sourceId, bool enable, VexaGstBeautyFaceParam* param)
{
    if (param) {
        VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "source id: %d, beauty face %d %s", sourceId, enable ? 1 : 0,
                 param->toString().toUtf8().constData());
    } else {
        VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "source id: %d, beauty face: %d, param: nullptr", sourceId, enable ? 1 : 0);
    }
    CAMERA_OR_FAIL(false)
    camera->enableBeautyFace(enable, param);
    // The camera's switch is set before this line, because the rule reads it through
    // needBeautyface. The parameter is set again afterwards, when an element inserted by this call
    // is in place.
    applyFaceElementRule(camera, enable);
    camera->setBeautyFaceParam(param);
    return true;
}

bool VexaGstBaseGraph::enableFaceEffect(int sourceId, bool enable)
{
    CAMERA_OR_FAIL(false)
    if (camera->isEnableFaceEffect() != enable) {
        // Skipped altogether when the switch already has the wanted value. Otherwise the order is
        // switch, branch, parameters, so that the parameters are sent once the branch change has
        // ended.
        camera->enableFaceEffect(enable);
        applyFaceElementRule(camera, enable);
        camera->updateFaceEffectParam();
    }
    return true;
}

bool VexaGstBaseGraph::enableAvatarEffect(int sourceId, bool enable)
{
    CAMERA_OR_FAIL(false)
    camera->enableAvatarEffect(enable);
    // Switching the avatar off does not by itself remove the element: it stays while
    // needBeautyface is true for another reason.
    applyFaceElementRule(camera, enable);
    camera->updateFaceEffectParam();
    return true;
}

bool VexaGstBaseGraph::enableFaceDetection(int sourceId, bool enable)
{
    // Detection does not go through applyFaceElementRule as the effects do; only the camera's
    // switch changes and no branch change is waited for.
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "source id: %d enable: %s", sourceId, enable ? "true" : "false");
    CAMERA_OR_FAIL(false)
    camera->enableFaceDetetection(enable);
    return true;
}

void VexaGstBaseGraph::onFaceLandmarkDetectionGet(int sourceId, QList<VexaGstFaceLandmark> faces)
{
    // Results are sent on one at a time; directly connected slots run while this lock is held.
    QMutexLocker locker(&m_faceLandmarkLock);
    Q_EMIT faceDetected(sourceId, faces);
}

bool VexaGstBaseGraph::enableBodyDetection(int sourceId, bool enable, int interval)
{
    CAMERA_OR_FAIL(false)
    const bool result = camera->enableBodyDetect(enable, interval);
    if (result) {
        bool on = false;
        int current = 0;
        // The camera is asked for its real state instead of relying on the request. The connection
        // changes only where both agree; otherwise it stays as it was.
        camera->getBodyDetectStatus(on, current);
        if (on && enable) {
            // Once, however often detection is switched on.
            connect(camera, &VideoCaptureSource::takeBodyDetection, this, &VexaGstBaseGraph::onBodyDetectionReceive,
                    Qt::UniqueConnection);
        } else if (!on && !enable) {
            // With no receiver named, this cuts every connection to the camera's signal, not only
            // the one made to this graph.
            disconnect(camera, &VideoCaptureSource::takeBodyDetection, nullptr, nullptr);
        }
    }
    return result;
}

void VexaGstBaseGraph::onBodyDetectionReceive(int sourceId, QList<QRect> bodies)
{
    Q_EMIT bodyDetected(sourceId, bodies);
}

// --- Forwarding ----------------------------------------------------------------------------------

void VexaGstBaseGraph::setResourceFolder(int sourceId, QString folder)
{
    CAMERA_OR_FAIL()
    camera->setResourceFolder(folder);
}

int VexaGstBaseGraph::createFaceEffect(int sourceId, QString path)
{
    // The result is an effect id, so failure is -1 here and not false; createAvatarEffect does the
    // same.
    CAMERA_OR_FAIL(-1)
    return camera->createFaceEffect(path);
}

bool VexaGstBaseGraph::addFaceEffect(int sourceId, int effectId)
{
    CAMERA_OR_FAIL(false)
    return camera->addFaceEffect(effectId);
}

bool VexaGstBaseGraph::removeFaceEffect(int sourceId, int effectId)
{
    CAMERA_OR_FAIL(false)
    return camera->removeFaceEffect(effectId);
}

bool VexaGstBaseGraph::deleteFaceEffect(int sourceId, int effectId)
{
    CAMERA_OR_FAIL(false)
    return camera->deleteFaceEffect(effectId);
}

bool VexaGstBaseGraph::getFaceEffectStatus(int sourceId, bool& enabled)
{
    // When the source is missing, the getters of this kind return before writing, so enabled keeps
    // the value the caller gave it.
    CAMERA_OR_FAIL(false)
    enabled = camera->isEnableFaceEffect();
    return true;
}

bool VexaGstBaseGraph::getFaceDetectionStatus(int sourceId, bool& enabled)
{
    CAMERA_OR_FAIL(false)
    enabled = camera->isEnableFaceDetection();
    return true;
}

void VexaGstBaseGraph::getFaceDetectionPerformanceSetting(int& minimum, int& maximum, int& defaultValue, int& step)
{
    // The same for all sources, hence no source id. setFaceDetectionPerformance repeats the limits
    // 0 and 100 as numbers (0 and 100 are accepted, -1 and 101 refused), so both places must be
    // changed together.
    minimum = 0;
    maximum = 100;
    defaultValue = 25;
    step = 1;
}

bool VexaGstBaseGraph::setFaceDetectionPerformance(int sourceId, int performance)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "source id: %d performance: %d", sourceId, performance);
    CAMERA_OR_FAIL(false)
    if (performance < 0 || performance > 100) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Invalid performance value %d", performance);
        return false;
    }
    camera->setFaceDetectionPerformance(performance);
    return true;
}

bool VexaGstBaseGraph::getFaceDetectionPerformance(int sourceId, int& performance)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "source id: %d", sourceId);
    CAMERA_OR_FAIL(false)
    performance = camera->getFaceDetectionPerformance();
    return true;
}

bool VexaGstBaseGraph::setFaceDetectionInterval(int sourceId, int interval)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "source id: %d interval: %d", sourceId, interval);
    CAMERA_OR_FAIL(false)
    if (interval < 0) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Invalid performance value %d", interval);
        return false;
    }
    // Zero is accepted, and no upper limit is applied before the value goes to the camera.
    camera->setFaceDetectionInterval(interval);
    return true;
}

bool VexaGstBaseGraph::getFaceDetectionInterval(int sourceId, int& interval)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "source id: %d", sourceId);
    CAMERA_OR_FAIL(false)
    interval = camera->getFaceDetectionInterval();
    return true;
}

bool VexaGstBaseGraph::getBodyDetectionStatus(int sourceId, bool& enabled, int& interval)
{
    CAMERA_OR_FAIL(false)
    camera->getBodyDetectStatus(enabled, interval);
    return true;
}

bool VexaGstBaseGraph::isSupportNvidiaArFunction(int sourceId)
{
    CAMERA_OR_FAIL(false)
    return camera->isSupportNvidiaArFunction();
}

bool VexaGstBaseGraph::enableNvidiaArFunction(int sourceId, bool enable)
{
    // The answer is the camera's own, so false can mean a missing source as well as a switch the
    // camera did not carry out.
    CAMERA_OR_FAIL(false)
    return camera->enableNvidiaArFunction(enable);
}

bool VexaGstBaseGraph::getNvidiaArFunctionStatus(int sourceId, bool& enabled)
{
    CAMERA_OR_FAIL(false)
    camera->getNvidiaArFunctionStatus(enabled);
    return true;
}

int VexaGstBaseGraph::createAvatarEffect(int sourceId, const VexaGstAvatarParam& param)
{
    CAMERA_OR_FAIL(-1)
    return camera->createAvatarEffect(param);
}

bool VexaGstBaseGraph::deleteAvatarEffect(int sourceId, int avatarId)
{
    CAMERA_OR_FAIL(false)
    return camera->deleteAvatarEffect(avatarId);
}

bool VexaGstBaseGraph::updateAvatarEffectParam(int sourceId, int avatarId, VexaGstAvatarParam& param)
{
    CAMERA_OR_FAIL(false)
    return camera->updateAvatarEffectParam(avatarId, param);
}

bool VexaGstBaseGraph::setAvatarEffect(int sourceId, int avatarId)
{
    CAMERA_OR_FAIL(false)
    return camera->setAvatarEffect(avatarId);
}

bool VexaGstBaseGraph::getAvatarEffectParam(int sourceId, int avatarId, VexaGstAvatarParam& param)
{
    CAMERA_OR_FAIL(false)
    return camera->getAvatarEffectParam(avatarId, param);
}

bool VexaGstBaseGraph::clearAvatarEffect(int sourceId)
{
    CAMERA_OR_FAIL(false)
    return camera->clearAvatarEffect();
}

bool VexaGstBaseGraph::getAvatarEffectStatus(int sourceId, bool& enabled, int& avatarId)
{
    CAMERA_OR_FAIL(false)
    camera->getAvatarEffectStatus(enabled, avatarId);
    return true;
}

// --- Animation effects ------------------------------------------------------------------------------

void VexaGstBaseGraph::enableAnimationEffect(bool enable)
{
    // Recorded even while the graph is stopped; needBeautyface(-1) and addAnimationEffect read it
    // later.
    m_animationEnabled = enable;
    if (!m_running) {
        return;
    }
    // The flag has just been set, so needBeautyface(-1) equals enable here. A change is made only
    // when switch and element disagree; switching on twice leaves the branch alone.
    if ((enable && !m_animationElement) || (!needBeautyface(-1) && m_animationElement)) {
        reconnectAnimation();
        // The steps below read m_animationElement, which is settled only once the branch change
        // has ended.
        waitReconnect();
    }
    if (enable) {
        // Effects added while animation was off were only put in the list, so a new element knows
        // none of them and gets the whole list here.
        updateEffectCfgFiles();
    } else if (m_animationElement) {
        QMutexLocker locker(&m_animationLock);
        // Reached when the element is still there after switching off: its effects are taken from
        // it, but the list is kept, so the next switching on brings them back under the same ids.
        for (StickerEffectParam* effect : qAsConst(m_animationEffects)) {
            g_object_set(m_animationElement, "remove-effect", effect->getId(), nullptr);
        }
    }
}

int VexaGstBaseGraph::addAnimationEffect(QString path)
{
    if (!QFile::exists(path)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "the effect file \"%s\" doesn't exist", path.toUtf8().constData());
        return -1;
    }
    // Held from reading the next id until it is raised, so two callers cannot get the same one.
    QMutexLocker locker(&m_animationLock);
    const int id = m_nextAnimationEffectId;
    // With the graph stopped or animation off, the file has only been checked for existence; it is
    // parsed later by updateEffectCfgFiles.
    if (m_running && m_animationEnabled && !applyEffectCfgFile(id, path)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to apply the animation effect \"%s\"", path.toUtf8().constData());
        return -1;
    }
    m_animationEffects.append(new StickerEffectParam(id, path));
    // Raised only on success. If the next id is 5 and the file cannot be applied, the caller gets
    // -1 and the following effect is given 5.
    ++m_nextAnimationEffectId;
    return id;
}

// Both callers already hold m_animationLock, so this method must not take it itself.
bool VexaGstBaseGraph::applyEffectCfgFile(const int& effectId, QString path)
{
    StickerEffectCfgParser parser;
    const QList<GstStructure*>& structures = parser.getParsedGstStructure(effectId, path);
    // Parsing comes before the look at the element, so an unusable file is reported even when
    // there is no element to receive it.
    if (structures.isEmpty()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create effect config");
        return false;
    }
    if (!m_animationElement) {
        // Nothing shows the effect now; it is applied when the element is made.
        return true;
    }
    // One file can yield several structures; each is set on its own through the same property.
    for (GstStructure* structure : structures) {
        g_object_set(m_animationElement, "effect-cfg", structure, nullptr);
    }
    return true;
}

void VexaGstBaseGraph::updateEffectCfgFiles()
{
    QMutexLocker locker(&m_animationLock);
    for (StickerEffectParam* effect : qAsConst(m_animationEffects)) {
        // The result is not looked at, so a file that can no longer be parsed is logged and the
        // remaining effects are still applied.
        applyEffectCfgFile(effect->getId(), effect->getFile());
    }
}

bool VexaGstBaseGraph::removeAnimationEffect(const int& effectId)
{
    StickerEffectParam* found = nullptr;
    {
        QMutexLocker locker(&m_animationLock);
        for (StickerEffectParam* effect : qAsConst(m_animationEffects)) {
            if (effect->getId() == effectId) {
                found = effect;
                break;
            }
        }
        if (!found) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "the effect id %d doesn't exist", effectId);
            return false;
        }
        // Out of the list before it is deleted: completeEffect and updateEffectCfgFiles walk the
        // list under the same lock and can no longer come upon it, which is why the delete may
        // happen after the lock is released.
        m_animationEffects.removeOne(found);
    }
    delete found;
    if (m_running && m_animationElement) {
        g_object_set(m_animationElement, "remove-effect", effectId, nullptr);
    }
    return true;
}

void VexaGstBaseGraph::completeEffect(GstElement*, int effectId, void* data)
{
    // The handler is static and finds its graph through data, so it must be connected with the
    // graph as its user data.
    auto* graph = static_cast<VexaGstBaseGraph*>(data);
    QMutexLocker locker(&graph->m_animationLock);
    // An effect may be removed while the notice of its end is still on the way; an id no longer in
    // the list is logged and no signal is sent.
    for (StickerEffectParam* effect : qAsConst(graph->m_animationEffects)) {
        if (effect->getId() == effectId) {
            VEXA_LOG(kTag, LOG_LEVEL_INFO, "sticker effect id %d is compelete", effectId);
            Q_EMIT graph->compeleteAnimationEffect(effectId);
            return;
        }
    }
    VEXA_LOG(kTag, LOG_LEVEL_WARNING, "an unknown sticker effect id %d is compelete", effectId);
}

// --- Keystone correction --------------------------------------------------------------------------

bool VexaGstBaseGraph::detectKeystoneCorrectionPoints(int sourceId, Medora::VexaGstQuad& quad)
{
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "Source ID [%d]", sourceId);
    if (!m_running) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Graph is not running.");
        return false;
    }
    // Any video source will do here; the keystone methods do not cast to a camera as the face and
    // background methods do.
    Source* source = findVideoSource(sourceId);
    if (!source) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Source ID [%d] not found", sourceId);
        return false;
    }
    return source->detectKeystoneCorrectionPoints(quad);
}

bool VexaGstBaseGraph::enableKeystoneCorrection(int sourceId, const Medora::VexaGstKeystoneCorrectionBaseParam* param)
{
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "Source ID [%d] %s", sourceId,
             Medora::ClassDescriptionHelper::toString(param).toUtf8().constData());
    if (!param) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Keystone correction param is NULL");
        return false;
    }
    Source* source = findVideoSource(sourceId);
    if (!source) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Source ID [%d] not found", sourceId);
        return false;
    }
    // A source holds one correction at a time. A new parameter of the same type replaces the old
    // one directly, while a change of type is refused until the current correction is disabled.
    Medora::VexaGstKeystoneCorrectionBaseParam* current = source->getKeystoneCorrectionParam();
    if (param->getType() == Medora::KEYSTONE_CORRECTION_PERSPECTIVE) {
        if (current && current->getType() != Medora::KEYSTONE_CORRECTION_PERSPECTIVE) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "You have to disable rotation keystone correction first");
            return false;
        }
        const auto* perspective = static_cast<const Medora::VexaGstKeystoneCorrectionPerspectiveParam*>(param);
        // Tested before anything is stored or relinked, so a refused call leaves source and branch
        // untouched. An output rectangle with no width or height is refused along with a quad that
        // is not convex.
        if (!isConvexQuad(perspective->getQuad()) || perspective->getOutputRect().width() <= 0
            || perspective->getOutputRect().height() <= 0) {
            // The branch keeps what it shows.
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "keystone points are not a convex quadrilateral: %s",
                     Medora::ClassDescriptionHelper::toString(perspective->getQuad()).toUtf8().constData());
            return false;
        }
        // The caller keeps its param, and the source gets a copy of its own. It is made as the
        // concrete type, since copying through the base type would lose the quad and the output
        // rectangle.
        auto* copy = new Medora::VexaGstKeystoneCorrectionPerspectiveParam;
        *copy = *static_cast<const Medora::VexaGstKeystoneCorrectionPerspectiveParam*>(param);
        if (current) {
            // A correction of this type is already on, so new values are enough: nothing is
            // relinked and there is no wait.
            source->setKeystoneCorrection(copy);
            source->updateKeystoneCorrection(copy);
            return true;
        }
        if (m_running && getSourceFromGraph(sourceId)) {
            // The copy is handed over with this call and may already be deleted when it returns
            // (adoptKeystone does so on failure), so the result is read from the source and not
            // from the copy.
            reconnectKeystoneCorrection(source, copy);
            waitReconnect();
            // On when the stage joined the branch; a stage that could not be made leaves it off.
            return source->getKeystone() != nullptr;
        }
        // Without a running branch the parameter is just stored with the source, and that counts
        // as success.
        source->setKeystoneCorrection(copy);
        return true;
    }
    if (param->getType() == Medora::KEYSTONE_CORRECTION_ROTATION) {
        if (current && current->getType() != Medora::KEYSTONE_CORRECTION_ROTATION) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "You have to disable perspective keystone correction first");
            return false;
        }
        auto* copy = new Medora::VexaGstKeystoneCorrectionRotationParam;
        *copy = *static_cast<const Medora::VexaGstKeystoneCorrectionRotationParam*>(param);
        // Both angles are read before the source receives the copy, so the copy is not used after
        // it has been handed on.
        const float horizontal = copy->horizontal;
        const float vertical = copy->vertical;
        source->setKeystoneCorrection(copy);
        // Rotation goes through this call instead of a stage inserted by a reconnect. The base
        // version answers false, so it takes a graph kind with its own version to succeed.
        return updateKeystoneCorrection(sourceId, horizontal, vertical);
    }
    VEXA_LOG(kTag, LOG_LEVEL_WARNING, "Not supported yet");
    return false;
}

bool VexaGstBaseGraph::disableKeystoneCorrection(int sourceId)
{
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "Source ID [%d]", sourceId);
    // -1 has all bits set, and the mask clears those of audio capture, so sources of every other
    // type are searched.
    Source* source = findSource(sourceId, -1 & ~SOURCE_TYPE_AUDIO_CAPTURE);
    if (!source) {
        VEXA_LOG(kTag, LOG_LEVEL_WARNING, "Source ID [%d] not found", sourceId);
        return false;
    }
    Medora::VexaGstKeystoneCorrectionBaseParam* current = source->getKeystoneCorrectionParam();
    // Disabling what is not on is a success, so the call can be repeated.
    if (!current) {
        return true;
    }
    if (current->getType() == Medora::KEYSTONE_CORRECTION_ROTATION) {
        // Rotation is undone by going back to zero angles while the source still has its
        // parameter; only then is the parameter dropped. No stage has to leave the branch.
        updateKeystoneCorrection(sourceId, 0.0F, 0.0F);
        source->setKeystoneCorrection(nullptr);
        return true;
    }
    if (m_running && getSourceFromGraph(sourceId)) {
        // A null parameter goes with taking the stage out; there is nothing new to store.
        reconnectKeystoneCorrection(source, nullptr);
        waitReconnect();
    }
    // Whatever the branch change gave, the correction is off now.
    if (!source->getKeystone()) {
        source->setKeystoneCorrection(nullptr);
    }
    return true;
}

bool VexaGstBaseGraph::getKeystoneCorrectionParam(int sourceId, Medora::VexaGstKeystoneCorrectionBaseParam** param)
{
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "Source ID [%d]", sourceId);
    Source* source = findSource(sourceId, -1 & ~SOURCE_TYPE_AUDIO_CAPTURE);
    if (!source) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Source ID [%d] not found", sourceId);
        return false;
    }
    const Medora::VexaGstKeystoneCorrectionBaseParam* current = source->getKeystoneCorrectionParam();
    if (!current) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "keystone is not enabled");
        return false;
    }
    if (!param) {
        return false;
    }
    if (current->getType() == Medora::KEYSTONE_CORRECTION_ROTATION) {
        // A new object of the concrete type, which the caller has to delete. *param is written
        // only where true is returned.
        auto* copy = new Medora::VexaGstKeystoneCorrectionRotationParam;
        *copy = *static_cast<const Medora::VexaGstKeystoneCorrectionRotationParam*>(current);
        *param = copy;
        return true;
    }
    if (current->getType() == Medora::KEYSTONE_CORRECTION_PERSPECTIVE) {
        auto* copy = new Medora::VexaGstKeystoneCorrectionPerspectiveParam;
        *copy = *static_cast<const Medora::VexaGstKeystoneCorrectionPerspectiveParam*>(current);
        *param = copy;
        return true;
    }
    return false;
}

bool VexaGstBaseGraph::getKeystoneCorrectionStatus(int sourceId, bool& enabled, Medora::KEYSTONE_CORRECTION_TYPE& type)
{
    Source* source = findSource(sourceId, -1 & ~SOURCE_TYPE_AUDIO_CAPTURE);
    if (!source) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Source ID [%d] not found", sourceId);
        return false;
    }
    const Medora::VexaGstKeystoneCorrectionBaseParam* current = source->getKeystoneCorrectionParam();
    enabled = current != nullptr;
    // -1 only fills the field while no correction is stored; type has a meaning only when enabled
    // is true.
    type = current ? current->getType() : static_cast<Medora::KEYSTONE_CORRECTION_TYPE>(-1);
    return true;
}

GstElement* VexaGstBaseGraph::createKeystoneCorrectionElement(Medora::VexaGstKeystoneCorrectionBaseParam* param)
{
    // Only the perspective correction has an element. Null also reports an element or shader that
    // could not be made, and adoptKeystone treats a null element as a failure.
    if (!param || param->getType() != Medora::KEYSTONE_CORRECTION_PERSPECTIVE) {
        return nullptr;
    }
    if (m_videoOutput == VIDEO_OUTPUT_VULKAN) {
        return gst_element_factory_make("vexavulkankeystone", nullptr);
    }
    GstElement* shader = gst_element_factory_make("glshader", nullptr);
    // Both are created before either is tested, so the failure path must be ready to free
    // whichever of the two exists.
    GString* text = GlslRepository::createAutoKeystoneCorrectionShader();
    if (!shader || !text) {
        GstRef<GstElement>::adopt(shader).reset(); // never handed out: freed here
        if (text) {
            GlslRepository::freeShader(text);
        }
        return nullptr;
    }
    g_object_set(shader, "fragment", text->str, nullptr);
    // Setting a string property takes a copy, so the text can be freed straight after it.
    GlslRepository::freeShader(text);
    return shader;
}

bool VexaGstBaseGraph::updateKeystoneCorrection(int, float, float)
{
    return false;
}

bool VexaGstBaseGraph::getKeystoneCorrectionSetting(int, float&, float&)
{
    return false;
}

// --- Background removal ----------------------------------------------------------------------------

bool VexaGstBaseGraph::isSupportNvidiaRtxBackgroundRemovalFunction(const QString& modelPath)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "RTX model path: %s", modelPath.toUtf8().constData());
    // The model-based removal is our person segmentation: available when its element has read
    // the folder's model.
    return Medora::VideoProcessing::RemoveBackground::isModelFolderUsable(modelPath);
}

bool VexaGstBaseGraph::setRtxBackgroundRemovalModelFolder(int sourceId, const QString& folder)
{
    // The folder is stored without being tried; whether its model can be used is tested when
    // enableRemoveBackground is called with the RTX type.
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "RTX model path: %s", folder.toUtf8().constData());
    CAMERA_OR_FAIL(false)
    camera->setRtxBackgroundRemovalModelFolder(folder);
    return true;
}

bool VexaGstBaseGraph::enableRemoveBackground(int sourceId, const Medora::VexaGstBgRemovalBaseParam* param)
{
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "Enable background removal of source ID %d with the following paramters. %s",
             sourceId, Medora::ClassDescriptionHelper::toString(param).toUtf8().constData());
    if (!param) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Input parameter is null.");
        return false;
    }
    if (!param->isValid()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Input parameters are invalid.");
        return false;
    }
    auto* camera = dynamic_cast<VideoCaptureSource*>(findVideoSource(sourceId));
    if (!camera) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Source ID %d is not found.", sourceId);
        return false;
    }
    if (param->getType() == Medora::BG_REMOVAL_TYPE_RTX
        && !Medora::VideoProcessing::RemoveBackground::isModelFolderUsable(camera->getRtxBackgroundRemovalModelFolder())) {
        // Nothing would remove the background: refused rather than reported as working.
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "The background removal model in \"%s\" cannot be used.",
                 camera->getRtxBackgroundRemovalModelFolder().toUtf8().constData());
        return false;
    }
    // Comes before the reconnect, which is given nothing but the camera and so has to find the
    // switch and the parameter there.
    camera->enableRemoveBackground(param);
    if (m_running && getSourceFromGraph(sourceId)) {
        // A branch held up for a while (another stage's first frame, a loaded machine) gets
        // further bounded tries.
        changeStageWithin30s([camera] { return camera->getRemoveBgElement() != nullptr; },
                             [this, camera] {
                                 reconnectRemoveBackground(camera);
                                 waitReconnect();
                             },
                             "Background removal (in)", sourceId);
        if (!camera->getRemoveBgElement()) {
            // The stage could not join the branch: the removal is not on.
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Background removal of source ID %d could not be inserted.", sourceId);
            // Undoes the switch and the stored parameter set above, so getBackgroundRemovalStatus
            // and getBackgroundRemovalSettings do not report a removal that is not in the branch.
            camera->disableRemoveBackground();
            camera->removeRemoveBgParam();
            return false;
        }
        // If the stage was already in the branch, no try was made above, and this line alone
        // brings the new parameter to it.
        camera->updateRemoveBgParam();
    }
    return true;
}

bool VexaGstBaseGraph::disableRemoveBackground(int sourceId)
{
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "Disable background removal of source ID %d.", sourceId);
    auto* camera = dynamic_cast<VideoCaptureSource*>(findVideoSource(sourceId));
    if (!camera) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Source ID %d is not found.", sourceId);
        return false;
    }
    camera->disableRemoveBackground();
    // With the graph stopped, or without a stage in the branch, clearing the switch and the
    // parameter is all there is to do.
    if (m_running && getSourceFromGraph(sourceId) && camera->getRemoveBgElement()) {
        changeStageWithin30s([camera] { return camera->getRemoveBgElement() == nullptr; },
                             [this, camera] {
                                 reconnectRemoveBackground(camera);
                                 waitReconnect();
                             },
                             "Background removal (out)", sourceId);
        if (camera->getRemoveBgElement()) {
            // Still in the branch: the removal is still on, and says so.
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Background removal of source ID %d could not be taken out.", sourceId);
            // Possible only because the stored parameter has not been dropped yet;
            // removeRemoveBgParam must therefore stay behind the branch change.
            camera->enableRemoveBackground(camera->getRemoveBgParam());
            return false;
        }
    }
    camera->removeRemoveBgParam();
    return true;
}

bool VexaGstBaseGraph::getBackgroundRemovalStatus(int sourceId, bool& enabled, Medora::BG_REMOVAL_TYPE& type)
{
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "Get status of background removal of source ID %d.", sourceId);
    CAMERA_OR_FAIL(false)
    enabled = camera->isEnableRemoveBackground();
    type = static_cast<Medora::BG_REMOVAL_TYPE>(camera->getRemoveBackgroundType());
    return true;
}

bool VexaGstBaseGraph::getBackgroundRemovalSettings(int sourceId, Medora::VexaGstBgRemovalBaseParam** param)
{
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "Get settings of background removal of source ID %d.", sourceId);
    auto* camera = dynamic_cast<VideoCaptureSource*>(findVideoSource(sourceId));
    if (!camera) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Source ID %d is not found.", sourceId);
        return false;
    }
    // There are settings to return only between a successful enable and a successful disable, as
    // both the failed enable and the disable drop them.
    const Medora::VexaGstBgRemovalBaseParam* stored = camera->getRemoveBgParam();
    if (!stored) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "No background removal settings");
        return false;
    }
    if (!param) {
        return false;
    }
    if (stored->getType() == Medora::BG_REMOVAL_TYPE_CHROMA_KEY) {
        // Copied as its concrete type, so the fields beyond the base type are kept; the caller
        // owns the result. For a type not handled here, *param is left unwritten.
        auto* copy = new Medora::VexaGstBgRemovalChromaKeyParam;
        *copy = *static_cast<const Medora::VexaGstBgRemovalChromaKeyParam*>(stored);
        *param = copy;
        return true;
    }
    if (stored->getType() == Medora::BG_REMOVAL_TYPE_RTX) {
        auto* copy = new Medora::VexaGstBgRemovalRtxParam;
        *copy = *static_cast<const Medora::VexaGstBgRemovalRtxParam*>(stored);
        *param = copy;
        return true;
    }
    VEXA_LOG(kTag, LOG_LEVEL_ERROR, "The stored parameter is unknown.");
    return false;
}

bool VexaGstBaseGraph::needRtxBackgroundRemoval(int sourceId)
{
    auto* camera = dynamic_cast<VideoCaptureSource*>(findVideoSource(sourceId));
    // The type counts only while removal is switched on; an unknown source or one that is not a
    // camera gives false.
    return camera && camera->isEnableRemoveBackground() && camera->getRemoveBackgroundType() == Medora::BG_REMOVAL_TYPE_RTX;
}

bool VexaGstBaseGraph::enableYuvFullToLimited(int sourceId, bool enable)
{
    auto* camera = dynamic_cast<VideoCaptureSource*>(findVideoSource(sourceId));
    // False stands both for a camera that was not found and for one that did not make the change;
    // neither is logged here.
    return camera && camera->doYuvFullToLimited(enable);
}

bool VexaGstBaseGraph::isYuvFullToLimitedEnabled(int sourceId, bool& enabled)
{
    auto* camera = dynamic_cast<VideoCaptureSource*>(findVideoSource(sourceId));
    if (!camera) {
        return false;
    }
    // Written only when the camera was found, so the caller must check the result before using
    // enabled.
    enabled = camera->isYuvFullToLimitedEnabled();
    return true;
}
