/*
 * Turns calls about settings, clicks and device use into labelled events and passes them with one
 * shared header to one sender. singleton() builds the header and facade on first use; the update
 * methods then fill in the header, and the send methods check permission, shape a label and end in
 * send(). Numbers go out twice, as a range label for grouping and as the raw value. The shared
 * pair lives until the application object is destroyed, so a pointer taken from singleton() must
 * not be used after that.
 */
#include "LumiscopeGa.h"

#include "GoogleAnalyzeController.h"
#include "GoogleAnalyzeHeader.h"
#include "PlatformInfoCollector.h"

#include <QCoreApplication>
#include <QMutex>

#include <atomic>

namespace {

// Atomic so that singleton() can test it without the lock; it is set last, when the header and the
// facade are both complete.
std::atomic<LumiscopeGa*> pLumiscopeGa{nullptr};
// Made and deleted only under m_Lock. The facade borrows this pointer and leaves its deletion to
// destroySingleton().
GoogleAnalyzeHeader* mGaHeader = nullptr;
QMutex m_Lock;

QString onOff(bool on)
{
    return on ? QStringLiteral("On") : QStringLiteral("Off");
}

// Runs when the application object is destroyed: the sender's network manager works on a
// thread of Qt's own, which must end before the process's static data is torn down (a request
// still connecting at exit crashed the program after main returned).
void destroySingleton()
{
    QMutexLocker guard(&m_Lock);
    // The facade goes before the header, because it holds a plain pointer to it. The exchange
    // empties the shared pointer first, so singleton() cannot hand out an object that is being
    // deleted.
    delete pLumiscopeGa.exchange(nullptr);
    delete mGaHeader;
    mGaHeader = nullptr;
}

} // namespace

// Later calls return on the first atomic load and take no lock. The first caller runs the hardware
// probes while holding the lock, so threads arriving meanwhile wait for the finished object.
LumiscopeGa* LumiscopeGa::singleton()
{
    if (LumiscopeGa* ga = pLumiscopeGa.load()) {
        return ga;
    }
    QMutexLocker guard(&m_Lock);
    // Tested again under the lock: another thread may have built the facade between the first load
    // and the locking, and a second build would leak a header and register the clean-up twice.
    if (!pLumiscopeGa.load()) {
        PlatformInfoCollector probes;
        const QString cpuName = probes.GetCpuName();
        const QString gpuName = probes.GetVgaName();
        const QString model = probes.GetMotherBoard();
        const double memory = probes.GetMemorySize();
        // The memory probe already yields whole gigabytes, so the cast loses nothing: 16.0 becomes
        // "16", and a failed probe is reported as "-1".
        mGaHeader = new GoogleAnalyzeHeader(QStringLiteral("1"), GoogleAnalyzeHeader::storedTrackingId(), cpuName,
                                            gpuName, QString::number(static_cast<int>(memory)), model);
        // The name starts empty and the version is read once here, so a name, or a version set
        // later, arrives only through the update methods.
        pLumiscopeGa.store(new LumiscopeGa(mGaHeader, QString(), QCoreApplication::applicationVersion()));
        qAddPostRoutine(destroySingleton);
    }
    return pLumiscopeGa.load();
}

// The header must not be null, as it is written to at once. The sender is created here and belongs
// to the facade.
LumiscopeGa::LumiscopeGa(GoogleAnalyzeHeader* header, const QString& appName, const QString& appVersion)
    : m_pSender(new GoogleAnalyzeController()), m_pHeader(header)
{
    m_pHeader->UpdateApplicationName(appName);
    m_pHeader->UpdateApplicationVersion(appVersion);
}

LumiscopeGa::~LumiscopeGa()
{
    delete m_pSender;
}

void LumiscopeGa::setAllow(bool allow)
{
    if (m_pHeader) {
        m_pHeader->setAllowGa(allow);
    }
    qInfo("setAllow %s", allow ? "true" : "false");
}

// Reports the stored consent alone. The send methods ask canSend() instead, so true here does not
// by itself mean that events go out.
bool LumiscopeGa::getAllow()
{
    return m_pHeader && m_pHeader->isAllowGa();
}

