// The controllers of the maker's HDMI-to-USB capture devices KT40, KT41 and KT42 and their
// state records. They read the input signal, the firmware version and (KT40, KT42) the HDCP
// handshake mode through the maker's extension units; the KT42 adds HDR-to-SDR hardware
// conversion, colour range, the LED and a second module version.
//
// Blocks: KT40/KT41 on unit 4 (status 10: 4 bytes, version 12: 26 bytes, KT40 control 11:
// 13 bytes); KT42 on unit 3 (status 10: 8 bytes, control 11: 20 bytes, version 12: 28 bytes,
// colour range 16: 1 byte).
#pragma once

#include <QString>

#include "VexaGstHdmiDeviceController.h"
#include "VexaGstVexaDeviceController.h"
#include "mediaforge_export.h"

class MEDIAFORGE_EXPORT VexaGstKT4SStates : public VexaGstDeviceStates {
public:
    explicit VexaGstKT4SStates(VexaGstDevice::PRODUCT product) : VexaGstDeviceStates(product) {}
    ~VexaGstKT4SStates() override = 0;
};

class MEDIAFORGE_EXPORT VexaGstKT40States : public VexaGstKT4SStates {
public:
    VexaGstKT40States() : VexaGstKT4SStates(VexaGstDevice::PRODUCT_KT40) {}
    ~VexaGstKT40States() override;
};

class MEDIAFORGE_EXPORT VexaGstKT41States : public VexaGstKT4SStates {
public:
    VexaGstKT41States() : VexaGstKT4SStates(VexaGstDevice::PRODUCT_KT41) {}
    ~VexaGstKT41States() override;
};

class MEDIAFORGE_EXPORT VexaGstKT42States : public VexaGstKT4SStates {
public:
    VexaGstKT42States() : VexaGstKT4SStates(VexaGstDevice::PRODUCT_KT42) {}
    ~VexaGstKT42States() override;

    bool isRunning() const { return running; }
    // 0 for 8 bits, 1 for 10 bits, 2 for 12 bits.
    int getColorDepth() const { return colorDepth; }
    // 0 SDR, 1 HDR.
    int getDynamicRange() const { return dynamicRange; }
    bool isHdcpContent() const { return hdcpContent; }

private:
    friend class VexaGstKT42DeviceController;
    bool running = false;
    int colorDepth = 0;
    int dynamicRange = 0;
    bool hdcpContent = false;
};

class MEDIAFORGE_EXPORT VexaGstKT4SDeviceController : public VexaGstVexaDeviceController {
public:
    // Reads the version block on every call; false without a log line when it fails.
    bool getFirmwareVersion(QString& version);
};

class MEDIAFORGE_EXPORT VexaGstKT40DeviceController : public VexaGstKT4SDeviceController,
                                                      public VexaGstHdmiDeviceController {
public:
    bool getHdcpMode(bool& enabled) override;
    bool setHdcpMode(bool enabled) override;
    bool getDeviceStates(VexaGstKT40States& states);
};

class MEDIAFORGE_EXPORT VexaGstKT41DeviceController : public VexaGstKT4SDeviceController {
public:
    bool getDeviceStates(VexaGstKT41States& states);
};

class MEDIAFORGE_EXPORT VexaGstKT42DeviceController : public VexaGstKT4SDeviceController,
                                                      public VexaGstHdmiDeviceController {
public:
    // The LED mode, one byte on the device (0 to 255).
    enum LED : int {};

    ~VexaGstKT42DeviceController() override;
    void close() override;

    bool getHdcpMode(bool& enabled) override;
    bool setHdcpMode(bool enabled) override;

    bool getDeviceStates(VexaGstKT42States& states);
    // Fills the firmware and module version texts (one request, then cached until close).
    bool getVersion();
    bool getFirmwareVersion(QString& version);
    bool getModuleVersion1(QString& version);
    bool getHdrToSdrHwConvertionMode(bool& enabled);
    bool setHdrToSdrHwConvertionMode(bool enabled);
    bool getColorRange(VexaGstVexaDeviceController::COLOR_RANGE_FORMULA& range);
    bool setColorRange(VexaGstVexaDeviceController::COLOR_RANGE_FORMULA range);
    bool getLed(VexaGstKT42DeviceController::LED& led);
    bool setLed(VexaGstKT42DeviceController::LED led);

private:
    QString moduleVersion;
};
