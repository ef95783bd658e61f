// The controllers of the maker's KR21, KR22 and KR23 capture cards and their state records.
// This platform has no way to reach the cards' own functions: every model operation clears
// its out-parameters and refuses (false), sending no request. The KR22's standard UVC
// controls are those of the base controller.
#pragma once

#include <QString>

#include "VexaGstVexaDeviceController.h"
#include "mediaforge_export.h"

class MEDIAFORGE_EXPORT VexaGstKR21States : public VexaGstDeviceStates {
public:
    VexaGstKR21States() : VexaGstDeviceStates(VexaGstDevice::PRODUCT_KR21) {}
    ~VexaGstKR21States() override;
};

class MEDIAFORGE_EXPORT VexaGstKR22States : public VexaGstDeviceStates {
public:
    VexaGstKR22States();
    ~VexaGstKR22States() override;
};

class MEDIAFORGE_EXPORT VexaGstKR23States : public VexaGstDeviceStates {
public:
    VexaGstKR23States() : VexaGstDeviceStates(VexaGstDevice::PRODUCT_KR23) {}
    ~VexaGstKR23States() override;
    bool isHdcp() const { return hdcp; }

private:
    friend class VexaGstKR23DeviceController;
    bool hdcp = false;
};

class MEDIAFORGE_EXPORT VexaGstKR22DeviceController : public VexaGstVexaDeviceController {
public:
    bool getDeviceStates(VexaGstKR22States& states);
    bool getFirmwareVersion(QString& version);
    bool getHdcpMode(bool& enabled);
    bool getEncodeVideoBitrate(int& bitrate);
    bool setEncodeVideoBitrate(int bitrate);
    bool getSampleRate(unsigned int& rate);
};

class MEDIAFORGE_EXPORT VexaGstKR21DeviceController {
public:
    bool getDeviceStates(VexaGstKR21States& states);
    bool getFirmwareVersion(QString& version);
};

class MEDIAFORGE_EXPORT VexaGstKR23DeviceController {
public:
    bool getDeviceStates(VexaGstKR23States& states);
    bool getFirmwareVersion(QString& version);
    bool getAudioInputSignal(int& signal);
};
