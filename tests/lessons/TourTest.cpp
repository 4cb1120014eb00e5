// The orientation tour on small Smacker movies written by the test: its file and window by layout,
// the movie and strip centred on the screen, the PLAY/PAUSE caption cycle, STOP, a press showing
// the movie over the tour picture, and tours other than 1 and 2.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/ButtonFlex.h"
#include "framework/Picture.h"
#include "framework/SmackerWin.h"
#include "lessons/CCanvasTour.h"
#include "lessons/Register.h"
#include "shell/MainApp.h"
#include "shell/ScreenIds.h"
#include "shell/ScreenRegistry.h"
#include "tests/lessons/TheaterFakes.h"
#include "tools/smkwrite/SmackerWriter.h"

namespace {

namespace fs = std::filesystem;
using namespace shell_test;

// Drives the tour screen through its window messages and checks what its windows then show.
// TestTour stands in for the real screen and keeps the lesson item texts it is given, while the
// fixture writes two small movies to a folder of the test's own and points the program's CD path
// there. A test calls Show to build, show and activate the screen, sends button commands, and
// reads the movie state, the PLAY caption and window positions. SetUp has to come first, because
// the screen looks for its movie by the CD path and layout mode set there.
class TestTour : public CCanvasTour {
public:
    using CCanvasTour::CCanvasTour;
    std::vector<std::string> items;

protected:
    void SetLessonItemText(const std::string& text) override { items.push_back(text); }
};

// Writes a movie of plain frames, each filled with one palette index: 20 for the first frame, 21
// for the next, up to 39 in a movie of 20 frames. An ASSERT here leaves just this function, so the
// calling SetUp goes on after a failure.
void WriteSmacker(const fs::path& path, int width, int height, int frames) {
    tools::smk::MovieSource source;
    source.width = width;
    source.height = height;
    source.framesPerSecond = 10;
    for (int n = 0; n < frames; ++n) {
        tools::smk::Frame f;
        f.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                        static_cast<std::uint8_t>(20 + n));
        // The factor i % 5 is at most 4, so the brightest colour is 0x4080C0 and no colour part
        // overflows into its neighbour.
        for (int i = 0; i < 256; ++i)
            f.palette[static_cast<std::size_t>(i)] = 0x102030u * static_cast<std::uint32_t>(i % 5);
        source.frames.push_back(std::move(f));
    }
    // An empty result means the writer failed, and its reason is then in error.
    std::string error;
    const auto bytes = tools::smk::writeSmacker(source, error);
    ASSERT_FALSE(bytes.empty()) << error;
    fs::create_directories(path.parent_path());
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before a screen opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class TourTest : public ShellWindowTest {
protected:
    TourTest() : TourTest(theatertest::Artwork) {}
    // Lets a derived fixture bring another artwork library while keeping the same texts, movies
    // and helpers.
    explicit TourTest(const std::function<void(resources::LibraryWriter&)>& artwork)
        : ShellWindowTest(theatertest::kVariables, artwork) {}

    void SetUp() override {
        ShellWindowTest::SetUp();
        theatertest::AddStyles(app);
        // A folder of each test's own: ctest runs the suites side by side, and one test removes a movie.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        cd = fs::path(PARLAVO_TEST_TMP) / "tourcd" / test->test_suite_name() / test->name();
        app.SetCdPath(cd.string());
        app.SetLayoutModeValue(1);
        // The two movies differ in name and size, so a test can tell by the window's size which
        // one was opened.
        WriteSmacker(cd / "Movie" / "Orient640.smk", 520, 280, 20);
        WriteSmacker(cd / "Movie" / "Orient1024.smk", 640, 340, 20);
    }
    void TearDown() override {
        // The screen goes before the base fixture takes down what its windows rely on.
        screen.reset();
        ShellWindowTest::TearDown();
    }

    // Replaces the screen of an earlier call, so a reference returned before is no longer valid.
    // The check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    TestTour& Show(int number = 1) {
        screen = std::make_unique<TestTour>(number);
        EXPECT_TRUE(screen->Create("Tour", "BCK_BASIC"));
        ui::showWindow(screen->GetSafeHwnd(), ui::SW_SHOW);
        screen->ActivateCanvas(true);
        Pump();
        return *screen;
    }
    // Keeps the top left corner and changes the size alone; Pump then lets the screen handle the
    // messages before positions are read.
    void Resize(int width, int height) {
        const Rect r = ui::getWindowRect(screen->GetSafeHwnd());
        ui::moveWindow(screen->GetSafeHwnd(), {r.left, r.top, r.left + width, r.top + height});
        Pump();
    }
    // Gives the top left corner in the screen's own client coordinates, so the result does not
    // depend on where the window stands on the desktop.
    ui::Point At(const TWnd* w) const {
        const Rect r = ui::mapWindowRect({}, screen->GetSafeHwnd(), ui::getWindowRect(w->GetSafeHwnd()));
        return {r.left, r.top};
    }
    void Command(int command) { ui::sendMessage(screen->GetSafeHwnd(), MSG_FLEXBUTTON_UP, command, 0); }
    std::string Caption() const { return screen->GetPlayButton()->GetText(); }
    // A control that was made but has no window counts as not visible, as does a null pointer.
    bool Visible(const TWnd* w) const { return w && w->HasWindow() && ui::isWindowVisible(w->GetSafeHwnd()); }

