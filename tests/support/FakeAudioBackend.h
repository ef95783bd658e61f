// An in-process audio service for the audio layer (platform/coreaudio): devices the test
// adds, changes and removes, defaults, mute and switchable physical formats, and I/O streams
// that run on their own thread, pull capture blocks from a generator of the test's and hand
// rendered blocks to a collector of the test's. Install it with coreaudio::installAudioBackend
// before the layer is first used in the process.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "coreaudio/AudioBackend.h"

namespace lumi::test {

// Keeps a device list in memory and plays the service's part for the layer above. Setters edit
// that state under a lock, release it and then run the registered change callback on the caller's
// own thread, so a listener can enumerate again at once. Streams opened here each drive their
// client from a thread of their own, reading the current generator or collector afresh for each
// block. They hold a reference to the backend and a plain pointer to the client, so both must
// outlive a running stream.
class FakeAudioBackend : public coreaudio::AudioBackend {
public:
    // Fills one interleaved capture block (frames x channels) of a device.
    using Generator = std::function<void(const std::string& uid, float* interleaved, coreaudio::UInt32 frames,
                                         coreaudio::UInt32 channels)>;
    // Receives one rendered block of a device.
    using Collector = std::function<void(const std::string& uid, const float* interleaved, coreaudio::UInt32 frames,
                                         coreaudio::UInt32 channels)>;

    // Builds one direction of a device with a single available format, which is also the current
    // one. For example, side(48000, 2) offers two channels with a rate range of 48000 to 48000.
    // Marking it present matters, because openStream refuses a side that is not.
    static coreaudio::BackendStream side(double rate, coreaudio::UInt32 channels, bool mute = true)
    {
        coreaudio::BackendStream stream;
        stream.present = true;
        stream.format = coreaudio::makeLinearPcm(rate, channels, 16, false, false);
        coreaudio::AudioStreamRangedDescription ranged{};
        ranged.mFormat = stream.format;
        ranged.mSampleRateRange = {rate, rate};
        stream.available.push_back(ranged);
        stream.hasMute = mute;
        return stream;
    }

    void addDevice(const coreaudio::BackendDevice& device)
    {
        {
            // The inner scope ends the lock before signal(): the change callback may call
            // devices() or defaultDevice(), which take this same non-recursive mutex and would
            // deadlock.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_devices.push_back(device);
        }
        signal();
    }
    void removeDevice(const std::string& uid)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (auto it = m_devices.begin(); it != m_devices.end(); ++it) {
                if (it->uid == uid) {
                    m_devices.erase(it);
                    // The erase invalidates the iterator, so the loop must end here; only the
                    // first device with that uid goes. An unknown uid removes nothing but is still
                    // signalled.
                    break;
                }
            }
        }
        signal();
    }
    void setDefault(bool input, const std::string& uid)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            (input ? m_defaultInput : m_defaultOutput) = uid;
        }
        signal();
    }
    // The service cannot be reached (as after its server died) or can again.
    void setReachable(bool reachable)
    {
        // Read by devices() and defaultDevice() only. Streams that are already running carry on,
        // and openStream does not ask.
        m_reachable = reachable;
        signal();
    }
    void setGenerator(Generator generator)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A running stream copies this before its next block, so the change takes effect without a
        // restart. An empty function gives silence.
        m_generator = std::move(generator);
    }
    void setCollector(Collector collector)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_collector = std::move(collector);
    }
    // Real-time pacing of the stream threads (off: blocks as fast as they are taken).
    void setPaced(bool paced) { m_paced = paced; }

    // Enumerations wait while held (a slow service); heldEnumerations() counts those waiting.
    void holdEnumerations(bool hold)
    {
        {
            std::lock_guard<std::mutex> lock(m_holdMutex);
            m_hold = hold;
        }
        m_holdChanged.notify_all();
    }
    int heldEnumerations()
    {
        std::lock_guard<std::mutex> lock(m_holdMutex);
        return m_held;
    }

    bool devices(std::vector<coreaudio::BackendDevice>& out) override
    {
        {
            std::unique_lock<std::mutex> lock(m_holdMutex);
            // Counted under the same lock as the wait, so heldEnumerations() sees a call only once
            // it is really waiting. With no hold set, the count rises and falls within one lock
            // and is never visible outside.
            ++m_held;
            m_holdChanged.wait(lock, [this] { return !m_hold; });
            --m_held;
        }
        // Asked after the hold, so a test can hold an enumeration, make the service unreachable
        // and release it to see that call fail. `out` is then left as it was.
        if (!m_reachable) {
            return false;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        out = m_devices;
        return true;
    }
    bool defaultDevice(bool input, std::string& uid) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        uid = input ? m_defaultInput : m_defaultOutput;
        // An empty uid means that no default is set, which is reported as failure just like an
        // unreachable service.
        return m_reachable && !uid.empty();
    }
    bool setMute(const std::string& uid, bool input, bool mute) override
    {
        // Unlike a format change, a mute change is not signalled: a listener sees it only on its
        // next enumeration.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& d : m_devices) {
            if (d.uid == uid) {
                (input ? d.input : d.output).muted = mute;
                return true;
            }
        }
        return false;
    }
    bool setPhysicalFormat(const std::string& uid, bool input, const coreaudio::AudioStreamBasicDescription& format) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            bool found = false;
            for (auto& d : m_devices) {
                if (d.uid == uid) {
                    (input ? d.input : d.output).format = format;
                    found = true;
                }
            }
            if (!found) {
                return false;
            }
        }
        signal();
        return true;
    }
    std::unique_ptr<coreaudio::IoStream> openStream(const std::string& uid, bool input, double rate,
                                                    coreaudio::UInt32 channels, coreaudio::UInt32 frames,
                                                    coreaudio::IoClient* client) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& d : m_devices) {
            if (d.uid == uid && (input ? d.input : d.output).present) {
                // Counts streams ever opened; closing one does not lower it.
                ++m_opened;
                // The stream comes back idle: no client call is made until start().
                return std::make_unique<Stream>(*this, uid, input, rate, channels, frames, client);
            }
        }
        return nullptr;
    }
    void setChangeCallback(std::function<void()> callback) override
    {
        std::lock_guard<std::mutex> lock(m_callbackMutex);
        m_change = std::move(callback);
    }

    int openedStreams() const { return m_opened; }

