// The device transport of the device controllers: the camera's standard UVC controls and its
// extension-unit blocks, reached by USB location id. VexaUvcControl is a set of static
// functions over an opaque handle; behind the handle a VIRAveeraControl object holds the
// camera's VideoControl transport, the controls its descriptors announce and the unit ids
// requests go to. Messages go to the system log, not to the engine log.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>

#include "VexaUvcTransport.h"
#include "mediaforge_export.h"

// The standard controls, by index into the control table.
enum UVC_CONTROL : int {
    UVC_CONTROL_BRIGHTNESS = 0,
    UVC_CONTROL_CONTRAST = 1,
    UVC_CONTROL_SATURATION = 2,
    UVC_CONTROL_HUE = 3,
    UVC_CONTROL_HUE_AUTO = 4,
    UVC_CONTROL_GAMMA = 5,
    UVC_CONTROL_SHARPNESS = 6,
    UVC_CONTROL_WHITE_BALANCE = 7,
    UVC_CONTROL_WHITE_BALANCE_AUTO = 8,
    UVC_CONTROL_BACKLIGHT_COMPENSATION = 9,
    UVC_CONTROL_EXPOSURE = 10,
    UVC_CONTROL_AUTO_EXPOSURE = 11,
    UVC_CONTROL_POWER_LINE_FREQUENCY = 12,
    UVC_CONTROL_FOCUS = 13,
    UVC_CONTROL_FOCUS_AUTO = 14,
    UVC_CONTROL_AUTO_EXPOSURE_PRIORITY = 15,
    UVC_CONTROL_GAIN = 16,
    UVC_CONTROL_ZOOM = 17,
    UVC_CONTROL_PAN = 18,
    UVC_CONTROL_TILT = 19,
};

// One row of the control table.
struct MEDIAFORGE_EXPORT VexaUvcControlInfo {
    enum ENCODING { UNSIGNED_8, SIGNED_16, UNSIGNED_16, SIGNED_32 };
    int unitKind;        // 1 camera terminal, 2 processing unit
    const char* unitKey; // "UVC_INPUT_TERMINAL_ID" or "UVC_PROCESSING_UNIT_ID"
    int selector;
    int size;            // bytes of the control
    int offset;          // where the value lies inside those bytes
    int length;
    int bit;             // bit of the unit's bmControls that announces the control
    ENCODING encoding;
};

class MEDIAFORGE_EXPORT VIRAveeraControl {
public:
    // A control over a transport (null: no interface; every request then fails). The
    // VideoControl descriptors are read at once.
    explicit VIRAveeraControl(std::shared_ptr<VexaUvcTransport> transport);
    // The control of the camera at a USB location id, its transport found by the transport
    // finder; a location without a camera gives an object without interface.
    static std::unique_ptr<VIRAveeraControl> initWithLocationID(unsigned int locationId);

    bool hasInterface() const { return m_interface != nullptr; }

    bool sendControlRequest(VexaUvcRequest& request);
    bool setData2(unsigned char* data, int length, int selector, int unitId);
    bool getDataFor(int requestCode, int length, int selector, int unitId, unsigned char* data);

    // Null outside 0 to 19.
    static const VexaUvcControlInfo* getControlInfo(int index);
    // -1 when the request fails or the index is outside 0 to 19.
    int getMinSetting(int index);
    int getMaxSetting(int index);
    int getDefaultSetting(int index);
    int getStepSetting(int index);
    // One range request (GET_MIN, GET_MAX, GET_DEF, GET_RES); false when it fails.
    bool readRangeValue(int index, int requestCode, int& value);
    bool isSupported(int index);

    // The current value decoded by the table; false when the request fails.
    bool readValue(int index, int& value);
    // Writes the value's low bytes; pan and tilt rewrite their half of the pan-tilt control.
    bool writeValue(int index, int value);

    // The unit a control's requests go to.
    int unitIdOf(const VexaUvcControlInfo& info) const;
    // Announced controls: absent when the descriptors did not give them.
    bool hasTerminalControls() const { return m_hasTerminalControls; }
    bool hasProcessingUnitControls() const { return m_hasProcessingUnitControls; }
    QByteArray terminalControlsAvailable() const { return m_terminalControlsAvailable; }
    QByteArray processingUnitControlsAvailable() const { return m_processingUnitControlsAvailable; }

private:
    void readDescriptors();
    int readRange(int index, int requestCode);

