/*
 * Writes Smacker movies with the project's own writer and checks that they decode back to the same
 * pixels, palettes and sound. Test frames are computed, saved as bitmaps with a sound file and
 * handed to the writer on its command line; the movie is then read by SmackerMovie and, as an
 * independent check, by ffmpeg. Further tests move between frames, open damaged files and give the
 * writer folders in place of files. Sizes, frame count and sound length are tied together by the
 * constants below.
 */
#include "platform/audio/WaveFile.h"
#include "platform/media/SmackerMovie.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace platform::media;

namespace {

// Has to stay a multiple of 4: bitmap rows are padded to 4 bytes, and writeBmp adds no padding.
constexpr int kWidth = 64;
constexpr int kHeight = 48;
// At 10 frames per second this is 3 seconds, the length of the sound made in writeMovie.
constexpr int kFrames = 30;

using testsupport::tempDir;

// Movies and their checks are made by ffmpeg, whose chatter the test output does not need.
int runQuietly(const std::string& command) { return testsupport::run(command, true); }

std::vector<std::uint8_t> smackerBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Appends the low bytes of v, lowest first, as bitmap headers want them: put(out, 1, 2) adds 01
// 00.
void put(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

// Palette components a Smacker palette can hold exactly: six bits, repeated into the low ones.
std::uint8_t level(int l) {
    // Larger inputs wrap at 64, so callers may pass any sum. Repeating the top two bits below
    // stretches the range to the full byte: 63 gives 252 | 3 = 255, and 33 gives 132 | 2 = 134.
    l &= 63;
    return static_cast<std::uint8_t>((l << 2) | (l >> 4));
}

// Pixels are palette indexes, one byte each, top row first. A palette entry is red, green and blue
// from bit 16 down, with the top byte 0.
struct TestFrame {
    std::vector<std::uint8_t> pixels;
    std::array<std::uint32_t, 256> palette{};
};

// Frames with still, one-colour, two-colour and busy blocks; the palette changes at 10 and 20.
std::vector<TestFrame> makeFrames() {
    std::vector<TestFrame> frames(kFrames);
    for (int n = 0; n < kFrames; ++n) {
        auto& f = frames[static_cast<std::size_t>(n)];
        // 0, 1 or 2: frames 0 to 9 share a palette, then 10 to 19, then 20 to 29.
        const int paletteSet = n / 10;
        for (int i = 0; i < 256; ++i) {
            // For colour 1 in set 1: red is level(8) = 32, green level(4) = 16, and blue
            // level(254) wraps to 62 and gives 251, together 0x2010FB.
            f.palette[static_cast<std::size_t>(i)] = (std::uint32_t{level(i + paletteSet * 7)} << 16) |
                                                     (std::uint32_t{level(i * 3 + paletteSet)} << 8) | level(255 - i);
        }
        f.pixels.resize(kWidth * kHeight);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                std::uint8_t v;
                if (y < 16) {
                    v = static_cast<std::uint8_t>(x * 4 + y); // never changes
                } else if (y < 32) {
                    // Stripes 4 pixels wide take the values 0, 50 and 100 and move by one stripe
                    // with each frame, so the pattern repeats every third frame.
                    v = static_cast<std::uint8_t>(((x / 4 + n) % 3) * 50); // one colour per block
                } else if (x < 32) {
                    v = ((x + y + n) % 3 == 0) ? 7 : 201; // two colours per block
                } else {
                    // The cast keeps the value modulo 256.
                    v = static_cast<std::uint8_t>(x * y + n * 13); // busy
                }
                f.pixels[static_cast<std::size_t>(y * kWidth + x)] = v;
            }
        }
    }
    return frames;
}

