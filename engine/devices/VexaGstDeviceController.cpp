/*
 * Reads and writes a camera's UVC controls, and presents the range, value and automatic mode of
 * each in one common get/set shape. Requests take one of two routes: controlHandle, opened from a
 * device path or a video node's descriptor, or uvcTransport, handed in by a caller that already
 * has the device. Processing-unit calls take the second route when hasHandle() holds;
 * camera-terminal calls use controlHandle alone. Most named accessors near the end are generated
 * by macros that pass a selector to a few shared methods. close() drops both routes, and the
 * destructor calls it.
 */
#include "VexaGstDeviceController.h"

#include <QtGlobal>
#include <libuvc/libuvc.h>
#include <utility>
#include <vector>

#include "GraphHelper.h"
#include "VexaGstDeviceMonitor.h"
#include "VexaGstLog.h"
#include "VexaLibUvcTransport.h"
#include "VexaUvcControl.h"
#include "VexaUvcLinuxTransport.h"

namespace {

const char kTag[] = "DeviceCtrl";
#define CTRL_ERROR(...) VEXA_LOG(kTag, LOG_LEVEL_ERROR, __VA_ARGS__)
#define CTRL_WARNING(...) VEXA_LOG(kTag, LOG_LEVEL_WARNING, __VA_ARGS__)

// Processing-unit selectors.
constexpr int PU_BACKLIGHT = 1;
constexpr int PU_BRIGHTNESS = 2;
constexpr int PU_CONTRAST = 3;
constexpr int PU_GAIN = 4;
constexpr int PU_POWER_LINE = 5;
constexpr int PU_HUE = 6;
constexpr int PU_SATURATION = 7;
constexpr int PU_SHARPNESS = 8;
constexpr int PU_GAMMA = 9;
constexpr int PU_WHITE_BALANCE = 10;
// The automatic switches for white balance (11) and hue (16) are separate from the controls they
// govern. The selector checks further down rely on this numbering: 1 to 10 are the controls with a
// range.
constexpr int PU_WHITE_BALANCE_AUTO = 11;
constexpr int PU_HUE_AUTO = 16;

// Camera-terminal numbers (19 stands for the tilt half of pan-tilt).
constexpr int CT_AE_MODE = 2;
constexpr int CT_AE_PRIORITY = 3;
constexpr int CT_EXPOSURE = 4;
constexpr int CT_FOCUS = 6;
constexpr int CT_FOCUS_AUTO = 8;
constexpr int CT_ZOOM = 11;
constexpr int CT_PAN = 13;
// Used to pick a table entry through cameraTerminalIndex, which gives pan and tilt separate
// entries.
constexpr int CT_TILT = 19;

// The control-table index of a processing-unit selector, -1 for none.
int processingUnitIndex(int selector)
{
    // Two numberings meet here: the selector is what a request carries in wValue, the index is
    // what VexaUvcControl works with. Callers that cast the result to UVC_CONTROL must rule out -1
    // first.
    switch (selector) {
    case PU_BACKLIGHT: return UVC_CONTROL_BACKLIGHT_COMPENSATION;
    case PU_BRIGHTNESS: return UVC_CONTROL_BRIGHTNESS;
    case PU_CONTRAST: return UVC_CONTROL_CONTRAST;
    case PU_GAIN: return UVC_CONTROL_GAIN;
    case PU_POWER_LINE: return UVC_CONTROL_POWER_LINE_FREQUENCY;
    case PU_HUE: return UVC_CONTROL_HUE;
    case PU_SATURATION: return UVC_CONTROL_SATURATION;
    case PU_SHARPNESS: return UVC_CONTROL_SHARPNESS;
    case PU_GAMMA: return UVC_CONTROL_GAMMA;
    case PU_WHITE_BALANCE: return UVC_CONTROL_WHITE_BALANCE;
    case PU_WHITE_BALANCE_AUTO: return UVC_CONTROL_WHITE_BALANCE_AUTO;
    case PU_HUE_AUTO: return UVC_CONTROL_HUE_AUTO;
    default: return -1;
    }
}

// The same translation for the camera terminal. It has to be a function of its own because the
// numbers overlap: 4 is the gain in the processing unit but the exposure here.
int cameraTerminalIndex(int number)
{
    switch (number) {
    case CT_AE_MODE: return UVC_CONTROL_AUTO_EXPOSURE;
    case CT_AE_PRIORITY: return UVC_CONTROL_AUTO_EXPOSURE_PRIORITY;
    case CT_EXPOSURE: return UVC_CONTROL_EXPOSURE;
    case CT_FOCUS: return UVC_CONTROL_FOCUS;
    case CT_FOCUS_AUTO: return UVC_CONTROL_FOCUS_AUTO;
    case CT_ZOOM: return UVC_CONTROL_ZOOM;
    case CT_PAN: return UVC_CONTROL_PAN;
    case CT_TILT: return UVC_CONTROL_TILT;
    default: return -1;
    }
}

// Controls with no automatic switch. Hue and white balance are missing because they have one, and
// the power-line frequency because its automatic mode is one of its values; it has mode methods of
// its own.
bool isManualOnly(int selector)
{
    switch (selector) {
    case PU_BACKLIGHT:
    case PU_BRIGHTNESS:
    case PU_CONTRAST:
    case PU_GAIN:
    case PU_SATURATION:
    case PU_SHARPNESS:
    case PU_GAMMA: return true;
    default: return false;
    }
}

// Decodes a current value, low byte first: the bytes 10 27 of an UNSIGNED_16 control give 0x2710,
// or 10000. The encoding matters for large values: the byte C8 is 200 when unsigned but would be
// -56 when signed.
int valueOf(const unsigned char* bytes, const VexaUvcControlInfo& info)
{
    switch (info.encoding) {
    case VexaUvcControlInfo::UNSIGNED_8: return bytes[0];
    case VexaUvcControlInfo::UNSIGNED_16: return bytes[0] | (bytes[1] << 8);
    default: return VexaUvcControl::signedOf(bytes, info.length);
    }
}

// Resolves a public device path to the internal one through the monitor's video devices.
bool resolveDevicePath(VexaGstDeviceMonitor* monitor, QString& path)
{
    // Without a monitor there is no device list to search, so opening by path fails at this step.
    if (!monitor) {
        return false;
    }
    return GraphHelper::findRealDevicePath(monitor->videoDeviceSize(),
                                           [monitor](int index) {
                                               const VexaGstVideoDevice device = monitor->videoDevice(index);
                                               return GraphHelper::DeviceRecordView{device.getPath(), device.realPath,
                                                                                    device.builtIn};
                                           },
                                           path);
}

} // namespace

