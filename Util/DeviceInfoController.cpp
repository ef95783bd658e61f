/*
 * Builds a capability record in three steps: a device id is reduced to a vidpid key, the key is
 * matched against the group names of an INI file, and the winning group's values are copied into
 * the members. Constructions share one reader, opened on first need, and run one at a time because
 * beginGroup and endGroup change its state. The GUI setting and the group list use short-lived
 * readers of their own and take no lock. An id that yields no key leaves the initial values and
 * may add a debug record, for which an installed look-up supplies the product data.
 */
#include "DeviceInfoController.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>
#include <QTextStream>

#include <algorithm>
#include <memory>

namespace {
Q_LOGGING_CATEGORY(lcDeviceInfo, "lumi.deviceinfo")

// The one reader of the capability file shared by every record (never destroyed), and the
// lock that serialises every construction: each one moves the shared reader's group.
QSettings* mQSetting = nullptr;
QMutex mCreateDeviceInfoLock;

// Guards g_lookup and stays held while the look-up runs. QMutex is not recursive here, so a
// look-up that calls setVideoDeviceLookup would deadlock.
QMutex g_lookupLock;
DeviceInfoController::VideoDeviceLookup g_lookup;

// Counts the first opening too: the retry loop runs from 1 to 50, so an empty file is reopened at
// most 50 times, without a pause between attempts.
constexpr int kReaderAttempts = 51;

// Relative to the executable's folder, so the QCoreApplication object must exist before a path is
// asked for.
QString resourcesPath(const QString& name)
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/") + name;
}

// The caller owns the reader. The codec is set before anything is read, since it decides how
// non-ASCII values are decoded.
QSettings* openReader(const QString& path)
{
    auto* reader = new QSettings(path, QSettings::IniFormat);
    reader->setIniCodec("UTF-8");
    return reader;
}

// The group of a key as the INI reader lists it: the text before the first "/".
QString groupOfKey(const QString& key)
{
    // "vid_0123/CameraCount" gives "vid_0123"; a key without a slash counts as a group under its
    // own full name.
    const int slash = key.indexOf(QLatin1Char('/'));
    return slash < 0 ? key : key.left(slash);
}

bool containsCaseInsensitive(const QStringList& names, const QString& name)
{
    return std::any_of(names.cbegin(), names.cend(),
                       [&](const QString& seen) { return seen.compare(name, Qt::CaseInsensitive) == 0; });
}
} // namespace

// Decodes the Base64 id, takes the first two "-" separated pieces as decimal numbers and prints
// them as lower-case hex, zero-padded to at least four digits: 291 is 0x123 and becomes "0123", 69
// is 0x45 and becomes "0045".
QString DeviceInfoController::vidPidFromDeviceId(const QString& deviceId)
{
    const QByteArray decoded = QByteArray::fromBase64(deviceId.toLocal8Bit());
    const QString text = QString::fromUtf8(decoded.constData()); // ends at the first NUL
    const QStringList pieces = text.split(QLatin1Char('-'), Qt::KeepEmptyParts);
    if (pieces.size() < 2) {
        return QString();
    }
    // Conversion errors are not reported: a piece that is no decimal number counts as 0, so "x-69"
    // still yields a key, "vid_0000&pid_0045".
    const int vendor = pieces.at(0).toInt(nullptr, 10);
    const int product = pieces.at(1).toInt(nullptr, 10);
    return QStringLiteral("%1_%2%3_%4")
        .arg(QStringLiteral("vid"), QStringLiteral("%1").arg(vendor, 4, 16, QLatin1Char('0')), QStringLiteral("&pid"),
             QStringLiteral("%1").arg(product, 4, 16, QLatin1Char('0')));
}

// Replaces the previous look-up. An empty function switches it off, and the dump then shows
// product 0 and an empty name.
void DeviceInfoController::setVideoDeviceLookup(VideoDeviceLookup lookup)
{
    QMutexLocker locker(&g_lookupLock);
    g_lookup = std::move(lookup);
}

