/*
 * Keeps the settings of one scene child, and of the camera behind it, in config.ini. An instance
 * holds two handles parked at fixed groups: Profile/profile/scene/child for what belongs to the
 * child in that scene, and Profile/profile/child for camera parameters, which therefore hold for
 * that child id in any scene of the profile. The typed getters and setters go through a few locked
 * read and write helpers, and a setter also requests that the file be written. Operations on whole
 * profiles and scenes (list, copy, rename, delete, renumber) open handles of their own below
 * Profile instead of using the two members.
 */
#include "DeviceSettingController.h"

#include <QLoggingCategory>
#include <QMutexLocker>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <memory>

#include "GuardedSettings.h"
#include "SettingsFileWriter.h"
#include "SettingsGroupName.h"

namespace {
Q_LOGGING_CATEGORY(lcDeviceSettings, "lumi.settings.source")

// The read defaults marked "record" come from a default-constructed child.
const SCENE_CHILD_INFO m_childInfo;

// Root group of both layouts, so a path reads Profile/profile/scene/child/key or
// Profile/profile/child/key.
const QString kProfile = QStringLiteral("Profile");

// Scene groups are decimal indexes; a larger name than this is not taken for a scene, so a
// damaged file cannot make a profile load millions of empty scenes.
constexpr int kMaxSceneIndex = 999;

using lumi::configFilePath;

// A handle of its own on "config.ini", positioned in the group "Profile".
std::unique_ptr<QSettings> openProfileHandle()
{
    // A QSettings object has a single current group, so a fresh handle lets the profile operations
    // move about without shifting the groups in which the member handles are parked.
    return lumi::openConfigHandle(kProfile);
}

// The scene index a group name stands for, or -1 when it is no scene group (camera
// parameters are grouped by child id, which never consists of digits only).
int sceneIndexOfGroup(const QString& name)
{
    // Three digits are enough for kMaxSceneIndex, and the limit also keeps toInt below from
    // overflowing on a long run of digits.
    if (name.isEmpty() || name.size() > 3) {
        return -1;
    }
    // Comparing with '0' to '9' refuses signs, so "-1" and "+5" are no scenes, and also the digits
    // of other scripts.
    for (const QChar c : name) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return -1;
        }
    }
    const int index = name.toInt();
    // Converting back must give the same text: "007" becomes 7, then "7", which differs, so the
    // name is refused. Otherwise two group names could stand for one scene.
    if (QString::number(index) != name || index > kMaxSceneIndex) {
        return -1; // "01" is not written by this store
    }
    return index;
}
} // namespace

// Opens both handles and leaves them in their groups for the life of the object. With a refused
// name it returns before creating them, so the helpers must test m_bValid before touching either
// pointer. sceneIndex is not checked here; it should lie in 0 to 999, since getProfileInfo
// recognises no other scene groups.
DeviceSettingController::DeviceSettingController(const QString& profile, int sceneIndex, const QString& childId)
    : m_strChildId(childId)
{
    if (!lumi::isValidSettingsGroupName(profile) || !lumi::isValidSettingsGroupName(childId)) {
        qCWarning(lcDeviceSettings) << "invalid profile name or child id:" << profile << childId;
        return;
    }
    const QString path = configFilePath();
    // Two handles on one file, so that child and camera accesses need not enter and leave groups
    // on each call.
    m_pSettings = new lumi::GuardedSettings(path);
    m_pCameraSettings = new lumi::GuardedSettings(path);
    m_pSettings->beginGroup(kProfile);
    m_pSettings->beginGroup(profile);
    m_pSettings->beginGroup(QString::number(sceneIndex, 10));
    m_pSettings->beginGroup(childId);
    // The codec has to be in place before the first value is read or written. Without one
    // QSettings writes non-ASCII characters as escape sequences.
    m_pSettings->setIniCodec("UTF-8");
    m_pCameraSettings->beginGroup(kProfile);
    m_pCameraSettings->beginGroup(profile);
    m_pCameraSettings->beginGroup(childId);
    m_pCameraSettings->setIniCodec("UTF-8");
    // Set last, once both handles are positioned. It does not change afterwards, which is why the
    // helpers read it without the mutex.
    m_bValid = true;
}

// Taking the mutex waits for a read or write still in progress on another thread. No call may
// start once destruction has begun.
DeviceSettingController::~DeviceSettingController()
{
    QMutexLocker locker(&m_mutex);
    delete m_pSettings; // writes pending changes
    delete m_pCameraSettings;
}

// An absent key and an invalid controller both give defaultValue, so the caller cannot tell them
// apart. The mutex is needed because one QSettings object may not be used by several threads at
// once.
QVariant DeviceSettingController::readChild(const QString& key, const QVariant& defaultValue)
{
    if (!m_bValid) {
        return defaultValue;
    }
    QMutexLocker locker(&m_mutex);
    return m_pSettings->value(key, defaultValue);
}