VexaGstDeviceController::VexaGstDeviceController() : deviceMonitor(VexaGstDeviceMonitor::instance()) {}

VexaGstDeviceController::~VexaGstDeviceController()
{
    // Named with its class because a destructor cannot reach an override in a derived class
    // anyway; this makes plain which close() runs.
    VexaGstDeviceController::close();
}

// Goes from public path to internal path to USB location to an open transport. Each failing step
// logs its reason and leaves opened false, so the one close() at the end undoes a partial open. A
// true result does not promise controls: where opensWithoutControls() holds and no transport is
// found, controlHandle stays null.
bool VexaGstDeviceController::open(const QString& path)
{
    // A copy, because the lookup replaces it with the internal path.
    QString realPath = path;
    bool opened = false;
    if (!resolveDevicePath(deviceMonitor, realPath)) {
        CTRL_ERROR("failed to convert virtual path to real path");
    } else {
        VexaGstDevice::PRODUCT parsedProduct = VexaGstDevice::PRODUCT_UNKNOWN;
        int index = 0;
        int vendorId = 0;
        int productId = 0;
        unsigned int location = 0;
        // Of the parsed parts only the product and the location are kept; index, vendor id and
        // product id are not used further here.
        if (!GraphHelper::getVideoDevicePath(realPath, parsedProduct, index, vendorId, productId, location)) {
            CTRL_ERROR("failed to parse device path");
        } else {
            product = parsedProduct;
            locationId = location;
            if (opensWithoutControls()) {
                // Any camera: one without a video node (a test camera, a camera reached
                // otherwise) simply has no controls. Said once here; every control call then
                // refuses quietly, and the controller is not opened again and again.
                std::shared_ptr<VexaUvcTransport> transport = VexaUvcControl::findTransport(location);
                if (!transport) {
                    // Through Qt's messages, so that the program's log keeps it (the engine's
                    // own log is off there).
                    qInfo("DeviceCtrl: the camera at location 0x%08x has no V4L2 node: it offers no controls",
                          location);
                    opened = true;
                } else if (!VexaUvcControl::open(std::move(transport), &controlHandle)) {
                    // A transport was found but could not be opened. Unlike a camera without a
                    // video node, this counts as a failure.
                    CTRL_ERROR("failed to open device");
                } else {
                    opened = true;
                }
            } else if (!VexaUvcControl::open(location, &controlHandle)) {
                CTRL_ERROR("failed to open device");
            } else {
                opened = true;
            }
        }
    }
    if (!opened) {
        close();
    }
    return opened;
}

// Works on a libuvc device handle that somebody else opened. With ownsUvc false, close() forgets
// the pointer without calling uvc_close, so the handle must stay open for as long as this
// controller uses it. A null handle is refused before any state changes.
bool VexaGstDeviceController::open(void* handle, VexaGstDevice::PRODUCT newProduct)
{
    if (!handle) {
        return false;
    }
    ownsUvc = false;
    uvcHandle = handle;
    uvcTransport = std::make_shared<VexaLibUvcTransport>(handle);
    product = newProduct;
    return true;
}

// Takes a ready-made transport, whose lifetime is shared with any other holder of the pointer.
// uvcHandle is not set on this path, which is why isOpened() looks at uvcTransport instead.
bool VexaGstDeviceController::open(std::shared_ptr<VexaUvcTransport> transport, VexaGstDevice::PRODUCT newProduct)
{
    if (!transport) {
        return false;
    }
    ownsUvc = false;
    uvcTransport = std::move(transport);
    product = newProduct;
    return true;
}

