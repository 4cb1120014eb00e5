// course_trlbuild: writes one resource library of the sample course with the library writer.
//
//   course_trlbuild RESOURCES.txt TREE [FILE.trl]
//
// RESOURCES.txt is the resolved library that course/tools/generate.py makes (its format is told
// in generate.py, write_resources): one block per resource with its frames (8-bit BMP files),
// sounds (WAVE files), sequences, descriptor values and control records, all relative to the
// "media" folder beside it. The library is written as a folder tree at TREE and, when FILE.trl is
// given, packed into that compound file. Sounds marked "ac24" hold 16-bit PCM and are encoded
// with the speech codec here.

#include "platform/codec/Ac24.h"
#include "platform/core/RiffChunks.h"
#include "platform/core/WholeFile.h"
#include "resources/Dib.h"
#include "resources/LibraryWriter.h"
#include "tools/ToolMain.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Holds one resource as listed, before its media files are opened. Which fields count depends on
// kind: frames, compress, values and sequences for the kinds typeOf knows, wave, encoding and pan
// for "sound", controls for "ctrlinfo", text for "text". Lines that do not suit the kind are still
// accepted and then left unused.
struct Block {
    std::string kind;
    std::int32_t id = 0;
    std::string name;
    std::string folder;
    std::vector<std::string> frames;
    std::string compress = "lzw";
    // Sparse: holds just the indexes the list names; addAnimation fills the others with 0.
    std::map<int, std::int32_t> values;
    std::vector<TSequence> sequences;
    std::string wave;
    std::string encoding;
    std::int32_t pan = 0;
    std::vector<TCtrlInfo> controls;
    std::string text;
    bool hasText = false;
    int line = 0;
};

// Being noreturn lets compressionOf end on a call to it without a return value. The exception
// leaves run early, so finish and packCompound are not reached after an error.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw std::runtime_error(where + ": " + what);
}

std::vector<std::uint8_t> readFile(const fs::path& path) {
    std::vector<std::uint8_t> bytes;
    if (const std::error_code failed = platform::readWholeFile(path, bytes)) {
        fail(path.string(), platform::readErrorText(failed));
    }
    return bytes;
}

std::int32_t toInt(const std::string& text, const std::string& where) {
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    // strtol on an empty text stops at the terminator just as a good number does, so a missing
    // word needs its own test. "12" passes; "12x" stops at the x and fails.
    if (text.empty() || *end != '\0') {
        fail(where, "not a number: " + text);
    }
    return static_cast<std::int32_t>(value);
}

