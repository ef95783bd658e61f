/*
 * Answers one request packet at a time: it checks the packet's layout, calls the manager or its
 * assistant, and writes the reply into the caller's vector. CMIODPAVEXAVideoServer lays down a
 * 36-byte reply first, turns the message id into a table index and passes control to handle. There
 * the kShapes row, the descriptors and the total length are checked before the manager or
 * assistant is reached. ReplyBuilder works on that same vector, keeping the header words it does
 * not rewrite. The connection carries the client id from a successful Connect to the requests that
 * follow it.
 */
#include "VirtualCameraProtocol.h"

#include <cstring>

#include "MacDeviceManager.h"
#include "dalrelay/VcamWire.h"

namespace Medora::Lumiscope::VcamProtocol {

using namespace vcam::wire;
using CMIO::DPA::VEXAVideo::PropertyAddress;
using CMIO::DPA::VEXAVideo::Server::Assistant;

namespace {

// What handle checks before it looks at a message's own fields: the complex bit must match
// exactly, and a complex message must hold this number of descriptors at offset 24.
struct MessageShape {
    bool complex;
    uint32_t descriptors;
    uint32_t size; // 0: checked by the message itself
    uint32_t maxReply;
};

// Index order of the protocol.
const MessageShape kShapes[kMessageCount] = {
    {false, 0, 36, 40},  // Connect
    {false, 0, 24, 36},  // Disconnect
    {true, 1, 40, 56},   // GetDeviceStates
    {true, 1, 76, 56},   // GetProperties
    {true, 2, 100, 36},  // SetPropertyState
    {true, 1, 76, 56},   // GetPropertyState
    {true, 1, 64, 56},   // GetControls
    {false, 0, 48, 40},  // SetControl
    {false, 0, 0, 60},   // ProcessRS422Command
    {true, 1, 64, 36},   // StartStream
    {false, 0, 48, 36},  // StopStream
    {false, 0, 40, 56},  // GetControlList
    {false, 0, 48, 36},  // StartDeckThreads
    {false, 0, 48, 36},  // StopDeckThreads
    {false, 0, 48, 36},  // DeckPlay
    {false, 0, 48, 36},  // DeckStop
    {false, 0, 52, 36},  // DeckJog
    {false, 0, 60, 36},  // DeckCueTo
};

// Borrows the packet, so it is valid only while the caller's buffer is. The entry point has
// already ensured that size lies between the header size and length.
struct Request {
    const uint8_t* p;
    size_t length; // whole packet: fixed part plus out-of-line bytes
    uint32_t size; // the header's size: the fixed part
    uint32_t client;
};

// Message id arithmetic in 32-bit two's complement, as the ids travel: a client may send any
// id, and the reply id of an id near the top wraps instead of overflowing.
int32_t wrapAdd(int32_t id, int32_t offset)
{
    return static_cast<int32_t>(static_cast<uint32_t>(id) + static_cast<uint32_t>(offset));
}

// Edits the reply in place and relies on the entry point having written the header before it is
// used. The built flag tells that caller whether a success still needs the plain reply.
class ReplyBuilder {
public:
    explicit ReplyBuilder(std::vector<uint8_t>& out) : m_out(out) {}

    // Set once a message has written its own success reply.
    bool built = false;

    // Cuts or grows the reply to 36 bytes and clears the complex bit, so it also replaces a longer
    // reply begun earlier. The result code sits at 32, after the NDR record at 24.
    void simple(int32_t code)
    {
        m_out.resize(36);
        wr32(m_out.data(), kBits, rd32(m_out.data(), kBits) & ~kComplexBit);
        wr32(m_out.data(), kSize, 36);
        writeNdr(m_out.data(), 24);
        wri32(m_out.data(), 32, code);
    }

    // A complex reply with one out-of-line region of `bytes` and a count at 52.
    void outOfLine(const uint8_t* data, uint32_t bytes, uint32_t count, size_t fixedSize = 56)
    {
        // The bytes travel directly behind the fixed part, while the size field counts the fixed
        // part alone: 8 bytes of property data give a 64-byte packet whose header says 56.
        m_out.resize(fixedSize + bytes);
        wr32(m_out.data(), kBits, rd32(m_out.data(), kBits) | kComplexBit);
        wr32(m_out.data(), kSize, static_cast<uint32_t>(fixedSize));
        wr32(m_out.data(), 24, 1);
        writeOolDescriptor(m_out.data(), 28, bytes);
        writeNdr(m_out.data(), 44);
        wr32(m_out.data(), 52, count);
        built = true;
        // An empty result may come with a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (bytes) {
            std::memcpy(m_out.data() + fixedSize, data, bytes);
        }
    }