void VexaGstDeviceController::close()
{
    // Owned libuvc objects go in dependency order: the open handle, then the reference to its
    // device, then the context both belong to. Borrowed ones are skipped.
    if (ownsUvc) {
        if (uvcHandle) {
            uvc_close(static_cast<uvc_device_handle_t*>(uvcHandle));
        }
        if (uvcDevice) {
            uvc_unref_device(static_cast<uvc_device_t*>(uvcDevice));
        }
        if (uvcContext) {
            uvc_exit(static_cast<uvc_context_t*>(uvcContext));
        }
    }
    // Cleared whether owned or not, so that a second close(), such as the destructor's after a
    // failed open, releases nothing twice.
    uvcHandle = nullptr;
    uvcDevice = nullptr;
    uvcContext = nullptr;
    uvcTransport.reset();
    if (controlHandle) {
        VexaUvcControl::close(controlHandle);
        controlHandle = nullptr;
    }
    locationId = 0;
}

bool VexaGstDeviceController::isOpened()
{
    // Either route counts. After a path open that succeeded for a camera without controls this is
    // still false, as neither pointer is set.
    return controlHandle != nullptr || uvcTransport != nullptr;
}

void VexaGstDeviceController::setDeviceDescriptor(int descriptor)
{
    // The video node a capture element holds open: its controls are reached through that
    // node when no device transport is open yet (the descriptor is duplicated, the element
    // keeps its own).
    if (controlHandle) {
        CTRL_WARNING("a device transport is open already; descriptor %d not used", descriptor);
        return;
    }
    std::shared_ptr<VexaUvcTransport> transport = VexaUvcLinuxTransport::fromDescriptor(descriptor);
    // The null test comes first, so the transport is moved only when there is one. The method
    // returns nothing: a failure shows in the log, and the controls go on refusing.
    if (!transport || !VexaUvcControl::open(std::move(transport), &controlHandle)) {
        CTRL_ERROR("descriptor %d is not a camera's video node", descriptor);
    }
}

// Asked by the range and value accessors of brightness, contrast, saturation and hue. Gamma,
// sharpness, white balance, backlight compensation and gain do not consult it.
bool VexaGstDeviceController::isPictureControlRefused() const
{
    // The KX81 has no picture controls of its own.
    return product == VexaGstDevice::PRODUCT_KX81;
}

// Sends one class request to the processing unit through uvcTransport. The code names the request,
// SET_CUR or one of the GET kinds, and write must agree with it. value is the input of a write and
// the output of a read; a failed read leaves it unchanged.
bool VexaGstDeviceController::handleRequest(int code, int selector, int& value, bool write)
{
    const VexaUvcControlInfo* info = VIRAveeraControl::getControlInfo(processingUnitIndex(selector));
    if (!uvcTransport || !info) {
        return false;
    }
    const QList<int> units = uvcTransport->processingUnitIds();
    // Requests are addressed to a unit by its id, so a camera that lists none cannot be asked.
    // When there are several, the first is used.
    if (units.isEmpty()) {
        return false;
    }
    std::vector<unsigned char> bytes(static_cast<size_t>(info->size), 0);
    VexaUvcRequest request;
    request.bmRequestType = write ? VexaUvc::REQUEST_TYPE_SET : VexaUvc::REQUEST_TYPE_GET;
    request.bRequest = static_cast<uint8_t>(code);
    // UVC puts the selector in the high byte of wValue and the unit id in the high byte of wIndex:
    // brightness (2) on unit 3 gives 0x0200 and 0x0300.
    request.wValue = static_cast<uint16_t>(selector << 8);
    request.wIndex = static_cast<uint16_t>(units.first() << 8);
    request.wLength = static_cast<uint16_t>(info->size);
    // Set before the bytes of a write are filled in, which works because the vector is not resized
    // after this and its storage stays in place.
    request.data = bytes.data();
    if (write) {
        for (int i = 0; i < info->size; ++i) {
            // Low byte first, as UVC expects. The cast to unsigned gives negative values their
            // two's complement bytes: -2 in two bytes becomes FE FF.
            bytes[static_cast<size_t>(i)] = static_cast<unsigned char>(static_cast<uint32_t>(value) >> (8 * i));
        }
    }
    // A request that reports success but moved no bytes is a failure too; otherwise the zeroed
    // buffer would pass for a real value of 0.
    if (!uvcTransport->sendControlRequest(request) || request.transferred <= 0) {
        return false;
    }
    if (!write) {
        // The current value follows the control's own encoding, while limits, default and step are
        // read as signed numbers: a two-byte minimum of C0 FF is -64.
        value = code == VexaUvc::GET_CUR ? valueOf(bytes.data(), *info)
                                         : VexaUvcControl::signedOf(bytes.data(), info->length);
    }
    return true;
}

// --- Processing unit ---------------------------------------------------------------------------

bool VexaGstDeviceController::getControlSetting(int selector, int& minimum, int& maximum, int& defaultValue,
                                                int& step)
{
    // On this route the four answers cost one request each; the controlHandle route below gets
    // them from a single getSetting call.
    if (hasHandle()) {
        // In this order; a failed request leaves the later answers as they were.
        const std::pair<int, int*> reads[] = {{VexaUvc::GET_MIN, &minimum},
                                              {VexaUvc::GET_MAX, &maximum},
                                              {VexaUvc::GET_DEF, &defaultValue},
                                              {VexaUvc::GET_RES, &step}};
        for (const auto& [code, answer] : reads) {
            int value = 0;
            if (!handleRequest(code, selector, value, false)) {
                return false;
            }
            *answer = value;
        }
        return true;
    }
    if (!controlHandle) {
        return false;
    }
    // Selectors 1 to 10 all have a table entry, so the index cast below cannot be -1. The
    // automatic switches 11 and 16 are refused along with unknown numbers.
    if (selector < 1 || selector > 10) {
        CTRL_ERROR("failed to get control[%d] settings", selector);
        return false;
    }
    return VexaUvcControl::getSetting(controlHandle, static_cast<UVC_CONTROL>(processingUnitIndex(selector)), &minimum,
                                      &maximum, &defaultValue, &step);
}

