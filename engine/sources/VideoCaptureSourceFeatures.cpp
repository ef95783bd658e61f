// Picture features of a camera source: the face landmark element's results turned into
// takeFaceLandMarkDetection, the face effect element driven through its properties (beauty
// filter, sticker and avatar entries), background removal, the transformation stage and body
// detection on a worker thread.
//
//   body detect element "src" pad --probe (one sample per interval)--> pending sample
//   worker: pending sample -> [download] -> packed 24-bit frame -> detector -> takeBodyDetection
#include <QDateTime>
#include <QDeadlineTimer>
#include <QMutex>
#include <QWaitCondition>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <memory>
#include <gst/base/gstbasetransform.h>
#include <gst/video/video.h>

#include "ElementDescriptor.h"
#include "GraphHelper.h"
#include "GstRef.h"
#include "VexaGstLog.h"
#include "VexaThread.h"
#include "VideoCaptureSource.h"
#include "VideoCaptureSourceFeatures.h"
#include "vexahumandetect.h"

namespace {
const char* kTag = "VideoCaptureSource";
// One face record of the face landmark element.
constexpr int kFaceRecordSize = 576;
// A frame never carries more faces than this; a larger count is cut.
constexpr int kMaxFaces = 32;
// How long one frame conversion of body detection may take.
constexpr GstClockTime kConversionTimeout = 2 * GST_SECOND;

// A null element counts as having no such property, so callers can pass element members that may
// not be set and need no check of their own.
bool hasProperty(GstElement* element, const char* name)
{
    return element && g_object_class_find_property(G_OBJECT_GET_CLASS(element), name);
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Looks at the format of the first caps structure. Null caps, empty caps and a format that is not
// a single string give false, so "not YUY2" also covers "nothing negotiated yet".
bool carriesYuy2(const GstCaps* caps)
{
    const gchar* format = caps && !gst_caps_is_empty(caps)
                              ? gst_structure_get_string(gst_caps_get_structure(caps, 0), "format")
                              : nullptr;
    return format && g_str_equal(format, "YUY2");
}

// What the caps events passing the upload's output said last: a waiting thread sleeps on
// `changed` until RGBA went by. Shared with the probe, which may still run on the streaming
// thread while it is removed; the probe only takes the mutex to note the format and wake.
struct UploadCapsWatch {
    QMutex mutex;
    QWaitCondition changed;
    // Written by the probe and read by the waiting thread, both under `mutex`. It starts false, so
    // a wait ends early on a caps event seen after the probe was installed and not on an
    // assumption.
    bool rgba = false;
};

// Notes the format of passing caps events and wakes the thread in waitForRgbaUpload. It returns OK
// on both paths, so events travel on unchanged.
GstPadProbeReturn uploadCapsProbe(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) != GST_EVENT_CAPS) {
        return GST_PAD_PROBE_OK;
    }
    GstCaps* caps = nullptr;
    // The parsed caps still belong to the event, which is why they are not unreferenced here.
    gst_event_parse_caps(event, &caps);
    UploadCapsWatch& watch = **static_cast<std::shared_ptr<UploadCapsWatch>*>(data);
    QMutexLocker locker(&watch.mutex);
    // The upload's filter lets through RGBA or YUY2 and nothing else, so whatever is not YUY2 is
    // taken as RGBA.
    watch.rgba = !carriesYuy2(caps);
    watch.changed.wakeAll();
    return GST_PAD_PROBE_OK;
}

// Runs when the probe is destroyed and drops the probe's share of the watch. The waiting function
// holds a share of its own, so neither side can free the mutex under the other.
void deleteUploadCapsWatch(gpointer data)
{
    delete static_cast<std::shared_ptr<UploadCapsWatch>*>(data);
}
} // namespace

// --- Face detection ------------------------------------------------------------------------------

void VideoCaptureSource::enableFaceDetetection(bool enable)
{
    m_features->faceDetectionEnabled = enable;
    updateFaceLandmarkDetection();
    updateUploadFormat();
}

bool VideoCaptureSource::isEnableFaceDetection() const
{
    return m_features->faceDetectionEnabled;
}

// Detection serves two users, the reports and the sticker effects, and is switched off when
// neither wants it. Switching one off therefore leaves it running for the other.
void VideoCaptureSource::updateFaceLandmarkDetection()
{
    if (!m_faceLandmarkElement) {
        return;
    }
    if (!m_features->faceDetectionEnabled && !m_features->faceEffectEnabled) {
        g_object_set(m_faceLandmarkElement, "enable-face-landmark-detection", FALSE, nullptr);
        return;
    }
    // The orientation goes in before the switch, so that the first detection already works with
    // the current flip.
    g_object_set(m_faceLandmarkElement, "flip-mode", getFlipModeValue(getOverlayParam()), nullptr);
    g_object_set(m_faceLandmarkElement, "enable-face-landmark-detection", TRUE, nullptr);
}

// Can be repeated: a handler id of 0 means "not connected", so a second connect adds no second
// handler and a second disconnect does nothing. False is returned when there is no landmark
// element.
bool VideoCaptureSource::connectFaceDetectionSignal(bool connect)
{
    if (!m_faceLandmarkElement) {
        return false;
    }
    VideoCaptureSourceFeatures& f = *m_features;
    if (connect && f.faceSignalHandler == 0) {
        f.faceSignalHandler =
            g_signal_connect(m_faceLandmarkElement, "face-landmark-info", G_CALLBACK(faceLandmarkCb), this);
    } else if (!connect && f.faceSignalHandler != 0) {
        g_signal_handler_disconnect(m_faceLandmarkElement, f.faceSignalHandler);
        f.faceSignalHandler = 0;
    }
    return true;
}

// Takes one result of the landmark element, passes it to the face effect element if effects are
// on, then unpacks it into face objects for takeFaceLandMarkDetection. The records are read
// through the element's pointer during the call, and the list that is sent out holds copies.
void VideoCaptureSource::faceLandmarkCb(GstElement*, int count, void* records, void* data)
{
    auto* self = static_cast<VideoCaptureSource*>(data);
    VideoCaptureSourceFeatures& f = *self->m_features;
    // The element's count and pointer are checked before they are read.
    if (count < 0 || (count > 0 && !records)) {
        return;
    }
    count = std::min(count, kMaxFaces);
    GstElement* effect = self->m_beautyFaceElement;
    if (effect && f.faceEffectEnabled && hasProperty(effect, "face-landmark-info")) {
        // The structure carries the raw record pointer and not a copy of the records, together
        // with the count after the cut. The structure itself belongs to this function and is freed
        // once the property is set.
        GstStructure* info =
            gst_structure_new("facelandmark", "number", G_TYPE_INT, count, "info", G_TYPE_POINTER, records, nullptr);
        g_object_set(effect, "face-landmark-info", info, nullptr);
        gst_structure_free(info);
    }
    // Stays empty when reports are off or no face was found. The signal below is sent in those
    // cases as well, so a receiver also learns that the faces have gone.
    QList<VexaGstFaceLandmark> faces;
    if (f.faceDetectionEnabled) {
        QMutexLocker locker(&f.faceMutex);
        const auto* bytes = static_cast<const unsigned char*>(records);
        for (int i = 0; i < count; ++i) {
            // Records lie one after another without gaps: face 0 starts at byte 0, face 2 at byte
            // 1152 (2 * 576).
            const unsigned char* record = bytes + static_cast<size_t>(i) * kFaceRecordSize;
            VexaGstFaceLandmark face;
            face.face = QRect();
            gint32 point[2];
            for (int p = 0; p < VexaGstFaceLandmark::kPointCount; ++p) {
                // A point is two 32-bit integers, x then y, so point 3 occupies bytes 24 to 31 of
                // the record. Copying with memcpy avoids any demand on the alignment of the
                // element's memory.
                std::memcpy(point, record + p * 8, sizeof point);
                face.points[p] = QPoint(point[0], point[1]);
            }
            gint32 box[4];
            // The box takes the last 16 bytes of the 576-byte record: left, top, width and height
            // as 32-bit integers.
            std::memcpy(box, record + 560, sizeof box);
            // A QRect made of two points includes its bottom right corner, hence the -1. A box of
            // 100, 50, 200, 80 gives the corners (100, 50) and (299, 129), and the rectangle's
            // width() is 200 again.
            face.face = QRect(QPoint(box[0], box[1]), QPoint(box[0] + box[2] - 1, box[1] + box[3] - 1));
            faces.append(face);
        }
    }
    // The lock's scope has ended by now, so a directly connected slot does not run with faceMutex
    // held.
    Q_EMIT self->takeFaceLandMarkDetection(self->getId(), faces);
}

