// DeviceInfoController: the capability profile of one capture device, read from the bundle's
// read-only capability file "deviceInfoINI" (executable folder + "/../Resources/deviceInfoINI").
//
// The file holds one group per device family, named by a piece of the family's vidpid key
// ("vid_0123&pid_0045" for one model, "vid_0123" for every model of a vendor). A device's
// vidpid key is made from the vendor and product id that its Base64 device id carries
// ("291-69-..." gives "vid_0123&pid_0045"); the longest group name the key contains wins,
// "Unknown" otherwise. Members are public and read directly by the rest of the program.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class DeviceInfoController {
public:
    // isVidPid false: id is a device id and the vidpid key is derived from it; true: id is
    // the vidpid key itself.
    DeviceInfoController(const QString& id, bool isVidPid);

    // Reads "EasingCurve" of the group "GuiSetting" into mEasingCurve.
    void updateUiSetting();

    // Every group name of the capability file once, in the order of first occurrence.
    static QStringList getDeviceSupportList();

    // What the debug dump writes about a device id that yields no vidpid key: the product
    // number and name of the video device the capture-device layer lists under that id.
    // The device manager installs the look-up; without it the dump shows an empty record.
    using VideoDeviceLookup = std::function<bool(const QString& id, int& product, QString& name)>;
    static void setVideoDeviceLookup(VideoDeviceLookup lookup);

    QList<int> mSupportFunction;            // side-bar functions, descending
    int mEasingCurve = 23;
    bool mNeedShowFw = false;
    bool mSupportNoiseCancelation = false;
    bool mQualityEfficacySetting = false;
    bool mDisableGainWhenExposureAuto = true;
    bool mUnplugDelay = false;
    bool mAutoVideoFormat = false;
    bool mSupportOnceAutoFocus = false;
    bool mExporeAutoNoGain = false;
    int mVirtualDeviceBaseFormat = -1;
    int mMaxZoomSize = 400;
    int mCameraCount = 1;
    int mVideoFormat = 9;                   // VIDEO_FORMAT, MJPEG
    bool mShowSourceSetting = true;
    QString mDirection = QStringLiteral("Center");
    QString mDeviceIconName;
    QString mDeviceProductName;
    QString mDeviceGaProductName;
    QString mDeviceTabName;
    QString mDeviceName;
    QString mResolutionRatioSameSide = QStringLiteral("width");
    QString mPath;

    // The vidpid key of a device id, or an empty text when the decoded id has no "-".
    static QString vidPidFromDeviceId(const QString& deviceId);

private:
    void writeDebugDump(const QString& id) const;
};
