/*
 * Keeps the devices offered and the clients connected to them, and passes pushed frames to a
 * v4l2loopback node and to the clients that stream the device. CreateDevice hands out a guid,
 * Connect a client id, and StartStream ties the two with a count per client.
 * PushDataToDeviceInputStream then writes the node, copies the frame once into a shared memory
 * ring and sends the streaming clients a small notice naming the slot; the ring's descriptor
 * travels with a notice until the client has it. One mutex guards devices and clients and is held
 * through the whole push.
 */
#include "dalrelay/Assistant.h"
#include "dalrelay/LoopbackDevices.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace CMIO::DPA::VEXAVideo::Server {

using namespace vcam::wire;

namespace {
// The writer returns to a slot after four frames, so a reader has the time of about three more
// frames to copy one before it is written again.
constexpr uint32_t kSlotCount = 4;
constexpr int kNotFound = 5; // same code as a failing kernel call: the peer treats it as failure
} // namespace

// Owns one ring's mapping and both of its descriptors. The initial -1 and null mark what was never
// obtained, so a ring whose setup stopped halfway is still released correctly.
struct Assistant::Ring {
    int fd = -1;
    int readerFd = -1; // a read-only descriptor of the same memory, the one readers get
    uint8_t* base = nullptr;
    size_t length = 0;
    // The largest frame a slot can take, without the slot header. It stays fixed for the ring's
    // life, since the slot positions are computed from it.
    uint64_t slotSize = 0;
    uint64_t generation = 0;

    // Readers that have the ring mapped keep its memory: the kernel frees a memfd only when the
    // last descriptor and mapping of it are gone.
    ~Ring()
    {
        if (base) {
            munmap(base, length);
        }
        if (fd >= 0) {
            close(fd);
        }
        if (readerFd >= 0) {
            close(readerFd);
        }
    }
};

namespace {
// Puts every page of a fresh ring in place and writes it once, before its first frame: a 4K
// frame is 33 MB, and a ring's first frames were otherwise copied page fault by page fault
// (the program's first copy into a fresh ring took 832 ms on a loaded machine). madvise makes
// the pages in one call, but that alone is not enough everywhere: on a virtual machine, with
// the pages made and not yet written, the first four 4K copies still took 0.5 to 1 s, against
// 10 to 20 ms once each page had been written. False when the memory cannot be had: writing
// frames into it would then end the process with SIGBUS.
bool populateRing(uint8_t* base, size_t length)
{
    // EINVAL: a kernel before 5.14, without MADV_POPULATE_WRITE; the writes make the pages.
    if (madvise(base, length, MADV_POPULATE_WRITE) != 0 && errno != EINVAL) {
        // The one failure that is passed over is EINVAL; others, such as a lack of memory, must
        // stop the ring from being used.
        return false;
    }
    // The ring is new, so its memory reads as zeros and stays so.
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // One byte per page is enough to touch it: with 4096-byte pages, a length of 10000 gets writes
    // at 0, 4096 and 8192.
    for (size_t offset = 0; offset < length; offset += page) {
        // The volatile access keeps the compiler from dropping a store whose value nobody here
        // reads.
        reinterpret_cast<volatile uint8_t*>(base)[offset] = 0;
    }
    return true;
}

// Makes a ring of `length` bytes that only this process can write: the memory is mapped
// writable here first, then sealed against resizing and against any later writable mapping or
// write, and readers get a read-only descriptor. A reader can thus neither truncate the ring
// (which would kill the writer with SIGBUS) nor rewrite what other readers read.
bool makeSealedRing(size_t length, int& fd, int& readerFd, uint8_t*& base)
{
    // Without MFD_ALLOW_SEALING the kernel would refuse the seals added below.
    fd = memfd_create("lumiscope-vcam", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(length)) < 0) {
        return false;
    }
    void* mapped = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) {
        return false;
    }
    // Stored before the next steps can fail: the caller passes the fields of a Ring, whose
    // destructor then unmaps and closes what was made so far.
    base = static_cast<uint8_t*>(mapped);
    if (!populateRing(base, length)) {
        return false;
    }
    // F_SEAL_FUTURE_WRITE spares the mapping made above, which is why mmap has to come first.
    // F_SEAL_SEAL closes the list, so no further seal can be added that would get in the writer's
    // way.
    if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_FUTURE_WRITE | F_SEAL_SEAL) != 0) {
        return false;
    }
    // Opening the memory again through /proc makes a new open file with its own read-only mode. A
    // dup of fd would share the writable mode.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    readerFd = open(self.c_str(), O_RDONLY | O_CLOEXEC);
    return readerFd >= 0;
}
} // namespace