void VideoCaptureSource::setFaceDetectionPerformance(int performance)
{
    // Kept even without an element, so that the getter answers with the last value asked for. The
    // detection interval below follows the same pattern.
    m_features->faceDetectPerformance = performance;
    if (m_faceLandmarkElement) {
        g_object_set(m_faceLandmarkElement, "face-detect-performance", performance, nullptr);
    }
}

int VideoCaptureSource::getFaceDetectionPerformance() const
{
    return m_features->faceDetectPerformance;
}

void VideoCaptureSource::setFaceDetectionInterval(int interval)
{
    m_features->faceDetectInterval = interval;
    if (m_faceLandmarkElement) {
        g_object_set(m_faceLandmarkElement, "face-detect-interval", interval, nullptr);
    }
}

int VideoCaptureSource::getFaceDetectionInterval() const
{
    return m_features->faceDetectInterval;
}

// Takes the orientation from the given overlay and does not store it. The next
// updateFaceLandmarkDetection() with detection wanted sets the mode again from getOverlayParam().
void VideoCaptureSource::setFaceDetectionFlipMode(const VexaGstOverlayParam& param)
{
    if (m_faceLandmarkElement) {
        g_object_set(m_faceLandmarkElement, "flip-mode", getFlipModeValue(param), nullptr);
    }
}

// The folder is remembered for three uses: the landmark element here, the same element again in
// updateFaceEffectParam(), and the start of body detection, which refuses to run without it. An
// empty folder is stored but not sent, so the element keeps the one it has.
void VideoCaptureSource::setResourceFolder(const QString& folder)
{
    m_features->resourceFolder = folder;
    if (!folder.isEmpty() && m_faceLandmarkElement) {
        g_object_set(m_faceLandmarkElement, "res-folder", folder.toUtf8().constData(), nullptr);
    }
}

QString VideoCaptureSource::getResourceFolder() const
{
    return m_features->resourceFolder;
}

// --- Beauty face ---------------------------------------------------------------------------------

void VideoCaptureSource::enableBeautyFaceFeature(bool enable)
{
    // This flag is the gate of needBeautyface(): while it is off, none of the beauty, sticker,
    // detection or avatar switches makes that method ask for the face effect element.
    m_features->beautyFaceFeature = enable;
    updateUploadFormat();
}

bool VideoCaptureSource::isEnableBeautyFaceFeature() const
{
    return m_features->beautyFaceFeature;
}

// Stickers are drawn by the same element as the beauty filter, so both features share one flag.
bool VideoCaptureSource::isEnableFaceEffectFeature() const
{
    return m_features->beautyFaceFeature;
}

// Records the wish without touching the element; updateBeautyFaceParam() or setBeautyFaceParam()
// sends it there. A null parameter drops the stored one.
void VideoCaptureSource::enableBeautyFace(bool enable, const VexaGstBeautyFaceParam* param)
{
    m_features->beautyFaceEnabled = enable;
    // The new copy is made before reset() frees the old one, so the stored parameter itself may be
    // passed in.
    m_features->beautyParam.reset(param ? new VexaGstBeautyFaceParam(*param) : nullptr);
    updateUploadFormat();
}

bool VideoCaptureSource::isEnableBeautyFace() const
{
    return m_features->beautyFaceEnabled;
}

// Sends the on/off switch, and the filter strengths if a parameter is given. With null the switch
// is still sent, and both the stored strengths and the element's own stay as they are. Without an
// element nothing is stored either.
bool VideoCaptureSource::setBeautyFaceParam(const VexaGstBeautyFaceParam* param)
{
    if (!m_beautyFaceElement) {
        return false;
    }
    VideoCaptureSourceFeatures& f = *m_features;
    // updateBeautyFaceParam() passes the stored object itself, and then there is nothing to copy.
    if (param && param != f.beautyParam.get()) {
        if (f.beautyParam) {
            *f.beautyParam = *param;
        } else {
            f.beautyParam = std::make_unique<VexaGstBeautyFaceParam>(*param);
        }
    }
    g_object_set(m_beautyFaceElement, "enable-beauty-face", f.beautyFaceEnabled ? TRUE : FALSE, nullptr);
    if (param) {
        g_object_set(m_beautyFaceElement, "soften-skin", param->softenSkin, "skin-alpha", param->skinAlpha, nullptr);
    }
    return true;
}

// Sends the stored settings to the element again, for instance after it has been created. It
// returns false if no parameter is stored or there is no element.
bool VideoCaptureSource::updateBeautyFaceParam()
{
    if (!m_features->beautyParam) {
        return false;
    }
    return setBeautyFaceParam(m_features->beautyParam.get());
}

// True when the feature is allowed and at least one user of the element is switched on.
// updateUploadFormat() relies on it to get RGBA flowing before the element is linked in.
bool VideoCaptureSource::needBeautyface() const
{
    const VideoCaptureSourceFeatures& f = *m_features;
    return f.beautyFaceFeature && (f.beautyFaceEnabled || f.faceEffectEnabled || f.faceDetectionEnabled
                                   || f.avatarEnabled);
}

// --- Sticker effects -----------------------------------------------------------------------------

void VideoCaptureSource::enableFaceEffect(bool enable)
{
    m_features->faceEffectEnabled = enable;
    updateFaceLandmarkDetection();
    updateUploadFormat();
}

bool VideoCaptureSource::isEnableFaceEffect() const
{
    return m_features->faceEffectEnabled;
}

namespace {
// Returns the list's own entry, which stays owned by the list, or null for an unknown id.
StickerEffectParam* findEntry(const QVector<StickerEffectParam*>& entries, int id)
{
    for (StickerEffectParam* entry : entries) {
        if (entry->getId() == id) {
            return entry;
        }
    }
    return nullptr;
}

// One more than the largest id in use, counting from 1: an empty list gives 2, and the ids 2 and 5
// give 6. Stickers and avatars share the list, so their ids do not clash. The id of a deleted last
// entry is given out again.
int nextEntryId(const QVector<StickerEffectParam*>& entries)
{
    int largest = 1;
    for (const StickerEffectParam* entry : entries) {
        largest = std::max(largest, entry->getId());
    }
    return largest + 1;
}
} // namespace

// Registers the file under a new id and does no more. The file is not opened here, so a bad one
// shows up when the effect is applied.
int VideoCaptureSource::createFaceEffect(const QString& file)
{
    const int id = nextEntryId(m_features->stickers);
    m_features->stickers.append(new StickerEffectParam(id, file));
    return id;
}

// Marks the entry as enabled and, if the element exists, applies it. True means the mark was set:
// with no element or with effects off, the entry waits until updateFaceEffectParam() goes through
// the enabled ones. An unknown or already enabled entry gives false, so an effect is not added
// twice.
bool VideoCaptureSource::addFaceEffect(int id)
{
    StickerEffectParam* entry = findEntry(m_features->stickers, id);
    if (!entry || entry->isEnabled()) {
        return false;
    }
    entry->enableEffect(true);
    if (m_beautyFaceElement) {
        setFaceEffectParam(true, entry);
    }
    return true;
}

