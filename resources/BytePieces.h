#pragma once
// Fixed-size byte pieces for the picture decoders' fast loops: each piece is loaded whole before it
// is stored, so a piece may overlap the bytes it reads from (strings copied forward in the output).
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace resources::pieces {

// 16 bytes from `from` to `to`.
inline void copy16(std::uint8_t* to, const std::uint8_t* from) {
    std::uint8_t piece[16];
    std::memcpy(piece, from, 16);
    std::memcpy(to, piece, 16);
}

// 32 bytes from `from` to `to`; both halves are loaded before either is stored.
inline void copy32(std::uint8_t* to, const std::uint8_t* from) {
#if defined(__SSE2__)
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), b);
#else
    std::uint8_t piece[32];
    std::memcpy(piece, from, 32);
    std::memcpy(to, piece, 32);
#endif
}

// 16 bytes of each byte value, so that a fill loads its piece where spreading the byte over a
// register would take several steps. Each decoder has its own copy, addressed directly.
struct FillPieces {
    alignas(16) std::uint8_t piece[256][16];
};
static constexpr FillPieces kFillPieces = [] {
    FillPieces p{};
    for (int v = 0; v < 256; ++v) {
        for (std::uint8_t& b : p.piece[v]) {
            b = static_cast<std::uint8_t>(v);
        }
    }
    return p;
}();

// 32 bytes of `value` at `to`.
inline void fill32(std::uint8_t* to, std::uint8_t value) {
#if defined(__SSE2__)
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(kFillPieces.piece[value]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), v);
#else
    std::memset(to, value, 32);
#endif
}

} // namespace resources::pieces
