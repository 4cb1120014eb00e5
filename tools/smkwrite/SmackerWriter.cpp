/*
 * Encodes a sequence of palettised frames, with optional PCM sound, into the bytes of a Smacker
 * "SMK2" movie. writeSmacker checks the source and then makes two passes. The first sorts each
 * frame's 4x4 blocks into runs and gathers the 16-bit values they use; the second writes palette,
 * sound and video for each frame. Between them, four code trees are built from the gathered
 * values, so a value missed in the first pass has no code in the second. Header, tables, trees and
 * frame data are joined only at the end, when their sizes are known.
 */
#include "tools/smkwrite/SmackerWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

namespace tools::smk {

namespace {

// Bits go out least significant first, as Smacker readers take them.
class BitWriter {
public:
    // Appends the low `bits` bits of value, running on from the last bit written with no
    // alignment. For example put(1, 1), put(0, 1), put(3, 2) leaves one byte, 1 + 4 + 8 = 13.
    void put(std::uint32_t value, int bits) {
        for (int i = 0; i < bits; ++i) {
            if (bit_ == 0) {
                bytes_.push_back(0);
            }
            if ((value >> i) & 1u) {
                bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (1u << bit_));
            }
            bit_ = (bit_ + 1) & 7;
        }
    }
    // Hands out the buffer itself so that a caller can move it away. Nothing may be put after such
    // a move, because bit_ still points into the byte that has gone.
    std::vector<std::uint8_t>& bytes() { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    // Next free position in the last byte; 0 means that the next bit starts a new byte.
    int bit_ = 0;
};

// A path from the root of a tree down to a leaf, held so that BitWriter::put sends the branches in
// the order a reader walks them.
struct Code {
    std::uint32_t bits = 0; // first branch in bit 0
    int length = 0;
};

// A tree with codes of (nearly) equal length over a sorted set of values, written node by node:
// 1 for a node (its 0 branch, then its 1 branch), 0 and the leaf for a leaf.
template <typename Value, typename WriteLeaf>
void writeBalanced(BitWriter& out, const std::vector<Value>& values, std::size_t lo, std::size_t hi, Code prefix,
                   std::map<Value, Code>& codes, WriteLeaf writeLeaf) {
    // The range must not be empty, since only a range of one ends the recursion.
    if (hi - lo == 1) {
        out.put(0, 1);
        writeLeaf(values[lo]);
        codes[values[lo]] = prefix;
        return;
    }
    out.put(1, 1);
    // The odd value goes to the 0 branch. Three values a, b, c split into {a, b} and {c}: a gets
    // the branches 0 0, b gets 0 1 (bits = 2, length 2) and c gets 1 (length 1). Even 65536 values
    // need only 16 branches, so a code fits its 32 bits.
    const std::size_t mid = lo + (hi - lo + 1) / 2;
    writeBalanced(out, values, lo, mid, Code{prefix.bits, prefix.length + 1}, codes, writeLeaf);
    writeBalanced(out, values, mid, hi, Code{prefix.bits | (1u << prefix.length), prefix.length + 1}, codes, writeLeaf);
}

// Readers are happiest with at least two leaves; a lone value gets a neighbour.
template <typename Value>
std::vector<Value> atLeastTwo(std::set<Value> values) {
    // An empty set becomes {0, 1}, so even a tree that no block uses is written out whole.
    if (values.empty()) {
        values.insert(0);
    }
    if (values.size() == 1) {
        // The cast lets the top value wrap: the byte 255 gains 0 as its neighbour, which is still
        // a different value. The set puts the pair back in order.
        values.insert(static_cast<Value>(*values.begin() + 1));
    }
    return {values.begin(), values.end()};
}

// One of the four 16-bit value trees: two byte trees for the low and high bytes, three escape
// values (chosen outside the set, so no leaf stands for a recently used value) and the tree of
// 16-bit values coded as a low-byte code followed by a high-byte code.
struct BigTree {
    // Filled by write and read by put, so write has to run first.
    std::map<std::uint16_t, Code> codes;
    // Size for the header. A tree of n leaves has 2n - 1 nodes in all, and with the three slots
    // that makes 2n + 2 entries; the formula allows 2n + 4, so two values give 32 bytes.
    std::uint32_t tableSize = 0;

