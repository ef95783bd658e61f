/*
 * Defines the FTL client's C functions in memory, so code linked against them runs with no
 * network. Calls made through the C interface record what they were given and take their answers
 * from state that the test sets through the functions in lumi::test::ftl. One mutex guards that
 * state, because the element reads statuses on its own thread while the test scripts and inspects.
 * The state is global and outlives a test, so reset() has to come before each one.
 */
#include "RecordingFtl.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace lumi::test::ftl {
namespace {
std::mutex g_lock;
std::condition_variable g_changed;
std::vector<Sent> g_sent;
std::vector<ftl_status_t> g_connect{FTL_SUCCESS};
std::deque<ftl_status_msg_t> g_statuses;
int g_connects = 0;
int g_creates = 0;
bool g_failCreate = false;
std::string g_host;
std::string g_key;
} // namespace

void reset()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_sent.clear();
    g_connect = {FTL_SUCCESS};
    g_statuses.clear();
    g_connects = 0;
    g_creates = 0;
    g_failCreate = false;
}

std::vector<Sent> sent()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_sent;
}

void clearSent()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_sent.clear();
}

void scriptConnect(const std::vector<ftl_status_t>& results)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_connect = results;
}

void pushStatus(const ftl_status_msg_t& msg)
{
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_statuses.push_back(msg);
    }
    g_changed.notify_all();
}

int connectCount()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_connects;
}

int createCount()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_creates;
}

std::string lastHost()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_host;
}

std::string lastKey()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_key;
}

void failCreate(bool fail)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_failCreate = fail;
}

} // namespace lumi::test::ftl

using namespace lumi::test::ftl;

extern "C" {

ftl_status_t ftl_init(void)
{
    return FTL_SUCCESS;
}

ftl_status_t ftl_ingest_create(ftl_handle_t* handle, ftl_ingest_params_t* params)
{
    std::lock_guard<std::mutex> guard(g_lock);
    ++g_creates;
    // Recorded before the result is chosen, so a creation scripted to fail still counts and still
    // shows its host and key. A null pointer is kept as an empty string.
    g_host = params->ingest_hostname ? params->ingest_hostname : "";
    g_key = params->stream_key ? params->stream_key : "";
    handle->priv = reinterpret_cast<void*>(1);
    return g_failCreate ? FTL_BAD_REQUEST : FTL_SUCCESS;
}

ftl_status_t ftl_ingest_connect(ftl_handle_t*)
{
    std::lock_guard<std::mutex> guard(g_lock);
    // The position is the number of connects since reset(), held at the last entry: with {A, B},
    // three connects give A, B, B. The script must hold at least one result.
    const size_t index = static_cast<size_t>(g_connects) < g_connect.size() ? g_connects : g_connect.size() - 1;
    ++g_connects;
    return g_connect[index];
}

ftl_status_t ftl_ingest_get_status(ftl_handle_t*, ftl_status_msg_t* msg, int ms)
{
    std::unique_lock<std::mutex> guard(g_lock);
    // The predicate lets a message queued before the call return at once and ignores spurious
    // wakeups. The wait releases the lock, so pushStatus() can get in.
    if (!g_changed.wait_for(guard, std::chrono::milliseconds(ms), [] { return !g_statuses.empty(); })) {
        return FTL_STATUS_TIMEOUT;
    }
    *msg = g_statuses.front();
    g_statuses.pop_front();
    return FTL_SUCCESS;
}

int ftl_ingest_send_media_dts(ftl_handle_t*, ftl_media_type_t type, int64_t dts, uint8_t* data, int32_t len, int eof)
{
    std::lock_guard<std::mutex> guard(g_lock);
    // The bytes are copied, so the record stays valid after the caller releases its buffer.
    g_sent.push_back({type, dts, std::vector<uint8_t>(data, data + len), eof != 0});
    return len;
}

ftl_status_t ftl_ingest_disconnect(ftl_handle_t*)
{
    return FTL_SUCCESS;
}

ftl_status_t ftl_ingest_destroy(ftl_handle_t* handle)
{
    handle->priv = nullptr;
    return FTL_SUCCESS;
}
}