bool VideoCaptureSource::removeFaceEffect(int id)
{
    StickerEffectParam* entry = findEntry(m_features->stickers, id);
    if (!entry || !entry->isEnabled()) {
        return false;
    }
    entry->enableEffect(false);
    if (m_beautyFaceElement) {
        setFaceEffectParam(false, entry);
    }
    return true;
}

// An enabled entry is refused and has to go through removeFaceEffect() first. Otherwise the
// element could go on drawing an effect whose type and id are no longer recorded for cancelling
// it.
bool VideoCaptureSource::deleteFaceEffect(int id)
{
    StickerEffectParam* entry = findEntry(m_features->stickers, id);
    if (!entry || entry->isEnabled()) {
        return false;
    }
    m_features->stickers.removeOne(entry);
    delete entry;
    return true;
}

// The common way to the element for stickers and avatars, open while either of the two is switched
// on. True says that the request was passed on, not that the config file could be read.
bool VideoCaptureSource::setFaceEffectParam(bool apply, StickerEffectParam* effect)
{
    const VideoCaptureSourceFeatures& f = *m_features;
    if (!effect || !(f.faceEffectEnabled || f.avatarEnabled) || !m_beautyFaceElement) {
        return false;
    }
    if (apply) {
        applyEffectCfgFile(effect->getType(), effect->getId(), effect->getFile());
    } else {
        cancelEffectCfgFile(effect->getType(), effect->getId());
    }
    return true;
}

// Parses the config file for this id and hands the resulting structures to the element. A file
// that gives no structure is logged and leaves the element untouched.
bool VideoCaptureSource::applyEffectCfgFile(int type, int id, const QString& file)
{
    if (!m_beautyFaceElement) {
        return false;
    }
    StickerEffectCfgParser parser;
    const QList<GstStructure*>& structures = parser.getParsedGstStructure(id, file);
    if (structures.isEmpty()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create effect config");
        return false;
    }
    const char* property = type == StickerEffectParam::EFFECT_TYPE_3D ? "effect-3d-cfg" : "effect-cfg";
    // One file may describe several parts. They go over one at a time, in the parser's order,
    // through the same property.
    for (GstStructure* structure : structures) {
        g_object_set(m_beautyFaceElement, property, structure, nullptr);
    }
    return true;
}

// The type has to be the one the effect was applied with, because 2D and 3D effects are removed
// through different properties. The id is enough to name the effect.
void VideoCaptureSource::cancelEffectCfgFile(int type, int id)
{
    if (!m_beautyFaceElement) {
        return;
    }
    g_object_set(m_beautyFaceElement, type == StickerEffectParam::EFFECT_TYPE_3D ? "remove-effect-3d" : "remove-effect",
                 id, nullptr);
}

// Brings the element in line with the stored entries, in either direction. With stickers or
// avatars on, the enabled entries are applied; with both off, they are cancelled in the element
// but keep their enabled mark, so switching on again and calling this restores the same set.
void VideoCaptureSource::updateFaceEffectParam()
{
    if (!m_beautyFaceElement) {
        return;
    }
    VideoCaptureSourceFeatures& f = *m_features;
    if (f.faceEffectEnabled || f.avatarEnabled) {
        updateFaceLandmarkDetection();
        // The landmark element may have been created after setResourceFolder() was called, so the
        // folder is sent again before the effects are.
        if (!f.resourceFolder.isEmpty() && m_faceLandmarkElement) {
            g_object_set(m_faceLandmarkElement, "res-folder", f.resourceFolder.toUtf8().constData(), nullptr);
        }
        for (StickerEffectParam* entry : qAsConst(f.stickers)) {
            if (entry->isEnabled()) {
                setFaceEffectParam(true, entry);
            }
        }
        return;
    }
    for (StickerEffectParam* entry : qAsConst(f.stickers)) {
        if (entry->isEnabled()) {
            cancelEffectCfgFile(entry->getType(), entry->getId());
        }
    }
}

// --- Avatar effects -------------------------------------------------------------------------------

bool VideoCaptureSource::enableAvatarEffect(bool enable)
{
    m_features->avatarEnabled = enable;
    if (!enable && m_beautyFaceElement) {
        g_object_set(m_beautyFaceElement, "use-custom-background-color", FALSE, nullptr);
    }
    updateUploadFormat();
    return true;
}

bool VideoCaptureSource::isEnableAvatarEffect() const
{
    return m_features->avatarEnabled;
}

// An avatar is stored in two places under one id: an entry in the sticker list, which the apply
// and cancel path uses, and a parameter copy in `avatars` with the background colour. Nothing is
// sent to the element yet.
int VideoCaptureSource::createAvatarEffect(const VexaGstAvatarParam& param)
{
    VideoCaptureSourceFeatures& f = *m_features;
    const int id = nextEntryId(f.stickers);
    f.stickers.append(new StickerEffectParam(id, param.path));
    auto* copy = new VexaGstAvatarParam(param.path);
    copy->useColor = param.useColor;
    // Without a custom background the caller's colour is not taken over, and the copy keeps the
    // one its constructor gave it.
    if (param.useColor) {
        copy->color = param.color;
    }
    // Ids can be given out again, and deleteFaceEffect() removes just the list entry, so an older
    // parameter may still sit under this id. take() gives null when there is none, and deleting
    // null does nothing.
    delete f.avatars.take(id);
    f.avatars.insert(id, copy);
    return id;
}

// Makes the avatar active and sends its background. The result tells whether the id is in the
// entry list, not whether the element has taken it.
bool VideoCaptureSource::setAvatarEffect(int id)
{
    VideoCaptureSourceFeatures& f = *m_features;
    bool result = false;
    if (StickerEffectParam* entry = findEntry(f.stickers, id)) {
        // An entry that is already enabled is not applied again, but the background below is still
        // sent. That is how a changed colour reaches the element through
        // updateAvatarEffectParam().
        if (!entry->isEnabled()) {
            entry->enableEffect(true);
            if (m_beautyFaceElement) {
                setFaceEffectParam(true, entry);
            }
        }
        f.activeAvatar = id;
        result = true;
    }
    const VexaGstAvatarParam* avatar = f.avatars.value(id, nullptr);
    if (avatar && m_beautyFaceElement) {
        g_object_set(m_beautyFaceElement, "use-custom-background-color", avatar->useColor ? TRUE : FALSE, nullptr);
        // The colour channels are sent as fractions from 0 to 1, so a channel value of 51 out of
        // 255 arrives as 0.2.
        g_object_set(m_beautyFaceElement, "effect-3d-backgroundcolor-alpha", static_cast<float>(avatar->color.alphaF()),
                     "effect-3d-backgroundcolor-blue", static_cast<float>(avatar->color.blueF()),
                     "effect-3d-backgroundcolor-green", static_cast<float>(avatar->color.greenF()),
                     "effect-3d-backgroundcolor-red", static_cast<float>(avatar->color.redF()), nullptr);
    }
    return result;
}

// Switches off the avatar set last. With no active one the id is -1, which matches no entry
// because generated ids start at 2, and the call returns false.
bool VideoCaptureSource::clearAvatarEffect()
{
    VideoCaptureSourceFeatures& f = *m_features;
    StickerEffectParam* entry = findEntry(f.stickers, f.activeAvatar);
    if (!entry || !entry->isEnabled()) {
        return false;
    }
    entry->enableEffect(false);
    if (m_beautyFaceElement) {
        setFaceEffectParam(false, entry);
    }
    f.activeAvatar = -1;
    return true;
}

// Overwrites the stored parameter and, while avatars are on, runs setAvatarEffect(), which also
// makes this id the active one. False means that no parameter is stored under the id.
bool VideoCaptureSource::updateAvatarEffectParam(int id, const VexaGstAvatarParam& param)
{
    VideoCaptureSourceFeatures& f = *m_features;
    VexaGstAvatarParam* stored = f.avatars.value(id, nullptr);
    if (stored) {
        stored->path = param.path;
        stored->useColor = param.useColor;
        stored->color = param.color;
    }
    if (f.avatarEnabled) {
        setAvatarEffect(id);
    }
    return stored != nullptr;
}

