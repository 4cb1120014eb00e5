// A vocabulary drill left midway, walked in the program on the sample course: the learner starts the
// drill, one answer is scored (a spoken phrase that is no word of the list), and leaves by each way
// the screen offers (the bar's "Menú", Atrás, Progreso, Preferencias; the lesson's vocabulary pages
// by their lesson bar's "Menú"), each at one of the three layouts. The results box comes whole, its
// face and Aceptar drawn, is answered by Aceptar, and the next screen follows. Closing the program
// mid-drill shows the box too; answered, the program ends (and under the sanitizers leaks nothing); a
// script that ends mid-drill ends the program all the same.
#include "tests/app/ProgramRun.h"

#include "tests/support/ChildProcess.h"

using namespace apptest;

namespace drill_results_walk {

constexpr ui::Pixel kFace = 0xFFF0E6CD;   // the results box's face
constexpr ui::Pixel kButton = 0xFF183060; // its title strip and its Aceptar
constexpr int kAceptar = 6;               // the box's Aceptar

// The drill of the basic course (324), or lesson 50's vocabulary pages (226) reached by its lesson bar.
std::string toDrill(int screen) {
    if (screen == 324) return "click-control 322\nwait-screen 322 30\nclick-control 324\nwait-screen 324 30\n";
    return "click-control 322\nwait-screen 322 30\nclick-control 341\nwait-screen 341 30\nclick-control 101\n"
           "wait-screen 330 30\nclick-control 327\nclick-control 226\nwait-screen 226 30\n";
}

class DrillResultsWalk : public ProgramRun, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ProgramRun::SetUp();
        if (!testsupport::haveProgram("espeak-ng")) GTEST_SKIP() << "no espeak-ng";
        std::ofstream(dir_ / "leaks.supp", std::ios::app) << "leak:libsphinxbase\nleak:libpocketsphinx\n";
        ASSERT_TRUE(speakToWave(dir_ / "wrong.wav", "banana split"));
    }
    // The drill started and its first answer scored.
    std::string drillOneAnswer(int screen) const {
        return reachHome() + toDrill(screen) + "speak " + (dir_ / "wrong.wav").string() +
               "\nclick-control 112\nwait-log Current Score 0/1 30\n";
    }
    std::string shot(const std::string& name) const { return "shot " + (dir_ / name).string() + "\n"; }
    // The box in `shot`: its face, and its Aceptar in the lower part of the face; where the face lies.
    ui::Rect expectWholeBox(const ui::Bitmap& shot, const std::string& where) const {
        ui::Rect face{shot.width(), shot.height(), 0, 0};
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (testsupport::is(shot.at(x, y), kFace))
                    face = {std::min(face.left, x), std::min(face.top, y), std::max(face.right, x + 1),
                            std::max(face.bottom, y + 1)};
        EXPECT_GT(countColour(shot, kFace, face), 30000) << where;
        const ui::Rect lower{face.left, face.top + face.height() * 2 / 3, face.right, face.bottom};
        EXPECT_GT(countColour(shot, kButton, lower), 1000) << where;
        return face;
    }
};

TEST_P(DrillResultsWalk, EveryWayOutShowsAWholeBoxAnsweredBeforeTheNextScreen) {
    const std::string display = displayFor(GetParam());
    if (display.empty()) GTEST_SKIP() << "no Xvfb";
    const struct {
        const char* way;
        int drill;
        std::string leave;
        int next;
        const char* size;
    } cases[] = {
        {"the bar's Menú", 324, "click-control Menú", 322, "640x480"},
        {"Atrás", 324, "click-control 344", 322, "800x600"},
        {"Progreso", 324, "click-control 161", 161, "1024x768"},
        {"Preferencias", 324, "click-control 160", 160, "640x480"},
        {"the vocabulary pages' Menú", 226, "click-control Menú", 341, "800x600"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        fs::remove_all(dir_ / "data");
        const std::string box = std::string("box-") + std::to_string(c.next) + "-" + c.size + ".png";
        const std::string next = std::string("next-") + std::to_string(c.next) + "-" + c.size + ".png";
        const fs::path script = dir_ / "walk.txt";
        std::ofstream(script) << drillOneAnswer(c.drill) << c.leave << "\nwait-log CCanvasBasicVoc: drill results 0/1 30\n"
                              << shot(box) << "click-control " << kAceptar << "\nwait-screen " << c.next << " 30\n"
                              << shot(next) << "log walked\nquit\n";
        ASSERT_EQ(run("--script " + script.string(), display + " PARLAVO_SCREEN=" + c.size), 0) << log();
        EXPECT_NE(log().find("walked"), std::string::npos);
        const ui::Bitmap boxShot = loadShot(box);
        const ui::Rect face = expectWholeBox(boxShot, c.way);
        // Answered, the box is gone from the next screen.
        EXPECT_LT(countColour(loadShot(next), kFace, face) * 2, countColour(boxShot, kFace, face));
    }
}

// Closing the program (as its window's close does, here by SIGTERM) while the drill runs: the
// results come and are answered, then the program ends by itself.
TEST_P(DrillResultsWalk, ClosingTheProgramMidDrillShowsTheResultsThenEnds) {
    const std::string display = displayFor(GetParam());
    if (display.empty()) GTEST_SKIP() << "no Xvfb";
    const fs::path closed = dir_ / "closed";
    const fs::path script = dir_ / "walk.txt";
    std::ofstream(script) << drillOneAnswer(324) << "log drill-running\nwait-file " << closed.string() << " 120\n"
                          << "wait-log CCanvasBasicVoc: drill results 0/1 30\n" << shot("box.png")
                          << "click-control " << kAceptar << "\nwait-file " << (dir_ / "never").string() << " 120\n";
    const pid_t pid = start("--script " + script.string(), display);
    ASSERT_GE(pid, 0);
    ASSERT_TRUE(logShows(pid, "drill-running", 120)) << log();
    kill(pid, SIGTERM);
    // The run goes on (and waits for the box the close brings) once this file is made.
    std::ofstream(closed) << "closed\n";
    // Answered, the close goes on and ends the program: the script's last wait is never over.
    int status = 0;
    if (!testsupport::waitWithin(pid, std::chrono::seconds(60), status)) {
        testsupport::endChild(pid, "the program closed mid-drill");
        FAIL() << "the program did not end\n" << log();
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << log();
    expectWholeBox(loadShot("box.png"), "closing");
}

// A script that ends while the drill runs closes the program as a learner would; the results box
// that brings, which nobody is left to answer, is cancelled, so the program ends under a display too.
TEST_P(DrillResultsWalk, AScriptEndingMidDrillEndsTheProgram) {
    const std::string display = displayFor(GetParam());
    if (display.empty()) GTEST_SKIP() << "no Xvfb";
    const fs::path script = dir_ / "walk.txt";
    std::ofstream(script) << drillOneAnswer(324) << "quit\n";
    const pid_t pid = start("--script " + script.string(), display);
    ASSERT_GE(pid, 0);
    int status = 0;
    if (!testsupport::waitWithin(pid, std::chrono::seconds(120), status)) {
        testsupport::endChild(pid, "the program whose script ended mid-drill");
        FAIL() << "the program did not end\n" << log();
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << log();
    EXPECT_NE(log().find("CCanvasBasicVoc: drill results 0/1"), std::string::npos) << log();
}

INSTANTIATE_TEST_SUITE_P(Display, DrillResultsWalk, ::testing::ValuesIn(walkDisplays()),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "UnderXvfb" : "Headless"; });

} // namespace drill_results_walk