bool VexaGstDeviceController::getControlValue(int selector, int& value)
{
    if (hasHandle()) {
        return handleRequest(VexaUvc::GET_CUR, selector, value, false);
    }
    if (!controlHandle) {
        return false;
    }
    // Wider than the range query: the automatic switches 11 and 16 can be read as values. An
    // unknown selector also sets value to -1, on this route only.
    if ((selector < 1 || selector > 11) && selector != PU_HUE_AUTO) {
        value = -1;
        return false;
    }
    return VexaUvcControl::getValue(controlHandle, static_cast<UVC_CONTROL>(processingUnitIndex(selector)), value);
}

bool VexaGstDeviceController::setControlValue(int selector, int value)
{
    if (hasHandle()) {
        return handleRequest(VexaUvc::SET_CUR, selector, value, true);
    }
    // Selector 16, automatic hue, is not written here on this route; setControlMode switches it
    // through setAutoHue.
    if (!controlHandle || selector < 1 || selector > 11) {
        return false;
    }
    return VexaUvcControl::setValue(controlHandle, static_cast<UVC_CONTROL>(processingUnitIndex(selector)), value);
}

// The common gate of the mode methods below: the selector must be a control that has modes, and
// the camera must answer its range query at this moment. The range itself is thrown away. The
// power-line frequency is turned away here.
bool VexaGstDeviceController::hasControlModes(int selector)
{
    if (!isManualOnly(selector) && selector != PU_HUE && selector != PU_WHITE_BALANCE) {
        return false;
    }
    int minimum = 0, maximum = 0, defaultValue = 0, step = 0;
    return getControlSetting(selector, minimum, maximum, defaultValue, step);
}

// Tells which modes the camera offers, whereas getControlMode tells which one is active.
bool VexaGstDeviceController::getControlSettingMode(int selector, CONTROL_FLAG& flag)
{
    if (!hasControlModes(selector)) {
        return false;
    }
    if (isManualOnly(selector)) {
        flag = CONTROL_FLAG_MANUAL;
        return true;
    }
    const auto autoIndex = static_cast<UVC_CONTROL>(selector == PU_HUE ? UVC_CONTROL_HUE_AUTO
                                                                       : UVC_CONTROL_WHITE_BALANCE_AUTO);
    // Support for the automatic switch can be asked only through controlHandle; with none open,
    // the answer is manual only.
    flag = controlHandle && VexaUvcControl::isSupported(controlHandle, autoIndex) ? CONTROL_FLAG_AUTO_AND_MANUAL
                                                                                 : CONTROL_FLAG_MANUAL;
    return true;
}

bool VexaGstDeviceController::getControlMode(int selector, CONTROL_FLAG& flag)
{
    if (selector > 10 || !hasControlModes(selector)) {
        return false;
    }
    if (isManualOnly(selector)) {
        flag = CONTROL_FLAG_MANUAL;
        return true;
    }
    const bool hue = selector == PU_HUE;
    const auto autoIndex = static_cast<UVC_CONTROL>(hue ? UVC_CONTROL_HUE_AUTO : UVC_CONTROL_WHITE_BALANCE_AUTO);
    // A control without an automatic switch is in manual mode by definition, so this is a
    // successful answer and not an error.
    if (!controlHandle || !VexaUvcControl::isSupported(controlHandle, autoIndex)) {
        flag = CONTROL_FLAG_MANUAL;
        return true;
    }
    // The switch is a control of its own and is read over whichever route is in use. Any value
    // other than 0 means automatic.
    int autoValue = 0;
    if (hasHandle()) {
        if (!handleRequest(VexaUvc::GET_CUR, hue ? PU_HUE_AUTO : PU_WHITE_BALANCE_AUTO, autoValue, false)) {
            CTRL_ERROR("%s", hue ? "failed to get auto hue value" : "failed to get auto white balance value");
            return false;
        }
    } else {
        autoValue = hue ? VexaUvcControl::getAutoHue(controlHandle) : VexaUvcControl::getAutoWhiteBalance(controlHandle);
    }
    flag = autoValue != 0 ? CONTROL_FLAG_AUTO : CONTROL_FLAG_MANUAL;
    return true;
}

