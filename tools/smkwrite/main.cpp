// smkwrite OUT.smk FPS FRAME.bmp... [--wav SOUND.wav]
// Writes a Smacker movie from 8-bit BMP frames (each with its own palette) and optional PCM sound.

#include "platform/audio/WaveFile.h"
#include "tools/WholeWave.h"
#include "platform/core/WholeFile.h"
#include "resources/Dib.h"
#include "tools/ToolMain.h"
#include "tools/smkwrite/SmackerWriter.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

int usage() {
    std::fprintf(stderr, "usage: smkwrite OUT.smk FPS FRAME.bmp... [--wav SOUND.wav]\n");
    return 2;
}

int run(int argc, char** argv) {
    if (argc < 4) {
        return usage();
    }
    tools::smk::MovieSource movie;
    char* end = nullptr;
    movie.framesPerSecond = std::strtod(argv[2], &end);
    if (end == argv[2] || *end != '\0') {
        std::fprintf(stderr, "smkwrite: '%s' is not a frame rate\n", argv[2]);
        return 2;
    }
    bool inexactPalette = false;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--wav") {
            if (i + 1 >= argc) {
                return usage();
            }
            std::string error;
            auto wave = tools::readWholeWave(argv[++i], error);
            if (!wave) {
                std::fprintf(stderr, "smkwrite: %s: %s\n", argv[i], error.c_str());
                return 1;
            }
            movie.sound = tools::smk::Sound{wave->format, std::move(wave->samples)};
            continue;
        }
        std::vector<std::uint8_t> bytes;
        if (const std::error_code failed = platform::readWholeFile(arg, bytes)) {
            std::fprintf(stderr, "smkwrite: %s %s\n", arg.c_str(), platform::readErrorText(failed).c_str());
            return 1;
        }
        const auto bmp = resources::readBmp8(bytes, false, true);
        if (bmp.error != 0 || bmp.info.width <= 0) {
            std::fprintf(stderr, "smkwrite: %s is not an 8-bit BMP\n", arg.c_str());
            return 1;
        }
        const int width = bmp.info.width;
        const auto height = static_cast<int>(bmp.height);
        if (movie.frames.empty()) {
            movie.width = width;
            movie.height = height;
        } else if (width != movie.width || height != movie.height) {
            std::fprintf(stderr, "smkwrite: %s is %dx%d, the first frame %dx%d\n", arg.c_str(), width, height,
                         movie.width, movie.height);
            return 1;
        }
        tools::smk::Frame frame;
        frame.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) {
            const auto* row = bmp.pixels.data() + static_cast<std::size_t>(y) * bmp.rowLength;
            frame.pixels.insert(frame.pixels.end(), row, row + width);
        }
        for (std::size_t c = 0; c < bmp.colours.size() && c < 256; ++c) {
            const auto& q = bmp.colours[c];
            frame.palette[c] = (std::uint32_t{q.red} << 16) | (std::uint32_t{q.green} << 8) | q.blue;
            for (std::uint8_t component : {q.red, q.green, q.blue}) {
                inexactPalette |= tools::smk::levelValue(tools::smk::paletteLevel(component)) != component;
            }
        }
        movie.frames.push_back(std::move(frame));
    }
    std::string error;
    const auto bytes = tools::smk::writeSmacker(movie, error);
    if (bytes.empty()) {
        std::fprintf(stderr, "smkwrite: %s\n", error.c_str());
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "smkwrite: cannot write %s\n", argv[1]);
        return 1;
    }
    if (inexactPalette) {
        std::fprintf(stderr, "smkwrite: note: palette colours were rounded to the format's 6 bits\n");
    }
    std::printf("%s: %dx%d, %zu frames\n", argv[1], movie.width, movie.height, movie.frames.size());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return tools::runTool("smkwrite", [&] { return run(argc, argv); });
}
