#include "resources/Lzw.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace resources {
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

} // namespace

namespace {

// Strings of up to 16 bytes (most of them) are kept whole in a 16-byte slot per code and built in
// registers: a new entry is the previous string with one byte put after it. Each slot is written by
// one store and read back whole, so the processor forwards it at once, where reading the same bytes
// back from the output would have to wait for the several stores that made them. Longer strings are
// copied from where they lie in the output.
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

constexpr std::size_t kShort = 16;
// Room after the decoded bytes for the last 16-byte piece of a string.
constexpr std::size_t kSlack = 32;
// Work buffers up to this size are kept for the thread's next frame.
constexpr std::size_t kKeptWork = std::size_t{8} << 20;

inline Bytes16 load16(const std::uint8_t* from) {
    Bytes16 v;
    std::memcpy(&v, from, 16);
    return v;
}

inline void store16(std::uint8_t* to, Bytes16 v) { std::memcpy(to, &v, 16); }

// A string longer than 16 bytes from where its `body` lies before `to` in the output, in 16-byte
// pieces (pieces past its end are written over later); a new entry also takes the previous string's
// first byte after it. Answers the string's first 16 bytes.
inline Bytes16 copyLong(const std::uint8_t* from, std::uint8_t* to, std::size_t body, bool isNew, std::uint8_t first) {
    const Bytes16 head = load16(from);
    store16(to, head);
    for (std::size_t i = 16; i < body; i += 16) {
        store16(to + i, load16(from + i));
    }
    if (isNew) {
        to[body] = first;
    }
    return head;
}

struct Place {
    std::uint32_t start;  // in the decoded bytes (strings longer than 16 bytes)
    std::uint32_t length;
};

// The decoder's tables and work buffer, kept per thread between frames (a frame is decoded on one
// thread).
struct LzwScratch {
    // The dictionary as prefix code and last byte: what a malformed stream is decoded with.
    std::int32_t prefix[kTableSize];
    std::uint8_t suffix[kTableSize];
    std::uint8_t stack[kTableSize];
    // Each code's length, where a long string lies in the output, and a short string's bytes.
    Place place[kTableSize];
    Bytes16 slot[kTableSize];
    // One mask a position: all ones there, zeros elsewhere.
    Bytes16 positionMask[kShort];
    std::vector<std::uint8_t> work;

