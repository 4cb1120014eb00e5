#include "speech/InstallSpeechServer.h"

#include "framework/DirectSound.h"
#include "framework/FrameworkApp.h"
#include "platform/core/Log.h"
#include "platform/ui/Desktop.h"
#include "speech/KWSpeechServer.h"

namespace {

// The microphone is the user-interface thread's: its stops wait for engine states in message loops.
bool onUiThread() {
    platform::ui::Desktop* desk = platform::ui::Desktop::current();
    if (desk && desk->onUiThread()) return true;
    LogError("KWSS: microphone stop asked for off the user-interface thread; ignored");
    return false;
}

} // namespace

void InstallSpeechServer() {
    SpeechServerHooks hooks;
    hooks.create = [](const std::string& iniPath) { return new CKWSpeechServer(iniPath); };
    hooks.destroy = [](CKWSpeechServer* server) { delete server; };
    hooks.micOff = [](CKWSpeechServer* server) {
        if (onUiThread()) server->ServerSetMicOff();
    };
    hooks.micOffPassForced = [](CKWSpeechServer* server) {
        if (onUiThread()) server->ServerSetMicOffPass(true);
    };
    TFrameworkApp::SetSpeechServerHooks(std::move(hooks));
    TDirectSound::SetMicrophoneCloser([] {
        CKWSpeechServer* server = CKWSpeechServer::GetInstance();
        if (server && onUiThread()) server->ServerSetMicOffPass(true);
    });
}
