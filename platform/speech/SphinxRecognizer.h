#pragma once
// The parts of SphinxEngine behind its handles: the open database, a context (one grammar) and a
// recognizer with its worker thread. Internal to the engine.

#include "platform/speech/BnfGrammar.h"
#include "platform/speech/Endpointer.h"
#include "platform/speech/EngineCapture.h"
#include "platform/speech/RecognizerStates.h"
#include "platform/speech/SpeechDatabase.h"
#include "platform/speech/SphinxEngine.h"
#include "platform/speech/WaveStream.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform::speech {

class SphinxEngine::Database {
public:
    AsrHandle handle = 0;
    std::unique_ptr<SpeechDatabase> data;
    // Which recognizer's active set the shared decoder listens for; guarded by the decoder lock.
    const void* grammarOwner = nullptr;
    std::uint64_t grammarVersion = 0;
};

class SphinxEngine::Context {
public:
    AsrHandle handle = 0;
    AsrHandle database = 0;
    std::string name;
    std::vector<GrammarPhrase> phrases;
    std::vector<std::vector<std::string>> words; // what the decoder listens for, per phrase
};

class SphinxEngine::Recognizer {
public:
    Recognizer(AsrHandle handle, std::shared_ptr<Database> database, WindowHandle window, MessageSink sink,
               std::optional<audio::CaptureOptions> microphone);
    ~Recognizer();
    Recognizer(const Recognizer&) = delete;
    Recognizer& operator=(const Recognizer&) = delete;

    AsrHandle handle() const { return m_handle; }
    AsrHandle databaseHandle() const { return m_database->handle; }

    std::int32_t setMode(std::int32_t mode);
    std::int32_t mode();
    std::int32_t setParameter(std::int32_t id, std::int32_t value);
    std::int32_t activate(std::vector<std::shared_ptr<Context>> contexts);
    void forgetContext(AsrHandle context);
    std::int32_t acqOpen(const WaveFormat* format, std::int32_t source, std::string& detail);
    std::int32_t start();
    std::int32_t waveBuffer(const std::uint8_t* bytes, std::uint32_t count, std::string& detail);
    std::int32_t breakListening();
    std::int32_t stop();
    std::int32_t acqClose();
    std::int32_t state();
    void close();

private:
    struct Item {
        enum class Kind { Audio, EndOfFile, Stop } kind = Kind::Audio;
        std::vector<std::int16_t> samples;
        bool wholeFile = false; // audio of a wave file: one utterance, however it pauses
        std::uint64_t generation = 0;
    };

    // All below with m_lock held.
    void postProgress(std::uintptr_t percent, const char* text);
    void abandonUtterance();
    void push(Item item);

    void captured(const std::int16_t* samples, std::size_t count);
    void work();
    void decodeAndPost(std::unique_lock<std::mutex>& lock, std::vector<std::int16_t> samples, std::uint64_t generation,
                       bool final);
    // Once the speech of the utterance being heard is over, decodes it while the rest (silence)
    // comes in: the decoder keeps the answer for the decode at the utterance's end. The caller
    // judges that the speech is over (the endpointer live, the decoder's own cut for a file).
    void decodeAhead(std::unique_lock<std::mutex>& lock, const std::vector<std::int16_t>& samples,
                     std::uint64_t generation);
    // Decodes with the active grammars and settings, on the database's decoder under its own lock
    // and without m_lock; returns the contexts it decoded with.
    std::vector<std::shared_ptr<Context>> runDecoder(std::unique_lock<std::mutex>& lock,
                                                     const std::vector<std::int16_t>& samples,
                                                     std::vector<ScoredPhrase>& scored, std::string& failure);

    const AsrHandle m_handle;
    const std::shared_ptr<Database> m_database;
    const std::optional<audio::CaptureOptions> m_microphone; // none: the process's microphone setting

    std::mutex m_lock; // guards everything below except the worker's own buffers
    std::condition_variable m_wake;
    RecognizerStates m_states;
    std::int32_t m_parameters[kParameterCount] = {300, 0, 35, 75, 500, 10, 1600, 0};
    std::vector<std::shared_ptr<Context>> m_active;
    std::uint64_t m_activeVersion = 0;
    std::unique_ptr<EngineCapture> m_capture;
    std::uint64_t m_generation = 0;
    std::deque<Item> m_queue;
    bool m_workerBusy = false;   // the worker holds audio of an utterance or is decoding
    bool m_quit = false;
    std::thread m_worker;

    // The worker's own.
    std::uint64_t m_workerGeneration = 0;
    std::vector<std::int16_t> m_buffer;  // push-to-talk or wave-file audio
    std::unique_ptr<Endpointer> m_endpointer;
    std::vector<std::pair<AsrHandle, std::string>> m_entries; // per decoder phrase: context, result text
};

} // namespace platform::speech