// Holds mCreateDeviceInfoLock from start to end, covering the opening of the shared reader, the
// group search and the reads inside the chosen group.
DeviceInfoController::DeviceInfoController(const QString& id, bool isVidPid)
{
    QMutexLocker locker(&mCreateDeviceInfoLock);
    mPath = resourcesPath(QStringLiteral("deviceInfoINI"));

    QString vidPid = id;
    if (!isVidPid) {
        vidPid = vidPidFromDeviceId(id);
        // This return comes before beginGroup, so the shared reader stays at its top level for the
        // next construction. The names stay empty here, whereas a key that matches no group gets
        // the defaults read below, such as "Unknown".
        if (vidPid.isEmpty()) {
            qCWarning(lcDeviceInfo) << "no vidpid key in device id" << id;
            writeDebugDump(id);
            return; // the record keeps its initial values
        }
    }

    // Only the first construction that gets this far opens the file; later ones reuse the reader.
    if (!mQSetting) {
        mQSetting = openReader(mPath);
        // A file that is being replaced may read as empty for a moment: ask again.
        for (int attempt = 1; attempt < kReaderAttempts && mQSetting->allKeys().isEmpty(); ++attempt) {
            delete mQSetting;
            mQSetting = openReader(mPath);
        }
    }

    QStringList seen;
    QString family;
    for (const QString& key : mQSetting->allKeys()) { // ascending order of the full key
        const QString group = groupOfKey(key);
        if (containsCaseInsensitive(seen, group)) {
            continue;
        }
        seen.append(group);
        // The comparison is >= so that a longer group replaces a shorter one and, at equal length,
        // the later one wins. For "vid_0123&pid_0045", the group "vid_0123" (8 characters) is
        // taken first and then gives way to "vid_0123&pid_0045" (17).
        if (vidPid.contains(group, Qt::CaseInsensitive) && group.size() >= family.size()) {
            family = group;
        }
    }
    // "Unknown" is an ordinary group name: if the file has such a group its values apply,
    // otherwise each read below falls back to its default.
    const QString chosen = family.isEmpty() ? QStringLiteral("Unknown") : family;
    mQSetting->beginGroup(chosen);

    mSupportFunction.clear();
    const QString functions = mQSetting->value(QStringLiteral("Ui_SupportFunction"), QStringLiteral("0")).toString();
    mNeedShowFw = mQSetting->value(QStringLiteral("Ui_ShowFw"), false).toBool();
    mDeviceIconName = mQSetting->value(QStringLiteral("Ui_DeviceIcon"), QStringLiteral("product_img_qm61.png")).toString();
    mDeviceProductName = mQSetting->value(QStringLiteral("ProductName"), QStringLiteral("Unknown")).toString();
    mDeviceTabName = mQSetting->value(QStringLiteral("DeviceTabName"), QStringLiteral("Unknown")).toString();
    mResolutionRatioSameSide = mQSetting->value(QStringLiteral("ResolutionRatioSameSide"), QStringLiteral("width")).toString();
    mDeviceGaProductName = mQSetting->value(QStringLiteral("DeviceGaProductName"), QStringLiteral("Unknown")).toString();
    mDeviceName = mQSetting->value(QStringLiteral("Ui_DeviceName"), QStringLiteral("Unknown")).toString();
    mSupportNoiseCancelation = mQSetting->value(QStringLiteral("Ui_NoiseCancelation"), false).toBool();
    mQualityEfficacySetting = mQSetting->value(QStringLiteral("Ui_QualityEfficacySetting"), false).toBool();
    mDisableGainWhenExposureAuto = mQSetting->value(QStringLiteral("Ui_DisableGainWhenExposureAuto"), true).toBool();
    mExporeAutoNoGain = mQSetting->value(QStringLiteral("Ui_ExporeAuto_NoGain"), false).toBool();
    mUnplugDelay = mQSetting->value(QStringLiteral("UnplugDelay"), false).toBool();
    mVirtualDeviceBaseFormat = mQSetting->value(QStringLiteral("VirtualDeviceBaseFormat"), -1).toInt();
    mMaxZoomSize = mQSetting->value(QStringLiteral("Ui_MaxZoomSize"), 400).toInt();
    mCameraCount = mQSetting->value(QStringLiteral("CameraCount"), 1).toInt();
    mDirection = mQSetting->value(QStringLiteral("Direction"), QStringLiteral("Center")).toString();
    mAutoVideoFormat = mQSetting->value(QStringLiteral("AutoVideoFormat"), false).toBool();
    mSupportOnceAutoFocus = mQSetting->value(QStringLiteral("SupportOnceAutoFocus"), false).toBool();
    mVideoFormat = mQSetting->value(QStringLiteral("VideoFormat"), 9).toInt();
    mShowSourceSetting = mQSetting->value(QStringLiteral("ShowSourceSetting"), true).toBool();

    // "2|11|5" ends as 11, 5, 2, ordered as numbers and not as text. An empty or non-numeric piece
    // becomes 0 and duplicates stay; a missing entry gives the single function 0.
    for (const QString& piece : functions.split(QLatin1Char('|'), Qt::KeepEmptyParts)) {
        mSupportFunction.append(piece.toInt(nullptr, 10));
    }
    std::sort(mSupportFunction.begin(), mSupportFunction.end());
    std::reverse(mSupportFunction.begin(), mSupportFunction.end());

    // Must pair with beginGroup: with the group left open, the next construction's allKeys would
    // list only this group's keys and its beginGroup would nest inside it.
    mQSetting->endGroup();

    qCInfo(lcDeviceInfo) << "path =" << mPath << "family =" << chosen << "vidpid =" << vidPid;
    qCInfo(lcDeviceInfo) << "mSupportFunction =" << mSupportFunction << "mNeedShowFw =" << mNeedShowFw
                         << "mDeviceIconName =" << mDeviceIconName << "mDeviceProductName =" << mDeviceProductName
                         << "mDeviceTabName =" << mDeviceTabName
                         << "mResolutionRatioSameSide =" << mResolutionRatioSameSide
                         << "mDeviceGaProductName =" << mDeviceGaProductName << "mDeviceName =" << mDeviceName
                         << "mSupportNoiseCancelation =" << mSupportNoiseCancelation
                         << "mQualityEfficacySetting =" << mQualityEfficacySetting
                         << "mDisableGainWhenExposureAuto =" << mDisableGainWhenExposureAuto
                         << "mExporeAutoNoGain =" << mExporeAutoNoGain << "mUnplugDelay =" << mUnplugDelay
                         << "mVirtualDeviceBaseFormat =" << mVirtualDeviceBaseFormat
                         << "mMaxZoomSize =" << mMaxZoomSize << "mCameraCount =" << mCameraCount
                         << "mDirection =" << mDirection << "mAutoVideoFormat =" << mAutoVideoFormat
                         << "mSupportOnceAutoFocus =" << mSupportOnceAutoFocus << "mVideoFormat =" << mVideoFormat
                         << "mShowSourceSetting =" << mShowSourceSetting;
}

