// The audio layer's shared state: the backend, the object ids it hands out, the latest device
// snapshot, property listeners, capture-device observers and the notification thread that
// turns backend changes into listener calls.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "coreaudio/AudioBackend.h"
#include "coreaudio/CaptureDevices.h"
#include "coreaudio/CoreAudio.h"

class QObject;

namespace coreaudio {

struct LayerDevice {
    AudioObjectID id = 0;
    AudioStreamID inputStream = 0;  // 0 when the device has no input side
    AudioStreamID outputStream = 0; // 0 when the device has no output side
    BackendDevice info;
};

class Layer {
public:
    static Layer& instance();

    void install(std::shared_ptr<AudioBackend> backend);
    std::shared_ptr<AudioBackend> backend();

    // The devices now (enumerated afresh when `fresh` or when a change was signalled).
    std::vector<LayerDevice> devices(bool fresh);
    bool deviceById(AudioObjectID id, LayerDevice& out);
    // The device and side of a stream object.
    bool deviceByStream(AudioStreamID id, LayerDevice& out, bool& input);
    AudioObjectID defaultDevice(bool input);

    // Something may have changed (backend signal, broken stream).
    void changed();

    OSStatus addListener(AudioObjectID object, AudioObjectPropertySelector selector,
                         AudioObjectPropertyListenerProc proc, void* data);
    OSStatus removeListener(AudioObjectID object, AudioObjectPropertySelector selector,
                            AudioObjectPropertyListenerProc proc, void* data);

    CaptureDeviceObserverToken addCaptureObserver(CaptureDeviceNotification which,
                                                  std::function<void(const CaptureDevice&)> block);
    void removeCaptureObserver(CaptureDeviceObserverToken token);

private:
    Layer() = default;
    ~Layer();
    struct Listener {
        AudioObjectID object;
        AudioObjectPropertySelector selector;
        AudioObjectPropertyListenerProc proc;
        void* data;
    };
    // A capture-device observer hears only of changes after it registered: it keeps the
    // capture devices it knows of (as of enumeration `knownSequence`, the one made when it
    // registered, then each one dispatched to it) and is told what differs from them.
    struct Observer {
        CaptureDeviceNotification which;
        std::function<void(const CaptureDevice&)> block;
        std::map<std::string, CaptureDevice> known; // by device uid
        uint64_t knownSequence = 0;
    };
    struct Defaults {
        AudioObjectID input = 0;
        AudioObjectID output = 0;
    };

    // One enumeration; `sequence`, when given, receives its number (enumerations are numbered
    // in the order they finish, under the refresh mutex).
    std::vector<LayerDevice> refreshLocked(std::shared_ptr<AudioBackend> backend, uint64_t* sequence = nullptr);
    AudioObjectID idFor(const std::string& key);
    void ensureNotifierLocked();
    void notifierLoop();
    void dispatch(const std::vector<LayerDevice>& before, const Defaults& defaultsBefore,
                  const std::vector<LayerDevice>& after, const Defaults& defaultsAfter, uint64_t afterSequence);
    // The main queue: work run on the Qt application's thread, in order.
    void ensureMainQueue();
    void postToMainQueue(std::function<void()> work);
    void drainMainQueue();
    Defaults readDefaults(const std::shared_ptr<AudioBackend>& backend, const std::vector<LayerDevice>& devices);

    std::mutex m_refreshMutex; // one enumeration at a time
    uint64_t m_enumerations = 0; // under m_refreshMutex
    std::mutex m_mutex;        // everything below
    std::shared_ptr<AudioBackend> m_backend;
    std::map<std::string, AudioObjectID> m_ids;
    AudioObjectID m_nextId = 0x40;
    std::vector<LayerDevice> m_snapshot;
    bool m_dirty = true;
    std::vector<Listener> m_listeners;
    std::map<CaptureDeviceObserverToken, Observer> m_observers;
    CaptureDeviceObserverToken m_nextToken = 1;

    std::thread m_notifier;
    std::thread::id m_notifierId;
    std::condition_variable m_wake;
    bool m_pending = false;
    bool m_quit = false;
    std::mutex m_dispatchMutex; // held while listeners run

    std::mutex m_mainMutex;
    QObject* m_mainWake = nullptr; // lives on the main thread; never destroyed
    int m_mainFd = -1;
    std::vector<std::function<void()>> m_mainWork;
};

} // namespace coreaudio
