// Every screen a learner reaches, walked in one run of the program per layout (640 x 480, 800 x 600,
// 1024 x 768), each layout a test of its own: each registered and frame-built screen, each activity
// of the exercise screens and both games, the dictionary over a screen, and the states a learner
// meets often (a wrong answer, a checked crossword, a list opened and closed, before and after the
// dictionary, a box up). At each the
// program's own screen check (check-screen) lists what a learner would see as a flaw (a caption cut
// by its control, a control partly outside the window, a text too close in colour to its ground, a
// pop-up left open over a screen) and a shot is counted for the artwork's key colour. Every finding
// is printed and fails the walk. Headless in the optimised build, under a private X server of the
// layout's size in the sanitizer build. Reached by ids and captions only, so that one walk serves
// every layout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/CourseFolders.h"
#include "platform/zip/ZipArchive.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/WalkPixels.h"
#include "tests/support/Xvfb.h"

using namespace apptest;

namespace {

struct Layout {
    const char* name;
    int width, height;
};

void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

// Each step's findings in the walk's log: the check's lines after the step's mark, and, for a step
// whose mark no summary line ("Screen check: SCREEN: N findings") follows, that its check never ran.
std::map<std::string, std::vector<std::string>> FindingsInLog(const std::string& log, const std::vector<std::string>& steps) {
    std::map<std::string, std::vector<std::string>> findings;
    std::map<std::string, int> checked;
    std::istringstream lines(log);
    std::string step;
    for (std::string line; std::getline(lines, line);) {
        if (const auto at = line.find("walk: "); at != std::string::npos) {
            step = line.substr(at + 6);
            continue;
        }
        const auto at = line.find("Screen check: ");
        if (at == std::string::npos || step.empty()) continue;
        if (line.ends_with(" findings")) {
            ++checked[step];
            continue;
        }
        const auto control = line.find(": control ", at);
        findings[step].push_back(line.substr(control == std::string::npos ? at : control + 2));
    }
    for (const std::string& s : steps)
        if (checked[s] == 0) findings[s].push_back("no screen check ran");
    return findings;
}

// The walk, step by step: each step ends where a learner sees a screen (or a dialog over it), which
// is then checked and shot under the step's name ("164-row3" is screen 164).
class Walk {
public:
    // `wrongAnswer`: a spoken phrase that answers none of the café's questions.
    Walk(fs::path shots, fs::path wrongAnswer) : shots_(std::move(shots)), wrongAnswer_(std::move(wrongAnswer)) {}

