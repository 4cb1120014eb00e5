#pragma once
// The program's only tracing channel. `LogInfo` and `LogError` format like printf into a 256-byte
// buffer on the stack (a longer message is cut to its first 255 characters), then
//   1. when the environment variable PARLAVO_LOG_SOCKET names a local datagram socket (AF_UNIX) that
//      is there, send it one datagram: one byte with the level (0 information, 1 error) followed by
//      the message text without a terminating zero. The variable is read anew on every call, so a
//      viewer started or stopped while the program runs is picked up or dropped at the next message.
//      The send never blocks: a full or missing viewer simply misses the message;
//   2. write three pieces to standard error: the prefix "Scope: " or "Error: ", the text, and "\n".
// The text leaves as UTF-8: a message that is UTF-8 already goes as it is (less a character that the
// cut at 255 broke), any other is the course's cp1252 and is converted.
// Both are callable from any thread, keep no state between calls and allocate nothing on the heap.
//
// Texts that come from data, users or the system never stand as the format: write
// LogInfo("TSound: %s", name), never LogInfo(name). Only fixed literal texts may be the format.

#include <cstdarg>
#include <cstddef>
#include <string_view>

#if defined(__GNUC__) || defined(__clang__)
#define PARLAVO_PRINTF_FORMAT(formatIndex, firstArgument) \
    __attribute__((format(printf, formatIndex, firstArgument)))
#else
#define PARLAVO_PRINTF_FORMAT(formatIndex, firstArgument)
#endif

void LogInfo(const char* format, ...) PARLAVO_PRINTF_FORMAT(1, 2);
void LogError(const char* format, ...) PARLAVO_PRINTF_FORMAT(1, 2);

namespace platform {

enum class LogLevel : unsigned char { Info = 0, Error = 1 };

inline constexpr std::size_t kLogMessageMax = 255;
inline constexpr const char* kLogSocketVariable = "PARLAVO_LOG_SOCKET";

// The same as LogInfo/LogError with the level chosen by the caller.
void logFormatV(LogLevel level, const char* format, std::va_list args) PARLAVO_PRINTF_FORMAT(2, 0);

// Where the three writes of each message go; standard error unless a sink is installed. Tests install
// one to see the writes. The sink must be callable from any thread that logs.
class LogSink {
public:
    virtual void write(std::string_view piece) = 0;

protected:
    ~LogSink() = default;
};

// Installs `sink` (nullptr: standard error again) and returns the one it replaces. The caller keeps
// the sink alive until it is replaced.
LogSink* setLogSink(LogSink* sink) noexcept;

} // namespace platform
