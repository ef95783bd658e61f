// The thirteen thin interface objects of a voice engine handle (all but device management):
// each forwards a call to the handle's active engine while holding the handle mutex and turns
// the engine's answer into a result code: rule R gives 0 for true and -1 for false, rule Z
// always 0; without an active engine every forwarding call answers -3 and writes nothing.
#pragma once

#include "AudioDeviceSdk.h"
#include "voxbridge/VoiceEngine.h"

namespace voxbridge {

// Makes the thirteen objects and hands them to the handle at their positions (1 to 13).
void adoptEngineInterfaces(AudioDeviceSdk& sdk);

} // namespace voxbridge