    std::string Script() {
        Add("wait-screen 141 60");
        Look("141");
        Add("click-control Nuevo alumno\ntype Ana\nkey Return\nwait-screen 102 20");
        Look("102");
        // The extended course: its courses, a course's chapters, the course menu, the first chapter.
        Go(321, "321-courses");
        Add("click-control Viajes\nclick-control Continuar\nwait-log ILB: adding a list item");
        Look("321-chapters");
        Click("Cambiar de curso", 346);
        Go(321, "321-again");
        Click("En el aeropuerto", 317);
        // The chapter's full lesson bar, every section of it.
        Add("click-control 327");
        Look("317-bar");
        Go(146);
        Go(164);
        Rows("164", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
        // The fill-in-the-blank row's first drop-down open (the standing clock puts question 824 first),
        // then closed by Escape, which chooses nothing.
        Add("clock 1800000000\nclick-control 3\nwait-log activity 890 shows questions 824 30\nclick-control 1824");
        Look("164-dropdown");
        Add("key Escape");
        Look("164-dropdown-escape");
        // The dictionary opened over the row and closed by Escape leaves the list as it was: opened
        // again, it closes at Escape and at Tab with nothing chosen.
        Add("click-control Diccionario\nwait-log Dictionary: open with\nkey Escape\nclick-control 1824");
        Look("164-dictionary-dropdown");
        Add("key Escape");
        Look("164-dictionary-dropdown-escape");
        Add("click-control 1824\nkey Tab");
        Look("164-dictionary-dropdown-tab");
        // The answers of the fill-in-the-blank row shown, and their button saying it hides them.
        Add("click-control 3\nclick-control Respuestas");
        Look("164-answers");
        Go(135);
        Go(166);
        Go(313);
        Rows("313", {2}); // row 0 is shown first; 1 and 10 are headers
        // Row 2's multiple choice: its first items passed by, the last answered wrong (the standing
        // clock deals its right answer away from the second row), which ends the run at once, with no
        // pause that a slow machine could outrun: its row during the wrong sound, then once the
        // pointer has left it for the question's row (the answers' rows are disabled now).
        Add("click-control Siguiente\nclick-control Siguiente\nclick-control Siguiente\nclick-control 117\n"
            "wait-log Exercise type 30: item 3 answered wrong\nwait-log Exercise type 30 finished: 0 of 4 30");
        Look("313-wrong");
        Add("hover-control 115");
        Look("313-wrong-left");
        Rows("313", {3, 4, 5, 6, 7, 8, 9, 11});
        Go(168);
        Rows("168", {1, 2, 3});
        // The games: the card game dealt, the crossword empty and with a puzzle.
        Go(137);
        Add("clock 1773483630"); // the deal and Dorvo's asks below
        Click("1433", 177);
        Add("wait-log GoFish ==> PlaySegment: 1700 30\nkey Space\nwait-log GoFish ==> Learner's move 1: 60");
        Look("177-dealt");
        // In play, the sound off: the car asked for by typing makes a pair (Dorvo has it); the umbrella
        // sends the learner fishing, and Dorvo asks for the airplane drawn.
        Add("click-control 1621\nclick-control el carro\ntype the car\nkey Return\nwait-log GoFish ==> Learner's move 2: 60");
        Look("177-pair");
        Add("click-control el paraguas\ntype the umbrella\nkey Return\nwait-log GoFish ==> Learner's move 3: 60");
        Look("177-dorvo-asks");
        Go(137, "137-back");
        Click("1436", 319);
        // A puzzle made, its grid's numbers and its clues shown.
        Add("click-control 1089\nwait-log Crossword: made");
        Look("319-made");
        // A clue of the down list chosen, two wrong letters typed into its entry and checked; then the
        // solution shown, with "Nuevo" under the pointer.
        Add("click-control 1077");
        Look("319-clue");
        Add("type zq\nclick-control 1092");
        Look("319-checked");
        Add("click-control 1094\nhover-control 1089");
        Look("319-solution");
        // The chapter's conversation.
        Go(337);
        Click("1201", 170);
        // Practice at the learner's turn, waiting for RECORD; then its first hint, and its third.
        Add("wait-log CONV: CheckPlayMode 40");
        Look("170-turn");
        Add("click-control 1199");
        Look("170-hint1");
        Add("click-control 1199\nclick-control 1199\nclick-control 1199\nclick-control 1199");
        Look("170-hint3");
        Go(160);
        Go(161);
        Go(201);
        Click("Un día en Nueva York", 335);
        Go(320);
        for (int lesson = 221; lesson <= 225; ++lesson) {
            Add("navigate 320\nwait-screen 320 30");
            Click(std::to_string(lesson), lesson);
        }
        // The basic course: its lessons, lesson 50's screens, its words, its simulations, the
        // pre-test and the orientation tour.
        Go(322);
        Click("341", 341);
        Click("Saludos", 330);
        // PLAY shows the title and every point at once.
        Add("click-control 101");
        Look("330-play");
        // The dictionary over the lesson; Escape closes it.
        Add("click-control Diccionario");
        Look("330-dictionary");
        Add("key Escape");
        for (int screen : {226, 332, 334, 333}) Go(screen);
        Rows("333", {1, 2, 4, 5}); // row 3 is a header
        // Row 5's multiple choice answered to its end, each next item by Siguiente: its score, then
        // its result on the progress screen.
        Add("click-control 116\nclick-control Siguiente\nclick-control 116\nclick-control Siguiente\n"
            "click-control 116\nwait-log Exercise type 30 finished 30");
        Look("333-score");
        Add("navigate 161\nwait-screen 161 30\nclick-control Saludos\n"
            "wait-log Progress report of lesson 50: Opción múltiple: ");
        Look("161-results");
        // The grammar lesson's second point played: its sentences in the list and the subtitle.
        Add("navigate 334\nwait-screen 334 30\nclick-control Presentaciones\nclick-control 111\n"
            "wait-log CBasicGram: sentence 2 of point 2 30");
        Look("334-played");
        Go(324);
        // The drill started and stopped: its results box, answered by its Aceptar.
        Add("click-control 112\nclick-control 112\nwait-log CCanvasBasicVoc: drill results");
        Look("324-results");
        Add("click-control 6");
        Go(322, "322-again");
        Click("325", 325);
        Click("169", 348);
        // At the learner's first turn, the help panel with the character's line, the responses; then
        // the line's translation.
        Add("wait-log the learner's turn in state 60");
        Look("348-turn");
        Add("click-control 165");
        Look("348-translation");
        // An answer the café does not take, heard through the microphone: once the café has answered it.
        Add("speak " + wrongAnswer_.string() + "\nwait-log Jump Wrong Response: 21 60");
        Look("348-not-taken");
        Go(322, "322-3");
        Click("328", 328);
        Go(322, "322-4");
        Click("338", 338);
        Go(347);
        Add("wait-log Credits: the second strip is sharp 30");
        Look("347-scrolling");
        // The online screens.
        Go(307);
        Go(310);
        Go(326);
        // Home, the downloaded chapter's menu and its uninstall dialog, the tour's movies, and the
        // dictionary over the cultural movies' menu.
        Go(102, "102-again");
        Click("339", 339);
        Add("click-control 9");
        Look("339-uninstall");
        Add("click-control 5\nwait-screen 339 30");
        Go(102, "102-3");
        Click("308", 308);
        Go(201, "201-again");
        Add("click-control Diccionario\nwait-log Dictionary: open with");
        Look("345");
        Add("click-control 1082");
        Look("345-topics");
        // Escape closes the dictionary; the grammar reference and its drill are checked without it.
        Add("key Escape\nclick-control Gramática\nwait-screen 167 30");
        Look("167");
        Click("1248", 336);
        Rows("336", {1, 2, 3});
        // The sign-in screen's question before a learner is removed, answered No.
        Add("navigate 141\nwait-screen 141 30\nclick-control Eliminar");
        Look("141-delete");
        Add("click-control No\nquit");
        return script_.str();
    }
    // A damaged copy of the course: the boxes that tell the learner so, over the screens they come on
    // (lesson 50's drill without its pictures; the café's simulation without its data).
    std::string DamagedCourseScript() {
        script_.str("");
        Add("wait-screen 141 60\nclick-control Nuevo alumno\ntype Ana\nkey Return\nwait-screen 102 20\n"
            "navigate 322\nwait-screen 322 30\nclick-control 341\nwait-screen 341 30\nclick-control Saludos\n"
            "wait-screen 330 30\nnavigate 333\nwait-screen 333 30\nwait-log No se puede cargar la imagen 30");
        Look("333-image-box");
        // One box a picture of the question; the next screen comes once they are answered.
        Add("key Return\nkey Return\nkey Return\nkey Return\nnavigate 322\nwait-screen 322 30\n"
            "click-control 325\nwait-screen 325 30\nclick-control 169\nwait-log No se pudieron leer los datos 60");
        Look("348-data-box");
        Add("key Return\nwait-screen 325 30\nquit");
        return script_.str();
    }
    const std::vector<std::string>& Steps() const { return steps_; }
    fs::path Shot(const std::string& step) const { return shots_ / (step + ".png"); }

private:
    void Add(const std::string& lines) { script_ << lines << "\n"; }
    void Look(const std::string& step) {
        steps_.push_back(step);
        Add("log walk: " + step + "\ncheck-screen\nshot " + Shot(step).string());
    }
    void Go(int screen, const std::string& step = {}) {
        Add("navigate " + std::to_string(screen) + "\nwait-screen " + std::to_string(screen) + " 30");
        Look(step.empty() ? std::to_string(screen) : step);
    }
    void Click(const std::string& control, int screen) {
        Add("click-control " + control + "\nwait-screen " + std::to_string(screen) + " 30");
        Look(std::to_string(screen));
    }
    // The rows of an exercise screen's activity list, each with its activity.
    void Rows(const std::string& screen, std::initializer_list<int> rows) {
        for (int row : rows) {
            Add("click-control " + std::to_string(row));
            Look(screen + "-row" + std::to_string(row));
        }
    }

    fs::path shots_;
    fs::path wrongAnswer_;
    std::ostringstream script_;
    std::vector<std::string> steps_;
};

class EveryScreenWalk : public ProgramRun, public ::testing::WithParamInterface<Layout> {
protected:
    // Chapter A1 as a finished download leaves it in the learner's copy of the course, which the
    // program installs at its start: the downloaded lessons' menu lists it.
    void InstallChapterA1() {
        const fs::path unpacked = dir_ / "A1";
        fs::create_directories(unpacked);
        ASSERT_TRUE(platform::zip::extractArchive(kCourse / "Netpacks" / "A1" / "ChapterA1.zip", unpacked, true));
        ::setenv("PARLAVO_DATA_HOME", (dir_ / "data").c_str(), 1);
        const fs::path data = platform::writableRootFor(kCourse) / "DATA";
        ::unsetenv("PARLAVO_DATA_HOME");
        fs::create_directories(data / "Chapter Libraries");
        fs::copy_file(unpacked / "ChapterA1.plv", data / "ChapterA1.plv");
        fs::copy_file(unpacked / "ChapA1.trl", data / "Chapter Libraries" / "ChapA1.trl");
    }
    // A copy of the course with lesson 50's library cut to a fifth and the café's simulation without
    // its states.
    fs::path DamagedCourse() {
        const fs::path course = dir_ / "course";
        fs::remove_all(course);
        fs::copy(kCourse, course, fs::copy_options::recursive);
        const fs::path library = course / "DATA" / "Chapter Libraries" / "Chap50.trl";
        fs::resize_file(library, fs::file_size(library) / 5);
        InfoManager info("");
        info.m_strChapterPath = (course / "DATA" / "CHAPTER51.PLV").string();
        EXPECT_TRUE(info.m_ChapterDataManager.LoadAll());
        info.m_ChapterDataManager.m_dlState.RemoveAll();
        EXPECT_TRUE(info.m_ChapterDataManager.SaveAll());
        return course;
    }
};

TEST_P(EveryScreenWalk, ShowsNoCutCaptionControlOutsideTheWindowKeyColourOrUnreadableText) {
    const Layout& layout = GetParam();
    const bool underX = walkDisplays().front();
    if (underX && !testsupport::haveProgram("Xvfb")) GTEST_SKIP() << "no Xvfb";
    const std::string size = std::to_string(layout.width) + "x" + std::to_string(layout.height);
    const std::string display = displayAt(size, underX);
    ASSERT_FALSE(display.empty());
    setLibraryFolder(kCourse / "TRL");
    InstallChapterA1();
    ASSERT_FALSE(HasFatalFailure());
    // The café hears its wrong answer through the recognizer, whose libraries keep caches.
    const fs::path wrongAnswer = dir_ / "wrong-answer.wav";
    ASSERT_TRUE(speakToWave(wrongAnswer, "The weather is very cold today")) << "espeak-ng and sox speak the café's wrong answer";
    std::ofstream(dir_ / "leaks.supp", std::ios::app) << "leak:libsphinxbase\nleak:libpocketsphinx\n";
    Walk walk(dir_, wrongAnswer);
    const fs::path script = dir_ / "walk.txt";
    std::ofstream(script) << walk.Script();
    ASSERT_EQ(run("--script " + script.string(), display), 0) << log();
    // The boxes of a damaged copy of the course, in a second run; the first run's log is kept beside
    // its shots.
    const std::string walked = log();
    std::ofstream(dir_ / "walk-log.txt") << walked;
    const fs::path damaged = dir_ / "damaged.txt";
    std::ofstream(damaged) << walk.DamagedCourseScript();
    ASSERT_EQ(run("--script " + damaged.string(), display, DamagedCourse()), 0) << log();

    std::map<std::string, std::vector<std::string>> findings = FindingsInLog(walked + log(), walk.Steps());
    for (const std::string& s : walk.Steps()) {
        const ui::Bitmap shot = loadShot(s + ".png");
        EXPECT_EQ(shot.width(), layout.width) << s;
        EXPECT_EQ(shot.height(), layout.height) << s;
        if (const int key = testsupport::countKeyColour(shot))
            findings[s].push_back("key colour: " + std::to_string(key) + " pixels");
        // Round corners of frames show their ground; the game menu's tilted cards leave no stub of
        // their edge where their outline cuts them; round the conversation's suitcase the scene
        // shows, not a glow of the panels' cream (a picture's own few pixels of it aside).
        for (const auto& corner : testsupport::unkeyedCorners(shot)) {
            std::ostringstream text;
            text << "corner at " << corner.at.x << "," << corner.at.y << " not keyed: colour " << std::hex
                 << corner.colour;
            findings[s].push_back(text.str());
        }
        constexpr ui::Pixel kCardEdge = 0x183060, kCardFill = 0xF0E6CD;
        if (s.starts_with("137"))
            for (const ui::Point at : testsupport::smallPatches(shot, kCardEdge, kCardFill, shot.bounds(), 60))
                findings[s].push_back("stub of a card's edge at " + std::to_string(at.x) + "," + std::to_string(at.y));
        if (const int glow = testsupport::countColour(shot, kCardFill, shot.bounds()); s == "170" && glow > 10)
            findings[s].push_back("cream round the scene's objects: " + std::to_string(glow) + " pixels");
    }
    // A list closed with nothing chosen leaves the screen as the first Escape left it; open, it does not.
    const ui::Bitmap closed = loadShot("164-dropdown-escape.png");
    const auto differing = [&](const std::string& s) { return testsupport::countDiffering(loadShot(s + ".png"), closed, closed.bounds()); };
    for (const char* s : {"164-dictionary-dropdown-escape", "164-dictionary-dropdown-tab"})
        if (const int pixels = differing(s))
            findings[s].push_back("not as the closed list left the screen: " + std::to_string(pixels) + " pixels differ");
    if (differing("164-dictionary-dropdown") == 0) findings["164-dictionary-dropdown"].push_back("no list open");
    int printed = 0;
    for (const std::string& s : walk.Steps()) {
        for (const std::string& finding : findings[s]) {
            std::cout << "[" << layout.name << "] " << s << ": " << finding << "\n";
            ++printed;
            ADD_FAILURE() << layout.name << " " << s << ": " << finding;
        }
    }
    std::cout << "[" << layout.name << "] " << walk.Steps().size() << " steps, " << printed << " findings\n";
}

INSTANTIATE_TEST_SUITE_P(Layouts, EveryScreenWalk,
                         ::testing::Values(Layout{"640", 640, 480}, Layout{"800", 800, 600}, Layout{"1024", 1024, 768}),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::string("Layout") + info.param.name; });

} // namespace

