// The camera source's device side beyond the picture controls: the controller of the source's
// model, the model properties (one handler per model family), their ranges, the device states
// and the HDR decision.
//
//   getDeviceProperty / setDeviceProperty (text, number, flag)
//        ├── 0..3 (numbers) ─── getVideoProcAmpProperty / setVideoProcAmpProperty
//        └── 4..57 ─── by PRODUCT ─── get/set<Family>Property<T> ─── the model's controller
#include <QVariant>
#include <memory>
#include <type_traits>

#include "VexaGstDevice.h"
#include "VexaGstDeviceController.h"
#include "VexaGstDeviceStates.h"
#include "VexaGstKR20DeviceController.h"
#include "VexaGstKR2xDeviceController.h"
#include "VexaGstKT4xDeviceController.h"
#include "VexaGstKX80DeviceController.h"
#include "VexaGstKX8xDeviceController.h"
#include "VexaGstLog.h"
#include "VideoCaptureSource.h"

namespace {

const char kTag[] = "VideoCaptureSource";
#define SOURCE_ERROR(...) VEXA_LOG(kTag, LOG_LEVEL_ERROR, __VA_ARGS__)
// The cast matches the enumeration to the %d of the format, because a variadic call does no
// conversion of its own. The property is therefore logged by its number, which can be looked up in
// DEVICE_PROPERTY.
#define SOURCE_UNKNOWN(property) SOURCE_ERROR("unknown property %d", static_cast<int>(property))

using namespace VexaGstPropertyValue;
using COLOR_RANGE = VexaGstVexaDeviceController::COLOR_RANGE_FORMULA;

// A text read (a version) into the caller's kind.
template <typename T, typename Read>
bool readText(T& value, const char* failure, Read read)
{
    // The text goes into a local first, so a failed read leaves the caller's value as it was. The
    // handlers are templates used with QString, int and bool, so a version may be asked for as a
    // number or a flag too, and fromText does that conversion. A true result means that the device
    // answered; it says nothing about how the text converted.
    QString text;
    if (!read(text)) {
        SOURCE_ERROR("%s", failure);
        return false;
    }
    value = fromText<T>(text);
    return true;
}

// A number, flag or enumeration read into the caller's kind.
template <typename T, typename Read>
bool readNumber(T& value, const char* failure, Read read)
{
    // This works as readText does, with int as the common form between controller and caller: the
    // read fills the local number, and only a successful read reaches fromNumber and the caller's
    // value.
    int number = 0;
    if (!read(number)) {
        SOURCE_ERROR("%s", failure);
        return false;
    }
    value = fromNumber<T>(number);
    return true;
}

// A controller read of a flag or of one of its enumerations (E), as a number.
template <typename E, typename T, typename Read>
bool readAs(T& value, const char* failure, Read read)
{
    // The controller's getters take a reference to their own type (bool, LED, COLOR_RANGE and so
    // on), to which an int cannot bind, so the answer is read into an E and then cast. The comma
    // expression makes the lambda's result true whatever number was stored. An HDCP mode that is
    // off gives answer false and v = 0, yet the read still counts as a success; returning v itself
    // would turn every zero setting into a failure.
    return readNumber(value, failure, [&read](int& v) {
        E answer{};
        return read(answer) && ((v = static_cast<int>(answer)), true);
    });
}

// A write's outcome; a failure is logged.
bool written(bool ok, const char* failure)
{
    // A call with just two arguments picks this overload over the template below, since a plain
    // function wins when both match equally well. The message is then printed through "%s", so a
    // percent sign in it would not be taken as a format.
    if (!ok) {
        SOURCE_ERROR("%s", failure);
    }
    return ok;
}

// The form for messages with values in them. The extra arguments go straight to the logger, so
// their number and types must fit the format. The write or read itself has already run by the time
// this is entered, as it is evaluated for the ok argument.
template <typename... Args>
bool written(bool ok, const char* format, Args... args)
{
    if (!ok) {
        SOURCE_ERROR(format, args...);
    }
    return ok;
}

// The setters are instantiated for int and bool. This brings both to one int, true becoming 1 and
// false 0, so that each setter needs a single switch.
template <typename T>
int toInt(T value)
{
    return static_cast<int>(value);
}

// The byte-valued settings (LED modes, colour range) refuse what does not fit a byte: cut to
// one, it would name another setting.
bool fitsByte(int value)
{
    // For example, 257 cut to a byte is 1 and -1 is 255, and both are refused here instead.
    return value >= 0 && value <= 255;
}

// A template because the colour range setters belong to several controller classes that share the
// method's name. The range test comes first and short-circuits, so a refused value never reaches
// the controller. The caller sees the same false for a refused value as for a failed write, and
// logs the same message for both.
template <typename Controller>
bool writeColorRange(Controller* c, int value)
{
    return fitsByte(value) && c->setColorRange(static_cast<COLOR_RANGE>(value));
}

// One field of the real-time clock (0 year ... 5 second): the clock is read, the field changed
// and the clock written back.
template <typename Controller>
bool writeRtcField(Controller* c, int index, int value, const char* readFailure, const char* writeFailure)
{
    // The controller sets the clock only as a whole, hence the read before the write. With index 3
    // and value 14, a clock at 9:30:15 is written back as 14:30:15 with its date unchanged. The
    // index is used unchecked and must be 0 to 5; the callers derive it from the property.
    int f[6] = {};
    // Stopping here matters: after a failed read the fields may still be zero, and writing them
    // back would overwrite the whole clock to change one field.
    if (!c->getRtcDateTime(f[0], f[1], f[2], f[3], f[4], f[5])) {
        SOURCE_ERROR("%s", readFailure);
        return false;
    }
    f[index] = value;
    return written(c->setRtcDateTime(f[0], f[1], f[2], f[3], f[4], f[5]), writeFailure);
}

// The reading side of writeRtcField, with the same order of fields. It logs nothing itself because
// readNumber, which runs it, logs the failure.
template <typename Controller>
bool readRtcField(Controller* c, int index, int& value)
{
    int f[6] = {};
    // The comma expression keeps a field that is 0, such as the second on the full minute, from
    // being reported as a failed read.
    return c->getRtcDateTime(f[0], f[1], f[2], f[3], f[4], f[5]) && ((value = f[index]), true);
}


// These two models are served by the same KX8S handlers, through the controller class
// VexaGstKX8SDeviceController.
bool isKX8S(int product)
{
    return product == VexaGstDevice::PRODUCT_KX83 || product == VexaGstDevice::PRODUCT_KX84;
}

// A range query of four values (minimum, maximum, default, step) into the caller's four.
bool copyRange(bool ok, const int range[4], int& minimum, int& maximum, int& defaultValue, int& step)
{
    // On failure the caller's four values are left untouched. The order in the array is fixed by
    // this function, so the queries that fill it must put the default in slot 2 and the step in
    // slot 3.
    if (ok) {
        minimum = range[0];
        maximum = range[1];
        defaultValue = range[2];
        step = range[3];
    }
    return ok;
}

} // namespace

