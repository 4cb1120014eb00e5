#include "platform/audio/Microphone.h"

#include <cstdlib>
#include <mutex>

namespace platform::audio {
namespace {

// Guards the setting: captures are opened on any thread (the recognizer opens its own).
std::mutex g_lock;

CaptureOptions& setting() {
    static CaptureOptions options = [] {
        CaptureOptions fromEnvironment;
        if (const char* file = std::getenv(kMicrophoneVariable); file != nullptr && *file != '\0') {
            fromEnvironment.waveFile = file;
        }
        return fromEnvironment;
    }();
    return options;
}

} // namespace

CaptureOptions microphoneOptions() {
    std::lock_guard lock(g_lock);
    return setting();
}

void setMicrophoneOptions(const CaptureOptions& options) {
    std::lock_guard lock(g_lock);
    setting() = options;
}

} // namespace platform::audio
