#include "resources/Lzw.h"
#include "resources/BytePieces.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>

namespace resources {

using pieces::copy16;
using pieces::copy32;

namespace {

constexpr int kClear = 256;
constexpr int kEnd = 257;
constexpr int kFirstEntry = 258;
constexpr std::size_t kTableSize = 34003;
constexpr int kMaxWidth = 15;

// Codes most significant bit first, from a 64-bit buffer refilled eight bytes at a time. The valid
// bits sit at the top of the buffer; below them may lie the leading bits of the next byte, which a
// later refill ORs in again with the same values.
struct BitReader {
    explicit BitReader(std::span<const std::uint8_t> d) : data(d.data()), size(d.size()) {}

    // The next code of `width` bits; the end code when the data runs out (a partial code is dropped).
    int read(int width) {
        if (bits < width) {
            refill();
            if (bits < width) {
                return kEnd;
            }
        }
        return take(width);
    }

    // Whether eight more bytes can be loaded at once.
    bool roomy() const { return at + 8 <= size; }

    // Tops the buffer up to at least 56 bits from eight bytes of data; roomy() must hold.
    void refillWhole() {
        std::uint64_t word;
        std::memcpy(&word, data + at, 8);
        buffer |= __builtin_bswap64(word) >> bits;
        at += static_cast<std::size_t>((63 - bits) >> 3);
        bits |= 56;
    }

    void refill() {
        if (roomy()) {
            refillWhole();
            return;
        }
        while (bits <= 56 && at < size) {
            buffer |= static_cast<std::uint64_t>(data[at++]) << (56 - bits);
            bits += 8;
        }
    }