    void write(BitWriter& out, const std::set<std::uint16_t>& used) {
        // Sorted and free of duplicates, which the binary search for escapes below depends on.
        const auto values = atLeastTwo(used);
        std::set<std::uint8_t> lows, highs;
        for (auto v : values) {
            lows.insert(static_cast<std::uint8_t>(v & 0xFF));
            highs.insert(static_cast<std::uint8_t>(v >> 8));
        }
        // A 1 bit announces the tree and the 0 bit at the end of write closes it; the two byte
        // trees inside are framed in the same way.
        out.put(1, 1);
        std::map<std::uint8_t, Code> lowCodes, highCodes;
        for (auto* pair : {&lowCodes, &highCodes}) {
            // Low bytes come first, then high bytes, and the leaves below keep to that order.
            const auto bytes = atLeastTwo(pair == &lowCodes ? lows : highs);
            out.put(1, 1);
            writeBalanced(out, bytes, 0, bytes.size(), Code{}, *pair, [&](std::uint8_t b) { out.put(b, 8); });
            out.put(0, 1);
        }
        std::uint32_t escape = 0;
        for (int i = 0; i < 3; ++i) {
            // Finds the smallest values not in use. With leaves {0, 1, 5} the escapes are 2, 3 and
            // 4; the increment after each write keeps the three distinct.
            while (std::binary_search(values.begin(), values.end(), static_cast<std::uint16_t>(escape))) {
                ++escape;
            }
            out.put(escape++, 16);
        }
        // Each leaf is written through the byte codes, so both byte trees must be complete by now.
        // Every lookup succeeds because the byte sets were taken from these same values.
        writeBalanced(out, values, 0, values.size(), Code{}, codes, [&](std::uint16_t v) {
            const Code lo = lowCodes.at(static_cast<std::uint8_t>(v & 0xFF));
            const Code hi = highCodes.at(static_cast<std::uint8_t>(v >> 8));
            out.put(lo.bits, lo.length);
            out.put(hi.bits, hi.length);
        });
        out.put(0, 1);
        // Room for every node of the tree and the three recent-value slots, four bytes each.
        tableSize = static_cast<std::uint32_t>(4 * (2 * values.size() + 4));
    }

