// sr-demo [--speed N] DBDIR CONTEXT FILE.wav
// The speech server end to end, as a record control uses it: the server starts on the speech
// database DBDIR, a client listens on the grammar CONTEXT, the pass-through microphone records the
// learner (here FILE.wav spoken into the microphone, N times faster than speech, N a whole number
// from 1 to 64) while the recognizer listens, and the recording is scored again in push-to-talk.
// The server's log goes to standard error; what was heard while recording and the score go to
// standard output. The run keeps its settings and recording in a temporary folder of its own.
#include "platform/audio/Microphone.h"
#include "platform/audio/WaveFile.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"
#include "speech/KWSpeechClient.h"
#include "speech/KWSpeechServer.h"
#include "tools/ToolMain.h"
#include "tools/WholeWave.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

namespace ui = platform::ui;

namespace {

void printResult(const char* when, const SRResultRecord* r) {
    if (r)
        std::printf("%s: %s\t%s\t%u\n", when, r->phrase.c_str(), r->action.c_str(), static_cast<unsigned>(r->score));
    else
        std::printf("%s: (nothing above the threshold)\n", when);
    std::fflush(stdout);
}

// Handles the user-interface thread's messages for `ms` milliseconds.
void pumpFor(ui::Desktop& desk, double ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(ms);
    while (std::chrono::steady_clock::now() < end) {
        desk.pumpPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The fastest the file may be spoken into the microphone: the recognizer still hears it in time.
constexpr int kMaxSpeed = 64;

// A folder of this run's own under the temporary folder, removed with everything in it at the end.
class PrivateFolder {
public:
    PrivateFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "sr-demo-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) m_path = pattern;
    }
    ~PrivateFolder() {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

int runDemo(int argc, char** argv) {
    int speed = 1;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--speed") == 0) {
        const char* text = argv[2];
        const auto [end, failed] = std::from_chars(text, text + std::strlen(text), speed);
        if (failed != std::errc() || *end != '\0' || speed < 1 || speed > kMaxSpeed) {
            std::fprintf(stderr, "sr-demo: --speed takes a whole number from 1 to %d, not \"%s\"\n", kMaxSpeed, text);
            return 2;
        }
        first = 3;
    }
    if (argc - first != 3) {
        std::fprintf(stderr, "usage: sr-demo [--speed N] DBDIR CONTEXT FILE.wav\n");
        return 2;
    }
    const std::string database = argv[first];
    const std::string context = argv[first + 1];
    const std::filesystem::path spoken = argv[first + 2];
    std::string error;
    const auto wave = tools::readWholeWave(spoken, error);
    if (!wave) {
        std::fprintf(stderr, "sr-demo: %s: %s\n", spoken.c_str(), error.c_str());
        return 1;
    }
    const double seconds = static_cast<double>(wave->samples.size()) / wave->format.blockAlign() / wave->format.samplesPerSec;

    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {640, 480}}};
    desk.setMessageBoxHook([](const ui::MessageBoxRequest& r) {
        std::fprintf(stderr, "box: %s: %s\n", r.caption.c_str(), r.text.c_str());
        return ui::IDOK;
    });
    platform::audio::CaptureOptions microphone;
    microphone.waveFile = spoken;
    microphone.speed = static_cast<double>(speed);
    platform::audio::setMicrophoneOptions(microphone);

    // A settings file and a recording of the run's own, so the user's profile and other runs are
    // left alone.
    const PrivateFolder folder;
    if (folder.path().empty()) {
        std::fprintf(stderr, "sr-demo: no folder of its own could be made in %s\n", std::filesystem::temp_directory_path().c_str());
        return 1;
    }
    const auto& work = folder.path();
    const std::string record = (work / "record.wav").string();
    auto server = std::make_unique<CKWSpeechServer>(work / "sr-demo.ini");
    int started = 11;
    for (int i = 0; i < 3 && started != 0; ++i) started = server->Initialize(database, database, 3);
    if (started != 0) {
        std::fprintf(stderr, "sr-demo: the speech server did not start (%d)\n", started);
        return 1;
    }

    bool scoring = false;
    bool scored = false;
    auto client = std::make_unique<CKWSpeechClient>(
        true,
        [&](SRResultRecord* r, void*) {
            printResult(scoring ? "score" : "heard while recording", r);
            scored = scored || scoring;
            return 1;
        },
        nullptr, nullptr);
    if (client->OpenContext(context, 0) != 0) {
        std::fprintf(stderr, "sr-demo: the context %s did not open\n", context.c_str());
        return 1;
    }
    client->SetActivate(1, false);
    client->Launch();

    if (client->MicOnPass(record) != 0) {
        std::fprintf(stderr, "sr-demo: the pass-through recording did not start\n");
        return 1;
    }
    pumpFor(desk, 1000.0 * seconds / speed + 1500.0);
    client->MicOffPass();

    scoring = true;
    client->SetRecMode(0);
    client->MicOnWave();
    const int recognised = client->RecognizeFile(record);
    client->MicOffWave();
    desk.pumpPending();
    client->SetRecMode(3);
    if (recognised != 0 || !scored) std::printf("score: (no result, code %d)\n", recognised);

    client.reset();
    server.reset();
    return scored ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    return tools::runTool("sr-demo", [&] { return runDemo(argc, argv); });
}