private:
    class Stream : public coreaudio::IoStream {
    public:
        Stream(FakeAudioBackend& owner, std::string uid, bool input, double rate, coreaudio::UInt32 channels,
               coreaudio::UInt32 frames, coreaudio::IoClient* client)
            : m_owner(owner), m_uid(std::move(uid)), m_input(input), m_rate(rate), m_channels(channels),
              m_frames(frames), m_client(client)
        {
        }
        // Joining here keeps the thread from using freed members, and destroying a std::thread
        // that is still joinable would end the program.
        ~Stream() override { stop(); }
        bool start() override
        {
            if (m_thread.joinable()) {
                return true;
            }
            // Set before the thread exists; otherwise loop() could find it false and end at once.
            m_run = true;
            m_thread = std::thread([this] { loop(); });
            return true;
        }
        void stop() override
        {
            m_run = false;
            if (m_thread.joinable()) {
                // Once this returns, the client gets no more calls. The thread is then no longer
                // joinable, so start() can run the stream again. The wait can last for the block
                // in progress, including its pacing sleep.
                m_thread.join();
            }
        }

    private:
        void loop()
        {
            std::vector<float> block(size_t(m_frames) * m_channels);
            // Seconds per block: 480 frames at 48000 Hz make 0.01 s.
            const auto period = std::chrono::duration<double>(m_frames / m_rate);
            auto next = std::chrono::steady_clock::now();
            while (m_run) {
                if (m_input) {
                    Generator generator;
                    {
                        std::lock_guard<std::mutex> lock(m_owner.m_mutex);
                        // Copied under the lock but called outside it, so the test's function may
                        // call back into the backend and a slow one does not block the setters.
                        generator = m_owner.m_generator;
                    }
                    // The buffer is reused, so without this a missing or partly filling generator
                    // would repeat the previous block.
                    std::fill(block.begin(), block.end(), 0.0f);
                    if (generator) {
                        generator(m_uid, block.data(), m_frames, m_channels);
                    }
                    m_client->captured(block.data(), m_frames);
                } else {
                    m_client->render(block.data(), m_frames);
                    Collector collector;
                    {
                        std::lock_guard<std::mutex> lock(m_owner.m_mutex);
                        collector = m_owner.m_collector;
                    }
                    if (collector) {
                        collector(m_uid, block.data(), m_frames, m_channels);
                    }
                }
                if (m_owner.m_paced) {
                    // Deadlines advance from the previous deadline, not from now, so delays do not
                    // add up. With 10 ms blocks, a first one taking 25 ms passes the deadlines at
                    // 10 and 20 without sleeping, and the third block waits until 30.
                    next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
                    std::this_thread::sleep_until(next);
                } else {
                    std::this_thread::yield();
                }
            }
        }

        FakeAudioBackend& m_owner;
        std::string m_uid;
        bool m_input;
        double m_rate;
        coreaudio::UInt32 m_channels;
        coreaudio::UInt32 m_frames;
        coreaudio::IoClient* m_client;
        std::atomic<bool> m_run{false};
        std::thread m_thread;
    };

    void signal()
    {
        std::function<void()> change;
        {
            std::lock_guard<std::mutex> lock(m_callbackMutex);
            // Called from a copy with no lock held, so the callback may itself replace the
            // callback.
            change = m_change;
        }
        if (change) {
            change();
        }
    }

    std::mutex m_mutex;
    std::vector<coreaudio::BackendDevice> m_devices;
    std::string m_defaultInput;
    std::string m_defaultOutput;
    Generator m_generator;
    Collector m_collector;
    std::atomic<bool> m_reachable{true};
    std::atomic<bool> m_paced{true};
    std::atomic<int> m_opened{0};
    std::mutex m_callbackMutex;
    std::function<void()> m_change;
    // Kept apart from m_mutex so that devices can still be changed while an enumeration is held.
    std::mutex m_holdMutex;
    std::condition_variable m_holdChanged;
    bool m_hold = false;
    int m_held = 0;
};

} // namespace lumi::test
