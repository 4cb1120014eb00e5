// The program on the built sample course: it starts, draws the start screen's backdrop and ends
// when its main window is closed.
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "data/GlobalRecords.h"
#include "platform/audio/WaveFile.h"
#include "platform/ui/Bitmap.h"
#include "tests/support/DamagedFiles.h"
#include "tests/support/TestFiles.h"
#include "tests/support/Xvfb.h"
#include "resources/TResourceAnimation.h"
#include "resources/TResourceManager.h"

namespace fs = std::filesystem;
namespace ui = platform::ui;

#include "tests/app/ProgramRun.h"

using namespace apptest;

namespace {

class ProgramStart : public ProgramRun {};

TEST_F(ProgramStart, ShowsTheHomeBackdropAndEndsWhenClosed) {
    setLibraryFolder(kCourse / "TRL");
    const fs::path shot = dir_ / "start.png";
    ASSERT_EQ(run("--exit-after-start=" + shot.string()), 0);
    const auto frame = ui::loadPng(shot);
    ASSERT_TRUE(frame);

    // The backdrop tile and its colours, straight from the library.
    TResourceManager manager(8192, 90);
    manager.SetBasePath((kCourse / "TRL").string());
    ASSERT_TRUE(manager.OpenLibrary("interface.trl", 1, 0x40, 1));
    auto* tile = dynamic_cast<TResourceAnimation*>(manager.FindResourceByName(RES_BACKDROP, "BCK_HOME", 0, 1, 0));
    ASSERT_TRUE(tile);
    ASSERT_TRUE(tile->LoadFrames(0, 1, 1));
    const TFrame& f = tile->GetFrames().front();
    const auto& colours = tile->GetPaletteColours();
    // The screen starts below the frame's 20-pixel top strip and the 22-pixel global bar; the tile
    // repeats across it, around the sign-in screen's title, its learners with their headers and
    // buttons, and the promotion page below them.
    int checked = 0;
    const ui::Rect controls[] = {{0, 42, 500, 184}, {72, 306, 950, 564}, {262, 618, 763, 713}};
    for (int y = 42; y < frame->height(); y += 97) {
        for (int x = 0; x < frame->width(); x += 89) {
            if (std::any_of(std::begin(controls), std::end(controls), [&](const ui::Rect& r) { return r.contains({x, y}); }))
                continue;
            const int tx = x % f.m_nWidth, ty = (y - 42) % f.m_nHeight;
            const auto& c = colours[f.m_pixels[static_cast<std::size_t>(ty) * f.m_nRowLength + tx]];
            ASSERT_EQ(frame->at(x, y), ui::pixelFromRgb(c.red, c.green, c.blue)) << x << "," << y;
            ++checked;
        }
    }
    EXPECT_GT(checked, 40);
    manager.ReleaseResource(tile);
}

TEST_F(ProgramStart, WithoutADisplayItSaysSoInsteadOfRunningUnseen) {
    ASSERT_EQ(run("", "env -u DISPLAY -u WAYLAND_DISPLAY -u PARLAVO_UI"), 1);
    std::ifstream log(dir_ / "log.txt");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("there is no display"), std::string::npos) << text;
    // A run that ends by itself needs no display.
    EXPECT_EQ(run("--exit-after-start", "env -u DISPLAY -u WAYLAND_DISPLAY -u PARLAVO_UI"), 0);
}

TEST_F(ProgramStart, MissingLibrariesDoNotStopTheStartButAreNamed) {
    setLibraryFolder(dir_ / "nowhere");
    // The program starts and ends as asked; the status tells a script the start screen was not drawn.
    ASSERT_EQ(run("--exit-after-start"), 3);
    const std::string text = log();
    EXPECT_NE(text.find("BackDrop Not Found"), std::string::npos);
    EXPECT_NE(text.find("interface.trl is not in the folder \"" + (dir_ / "nowhere").string()), std::string::npos) << text;
}