// Reads a child value and accepts it only as a number from min to max, both included. A missing
// key gives the default silently; text, NaN or a number outside the range gives the default with a
// warning. The file is not corrected, so the check repeats on each read: a stored Rotate of 7
// fails against 0 to 3 and the record's default is returned each time.
QVariant DeviceSettingController::readChildInRange(const QString& key, const QVariant& defaultValue, double min,
                                                   double max)
{
    if (!m_bValid) {
        return defaultValue;
    }
    QString where;
    QVariant stored;
    {
        // Held only while the handle is used. It is released before loggedLock is taken, so the
        // two mutexes are never held together here.
        QMutexLocker locker(&m_mutex);
        // Read without a default, so that an absent key shows as an invalid variant and is not
        // reported as damage.
        stored = m_pSettings->value(key);
        where = m_pSettings->group() + QLatin1Char('/') + key;
    }
    if (!stored.isValid()) {
        return defaultValue;
    }
    // The flag matters because text such as "abc" converts to 0, which would pass a range that
    // starts at 0.
    bool number = false;
    const double value = stored.toDouble(&number);
    if (number && value >= min && value <= max) {
        return stored;
    }
    // The lock and the set are shared by the controllers of the whole process, so a bad value is
    // reported once even when controllers are created again and again. The set is never deleted,
    // which keeps it usable by calls that come late during program exit.
    static QMutex loggedLock;
    static QSet<QString>& logged = *new QSet<QString>;
    QMutexLocker locker(&loggedLock);
    // The entry is the full group path with the key, so the same key in another scene or profile
    // still gets a warning of its own.
    if (!logged.contains(where)) {
        logged.insert(where);
        // The arg overload with several strings fills the places in one pass, so a damaged value
        // that itself contains "%4" is printed as it is.
        qCWarning(lcDeviceSettings).noquote()
            << QStringLiteral("config.ini: %1 = %2 is outside %3 to %4: the default %5 is used")
                   .arg(where, stored.toString(), QString::number(min), QString::number(max),
                        QString::number(defaultValue.toDouble(), 'g', 6));
    }
    return defaultValue;
}

// Stores the value in the handle first and then requests the write of its file, so the request
// finds the change already made. There is no range check here: setRotate(7) stores 7, and
// getRotate then answers with the default. On an invalid controller the value is dropped without a
// message.
void DeviceSettingController::writeChild(const QString& key, const QVariant& value)
{
    if (!m_bValid) {
        return;
    }
    QMutexLocker locker(&m_mutex);
    m_pSettings->setValue(key, value);
    lumi::requestSettingsWrite(m_pSettings->fileName());
}

// Same rules as readChild, but in the group without a scene index: two controllers for the same
// child id in scenes 0 and 1 of a profile read the same camera values.
QVariant DeviceSettingController::readCamera(const QString& key, const QVariant& defaultValue)
{
    if (!m_bValid) {
        return defaultValue;
    }
    QMutexLocker locker(&m_mutex);
    return m_pCameraSettings->value(key, defaultValue);
}

// A change made here for one scene is seen by the child's other scenes in the profile.
void DeviceSettingController::writeCamera(const QString& key, const QVariant& value)
{
    if (!m_bValid) {
        return;
    }
    QMutexLocker locker(&m_mutex);
    m_pCameraSettings->setValue(key, value);
    lumi::requestSettingsWrite(m_pCameraSettings->fileName());
}

// ---- scene-child keys --------------------------------------------------------------------

#define LUMI_CHILD_KEY(Setter, Getter, Type, Key, Default, Convert)                                \
    void DeviceSettingController::Setter(Type value) { writeChild(QStringLiteral(Key), value); }  \
    Type DeviceSettingController::Getter() { return readChild(QStringLiteral(Key), Default).Convert(); }