// These five setters change the header that send() passes along with each event, so call them
// before the events that should carry the new values. They do not test the header for null.
void LumiscopeGa::updateApplicationName(const QString& name) { m_pHeader->UpdateApplicationName(name); }
void LumiscopeGa::updateApplicationVersion(const QString& version) { m_pHeader->UpdateApplicationVersion(version); }
void LumiscopeGa::updateScreenResolution(const QString& resolution) { m_pHeader->UpdateScreenResolution(resolution); }
void LumiscopeGa::updateLanguage(const QString& language) { m_pHeader->UpdateLanguage(language); }
void LumiscopeGa::updateWindowSize(const QString& size) { m_pHeader->UpdateViewPoint(size); }

bool LumiscopeGa::allowed() const
{
    return m_pHeader && m_pHeader->canSend();
}

// The match is case-sensitive and looks anywhere in the name: "Unknown Camera" is refused, while
// an empty name passes.
bool LumiscopeGa::deviceAllowed(const QString& device) const
{
    return allowed() && !device.contains(QLatin1String("Unknown"));
}

// Does no permission check of its own, so a new caller must test allowed() or deviceAllowed()
// first. The value is unsigned; callers drop or zero negatives beforehand.
void LumiscopeGa::send(const QString& category, const QString& action, const QString& label, unsigned int value)
{
    m_pSender->SendEvent(m_pHeader, category, action, label, value);
}

QString LumiscopeGa::valueBucket(int value)
{
    if (value > 100) {
        return QStringLiteral("100up");
    }
    // The label is fixed here and has no leading zero; the formula below would give "091_100"
    // instead.
    if (value > 90) {
        return QStringLiteral("91_100");
    }
    // Rounds up to the next ten, with exact tens staying in their own range. For 37, 36 / 10 + 1
    // is 4, so upper is 40, lower is 31 and the label is "031_040". Everything up to 10, negatives
    // included, shares "000_010", the one range that starts at 0 and so spans eleven values.
    const int upper = value <= 10 ? 10 : ((value - 1) / 10 + 1) * 10;
    const int lower = upper == 10 ? 0 : upper - 9;
    return QStringLiteral("%1_%2").arg(lower, 3, 10, QLatin1Char('0')).arg(upper, 3, 10, QLatin1Char('0'));
}

QString LumiscopeGa::zoomBucket(int zoom)
{
    if (zoom <= 50) {
        return QStringLiteral("000~050");
    }
    if (zoom > 400) {
        return QStringLiteral("400up");
    }
    // Steps of fifty, each including its upper end: 125 gives (124 / 50 + 1) * 50 = 150 and
    // "101_150", while 400 still gives "351_400".
    const int upper = ((zoom - 1) / 50 + 1) * 50;
    return QStringLiteral("%1_%2").arg(upper - 49, 3, 10, QLatin1Char('0')).arg(upper, 3, 10, QLatin1Char('0'));
}

QString LumiscopeGa::minuteBucket(int minutes)
{
    struct Bucket {
        int upTo;
        const char* label;
    };
    // Must stay in ascending order, since the first limit not below the minutes wins: 1 gives
    // "000_001Min", 2 and 10 give "001_010Min", and 181 falls through to the last label.
    static const Bucket buckets[] = {{1, "000_001Min"},   {10, "001_010Min"},  {30, "011_030Min"},
                                     {60, "031_060Min"},  {90, "061_090Min"},  {120, "091_120Min"},
                                     {150, "121_150Min"}, {180, "151_180Min"}};
    for (const Bucket& b : buckets) {
        if (minutes <= b.upTo) {
            return QString::fromLatin1(b.label);
        }
    }
    return QStringLiteral("181_999Min");
}

void LumiscopeGa::sendLanguageSelection(const QString& language)
{
    if (allowed()) send(QStringLiteral("Ap"), QStringLiteral("LanguageSetting"), language, 0);
}

void LumiscopeGa::sendPipOutputSetting(const QString& resolution)
{
    if (allowed()) send(QStringLiteral("Ap"), QStringLiteral("PIPOutputResolutionSetting"), resolution, 0);
}

