#pragma once
// Connects the speech server to the framework, which cannot name it: TFrameworkApp::CreateSpeechServer
// then makes a CKWSpeechServer, StopMedia switches its microphone off, and the sound device closes its
// pass-through capture when the device is held. Called once at start-up, before the application
// makes its server.

void InstallSpeechServer();
