/*
 * Checks that a wave file can be read, then makes it the microphone's source for later listenings.
 */
#include "app/ScriptSpeech.h"

#include <cstdio>
#include <filesystem>

#include "platform/audio/Microphone.h"
#include "platform/audio/WaveFile.h"
#include "platform/core/Log.h"
#include "shell/ScriptRunner.h"

bool SpeakIntoMicrophone(const std::string& file, std::string& error) {
    std::string why;
    const auto wave = platform::audio::readWaveFile(file, &why);
    if (!wave) {
        error = file + ": " + why;
        return false;
    }
    // The listening may start later: a path relative to the program's folder is taken now.
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(file, ec);
    // Starting from the current options changes only the wave file and keeps the other settings.
    platform::audio::CaptureOptions microphone = platform::audio::microphoneOptions();
    // If no absolute path can be made, the path is used as given.
    microphone.waveFile = ec ? std::filesystem::path(file) : path;
    platform::audio::setMicrophoneOptions(microphone);
    // The size counts as bytes: 48000 bytes at 32000 bytes per second are logged as 1.50 s.
    const double seconds = static_cast<double>(wave->samples.size()) / wave->format.avgBytesPerSec();
    char length[32];
    std::snprintf(length, sizeof length, " (%.2f s)", seconds);
    const std::string said = "speak: the speech server's next listening hears " + microphone.waveFile.string() + length;
    LogInfo("%s", ScriptRunner::FitForLog(said, {microphone.waveFile.string()}).c_str());
    return true;
}

// Needed before a script runs, as the runner reaches the microphone through this hook.
void InstallScriptSpeech() { ScriptRunner::SetSpeakHook(SpeakIntoMicrophone); }
