#pragma once
// RIFF files (wave sounds): a 12-byte header ("RIFF", the size of what follows, a form type such as
// "WAVE"), then chunks, each an id of four characters, a 32-bit little-endian size and that many
// bytes, padded to an even length. The walker only finds chunks; what a chunk means is its reader's.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace platform {

inline constexpr std::size_t kRiffHeaderBytes = 12;
inline constexpr std::size_t kRiffChunkHeaderBytes = 8;

inline std::uint16_t loadLe16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t loadLe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

struct RiffChunk {
    std::array<char, 4> id{};
    std::uint32_t size = 0;   // as its header declares it
    std::uint64_t offset = 0; // of its first data byte, from the start of the file

    bool is(std::string_view fourcc) const { return fourcc == std::string_view(id.data(), id.size()); }
    // Where the following chunk's header starts.
    std::uint64_t next() const { return offset + size + (size & 1u); }
};

// Whether `head` starts a RIFF file whose form type is `form` ("WAVE").
bool isRiffForm(std::span<const std::uint8_t> head, std::string_view form);

// The chunk whose header starts at file offset `at`, read from `window`: the file's bytes from offset
// `windowStart` on. Nothing while the window does not hold all of that header.
std::optional<RiffChunk> riffChunkAt(std::span<const std::uint8_t> window, std::uint64_t at,
                                     std::uint64_t windowStart = 0);

// The chunks of a RIFF file held in memory, in file order, from the first after the header.
class RiffWalker {
public:
    explicit RiffWalker(std::span<const std::uint8_t> file) : m_file(file) {}

    // The next chunk whose header the file holds whole; nothing at the end.
    std::optional<RiffChunk> next();
    // The chunk's bytes that the file holds: fewer than its size when the file ends inside it.
    std::span<const std::uint8_t> data(const RiffChunk& chunk) const;
    bool isWhole(const RiffChunk& chunk) const { return chunk.offset + chunk.size <= m_file.size(); }

private:
    std::span<const std::uint8_t> m_file;
    std::uint64_t m_next = kRiffHeaderBytes;
};

} // namespace platform
