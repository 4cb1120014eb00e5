// Recognition latency: the time from the end of an utterance (the last buffer of a spoken phrase
// handed to the recognizer) to its result message, as a ratio of the utterance's length. The
// phrases are spoken by espeak-ng at start; the grammars are the four of the spoken test set, all
// active. The wave file reaches the recognizer as a live source hands it over: in 20 ms buffers,
// each once its audio has been heard. Goal: a ratio of 0.06 or less.
// Beside it, what a learner waits after speaking: from the end of the spoken sound to the result,
// with the trailing silence the recognizer waits for included (see BM_EndOfSpeechToResult).
// And one decode with the phone-loop pass on its second decoder and thread against the same
// passes one after another on one thread (the peer), in alternating order.
#include "bench/speech/SaidInARoom.h"
#include "platform/audio/WaveFile.h"
#include "platform/speech/PhraseDecoder.h"
#include "platform/speech/SpeechDatabase.h"
#include "platform/speech/SphinxEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace platform::speech;

class Mailbox {
public:
    void post(EngineMessage&& m) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_messages.push_back(std::move(m));
        m_wake.notify_all();
    }
    bool waitForResult(std::chrono::seconds timeout) {
        std::unique_lock<std::mutex> lock(m_lock);
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            while (!m_messages.empty()) {
                const bool result = m_messages.front().message == ASRM_RESULT;
                m_messages.pop_front();
                if (result) {
                    return true;
                }
            }
            if (m_wake.wait_until(lock, deadline) == std::cv_status::timeout) {
                return false;
            }
        }
    }

private:
    std::mutex m_lock; // guards m_messages
    std::condition_variable m_wake;
    std::deque<EngineMessage> m_messages;
};

std::vector<char> speak(const std::string& text) {
    const auto dir = std::filesystem::temp_directory_path() / "parlavo-bench-speech";
    std::filesystem::create_directories(dir);
    const auto file = dir / (std::to_string(std::hash<std::string>{}(text)) + ".wav");
    if (!std::filesystem::exists(file)) {
        const std::string command = "espeak-ng -v en-us -w '" + file.string() + "' '" + text + "'";
        if (std::system(command.c_str()) != 0) {
            return {};
        }
    }
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A recognizer of the test database listening to its four contexts, taking 16 kHz sound in buffers
// the program hands it.
AsrHandle openListening(SphinxEngine& engine) {
    const std::string db = std::string(PARLAVO_SOURCE_DIR) + "/tests/platform/speech/db";
    const AsrHandle database = engine.asrDbOpen(db.c_str());
    const AsrHandle rec = engine.asrRecOpen(database, "Desktop", 1, 0, 0);
    std::vector<ContextEntry> active;
    for (const char* name : {"Greetings", "Travel", "Restaurant", "Everyday"}) {
        ContextEntry e;
        e.context = engine.asrCtxOpen(database, "", name, 0);
        active.push_back(e);
    }
    engine.asrRecCtxActivate(rec, active.data(), static_cast<std::int32_t>(active.size()), 0);
    const WaveFormat format = pcm16Format(16000);
    engine.asrRecAcqOpen(rec, &format, kSourceProgramBuffers);
    return rec;
}

void BM_EndOfUtteranceToResult(benchmark::State& state) {
    const std::vector<std::string> phrases = {"good morning", "where is the station", "I would like a coffee",
                                              "please speak more slowly"};
    std::vector<std::vector<char>> files;
    for (const auto& p : phrases) {
        files.push_back(speak(p));
        if (files.back().size() < 1000) {
            state.SkipWithError("espeak-ng failed");
            return;
        }
    }
    Mailbox mailbox;
    SphinxEngine engine([&](EngineMessage&& m) { mailbox.post(std::move(m)); });
    const AsrHandle rec = openListening(engine);
    double latency = 0;
    double spoken = 0;
    std::size_t n = 0;
    for (auto _ : state) {
        const auto& file = files[n++ % files.size()];
        engine.asrRecStart(rec, 1, 0);
        constexpr std::size_t kHeader = 44;
        constexpr std::size_t kBufferBytes = 2 * 441; // 20 ms at 22050 Hz
        const auto heard = std::chrono::steady_clock::now();
        auto end = heard;
        for (std::size_t at = 0; at < file.size();) {
            const std::size_t next = std::min(file.size(), (at == 0 ? kHeader : at) + kBufferBytes);
            std::this_thread::sleep_until(heard + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                      std::chrono::duration<double>((next - kHeader) / (2 * 22050.0))));
            end = std::chrono::steady_clock::now();
            engine.asrRecAcqWaveBuffer(rec, file.data() + at, static_cast<std::uint32_t>(next - at));
            at = next;
        }
        if (!mailbox.waitForResult(std::chrono::seconds(30))) {
            state.SkipWithError("no result");
            break;
        }
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - end).count();
        state.SetIterationTime(took);
        latency += took;
        spoken += static_cast<double>(file.size() - 44) / (2 * 22050);
        engine.asrRecBreak(rec);
    }
    engine.asrRecAcqClose(rec);
    state.counters["utterance_s"] = n != 0 ? spoken / static_cast<double>(n) : 0;
    state.counters["latency_ratio"] = spoken > 0 ? latency / spoken : 0;
}
// The phrase as a learner says it into a microphone in a room (see SaidInARoom.h), then silence that
// goes on. `spokenEnd` is the sample where the voice itself ends.
std::vector<std::int16_t> saidInARoom(const std::string& text, std::size_t& spokenEnd) {
    speak(text);
    const auto file = std::filesystem::temp_directory_path() / "parlavo-bench-speech" /
                      (std::to_string(std::hash<std::string>{}(text)) + ".wav");
    const auto wave = platform::audio::readWaveFile(file);
    if (!wave) {
        return {};
    }
    const std::vector<std::int16_t> voice = platform::audio::toMono16(*wave, 16000);
    spokenEnd = benchspeech::voiceEnd(voice);
    return benchspeech::inARoom(voice, 4.0);
}