// The class chosen here decides what the rest of the source can do. The family handlers and the
// state queries cast the controller back to the model's class, so a model paired with another
// class here would have its properties refused as unknown and its states not read. m_product has
// to be set before the first call.
void VideoCaptureSource::createDeviceController()
{
    // The first controller is kept. A repeated call neither replaces it nor looks at m_product
    // again.
    if (m_deviceController) {
        return;
    }
    switch (m_product) {
    case VexaGstDevice::PRODUCT_KX80: m_deviceController = new VexaGstKX80DeviceController(); break;
    case VexaGstDevice::PRODUCT_KX82: m_deviceController = new VexaGstKX82DeviceController(); break;
    case VexaGstDevice::PRODUCT_KX81: m_deviceController = new VexaGstKX81DeviceController(); break;
    case VexaGstDevice::PRODUCT_KX83: m_deviceController = new VexaGstKX83DeviceController(); break;
    case VexaGstDevice::PRODUCT_KX84: m_deviceController = new VexaGstKX84DeviceController(); break;
    case VexaGstDevice::PRODUCT_KT41: m_deviceController = new VexaGstKT41DeviceController(); break;
    case VexaGstDevice::PRODUCT_KT40: m_deviceController = new VexaGstKT40DeviceController(); break;
    case VexaGstDevice::PRODUCT_KR22: m_deviceController = new VexaGstKR22DeviceController(); break;
    case VexaGstDevice::PRODUCT_KR20: m_deviceController = new VexaGstKR20DeviceController(); break;
    // The KT42's input state (its HDR decision) needs its own controller.
    case VexaGstDevice::PRODUCT_KT42: m_deviceController = new VexaGstKT42DeviceController(); break;
    // Other models get the base controller. It still answers the range queries of the picture
    // controls in getDeviceSetting, but the casts to a family's class fail on it.
    default: m_deviceController = new VexaGstDeviceController(); break;
    }
}

// The common start of the family handlers: open the device, then view the controller as the
// family's class. It returns null when either step fails and has logged the reason by then, so a
// handler just returns false. Most handlers pass only the property and use the default messages of
// the declaration.
template <typename Controller>
Controller* VideoCaptureSource::familyController(DEVICE_PROPERTY property, const char* openFailure,
                                                 const char* unknownProperty)
{
    // The device is opened on demand before a property is touched, so callers of the property
    // methods need no opening step of their own.
    if (!openDevice(m_deviceController)) {
        SOURCE_ERROR("%s", openFailure);
        return nullptr;
    }
    auto* c = dynamic_cast<Controller*>(m_deviceController);
    // The cast gives null when the controller is of another class, for example the base
    // controller. That is reported as an unknown property, as the property means nothing to such a
    // controller.
    if (!c) {
        // Unlike openFailure, which is printed as plain text, unknownProperty is itself the format
        // and must hold exactly one %d.
        SOURCE_ERROR(unknownProperty, static_cast<int>(property));
    }
    return c;
}

// --- Family handlers: reads ------------------------------------------------------------------------

template <typename T>
bool VideoCaptureSource::getKX8SProperty(DEVICE_PROPERTY property, T& value)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    // The KX83 and KX84 controllers both pass this cast, so one handler serves both models. What
    // only one of them has needs a further cast, as the splitter version below does.
    auto* c = familyController<VexaGstKX8SDeviceController>(property);
    if (!c) {
        return false;
    }
    using Q = VexaGstKX8SDeviceController::QUALITY;
    switch (property) {
    case DEVICE_PROPERTY_FIRMWARE_VERSION:
        return readText(value, "failed to get firmware version", [c](QString& t) { return c->getFirmwareVersion(t); });
    case DEVICE_PROPERTY_KX8S_FX3_VERSION:
        return readText(value, "failed to get fx3 version", [c](QString& t) { return c->getFx3Version(t); });
    case DEVICE_PROPERTY_KX8S_MCU_VERSION:
        return readText(value, "failed to get mcu version", [c](QString& t) { return c->getMcuVersion(t); });
    case DEVICE_PROPERTY_KX8S_HDCP_MODE:
        return readAs<bool>(value, "failed to get HDCP mode", [c](bool& on) { return c->getHdcpMode(on); });
    case DEVICE_PROPERTY_KX8S_H264_ENCODE_QUALITY:
    case DEVICE_PROPERTY_KX8S_MJPEG_ENCODE_QUALITY: {
        // The controller returns both encode qualities in one query, H.264 first and MJPEG second,
        // so the two properties share a read and differ only in which answer they keep. If the
        // query gives 2 and 0, the H.264 property yields 2 and the MJPEG property 0, and both
        // count as successful.
        const bool h264 = property == DEVICE_PROPERTY_KX8S_H264_ENCODE_QUALITY;
        return readNumber(value, "failed to get encode quality", [c, h264](int& v) {
            Q first{}, second{};
            return c->getEncodeQuality(first, second) && ((v = h264 ? first : second), true);
        });
    }
    case DEVICE_PROPERTY_KX8S_HDMI_VOLUME:
        return readNumber(value, "failed to get hdmi volume", [c](int& v) { return c->getHdmiVolume(v); });
    case DEVICE_PROPERTY_KX8S_LINE_IN_VOLUME:
        return readNumber(value, "failed to get line-in volume", [c](int& v) { return c->getLineInVolume(v); });
    case DEVICE_PROPERTY_KX8S_MICROPHONE_VOLUME:
        return readNumber(value, "failed to get microphone volume",
                          [c](int& v) { return c->getMicrophoneVolume(v); });
    case DEVICE_PROPERTY_KX8S_HEADPHONE_VOLUME:
        return readNumber(value, "failed to get headphone volume", [c](int& v) { return c->getHeadphoneVolume(v); });
    case DEVICE_PROPERTY_KX8S_RTC_YEAR:
    case DEVICE_PROPERTY_KX8S_RTC_MONTH:
    case DEVICE_PROPERTY_KX8S_RTC_DAY:
    case DEVICE_PROPERTY_KX8S_RTC_HOUR:
    case DEVICE_PROPERTY_KX8S_RTC_MINUTE:
    case DEVICE_PROPERTY_KX8S_RTC_SECOND: {
        // The distance from the year property is the index of the clock field: the hour, three
        // after the year, gives 3. This holds only while the six RTC enumerators stay consecutive
        // and in this order.
        const int index = property - DEVICE_PROPERTY_KX8S_RTC_YEAR;
        return readNumber(value, "failed to get rtc", [c, index](int& v) { return readRtcField(c, index, v); });
    }
    case DEVICE_PROPERTY_KX8S_COLOR_RANGE:
        return readAs<COLOR_RANGE>(value, "failed to get color range setting",
                                   [c](COLOR_RANGE& range) { return c->getColorRange(range); });
    case DEVICE_PROPERTY_KX8S_HDMI_SPLITTER_VERSION:
        // The splitter query belongs to the KX83 controller alone and not to the shared KX8S
        // class. For a KX84 the cast gives null, and the read ends with a message of its own
        // instead of an unknown property.
        if (auto* kx83 = dynamic_cast<VexaGstKX83DeviceController*>(c)) {
            return readText(value, "failed to get hdmi splitter version",
                            [kx83](QString& t) { return kx83->getHdmiSplitterVersion(t); });
        }
        SOURCE_ERROR("KX84 doesn't have hdmi splitter version");
        return false;
    // Properties that can only be written end here as well: the LED is set by setKX8SProperty but
    // has no read.
    default: SOURCE_UNKNOWN(property); return false;
    }
}