    std::vector<uint8_t>& raw() { return m_out; }

private:
    std::vector<uint8_t>& m_out;
};

// Null when there is no current device manager or it is of another kind; handle turns that into
// kKernFailure.
MacDeviceManager* manager()
{
    return qobject_cast<MacDeviceManager*>(DeviceManager::currentInstance());
}

Assistant* assistant()
{
    MacDeviceManager* m = manager();
    return m ? m->getInternalManager() : nullptr;
}

// Reads up to off + 11 without a bounds check, so the fixed size has to be verified first. For the
// descriptor at 28 that means bytes 38 and 39, inside the smallest complex request of 40 bytes.
bool portDescriptorOk(const uint8_t* p, size_t off, uint8_t disposition)
{
    return p[off + 11] == kTypePort && p[off + 10] == disposition;
}

bool oolDescriptorOk(const uint8_t* p, size_t off)
{
    return p[off + 11] == kTypeOol;
}

// Takes 12 bytes. In GetProperties the address at 64 therefore ends at 76, exactly the fixed size
// in kShapes.
PropertyAddress addressAt(const uint8_t* p, size_t off)
{
    return PropertyAddress{rd32(p, off), rd32(p, off + 4), rd32(p, off + 8)};
}

// Frees what the assistant handed out once it has been copied into the reply.
struct Owned {
    uint8_t* data = nullptr;
    ~Owned() { Assistant::Release(data); }
};

// Returns 0 or an error code, and fills the reply itself only for messages that return more than a
// code. The checks run from the outside in: each one makes the offsets read by the next one valid,
// so their order matters.
int32_t handle(int index, const Request& r, Connection& connection, ReplyBuilder& reply)
{
    const uint8_t* p = r.p;
    const MessageShape& shape = kShapes[index];

    // 1. Shape of the request.
    const bool complex = (rd32(p, kBits) & kComplexBit) != 0;
    if (complex != shape.complex) {
        return kMigBadArguments;
    }
    // The size test comes first because the descriptor count occupies bytes 24 to 27.
    if (complex && (r.size < 28 || rd32(p, 24) != shape.descriptors)) {
        return kMigBadArguments;
    }
    if (index == kProcessRS422Command) {
        if (r.size < 48 || r.length != r.size) {
            return kMigBadArguments;
        }
        const uint32_t commandLength = rd32(p, 40);
        const uint32_t room = r.size - 48;
        // The command is padded to a multiple of 4 and followed by one more word. A command of 5
        // bytes takes 8, so the size must be 48 + 8 = 56. Bounding commandLength by 512 first
        // keeps the rounding from wrapping.
        if (room > 512 || commandLength > 512 || commandLength > room || r.size != 48 + ((commandLength + 3) & ~3u)) {
            return kMigBadArguments;
        }
    } else if (r.size != shape.size) {
        return kMigBadArguments;
    }

    // 2. Descriptors, and the out-of-line bytes that follow the fixed part on this transport.
    // Out-of-line sizes come from the client: summed in 64 bits so that no sum wraps.
    uint64_t oolBytes = 0;
    switch (index) {
    case kGetDeviceStates:
    case kGetProperties:
    case kGetControls:
        if (!portDescriptorOk(p, 28, kDispositionSendOnce)) {
            return kMigTypeError;
        }
        break;
    case kStartStream:
        if (!portDescriptorOk(p, 28, kDispositionSend)) {
            return kMigTypeError;
        }
        break;
    case kSetPropertyState:
        if (!oolDescriptorOk(p, 28) || !oolDescriptorOk(p, 44)) {
            return kMigTypeError;
        }
        // The body repeats each descriptor's size. They must agree, because the length check below
        // adds up the descriptors' sizes while the message code splits the bytes by the body's.
        if (rd32(p, 92) != rd32(p, 28 + 12) || rd32(p, 96) != rd32(p, 44 + 12)) {
            return kMigTypeError;
        }
        oolBytes = static_cast<uint64_t>(rd32(p, 28 + 12)) + rd32(p, 44 + 12);
        break;
    case kGetPropertyState:
        if (!oolDescriptorOk(p, 28)) {
            return kMigTypeError;
        }
        if (rd32(p, 72) != rd32(p, 28 + 12)) {
            return kMigTypeError;
        }
        oolBytes = rd32(p, 28 + 12);
        break;
    default:
        break;
    }
    // The packet must be used up exactly. A SetPropertyState with a 4-byte qualifier and 8 bytes
    // of data has to be 100 + 12 = 112 bytes long.
    if (static_cast<uint64_t>(r.size) + oolBytes != static_cast<uint64_t>(r.length)) {
        return kMigBadArguments; // truncated or trailing bytes
    }

    MacDeviceManager* m = manager();
    Assistant* a = assistant();
    if (!m || !a) {
        return kKernFailure;
    }
    const uint32_t client = connection.client;

    switch (index) {
    case kConnect: {
        // One client per connection. A repeated Connect (a forked child taking the connection
        // over, say) ends the earlier client and hands out a fresh one.
        if (connection.client != 0) {
            m->dropClient(connection.client);
            connection.client = 0;
        }
        uint32_t newClient = 0;
        // The process id comes from the socket, not from what the request claims: the sender
        // of this request where the transport knows it, else the process that connected.
        const int32_t pid = connection.senderPid > 0 ? connection.senderPid : connection.peerPid;
        // By now an earlier client has been dropped, so a failure here leaves the connection with
        // client 0, as before its first Connect.
        const int code = a->Connect(pid, connection.fd, newClient);
        if (code != 0) {
            return code;
        }
        connection.client = newClient;
        auto& out = reply.raw();
        out.resize(40);
        wr32(out.data(), kBits, rd32(out.data(), kBits) | kComplexBit);
        wr32(out.data(), kSize, 40);
        wr32(out.data(), 24, 1);
        writePortDescriptor(out.data(), 28, connection.client, kDispositionMakeSend);
        reply.built = true;
        return 0;
    }
    case kDisconnect: {
        // The id is kept aside because the connection is cleared before the result is chosen; a
        // Disconnect without a client reports failure.
        const uint32_t leaving = client;
        m->dropClient(leaving);
        connection.client = 0;
        return leaving ? 0 : kKernFailure;
    }
    case kGetDeviceStates: {
        // Owned lives until the case ends, after outOfLine has copied the bytes, and also covers
        // the return with an error code.
        Owned states;
        uint32_t count = 0;
        const int code = a->GetDeviceStates(client, rd32(p, 28), &states.data, count);
        if (code == 0) {
            reply.outOfLine(states.data, count * static_cast<uint32_t>(kDeviceStateSize), count);
        }
        return code;
    }
    case kGetProperties: {
        Owned addresses;
        uint32_t count = 0;
        const int code = a->GetProperties(client, rd64(p, 48), rd32(p, 28), rd64(p, 56), addressAt(p, 64),
                                          &addresses.data, count);
        if (code == 0) {
            reply.outOfLine(addresses.data, count * static_cast<uint32_t>(kAddressRecordSize), count);
        }
        return code;
    }
    case kSetPropertyState: {
        const uint32_t qualifierSize = rd32(p, 92);
        // The out-of-line regions follow the fixed part in descriptor order: with the sizes 4 and
        // 8, the qualifier starts at 100 and the data at 104. The length check has already shown
        // that both lie inside the packet.
        const uint8_t* qualifier = p + r.size;
        const uint8_t* data = qualifier + qualifierSize;
        return m->setPropertyState(client, rd64(p, 68), rd32(p, 76) != 0, addressAt(p, 80), qualifier,
                                   qualifierSize, data, rd32(p, 96));
    }
    case kGetPropertyState: {
        Owned data;
        uint32_t size = 0;
        const int code = a->GetPropertyState(client, rd64(p, 52), addressAt(p, 60), p + r.size, rd32(p, 72),
                                             &data.data, size);
        if (code == 0) {
            reply.outOfLine(data.data, size, size);
        }
        return code;
    }
    case kGetControls: {
        Owned controls;
        uint32_t count = 0;
        const int code = a->GetControls(client, rd64(p, 48), rd32(p, 28), rd64(p, 56), &controls.data, count);
        if (code == 0) {
            reply.outOfLine(controls.data, count * static_cast<uint32_t>(kAddressRecordSize), count);
        }
        return code;
    }
    case kSetControl: {
        uint32_t value = 0;
        const int code = a->SetControl(client, rd64(p, 32), rd32(p, 40), rd32(p, 44), value);
        if (code == 0) {
            // The plain reply is laid down first and then extended by one word, so the value lands
            // at 36 behind the result code. Without the built flag the caller would cut it back to
            // 36 bytes.
            reply.simple(0);
            reply.raw().resize(40);
            wr32(reply.raw().data(), kSize, 40);
            wr32(reply.raw().data(), 36, value);
            reply.built = true;
        }
        return code;
    }
    case kProcessRS422Command: {
        const uint32_t commandLength = rd32(p, 40);
        // This word follows the padded command: for 5 command bytes it is read at 44 + 8 = 52, the
        // last 4 bytes of a 56-byte request.
        const uint32_t trailing = rd32(p, 44 + ((commandLength + 3) & ~3u));
        Owned response;
        uint32_t used = 0;
        uint32_t responseSize = 0;
        const int code = a->ProcessRS422Command(rd64(p, 32), p + 44, commandLength, trailing, used,
                                                &response.data, responseSize);
        if (code == 0) {
            // The fixed part is 4 bytes longer than in the other out-of-line replies: used goes to
            // 52 as the count, the response size to 56, and the response itself starts at 60.
            reply.outOfLine(response.data, responseSize, used, 60);
            wr32(reply.raw().data(), kSize, 60);
            wr32(reply.raw().data(), 56, responseSize);
        }
        return code;
    }
    case kStartStream:
        // No reply is built here or in the stream and deck messages below; a return of 0 makes the
        // entry point write the plain one.
        return m->startStream(client, rd64(p, 48), rd32(p, 28), rd32(p, 56), rd32(p, 60));
    case kStopStream:
        return m->stopStream(client, rd64(p, 32), rd32(p, 40), rd32(p, 44));
    case kGetControlList: {
        Owned list;
        uint32_t size = 0;
        const int code = a->GetControlList(client, rd64(p, 32), &list.data, size);
        if (code == 0) {
            reply.outOfLine(list.data, size, size);
        }
        return code;
    }
    case kStartDeckThreads:
        return a->StartDeckThreads(client, rd64(p, 32), rd32(p, 40), rd32(p, 44));
    case kStopDeckThreads:
        return a->StopDeckThreads(client, rd64(p, 32), rd32(p, 40), rd32(p, 44));
    case kDeckPlay:
        return a->DeckPlay(client, rd64(p, 32), rd32(p, 40), rd32(p, 44));
    case kDeckStop:
        return a->DeckStop(client, rd64(p, 32), rd32(p, 40), rd32(p, 44));
    case kDeckJog:
        return a->DeckJog(client, rd64(p, 32), rd32(p, 40), rd32(p, 44), rdi32(p, 48));
    case kDeckCueTo:
        return a->DeckCueTo(client, rd64(p, 32), rd32(p, 40), rd32(p, 44), rdf64(p, 48),
                            static_cast<uint8_t>(rd32(p, 56) & 0xFF));
    default:
        return kMigBadId;
    }
}

} // namespace