// For an unknown id the caller's parameter is left untouched.
bool VideoCaptureSource::getAvatarEffectParam(int id, VexaGstAvatarParam& param)
{
    const VexaGstAvatarParam* stored = m_features->avatars.value(id, nullptr);
    if (!stored) {
        return false;
    }
    param.path = stored->path;
    param.useColor = stored->useColor;
    param.color = stored->color;
    return true;
}

bool VideoCaptureSource::getAvatarEffectStatus(bool& enabled, int& id)
{
    enabled = m_features->avatarEnabled;
    id = m_features->activeAvatar;
    return true;
}

// Like deleteFaceEffect() it refuses an enabled entry, so clearAvatarEffect() comes first. The
// list entry and the parameter copy go together.
bool VideoCaptureSource::deleteAvatarEffect(int id)
{
    VideoCaptureSourceFeatures& f = *m_features;
    StickerEffectParam* entry = findEntry(f.stickers, id);
    if (!entry || entry->isEnabled()) {
        return false;
    }
    f.stickers.removeOne(entry);
    delete entry;
    delete f.avatars.take(id);
    return true;
}

// The property is looked up first because not each build of the element needs to have it. False
// means it cannot be set here, which also covers a missing element.
bool VideoCaptureSource::enableNvidiaArFunction(bool enable)
{
    if (!hasProperty(m_beautyFaceElement, "enable-nvar-face-landmark-detection")) {
        return false;
    }
    g_object_set(m_beautyFaceElement, "enable-nvar-face-landmark-detection", enable ? TRUE : FALSE, nullptr);
    return true;
}

bool VideoCaptureSource::getNvidiaArFunctionStatus(bool& enabled)
{
    // Set before the check, so the caller has a defined value even when the call returns false.
    enabled = false;
    if (!hasProperty(m_beautyFaceElement, "enable-nvar-face-landmark-detection")) {
        return false;
    }
    // g_object_get writes a whole gboolean, which is an int. A C++ bool passed here would be
    // overrun.
    gboolean value = FALSE;
    g_object_get(m_beautyFaceElement, "enable-nvar-face-landmark-detection", &value, nullptr);
    enabled = value;
    return true;
}

bool VideoCaptureSource::isSupportNvidiaArFunction()
{
    if (!hasProperty(m_beautyFaceElement, "support-nv-ar")) {
        return false;
    }
    gboolean value = FALSE;
    g_object_get(m_beautyFaceElement, "support-nv-ar", &value, nullptr);
    return value;
}

// --- Background removal --------------------------------------------------------------------------

bool VideoCaptureSource::enableRemoveBackground(const Medora::VexaGstBgRemovalBaseParam* param)
{
    if (!param) {
        return false;
    }
    Medora::VexaGstBgRemovalBaseParam* copy = nullptr;
    if (param->getType() == Medora::BG_REMOVAL_TYPE_CHROMA_KEY) {
        auto* chroma = new Medora::VexaGstBgRemovalChromaKeyParam;
        *chroma = *static_cast<const Medora::VexaGstBgRemovalChromaKeyParam*>(param);
        copy = chroma;
    } else if (param->getType() == Medora::BG_REMOVAL_TYPE_RTX) {
        auto* rtx = new Medora::VexaGstBgRemovalRtxParam;
        *rtx = *static_cast<const Medora::VexaGstBgRemovalRtxParam*>(param);
        copy = rtx;
    } else {
        return false;
    }
    VideoCaptureSourceFeatures& f = *m_features;
    // The old parameter is freed after the copy has been made, so the pointer from
    // getRemoveBgParam() may be passed back in.
    delete f.removalParam;
    f.removalParam = copy;
    f.removalEnabled = true;
    // Must come after removalEnabled is set and before a stage is linked in: with no stage yet,
    // this is the call that makes the upload give RGBA, and it may wait for that.
    updateUploadFormat();
    if (f.removal) {
        const bool applied = f.removal->updateParam(copy);
        // New values can change whether the key can be drawn in the transformation pass, and that
        // in turn decides whether the removal stage accepts YUY2. Hence the key is placed first
        // and the upload format worked out again after it.
        placeChromaKey();
        updateUploadFormat();
        return applied;
    }
    return true;
}

// Sends the stored parameter to a stage created after enableRemoveBackground(). createRemoveBg()
// uses nothing but the parameter's type, so the values arrive through this call.
bool VideoCaptureSource::updateRemoveBgParam()
{
    VideoCaptureSourceFeatures& f = *m_features;
    if (!f.removal || !f.removalParam) {
        return false;
    }
    const bool applied = f.removal->updateParam(f.removalParam);
    placeChromaKey();
    updateUploadFormat();
    return applied;
}

void VideoCaptureSource::disableRemoveBackground()
{
    // Clears the wish alone. The stage object lives until destroyRemoveBg() and the parameter
    // until removeRemoveBgParam(), so removal can be taken up again with the same settings.
    m_features->removalEnabled = false;
    updateUploadFormat(); // the stage leaves the branch with RGBA flowing (see there)
}

void VideoCaptureSource::removeRemoveBgParam()
{
    delete m_features->removalParam;
    m_features->removalParam = nullptr;
}

// The object stays owned by the source. The pointer becomes invalid with the next successful
// enableRemoveBackground() or with removeRemoveBgParam().
const Medora::VexaGstBgRemovalBaseParam* VideoCaptureSource::getRemoveBgParam() const
{
    return m_features->removalParam;
}

bool VideoCaptureSource::isEnableRemoveBackground() const
{
    return m_features->removalEnabled;
}

// -1 stands for "no parameter stored"; the type is reported whether or not removal is switched on.
int VideoCaptureSource::getRemoveBackgroundType() const
{
    return m_features->removalParam ? static_cast<int>(m_features->removalParam->getType()) : -1;
}

// Creates the stage for the given output. enableRemoveBackground() has to come first, because the
// stored parameter decides the kind of stage, and an existing stage has to be destroyed before a
// new one is made.
bool VideoCaptureSource::createRemoveBg(VIDEO_OUTPUT output)
{
    VideoCaptureSourceFeatures& f = *m_features;
    if (f.removal) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "remove background is already created");
        return false;
    }
    if (!f.removalParam) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "background removal param is null");
        return false;
    }
    auto stage = std::make_unique<Medora::VideoProcessing::RemoveBackground>();
    if (!stage->createRemoveBackground(output, f.removalParam->getType())) {
        return false;
    }
    // The stage is stored after its creation succeeded, so a failed attempt leaves no half-made
    // stage behind and can be repeated.
    f.removal = std::move(stage);
    updateTransformationInput(); // its pictures may be transparent from the first one on
    return true;
}

GstElement* VideoCaptureSource::getRemoveBgElement() const
{
    return m_features->removal ? m_features->removal->peekElement() : nullptr;
}

void VideoCaptureSource::destroyRemoveBg()
{
    // The stage goes first: placeChromaKey() then finds no stage and clears the key in the
    // transformation, and the upload format is chosen without it.
    m_features->removal.reset();
    placeChromaKey();
    updateUploadFormat();
}

void VideoCaptureSource::setBeautyfaceElement(GstElement* element)
{
    // The base class stores the element before the rest runs, because placeChromaKey() and
    // updateUploadFormat() ask getBeautyfaceElement() for the new state.
    Source::setBeautyfaceElement(element);
    placeChromaKey();
    updateUploadFormat();
}

