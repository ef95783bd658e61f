#include "VexaLibUvcTransport.h"

#include <libuvc/libuvc.h>

namespace {
uvc_device_handle_t* handleOf(void* handle)
{
    return static_cast<uvc_device_handle_t*>(handle);
}
} // namespace

bool VexaLibUvcTransport::sendControlRequest(VexaUvcRequest& request)
{
    if (!m_handle || !request.data) {
        return false;
    }
    const auto unit = static_cast<uint8_t>(request.unit());
    const auto selector = static_cast<uint8_t>(request.selector());
    const int result = request.isSet()
        ? uvc_set_ctrl(handleOf(m_handle), unit, selector, request.data, request.wLength)
        : uvc_get_ctrl(handleOf(m_handle), unit, selector, request.data, request.wLength,
                       static_cast<enum uvc_req_code>(request.bRequest));
    // libuvc answers the bytes moved, or a negative error.
    request.transferred = result > 0 ? result : 0;
    return result > 0;
}

QList<int> VexaLibUvcTransport::processingUnitIds()
{
    QList<int> ids;
    for (const uvc_processing_unit_t* unit = m_handle ? uvc_get_processing_units(handleOf(m_handle)) : nullptr;
         unit; unit = unit->next) {
        ids.append(unit->bUnitID);
    }
    return ids;
}

QList<int> VexaLibUvcTransport::extensionUnitIds()
{
    QList<int> ids;
    for (const uvc_extension_unit_t* unit = m_handle ? uvc_get_extension_units(handleOf(m_handle)) : nullptr;
         unit; unit = unit->next) {
        ids.append(unit->bUnitID);
    }
    return ids;
}