    LzwScratch() {
        for (std::uint32_t c = 0; c < 256; ++c) {
            place[c] = {0, 1};
            slot[c] = Bytes16{} + static_cast<std::uint8_t>(c);
        }
        for (std::size_t i = 0; i < kShort; ++i) {
            positionMask[i] = Bytes16{};
            positionMask[i][i] = 0xFF;
        }
    }
};

LzwScratch& lzwScratch() {
    thread_local std::unique_ptr<LzwScratch> scratch;
    if (!scratch) {
        scratch = std::make_unique<LzwScratch>();
    }
    return *scratch;
}

inline Bytes16 withByteAt(const LzwScratch& t, Bytes16 v, std::uint8_t byte, std::size_t position) {
    const Bytes16 mask = t.positionMask[position];
    return (v & ~mask) | ((Bytes16{} + byte) & mask);
}

inline std::uint8_t firstByte(Bytes16 v) {
#if defined(__SSE2__)
    return static_cast<std::uint8_t>(_mm_cvtsi128_si32(reinterpret_cast<__m128i>(v)));
#else
    return v[0];
#endif
}

// Everything the decoding loop carries from one code to the next.
struct DecodeState {
    CodeSpace space;
    std::uint8_t* decoded;    // the work buffer
    std::size_t capacity;     // bytes of the output
    std::size_t written = 0;
    int previous = -1;
    std::uint8_t previousFirst = 255;
    // True while every entry below space.next and the previous code are in the slots and places:
    // from a clear followed by a literal up to the first code out of order.
    bool tracked = false;
    Bytes16 previousBytes{};   // the first 16 bytes of the previous string
    std::size_t previousStart = 0;
    std::size_t previousLength = 0;
};

// Asks the caller to read the next code itself.
constexpr int kReadNext = -2;

// The loop of a well-formed stream: literals and entries (the one being made included) with room
// for them in the output, while eight bytes of data are left to load; long strings stay in the loop
// too, since leaving it costs more than copying them. Starts with `code` (already read) and answers
// the first code it leaves to the general loop, or kReadNext. Entries are made as the general loop
// makes them, so either may take over at any code.
int decodeInOrder(LzwScratch& t, DecodeState& st, BitReader& reader, int code) {
    CodeSpace space = st.space;
    std::uint8_t* const decoded = st.decoded;
    const std::size_t capacity = st.capacity;
    const std::size_t lastRoomy = capacity >= kShort ? capacity - kShort : 0;
    std::size_t written = st.written;
    int previous = st.previous;
    Bytes16 previousBytes = st.previousBytes;
    std::size_t previousStart = st.previousStart;
    std::size_t previousLength = st.previousLength;
    std::uint64_t buffer = reader.buffer;
    int bits = reader.bits;
    std::size_t at = reader.at;
    while (true) {
        if (code == kClear || code == kEnd || code > space.next) {
            break;
        }
        const bool isNew = code == space.next;
        const std::size_t length = isNew ? previousLength + 1 : t.place[code].length;
        Bytes16 bytes;
        if (length <= kShort) {
            if (written > lastRoomy) {
                break;
            }
            const Bytes16 made = withByteAt(t, previousBytes, firstByte(previousBytes), previousLength & (kShort - 1));
            bytes = isNew ? made : t.slot[code];
            store16(decoded + written, bytes);
        } else {
            if (length > capacity - written) {
                break;
            }
            std::uint8_t* to = decoded + written;
            const std::size_t from = isNew ? previousStart : t.place[code].start;
            const std::size_t body = isNew ? previousLength : length;
            bytes = copyLong(decoded + from, to, body, isNew, firstByte(previousBytes));
        }
        const std::uint8_t first = firstByte(bytes);
        if (space.next <= space.limit) {
            const auto entry = static_cast<std::size_t>(space.next);
            t.prefix[entry] = previous;
            t.suffix[entry] = first;
            t.place[entry] = {static_cast<std::uint32_t>(previousStart), static_cast<std::uint32_t>(previousLength + 1)};
            // Past 16 bytes the slot is not read (the place is).
            t.slot[entry] = withByteAt(t, previousBytes, first, previousLength & (kShort - 1));
            space.advance();
        }
        previous = code;
        previousBytes = bytes;
        previousStart = written;
        previousLength = length;
        written += length;
        // The next code.
        if (bits < space.width) {
            if (at + 8 > reader.size) {
                code = kReadNext;
                break;
            }
            std::uint64_t word;
            std::memcpy(&word, reader.data + at, 8);
            buffer |= __builtin_bswap64(word) >> bits;
            at += static_cast<std::size_t>((63 - bits) >> 3);
            bits |= 56;
        }
        code = static_cast<int>(buffer >> (64 - space.width));
        buffer <<= space.width;
        bits -= space.width;
    }
    st.space = space;
    st.written = written;
    st.previous = previous;
    st.previousFirst = firstByte(previousBytes);
    st.previousBytes = previousBytes;
    st.previousStart = previousStart;
    st.previousLength = previousLength;
    reader.buffer = buffer;
    reader.bits = bits;
    reader.at = at;
    return code;
}

} // namespace