// The chroma key costs a whole pass over the frame of its own; the transformation pass draws
// the frame anyway and keys it on the way when told (its "chroma-key"). The stage stays in the
// branch, passing frames through, so that it takes the key back at once when something comes
// between (a face effect element must see the keyed picture) or the transformation goes. The
// transformation takes the key before the stage lets it go and gives it up after the stage has
// it again, so no frame passes unkeyed.
void VideoCaptureSource::placeChromaKey()
{
    VideoCaptureSourceFeatures& f = *m_features;
    // This structure is owned here and freed at the end. It is null without a stage, and then the
    // key is taken out of the transformation.
    GstStructure* uniforms = f.removal ? f.removal->appliedChromaKeyUniforms() : nullptr;
    // Just the OpenGL stage is considered, and its element has to offer the property. Elsewhere
    // the removal stage draws the key itself.
    const bool keyable = f.transformation && f.transformationOutput == VIDEO_OUTPUT_OPENGL
                         && g_object_class_find_property(G_OBJECT_GET_CLASS(f.transformation), "chroma-key");
    if (uniforms && keyable && !getBeautyfaceElement()) {
        g_object_set(f.transformation, "chroma-key", uniforms, nullptr);
        f.removal->setKeyAppliedDownstream(true);
    } else {
        if (f.removal) {
            f.removal->setKeyAppliedDownstream(false);
        }
        if (keyable) {
            g_object_set(f.transformation, "chroma-key", nullptr, nullptr);
        }
    }
    if (uniforms) {
        gst_structure_free(uniforms);
    }
    // Whether the picture may be transparent depends on the stages in front, so it is worked out
    // again each time they are rearranged.
    updateTransformationInput();
}

// Tells the transformation whether its input can be taken as opaque. One possible source of
// transparency is enough for FALSE: a removal stage, a face effect element, or a camera format
// with alpha. A YUY2 camera with neither stage gives TRUE, and creating a removal stage turns it
// to FALSE.
void VideoCaptureSource::updateTransformationInput()
{
    VideoCaptureSourceFeatures& f = *m_features;
    if (!hasProperty(f.transformation, "opaque-input")) {
        return;
    }
    const VIDEO_FORMAT format = getSourceInfo().getVideoFormat();
    const bool alphaFormat = format == VIDEO_FORMAT_RGBA || format == VIDEO_FORMAT_BGRA;
    const bool opaque = !f.removal && !getBeautyfaceElement() && !alphaFormat;
    g_object_set(f.transformation, "opaque-input", opaque ? TRUE : FALSE, nullptr);
}

// The upload's colour conversion (glcolorconvert, then the upload's format filter) converts a
// camera's YUY2 picture to RGBA in a full pass of its own. A transformation stage that draws
// (a warp, a key, a region) makes another full pass, and converts the picture there when it
// gets YUY2: the upload's filter then lets YUY2 through as well, and the conversion in front
// passes the picture on untouched while the stage asks for YUY2. Body detection reads RGBA
// at the upload's output, so while it is on the filter asks for RGBA only, and so do the stages
// that come between the upload and the transformation stage (background removal, the face
// effect element): while one is there or asked for, except a chroma-key stage that hands any
// picture on untouched while the key is applied in the transformation pass. A stage is linked in
// behind the upload with the picture the upload gave last, so before it comes the upload has to
// give RGBA again: asked for one, this waits (a frame, at most a second) until the upload's
// output is RGBA. So too before the chroma-key stage goes: the upload is then linked to the
// transformation stage, which takes YUY2 no longer once the key has gone with the stage.
void VideoCaptureSource::updateUploadFormat()
{
    VideoCaptureSourceFeatures& f = *m_features;
    GstElement* upload = getUpload();
    if (!upload || !GST_IS_BIN(upload) || !f.transformation || f.transformationOutput != VIDEO_OUTPUT_OPENGL) {
        return;
    }
    // Follows the upload bin from its outer "src" pad to the inner pad behind it and on to the
    // element owning that pad. This has to be the format filter; if the bin ends in something
    // else, the format is left alone.
    const auto ghost = GstRef<GstPad>::adopt(gst_element_get_static_pad(upload, "src"));
    const auto target = GstRef<GstPad>::adopt(ghost && GST_IS_GHOST_PAD(ghost.get())
                                                  ? gst_ghost_pad_get_target(GST_GHOST_PAD(ghost.get()))
                                                  : nullptr);
    const auto filter = GstRef<GstElement>::adopt(target ? gst_pad_get_parent_element(target.get()) : nullptr);
    GstElementFactory* factory = filter ? gst_element_get_factory(filter.get()) : nullptr;
    if (!factory || !g_str_equal(GST_OBJECT_NAME(factory), "capsfilter")) {
        return;
    }
    // The deinterlacing bin of the analog card hands on NV12, whatever the card delivers.
    const bool removalInFront = (f.removalEnabled || f.removal) && !(f.removalEnabled && f.removal && f.removal->passesAnyFormat());
    // The face effect element counts both while it is wanted and while it is still present. So
    // RGBA flows before it is linked in and goes on until it has left.
    const bool stageInFront = removalInFront || needBeautyface() || getBeautyfaceElement();
    const bool yuy2 = getSourceInfo().getVideoFormat() == VIDEO_FORMAT_YUY2 && !m_deinterlaceBin && !f.bodyEnabled
                      && !stageInFront;
    const char* caps = yuy2 ? "video/x-raw(memory:GLMemory), format=(string){ RGBA, YUY2 }"
                            : "video/x-raw(memory:GLMemory), format=(string)RGBA";
    GstCaps* current = nullptr;
    g_object_get(filter.get(), "caps", &current, nullptr);
    GstCaps* wanted = gst_caps_from_string(caps);
    // The property is written only on a real change, so that a repeated call does not start a new
    // format negotiation. Both caps are references held here and are released below.
    if (!current || !gst_caps_is_equal(current, wanted)) {
        g_object_set(filter.get(), "caps", wanted, nullptr);
    }
    gst_caps_unref(wanted);
    if (current) {
        gst_caps_unref(current);
    }
    // Also reached when the filter already asked for RGBA, since an earlier change may not have
    // come through yet. If RGBA is flowing, the call returns at once.
    if (!yuy2) {
        waitForRgbaUpload(ghost.get());
    }
}

// Blocks until caps other than YUY2 pass the pad, or until the time is up. There is no result:
// after a timeout the caller goes on just the same. It must not run on the upload's streaming
// thread, as that would hold back the very caps event it waits for.
void VideoCaptureSource::waitForRgbaUpload(GstPad* pad)
{
    // The probe is in place before the pad's caps are asked, so a change between the two still
    // wakes the wait.
    auto watch = std::make_shared<UploadCapsWatch>();
    const gulong probe = gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, uploadCapsProbe,
                                           new std::shared_ptr<UploadCapsWatch>(watch), deleteUploadCapsWatch);
    const auto current = GstRef<GstCaps>::adopt(gst_pad_get_current_caps(pad));
    // Outside the playing state no frame need come to bring the new caps, so waiting would just
    // use up the whole second.
    if (carriesYuy2(current.get()) && GST_STATE(m_pipeline) == GST_STATE_PLAYING) {
        QMutexLocker locker(&watch->mutex);
        // The deadline is one fixed point in time, so wake-ups by other events do not lengthen the
        // wait.
        const QDeadlineTimer deadline(1000);
        // The flag is tested before sleeping, which catches a caps event that arrived between
        // adding the probe and taking the lock. After a wake-up it is tested again, because waking
        // alone does not prove that RGBA came.
        while (!watch->rgba && watch->changed.wait(&watch->mutex, deadline)) {
        }
    }
    gst_pad_remove_probe(pad, probe);
}

void VideoCaptureSource::setKeystone(GstElement* element)
{
    // Stored by the base class first, since placeKeystone() reads the element back through
    // getKeystone().
    Source::setKeystone(element);
    placeKeystone();
}

