/*
 * Pairs a microphone with a virtual device made by the driver: activation finds or creates the
 * virtual output, starts an engine between the two and makes it the owner's active engine. Engines
 * live in m_engines under m_engineMutex; the owner merely points at one, and that pointer changes
 * under handleMutex, taken second where both are held. Observer events end the engine of a removed
 * microphone or of a reported virtual device. For real microphones they also rebuild the cached
 * input list and then call the client.
 */
#include "DeviceManagementInterface.h"

#include <thread>

#include "Helper.h"
#include "ResultCodes.h"

namespace voxbridge {

namespace {

const char* const kVirtualSuffix = " Sonara";
const char* const kUidMark = "LUMISCOPE";

// Wide copy of at most kVoxTextCapacity - 1 characters and the terminator.
void copyWide(const wchar_t* from, wchar_t* to)
{
    if (!to) {
        return;
    }
    size_t i = 0;
    // A null source gives an empty string, since the terminator is written in every case.
    for (; from && from[i] != L'\0' && i + 1 < size_t(kVoxTextCapacity); ++i) {
        to[i] = from[i];
    }
    to[i] = L'\0';
}

// The caller's buffer must have room for kVoxTextCapacity wide characters, the limit passed on
// here; a null buffer means the text is not wanted.
void writeText(const std::string& text, wchar_t* to)
{
    if (to) {
        Helper::stringToWideChar(text, to, size_t(kVoxTextCapacity));
    }
}

} // namespace

DeviceManagementInterface::DeviceManagementInterface(AudioDeviceSdk* owner) : m_owner(owner)
{
    // The callback is static, so the object travels as the context pointer and is cast back there.
    m_observer.addObserver(&DeviceManagementInterface::deviceMonitorCallback, this);
}

DeviceManagementInterface::~DeviceManagementInterface()
{
    // No device event reaches a half-destroyed object.
    m_observer.addObserver(nullptr, nullptr);
    std::lock_guard<std::mutex> lock(m_engineMutex);
    while (!m_engines.empty()) {
        std::unique_ptr<AudioDeviceEngine> engine = std::move(m_engines.front());
        m_engines.erase(m_engines.begin());
        // Read before the engine is destroyed, because the driver removal below still needs it.
        // That step also looks the microphone up in m_deviceList, which is why the list is reset
        // only after the loop.
        const std::string id = engine->getInputDeviceId();
        engine->stop();
        engine.reset();
        m_driver.remove(static_cast<int>(deviceInList(id).getId()));
    }
    m_deviceList.reset();
}

AudioDevice DeviceManagementInterface::deviceInList(const std::string& id) const
{
    return m_deviceList ? m_deviceList->getDevice(id) : AudioDevice();
}

// Replaces the list as a whole, so an index obtained earlier may name another device afterwards.
void DeviceManagementInterface::rebuildList()
{
    m_deviceList.reset();
    m_deviceList = std::make_unique<AudioDeviceList>(AudioDevice::DEVICE_TYPE_INPUT);
}

size_t DeviceManagementInterface::engineCount()
{
    std::lock_guard<std::mutex> lock(m_engineMutex);
    return m_engines.size();
}

int DeviceManagementInterface::getSupportAudioDeviceCount(NORV_AUDIO_DEVICE_TYPE type, int& count)
{
    if (type != NORV_AUDIO_DEVICE_TYPE_INPUT) {
        return kUnsupported;
    }
    // Enumerates afresh on each call; getDeviceInfo then reads this list without rebuilding it, so
    // its indexes belong to the latest count.
    rebuildList();
    count = static_cast<int>(m_deviceList->getDeviceCount());
    return kDone;
}

int DeviceManagementInterface::getDeviceInfo(NORV_AUDIO_DEVICE_TYPE type, int index, wchar_t* deviceId,
                                             wchar_t* deviceName, wchar_t* pnpId)
{
    if (type != NORV_AUDIO_DEVICE_TYPE_INPUT) {
        return kUnsupported;
    }
    if (!m_deviceList) {
        return kNoDevice;
    }
    // Lookup by id: a negative index turns deviceId into an input. Without a deviceId, a negative
    // index falls through to the range check and is refused.
    if (index < 0 && deviceId) {
        const AudioDevice device = deviceInList(Helper::wideCharToString(deviceId));
        // An unknown id yields the empty record, whose type is not the input type.
        if (device.getType() != AudioDevice::DEVICE_TYPE_INPUT) {
            return kNoDevice;
        }
        writeText(device.getDeviceName() + kVirtualSuffix, deviceName);
        copyWide(deviceId, pnpId);
        return kDone;
    }
    // A negative index compares as a huge unsigned one.
    const uint64_t at = static_cast<uint64_t>(static_cast<int64_t>(index));
    if (at >= m_deviceList->getDeviceCount()) {
        return kOutOfRange;
    }
    const std::string id = m_deviceList->getDeviceId(at);
    writeText(id, deviceId);
    writeText(m_deviceList->getDeviceName(at) + kVirtualSuffix, deviceName);
    writeText(id, pnpId);
    return kDone;
}

bool DeviceManagementInterface::findOutputDevice(const std::string& inputId, AudioDevice& device, std::string& outputId)
{
    // Enumerated anew on each call, because setActiveDevice polls here for a device that has only
    // just been created.
    const AudioDeviceList outputs(AudioDevice::DEVICE_TYPE_OUTPUT);
    for (size_t i = 0; i < outputs.getDeviceCount(); ++i) {
        const std::string text = outputs.getDeviceId(i);
        // An output id joins device uid and model uid, so one search covers both. An empty inputId
        // would match any virtual microphone; setActiveDevice turns empty ids away beforehand.
        if (text.find(LUMI_VMIC_BUNDLE_ID) != std::string::npos && text.find(kUidMark) != std::string::npos
            && text.find(inputId) != std::string::npos) {
            outputId = text;
            device = outputs.getDevice(text);
            return true;
        }
    }
    return false;
}

int DeviceManagementInterface::setActiveDevice(wchar_t* deviceId, bool active)
{
    const std::string id = Helper::wideCharToString(deviceId);
    if (!active) {
        if (!m_deviceList) {
            return kNoDevice; // nothing was ever listed, so nothing can be deactivated
        }
        const AudioDevice device = deviceInList(id);
        if (device.getType() == AudioDevice::DEVICE_TYPE_NONE) {
            return kNoDevice;
        }
        // Only the driver is told here; this branch leaves the engine and the active pointer
        // alone.
        m_driver.remove(static_cast<int>(device.getId()));
        return kDone;
    }
    {
        // A microphone that already has an engine is just made active again, which keeps one
        // engine per id. The lock ends with this block, so device events can still get at the
        // engine list during the wait for the driver below.
        std::lock_guard<std::mutex> lock(m_engineMutex);
        for (const auto& engine : m_engines) {
            if (engine->getInputDeviceId() == id) {
                std::lock_guard<std::mutex> handle(m_owner->handleMutex);
                m_owner->activeEngine = engine.get();
                return kDone;
            }
        }
    }
    if (!m_deviceList) {
        rebuildList();
    }
    const AudioDevice microphone = deviceInList(id);
    if (microphone.getType() == AudioDevice::DEVICE_TYPE_NONE || id.empty()) {
        return kNoDevice;
    }
    // Name and uid repeat the microphone's own name and id, so whichever got it past the list's
    // vendor filter can do the same for the virtual device. The uid's fields are also what
    // updateDeviceList later takes apart to find the microphone.
    const std::string name = microphone.getDeviceName() + kVirtualSuffix;
    const std::string uid = id + ":" + microphone.getDeviceName() + ":" + kUidMark;

    AudioDevice output;
    std::string outputId;
    if (!findOutputDevice(id, output, outputId)) {
        if (!m_driver.create(name, static_cast<int>(microphone.getId()), uid)) {
            return kNotConfirmed;
        }
        // A monotonic clock: a wall clock set back would stretch the wait.
        const auto since = std::chrono::steady_clock::now();
        bool found = false;
        // The driver's agreement does not mean the system lists the device yet, hence the polling.
        // The deadline is tested before each sleep, so the wait can overrun by one poll and one
        // enumeration.
        while (!found && std::chrono::steady_clock::now() - since < kDeviceWait) {
            std::this_thread::sleep_for(kDevicePoll);
            found = findOutputDevice(id, output, outputId);
        }
        if (!found) {
            return kNoDevice; // the virtual microphone the driver made stays
        }
    }

    auto engine = std::make_unique<AudioDeviceEngine>(microphone, output);
    engine->setSerialMutex(&m_owner->handleMutex);
    engine->setInputDeviceId(id);
    engine->setOutputDeviceId(outputId);
    {
        // Starting under the handle mutex means an interface call that takes it finds the engine
        // either absent or running. If the start fails, the lock is released before the engine is
        // destroyed, as the engine was declared outside this block.
        std::lock_guard<std::mutex> handle(m_owner->handleMutex);
        // An engine that does not start is not kept: the client would otherwise set up
        // processing on an engine that processes nothing, told that it worked.
        if (!engine->start()) {
            return kFailed;
        }
        m_owner->activeEngine = engine.get();
    }
    // Taken only after the handle mutex was released; nesting it inside would reverse the lock
    // order used above and in removeDevice.
    std::lock_guard<std::mutex> lock(m_engineMutex);
    m_engines.push_back(std::move(engine));
    return kDone;
}

int DeviceManagementInterface::getActiveDevice(wchar_t* deviceId)
{
    AudioDeviceEngine* engine = m_owner->activeEngine;
    if (!engine) {
        return kNoDevice;
    }
    if (!deviceId) {
        return kOutOfRange;
    }
    writeText(engine->getInputDeviceId(), deviceId);
    return kDone;
}

int DeviceManagementInterface::setDeviceMonitorNotify(NorvDeviceCallback callback, void* context)
{
    // The context is handed back unchanged with each event; a null callback turns notification
    // off.
    m_callback = callback;
    m_context = context;
    return kDone;
}

void DeviceManagementInterface::deviceMonitorCallback(DEVICE_OBSERVER_TYPE type, std::string uniqueId,
                                                      std::string modelId, std::string, void* context)
{
    auto* self = static_cast<DeviceManagementInterface*>(context);
    if (!self) {
        return;
    }
    // Other observer event types are ignored.
    if (type == DEVICE_OBSERVER_CONNECTED) {
        self->updateDeviceList(NORV_AUDIO_DEVICE_EVENT_ARRIVED, uniqueId, modelId);
    } else if (type == DEVICE_OBSERVER_DISCONNECTED) {
        self->updateDeviceList(NORV_AUDIO_DEVICE_EVENT_REMOVED, uniqueId, modelId);
    }
}

void DeviceManagementInterface::updateDeviceList(NORV_AUDIO_DEVICE_EVENT event, const std::string& uniqueId,
                                                 const std::string& modelId)
{
    // Such a device is no microphone of its own, so the client is not told and the input list is
    // not rebuilt; only the engine behind it is ended.
    if (modelId.find(LUMI_VMIC_BUNDLE_ID) != std::string::npos && uniqueId.find(kUidMark) != std::string::npos) {
        // One of the driver's virtual microphones: "<driver>:<microphone id>:<name>:LUMISCOPE".
        // The microphone id is a hardware address (one field) or three fields.
        const std::vector<std::string> fields = Helper::split(uniqueId, ":");
        std::string microphone;
        // "drv:AA-BB-CC-DD-EE-FF:Mic:LUMISCOPE" gives the address in field 1, while
        // "drv:22:11:55:Mic:LUMISCOPE" gives "22:11:55". Both are the forms parseDeviceId builds
        // for input devices, so they compare equal to an engine's input id.
        if (fields.size() >= 2 && AudioDeviceList::isValidMacAddress(fields[1])) {
            microphone = fields[1];
        } else if (fields.size() >= 4) {
            microphone = fields[1] + ":" + fields[2] + ":" + fields[3];
        }
        if (!microphone.empty()) {
            removeDevice(microphone);
        }
        return;
    }
    const std::string id = AudioDeviceList::parseDeviceId(AudioDevice::DEVICE_TYPE_INPUT, uniqueId, modelId);
    if (id.empty()) {
        return;
    }
    // Must come before rebuildList: removeDevice looks up the numeric id for the driver in the old
    // list, which can still hold the unplugged device. After a rebuild the lookup would give the
    // empty record.
    if (event == NORV_AUDIO_DEVICE_EVENT_REMOVED) {
        removeDevice(id);
    }
    rebuildList();
    if (m_callback) {
        // No character takes less than one byte, so one wide character per byte plus the
        // terminator is enough.
        std::vector<wchar_t> wide(id.size() + 1);
        Helper::stringToWideChar(id, wide.data(), wide.size());
        m_callback(NORV_AUDIO_DEVICE_TYPE_INPUT, event, wide.data(), m_context);
    }
}

// Ends the engine that serves this microphone, if there is one; an unknown id changes nothing.
// Returning right after the erase is required, since the iterator is no longer valid.
void DeviceManagementInterface::removeDevice(const std::string& id)
{
    std::lock_guard<std::mutex> lock(m_engineMutex);
    for (auto it = m_engines.begin(); it != m_engines.end(); ++it) {
        if ((*it)->getInputDeviceId() != id) {
            continue;
        }
        {
            // The active pointer is cleared under the handle mutex before the engine is stopped
            // and freed, so calls that take that mutex cannot pick up a dying engine. Another
            // microphone's active engine stays in place.
            std::lock_guard<std::mutex> handle(m_owner->handleMutex);
            if (m_owner->activeEngine == it->get()) {
                m_owner->activeEngine = nullptr;
            }
        }
        (*it)->stop();
        m_engines.erase(it);
        m_driver.remove(static_cast<int>(deviceInList(id).getId()));
        return;
    }
}

} // namespace voxbridge