// Opens the file afresh on each call, so it leaves the shared reader's group alone. A missing
// entry gives 23, a text that is no number gives 0.
void DeviceInfoController::updateUiSetting()
{
    std::unique_ptr<QSettings> reader(openReader(resourcesPath(QStringLiteral("deviceInfoINI"))));
    reader->beginGroup(QStringLiteral("GuiSetting"));
    mEasingCurve = reader->value(QStringLiteral("EasingCurve"), 23).toInt();
    reader->endGroup();
}

// Nothing is filtered: a group such as "GuiSetting" is listed as well when it holds a key. Names
// differing only in case count once, in the spelling met first.
QStringList DeviceInfoController::getDeviceSupportList()
{
    std::unique_ptr<QSettings> reader(openReader(resourcesPath(QStringLiteral("deviceInfoINI"))));
    QStringList groups;
    for (const QString& key : reader->allKeys()) {
        const QString group = groupOfKey(key);
        if (!containsCaseInsensitive(groups, group)) {
            groups.append(group);
        }
    }
    return groups;
}

// Writes only when an entry named "debug" exists in the resources folder, and then appends one
// record to a text file on the desktop. The constructor calls this with mCreateDeviceInfoLock
// held, so the look-up must not construct a DeviceInfoController, which would deadlock.
void DeviceInfoController::writeDebugDump(const QString& id) const
{
    if (!QFileInfo::exists(resourcesPath(QStringLiteral("debug")))) {
        return;
    }
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    QFile file(desktop + QStringLiteral("/LumiscopeDebug.txt"));
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Text)) {
        return;
    }
    int product = 0;
    QString productName;
    {
        QMutexLocker locker(&g_lookupLock);
        // A look-up that fails may already have written to its output arguments, hence the reset
        // to an empty record.
        if (g_lookup && !g_lookup(id, product, productName)) {
            product = 0;
            productName.clear();
        }
    }
    const QByteArray idText = id.toLocal8Bit();
    const QByteArray decoded = QByteArray::fromBase64(idText);
    // Declared after the file, so it is destroyed first and flushes its buffer while the file is
    // still open.
    QTextStream out(&file);
    out << "product = " << product << "\n";
    out << "product name = " << productName << "\n";
    out << "id = " << id << "\n";
    out << "temp = " << QString::fromLocal8Bit(idText) << "\n";
    // The same decoded bytes are written twice, read here in the local encoding and below as
    // UTF-8; both texts end at the first NUL.
    out << "tempPid = " << QString::fromLocal8Bit(decoded.constData()) << "\n";
    out << "vidpid = " << QString::fromUtf8(decoded.constData()) << "\n";
    out << "==============================\n";
}