// Follows the pattern of getKX8SProperty, but the KX82 has its splitter version in its own
// controller class and no volumes. Its LED can be written and not read, so asking for it ends in
// the default branch.
template <typename T>
bool VideoCaptureSource::getKX82Property(DEVICE_PROPERTY property, T& value)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    auto* c = familyController<VexaGstKX82DeviceController>(property);
    if (!c) {
        return false;
    }
    switch (property) {
    case DEVICE_PROPERTY_FIRMWARE_VERSION:
        return readText(value, "failed to get firmware version", [c](QString& t) { return c->getFirmwareVersion(t); });
    case DEVICE_PROPERTY_KX82_FX3_VERSION:
        return readText(value, "failed to get fx3 version", [c](QString& t) { return c->getFx3Version(t); });
    case DEVICE_PROPERTY_KX82_MCU_VERSION:
        return readText(value, "failed to get mcu version", [c](QString& t) { return c->getMcuVersion(t); });
    case DEVICE_PROPERTY_KX82_HDMI_SPLITTER_VERSION:
        return readText(value, "failed to get hdmi splitter version",
                        [c](QString& t) { return c->getHdmiSplitterVersion(t); });
    case DEVICE_PROPERTY_KX82_HDCP_MODE:
        return readAs<bool>(value, "failed to get HDCP mode", [c](bool& on) { return c->getHdcpMode(on); });
    case DEVICE_PROPERTY_KX82_H264_ENCODE_QUALITY:
        // Here the controller has a separate H.264 query that returns one quality, so there is no
        // pair to choose from as on the KX8S. The quality is readable only; setKX82Property has no
        // case for it.
        return readAs<VexaGstKX82DeviceController::QUALITY>(
            value, "failed to get encode quality",
            [c](VexaGstKX82DeviceController::QUALITY& q) { return c->getH264EncodeQuality(q); });
    case DEVICE_PROPERTY_KX82_RTC_YEAR:
    case DEVICE_PROPERTY_KX82_RTC_MONTH:
    case DEVICE_PROPERTY_KX82_RTC_DAY:
    case DEVICE_PROPERTY_KX82_RTC_HOUR:
    case DEVICE_PROPERTY_KX82_RTC_MINUTE:
    case DEVICE_PROPERTY_KX82_RTC_SECOND: {
        // The same derivation as on the KX8S, from a separate run of enumerators: the KX82 minute
        // is four after its year and gives index 4. The two runs must not be mixed, since an index
        // from the wrong base would fall outside the six fields.
        const int index = property - DEVICE_PROPERTY_KX82_RTC_YEAR;
        return readNumber(value, "failed to get RTC date time",
                          [c, index](int& v) { return readRtcField(c, index, v); });
    }
    case DEVICE_PROPERTY_KX82_COLOR_RANGE:
        return readAs<COLOR_RANGE>(value, "failed to get color range setting",
                                   [c](COLOR_RANGE& range) { return c->getColorRange(range); });
    default: SOURCE_UNKNOWN(property); return false;
    }
}

// Reads for the KX81, the model here with an FPGA version. The LED has a write and no read.
template <typename T>
bool VideoCaptureSource::getKX81Property(DEVICE_PROPERTY property, T& value)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    auto* c = familyController<VexaGstKX81DeviceController>(property);
    if (!c) {
        return false;
    }
    switch (property) {
    case DEVICE_PROPERTY_FIRMWARE_VERSION:
        return readText(value, "failed to get firmware version", [c](QString& t) { return c->getFirmwareVersion(t); });
    case DEVICE_PROPERTY_KX81_FX3_VERSION:
        return readText(value, "failed to get fx3 version", [c](QString& t) { return c->getFx3Version(t); });
    case DEVICE_PROPERTY_KX81_MCU_VERSION:
        return readText(value, "failed to get mcu version", [c](QString& t) { return c->getMcuVersion(t); });
    case DEVICE_PROPERTY_KX81_FPGA_VERSION:
        return readText(value, "failed to get fpga version", [c](QString& t) { return c->getFpgaVersion(t); });
    case DEVICE_PROPERTY_KX81_HDCP_MODE:
        return readAs<bool>(value, "failed to get HDCP mode", [c](bool& on) { return c->getHdcpMode(on); });
    // This mode can be read for the KX81 but not set, as setKX81Property has no case for it. The
    // KX80 has both directions.
    case DEVICE_PROPERTY_KX81_HDR_TO_SDR_HW_CONVERSION:
        return readAs<bool>(value, "failed to get HDR to SDR hardware convertion mode",
                            [c](bool& on) { return c->getHdrToSdrHwConvertionMode(on); });
    case DEVICE_PROPERTY_KX81_COLOR_RANGE:
        return readAs<COLOR_RANGE>(value, "failed to get color range setting",
                                   [c](COLOR_RANGE& range) { return c->getColorRange(range); });
    default: SOURCE_UNKNOWN(property); return false;
    }
}

