/*
 * Answers the model calls of three capture cards with fixed refusals. An out-parameter is first
 * put into a neutral state (zero, false, empty text or an unlocked record), so a caller that
 * overlooks the false result does not go on with a value left from an earlier query. The methods
 * keep no state and do not build on one another, so they can be called in any order.
 */
#include "VexaGstKR2xDeviceController.h"

#include "VexaGstLog.h"

namespace {
const char kKR22Tag[] = "KR22DeviceCtrl";
} // namespace

// Defined out of line so that each class has one non-inline virtual function, which lets the
// compiler place its vtable in this translation unit instead of in every user of the header.
VexaGstKR21States::~VexaGstKR21States() = default;
VexaGstKR23States::~VexaGstKR23States() = default;

VexaGstKR22States::VexaGstKR22States() : VexaGstDeviceStates(VexaGstDevice::PRODUCT_KR22)
{
    VEXA_ENTER("KR22States", LOG_LEVEL_DEBUG2);
    VEXA_LEAVE("KR22States", LOG_LEVEL_DEBUG2);
}

VexaGstKR22States::~VexaGstKR22States()
{
    VEXA_ENTER("KR22States", LOG_LEVEL_DEBUG2);
    VEXA_LEAVE("KR22States", LOG_LEVEL_DEBUG2);
}

bool VexaGstKR22DeviceController::getDeviceStates(VexaGstKR22States& states)
{
    VEXA_TRACE(kKR22Tag, LOG_LEVEL_DEBUG2);
    states.setUnlocked(false);
    return false;
}

bool VexaGstKR22DeviceController::getFirmwareVersion(QString& version)
{
    VEXA_TRACE(kKR22Tag, LOG_LEVEL_DEBUG2);
    version.clear();
    return false;
}

bool VexaGstKR22DeviceController::getHdcpMode(bool& enabled)
{
    VEXA_TRACE(kKR22Tag, LOG_LEVEL_DEBUG2);
    enabled = false;
    return false;
}

bool VexaGstKR22DeviceController::getEncodeVideoBitrate(int& bitrate)
{
    VEXA_TRACE(kKR22Tag, LOG_LEVEL_DEBUG2);
    bitrate = 0;
    return false;
}

bool VexaGstKR22DeviceController::setEncodeVideoBitrate(int)
{
    VEXA_TRACE(kKR22Tag, LOG_LEVEL_DEBUG2);
    return false;
}

bool VexaGstKR22DeviceController::getSampleRate(unsigned int& rate)
{
    VEXA_TRACE(kKR22Tag, LOG_LEVEL_DEBUG2);
    rate = 0;
    return false;
}

bool VexaGstKR21DeviceController::getDeviceStates(VexaGstKR21States& states)
{
    states.setUnlocked(false);
    return false;
}

bool VexaGstKR21DeviceController::getFirmwareVersion(QString& version)
{
    version.clear();
    return false;
}

bool VexaGstKR23DeviceController::getDeviceStates(VexaGstKR23States& states)
{
    states.setUnlocked(false);
    return false;
}

bool VexaGstKR23DeviceController::getFirmwareVersion(QString& version)
{
    version.clear();
    return false;
}

bool VexaGstKR23DeviceController::getAudioInputSignal(int& signal)
{
    signal = 0;
    return false;
}
