// System volumes through PulseAudio (PipeWire answers the same protocol): the default sink
// and source, their volume (average of the channels, 1.0 = 100 %) and mute. Each call opens
// a short connection; without a server every call fails quickly. Device ids are the
// server's sink or source index + 1 (0 stands for "no device").
#include "SystemServices.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace lensctl {
namespace {

// Holds one connection and drives it on the calling thread, so the library's callbacks run only
// inside the constructor or wait() and may write to the caller's locals. Check ready() before
// using context().
class PulseCall {
public:
    PulseCall()
    {
        loop_ = pa_mainloop_new();
        if (!loop_)
            return;
        pa_proplist* props = pa_proplist_new();
        pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "liblensctl");
        context_ = pa_context_new_with_proplist(pa_mainloop_get_api(loop_), "liblensctl", props);
        pa_proplist_free(props);
        // NOAUTOSPAWN makes the connection fail when no server runs, instead of starting one.
        if (!context_ || pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return;
        // The wait also ends on a failed or terminated context, so a refused connection need not
        // use up the time limit; the second check then tells ready from failed.
        ready_ = iterateUntil([this] {
            const pa_context_state_t s = pa_context_get_state(context_);
            return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
        }) && pa_context_get_state(context_) == PA_CONTEXT_READY;
    }
    // The context works through the loop's API, so it must go before the loop. The null checks
    // cover a constructor that returned early.
    ~PulseCall()
    {
        if (context_) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        if (loop_)
            pa_mainloop_free(loop_);
    }
    bool ready() const { return ready_; }
    pa_context* context() const { return context_; }

    // Runs the main loop until the operation completes; true when it did in time.
    bool wait(pa_operation* op)
    {
        // libpulse hands back a null operation when it could not start the request.
        if (!op)
            return false;
        // A cancelled operation also counts as no longer running, so true does not prove success;
        // callers check the value their callback stored as well.
        const bool done = iterateUntil([op] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; });
        pa_operation_unref(op);
        return done;
    }

private:
    template <class Done>
    bool iterateUntil(Done done)
    {
        // The limit holds for each wait, not for the whole call: setVolume waits for the
        // connection, the query and the change, so it can take about 4.5 s.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            // Iterates without blocking, since a blocking call could outlast the deadline.
            if (pa_mainloop_iterate(loop_, 0, nullptr) < 0)
                return false;
            // The pause keeps the polling from spinning a core; it is skipped once the condition
            // holds.
            if (!done())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    bool ready_ = false;
};

// Needs its own found flag because index 0 is a valid device.
struct DeviceState {
    bool found = false;
    uint32_t index = 0;
    pa_cvolume volume{};
    int mute = 0;
};

// Info callback of a sink or source query: keeps the device's index, volume and mute.
template <typename Info>
void keepState(pa_context*, const Info* info, int eol, void* data)
{
    auto* s = static_cast<DeviceState*>(data);
    // The server's answer ends with an extra call that has eol set and no info; skipping it keeps
    // the values already stored.
    if (eol == 0 && info) {
        s->found = true;
        s->index = info->index;
        s->volume = info->volume;
        s->mute = info->mute;
    }
}

class PulseVolumeService : public VolumeService {
public:
    // Takes two queries: the server information gives only the default device's name, and a lookup
    // by that name gives its index.
    uint32_t defaultDevice(Scope scope) override
    {
        PulseCall call;
        if (!call.ready())
            return 0;
        std::string name;
        auto onServer = [](pa_context*, const pa_server_info* info, void* data) {
            auto* out = static_cast<std::pair<std::string, std::string>*>(data);
            // The strings belong to the library and last only for the callback, so they are
            // copied; a null name becomes empty, as std::string cannot be assigned from null.
            if (info) {
                out->first = info->default_sink_name ? info->default_sink_name : "";
                out->second = info->default_source_name ? info->default_source_name : "";
            }
        };
        std::pair<std::string, std::string> names;
        if (!call.wait(pa_context_get_server_info(call.context(), onServer, &names)))
            return 0;
        name = scope == Output ? names.first : names.second;
        if (name.empty())
            return 0;
        DeviceState state = query(call, scope, name.c_str(), PA_INVALID_INDEX);
        // Index 0 becomes id 1, which keeps 0 free for "none"; the other methods subtract the 1
        // again.
        return state.found ? state.index + 1 : 0;
    }