void writeBmp(const std::filesystem::path& path, const TestFrame& f) {
    std::vector<std::uint8_t> out{'B', 'M'};
    // File header, info header and 256 palette entries of 4 bytes: the pixels start at 1078, and
    // the whole file is 1078 + 3072 = 4150 bytes.
    const std::uint32_t offset = 14 + 40 + 1024;
    put(out, offset + kWidth * kHeight, 4);
    put(out, 0, 4);
    put(out, offset, 4);
    for (std::uint32_t v : {40u, std::uint32_t{kWidth}, std::uint32_t{kHeight}}) {
        put(out, v, 4);
    }
    put(out, 1, 2);
    put(out, 8, 2);
    // No compression, the size of the pixel data, no resolution given, 256 colours in use.
    for (std::uint32_t v : {0u, std::uint32_t{kWidth * kHeight}, 0u, 0u, 256u, 0u}) {
        put(out, v, 4);
    }
    for (std::uint32_t c : f.palette) {
        put(out, c, 4); // blue, green, red, 0
    }
    // The height in the header is positive, which in a bitmap means that the bottom row comes
    // first.
    for (int y = kHeight - 1; y >= 0; --y) {
        const auto* row = f.pixels.data() + y * kWidth;
        out.insert(out.end(), row, row + kWidth);
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()),
                                                static_cast<std::streamsize>(out.size()));
}

std::filesystem::path writeMovie(const std::filesystem::path& dir, const std::vector<TestFrame>& frames) {
    // The writer's arguments are the output file, the frame rate, the bitmaps in playing order and
    // then the sound. The rate of 10 is what the checks on frame duration expect.
    std::string cmd = testsupport::shellQuote(SMKWRITE_PATH) + " '" + (dir / "movie.smk").string() + "' 10";
    for (int n = 0; n < kFrames; ++n) {
        const auto bmp = dir / ("frame" + std::to_string(n) + ".bmp");
        writeBmp(bmp, frames[static_cast<std::size_t>(n)]);
        cmd += " '" + bmp.string() + "'";
    }
    std::vector<std::uint8_t> pcm(22050 * 3);
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        // Unsigned 8-bit sound rests at 128. The ramp climbs from there to 177 and starts over
        // every 50 samples, so a sample's value follows from its position.
        pcm[i] = static_cast<std::uint8_t>(128 + (i % 50));
    }
    const auto wave = platform::audio::makeWave({1, 22050, 8}, pcm);
    std::ofstream(dir / "sound.wav", std::ios::binary).write(reinterpret_cast<const char*>(wave.data()),
                                                            static_cast<std::streamsize>(wave.size()));
    cmd += " --wav '" + (dir / "sound.wav").string() + "'";
    // Not fatal, so the path is returned even when the writer failed; callers find out when they
    // open or measure the file.
    EXPECT_EQ(runQuietly(cmd), 0) << cmd;
    return dir / "movie.smk";
}

// The device keeps a pointer to the clock, so the caller has to declare the clock first and let it
// outlive the device.
std::unique_ptr<platform::audio::SoundDevice> silentDevice(platform::FakeClock& clock) {
    platform::audio::SoundDeviceOptions options;
    options.mode = platform::audio::SoundDeviceOptions::Mode::NoDevice;
    options.clock = &clock;
    options.serviceThread = false;
    std::unique_ptr<platform::audio::SoundDevice> device;
    platform::audio::SoundDevice::create(options, device);
    return device;
}

} // namespace

