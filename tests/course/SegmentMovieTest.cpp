// The course builder's segment movies, made from small fixture tables by course/tools/movies.py and
// read back through the program's own movie decoder: each segment's first frame lies at its start
// and its picture lasts to its end, its speech lies inside it with silence at both ends, a row of
// length 0 makes no segment, and a simulation chapter's utterances become the segments of the
// movies their states name. Faulty tables stop with the table's file and line.

#include "platform/media/MediaDecoder.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::media::detail::MediaDecoder;

// A segment's start must be a multiple of this, as a frame lies exactly there: 1600 / 40 is frame
// 40, while 1210 / 40 = 30.25 is refused. The tests also divide a movie's length by it to get the
// expected number of frames.
constexpr std::int64_t kFrameTime = 40; // 1/600 s at 15 frames a second

// Runs the builder on tables written into the test's own folder. SlideMovies below reuses the
// folder, write() and movies().
class SegmentMovies : public ::testing::Test {
protected:
    // Emptying the folder first keeps a movie left by an earlier run from passing for a new one.
    // The folder is named by the test alone, without its suite, so tests of this fixture and of
    // SlideMovies must have different names.
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(PARLAVO_TEST_TMP) / "segments" / test->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    // The name may hold a subfolder ("ch/State.tsv"), which is made here; a file already there is
    // overwritten. The returned path is the one the builder's error messages are compared with.
    fs::path write(const std::string& name, const std::string& text) {
        const fs::path path = dir_ / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
        return path;
    }
    // The arguments go to the shell as they stand, so callers quote their paths. Error output is
    // joined to the normal output, which lets the tests look for either in the one text.
    testsupport::Outcome movies(const std::string& args) {
        // The spoken sentences are kept in one cache for all cases of a run.
        const fs::path cache = fs::path(PARLAVO_TEST_TMP) / "segments" / "speech-cache";
        return testsupport::runCapturing("/usr/bin/python3 " + testsupport::shellQuote(PARLAVO_SOURCE_DIR "/course/tools/movies.py") + " " + args +
                                         " --cache '" + cache.string() + "' 2>&1");
    }
    static std::string table(const std::string& rows) {
        return "# fixture\n!title Hotel\nstart\tlength\temoji\tsay\tvoice\tcaption\n" + rows;
    }
    fs::path dir_;
};

struct Frame {
    // In 1/600 s, like the tables' start and length.
    std::int64_t time;
    std::size_t picture; // a hash of its pixels
};

struct Decoded {
    std::vector<Frame> frames;
    // Left and right samples alternate, so the sample pair n begins at index 2 * n.
    std::vector<std::int16_t> sound; // 44100 Hz stereo
};

// Reads the pictures to the end, then goes back for the sound. A movie that doesn't open is
// recorded as a failure and gives an empty result, so callers need no null check.
Decoded decode(const fs::path& path) {
    Decoded out;
    std::string error;
    auto movie = MediaDecoder::open(path, "mov", error);
    EXPECT_NE(movie, nullptr) << error;
    if (!movie) return out;
    while (auto frame = movie->nextVideoFrame()) {
        int w = 0, h = 0;
        std::vector<std::uint32_t> pixels;
        frame->toRgb(w, h, pixels);
        // The view covers the pixels' bytes, four to a pixel, and is hashed before the vector goes
        // out of scope. Equal pictures give equal hashes, which is what the tests compare.
        out.frames.push_back({frame->time(), std::hash<std::string_view>{}(std::string_view(
                                                 reinterpret_cast<const char*>(pixels.data()), pixels.size() * 4))});
    }
    movie->seek(0);
    // Turns the duration from 1/600 s into sample pairs and asks for 44100 more, a second at that
    // rate, so that the end of the sound is not cut off.
    movie->readSoundUpTo(movie->duration() * platform::media::detail::kSoundRate / 600 + 44100);
    out.sound = movie->sound();
    return out;
}