// Each line defines one setter and getter pair. The quoted key is what stands in the file, so it
// must keep its spelling, "Orginal" and "Persent" included; under a changed key the stored values
// would no longer be found and the default would be read. These keys have no range check: a getter
// returns whatever the conversion yields, and getOrder gives 65535 for a child without a stored
// order.
LUMI_CHILD_KEY(setSceneChildType, getSceneChildType, int, "SceneChildType", 0, toInt)
LUMI_CHILD_KEY(setIsModifyFormat, getIsModifyFormat, bool, "IsModifyFormat", false, toBool)
LUMI_CHILD_KEY(setZoomSize, getZoomSize, float, "ZoomSize", m_childInfo.fZoomSize, toFloat)
LUMI_CHILD_KEY(setOrder, getOrder, int, "Order", 65535, toInt)
LUMI_CHILD_KEY(setId, getId, int, "Id", 0, toInt)
LUMI_CHILD_KEY(setFaceBeautyOnOff, getFaceBeautyOnOff, bool, "BeautyFace_OnOff", m_childInfo.bBeautyFaceOn, toBool)
LUMI_CHILD_KEY(setFace2dOn, getFace2dOn, bool, "Face2D_OnOff", m_childInfo.bIsFace2dOn, toBool)
LUMI_CHILD_KEY(setFace2dIndex, getFace2dIndex, int, "LastFace2DIndex", m_childInfo.nFace2dIndex, toInt)
LUMI_CHILD_KEY(setEptzOrginalZoomSize, getEptzOrginalZoomSize, int, "EptzOrginalZoomSize", 100, toInt)
LUMI_CHILD_KEY(setIsEnableRtxBackgroundRemove, getIsEnableRtxBackgroundRemove, bool, "IsEnableRtxBackgroundRemove",
               m_childInfo.bIsEnableRtxBackgroundRemove, toBool)
LUMI_CHILD_KEY(setIsEnableRtxAutoLevel, getIsEnableRtxAutoLevel, bool, "IsEnableRtxAutoLevel",
               m_childInfo.bIsEnableRtxAutoLevel, toBool)
LUMI_CHILD_KEY(setKeystoneCorrectionEnableV2, getKeystoneCorrectionEnableV2, bool, "KeystoneCorrectionEnableV2", false, toBool)
LUMI_CHILD_KEY(setKeystoneCorrectionModeV2, getKeystoneCorrectionModeV2, bool, "KeystoneCorrectionModeV2", false, toBool)
LUMI_CHILD_KEY(setKeystoneCorrectionIsDoneV2, getKeystoneCorrectionIsDoneV2, bool, "KeystoneCorrectionV2_bIsDone", false, toBool)
LUMI_CHILD_KEY(setKeystoneCorrectionV2_AdjustMode, getKeystoneCorrectionV2_AdjustMode, int,
               "KeystoneCorrectionV2_AdjustMode", 0, toInt)
LUMI_CHILD_KEY(setKeystoneCorrectionV2_AdjustWidthPersent, getKeystoneCorrectionV2_AdjustWidthPersent, int,
               "KeystoneCorrectionV2_AdjustWidthPersent", 100, toInt)
LUMI_CHILD_KEY(setKeystoneCorrectionV2_AdjustHeightPersent, getKeystoneCorrectionV2_AdjustHeightPersent, int,
               "KeystoneCorrectionV2_AdjustHeightPersent", 100, toInt)
LUMI_CHILD_KEY(setPropertyNormalAutoOnOff, getPropertyNormalAutoOnOff, int, "PropertyNormalAutoOnOff", 1, toInt)
LUMI_CHILD_KEY(setPropertyAdvanceAutoOnOff, getPropertyAdvanceAutoOnOff, int, "PropertyAdvanceAutoOnOff", 1, toInt)
// Keys with a range: a value outside it (a damaged or hand-edited file) reads as the default.
#define LUMI_RANGED_CHILD_KEY(Setter, Getter, Type, Key, Default, Convert, Min, Max)                \
    void DeviceSettingController::Setter(Type value) { writeChild(QStringLiteral(Key), value); }  \
    Type DeviceSettingController::Getter() { return readChildInRange(QStringLiteral(Key), Default, Min, Max).Convert(); }

LUMI_RANGED_CHILD_KEY(setRotate, getRotate, int, "Rotate", m_childInfo.nRotate, toInt, 0, 3)
LUMI_RANGED_CHILD_KEY(setFlip, getFlip, int, "Flip", m_childInfo.nFlip, toInt, 0, 3)
LUMI_RANGED_CHILD_KEY(setFaceBeautyWhite, getFaceBeautyWhite, int, "BeautyFace_White", m_childInfo.nBeautyFaceWhite,
                      toInt, 0, 100)
LUMI_RANGED_CHILD_KEY(setFaceBeautySmooth, getFaceBeautySmooth, int, "BeautyFace_Smooth",
                      m_childInfo.nBeautyFaceSmooth, toInt, 0, 100)
LUMI_RANGED_CHILD_KEY(setEptzMode, getEptzMode, int, "Eptz_Mode", 0, toInt, 0, 2)
LUMI_RANGED_CHILD_KEY(setEptzSelectedIndex, getEptzSelectedIndex, int, "Eptz_SelectedIndex", 1, toInt, 1, 6)
LUMI_RANGED_CHILD_KEY(setRtxType, getRtxType, int, "RtxType", m_childInfo.nRtxType, toInt, 0, 3)
// The blur is a fraction (0 to 1) wherever it is used; the default is the record's fraction.
LUMI_RANGED_CHILD_KEY(setRtxBackgroundRemoveBlur, getRtxBackgroundRemoveBlur, float, "RtxBackgroundRemoveBlur",
                      m_childInfo.fRtxBackgroundRemoveBlur, toFloat, 0, 1)
