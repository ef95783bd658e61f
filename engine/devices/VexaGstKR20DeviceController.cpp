/*
 * Forwards device calls to a KR20MacIoControl back-end object that open creates and close
 * destroys. Picture, sound and input calls share one path: check that the object exists, call its
 * function of the same name, and turn a refusal into false. Values read go straight from the
 * back-end into the caller's reference and no setting is cached here, so open has to come first.
 */
#include "VexaGstKR20DeviceController.h"

#include "VexaGstLog.h"

namespace {
const char kTag[] = "KR20DeviceCtrl";
} // namespace

VexaGstKR20DeviceController::~VexaGstKR20DeviceController()
{
    VexaGstKR20DeviceController::close();
}

bool VexaGstKR20DeviceController::open(const QString&)
{
    // On a second open, the old back-end must get its uninit; replacing the pointer alone would
    // destroy it without that call.
    close();
    m_control = std::make_unique<KR20MacIoControl>();
    if (!m_control->init()) {
        // The object stays: later calls reach the back-end and fail there, by name.
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to initialize");
        return false;
    }
    return true;
}

void VexaGstKR20DeviceController::close()
{
    // The check makes repeated calls harmless, which open and the destructor rely on. uninit comes
    // first because reset destroys the object.
    if (m_control) {
        m_control->uninit();
        m_control.reset();
    }
    VexaGstVexaDeviceController::close();
}

// True means a back-end object exists, not that its init succeeded.
bool VexaGstKR20DeviceController::connected()
{
    if (!m_control) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "the device doesn't open successfully");
        return false;
    }
    return true;
}

// Holds the whole body of a wrapper, returns included, so nothing placed after it would run. CALL
// is pasted behind m_control->, so its arguments are the wrapper's own parameters: getMute(muted)
// becomes m_control->getMute(muted).
#define VEXA_KR20_CALL(CALL, FAILURE)                                                                   \
    if (!connected()) {                                                                                 \
        return false;                                                                                   \
    }                                                                                                   \
    if (!m_control->CALL) {                                                                             \
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, FAILURE);                                                       \
        return false;                                                                                   \
    }                                                                                                   \
    return true;

// X is pasted into the names: Brightness yields getBrightnessSetting, getBrightness and
// setBrightness. NAME must be a string literal, since it is joined to the text before it. A
// refused range query returns false without a log line here.
#define VEXA_KR20_PICTURE(X, NAME)                                                                      \
    bool VexaGstKR20DeviceController::get##X##Setting(int& minimum, int& maximum, int& defaultValue, int& step) \
    {                                                                                                   \
        return connected() && m_control->get##X##Setting(minimum, maximum, defaultValue, step);         \
    }                                                                                                   \
    bool VexaGstKR20DeviceController::get##X(int& value) { VEXA_KR20_CALL(get##X(value), "failed to get " NAME) } \
    bool VexaGstKR20DeviceController::set##X(int value) { VEXA_KR20_CALL(set##X(value), "failed to set " NAME) }
VEXA_KR20_PICTURE(Brightness, "brightness")
VEXA_KR20_PICTURE(Contrast, "contrast")
VEXA_KR20_PICTURE(Saturation, "saturation")
VEXA_KR20_PICTURE(Hue, "hue")
VEXA_KR20_PICTURE(Sharpness, "sharpness")
#undef VEXA_KR20_PICTURE

bool VexaGstKR20DeviceController::getMute(bool& muted) { VEXA_KR20_CALL(getMute(muted), "failed to get mute setting") }
bool VexaGstKR20DeviceController::setMute(bool muted) { VEXA_KR20_CALL(setMute(muted), "failed to set mute") }

bool VexaGstKR20DeviceController::getVolumeSetting(int& minimum, int& maximum, int& step)
{
    // The && stops before the null pointer is used when no back-end exists.
    return connected() && m_control->getVolumeSetting(minimum, maximum, step);
}

bool VexaGstKR20DeviceController::getVolume(int& volume) { VEXA_KR20_CALL(getVolume(volume), "failed to get volume") }
bool VexaGstKR20DeviceController::setVolume(int volume) { VEXA_KR20_CALL(setVolume(volume), "failed to set volume") }

bool VexaGstKR20DeviceController::getMacrovision(bool& protectedInput)
{
    VEXA_KR20_CALL(getMacrovision(protectedInput), "failed to get whether the source is macrovisioned or not")
}

bool VexaGstKR20DeviceController::getInputSource(VexaGstDevice::INPUT_SOURCE& input)
{
    // Without a back-end this returns before the call, leaving input as the caller set it.
    VEXA_KR20_CALL(getInputSource(input), "failed to get current input source type")
}

bool VexaGstKR20DeviceController::setInputSource(VexaGstDevice::INPUT_SOURCE input)
{
    // The value is passed on unchecked; whether it is accepted is the back-end's decision.
    VEXA_KR20_CALL(setInputSource(input), "failed to set input source type")
}

bool VexaGstKR20DeviceController::getNorvHalcyonVersion(QString& version)
{
    VEXA_KR20_CALL(getNorvHalcyonVersion(version), "failed to get NorvHalcyon version")
}

bool VexaGstKR20DeviceController::getNorvDTVFamilyVersion(QString& version)
{
    VEXA_KR20_CALL(getNorvDTVFamilyVersion(version), "failed to get NorvDTVFamily version")
}
#undef VEXA_KR20_CALL

bool VexaGstKR20DeviceController::getFirmwareVersion(QString&)
{
    VEXA_LOG(kTag, LOG_LEVEL_WARNING, "not impletment");
    return false;
}
