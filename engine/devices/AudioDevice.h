// One audio device of the machine's audio service, by its number: names and unique ids, the
// stream format and the formats it can be read in, mute, liveness and listeners, and an I/O
// unit bound to it that renders to (output) or captures from (input) the device. On Linux the
// service is PulseAudio (PipeWire serves the same API): device numbers are PulseAudio source
// (input) and sink (output) indexes, the unique id is the PulseAudio name. PulseAudio converts
// for every client, so committing a stream format is the choice of this process: it is what
// getStreamFormat reports from then on.
//
// AudioSystemBackend is the service itself; tests install a fake.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "mediaforge_export.h"

// Stream format records (40 and 56 bytes, laid out as the engine has always exchanged them).
struct AudioStreamBasicDescription {
    double mSampleRate = 0;
    uint32_t mFormatID = 0;
    uint32_t mFormatFlags = 0;
    uint32_t mBytesPerPacket = 0;
    uint32_t mFramesPerPacket = 0;
    uint32_t mBytesPerFrame = 0;
    uint32_t mChannelsPerFrame = 0;
    uint32_t mBitsPerChannel = 0;
    uint32_t mReserved = 0;
};
struct AudioValueRange {
    double mMinimum = 0;
    double mMaximum = 0;
};
struct AudioStreamRangedDescription {
    AudioStreamBasicDescription mFormat;
    AudioValueRange mSampleRateRange;
};
static_assert(sizeof(AudioStreamBasicDescription) == 40, "stream format record layout");
static_assert(sizeof(AudioStreamRangedDescription) == 56, "ranged stream format record layout");

// The buffers an I/O unit's callback fills (output) or finds filled (input), laid out as the
// engine has always exchanged them. Units run interleaved: one buffer holding every channel.
struct AudioBuffer {
    uint32_t mNumberChannels = 0;
    uint32_t mDataByteSize = 0;
    void* mData = nullptr;
};
struct AudioBufferList {
    uint32_t mNumberBuffers = 0;
    AudioBuffer mBuffers[1];
};

namespace AudioFormatCodes {
constexpr uint32_t kLinearPcm = 0x6C70636Du; // 'lpcm'
constexpr uint32_t kIsFloat = 1u << 0;
constexpr uint32_t kIsBigEndian = 1u << 1;
constexpr uint32_t kIsSignedInteger = 1u << 2;
constexpr uint32_t kIsPacked = 1u << 3;
constexpr uint32_t kIsNonInterleaved = 1u << 5;
// Property selectors of getUID.
constexpr unsigned int kDeviceUid = 0x75696420u; // 'uid '
constexpr unsigned int kModelUid = 0x6D756964u;  // 'muid'
} // namespace AudioFormatCodes

// A packed little-endian linear PCM description.
MEDIAFORGE_EXPORT AudioStreamBasicDescription makePcmDescription(double rate, unsigned int channels, unsigned int bits,
                                                                 bool isFloat);

class MEDIAFORGE_EXPORT AudioSystemBackend {
public:
    struct DeviceInfo {
        QString name;        // unique id
        QString description; // display name
        QString model;
        AudioStreamBasicDescription format;
        bool muted = false;
    };

    virtual ~AudioSystemBackend();
    virtual bool deviceInfo(bool input, unsigned int id, DeviceInfo& info) = 0;
    // -1 when no device of that kind has that name (or the service is not there).
    virtual int indexOfName(bool input, const QString& name) = 0;
    virtual bool setMute(bool input, unsigned int id, bool mute) = 0;
    // The formats the device can be read or written in, its own first. The service converts
    // for every client, so the standard rates are offered with the device's own format.
    virtual bool availableFormats(bool input, unsigned int id, QList<AudioStreamBasicDescription>& formats);
    virtual QString defaultOutputName() = 0;
    // Whether the service answers now (the base form: always).
    virtual bool serviceAvailable();
    // Listeners run on the service's own thread and must not call the service back; each
    // returns a key for removeListener, 0 when the service cannot report changes.
    // Called when the default output device changes.
    virtual int addDefaultOutputListener(std::function<void()> listener) = 0;
    // Called when the device of that kind and number changes or goes away.
    virtual int addDeviceListener(bool input, unsigned int id, std::function<void()> listener) = 0;
    virtual void removeListener(int key) = 0;

    // A running stream of one device for an I/O unit. Its thread calls `io` with each block of
    // `frames` frames in `format` (interleaved): an output block to fill, an input block that
    // was captured. After the stream is destroyed `io` is not called any more; do not destroy it
    // from `io`.
    class IoStream {
    public:
        virtual ~IoStream();
    };
    using IoBlock = std::function<void(void* data, unsigned int frames)>;
    // Null when the service cannot stream that device in that format (logged). The base form
    // cannot stream at all.
    virtual std::unique_ptr<IoStream> openStream(bool input, unsigned int id, const AudioStreamBasicDescription& format,
                                                 unsigned int frames, IoBlock io);

    // The process-wide service: PulseAudio unless a test installed another.
    static std::shared_ptr<AudioSystemBackend> instance();
    static void setInstance(std::shared_ptr<AudioSystemBackend> backend);
};

