#pragma once
// What the engine tests share: a mailbox standing in for the recognizer's window, the speech
// server's state waits with a watchdog, and spoken audio made with espeak-ng.

#include "platform/speech/Engine.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace speechtest {

using namespace platform::speech;

// The window's message queue. Payloads stay alive as long as the message is kept.
class Mailbox {
public:
    void post(EngineMessage&& m) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_messages.push_back(std::move(m));
        m_wake.notify_all();
    }
    MessageSink sink() {
        return [this](EngineMessage&& m) { post(std::move(m)); };
    }
    bool take(EngineMessage& m, std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(m_lock);
        if (!m_wake.wait_for(lock, timeout, [this] { return !m_messages.empty(); })) {
            return false;
        }
        m = std::move(m_messages.front());
        m_messages.pop_front();
        return true;
    }

private:
    std::mutex m_lock; // guards m_messages
    std::condition_variable m_wake;
    std::deque<EngineMessage> m_messages;
};

// The speech server's wait: ask for the state; while it is not one of `wanted`, take the next
// message (kept in `seen`) and ask again. Where the server would block for ever, this fails after
// the watchdog instead.
inline bool waitForStates(Engine& engine, AsrHandle rec, Mailbox& mailbox, std::set<std::int32_t> wanted,
                          std::vector<EngineMessage>& seen,
                          std::chrono::milliseconds watchdog = std::chrono::milliseconds(20000)) {
    for (;;) {
        std::int32_t state = -1;
        engine.asrRecGetState(rec, &state);
        if (wanted.count(state) != 0) {
            return true;
        }
        EngineMessage m;
        if (!mailbox.take(m, watchdog)) {
            return false;
        }
        seen.push_back(std::move(m));
    }
}

// Takes messages until a result comes; false after the watchdog.
inline bool waitForResult(Mailbox& mailbox, std::vector<EngineMessage>& seen,
                          std::chrono::milliseconds watchdog = std::chrono::milliseconds(20000)) {
    for (;;) {
        EngineMessage m;
        if (!mailbox.take(m, watchdog)) {
            return false;
        }
        const bool result = m.message == ASRM_RESULT;
        seen.push_back(std::move(m));
        if (result) {
            return true;
        }
    }
}

struct Entry {
    std::string text;
    std::int32_t context = 0;
    std::uint16_t score = 0;
};

inline std::vector<Entry> entriesOf(const EngineMessage& m) {
    std::vector<Entry> entries;
    const auto* r = reinterpret_cast<const ASRResult*>(m.lParam);
    const char* text = r->texts;
    for (std::uint16_t i = 0; i < r->count; ++i) {
        entries.push_back({text, r->contexts[i], r->scores[i]});
        text += std::string(text).size() + 1;
    }
    return entries;
}

// The state numbers of the ASRM_STATE messages among `seen`, "R" for each result and "E" with the
// code for each error, in order.
inline std::string trace(const std::vector<EngineMessage>& seen) {
    std::string out;
    for (const auto& m : seen) {
        if (m.message == ASRM_STATE) {
            out += std::to_string(m.lParam & 0xFFFF);
        } else if (m.message == ASRM_RESULT) {
            out += "R";
        } else if (m.message == ASRM_ERROR) {
            out += "E" + std::to_string(m.lParam >> 16);
        }
    }
    return out;
}

std::filesystem::path testDatabase();   // the grammars of the spoken test set
std::filesystem::path scratch(const std::string& name); // a fresh folder below PARLAVO_TEST_TMP
// espeak-ng's wave file of `text` (22050 Hz), made once.
std::filesystem::path spoken(const std::string& text, const std::string& voice = "en-us");
// The same at `wordsPerMinute`, its leading silence cut: the voice is there from the first sample,
// as a learner's answer is when it starts as listening does.
std::filesystem::path spokenAtOnce(const std::string& text, const std::string& voice, int wordsPerMinute);
std::vector<std::uint8_t> readFile(const std::filesystem::path& file);
void writeFile(const std::filesystem::path& file, const std::string& text);
// The 16-bit samples of a wave file made by spoken(), resampled by sox to `rate`.
std::vector<std::int16_t> samplesAt(const std::filesystem::path& wave, std::uint32_t rate);
std::vector<std::uint8_t> riff(const std::vector<std::int16_t>& samples, std::uint32_t rate, std::uint16_t bits = 16,
                               std::uint16_t channels = 1);

} // namespace speechtest