template <typename T>
bool VideoCaptureSource::getKX80Property(DEVICE_PROPERTY property, T& value)
{
    // The KX80 handlers pass their own wording for both failures. The third argument is used as a
    // format, so its %d has to stay.
    auto* c = familyController<VexaGstKX80DeviceController>(property, "Failed to open the device.",
                                                            "Unknown property %d");
    if (!c) {
        return false;
    }
    switch (property) {
    case DEVICE_PROPERTY_FIRMWARE_VERSION:
        return readText(value, "Failed to get the firmware version.",
                        [c](QString& t) { return c->getFirmwareVersion(t); });
    case DEVICE_PROPERTY_KX80_DRIVER_VERSION:
        return readText(value, "Failed to get the driver version.", [c](QString& t) { return c->getDriverVersion(t); });
    case DEVICE_PROPERTY_KX80_COLOR_RANGE:
        return readAs<COLOR_RANGE>(value, "Failed to get the color range setting.",
                                   [c](COLOR_RANGE& range) { return c->getColorRange(range); });
    case DEVICE_PROPERTY_KX80_HDCP_MODE:
        return readAs<bool>(value, "Failed to get the HDCP handshake mode.",
                            [c](bool& on) { return c->getHdcpMode(on); });
    // The KX80 LED can be read back, unlike the LEDs of the KX81, KX82 and KX8S handlers, which
    // are only written.
    case DEVICE_PROPERTY_KX80_LED:
        return readAs<VexaGstKX80DeviceController::LED>(
            value, "Failed to get the LED setting.",
            [c](VexaGstKX80DeviceController::LED& led) { return c->getLed(led); });
    case DEVICE_PROPERTY_KX80_HDR_TO_SDR_HW_CONVERSION:
        return readAs<bool>(value, "Failed to get the HDR to SDR hardware convertion mode.",
                            [c](bool& on) { return c->getHdrToSdrHwConvertionMode(on); });
    default: SOURCE_ERROR("Unknown property %d", static_cast<int>(property)); return false;
    }
}

// Serves the KT40 and KT41 through their common class. The firmware version is the one property
// they offer, so a test replaces the switch. Only text reads arrive here at run time, because
// getModelProperty stops number and flag reads first; the template is still instantiated for those
// kinds and has to compile for them.
template <typename T>
bool VideoCaptureSource::getKT4SProperty(DEVICE_PROPERTY property, T& value)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    auto* c = familyController<VexaGstKT4SDeviceController>(property);
    if (!c) {
        return false;
    }
    if (property != DEVICE_PROPERTY_FIRMWARE_VERSION) {
        SOURCE_UNKNOWN(property);
        return false;
    }
    return readText(value, "failed to get firmware version", [c](QString& t) { return c->getFirmwareVersion(t); });
}

// The KR22 has reads only: setModelProperty has no case for this model, so a write to any of these
// properties is refused as unknown.
template <typename T>
bool VideoCaptureSource::getKR22Property(DEVICE_PROPERTY property, T& value)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    auto* c = familyController<VexaGstKR22DeviceController>(property);
    if (!c) {
        return false;
    }
    switch (property) {
    case DEVICE_PROPERTY_FIRMWARE_VERSION:
        return readText(value, "failed to get firmware version", [c](QString& t) { return c->getFirmwareVersion(t); });
    case DEVICE_PROPERTY_KR22_HDCP_MODE:
        return readAs<bool>(value, "failed to get HDCP mode", [c](bool& on) { return c->getHdcpMode(on); });
    case DEVICE_PROPERTY_KR22_ENCODE_VIDEO_BITRATE:
        return readNumber(value, "failed to get encode quality", [c](int& v) { return c->getEncodeVideoBitrate(v); });
    case DEVICE_PROPERTY_KR22_SAMPLE_RATE:
        // The controller reports the rate as unsigned int, so it passes through readAs, which
        // casts it to the int that fromNumber expects.
        return readAs<unsigned int>(value, "failed to get sample rate",
                                    [c](unsigned int& rate) { return c->getSampleRate(rate); });
    default: SOURCE_UNKNOWN(property); return false;
    }
}

// Of the settings read here, sharpness, mute and volume can also be written. The versions, the
// Macrovision flag and the input source have no case in setKR20Property.
template <typename T>
bool VideoCaptureSource::getKR20Property(DEVICE_PROPERTY property, T& value)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    auto* c = familyController<VexaGstKR20DeviceController>(property);
    if (!c) {
        return false;
    }
    switch (property) {
    case DEVICE_PROPERTY_FIRMWARE_VERSION:
        return readText(value, "failed to get firmware version", [c](QString& t) { return c->getFirmwareVersion(t); });
    case DEVICE_PROPERTY_KR20_NORV_HALCYON_VERSION:
        return readText(value, "failed to get NorvHalcyon version",
                        [c](QString& t) { return c->getNorvHalcyonVersion(t); });
    case DEVICE_PROPERTY_KR20_NORV_DTV_FAMILY_VERSION:
        return readText(value, "failed to get NorvDTVFamily version",
                        [c](QString& t) { return c->getNorvDTVFamilyVersion(t); });
    case DEVICE_PROPERTY_KR20_SHARPNESS:
        return readNumber(value, "failed to get sharpness", [c](int& v) { return c->getSharpness(v); });
    case DEVICE_PROPERTY_KR20_MUTE:
        return readAs<bool>(value, "failed to get mute setting", [c](bool& muted) { return c->getMute(muted); });
    case DEVICE_PROPERTY_KR20_VOLUME:
        // The value is passed on as the controller gives it. setKR20Property accepts -127 to 0 for
        // the same property.
        return readNumber(value, "failed to get volume", [c](int& v) { return c->getVolume(v); });
    case DEVICE_PROPERTY_KR20_MACROVISION:
        return readAs<bool>(value, "failed to get that the input source is macrovisioned or not",
                            [c](bool& on) { return c->getMacrovision(on); });
    case DEVICE_PROPERTY_KR20_INPUT_SOURCE:
        return readAs<VexaGstDevice::INPUT_SOURCE>(value, "failed to get the input source type",
                                                   [c](VexaGstDevice::INPUT_SOURCE& input) {
                                                       return c->getInputSource(input);
                                                   });
    default: SOURCE_UNKNOWN(property); return false;
    }
}

// --- Family handlers: writes -----------------------------------------------------------------------