// Each damaged start-up file is named in the log, whatever else follows from it.
TEST_F(ProgramStart, DamagedStartUpFilesAreNamed) {
    static constexpr const char* kMissing = "(missing)";
    struct Case {
        const char* name;
        const char* file;        // below the course folder
        const char* content;     // nullptr: a folder of that name
        const char* said;        // what the log names
    } cases[] = {
        {"App.plv is missing", "DATA/App.plv", kMissing, "App.plv could not be read: "},
        {"App.plv is a folder", "DATA/App.plv", nullptr, "App.plv could not be read: "},
        {"App.plv is noise", "DATA/App.plv", "\x01\x02\xff\xfe noise", "App.plv gives no TITLE"},
        {"Parlavo.reg is noise", "Parlavo.reg", "garbage\n", "Parlavo.reg line 1 is not a [key]"},
        {"interface.trl is text", "TRL/interface.trl", "not a library", "interface.trl"},
        {"interface.trl is a folder", "TRL/interface.trl", nullptr, "not a resource library"},
        {"interface.trl is cut short", "TRL/interface.trl", "", "TRL/interface.trl: "},
    };
    for (const Case& c : cases) {
        const fs::path course = copyCourse();
        const fs::path file = course / c.file;
        if (c.content == kMissing) {
            fs::remove(file);
        } else if (c.content == nullptr) {
            fs::remove(file);
            fs::create_directories(file);
        } else if (*c.content == '\0') {
            // The first 2,000 bytes of the real library: its header promises what is not there.
            std::ifstream in(kCourse / c.file, std::ios::binary);
            std::string head(2000, '\0');
            in.read(head.data(), 2000);
            std::ofstream(file, std::ios::binary) << head;
        } else {
            std::ofstream(file, std::ios::binary) << c.content;
        }
        EXPECT_EQ(run("--exit-after-start", "PARLAVO_UI=headless", course), 3) << c.name << "\n" << log();
        const std::string text = log();
        EXPECT_NE(text.find(c.said), std::string::npos) << c.name << "\n" << text;
        fs::remove_all(course);
    }
}