// From the end of the spoken sound to the result, as the learner waits for it: the audio reaches the
// recognizer as a live microphone hands it over (20 ms buffers, each once heard) and goes on with
// the room's silence until the result comes. The recognizer waits 0.5 s of silence (the "Reaction"
// setting) before it answers, so that is included. Goal: 0.7 s at most.
void BM_EndOfSpeechToResult(benchmark::State& state) {
    const std::vector<std::string> phrases = {"good morning", "where is the station", "I would like a coffee",
                                              "please speak more slowly"};
    std::vector<std::vector<std::int16_t>> said;
    std::vector<std::size_t> ends;
    for (const auto& p : phrases) {
        std::size_t end = 0;
        said.push_back(saidInARoom(p, end));
        ends.push_back(end);
        if (end < 1600) {
            state.SkipWithError("espeak-ng failed");
            return;
        }
    }
    Mailbox mailbox;
    SphinxEngine engine([&](EngineMessage&& m) { mailbox.post(std::move(m)); });
    const AsrHandle rec = openListening(engine);
    std::vector<double> waits;
    std::size_t n = 0;
    for (auto _ : state) {
        const std::size_t which = n++ % said.size();
        const auto& samples = said[which];
        engine.asrRecStart(rec, 1, 0);
        constexpr std::size_t kBuffer = 320; // 20 ms
        const auto heard = std::chrono::steady_clock::now();
        std::chrono::steady_clock::time_point spokenEnd{};
        std::atomic<bool> answered{false};
        std::thread microphone([&] {
            for (std::size_t at = 0; at < samples.size() && !answered; at += kBuffer) {
                const std::size_t next = std::min(samples.size(), at + kBuffer);
                std::this_thread::sleep_until(heard + std::chrono::microseconds(next * 1000000 / 16000));
                if (at <= ends[which] && ends[which] <= next) {
                    spokenEnd = std::chrono::steady_clock::now();
                }
                engine.asrRecAcqWaveBuffer(rec, samples.data() + at, static_cast<std::uint32_t>(2 * (next - at)));
            }
        });
        const bool got = mailbox.waitForResult(std::chrono::seconds(30));
        const auto answeredAt = std::chrono::steady_clock::now();
        answered = true;
        microphone.join();
        if (!got || spokenEnd == std::chrono::steady_clock::time_point{}) {
            state.SkipWithError("no result");
            break;
        }
        const double took = std::chrono::duration<double>(answeredAt - spokenEnd).count();
        state.SetIterationTime(took);
        waits.push_back(took);
        engine.asrRecBreak(rec);
    }
    engine.asrRecAcqClose(rec);
    if (!waits.empty()) {
        std::sort(waits.begin(), waits.end());
        state.counters["wait_s"] = waits[waits.size() / 2];
        state.counters["wait_max_s"] = waits.back();
    }
}

