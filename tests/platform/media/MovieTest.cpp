/*
 * Plays small QuickTime movies, made on the spot by ffmpeg, and checks the pictures, times and end
 * reports that come out. Player ties a movie to a fake clock and a sound device without hardware
 * or service thread, so time passes only when a test advances it and calls the movie's task. Movie
 * times are in units of 1/600 second, 60 to a picture at 10 pictures per second. Other tests drive
 * the decoder below the movie directly, to check how much sound it holds and how it reports
 * damaged data.
 */
#include "platform/media/Movie.h"
#include "platform/media/MediaDecoder.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace platform::media;

namespace {

using testsupport::tempDir;

// Movies and their checks are made by ffmpeg, whose chatter the test output does not need.
int run(const std::string& command) { return testsupport::run(command, true); }

// Two seconds of the test pattern at 10 frames per second, with a tone.
std::filesystem::path makeMov(const std::filesystem::path& dir, const std::string& codec) {
    // The codec is part of the file name, and the test of damaged data opens "movie-qtrle.mov" by
    // that name.
    const auto path = dir / ("movie-" + codec + ".mov");
    const std::string cmd = "ffmpeg -y -v error -f lavfi -i testsrc=size=64x48:rate=10:duration=2 "
                            "-f lavfi -i sine=frequency=440:sample_rate=22050:duration=2 -c:v " +
                            codec + " -c:a pcm_s16le '" + path.string() + "'";
    // Not fatal: the path is returned even if ffmpeg failed, and opening it then fails in the
    // caller.
    EXPECT_EQ(run(cmd), 0) << cmd;
    return path;
}

// A file that cannot be opened gives an empty vector, so callers check the size before they index
// into it.
std::vector<std::uint8_t> readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Members are destroyed in reverse order, so the movie goes before the device and the device
// before the clock they were given. The listeners hold this object's address, so a Player has to
// stay where it was built.
struct Player {
    // Starting at 5000 keeps clock readings distinct from movie times, which start at 0.
    platform::FakeClock clock{5000};
    std::unique_ptr<platform::audio::SoundDevice> device;
    std::unique_ptr<Movie> movie;
    std::vector<Picture> pictures;
    std::vector<std::int64_t> ends;

    explicit Player(const std::filesystem::path& path) {
        platform::audio::SoundDeviceOptions options;
        options.mode = platform::audio::SoundDeviceOptions::Mode::NoDevice;
        options.clock = &clock;
        options.serviceThread = false;
        platform::audio::SoundDevice::create(options, device);
        std::string error;
        movie = Movie::open(path, device.get(), error, &clock);
        EXPECT_NE(movie, nullptr) << error;
        if (movie) {
            // Set right after opening, before a segment is chosen, so that the picture shown by
            // setSegment itself is recorded too.
            movie->setPictureListener([this](const Picture& p) { pictures.push_back(p); });
            movie->setEndListener([this](std::int64_t end) { ends.push_back(end); });
        }
    }
    // Advances in steps of 10 ms with one task call after each, so the time is rounded up to a
    // multiple of 10: runFor(25) makes three steps, 30 ms. The movie must have opened.
    void runFor(int ms) {
        for (int t = 0; t < ms; t += 10) {
            clock.advance(10);
            movie->task();
        }
    }
};

} // namespace