// Listener procedure: object (device) id, number of changed properties, their selectors,
// client data.
using AudioDeviceListenerProc = int (*)(unsigned int objectId, unsigned int count, const unsigned int* selectors,
                                        void* clientData);
// Unit callback: client data, flags, time stamp, bus number, number of frames, buffers.
using AudioDeviceRenderProc = int (*)(void* clientData, unsigned int* flags, const void* timeStamp,
                                      unsigned int bus, unsigned int frames, void* buffers);

class MEDIAFORGE_EXPORT AudioDevice {
public:
    enum DEVICE_TYPE { OUTPUT = 0, INPUT = 1 };
    struct Unit;

    AudioDevice(DEVICE_TYPE type, unsigned int id);
    // Copies carry type and id only, never the unit.
    AudioDevice(const AudioDevice& other);
    AudioDevice& operator=(const AudioDevice& other);
    ~AudioDevice();

    DEVICE_TYPE getType() const { return m_type; }
    unsigned int getId() const { return m_id; }

    QString getDeviceName();
    QString getDeviceUID();
    QString getModelUID();
    QString getUID(unsigned int selector);
    unsigned int getStreamId() const;
    int setRunLoop(void* runLoop);

    int addListener(AudioDeviceListenerProc listener, void* clientData);
    int removeListener(AudioDeviceListenerProc listener, void* clientData);
    int addStreamFormatListener(AudioDeviceListenerProc listener, void* clientData);
    int removeStreamFormatListener(AudioDeviceListenerProc listener, void* clientData);
    int isAlive(int& alive);

    int openDevice();
    int closeDevice();
    unsigned int getFrameSize();
    int setFrameSize(unsigned int frames);
    int getFormat(AudioStreamBasicDescription* format, unsigned int scope);
    int setFormat(AudioStreamBasicDescription* format, unsigned int scope);
    int getStreamFormat(AudioStreamBasicDescription* format) const;
    int setStreamFormat(AudioStreamBasicDescription* format);
    // A new array that the caller frees with delete[].
    int getAvailableStreamFormat(AudioStreamRangedDescription** formats, int& count) const;
    int setMute(bool mute);
    int getMute(bool& mute);
    // Starts the unit: the device's stream runs and the callback is called for each block of
    // the frame size (output: it fills mBuffers[0]; input: mBuffers[0] holds what was
    // captured), on the stream's own thread. After stop returns the callback is not called any
    // more; do not stop a unit from its own callback.
    int start();
    int stop();
    Unit* getUnit() const { return m_unit; }
    int setRenderCallback(AudioDeviceRenderProc callback, void* clientData);

    // The device number of a PulseAudio name; -1 when there is none.
    static int indexOfName(DEVICE_TYPE type, const QString& name);
    // Forgets the formats this process committed (tests).
    static void resetCommittedFormats();

private:
    bool isInput() const { return m_type == INPUT; }

    DEVICE_TYPE m_type;
    unsigned int m_id;
    Unit* m_unit = nullptr;
};

namespace Medora {
namespace System {

// Signals a change of the system's default audio output.
class MEDIAFORGE_EXPORT SystemAudioOutputMonitor : public QObject {
    Q_OBJECT
public:
    explicit SystemAudioOutputMonitor(QObject* parent = nullptr);
    ~SystemAudioOutputMonitor() override;
    virtual bool start();
    virtual void stop();

Q_SIGNALS:
    void systemAudioChanged();
};

// The form of this platform: listens to the audio service's default output. Without a service
// it tries again after pauses that grow from kRetryFirstMs to kRetryMostMs, and reports a change
// once it listens (the sound monitors made meanwhile are silent: they move to the output).
class MEDIAFORGE_EXPORT PulseSystemAudioOutputMonitor : public SystemAudioOutputMonitor {
    Q_OBJECT
public:
    static constexpr int kRetryFirstMs = 1000;
    static constexpr int kRetryMostMs = 30000;

    explicit PulseSystemAudioOutputMonitor(QObject* parent = nullptr);
    ~PulseSystemAudioOutputMonitor() override;
    bool start() override;
    void stop() override;

private:
    struct RetryGuard;

    void onServiceChanged();
    bool listen();
    void scheduleRetry(int pauseMs);
    void cancelRetry();
    static int retryCb(void* data);

    // The tries run on GLib's default context (the engine's main-loop thread), as the SRT
    // listener's do; the guard is shared with the pending try.
    std::shared_ptr<RetryGuard> m_retry;
    int m_listenerKey = 0;
    QString m_defaultOutput;
    std::shared_ptr<AudioSystemBackend> m_backend;
};
// The name the graphs create it by.
using MacSystemAudioOutputMonitor = PulseSystemAudioOutputMonitor;

} // namespace System

namespace AppleUtility {
// Whether the machine is x86-64 (1) or ARM64 (2); 0 when not known.
class MEDIAFORGE_EXPORT CpuArchitectureDetector {
public:
    static int getCpuArchitecture();
    // The rule on two kernel texts (tests): the version text first, then the machine name.
    static int architectureOf(const QString& version, const QString& machine);
};
} // namespace AppleUtility
} // namespace Medora

class MEDIAFORGE_EXPORT RunningApplicationHelper {
public:
    // The name of the running process with that id; false (name untouched) when none runs.
    static bool getProcessName(int pid, QString& name);
};
