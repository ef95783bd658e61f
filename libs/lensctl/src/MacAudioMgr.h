// The short audio test recording from a camera's microphone into an M4A file, with input
// levels ten times a second, and its playback; plus the system volumes in VODazoreZuzeroz.
//
//   audio source ! audioconvert ! audioresample ! level (100 ms) ! audioconvert
//                ! AAC encoder ! mp4mux ! filesink (private folder, created with mkstemps)
#pragma once

#include "SystemServices.h"
#include "TaskThread.h"

#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;

namespace lensctl {

class MacAudioMgr {
public:
    using AudioCallback = void (*)(float level);

    static std::shared_ptr<MacAudioMgr> sharedInstance();
    // Releases the shared manager; the next sharedInstance makes a new one.
    static void destroyShared();
    ~MacAudioMgr();

    // serialNo: nullptr when there is none.
    void setAudioDeviceByUniqueId(const QString& uniqueId, const QString* serialNo);
    void startRecording();
    void stopRecording();
    bool isRecording() const;
    // Plays the recording 2 s later.
    void playAudio();
    // Path of the recording file (created on first use, empty when it cannot be).
    QString outputURL();
    void updateAudioLevels();
    void setAudioCallback(AudioCallback callback);

    QString recordFileName() const;
    std::optional<AudioInputRecord> audioCaptureDevice() const;
    std::vector<AudioInputRecord> macAudioList() const { return macAudioList_; }
    bool isPlaying() const;

    // The folder the recordings go to: private to this user (mode 0700).
    static QString recordingFolder();
    // Test hooks: the delay of playAudio and the level reported per channel.
    static void setPlaybackDelayMs(int ms);

private:
    MacAudioMgr();
    void initPrivate();
    static int onBusMessage(GstBus* bus, GstMessage* message, void* self);
    void captureSessionStartedNotification();
    void didFinishRecording(const QString& error);

    mutable std::mutex mutex_;
    std::vector<AudioInputRecord> macAudioList_;
    std::optional<AudioInputRecord> audioCaptureDevice_;
    AudioCallback audioCallback_ = nullptr;
    QString recordFileName_;
    GstElement* captureSession_ = nullptr;
    bool running_ = false;
    bool finished_ = false;
    std::condition_variable finishedCv_;
    std::vector<double> channelPowers_;
    GstElement* player_ = nullptr;
    std::unique_ptr<TaskThread> queue_;
};

// System volumes: default output and input device, volume and mute.
class VODazoreZuzeroz {
public:
    static float volume();
    static float micVolume();
    static void setVolume(float volume);
    static uint32_t defaultOutputDeviceID();
    static uint32_t defaultInputDeviceID();
};

}  // namespace lensctl
