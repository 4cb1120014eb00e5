#include "resources/Rle8.h"
#include "resources/BytePieces.h"

#include <algorithm>
#include <cstring>

namespace resources {

using pieces::copy32;
using pieces::fill32;

namespace {

constexpr std::size_t kShortToken = 32;
// A token's bytes in whole 32-byte pieces.
constexpr std::size_t kLongestToken = 256;
// The longest row decoded through the row buffer; longer rows take the token-by-token path.
constexpr std::size_t kLongestBufferedRow = 1 << 16;

// One short run or literal into the row buffer at `column`, moving `at` and `column` past it; false
// (nothing done) for any other token. Always inlined: as a call, `at` and `column` would go through
// memory on every token.
[[gnu::always_inline]] inline bool decodeShortToken(const std::uint8_t* data, std::size_t& at, std::uint8_t* buffer, std::size_t& column) {
    const std::uint8_t a = data[at];
    const std::uint8_t b = data[at + 1];
    if (a != 0) {
        if (a > kShortToken) {
            return false;
        }
        fill32(buffer + column, b);
        column += a;
        at += 2;
    } else {
        if (b <= 2 || b > kShortToken) {
            return false;
        }
        copy32(buffer + column, data + at + 2);
        column += b;
        at += 2 + b + (b & 1U);
    }
    return true;
}

// Decodes short runs and literals into the row buffer from `at` and `column` until a token that is
// not one, the end of the fast data or the end of the buffer; moves both past what it decoded. A
// token takes at most 34 bytes of data and 32 of the buffer, so the bounds are checked once for
// eight tokens while both are far off.
inline void decodeShortTokens(const std::uint8_t* data, std::size_t& atInOut, std::size_t dataEnd, std::uint8_t* buffer,
                              std::size_t& columnInOut, std::size_t columnEnd) {
    constexpr std::size_t kBatch = 8;
    std::size_t at = atInOut;
    std::size_t column = columnInOut;
    // A token that is not short ends the whole stretch, without a second look.
    auto decodeStretch = [&] {
        while (at + kBatch * (2 + kShortToken) <= dataEnd && column + (kBatch - 1) * kShortToken <= columnEnd) {
            if (!decodeShortToken(data, at, buffer, column) || !decodeShortToken(data, at, buffer, column) ||
                !decodeShortToken(data, at, buffer, column) || !decodeShortToken(data, at, buffer, column) ||
                !decodeShortToken(data, at, buffer, column) || !decodeShortToken(data, at, buffer, column) ||
                !decodeShortToken(data, at, buffer, column) || !decodeShortToken(data, at, buffer, column)) {
                return;
            }
        }
        while (at < dataEnd && column <= columnEnd && decodeShortToken(data, at, buffer, column)) {
        }
    };
    decodeStretch();
    atInOut = at;
    columnInOut = column;
}

} // namespace

// Most tokens are short runs and literals of unpredictable length, so their bytes are written
// without branching on the length: 32 bytes of the run or of the literal always go into a row buffer
// with room after the row, and the row is copied out at its end. Row ends, long tokens, the end code
// and the last bytes of the data take the token-by-token path, which writes the output directly with
// the same cuts.
Rle8Result decodeRle8(std::span<const std::uint8_t> data, std::span<std::uint8_t> out, std::size_t rowLength) {
    std::size_t row = 0;
    std::size_t column = 0;
    std::size_t at = 0;
    const std::size_t size = out.size();
    // How many of `count` bytes at `from` in the current row still fit in the output.
    auto room = [&](std::size_t from, std::size_t count) -> std::size_t {
        const std::size_t start = row * rowLength + from;
        return start >= size ? 0 : std::min(count, size - start);
    };

    thread_local std::vector<std::uint8_t> rowBuffer;
    const std::size_t bufferLength = std::min(rowLength, kLongestBufferedRow) + 2 * kShortToken + kLongestToken;
    if (rowBuffer.size() < bufferLength) {
        rowBuffer.resize(bufferLength);
    }
    std::uint8_t* buffer = rowBuffer.data();
    // Columns [copied, column) of the current row are in the buffer and not yet in the output.
    std::size_t copied = 0;
    auto copyOut = [&] {
        if (const std::size_t n = room(copied, column - copied); n > 0) {
            std::memcpy(out.data() + row * rowLength + copied, buffer + copied, n);
        }
        copied = column;
    };

    const std::uint8_t* d = data.data();
    // The buffered path reads up to 34 bytes from a token's start and writes 32 from its column.
    const std::size_t fastDataEnd = data.size() >= 2 + kShortToken ? data.size() - 2 - kShortToken : 0;
    const std::size_t fastColumnEnd = bufferLength - kShortToken;
    while (true) {
        decodeShortTokens(d, at, fastDataEnd, buffer, column, fastColumnEnd);
        if (at + 1 >= data.size()) {
            break;
        }
        const std::uint8_t a = d[at];
        const std::uint8_t b = d[at + 1];
        if ((a != 0 || b > 2) && column + kLongestToken <= bufferLength) {
            // A long token into the buffer in whole 32-byte pieces, when its bytes are all there.
            const std::size_t length = a != 0 ? a : b;
            if (a != 0) {
                for (std::size_t i = 0; i < length; i += kShortToken) {
                    fill32(buffer + column + i, b);
                }
                column += length;
                at += 2;
                continue;
            }
            if (at + 2 + kLongestToken <= data.size()) {
                for (std::size_t i = 0; i < length; i += kShortToken) {
                    copy32(buffer + column + i, d + at + 2 + i);
                }
                column += length;
                at += 2 + length + (length & 1U);
                continue;
            }
            if (at + 2 + length <= data.size()) {
                std::memcpy(buffer + column, d + at + 2, length);
                column += length;
                at += 2 + length + (length & 1U);
                continue;
            }
        }
        // The token-by-token path.
        copyOut();
        at += 2;
        if (a > 0) {
            if (const std::size_t n = room(column, a); n > 0) {
                std::memset(out.data() + row * rowLength + column, b, n);
            }
            column += a;
        } else if (b == 0) {
            ++row;
            column = 0;
        } else if (b == 1) {
            return Rle8Result::Ok;
        } else if (b == 2) {
            return Rle8Result::DeltaEscape;
        } else {
            const std::size_t available = std::min<std::size_t>(b, data.size() - at);
            if (const std::size_t n = room(column, available); n > 0) {
                std::memcpy(out.data() + row * rowLength + column, d + at, n);
            }
            column += b;
            at += b + (b & 1U);
            if (available < b) {
                copied = column;
                break;
            }
        }
        copied = column;
    }
    copyOut();
    return Rle8Result::Ok;
}

std::vector<std::uint8_t> encodeRle8(std::span<const std::uint8_t> pixels, std::size_t width, std::size_t height,
                                     std::size_t rowLength) {
    std::vector<std::uint8_t> out;
    for (std::size_t r = 0; r < height; ++r) {
        const std::uint8_t* line = pixels.data() + r * rowLength;
        std::size_t x = 0;
        while (x < width) {
            std::size_t run = 1;
            while (x + run < width && run < 255 && line[x + run] == line[x]) {
                ++run;
            }
            if (run >= 3 || width - x < 3) {
                out.push_back(static_cast<std::uint8_t>(run));
                out.push_back(line[x]);
                x += run;
                continue;
            }
            // A literal stretch up to the next run of three equal bytes.
            std::size_t end = x;
            while (end < width && end - x < 255) {
                if (end + 2 < width && line[end] == line[end + 1] && line[end] == line[end + 2]) {
                    break;
                }
                ++end;
            }
            const std::size_t count = end - x;
            if (count < 3) {
                for (std::size_t i = 0; i < count; ++i) {
                    out.push_back(1);
                    out.push_back(line[x + i]);
                }
            } else {
                out.push_back(0);
                out.push_back(static_cast<std::uint8_t>(count));
                out.insert(out.end(), line + x, line + end);
                if (count & 1U) {
                    out.push_back(0);
                }
            }
            x = end;
        }
        out.push_back(0);
        out.push_back(r + 1 == height ? 1 : 0);
    }
    if (height == 0) {
        out.push_back(0);
        out.push_back(1);
    }
    return out;
}

} // namespace resources