    fs::path cd;
    std::unique_ptr<TestTour> screen;
};

TEST_F(TourTest, MovieFileAndWindowByLayout) {
    struct Case {
        int mode;
        const char* file;
        int width, height;
    };
    // The mode is set before Show on each round, since the screen picks its file while it is being
    // built and shown.
    for (const Case& c : {Case{1, "\\Movie\\Orient640.smk", 520, 280}, Case{2, "\\Movie\\Orient1024.smk", 640, 340}}) {
        SCOPED_TRACE(c.file);
        app.SetLayoutModeValue(c.mode);
        TestTour& s = Show();
        EXPECT_TRUE(s.GetMoviePath().ends_with(c.file)) << s.GetMoviePath();
        ASSERT_TRUE(s.GetMovie()->HasMovie());
        const Rect r = ui::getWindowRect(s.GetMovie()->GetSafeHwnd());
        EXPECT_EQ(r.width(), c.width);
        EXPECT_EQ(r.height(), c.height);
        EXPECT_FALSE(s.GetMovie()->IsPlaying());
        EXPECT_TRUE(Visible(s.GetMovie()));
        EXPECT_FALSE(Visible(s.GetTourPicture()));
        EXPECT_EQ(s.items, std::vector<std::string>{"Orientacion"});
        EXPECT_EQ(Caption(), "REPRODUCIR");
    }
}

// No CD found (its question answered with Cancel): the movie is looked for from the working
// directory, the course folder, never at the root of the file system.
TEST_F(TourTest, WithoutACdTheMovieComesFromTheWorkingDirectory) {
    app.SetCdPath("");
    ui::setModalDialogHook([](ui::HWND dialog) { ui::endDialog(dialog, ui::IDCANCEL); });
    const fs::path previous = fs::current_path();
    // The working directory belongs to the whole process, so it is changed just for Show, which
    // opens the movie, and put back before the checks.
    fs::current_path(cd);
    TestTour& s = Show();
    fs::current_path(previous);
    EXPECT_EQ(s.GetMoviePath(), "Movie\\Orient640.smk");
    EXPECT_TRUE(s.GetMovie()->HasMovie());
}

TEST_F(TourTest, MovieAndStripCentredOnTheScreen) {
    TestTour& s = Show();
    Resize(632, 426);
    ASSERT_EQ(ui::getClientRect(s.GetSafeHwnd()).width(), 632);
    // The 520 by 280 movie in a 632 by 426 area: (632 - 520) / 2 = 56 and (426 - 280) / 2 = 73.
    // The strip starts at the movie's bottom edge, 73 + 280 = 353. PLAY and STOP stand 200 and 100
    // pixels left of the movie's right edge at 576.
    EXPECT_EQ(At(s.GetMovie()), (ui::Point{56, 73}));
    EXPECT_EQ(At(s.GetTourPicture()), (ui::Point{56, 73}));
    EXPECT_EQ(At(s.GetPanel()), (ui::Point{56, 353}));
    EXPECT_EQ(At(s.GetPlayButton()), (ui::Point{376, 353}));
    EXPECT_EQ(At(s.GetStopButton()), (ui::Point{476, 353}));
    // From the top: STOP, PLAY, the panel, the picture, the movie.
    std::vector<ui::HWND> order;
    // GW_CHILD gives the topmost child and GW_HWNDNEXT the one below it, so the vector runs from
    // top to bottom.
    for (ui::HWND w = ui::getWindow(s.GetSafeHwnd(), ui::GW_CHILD); w; w = ui::getWindow(w, ui::GW_HWNDNEXT))
        order.push_back(w);
    ASSERT_GE(order.size(), 5u);
    EXPECT_EQ(order[0], s.GetStopButton()->GetSafeHwnd());
    EXPECT_EQ(order[1], s.GetPlayButton()->GetSafeHwnd());
    EXPECT_EQ(order[2], s.GetPanel()->GetSafeHwnd());
    EXPECT_EQ(order[3], s.GetTourPicture()->GetSafeHwnd());
    EXPECT_EQ(order[4], s.GetMovie()->GetSafeHwnd());
}

