// Whether a camera can be opened now. Three probes, by the camera's kind:
//   the exclusive-open probe (cameras read through the maker's UVC source element): claim the
//     V4L2 node's buffers as a capture would; a node that another process streams from refuses;
//   the in-use query: does any process hold the camera (VexaCameraUsage);
//   the trial (built-in cameras of ARM64 machines): start a short capture pipeline.
#include <QStringList>
#include <cerrno>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "AudioDevice.h"
#include "ElementDescriptor.h"
#include "GraphHelper.h"
#include "GstRef.h"
#include "VexaCameraUsage.h"
#include "VexaGstDevice.h"
#include "VexaGstLog.h"
#include "VexaLinuxDeviceIdentity.h"

namespace {
const char* kTag = "VideoDevice";
constexpr GstClockTime kTrialTimeout = 5 * GST_SECOND;

int requestBuffers(int fd, unsigned int count)
{
    v4l2_requestbuffers request = {};
    request.count = count;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    return ioctl(fd, VIDIOC_REQBUFS, &request) == 0 ? 0 : errno;
}

// PLAYING within 5 s with the given caps: the camera delivered.
bool runTrial(const QString& node, const QString& caps)
{
    QList<ElementDescriptor> list;
    ElementDescriptor source(GraphHelper::getPlatformElementName(QStringLiteral("avfvideosrc")));
    source.addProperty(QStringLiteral("device"), node.toUtf8().constData());
    ElementDescriptor filter(QStringLiteral("capsfilter"));
    filter.addProperty(QStringLiteral("caps"), caps.toUtf8().constData());
    list << source << filter << ElementDescriptor(QStringLiteral("queue")) << ElementDescriptor(QStringLiteral("fakesink"));
    GstElement* made = nullptr;
    if (!GraphHelper::createTransformPipeline(&made, list) || !made) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create temp pipeline");
        return true;
    }
    const auto pipeline = GstRef<GstElement>::adopt(made);
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    const GstStateChangeReturn result = gst_element_get_state(pipeline.get(), nullptr, nullptr, kTrialTimeout);
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    return result == GST_STATE_CHANGE_SUCCESS;
}
} // namespace

bool VexaGstVideoDevice::checkDeviceAvailablibity(bool& available)
{
    if (!isDeviceAvailable(available)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to check device availability");
        return false;
    }
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "%s is %s", qUtf8Printable(id), available ? "idle" : "busy");
    return true;
}

bool VexaGstVideoDevice::isDeviceAvailable(bool& available)
{
    int productValue = 0;
    int deviceIndex = 0;
    int vendor = 0;
    int productNumber = 0;
    unsigned int locationId = 0;
    if (!GraphHelper::getVideoDevicePath(realPath, productValue, deviceIndex, vendor, productNumber, locationId)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get device path");
        return false;
    }
    product = static_cast<PRODUCT>(productValue);
    available = false;

    const bool judgedByInUse = product == PRODUCT_CAMERA_22 || product == PRODUCT_CAMERA_23;
    bool askInUse = true;
    if (GraphHelper::isVexaUvcSrcSource(vendor, productNumber) && !judgedByInUse) {
        if (!isDeviceAvailableUvc(vendor, productNumber, locationId, available)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to check device availability by UVC");
            return false;
        }
        // Refused: busy, and the in-use query is not asked.
        askInUse = available;
    }
    if (askInUse && !isDeviceAvailableCmio(available)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to check device availability by CMIO");
        return false;
    }

    if (builtIn && Medora::AppleUtility::CpuArchitectureDetector::getCpuArchitecture() == 2) {
        // The trial's outcome replaces what the probes said.
        available = true;
        const QList<VIDEO_FORMAT> formats = getSupportedFormat();
        if (formats.isEmpty()) {
            return true;
        }
        const QList<QSize> sizes = getSupportedResolution(formats.first());
        QString mediaType;
        QString formatName;
        GraphHelper::getVideoFormatString(formats.first(), mediaType, formatName);
        const QString node = QStringLiteral("/dev/video%1").arg(deviceIndex);
        for (int i = 0; i < qMin(2, static_cast<int>(sizes.size())); ++i) {
            const QString caps = QStringLiteral("%1,width=%2,height=%3")
                                     .arg(mediaType)
                                     .arg(sizes.at(i).width())
                                     .arg(sizes.at(i).height());
            if (!runTrial(node, caps)) {
                available = false;
                break;
            }
        }
    }
    return true;
}

bool VexaGstVideoDevice::isDeviceAvailableUvc(int vendorId, int productId, unsigned int locationId, bool& available)
{
    Q_UNUSED(vendorId);
    Q_UNUSED(productId);
    // The camera at that USB location; its capture node answers for it.
    const QString node = VexaLinuxDeviceIdentity::factsSource()->videoNodeAt(locationId);
    if (node.isEmpty() && uid.startsWith(QLatin1String(VexaCameraUsage::kTestCameraPrefix))) {
        // A test camera announced with the maker's ids has no node: a running source holds it.
        return VexaCameraUsage::isDeviceAvailable(uid.toUtf8().constData(), available);
    }
    if (node.isEmpty()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to find device [%d]", -ENODEV);
        return false;
    }
    const int fd = ::open(node.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == EBUSY) {
            available = false;
            return true;
        }
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to open device [%d]", -error);
        return false;
    }
    // Claiming buffers is what a capture does first; the driver refuses while another
    // process streams. Buffers granted are released at once.
    const int error = requestBuffers(fd, 1);
    if (error == EBUSY) {
        available = false;
    } else {
        available = true;
        if (error == 0) {
            requestBuffers(fd, 0);
        }
    }
    ::close(fd);
    return true;
}

bool VexaGstVideoDevice::isDeviceAvailableCmio(bool& available)
{
    if (!VexaCameraUsage::isDeviceAvailable(uid.toUtf8().constData(), available)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to check device availability by CMIO");
        return false;
    }
    return true;
}