// A course file the program cannot start without is named in one box at every start, and the
// program ends with status 3; the box's texts are the program's own.
TEST_F(ProgramStart, ADamagedCourseIsNamedInABoxAndEndsTheStart) {
    const std::string full = [] {
        std::ifstream in(kCourse / "DATA" / "App.plv", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();
    struct Case {
        const char* file;    // below the course folder
        std::string content; // "-": removed
        const char* box;     // the box's text (UTF-8)
    } cases[] = {
        {"Parlavo.reg", "\x8f\x13random\xfe\x01\n\x7f", "El archivo Parlavo.reg del curso no indica la carpeta de las bibliotecas (el valor TRL de la secci\xC3\xB3n Path)."},
        {"Parlavo.reg", "", "El archivo Parlavo.reg del curso no indica la carpeta"},
        {"Parlavo.reg", "-", "El archivo Parlavo.reg del curso falta o no se puede leer."},
        {"DATA/App.plv", "-", "El archivo DATA\\App.plv del curso falta o no se puede leer. Parlavo se cerrar\xC3\xA1."},
        {"DATA/App.plv", "\x01\x02\xff\xfe noise", "El archivo DATA\\App.plv del curso no es un archivo de variables del programa"},
        {"DATA/App.plv", full.substr(0, 7000), "El archivo DATA\\App.plv del curso no tiene estas variables, que el programa necesita: ARE_YOU_SURE, BASICLESSON_TEXT, "
                                                 "BASIC_ORIENT_DESC, BLANK_PICTURE, BOOKMARK, "},
        {"DATA/global.plv", "-", "El archivo DATA\\global.plv del curso falta o no se puede leer."},
        {"DATA/global.plv", std::string(4096, '\x55'), "El archivo DATA\\global.plv del curso est\xC3\xA1 da\xC3\xB1" "ado"},
    };
    std::ofstream(dir_ / "quit.txt") << "quit\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.content.substr(0, 20));
        const fs::path course = copyCourse();
        if (c.content == "-") {
            fs::remove(course / c.file);
        } else {
            std::ofstream(course / c.file, std::ios::binary | std::ios::trunc) << c.content;
        }
        // Without the damage the script would end the run with status 0.
        EXPECT_EQ(run("--script '" + (dir_ / "quit.txt").string() + "'", "PARLAVO_UI=headless", course), 3) << log();
        const std::string text = log();
        EXPECT_NE(text.find(std::string("message box \"") + c.box), std::string::npos) << text;
        fs::remove_all(course);
    }
    // The truncated file's missing variables are all named in the log.
    const fs::path course = copyCourse();
    std::ofstream(course / "DATA" / "App.plv", std::ios::binary | std::ios::trunc) << full.substr(0, 7000);
    run("--script '" + (dir_ / "quit.txt").string() + "'", "PARLAVO_UI=headless", course);
    const std::string text = log();
    // The count follows how much of the course's App.plv lies past the cut; the box names eight.
    EXPECT_NE(text.find("App.plv lacks "), std::string::npos) << text;
    EXPECT_NE(text.find(" variables the program reads:"), std::string::npos) << text;
    EXPECT_NE(text.find(" m\xC3\xA1s. Parlavo se cerrar\xC3\xA1."), std::string::npos) << text;
    for (const char* name : {"ARE_YOU_SURE", "CURRENT_USER", "CultMovTotal", "WELCOME_PRON", "YES"})
        EXPECT_NE(text.find(std::string(" ") + name), std::string::npos) << name;
    fs::remove_all(course);
}

// The course data in the learner's copy of the course (where the start installs downloaded
// chapters) damaged by a crash or a full disk: the start keeps it aside and goes on from the copy's
// backup, else from the course's own file, and installs the chapter again. Only a damaged course
// file with no whole copy in front of it, or a damaged copy that cannot be set aside, stops the
// start, and the box names that file.
TEST_F(ProgramStart, ADamagedLearnersCopyOfTheCourseDataIsRepairedAtStart) {
    const fs::path course = copyCourse();
    fs::copy_file(kCourse / "DATA" / "CHAPTER51.PLV", course / "DATA" / "CHAPTER51.PLV");
    const auto script = [&](const std::string& name) {
        std::ofstream(dir_ / (name + ".txt")) << "wait-screen 141 60\nshot " << (dir_ / (name + ".png")).string() << "\nquit\n";
        return "--script '" + (dir_ / (name + ".txt")).string() + "'";
    };
    ASSERT_EQ(run(script("first"), "PARLAVO_UI=headless", course), 0) << log();
    fs::path data;
    for (const auto& entry : fs::directory_iterator(dir_ / "data")) data = entry.path();
    const fs::path copy = data / "DATA" / "global.plv", backup = data / "DATA" / "global.plv.bak";
    ASSERT_TRUE(fs::exists(copy) && fs::exists(backup)) << "the first start installs the downloaded chapter into the copy";
    const fs::path kept = dir_ / "after-first";
    fs::copy(dir_ / "data", kept, fs::copy_options::recursive);

    using testsupport::cutInHalf, testsupport::zeroed, testsupport::untouched, testsupport::removed;
    // While this file is there the disk below the learner's data is full: the copy cannot be written.
    const std::string fullDisk = " " + testsupport::preloading(PARLAVO_FULL_DISK_SHIM) + " PARLAVO_FULL_DISK_FOLDER='" +
                                 fs::weakly_canonical(dir_ / "data").string() + "' PARLAVO_FULL_DISK_WHILE='" +
                                 (dir_ / "first.txt").string() + "' PARLAVO_FULL_DISK_UNTIL='" + (dir_ / "never").string() + "'";
    const std::string damagedBox = " del curso est\xC3\xA1 da\xC3\xB1" "ado y no se puede leer entero. Parlavo se cerrar\xC3\xA1.";
    struct Case {
        const char* name;
        testsupport::FileDamage copy, backup, course;
        std::string environment;
        int status;
        std::string said; // in the log: the repair, or the box
    } cases[] = {
        {"copy cut short, backup whole", cutInHalf, untouched, untouched, "", 0,
         "Repaired the learner's copy DATA/global.plv from its backup DATA/global.plv.bak; the damaged one is kept as global.plv.damaged"},
        {"copy zeroed, backup whole", zeroed, untouched, untouched, "", 0, "from its backup DATA/global.plv.bak"},
        {"copy cut short, backup zeroed", cutInHalf, zeroed, untouched, "", 0,
         "Repaired the learner's copy DATA/global.plv from the course's own file: its backup DATA/global.plv.bak is damaged too"},
        {"copy zeroed, no backup", zeroed, removed, untouched, "", 0, "from the course's own file (it has no backup)"},
        {"course damaged, copy whole", untouched, untouched, zeroed, "", 0, ""},
        {"course damaged, copy damaged, backup whole", zeroed, untouched, cutInHalf, "", 0, "from its backup DATA/global.plv.bak"},
        {"course, copy and backup damaged", zeroed, cutInHalf, zeroed, "", 3, "message box \"El archivo DATA\\global.plv" + damagedBox},
        {"copy damaged on a full disk", cutInHalf, untouched, untouched, fullDisk, 3, "message box \"El archivo " + copy.string() + damagedBox},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_ / "data");
        fs::copy(kept, dir_ / "data", fs::copy_options::recursive);
        fs::copy_file(kCourse / "DATA" / "global.plv", course / "DATA" / "global.plv", fs::copy_options::overwrite_existing);
        c.copy(copy);
        c.backup(backup);
        c.course(course / "DATA" / "global.plv");
        const std::string damaged = [&] {
            std::ifstream in(copy, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }();
        EXPECT_EQ(run(script("case" + std::to_string(i)), "PARLAVO_UI=headless" + c.environment, course), c.status) << log();
        const std::string text = log();
        EXPECT_NE(text.find(c.said), std::string::npos) << text;
        const bool repaired = text.find("Repaired the learner's copy") != std::string::npos;
        EXPECT_EQ(fs::exists(copy.string() + ".damaged"), repaired) << "the damaged copy is kept aside, and only that";
        if (c.status != 0) {
            EXPECT_EQ(text.find("message box", text.find("message box") + 1), std::string::npos) << "one box\n" << text;
            continue;
        }
        if (repaired) {
            std::ifstream in(copy.string() + ".damaged", std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), damaged);
        }
        // The copy is whole again and lists the downloaded chapter, installed again where it was lost.
        InfoManager info("");
        info.m_strGlobalPath = copy.string();
        ASSERT_TRUE(info.m_GlobalDataManager.LoadAll());
        int chapter51 = 0;
        info.m_GlobalDataManager.m_dlNetpacks.ForEach([&](CDATABase* record) {
            chapter51 += static_cast<CDATANetpacks*>(record)->m_strChapter == "51";
        });
        EXPECT_EQ(chapter51, 1);
    }
}

