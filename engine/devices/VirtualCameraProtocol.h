// Server side of the virtual camera message protocol: request checks, the demultiplexer and
// the message routines that call the manager or the assistant. Layouts: dalrelay/VcamWire.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mediaforge_export.h"

namespace Medora::Lumiscope::VcamProtocol {

// What the transport knows about the connection a request arrived on.
struct Connection {
    int fd = -1;          // the client's socket
    int32_t peerPid = 0;  // from SO_PEERCRED, trusted in place of the pid a client claims
    uint32_t client = 0;  // the client id Connect gave this connection (0 before)
    int32_t senderPid = 0; // the process that sent the current request (SCM_CREDENTIALS), 0 if unknown
};

// Handles one request packet and fills `reply`. Returns false for an id outside the table,
// as the demultiplexer reports to its caller; the reply then carries the bad-id code.
MEDIAFORGE_EXPORT bool CMIODPAVEXAVideoServer(const uint8_t* request, size_t length, Connection& connection,
                                              std::vector<uint8_t>& reply);

} // namespace Medora::Lumiscope::VcamProtocol