#undef LUMI_RANGED_CHILD_KEY
#undef LUMI_CHILD_KEY

void DeviceSettingController::setLastResolution(const QSize& resolution)
{
    writeChild(QStringLiteral("LastResolutionW"), resolution.width());
    writeChild(QStringLiteral("LastResolutionH"), resolution.height());
}

// With nothing stored both parts are -1, a size for which QSize::isValid is false; callers should
// test that before using it.
QSize DeviceSettingController::getLastResolution()
{
    return QSize(readChild(QStringLiteral("LastResolutionW"), -1).toInt(),
                 readChild(QStringLiteral("LastResolutionH"), -1).toInt());
}

void DeviceSettingController::setLastFps(const VexaGstFrameRate& frameRate)
{
    writeChild(QStringLiteral("LastFpsN"), frameRate.getFrameRateN());
    writeChild(QStringLiteral("LastFpsD"), frameRate.getFrameRateD());
}

// Numerator and denominator are stored as separate integers. The defaults 3000 and 100 make 3000 /
// 100 = 30 frames per second.
VexaGstFrameRate DeviceSettingController::getLastFps()
{
    return VexaGstFrameRate(readChild(QStringLiteral("LastFpsN"), 3000).toInt(),
                            readChild(QStringLiteral("LastFpsD"), 100).toInt());
}

void DeviceSettingController::setPosition(const QRectF& position)
{
    writeChild(QStringLiteral("Position_X"), position.x());
    writeChild(QStringLiteral("Position_Y"), position.y());
    writeChild(QStringLiteral("Position_Width"), position.width());
    writeChild(QStringLiteral("Position_Height"), position.height());
}

// The parts are written as doubles but read as floats, so a position can come back slightly
// different (0.1 as about 0.1000000015). Do not compare it for exact equality with the rectangle
// that was set.
QRectF DeviceSettingController::getPosition()
{
    const float x = readChild(QStringLiteral("Position_X"), m_childInfo.fPosX).toFloat();
    const float y = readChild(QStringLiteral("Position_Y"), m_childInfo.fPosY).toFloat();
    const float width = readChild(QStringLiteral("Position_Width"), m_childInfo.fWidth).toFloat();
    const float height = readChild(QStringLiteral("Position_Height"), m_childInfo.fHeight).toFloat();
    return QRectF(x, y, width, height);
}

void DeviceSettingController::setFace2dFilePath(const QString& path)
{
    writeChild(QStringLiteral("LastFace2dFilePath"), path);
}

QString DeviceSettingController::getFace2dFilePath()
{
    return readChild(QStringLiteral("LastFace2dFilePath"), m_childInfo.strLastFace2dFilePath).toString();
}

void DeviceSettingController::setEptzOnOff(bool on)
{
    writeChild(QStringLiteral("Eptz_OnOff"), on);
}

// A getter that also writes: when the value is false or absent it stores false, so the key exists
// after the first call. Each call while the value is off therefore requests a settings write too.
bool DeviceSettingController::getEptzOnOff()
{
    const bool on = readChild(QStringLiteral("Eptz_OnOff"), false).toBool();
    if (!on) {
        writeChild(QStringLiteral("Eptz_OnOff"), false);
    }
    return on;
}

void DeviceSettingController::setRtxBackgroundRemoveLevel(float level)
{
    writeChild(QStringLiteral("RtxBackgroundRemoveLevel"), level);
}

int DeviceSettingController::getRtxBackgroundRemoveLevel()
{
    return static_cast<int>(
        readChild(QStringLiteral("RtxBackgroundRemoveLevel"), m_childInfo.fRtxBackgroundRemoveLevel).toFloat());
}

void DeviceSettingController::setRtxBackgroundRemoveImage(const QString& path)
{
    writeChild(QStringLiteral("RtxBackgroundRemoveImage"), path);
}

QString DeviceSettingController::getRtxBackgroundRemoveImage()
{
    return readChild(QStringLiteral("RtxBackgroundRemoveImage"), m_childInfo.strRtxBackgroundRemoveImage).toString();
}

// Only red, green and blue are stored. Alpha is lost, so a translucent colour comes back opaque.
void DeviceSettingController::setRtxBackgroundRemoveColor(const QColor& color)
{
    writeChild(QStringLiteral("RtxBackgroundRemoveColor_r"), color.red());
    writeChild(QStringLiteral("RtxBackgroundRemoveColor_g"), color.green());
    writeChild(QStringLiteral("RtxBackgroundRemoveColor_b"), color.blue());
}