template <typename T>
bool VideoCaptureSource::setKX8SProperty(DEVICE_PROPERTY property, T value)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    auto* c = familyController<VexaGstKX8SDeviceController>(property);
    if (!c) {
        return false;
    }
    // One conversion serves all cases below. Flags then test v != 0, so any number other than 0
    // switches a mode on, and enumerations are cast from v.
    const int v = toInt(value);
    using Q = VexaGstKX8SDeviceController::QUALITY;
    switch (property) {
    case DEVICE_PROPERTY_KX8S_HDCP_MODE: return written(c->setHdcpMode(v != 0), "failed to set HDCP mode");
    // The qualities are read together but written by separate calls, so setting one does not need
    // the other's current value.
    case DEVICE_PROPERTY_KX8S_H264_ENCODE_QUALITY:
        return written(c->setH264EncodeQuality(static_cast<Q>(v)), "failed to set h264 encode quality");
    case DEVICE_PROPERTY_KX8S_MJPEG_ENCODE_QUALITY:
        return written(c->setMjpegEncodeQuality(static_cast<Q>(v)), "failed to set mjpeg encode quality");
    case DEVICE_PROPERTY_KX8S_HDMI_VOLUME: return written(c->setHdmiVolume(v), "failed to set hdmi volume");
    case DEVICE_PROPERTY_KX8S_LINE_IN_VOLUME: return written(c->setLineInVolume(v), "failed to set line-in volume");
    case DEVICE_PROPERTY_KX8S_MICROPHONE_VOLUME:
        return written(c->setMicrophoneVolume(v), "failed to set microphone volume");
    case DEVICE_PROPERTY_KX8S_HEADPHONE_VOLUME:
        return written(c->setHeadphoneVolume(v), "failed to set headphone volume");
    case DEVICE_PROPERTY_KX8S_LED:
        return written(c->setLed(static_cast<VexaGstKX8SDeviceController::LED>(v)), "failed to set led %d", v);
    case DEVICE_PROPERTY_KX8S_RTC_YEAR:
    case DEVICE_PROPERTY_KX8S_RTC_MONTH:
    case DEVICE_PROPERTY_KX8S_RTC_DAY:
    case DEVICE_PROPERTY_KX8S_RTC_HOUR:
    case DEVICE_PROPERTY_KX8S_RTC_MINUTE:
    case DEVICE_PROPERTY_KX8S_RTC_SECOND:
        // The result is returned without written(), because writeRtcField already logs a failed
        // read and a failed write under separate messages.
        return writeRtcField(c, property - DEVICE_PROPERTY_KX8S_RTC_YEAR, v, "failed to get rtc", "failed to set rtc");
    case DEVICE_PROPERTY_KX8S_COLOR_RANGE: return written(writeColorRange(c, v), "failed to set color range");
    default: SOURCE_UNKNOWN(property); return false;
    }
}

// Writes for the KX82. It is reached with numbers only, since setModelProperty turns flags away
// for this model; the HDCP mode is therefore set with 0 or 1 as an int.
template <typename T>
bool VideoCaptureSource::setKX82Property(DEVICE_PROPERTY property, T value)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    auto* c = familyController<VexaGstKX82DeviceController>(property);
    if (!c) {
        return false;
    }
    const int v = toInt(value);
    switch (property) {
    case DEVICE_PROPERTY_KX82_HDCP_MODE: return written(c->setHdcpMode(v != 0), "failed to set HDCP mode");
    case DEVICE_PROPERTY_KX82_RTC_YEAR:
    case DEVICE_PROPERTY_KX82_RTC_MONTH:
    case DEVICE_PROPERTY_KX82_RTC_DAY:
    case DEVICE_PROPERTY_KX82_RTC_HOUR:
    case DEVICE_PROPERTY_KX82_RTC_MINUTE:
    case DEVICE_PROPERTY_KX82_RTC_SECOND:
        return writeRtcField(c, property - DEVICE_PROPERTY_KX82_RTC_YEAR, v, "failed to get RTC date time",
                             "failed to set RTC date time");
    case DEVICE_PROPERTY_KX82_LED:
        return written(c->setLed(static_cast<VexaGstKX82DeviceController::LED>(v)), "failed to set LED %d", v);
    case DEVICE_PROPERTY_KX82_COLOR_RANGE: return written(writeColorRange(c, v), "failed to set color range");
    default: SOURCE_UNKNOWN(property); return false;
    }
}

// Writes for the KX81, which accepts numbers as well as flags, so its HDCP mode can be set with
// either true or 1.
template <typename T>
bool VideoCaptureSource::setKX81Property(DEVICE_PROPERTY property, T value)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    auto* c = familyController<VexaGstKX81DeviceController>(property);
    if (!c) {
        return false;
    }
    const int v = toInt(value);
    switch (property) {
    case DEVICE_PROPERTY_KX81_HDCP_MODE: return written(c->setHdcpMode(v != 0), "failed to set HDCP mode");
    case DEVICE_PROPERTY_KX81_LED:
        return written(c->setLed(static_cast<VexaGstKX81DeviceController::LED>(v)), "failed to set LED %d", v);
    case DEVICE_PROPERTY_KX81_COLOR_RANGE: return written(writeColorRange(c, v), "failed to set color range");
    default: SOURCE_UNKNOWN(property); return false;
    }
}

template <typename T>
bool VideoCaptureSource::setKX80Property(DEVICE_PROPERTY property, T value)
{
    auto* c = familyController<VexaGstKX80DeviceController>(property, "Failed to open the device.",
                                                            "Unknown property %d");
    if (!c) {
        return false;
    }
    const int v = toInt(value);
    switch (property) {
    case DEVICE_PROPERTY_KX80_COLOR_RANGE:
        // A value refused for not fitting a byte is logged with its number here, so a wrong
        // argument such as 300 can be recognised in the log.
        return written(writeColorRange(c, v), "Failed to set color range to %d.", v);
    case DEVICE_PROPERTY_KX80_HDCP_MODE:
        // The message names the state that was asked for, not the one the device is in.
        return written(c->setHdcpMode(v != 0), "Failed to set HDCP handshake mode to %s.",
                       v != 0 ? "enabled" : "disabled");
    case DEVICE_PROPERTY_KX80_LED:
        return written(c->setLed(static_cast<VexaGstKX80DeviceController::LED>(v)),
                       "Failed to set the bottom LED to %d.", v);
    case DEVICE_PROPERTY_KX80_HDR_TO_SDR_HW_CONVERSION:
        return written(c->setHdrToSdrHwConvertionMode(v != 0),
                       "Failed to set the HDR to SDR hardware convertion mode %d.", v);
    default: SOURCE_ERROR("Unknown property %d", static_cast<int>(property)); return false;
    }
}

