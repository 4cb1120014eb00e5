/*
 * Decodes GIF and PNG bytes into tightly packed blue, green, red, alpha pixels. The GIF path walks
 * the blocks with one bounds-checked reader, unpacks the first image's colour indices, then maps
 * them through a palette onto the canvas; the PNG path leaves the work to libpng's simplified API.
 * Both check the size against the caller's pixel limit before allocating pixels, and set width and
 * height only once nothing more can fail.
 */
#include "platform/web/PictureFiles.h"

#include <png.h>

#include "platform/core/PrefaultedStore.h"

#include <array>
#include <cstring>

namespace platform::web {

namespace {

bool startsWith(std::span<const std::uint8_t> b, const char* sig, std::size_t n) {
    return b.size() >= n && std::memcmp(b.data(), sig, n) == 0;
}

// Reads a GIF's blocks in order; every read past the end fails.
class GifReader {
public:
    explicit GifReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool byte(std::uint8_t& v) {
        if (at_ >= bytes_.size()) return false;
        v = bytes_[at_++];
        return true;
    }
    bool word(int& v) {
        std::uint8_t lo = 0, hi = 0;
        if (!byte(lo) || !byte(hi)) return false;
        v = lo | (hi << 8);
        return true;
    }
    bool skip(std::size_t n) {
        // The position never exceeds the size, so this subtraction cannot wrap, whereas adding n
        // to the position could.
        if (bytes_.size() - at_ < n) return false;
        at_ += n;
        return true;
    }
    // The caller passes 2 to 256 colours, and 256 times 3 fills the 768-byte array exactly.
    // Entries beyond a shorter table keep their old values.
    bool table(std::size_t colours, std::array<std::uint8_t, 768>& rgb) {
        if (bytes_.size() - at_ < colours * 3) return false;
        std::memcpy(rgb.data(), bytes_.data() + at_, colours * 3);
        at_ += colours * 3;
        return true;
    }
    // The next data sub-block: false at the terminator or the end.
    bool subBlock(std::span<const std::uint8_t>& block) {
        std::uint8_t n = 0;
        if (!byte(n) || n == 0 || bytes_.size() - at_ < n) return false;
        block = bytes_.subspan(at_, n);
        at_ += n;
        return true;
    }
    void skipSubBlocks() {
        std::span<const std::uint8_t> block;
        while (subBlock(block)) {
        }
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// GIF's LZW: codes least significant bit first, from minimum + 1 bits up to 12; a clear code, an
// end code, and a full table keeps its codes until the next clear. Writes colour indices into
// `indices` until it is full or the data ends; answers how many it wrote.
std::size_t decodeGifLzw(GifReader& reader, int minimum, std::vector<std::uint8_t>& indices) {
    constexpr int kMaxCodes = 4096;
    const int clear = 1 << minimum;
    const int end = clear + 1;
    std::array<std::uint16_t, kMaxCodes> prefix{};
    std::array<std::uint8_t, kMaxCodes> suffix{};
    std::array<std::uint8_t, kMaxCodes> stack{};
    for (int c = 0; c < clear; ++c) suffix[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c);
    int width = minimum + 1;
    // The codes clear and clear + 1 are reserved, so the first string added gets clear + 2. With a
    // minimum of 2, clear is 4, end is 5 and the first new code is 6.
    int next = clear + 2;
    int previous = -1;
    std::uint8_t previousFirst = 0;
    std::uint32_t buffer = 0;
    int bits = 0;
    std::size_t written = 0;
    std::span<const std::uint8_t> block;
    std::size_t inBlock = 0;
    while (written < indices.size()) {
        while (bits < width) {
            // The block starts out empty, so the first pass loads the first sub-block. Leftover
            // bits stay in the buffer, which lets a code straddle two sub-blocks.
            if (inBlock == block.size()) {
                if (!reader.subBlock(block)) return written;
                inBlock = 0;
            }
            // At most 11 bits are held here, since the width is at most 12, so the buffer never
            // holds more than 19 of its 32 bits.
            buffer |= static_cast<std::uint32_t>(block[inBlock++]) << bits;
            bits += 8;
        }
        const int code = static_cast<int>(buffer & ((1U << width) - 1U));
        buffer >>= width;
        bits -= width;
        if (code == clear) {
            width = minimum + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (code == end) return written;
        if (previous < 0) {
            // The first code after a clear is a colour of its own.
            if (code >= clear) return written;
            indices[written++] = static_cast<std::uint8_t>(code);
            previous = code;
            previousFirst = static_cast<std::uint8_t>(code);
            continue;
        }
        // A code may name a string already in the table or the one about to be added, but nothing
        // beyond. On such damage the pixels written so far are kept.
        if (code > next || (code == next && next >= kMaxCodes)) return written;
        // The string, last byte first, onto the stack.
        std::size_t depth = 0;
        int walk = code;
        // The code names the string this very step will add: the previous string followed by its
        // own first colour. With a minimum of 2, the codes 4, 1, 6 write 1 and then 1, 1.
        if (code == next) {
            stack[depth++] = previousFirst;
            walk = previous;
        }
        // Each entry's prefix is a smaller code than the entry itself, so the walk must end at a
        // plain colour and the stack cannot overflow.
        while (walk >= clear) {
            stack[depth++] = suffix[static_cast<std::size_t>(walk)];
            walk = prefix[static_cast<std::size_t>(walk)];
        }
        stack[depth++] = static_cast<std::uint8_t>(walk);
        const std::uint8_t first = static_cast<std::uint8_t>(walk);
        while (depth > 0 && written < indices.size()) indices[written++] = stack[--depth];
        if (next < kMaxCodes) {
            prefix[static_cast<std::size_t>(next)] = static_cast<std::uint16_t>(previous);
            suffix[static_cast<std::size_t>(next)] = first;
            ++next;
            // The width grows as soon as the next free code no longer fits: with 3-bit codes,
            // adding entry 7 makes next 8 and the following code is read with 4 bits. At 12 bits
            // it stays put.
            if (next == (1 << width) && width < 12) ++width;
        }
        previous = code;
        previousFirst = first;
    }
    return written;
}

} // namespace

bool isGif(std::span<const std::uint8_t> bytes) {
    return startsWith(bytes, "GIF87a", 6) || startsWith(bytes, "GIF89a", 6);
}

bool isPng(std::span<const std::uint8_t> bytes) { return startsWith(bytes, "\x89PNG\r\n\x1A\n", 8); }

// Returns on the first image it meets, so later frames are not read. Extension blocks before that
// image are skipped, except that a graphic control block may set the transparent index.
bool decodeGif(std::span<const std::uint8_t> bytes, std::int64_t maxPixels, int& width, int& height,
               std::vector<std::uint8_t>& bgra) {
    if (!isGif(bytes)) return false;
    GifReader reader(bytes);
    reader.skip(6);
    int screenWidth = 0, screenHeight = 0;
    std::uint8_t flags = 0, background = 0, aspect = 0;
    if (!reader.word(screenWidth) || !reader.word(screenHeight) || !reader.byte(flags) || !reader.byte(background) ||
        !reader.byte(aspect))
        return false;
    std::array<std::uint8_t, 768> globalTable{};
    // The low three bits give the table size: 0 means 2 colours and 7 means 256. The table has to
    // be read even if the image brings its own, because the blocks follow it.
    if ((flags & 0x80) && !reader.table(std::size_t{2} << (flags & 7), globalTable)) return false;
    int transparent = -1;
    while (true) {
        std::uint8_t kind = 0;
        if (!reader.byte(kind)) return false;
        if (kind == 0x21) {
            std::uint8_t label = 0;
            if (!reader.byte(label)) return false;
            std::span<const std::uint8_t> block;
            if (label == 0xF9 && reader.subBlock(block)) {
                if (block.size() >= 4 && (block[0] & 1)) transparent = block[3];
            }
            reader.skipSubBlocks();
            continue;
        }
        if (kind != 0x2C) return false; // the trailer or damage before any image
        int left = 0, top = 0, w = 0, h = 0;
        std::uint8_t imageFlags = 0, minimum = 0;
        if (!reader.word(left) || !reader.word(top) || !reader.word(w) || !reader.word(h) || !reader.byte(imageFlags))
            return false;
        std::array<std::uint8_t, 768> localTable{};
        const bool local = (imageFlags & 0x80) != 0;
        if (local && !reader.table(std::size_t{2} << (imageFlags & 7), localTable)) return false;
        if (!local && !(flags & 0x80)) return false;
        // A minimum of 11 already starts at 12-bit codes, the widest that the 4096-entry tables
        // can hold.
        if (!reader.byte(minimum) || minimum < 1 || minimum > 11) return false;
        // A logical screen of nought takes the image's size.
        const int canvasWidth = screenWidth > 0 ? screenWidth : left + w;
        const int canvasHeight = screenHeight > 0 ? screenHeight : top + h;
        // The image may be larger than the canvas, so both areas are checked. The products are
        // taken in 64 bits because 65535 times 65535 does not fit an int.
        if (canvasWidth <= 0 || canvasHeight <= 0 || static_cast<std::int64_t>(canvasWidth) * canvasHeight > maxPixels ||
            static_cast<std::int64_t>(w) * h > maxPixels)
            return false;
        std::vector<std::uint8_t> indices(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        const std::size_t decoded = decodeGifLzw(reader, minimum, indices);
        const std::array<std::uint8_t, 768>& palette = local ? localTable : globalTable;
        width = canvasWidth;
        height = canvasHeight;
        platform::assignMapped(bgra, static_cast<std::size_t>(canvasWidth) * static_cast<std::size_t>(canvasHeight) * 4, std::uint8_t{0});
        // Interlaced images store rows 0, 8, 16..., then 4, 12..., then 2, 6..., then 1, 3...
        std::vector<int> rowOrder;
        rowOrder.reserve(static_cast<std::size_t>(h));
        if (imageFlags & 0x40) {
            // With ten rows the order becomes 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
            for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
                for (int y = start; y < h; y += step) rowOrder.push_back(y);
        } else {
            for (int y = 0; y < h; ++y) rowOrder.push_back(y);
        }
        for (int i = 0; i < h; ++i) {
            const int y = top + rowOrder[static_cast<std::size_t>(i)];
            // This must go on rather than stop, since in interlaced order a row below the canvas
            // can be followed by one inside it.
            if (y >= canvasHeight) continue;
            for (int x = 0; x < w && left + x < canvasWidth; ++x) {
                const std::size_t at = static_cast<std::size_t>(i) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
                // Pixels outside the image, transparent ones and those the data ended before keep
                // the zeros the buffer was filled with, so their alpha is 0. Without a transparent
                // index the value is -1, which no index equals.
                if (at >= decoded || indices[at] == transparent) continue;
                const std::uint8_t index = indices[at];
                std::uint8_t* p = &bgra[(static_cast<std::size_t>(y) * static_cast<std::size_t>(canvasWidth) + static_cast<std::size_t>(left + x)) * 4];
                p[0] = palette[index * 3u + 2];
                p[1] = palette[index * 3u + 1];
                p[2] = palette[index * 3u];
                p[3] = 255;
            }
        }
        return true;
    }
}

bool decodePng(std::span<const std::uint8_t> bytes, std::int64_t maxPixels, int& width, int& height,
               std::vector<std::uint8_t>& bgra) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
    if (image.width == 0 || image.height == 0 ||
        static_cast<std::int64_t>(image.width) * static_cast<std::int64_t>(image.height) > maxPixels) {
        // A read that has begun but will not be finished must be released here, or libpng's state
        // would leak.
        png_image_free(&image);
        return false;
    }
    // Must be set before the size is computed, as PNG_IMAGE_SIZE depends on it. libpng converts
    // other colour types to these four 8-bit channels.
    image.format = PNG_FORMAT_BGRA;
    platform::assignMapped(bgra, std::size_t{PNG_IMAGE_SIZE(image)}, std::uint8_t{0});
    // The null background is allowed because the format keeps alpha, and a row stride of 0 means
    // rows without padding, as the callers index them.
    if (!png_image_finish_read(&image, nullptr, bgra.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return true;
}

} // namespace platform::web