// A line whose first character is not a blank opens a new block; a line starting with a blank adds
// to the latest one. Repeated frames, sequence and control lines accumulate, while a repeated
// compress, wave, pan or text line, or a value with the same index, replaces the earlier one.
std::vector<Block> readResources(const fs::path& path) {
    std::ifstream in(path);
    if (!in) {
        fail(path.string(), "cannot be read");
    }
    std::vector<Block> blocks;
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        const std::string where = path.string() + ":" + std::to_string(n);
        if (line.empty() || line.rfind("library ", 0) == 0) {
            continue;
        }
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (line[0] != ' ') {
            Block b;
            std::string id;
            b.kind = key;
            // Missing words leave their strings empty. A missing ID fails in toInt, and a missing
            // name also leaves the folder empty, so the one folder test below covers both.
            words >> id >> b.name >> b.folder;
            b.id = toInt(id, where);
            b.line = n;
            if (b.folder.empty()) {
                fail(where, "a resource line is TYPE ID NAME FOLDER");
            }
            blocks.push_back(std::move(b));
            continue;
        }
        if (blocks.empty()) {
            fail(where, "an indented line before the first resource");
        }
        Block& b = blocks.back();
        std::string word;
        if (key == "frames") {
            while (words >> word) b.frames.push_back(word);
        } else if (key == "compress") {
            words >> b.compress;
        } else if (key == "value") {
            std::string index, value;
            words >> index >> value;
            int i = toInt(index, where);
            // addAnimation uses this index on an array of 16 without another check, so the range
            // must be enforced here.
            if (i < 0 || i > 15) fail(where, "descriptor values are numbered 0 to 15");
            b.values[i] = toInt(value, where);
        } else if (key == "sequence") {
            TSequence seq;
            std::string value;
            words >> seq.m_strName >> value;
            seq.m_nValue = toInt(value, where);
            // Each remaining word is one point, up to five numbers split at colons. "3:10:20"
            // gives frame 3, x 10, y 20 and leaves the last two values 0. An empty part, as in
            // "3::20", fails in toInt.
            while (words >> word) {
                TSequencePoint p;
                std::array<std::int32_t, 5> v{};
                std::istringstream parts(word);
                std::string part;
                for (int i = 0; i < 5 && std::getline(parts, part, ':'); ++i) v[i] = toInt(part, where);
                p.m_nFrame = v[0], p.m_x = v[1], p.m_y = v[2], p.m_nValue3 = v[3], p.m_nValue4 = v[4];
                seq.m_points.push_back(p);
            }
            b.sequences.push_back(std::move(seq));
        } else if (key == "wave") {
            words >> b.wave >> b.encoding;
        } else if (key == "pan") {
            words >> word;
            b.pan = toInt(word, where);
        } else if (key == "control") {
            TCtrlInfo c;
            // All seven numbers are required: on a short line the strings left empty are refused
            // by toInt.
            std::array<std::string, 7> v;
            words >> c.m_strName;
            for (auto& s : v) words >> s;
            c.m_nValue = toInt(v[0], where);
            c.m_left = toInt(v[1], where), c.m_top = toInt(v[2], where);
            c.m_right = toInt(v[3], where), c.m_bottom = toInt(v[4], where);
            c.m_nValue2 = toInt(v[5], where), c.m_nValue3 = toInt(v[6], where);
            b.controls.push_back(std::move(c));
        } else if (key == "text") {
            // Taken from the raw line, because reading word by word would lose the spacing. The 5
            // skips the key and one separator, so "  text  Hi" keeps " Hi" with its second blank.
            b.text = line.substr(line.find("text") + 5);
            b.hasText = true;
        } else {
            fail(where, "unknown line " + key);
        }
    }
    return blocks;
}

// The result has two uses: run takes any nonzero value to mean a resource made of frames, and
// addAnimation passes it to the writer as the type. 0 is not yet an error, since run then compares
// the other kinds.
std::int32_t typeOf(const std::string& kind) {
    if (kind == "animation") return 1;
    if (kind == "backdrop") return 10;
    if (kind == "cursor") return 11;
    return 0;
}

resources::TafCompression compressionOf(const std::string& name, const std::string& where) {
    if (name == "lzw") return resources::TafCompression::Lzw;
    if (name == "rle") return resources::TafCompression::Rle8;
    if (name == "none") return resources::TafCompression::None;
    fail(where, "compress is lzw, rle or none");
}

// The 16-bit PCM samples and the layout of a PCM WAVE file.
struct Pcm {
    std::vector<std::int16_t> samples;
    int channels = 0;
    std::uint32_t rate = 0;
};

Pcm readPcm(const fs::path& path) {
    const std::vector<std::uint8_t> f = readFile(path);
    if (!platform::isRiffForm(f, "WAVE")) {
        fail(path.string(), "not a RIFF WAVE file");
    }
    Pcm pcm;
    bool format = false;
    platform::RiffWalker chunks(f);
    while (const auto chunk = chunks.next()) {
        // The size comes from the file itself, so this test must precede the reads through data
        // below.
        if (!chunks.isWhole(*chunk)) fail(path.string(), "a chunk runs past the end of the file");
        const std::uint8_t* data = chunks.data(*chunk).data();
        // The fields read here end at byte 15, hence the minimum of 16. A shorter format chunk is
        // passed over, and the file then fails for lack of a format.
        if (chunk->is("fmt ") && chunk->size >= 16) {
            if (platform::loadLe16(data) != 1 || platform::loadLe16(data + 14) != 16) fail(path.string(), "not 16-bit PCM");
            pcm.channels = platform::loadLe16(data + 2);
            pcm.rate = platform::loadLe32(data + 4);
            format = true;
        } else if (chunk->is("data")) {
            if (!format) fail(path.string(), "data before the format");
            // Comparing i + 1 drops an odd last byte: a size of 5 gives the samples at 0 and 2. It
            // also copes with size 0, where size - 1 would wrap around.
            for (std::size_t i = 0; i + 1 < chunk->size; i += 2) {
                pcm.samples.push_back(static_cast<std::int16_t>(platform::loadLe16(data + i)));
            }
        }
    }
    if (!format || pcm.channels < 1 || pcm.channels > 2) fail(path.string(), "no usable format");
    return pcm;
}

