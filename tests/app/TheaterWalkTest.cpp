// Walks of the cultural theater, the home screen's tour, the chapter introduction and the
// orientation tour on the sample course, the way a learner reaches them: the cultural movies menu's
// first movie (its first frame shown before PLAY) played, stepped to its next note and its text
// hidden; the home screen's tour (its first frame shown at once) played;
// lesson 50 from the basic lessons menu, its points appearing and PLAY showing them all; the basic
// course's orientation tour played, paused and stopped. Each screen is checked by its log and the
// pixels of its shots; nothing is written to the learner's file.
#include "tests/app/ProgramRun.h"


using namespace apptest;

namespace {

// Where the walk clicks and looks, in the main window's client area on a 1024 x 768 screen.
constexpr int kFirstMovieX = 750, kFirstMovieY = 223; // the cultural menu's first movie
constexpr ui::Rect kTheaterMovie{30, 175, 500, 520};
constexpr ui::Rect kForeignPane{540, 180, 990, 330};
constexpr ui::Rect kTourMovie{200, 160, 820, 630};
constexpr ui::Rect kIntroPoints{490, 230, 1000, 600};
constexpr ui::Rect kIntroMovie{40, 180, 440, 500};
constexpr ui::Rect kOrientMovie{195, 268, 829, 602};
constexpr ui::Rect kOrientPlay{634, 608, 730, 640};

class TheaterWalk : public ProgramRun, public ::testing::WithParamInterface<bool> {
protected:
    std::string Shot(const std::string& name) const { return "shot " + (dir_ / name).string() + "\n"; }

    void Walk(const std::string& display) {
        setLibraryFolder(kCourse / "TRL");
        const fs::path script = dir_ / "theater.txt";
        std::ofstream(script)
            << reachHome("Ana")
            // The cultural theater: the first movie, PLAY, the next note, TEXT off.
            << "click-control 201\nwait-screen 201 20\n" << Shot("201.png") << press(kFirstMovieX, kFirstMovieY)
            << "wait-screen 335 20\nwait-log CCanvasCulturalTheater ==> note 1 of 4 30\n" << Shot("335-open.png")
            << "click-control 1014\nwait-log CCanvasCulturalTheater ==> playing\n" << Shot("335-play.png")
            << "click-control 1026\nwait-log CCanvasCulturalTheater ==> note 2 of 4 30\n" << Shot("335-next.png")
            << "click-control 43\n" << Shot("335-text-off.png")
            // The home screen's tour.
            << clickGlobal(kHome) << "wait-screen 102 20\n" << Shot("102.png") << "click-control 308\nwait-screen 308 20\n"
            << Shot("308-open.png") << "click-control 1014\nwait-log CCanvasCulturalTheater ==> playing\n"
            << Shot("308-play.png")
            // Lesson 50's introduction from the basic lessons menu.
            << clickGlobal(kHome) << "wait-screen 102 20\nclick-control 322\nwait-screen 322 20\n"
            << "click-control 341\nwait-screen 341 20\nclick-control Saludos\nwait-screen 330 20\n"
            << "wait-log CBasicIntro ==> item 1 shown 20\n" << Shot("330-first.png")
            << "click-control 101\nwait-log CBasicIntro ==> playing\n" << Shot("330-all.png")
            // The basic course's orientation tour.
            << "navigate 322\nwait-screen 322 20\nclick-control 338\nwait-screen 338 20\n" << Shot("338-open.png")
            << "click-control 1\nwait-log CCanvasTour ==> playing\n" << Shot("338-play.png")
            << "click-control 1\nwait-log CCanvasTour ==> paused\nclick-control 2\nwait-log CCanvasTour ==> stopped\n"
            << Shot("338-stop.png") << "quit\n";
        ASSERT_EQ(run("--script " + script.string(), display), 0) << log();

        const ui::Bitmap open = loadShot("335-open.png");
        const ui::Bitmap play = loadShot("335-play.png");
        const ui::Bitmap next = loadShot("335-next.png");
        const ui::Bitmap textOff = loadShot("335-text-off.png");
        // Before PLAY, the movie's first frame where the movie is: neither black nor the menu's pixels
        // left there; the next note's text in the pane; the pane emptied by TEXT.
        EXPECT_GT(countNot(open, 0xFF000000, kTheaterMovie.left, kTheaterMovie.top, kTheaterMovie.right,
                           kTheaterMovie.bottom),
                  20000);
        EXPECT_GT(countDiffering(loadShot("201.png"), open, kTheaterMovie, 2), 20000) << "the menu left in the movie";
        EXPECT_GT(countDiffering(play, next, kForeignPane, 2), 100) << "the second note's text";
        EXPECT_GT(countDiffering(next, textOff, kForeignPane, 2), 100) << "the pane emptied";
        EXPECT_GT(countNot(next, kWhite, kForeignPane.left, kForeignPane.top, kForeignPane.right, kForeignPane.bottom),
                  100);
        // The tour movie shows its first frame at once, then plays.
        const ui::Bitmap tourOpen = loadShot("308-open.png");
        EXPECT_GT(countDiffering(loadShot("102.png"), tourOpen, kTourMovie, 2), 50000) << "home left in the movie";
        EXPECT_GT(countNot(tourOpen, 0xFF000000, kTourMovie.left, kTourMovie.top, kTourMovie.right, kTourMovie.bottom),
                  50000);
        const ui::Bitmap tour = loadShot("308-play.png");
        EXPECT_GT(countNot(tour, 0xFF000000, kTourMovie.left, kTourMovie.top, kTourMovie.right, kTourMovie.bottom),
                  50000);
        // The introduction: all its points after PLAY, and its movie's first frame.
        const ui::Bitmap first = loadShot("330-first.png");
        const ui::Bitmap all = loadShot("330-all.png");
        EXPECT_GT(countDiffering(first, all, kIntroPoints, 2), 200) << "the points PLAY reveals";
        EXPECT_GT(countNot(all, 0xFF000000, kIntroMovie.left, kIntroMovie.top, kIntroMovie.right, kIntroMovie.bottom),
                  20000);
        // The orientation tour: its movie and the strip under it; STOP back at the first frame.
        const ui::Bitmap orient = loadShot("338-open.png");
        const ui::Bitmap stopped = loadShot("338-stop.png");
        EXPECT_GT(countNot(orient, 0xFF000000, kOrientMovie.left, kOrientMovie.top, kOrientMovie.right,
                           kOrientMovie.bottom),
                  50000);
        EXPECT_EQ(countDiffering(orient, stopped, kOrientMovie, 2), 0) << "the first frame again";
        EXPECT_GT(countDiffering(orient, loadShot("338-play.png"), kOrientPlay, 2), 20) << "PLAY reads PAUSE";

        // The screens record nothing, and a second start finds the learner's file as it was.
        EXPECT_EQ(progressCount("Ana"), 0);
        const fs::path again = dir_ / "again.txt";
        std::ofstream(again) << signInAgain() << "quit\n";
        ASSERT_EQ(run("--script " + again.string(), display), 0) << log();
        EXPECT_EQ(progressCount("Ana"), 0);
    }
};

TEST_P(TheaterWalk, MoviesIntroductionAndTours) {
    const std::string display = displayFor(GetParam());
    if (display.empty()) GTEST_SKIP() << "no Xvfb";
    Walk(display);
}

INSTANTIATE_TEST_SUITE_P(Display, TheaterWalk, ::testing::ValuesIn(walkDisplays()),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "UnderXvfb" : "Headless"; });

} // namespace