QColor DeviceSettingController::getRtxBackgroundRemoveColor()
{
    const QColor& fallback = m_childInfo.oRtxBackgroundRemoveColor;
    QColor color;
    // The colour starts out invalid and becomes a valid RGB colour with the first component set.
    // Each component falls back on its own to the record's colour.
    color.setRed(readChild(QStringLiteral("RtxBackgroundRemoveColor_r"), fallback.red()).toInt());
    color.setGreen(readChild(QStringLiteral("RtxBackgroundRemoveColor_g"), fallback.green()).toInt());
    color.setBlue(readChild(QStringLiteral("RtxBackgroundRemoveColor_b"), fallback.blue()).toInt());
    return color;
}

bool DeviceSettingController::getKeystoneCorrectionEnable()
{
    return readChild(QStringLiteral("KeystoneCorrectionEnable"), m_childInfo.bKeystoneCorrectionEnable).toBool();
}

float DeviceSettingController::getKeystoneCorrectionVertical()
{
    return readChild(QStringLiteral("KeystoneCorrectionVertical"), m_childInfo.fKeystoneCorrectionVertical).toFloat();
}

float DeviceSettingController::getKeystoneCorrectionHorizontal()
{
    return readChild(QStringLiteral("KeystoneCorrectionHorizontal"), m_childInfo.fKeystoneCorrectionHorizontal)
        .toFloat();
}

// The corners go row by row, top left, top right, bottom left, bottom right, and not around the
// outline. All four have the same type, so the compiler does not notice a swapped pair.
void DeviceSettingController::setKeystoneCorrectionPointV2(const QPointF& topLeft, const QPointF& topRight,
                                                           const QPointF& bottomLeft, const QPointF& bottomRight,
                                                           double widthHeightRatio)
{
    writeChild(QStringLiteral("KeystoneCorrectionV2_topLeft"), topLeft);
    writeChild(QStringLiteral("KeystoneCorrectionV2_topRight"), topRight);
    writeChild(QStringLiteral("KeystoneCorrectionV2_bottomLeft"), bottomLeft);
    writeChild(QStringLiteral("KeystoneCorrectionV2_bottomRight"), bottomRight);
    writeChild(QStringLiteral("KeystoneCorrectionV2_widthHeightRatio"), widthHeightRatio);
}

void DeviceSettingController::getKeystoneCorrectionPointV2(QPointF& topLeft, QPointF& topRight, QPointF& bottomLeft,
                                                           QPointF& bottomRight, double& widthHeightRatio)
{
    // The default corners form a centred rectangle: x from 0.15 to 0.85 and y from 0.05 to 0.95,
    // thus 0.7 wide and 0.9 high. Each output is assigned in any case, and each key falls back
    // separately, so stored and default corners can mix.
    topLeft = readChild(QStringLiteral("KeystoneCorrectionV2_topLeft"), QPointF(0.15, 0.05)).toPointF();
    topRight = readChild(QStringLiteral("KeystoneCorrectionV2_topRight"), QPointF(0.85, 0.05)).toPointF();
    bottomLeft = readChild(QStringLiteral("KeystoneCorrectionV2_bottomLeft"), QPointF(0.15, 0.95)).toPointF();
    bottomRight = readChild(QStringLiteral("KeystoneCorrectionV2_bottomRight"), QPointF(0.85, 0.95)).toPointF();
    widthHeightRatio = readChild(QStringLiteral("KeystoneCorrectionV2_widthHeightRatio"), 16.0 / 9.0).toReal();
}

int DeviceSettingController::getKeystoneCorrectionV2_ZoomSize()
{
    return readChild(QStringLiteral("KeystoneCorrectionV2_ZoomSize"), 100).toInt();
}

void DeviceSettingController::setKeystoneCorrectionV2_Position(const QPointF& position)
{
    writeChild(QStringLiteral("KeystoneCorrectionV2_Position"), position);
}

QPointF DeviceSettingController::getKeystoneCorrectionV2_Position()
{
    return readChild(QStringLiteral("KeystoneCorrectionV2_Position"), QPointF(0, 0)).toPointF();
}

// An absent key gives 0 by 0. QSizeF::isValid is true for that size, so isEmpty is the test for
// "no size stored".
QSizeF DeviceSettingController::getKeystoneCorrectionV2_100PersentSize()
{
    return readChild(QStringLiteral("KeystoneCorrectionV2_100PersentSize"), QSizeF(0, 0)).toSizeF();
}

