// DeviceSettingController: the per-source settings store. One object serves one scene child
// of one scene of one profile; the static operations answer questions about whole profiles.
// It owns the group "Profile" of "config.ini" (GlobalSettingController owns "Global"):
//
//   [Profile]
//   <profile>\<scene index>\<child id>\<key>   scene-child keys      (m_pSettings)
//   <profile>\<child id>\<key>                 camera parameters     (m_pCameraSettings),
//                                              shared by every scene of the profile
//
// Every key has a default that applies while it is absent; the camera parameters use
// 100000000 (value) and -1 (automatic flag) for "not stored, the device's own value applies".
// A store object may be used from several threads: its two handles are guarded by its own
// mutex. A store opened with an empty profile name or child id, or one holding "/" or "\",
// refuses every write and answers every read with the default.
#pragma once

#include <QColor>
#include <QList>
#include <QMutex>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "SceneChildInfo.h"
#include "VexaGstParam.h"

class QSettings;

struct PROFILE_SCENE_INFO {
    int nSceneIndex = 0;
    QStringList childIdList;
};

struct PROFILE_INFO {
    QString strProfileName; // left empty by getProfileInfo
    QList<PROFILE_SCENE_INFO> sceneInfoList; // ascending scene index
};

class DeviceSettingController {
public:
    DeviceSettingController(const QString& profile, int sceneIndex, const QString& childId);
    ~DeviceSettingController();
    DeviceSettingController(const DeviceSettingController&) = delete;
    DeviceSettingController& operator=(const DeviceSettingController&) = delete;

    // Value of a camera parameter or automatic flag that was never stored.
    static constexpr int kCameraValueNotStored = 100000000;
    static constexpr int kCameraAutoNotStored = -1;

    // ---- scene-child keys ----
    void setSceneChildType(int type);
    int getSceneChildType();
    void setLastResolution(const QSize& resolution);
    QSize getLastResolution();
    void setLastFps(const VexaGstFrameRate& frameRate);
    VexaGstFrameRate getLastFps();
    void setIsModifyFormat(bool modified);
    bool getIsModifyFormat();
    void setPosition(const QRectF& position);
    QRectF getPosition();
    void setRotate(int rotate);
    int getRotate();
    void setFlip(int flip);
    int getFlip();
    void setZoomSize(float zoom);
    float getZoomSize();
    void setOrder(int order);
    int getOrder();
    void setId(int id);
    int getId();
    void setFaceBeautyOnOff(bool on);
    bool getFaceBeautyOnOff();
    void setFaceBeautyWhite(int white);
    int getFaceBeautyWhite();
    void setFaceBeautySmooth(int smooth);
    int getFaceBeautySmooth();
    void setFace2dOn(bool on);
    bool getFace2dOn();
    void setFace2dIndex(int index);
    int getFace2dIndex();
    void setFace2dFilePath(const QString& path);
    QString getFace2dFilePath();
    void setEptzOnOff(bool on);
    bool getEptzOnOff(); // writes Eptz_OnOff = false when it reads false
    void setEptzMode(int mode);
    int getEptzMode();
    void setEptzSelectedIndex(int index);
    int getEptzSelectedIndex();
    void setEptzOrginalZoomSize(int zoom);
    int getEptzOrginalZoomSize();
    void setIsEnableRtxBackgroundRemove(bool enable);
    bool getIsEnableRtxBackgroundRemove();
    void setIsEnableRtxAutoLevel(bool enable);
    bool getIsEnableRtxAutoLevel();
    void setRtxBackgroundRemoveLevel(float level);
    int getRtxBackgroundRemoveLevel(); // the stored level truncated toward zero
    void setRtxType(int type);
    int getRtxType();
    void setRtxBackgroundRemoveBlur(float blur);
    float getRtxBackgroundRemoveBlur(); // a fraction 0 to 1; 0.2941 while absent
    void setRtxBackgroundRemoveImage(const QString& path);
    QString getRtxBackgroundRemoveImage();
    void setRtxBackgroundRemoveColor(const QColor& color);
    QColor getRtxBackgroundRemoveColor();
    bool getKeystoneCorrectionEnable();
    float getKeystoneCorrectionVertical();
    float getKeystoneCorrectionHorizontal();
    void setKeystoneCorrectionEnableV2(bool enable);
    bool getKeystoneCorrectionEnableV2();
    void setKeystoneCorrectionModeV2(bool automatic);
    bool getKeystoneCorrectionModeV2();
    void setKeystoneCorrectionPointV2(const QPointF& topLeft, const QPointF& topRight, const QPointF& bottomLeft,
                                      const QPointF& bottomRight, double widthHeightRatio);
    void getKeystoneCorrectionPointV2(QPointF& topLeft, QPointF& topRight, QPointF& bottomLeft,
                                      QPointF& bottomRight, double& widthHeightRatio);
    void setKeystoneCorrectionIsDoneV2(bool done);
    bool getKeystoneCorrectionIsDoneV2();
    int getKeystoneCorrectionV2_ZoomSize();
    void setKeystoneCorrectionV2_AdjustMode(int mode);
    int getKeystoneCorrectionV2_AdjustMode();
    void setKeystoneCorrectionV2_AdjustWidthPersent(int percent);
    int getKeystoneCorrectionV2_AdjustWidthPersent();
    void setKeystoneCorrectionV2_AdjustHeightPersent(int percent);
    int getKeystoneCorrectionV2_AdjustHeightPersent();
    void setKeystoneCorrectionV2_Position(const QPointF& position);
    QPointF getKeystoneCorrectionV2_Position();
    QSizeF getKeystoneCorrectionV2_100PersentSize();
    // The zoom before the corner editing was finished: kept by this object only (no key in
    // the file), 100 until set.
    void setKeystoneCorrectionV2_BeforeDone_ZoomSize(int zoom);
    int getKeystoneCorrectionV2_BeforeDone_ZoomSize();
    void setPropertyNormalAutoOnOff(int on);
    int getPropertyNormalAutoOnOff();
    void setPropertyAdvanceAutoOnOff(int on);
    int getPropertyAdvanceAutoOnOff();

