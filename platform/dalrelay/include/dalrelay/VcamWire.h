// Wire format of the virtual camera service on Linux.
//
// The service keeps the message layouts of the camera plug-in protocol byte for byte (a
// 24-byte header, NDR record, descriptors, arguments) and carries each message as one packet
// of a Unix SOCK_SEQPACKET socket:
//
//   client ──Connect──▶ service socket ($XDG_RUNTIME_DIR/<service>, 0700 folder, same uid only)
//          ◀─reply────
//          ──StartStream(guid)──▶        frames: shared memory ring (memfd, passed once with
//          ◀─frame notice (id base+300)─ SCM_RIGHTS), one notice packet per frame
//
// Out-of-line data of a message travels in the same packet, right after the fixed part, in
// descriptor order; the descriptor's address field is 0 and its size field gives the length.
// Port descriptors carry no port (the connection is the port) but keep their disposition
// and type, which the service checks as it would on the original transport.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__GNUC__)
#define DALRELAY_EXPORT __attribute__((visibility("default")))
#else
#define DALRELAY_EXPORT
#endif

namespace vcam::wire {

constexpr uint32_t kComplexBit = 0x80000000u;
constexpr size_t kHeaderSize = 24;
constexpr size_t kNdrSize = 8;
constexpr size_t kPortDescriptorSize = 12;
constexpr size_t kOolDescriptorSize = 16;
constexpr size_t kMaxRequestSize = 8192;

constexpr int32_t kMigBadArguments = -304;
constexpr int32_t kMigTypeError = -300;
constexpr int32_t kMigBadId = -303;
constexpr int32_t kKernFailure = 5;

constexpr uint8_t kDispositionSend = 17;
constexpr uint8_t kDispositionSendOnce = 18;
constexpr uint8_t kDispositionMakeSend = 20;
constexpr uint8_t kTypePort = 0;
constexpr uint8_t kTypeOol = 1;

constexpr int kMessageCount = 18;
constexpr int kReplyIdOffset = 100;
// Unsolicited frame notices from the service to a streaming client.
constexpr int kFrameNoticeIdOffset = 300;
constexpr size_t kFrameNoticeSize = 48;

// The message id base is the maker's USB vendor id in decimal.
constexpr int kMessageBase = 0x3D71;

enum MessageIndex {
    kConnect = 0,
    kDisconnect,
    kGetDeviceStates,
    kGetProperties,
    kSetPropertyState,
    kGetPropertyState,
    kGetControls,
    kSetControl,
    kProcessRS422Command,
    kStartStream,
    kStopStream,
    kGetControlList,
    kStartDeckThreads,
    kStopDeckThreads,
    kDeckPlay,
    kDeckStop,
    kDeckJog,
    kDeckCueTo,
};

// Size of one device state record and of one property address / control record.
constexpr size_t kDeviceStateSize = 520;
constexpr size_t kAddressRecordSize = 12;

// Layout of a device state record written by the assistant.
namespace state {
constexpr size_t kGuid = 0;          // u64
constexpr size_t kUniqueId = 8;      // char[128], NUL-terminated UTF-8
constexpr size_t kName = 136;        // char[256], NUL-terminated UTF-8
constexpr size_t kFormatCount = 392; // u32
constexpr size_t kCurrentFormat = 396; // 24-byte format record
constexpr size_t kStreamingClients = 420; // u32
} // namespace state

// Frame ring in shared memory: a header, then slots of [slot header | frame bytes].
struct RingHeader {
    uint32_t magic;
    uint32_t slotCount;
    uint64_t slotSize; // bytes of frame data per slot
};
constexpr uint32_t kRingMagic = 0x4D414356u; // "VCAM"
constexpr size_t kRingHeaderSize = 64;
constexpr size_t kSlotHeaderSize = 64;
// Slot header: u64 sequence (odd while being written), u64 frame size.

inline uint32_t rd32(const uint8_t* p, size_t off) { uint32_t v; std::memcpy(&v, p + off, 4); return v; }
inline int32_t rdi32(const uint8_t* p, size_t off) { int32_t v; std::memcpy(&v, p + off, 4); return v; }
inline uint64_t rd64(const uint8_t* p, size_t off) { uint64_t v; std::memcpy(&v, p + off, 8); return v; }
inline double rdf64(const uint8_t* p, size_t off) { double v; std::memcpy(&v, p + off, 8); return v; }
inline void wr32(uint8_t* p, size_t off, uint32_t v) { std::memcpy(p + off, &v, 4); }
inline void wri32(uint8_t* p, size_t off, int32_t v) { std::memcpy(p + off, &v, 4); }
inline void wr64(uint8_t* p, size_t off, uint64_t v) { std::memcpy(p + off, &v, 8); }
inline void wrf64(uint8_t* p, size_t off, double v) { std::memcpy(p + off, &v, 8); }

// Header fields.
constexpr size_t kBits = 0, kSize = 4, kRemotePort = 8, kLocalPort = 12, kVoucher = 16, kId = 20;

inline void writeHeader(uint8_t* p, uint32_t bits, uint32_t size, int32_t id)
{
    wr32(p, kBits, bits);
    wr32(p, kSize, size);
    wr32(p, kRemotePort, 0);
    wr32(p, kLocalPort, 0);
    wr32(p, kVoucher, 0);
    wri32(p, kId, id);
}

inline void writeNdr(uint8_t* p, size_t off)
{
    // Little-endian integers, IEEE floats, ASCII characters.
    const uint8_t ndr[kNdrSize] = {0, 0, 0, 0, 1, 0, 0, 0};
    std::memcpy(p + off, ndr, kNdrSize);
}

inline void writePortDescriptor(uint8_t* p, size_t off, uint32_t name, uint8_t disposition)
{
    wr32(p, off, name);
    wr32(p, off + 4, 0);
    p[off + 8] = 0;
    p[off + 9] = 0;
    p[off + 10] = disposition;
    p[off + 11] = kTypePort;
}

inline void writeOolDescriptor(uint8_t* p, size_t off, uint32_t size)
{
    wr64(p, off, 0);
    p[off + 8] = 1; // deallocate
    p[off + 9] = 1; // copy option
    p[off + 10] = 0;
    p[off + 11] = kTypeOol;
    wr32(p, off + 12, size);
}

// The service's socket path: $XDG_RUNTIME_DIR/<name>, or where that is unset a private 0700
// folder of this user under the temp folder. Creates the folder; empty on failure.
DALRELAY_EXPORT std::string serviceSocketPath(const std::string& serviceName);

} // namespace vcam::wire