// The whole animation shares one palette, taken from the first frame. Colour tables of later
// frames are dropped and their pixel indexes passed on unchanged, so all frames must be drawn with
// the first one's palette.
void addAnimation(resources::LibraryWriter& writer, const Block& b, const fs::path& media) {
    const std::string where = "resource " + b.name;
    if (b.frames.empty()) fail(where, "has no frames");
    std::array<resources::Rgb, 256> palette{};
    std::vector<resources::FrameSource> frames;
    for (std::size_t i = 0; i < b.frames.size(); ++i) {
        const fs::path file = media / b.folder / b.frames[i];
        resources::BmpFrame bmp = resources::readBmp8(readFile(file), false, true);
        if (bmp.error != 0) fail(file.string(), "not an 8-bit BMP (error " + std::to_string(bmp.error) + ")");
        if (i == 0) {
            // A BMP may bring fewer than 256 colours; the remaining entries keep their initial
            // value.
            for (std::size_t c = 0; c < bmp.colours.size() && c < 256; ++c) {
                palette[c] = {bmp.colours[c].red, bmp.colours[c].green, bmp.colours[c].blue};
            }
        }
        resources::FrameSource frame;
        frame.width = bmp.info.width;
        frame.height = static_cast<std::int32_t>(bmp.height);
        frame.pixels = std::move(bmp.pixels);
        frames.push_back(std::move(frame));
    }
    std::array<std::int32_t, 16> values{};
    for (const auto& [index, value] : b.values) values[static_cast<std::size_t>(index)] = value;
    writer.addAnimation(typeOf(b.kind), b.name, b.id, b.folder, palette, frames, compressionOf(b.compress, where),
                        b.sequences, &values);
}

// Just "ac24" is decoded and encoded anew. For "pcm" and "ima" the file's bytes go to the writer
// as they are, without a check that they match the label. A wave line without an encoding ends in
// the error.
void addSound(resources::LibraryWriter& writer, const Block& b, const fs::path& media) {
    const fs::path file = media / b.folder / b.wave;
    if (b.encoding == "ac24") {
        const Pcm pcm = readPcm(file);
        const std::vector<std::uint8_t> wave = resources::makeWaveAc24(pcm.samples, pcm.channels, pcm.rate);
        writer.addSound(b.name, b.id, b.folder, wave, b.pan);
    } else if (b.encoding == "pcm" || b.encoding == "ima") {
        const std::vector<std::uint8_t> wave = readFile(file);
        writer.addSound(b.name, b.id, b.folder, wave, b.pan);
    } else {
        fail("resource " + b.name, "unknown sound encoding " + b.encoding);
    }
}

int run(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: course_trlbuild RESOURCES.txt TREE [FILE.trl]\n";
        return 2;
    }
    const fs::path list = argv[1];
    // Media is looked up beside the list, whatever the working directory is.
    const fs::path media = list.parent_path() / "media";
    const fs::path tree = argv[2];
    // Clears the tree so that files of resources no longer listed cannot end up in the new
    // library. This happens before the list is read, so TREE must be a folder that holds nothing
    // else of value.
    fs::remove_all(tree);
    resources::LibraryWriter writer(tree);
    for (const Block& b : readResources(list)) {
        if (typeOf(b.kind) != 0) {
            addAnimation(writer, b, media);
        } else if (b.kind == "sound") {
            addSound(writer, b, media);
        } else if (b.kind == "ctrlinfo") {
            writer.addControlLayout(b.name, b.id, b.folder, b.controls);
        } else if (b.kind == "text") {
            writer.addText(b.name, b.id, b.folder, b.text);
        } else if (b.kind == "midi") {
            // A midi block names no file; it is derived from the folder: "song" reads
            // media/song/song.mid.
            writer.addMidi(b.name, b.id, b.folder, readFile(media / b.folder / (b.folder + ".mid")));
        } else {
            fail(list.string() + ":" + std::to_string(b.line), "unknown resource type " + b.kind);
        }
    }
    // Has to come before packCompound, which works from the folder tree and not from the writer.
    writer.finish();
    if (argc == 4) {
        const std::string error = resources::packCompound(tree, argv[3]);
        if (!error.empty()) fail(argv[3], error);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return tools::runTool("course_trlbuild", [&] { return run(argc, argv); });
}