// Kept only in this object and never written to the file: another controller for the same child
// does not see it, and it ends with the object. It works without m_bValid because no handle is
// involved.
void DeviceSettingController::setKeystoneCorrectionV2_BeforeDone_ZoomSize(int zoom)
{
    QMutexLocker locker(&m_mutex);
    m_nKeystoneCorrectionV2BeforeDoneZoomSize = zoom;
}

int DeviceSettingController::getKeystoneCorrectionV2_BeforeDone_ZoomSize()
{
    QMutexLocker locker(&m_mutex);
    return m_nKeystoneCorrectionV2BeforeDoneZoomSize;
}

// ---- camera parameters -------------------------------------------------------------------

#define LUMI_CAMERA_VALUE(Name, Key)                                                               \
    void DeviceSettingController::setWebCamParameter##Name(int value)                              \
    {                                                                                              \
        writeCamera(QStringLiteral(Key), value);                                                   \
    }                                                                                              \
    int DeviceSettingController::getWebCamParameter##Name()                                        \
    {                                                                                              \
        return readCamera(QStringLiteral(Key), kCameraValueNotStored).toInt();                     \
    }
// Differs from the value macro in its fallback: an absent flag reads as kCameraAutoNotStored, an
// absent value as kCameraValueNotStored. Callers have to test for these constants before passing a
// result on to a camera.
#define LUMI_CAMERA_AUTO(Name, Key)                                                                \
    void DeviceSettingController::setWebCamParameter##Name##Auto(int flag)                         \
    {                                                                                              \
        writeCamera(QStringLiteral(Key), flag);                                                    \
    }                                                                                              \
    int DeviceSettingController::getWebCamParameter##Name##Auto()                                  \
    {                                                                                              \
        return readCamera(QStringLiteral(Key), kCameraAutoNotStored).toInt();                      \
    }

// As with the child keys, the quoted text is the file format. Gain, Focus and Zoom store their
// value under "Webcam" with a small c but their flag under "WebCam"; leave both as they are, or
// settings already stored may no longer be found.
LUMI_CAMERA_VALUE(Brightness, "WebCamParameterBrightness")
LUMI_CAMERA_AUTO(Brightness, "WebCamParameterBrightnessAuto")
LUMI_CAMERA_VALUE(Contrast, "WebCamParameterContrast")
LUMI_CAMERA_AUTO(Contrast, "WebCamParameterContrastAuto")
LUMI_CAMERA_VALUE(Saturation, "WebCamParameterSaturation")
LUMI_CAMERA_AUTO(Saturation, "WebCamParameterSaturationAuto")
LUMI_CAMERA_VALUE(Hue, "WebCamParameterHue")
LUMI_CAMERA_AUTO(Hue, "WebCamParameterHueAuto")
LUMI_CAMERA_VALUE(Sharpness, "WebCamParameterSharpness")
LUMI_CAMERA_AUTO(Sharpness, "WebCamParameterSharpnessAuto")
LUMI_CAMERA_VALUE(Gamma, "WebCamParameterGamma")
LUMI_CAMERA_AUTO(Gamma, "WebCamParameterGammaAuto")
LUMI_CAMERA_VALUE(Iris, "WebCamParameterIris")
LUMI_CAMERA_AUTO(Iris, "WebCamParameterIrisAuto")
LUMI_CAMERA_VALUE(Pan, "WebCamParameterPan")
LUMI_CAMERA_AUTO(Pan, "WebCamParameterPanAuto")
LUMI_CAMERA_VALUE(Tilt, "WebCamParameterTilt")
LUMI_CAMERA_AUTO(Tilt, "WebCamParameterTiltAuto")
LUMI_CAMERA_VALUE(Roll, "WebCamParameterRoll")
LUMI_CAMERA_AUTO(Roll, "WebCamParameterRollAuto")
LUMI_CAMERA_VALUE(ColorEnable, "WebCamParameterColorEnable")
LUMI_CAMERA_AUTO(ColorEnable, "WebCamParameterColorEnableAuto")
LUMI_CAMERA_VALUE(LowLight, "WebCamParameterLowLight")
LUMI_CAMERA_VALUE(WhiteBalance, "WebCamParameterWhiteBalance")
LUMI_CAMERA_AUTO(WhiteBalance, "WebCamParameterWhiteBalanceAuto")
LUMI_CAMERA_VALUE(BackLightCompensation, "WebCamParameterBackLightCompensation")
LUMI_CAMERA_AUTO(BackLightCompensation, "WebCamParameterBackLightCompensationAuto")
LUMI_CAMERA_VALUE(Exposure, "WebCamParameterExposure")
LUMI_CAMERA_AUTO(Exposure, "WebCamParameterExposureAuto")
LUMI_CAMERA_VALUE(PowerLineFrequency, "WebCamParameterPowerLineFrequency")
LUMI_CAMERA_VALUE(Gain, "WebcamParameterGain")
LUMI_CAMERA_AUTO(Gain, "WebCamParameterGainAuto")
LUMI_CAMERA_VALUE(Focus, "WebcamParameterFocus")
LUMI_CAMERA_AUTO(Focus, "WebCamParameterFocusAuto")
LUMI_CAMERA_VALUE(Zoom, "WebcamParameterZoom")
LUMI_CAMERA_AUTO(Zoom, "WebCamParameterZoomAuto")
#undef LUMI_CAMERA_VALUE
#undef LUMI_CAMERA_AUTO