// Writes for the KR20. Both kinds reach it, so mute takes true or 1. A flag given to a numeric
// setting arrives as 0 or 1.
template <typename T>
bool VideoCaptureSource::setKR20Property(DEVICE_PROPERTY property, T value)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    auto* c = familyController<VexaGstKR20DeviceController>(property);
    if (!c) {
        return false;
    }
    const int v = toInt(value);
    switch (property) {
    case DEVICE_PROPERTY_KR20_SHARPNESS: return written(c->setSharpness(v), "failed to set sharpness");
    case DEVICE_PROPERTY_KR20_MUTE: return written(c->setMute(v != 0), "failed to set mute");
    case DEVICE_PROPERTY_KR20_VOLUME:
        // The driver takes the volume as one signed byte: outside its range it would wrap.
        return written(v >= -127 && v <= 0 && c->setVolume(v), "failed to set volume");
    default: SOURCE_UNKNOWN(property); return false;
    }
}

// --- Dispatchers ------------------------------------------------------------------------------------

template <typename T>
bool VideoCaptureSource::getModelProperty(DEVICE_PROPERTY property, T& value, bool withKT4S)
{
    // The type of value, chosen by the getDeviceProperty overload, selects the instantiation of
    // the handler, and m_product selects the family. Failures are logged in layers: the handler
    // names what went wrong first, then the lambda adds the family and the property's number.
    const int p = static_cast<int>(property);
    const auto read = [p](bool ok, const char* family) {
        return written(ok, "failed to get %s property %d", family, p);
    };
    switch (m_product) {
    case VexaGstDevice::PRODUCT_KX80:
        // The wording for numbers differs from that for text and flags. Both formats take the one
        // %d, so the argument fits either.
        return written(getKX80Property(property, value),
                       std::is_same<T, int>::value ? "Failed to get KX80 property %d." : "Failed to get the KX80 property %d.",
                       p);
    case VexaGstDevice::PRODUCT_KX82: return read(getKX82Property(property, value), "KX82");
    case VexaGstDevice::PRODUCT_KX81: return read(getKX81Property(property, value), "KX81");
    case VexaGstDevice::PRODUCT_KX83:
    case VexaGstDevice::PRODUCT_KX84: return read(getKX8SProperty(property, value), "KX8S");
    case VexaGstDevice::PRODUCT_KT40:
    case VexaGstDevice::PRODUCT_KT41:
        // The KT40 and KT41 have only a text property. Number and flag reads leave the switch here
        // and end as unknown without the device being opened.
        if (!withKT4S) {
            break;
        }
        return read(getKT4SProperty(property, value), "KT4S");
    case VexaGstDevice::PRODUCT_KR22: return read(getKR22Property(property, value), "KR22");
    case VexaGstDevice::PRODUCT_KR20: return read(getKR20Property(property, value), "KR20");
    // Models without a handler, the KT42 among them, have no model properties at all, although the
    // KT42 has a controller and device states.
    default: break;
    }
    SOURCE_UNKNOWN(property);
    return false;
}

// flagWrite tells the bool overload from the int one. The KX82 and KX8S families refuse flags
// before their handler is called: setDeviceProperty(DEVICE_PROPERTY_KX82_HDCP_MODE, true) fails as
// unknown, while the same call with the int 1 goes through. The KX80, KX81 and KR20 take both. The
// type of a caller's argument thus decides the outcome, so changing it from int to bool can break
// a write.
template <typename T>
bool VideoCaptureSource::setModelProperty(DEVICE_PROPERTY property, T value, bool flagWrite)
{
    const int p = static_cast<int>(property);
    const auto write = [p](bool ok, const char* family) {
        return written(ok, "failed to set %s property %d", family, p);
    };
    switch (m_product) {
    case VexaGstDevice::PRODUCT_KX80:
        return written(setKX80Property(property, value), "Failed to set the KX80 property %d.", p);
    case VexaGstDevice::PRODUCT_KX82:
        if (flagWrite) {
            break;
        }
        return write(setKX82Property(property, value), "KX82");
    case VexaGstDevice::PRODUCT_KX81: return write(setKX81Property(property, value), "KX81");
    case VexaGstDevice::PRODUCT_KX83:
    case VexaGstDevice::PRODUCT_KX84:
        if (flagWrite) {
            break;
        }
        return write(setKX8SProperty(property, value), "KX8S");
    case VexaGstDevice::PRODUCT_KR20: return write(setKR20Property(property, value), "KR20");
    // The KR22, KT40, KT41 and KT42 have no writable model properties and end here.
    default: break;
    }
    SOURCE_UNKNOWN(property);
    return false;
}

// Only text reads admit the KT4S family, hence the true. The picture controls have no text form:
// brightness asked for as text goes to the model's handler and is unknown there.
bool VideoCaptureSource::getDeviceProperty(DEVICE_PROPERTY property, QString& value)
{
    return getModelProperty(property, value, true);
}

bool VideoCaptureSource::getDeviceProperty(DEVICE_PROPERTY property, int& value)
{
    // The comparison relies on brightness to hue being consecutive enumerators. These four belong
    // to every model, so they are taken out before the choice by product and never reach a family
    // handler.
    if (property >= DEVICE_PROPERTY_BRIGHTNESS && property <= DEVICE_PROPERTY_HUE) {
        return written(getVideoProcAmpProperty(property, value), "failed to get video ProcAmp property %d",
                       static_cast<int>(property));
    }
    return getModelProperty(property, value, false);
}

// There is no branch for the picture controls here, so they can be read as numbers but not as
// flags.
bool VideoCaptureSource::getDeviceProperty(DEVICE_PROPERTY property, bool& value)
{
    return getModelProperty(property, value, false);
}

bool VideoCaptureSource::setDeviceProperty(DEVICE_PROPERTY property, int value)
{
    // The same split as in the number read, so a picture control is written even on models without
    // writable properties of their own.
    if (property >= DEVICE_PROPERTY_BRIGHTNESS && property <= DEVICE_PROPERTY_HUE) {
        return written(setVideoProcAmpProperty(property, value), "failed to set video ProcAmp property %d",
                       static_cast<int>(property));
    }
    return setModelProperty(property, value, false);
}

bool VideoCaptureSource::setDeviceProperty(DEVICE_PROPERTY property, bool value)
{
    // The true marks the write as a flag, which some families refuse.
    return setModelProperty(property, value, true);
}

