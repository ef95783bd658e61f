// libFuzzer target for the virtual camera message parser: each input is one request packet,
// handled on a connected client of a running service that publishes one device (guid 1).
// Built with clang when LUMI_VCAM_FUZZ is on; its corpus also runs as a plain test.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "devices/DeviceManager.h"
#include "EngineTestSupport.h"
#include "MacDeviceManager.h"
#include "VirtualCameraProtocol.h"
#include "dalrelay/VcamWire.h"

using namespace Medora::Lumiscope;
using namespace vcam::wire;

namespace {

struct Service {
    VcamProtocol::Connection connection;
    int peer = -1;
};

// Connects `connection` as a client would, with the Connect request of the protocol.
void connectClient(VcamProtocol::Connection& connection)
{
    std::vector<uint8_t> request(36, 0);
    writeHeader(request.data(), 0x13, 36, kMessageBase + kConnect);
    std::vector<uint8_t> reply;
    VcamProtocol::CMIODPAVEXAVideoServer(request.data(), request.size(), connection, reply);
}

Service* startService()
{
    lumi::test::ensureEngine(); // the engine's log, which the service writes to
    auto* manager = qobject_cast<MacDeviceManager*>(DeviceManager::getInstance());
    if (!manager || !manager->startService()) {
        std::fprintf(stderr, "fuzz_vcam_protocol: the virtual camera service did not start\n");
        std::abort();
    }
    Medora::VideoProperty property;
    property.addSupportedProperty(VIDEO_FORMAT_YUY2, QSize(1280, 720), VexaGstFrameRate(30, 1));
    property.addSupportedProperty(VIDEO_FORMAT_UYVY, QSize(640, 480), VexaGstFrameRate(15, 1));
    QString deviceId;
    manager->createDevice(QStringLiteral("fuzz"), QStringLiteral("Fuzz"), property, deviceId);
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        std::abort();
    }
    auto* service = new Service;
    service->connection.fd = pair[0];
    service->connection.peerPid = getpid();
    service->peer = pair[1];
    connectClient(service->connection);
    return service;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Service* service = startService();
    // The packet in a buffer of its own size, so that any read past it is caught.
    std::vector<uint8_t> packet(data, data + size);
    std::vector<uint8_t> reply;
    VcamProtocol::CMIODPAVEXAVideoServer(packet.data(), packet.size(), service->connection, reply);
    if (reply.size() < 36) {
        std::abort(); // every request is answered with at least the plain reply
    }
    if (service->connection.client == 0) {
        connectClient(service->connection); // a Disconnect: the next input finds a client again
    }
    return 0;
}