bool VexaGstDeviceController::setControlMode(int selector, CONTROL_FLAG flag)
{
    if (selector > 10 || !hasControlModes(selector)) {
        return false;
    }
    if (isManualOnly(selector)) {
        // Nothing is sent: such a control is in manual mode already, so only a request for
        // automatic has to be refused.
        return flag != CONTROL_FLAG_AUTO;
    }
    const bool hue = selector == PU_HUE;
    // Every flag except CONTROL_FLAG_AUTO turns the switch off, but only CONTROL_FLAG_MANUAL leads
    // to the write-back further down.
    int autoValue = flag == CONTROL_FLAG_AUTO ? 1 : 0;
    bool written = false;
    if (hasHandle()) {
        written = handleRequest(VexaUvc::SET_CUR, hue ? PU_HUE_AUTO : PU_WHITE_BALANCE_AUTO, autoValue, true);
    } else if (controlHandle) {
        written = hue ? VexaUvcControl::setAutoHue(controlHandle, autoValue)
                      : VexaUvcControl::setAutoWhiteBalance(controlHandle, autoValue);
    }
    if (!written) {
        CTRL_ERROR("%s", hue ? "failed to set auto hue" : "failed to set auto whitebalance");
        return false;
    }
    if (flag == CONTROL_FLAG_MANUAL) {
        // Switching to manual keeps the picture as it is: the current value is written back.
        int value = 0;
        // Read after the switch, so this is the value the camera settled on. Failures from here on
        // are only logged and the method still returns true, because the mode itself has been
        // changed by then.
        if (!(hue ? getHue(value) : getWhiteBalance(value))) {
            CTRL_ERROR("%s", hue ? "failed to get hue" : "failed to get whitebalance");
        } else if (!(hue ? setHue(value) : setWhiteBalance(value))) {
            CTRL_ERROR("%s", hue ? "failed to set hue" : "failed to set whitebalance");
        }
    }
    return true;
}

// --- Power-line frequency ----------------------------------------------------------------------

bool VexaGstDeviceController::getPowerLineFreqSetting(int& minimum, int& maximum, int& defaultValue, int& step)
{
    return getControlSetting(PU_POWER_LINE, minimum, maximum, defaultValue, step);
}

bool VexaGstDeviceController::getPowerLineFreqSettingMode(CONTROL_FLAG& flag)
{
    // Tested first so that a controller without a transport refuses quietly instead of logging an
    // error on each call.
    if (!hasTransport()) {
        return false;
    }
    int minimum = 0, maximum = 0, defaultValue = 0, step = 0;
    if (!getPowerLineFreqSetting(minimum, maximum, defaultValue, step)) {
        CTRL_ERROR("failed to get power line frequency setting");
        return false;
    }
    // Automatic is the value 3 of this control, not a switch beside it. A maximum of 3 therefore
    // means the camera offers both modes, a maximum of 2 means manual only.
    flag = maximum == 3 ? CONTROL_FLAG_AUTO_AND_MANUAL : CONTROL_FLAG_MANUAL;
    return true;
}

bool VexaGstDeviceController::getPowerLineFreqMode(CONTROL_FLAG& flag)
{
    if (!hasTransport()) {
        return false;
    }
    int value = 0;
    if (!getControlValue(PU_POWER_LINE, value)) {
        CTRL_ERROR("failed to get power line frequency");
        return false;
    }
    // The mode is derived from the current value: 3 is automatic, while 0, 1 and 2 are manual
    // choices.
    flag = value == 3 ? CONTROL_FLAG_AUTO : CONTROL_FLAG_MANUAL;
    return true;
}

bool VexaGstDeviceController::setPowerLineFreqMode(CONTROL_FLAG flag)
{
    if (!hasTransport()) {
        return false;
    }
    int minimum = 0, maximum = 0, defaultValue = 0, step = 0;
    // The range is needed for two things: the maximum tells whether automatic exists, and the
    // default is what manual mode will write.
    if (!getPowerLineFreqSetting(minimum, maximum, defaultValue, step)) {
        CTRL_ERROR("failed to get power line frequency setting");
        return false;
    }
    if (flag == CONTROL_FLAG_AUTO && maximum != 3) {
        CTRL_ERROR("auto is not supported.");
        return false;
    }
    // While automatic is on, the control holds 3 and no manual value is left to return to, so
    // leaving it writes the camera's default: with a default of 1, switching to manual writes 1.
    const int value = flag == CONTROL_FLAG_AUTO ? 3 : defaultValue;
    if (!setControlValue(PU_POWER_LINE, value)) {
        CTRL_ERROR("failed to set power line frequency %d", value);
        return false;
    }
    return true;
}

bool VexaGstDeviceController::getPowerLineFreqValue(int& value)
{
    if (!hasTransport()) {
        return false;
    }
    if (!getControlValue(PU_POWER_LINE, value)) {
        CTRL_ERROR("failed to get power line frequency");
        return false;
    }
    return true;
}

// Does not check the value against the range. A 3 goes to the camera like any other value and, if
// accepted, makes getPowerLineFreqMode report automatic.
bool VexaGstDeviceController::setPowerLineFreqValue(int value)
{
    if (!hasTransport()) {
        return false;
    }
    if (!setControlValue(PU_POWER_LINE, value)) {
        CTRL_ERROR("failed to set power line frequency [%d]", value);
        return false;
    }
    return true;
}

// --- Camera terminal ---------------------------------------------------------------------------

bool VexaGstDeviceController::getCameraControlSetting(int selector, int& minimum, int& maximum, int& defaultValue,
                                                      int& step)
{
    // No range is given for the auto-exposure priority; getLowLightCompensationSetting supplies
    // its default instead.
    if (selector == CT_AE_PRIORITY) {
        return false;
    }
    const int index = cameraTerminalIndex(selector);
    if (index < 0) {
        return false;
    }
    return VexaUvcControl::getSetting(controlHandle, static_cast<UVC_CONTROL>(index), &minimum, &maximum,
                                      &defaultValue, &step);
}

