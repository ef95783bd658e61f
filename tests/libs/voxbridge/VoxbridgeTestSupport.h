// Shared pieces of the libvoxbridge tests: waiting with the Qt event loop running (the main
// queue of the device notifications), the fake audio service of the whole program, what a
// device observer reported, and a capture unit's two channels rendered apart.
#pragma once

#include <QCoreApplication>
#include <QThread>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "DeviceObserver.h"
#include "EventWait.h"
#include "FakeAudioBackend.h"
#include "coreaudio/CoreAudio.h"

namespace lumi::test {

// Runs the main queue until `done` or `timeoutMs`; true when done.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    return waitEvents(done, timeoutMs, {20, 5});
}

// Runs the main queue for `ms` (to see that nothing more arrives).
inline void settle(int ms)
{
    serveEvents(ms, {20, 5});
}

// What a device observer reported, in order, each with whether it came on the main thread.
// `record` is the observer's callback, with the recorder as its context.
class ObserverReports {
public:
    struct Report {
        voxbridge::DEVICE_OBSERVER_TYPE type;
        std::string uniqueId;
        std::string modelId;
        std::string name;
        bool onMainThread;
    };

    static void record(voxbridge::DEVICE_OBSERVER_TYPE type, std::string uniqueId, std::string modelId,
                       std::string name, void* context)
    {
        auto* self = static_cast<ObserverReports*>(context);
        const bool onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        std::lock_guard<std::mutex> lock(self->m_mutex);
        self->m_reports.push_back({type, std::move(uniqueId), std::move(modelId), std::move(name), onMainThread});
    }
    size_t count() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reports.size();
    }
    // The report of that index, which must have come.
    Report at(size_t index) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reports.at(index);
    }
    std::vector<Report> all() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reports;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Report> m_reports;
};

// Renders `frames` of the unit's two channels, not interleaved, into `left` and `right` (from
// inside its capture callback); false when the unit refused.
inline bool renderStereo(coreaudio::AudioUnit unit, coreaudio::AudioUnitRenderActionFlags* flags,
                         const coreaudio::AudioTimeStamp* stamp, coreaudio::UInt32 bus, coreaudio::UInt32 frames,
                         std::vector<float>& left, std::vector<float>& right)
{
    left.assign(frames, 0.0f);
    right.assign(frames, 0.0f);
    std::vector<uint8_t> storage(8 + 16 * 2);
    auto* list = reinterpret_cast<coreaudio::AudioBufferList*>(storage.data());
    list->mNumberBuffers = 2;
    list->mBuffers[0] = {1, frames * 4, left.data()};
    list->mBuffers[1] = {1, frames * 4, right.data()};
    return coreaudio::AudioUnitRender(unit, flags, stamp, bus, frames, list) == coreaudio::noErr;
}

} // namespace lumi::test
