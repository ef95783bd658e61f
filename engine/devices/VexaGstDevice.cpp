/*
 * Implements the lookups on the mode lists that video and audio device records carry. Import
 * methods append mode groups to a record, and the getters derive choices from them step by step:
 * formats first, then the resolutions or sample rates of a format, then the frame rates or channel
 * counts of that pair. Duplicate groups may stay in the lists: the first getters drop repeats,
 * while the last step takes the group added last.
 */
#include "VexaGstDevice.h"

#include <QMutex>
#include <QMutexLocker>

bool VexaGstVideoProperty::operator==(const VexaGstVideoProperty& other) const
{
    if (format != other.format || resolution.width() != other.resolution.width()
        || resolution.height() != other.resolution.height()
        || frameRates.size() != other.frameRates.size()) {
        return false;
    }
    // Order counts here: rates 30, 60 and rates 60, 30 make two different groups. The size check
    // above keeps the index within both lists.
    for (int i = 0; i < frameRates.size(); ++i) {
        if (frameRates.at(i) != other.frameRates.at(i)) {
            return false;
        }
    }
    return true;
}

VexaGstDevice::~VexaGstDevice() = default;

bool VexaGstDevice::checkDeviceAvailablibity(bool&)
{
    return false;
}

// --- VexaGstVideoDevice --------------------------------------------------------------------

VexaGstVideoDevice::~VexaGstVideoDevice() = default;

QList<VIDEO_FORMAT> VexaGstVideoDevice::getSupportedFormat()
{
    // Static, so one mutex is shared by the calls on all video devices, not one per record.
    static QMutex formatMutex;
    QMutexLocker lock(&formatMutex);
    QList<VIDEO_FORMAT> formats;
    for (const VexaGstVideoProperty& property : properties) {
        // Groups repeat a format once per resolution: YUY2 at 640x480 and at 1280x720 yields a
        // single YUY2.
        if (!formats.contains(property.format)) {
            formats.append(property.format);
        }
    }
    return formats;
}

QList<QSize> VexaGstVideoDevice::getSupportedResolution(VIDEO_FORMAT format)
{
    static QMutex resolutionMutex;
    QMutexLocker lock(&resolutionMutex);
    QList<QSize> sizes;
    for (const VexaGstVideoProperty& property : properties) {
        if (property.format == format && !sizes.contains(property.resolution)) {
            sizes.append(property.resolution);
        }
    }
    return sizes;
}

QList<VexaGstFrameRate> VexaGstVideoDevice::getSupportedFrameRate(QSize resolution, VIDEO_FORMAT format)
{
    // A later group of the same resolution and format (a model table) wins over an earlier one.
    for (int i = properties.size() - 1; i >= 0; --i) {
        const VexaGstVideoProperty& property = properties.at(i);
        if (property.format == format && property.resolution == resolution) {
            // Groups are not merged: if entries 0 and 3 are both 1920x1080 in this format, only
            // the rates of entry 3 are returned.
            return property.frameRates;
        }
    }
    return {};
}

QList<VexaGstDevice::INPUT_SOURCE> VexaGstVideoDevice::getSupportedInputSource()
{
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    return inputSources;
}

void VexaGstVideoDevice::importProperties(QList<VexaGstVideoProperty>& list)
{
    // Appends without looking for duplicates and leaves the given list unchanged. The order of
    // imports matters, since the rate lookup searches from the end.
    properties.append(list);
}

// --- VexaGstAudioDevice --------------------------------------------------------------------

VexaGstAudioDevice::~VexaGstAudioDevice() = default;

QList<AUDIO_FORMAT> VexaGstAudioDevice::getSupportedFormat()
{
    QList<AUDIO_FORMAT> formats;
    for (const VexaGstAudioProperty& property : properties) {
        // The group stores its format as a plain int, hence the cast before comparing.
        const auto format = static_cast<AUDIO_FORMAT>(property.format);
        if (!formats.contains(format)) {
            formats.append(format);
        }
    }
    return formats;
}

QList<int> VexaGstAudioDevice::getSupportedSampleRate(AUDIO_FORMAT format)
{
    QList<int> rates;
    for (const VexaGstAudioProperty& property : properties) {
        if (property.format == format && !rates.contains(property.sampleRate)) {
            rates.append(property.sampleRate);
        }
    }
    return rates;
}

QList<int> VexaGstAudioDevice::getSupportedChannel(int sampleRate, AUDIO_FORMAT format)
{
    // Searches from the end like the video rate lookup, so a group imported later replaces the
    // channel counts of an earlier one with the same format and rate.
    for (int i = properties.size() - 1; i >= 0; --i) {
        const VexaGstAudioProperty& property = properties.at(i);
        if (property.format == format && property.sampleRate == sampleRate) {
            return property.channels;
        }
    }
    return {};
}

void VexaGstAudioDevice::importProperties(QList<VexaGstAudioProperty>& list)
{
    properties.append(list);
}

bool VexaGstAudioDevice::checkDeviceAvailablibity(bool& available)
{
    // Two separate answers: the return value says the question could be answered, the flag holds
    // the answer itself.
    available = true;
    return true;
}
