#pragma once
// The script's `speak` command: the speech server's listenings hear a RIFF WAVE file through the
// program's wave-file microphone, as if it were spoken into the microphone.
#include <string>

// Puts `file` in the microphone's place, from the next listening on (until another file is
// spoken); false with the reason for a file that is no readable wave file, the microphone unchanged.
bool SpeakIntoMicrophone(const std::string& file, std::string& error);
// Makes SpeakIntoMicrophone the script runner's `speak`.
void InstallScriptSpeech();