TEST(Movie, PlaysASegmentFromItsFirstToItsLastFrameAndReportsTheEndOnce) {
    const auto dir = tempDir();
    for (const std::string codec : {"qtrle", "cinepak"}) {
        SCOPED_TRACE(codec);
        Player p(makeMov(dir, codec));
        ASSERT_NE(p.movie, nullptr);
        EXPECT_EQ(p.movie->width(), 64);
        EXPECT_EQ(p.movie->height(), 48);
        EXPECT_EQ(p.movie->timeScale(), 600);
        // Two seconds at 600 units each.
        EXPECT_EQ(p.movie->duration(), 1200);

        ASSERT_TRUE(p.movie->setSegment(120, 360));
        ASSERT_EQ(p.pictures.size(), 1u) << "the segment's start is shown at once";
        EXPECT_EQ(p.pictures[0].time, 120);
        p.movie->play();
        EXPECT_TRUE(p.movie->isPlaying());
        // 390 ms are 234 units, and 120 + 234 = 354: still 6 units, or one 10 ms step, short of
        // the end.
        p.runFor(390);
        EXPECT_TRUE(p.movie->isPlaying());
        EXPECT_EQ(p.movie->currentTime(), 354);
        p.runFor(10);
        EXPECT_EQ(p.movie->currentTime(), 360);
        EXPECT_FALSE(p.movie->isPlaying());
        // Half a second more must bring neither a second end report nor another picture.
        p.runFor(500);

        ASSERT_EQ(p.ends, std::vector<std::int64_t>{360});
        std::vector<std::int64_t> times;
        for (const auto& pic : p.pictures) {
            times.push_back(pic.time);
        }
        // The end of a segment is exclusive: the picture that starts at 360 is not shown.
        EXPECT_EQ(times, (std::vector<std::int64_t>{120, 180, 240, 300}));
    }
}

TEST(Movie, PicturesAreTheDecodedFramesIn32Bits) {
    const auto dir = tempDir();
    const auto mov = makeMov(dir, "qtrle");
    const auto raw = dir / "frames.bgra";
    // The reference is every frame as raw bytes in the order blue, green, red, alpha, which is how
    // a 32-bit pixel lies in memory on a little-endian machine.
    ASSERT_EQ(run("ffmpeg -y -v error -i '" + mov.string() + "' -f rawvideo -pix_fmt bgra '" + raw.string() + "'"), 0);
    const auto expected = readAll(raw);
    const std::size_t frameBytes = 64 * 48 * 4;
    // 64 x 48 x 4 is 12288 bytes a frame, 245760 for all 20. This and the count of pictures below
    // keep the comparison inside the buffer.
    ASSERT_EQ(expected.size(), 20 * frameBytes);

    Player p(mov);
    ASSERT_TRUE(p.movie->setSegment(0, 1200));
    p.movie->play();
    // 100 ms more than the movie lasts, so the last picture has surely had its turn.
    p.runFor(2100);
    ASSERT_EQ(p.pictures.size(), 20u);
    for (std::size_t i = 0; i < p.pictures.size(); ++i) {
        const auto& pic = p.pictures[i];
        EXPECT_EQ(pic.time, static_cast<std::int64_t>(i) * 60);
        // pixels holds one 32-bit value per pixel, hence the factor 4. Fatal, because memcmp would
        // otherwise read past a picture that is too small.
        ASSERT_EQ(pic.pixels.size() * 4, frameBytes);
        EXPECT_EQ(std::memcmp(pic.pixels.data(), expected.data() + i * frameBytes, frameBytes), 0) << "frame " << i;
    }
}

TEST(Movie, StopKeepsTheTimeAndPlayResumesFromIt) {
    Player p(makeMov(tempDir(), "qtrle"));
    ASSERT_TRUE(p.movie->setSegment(0, 600));
    EXPECT_FALSE(p.movie->setSegment(300, 300)) << "an empty segment changes nothing";
    EXPECT_EQ(p.movie->segmentEnd(), 600);
    p.movie->play();
    // 250 ms at 0.6 units per ms give 150.
    p.runFor(250);
    p.movie->pause();
    EXPECT_EQ(p.movie->currentTime(), 150);
    const auto shown = p.pictures.size();
    // The clock runs on while the movie is paused, so resume must not count this second as played.
    p.runFor(1000);
    EXPECT_EQ(p.pictures.size(), shown) << "nothing moves while stopped";
    EXPECT_EQ(p.movie->currentTime(), 150);
    p.movie->resume();
    // 450 units remain, which take 750 ms; 800 ms reach the end with a little to spare.
    p.runFor(800);
    EXPECT_EQ(p.ends, std::vector<std::int64_t>{600});
    EXPECT_EQ(p.pictures.back().time, 540);

    // Playing again after the end starts the segment over.
    p.pictures.clear();
    // The picture at 0 has to come from play itself, as the clock does not move between this call
    // and the checks.
    p.movie->play();
    ASSERT_FALSE(p.pictures.empty());
    EXPECT_EQ(p.pictures.front().time, 0);
}