// --- Ranges -----------------------------------------------------------------------------------------

bool VideoCaptureSource::getKX8SDeviceSetting(DEVICE_PROPERTY property, int& minimum, int& maximum,
                                              int& defaultValue, int& step)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    // The device is not opened here. getDeviceSetting opens it before calling, and any other
    // caller would have to do the same.
    auto* c = dynamic_cast<VexaGstKX8SDeviceController*>(m_deviceController);
    if (!c) {
        SOURCE_ERROR("The source is not KX8S product");
        return false;
    }
    using Volume = bool (VexaGstKX8SDeviceController::*)(int&, int&, int&);
    // The four volume queries share one signature, so the switch only picks a method and its
    // message, and the call is made once below. An unknown property returns from the switch, so
    // both pointers are set whenever that call is reached.
    Volume query = nullptr;
    const char* failure = nullptr;
    switch (property) {
    case DEVICE_PROPERTY_KX8S_HDMI_VOLUME:
        query = &VexaGstKX8SDeviceController::getHdmiVolumeSetting;
        failure = "failed to get hdmi volume setting";
        break;
    case DEVICE_PROPERTY_KX8S_LINE_IN_VOLUME:
        query = &VexaGstKX8SDeviceController::getLineInVolumeSetting;
        failure = "failed to get line-in volume setting";
        break;
    case DEVICE_PROPERTY_KX8S_MICROPHONE_VOLUME:
        query = &VexaGstKX8SDeviceController::getMicrophoneVolumeSetting;
        failure = "failed to get microphone volume setting";
        break;
    case DEVICE_PROPERTY_KX8S_HEADPHONE_VOLUME:
        query = &VexaGstKX8SDeviceController::getHeadphoneVolumeSetting;
        failure = "failed to get headphone volume setting";
        break;
    default: SOURCE_UNKNOWN(property); return false;
    }
    // A volume's default is its maximum.
    int range[4] = {0, 0, 0, 0};
    // The volume query gives three values, so the step goes to slot 3 and slot 2 is left for the
    // default. A query answering 0, 100 and 1 ends as {0, 100, 100, 1}: minimum, maximum, default,
    // step.
    const bool ok = written((c->*query)(range[0], range[1], range[3]), failure);
    // This runs after a failed query too, which has no effect on the caller, as copyRange then
    // copies nothing.
    range[2] = range[1];
    return copyRange(ok, range, minimum, maximum, defaultValue, step);
}

bool VideoCaptureSource::getKR20DeviceSetting(DEVICE_PROPERTY property, int& minimum, int& maximum,
                                              int& defaultValue, int& step)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    // As with the KX8S ranges, the device must already have been opened by the caller.
    auto* c = dynamic_cast<VexaGstKR20DeviceController*>(m_deviceController);
    if (!c) {
        SOURCE_ERROR("It is not a KR20 source.");
        return false;
    }
    int range[4] = {0, 0, 0, 0};
    if (property == DEVICE_PROPERTY_KR20_SHARPNESS) {
        // Sharpness is the one model range here whose default comes from the controller, so the
        // query fills all four slots.
        return copyRange(written(c->getSharpnessSetting(range[0], range[1], range[2], range[3]),
                                 "failed to get sharpness setting"),
                         range, minimum, maximum, defaultValue, step);
    }
    if (property == DEVICE_PROPERTY_KR20_VOLUME) {
        const bool ok = written(c->getVolumeSetting(range[0], range[1], range[3]), "failed to get volume setting");
        // The volume query has no default, so the maximum stands in for it, as for the KX8S
        // volumes.
        range[2] = range[1];
        return copyRange(ok, range, minimum, maximum, defaultValue, step);
    }
    SOURCE_UNKNOWN(property);
    return false;
}

bool VideoCaptureSource::getDeviceSetting(DEVICE_PROPERTY property, int& minimum, int& maximum, int& defaultValue,
                                          int& step)
{
    // Opening comes before the property is examined, so even an unknown property first needs a
    // device that opens.
    if (!openDevice(m_deviceController)) {
        SOURCE_ERROR("failed to open device");
        return false;
    }
    using ProcAmp = bool (VexaGstDeviceController::*)(int&, int&, int&, int&);
    // query stays null for the model ranges, which set ok directly from their helper. The picture
    // controls only choose a query here and are asked after the switch. All of them fill the local
    // range, so the caller's values change only if the whole query succeeded.
    ProcAmp query = nullptr;
    const char* failure = nullptr;
    int range[4] = {0, 0, 0, 0};
    bool ok = false;
    switch (property) {
    case DEVICE_PROPERTY_BRIGHTNESS:
        query = &VexaGstDeviceController::getBrightnessSetting;
        failure = "failed to get brightness";
        break;
    case DEVICE_PROPERTY_CONTRAST:
        query = &VexaGstDeviceController::getContrastSetting;
        failure = "failed to get contrast";
        break;
    case DEVICE_PROPERTY_SATURATION:
        query = &VexaGstDeviceController::getSaturationSetting;
        failure = "failed to get saturation";
        break;
    case DEVICE_PROPERTY_HUE:
        query = &VexaGstDeviceController::getHueSetting;
        failure = "failed to get hue";
        break;
    case DEVICE_PROPERTY_KX8S_HDMI_VOLUME:
    case DEVICE_PROPERTY_KX8S_LINE_IN_VOLUME:
    case DEVICE_PROPERTY_KX8S_MICROPHONE_VOLUME:
    case DEVICE_PROPERTY_KX8S_HEADPHONE_VOLUME:
        // The product is checked before the helper is called, so asking another model for a KX8S
        // volume leaves ok false and logs just the mismatch.
        if (!isKX8S(m_product)) {
            SOURCE_ERROR("The source is not KX8S product");
        } else {
            ok = written(getKX8SDeviceSetting(property, range[0], range[1], range[2], range[3]),
                         "failed to get KX8S device setting");
        }
        break;
    case DEVICE_PROPERTY_KR20_SHARPNESS:
    case DEVICE_PROPERTY_KR20_VOLUME:
        if (m_product != VexaGstDevice::PRODUCT_KR20) {
            SOURCE_ERROR("It is not a KR20 source.");
        } else {
            ok = written(getKR20DeviceSetting(property, range[0], range[1], range[2], range[3]),
                         "failed to get KR20 device setting");
        }
        break;
    // An unknown property leaves query null and ok false. It falls through to copyRange, which
    // copies nothing and returns false.
    default: SOURCE_ERROR("invalid property %d", static_cast<int>(property)); break;
    }
    // The queries are methods of the base controller, so this works with whichever controller
    // createDeviceController made, including the default one.
    if (query) {
        ok = written((m_deviceController->*query)(range[0], range[1], range[2], range[3]), failure);
    }
    return copyRange(ok, range, minimum, maximum, defaultValue, step);
}