bool VexaGstDeviceController::getCameraControlValue(int selector, int& value)
{
    const int index = cameraTerminalIndex(selector);
    // The index test comes first, so a number without a table entry never reaches the cast.
    return index >= 0 && VexaUvcControl::getValue(controlHandle, static_cast<UVC_CONTROL>(index), value);
}

bool VexaGstDeviceController::setCameraControlValue(int selector, int value)
{
    const int index = cameraTerminalIndex(selector);
    // Both refusals here are silent; an error is logged only when the camera is actually asked and
    // the write fails.
    if (index < 0 || !controlHandle) {
        return false;
    }
    if (VexaUvcControl::setValue(controlHandle, static_cast<UVC_CONTROL>(index), value)) {
        return true;
    }
    // Only chooses the message. The auto-exposure mode (2) and automatic focus (8) have no case of
    // their own and are logged by number.
    switch (selector) {
    case CT_EXPOSURE: CTRL_ERROR("failed to set exposure"); break;
    case CT_FOCUS: CTRL_ERROR("failed to set focus"); break;
    case CT_ZOOM: CTRL_ERROR("failed to set zoom"); break;
    case CT_PAN: CTRL_ERROR("failed to set pan"); break;
    case CT_TILT: CTRL_ERROR("failed to set tilt"); break;
    case CT_AE_PRIORITY: CTRL_ERROR("failed to set auto exposure priority"); break;
    default: CTRL_ERROR("failed to set camera control [%d]", selector); break;
    }
    return false;
}

// Exposure and focus each involve two controls: the value, which must be supported, and its
// automatic companion, which decides whether both modes are offered.
bool VexaGstDeviceController::getCameraControlSettingMode(int selector, CONTROL_FLAG& flag)
{
    switch (selector) {
    case CT_EXPOSURE:
    case CT_FOCUS: {
        if (!controlHandle) {
            return false;
        }
        const bool exposure = selector == CT_EXPOSURE;
        if (!VexaUvcControl::isSupported(controlHandle, exposure ? UVC_CONTROL_EXPOSURE : UVC_CONTROL_FOCUS)) {
            CTRL_ERROR("%s", exposure ? "exposure is not supported" : "focus is not supported");
            return false;
        }
        flag = VexaUvcControl::isSupported(controlHandle,
                                           exposure ? UVC_CONTROL_AUTO_EXPOSURE : UVC_CONTROL_FOCUS_AUTO)
            ? CONTROL_FLAG_AUTO_AND_MANUAL
            : CONTROL_FLAG_MANUAL;
        return true;
    }
    case CT_ZOOM:
    case CT_PAN:
    case CT_TILT:
        // These three have no automatic mode. The camera is not asked whether it has the control,
        // so true says nothing about its presence.
        if (!controlHandle) {
            return false;
        }
        flag = CONTROL_FLAG_MANUAL;
        return true;
    default: CTRL_ERROR("unknown control id [%d]", selector); return false;
    }
}

bool VexaGstDeviceController::getCameraControlMode(int selector, CONTROL_FLAG& flag)
{
    switch (selector) {
    case CT_EXPOSURE: {
        // Manual and shutter priority leave the exposure time to the user.
        const int mode = VexaUvcControl::getAutoExposure(controlHandle);
        // Modes 2 and 8 thus come out as automatic, which matches the pairs that setAutoExposure
        // writes.
        flag = mode == 1 || mode == 4 ? CONTROL_FLAG_MANUAL : CONTROL_FLAG_AUTO;
        return true;
    }
    case CT_FOCUS:
        flag = VexaUvcControl::getAutoFocus(controlHandle) == 1 ? CONTROL_FLAG_AUTO : CONTROL_FLAG_MANUAL;
        return true;
    case CT_ZOOM:
    case CT_PAN:
    case CT_TILT: flag = CONTROL_FLAG_MANUAL; return true;
    default: return false;
    }
}

// For exposure and focus the order is: check that the automatic control answers, switch it, then
// write the current value back. Unlike setControlMode, a failed write-back makes this return
// false, although the camera is in the new mode by then.
bool VexaGstDeviceController::setCameraControlMode(int selector, CONTROL_FLAG flag)
{
    // Switched to manual, the control keeps the value the camera has: it is read and written back.
    const auto keepValue = [this, flag](bool (VexaGstDeviceController::*get)(int&),
                                        bool (VexaGstDeviceController::*set)(int), const char* name) {
        // Switching to automatic has no value to preserve, and writing one would work against the
        // camera's own adjustment.
        if (flag != CONTROL_FLAG_MANUAL) {
            return true;
        }
        int value = 0;
        if (!(this->*get)(value)) {
            CTRL_ERROR("failed to get %s", name);
            return false;
        }
        if (!(this->*set)(value)) {
            CTRL_ERROR("failed to set %s", name);
            return false;
        }
        return true;
    };
    switch (selector) {
    case CT_EXPOSURE: {
        if (!controlHandle) {
            return false; // camera-terminal controls need the device transport
        }
        // A probe only: the null pointers ask for no numbers, and just the success of the query
        // matters.
        if (!VexaUvcControl::getSetting(controlHandle, UVC_CONTROL_AUTO_EXPOSURE, nullptr, nullptr, nullptr, nullptr)) {
            CTRL_ERROR("failed to get auto exposure setting");
            return false;
        }
        if (!setAutoExposure(flag)) {
            CTRL_ERROR("failed to set auto exposure mode");
            return false;
        }
        return keepValue(&VexaGstDeviceController::getExposure, &VexaGstDeviceController::setExposure, "exposure");
    }
    case CT_FOCUS: {
        if (!VexaUvcControl::getSetting(controlHandle, UVC_CONTROL_FOCUS_AUTO, nullptr, nullptr, nullptr, nullptr)) {
            return false;
        }
        // Any flag other than CONTROL_FLAG_AUTO turns automatic focus off.
        if (!VexaUvcControl::setAutoFocus(controlHandle, flag == CONTROL_FLAG_AUTO ? 1 : 0)) {
            CTRL_ERROR("failed to set auto focus mode");
            return false;
        }
        return keepValue(&VexaGstDeviceController::getFocus, &VexaGstDeviceController::setFocus, "focus");
    }
    case CT_ZOOM:
    case CT_PAN:
    // Already manual and nothing to send, so these accept every flag except CONTROL_FLAG_AUTO.
    case CT_TILT: return flag != CONTROL_FLAG_AUTO;
    default: return false;
    }
}