// The loudest sample within [from, to) in 1/600 s.
int peak(const Decoded& movie, std::int64_t from, std::int64_t to) {
    int loudest = 0;
    // 1/600 s to sample pairs, then doubled for the two channels: 1600 gives 117600 pairs and
    // index 235200. Multiplying before dividing keeps the precision.
    const auto first = static_cast<std::size_t>(from * 44100 / 600) * 2;
    // Clamped to the sound there is. A span wholly past the end therefore counts as silent and
    // gives 0.
    const auto last = std::min(movie.sound.size(), static_cast<std::size_t>(to * 44100 / 600) * 2);
    for (std::size_t i = first; i < last; ++i) loudest = std::max(loudest, std::abs(int{movie.sound[i]}));
    return loudest;
}

TEST_F(SegmentMovies, SegmentsStartOnTheirFrameAndSpeakInside) {
    // Two segments with a gap, and a row of length 0 that makes none.
    write("Hotel.tsv", table("0\t1200\t\U0001F3E8\tHello there.\ten\tHello\n"
                             "1600\t1200\t\U0001F511\tHola.\tes\tHola\n"
                             "3200\t0\t\U0001F511\tnothing at all\tes\tnone\n"));
    const auto made = movies("--table '" + (dir_ / "Hotel.tsv").string() + "' --out '" + (dir_ / "Hotel.MOV").string() + "'");
    ASSERT_EQ(made.status, 0) << made.output;
    EXPECT_NE(made.output.find("2 segments"), std::string::npos) << made.output;

    const Decoded movie = decode(dir_ / "Hotel.MOV");
    // The second segment ends at 1600 + 1200 = 2800, which makes 70 frames. The row at 3200 has
    // length 0 and must not lengthen the movie.
    ASSERT_EQ(movie.frames.size(), 2800U / kFrameTime) << "the movie ends with its last segment";
    // Looks a frame up by its exact time, so a frame that is slightly off counts as missing.
    const auto at = [&](std::int64_t time) {
        for (const Frame& f : movie.frames) {
            if (f.time == time) return f.picture;
        }
        // An ASSERT can't be used in a function that returns a value, so the failure is recorded
        // and 0 is returned.
        ADD_FAILURE() << "no frame at " << time;
        return std::size_t{0};
    };
    struct Span {
        std::int64_t start, end;
    };
    for (const Span s : {Span{0, 1200}, Span{1600, 2800}}) {
        SCOPED_TRACE(s.start);
        // The end is exclusive: 1200 / 40 = 30 frames are compared with the segment's first.
        for (std::int64_t t = s.start; t < s.end; t += kFrameTime) {
            EXPECT_EQ(at(t), at(s.start)) << t;
        }
        // The first segment has no frame before it. For the second, the frame at 1560 still
        // belongs to the gap and must differ from the one at 1600.
        if (s.start > 0) {
            EXPECT_NE(at(s.start), at(s.start - kFrameTime)) << "the segment starts a frame late";
        }
        // The first 30/600 s (0.05 s) and the last 100/600 s (about 0.17 s) must be nearly silent.
        // The limits are on the 16-bit scale, where 300 is about 1% of full loudness and 3000
        // about 9%.
        EXPECT_LT(peak(movie, s.start, s.start + 30), 300) << "no silence at the start";
        EXPECT_GT(peak(movie, s.start, s.end), 3000) << "no speech";
        EXPECT_LT(peak(movie, s.end - 100, s.end), 300) << "no silence at the end";
    }
    // The two rows have different emoji, so equal pictures here would mean that the rows' pictures
    // are not drawn.
    EXPECT_NE(at(0), at(1600));
    EXPECT_NE(at(1200), at(0)) << "the gap shows the title, not the last segment";
    EXPECT_LT(peak(movie, 1200, 1600), 300) << "sound in the gap";
}