    std::shared_ptr<VexaUvcTransport> m_interface;
    bool m_hasTerminalControls = false;
    bool m_hasProcessingUnitControls = false;
    QByteArray m_terminalControlsAvailable;
    QByteArray m_processingUnitControlsAvailable;
    QMap<QString, int> m_unitIds;
};

class MEDIAFORGE_EXPORT VexaUvcControl {
public:
    VexaUvcControl() = delete;

    // Little-endian bytes as a two's-complement number of their length (1, 2 or 4).
    static int signedOf(const unsigned char* bytes, int length);

    // How a location id finds its camera's transport; null when no camera is there.
    using TransportFinder = std::function<std::shared_ptr<VexaUvcTransport>(unsigned int locationId)>;
    // Replaces the finder (tests put a fake device at a location); an empty one restores the
    // system's (a test camera's provider, else the video node of the USB device at that
    // location).
    static void setTransportFinder(TransportFinder finder);
    static std::shared_ptr<VexaUvcTransport> findTransport(unsigned int locationId);

    // Opens the camera at a USB location id into the handle; false, with no handle, when no
    // camera with a reachable VideoControl interface is there.
    static bool open(unsigned int locationId, void** handle);
    // Opens a handle over a given transport.
    static bool open(std::shared_ptr<VexaUvcTransport> transport, void** handle);
    static void close(void* handle);

    // False when the control is not supported; otherwise each value from its range request
    // (-1 when that request fails) and true.
    static bool getSetting(void* handle, UVC_CONTROL control, int* minimum, int* maximum, int* defaultValue,
                           int* step);
    static bool isSupported(void* handle, UVC_CONTROL control);
    // The control's default (GET_DEF); false when the camera does not answer it.
    static bool getDefaultValue(void* handle, UVC_CONTROL control, int& value);
    // The current value, false when the request fails (the named getters answer -1 then).
    static bool getValue(void* handle, UVC_CONTROL control, int& value);
    static bool setValue(void* handle, UVC_CONTROL control, int value);

    // Extension-unit blocks: GET_CUR or SET_CUR of length bytes at a unit and selector.
    static bool getControl(void* handle, int unit, int selector, int length, unsigned char* data);
    static bool setControl(void* handle, int unit, int selector, int length, unsigned char* data);

    static bool setBrightness(void* handle, int value);
    static int getBrightness(void* handle);
    static bool setContrast(void* handle, int value);
    static int getContrast(void* handle);
    static bool setSaturation(void* handle, int value);
    static int getSaturation(void* handle);
    static bool setHue(void* handle, int value);
    static int getHue(void* handle);
    static bool setAutoHue(void* handle, int value);
    static int getAutoHue(void* handle);
    static bool setGamma(void* handle, int value);
    static int getGamma(void* handle);
    static bool setWhiteBalance(void* handle, int value);
    static int getWhiteBalance(void* handle);
    static bool setAutoWhiteBalance(void* handle, int value);
    static int getAutoWhiteBalance(void* handle);
    static bool setBacklightCompensation(void* handle, int value);
    static int getBacklightCompensation(void* handle);
    static bool setExposure(void* handle, int value);
    static int getExposure(void* handle);
    static bool setAutoExposure(void* handle, int value);
    static int getAutoExposure(void* handle);
    static bool setFocus(void* handle, int value);
    static int getFocus(void* handle);
    static bool setAutoFocus(void* handle, int value);
    static int getAutoFocus(void* handle);
    static bool setSharpness(void* handle, int value);
    static int getSharpness(void* handle);
    static bool setPowerLineFrequency(void* handle, int value);
    static int getPowerLineFrequency(void* handle);
    static bool setAutoExposurePriority(void* handle, int value);
    static int getAutoExposurePriority(void* handle);
    static bool setGain(void* handle, int value);
    static int getGain(void* handle);
    static bool setZoom(void* handle, int value);
    static int getZoom(void* handle);
    static bool setPan(void* handle, int value);
    static int getPan(void* handle);
    static bool setTilt(void* handle, int value);
    static int getTilt(void* handle);

private:
    static int getOrMinusOne(void* handle, UVC_CONTROL control);
    static int getAuto(void* handle, UVC_CONTROL control);
};
