// The script hook as later walks use it: controls clicked by their id or caption, a pointer that
// hovers at a point or over a control found as a click finds it, typing right after the click that
// opens an edit box, message boxes answered by the script instead of stopping it, and a clock that
// stands where the script puts it.
#include <filesystem>
#include <fstream>

#include "tests/app/ProgramRun.h"

namespace apptest {
namespace {

class ScriptHookWalk : public ProgramRun {
protected:
    std::string shot(const char* name) const { return "shot " + (dir_ / name).string() + "\n"; }
    bool learnerFileExists(const std::string& name) const {
        if (!fs::exists(dir_ / "data")) return false;
        for (const auto& entry : fs::recursive_directory_iterator(dir_ / "data"))
            if (entry.path().filename() == name + ".usr") return true;
        return false;
    }
};

TEST_F(ScriptHookWalk, ClicksControlsByIdAndCaptionAndAnswersMessageBoxes) {
    setLibraryFolder(kCourse / "TRL");
    const fs::path script = dir_ / "walk.txt";
    std::ofstream(script) << "wait-screen 141 60\n"
                          << "# the edit box the button opens takes the name typed at once\n"
                          << "click-control Nuevo alumno\ntype Ana\nkey Return\nwait-screen 102 20\n"
                          << shot("home.png")
                          << "# a home entry by its command id\n"
                          << "click-control 322\nwait-screen 322 20\n" << shot("basic.png")
                          << "navigate 141\nwait-screen 141\n" << shot("signin.png")
                          << "# removing asks first: No keeps the learner, Return takes the default Yes\n"
                          << "click-control Eliminar\n" << shot("question.png") << "click-control No\n"
                          << shot("kept.png")
                          << "click-control Eliminar\nkey Return\n" << shot("removed.png") << "quit\n";
    ASSERT_EQ(run("--script " + script.string()), 0) << log();
    EXPECT_NE(log().find("Seguro que desea eliminar a este alumno?\" waits for its answer"), std::string::npos) << log();
    EXPECT_FALSE(learnerFileExists("Ana"));

    const ui::Bitmap basic = loadShot("basic.png"), home = loadShot("home.png");
    EXPECT_GT(countDiffering(home, basic, {0, 100, 1024, 768}, 7), 1000);
    // The question over the sign-in screen: the window system's face colour around its text.
    const ui::Bitmap signin = loadShot("signin.png"), question = loadShot("question.png");
    EXPECT_GT(countDiffering(signin, question, {300, 300, 724, 468}, 3), 2000);
    // No kept the learner's row; the default answer removed it.
    const ui::Bitmap kept = loadShot("kept.png"), removed = loadShot("removed.png");
    EXPECT_EQ(countDiffering(signin, kept, {0, 100, 1024, 768}, 3), 0);
    EXPECT_GT(countDiffering(kept, removed, {0, 100, 1024, 768}, 3), 20);
}

TEST_F(ScriptHookWalk, AHoverShowsAnEntrysPictureAndAnAbsentControlFailsItsLine) {
    setLibraryFolder(kCourse / "TRL");
    const fs::path script = dir_ / "walk.txt";
    // The same entry hovered again by its command id, after the pointer went away: the entry's
    // aim is the end of its text, and the moves come over the text.
    std::ofstream(script) << reachHome() << shot("home.png") << "hover 160 410\n" << shot("hover.png")
                          << "hover 10 300\n" << shot("away.png") << "hover-control 322\n" << shot("hover-control.png")
                          << "click-control 9999\nquit\n";
    EXPECT_EQ(run("--script " + script.string()), 4);
    EXPECT_NE(log().find("line 13: click-control: no control \"9999\" on the screen"), std::string::npos) << log();
    const ui::Rect picture{630, 340, 910, 620};
    EXPECT_GT(countDiffering(loadShot("home.png"), loadShot("hover.png"), picture, 3), 500) << "the item picture";
    EXPECT_GT(countDiffering(loadShot("hover.png"), loadShot("away.png"), picture, 3), 500);
    EXPECT_EQ(countDiffering(loadShot("hover.png"), loadShot("hover-control.png"), picture, 3), 0);
}

// A second `clock` moves the clock the first one stood: the sound device opened between them (on
// the listening screen, after the see-and-say activity shut the sounds down) keeps reading it.
TEST_F(ScriptHookWalk, TheClockMovedAgainStaysTheClockASoundDeviceOpenedMeanwhileReads) {
    setLibraryFolder(kCourse / "TRL");
    const fs::path script = dir_ / "walk.txt";
    std::ofstream(script) << reachHome() << reachFirstTravelChapter() << "navigate 164\nwait-screen 164 30\nclick-control 2\n"
                          << "clock 1800000000\nnavigate 135\nwait-screen 135 30\n"
                          << "clock 1773483630\nnavigate 166\nwait-screen 166 30\nlog walked\nquit\n";
    ASSERT_EQ(run("--script " + script.string()), 0) << log();
    const std::string text = log();
    EXPECT_NE(text.find("walked"), std::string::npos);
    const auto released = text.find("DirectSound Release");
    ASSERT_NE(released, std::string::npos) << "the sounds were shut down";
    EXPECT_NE(text.find("Creating DirectSound", released), std::string::npos) << "and opened again";
}

} // namespace
} // namespace apptest