// One published device with its modes, its ring and its loopback output. The fields have no lock
// of their own: they are used under the Assistant's mutex.
struct Assistant::Device {
    uint64_t guid = 0;
    std::string uniqueId;
    std::string name;
    std::vector<VexaDeviceFormat> formats;
    VexaDeviceFormat current{};
    uint64_t sequence = 0;
    // Starts at 0 and goes up before each new ring, so the first ring is number 1. A client with
    // no entry in ringSent reads as 0 and therefore gets the descriptor.
    uint64_t ringGeneration = 0;
    std::unique_ptr<Ring> ring;
    // The v4l2loopback node written (empty: LUMISCOPE_V4L2LOOPBACK_DEVICE, if set), its open
    // descriptor and the mode it was set to.
    std::string loopbackPath;
    int loopbackFd = -1;
    // Set when the node cannot be found, opened, configured or written, so that the attempt is not
    // repeated for every frame. SetLoopbackNode clears it.
    bool loopbackFailed = false;
    VexaDeviceFormat loopbackMode{};
    // The exact byte count of a frame the node takes, as the driver confirmed it; frames of
    // another size are not written.
    uint64_t loopbackFrameSize = 0;

    void closeLoopback()
    {
        if (loopbackFd >= 0) {
            close(loopbackFd);
            loopbackFd = -1;
        }
    }
    // Takes the node off the process-wide list of own nodes too, or it would still count as ours
    // after the device is gone.
    ~Device()
    {
        closeLoopback();
        if (!loopbackPath.empty()) {
            markOwnLoopbackNode(loopbackPath, false);
        }
    }
};

// One connection and what it has open. Erasing the record from m_clients closes the duplicate
// descriptor and ends its streams with it.
struct Assistant::Client {
    uint32_t id = 0;
    int32_t pid = 0;
    int fd = -1; // our own duplicate of the connection
    std::map<uint64_t, int> streams; // guid -> open streams
    // Moves forward only after a notice with the descriptor was sent in full, so a lost one is
    // made up for by the next.
    std::map<uint64_t, uint64_t> ringSent; // guid -> ring generation the client has

    ~Client()
    {
        if (fd >= 0) {
            close(fd);
        }
    }
};

Assistant::Assistant() = default;
// Defined here, where Device and Client are complete: destroying the maps destroys the objects
// their unique_ptr values own.
Assistant::~Assistant() = default;

// Counterpart of the calloc calls below: buffers handed out through the uint8_t** results are to
// come back here.
void Assistant::Release(uint8_t* data)
{
    std::free(data);
}

// Takes no lock, so the caller must hold m_mutex, and the pointer is good only as long as it does.
Assistant::Device* Assistant::findDevice(uint64_t guid)
{
    auto it = m_devices.find(guid);
    return it == m_devices.end() ? nullptr : it->second.get();
}

// Fails without an id or modes, and for an id already in use. The formats are copied, so the
// caller's array need not outlive the call.
bool Assistant::CreateDevice(const char* uniqueId, const char* name, const VexaDeviceFormat* formats,
                             uint32_t count, uint64_t& guid)
{
    if (!uniqueId || !formats || count == 0) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& entry : m_devices) {
        if (entry.second->uniqueId == uniqueId) {
            return false;
        }
    }
    auto device = std::make_unique<Device>();
    device->guid = m_nextGuid++;
    device->uniqueId = uniqueId;
    device->name = name ? name : "";
    device->formats.assign(formats, formats + count);
    device->current = formats[0]; // the first mode offered, the publisher's preferred one
    // Copied out before the move below, after which device is null.
    guid = device->guid;
    m_devices.emplace(guid, std::move(device));
    return true;
}