void DeviceSettingController::setPowerLineFrequencyAuto(int flag)
{
    // Written out by hand because the method's name lacks the WebCamParameter prefix that the
    // macro would give it; the key follows the usual pattern.
    writeCamera(QStringLiteral("WebCamParameterPowerLineFrequencyAuto"), flag);
}

void DeviceSettingController::setWebCamParameterFocus_AutoFocusMode(bool on)
{
    writeCamera(QStringLiteral("WebCamParameterFocus_AutoFocusMode"), on);
}

bool DeviceSettingController::getWebCamParameterFocus_AutoFocusMode()
{
    return readCamera(QStringLiteral("WebCamParameterFocus_AutoFocusMode"), false).toBool();
}

void DeviceSettingController::setWebCamVideoNoiseReductionOnOff(bool on)
{
    writeCamera(QStringLiteral("WebCamVideoNoiseReductionOnOff"), on);
}

bool DeviceSettingController::getWebCamVideoNoiseReductionOnOff()
{
    return readCamera(QStringLiteral("WebCamVideoNoiseReductionOnOff"), false).toBool();
}

void DeviceSettingController::setWebCamVideoNoiseReductionMode(int mode)
{
    writeCamera(QStringLiteral("WebCamVideoNoiseReductionMode"), mode);
}

int DeviceSettingController::getWebCamVideoNoiseReductionMode()
{
    // The mode has a default of its own, 1, which applies even while the separate on/off key is
    // absent and reads as off.
    return readCamera(QStringLiteral("WebCamVideoNoiseReductionMode"), 1).toInt();
}

// ---- whole profiles ----------------------------------------------------------------------

PROFILE_INFO DeviceSettingController::getProfileInfo(const QString& profile)
{
    // Builds a list without gaps from scene 0 to the highest scene group found, so a scene's
    // position in the list equals its index. With the groups "0", "3" and a camera's id, highest
    // becomes 3 and four entries result, those for 1 and 2 without children. An unknown profile or
    // a refused name gives an empty list.
    PROFILE_INFO info;
    if (!lumi::isValidSettingsGroupName(profile)) {
        return info;
    }
    auto handle = openProfileHandle();
    handle->beginGroup(profile);
    int highest = -1;
    for (const QString& group : handle->childGroups()) {
        highest = std::max(highest, sceneIndexOfGroup(group));
    }
    for (int scene = 0; scene <= highest; ++scene) {
        PROFILE_SCENE_INFO sceneInfo;
        sceneInfo.nSceneIndex = scene;
        // childGroups looks only at the current group, so the handle enters the scene and must
        // leave it again before the next turn; otherwise scene 1 would be looked up inside scene
        // 0.
        handle->beginGroup(QString::number(scene, 10));
        sceneInfo.childIdList = handle->childGroups();
        handle->endGroup();
        info.sceneInfoList.append(sceneInfo);
    }
    return info;
}

// QSettings knows no empty groups, so a profile exists only once a value is stored below it. One
// scene or camera group is enough; keys lying directly in the profile do not count.
bool DeviceSettingController::IsProfileExist(const QString& profile)
{
    if (!lumi::isValidSettingsGroupName(profile)) {
        return false;
    }
    auto handle = openProfileHandle();
    handle->beginGroup(profile);
    return !handle->childGroups().isEmpty();
}

// Copies the keys of the children inside the first-level groups and overwrites equal keys in the
// destination, but keeps what only the destination has. Camera parameters lie directly in a
// first-level group, without a child group below, so this walk does not copy them; editProfile
// does carry them over.
void DeviceSettingController::copyProfile(const QString& source, const QString& destination)
{
    if (!lumi::isValidSettingsGroupName(source) || !lumi::isValidSettingsGroupName(destination)) {
        qCWarning(lcDeviceSettings) << "copyProfile: invalid profile name" << source << destination;
        return;
    }
    if (source == destination) {
        return; // a copy onto itself writes every key back unchanged
    }
    // Two handles, since source and destination must each keep a current group of their own during
    // the walk. Their begin and end calls have to stay in step, or keys would land at the wrong
    // depth.
    auto from = openProfileHandle();
    auto to = openProfileHandle();
    from->beginGroup(source);
    to->beginGroup(destination);
    for (const QString& scene : from->childGroups()) {
        from->beginGroup(scene);
        to->beginGroup(scene);
        for (const QString& child : from->childGroups()) {
            from->beginGroup(child);
            to->beginGroup(child);
            for (const QString& key : from->allKeys()) {
                to->setValue(key, from->value(key));
            }
            from->endGroup();
            to->endGroup();
        }
        from->endGroup();
        to->endGroup();
    }
}