// The keystone element costs a whole pass over the frame (texture upload, draw, output buffer);
// the transformation pass right in front of it draws the frame anyway and warps it on the way
// when told (its "keystone", the element's own uniforms). The element stays in the branch
// passing frames through, so that the graph's changes find it where they expect it and it
// draws again at once when the transformation goes. It passes frames through before the
// transformation warps them, and the transformation lets go before the element draws again, so
// no frame is warped twice.
void VideoCaptureSource::placeKeystone()
{
    VideoCaptureSourceFeatures& f = *m_features;
    GstElement* keystone = getKeystone();
    const bool warpable = f.transformation && f.transformationOutput == VIDEO_OUTPUT_OPENGL
                          && g_object_class_find_property(G_OBJECT_GET_CLASS(f.transformation), "keystone");
    GstStructure* uniforms = nullptr;
    // The warp can move only if the element can be switched to passthrough and offers its uniforms
    // for reading. Otherwise it goes on drawing by itself.
    if (warpable && keystone && GST_IS_BASE_TRANSFORM(keystone)
        && g_object_class_find_property(G_OBJECT_GET_CLASS(keystone), "uniforms")) {
        // The structure read here is a copy owned by this function. If the element has none to
        // give, it stays null and the warp is left to the element.
        g_object_get(keystone, "uniforms", &uniforms, nullptr);
    }
    if (uniforms) {
        GraphHelper::switchPassthrough(keystone, true);
        g_object_set(f.transformation, "keystone", uniforms, nullptr);
        gst_structure_free(uniforms);
        return;
    }
    // Reached when there is no keystone element or no uniforms: an earlier warp is cleared, so
    // that the transformation does not go on bending the picture.
    if (warpable) {
        g_object_set(f.transformation, "keystone", nullptr, nullptr);
    }
    if (keystone && GST_IS_BASE_TRANSFORM(keystone)) {
        GraphHelper::switchPassthrough(keystone, false);
    }
}

void VideoCaptureSource::setRtxBackgroundRemovalModelFolder(const QString& folder)
{
    m_features->modelFolder = folder;
    if (m_features->removal) {
        m_features->removal->setRtxBackgroundRemovalModelFolder(folder);
    }
}

QString VideoCaptureSource::getRtxBackgroundRemovalModelFolder() const
{
    return m_features->modelFolder;
}

// For a stage created after the folder was set: createRemoveBg() does not pass the folder on.
void VideoCaptureSource::updateRtxBackgroundRemovalModelFolder()
{
    if (m_features->removal) {
        m_features->removal->setRtxBackgroundRemovalModelFolder(m_features->modelFolder);
    }
}

// --- Transformation stage -------------------------------------------------------------------------

bool VideoCaptureSource::setTransformationParam(const Medora::VexaGstTransformationParam& param)
{
    if (!m_transformationEnabled) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Transformation is not supported");
        return false;
    }
    m_features->region = param;
    m_features->regionSet = true;
    updateTransformation();
    return true;
}

// Also used by updateTransformation(), so a stage created before the first setting starts with the
// whole picture, for example 0, 0, 1280, 720 for a source of that size.
bool VideoCaptureSource::getTransformationParam(Medora::VexaGstTransformationParam& param)
{
    if (!m_transformationEnabled) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Transformation is not supported");
        return false;
    }
    if (m_features->regionSet) {
        param = m_features->region;
    } else {
        // Before the first setting the whole picture is shown.
        const QSize size = getSourceInfo().getSize();
        param.x = 0;
        param.y = 0;
        param.width = size.width();
        param.height = size.height();
    }
    return true;
}

// The background is kept as well as sent, so a stage created later gets it from
// createTransformation().
bool VideoCaptureSource::setBackground(const Medora::VexaGstBackground& background)
{
    if (!m_transformationEnabled) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Background setting is not supported");
        return false;
    }
    m_features->background = background;
    updateBackground();
    return true;
}

bool VideoCaptureSource::getBackground(Medora::VexaGstBackground& background)
{
    if (!m_transformationEnabled) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Background setting is not supported");
        return false;
    }
    background = m_features->background;
    return true;
}

// Builds a bin of the transformation element and a caps filter, adds it to the pipeline and sends
// it everything set so far. The pipeline owns the bin; the pointers stored here are borrowed and
// are dropped in removeFeatureElements(). Null is returned for an unknown output, without a
// pipeline, or if building fails.
GstElement* VideoCaptureSource::createTransformation(VIDEO_OUTPUT output)
{
    const char* name = nullptr;
    if (output == VIDEO_OUTPUT_OPENGL) {
        name = "vexagltransformation";
    } else if (output == VIDEO_OUTPUT_VULKAN) {
        name = "vexavulkantransformation";
    } else {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Unknown video output [%d]", static_cast<int>(output));
        return nullptr;
    }
    if (!m_pipeline) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create transformation: no pipeline");
        return nullptr;
    }
    const QSize size = getSourceInfo().getSize();
    // The filter fixes the stage's output to the memory type of the output and to the source's own
    // size, such as width=1280,height=720. A scaled or moved region thus changes what is in the
    // frame and not the frame's size.
    const QByteArray caps = QStringLiteral("video/x-raw(%1),width=%2,height=%3")
                                .arg(GraphHelper::getMixerMemoryName(output))
                                .arg(size.width())
                                .arg(size.height())
                                .toUtf8();
    QList<ElementDescriptor> list;
    ElementDescriptor filter(QStringLiteral("capsfilter"));
    filter.addProperty(QStringLiteral("caps"), caps.constData());
    list << ElementDescriptor(QLatin1String(name)) << filter;
    GstElement* bin = nullptr;
    if (!GraphHelper::createTransformBin(&bin, list)) {
        return nullptr;
    }
    if (!gst_bin_add(GST_BIN(m_pipeline), bin)) {
        gst_object_unref(gst_object_ref_sink(bin));
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to add transformation bin");
        return nullptr;
    }
    // The three fields are set before the calls below, because those work on the stored stage and
    // return early or skip it without one. The upload format comes last, as it depends on where
    // the key ended up.
    m_features->transformationBin = bin;
    m_features->transformation = list.first().getElement();
    m_features->transformationOutput = output;
    updateTransformation();
    updateBackground();
    placeChromaKey();
    placeKeystone();
    updateUploadFormat();
    return bin;
}

GstElement* VideoCaptureSource::getTransformation() const
{
    return m_features->transformationBin;
}

void VideoCaptureSource::updateTransformation()
{
    VideoCaptureSourceFeatures& f = *m_features;
    if (!f.transformation) {
        return;
    }
    Medora::VexaGstTransformationParam region;
    getTransformationParam(region);
    // The Vulkan element takes the region in pixels as it is, while the OpenGL element takes
    // fractions of the picture, worked out below.
    if (f.transformationOutput == VIDEO_OUTPUT_VULKAN) {
        g_object_set(f.transformation, "xpos", region.x, "ypos", region.y, "width", region.width, "height",
                     region.height, nullptr);
        return;
    }
    const QSize size = getSourceInfo().getSize();
    if (size.width() <= 0 || size.height() <= 0 || region.width <= 0 || region.height <= 0) {
        // Nothing to normalise by: the element keeps what it shows.
        VEXA_LOG(kTag, LOG_LEVEL_WARNING, "transformation region %dx%d on a %dx%d picture is not applied",
                 region.width, region.height, size.width(), size.height());
        return;
    }
    const float w = static_cast<float>(size.width());
    const float h = static_cast<float>(size.height());
    const float scaleX = static_cast<float>(region.width) / w;
    const float scaleY = static_cast<float>(region.height) / h;
    // A scaled picture that stays centred starts at (1 - scale) / 2, and the translation is the
    // distance from there. On a 1280 wide picture, a region 640 wide has scale 0.5 and a centred
    // start of 0.25: x = 320 gives 0.25 - 0.25 = 0, and x = 0 gives -0.25. The full picture at 0
    // gives scale 1 and translation 0.
    const auto translationX = static_cast<float>(region.x / w - (1.0 - scaleX) * 0.5);
    const auto translationY = static_cast<float>(region.y / h - (1.0 - scaleY) * 0.5);
    g_object_set(f.transformation, "translation-x", translationX, "translation-y", translationY, "scale-x", scaleX,
                 "scale-y", scaleY, nullptr);
}