void LumiscopeGa::sendVirtualResolutionSetting(const QString& resolution)
{
    if (allowed()) send(QStringLiteral("Ap"), QStringLiteral("VirtualOutputSetting"), resolution, 0);
}

// Two skin names are translated to readable labels; other names are sent unchanged.
void LumiscopeGa::sendAppearanceStyle(const QString& skin)
{
    if (!allowed()) return;
    QString label = skin;
    if (skin == QLatin1String("Skin00")) {
        label = QStringLiteral("Dark");
    } else if (skin == QLatin1String("Skin01")) {
        label = QStringLiteral("Light");
    }
    send(QStringLiteral("Ap"), QStringLiteral("AppearanceStyle"), label, 0);
}

void LumiscopeGa::sendNoiceCancellationOnOff(const QString& name, bool on)
{
    if (allowed()) send(QStringLiteral("Ap"), QStringLiteral("NoiceCancellationOnOff"), name + QLatin1Char('_') + onOff(on), 0);
}

void LumiscopeGa::sendHotKeyOnOff(const QString& hotKey, bool on)
{
    if (allowed()) send(QStringLiteral("Ap"), QStringLiteral("HotKeyOnOff"), hotKey + QLatin1Char('_') + onOff(on), 0);
}

void LumiscopeGa::sendHotKeyUsing(const QString& hotKey)
{
    if (allowed()) send(QStringLiteral("Ap"), QStringLiteral("HotKeyUsing"), hotKey, 0);
}

// Here the hot key itself is the action and its key text the label, unlike the neighbouring
// methods with their fixed actions.
void LumiscopeGa::sendHotKeyKeyValue(const QString& hotKey, const QString& keyText)
{
    if (allowed()) send(QStringLiteral("Ap"), hotKey, keyText, 0);
}

void LumiscopeGa::sendVirtualUsingTime(qint64 seconds)
{
    if (!allowed()) return;
    // Division drops the started minute: 719 seconds count as 11 minutes and land in "011_030Min",
    // and 59 seconds count as 0.
    const qint32 minutes = static_cast<qint32>(seconds / 60);
    qInfo("sendVirtualUsingTime %d", minutes);
    send(QStringLiteral("Ap"), QStringLiteral("HotKeyUsing"), minuteBucket(minutes),
         minutes < 0 ? 0u : static_cast<unsigned int>(minutes));
}

void LumiscopeGa::sendClickEvent(const QString& name)
{
    if (allowed()) send(QStringLiteral("Ap"), QStringLiteral("BtnClickEvent"), name, 1);
}

void LumiscopeGa::sendRotateFlipState(const QString& device, int rotate, int flip)
{
    if (!deviceAllowed(device)) return;
    static const char* rotates[] = {"Rotate0", "Rotate90", "Rotate180", "Rotate270"};
    static const char* flips[] = {"FlipNone", "FlipHorizontal", "FlipVertical", "FlipHorizontalAndVertical"};
    // Both arguments are table indexes from 0 to 3, not degrees: rotate 1 with flip 2 gives
    // "Rotate90_FlipVertical". Anything outside that range falls back to the first entry, so the
    // tables are not read out of bounds.
    const QString r = QString::fromLatin1(rotate >= 0 && rotate <= 3 ? rotates[rotate] : rotates[0]);
    const QString f = QString::fromLatin1(flip >= 0 && flip <= 3 ? flips[flip] : flips[0]);
    send(device, QStringLiteral("RotateFlipState"), r + QLatin1Char('_') + f, 1);
}

void LumiscopeGa::sendDeviceZoomSize(const QString& device, int zoom)
{
    if (!deviceAllowed(device)) return;
    // A negative zoom is still reported, in the lowest range with value 0, because casting it
    // directly would wrap to a huge unsigned number.
    send(device, QStringLiteral("DeviceZoomSize"), zoomBucket(zoom), zoom < 0 ? 0u : static_cast<unsigned int>(zoom));
}