TEST_F(ProgramStart, AnUnknownOptionIsAnError) {
    EXPECT_EQ(run("--no-such-option"), 2);
    EXPECT_NE(log().find("unknown option \"--no-such-option\""), std::string::npos) << log();
    EXPECT_EQ(run("/640Debug --exit-after-start"), 0) << log();
}

// A session's logout or `timeout` sends SIGTERM, Ctrl+C SIGINT: either closes the program as its
// window's close does, and it ends by itself with status 0.
TEST_F(ProgramStart, TermAndInterruptSignalsCloseTheProgram) {
    setLibraryFolder(kCourse / "TRL");
    for (const int signal : {SIGTERM, SIGINT}) {
        const std::string cmd = command("", "PARLAVO_UI=headless", kCourse);
        fs::remove(dir_ / "log.txt");
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // As a terminal or a session starts it, whatever this test's runner ignores.
            std::signal(SIGINT, SIG_DFL);
            std::signal(SIGTERM, SIG_DFL);
            execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Started when the main loop is about to run; the close is posted to its window.
        for (int i = 0; i < 1500 && log().find("InitInternet") == std::string::npos; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_NE(log().find("InitInternet"), std::string::npos) << log();
        kill(pid, signal);
        int status = 0;
        pid_t ended = 0;
        for (int i = 0; i < 1500 && ended == 0; ++i) {
            ended = waitpid(pid, &status, WNOHANG);
            if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (ended == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            FAIL() << "signal " << signal << " did not end the program\n" << log();
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "signal " << signal << "\n" << log();
        EXPECT_NE(log().find(signal == SIGTERM ? "SIGTERM received: closing" : "SIGINT received: closing"),
                  std::string::npos)
            << log();
    }
}

} // namespace

// The walk runs headless and on a private X server, the program as the README runs it.
class ProgramWalk : public ProgramRun, public ::testing::WithParamInterface<bool> {};

// Every screen the walk reaches is checked by its id (wait-screen) and by the pixels of its shot.
TEST_P(ProgramWalk, AScriptWalksTheBarsTheLessonArrowsTheHelpAndTheCDQuestion) {
    if (GetParam() && !testsupport::haveProgram("Xvfb")) GTEST_SKIP() << "no Xvfb";
    const std::string display = displayFor(GetParam());
    ASSERT_FALSE(display.empty());
    // No CD in any drive: the cultural theatre's CD is asked for.
    setLibraryFolder(kCourse / "TRL", "AUTO");
    const fs::path script = dir_ / "walk.txt";
    auto shot = [&](const char* name) { return "shot " + (dir_ / name).string() + "\n"; };
    std::ofstream(script) << "# the sign-in screen: its locked bar does nothing; a new learner signs in\n"
                          << "wait-screen 141 60\n" << shot("141.png") << clickGlobal(kProgress)
                          << "# the bar keeps the mouse until it has left it\n" << click(700, 250)
                          << reachHome() << shot("102.png")
                          << "# every global bar item, and back\n"
                          << clickGlobal(kProgress) << "wait-screen 161\n"
                          << clickGlobal(kSettings) << "wait-screen 160\n" << shot("160.png")
                          << clickGlobal(kGrammar) << "wait-screen 167\n"
                          << clickGlobal(kOnline) << "wait-screen 307\n"
                          << clickGlobal(kBack) << "wait-screen 167\n"
                          << clickGlobal(kDictionary) << "wait-log Dictionary: open with\n" << click(663, 182)
                          << clickGlobal(kHome) << "wait-screen 102\n"
                          << "# a lesson: the arrows step its sections, committed after a pause\n"
                          << reachFirstTravelChapter() << shot("317.png")
                          << click(kRightArrowX, kLessonBarY) << "wait-screen 146 20\n" << shot("146.png")
                          << click(kLeftArrowX, kLessonBarY) << "wait-screen 317 20\n"
                          << "# the settings' Change bar leads back to the lesson, the lesson bar to its menu\n"
                          << clickGlobal(kSettings) << "wait-screen 160\n" << shot("160-lesson.png")
                          << click(kChangeBarBackX, kLessonBarY) << "wait-screen 317\n"
                          << click(kMenuBackX, kLessonBarY) << "wait-screen 321\n"
                          << "# the help page of the course menus, closed by its button\n"
                          << click(kHelpX, kBarY) << "wait-log CHelpWindow: context 1500 shows\n" << shot("help.png")
                          << click(kCloseHelpX, kCloseHelpY)
                          << "# the CD question, cancelled: the menu stays\n"
                          << "navigate 335\n" << shot("cd.png") << "click-control 1853\n"
                          << "wait-screen 321\n" << shot("321.png")
                          << "key Escape\ntype hello\ndrag 10 300 20 310\nclock 1000000000\nlog walked\nquit\n";
    ASSERT_EQ(run("--script " + script.string(), display), 0) << log();
    EXPECT_NE(log().find("walked"), std::string::npos);
    // The chapter is installed on the disk (CD 99): its lesson finds its movies without asking for a CD.
    EXPECT_EQ(log().find("CD: the learner is asked for CD 99"), std::string::npos);

    std::map<std::string, ui::Bitmap> shots;
    for (const char* name :
         {"141.png", "102.png", "160.png", "317.png", "146.png", "160-lesson.png", "help.png", "cd.png", "321.png"}) {
        auto picture = ui::loadPng(dir_ / name);
        ASSERT_TRUE(picture) << name;
        EXPECT_EQ(picture->width(), 1024) << name;
        EXPECT_TRUE(isStrip(picture->at(4, 4))) << name;     // the title strip
        EXPECT_TRUE(isStrip(picture->at(700, 31))) << name;  // the global bar between its items and help
        // The sign-in screen's learners' list (white inside) at the screen's centre; the other
        // screens are screens of their own.
        const int cx = 512, cy = 42 + (picture->height() - 42) / 2;
        const std::string shotName = name;
        if (shotName == "141.png") {
            EXPECT_EQ(picture->at(cx - 150, cy + 60) & 0xFFFFFF, 0xFFFFFFu) << name;
        }
        shots.emplace(name, std::move(*picture));
    }
    // The lesson bar's menu item leads to the course menus: the settings gave the learner the
    // travel course, so its chapters, with the rule between their picture and their list.
    EXPECT_EQ(shots.at("321.png").at(520, 450) & 0xFFFFFF, 0u);
    // The locked bar draws its titles dimmed; the active one in white.
    EXPECT_EQ(countWhite(shots.at("141.png"), 2, 22, 473, 40), 0);
    EXPECT_GT(countWhite(shots.at("102.png"), 2, 22, 473, 40), 100);
    // The lesson bar shows on the lesson, the settings and the menu, not at home.
    for (const char* name : {"160.png", "317.png", "146.png", "160-lesson.png", "321.png"})
        EXPECT_TRUE(is(shots.at(name).at(700, 60), kLessonBar)) << name;
    EXPECT_FALSE(is(shots.at("102.png").at(700, 60), kLessonBar));
    // The section titles differ after the step; the back items name where the learner came from.
    EXPECT_GT(countNot(shots.at("317.png"), kLessonBar, 280, 55, 430, 90), 50);
    EXPECT_NE(shots.at("317.png").pixels(), shots.at("146.png").pixels());
    EXPECT_GT(countNot(shots.at("160-lesson.png"), kLessonBar, 890, 60, 1020, 85),
              countNot(shots.at("160.png"), kLessonBar, 890, 60, 1020, 85))
        << "\"Volver a la lección\" is longer than \"Volver al inicio\"";
    // The help window over the menu with its page; closed before the CD question.
    EXPECT_TRUE(is(shots.at("help.png").at(300, 196), kHelpCaption));
    EXPECT_TRUE(is(shots.at("help.png").at(500, 300), kHelpPage));
    EXPECT_FALSE(is(shots.at("321.png").at(500, 300), kHelpPage));
    // The CD question over the menu, gone after Cancel.
    EXPECT_TRUE(is(shots.at("cd.png").at(420, 350), kCDFace));
    // Its push buttons drawn whole show no key colour around their round corners.
    EXPECT_EQ(countNot(shots.at("cd.png"), 0xFFFF00FF, 0, 0, 1024, 768), 1024 * 768);
    EXPECT_FALSE(is(shots.at("321.png").at(420, 350), kCDFace));
}

INSTANTIATE_TEST_SUITE_P(Display, ProgramWalk, ::testing::ValuesIn(walkDisplays()),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "UnderXvfb" : "Headless"; });

TEST_F(ProgramStart, AFailedScriptCommandNamesItsLine) {
    setLibraryFolder(kCourse / "TRL");
    const fs::path script = dir_ / "bad.txt";
    std::ofstream(script) << "wait-screen 141 60\n\nwait-screen 999 0.2\nquit\n";
    EXPECT_EQ(run("--script " + script.string()), 4);
    EXPECT_NE(log().find("line 3: wait-screen: not met within its time"), std::string::npos) << log();

    std::ofstream(script) << "wait-screen 141\nclick 10\n";
    EXPECT_EQ(run("--script " + script.string()), 2);
    EXPECT_NE(log().find("line 2: click: wrong number of arguments"), std::string::npos) << log();
    std::ofstream(script) << "jump 3\n";
    EXPECT_EQ(run("--script " + script.string()), 2);
    EXPECT_NE(log().find("line 1: unknown command \"jump\""), std::string::npos) << log();
    EXPECT_EQ(run("--script " + (dir_ / "missing.txt").string()), 2);
    std::ofstream(script) << "wait-screen 141 60\nkey NoSuchKey\n";
    EXPECT_EQ(run("--script " + script.string()), 4);
    EXPECT_NE(log().find("line 2: key: unknown key"), std::string::npos) << log();

    // `speak` hands a wave file to the speech server's next listening; a file that is none fails.
    // A log line keeps 255 characters: however deep the files lie, the lines name them by their ends.
    for (const fs::path& folder : {dir_, dir_ / std::string(200, 'd')}) {
        fs::create_directories(folder);
        const fs::path wave = folder / "hello.wav", missing = folder / "missing.wav";
        const std::vector<std::uint8_t> samples(2000, 0);
        const auto bytes = platform::audio::makeWave({1, 11025, 16}, samples);
        std::ofstream(wave, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        std::ofstream(script) << "wait-screen 141 60\nspeak " << wave.string() << "\nspeak " << missing.string() << "\n";
        EXPECT_EQ(run("--script " + script.string()), 4);
        const std::string said = log();
        const std::size_t heard = said.find("speak: the speech server's next listening hears ");
        ASSERT_NE(heard, std::string::npos) << said;
        EXPECT_TRUE(said.substr(heard, said.find('\n', heard) - heard).ends_with("/hello.wav (0.09 s)")) << said;
        const std::size_t failed = said.find("line 3: speak: ");
        ASSERT_NE(failed, std::string::npos) << said;
        EXPECT_NE(said.find("/missing.wav: ", failed), std::string::npos) << said;
    }
}

namespace {


// A window manager on the private X server, for the moves and icons a borderless window asks of it.
class WindowManager {
public:
    WindowManager(const std::string& display, const fs::path& home) : display_(display), started_(home / "window manager started") {
        // Ready once it has finished starting: openbox runs its start-up command then. The name it
        // sets on the root window comes at the beginning of its start-up, before it answers a
        // window's request to be shown, and a window shown meanwhile may never be. On a loaded
        // machine the manager has been seen to give up on a display that had just come up: it is
        // started again, a few times; a minute in all bounds the wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int attempt = 0; attempt < 3 && !ready() && !running(); ++attempt) {
            start(home);
            while (!ready() && std::chrono::steady_clock::now() < deadline && running())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~WindowManager() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool ready() const { return fs::exists(started_); }

private:
    void start(const fs::path& home) {
        fs::remove(started_);
        const std::string env = "DISPLAY=" + display_, homeEnv = "HOME=" + home.string();
        const std::string whenStarted = "touch " + testsupport::shellQuote(started_.string());
        char* const argv[] = {const_cast<char*>("openbox"), const_cast<char*>("--sm-disable"), const_cast<char*>("--startup"),
                              const_cast<char*>(whenStarted.c_str()), nullptr};
        char* const envp[] = {const_cast<char*>(env.c_str()), const_cast<char*>(homeEnv.c_str()),
                              const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
        pid_ = fork();
        if (pid_ == 0) {
            execvpe("openbox", argv, envp);
            _exit(127);
        }
    }
    // False once the manager has exited (and is reaped).
    bool running() {
        if (pid_ <= 0) return false;
        if (waitpid(pid_, nullptr, WNOHANG) == 0) return true;
        pid_ = -1;
        return false;
    }

    std::string display_;
    fs::path started_;
    pid_t pid_ = -1;
};

} // namespace

// Real input under a window manager: xdotool clicks the sign-in screen's NEW_USER button and types the
// new learner's name, drags the title strip (the window manager moves the borderless window), and
// clicks the minimise button (the window goes to its icon); brought back, it shows the frame again.
TEST_F(ProgramStart, AWalkThroughRealInputUnderADisplay) {
    for (const char* program : {"Xvfb", "xdotool", "xprop", "openbox"})
        if (!testsupport::haveProgram(program)) GTEST_SKIP() << "no " << program;
    testsupport::Xvfb xvfb("1280x1024x24");
    ASSERT_TRUE(xvfb.ready());
    fs::create_directories(dir_ / "home");
    WindowManager manager(xvfb.display(), dir_ / "home");
    ASSERT_TRUE(manager.ready());
    setLibraryFolder(kCourse / "TRL");
    const fs::path script = dir_ / "real.txt";
    std::ofstream(script) << "wait-screen 141 120\nlog walk-ready\nwait-log List rect is\nlog typing-ready\n"
                          << "wait-screen 102 120\nlog home-reached\nwait-log is back from its icon 120\nshot "
                          << (dir_ / "real.png").string() << "\nquit\n";
    const std::string cmd = command("--script " + script.string(), xvfb.programEnvironment(), kCourse);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // A sanitizer build on a loaded machine starts slowly: wait generously for the program.
    auto waitForLog = [&](const std::string& text) {
        for (int i = 0; i < 6000 && log().find(text) == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return log().find(text) != std::string::npos;
    };
    const std::string display = "DISPLAY=" + xvfb.display() + " ";
    EXPECT_TRUE(waitForLog("walk-ready")) << log();
    const std::string window = testsupport::outputOf(display + "xdotool search --name Parlavo | head -1");
    ASSERT_FALSE(window.empty());
    // The window is the 1024 x 768 screen the frame fills, without a frame of the window manager's.
    const std::string geometry = display + "xdotool getwindowgeometry --shell " + window;
    const std::string before = testsupport::outputOf(geometry);
    EXPECT_NE(before.find("WIDTH=1024\nHEIGHT=768"), std::string::npos) << before;
    EXPECT_EQ(testsupport::run(display + "xdotool mousemove --window " + window + " " + std::to_string(kSignInButtonX) + " " +
                                   std::to_string(kSignInButtonY) + " click 1",
                               true),
              0);
    EXPECT_TRUE(waitForLog("typing-ready")) << log();
    EXPECT_EQ(testsupport::run(display + "sh -c 'xdotool type Ana && xdotool key Return'", true), 0);
    ASSERT_TRUE(waitForLog("home-reached")) << log();

    // A drag on the strip, away from the title and the caption buttons.
    EXPECT_EQ(testsupport::run(display + "xdotool mousemove --window " + window +
                                   " 200 8 sleep 0.3 mousedown 1 sleep 0.3 mousemove_relative 40 30 sleep 0.3 "
                                   "mousemove_relative 40 30 sleep 0.3 mouseup 1 sleep 0.3",
                               true),
              0);
    const std::string after = testsupport::outputOf(geometry);
    auto coordinate = [](const std::string& shell, const char* name) {
        const std::size_t at = shell.find(std::string(name) + "=");
        return at == std::string::npos ? -1 : std::atoi(shell.c_str() + at + std::strlen(name) + 1);
    };
    EXPECT_EQ(coordinate(after, "X") - coordinate(before, "X"), 80) << before << "\n" << after;
    EXPECT_EQ(coordinate(after, "Y") - coordinate(before, "Y"), 60) << before << "\n" << after;

    // The minimise button, left of the close button at the strip's right end.
    EXPECT_EQ(testsupport::run(display + "xdotool mousemove --window " + window + " 998 10 click 1", true), 0);
    std::string state;
    for (int i = 0; i < 250 && state.find("Iconic") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        state = testsupport::outputOf(display + "xprop -id " + window + " WM_STATE");
    }
    EXPECT_NE(state.find("Iconic"), std::string::npos) << state;
    EXPECT_EQ(testsupport::run(display + "xdotool windowactivate " + window, true), 0);

    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 6000 && ended == 0; ++i) {
        ended = waitpid(pid, &status, WNOHANG);
        if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (ended == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the walk did not end\n" << log();
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log();
    const auto shot = ui::loadPng(dir_ / "real.png");
    ASSERT_TRUE(shot);
    EXPECT_TRUE(isStrip(shot->at(4, 4)));
    // Shown again: the home screen's frame, not an empty screen.
    EXPECT_TRUE(isStrip(shot->at(700, 31)));
}
