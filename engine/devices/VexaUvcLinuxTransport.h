// The camera's VideoControl interface on Linux. The kernel's uvcvideo driver owns the
// interface, so class requests cannot be sent on the control pipe directly: the camera
// terminal and processing unit controls go through the video node's V4L2 controls
// (VIDIOC_QUERYCTRL, G_CTRL, S_CTRL), translated to and from the UVC request bytes, and the
// extension units through UVCIOC_CTRL_QUERY on the same node. The descriptors come from
// libusb, read from the active configuration without opening or claiming the device.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

#include "VexaUvcTransport.h"
#include "mediaforge_export.h"

class MEDIAFORGE_EXPORT VexaUvcLinuxTransport : public VexaUvcTransport {
public:
    // How requests reach the node: ioctl(2) unless a caller hands in another (the tests
    // answer V4L2 and uvcvideo requests from a table that way).
    using Ioctl = std::function<int(int descriptor, unsigned long request, void* argument)>;

    // The transport of the camera at a USB location id, or null when no video node of a
    // camera is there or it cannot be opened.
    static std::shared_ptr<VexaUvcTransport> find(unsigned int locationId);
    // The transport over a video node that someone else opened (a capture element): the
    // descriptor is duplicated, the caller keeps its own. Null when it is not the node of a
    // video capture device.
    static std::shared_ptr<VexaUvcTransport> fromDescriptor(int descriptor, Ioctl ioctl = {});

    // Opens the video node; busNumber and address name the USB device whose descriptors are
    // read (0 when unknown: no descriptors).
    VexaUvcLinuxTransport(const QString& node, int busNumber, int address);
    // Takes over an open descriptor of a video node (closed with the transport) and the
    // VideoControl descriptors of its camera. With an ioctl function the descriptor may be -1:
    // a node that function alone answers (a test camera's provider).
    VexaUvcLinuxTransport(int descriptor, const QByteArray& descriptors, Ioctl ioctl = {});
    ~VexaUvcLinuxTransport() override;

    bool isOpen() const { return m_fd >= 0 || m_ioctl; }
    bool sendControlRequest(VexaUvcRequest& request) override;
    QByteArray videoControlDescriptors() override { return m_descriptors; }

    // The VideoControl class-specific descriptors of a USB device, read through libusb.
    static QByteArray readDescriptors(int busNumber, int address);

private:
    enum UnitKind { UNIT_EXTENSION, UNIT_CAMERA_TERMINAL, UNIT_PROCESSING_UNIT };
    void takeDescriptors(const QByteArray& descriptors);
    int xioctl(unsigned long request, void* argument);
    UnitKind kindOf(int unit) const;
    bool standardControl(UnitKind kind, VexaUvcRequest& request);
    bool queryV4l2(unsigned int id, int requestCode, int& value);
    bool setV4l2(unsigned int id, int value);
    bool extensionUnit(VexaUvcRequest& request);

    int m_fd = -1;
    Ioctl m_ioctl;
    QByteArray m_descriptors;
    QList<int> m_extensionUnits;
    QList<int> m_terminals;
    int m_processingUnit = 2;
    std::mutex m_mutex;
};
