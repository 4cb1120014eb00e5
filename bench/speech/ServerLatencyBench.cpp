// Scoring a recording through the speech server against the recognizer alone. A 5 s recording of a
// phrase (the learner's voice file, as the pass-through capture writes it) is scored the way the
// record control does it when recording stops: push-to-talk, wave-buffer mode, the whole file, the
// microphone off, the result callback. The peer takes the steps asr-probe takes on the same file
// with its own engine: open the acquisition, hand in the file, stop, wait for the result. Both run
// alternately in one run; "ratio" is the server's time over the peer's.
#include "platform/audio/WaveFile.h"
#include "platform/core/Log.h"
#include "platform/speech/SphinxEngine.h"
#include "platform/ui/Desktop.h"
#include "speech/KWSpeechClient.h"
#include "speech/KWSpeechServer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

namespace {

namespace speech = platform::speech;
namespace ui = platform::ui;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kRate = 16000;

// The server's log is left out of the timings' output for as long as it lives.
class QuietLog : public platform::LogSink {
public:
    QuietLog() { platform::setLogSink(this); }
    ~QuietLog() { platform::setLogSink(nullptr); }
    void write(std::string_view) override {}
};

// The phrase spoken by espeak-ng, at the database's first rate, padded with near silence to 5 s.
std::filesystem::path recording(const std::filesystem::path& dir) {
    const auto spoken = dir / "phrase.wav";
    const auto file = dir / "recording.wav";
    if (std::system(("espeak-ng -v en-us -w '" + spoken.string() + "' 'I would like a coffee'").c_str()) != 0) return {};
    const auto wave = platform::audio::readWaveFile(spoken);
    if (!wave) return {};
    auto samples = platform::audio::toMono16(*wave, kRate);
    samples.resize(5 * kRate, 0);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(samples[i] + (i % 3) - 1);
    const auto bytes = platform::audio::makeWave(
        {1, kRate, 16}, {reinterpret_cast<const std::uint8_t*>(samples.data()), samples.size() * 2});
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return file;
}

class Mailbox {
public:
    void post(speech::EngineMessage&& m) {
        std::lock_guard lock(m_lock);
        m_messages.push_back(std::move(m));
        m_wake.notify_all();
    }
    bool waitForResult() {
        std::unique_lock lock(m_lock);
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        for (;;) {
            while (!m_messages.empty()) {
                const bool result = m_messages.front().message == speech::ASRM_RESULT;
                m_messages.pop_front();
                if (result) return true;
            }
            if (m_wake.wait_until(lock, deadline) == std::cv_status::timeout) return false;
        }
    }

private:
    std::mutex m_lock; // guards m_messages
    std::condition_variable m_wake;
    std::deque<speech::EngineMessage> m_messages;
};

void BM_StopToResultThroughTheServer(benchmark::State& state) {
    QuietLog quiet;
    const auto dir = std::filesystem::temp_directory_path() / "parlavo-bench-speech-server";
    std::filesystem::create_directories(dir);
    const auto file = recording(dir);
    if (file.empty()) {
        state.SkipWithError("espeak-ng failed");
        return;
    }
    const std::string db = std::string(PARLAVO_SOURCE_DIR) + "/tests/platform/speech/db";
    const std::vector<char> bytes = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();

    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {640, 480}}};
    CKWSpeechServer server(dir / "bench.ini");
    for (int i = 0; i < 3; ++i) server.Initialize(db, db, 3);
    bool scored = false;
    CKWSpeechClient client(false, [&](SRResultRecord* r, void*) { return scored = r != nullptr, 1; }, nullptr, nullptr);
    client.OpenContext("Restaurant", 0);
    client.SetActivate(1, false);
    client.Launch();

    Mailbox mailbox;
    speech::SphinxEngine probe([&](speech::EngineMessage&& m) { mailbox.post(std::move(m)); });
    const speech::AsrHandle database = probe.asrDbOpen(db.c_str());
    const speech::AsrHandle rec = probe.asrRecOpen(database, "Desktop", 1, 0, 0);
    speech::ContextEntry entry;
    entry.context = probe.asrCtxOpen(database, db.c_str(), "Restaurant", 0);
    probe.asrRecCtxActivate(rec, &entry, 1, 0);
    probe.asrRecSetMode(rec, speech::kModePushToTalk);
    const speech::WaveFormat format = speech::pcm16Format(kRate);

    double serverSeconds = 0, probeSeconds = 0;
    for (auto _ : state) {
        scored = false;
        auto start = Clock::now();
        client.SetRecMode(speech::kModePushToTalk);
        client.MicOnWave();
        client.RecognizeFile(file.string());
        client.MicOffWave(); // the result comes before the engine is idle again
        desk.pumpPending();
        serverSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        client.SetRecMode(speech::kModeContinuous);
        if (!scored) {
            state.SkipWithError("the server gave no score");
            break;
        }

        start = Clock::now();
        probe.asrRecAcqOpen(rec, &format, speech::kSourceProgramBuffers);
        probe.asrRecStart(rec, 1, 0);
        probe.asrRecAcqWaveBuffer(rec, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        probe.asrRecStop(rec);
        const bool probed = mailbox.waitForResult();
        probeSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        probe.asrRecAcqClose(rec);
        if (!probed) {
            state.SkipWithError("the recognizer gave no result");
            break;
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["server_ms"] = n > 0 ? 1000 * serverSeconds / n : 0;
    state.counters["probe_ms"] = n > 0 ? 1000 * probeSeconds / n : 0;
    state.counters["ratio"] = probeSeconds > 0 ? serverSeconds / probeSeconds : 0;
}
BENCHMARK(BM_StopToResultThroughTheServer)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
