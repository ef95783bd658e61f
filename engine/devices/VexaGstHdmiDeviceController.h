// What the controllers of the HDMI capture devices add, as a second base after their model
// base: the HDCP handshake mode.
#pragma once

#include "mediaforge_export.h"

class MEDIAFORGE_EXPORT VexaGstHdmiDeviceController {
public:
    virtual bool getHdcpMode(bool& enabled) = 0;
    virtual bool setHdcpMode(bool enabled) = 0;
};