    void put(BitWriter& out, std::uint16_t value) const {
        // Throws std::out_of_range for a value that was not in the set given to write.
        const Code c = codes.at(value);
        out.put(c.bits, c.length);
    }
};

enum BlockType : std::uint16_t { kMono = 0, kFull = 1, kVoid = 2, kSolid = 3 };

// Block counts a type word can give: its run index (bits 2-7) picks one.
constexpr std::array<int, 64> kRuns = [] {
    std::array<int, 64> r{};
    // Indices 0 to 58 stand for 1 to 59 blocks. The table rises throughout, and index 0 gives 1,
    // so a search downwards from 63 finds the largest fitting count and ends for any run that is
    // not empty.
    for (int i = 0; i < 59; ++i) {
        r[static_cast<std::size_t>(i)] = i + 1;
    }
    r[59] = 128;
    r[60] = 256;
    r[61] = 512;
    r[62] = 1024;
    r[63] = 2048;
    return r;
}();

// One 4x4 block of pixels. The type decides which of the other fields count; a void block uses
// none of them.
struct Block {
    BlockType type = kFull;
    std::uint8_t colour = 0;    // solid
    std::uint16_t colours = 0;  // mono: high byte for set bits, low byte for clear ones
    std::uint16_t map = 0;      // mono: a bit per pixel, four per row, first pixel in bit 0
    std::array<std::uint16_t, 8> full{}; // per row: pixels 2-3, then pixels 0-1
};

// What each frame's video stream says, before the trees are known.
struct CodedFrame {
    std::vector<std::pair<std::uint16_t, std::vector<const Block*>>> runs; // type word, its blocks
    std::vector<Block> blocks;
};

// Sorts the blocks row by row, then groups them into runs in that same order. It relies on
// writeSmacker having checked that dimensions are multiples of 4 and that all frames are of equal
// size. Blocks keep palette indices exactly, so the source's previous frame is also what a reader
// holds when it meets a void block.
CodedFrame codeFrame(const MovieSource& movie, std::size_t index) {
    const int bw = movie.width / 4, bh = movie.height / 4;
    const auto& px = movie.frames[index].pixels;
    const std::vector<std::uint8_t>* prev = index > 0 ? &movie.frames[index - 1].pixels : nullptr;
    CodedFrame coded;
    coded.blocks.resize(static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh));
    for (int by = 0; by < bh; ++by) {
        for (int bx = 0; bx < bw; ++bx) {
            std::array<std::uint8_t, 16> p{};
            // The first frame has nothing before it, so none of its blocks can be void.
            bool same = prev != nullptr;
            for (int y = 0; y < 4; ++y) {
                for (int x = 0; x < 4; ++x) {
                    const auto at = static_cast<std::size_t>((by * 4 + y) * movie.width + bx * 4 + x);
                    p[static_cast<std::size_t>(y * 4 + x)] = px[at];
                    same = same && (*prev)[at] == px[at];
                }
            }
            Block& b = coded.blocks[static_cast<std::size_t>(by * bw + bx)];
            // One colour, two (the lower one clear), or more: told apart without a set per block.
            const auto [low, high] = std::minmax_element(p.begin(), p.end());
            const std::uint8_t clear = *low, set = *high;
            const bool twoAtMost = std::all_of(p.begin(), p.end(), [&](std::uint8_t v) { return v == clear || v == set; });
            // The order of the tests matters: an unchanged block costs no data whatever its
            // colours, and a single colour would also pass the test for two.
            if (same) {
                b.type = kVoid;
            } else if (clear == set) {
                b.type = kSolid;
                b.colour = p[0];
            } else if (twoAtMost) {
                b.type = kMono;
                // For pixels of 5 and 9, clear is 5 and set is 9, giving 0x0905. As the two differ
                // here, at least one map bit is set and one is clear.
                b.colours = static_cast<std::uint16_t>(clear | (set << 8));
                for (int i = 0; i < 16; ++i) {
                    if (p[static_cast<std::size_t>(i)] == set) {
                        b.map = static_cast<std::uint16_t>(b.map | (1u << i));
                    }
                }
            } else {
                b.type = kFull;
                for (int y = 0; y < 4; ++y) {
                    const auto* row = &p[static_cast<std::size_t>(y * 4)];
                    // The right-hand pair goes before the left-hand one, each with its left pixel
                    // in the low byte.
                    b.full[static_cast<std::size_t>(2 * y)] = static_cast<std::uint16_t>(row[2] | (row[3] << 8));
                    b.full[static_cast<std::size_t>(2 * y + 1)] = static_cast<std::uint16_t>(row[0] | (row[1] << 8));
                }
            }
        }
    }
    // Runs of blocks of one type (one colour for solid blocks), each cut into the counts a type
    // word can say.
    std::size_t i = 0;
    // j finds the end of the run, then the inner loop moves i up to it piece by piece. `first`
    // stays bound to the block that opened the run.
    while (i < coded.blocks.size()) {
        const Block& first = coded.blocks[i];
        std::size_t j = i + 1;
        while (j < coded.blocks.size() && coded.blocks[j].type == first.type &&
               (first.type != kSolid || coded.blocks[j].colour == first.colour)) {
            ++j;
        }
        std::size_t left = j - i;
        while (left > 0) {
            // Takes the largest count that fits, again and again: a run of 200 becomes 128 + 59 +
            // 13, with run indices 59, 58 and 12.
            int r = 63;
            while (static_cast<std::size_t>(kRuns[static_cast<std::size_t>(r)]) > left) {
                --r;
            }
            const auto count = static_cast<std::size_t>(kRuns[static_cast<std::size_t>(r)]);
            // Type in bits 0-1, run index in bits 2-7, solid colour in the high byte. Three solid
            // blocks of colour 7 give 3 | (2 << 2) | 0x700 = 0x070B.
            const auto word = static_cast<std::uint16_t>(first.type | (r << 2) | (first.type == kSolid ? first.colour << 8 : 0));
            std::vector<const Block*> blocks;
            for (std::size_t k = 0; k < count; ++k) {
                blocks.push_back(&coded.blocks[i + k]);
            }
            coded.runs.emplace_back(word, std::move(blocks));
            i += count;
            left -= count;
        }
    }
    return coded;
}

// Least significant byte first, whatever the machine's own byte order.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

void padTo4(std::vector<std::uint8_t>& bytes) {
    while (bytes.size() % 4 != 0) {
        bytes.push_back(0);
    }
}

} // namespace

// Expects a level of 0 to 63; 32 becomes 128 | 2 = 130.
std::uint8_t levelValue(std::uint8_t level) {
    // The six bits repeated into the low bits, so that level 63 is full brightness.
    return static_cast<std::uint8_t>((level << 2) | (level >> 4));
}

