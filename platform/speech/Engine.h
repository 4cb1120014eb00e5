#pragma once
// The recognition engine as the speech server calls it. Calls that create a handle return it (200 or
// more) or an error code; the others return 0 or an error code (AsrTypes.h). Every state change a
// call causes is made before the call returns and is also posted as ASRM_STATE; changes that happen
// later (speech found, decoding, back to listening) are posted from the engine's own threads. Both
// engines keep their states in one shared machine (RecognizerStates.h), which also says which waits
// of the speech server each state ends. State 7 is never entered.
//
// Engines post their messages through a MessageSink while holding their own lock, from the
// caller's thread or their own: a sink only queues the message for the window and returns. It must
// never call back into the engine, nor wait for anything the engine's callers may hold.
//
// Text arguments and texts handed back are cp1252, as the course data stores them.

#include "platform/speech/AsrTypes.h"

#include <cstddef>
#include <cstdint>

namespace platform::speech {

class Engine {
public:
    virtual ~Engine() = default;

    // A database is a folder: the engine's settings, dictionary additions and the ".bnf" grammars.
    virtual AsrHandle asrDbOpen(const char* path) = 0;
    virtual std::int32_t asrDbClose(AsrHandle database) = 0;
    // Items: 0 language, 4 environment (texts), 8 the accepted wave formats (14-byte records),
    // 9 their count (a 32-bit value). A null buffer asks for the size only; a buffer too small gives
    // kAsrBufferTooSmall with the size needed.
    virtual std::int32_t asrDbGetInfo(AsrHandle database, std::int32_t item, void* buffer, std::uint32_t* size) = 0;

    virtual AsrHandle asrRecOpen(AsrHandle database, const char* environment, WindowHandle window, std::int32_t, std::int32_t) = 0;
    virtual std::int32_t asrRecClose(AsrHandle recognizer) = 0;
    virtual std::int32_t asrRecSetMode(AsrHandle recognizer, std::int32_t mode) = 0;
    virtual std::int32_t asrRecGetMode(AsrHandle recognizer, std::int32_t* mode) = 0;
    virtual std::int32_t asrRecSetParameter(AsrHandle recognizer, std::int32_t id, const void* value, std::uint32_t size) = 0;

    // A context is the grammar "<name>.bnf" of the database folder.
    virtual AsrHandle asrCtxOpen(AsrHandle database, const char* databaseName, const char* contextName, std::int32_t option) = 0;
    virtual std::int32_t asrCtxClose(AsrHandle context, std::int32_t option) = 0;
    // Exactly the listed contexts become active (count 0: none).
    virtual std::int32_t asrRecCtxActivate(AsrHandle recognizer, const ContextEntry* entries, std::int32_t count, std::int32_t) = 0;
    // NUL-separated texts: the context name, then every text a result can carry.
    virtual std::int32_t asrCtxGetInfo(AsrHandle recognizer, AsrHandle context, std::int32_t, void* buffer, std::uint32_t* size) = 0;

    // format null stands for -1 (the engine's own choice, with source 2).
    virtual std::int32_t asrRecAcqOpen(AsrHandle recognizer, const WaveFormat* format, std::int32_t source) = 0;
    virtual std::int32_t asrRecStart(AsrHandle recognizer, WindowHandle window, std::int32_t) = 0;
    // The bytes are copied before the call returns.
    virtual std::int32_t asrRecAcqWaveBuffer(AsrHandle recognizer, const void* bytes, std::uint32_t count) = 0;
    virtual std::int32_t asrRecBreak(AsrHandle recognizer) = 0;
    virtual std::int32_t asrRecStop(AsrHandle recognizer) = 0;
    virtual std::int32_t asrRecAcqClose(AsrHandle recognizer) = 0;
    virtual std::int32_t asrRecGetState(AsrHandle recognizer, std::int32_t* state) = 0;

    // The text of `code`; when `handle` last failed with that code, the text also names what failed
    // (the file, the line, the word).
    virtual std::int32_t asrGetErrorText(AsrHandle handle, std::int32_t detail, std::int32_t code, char* buffer, std::uint32_t* size) = 0;
};

} // namespace platform::speech