bool Assistant::DestroyDevice(uint64_t guid)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_devices.erase(guid) == 0) {
        return false;
    }
    // Clients keep guids rather than pointers, so their entries for this device have to be cleared
    // by hand.
    for (auto& entry : m_clients) {
        entry.second->streams.erase(guid);
        entry.second->ringSent.erase(guid);
    }
    return true;
}

int Assistant::Connect(int32_t pid, int connectionFd, uint32_t& client)
{
    // The duplicate has its own lifetime: the caller may close its descriptor while notices and
    // hang-up checks go on using this one. A negative descriptor is refused like a failed
    // duplication.
    const int fd = connectionFd >= 0 ? fcntl(connectionFd, F_DUPFD_CLOEXEC, 0) : -1;
    if (fd < 0) {
        return kKernFailure;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    auto record = std::make_unique<Client>();
    record->id = m_nextClient++;
    record->pid = pid;
    record->fd = fd;
    client = record->id;
    m_clients.emplace(client, std::move(record));
    return 0;
}

int Assistant::Disconnect(uint32_t client)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_clients.erase(client) ? 0 : kNotFound;
}

// Returns one block of fixed-size records, one per device, in a buffer that the caller has to
// release.
int Assistant::GetDeviceStates(uint32_t client, uint32_t, uint8_t** states, uint32_t& count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_clients.count(client)) {
        return kNotFound;
    }
    // With no devices one record is still allocated, so that *states does not depend on what
    // calloc returns for a zero count.
    count = static_cast<uint32_t>(m_devices.size());
    *states = static_cast<uint8_t*>(std::calloc(count ? count : 1, kDeviceStateSize));
    uint8_t* out = *states;
    for (const auto& entry : m_devices) {
        const Device& d = *entry.second;
        wr64(out, state::kGuid, d.guid);
        // The copy stops one byte short of the field and calloc has zeroed the record, so even a
        // cut-off text ends in a zero byte.
        std::strncpy(reinterpret_cast<char*>(out + state::kUniqueId), d.uniqueId.c_str(), 127);
        std::strncpy(reinterpret_cast<char*>(out + state::kName), d.name.c_str(), 255);
        wr32(out, state::kFormatCount, static_cast<uint32_t>(d.formats.size()));
        std::memcpy(out + state::kCurrentFormat, &d.current, sizeof(VexaDeviceFormat));
        uint32_t streaming = 0;
        // Counts clients, not streams: a client with two open streams of this device adds 1.
        for (const auto& c : m_clients) {
            auto it = c.second->streams.find(d.guid);
            streaming += (it != c.second->streams.end() && it->second > 0) ? 1 : 0;
        }
        wr32(out, state::kStreamingClients, streaming);
        out += kDeviceStateSize;
    }
    return 0;
}

int Assistant::GetProperties(uint32_t client, uint64_t guid, uint32_t, uint64_t, const PropertyAddress&,
                             uint8_t** addresses, uint32_t& count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_clients.count(client) || !findDevice(guid)) {
        return kNotFound;
    }
    // The two properties a client may set and read.
    count = 2;
    *addresses = static_cast<uint8_t*>(std::calloc(count, kAddressRecordSize));
    // Only the selector of each record is written; the rest stays zero from calloc.
    wr32(*addresses, 0, kSelectorFrameRate);
    wr32(*addresses, kAddressRecordSize, kSelectorFormatDescription);
    return 0;
}