TEST_F(TourTest, PlayPauseResumeAndStop) {
    TestTour& s = Show();
    TSmackerWin& m = *s.GetMovie();
    // STOP before the movie ever ran does nothing.
    Command(CCanvasTour::CMD_STOP);
    EXPECT_FALSE(m.IsPlaying());
    EXPECT_EQ(Caption(), "REPRODUCIR");
    Command(CCanvasTour::CMD_PLAYPAUSE);
    EXPECT_TRUE(m.IsPlaying());
    EXPECT_EQ(Caption(), "PAUSA");
    // The message sent without a button does the same toggle: the running movie pauses and the
    // caption goes back to PLAY.
    ui::sendMessage(s.GetSafeHwnd(), MSG_TOUR_PLAYPAUSE, 0, 0);
    EXPECT_TRUE(m.IsPaused());
    EXPECT_EQ(Caption(), "REPRODUCIR");
    Command(CCanvasTour::CMD_PLAYPAUSE);
    EXPECT_FALSE(m.IsPaused());
    EXPECT_EQ(Caption(), "PAUSA");
    // Moves the movie off its first frame, without which the check for frame 1 after STOP would
    // prove nothing.
    for (int i = 0; i < 3; ++i) m.FrameStep();
    // STOP while paused: stopped, first frame, PLAY.
    Command(CCanvasTour::CMD_PLAYPAUSE);
    Command(CCanvasTour::CMD_STOP);
    EXPECT_FALSE(m.IsPlaying());
    EXPECT_EQ(m.GetCurrentFrame(), 1);
    EXPECT_EQ(Caption(), "REPRODUCIR");
    // Leaving stops a running movie and keeps the caption.
    Command(CCanvasTour::CMD_PLAYPAUSE);
    s.ActivateCanvas(false);
    EXPECT_FALSE(m.IsPlaying());
    EXPECT_EQ(Caption(), "PAUSA");
}

TEST_F(TourTest, APressShowsTheMovieOverThePicture) {
    TestTour& s = Show();
    // The picture is hidden after Show, so the test shows it first to have something for the press
    // to hide.
    ui::showWindow(s.GetTourPicture()->GetSafeHwnd(), ui::SW_SHOW);
    ui::MSG press{};
    press.hwnd = s.GetPanel()->GetSafeHwnd();
    press.message = ui::WM_LBUTTONDOWN;
    // The press is addressed to the panel, not to the screen itself, and still counts.
    s.PreTranslateMessage(press);
    EXPECT_TRUE(Visible(s.GetMovie()));
    EXPECT_FALSE(Visible(s.GetTourPicture()));
}

TEST_F(TourTest, OtherToursKeepTheStripWhereItWasDesigned) {
    TestTour& s = Show(3);
    Resize(632, 426);
    // Tour 3 gets an empty item text, and its movie is centred like the others.
    EXPECT_EQ(s.items, std::vector<std::string>{""});
    EXPECT_EQ(At(s.GetMovie()), (ui::Point{56, 73}));
    EXPECT_EQ(At(s.GetPanel()), (ui::Point{50, 415}));
    EXPECT_EQ(At(s.GetPlayButton()), (ui::Point{400, 415}));
    EXPECT_EQ(At(s.GetStopButton()), (ui::Point{500, 415}));
    // The frame's tour is tour 1.
    RegisterLessonScreens();
    const shell::ScreenFactory factory = shell::FindScreenFactory("CCanvasTour");
    ASSERT_TRUE(factory);
    // The reference cast throws if the factory makes another type, which fails the test.
    EXPECT_EQ(dynamic_cast<CCanvasTour&>(*factory(kIdTour)).GetTourNumber(), 1);
}

TEST_F(TourTest, WithoutItsMovieOnlyTheCaptionChanges) {
    // Removed after SetUp wrote it and before Show looks for it.
    fs::remove(cd / "Movie" / "Orient640.smk");
    TestTour& s = Show();
    EXPECT_FALSE(s.GetMovie()->HasMovie());
    s.LoadPalette();
    Command(CCanvasTour::CMD_PLAYPAUSE);
    EXPECT_FALSE(s.GetMovie()->IsPlaying());
    EXPECT_EQ(Caption(), "PAUSA");
    Command(CCanvasTour::CMD_STOP);
    // With no movie STOP has nothing to stop, so it does not bring the PLAY caption back.
    EXPECT_EQ(Caption(), "PAUSA");
}

// A library without the tour picture: the screen is built and plays all the same.
class TourWithoutPicture : public TourTest {
protected:
    TourWithoutPicture()
        : TourTest([](resources::LibraryWriter& w) {
              int id = 100;
              for (const char* name : {"ANI_FLEX2", "ANI_LIGHT", "ANI_PANEL"}) AddArtwork(w, name, id++, 30, 30, 40, 4);
              AddArtwork(w, "BCK_BASIC", id++, 8, 8, 10, 1, RES_BACKDROP);
          }) {}
};

TEST_F(TourWithoutPicture, PlaysWithoutItsPicture) {
    TestTour& s = Show();
    // The picture object exists without its artwork, so code that uses it need not expect null; it
    // just is not visible.
    ASSERT_NE(s.GetTourPicture(), nullptr);
    EXPECT_FALSE(Visible(s.GetTourPicture()));
    Command(CCanvasTour::CMD_PLAYPAUSE);
    EXPECT_TRUE(s.GetMovie()->IsPlaying());
}

} // namespace