    // ---- camera parameters (shared by every scene of the profile) ----
    void setWebCamParameterBrightness(int value);
    int getWebCamParameterBrightness();
    void setWebCamParameterBrightnessAuto(int flag);
    int getWebCamParameterBrightnessAuto();
    void setWebCamParameterContrast(int value);
    int getWebCamParameterContrast();
    void setWebCamParameterContrastAuto(int flag);
    int getWebCamParameterContrastAuto();
    void setWebCamParameterSaturation(int value);
    int getWebCamParameterSaturation();
    void setWebCamParameterSaturationAuto(int flag);
    int getWebCamParameterSaturationAuto();
    void setWebCamParameterHue(int value);
    int getWebCamParameterHue();
    void setWebCamParameterHueAuto(int flag);
    int getWebCamParameterHueAuto();
    void setWebCamParameterSharpness(int value);
    int getWebCamParameterSharpness();
    void setWebCamParameterSharpnessAuto(int flag);
    int getWebCamParameterSharpnessAuto();
    void setWebCamParameterGamma(int value);
    int getWebCamParameterGamma();
    void setWebCamParameterGammaAuto(int flag);
    int getWebCamParameterGammaAuto();
    void setWebCamParameterIris(int value);
    int getWebCamParameterIris();
    void setWebCamParameterIrisAuto(int flag);
    int getWebCamParameterIrisAuto();
    void setWebCamParameterPan(int value);
    int getWebCamParameterPan();
    void setWebCamParameterPanAuto(int flag);
    int getWebCamParameterPanAuto();
    void setWebCamParameterTilt(int value);
    int getWebCamParameterTilt();
    void setWebCamParameterTiltAuto(int flag);
    int getWebCamParameterTiltAuto();
    void setWebCamParameterRoll(int value);
    int getWebCamParameterRoll();
    void setWebCamParameterRollAuto(int flag);
    int getWebCamParameterRollAuto();
    void setWebCamParameterColorEnable(int value);
    int getWebCamParameterColorEnable();
    void setWebCamParameterColorEnableAuto(int flag);
    int getWebCamParameterColorEnableAuto();
    void setWebCamParameterLowLight(int value);
    int getWebCamParameterLowLight();
    void setWebCamParameterWhiteBalance(int value);
    int getWebCamParameterWhiteBalance();
    void setWebCamParameterWhiteBalanceAuto(int flag);
    int getWebCamParameterWhiteBalanceAuto();
    void setWebCamParameterBackLightCompensation(int value);
    int getWebCamParameterBackLightCompensation();
    void setWebCamParameterBackLightCompensationAuto(int flag);
    int getWebCamParameterBackLightCompensationAuto();
    void setWebCamParameterExposure(int value);
    int getWebCamParameterExposure();
    void setWebCamParameterExposureAuto(int flag);
    int getWebCamParameterExposureAuto();
    void setWebCamParameterPowerLineFrequency(int value);
    int getWebCamParameterPowerLineFrequency();
    void setPowerLineFrequencyAuto(int flag); // written only; nothing reads it
    void setWebCamParameterGain(int value);
    int getWebCamParameterGain();
    void setWebCamParameterGainAuto(int flag);
    int getWebCamParameterGainAuto();
    void setWebCamParameterFocus(int value);
    int getWebCamParameterFocus();
    void setWebCamParameterFocusAuto(int flag);
    int getWebCamParameterFocusAuto();
    void setWebCamParameterZoom(int value);
    int getWebCamParameterZoom();
    void setWebCamParameterZoomAuto(int flag);
    int getWebCamParameterZoomAuto();
    void setWebCamParameterFocus_AutoFocusMode(bool on);
    bool getWebCamParameterFocus_AutoFocusMode();
    void setWebCamVideoNoiseReductionOnOff(bool on);
    bool getWebCamVideoNoiseReductionOnOff();
    void setWebCamVideoNoiseReductionMode(int mode);
    int getWebCamVideoNoiseReductionMode();