// Renames by copying every key and then removing the old group. An existing newName is merged
// into, not replaced first. Controllers built for oldName stay in its group, so a later write
// through one of them would make the old profile exist again.
void DeviceSettingController::editProfile(const QString& oldName, const QString& newName)
{
    if (!lumi::isValidSettingsGroupName(oldName) || !lumi::isValidSettingsGroupName(newName)) {
        qCWarning(lcDeviceSettings) << "editProfile: invalid profile name" << oldName << newName;
        return;
    }
    if (oldName == newName) {
        return; // copying onto itself and then removing the old name would lose the profile
    }
    auto from = openProfileHandle();
    auto to = openProfileHandle();
    from->beginGroup(oldName);
    to->beginGroup(newName);
    // Every key at every depth moves, the camera parameters of the profile's devices included.
    for (const QString& key : from->allKeys()) {
        // allKeys returns paths relative to the profile, such as "0/cam/Rotate", and setValue
        // recreates the groups in between.
        to->setValue(key, from->value(key));
    }
    // Back to Profile first, because remove takes a name relative to the current group; inside
    // oldName it would look for a group oldName within itself. It comes after the loop so that
    // nothing is removed before it is copied.
    from->endGroup();
    from->remove(oldName);
}

// Removes the child's settings in this one scene. Its camera parameters lie at profile level and
// stay, so other scenes that show the same child keep them.
void DeviceSettingController::deleteChildProfile(const QString& profile, int sceneIndex, const QString& childId)
{
    // Logged before the checks, so a refused call leaves a trace too. The parts are joined without
    // separators: profile Home, scene 0 and child cam read as "Home0cam".
    qCInfo(lcDeviceSettings).noquote() << QStringLiteral("deleteChildProfile ") + profile
            + QString::number(sceneIndex) + childId;
    if (!lumi::isValidSettingsGroupName(profile) || !lumi::isValidSettingsGroupName(childId)) {
        qCWarning(lcDeviceSettings) << "deleteChildProfile: invalid profile name or child id" << profile << childId;
        return;
    }
    auto handle = openProfileHandle();
    handle->beginGroup(profile);
    handle->beginGroup(QString::number(sceneIndex, 10));
    // QSettings clears the whole current group, here the scene, when remove is given an empty
    // name, so the name check must stay ahead of this call.
    handle->remove(childId);
}

// Moves a scene's settings to another index within the profile. To close a gap, call it from the
// lowest scene upwards, 2 to 1 and then 3 to 2; with 3 to 2 first, the settings of scene 2 would
// be replaced before they had moved. The source scene should have settings, since the target is
// cleared even when there is nothing to move.
void DeviceSettingController::renumberScene(const QString& profile, int fromScene, int toScene)
{
    // Equal indexes must be refused: removing the target first would then delete the source
    // itself.
    if (!lumi::isValidSettingsGroupName(profile) || fromScene < 0 || toScene < 0 || fromScene == toScene) {
        qCWarning(lcDeviceSettings) << "renumberScene: refused" << profile << fromScene << toScene;
        return;
    }
    auto handle = openProfileHandle();
    handle->beginGroup(profile);
    const QString from = QString::number(fromScene, 10);
    const QString to = QString::number(toScene, 10);
    handle->remove(to); // the target scene's settings are replaced, not merged
    handle->beginGroup(from);
    // Keys and values are collected before anything is written, because this single handle cannot
    // stand in the source and the target group at once.
    const QStringList keys = handle->allKeys();
    QList<QVariant> values;
    for (const QString& key : keys) {
        values.append(handle->value(key));
    }
    // Returns to the profile group, to which the paths written and removed below are relative.
    handle->endGroup();
    for (int i = 0; i < keys.size(); ++i) {
        // Moving scene 2 to 1, the key "cam/Rotate" is written as "1/cam/Rotate".
        handle->setValue(to + QLatin1Char('/') + keys.at(i), values.at(i));
    }
    // Last, once the copies are in place. remove matches whole group names, so removing "1" leaves
    // scene "10" alone.
    handle->remove(from);
}
