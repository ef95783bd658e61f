#include "VexaTestCameraControls.h"

#include <cerrno>
#include <gst/gst.h>
#include <linux/videodev2.h>
#include <vector>

#include "GstRef.h"
#include "VexaUvcControl.h"
#include "VexaUvcLinuxTransport.h"

namespace {
constexpr unsigned int kLocationBase = 0xFA000000u;
constexpr unsigned int kSlots = 0xFFu;
constexpr int kDeviceIndexBase = 1000;
const char kProvider[] = "lumitestcameraprovider";
constexpr int kTerminalId = 1;
constexpr int kProcessingUnitId = 2;

// The VideoControl descriptors a webcam with exactly the answered controls would have: the
// header, the camera terminal and the processing unit, each control's bit set when the camera
// answers its GET_INFO (asked through the same translation to V4L2 as every later request).
QByteArray descriptorsOf(const VexaUvcLinuxTransport::Ioctl& ioctl)
{
    VexaUvcLinuxTransport probe(-1, QByteArray(), ioctl);
    unsigned char terminalControls[3] = {};
    unsigned char unitControls[2] = {};
    for (int index = 0;; ++index) {
        const VexaUvcControlInfo* info = VIRAveeraControl::getControlInfo(index);
        if (!info) {
            break;
        }
        const bool terminal = info->unitKind == 1;
        std::vector<unsigned char> answer(static_cast<size_t>(info->size), 0);
        VexaUvcRequest request;
        request.bmRequestType = VexaUvc::REQUEST_TYPE_GET;
        request.bRequest = VexaUvc::GET_INFO;
        request.wValue = static_cast<uint16_t>(info->selector << 8);
        request.wIndex = static_cast<uint16_t>((terminal ? kTerminalId : kProcessingUnitId) << 8);
        request.wLength = static_cast<uint16_t>(info->size);
        request.data = answer.data();
        unsigned char* bitmap = terminal ? terminalControls : unitControls;
        const int bytes = terminal ? int(sizeof(terminalControls)) : int(sizeof(unitControls));
        if (info->bit / 8 < bytes && probe.sendControlRequest(request)) {
            bitmap[info->bit / 8] |= static_cast<unsigned char>(1u << (info->bit % 8));
        }
    }
    // Camera terminal: 15 bytes and a 3-byte bmControls; processing unit (UVC 1.0): 8 bytes, a
    // 2-byte bmControls and its string index.
    const unsigned char terminal[] = {18,   VexaUvc::CS_INTERFACE, VexaUvc::VC_INPUT_TERMINAL, kTerminalId, 0x01, 0x02,
                                      0,    0,    0,    0,    0,    0,    0,    0,    3,
                                      terminalControls[0], terminalControls[1], terminalControls[2]};
    const unsigned char unit[] = {11, VexaUvc::CS_INTERFACE, VexaUvc::VC_PROCESSING_UNIT, kProcessingUnitId,
                                  kTerminalId, 0, 0, 2, unitControls[0], unitControls[1], 0};
    const int total = 13 + int(sizeof(terminal)) + int(sizeof(unit));
    const unsigned char header[] = {13, VexaUvc::CS_INTERFACE, VexaUvc::VC_HEADER, 0x00, 0x01,
                                    static_cast<unsigned char>(total & 0xFF), static_cast<unsigned char>(total >> 8),
                                    0, 0, 0, 0, 1, 1};
    QByteArray descriptors(reinterpret_cast<const char*>(header), sizeof(header));
    descriptors.append(reinterpret_cast<const char*>(terminal), sizeof(terminal));
    descriptors.append(reinterpret_cast<const char*>(unit), sizeof(unit));
    return descriptors;
}
} // namespace

std::shared_ptr<VexaUvcTransport> VexaTestCameraControls::find(unsigned int locationId)
{
    if (locationId <= kLocationBase || locationId > kLocationBase + kSlots) {
        return nullptr;
    }
    const int deviceIndex = kDeviceIndexBase + int(locationId - kLocationBase - 1);
    auto found = GstRef<GstDeviceProvider>::adopt(gst_device_provider_factory_get_by_name(kProvider));
    if (!found) {
        return nullptr;
    }
    // Shared by the copies of the control function below, given back with the last of them.
    const auto provider = std::make_shared<GstRef<GstDeviceProvider>>(std::move(found));
    VexaUvcLinuxTransport::Ioctl ioctl = [provider, deviceIndex](int, unsigned long request, void* argument) {
        gint result = -1;
        errno = 0;
        g_signal_emit_by_name(provider->get(), "control-ioctl", deviceIndex, gulong(request), argument, &result);
        if (result != 0 && (errno == 0 || errno == EINTR)) {
            errno = EINVAL; // a refusal, never a call to repeat
        }
        return result;
    };
    v4l2_capability capability = {};
    if (ioctl(-1, VIDIOC_QUERYCAP, &capability) != 0) {
        return nullptr; // no such camera, or one without controls
    }
    return std::make_shared<VexaUvcLinuxTransport>(-1, descriptorsOf(ioctl), std::move(ioctl));
}