TEST(Movie, BadFilesGiveAClearErrorAndNoMovie) {
    const auto dir = tempDir();
    const auto good = readAll(makeMov(dir, "qtrle"));
    std::ofstream(dir / "empty.mov").close();
    std::ofstream(dir / "text.mov") << "this is not a movie at all, just text";
    // ffmpeg writes the index of a mov after the data unless told otherwise, so the first half of
    // the file has none.
    std::ofstream(dir / "half.mov", std::ios::binary).write(reinterpret_cast<const char*>(good.data()),
                                                           static_cast<std::streamsize>(good.size() / 2));
    std::ofstream(dir / "head.mov", std::ios::binary).write(reinterpret_cast<const char*>(good.data()), 40);
    for (const char* name : {"missing.mov", "empty.mov", "text.mov", "half.mov", "head.mov"}) {
        std::string error;
        EXPECT_EQ(Movie::open(dir / name, nullptr, error), nullptr) << name;
        // The message has to name the file, so that whoever reads it knows which one failed.
        EXPECT_NE(error.find(name), std::string::npos) << name << ": " << error;
    }
    std::string error;
    // "concat:" is an ffmpeg protocol prefix. Taken as a plain path it names no file, so opening
    // has to fail.
    EXPECT_EQ(Movie::open("concat:" + (dir / "text.mov").string(), nullptr, error), nullptr)
        << "only plain files are opened";
}

namespace {

using platform::media::detail::kSoundHeldWhileReadingPictures;
using platform::media::detail::kSoundRate;
using platform::media::detail::MediaDecoder;

// A minute of pictures with one key frame at the start, under a rising tone: a time far in is
// reached only by decoding all that comes before it.
std::filesystem::path makeLongMov(const std::filesystem::path& dir) {
    const auto path = dir / "long.mov";
    // The tone's phase is 2*PI*t*(200+10*t), so its pitch climbs from 200 Hz to 1400 Hz over the
    // minute. Sound taken from a wrong time therefore differs from the sound expected. The -g
    // value is far above the 600 pictures, which leaves the first as the one key frame.
    const std::string cmd = "ffmpeg -y -v error -f lavfi -i testsrc=size=64x48:rate=10:duration=60 "
                            "-f lavfi -i 'aevalsrc=0.5*sin(2*PI*t*(200+10*t)):s=22050:d=60' "
                            "-c:v qtrle -g 100000 -c:a pcm_s16le '" + path.string() + "'";
    EXPECT_EQ(run(cmd), 0) << cmd;
    return path;
}

std::unique_ptr<MediaDecoder> openDecoder(const std::filesystem::path& path) {
    std::string error;
    auto decoder = MediaDecoder::open(path, "mov", error);
    EXPECT_NE(decoder, nullptr) << error;
    return decoder;
}

// Sound is held as interleaved stereo, two samples to a frame.
std::int64_t heldFrames(MediaDecoder& d) { return static_cast<std::int64_t>(d.sound().size() / 2); }

} // namespace