// The 16-bit samples of a 22050 Hz espeak-ng wave, taken to 16 kHz by dropping samples: close
// enough for timing, and the same audio for both decoders.
std::vector<std::int16_t> samples16k(const std::vector<char>& file) {
    std::vector<std::int16_t> out;
    const std::size_t count = (file.size() - 44) / 2;
    for (double at = 0; at < static_cast<double>(count); at += 22050.0 / 16000.0) {
        std::int16_t s = 0;
        std::memcpy(&s, file.data() + 44 + 2 * static_cast<std::size_t>(at), 2);
        out.push_back(s);
    }
    return out;
}

void BM_PhoneLoopBesideAgainstAfter(benchmark::State& state) {
    const std::string db = std::string(PARLAVO_SOURCE_DIR) + "/tests/platform/speech/db";
    DatabaseSettings settings;
    std::string detail;
    if (readDatabaseSettings(db, settings, detail) != kAsrOk) {
        state.SkipWithError(detail.c_str());
        return;
    }
    DecoderConfig sequentialConfig = settings.decoder;
    sequentialConfig.phoneLoopBeside = false;
    auto beside = PhraseDecoder::create(settings.decoder, detail);
    auto after = PhraseDecoder::create(sequentialConfig, detail);
    std::vector<std::vector<std::string>> phrases;
    for (const char* p : {"good morning", "where is the station", "I would like a coffee", "please speak more slowly",
                          "thank you very much", "how much is it"}) {
        phrases.push_back(PhraseDecoder::wordsOf(p));
    }
    if (!beside || !after || !beside->setPhrases(phrases, detail) || !after->setPhrases(phrases, detail)) {
        state.SkipWithError(detail.c_str());
        return;
    }
    std::vector<std::vector<std::int16_t>> utterances;
    for (const char* p : {"good morning", "where is the station", "I would like a coffee", "please speak more slowly"}) {
        const auto file = speak(p);
        if (file.size() < 1000) {
            state.SkipWithError("espeak-ng failed");
            return;
        }
        utterances.push_back(samples16k(file));
    }
    double besideSeconds = 0;
    double afterSeconds = 0;
    double spoken = 0;
    std::size_t n = 0;
    const auto timed = [](PhraseDecoder& decoder, const std::vector<std::int16_t>& samples) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(decoder.decode(samples.data(), samples.size(), 35));
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (auto _ : state) {
        const auto& samples = utterances[n % utterances.size()];
        double one = 0;
        if (n % 2 == 0) {
            one = timed(*beside, samples);
            afterSeconds += timed(*after, samples);
        } else {
            afterSeconds += timed(*after, samples);
            one = timed(*beside, samples);
        }
        besideSeconds += one;
        state.SetIterationTime(one);
        spoken += static_cast<double>(samples.size()) / 16000.0;
        ++n;
    }
    state.counters["beside_over_after"] = afterSeconds > 0 ? besideSeconds / afterSeconds : 0;
    state.counters["beside_of_utterance"] = spoken > 0 ? besideSeconds / spoken : 0;
    state.counters["after_of_utterance"] = spoken > 0 ? afterSeconds / spoken : 0;
}
BENCHMARK(BM_PhoneLoopBesideAgainstAfter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK(BM_EndOfUtteranceToResult)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);
BENCHMARK(BM_EndOfSpeechToResult)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);

} // namespace