TEST(SmackerMovie, WrittenFramesDecodeExactlyHereAndInFfmpeg) {
    const auto dir = tempDir();
    const auto frames = makeFrames();
    const auto path = writeMovie(dir, frames);

    platform::FakeClock clock;
    auto device = silentDevice(clock);
    std::string error;
    auto movie = SmackerMovie::open(path, device.get(), error);
    ASSERT_NE(movie, nullptr) << error;
    EXPECT_EQ(movie->width(), kWidth);
    EXPECT_EQ(movie->height(), kHeight);
    EXPECT_EQ(movie->frameCount(), kFrames);
    // A negative rate in a Smacker header counts in units of 10 microseconds: 10000 of them are
    // the 100000 microseconds checked on the next line.
    EXPECT_EQ(movie->headerFrameRate(), -10000);
    EXPECT_EQ(movie->frameDurationUs(), 100000);

    SmackerFrame frame;
    for (int n = 0; n < kFrames; ++n) {
        ASSERT_TRUE(movie->decodeFrame(frame)) << n;
        const auto& want = frames[static_cast<std::size_t>(n)];
        EXPECT_EQ(frame.number, n);
        EXPECT_EQ(frame.pixels, want.pixels) << "frame " << n;
        EXPECT_EQ(frame.palette, want.palette) << "frame " << n;
        // The flag is expected on frames 0, 10 and 20, where a new palette comes in.
        EXPECT_EQ(frame.paletteChanged, n % 10 == 0) << "frame " << n;
    }
    // After the last frame, decoding reports failure rather than starting over.
    EXPECT_FALSE(movie->decodeFrame(frame));

    const auto raw = dir / "ffmpeg.pal8";
    ASSERT_EQ(runQuietly("ffmpeg -y -v error -i '" + path.string() + "' -f rawvideo -pix_fmt pal8 '" + raw.string() + "'"), 0);
    const auto decoded = smackerBytes(raw);
    // In this raw format each frame is its pixel indexes followed by a palette of 256 entries of 4
    // bytes.
    const std::size_t frameBytes = kWidth * kHeight + 1024;
    ASSERT_EQ(decoded.size(), kFrames * frameBytes);
    for (int n = 0; n < kFrames; ++n) {
        const auto* at = decoded.data() + static_cast<std::size_t>(n) * frameBytes;
        const auto& want = frames[static_cast<std::size_t>(n)];
        EXPECT_EQ(std::memcmp(at, want.pixels.data(), want.pixels.size()), 0) << "frame " << n;
        for (int i = 0; i < 256; ++i) {
            std::uint32_t c;
            std::memcpy(&c, at + kWidth * kHeight + i * 4, 4);
            // The mask drops the alpha byte that ffmpeg puts on top, which the test palettes leave
            // at 0.
            ASSERT_EQ(c & 0xFFFFFFu, want.palette[static_cast<std::size_t>(i)]) << "frame " << n << " colour " << i;
        }
    }

    const auto sound = dir / "ffmpeg.u8";
    ASSERT_EQ(runQuietly("ffmpeg -y -v error -i '" + path.string() + "' -map 0:a -f u8 '" + sound.string() + "'"), 0);
    const auto pcm = smackerBytes(sound);
    ASSERT_EQ(pcm.size(), 22050u * 3);
    // Index 49 is the top of the first ramp, so a shift by a single sample would show here as a
    // jump to 128.
    EXPECT_EQ(pcm[49], 128 + 49);
}

TEST(SmackerMovie, GoesToAnyFrameForwardOrBack) {
    const auto dir = tempDir();
    const auto frames = makeFrames();
    const auto path = writeMovie(dir, frames);
    std::string error;
    auto movie = SmackerMovie::open(path, nullptr, error);
    ASSERT_NE(movie, nullptr) << error;
    SmackerFrame frame;
    // Both directions, with the first and the last frame among the targets. Most blocks change
    // little from frame to frame, so wrong pixels would show if the frames leading up to a target
    // had been skipped.
    for (int target : {25, 5, 0, 29, 12}) {
        ASSERT_TRUE(movie->goToFrame(target)) << target;
        // Going to a frame leaves it as the next one to decode; it is not handed out yet.
        EXPECT_EQ(movie->nextFrame(), target);
        ASSERT_TRUE(movie->decodeFrame(frame)) << target;
        EXPECT_EQ(frame.number, target);
        EXPECT_EQ(frame.pixels, frames[static_cast<std::size_t>(target)].pixels) << target;
        EXPECT_EQ(frame.palette, frames[static_cast<std::size_t>(target)].palette) << target;
        EXPECT_TRUE(frame.paletteChanged) << "the caller has not seen this palette yet";
    }
    EXPECT_FALSE(movie->goToFrame(30));
    EXPECT_FALSE(movie->goToFrame(-1));
    // The two refused targets leave the position alone: frame 12 was decoded last, so 13 is next.
    EXPECT_EQ(movie->nextFrame(), 13);
}