int Assistant::SetPropertyState(uint32_t client, uint64_t guid, bool, const PropertyAddress& address,
                                const uint8_t*, uint32_t, const uint8_t* data, uint32_t dataSize)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Device* device = findDevice(guid);
    if (!m_clients.count(client) || !device) {
        return kNotFound;
    }
    if (address.selector == kSelectorFormatDescription) {
        if (dataSize < 4) {
            return kMigBadArguments;
        }
        const uint32_t index = rd32(data, 0);
        for (const VexaDeviceFormat& f : device->formats) {
            if (f.formatIndex == index) {
                // A mode switch keeps the frame rate in force: at 30000/1001, choosing a mode
                // listed with 60/1 changes the size and pixel format but leaves 30000/1001.
                const int32_t n = device->current.frameRateNumerator;
                const int32_t d = device->current.frameRateDenominator;
                device->current = f;
                device->current.frameRateNumerator = n;
                device->current.frameRateDenominator = d;
            }
        }
    } else if (address.selector == kSelectorFrameRate) {
        if (dataSize < 8) {
            return kMigBadArguments;
        }
    }
    return 0;
}

// The value's size depends on the selector: 4 bytes for the mode index, 8 for the rate. For other
// selectors the call succeeds with no data and a null pointer.
int Assistant::GetPropertyState(uint32_t client, uint64_t guid, const PropertyAddress& address, const uint8_t*,
                                uint32_t, uint8_t** data, uint32_t& dataSize)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Device* device = findDevice(guid);
    if (!m_clients.count(client) || !device) {
        return kNotFound;
    }
    if (address.selector == kSelectorFormatDescription) {
        dataSize = 4;
        *data = static_cast<uint8_t*>(std::calloc(1, dataSize));
        wr32(*data, 0, device->current.formatIndex);
    } else if (address.selector == kSelectorFrameRate) {
        dataSize = 8;
        *data = static_cast<uint8_t*>(std::calloc(1, dataSize));
        // The rate is kept as a fraction and sent as a double: 30000/1001 gives about 29.97. A
        // zero denominator gives 0.0 instead of a division by zero.
        const double rate = device->current.frameRateDenominator
            ? static_cast<double>(device->current.frameRateNumerator) / device->current.frameRateDenominator
            : 0.0;
        wrf64(*data, 0, rate);
    } else {
        dataSize = 0;
        *data = nullptr;
    }
    return 0;
}

int Assistant::GetControls(uint32_t client, uint64_t guid, uint32_t, uint64_t, uint8_t** controls, uint32_t& count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_clients.count(client) || !findDevice(guid)) {
        return kNotFound;
    }
    count = 0;
    *controls = nullptr;
    return 0;
}

int Assistant::SetControl(uint32_t client, uint64_t guid, uint32_t, uint32_t value, uint32_t& newValue)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_clients.count(client) || !findDevice(guid)) {
        return kNotFound;
    }
    newValue = value;
    return 0;
}

// The call names no client, so only the device is checked. The answer is an empty response.
int Assistant::ProcessRS422Command(uint64_t guid, const uint8_t*, uint32_t, uint32_t, uint32_t& responseUsed,
                                   uint8_t** response, uint32_t& responseSize)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!findDevice(guid)) {
        return kNotFound;
    }
    responseUsed = 0;
    responseSize = 0;
    *response = nullptr;
    return 0;
}

// Streams are counted, not flagged: the map creates a missing entry as 0, which becomes 1 here,
// and each further start must be matched by its own stop.
int Assistant::StartStream(uint32_t client, uint64_t guid, uint32_t, uint32_t, uint32_t)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_clients.find(client);
    if (it == m_clients.end() || !findDevice(guid)) {
        return kNotFound;
    }
    ++it->second->streams[guid];
    return 0;
}

int Assistant::StopStream(uint32_t client, uint64_t guid, uint32_t, uint32_t)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_clients.find(client);
    if (it == m_clients.end() || !findDevice(guid)) {
        return kNotFound;
    }
    auto stream = it->second->streams.find(guid);
    if (stream == it->second->streams.end() || stream->second <= 0) {
        return kNotFound; // nothing of this client's to stop
    }
    // After two starts the first stop leaves 1 and frames go on; the second reaches 0 and removes
    // the entry.
    if (--stream->second == 0) {
        it->second->streams.erase(stream);
    }
    return 0;
}