TEST_F(SegmentMovies, FaultyRowsStopWithTheirLine) {
    const std::string longSpeech = "This sentence is far too long to be spoken in the short segment that holds it.";
    // The line is written as it follows the path in the message, and the words are a part of the
    // message that tells this fault from the others. In the overlap case, 1160 is a whole frame
    // (29) but lies before the first row's end at 1200, so the second row is blamed.
    struct Case {
        const char* label;
        std::string rows;
        const char* line;
        const char* words;
    } cases[] = {
        {"a start off the frames", "1210\t1200\t\U0001F3E8\tHi.\ten\tHi\n", ":4:", "whole number of frames"},
        {"an overlap", "0\t1200\t\U0001F3E8\tHi.\ten\tHi\n1160\t400\t\U0001F3E8\t\t\t\n", ":5:", "overlaps"},
        {"speech longer than its segment", "0\t800\t\U0001F3E8\t" + longSpeech + "\ten\tHi\n", ":4:", "speech lasts"},
        {"an unknown emoji", "0\t1200\tq\tHi.\ten\tHi\n", ":4:", "no picture"},
        {"a missing voice", "0\t1200\t\U0001F3E8\tHi.\t\tHi\n", ":4:", "voice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path path = write("Bad.tsv", table(c.rows));
        // The cases share one folder; without this, a movie made by an earlier case would fail the
        // check at the end of a later one.
        fs::remove(dir_ / "Bad.MOV");
        const auto made = movies("--table '" + path.string() + "' --out '" + (dir_ / "Bad.MOV").string() + "'");
        // Python also exits with 1 on an uncaught exception, so the status alone doesn't show that
        // the fault was recognised; the two checks of the text do.
        EXPECT_EQ(made.status, 1) << made.output;
        EXPECT_NE(made.output.find(path.string() + c.line), std::string::npos) << made.output;
        EXPECT_NE(made.output.find(c.words), std::string::npos) << made.output;
        EXPECT_FALSE(fs::exists(dir_ / "Bad.MOV"));
    }
}

// A simulation chapter: each utterance is a segment (m_nMovieStart, m_nMovieLength) of the movie
// that the states speaking it name, the basic simulations' movie named "E", "51" and the state's
// movie.
TEST_F(SegmentMovies, UtterancesBecomeSegmentsOfTheirStatesMovies) {
    std::string states = "m_nSimID\tm_nValue2\tm_iSTATE_ID\tm_nUtteranceID";
    for (int i = 4; i < 26; ++i) states += "\tc" + std::to_string(i);
    // Fills 26 columns to match the header: four named ones, then 4 to 25, where column 24 holds
    // the movie's name and the others 0.
    const auto state = [](int id, int utterance, const std::string& movie) {
        std::string row = "1\t0\t" + std::to_string(id) + "\t" + std::to_string(utterance);
        for (int i = 4; i < 26; ++i) row += i == 24 ? "\t" + movie : std::string("\t0");
        return row + "\n";
    };
    // The State list's own column names, as the builder reads m_strMovie and m_nUtteranceID.
    states.replace(states.find("c24"), 3, "m_strMovie");
    std::string utter = "m_nSimID\tm_nValue2\tm_nUtteranceID\tm_nValue5\tm_nMovieStart\tm_nMovieLength";
    for (int i = 6; i < 26; ++i) utter += i == 10 ? std::string("\tm_strLine") : "\tu" + std::to_string(i);
    utter += "\t@say\t@voice\t@emoji\n";
    // Column 10 (m_strLine) and @say both get the sentence. Columns 8 to 15 apart from 10, and 21
    // to 25, stay empty, and the rest get 0. The order must follow the header built above.
    const auto line = [](int id, int start, int length, const std::string& say, const std::string& voice) {
        std::string row = "1\t0\t" + std::to_string(id) + "\t0\t" + std::to_string(start) + "\t" + std::to_string(length);
        for (int i = 6; i < 26; ++i) row += i == 10 ? "\t" + say : (i >= 8 && i <= 15) || i >= 21 ? "\t" : "\t0";
        return row + "\t" + say + "\t" + voice + "\t\U0001F6CE\n";
    };
    // Utterances 1 and 2 share Lobby and follow each other there. Utterance 3 also starts at 0,
    // which is no overlap as it belongs to Desk. State 4 names no movie, and its utterance must
    // not stop the builder.
    write("ch/State.tsv", states + "\n" + state(1, 1, "Lobby") + state(2, 2, "Lobby") + state(3, 3, "Desk") +
                              state(4, 4, ""));
    write("ch/Utter.tsv", utter + line(1, 0, 1200, "Welcome.", "en") + line(2, 1200, 1200, "Your key.", "en") +
                              line(3, 0, 1200, "Good night.", "en") + line(4, 0, 1200, "No movie.", "en"));
    const auto made = movies("--chapter '" + (dir_ / "ch").string() + "' --id 51 --out '" + (dir_ / "out").string() + "'");
    ASSERT_EQ(made.status, 0) << made.output;
    EXPECT_NE(made.output.find("E51Lobby.MOV: 2 segments"), std::string::npos) << made.output;
    EXPECT_NE(made.output.find("E51Desk.MOV: 1 segments"), std::string::npos) << made.output;
    // Lobby runs to 1200 + 1200 = 2400, so 60 frames; Desk has one segment of 1200, so 30.
    EXPECT_EQ(decode(dir_ / "out" / "E51Lobby.MOV").frames.size(), 2400U / kFrameTime);
    EXPECT_EQ(decode(dir_ / "out" / "E51Desk.MOV").frames.size(), 1200U / kFrameTime);
}

} // namespace