// Sends the kind of background and then just the data this kind needs: the path for an image, the
// colours for a custom one. If no colour structure can be made, the element keeps the colours it
// has.
void VideoCaptureSource::updateBackground()
{
    VideoCaptureSourceFeatures& f = *m_features;
    if (!f.transformation) {
        return;
    }
    g_object_set(f.transformation, "background", GraphHelper::getBackgroundColorValue(f.background.color), nullptr);
    if (f.background.color == Medora::VexaGstBackground::COLOR_IMAGE) {
        g_object_set(f.transformation, "background-image", f.background.imagePath.toUtf8().constData(), nullptr);
    } else if (f.background.color == Medora::VexaGstBackground::COLOR_CUSTOM) {
        GstStructure* colors = GraphHelper::getBackgroundColorCustomValue(f.background.customColor);
        if (colors) {
            g_object_set(f.transformation, "custom-colors", colors, nullptr);
            gst_structure_free(colors);
        }
    }
}

// --- Body detection ------------------------------------------------------------------------------

namespace {
// Switches detection off: the tap goes, the worker ends after its current frame (deleting it
// waits for that), the waiting frame is dropped and the detector released.
void stopBodyDetection(VideoCaptureSourceFeatures& f)
{
    // Cleared first, because it is the signal for both threads: the probe takes no more frames and
    // the worker leaves its loop. This must not be reached from the worker itself, for instance
    // from a directly connected slot, as deleting the worker waits for it to end.
    f.bodyEnabled = false;
    if (f.tapPad) {
        if (f.tapProbeId) {
            gst_pad_remove_probe(f.tapPad.get(), f.tapProbeId);
        }
        f.tapPad.reset();
        f.tapProbeId = 0;
    }
    delete f.bodyWorker;
    f.bodyWorker = nullptr;
    {
        // Tap and worker are gone by now, so no one else will collect a frame left waiting. Its
        // reference is given up here.
        QMutexLocker locker(&f.sampleMutex);
        if (f.pendingSample) {
            gst_sample_unref(f.pendingSample);
            f.pendingSample = nullptr;
        }
    }
    // Comes after the worker has ended, because the worker calls the detector.
    if (f.detectorReady) {
        vexaHumanDectUnInit();
        f.detectorReady = false;
    }
}
} // namespace

// Switches the tap, the worker and the detector on or off together. Without the body detect
// element it returns false. Repeated calls are allowed: switching on twice just changes the
// interval, and switching off twice finds nothing left to release.
bool VideoCaptureSource::enableBodyDetect(bool enable, int interval)
{
    VideoCaptureSourceFeatures& f = *m_features;
    if (!m_bodyDetectElement) {
        return false;
    }
    if (!enable) {
        f.bodyInterval = interval;
        stopBodyDetection(f);
        updateUploadFormat();
        return true;
    }
    if (f.bodyEnabled && f.tapPad) {
        // Already on: only the interval changes (one tap, one detector).
        f.bodyInterval = interval;
        return true;
    }
    if (f.resourceFolder.isEmpty()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "body detection needs the resource folder");
        return false;
    }
    if (!f.detectorReady) {
        if (vexaHumanDectInit(1, f.resourceFolder.toUtf8().constData(), 0.57F) != 0) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to init body detection");
            return false;
        }
        // Remembered so that the detector is set up once and released once, by
        // stopBodyDetection().
        f.detectorReady = true;
    }
    f.bodyInterval = interval;
    // Has to be true before the worker starts, since its loop ends as soon as it reads false.
    f.bodyEnabled = true;
    // The tap reads RGBA (frames in YUY2 until the upload has switched are left out).
    updateUploadFormat();
    // Counting starts now, so the first frame is taken one interval after switching on.
    f.lastSampleTime = nowMs();
    // The pad is held by a reference until detection stops, so the probe is removed from the very
    // pad it was added to.
    f.tapPad = GstRef<GstPad>::adopt(gst_element_get_static_pad(m_bodyDetectElement, "src"));
    if (f.tapPad) {
        f.tapProbeId = gst_pad_add_probe(f.tapPad.get(), GST_PAD_PROBE_TYPE_BUFFER, videoFrameCbForBodyDetect, this, nullptr);
    }
    // If an earlier call found no pad, detection is on without a tap, and a further call gets this
    // far to try again. The worker is then running already and must not be started twice.
    if (!f.bodyWorker) {
        f.bodyWorker = new VexaThread;
        f.bodyWorker->startThread(0, onBodyDetectionThread, this);
    }
    return true;
}

bool VideoCaptureSource::getBodyDetectStatus(bool& enabled, int& interval)
{
    if (!m_bodyDetectElement) {
        return false;
    }
    enabled = m_features->bodyEnabled;
    interval = m_features->bodyInterval;
    return true;
}

// Runs as frames pass the tap and keeps one for the worker when it is due. It returns OK on all
// paths, so the picture itself is neither held back nor changed.
GstPadProbeReturn VideoCaptureSource::videoFrameCbForBodyDetect(GstPad* pad, GstPadProbeInfo* info, void* data)
{
    auto* self = static_cast<VideoCaptureSource*>(data);
    VideoCaptureSourceFeatures& f = *self->m_features;
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!buffer || !f.bodyEnabled) {
        return GST_PAD_PROBE_OK;
    }
    QMutexLocker locker(&f.sampleMutex);
    const qint64 now = nowMs();
    // At most one frame waits, so a slow detector leads to skipped frames and not to a growing
    // queue. With an interval of 200 and the last frame taken at 1000, a frame at 1150 is skipped
    // and one at 1200 is taken.
    if (f.pendingSample || now - f.lastSampleTime < f.bodyInterval) {
        return GST_PAD_PROBE_OK;
    }
    GstCaps* caps = gst_pad_get_current_caps(pad);
    // Without caps the frame could not be read later. The time is not moved on in that case, so
    // the next frame gets its chance straight away.
    if (caps) {
        f.lastSampleTime = now;
        // The sample holds references to the buffer and the caps. The pixels are not copied on the
        // streaming thread.
        f.pendingSample = gst_sample_new(buffer, caps, nullptr, nullptr);
        gst_caps_unref(caps);
    }
    return GST_PAD_PROBE_OK;
}

// The worker's loop: fetch the waiting frame, convert it if it is in GPU memory, pack it without
// row padding and run the detector on it. It ends when bodyEnabled goes false, after finishing the
// frame in hand.
int VideoCaptureSource::onBodyDetectionThread(void* data)
{
    auto* self = static_cast<VideoCaptureSource*>(data);
    VideoCaptureSourceFeatures& f = *self->m_features;
    while (f.bodyEnabled) {
        GstSample* sample = nullptr;
        {
            // The lock covers just the handover, so the streaming thread is not held up by a
            // detection. From here on the worker owns the sample, and the tap may already put the
            // next one in place.
            QMutexLocker locker(&f.sampleMutex);
            sample = f.pendingSample;
            f.pendingSample = nullptr;
        }
        if (!sample) {
            QThread::msleep(10);
            continue;
        }
        if (self->m_bodyDetectGpu) {
            // The conversion gives a sample of its own or null. The original is released in both
            // cases, and after a failure the frame is skipped.
            GstSample* converted = self->downloadVulkanSampleForBodyDetect(sample);
            gst_sample_unref(sample);
            sample = converted;
            if (!sample) {
                QThread::msleep(10);
                continue;
            }
        }
        // Size and row stride come from the frame's own caps, not from the source's settings.
        GstVideoInfo videoInfo;
        GstVideoFrame frame;
        GstCaps* caps = gst_sample_get_caps(sample);
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        if (caps && buffer && gst_video_info_from_caps(&videoInfo, caps)
            && gst_video_frame_map(&frame, &videoInfo, buffer, GST_MAP_READ)) {
            const int width = GST_VIDEO_FRAME_WIDTH(&frame);
            const int height = GST_VIDEO_FRAME_HEIGHT(&frame);
            const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
            const int pixelBytes = GST_VIDEO_FRAME_COMP_PSTRIDE(&frame, 0);
            const auto* pixels = static_cast<const unsigned char*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
            // Packed formats of 3 or 4 bytes per pixel are accepted. YUY2 has a step of 2 here, so
            // frames that arrive before the upload has switched to RGBA are left out.
            if (pixelBytes == 3 || pixelBytes == 4) {
                // The detector is given width and height but no stride, so the rows must follow
                // each other without padding. A 639 pixel wide RGB row has 1917 bytes of pixels
                // but usually a stride of 1920; copying row by row drops those 3 bytes.
                std::vector<unsigned char> packed(static_cast<size_t>(width) * height * 3);
                for (int y = 0; y < height; ++y) {
                    const unsigned char* row = pixels + static_cast<size_t>(y) * stride;
                    unsigned char* out = packed.data() + static_cast<size_t>(y) * width * 3;
                    if (pixelBytes == 3) {
                        std::memcpy(out, row, static_cast<size_t>(width) * 3);
                    } else {
                        for (int x = 0; x < width; ++x) {
                            // The fourth byte of the pixel is dropped and the order of the first
                            // three is kept. The detector learns that order from
                            // m_bodyDetectFormat.
                            out[x * 3 + 0] = row[x * 4 + 0];
                            out[x * 3 + 1] = row[x * 4 + 1];
                            out[x * 3 + 2] = row[x * 4 + 2];
                        }
                    }
                }
                // Runs to the end before it returns, so the packed frame can be a local of this
                // block.
                self->startBodyDetection(packed.data(), width, height);
            }
            gst_video_frame_unmap(&frame);
        }
        gst_sample_unref(sample);
    }
    return 0;
}

