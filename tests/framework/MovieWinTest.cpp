// Movie windows: a ".MOV" segment that reports its end once, Smacker movies written by the
// project's writer playing in surface mode with their palette, and (under a private Xvfb) a movie
// playing in a frame window on the screen.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "tests/support/Xvfb.h"
#include "SoundTestSupport.h"
#include "framework/FrameWindow.h"
#include "framework/QuickTimeWin.h"
#include "framework/SmackerWin.h"
#include "platform/ui/Desktop.h"
#include "tools/smkwrite/SmackerWriter.h"

namespace ui = platform::ui;
namespace fs = std::filesystem;
using namespace soundtest;

namespace {

// The colour a Smacker palette entry shows as, for a component stored with six bits.
std::uint8_t Shown(std::uint8_t component) { return tools::smk::levelValue(tools::smk::paletteLevel(component)); }

// `frames` frames of width x height: frame n is index 0 with a block of index n + 1 in its middle,
// and its palette gives index n + 1 its own colour (0x10 * n red, green 0x80, blue 0x40).
fs::path WriteSmacker(const fs::path& dir, const std::string& name, int frames, int width = 32, int height = 32,
                      double fps = 50) {
    tools::smk::MovieSource source;
    source.width = width;
    source.height = height;
    source.framesPerSecond = fps;
    for (int n = 0; n < frames; ++n) {
        tools::smk::Frame f;
        f.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
        for (int y = height / 4; y < height * 3 / 4; ++y)
            for (int x = width / 4; x < width * 3 / 4; ++x)
                f.pixels[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>(n + 1);
        f.palette[0] = 0x000000;
        for (int i = 1; i < 256; ++i)
            f.palette[static_cast<std::size_t>(i)] = (std::uint32_t(0x10 * (i - 1) & 0xFF) << 16) | 0x8040u;
        source.frames.push_back(std::move(f));
    }
    std::string error;
    const auto bytes = tools::smk::writeSmacker(source, error);
    EXPECT_FALSE(bytes.empty()) << error;
    const fs::path path = dir / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

ui::Pixel ColourOfIndex(int index) {
    return ui::pixelFromRgb(Shown(static_cast<std::uint8_t>(0x10 * (index - 1))), Shown(0x80), Shown(0x40));
}

struct Report {
    int code;
    int frame;
    friend bool operator==(const Report&, const Report&) = default;
};

// A headless desktop with a frame window, on a fake clock, without a sound device.
class Movies : public ::testing::Test {
public:
    void OnReport(void* e) {
        const auto* event = static_cast<SoundEvent*>(e);
        reports.push_back({event->code, event->user1});
    }
    void OnMovieEnd(void* e) { ends.push_back(static_cast<MovieEvent*>(e)->value); }

protected:
    void SetUp() override {
        previous_ = platform::setClock(&clock);
        factory = std::make_unique<DeviceFactory>(&clock);
        app.MakeSound(false);
        ASSERT_TRUE(frame.CreateFrame({0, 0, 640, 480}, "frame"));
        ui::showWindow(frame.GetSafeHwnd(), ui::SW_SHOW);
        dir = testsupport::tempDir();
    }
    void TearDown() override {
        app.ExitMedia();
        factory.reset();
        platform::setClock(previous_);
    }
    // A QuickTime movie in the test's folder made by ffmpeg from one of its sources; empty when it fails.
    fs::path MakeMov(const std::string& name, const std::string& source) const {
        const fs::path mov = dir / name;
        const std::string cmd = "ffmpeg -y -v error -f lavfi -i " + source + " -c:v qtrle '" + mov.string() + "' >/dev/null 2>&1";
        return std::system(cmd.c_str()) == 0 ? mov : fs::path();
    }
    // Frame steps 20 ms apart until the movie reports its end.
    void PlayThrough(TSmackerWin& win, int limit = 100) {
        for (int i = 0; i < limit && (reports.empty() || reports.back().code != SMACKER_ENDED); ++i) {
            clock.advance(20);
            win.FrameStep();
        }
    }

    platform::FakeClock clock{10000};
    std::unique_ptr<DeviceFactory> factory;
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {640, 480}}};
    TestApp app;
    TFrameWindow frame;
    fs::path dir;
    std::vector<Report> reports;
    std::vector<long> ends;

private:
    platform::Clock* previous_ = nullptr;
};

TEST_F(Movies, ASmackerMoviePlaysInSurfaceModeWithItsPaletteAndReportsEachFrameAndItsEnd) {
    const fs::path path = WriteSmacker(dir, "five.smk", 5);
    TSmackerWin win;
    ASSERT_TRUE(win.Create(10, 10, 74, 74, &frame, false, true, false));
    ui::showWindow(win.GetSafeHwnd(), ui::SW_SHOW);
    auto listener = MakeCallback(static_cast<Movies*>(this), &Movies::OnReport);
    win.SetListener(&listener);
    ASSERT_TRUE(win.OpenMovie(path.string(), false));
    EXPECT_EQ(win.GetXOffset(), 16);
    EXPECT_EQ(win.GetYOffset(), 16);
    const auto& palette = win.GetPaletteEntries();
    EXPECT_EQ(palette[1].red, Shown(0));
    EXPECT_EQ(palette[3].red, Shown(0x20));
    EXPECT_EQ(palette[3].green, Shown(0x80));
    EXPECT_EQ(palette[3].flags, ui::PC_NOCOLLAPSE);

    win.Play();
    for (int shown = 1; shown <= 3; ++shown) {
        clock.advance(20);
        win.FrameStep();
    }
    // Three frames shown: the third's block is on the surface and in the window, in its colour.
    ASSERT_NE(win.GetSurface(), nullptr);
    EXPECT_EQ(win.GetSurface()->Pixel(16, 16), 3);
    EXPECT_EQ(win.GetSurface()->Pixel(2, 2), 0);
    // Paused while the window paints: a frame step the real timer posted meanwhile, due on the
    // fake clock, must not show the fourth frame before the check.
    win.Pause();
    desk.pumpPending();
    EXPECT_EQ(desk.frame().at(10 + 16 + 16, 10 + 16 + 16), ColourOfIndex(3));
    win.Resume();

    PlayThrough(win);
    EXPECT_EQ(reports, (std::vector<Report>{{4, 1}, {4, 2}, {4, 3}, {4, 4}, {1, 0}}));
    EXPECT_FALSE(win.IsPlaying());
    EXPECT_EQ(win.GetCurrentFrame(), 1) << "the movie rests on its first frame";
    EXPECT_EQ(win.GetSurface()->Pixel(16, 16), 1);

    // Played again it starts from its first frame; pausing holds the frames, the timer runs on.
    reports.clear();
    win.Play();
    clock.advance(20);
    win.FrameStep();
    win.Pause();
    for (int i = 0; i < 5; ++i) {
        clock.advance(20);
        win.FrameStep();
    }
    EXPECT_EQ(reports, (std::vector<Report>{{4, 1}}));
    win.Resume();
    clock.advance(20);
    win.FrameStep();
    EXPECT_EQ(reports.back(), (Report{4, 2}));
    win.GotoFrame(6);
    EXPECT_EQ(win.GetCurrentFrame(), 1) << "beyond the last frame: nothing";
    // A stop ends the run without a report; a step already on its way finds no timer.
    win.Stop();
    EXPECT_TRUE(win.IsEnded());
    clock.advance(20);
    win.FrameStep();
    EXPECT_EQ(reports.back(), (Report{4, 2}));
}

TEST_F(Movies, ASmackerMovieInWindowModeAndFittedShowsEachFrameInItsColours) {
    const fs::path path = WriteSmacker(dir, "five.smk", 5);
    struct Case {
        const char* name;
        bool surfaceMode;
        bool fit;
        ui::Point middle; // the middle of the movie on the screen
    };
    for (const Case c : {Case{"window mode", false, false, {10 + 16 + 16, 10 + 16 + 16}},
                         Case{"surface mode, fitted", true, true, {10 + 32, 10 + 32}}}) {
        SCOPED_TRACE(c.name);
        TSmackerWin win;
        ASSERT_TRUE(win.Create(10, 10, 74, 74, &frame, false, c.surfaceMode, c.fit));
        ui::showWindow(win.GetSafeHwnd(), ui::SW_SHOW);
        ASSERT_TRUE(win.OpenMovie(path.string(), true));
        desk.pumpPending(); // shows the first frame
        EXPECT_EQ(desk.frame().at(c.middle.x, c.middle.y), ColourOfIndex(1));
        win.Play();
        for (int shown = 1; shown <= 4; ++shown) {
            clock.advance(20);
            win.FrameStep();
            win.Pause(); // no step the real timer posted runs while the window paints
            desk.pumpPending();
            win.Resume();
            EXPECT_EQ(desk.frame().at(c.middle.x, c.middle.y), ColourOfIndex(shown)) << "frame " << shown;
        }
        // Fitted, the 32 x 32 movie is stretched over the 64 x 64 window, so its block reaches
        // window pixel (18, 18); centred at its own size that pixel lies outside the movie's block.
        const ui::Pixel near = desk.frame().at(10 + 18, 10 + 18);
        EXPECT_EQ(near, c.fit ? ColourOfIndex(4) : ui::pixelFromRgb(0, 0, 0));
    }
}

TEST_F(Movies, SmackerEdgeCases) {
    auto listener = MakeCallback(static_cast<Movies*>(this), &Movies::OnReport);
    {
        SCOPED_TRACE("one frame: ends after one step, reported at the next");
        TSmackerWin win;
        win.Create(0, 0, 32, 32, &frame, false, true, false);
        win.SetListener(&listener);
        ASSERT_TRUE(win.OpenMovie(WriteSmacker(dir, "one.smk", 1).string(), false));
        win.Play();
        clock.advance(20);
        win.FrameStep();
        EXPECT_TRUE(win.IsEnded());
        EXPECT_TRUE(reports.empty());
        clock.advance(20);
        win.FrameStep();
        EXPECT_EQ(reports, (std::vector<Report>{{1, 0}}));
    }
    {
        SCOPED_TRACE("resized around a larger movie: centred, cut equally on each side");
        TSmackerWin win;
        win.Create(0, 0, 320, 240, &frame, false, true, false);
        ASSERT_TRUE(win.OpenMovie(WriteSmacker(dir, "big.smk", 1, 320, 240).string(), true));
        ui::moveWindow(win.GetSafeHwnd(), {0, 0, 300, 200});
        EXPECT_EQ(win.GetXOffset(), -10);
        EXPECT_EQ(win.GetYOffset(), -20);
    }
    {
        SCOPED_TRACE("a file that is not there");
        TSmackerWin win;
        win.Create(0, 0, 32, 32, &frame, false, false, false);
        EXPECT_FALSE(win.OpenMovie((dir / "nowhere.smk").string(), false));
        EXPECT_FALSE(win.HasMovie());
        win.Play();
        EXPECT_FALSE(win.IsPlaying());
    }
}

TEST_F(Movies, OpeningASmackerMovieLeavesTheSoundDeviceForItsSound) {
    TSmackerWin win;
    win.Create(0, 0, 32, 32, &frame, false, true, false);
    ASSERT_TRUE(app.GetDirectSound()->Initialize({}));
    ASSERT_TRUE(win.OpenMovie(WriteSmacker(dir, "five.smk", 5).string(), false));
    // Stopping the media released the device; the movie needs it for its own sound.
    EXPECT_TRUE(app.GetDirectSound()->HasDevice());
}

TEST_F(Movies, AMovSegmentReportsItsEndOnce) {
    if (!testsupport::haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
    const fs::path mov = MakeMov("movie.mov", "testsrc=size=64x48:rate=10:duration=2");
    ASSERT_FALSE(mov.empty());
    TQuickTimeWin win;
    EXPECT_FALSE(win.Play()) << "nothing open";
    ASSERT_TRUE(win.OpenMovie(mov.string()));
    ui::Rect rect{10, 10, 0, 0};
    ASSERT_TRUE(win.CreateMovieWindow(rect, &frame, 7, false, false, false));
    ui::showWindow(win.GetSafeHwnd(), ui::SW_SHOW);
    EXPECT_EQ(rect, (ui::Rect{10, 10, 74, 58})) << "a bottom of 0 takes the movie's size";
    auto listener = MakeCallback(static_cast<Movies*>(this), &Movies::OnMovieEnd);
    win.SetEndListener(&listener);
    EXPECT_EQ(win.GetDuration(), 1200);
    win.PlaySegment(300, 600, "Play");
    win.PlaySegment(600, 600, "Play");
    EXPECT_EQ(win.GetSegmentStart(), 300) << "an empty segment changes nothing";
    EXPECT_FALSE(StopAllMovies()) << "nothing played";
    // The movie moves on in its window's own messages: its timer keeps them coming while it plays.
    desk.setClock([this] { return clock.monotonicMs(); });
    ASSERT_TRUE(win.Play());
    EXPECT_TRUE(AnyMovieActive());
    for (int i = 0; i < 30; ++i) {
        clock.advance(50);
        desk.pumpPending();
    }
    EXPECT_EQ(ends, std::vector<long>{600});
    // The segment's last picture is in the window (the test pattern is never plain black).
    EXPECT_NE(desk.frame().at(10 + 32, 10 + 24), ui::pixelFromRgb(0, 0, 0));
    EXPECT_EQ(win.GetState(), TQuickTimeWin::Stopped);

    ASSERT_TRUE(win.Play());
    EXPECT_TRUE(win.Pause());
    EXPECT_EQ(win.GetState(), TQuickTimeWin::Paused);
    EXPECT_FALSE(AnyMovieActive());
    EXPECT_TRUE(win.Resume());
    EXPECT_EQ(win.GetState(), TQuickTimeWin::Playing);
    EXPECT_TRUE(StopAllMovies());
    EXPECT_EQ(win.GetState(), TQuickTimeWin::Stopped);
    win.Play();
    ExitQuickTime();
    EXPECT_FALSE(AnyMovieActive()) << "the window still exists, but no longer counts";
}

// A segment the course places past the end of a whole movie: the movie stops by itself at its end,
// and the segment ends there (its end reported once, with the segment's end), not when the screen
// gives up waiting.
TEST_F(Movies, ASegmentPastTheMoviesEndEndsWhenTheMovieStops) {
    if (!testsupport::haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
    const fs::path mov = MakeMov("short.mov", "testsrc=size=64x48:rate=10:duration=2");
    ASSERT_FALSE(mov.empty());
    struct Case {
        const char* name;
        long start, end;
        const char* mode;
        long playedMs; // how long the movie has left to play
    };
    const Case cases[] = {
        {"playing the selection only", 900, 3000, "Play", 500},
        {"playing on past the selection", 900, 3000, "", 500},
        {"ending one unit past the movie", 600, 1201, "Play", 1000},
    };
    desk.setClock([this] { return clock.monotonicMs(); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ends.clear();
        TQuickTimeWin win;
        ASSERT_TRUE(win.OpenMovie(mov.string()));
        ui::Rect rect{10, 10, 0, 0};
        ASSERT_TRUE(win.CreateMovieWindow(rect, &frame, 7, false, false, false));
        auto listener = MakeCallback(static_cast<Movies*>(this), &Movies::OnMovieEnd);
        win.SetEndListener(&listener);
        ASSERT_EQ(win.GetDuration(), 1200);
        win.PlaySegment(c.start, c.end, c.mode);
        ASSERT_TRUE(win.Play());
        long waitedMs = 0;
        for (; ends.empty() && waitedMs < 5000; waitedMs += 50) {
            clock.advance(50);
            desk.pumpPending();
        }
        EXPECT_EQ(ends, std::vector<long>{c.end});
        EXPECT_LE(waitedMs, c.playedMs + 100) << "the end comes as the movie stops";
        EXPECT_EQ(win.GetState(), TQuickTimeWin::Stopped);
        for (int i = 0; i < 10; ++i) {
            clock.advance(50);
            desk.pumpPending();
        }
        EXPECT_EQ(ends.size(), 1u) << "told once";
    }
}

// Before PLAY a movie window shows the movie's first picture, or black without a movie, never what
// was drawn under it.
TEST_F(Movies, AnOpenedMovieShowsItsFirstPictureAndNoMovieShowsBlack) {
    if (!testsupport::haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
    const fs::path mov = MakeMov("first.mov", "color=c=0x20C040:size=64x48:rate=10:duration=1");
    ASSERT_FALSE(mov.empty());
    const struct {
        std::string path;
        ui::Pixel shown;
    } cases[] = {{mov.string(), ui::pixelFromRgb(0x20, 0xC0, 0x40)}, {(dir / "missing.mov").string(), ui::pixelFromRgb(0, 0, 0)}};
    for (const auto& c : cases) {
        // Something else drawn where the movie goes.
        desk.pumpPending();
        for (int y = 10; y < 58; ++y)
            for (int x = 10; x < 74; ++x) desk.frameForDrawing().set(x, y, ui::pixelFromRgb(0xFF, 0, 0xFF));
        TQuickTimeWin win;
        win.OpenMovie(c.path);
        ui::Rect rect{10, 10, 74, 58};
        win.CreateMovieWindow(rect, &frame, 7, false, true, false);
        ui::showWindow(win.GetSafeHwnd(), ui::SW_SHOW);
        desk.pumpPending();
        const ui::Pixel at = desk.frame().at(42, 34);
        // Within the codec's rounding of the colour.
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(static_cast<int>((at >> shift) & 0xFF), static_cast<int>((c.shown >> shift) & 0xFF), 4) << c.path;
    }
}

// A movie shown smaller than it was made keeps every row of its picture: each of its one-pixel white
// lines, at every phase of the scale, still shows in the window as a line of its own (the nearest
// pixel drops some, which cuts the bottom off a caption's letters).
TEST_F(Movies, AMovieShownSmallerKeepsEveryRowOfItsPicture) {
    if (!testsupport::haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
    // White rows on black, one in each ten rows, each at another place in its ten: 22 lines, as the
    // last row of one ten and the first of the next make one at 99-100 and 199-200.
    constexpr int kLines = 22;
    const std::string white = "'if(eq(mod(Y\\,10)\\,mod(floor(Y/10)\\,10))\\,255\\,0)'";
    const fs::path mov = MakeMov("lines.mov", "color=c=black:size=64x240:rate=10:duration=1,format=rgb24,geq=r=" +
                                                  white + ":g=" + white + ":b=" + white);
    ASSERT_FALSE(mov.empty());
    TQuickTimeWin win;
    ASSERT_TRUE(win.OpenMovie(mov.string()));
    for (const int height : {213, 180, 161}) {
        SCOPED_TRACE(height);
        ui::Rect rect{10, 10, 70, 10 + height};
        ASSERT_TRUE(win.CreateMovieWindow(rect, &frame, 7, false, true, false));
        ui::moveWindow(win.GetSafeHwnd(), rect);
        ui::showWindow(win.GetSafeHwnd(), ui::SW_SHOW);
        ui::invalidateRect(win.GetSafeHwnd(), nullptr, false);
        desk.pumpPending();
        int lines = 0;
        bool inLine = false;
        for (int y = rect.top; y < rect.bottom; ++y) {
            const bool lit = (desk.frame().at(40, y) & 0xFFu) > 0x50;
            lines += lit && !inLine;
            inLine = lit;
        }
        EXPECT_EQ(lines, kLines);
    }
}

// ---- on the screen, under a private Xvfb ----

TEST(MovieOnScreen, AMoviePlaysInAFrameWindowAndTheScreenShowsIt) {
    if (!testsupport::haveProgram("Xvfb") || !testsupport::haveProgram("import")) GTEST_SKIP() << "Xvfb or ImageMagick missing";
    const fs::path folder = fs::path(PARLAVO_TEST_TMP) / "movie-on-screen";
    fs::remove_all(folder);
    fs::create_directories(folder);
    WriteSmacker(folder, "show.smk", 10, 32, 32, 25);
    testsupport::Xvfb xvfb("320x240x24");
    ASSERT_TRUE(xvfb.ready());
    const std::string cmd = xvfb.programEnvironment() + testsupport::shellQuote(FRAMEWORK_MOVIE_SHOW) + " '" +
                            folder.string() + "' >'" + (folder / "show.log").string() + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "see " << (folder / "show.log");
    const auto shot = ui::loadPng(folder / "screen.png");
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->width(), 320);
    // The movie rests on its first frame, stretched over the window at (40, 40)-(200, 160): its
    // middle shows index 1, its corner index 0 (black).
    EXPECT_EQ(shot->at(120, 100), ColourOfIndex(1));
    EXPECT_EQ(shot->at(45, 45), ui::pixelFromRgb(0, 0, 0));
    EXPECT_EQ(*ui::loadPng(folder / "frame.png"), *shot);
}

} // namespace