namespace {

// Smacker movies from slide tables: frames for each slide's length at the table's frame rate, in the
// table's palette ramp, with the narration as long as the slides.
class SlideMovies : public SegmentMovies {
protected:
    // The movie made from the table's one movie NAME, through smkwrite as the builder makes it.
    fs::path smk(const fs::path& table, const std::string& name) {
        const auto made = movies("--slides '" + table.string() + "' --out '" + (dir_ / "frames").string() + "'");
        EXPECT_EQ(made.status, 0) << made.output;
        const fs::path folder = dir_ / "frames" / name;
        std::string frames;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() == ".bmp") frames += " '" + entry.path().string() + "'";
        }
        // The frames in their order: the shell sorts the names.
        const fs::path out = dir_ / (name + ".smk");
        // The fps file, the frames and the narration are named relative to the folder entered
        // first. The output path is resolved there too, so it has to be absolute.
        EXPECT_EQ(testsupport::run("cd '" + folder.string() + "' && " + testsupport::shellQuote(SMKWRITE_PROGRAM) + " '" + out.string() + "' $(cat fps) frame*.bmp --wav narration.wav", true), 0);
        return out;
    }
};

// The colours of a palette ramp of the course's art, as the generator makes them.
std::vector<std::uint32_t> rampColours(const std::string& ramp) {
    // Asks the generator's own palette module instead of repeating its colours here. Python finds
    // the module because the command runs in its folder. Each colour is printed as one decimal
    // number, 0xRRGGBB.
    const std::string out = testsupport::outputOf(
        "cd " + testsupport::shellQuote(PARLAVO_SOURCE_DIR "/course/tools") + " && /usr/bin/python3 -c \"import palette as p; "
        "print(' '.join('%d' % (r << 16 | g << 8 | b) for r, g, b in p.palette('" + ramp + "')[p.RAMP_FIRST:p.RAMP_FIRST + p.RAMP_SIZE]))\"");
    std::vector<std::uint32_t> colours;
    std::size_t at = 0;
    while (at < out.size()) {
        std::size_t used = 0;
        colours.push_back(static_cast<std::uint32_t>(std::stoul(out.substr(at), &used)));
        // Steps over the digits and the one separator after them: in "255 16\n" the position goes
        // 0, 4, 7, and 7 ends the loop. Empty output gives no colours, which the caller's size
        // check catches.
        at += used + 1;
    }
    return colours;
}