TEST(SmackerMovie, BadFilesGiveAClearErrorOrStopCleanly) {
    const auto dir = tempDir();
    const auto good = smackerBytes(writeMovie(dir, makeFrames()));
    // Fatal, as the sizes below are worked out from this one: on an empty file, good.size() - 7
    // would wrap round to a huge number.
    ASSERT_GT(good.size(), 300u) << "no movie was written";
    std::ofstream(dir / "text.smk") << "SMK? no, just some text that is long enough to fill a header......"
                                       "......................................................................";
    // 60 bytes end inside the header, which is 104 bytes long.
    std::ofstream(dir / "header.smk", std::ios::binary).write(reinterpret_cast<const char*>(good.data()), 60);
    // A frame count whose tables the file cannot hold.
    auto counted = good;
    // The frame count is stored lowest byte first from offset 12. Its top byte stays 0, so 30
    // becomes 0xFFFFFF, about 16.7 million frames.
    counted[12] = counted[13] = counted[14] = 0xFF;
    std::ofstream(dir / "frames.smk", std::ios::binary).write(reinterpret_cast<const char*>(counted.data()),
                                                              static_cast<std::streamsize>(counted.size()));
    for (const char* name : {"missing.smk", "text.smk", "header.smk", "frames.smk"}) {
        std::string error;
        EXPECT_EQ(SmackerMovie::open(dir / name, nullptr, error), nullptr) << name;
        EXPECT_NE(error.find(name), std::string::npos) << name << ": " << error;
    }
    // Cut short or damaged after the header: opens, gives what decodes, then stops.
    for (std::size_t keep : {good.size() / 2, good.size() - 7, std::size_t{200}}) {
        auto bytes = good;
        bytes.resize(keep);
        // 200 is a marker here, not a length to cut to: the whole file is taken again, and every
        // seventh byte from 300 on is altered.
        if (keep == std::size_t{200}) {
            bytes = good;
            for (std::size_t i = 300; i < bytes.size(); i += 7) {
                // The damage is the same on each run, and no byte survives it: x * 31 + 5 differs
                // from x by 30x + 5, which is odd and so never 0 modulo 256.
                bytes[i] = static_cast<std::uint8_t>(bytes[i] * 31 + 5);
            }
        }
        const auto cut = dir / ("cut" + std::to_string(keep) + ".smk");
        std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
        std::string error;
        auto movie = SmackerMovie::open(cut, nullptr, error);
        if (!movie) {
            // Refusing such a file is allowed too, as long as a reason is given.
            EXPECT_FALSE(error.empty());
            continue;
        }
        SmackerFrame frame;
        int decoded = 0;
        // Has to come to an end by itself: a decoder that kept reporting success on damaged data
        // would hang the test.
        while (movie->decodeFrame(frame)) {
            ++decoded;
        }
        EXPECT_LE(decoded, kFrames);
    }
}

// The writer takes files only: a folder named as a frame or as the sound is an error, not an abort.
TEST(SmackerMovie, WriterRefusesFoldersForFramesAndSound) {
    const auto dir = tempDir();
    std::filesystem::create_directories(dir / "frame.bmp");
    std::filesystem::create_directories(dir / "sound.wav");
    // A proper frame for the second command, so that the sound folder is the one thing wrong with
    // it.
    writeBmp(dir / "good.bmp", makeFrames()[0]);
    const std::string out = " '" + (dir / "out.smk").string() + "' 10 ";
    for (const std::string& args : {out + "'" + (dir / "frame.bmp").string() + "'",
                                     out + "'" + (dir / "good.bmp").string() + "' --wav '" + (dir / "sound.wav").string() + "'"}) {
        // Error output goes to a file that each command overwrites, so the text read below belongs
        // to the command just run.
        const std::string cmd = testsupport::shellQuote(SMKWRITE_PATH) + args + " >/dev/null 2>'" + (dir / "err.txt").string() + "'";
        const int status = std::system(cmd.c_str());
        // Status 1 is the writer's own refusal. A crash would show as a signal or as another
        // status.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << cmd;
        std::ifstream err(dir / "err.txt");
        const std::string text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("is a directory"), std::string::npos) << text;
    }
    // A refused command must not leave an output file behind, not even an incomplete one.
    EXPECT_FALSE(std::filesystem::exists(dir / "out.smk"));
}
