/*
 * Answers firmware, exposure and noise-reduction requests for the webcams. QM60 to QM63 share
 * releaseNumber, which looks the device up by its USB location id, while the QM65 exchanges whole
 * blocks with its extension unit through the inherited readBlock and writeBlock. The getters fill
 * their output from the device on each call, so the device must be open first.
 */
#include "VexaGstQM6xDeviceController.h"

#include <algorithm>

#include "UsbMacIoInfo.h"
#include "VexaGstLog.h"

namespace {
constexpr int kUnit = 4;
constexpr int kNoiseReduction = 14;
constexpr int kFirmware = 20;
constexpr int kFirmwareLength = 32;
const char kQM65Tag[] = "QM65DeviceCtrl";

bool releaseNumber(unsigned int locationId, QString& version)
{
    UsbMacIoInfo info;
    return info.getDeviceVersion(static_cast<int>(locationId), version);
}
} // namespace

bool VexaGstQM60DeviceController::getFirmwareVersion(QString& version)
{
    return releaseNumber(getLocationId(), version);
}

bool VexaGstQM61DeviceController::getFirmwareVersion(QString& version)
{
    return releaseNumber(getLocationId(), version);
}

bool VexaGstQM62DeviceController::getFirmwareVersion(QString& version)
{
    return releaseNumber(getLocationId(), version);
}

bool VexaGstQM63DeviceController::getFirmwareVersion(QString& version)
{
    return releaseNumber(getLocationId(), version);
}

// Both values are capped so that the default never exceeds the reduced maximum: a reported maximum
// of 2047 with default 1200 becomes 1000 and 1000, while a default of 250 stays.
bool VexaGstQM61DeviceController::getExposureSetting(int& minimum, int& maximum, int& defaultValue, int& step)
{
    if (!VexaGstVexaDeviceController::getExposureSetting(minimum, maximum, defaultValue, step)) {
        return false;
    }
    // The camera announces exposure times it cannot hold; 1000 is its real limit.
    maximum = std::min(maximum, 1000);
    defaultValue = std::min(defaultValue, 1000);
    return true;
}

bool VexaGstQM65DeviceController::getFirmwareVersion(QString& version)
{
    unsigned char block[kFirmwareLength] = {};
    if (!readBlock(kUnit, kFirmware, block, sizeof(block))) {
        VEXA_LOG(kQM65Tag, LOG_LEVEL_ERROR, "failed to query firmware data");
        return false;
    }
    // Up to the first 0 byte, never past the block.
    int length = 0;
    // The length test must come first: a text filling all 32 bytes has no 0 byte, and block[32]
    // would be read otherwise.
    while (length < kFirmwareLength && block[length] != 0) {
        ++length;
    }
    firmwareVersion = QString::fromLatin1(reinterpret_cast<const char*>(block), length);
    version = firmwareVersion;
    return true;
}

bool VexaGstQM65DeviceController::getNoiseReductionMode(NR& mode)
{
    unsigned char value = 0;
    if (!readBlock(kUnit, kNoiseReduction, &value, 1)) {
        VEXA_LOG(kQM65Tag, LOG_LEVEL_ERROR, "failed to query noise reduction data");
        return false;
    }
    // NR has unsigned char as its fixed underlying type, so every byte converts to a valid value,
    // named or not.
    mode = static_cast<NR>(value);
    return true;
}

bool VexaGstQM65DeviceController::setNoiseReductionMode(NR mode)
{
    unsigned char value = static_cast<unsigned char>(mode);
    if (!writeBlock(kUnit, kNoiseReduction, &value, 1)) {
        VEXA_LOG(kQM65Tag, LOG_LEVEL_ERROR, "failed to set noise reduction data");
        return false;
    }
    return true;
}