TEST_F(SlideMovies, FramesPaletteAndNarrationFollowTheTable) {
    // A length is in seconds ("3s") or frames ("7f"), so the totals are 3 * 5 + 7 = 22 and 2 * 10
    // + 15 = 35. Two rates and two ramps show that both settings are taken from the table.
    struct Case {
        int fps;
        const char* ramp;
        const char* lengths[2];
        std::size_t frames;
    } cases[] = {{5, "basic", {"3s", "7f"}, 22}, {10, "game", {"2s", "15f"}, 35}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        const fs::path table = write("Tour.smk.tsv", "# fixture\n!fps " + std::to_string(c.fps) + "\n!ramp " + c.ramp +
                                                         "\n!size Tour 160x120\nemoji\ttitle\ttext\tlength\tsay\tvoice\n"
                                                         "\U0001F393\tUno\tHola.\t" + c.lengths[0] + "\tHola.\tes\n"
                                                         "\U0001F3E0\tDos\tAdi\xC3\xB3s.\t" + c.lengths[1] + "\tAdi\xC3\xB3s.\tes\n");
        std::string error;
        auto movie = MediaDecoder::open(smk(table, "Tour"), "smk", error);
        ASSERT_NE(movie, nullptr) << error;
        std::size_t frames = 0;
        std::array<std::uint32_t, 256> palette{};
        while (auto frame = movie->nextVideoFrame()) {
            std::vector<std::uint8_t> pixels;
            // The palette is taken from the first frame; the later ones are just counted.
            if (frames++ == 0) {
                ASSERT_TRUE(frame->toIndexed(160, 120, pixels, palette));
            }
        }
        EXPECT_EQ(frames, c.frames);
        const auto ramp = rampColours(c.ramp);
        ASSERT_EQ(ramp.size(), 10U);
        for (std::size_t i = 0; i < ramp.size(); ++i) {
            // The format keeps 6 bits of each colour.
            for (int shift : {0, 8, 16}) {
                // The ramp's ten colours are expected at entries 236 to 245. Dropping the low two
                // bits of a channel changes it by at most 3, so a difference of 4 is allowed.
                const int got = static_cast<int>((palette[236 + i] >> shift) & 0xFF);
                const int want = static_cast<int>((ramp[i] >> shift) & 0xFF);
                EXPECT_LE(std::abs(got - want), 4) << "entry " << 236 + i << " channel " << shift;
            }
        }
        movie->seek(0);
        // A limit of 60 s, well beyond these movies of 4.4 s and 3.5 s, so the whole narration is
        // read.
        movie->readSoundUpTo(std::int64_t{60} * 44100);
        // The end of the sound in sample pairs: where the held sound starts plus half the number
        // of samples, as there are two channels.
        const double seconds = static_cast<double>(movie->soundStart() + movie->sound().size() / 2) / 44100.0;
        EXPECT_NEAR(seconds, static_cast<double>(c.frames) / c.fps, 0.05) << "the narration lasts the slides";
    }
}

TEST_F(SlideMovies, ANarrationLongerThanItsSlideStopsWithItsLine) {
    const fs::path table = write("Long.smk.tsv", "!fps 5\n!size Long 160x120\nemoji\ttitle\ttext\tlength\tsay\tvoice\n"
                                                 "\U0001F393\tUno\tHola.\t2f\tThis narration is much longer than two frames.\ten\n");
    const auto made = movies("--slides '" + table.string() + "' --out '" + (dir_ / "frames").string() + "'");
    EXPECT_EQ(made.status, 1);
    EXPECT_NE(made.output.find(table.string() + ":4: the narration lasts"), std::string::npos) << made.output;
}

} // namespace