TEST(MovieDecoder, CatchingUpToATimeFarInHoldsNoSoundFromBeforeItAndTheSameSoundAfter) {
    const auto path = makeLongMov(tempDir());
    constexpr std::int64_t kTime = 50 * 600; // 50 s, in 1/600 s
    // Sound position of the same moment: 50 seconds times the sound rate.
    constexpr std::int64_t kSample = kTime * kSoundRate / 600;

    // What the sound is at that time, read from the start.
    auto whole = openDecoder(path);
    ASSERT_NE(whole, nullptr);
    whole->seek(0);
    ASSERT_TRUE(whole->readSoundUpTo(kSample + kSoundRate));
    // With the buffer starting at 0, frame n lies at index 2n, which the comparison at the end
    // relies on.
    ASSERT_EQ(whole->soundStart(), 0);

    auto d = openDecoder(path);
    ASSERT_NE(d, nullptr);
    d->seek(kTime);
    std::int64_t mostHeld = 0;
    for (;;) {
        auto frame = d->nextVideoFrame();
        ASSERT_NE(frame, nullptr);
        mostHeld = std::max(mostHeld, heldFrames(*d));
        // The first picture at or after the time ends the loop; those before it are decoded
        // because later ones build on them.
        if (frame->time() >= kTime) break;
    }
    EXPECT_LT(mostHeld, kSoundRate / 2) << "sound read on the way to the time is not kept";
    ASSERT_TRUE(d->readSoundUpTo(kSample + kSoundRate));
    // The sound has to begin on the exact frame, or the comparison below would be shifted.
    ASSERT_EQ(d->soundStart(), kSample);
    const auto& want = whole->sound();
    const auto& got = d->sound();
    ASSERT_GE(got.size(), static_cast<std::size_t>(kSoundRate) * 2);
    // Compares one second of stereo sound. The new decoder's buffer starts at kSample, the
    // reference at 0, hence the offset of kSample * 2.
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + kSoundRate * 2, want.begin() + kSample * 2))
        << "the sound from the time on is what reading from the start gives";
}

TEST(MovieDecoder, ReadingPicturesAloneHoldsABoundedAmountOfSound) {
    const auto path = makeLongMov(tempDir());
    for (const bool soundWanted : {true, false}) {
        SCOPED_TRACE(soundWanted ? "sound wanted" : "no sound wanted");
        auto d = openDecoder(path);
        ASSERT_NE(d, nullptr);
        // A player with nothing to play the sound on wants none of it.
        if (!soundWanted) d->dropSoundBefore(std::numeric_limits<std::int64_t>::max());
        std::int64_t mostHeld = 0, lastTime = 0;
        while (auto frame = d->nextVideoFrame()) {
            mostHeld = std::max(mostHeld, heldFrames(*d));
            lastTime = frame->time();
        }
        // The last picture starts at 59.9 s, so this shows that the loop went through the whole
        // movie.
        EXPECT_GE(lastTime, 59 * 600);
        if (!soundWanted) {
            EXPECT_EQ(mostHeld, 0);
            continue;
        }
        EXPECT_LE(mostHeld, kSoundHeldWhileReadingPictures);
        // Together with the line above, this puts the peak within one second below the limit: the
        // buffer fills up and then sheds its oldest sound.
        EXPECT_GE(mostHeld, kSoundHeldWhileReadingPictures - kSoundRate) << "the newest sound is kept";
        // The newest stays: the last of the track is at hand.
        EXPECT_GE(d->soundStart() + heldFrames(*d), 60 * kSoundRate - kSoundRate / 10);
    }
}

