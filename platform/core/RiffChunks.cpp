#include "platform/core/RiffChunks.h"

#include <algorithm>
#include <cstring>

namespace platform {

bool isRiffForm(std::span<const std::uint8_t> head, std::string_view form) {
    return head.size() >= kRiffHeaderBytes && form.size() == 4 && std::memcmp(head.data(), "RIFF", 4) == 0 &&
           std::memcmp(head.data() + 8, form.data(), 4) == 0;
}

std::optional<RiffChunk> riffChunkAt(std::span<const std::uint8_t> window, std::uint64_t at, std::uint64_t windowStart) {
    if (at < windowStart || at - windowStart > window.size() ||
        window.size() - (at - windowStart) < kRiffChunkHeaderBytes) {
        return std::nullopt;
    }
    const std::uint8_t* header = window.data() + (at - windowStart);
    RiffChunk chunk;
    std::memcpy(chunk.id.data(), header, 4);
    chunk.size = loadLe32(header + 4);
    chunk.offset = at + kRiffChunkHeaderBytes;
    return chunk;
}

std::optional<RiffChunk> RiffWalker::next() {
    auto chunk = riffChunkAt(m_file, m_next);
    if (chunk) {
        m_next = chunk->next();
    }
    return chunk;
}

std::span<const std::uint8_t> RiffWalker::data(const RiffChunk& chunk) const {
    if (chunk.offset >= m_file.size()) {
        return {};
    }
    const auto held = std::min<std::uint64_t>(chunk.size, m_file.size() - chunk.offset);
    return m_file.subspan(static_cast<std::size_t>(chunk.offset), static_cast<std::size_t>(held));
}

} // namespace platform
