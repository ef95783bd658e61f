/*
 * Creates virtual microphones on a PulseAudio server from fixed-size binary requests.
 * parseRequest() checks and unpacks a datagram, and handle() passes it on to create(), remove() or
 * clear(). A microphone is a pair of server modules, a null sink and a source that exposes the
 * sink's monitor, recorded in m_microphones by device id. The connection is opened by ready() when
 * a module is to be loaded. Server replies arrive on PulseAudio's loop thread, so the code that
 * waits for them holds the loop's lock and sleeps until signalled.
 */
#include "VirtualMicDriver.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace vmic {

namespace {

// A 4-byte command, a 4-byte device id and two text fields: 4 + 4 + 256 + 256 = 520.
constexpr size_t kRequestSize = 520;
constexpr size_t kField = 256;
constexpr int kTimeoutMs = 5000;

// Decodes each character to its code point so that badly encoded ones can be refused. For C3 A9
// the lead gives 3 and the next byte 0x29, so the value is 3 * 64 + 41 = 233, above the two-byte
// minimum of 0x80. C0 80 decodes to 0 and is refused.
bool validUtf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<uint8_t>(text[i]);
        size_t extra = 0;
        uint32_t value = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            value = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            value = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            value = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= text.size()) {
            return false;
        }
        for (size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            value = value << 6 | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point.
        static const uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (value < minimum[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

// A text the client cut at 255 bytes may end inside a character: that piece is dropped.
void dropCutCharacter(std::string& text)
{
    // A shorter text wasn't cut, so a broken ending there is left for validUtf8() to refuse.
    if (text.size() < 255) {
        return;
    }
    for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const auto c = static_cast<uint8_t>(text[text.size() - back]);
        if ((c & 0xC0) == 0x80) {
            continue; // a continuation byte: look further back for its lead
        }
        const size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
        // A lead byte that announces more bytes than are left marks a cut: a 255-byte text ending
        // in E2 82 has length 3 but back 2, and shrinks to 253. A whole character such as E2 82 AC
        // stays.
        if (length > back) {
            text.resize(text.size() - back);
        }
        return;
    }
}

// The text of a 256-byte field, which must end in a zero byte.
bool fieldText(const uint8_t* field, std::string& out)
{
    const void* end = std::memchr(field, 0, kField);
    if (!end) {
        return false;
    }
    out.assign(reinterpret_cast<const char*>(field), static_cast<const uint8_t*>(end) - field);
    return true;
}

} // namespace

// create() puts these texts between single quotes inside a double-quoted module argument, where a
// quote or backslash would break the quoting. Bytes from 0x80 up pass, as validUtf8() has already
// checked them.
bool acceptableText(const std::string& text)
{
    if (text.empty() || text.size() > 255 || !validUtf8(text)) {
        return false;
    }
    for (const char c : text) {
        const auto b = static_cast<uint8_t>(c);
        if (b < 0x20 || b == 0x7F || c == '\'' || c == '"' || c == '\\') {
            return false;
        }
    }
    return true;
}

// out is filled step by step, so its contents count only when the result is true; otherwise reason
// says what was wrong.
bool parseRequest(const uint8_t* data, size_t length, Request& out, std::string& reason)
{
    if (!data || length != kRequestSize) {
        reason = "a datagram of " + std::to_string(length) + " bytes, not " + std::to_string(kRequestSize);
        return false;
    }
    std::memcpy(&out.command, data, 4);
    std::memcpy(&out.deviceId, data + 4, 4);
    if (out.command < 1 || out.command > 3) {
        reason = "unknown command " + std::to_string(out.command);
        return false;
    }
    if (!fieldText(data + 8, out.name) || !fieldText(data + 8 + kField, out.uid)) {
        reason = "a text field without its terminating zero";
        return false;
    }
    dropCutCharacter(out.name);
    dropCutCharacter(out.uid);
    // Only command 1 uses the texts; the others go by device id or need no data, so empty fields
    // are fine there.
    if (out.command == 1 && (!acceptableText(out.name) || !acceptableText(out.uid))) {
        reason = "a name or uid that is empty, not UTF-8, or holds control characters, quotes or backslashes";
        return false;
    }
    return true;
}

VirtualMicDriver::VirtualMicDriver(std::string driverField, std::string bundleId)
    : m_driverField(std::move(driverField)), m_bundleId(std::move(bundleId))
{
    // Only the loop thread starts here, not the connection. If it can't start, m_loop stays null
    // and loadModule() fails, and with it create().
    m_loop = pa_threaded_mainloop_new();
    if (m_loop && pa_threaded_mainloop_start(m_loop) < 0) {
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
    }
}

// clear() comes first because it needs the running loop for the server's answers and takes the
// lock itself. The lock is released before the stop, which waits for the loop thread to end and
// would hang if this thread still held it.
VirtualMicDriver::~VirtualMicDriver()
{
    clear();
    if (m_loop) {
        pa_threaded_mainloop_lock(m_loop);
        if (m_context) {
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
        pa_threaded_mainloop_unlock(m_loop);
        pa_threaded_mainloop_stop(m_loop);
        pa_threaded_mainloop_free(m_loop);
    }
}

int32_t VirtualMicDriver::handle(const Request& request)
{
    switch (request.command) {
    case 1:
        return create(request) ? 0 : 1;
    case 2:
        remove(request.deviceId);
        return 0;
    case 3:
        clear();
        return 0;
    default:
        return 1;
    }
}

bool VirtualMicDriver::create(const Request& request)
{
    const auto existing = m_microphones.find(request.deviceId);
    if (existing != m_microphones.end()) {
        // Repeating a request changes nothing; a new name or uid for the same device replaces its
        // microphone.
        if (existing->second.name == request.name && existing->second.uid == request.uid) {
            return true; // already there
        }
        remove(request.deviceId);
    }
    const std::string sink = "lumiscope_vmic_" + std::to_string(m_nextNumber++);
    const std::string properties = "device.description='" + request.name + "' lumiscope.device.uid='" + m_driverField
                                   + ":" + request.uid + "' lumiscope.model.uid='" + m_bundleId
                                   + "' lumiscope.transport=virt device.icon_name=audio-input-microphone";
    const uint32_t sinkModule = loadModule(
        "module-null-sink", "sink_name=" + sink + " format=float32le rate=48000 channels=2 sink_properties=\"" + properties + "\"");
    if (sinkModule == PA_INVALID_INDEX) {
        return false;
    }
    // The sink must exist first, since its monitor is this source's master: sound played into
    // lumiscope_vmic_5 is recorded from lumiscope_vmic_5_mic.
    const uint32_t sourceModule = loadModule("module-remap-source", "source_name=" + sink + "_mic master=" + sink
                                                                        + ".monitor source_properties=\"" + properties
                                                                        + "\"");
    if (sourceModule == PA_INVALID_INDEX) {
        // Without this the sink would stay on the server with no record to unload it by.
        unloadModule(sinkModule);
        return false;
    }
    m_microphones[request.deviceId] = {request.name, request.uid, sinkModule, sourceModule};
    std::fprintf(stderr, "lumiscope-vmic: created \"%s\" (%s) for device %d\n", request.name.c_str(), sink.c_str(),
                 request.deviceId);
    return true;
}

void VirtualMicDriver::remove(int32_t deviceId)
{
    const auto found = m_microphones.find(deviceId);
    if (found == m_microphones.end()) {
        return;
    }
    // The source goes before the sink whose monitor it reads. found must stay valid until erase(),
    // so nothing called here may change m_microphones.
    unloadModule(found->second.sourceModule);
    unloadModule(found->second.sinkModule);
    std::fprintf(stderr, "lumiscope-vmic: removed the virtual microphone of device %d\n", deviceId);
    m_microphones.erase(found);
}

void VirtualMicDriver::clear()
{
    // remove() erases the entry, so each round starts from begin() again instead of keeping an
    // iterator.
    while (!m_microphones.empty()) {
        remove(m_microphones.begin()->first);
    }
}

// Returns at once on a live connection, otherwise builds a new context and waits for it. A context
// that failed to connect is kept, so that loadModule() can read its error, and is dropped on the
// next call.
bool VirtualMicDriver::ready()
{
    // (loop locked)
    if (m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY) {
        return true;
    }
    if (m_context) {
        // The server went away: the modules went with it.
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
        m_microphones.clear();
    }
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "lumiscope-vmic");
    if (!m_context) {
        return false;
    }
    pa_context_set_state_callback(
        m_context, [](pa_context*, void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); },
        m_loop);
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(m_context);
        if (state == PA_CONTEXT_READY) {
            return true;
        }
        if (!PA_CONTEXT_IS_GOOD(state) || std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "lumiscope-vmic: no PulseAudio server: %s\n", pa_strerror(pa_context_errno(m_context)));
            return false;
        }
        // The wait gives up the lock while asleep, which lets the loop thread deliver the state
        // change; the state is read again after each wake-up.
        pa_threaded_mainloop_wait(m_loop);
    }
}

