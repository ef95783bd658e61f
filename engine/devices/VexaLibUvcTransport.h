// The handle transport: requests through a libuvc device handle that a capture element has
// opened (and keeps owning). libuvc talks to the device itself, so it only works where no
// kernel driver holds the VideoControl interface.
#pragma once

#include <cstdint>
#include <functional>

#include "VexaUvcTransport.h"
#include "mediaforge_export.h"

class MEDIAFORGE_EXPORT VexaLibUvcTransport : public VexaUvcTransport {
public:
    // libuvc's control calls (uvc_get_ctrl and uvc_set_ctrl): the bytes moved, or a negative
    // error. A caller may hand in others (the tests record what would reach libuvc).
    using GetControl = std::function<int(void* handle, uint8_t unit, uint8_t selector, void* data, int length,
                                         int requestCode)>;
    using SetControl = std::function<int(void* handle, uint8_t unit, uint8_t selector, void* data, int length)>;

    // handle: a uvc_device_handle_t*, borrowed.
    explicit VexaLibUvcTransport(void* handle);
    VexaLibUvcTransport(void* handle, GetControl get, SetControl set);

    bool sendControlRequest(VexaUvcRequest& request) override;
    // libuvc does not hand out the raw descriptors; the unit lists come from its parse.
    QByteArray videoControlDescriptors() override { return {}; }
    QList<int> processingUnitIds() override;
    QList<int> extensionUnitIds() override;

private:
    void* m_handle;
    GetControl m_get;
    SetControl m_set;
};
