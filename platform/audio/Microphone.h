#pragma once
// What the program's microphone hears: the default input device, or a RIFF WAVE file spoken into it
// (demonstrations, tests, machines without a microphone). One setting for the whole process, read
// by every capture the program opens: the speech server's pass-through recording and the
// recognizer's own microphone. It starts from the environment variable PARLAVO_MICROPHONE, the path
// of a wave file, when that is set and not empty.

#include "platform/audio/WaveIn.h"

namespace platform::audio {

inline constexpr const char* kMicrophoneVariable = "PARLAVO_MICROPHONE";

CaptureOptions microphoneOptions();
void setMicrophoneOptions(const CaptureOptions& options);

} // namespace platform::audio
