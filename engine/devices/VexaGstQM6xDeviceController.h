// The controllers of the maker's QM60, QM61, QM62, QM63 and QM65 webcams. The QM60 to QM63
// report the USB release number of the device as their firmware version; the QM61 caps its
// exposure range at 1000; the QM65 reads its firmware text and switches its video noise
// reduction through extension unit 4 (selector 20: 32-byte Latin-1 text ended by a 0 byte;
// selector 14: one byte, 0 off, 1 plus a level index on).
#pragma once

#include <QString>

#include "VexaGstVexaDeviceController.h"
#include "mediaforge_export.h"

// The firmware version of the QM60 to QM63: the release number of the USB device at the
// controller's location.
class MEDIAFORGE_EXPORT VexaGstQM60DeviceController : public VexaGstVexaDeviceController {
public:
    bool getFirmwareVersion(QString& version);
};

class MEDIAFORGE_EXPORT VexaGstQM61DeviceController : public VexaGstVexaDeviceController {
public:
    bool getFirmwareVersion(QString& version);
    bool getExposureSetting(int& minimum, int& maximum, int& defaultValue, int& step) override;
};

class MEDIAFORGE_EXPORT VexaGstQM62DeviceController : public VexaGstVexaDeviceController {
public:
    bool getFirmwareVersion(QString& version);
};

class MEDIAFORGE_EXPORT VexaGstQM63DeviceController : public VexaGstVexaDeviceController {
public:
    bool getFirmwareVersion(QString& version);
};

class MEDIAFORGE_EXPORT VexaGstQM65DeviceController : public VexaGstVexaDeviceController {
public:
    // The noise-reduction byte of the camera.
    enum NR : unsigned char {};

    bool getFirmwareVersion(QString& version);
    bool getNoiseReductionMode(VexaGstQM65DeviceController::NR& mode);
    bool setNoiseReductionMode(VexaGstQM65DeviceController::NR mode);
};