    // ---- whole profiles ----
    // The scenes stored for a profile: one entry for every index from 0 to the highest scene
    // group stored (scenes without a stored child give an empty list).
    static PROFILE_INFO getProfileInfo(const QString& profile);
    static bool IsProfileExist(const QString& profile);
    // Copies the scene children (Profile/<source>/<scene>/<child> and below) into another
    // profile; camera parameters are not copied.
    static void copyProfile(const QString& source, const QString& destination);
    // Renames a profile keeping every key, camera parameters included. Renaming a profile to
    // its own name changes nothing; an invalid name on either side is refused.
    static void editProfile(const QString& oldName, const QString& newName);
    static void deleteChildProfile(const QString& profile, int sceneIndex, const QString& childId);
    // Moves the stored settings of one scene of a profile to another scene number (after a
    // scene was deleted, the following scenes move down by one).
    static void renumberScene(const QString& profile, int fromScene, int toScene);

private:
    QVariant readChild(const QString& key, const QVariant& defaultValue);
    // A stored number outside min..max (or no number at all) reads as the default; the first
    // such read of each key of the file logs the value found and the default used.
    QVariant readChildInRange(const QString& key, const QVariant& defaultValue, double min, double max);
    void writeChild(const QString& key, const QVariant& value);
    QVariant readCamera(const QString& key, const QVariant& defaultValue);
    void writeCamera(const QString& key, const QVariant& value);

    QSettings* m_pSettings = nullptr;       // Profile/<profile>/<scene>/<child id>
    QSettings* m_pCameraSettings = nullptr; // Profile/<profile>/<child id>
    QString m_strChildId;
    bool m_bValid = false;
    int m_nKeystoneCorrectionV2BeforeDoneZoomSize = 100;
    QMutex m_mutex;
};