    int take(int width) {
        const int code = static_cast<int>(buffer >> (64 - width));
        buffer <<= width;
        bits -= width;
        return code;
    }

    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::uint64_t buffer = 0;
    int bits = 0;
};

class BitWriter {
public:
    void write(int code, int width) {
        buffer_ = (buffer_ << width) | static_cast<std::uint32_t>(code);
        bits_ += width;
        while (bits_ >= 8) {
            bits_ -= 8;
            out_.push_back(static_cast<std::uint8_t>(buffer_ >> bits_));
        }
    }
    std::vector<std::uint8_t> finish() {
        if (bits_ > 0) {
            out_.push_back(static_cast<std::uint8_t>(buffer_ << (8 - bits_)));
        }
        return std::move(out_);
    }

private:
    std::vector<std::uint8_t> out_;
    std::uint32_t buffer_ = 0;
    int bits_ = 0;
};

// The decoder's dictionary growth, shared by the encoder so that both agree on code widths.
struct CodeSpace {
    int next = kFirstEntry;
    int width = 9;
    int limit = 512;
    void reset() {
        next = kFirstEntry;
        width = 9;
        limit = 512;
    }
    // Returns whether an entry was made at `next` (before advancing).
    bool advance() {
        if (next > limit) {
            return false;
        }
        ++next;
        if (next >= limit && width < kMaxWidth) {
            ++width;
            limit = 1 << width;
        }
        return true;
    }
};


// The decoder as it always was: each string expanded by walking its prefix chain. Malformed
// streams (codes out of order, no leading clear) are decoded this way, from the start.
std::size_t decodeByChains(std::span<const std::uint8_t> data, std::span<std::uint8_t> out) {
    auto prefix = std::make_unique<std::int32_t[]>(kTableSize);
    auto suffix = std::make_unique<std::uint8_t[]>(kTableSize);
    auto stack = std::make_unique<std::uint8_t[]>(kTableSize);
    BitReader reader(data);
    CodeSpace space;
    std::size_t written = 0;
    int previous = -1;
    std::uint8_t previousFirst = 255;

    // Expands `code` onto the stack (last byte at the bottom); returns the length, 0 when too long.
    auto expand = [&](int code, std::size_t depth) -> std::size_t {
        while (code > kEnd) {
            if (depth >= kTableSize) {
                return 0;
            }
            stack[depth++] = suffix[static_cast<std::size_t>(code)];
            code = prefix[static_cast<std::size_t>(code)];
        }
        if (depth >= kTableSize) {
            return 0;
        }
        stack[depth++] = static_cast<std::uint8_t>(code & 0xFF);
        return depth;
    };

    int code = reader.read(space.width);
    while (code != kEnd) {
        if (code == kClear) {
            space.reset();
            code = reader.read(space.width);
            if (code == kEnd || written >= out.size()) {
                break;
            }
            out[written++] = static_cast<std::uint8_t>(code & 0xFF);
            previousFirst = static_cast<std::uint8_t>(code & 0xFF);
        } else {
            std::size_t length = 0;
            if (code < space.next) {
                length = expand(code, 0);
            } else {
                // Not yet in the dictionary: the previous string plus its own first byte.
                stack[0] = previousFirst;
                length = expand(previous, 1);
            }
            if (length == 0) {
                break;
            }
            const std::uint8_t first = stack[length - 1];
            // The string lies reversed on the stack; what does not fit ends decoding.
            const std::size_t fits = std::min(length, out.size() - written);
            for (std::size_t i = 0; i < fits; ++i) {
                out[written + i] = stack[length - 1 - i];
            }
            written += fits;
            if (fits < length) {
                break;
            }
            previousFirst = first;
            if (space.next <= space.limit) {
                prefix[static_cast<std::size_t>(space.next)] = previous;
                suffix[static_cast<std::size_t>(space.next)] = first;
                space.advance();
            }
        }
        previous = code;
        code = reader.read(space.width);
    }
    return written;
}

// A well-formed stream's strings all lie in the output already: each code is kept as where its
// string starts and its length, and decoding a code copies those bytes forward. A literal code's
// string is its own byte in kLiterals, every other code's lies in the output.

// The clear and end codes carry a length no output has room for, so the fast loop's room check
// sends them to the careful loop without a test of their own.
constexpr std::uint32_t kNoRoom = 0x7FFFFFFF;
// The fast loop writes whole 16-byte pieces and at least two of them, so it keeps this far from the
// output's end.
constexpr std::size_t kOver = 32;
// The entry the dictionary's last 15-bit code makes; after it the dictionary is full.
constexpr int kLastEntry = 1 << kMaxWidth;

// The literal codes' strings: code c's single byte is kLiterals[c], with room after it for a whole
// 32-byte load.
constexpr std::array<std::uint8_t, 256 + kOver> kLiterals = [] {
    std::array<std::uint8_t, 256 + kOver> bytes{};
    for (std::size_t i = 0; i < 256; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i);
    }
    return bytes;
}();

// The entry table, kept per thread between frames (a frame is decoded on one thread). Entries
// past the literals point into the output of the frame that made them; each frame makes its own
// before it names them.
struct EntryTable {
    const std::uint8_t* from[kTableSize];
    std::uint32_t length[kTableSize];
    EntryTable() {
        for (std::size_t c = 0; c < 256; ++c) {
            from[c] = kLiterals.data() + c;
            length[c] = 1;
        }
        from[kClear] = from[kEnd] = kLiterals.data();
        length[kClear] = length[kEnd] = kNoRoom;
    }
    void set(int code, const std::uint8_t* start, std::uint32_t bytes) {
        from[code] = start;
        length[code] = bytes;
    }
};

EntryTable& entryTable() {
    thread_local std::unique_ptr<EntryTable> table;
    if (!table) {
        table = std::make_unique<EntryTable>();
    }
    return *table;
}

// Everything the decoding loops carry from one code to the next.
struct InOrder {
    CodeSpace space;
    std::uint8_t* out;
    std::size_t size;
    std::size_t written = 0;
    std::uint32_t previousStart = 0;
    std::uint32_t previousLength = 0;
};

// Answers of the fast loops: the caller reads the next code itself; the codes of one width are done.
constexpr int kReadNext = -2;
constexpr int kWidthDone = -3;

// The bytes of a string past its first 32, in 16-byte pieces.
inline void copyLongString(std::uint8_t* to, const std::uint8_t* from, std::size_t length) {
    for (std::size_t i = 32; i < length; i += 16) {
        copy16(to + i, from + i);
    }
}

// The codes of one width `W`, in order, while eight bytes of data are left to load and the output
// has room for 32 bytes a code of the group. One load of the data gives the codes of a whole group.
// Each width is a function of its own, out of line, so that its loop keeps its values in registers.
// `Full`: the dictionary makes no more entries (then no code can name the entry being made, nor one
// past it). The entry the next code makes is already in table[next] on entry, and is left there.
// Strings are copied in 16-byte pieces, the bytes past their end being written over by the strings
// after them. Answers the first code left to the careful loop (already read), kWidthDone when the
// dictionary has grown to the next width, or kReadNext.
template <int W, bool Full>
[[gnu::noinline]] int decodeAtWidth(EntryTable& table, InOrder& st, BitReader& reader) {
    constexpr unsigned kGroup = 56 / W;
    // The value of `next` once every code of this width is read.
    constexpr std::size_t kEndOfWidth = W < kMaxWidth ? std::size_t{1} << W : kLastEntry + 1;
    const std::uint8_t** const from = table.from;
    std::uint32_t* const length = table.length;
    std::uint8_t* const out = st.out;
    const std::uint8_t* const stop = out + (st.size - kOver);
    const std::uint8_t* const data = reader.data;
    const std::uint8_t* in = data + reader.at;
    const std::uint8_t* const lastLoad = data + (reader.size - 8);
    std::uint64_t buffer = reader.buffer;
    unsigned bits = static_cast<unsigned>(reader.bits);
    std::uint8_t* to = out + st.written;
    std::size_t next = static_cast<std::size_t>(st.space.next);

    // One code of a group that started with room for 32 bytes a code; false when it is left to the
    // careful loop: out of order, a clear or end code, or too long for the room left to the group.
    auto decodeOne = [&](std::size_t code) -> bool {
        if (!Full && code > next) [[unlikely]] {
            return false;
        }
        const std::uint32_t bytes = length[code];
        const std::uint8_t* const string = from[code];
        if (bytes > 32) [[unlikely]] {
            if (bytes + kGroup * 32 > static_cast<std::size_t>(stop - to)) {
                return false;
            }
            copy32(to, string);
            copyLongString(to, string, bytes);
        } else {
            copy32(to, string);
        }
        // A code naming the entry it makes ends with its own first byte, which the piece that
        // held that byte read before it was written.
        if (!Full && code == next) [[unlikely]] {
            to[bytes - 1] = to[0];
        }
        if (!Full) {
            ++next;
        }
        // The entry the next code makes: this string and the next string's first byte.
        from[next] = to;
        length[next] = bytes + 1;
        to += bytes;
        return true;
    };
    // Tops the buffer up to at least 56 bits whatever it held.
    auto refill = [&] {
        std::uint64_t word;
        std::memcpy(&word, in, 8);
        buffer |= __builtin_bswap64(word) >> bits;
        in += (63 - bits) >> 3;
        bits |= 56;
    };
    // The code at the top of the buffer, `k` codes after a refill.
    auto take = [&](unsigned k) {
        return static_cast<std::size_t>((buffer << (k * W)) >> (64 - W));
    };

    std::size_t code = 0;
    int answer = kReadNext;
    // A group starts only with room for its codes when each is 32 bytes or shorter.
    while (in <= lastLoad && static_cast<std::size_t>(stop - to) >= kGroup * 32) {
        refill();
        if (Full || next + kGroup <= kEndOfWidth) {
#pragma GCC unroll 8
            for (unsigned k = 0; k < kGroup; ++k) {
                code = take(k);
                if (!decodeOne(code)) {
                    buffer <<= (k + 1) * W;
                    bits -= (k + 1) * W;
                    answer = static_cast<int>(code);
                    goto leave;
                }
            }
            buffer <<= kGroup * W;
            bits -= kGroup * W;
        } else if (next < kEndOfWidth) {
            code = take(0);
            buffer <<= W;
            bits -= W;
            if (!decodeOne(code)) {
                answer = static_cast<int>(code);
                goto leave;
            }
        } else {
            break;
        }
    }
    if (!Full && next >= kEndOfWidth) {
        answer = kWidthDone;
    }
leave:
    st.written = static_cast<std::size_t>(to - out);
    st.space.next = static_cast<int>(next);
    reader.buffer = buffer;
    reader.bits = static_cast<int>(bits);
    reader.at = static_cast<std::size_t>(in - data);
    return answer;
}

// The fast loops of every width, from the state the careful loop left: runs while codes come in
// order and data and output are roomy, and answers the first code it leaves to the careful loop
// (already read), or kReadNext.
int decodeFast(EntryTable& table, InOrder& st, BitReader& reader) {
    if (st.size < kOver || st.written > st.size - kOver || reader.size < 8) {
        return kReadNext;
    }
    table.set(st.space.next, st.out + st.previousStart, st.previousLength + 1);
    int code = kWidthDone;
    while (code == kWidthDone) {
        switch (st.space.width) {
        case 9: code = decodeAtWidth<9, false>(table, st, reader); break;
        case 10: code = decodeAtWidth<10, false>(table, st, reader); break;
        case 11: code = decodeAtWidth<11, false>(table, st, reader); break;
        case 12: code = decodeAtWidth<12, false>(table, st, reader); break;
        case 13: code = decodeAtWidth<13, false>(table, st, reader); break;
        case 14: code = decodeAtWidth<14, false>(table, st, reader); break;
        default:
            code = st.space.next > st.space.limit ? decodeAtWidth<kMaxWidth, true>(table, st, reader)
                                                  : decodeAtWidth<kMaxWidth, false>(table, st, reader);
            break;
        }
        if (code == kWidthDone) {
            // The careful loop's count of the codes of each width, kept in step.
            if (st.space.width < kMaxWidth) {
                ++st.space.width;
                st.space.limit = 1 << st.space.width;
            }
        }
    }
    st.previousStart = static_cast<std::uint32_t>(table.from[st.space.next] - st.out);
    st.previousLength = table.length[st.space.next] - 1;
    return code;
}

// Decodes a stream whose codes come in order: a clear first and after every clear a literal, every
// other code naming an entry made or the one being made. Answers the bytes written, or nothing at
// the first code out of order, where only walking the prefix chains gives what such data always
// decoded to.
std::optional<std::size_t> decodeInOrder(std::span<const std::uint8_t> data, std::span<std::uint8_t> out) {
    EntryTable& table = entryTable();
    InOrder st;
    st.out = out.data();
    st.size = out.size();
    BitReader reader(data);
    int code = reader.read(st.space.width);
    if (code == kEnd) {
        return 0;
    }
    while (true) {
        if (code != kClear) {
            return std::nullopt;
        }
        st.space.reset();
        code = reader.read(st.space.width);
        if (code == kEnd || st.written >= st.size) {
            return st.written;
        }
        if (code > 255) {
            return std::nullopt;
        }
        st.out[st.written] = static_cast<std::uint8_t>(code);
        st.previousStart = static_cast<std::uint32_t>(st.written);
        st.previousLength = 1;
        ++st.written;
        // The codes up to the next clear.
        while (true) {
            code = decodeFast(table, st, reader);
            if (code == kReadNext) {
                code = reader.read(st.space.width);
            }
            if (code == kEnd) {
                return st.written;
            }
            if (code == kClear) {
                break;
            }
            if (code > st.space.next) {
                return std::nullopt;
            }
            // Near the output's end: exact copies, and what does not fit ends decoding.
            const bool isNew = code == st.space.next;
            const std::uint8_t* const string = isNew ? st.out + st.previousStart : table.from[code];
            const std::size_t length = isNew ? st.previousLength + 1 : table.length[code];
            const std::size_t fits = std::min(length, st.size - st.written);
            std::uint8_t* to = st.out + st.written;
            if (code < 256) {
                if (fits > 0) {
                    to[0] = static_cast<std::uint8_t>(code);
                }
            } else {
                // Forward, byte by byte: a new entry's last byte is its first.
                for (std::size_t i = 0; i < fits; ++i) {
                    to[i] = string[i];
                }
            }
            if (fits < length) {
                return st.written + fits;
            }
            if (st.space.next <= st.space.limit) {
                table.set(st.space.next, st.out + st.previousStart, st.previousLength + 1);
                st.space.advance();
            }
            st.previousStart = static_cast<std::uint32_t>(st.written);
            st.previousLength = static_cast<std::uint32_t>(length);
            st.written += length;
        }
    }
}

} // namespace