int Assistant::GetControlList(uint32_t client, uint64_t guid, uint8_t** list, uint32_t& size)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_clients.count(client) || !findDevice(guid)) {
        return kNotFound;
    }
    size = 0;
    *list = nullptr;
    return 0;
}

// Checks that both the client and the device exist and does nothing else; the deck calls below
// share this answer.
int Assistant::StartDeckThreads(uint32_t client, uint64_t guid, uint32_t, uint32_t)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_clients.count(client) && findDevice(guid) ? 0 : kNotFound;
}

int Assistant::StopDeckThreads(uint32_t client, uint64_t guid, uint32_t scope, uint32_t element)
{
    // Called without taking m_mutex here, since StartDeckThreads locks it and a std::mutex must
    // not be locked twice by one thread.
    return StartDeckThreads(client, guid, scope, element);
}

int Assistant::DeckPlay(uint32_t client, uint64_t guid, uint32_t scope, uint32_t element)
{
    return StartDeckThreads(client, guid, scope, element);
}

int Assistant::DeckStop(uint32_t client, uint64_t guid, uint32_t scope, uint32_t element)
{
    return StartDeckThreads(client, guid, scope, element);
}

int Assistant::DeckJog(uint32_t client, uint64_t guid, uint32_t scope, uint32_t element, int32_t)
{
    return StartDeckThreads(client, guid, scope, element);
}

int Assistant::DeckCueTo(uint32_t client, uint64_t guid, uint32_t scope, uint32_t element, double, uint8_t)
{
    return StartDeckThreads(client, guid, scope, element);
}

void Assistant::GetClients(std::vector<uint32_t>& clients)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    clients.clear();
    for (const auto& entry : m_clients) {
        clients.push_back(entry.first);
    }
}

// Looks without waiting. An unknown client counts as closed, so a caller clearing out dead
// connections needs no separate case for it.
bool Assistant::IsConnectionClosed(uint32_t client)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_clients.find(client);
    if (it == m_clients.end() || it->second->fd < 0) {
        return true;
    }
    // The far end closed: the socket reports a hang-up (unread data does not keep it open).
    pollfd pfd{it->second->fd, POLLRDHUP, 0};
    // A zero timeout keeps poll from blocking under the mutex. POLLHUP, POLLERR and POLLNVAL are
    // reported without being asked for, unlike POLLRDHUP.
    return poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) != 0;
}

bool Assistant::GetProcessId(uint32_t client, int32_t& pid)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_clients.find(client);
    if (it == m_clients.end()) {
        return false;
    }
    pid = it->second->pid;
    return true;
}

void Assistant::GetStreamDevices(uint32_t client, std::vector<std::string>& uniqueIds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    uniqueIds.clear();
    auto it = m_clients.find(client);
    if (it == m_clients.end()) {
        return;
    }
    // Lists a device once however many streams the client has open on it.
    for (const auto& stream : it->second->streams) {
        if (stream.second > 0) {
            if (Device* device = findDevice(stream.first)) {
                uniqueIds.push_back(device->uniqueId);
            }
        }
    }
}

// Tells one client which slot holds the new frame; the picture itself stays in the ring. Called
// under m_mutex, with device.ring already set. The byte offsets must match those that
// VcamClient::handleNotice reads.
void Assistant::sendFrameNotice(Client& client, Device& device, uint32_t slot, uint64_t sequence)
{
    uint8_t notice[kFrameNoticeSize] = {};
    writeHeader(notice, 0, kFrameNoticeSize, kMessageBase + kFrameNoticeIdOffset);
    wr64(notice, 24, device.guid);
    wr32(notice, 32, slot);
    // Looking up a missing entry creates it as 0, which differs from the number of any ring made,
    // so a new client gets the descriptor with its first notice.
    const bool sendRing = client.ringSent[device.guid] != device.ringGeneration;
    wr32(notice, 36, sendRing ? 1u : 0u);
    wr64(notice, 40, sequence);

    iovec iov{notice, sizeof(notice)};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    if (sendRing) {
        std::memset(control, 0, sizeof(control));
        msg.msg_control = control;
        msg.msg_controllen = sizeof(control);
        cmsghdr* cmsg = CMSG_FIRSTHDR(&msg);
        cmsg->cmsg_level = SOL_SOCKET;
        cmsg->cmsg_type = SCM_RIGHTS;
        cmsg->cmsg_len = CMSG_LEN(sizeof(int));
        // SCM_RIGHTS gives the receiver a descriptor of its own; the ring keeps readerFd for the
        // next client.
        std::memcpy(CMSG_DATA(cmsg), &device.ring->readerFd, sizeof(int));
    }
    // A slow client misses frames rather than holding up the picture.
    if (sendmsg(client.fd, &msg, MSG_DONTWAIT | MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof(notice)) && sendRing) {
        // Reached only when the whole notice went out. If the socket was full, the old number
        // stays and the next notice carries the descriptor again.
        client.ringSent[device.guid] = device.ringGeneration;
    }
}

