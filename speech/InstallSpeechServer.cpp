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
    // The server reads its settings from the program's INI profile.
    TFrameworkApp::SetSpeechServerFactory([] {
        TFrameworkApp* app = GetFrameworkApp();
        return framework::MakeOwned<CKWSpeechServer>(app ? app->GetIniProfilePath() : std::string());
    });
    // Whatever is live off, then the pass-through capture whatever the state, so the device is free.
    TFrameworkApp::SetSpeechMicrophoneStop([](CKWSpeechServer& server) {
        if (!onUiThread()) return;
        server.ServerSetMicOff();
        server.ServerSetMicOffPass(true);
    });
    TDirectSound::SetMicrophoneCloser([] {
        CKWSpeechServer* server = CKWSpeechServer::GetInstance();
        if (server && onUiThread()) server->ServerSetMicOffPass(true);
    });
}
