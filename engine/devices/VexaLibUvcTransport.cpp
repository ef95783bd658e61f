/*
 * Carries UVC control requests to a device through a libuvc handle that it borrows and never
 * closes. The get and set calls are held as function objects, so one constructor binds libuvc's
 * own calls and the other takes the caller's. The unit lists do not go through them: they are read
 * from the descriptors libuvc has parsed.
 */
#include "VexaLibUvcTransport.h"

#include <libuvc/libuvc.h>

namespace {
uvc_device_handle_t* handleOf(void* handle)
{
    return static_cast<uvc_device_handle_t*>(handle);
}
} // namespace

VexaLibUvcTransport::VexaLibUvcTransport(void* handle)
    : VexaLibUvcTransport(
          handle,
          [](void* h, uint8_t unit, uint8_t selector, void* data, int length, int code) {
              return uvc_get_ctrl(handleOf(h), unit, selector, data, length, static_cast<enum uvc_req_code>(code));
          },
          [](void* h, uint8_t unit, uint8_t selector, void* data, int length) {
              return uvc_set_ctrl(handleOf(h), unit, selector, data, length);
          })
{
}

VexaLibUvcTransport::VexaLibUvcTransport(void* handle, GetControl get, SetControl set)
    : m_handle(handle), m_get(std::move(get)), m_set(std::move(set))
{
}

bool VexaLibUvcTransport::sendControlRequest(VexaUvcRequest& request)
{
    // Cleared before the checks, so a refused request does not keep the count of an earlier use.
    request.transferred = 0;
    if (!m_handle || !request.data || request.wLength == 0) {
        return false;
    }
    const auto unit = static_cast<uint8_t>(request.unit());
    const auto selector = static_cast<uint8_t>(request.selector());
    const int result = request.isSet() ? m_set(m_handle, unit, selector, request.data, request.wLength)
                                       : m_get(m_handle, unit, selector, request.data, request.wLength,
                                               request.bRequest);
    // libuvc answers the bytes moved, or a negative error.
    request.transferred = result > 0 ? result : 0;
    // Zero bytes moved is a failure here too, although libuvc reports no error for it.
    return result > 0;
}

QList<int> VexaLibUvcTransport::processingUnitIds()
{
    QList<int> ids;
    // A null handle gives an empty list. The nodes walked belong to libuvc and are not freed.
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
