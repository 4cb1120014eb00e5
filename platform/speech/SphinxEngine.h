#pragma once
// The recognition engine over PocketSphinx. Each recognizer runs one worker thread that finds the
// utterances in its audio and decodes them; results and later state changes are posted from there.
// Handles of every kind come from one counter starting at 200.

#include "platform/audio/WaveIn.h"
#include "platform/speech/Engine.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace platform::speech {

class SphinxEngine final : public Engine {
public:
    // What the engine's own microphone (source 2) hears; none: the process's microphone setting
    // (platform/audio/Microphone.h) as it is at each acquisition.
    explicit SphinxEngine(MessageSink sink, std::optional<audio::CaptureOptions> microphone = std::nullopt);
    ~SphinxEngine() override;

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

    class Database;
    class Context;
    class Recognizer;

private:
    std::shared_ptr<Database> database(AsrHandle handle);
    std::shared_ptr<Recognizer> recognizer(AsrHandle handle);
    std::shared_ptr<Context> context(AsrHandle handle);
    AsrHandle newHandle();
    // Remembers what failed for asrGetErrorText and passes the code on.
    std::int32_t fail(AsrHandle handle, std::int32_t code, std::string detail);

    MessageSink m_sink;
    std::optional<audio::CaptureOptions> m_microphone;
    std::mutex m_lock; // guards the handle tables, the counter and the error details
    AsrHandle m_next = kFirstHandle;
    std::map<AsrHandle, std::shared_ptr<Database>> m_databases;
    // The database closed last, kept until the next open: reopening the same one takes its decoder.
    std::shared_ptr<Database> m_lastClosed;
    std::map<AsrHandle, std::shared_ptr<Recognizer>> m_recognizers;
    std::map<AsrHandle, std::shared_ptr<Context>> m_contexts;
    std::map<AsrHandle, std::pair<std::int32_t, std::string>> m_errors;
};

} // namespace platform::speech