bool VexaGstDeviceController::setAutoExposure(CONTROL_FLAG flag)
{
    // Automatic: "auto" (2), else "aperture priority" (8); manual: "manual" (1), else
    // "shutter priority" (4). A camera that refuses a mode keeps its old one.
    const int first = flag == CONTROL_FLAG_AUTO ? 2 : 1;
    const int second = flag == CONTROL_FLAG_AUTO ? 8 : 4;
    // The result of the write is not used; reading the mode back decides. For a camera that knows
    // only modes 1 and 8, a request for automatic writes 2, reads back something else, writes 8,
    // reads 8 and succeeds.
    VexaUvcControl::setAutoExposure(controlHandle, first);
    if (VexaUvcControl::getAutoExposure(controlHandle) == first) {
        return true;
    }
    VexaUvcControl::setAutoExposure(controlHandle, second);
    return VexaUvcControl::getAutoExposure(controlHandle) == second;
}

// --- Picture controls --------------------------------------------------------------------------

#define VEXA_PICTURE_CONTROL(X, SELECTOR)                                                                   \
    bool VexaGstDeviceController::get##X##Setting(int& minimum, int& maximum, int& defaultValue, int& step) \
    {                                                                                                       \
        return !isPictureControlRefused() && getControlSetting(SELECTOR, minimum, maximum, defaultValue, step); \
    }                                                                                                       \
    bool VexaGstDeviceController::get##X(int& value)                                                        \
    {                                                                                                       \
        return !isPictureControlRefused() && getControlValue(SELECTOR, value);                              \
    }                                                                                                       \
    bool VexaGstDeviceController::set##X(int value)                                                         \
    {                                                                                                       \
        return !isPictureControlRefused() && setControlValue(SELECTOR, value);                              \
    }                                                                                                       \
    bool VexaGstDeviceController::get##X##SettingMode(CONTROL_FLAG& flag)                                   \
    {                                                                                                       \
        return getControlSettingMode(SELECTOR, flag);                                                       \
    }                                                                                                       \
    bool VexaGstDeviceController::get##X##Mode(CONTROL_FLAG& flag) { return getControlMode(SELECTOR, flag); } \
    bool VexaGstDeviceController::set##X##Mode(CONTROL_FLAG flag) { return setControlMode(SELECTOR, flag); }
// Each line defines six accessors for one control; the range and value ones refuse on the KX81.
// setControlMode comes back to the hue pair generated here when it writes the value back after a
// switch to manual.
VEXA_PICTURE_CONTROL(Brightness, PU_BRIGHTNESS)
VEXA_PICTURE_CONTROL(Contrast, PU_CONTRAST)
VEXA_PICTURE_CONTROL(Saturation, PU_SATURATION)
VEXA_PICTURE_CONTROL(Hue, PU_HUE)
#undef VEXA_PICTURE_CONTROL

// A control forwarded to its unit's accessors: KIND is Control (processing unit) or
// CameraControl (camera terminal).
#define VEXA_FORWARD_CONTROL(X, KIND, SELECTOR)                                                             \
    bool VexaGstDeviceController::get##X##Setting(int& minimum, int& maximum, int& defaultValue, int& step) \
    {                                                                                                       \
        return get##KIND##Setting(SELECTOR, minimum, maximum, defaultValue, step);                          \
    }                                                                                                       \
    bool VexaGstDeviceController::get##X##SettingMode(CONTROL_FLAG& flag)                                   \
    {                                                                                                       \
        return get##KIND##SettingMode(SELECTOR, flag);                                                      \
    }                                                                                                       \
    bool VexaGstDeviceController::set##X##Mode(CONTROL_FLAG flag) { return set##KIND##Mode(SELECTOR, flag); } \
    bool VexaGstDeviceController::get##X##Mode(CONTROL_FLAG& flag) { return get##KIND##Mode(SELECTOR, flag); } \
    bool VexaGstDeviceController::get##X(int& value) { return get##KIND##Value(SELECTOR, value); }             \
    bool VexaGstDeviceController::set##X(int value) { return set##KIND##Value(SELECTOR, value); }
