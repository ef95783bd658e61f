// Fixtures of the device tests: a GStreamer device with given properties, a table of USB
// facts in place of sysfs, and an audio service in memory.
#pragma once

#include <atomic>

#include <QMap>
#include <QString>
#include <gst/gst.h>
#include <memory>

#include "devices/AudioDevice.h"
#include "VexaLinuxDeviceIdentity.h"

namespace lumi::test {

// A GstDevice of any class, caps and properties; its element (when a factory is given) gets
// "device" set to deviceValue.
GstDevice* makeDevice(const char* name, const char* deviceClass, const char* caps, GstStructure* properties,
                      const char* elementFactory = nullptr, const char* deviceValue = nullptr);

// USB facts from a table: devices by location id, and the sysfs paths that belong to them.
class FakeFactsSource : public VexaDeviceFactsSource {
public:
    QList<VexaUsbDeviceFacts> devices;
    QMap<QString, unsigned int> owners; // sysfs path prefix -> location id
    QMap<unsigned int, QString> nodes;  // location id -> capture node

    QList<VexaUsbDeviceFacts> usbDevices() override { return devices; }
    bool usbDeviceOf(const QString& sysfsPath, VexaUsbDeviceFacts& facts) override
    {
        for (auto it = owners.constBegin(); it != owners.constEnd(); ++it) {
            if (sysfsPath.startsWith(it.key())) {
                for (const VexaUsbDeviceFacts& d : devices) {
                    if (d.locationId == it.value()) {
                        facts = d;
                        return true;
                    }
                }
            }
        }
        return false;
    }
    bool pciIdsOf(const QString&, int&, int&) override { return false; }
    QString videoNodeAt(unsigned int locationId) override { return nodes.value(locationId); }
};

// Audio devices in memory; listeners are called by fire().
class FakeAudioBackend : public AudioSystemBackend {
public:
    struct Device {
        DeviceInfo info;
        QList<AudioStreamBasicDescription> formats; // empty: the base's list
    };
    QMap<unsigned int, Device> inputs;
    QMap<unsigned int, Device> outputs;
    QString defaultOutput = QStringLiteral("speakers");
    QMap<int, std::function<void()>> defaultListeners;
    QMap<int, std::function<void()>> deviceListeners;
    int lastKey = 0;

    bool deviceInfo(bool input, unsigned int id, DeviceInfo& info) override
    {
        const auto& map = input ? inputs : outputs;
        if (!map.contains(id)) {
            return false;
        }
        info = map.value(id).info;
        return true;
    }
    bool availableFormats(bool input, unsigned int id, QList<AudioStreamBasicDescription>& formats) override
    {
        const auto& map = input ? inputs : outputs;
        if (map.contains(id) && !map.value(id).formats.isEmpty()) {
            formats = map.value(id).formats;
            return true;
        }
        return AudioSystemBackend::availableFormats(input, id, formats);
    }
    int indexOfName(bool input, const QString& name) override
    {
        const auto& map = input ? inputs : outputs;
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            if (it.value().info.name == name) {
                return static_cast<int>(it.key());
            }
        }
        return -1;
    }
    bool setMute(bool input, unsigned int id, bool mute) override
    {
        auto& map = input ? inputs : outputs;
        if (!map.contains(id)) {
            return false;
        }
        map[id].info.muted = mute;
        return true;
    }
    QString defaultOutputName() override { return defaultOutput; }
    // Whether the service answers; the listeners asked for while it does not are refused.
    std::atomic<bool> answering{true};
    std::atomic<int> defaultListenerRequests{0};
    bool serviceAvailable() override { return answering; }
    int addDefaultOutputListener(std::function<void()> listener) override
    {
        ++defaultListenerRequests;
        if (!answering) {
            return 0;
        }
        defaultListeners.insert(++lastKey, std::move(listener));
        return lastKey;
    }
    int addDeviceListener(bool, unsigned int, std::function<void()> listener) override
    {
        deviceListeners.insert(++lastKey, std::move(listener));
        return lastKey;
    }
    void removeListener(int key) override
    {
        defaultListeners.remove(key);
        deviceListeners.remove(key);
    }
    void switchDefaultOutput(const QString& name)
    {
        defaultOutput = name;
        for (const auto& l : defaultListeners) {
            l();
        }
    }
};

// The Base64 form of an id text.
inline QString b64(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

} // namespace lumi::test
