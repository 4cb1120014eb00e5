#pragma once
// An engine for tests of the speech server and the screens: it keeps the same handles, states and
// state messages as the real engine, but its results, extra states and errors come from a script the
// test writes. Every call is recorded.
//
// An utterance ends, and the next scripted result is posted (Run, Processing, ASRM_RESULT, then back
// to Sleep, or to Idle after a push-to-talk stop), when:
//   - push-to-talk: asrRecStop after audio arrived;
//   - a whole wave file handed in as program buffers has all its data;
//   - the test calls speak() (engine capture or continuous listening).
// With no scripted result left the engine posts "###" with score 0.

#include "platform/speech/Engine.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::speech {

class ScriptedEngine final : public Engine {
public:
    struct Entry {
        std::string text;          // "phrase" or "phrase<action>" or "###"
        std::uint16_t score = 0;
        AsrHandle context = 0;     // 0: the first active context
    };

    explicit ScriptedEngine(MessageSink sink);
    ~ScriptedEngine() override;

    // The script.
    void queueResult(std::vector<Entry> entries);
    // Ends an utterance of `recognizer` now, as if speech had been heard; false when it is not
    // listening or has no active context.
    bool speak(AsrHandle recognizer);
    void postError(AsrHandle recognizer, std::int32_t code, std::uint16_t detail = 0);
    // Posts a state change the real engine never makes by itself (7 Recover, 8 Prompt).
    void postState(AsrHandle recognizer, std::int32_t state, std::uint16_t parameter = 0);
    // What asrDbGetInfo tells of every database: its language name and its wave formats.
    void setLanguage(std::string language);
    void setFormats(std::vector<WaveFormat> formats);
    // Opening a context whose name is already open answers the open one's handle, as an engine
    // that shares its grammars would.
    void setSharedContexts(bool shared);
    // The next call of `operation` ("asrCtxOpen", ...) fails with `code`.
    void failNext(const std::string& operation, std::int32_t code);
    // "asrRecStart(202)" and so on, in call order.
    std::vector<std::string> calls() const;
    std::vector<std::string> contextNames() const; // of the open contexts
    // The handle of the open context of that name (the last opened), 0 for none: a result can be
    // scripted for one context among several active ones.
    AsrHandle contextHandle(const std::string& name) const;
    std::size_t openDatabases() const;
    std::size_t openRecognizers() const;

    AsrHandle asrDbOpen(const char* path) override;
    std::int32_t asrDbClose(AsrHandle database) override;
    std::int32_t asrDbGetInfo(AsrHandle database, std::int32_t item, void* buffer, std::uint32_t* size) override;
    AsrHandle asrRecOpen(AsrHandle database, const char* environment, WindowHandle window, std::int32_t, std::int32_t) override;
    std::int32_t asrRecClose(AsrHandle recognizer) override;
    std::int32_t asrRecSetMode(AsrHandle recognizer, std::int32_t mode) override;
    std::int32_t asrRecGetMode(AsrHandle recognizer, std::int32_t* mode) override;
    std::int32_t asrRecSetParameter(AsrHandle recognizer, std::int32_t id, const void* value, std::uint32_t size) override;
    AsrHandle asrCtxOpen(AsrHandle database, const char* databaseName, const char* contextName, std::int32_t option) override;
    std::int32_t asrCtxClose(AsrHandle context, std::int32_t option) override;
    std::int32_t asrRecCtxActivate(AsrHandle recognizer, const ContextEntry* entries, std::int32_t count, std::int32_t) override;
    std::int32_t asrCtxGetInfo(AsrHandle recognizer, AsrHandle context, std::int32_t, void* buffer, std::uint32_t* size) override;
    std::int32_t asrRecAcqOpen(AsrHandle recognizer, const WaveFormat* format, std::int32_t source) override;
    std::int32_t asrRecStart(AsrHandle recognizer, WindowHandle window, std::int32_t) override;
    std::int32_t asrRecAcqWaveBuffer(AsrHandle recognizer, const void* bytes, std::uint32_t count) override;
    std::int32_t asrRecBreak(AsrHandle recognizer) override;
    std::int32_t asrRecStop(AsrHandle recognizer) override;
    std::int32_t asrRecAcqClose(AsrHandle recognizer) override;
    std::int32_t asrRecGetState(AsrHandle recognizer, std::int32_t* state) override;
    std::int32_t asrGetErrorText(AsrHandle handle, std::int32_t detail, std::int32_t code, char* buffer, std::uint32_t* size) override;

private:
    struct Recognizer;
    Recognizer* find(AsrHandle handle);
    std::int32_t scripted(const std::string& call);
    void deliver(Recognizer& rec, bool stopAfter);

    MessageSink m_sink;
    mutable std::mutex m_lock; // guards everything below; the engine is called from tests' threads
    AsrHandle m_next = kFirstHandle;
    std::map<AsrHandle, std::string> m_databases;
    std::map<AsrHandle, std::pair<AsrHandle, std::string>> m_contexts; // database, name
    std::map<AsrHandle, std::unique_ptr<Recognizer>> m_recognizers;
    std::deque<std::vector<Entry>> m_results;
    std::map<std::string, std::deque<std::int32_t>> m_failures;
    std::vector<std::string> m_calls;
    std::string m_language = "American English GI";
    std::vector<WaveFormat> m_formats;
    bool m_sharedContexts = false;
};

} // namespace platform::speech
