#include "platform/core/Log.h"

#include "platform/core/Cp1252.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {
namespace {

std::atomic<LogSink*> gSink{nullptr};

void writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return; // nowhere left to report a failing standard error
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void emit(std::string_view piece) {
    if (LogSink* sink = gSink.load(std::memory_order_acquire)) {
        sink->write(piece);
    } else {
        writeAll(STDERR_FILENO, piece.data(), piece.size());
    }
}

// How much of `text` is UTF-8: all of it, or, when the message was cut, all but a character the
// cut broke; 0 when some byte is not UTF-8 (the text is then the course's cp1252).
bool utf8Prefix(const char* text, std::size_t length, bool wasCut, std::size_t& valid) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::size_t at = 0;
    while (at < length) {
        const std::size_t size = cp1252::utf8SequenceLength(std::string_view(text + at, length - at));
        if (size == 0) {
            // A lead byte whose character the cut took away: the rest of it is gone, not wrong.
            const unsigned char lead = bytes[at];
            const std::size_t wanted = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            bool brokenByCut = wasCut && lead >= 0xC2 && lead <= 0xF4 && length - at < wanted;
            for (std::size_t i = at + 1; brokenByCut && i < length; ++i) brokenByCut = (bytes[i] & 0xC0) == 0x80;
            if (!brokenByCut) return false;
            break;
        }
        at += size;
    }
    valid = at;
    return true;
}

// cp1252 gives at most three UTF-8 bytes a character.
constexpr std::size_t kUtf8Max = 3 * kLogMessageMax;

// The message as UTF-8 into `out` (kUtf8Max bytes); answers its length.
std::size_t messageAsUtf8(const char* text, std::size_t length, bool wasCut, char* out) {
    std::size_t valid = 0;
    if (utf8Prefix(text, length, wasCut, valid)) {
        std::memcpy(out, text, valid);
        return valid;
    }
    std::size_t n = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const char32_t cp = cp1252::toCodePoint(static_cast<unsigned char>(text[i]));
        if (cp < 0x80) {
            out[n++] = static_cast<char>(cp);
        } else if (cp < 0x800) {
            out[n++] = static_cast<char>(0xC0 | (cp >> 6));
            out[n++] = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out[n++] = static_cast<char>(0xE0 | (cp >> 12));
            out[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out[n++] = static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return n;
}

void sendToViewer(LogLevel level, const char* text, std::size_t length) {
    const char* name = std::getenv(kLogSocketVariable);
    if (name == nullptr || *name == '\0') {
        return;
    }
    sockaddr_un address{};
    const std::size_t nameLength = std::strlen(name);
    if (nameLength >= sizeof(address.sun_path)) {
        return;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name, nameLength);

    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return;
    }
    char packet[1 + kUtf8Max];
    packet[0] = static_cast<char>(level);
    std::memcpy(packet + 1, text, length);
    // A viewer that is gone or too slow misses the message; logging never waits for it.
    (void)::sendto(fd, packet, 1 + length, MSG_DONTWAIT | MSG_NOSIGNAL,
                   reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    ::close(fd);
}

} // namespace

void logFormatV(LogLevel level, const char* format, std::va_list args) {
    char text[kLogMessageMax + 1];
    const int wanted = std::vsnprintf(text, sizeof(text), format, args);
    std::size_t length = 0;
    if (wanted > 0) {
        length = static_cast<std::size_t>(wanted) < sizeof(text) ? static_cast<std::size_t>(wanted) : kLogMessageMax;
    } else {
        text[0] = '\0';
    }
    char utf8[kUtf8Max];
    const std::size_t utf8Length = messageAsUtf8(text, length, wanted > static_cast<int>(kLogMessageMax), utf8);
    sendToViewer(level, utf8, utf8Length);
    emit(level == LogLevel::Error ? std::string_view("Error: ") : std::string_view("Scope: "));
    emit(std::string_view(utf8, utf8Length));
    emit("\n");
}

LogSink* setLogSink(LogSink* sink) noexcept { return gSink.exchange(sink, std::memory_order_acq_rel); }

} // namespace platform

void LogInfo(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    platform::logFormatV(platform::LogLevel::Info, format, args);
    va_end(args);
}

void LogError(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    platform::logFormatV(platform::LogLevel::Error, format, args);
    va_end(args);
}