VEXA_FORWARD_CONTROL(Gamma, Control, PU_GAMMA)
VEXA_FORWARD_CONTROL(Sharpness, Control, PU_SHARPNESS)
VEXA_FORWARD_CONTROL(WhiteBalance, Control, PU_WHITE_BALANCE)
VEXA_FORWARD_CONTROL(BackLightCompensation, Control, PU_BACKLIGHT)
VEXA_FORWARD_CONTROL(Gain, Control, PU_GAIN)
VEXA_FORWARD_CONTROL(Exposure, CameraControl, CT_EXPOSURE)
VEXA_FORWARD_CONTROL(Focus, CameraControl, CT_FOCUS)
VEXA_FORWARD_CONTROL(Zoom, CameraControl, CT_ZOOM)
VEXA_FORWARD_CONTROL(Pan, CameraControl, CT_PAN)
VEXA_FORWARD_CONTROL(Tilt, CameraControl, CT_TILT)
#undef VEXA_FORWARD_CONTROL

// UVC cameras have no colour-enable control, and the iris and roll controls of the class are
// not offered by this controller: each operation refuses, says so, and writes nothing.
#define VEXA_REFUSE(NAME)                                                                                   \
    {                                                                                                       \
        CTRL_WARNING("%s is not supported", NAME);                                                          \
        return false;                                                                                       \
    }
#define VEXA_ABSENT_CONTROL(X, NAME)                                                                        \
    bool VexaGstDeviceController::get##X##Setting(int&, int&, int&, int&) VEXA_REFUSE(NAME)                 \
    bool VexaGstDeviceController::get##X##SettingMode(CONTROL_FLAG&) VEXA_REFUSE(NAME)                      \
    bool VexaGstDeviceController::set##X##Mode(CONTROL_FLAG) VEXA_REFUSE(NAME)                              \
    bool VexaGstDeviceController::get##X##Mode(CONTROL_FLAG&) VEXA_REFUSE(NAME)                             \
    bool VexaGstDeviceController::get##X(int&) VEXA_REFUSE(NAME)                                            \
    bool VexaGstDeviceController::set##X(int) VEXA_REFUSE(NAME)
VEXA_ABSENT_CONTROL(ColorEnable, "color enable")
VEXA_ABSENT_CONTROL(Iris, "iris")
VEXA_ABSENT_CONTROL(Roll, "roll")
#undef VEXA_ABSENT_CONTROL
#undef VEXA_REFUSE

// The value 3 (automatic) is a mode, not part of the manual range.
bool VexaGstDeviceController::getPowerLineFrequencySetting(int& minimum, int& maximum, int& defaultValue, int& step)
{
    // The manual range is the camera's range with the top value cut off: 0 to 3 is reported as 0
    // to 2, while 0 to 2 stays as it is. Default and step pass through unchanged.
    if (!getPowerLineFreqSetting(minimum, maximum, defaultValue, step)) {
        return false;
    }
    if (maximum == 3) {
        maximum = 2;
    }
    return true;
}
bool VexaGstDeviceController::getPowerLineFrequencySettingMode(CONTROL_FLAG& flag)
{
    // Must go by the uncut range: the reduced maximum of 2 from the method above would make every
    // camera look manual only.
    return getPowerLineFreqSettingMode(flag);
}
bool VexaGstDeviceController::setPowerLineFrequencyMode(CONTROL_FLAG flag) { return setPowerLineFreqMode(flag); }
bool VexaGstDeviceController::getPowerLineFrequencyMode(CONTROL_FLAG& flag) { return getPowerLineFreqMode(flag); }
// Hands on the raw value, so in automatic mode this gives 3 even though the reported range ends at
// 2.
bool VexaGstDeviceController::getPowerLineFrequency(int& value) { return getPowerLineFreqValue(value); }
bool VexaGstDeviceController::setPowerLineFrequency(int value) { return setPowerLineFreqValue(value); }

bool VexaGstDeviceController::getLowLightCompensationSetting(int& value)
{
    // An unsupported control returns false and leaves value unchanged, so callers can tell it from
    // a default of 0.
    if (!controlHandle || !VexaUvcControl::isSupported(controlHandle, UVC_CONTROL_AUTO_EXPOSURE_PRIORITY)) {
        return false;
    }
    // The camera's default for the auto-exposure priority. The class does not require
    // cameras to answer GET_DEF for this control: one that does not starts with the priority
    // off (0, constant frame rate).
    int defaultValue = 0;
    // The result is reduced to 0 or 1: a default of 1 gives 1, and any other default or an
    // unanswered query gives 0. The method still returns true, as the control itself exists.
    value = VexaUvcControl::getDefaultValue(controlHandle, UVC_CONTROL_AUTO_EXPOSURE_PRIORITY, defaultValue)
                    && defaultValue == 1
                ? 1
                : 0;
    return true;
}

bool VexaGstDeviceController::getLowLightCompensation(int& value)
{
    // Low-light compensation is the auto-exposure priority under another name: at 1 the camera may
    // lower the frame rate to expose longer, at 0 it has to keep the rate constant.
    return getCameraControlValue(CT_AE_PRIORITY, value);
}

bool VexaGstDeviceController::setLowLightCompensation(int value)
{
    // The value is passed on without a check. This needs controlHandle; a refused write is logged
    // as an auto exposure priority error.
    return setCameraControlValue(CT_AE_PRIORITY, value);
}
