// AudioController: the AI noise-suppression switch for the microphones of the maker's
// cameras. The user's choice is applied to every supported microphone present when it is
// made and again to each supported microphone that arrives later (the voice engine's
// device-arrival callback). A microphone is supported when the capability profile of its
// camera, found through m_mapSupportDevice (microphone USB key "pppp:vvvv" -> the camera's
// vidpid key), sets mSupportNoiseCancelation.
//
// The switch owns the program's voice engine handle (VoiceEngineApi.h). Without an engine
// (this build has none) both operations log and return false. A device counts as switched
// only when the engine accepted the noise-suppression type.
//
// Process-wide: created by singleton() on a short thread joined at once, deleted by
// DeleteAudioController when the program quits. Used on the main thread only.
#pragma once

#include <QMap>
#include <QString>

#include <functional>

#include "VoiceEngineApi.h"

class DeviceInfoController;

class AudioController {
public:
    static AudioController* singleton();
    static void CreateAudioController();
    static void DeleteAudioController();

    virtual ~AudioController();

    // Stores the choice and applies it to every supported input present; false without an
    // engine or its interfaces, true otherwise (also when no device was switched).
    bool enableAllDeviceNoiseSuppression(bool enable);
    // Applies the stored choice to one input; false when it is not a supported microphone of
    // the engine's list or the engine refused.
    bool refreshSingleDeviceNoiseSuppression(const wchar_t* deviceId);

    // Where a switched microphone is reported (the analytics facade by default).
    static void setSwitchReporter(std::function<void(const QString& gaName, bool on)> reporter);

    bool m_bEnableNoiseSuppression = false;
    void* m_pSonicfxControlSdk = nullptr;
    QMap<QString, QString> m_mapSupportDevice;
    QMap<QString, DeviceInfoController*> m_mapDeviceProfile;

private:
    AudioController();
    DeviceInfoController* profileOf(const QString& micKey);
    // The control SDK's interface with that id; null without the SDK or where it lacks it.
    void* sdkInterface(NorvInterfaceId id);
    INorvDeviceManagement* deviceManagement();
    INorvNoiseSuppression* noiseSuppression();
};
