/*
 * Switches the voice engine's noise suppression on and off for the supported USB microphones. The
 * constructor builds the table of supported devices, creates the engine and registers a callback
 * for device changes. enableAllDeviceNoiseSuppression remembers the wanted state and applies it to
 * the microphones present; when one arrives later, the callback has
 * refreshSingleDeviceNoiseSuppression apply the remembered state to it. Both paths reduce the
 * engine's id to a key, check the table and the device's profile, make the microphone active and
 * only then set the suppression type.
 */
#include "AudioController.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>

#include <thread>

#include "DeviceInfoController.h"
#include "LumiscopeGa.h"
#include "VexaGstProductIds.h"

Q_LOGGING_CATEGORY(lcAudioController, "lumi.noise")

namespace {

AudioController* pAudioController = nullptr;
QMutex lock;

// Built on first use, so it does not depend on the order in which statics are initialised.
// setSwitchReporter replaces the stored function; it must not be given an empty one, as calling
// that throws.
std::function<void(const QString&, bool)>& reporter()
{
    static std::function<void(const QString&, bool)> report = [](const QString& name, bool on) {
        LumiscopeGa::singleton()->sendNoiceCancellationOnOff(name, on);
    };
    return report;
}

// The engine's id of a USB microphone begins with "pppp:vvvv" (product and vendor id).
QString microphoneKey(const wchar_t* id)
{
    // Nine characters are four digits, a colon and four digits: "0A1B:2C3D" with anything after it
    // becomes "0a1b:2c3d". The form must match the keys the constructor inserts; a shorter id
    // simply matches none.
    return QString::fromWCharArray(id).toLower().left(9);
}

// Starts zero-filled, so a buffer the engine leaves untouched reads as empty text.
struct TextBuffers {
    wchar_t one[kVoxTextCapacity] = {};
    wchar_t two[kVoxTextCapacity] = {};
    wchar_t three[kVoxTextCapacity] = {};
    // An engine that fills a buffer to the brim leaves no terminator; put one in.
    void terminate()
    {
        one[kVoxTextCapacity - 1] = two[kVoxTextCapacity - 1] = three[kVoxTextCapacity - 1] = 0;
    }
};

} // namespace

// The context is the controller handed over at registration. Events other than an arrival are
// ignored, since a removed microphone leaves nothing to switch.
void DeviceMonitorCallback(NORV_AUDIO_DEVICE_TYPE, NORV_AUDIO_DEVICE_EVENT event, wchar_t* deviceId, void* context)
{
    if (event == NORV_AUDIO_DEVICE_EVENT_ARRIVED && context && deviceId) {
        static_cast<AudioController*>(context)->refreshSingleDeviceNoiseSuppression(deviceId);
    }
}

AudioController* AudioController::singleton()
{
    QMutexLocker locker(&lock);
    if (!pAudioController) {
        // The constructor runs on a short-lived thread while the caller waits in join, still
        // holding the lock. Nothing in construction may therefore call singleton(): the builder
        // thread would wait for that lock forever.
        std::thread builder(&AudioController::CreateAudioController);
        builder.join();
    }
    return pAudioController;
}

void AudioController::CreateAudioController()
{
    if (!pAudioController) {
        pAudioController = new AudioController();
    }
}

// Pointers obtained from singleton() earlier are dead after this; the next singleton() call builds
// a new controller.
void AudioController::DeleteAudioController()
{
    if (pAudioController) {
        delete pAudioController;
        pAudioController = nullptr;
    }
}

void AudioController::setSwitchReporter(std::function<void(const QString&, bool)> report)
{
    reporter() = std::move(report);
}

AudioController::AudioController()
{
    // The eight cameras of the maker whose microphones support noise suppression.
    const int products[] = {VexaGstProductIds::kProduct8ProductId,  VexaGstProductIds::kProduct9ProductId,
                            VexaGstProductIds::kProduct10ProductId, VexaGstProductIds::kProduct12ProductId,
                            VexaGstProductIds::kProduct16ProductId, VexaGstProductIds::kProduct19ProductId,
                            VexaGstProductIds::kProduct20ProductId, VexaGstProductIds::kProduct22ProductId};
    // Padded to four lowercase hex digits, so 43 becomes "002b". Without the padding a small id
    // would give a key shorter than the nine characters cut by microphoneKey and never match.
    const QString vendor = QStringLiteral("%1").arg(VexaGstProductIds::kUsbVendorId, 4, 16, QLatin1Char('0')).toLower();
    for (int product : products) {
        const QString pid = QStringLiteral("%1").arg(product, 4, 16, QLatin1Char('0')).toLower();
        // The key has the product first, the value the vendor first: "002b:0c45" maps to
        // "vid_0c45&pid_002b", the id from which profileOf creates the profile.
        m_mapSupportDevice.insert(pid + QLatin1Char(':') + vendor, QStringLiteral("vid_") + vendor + QStringLiteral("&pid_") + pid);
    }
    m_pSonicfxControlSdk = VoiceEngineApi::current().createSonicfxControlSdk();
    if (INorvDeviceManagement* management = deviceManagement()) {
        management->setDeviceMonitorNotify(&DeviceMonitorCallback, this);
    }
}

AudioController::~AudioController()
{
    if (m_pSonicfxControlSdk) {
        if (INorvDeviceManagement* management = deviceManagement()) {
            // The callback is withdrawn before the engine is disposed of, because it carries this
            // object as its context.
            management->setDeviceMonitorNotify(nullptr, this);
        }
        VoiceEngineApi::current().disposeSonicfxControlSdk(m_pSonicfxControlSdk);
        m_pSonicfxControlSdk = nullptr;
    }
    // The map owns the profiles that profileOf created.
    qDeleteAll(m_mapDeviceProfile);
}