// Runs the detector on one packed 24-bit frame and reports the boxes found. Other values of
// m_bodyDetectFormat are refused, as the detector is told just whether the order is BGR or RGB. A
// frame without bodies still gives a report, with an empty list.
bool VideoCaptureSource::startBodyDetection(unsigned char* pixels, int width, int height)
{
    if (!pixels) {
        return false;
    }
    const VIDEO_FORMAT format = m_bodyDetectFormat;
    if (format != VIDEO_FORMAT_RGB && format != VIDEO_FORMAT_BGR) {
        return false;
    }
    int count = 0;
    float* boxes = nullptr;
    void* extra = nullptr;
    vexaHumanDetect(pixels, width, height, &count, &boxes, &extra, format == VIDEO_FORMAT_BGR ? 1 : 0);
    QList<QRect> bodies;
    for (int i = 0; boxes && i < count; ++i) {
        // A box is four floats: left, top, right, bottom. The size is taken from the float
        // difference and then cut to whole pixels: 10.6, 20.2, 110.9, 220.7 becomes x 10, y 20,
        // width 100, height 200.
        const float left = boxes[i * 4 + 0];
        const float top = boxes[i * 4 + 1];
        const float right = boxes[i * 4 + 2];
        const float bottom = boxes[i * 4 + 3];
        bodies.append(QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                            static_cast<int>(bottom - top)));
    }
    // A report after switching off is not sent: switching off stops the reports at once.
    if (m_features->bodyEnabled) {
        Q_EMIT takeBodyDetection(getId(), bodies);
    }
    // The result arrays come from the library and go back to it. By now the boxes have been copied
    // into the list.
    vexaFreeHumanDetectData(boxes, extra);
    return true;
}

// Converts one frame to BGR in system memory with a small pipeline built for this frame alone:
// source, optional Vulkan download, conversion, sink. The returned sample belongs to the caller,
// the given one is not released here, and null means the frame could not be converted.
GstSample* VideoCaptureSource::downloadVulkanSampleForBodyDetect(GstSample* sample)
{
    GstCaps* caps = gst_sample_get_caps(sample);
    if (!caps) {
        return nullptr;
    }
    QList<ElementDescriptor> list;
    ElementDescriptor source(QStringLiteral("appsrc"));
    ElementDescriptor sink(QStringLiteral("appsink"));
    // BGR has 3 bytes per pixel, so the worker copies such a frame by whole rows.
    sink.addProperty(QStringLiteral("caps"), "video/x-raw,format=BGR");
    list << source;
    if (!m_bodyDetectNoDownload) {
        list << ElementDescriptor(QStringLiteral("vulkandownload"));
    }
    list << ElementDescriptor(QStringLiteral("videoconvert")) << sink;
    GstElement* made = nullptr;
    if (!GraphHelper::createTransformPipeline(&made, list)) {
        return nullptr;
    }
    // Holds the pipeline until the function returns, while the source and sink taken from the list
    // are borrowed from it.
    const auto held = GstRef<GstElement>::adopt(made);
    GstElement* pipeline = held.get();
    GstElement* appsrc = list.first().getElement();
    GstElement* appsink = list.last().getElement();
    // The source gets the caps of the sample itself, so the elements behind it know the size and
    // format of the one buffer that follows.
    g_object_set(appsrc, "caps", caps, nullptr);
    GstSample* result = nullptr;
    // Paused is enough: the sink takes the first frame as its preroll, and the pipeline then
    // reports ASYNC_DONE. The state change comes before the push, because a source that has not
    // been started does not accept buffers.
    if (gst_element_set_state(pipeline, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE) {
        g_object_set(appsrc, "emit-signals", TRUE, nullptr);
        g_object_set(appsink, "emit-signals", TRUE, nullptr);
        GstFlowReturn flow = GST_FLOW_OK;
        g_signal_emit_by_name(appsrc, "push-buffer", gst_sample_get_buffer(sample), &flow);
        const auto bus = GstRef<GstBus>::adopt(gst_element_get_bus(pipeline));
        // Bounded: a conversion that never ends skips the frame instead of stopping the worker.
        const auto message = GstRef<GstMessage>::adopt(gst_bus_timed_pop_filtered(
            bus.get(), kConversionTimeout, static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_ASYNC_DONE)));
        if (!message) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to convert frame");
        } else if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to convert frame");
        } else if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ASYNC_DONE) {
            // The preroll frame is the converted picture. The sample comes with its own reference,
            // so it outlives the pipeline.
            g_signal_emit_by_name(appsink, "pull-preroll", &result);
        } else {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unknown message type");
        }
    }
    // A pipeline has to be back in the NULL state before its last reference goes, also after an
    // error or a timeout.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    return result;
}

// --- Leaving the graph ---------------------------------------------------------------------------

void VideoCaptureSource::removeFeatureElements(GstElement* pipeline)
{
    VideoCaptureSourceFeatures& f = *m_features;
    // First in both cases below, because body detection has a worker of its own and a probe on one
    // of the elements. It holds a reference to its pad, so the probe can still be removed when the
    // pipeline has gone.
    stopBodyDetection(f);
    if (!pipeline) {
        // The pipeline and its elements are gone already: forget them.
        f.faceSignalHandler = 0;
        if (f.removal) {
            f.removal.reset();
        }
        f.transformationBin = nullptr;
        f.transformation = nullptr;
        f.transformationOutput = -1;
        return;
    }
    // Done while the landmark element is still there; a handler left connected would go on calling
    // into this source.
    connectFaceDetectionSignal(false);
    if (f.removal) {
        GstElement* element = f.removal->peekElement();
        // A stage that was created but not put into a bin has no parent, and then there is nothing
        // to take out of the graph.
        if (element && GST_OBJECT_PARENT(element)) {
            // The helper works on the pointer it is given, so it gets a local copy, and the
            // stage's own pointer is left for the stage to handle when it is destroyed below.
            GstElement* held = element;
            GraphHelper::removeElement(pipeline, &held);
        }
        f.removal.reset();
    }
    if (f.transformationBin) {
        GraphHelper::removeElement(pipeline, &f.transformationBin);
    }
    f.transformationBin = nullptr;
    // The element lives inside the bin, so its pointer must go together with the bin's.
    f.transformation = nullptr;
    // -1 equals no output type, so code that asks for the OpenGL stage finds none until
    // createTransformation() runs again.
    f.transformationOutput = -1;
}