namespace {

// Where each video sample of a movie lies in its file: {offset, size} in decoding order.
std::vector<std::pair<std::size_t, std::size_t>> videoSamples(const std::filesystem::path& path) {
    const auto out = testsupport::runCapturing("ffprobe -v error -select_streams v:0 -show_entries packet=size,pos "
                                               "-of csv=p=0 '" + path.string() + "'");
    EXPECT_EQ(out.status, 0);
    std::vector<std::pair<std::size_t, std::size_t>> samples;
    std::istringstream lines(out.output);
    for (std::string line; std::getline(lines, line);) {
        const auto comma = line.find(',');
        // Each useful line reads size,position, and the pair is stored the other way round:
        // "512,48" becomes {48, 512}. Lines without a comma are skipped.
        if (comma == std::string::npos) continue;
        samples.emplace_back(std::stoul(line.substr(comma + 1)), std::stoul(line.substr(0, comma)));
    }
    return samples;
}

void writeAll(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

} // namespace

// Two seconds (pictures every 60 units) whose data stops decoding at the eleventh picture (600):
// its pictures overwritten, or the file (its index first) cut short there. The segment ends at once
// there, told as at its end; an intact movie still plays to its end.
TEST(Movie, DataThatStopsDecodingPartwayEndsTheSegmentAtOnce) {
    const auto dir = tempDir();
    const auto good = makeMov(dir, "qtrle");
    const auto indexFirst = dir / "index-first.mov";
    ASSERT_EQ(run("ffmpeg -y -v error -i '" + good.string() + "' -c copy -movflags +faststart '" +
                  indexFirst.string() + "'"),
              0);
    {
        auto bytes = readAll(good);
        const auto samples = videoSamples(good);
        ASSERT_EQ(samples.size(), 20u);
        // Index 10 is the eleventh picture, at 10 x 60 = 600. The sound and the index of the file
        // stay as they were, so the movie still opens with its full length.
        for (std::size_t i = 10; i < samples.size(); ++i)
            std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(samples[i].first), samples[i].second, 0xFF);
        writeAll(dir / "overwritten.mov", bytes);
    }
    for (const std::size_t within : {std::size_t{0}, std::size_t{7}}) {
        auto bytes = readAll(indexFirst);
        // With the index in front, the shortened file still lists all 20 pictures. One cut falls
        // exactly where the eleventh begins, the other 7 bytes into it.
        bytes.resize(videoSamples(indexFirst).at(10).first + within);
        writeAll(dir / ("cut-" + std::to_string(within) + ".mov"), bytes);
    }
    struct Case {
        const char* name;
        bool damaged;
    };
    for (const Case c : {Case{"movie-qtrle.mov", false}, Case{"overwritten.mov", true}, Case{"cut-0.mov", true},
                         Case{"cut-7.mov", true}}) {
        SCOPED_TRACE(c.name);
        // The decoder tells the damage apart from the end, and forgets it on a seek.
        auto decoder = openDecoder(dir / c.name);
        ASSERT_NE(decoder, nullptr);
        std::int64_t last = -1;
        while (auto frame = decoder->nextVideoFrame()) last = frame->time();
        // The last good picture is the tenth, at 9 x 60 = 540, or the twentieth, at 19 x 60 =
        // 1140.
        EXPECT_EQ(last, c.damaged ? 540 : 1140);
        EXPECT_EQ(decoder->decodingError().empty(), !c.damaged) << decoder->decodingError();
        decoder->seek(0);
        EXPECT_EQ(decoder->decodingError(), "");

        Player p(dir / c.name);
        ASSERT_NE(p.movie, nullptr);
        ASSERT_TRUE(p.movie->setSegment(0, 1200));
        p.movie->play();
        int ms = 0;
        // The bound of 3000 ms keeps a movie that never reports its end from looping forever.
        while (p.ends.empty() && ms < 3000) {
            p.runFor(10);
            ms += 10;
        }
        ASSERT_EQ(p.ends, std::vector<std::int64_t>{1200}) << "told once, with the segment's end";
        // The damaged picture is due at 600 units, 1000 ms, and the one before it at 900 ms. The
        // end therefore comes before the damage would have been shown.
        if (c.damaged) {
            // Found while the picture before the damage shows, the sound read a little ahead.
            EXPECT_GE(ms, 500);
            EXPECT_LE(ms, 1000);
        } else {
            EXPECT_EQ(ms, 2000);
        }
        EXPECT_FALSE(p.movie->isPlaying());
        // The time jumps to the segment's end even when the pictures gave out early, so callers
        // see the same state as after a full run.
        EXPECT_EQ(p.movie->currentTime(), 1200);
        ASSERT_FALSE(p.pictures.empty());
        EXPECT_LE(p.pictures.back().time, c.damaged ? 540 : 1140);
        p.runFor(1000);
        EXPECT_EQ(p.ends.size(), 1u);
    }
}