// --- States and HDR -----------------------------------------------------------------------------------

namespace {
// The controller's state query when the record is of the model's class; a record of another
// class is refused rather than written as if it were one.
template <typename Controller, typename States>
bool readStates(VexaGstDeviceController* controller, VexaGstDeviceStates* states)
{
    // Both casts have to succeed before the controller is asked. A null controller or record fails
    // the same test, because dynamic_cast turns null into null.
    auto* c = dynamic_cast<Controller*>(controller);
    auto* record = dynamic_cast<States*>(states);
    return c && record && c->getDeviceStates(*record);
}
} // namespace

bool VideoCaptureSource::readModelDeviceStates(VexaGstDeviceStates* states)
{
    // Pairs each model's controller class with its record class. The controller side has to match
    // createDeviceController, and the caller has to supply the matching record: a KX84 record for
    // a KX83 gives false. Nothing is opened or logged here; getDeviceStates does both. The KR20
    // has no pair and gets false.
    switch (m_product) {
    case VexaGstDevice::PRODUCT_KX80:
        return readStates<VexaGstKX80DeviceController, VexaGstKX80States>(m_deviceController, states);
    case VexaGstDevice::PRODUCT_KX82:
        return readStates<VexaGstKX82DeviceController, VexaGstKX82States>(m_deviceController, states);
    case VexaGstDevice::PRODUCT_KX81:
        return readStates<VexaGstKX81DeviceController, VexaGstKX81States>(m_deviceController, states);
    case VexaGstDevice::PRODUCT_KX83:
        return readStates<VexaGstKX83DeviceController, VexaGstKX83States>(m_deviceController, states);
    case VexaGstDevice::PRODUCT_KX84:
        return readStates<VexaGstKX84DeviceController, VexaGstKX84States>(m_deviceController, states);
    case VexaGstDevice::PRODUCT_KT41:
        return readStates<VexaGstKT41DeviceController, VexaGstKT41States>(m_deviceController, states);
    case VexaGstDevice::PRODUCT_KT40:
        return readStates<VexaGstKT40DeviceController, VexaGstKT40States>(m_deviceController, states);
    case VexaGstDevice::PRODUCT_KR22:
        return readStates<VexaGstKR22DeviceController, VexaGstKR22States>(m_deviceController, states);
    case VexaGstDevice::PRODUCT_KT42:
        return readStates<VexaGstKT42DeviceController, VexaGstKT42States>(m_deviceController, states);
    default: return false;
    }
}

bool VideoCaptureSource::getDeviceStates(VexaGstDeviceStates* states)
{
    if (!openDevice(m_deviceController)) {
        SOURCE_ERROR("failed to open device");
        return false;
    }
    const char* failure = nullptr;
    // The switch chooses the failure text and also serves as the list of models whose states can
    // be read. A model added to readModelDeviceStates must be added here too, or it is refused
    // before that method is reached. The KR20 ends in the default branch.
    switch (m_product) {
    case VexaGstDevice::PRODUCT_KX80:
    case VexaGstDevice::PRODUCT_KT42: failure = "Failed to get the input signal."; break;
    case VexaGstDevice::PRODUCT_KX82:
    case VexaGstDevice::PRODUCT_KX81:
    case VexaGstDevice::PRODUCT_KX83:
    case VexaGstDevice::PRODUCT_KX84:
    case VexaGstDevice::PRODUCT_KT41:
    case VexaGstDevice::PRODUCT_KT40:
    case VexaGstDevice::PRODUCT_KR22: failure = "failed to get input signal"; break;
    default: SOURCE_ERROR("signal detection not supported for this device"); return false;
    }
    return written(readModelDeviceStates(states), failure);
}

bool VideoCaptureSource::isHdrSource()
{
    if (!m_deviceController) {
        SOURCE_ERROR("Device controller instance does not exist.");
        return false;
    }
    // A source counts as HDR only when it captures in the 10-bit P010 format. This test needs no
    // device, so it comes before the opening, and a source in another format gets its answer
    // without any device access or log entry.
    if (m_videoFormat != VIDEO_FORMAT_P010_10LE) {
        return false;
    }
    if (!openDevice(m_deviceController)) {
        SOURCE_ERROR("Failed to open the device.");
        return false;
    }
    std::unique_ptr<VexaGstDeviceStates> states;
    // The record has to be of the model's own class, since readStates refuses any other. Only the
    // three models whose dynamic range is read below are listed; the rest are logged and reported
    // as not HDR.
    switch (m_product) {
    case VexaGstDevice::PRODUCT_KX80: states = std::make_unique<VexaGstKX80States>(); break;
    case VexaGstDevice::PRODUCT_KT42: states = std::make_unique<VexaGstKT42States>(); break;
    case VexaGstDevice::PRODUCT_KX81: states = std::make_unique<VexaGstKX81States>(); break;
    default: SOURCE_ERROR("Unknown product %d.", m_product); return false;
    }
    // getDeviceStates calls openDevice again, on a controller that was opened a few steps earlier,
    // so openDevice has to accept one that is already open.
    if (!getDeviceStates(states.get())) {
        SOURCE_ERROR("Failed to get device states.");
        return false;
    }
    // The answers are already in the local record, so the device can be closed before they are
    // evaluated. Later property and state calls open it again through openDevice.
    m_deviceController->close();
    int dynamicRange = 0;
    // getDynamicRange is called on the concrete record classes, so the record is cast back to the
    // one created above. At most one branch runs, and a new model needs an entry both here and in
    // the switch.
    if (auto* kx80 = dynamic_cast<VexaGstKX80States*>(states.get())) {
        dynamicRange = kx80->getDynamicRange();
    } else if (auto* kt42 = dynamic_cast<VexaGstKT42States*>(states.get())) {
        dynamicRange = kt42->getDynamicRange();
    } else if (auto* kx81 = dynamic_cast<VexaGstKX81States*>(states.get())) {
        dynamicRange = kx81->getDynamicRange();
    }
    // Exactly 1 counts as HDR. The starting value 0 and any other number give false, so a record
    // that matched no branch would be reported as not HDR.
    return dynamicRange == 1;
}
