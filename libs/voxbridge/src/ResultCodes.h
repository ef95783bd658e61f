// The result codes the interfaces answer, as VoiceEngine.h documents them: one table for the
// device management and the effect interfaces, so that a code means the same in both.
#pragma once

namespace voxbridge {

constexpr int kDone = 0;
constexpr int kFailed = -1;        // the engine reported failure
constexpr int kNotConfirmed = -2;  // the virtual audio driver did not confirm
constexpr int kNoDevice = -3;      // no active device, or a device id that is not listed
constexpr int kOutOfRange = -5;    // an argument outside the accepted range
constexpr int kUnsupported = -6;   // an unsupported type or operation

} // namespace voxbridge