// done is a reference because the callback sets it during the wait; a copy would stay false. A
// lost connection also signals, through the state callback, and ends the loop with done still
// false.
void VirtualMicDriver::finish(pa_operation* op, const bool& done)
{
    while (op && !done && PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context))) {
        pa_threaded_mainloop_wait(m_loop);
    }
    if (op) {
        pa_operation_unref(op);
    }
}

uint32_t VirtualMicDriver::loadModule(const std::string& module, const std::string& arguments)
{
    if (!m_loop) {
        return PA_INVALID_INDEX;
    }
    // Lives on the stack while finish() waits for the callback. index stays PA_INVALID_INDEX
    // unless the server answers with a module number.
    struct Result {
        pa_threaded_mainloop* loop;
        uint32_t index = PA_INVALID_INDEX;
        bool done = false;
    } result{m_loop};
    pa_threaded_mainloop_lock(m_loop);
    if (ready()) {
        pa_operation* op = pa_context_load_module(
            m_context, module.c_str(), arguments.c_str(),
            [](pa_context*, uint32_t index, void* data) {
                auto* r = static_cast<Result*>(data);
                r->index = index;
                r->done = true;
                pa_threaded_mainloop_signal(r->loop, 0);
            },
            &result);
        finish(op, result.done);
    }
    if (result.index == PA_INVALID_INDEX) {
        std::fprintf(stderr, "lumiscope-vmic: %s could not be loaded: %s\n", module.c_str(),
                     m_context ? pa_strerror(pa_context_errno(m_context)) : "no server");
    }
    pa_threaded_mainloop_unlock(m_loop);
    return result.index;
}

// Doesn't call ready(), because reconnecting clears m_microphones while remove() still holds an
// iterator into it. Without a ready connection the call is skipped and the caller simply forgets
// the module.
void VirtualMicDriver::unloadModule(uint32_t index)
{
    if (!m_loop) {
        return;
    }
    struct Result {
        pa_threaded_mainloop* loop;
        bool done = false;
    } result{m_loop};
    pa_threaded_mainloop_lock(m_loop);
    if (m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY) {
        pa_operation* op = pa_context_unload_module(
            m_context, index,
            [](pa_context*, int, void* data) {
                auto* r = static_cast<Result*>(data);
                r->done = true;
                pa_threaded_mainloop_signal(r->loop, 0);
            },
            &result);
        finish(op, result.done);
    }
    pa_threaded_mainloop_unlock(m_loop);
}

} // namespace vmic