    // A device that exists counts as having a settable volume and mute, so these four only look it
    // up, each over a new connection.
    bool hasVolume(uint32_t device, Scope scope) override { return exists(device, scope); }
    bool volumeSettable(uint32_t device, Scope scope) override { return exists(device, scope); }
    bool hasMute(uint32_t device, Scope scope) override { return exists(device, scope); }
    bool muteSettable(uint32_t device, Scope scope) override { return exists(device, scope); }

    // Leaves *volume untouched on failure. With PA_VOLUME_NORM at 65536, channels at 65536 and
    // 32768 average 49152, which gives 0.75.
    bool getVolume(uint32_t device, Scope scope, float* volume) override
    {
        PulseCall call;
        DeviceState state = stateOf(call, device, scope);
        if (!state.found)
            return false;
        *volume = float(pa_cvolume_avg(&state.volume)) / float(PA_VOLUME_NORM);
        return true;
    }

    bool setVolume(uint32_t device, Scope scope, float volume) override
    {
        PulseCall call;
        DeviceState state = stateOf(call, device, scope);
        if (!state.found)
            return false;
        // Starts from the current volume to keep the device's channel count; every channel then
        // gets the same value, so a left-right balance is lost.
        pa_cvolume target = state.volume;
        // Adding 0.5 rounds to the nearest step: 0.3 gives 19660.8, stored as 19661 where plain
        // truncation would give 19660.
        pa_cvolume_set(&target, target.channels, pa_volume_t(volume * float(PA_VOLUME_NORM) + 0.5f));
        // Stays 0 unless the server confirms, so a refused change returns false.
        int ok = 0;
        auto done = [](pa_context*, int success, void* data) { *static_cast<int*>(data) = success; };
        pa_operation* op = scope == Output
                               ? pa_context_set_sink_volume_by_index(call.context(), device - 1, &target, done, &ok)
                               : pa_context_set_source_volume_by_index(call.context(), device - 1, &target, done, &ok);
        return call.wait(op) && ok;
    }

    bool setMute(uint32_t device, Scope scope, bool mute) override
    {
        PulseCall call;
        // Id 0 must stop here, because device - 1 would wrap round to the largest uint32_t. No
        // state is read first, as muting needs no channel count.
        if (!call.ready() || device == 0)
            return false;
        int ok = 0;
        auto done = [](pa_context*, int success, void* data) { *static_cast<int*>(data) = success; };
        pa_operation* op = scope == Output
                               ? pa_context_set_sink_mute_by_index(call.context(), device - 1, mute, done, &ok)
                               : pa_context_set_source_mute_by_index(call.context(), device - 1, mute, done, &ok);
        return call.wait(op) && ok;
    }

private:
    bool exists(uint32_t device, Scope scope)
    {
        PulseCall call;
        return stateOf(call, device, scope).found;
    }

    // The state of device (numbered from 1: its index + 1); not found for 0 or without a server.
    static DeviceState stateOf(PulseCall& call, uint32_t device, Scope scope)
    {
        if (!call.ready() || device == 0)
            return DeviceState();
        return query(call, scope, nullptr, device - 1);
    }

    // Looks up by name when one is given and ignores index then; otherwise looks up by index.
    static DeviceState query(PulseCall& call, Scope scope, const char* name, uint32_t index)
    {
        DeviceState state;
        pa_sink_info_cb_t onSink = keepState<pa_sink_info>;
        pa_source_info_cb_t onSource = keepState<pa_source_info>;
        pa_operation* op;
        if (scope == Output)
            op = name ? pa_context_get_sink_info_by_name(call.context(), name, onSink, &state)
                      : pa_context_get_sink_info_by_index(call.context(), index, onSink, &state);
        else
            op = name ? pa_context_get_source_info_by_name(call.context(), name, onSource, &state)
                      : pa_context_get_source_info_by_index(call.context(), index, onSource, &state);
        // Drops a result whose query did not complete in time.
        if (!call.wait(op))
            state.found = false;
        return state;
    }
};

}  // namespace

std::unique_ptr<VolumeService> createPulseVolumeService()
{
    return std::make_unique<PulseVolumeService>();
}

}  // namespace lensctl