// Decoding goes into a work buffer with room after the output, so strings are stored in whole
// 16-byte pieces whatever their length; only the decoded bytes reach `out`, whose other bytes stay
// as they were.
std::size_t decodeLzw(std::span<const std::uint8_t> data, std::span<std::uint8_t> out) {
    LzwScratch& t = lzwScratch();
    const std::size_t workSize = out.size() + kSlack;
    std::vector<std::uint8_t> ownWork;
    std::vector<std::uint8_t>& work = workSize > kKeptWork ? ownWork : t.work;
    if (work.size() < workSize) {
        work.resize(workSize);
    }
    DecodeState st;
    st.decoded = work.data();
    st.capacity = out.size();
    std::uint8_t* const decoded = st.decoded;
    CodeSpace& space = st.space;
    std::size_t& written = st.written;

    // Entries above this were not written by this call and must read as empty (zero) when a
    // malformed stream walks into them; they are cleared only if the chain walk is ever needed.
    std::size_t highWater = kEnd;
    bool cleared = false;
    BitReader reader(data);
    const bool trackable = workSize <= 0xFFFFFFFFu;

    // Expands `code` onto the stack (last byte at the bottom); returns the length, 0 when too long.
    auto expand = [&](int code, std::size_t depth) -> std::size_t {
        if (!cleared) {
            std::fill(t.prefix + highWater + 1, t.prefix + kTableSize, 0);
            std::fill(t.suffix + highWater + 1, t.suffix + kTableSize, std::uint8_t{0});
            cleared = true;
        }
        while (code > kEnd) {
            if (depth >= kTableSize) {
                return 0;
            }
            t.stack[depth++] = t.suffix[static_cast<std::size_t>(code)];
            code = t.prefix[static_cast<std::size_t>(code)];
        }
        if (depth >= kTableSize) {
            return 0;
        }
        t.stack[depth++] = static_cast<std::uint8_t>(code & 0xFF);
        return depth;
    };

    int code = reader.read(space.width);
    while (code != kEnd) {
        if (st.tracked) {
            code = decodeInOrder(t, st, reader, code);
            // Every entry below the next one was made by this call.
            highWater = std::max(highWater, static_cast<std::size_t>(space.next - 1));
            if (code == kReadNext) {
                code = reader.read(space.width);
                continue;
            }
            if (code == kEnd) {
                break;
            }
        }
        if (code == kClear) {
            space.reset();
            code = reader.read(space.width);
            if (code == kEnd) {
                break;
            }
            if (written >= out.size()) {
                break;
            }
            decoded[written] = static_cast<std::uint8_t>(code & 0xFF);
            st.previousFirst = static_cast<std::uint8_t>(code & 0xFF);
            st.tracked = trackable && code < 256;
            st.previousBytes = Bytes16{} + st.previousFirst;
            st.previousStart = written;
            st.previousLength = 1;
            ++written;
        } else if (st.tracked && code <= space.next) {
            // A long string, or one without room for a whole 16-byte piece after it.
            const bool isNew = code == space.next;
            const std::size_t length = isNew ? st.previousLength + 1 : t.place[code].length;
            std::uint8_t* to = decoded + written;
            const std::size_t room = out.size() - written;
            Bytes16 bytes;
            if (length <= kShort) {
                bytes = isNew ? withByteAt(t, st.previousBytes, st.previousFirst, st.previousLength) : t.slot[code];
                if (length > room) {
                    // What fits is written and decoding ends, as the chain walk does.
                    std::memcpy(to, &bytes, room);
                    written += room;
                    break;
                }
                std::memcpy(to, &bytes, length);
            } else {
                const std::size_t from = isNew ? st.previousStart : t.place[code].start;
                const std::size_t body = isNew ? st.previousLength : length;
                if (length > room) {
                    for (std::size_t i = 0; i < room; ++i) {
                        to[i] = decoded[from + i];
                    }
                    written += room;
                    break;
                }
                bytes = copyLong(decoded + from, to, body, isNew, st.previousFirst);
            }
            const std::uint8_t first = firstByte(bytes);
            if (space.next <= space.limit) {
                const auto entry = static_cast<std::size_t>(space.next);
                t.prefix[entry] = st.previous;
                t.suffix[entry] = first;
                t.place[entry] = {static_cast<std::uint32_t>(st.previousStart), static_cast<std::uint32_t>(st.previousLength + 1)};
                t.slot[entry] = withByteAt(t, st.previousBytes, first, st.previousLength & (kShort - 1));
                highWater = std::max(highWater, entry);
                space.advance();
            }
            st.previousFirst = first;
            st.previousBytes = bytes;
            st.previousStart = written;
            st.previousLength = length;
            written += length;
        } else {
            // Out of order: a code past the next entry, a stream without a leading clear, or what
            // follows either. Decoded by walking the prefix chain, exactly as such data always was.
            st.tracked = false;
            std::size_t length = 0;
            if (code < space.next) {
                length = expand(code, 0);
            } else {
                // Not yet in the dictionary: the previous string plus its own first byte.
                t.stack[0] = st.previousFirst;
                length = expand(st.previous, 1);
            }
            if (length == 0) {
                break;
            }
            const std::uint8_t first = t.stack[length - 1];
            // The string lies reversed on the stack; what does not fit ends decoding.
            const std::size_t fits = std::min(length, out.size() - written);
            std::uint8_t* to = decoded + written;
            for (std::size_t i = 0; i < fits; ++i) {
                to[i] = t.stack[length - 1 - i];
            }
            written += fits;
            if (fits < length) {
                break;
            }
            st.previousFirst = first;
            if (space.next <= space.limit) {
                const auto entry = static_cast<std::size_t>(space.next);
                t.prefix[entry] = st.previous;
                t.suffix[entry] = first;
                highWater = std::max(highWater, entry);
                space.advance();
            }
        }
        st.previous = code;
        code = reader.read(space.width);
    }
    if (written > 0) {
        std::memcpy(out.data(), decoded, written);
    }
    return written;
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