// In-order streams (all that the encoder makes) are decoded straight into `out` without walking
// chains; any other stream is decoded again from the start by the chain walk. Pieces written past
// the end of the decoded bytes leave garbage there, so the rest of `out` is cleared.
std::size_t decodeLzw(std::span<const std::uint8_t> data, std::span<std::uint8_t> out) {
    std::optional<std::size_t> written;
    if (out.size() <= 0x7FFFFFFF) {
        written = decodeInOrder(data, out);
    }
    if (!written) {
        written = decodeByChains(data, out);
    }
    if (*written < out.size()) {
        std::memset(out.data() + *written, 0, out.size() - *written);
    }
    return *written;
}

std::vector<std::uint8_t> encodeLzw(std::span<const std::uint8_t> bytes) {
    BitWriter writer;
    CodeSpace space;
    std::unordered_map<std::uint32_t, int> dictionary;
    int nextEntry = kFirstEntry;
    bool firstAfterClear = true;

    auto emit = [&](int code) {
        writer.write(code, space.width);
        if (code == kClear) {
            space.reset();
            firstAfterClear = true;
            return;
        }
        if (!firstAfterClear) {
            space.advance();
        }
        firstAfterClear = false;
    };

    emit(kClear);
    if (!bytes.empty()) {
        int current = bytes[0];
        for (std::size_t i = 1; i < bytes.size(); ++i) {
            const std::uint32_t key = (static_cast<std::uint32_t>(current) << 8) | bytes[i];
            const auto found = dictionary.find(key);
            if (found != dictionary.end()) {
                current = found->second;
                continue;
            }
            emit(current);
            // Clear well before the decoder's dictionary stops growing.
            if (nextEntry >= 32700) {
                emit(kClear);
                dictionary.clear();
                nextEntry = kFirstEntry;
            } else {
                dictionary.emplace(key, nextEntry++);
            }
            current = bytes[i];
        }
        emit(current);
    }
    emit(kEnd);
    return writer.finish();
}

} // namespace resources