// Gives up the old node before taking the new one, and clears an earlier failure so that the next
// frame tries again. An empty node falls back to the environment variable.
bool Assistant::SetLoopbackNode(uint64_t guid, const std::string& node)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Device* device = findDevice(guid);
    if (!device) {
        return false;
    }
    device->closeLoopback();
    if (!device->loopbackPath.empty()) {
        markOwnLoopbackNode(device->loopbackPath, false);
    }
    device->loopbackPath = node;
    device->loopbackFailed = false;
    if (!node.empty()) {
        markOwnLoopbackNode(node, true);
    }
    return true;
}

// Opens and configures the node on the first frame that needs it, then writes one whole frame per
// call. Failures end here and do not reach the caller, so clients get their frames without a
// working node. Expects m_mutex to be held.
void Assistant::writeLoopback(Device& device, const uint8_t* data, uint64_t size)
{
    // A client that switched the device to another mode: the node is set up again for it.
    if (device.loopbackFd >= 0 && std::memcmp(&device.loopbackMode, &device.current, sizeof(device.current)) != 0) {
        device.closeLoopback();
    }
    if (device.loopbackFailed) {
        return;
    }
    if (device.loopbackFd < 0) {
        const char* path = device.loopbackPath.empty() ? std::getenv("LUMISCOPE_V4L2LOOPBACK_DEVICE")
                                                       : device.loopbackPath.c_str();
        if (!path || !*path) {
            device.loopbackFailed = true;
            return;
        }
        const int fd = open(path, O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            device.loopbackFailed = true;
            return;
        }
        v4l2_format fmt{};
        fmt.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
        // Clearing the lowest bit rounds an odd width down: 1281 becomes 1280.
        fmt.fmt.pix.width = static_cast<uint32_t>(device.current.width) & ~1u; // even widths only
        fmt.fmt.pix.height = static_cast<uint32_t>(device.current.height);
        fmt.fmt.pix.field = V4L2_FIELD_NONE;
        switch (device.current.pixelFormat) {
        case kPixelFormatUYVY: fmt.fmt.pix.pixelformat = V4L2_PIX_FMT_UYVY; fmt.fmt.pix.bytesperline = fmt.fmt.pix.width * 2; break;
        // V4L2 names this format from the other end: ABGR32 lies in memory as B, G, R, A, the same
        // order as BGRA.
        case kPixelFormatBGRA: fmt.fmt.pix.pixelformat = V4L2_PIX_FMT_ABGR32; fmt.fmt.pix.bytesperline = fmt.fmt.pix.width * 4; break;
        default: fmt.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV; fmt.fmt.pix.bytesperline = fmt.fmt.pix.width * 2; break;
        }
        // For 1920x1080 in UYVY that is 3840 bytes a line and 4147200 bytes a frame; in BGRA it is
        // 7680 and 8294400.
        fmt.fmt.pix.sizeimage = fmt.fmt.pix.bytesperline * fmt.fmt.pix.height;
        int type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
        if (ioctl(fd, VIDIOC_S_FMT, &fmt) < 0) {
            close(fd);
            device.loopbackFailed = true;
            return;
        }
        ioctl(fd, VIDIOC_STREAMON, &type); // v4l2loopback accepts writes either way
        device.loopbackFd = fd;
        device.loopbackMode = device.current;
        // Read back after VIDIOC_S_FMT, which may have adjusted the structure to what the driver
        // accepts.
        device.loopbackFrameSize = fmt.fmt.pix.sizeimage;
    }
    if (size != device.loopbackFrameSize) {
        return; // a frame of the previous mode, still on its way
    }
    // EAGAIN only loses this frame and leaves the node open; other errors close it and stop
    // further tries.
    if (write(device.loopbackFd, data, size) < 0 && errno != EAGAIN) {
        device.closeLoopback();
        device.loopbackFailed = true;
    }
}