void LumiscopeGa::sendProfileTypeAndLayoutIndex(const QString& device, const QString& profileType, int layoutIndex)
{
    if (!deviceAllowed(device)) return;
    // The index counts from 0 but is reported from 1, so layout 0 of a profile ends in "_1".
    send(device, QStringLiteral("Usage_Layout"), profileType + QLatin1Char('_') + QString::number(layoutIndex + 1), 0);
}

void LumiscopeGa::sendDevicePropertyValue(const QString& device, const QString& property, int value)
{
    // Negative values are dropped altogether here, not reported as 0; after the cast, -1 would
    // read 4294967295.
    if (!deviceAllowed(device) || value < 0) return;
    send(device, property, valueBucket(value), static_cast<unsigned int>(value));
}

void LumiscopeGa::sendDevicePropertyIsAuto(const QString& device, const QString& property, bool isAuto)
{
    if (deviceAllowed(device)) send(device, property, onOff(isAuto), 0);
}

void LumiscopeGa::sendDevicePropertyIsOn(const QString& device, const QString& property, bool isOn)
{
    if (deviceAllowed(device)) send(device, property, onOff(isOn), 0);
}

void LumiscopeGa::sendDevicePropertyOther(const QString& device, const QString& property, const QString& text)
{
    if (deviceAllowed(device)) send(device, property, text, 0);
}

void LumiscopeGa::sendDeviceFunctionOnOff(const QString& device, const QString& function, bool on)
{
    if (deviceAllowed(device)) send(device, QStringLiteral("FunctionOnOff"), function + QLatin1Char('_') + onOff(on), 0);
}

void LumiscopeGa::sendDeviceFilterValue(const QString& device, const QString& filter, int value)
{
    if (!deviceAllowed(device) || value < 0) return;
    send(device, filter, valueBucket(value), static_cast<unsigned int>(value));
}

void LumiscopeGa::sendDeviceEptzMode(const QString& device, const QString& mode)
{
    if (deviceAllowed(device)) send(device, QStringLiteral("Function_Eptz_Mode"), mode, 0);
}

// The index is reported as given, without the shift by one that the layout index gets.
void LumiscopeGa::sendDeviceEptzManualModeSelectSceneIndex(const QString& device, int index)
{
    if (deviceAllowed(device))
        send(device, QStringLiteral("Function_Eptz_Manual_Preset"), QStringLiteral("Eptz_Manual_Preset_") + QString::number(index), 0);
}

void LumiscopeGa::sendDeviceBackgroundRemoveMode(const QString& device, const QString& mode)
{
    if (deviceAllowed(device)) send(device, QStringLiteral("Function_BackgroundRemove_Mode"), mode, 0);
}

void LumiscopeGa::sendDeviceBackgroundRemoveBlurValue(const QString& device, int value)
{
    if (!deviceAllowed(device) || value < 0) return;
    send(device, QStringLiteral("Function_BackgroundRemove_BlurValue"), valueBucket(value), static_cast<unsigned int>(value));
}

void LumiscopeGa::sendDeviceBackgroundRemoveAutoValue(const QString& device, int value)
{
    if (!deviceAllowed(device) || value < 0) return;
    // Above 100 the label is "AUTO" in place of "100up", but the raw number still goes out as the
    // value: 101 is sent as "AUTO" with 101, and 100 as "91_100" with 100.
    const QString label = value > 100 ? QStringLiteral("AUTO") : valueBucket(value);
    send(device, QStringLiteral("Function_BackgroundRemove_Auto"), label, static_cast<unsigned int>(value));
}

void LumiscopeGa::sendDeviceFunctionKeyStoneCorrectionMode(const QString& device, bool isAuto)
{
    if (deviceAllowed(device))
        send(device, QStringLiteral("Function_KeyStoneCorrection_Mode"),
             isAuto ? QStringLiteral("KeyStoneCorrection_Mode_Auto") : QStringLiteral("KeyStoneCorrection_Mode_Manual"), 0);
}

void LumiscopeGa::sendDeviceSettingOutput(const QString& device, const QString& text)
{
    if (deviceAllowed(device)) send(device, QStringLiteral("DeviceSetting_ResolutionFps"), text, 0);
}