// Tries all 64 levels for the one whose shown value lies nearest. The strict comparison gives a
// tie to the lower level: 2 lies midway between 0 and 4 and yields level 0.
std::uint8_t paletteLevel(std::uint8_t component) {
    std::uint8_t best = 0;
    for (std::uint8_t level = 1; level < 64; ++level) {
        if (std::abs(levelValue(level) - component) < std::abs(levelValue(best) - component)) {
            best = level;
        }
    }
    return best;
}

// Returns the whole movie, or an empty vector with the reason in error. On success error is left
// as it was.
std::vector<std::uint8_t> writeSmacker(const MovieSource& movie, std::string& error) {
    if (movie.width <= 0 || movie.height <= 0 || movie.width % 4 != 0 || movie.height % 4 != 0) {
        error = "the frame size must be a positive multiple of 4 in both directions";
        return {};
    }
    if (movie.frames.empty()) {
        error = "no frames";
        return {};
    }
    // Written as a negated range so that NaN is refused too. The limits also keep the duration in
    // the header sensible: 25 frames per second gives -4000, and 1000 gives -100.
    if (!(movie.framesPerSecond > 0.01 && movie.framesPerSecond <= 1000)) {
        error = "the frame rate must lie between 0.01 and 1000 frames per second";
        return {};
    }
    const auto pixelCount = static_cast<std::size_t>(movie.width) * static_cast<std::size_t>(movie.height);
    // codeFrame indexes pixels without checks of its own and also reads the previous frame at the
    // same offsets.
    for (const auto& f : movie.frames) {
        if (f.pixels.size() != pixelCount) {
            error = "every frame must have the movie's size";
            return {};
        }
    }
    // The rate shares a header word with flags in the top bits, so it must fit in 24 bits.
    if (movie.sound && (!movie.sound->format.isPlayable() || movie.sound->format.samplesPerSec > 0xFFFFFF)) {
        error = "the sound must be 8- or 16-bit PCM, mono or stereo";
        return {};
    }

    std::vector<CodedFrame> coded;
    coded.reserve(movie.frames.size());
    // Collected over the whole movie, because one set of trees serves every frame.
    std::set<std::uint16_t> mmap, mclr, full, types;
    for (std::size_t i = 0; i < movie.frames.size(); ++i) {
        coded.push_back(codeFrame(movie, i));
        for (const auto& [word, blocks] : coded.back().runs) {
            types.insert(word);
            for (const Block* b : blocks) {
                if (b->type == kMono) {
                    mmap.insert(b->map);
                    mclr.insert(b->colours);
                } else if (b->type == kFull) {
                    full.insert(b->full.begin(), b->full.end());
                }
            }
        }
    }
    BitWriter treeBits;
    BigTree trees[4];
    // This order is fixed: mono maps, mono colours, full pixels, type words. The header's table
    // sizes and the indices used when coding video follow it. The trees share one bit stream and
    // are not aligned to bytes between them.
    trees[0].write(treeBits, mmap);
    trees[1].write(treeBits, mclr);
    trees[2].write(treeBits, full);
    trees[3].write(treeBits, types);
    auto treeBytes = std::move(treeBits.bytes());
    padTo4(treeBytes);

    // Sound: split evenly over the frames, whole sample frames each.
    const std::size_t frameCount = movie.frames.size();
    std::vector<std::pair<std::size_t, std::size_t>> soundSlices(frameCount, {0, 0});
    std::uint32_t largestSound = 0;
    if (movie.sound) {
        const std::size_t block = movie.sound->format.blockAlign();
        const std::size_t total = movie.sound->samples.size() / block;
        for (std::size_t i = 0; i < frameCount; ++i) {
            // Each slice ends where the next begins, so rounding loses nothing: 10 sample frames
            // over 4 movie frames fall as 2, 3, 2, 3. Trailing bytes short of a whole sample frame
            // are left out.
            const std::size_t from = total * i / frameCount, to = total * (i + 1) / frameCount;
            // Byte offset and byte length into the samples.
            soundSlices[i] = {from * block, (to - from) * block};
            largestSound = std::max(largestSound, static_cast<std::uint32_t>((to - from) * block));
        }
    }

    std::vector<std::vector<std::uint8_t>> frameData(frameCount);
    std::vector<std::uint8_t> frameTypes(frameCount, 0);
    for (std::size_t i = 0; i < frameCount; ++i) {
        auto& data = frameData[i];
        // Later frames carry a palette only when it changes; a reader keeps the last one. Within a
        // frame the order is palette, sound, video.
        if (i == 0 || movie.frames[i].palette != movie.frames[i - 1].palette) {
            // The whole palette, each colour as three 6-bit levels.
            frameTypes[i] |= 1;
            // The first byte is held back for the chunk's length in units of four bytes, itself
            // included, known only after padding. With 256 colours, 1 + 768 bytes are padded to
            // 772, giving 193. Levels stay below 64, so the top two bits, which mark skip and copy
            // commands, remain clear.
            std::vector<std::uint8_t> chunk{0};
            for (std::uint32_t c : movie.frames[i].palette) {
                chunk.push_back(paletteLevel(static_cast<std::uint8_t>(c >> 16)));
                chunk.push_back(paletteLevel(static_cast<std::uint8_t>(c >> 8)));
                chunk.push_back(paletteLevel(static_cast<std::uint8_t>(c)));
            }
            padTo4(chunk);
            chunk[0] = static_cast<std::uint8_t>(chunk.size() / 4);
            data.insert(data.end(), chunk.begin(), chunk.end());
        }
        if (soundSlices[i].second > 0) {
            frameTypes[i] |= 2;
            // The stored length counts its own four bytes.
            put32(data, static_cast<std::uint32_t>(soundSlices[i].second + 4));
            const auto* s = movie.sound->samples.data() + soundSlices[i].first;
            data.insert(data.end(), s, s + soundSlices[i].second);
        }
        BitWriter video;
        // Follows the same runs as the gathering pass, so every code exists. Void and solid blocks
        // add nothing after the type word, which already holds the solid colour.
        for (const auto& [word, blocks] : coded[i].runs) {
            trees[3].put(video, word);
            for (const Block* b : blocks) {
                if (b->type == kMono) {
                    // Colours go before the map, although the map's tree comes first in the file.
                    trees[1].put(video, b->colours);
                    trees[0].put(video, b->map);
                } else if (b->type == kFull) {
                    for (auto v : b->full) {
                        trees[2].put(video, v);
                    }
                }
            }
        }
        auto& v = video.bytes();
        data.insert(data.end(), v.begin(), v.end());
        // Sound and video can end on any byte. A whole multiple of four keeps the low two bits of
        // the frame's size free for flags.
        padTo4(data);
    }

    std::vector<std::uint8_t> out;
    out.insert(out.end(), {'S', 'M', 'K', '2'});
    put32(out, static_cast<std::uint32_t>(movie.width));
    put32(out, static_cast<std::uint32_t>(movie.height));
    put32(out, static_cast<std::uint32_t>(frameCount));
    // Negative: the frame duration in units of 10 microseconds.
    put32(out, static_cast<std::uint32_t>(-static_cast<std::int32_t>(std::lround(100000.0 / movie.framesPerSecond))));
    put32(out, 0); // no ring frame, no doubling
    // Smacker has room for seven sound tracks; only the first is used.
    for (int t = 0; t < 7; ++t) {
        put32(out, t == 0 ? largestSound : 0);
    }
    put32(out, static_cast<std::uint32_t>(treeBytes.size()));
    for (const auto& tree : trees) {
        put32(out, tree.tableSize);
    }
    for (int t = 0; t < 7; ++t) {
        std::uint32_t rate = 0;
        if (t == 0 && movie.sound) {
            const auto& f = movie.sound->format;
            // The flags mark sound as present, 16-bit and stereo. 16-bit stereo at 22050 Hz gives
            // 0x70005622.
            rate = 0x40000000u | (f.bitsPerSample == 16 ? 0x20000000u : 0) | (f.channels == 2 ? 0x10000000u : 0) |
                   f.samplesPerSec;
        }
        put32(out, rate);
    }
    put32(out, 0);
    for (std::size_t i = 0; i < frameCount; ++i) {
        // Bit 0 marks a key frame. Only the first qualifies, as it has a palette and no void
        // blocks.
        put32(out, static_cast<std::uint32_t>(frameData[i].size()) | (i == 0 ? 1u : 0u));
    }
    // One type byte per frame follows the size table, then the trees, then the frames in playing
    // order.
    out.insert(out.end(), frameTypes.begin(), frameTypes.end());
    out.insert(out.end(), treeBytes.begin(), treeBytes.end());
    for (const auto& d : frameData) {
        out.insert(out.end(), d.begin(), d.end());
    }
    return out;
}

} // namespace tools::smk
