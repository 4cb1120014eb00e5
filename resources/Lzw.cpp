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
// string starts in the output and its length, and decoding a code copies those bytes forward.
struct Entry {
    std::uint32_t start;
    std::uint32_t length;
};

// The clear and end codes carry a length no output has room for, so the fast loop's room check
// sends them to the careful loop without a test of their own.
constexpr std::uint32_t kNoRoom = 0x7FFFFFFF;
// The fast loop writes whole 16-byte pieces and at least two of them, so it keeps this far from the
// output's end.
constexpr std::size_t kOver = 32;

// The literal codes' strings: code c's single byte is kLiterals[c], with room after it for a whole
// 32-byte load.
constexpr std::array<std::uint8_t, 256 + kOver> kLiterals = [] {
    std::array<std::uint8_t, 256 + kOver> bytes{};
    for (std::size_t i = 0; i < 256; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i);
    }
    return bytes;
}();

// The entry table, kept per thread between frames (a frame is decoded on one thread).
struct EntryTable {
    Entry entry[kTableSize];
    EntryTable() {
        for (std::size_t c = 0; c < 256; ++c) {
            entry[c] = {0, 1};
        }
        entry[kClear] = {0, kNoRoom};
        entry[kEnd] = {0, kNoRoom};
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

// Asks the caller to read the next code itself.
constexpr int kReadNext = -2;

// The loop of most codes: in order, with room for 32 bytes past the string in the output, while
// eight bytes of data are left to load. Strings are copied in 16-byte pieces, the bytes past their
// end being written over by the strings after them. Starts with `code` (already read) and answers
// the first code it leaves to the careful loop, or kReadNext.
int decodeFast(Entry* const table, InOrder& st, BitReader& reader, int code) {
    if (st.size < kOver || st.written > st.size - kOver || reader.size < 8) {
        return code;
    }
    std::uint8_t* const out = st.out;
    std::uint8_t* to = out + st.written;
    std::uint8_t* const stop = out + (st.size - kOver);
    const std::uint8_t* const data = reader.data;
    const std::uint8_t* in = data + reader.at;
    const std::uint8_t* const lastLoad = data + (reader.size - 8);
    std::uint32_t previousStart = st.previousStart;
    std::uint32_t previousLength = st.previousLength;
    int next = st.space.next;
    int width = st.space.width;
    int limit = st.space.limit;
    // 1 while entries are made, 0 once the dictionary is full.
    int step = next <= limit ? 1 : 0;
    std::uint64_t buffer = reader.buffer;
    unsigned bits = static_cast<unsigned>(reader.bits);
    while (true) {
        if (code > next) {
            break;
        }
        // The entry this code makes, known before the code's string: a code naming it is the
        // previous string and its first byte, which the copy below puts after it.
        table[next] = {previousStart, previousLength + 1};
        const Entry e = table[code];
        if (e.length > static_cast<std::size_t>(stop - to)) {
            break;
        }
        const std::uint8_t* from = code < 256 ? kLiterals.data() + code : out + e.start;
        copy32(to, from);
        for (std::size_t i = 32; i < e.length; i += 16) {
            copy16(to + i, from + i);
        }
        // The last byte of a code naming the entry it makes is its own first byte, which the
        // piece that held it read before it was written.
        if (code == next) {
            to[e.length - 1] = to[0];
        }
        previousStart = static_cast<std::uint32_t>(to - out);
        previousLength = e.length;
        to += e.length;
        next += step;
        if (next >= limit) {
            if (width < kMaxWidth) {
                ++width;
                limit = 1 << width;
            } else if (next > limit) {
                step = 0;
            }
        }
        if (in > lastLoad) {
            code = kReadNext;
            break;
        }
        // Tops the buffer up to at least 56 bits whatever it held, then takes the code.
        std::uint64_t word;
        std::memcpy(&word, in, 8);
        buffer |= __builtin_bswap64(word) >> bits;
        in += (63 - bits) >> 3;
        bits |= 56;
        code = static_cast<int>(buffer >> (64 - width));
        buffer <<= width;
        bits -= static_cast<unsigned>(width);
    }
    st.written = static_cast<std::size_t>(to - out);
    st.previousStart = previousStart;
    st.previousLength = previousLength;
    st.space.next = next;
    st.space.width = width;
    st.space.limit = limit;
    reader.buffer = buffer;
    reader.bits = static_cast<int>(bits);
    reader.at = static_cast<std::size_t>(in - data);
    return code;
}

// Decodes a stream whose codes come in order: a clear first and after every clear a literal, every
// other code naming an entry made or the one being made. Answers the bytes written, or nothing at
// the first code out of order, where only walking the prefix chains gives what such data always
// decoded to.
std::optional<std::size_t> decodeInOrder(std::span<const std::uint8_t> data, std::span<std::uint8_t> out) {
    Entry* const table = entryTable().entry;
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
        code = reader.read(st.space.width);
        // The codes up to the next clear.
        while (true) {
            code = decodeFast(table, st, reader, code);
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
            const std::size_t start = isNew ? st.previousStart : table[code].start;
            const std::size_t length = isNew ? st.previousLength + 1 : table[code].length;
            const std::size_t fits = std::min(length, st.size - st.written);
            std::uint8_t* to = st.out + st.written;
            if (code < 256) {
                if (fits > 0) {
                    to[0] = static_cast<std::uint8_t>(code);
                }
            } else {
                // Forward, byte by byte: a new entry's last byte is its first.
                for (std::size_t i = 0; i < fits; ++i) {
                    to[i] = st.out[start + i];
                }
            }
            if (fits < length) {
                return st.written + fits;
            }
            if (st.space.next <= st.space.limit) {
                table[st.space.next] = {st.previousStart, st.previousLength + 1};
                st.space.advance();
            }
            st.previousStart = static_cast<std::uint32_t>(st.written);
            st.previousLength = static_cast<std::uint32_t>(length);
            st.written += length;
            code = reader.read(st.space.width);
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
