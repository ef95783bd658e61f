/*
 * Turns the platform's capture-device notifications into calls of one plain function pointer. The
 * constructor registers two lambdas that hold `this` and lead to connect and disconnect, which
 * filter the device and pass on its ids and name. The destructor takes both registrations back,
 * because a notification after that would reach a dead object.
 */
#include "DeviceObserver.h"

#include "coreaudio/CoreAudio.h"

namespace voxbridge {

using namespace coreaudio;

DeviceObserver::DeviceObserver() : m_tokens(std::make_unique<Tokens>())
{
    captureDevices(); // asked once, as the platform's own list is; the answer is not used
    const CaptureDeviceObserverToken disconnected = addCaptureDeviceObserver(
        CaptureDeviceNotification::WasDisconnected, [this](const CaptureDevice& device) { disconnect(device); });
    // New tokens are zero, which stands for no registration, so nothing is removed on
    // construction.
    if (m_tokens->disconnected) {
        removeCaptureDeviceObserver(m_tokens->disconnected);
    }
    m_tokens->disconnected = disconnected;
    const CaptureDeviceObserverToken connected = addCaptureDeviceObserver(
        CaptureDeviceNotification::WasConnected, [this](const CaptureDevice& device) { connect(device); });
    if (m_tokens->connected) {
        removeCaptureDeviceObserver(m_tokens->connected);
    }
    m_tokens->connected = connected;
}

DeviceObserver::~DeviceObserver()
{
    if (m_tokens->disconnected) {
        removeCaptureDeviceObserver(m_tokens->disconnected);
    }
    if (m_tokens->connected) {
        removeCaptureDeviceObserver(m_tokens->connected);
    }
}

void DeviceObserver::addObserver(DeviceObserverCallback callback, void* context)
{
    m_callback = callback;
    m_context = context;
}

void DeviceObserver::connect(const CaptureDevice& device)
{
    // Activating a microphone makes the driver publish a virtual one; without the transport test
    // that device would be reported as a new arrival.
    if (device.audio && device.transportType != kAudioDeviceTransportTypeVirtual && m_callback) {
        m_callback(DEVICE_OBSERVER_CONNECTED, device.uniqueID, device.modelID, device.localizedName, m_context);
    }
}

void DeviceObserver::disconnect(const CaptureDevice& device)
{
    // The transport is not tested here, so the callback must accept a removal whose arrival it was
    // never told of.
    if (device.audio && m_callback) {
        m_callback(DEVICE_OBSERVER_DISCONNECTED, device.uniqueID, device.modelID, device.localizedName, m_context);
    }
}

} // namespace voxbridge
