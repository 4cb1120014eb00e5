/*
 * Builds test inputs and inspects drawn frames: folders and files on disk, one-colour BMPs and a
 * tiny GIF as byte strings, and exact colour searches. The picture makers append fields one after
 * another, so the order of the calls is the file layout, and put16 and put32 fix the low byte
 * first. The searches clip the area to the frame's bounds before they read a pixel.
 */
#include "WebTestSupport.h"

#include <fstream>

namespace webtest {

namespace fs = std::filesystem;

fs::path freshFolder(const std::string& name) {
    const fs::path dir = fs::path(PARLAVO_TEST_TMP) / name;
    // Emptying the folder keeps files of an earlier run out of this one; two tests that use the
    // same name would wipe each other's files.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void writeFile(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the caller opens the file.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

namespace {
void put16(std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, unsigned v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}
} // namespace

std::string bmpFile(int w, int h, std::uint32_t rgb) {
    // BMP rows are padded to a multiple of 4 bytes: w = 3 gives 9 bytes of pixels and a row of 12,
    // w = 4 needs no padding.
    const int row = (w * 3 + 3) / 4 * 4;
    std::string s = "BM";
    // 54 is the 14-byte file header plus the 40-byte info header; the pixels start there.
    put32(s, static_cast<unsigned>(54 + row * h));
    put32(s, 0);
    put32(s, 54);
    put32(s, 40);
    put32(s, static_cast<unsigned>(w));
    put32(s, static_cast<unsigned>(h));
    put16(s, 1);
    put16(s, 24);
    // Six zero fields fill the info header up to its 40 bytes; the first of them, compression,
    // means plain pixels.
    for (int i = 0; i < 6; ++i) put32(s, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // BMP stores blue first, while the GIF colour table below takes red first.
            s += static_cast<char>(rgb & 0xFF);
            s += static_cast<char>((rgb >> 8) & 0xFF);
            s += static_cast<char>((rgb >> 16) & 0xFF);
        }
        s.append(static_cast<std::size_t>(row - w * 3), '\0');
    }
    return s;
}

std::string gifWithTransparency(std::uint32_t rgb) {
    std::string s = "GIF89a";
    put16(s, 2);
    put16(s, 1);
    s += '\x80'; // a global table of 2 colours
    s += '\0';
    s += '\0';
    s += static_cast<char>((rgb >> 16) & 0xFF);
    s += static_cast<char>((rgb >> 8) & 0xFF);
    s += static_cast<char>(rgb & 0xFF);
    s += std::string("\0\0\0", 3);
    // Colour 1 is transparent.
    s += std::string("\x21\xF9\x04\x01\x00\x00\x01\x00", 8);
    s += ',';
    put16(s, 0);
    put16(s, 0);
    put16(s, 2);
    put16(s, 1);
    s += '\0';
    // LZW, minimum code size 2: clear, 0, 1, end.
    s += '\x02';
    // One block of 2 bytes, then the empty block that ends the data. Read from the lowest bit in
    // 3-bit codes, 44 0A gives 4 (clear), 0, 1, 5 (end). The explicit length keeps the zero byte
    // in the string.
    s += std::string("\x02\x44\x0A\x00", 4);
    s += ';';
    return s;
}

int countColour(const platform::ui::Bitmap& frame, const platform::ui::Rect& area, std::uint32_t rgb) {
    int n = 0;
    const platform::ui::Rect r = area.intersect(frame.bounds());
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += frame.at(x, y) == rgb;
    return n;
}

int firstRowWith(const platform::ui::Bitmap& frame, const platform::ui::Rect& area, std::uint32_t rgb) {
    const platform::ui::Rect r = area.intersect(frame.bounds());
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (frame.at(x, y) == rgb) return y;
    return -1;
}

} // namespace webtest
