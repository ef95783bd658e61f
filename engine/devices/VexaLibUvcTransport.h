// The handle transport: requests through a libuvc device handle that a capture element has
// opened (and keeps owning). libuvc talks to the device itself, so it only works where no
// kernel driver holds the VideoControl interface.
#pragma once

#include "VexaUvcTransport.h"

class VexaLibUvcTransport : public VexaUvcTransport {
public:
    // handle: a uvc_device_handle_t*, borrowed.
    explicit VexaLibUvcTransport(void* handle) : m_handle(handle) {}

    bool sendControlRequest(VexaUvcRequest& request) override;
    // libuvc does not hand out the raw descriptors; the unit lists come from its parse.
    QByteArray videoControlDescriptors() override { return {}; }
    QList<int> processingUnitIds() override;
    QList<int> extensionUnitIds() override;

private:
    void* m_handle;
};