// The reply is at least 36 bytes long on each path, even for a packet too short to hold a header.
// Such a packet still returns true, since false is kept for an id outside the table.
bool CMIODPAVEXAVideoServer(const uint8_t* request, size_t length, Connection& connection,
                            std::vector<uint8_t>& reply)
{
    reply.assign(36, 0);
    // Reply header: the request's remote-port disposition, its reply port, id + 100.
    const uint32_t bits = length >= kHeaderSize ? rd32(request, kBits) & 0x1Fu : 0;
    const int32_t id = length >= kHeaderSize ? rdi32(request, kId) : 0;
    writeHeader(reply.data(), bits, 36, wrapAdd(id, kReplyIdOffset));
    if (length >= kHeaderSize) {
        wr32(reply.data(), kRemotePort, rd32(request, kRemotePort));
    }
    ReplyBuilder builder(reply);
    if (length < kHeaderSize) {
        builder.simple(kMigBadArguments);
        return true;
    }
    // Subtracting in 64 bits keeps an id near the lowest 32-bit value from overflowing before the
    // range test.
    const int64_t index64 = static_cast<int64_t>(id) - kMessageBase;
    if (index64 < 0 || index64 >= kMessageCount) {
        builder.simple(kMigBadId);
        return false;
    }
    const Request r{request, length, rd32(request, kSize), connection.client};
    // Reads at fixed offsets are later checked against the header's size only, so that size must
    // not exceed the bytes received.
    if (r.size < kHeaderSize || r.size > length) {
        builder.simple(kMigBadArguments);
        return true;
    }
    const int32_t code = handle(static_cast<int>(index64), r, connection, builder);
    // An error code wins over a reply already built.
    if (code != 0 || !builder.built) {
        // Failures, and every message whose success reply is the plain one.
        builder.simple(code);
    }
    return true;
}

} // namespace Medora::Lumiscope::VcamProtocol
