// What leaves an audio tee, for the engine's audio tests: the first channel as floats, and the
// stream's format; and the amplitude of a sine in such samples. Free of the test framework.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <QVector>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <gst/audio/audio.h>
#include <gst/gst.h>

#include "EventWait.h"

namespace lumi::test {

// Taps the tee's sink pad (S16LE samples are kept; other formats only counted; breaks in the
// stream, buffers marked as a discontinuity, are counted too). The probe's state is shared
// with the probe itself: removing a probe does not wait for a call already running on the
// streaming thread, which must not find the tap freed under it.
class AudioTap {
public:
    explicit AudioTap(GstElement* tee) : m_state(std::make_shared<State>())
    {
        m_pad = gst_element_get_static_pad(tee, "sink");
        m_probe = gst_pad_add_probe(m_pad, GST_PAD_PROBE_TYPE_BUFFER, onBuffer, new std::shared_ptr<State>(m_state),
                                    [](gpointer data) { delete static_cast<std::shared_ptr<State>*>(data); });
    }
    ~AudioTap()
    {
        gst_pad_remove_probe(m_pad, m_probe);
        gst_object_unref(m_pad);
    }
    AudioTap(const AudioTap&) = delete;
    AudioTap& operator=(const AudioTap&) = delete;

    void clear()
    {
        QMutexLocker locker(&m_state->lock);
        m_state->samples.clear();
    }
    QVector<float> samples()
    {
        QMutexLocker locker(&m_state->lock);
        return m_state->samples;
    }
    // Waits (Qt events processed) for that many samples after a clear; the samples, fewer when
    // the time ran out.
    QVector<float> collect(int count, int timeoutMs = 20000)
    {
        clear();
        waitEvents([&] { return samples().size() >= count; }, timeoutMs);
        return samples().mid(0, count);
    }
    // Collects windows of `count` samples until one holds what `wanted` looks for (a loaded
    // machine's live mix drops late blocks: one window can miss a tone that the next has);
    // false when none did within the time. `window` keeps the last one.
    bool collectUntil(int count, QVector<float>& window, const std::function<bool(const QVector<float>&)>& wanted,
                      int timeoutMs = 20000)
    {
        return waitEvents(
            [&] {
                window = collect(count);
                return window.size() == count && wanted(window);
            },
            timeoutMs);
    }
    int rate() const { return m_state->rate.load(); }
    int channels() const { return m_state->channels.load(); }
    int buffers() const { return m_state->buffers.load(); }
    int breaks() const { return m_state->breaks.load(); }

private:
    struct State {
        QMutex lock;
        QVector<float> samples;
        std::atomic<int> rate{0};
        std::atomic<int> channels{0};
        std::atomic<int> buffers{0};
        std::atomic<int> breaks{0};
    };

    static GstPadProbeReturn onBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer data)
    {
        State* self = static_cast<std::shared_ptr<State>*>(data)->get();
        GstCaps* caps = gst_pad_get_current_caps(pad);
        GstAudioInfo audio;
        const bool known = caps && gst_audio_info_from_caps(&audio, caps);
        if (caps) {
            gst_caps_unref(caps);
        }
        if (!known) {
            return GST_PAD_PROBE_OK;
        }
        self->rate = GST_AUDIO_INFO_RATE(&audio);
        self->channels = GST_AUDIO_INFO_CHANNELS(&audio);
        ++self->buffers;
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        if (GST_BUFFER_IS_DISCONT(buffer)) {
            ++self->breaks;
        }
        if (GST_AUDIO_INFO_FORMAT(&audio) != GST_AUDIO_FORMAT_S16LE) {
            return GST_PAD_PROBE_OK;
        }
        GstMapInfo map;
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            const auto* s = reinterpret_cast<const qint16*>(map.data);
            const int channels = GST_AUDIO_INFO_CHANNELS(&audio);
            const int frames = static_cast<int>(map.size) / (2 * channels);
            QMutexLocker locker(&self->lock);
            for (int i = 0; i < frames; ++i) {
                self->samples.append(static_cast<float>(s[i * channels]) / 32768.0F);
            }
            gst_buffer_unmap(buffer, &map);
        }
        return GST_PAD_PROBE_OK;
    }

    std::shared_ptr<State> m_state;
    GstPad* m_pad;
    gulong m_probe;
};

// Amplitude of the sine of that frequency in `count` 48 kHz samples from `begin` (Goertzel).
inline double amplitudeAt(const QVector<float>& samples, int begin, int count, double frequency)
{
    if (count <= 0) {
        return 0.0;
    }
    const double w = 2.0 * M_PI * frequency / 48000.0;
    double re = 0;
    double im = 0;
    for (int i = 0; i < count; ++i) {
        re += samples[begin + i] * std::cos(w * i);
        im -= samples[begin + i] * std::sin(w * i);
    }
    return 2.0 * std::sqrt(re * re + im * im) / count;
}

// The same over all the samples.
inline double amplitudeAt(const QVector<float>& samples, double frequency)
{
    return amplitudeAt(samples, 0, samples.size(), frequency);
}

} // namespace lumi::test