// Gives null when there is no engine or the query is refused, so callers must test the result. The
// void pointer is cast without a check, which means each id must stay paired with its interface
// type.
void* AudioController::sdkInterface(NorvInterfaceId id)
{
    void* out = nullptr;
    if (!m_pSonicfxControlSdk || !VoiceEngineApi::current().queryInterface(m_pSonicfxControlSdk, id, &out)) {
        return nullptr;
    }
    return out;
}

INorvDeviceManagement* AudioController::deviceManagement()
{
    return static_cast<INorvDeviceManagement*>(sdkInterface(kNorvDeviceManagementId));
}

INorvNoiseSuppression* AudioController::noiseSuppression()
{
    return static_cast<INorvNoiseSuppression*>(sdkInterface(kNorvNoiseSuppressionId));
}

// Creates a profile on first need and keeps it, so microphones of the same model share one. The
// key must be in m_mapSupportDevice, as both callers check first; otherwise the profile would be
// created from an empty id.
DeviceInfoController* AudioController::profileOf(const QString& micKey)
{
    DeviceInfoController* profile = m_mapDeviceProfile.value(micKey);
    if (!profile) {
        profile = new DeviceInfoController(m_mapSupportDevice.value(micKey), true);
        m_mapDeviceProfile.insert(micKey, profile);
    }
    return profile;
}

// True means that the engine's interfaces were available, not that each microphone was switched:
// one that fails or is unsupported is skipped and the loop goes on.
bool AudioController::enableAllDeviceNoiseSuppression(bool enable)
{
    qCInfo(lcAudioController) << "enable = " << enable;
    // Stored before the checks that can fail, because a microphone arriving later takes its state
    // from here.
    m_bEnableNoiseSuppression = enable;
    if (!m_pSonicfxControlSdk) {
        qCWarning(lcAudioController) << "no voice engine: noise suppression not switched";
        return false;
    }
    INorvDeviceManagement* management = deviceManagement();
    INorvNoiseSuppression* suppression = noiseSuppression();
    if (!management || !suppression) {
        return false;
    }
    int count = 0;
    // The engine's calls return 0 for success. A failed count is treated as no microphones.
    if (management->getSupportAudioDeviceCount(NORV_AUDIO_DEVICE_TYPE_INPUT, count) != 0) {
        count = 0;
    }
    const NORV_NOISE_SUPPRESSION_TYPE type =
        enable ? NORV_NOISE_SUPPRESSION_TYPE_NEURAL : NORV_NOISE_SUPPRESSION_TYPE_NONE;
    for (int i = 0; i < count; ++i) {
        TextBuffers buffers;
        if (management->getDeviceInfo(NORV_AUDIO_DEVICE_TYPE_INPUT, i, buffers.one, buffers.two, buffers.three) != 0) {
            continue;
        }
        buffers.terminate();
        const QString key = microphoneKey(buffers.three);
        qCInfo(lcAudioController) << "strPnpId = " << key;
        if (!m_mapSupportDevice.contains(key)) {
            continue;
        }
        DeviceInfoController* profile = profileOf(key);
        qCInfo(lcAudioController) << "mSupportNoiseCancelation = " << profile->mSupportNoiseCancelation;
        if (!profile->mSupportNoiseCancelation) {
            continue;
        }
        // setNoiseSuppressionType names no device, so the microphone has to be made active first.
        // If that fails, switching is skipped so that the type does not land on another device.
        if (management->setActiveDevice(buffers.one, true) != 0) {
            continue;
        }
        qCInfo(lcAudioController) << (enable ? "enable" : "disable");
        const int result = suppression->setNoiseSuppressionType(type);
        if (result != 0) {
            // Not switched: nothing to report as done.
            qCWarning(lcAudioController) << "setNoiseSuppressionType failed" << result << key;
            continue;
        }
        // Reached only after a successful switch. The arrival path does not report, so plugging in
        // a microphone sends nothing.
        reporter()(profile->mDeviceGaProductName, enable);
    }
    return true;
}

bool AudioController::refreshSingleDeviceNoiseSuppression(const wchar_t* deviceId)
{
    INorvDeviceManagement* management = deviceManagement();
    if (!management || !deviceId) {
        return false;
    }
    TextBuffers buffers;
    // Look-up by id: the id goes in the first buffer.
    wcsncpy(buffers.one, deviceId, kVoxTextCapacity - 1);
    // Index -1 goes with the look-up by id, where the loop above passes a real index.
    if (management->getDeviceInfo(NORV_AUDIO_DEVICE_TYPE_INPUT, -1, buffers.one, buffers.two, buffers.three) != 0) {
        return false;
    }
    buffers.terminate();
    const QString key = microphoneKey(buffers.three);
    if (!m_mapSupportDevice.contains(key)) {
        return false;
    }
    DeviceInfoController* profile = profileOf(key);
    INorvNoiseSuppression* suppression = noiseSuppression();
    // The look-up left the id in the first buffer; the engine takes it from there.
    if (!profile->mSupportNoiseCancelation || !suppression || management->setActiveDevice(buffers.one, true) != 0) {
        return false;
    }
    // An arriving microphone is set explicitly in both cases, so with suppression off it is
    // switched to NONE and not left as it was.
    const NORV_NOISE_SUPPRESSION_TYPE type =
        m_bEnableNoiseSuppression ? NORV_NOISE_SUPPRESSION_TYPE_NEURAL : NORV_NOISE_SUPPRESSION_TYPE_NONE;
    qCInfo(lcAudioController) << "noiseSuppressionType = " << int(type);
    const int result = suppression->setNoiseSuppressionType(type);
    if (result != 0) {
        qCWarning(lcAudioController) << "setNoiseSuppressionType failed" << result << key;
        return false;
    }
    return true;
}