// Takes one frame from the publisher. It returns 0 when the frame was handled, even if nobody is
// streaming or a client's notice could not be sent.
int Assistant::PushDataToDeviceInputStream(uint64_t guid, const uint8_t* data, uint64_t size)
{
    if (!data || size == 0) {
        return kMigBadArguments;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    Device* device = findDevice(guid);
    if (!device) {
        return kNotFound;
    }
    // Comes before the search for readers, since programs reading the node are not clients here
    // and would otherwise get no picture.
    writeLoopback(*device, data, size);

    bool anyReader = false;
    for (const auto& c : m_clients) {
        auto it = c.second->streams.find(guid);
        anyReader = anyReader || (it != c.second->streams.end() && it->second > 0);
    }
    // Without a streaming client neither the ring nor the sequence is touched, which saves the
    // copy.
    if (!anyReader) {
        return 0;
    }
    // A ring is replaced only by a larger one. Smaller frames go into the existing slots, and the
    // size stored in each slot tells readers where the picture ends.
    if (!device->ring || device->ring->slotSize < size) {
        auto ring = std::make_unique<Ring>();
        ring->slotSize = size;
        ring->length = kRingHeaderSize + kSlotCount * (kSlotHeaderSize + size);
        // On failure the new Ring cleans up after itself, and the device keeps the ring it had.
        if (!makeSealedRing(ring->length, ring->fd, ring->readerFd, ring->base)) {
            return kKernFailure;
        }
        RingHeader header{kRingMagic, kSlotCount, size};
        std::memcpy(ring->base, &header, sizeof(header));
        // The new number is what makes sendFrameNotice hand the new descriptor to each client.
        ring->generation = ++device->ringGeneration;
        device->ring = std::move(ring);
    }
    // Counts on across a change of ring, so a mark from an old ring does not come up again in a
    // new one.
    const uint64_t sequence = ++device->sequence;
    // Frame 6 goes to slot 6 % 4 = 2 and is marked 11 while it is written and 12 when it is
    // complete.
    const uint32_t slot = static_cast<uint32_t>(sequence % kSlotCount);
    uint8_t* slotBase = device->ring->base + kRingHeaderSize + slot * (kSlotHeaderSize + device->ring->slotSize);
    auto* seq = reinterpret_cast<volatile uint64_t*>(slotBase);
    *seq = sequence * 2 - 1; // odd while writing
    // Keeps the odd mark ahead of the payload: a reader that sees new bytes must also be able to
    // see that the slot has changed.
    __atomic_thread_fence(__ATOMIC_RELEASE);
    wr64(slotBase, 8, size);
    std::memcpy(slotBase + kSlotHeaderSize, data, size);
    // The payload has to be in place before the even mark that declares it complete.
    __atomic_thread_fence(__ATOMIC_RELEASE);
    *seq = sequence * 2;

    // Sent after the final mark, because a reader drops the frame if the slot does not hold
    // exactly the value in the notice.
    for (auto& c : m_clients) {
        auto it = c.second->streams.find(guid);
        if (it != c.second->streams.end() && it->second > 0) {
            sendFrameNotice(*c.second, *device, slot, sequence * 2);
        }
    }
    return 0;
}

} // namespace CMIO::DPA::VEXAVideo::Server