namespace {

// The walk's reading of its log: a step passes on its check's summary line with no finding before
// it; a step whose check never ran fails like one with a finding, whatever step comes after it.
TEST(EveryScreenWalkLog, AStepWithoutItsChecksSummaryLineFails) {
    const std::string log = "walk: 102\n"
                            "Screen check: 102 CCanvasHome: 0 findings\n"
                            "walk: 164\n"
                            "Screen check: 164 CCanvasExercise: control 3 \"Completar\": cut by 4 pixels\n"
                            "Screen check: 164 CCanvasExercise: 1 findings\n"
                            "walk: 348-turn\n"
                            "script walk.txt line 9: check-screen: failed\n"
                            "walk: 141-delete\n";
    const auto findings = FindingsInLog(log, {"102", "164", "348-turn", "141-delete"});
    const std::map<std::string, std::vector<std::string>> expected{
        {"164", {"control 3 \"Completar\": cut by 4 pixels"}},
        {"348-turn", {"no screen check ran"}},
        {"141-delete", {"no screen check ran"}}};
    EXPECT_EQ(findings, expected);
}

} // namespace

namespace {

// With PARLAVO_SCREEN_CHECK=1 the program checks each screen once it is shown, and again when a
// dialog appears over it, with no command asking.
class ScreenCheckSetting : public ProgramRun {};

TEST_F(ScreenCheckSetting, ChecksEachScreenAndEachDialogByItself) {
    setLibraryFolder(kCourse / "TRL");
    const fs::path script = dir_ / "home.txt";
    // The next command starts once the check the dictionary asked for has run.
    std::ofstream(script) << reachHome() << "click-control Diccionario\nwait-log Dictionary: open with\nquit\n";
    ASSERT_EQ(run("--script " + script.string(), "PARLAVO_UI=headless PARLAVO_SCREEN_CHECK=1"), 0) << log();
    const std::string text = log();
    EXPECT_NE(text.find("Screen check: 141 CCanvasSignIn: "), std::string::npos);
    const auto dictionary = text.find("Dictionary: open with");
    ASSERT_NE(dictionary, std::string::npos);
    EXPECT_LT(text.find("Screen check: 102 CCanvasHome: "), dictionary) << "home, once shown";
    EXPECT_NE(text.find("Screen check: 102 CCanvasHome: ", dictionary), std::string::npos) << "again under the dictionary";
}

} // namespace
