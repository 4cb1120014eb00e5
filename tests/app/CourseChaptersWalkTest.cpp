// The whole sample course as a learner opens it, in one run of the program: both chapters of the
// travel course from its menu, each stepped through every section of its lesson bar by the bar's
// arrow, every row of its exercise lists chosen, its games and its conversation begun; then the
// downloadable lessons A1 and B1 fetched from a local lesson server on 127.0.0.1, opened from the
// downloaded lessons' menu and stepped through their lesson bar and drill. No message box may open,
// no line of the log may tell of a course file the program did not find, and every section's shot
// shows its content where the screen puts it.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/Bitmap.h"
#include "tests/app/ProgramRun.h"
#include "tests/app/LessonServer.h"
#include "tests/support/WalkPixels.h"
#include "tests/support/Xvfb.h"

using namespace apptest;

namespace course_chapters_walk {

// The 1024 layout: the course menu's travel radio and Continue, its chapter rows; the home screen's
// downloaded-lessons entry; the catalog's two download links (a
// page of two blocks) and the download dialog's Close button; the downloaded lessons' menu rows.
constexpr int kTravelRadioX = 157, kRadioY = 196, kContinueX = 908, kContinueY = 673;
constexpr int kChapterX = 600, kFirstChapterY = 310, kChapterRowHeight = 27;
constexpr int kHomeEntryX = 160, kDownloadsY = 528;
constexpr int kLinkX = 300, kFirstLinkY = 190, kSecondLinkY = 340;
constexpr int kDialogCloseX = 562, kDialogCloseY = 543;
constexpr int kMenuX = 700, kMenuFirstRowY = 239, kMenuRowHeight = 23;
// The exercise screens' rows, 38 pixels high from y 130, their radios at x 29.
constexpr int kRowX = 29, kFirstRowY = 130, kRowHeight = 38;
// Ids of the screens' own buttons: the games and the conversation's BEGIN.
constexpr int kCrosswordButton = 1436, kCardGameButton = 1433, kBegin = 1201;

// The log lines by which the program tells of a course file it looked for and did not find, and of
// a message box put before the learner.
const char* const kMissing[] = {"No such file", "Could not get sound resource", "No Animation Resource", "Could not Load Frames",
                                "No Resource Data", "Not Found", "not found", "is missing", "has no page", "has no movie",
                                "Cannot find", "names no word", "the message box"};

// Where each section shows what it reads, and so where its shot must not be one plain colour.
const std::map<int, ui::Rect> kContent = {
    {317, {300, 150, 1000, 500}}, // the goals
    {146, {20, 190, 370, 430}},   // the word list
    {164, {222, 142, 1012, 716}}, // the activity area of the exercise screens
    {313, {222, 142, 1012, 716}}, {168, {222, 142, 1012, 716}}, {336, {222, 142, 1012, 716}},
    {333, {222, 142, 1012, 716}},
    {135, {20, 110, 1010, 700}}, {166, {20, 110, 1010, 700}}, // the movie and the sentences
    {337, {200, 200, 820, 560}},                              // the conversation's picture
    {170, {200, 200, 820, 560}},                              // the conversation's stage
    {137, {140, 150, 840, 550}},                              // the games' cards
    {319, {20, 110, 1010, 700}}, {177, {20, 110, 1010, 700}},
    {339, {522, 229, 838, 320}}, // the downloaded lessons' list
    {330, {30, 110, 1000, 500}}, // the movie and the points
    {226, {40, 130, 420, 420}},  // the words of the first page
    {332, {40, 110, 1000, 700}}, // the group's picture and phrases
    {334, {20, 130, 1000, 600}}, // the grammar point's page
};

// Whether more than a thousand pixels of the rectangle differ from its most frequent colour (a line
// or two of text, a picture).
bool ShowsSomething(const ui::Bitmap& shot, const ui::Rect& r) {
    std::map<ui::Pixel, int> counts;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) ++counts[shot.at(x, y)];
    int most = 0;
    for (const auto& [pixel, n] : counts) most = std::max(most, n);
    return r.width() * r.height() - most > 1000;
}

class CourseChaptersWalk : public ProgramRun, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ProgramRun::SetUp();
        std::ofstream(dir_ / "leaks.supp", std::ios::app) << "leak:libsphinxbase\nleak:libpocketsphinx\n";
    }
    // A shot of the screen on show, to be checked after the run.
    std::string Shot(int screen, const std::string& what) {
        const std::string name = std::to_string(shots_.size()) + "-" + std::to_string(screen) + ".png";
        shots_.push_back({name, screen, what});
        return "shot " + (dir_ / name).string() + "\n";
    }
    // The lesson bar's right arrow to the next section, and its shot.
    std::string Step(int screen, const std::string& chapter) {
        std::string out = click(kRightArrowX, kLessonBarY) + "wait-screen " + std::to_string(screen) + " 30\n";
        return out + Shot(screen, chapter);
    }
    // The rows of an exercise list after the first (shown at once), each chosen by its caption; a
    // number stands for the row of that index (a row named as its header).
    std::string Rows(int screen, const std::string& chapter, const std::vector<std::string>& captions) {
        std::string out;
        for (const std::string& caption : captions) {
            const bool index = std::isdigit(static_cast<unsigned char>(caption[0])) != 0;
            out += index ? click(kRowX, kFirstRowY + std::stoi(caption) * kRowHeight + kRowHeight / 2)
                         : "click-control " + caption + "\n";
            out += Shot(screen, chapter + " \"" + caption + "\"");
        }
        return out;
    }
    // A chapter of the travel course, the n-th of its menu, through its whole lesson bar: the goals,
    // the vocabulary and its drill, the story and the action, the practice, the grammar and its
    // drill, the conversation's introduction and the games (each game opened, the card game past its
    // opening); then back to the conversation, begun.
    std::string ExtendedChapter(bool chooseCourse, int n, const std::string& id, const std::vector<std::string>& drill,
                                const std::vector<std::string>& practice, const std::vector<std::string>& grammar,
                                const std::vector<std::string>& grammarDrill) {
        std::string out = "# the travel course's chapter " + id + "\nnavigate 321\nwait-screen 321 30\n";
        // The course is chosen once; from then on the menu lists the learner's course at once.
        if (chooseCourse) out += click(kTravelRadioX, kRadioY) + click(kContinueX, kContinueY) + "wait-log ILB: adding a list item\n";
        out += click(kChapterX, kFirstChapterY + n * kChapterRowHeight) + "wait-screen 317 30\n";
        out += Shot(317, id);
        out += Step(146, id);
        out += Step(164, id);
        out += Rows(164, id, drill);
        out += Step(135, id);
        out += Step(166, id);
        out += Step(313, id);
        out += Rows(313, id, practice);
        out += Step(168, id);
        out += Rows(168, id, grammar);
        out += Step(336, id);
        out += Rows(336, id, grammarDrill);
        out += Step(337, id);
        out += Step(137, id);
        out += "click-control " + std::to_string(kCrosswordButton) + "\nwait-screen 319 30\n";
        out += Shot(319, id);
        out += clickGlobal(kBack) + "wait-screen 137 30\nclick-control " + std::to_string(kCardGameButton) +
               "\nwait-screen 177 30\nkey Space\nwait-log GoFish ==> Learner's move 1: 60\n";
        out += Shot(177, id);
        out += clickGlobal(kBack) + "wait-screen 137 30\n" + click(kLeftArrowX, kLessonBarY) + "wait-screen 337 30\nclick-control " +
               std::to_string(kBegin) + "\nwait-screen 170 30\nwait-log CONV: OnStartMovie 30\n";
        out += Shot(170, id);
        return out + clickGlobal(kHome) + "wait-screen 102 30\n";
    }
    // A downloaded lesson, the n-th line of the downloaded lessons' menu, through its lesson bar.
    std::string DownloadedLesson(int row, const std::string& id, const std::vector<std::string>& drill) {
        std::string out = "# the downloaded lesson " + id + "\n" + press(kHomeEntryX, kDownloadsY) + "wait-screen 339 30\n";
        out += Shot(339, id);
        out += click(kMenuX, kMenuFirstRowY + row * kMenuRowHeight) + "wait-screen 330 30\n";
        out += Shot(330, id);
        out += Step(226, id);
        out += Step(332, id);
        out += Step(334, id);
        out += Step(333, id);
        out += Rows(333, id, drill);
        return out + clickGlobal(kHome) + "wait-screen 102 30\n";
    }

    struct ShotTaken {
        std::string file;
        int screen;
        std::string what;
    };
    std::vector<ShotTaken> shots_;
};

TEST_P(CourseChaptersWalk, EverySectionOfEveryChapterShowsItsContent) {
    const bool underX = GetParam();
    if (underX && !testsupport::haveProgram("Xvfb")) GTEST_SKIP() << "no Xvfb";
    const std::string display = displayFor(underX);
    ASSERT_FALSE(display.empty());

    // The lesson server: the course's packages of A1 and B1, signed; a catalog page of two download
    // links.
    LessonServer server(dir_, {"A1", "B1"}, 150, "");
    ASSERT_TRUE(server.ready());
    pointAtLessonServers(server.httpPort(), server.ftpPort(), server.certificate(), LessonServer::publisherName());

    // One run for each chapter of the travel course and for each downloadable lesson, each run
    // checked for message boxes and missing files in its log.
    const auto walk = [&](const std::string& name, const std::string& script) {
        const fs::path file = dir_ / (name + ".txt");
        std::ofstream(file) << script << "log walked\nquit\n";
        const int status = run("--script " + file.string(), display);
        const std::string text = log();
        std::ofstream(dir_ / (name + ".log")) << text;
        ASSERT_EQ(status, 0) << text;
        EXPECT_NE(text.find("walked"), std::string::npos) << name;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("ALSA lib", 0) == 0) continue; // the sound system's own start-up
            for (const char* marker : kMissing) EXPECT_EQ(line.find(marker), std::string::npos) << name << ": " << line;
        }
    };
    walk("01", reachHome() + ExtendedChapter(true, 0, "01",
                                             {"Ver y decir", "Arrastrar y unir", "Junto a la imagen",
                                              "Escuchar y arrastrar", "Arrastrar y escuchar", "Imágenes y números",
                                              "Completar", "Escuchar y completar", "Escribir la palabra", "Escuchar y escribir"},
                                             {"¿Cómo se dice?", "Opción múltiple", "Arrastrar y unir", "Imágenes y números",
                                              "Completar", "Escuchar y completar", "Escribir la palabra", "Escuchar y escribir",
                                              "11"},
                                             {"Cómo estudiar gramática", "El presente simple"},
                                             {"Ver y decir", "Escribir la palabra", "Imágenes y números"}));
    walk("02", signInAgain() + ExtendedChapter(false, 1, "02", {"Ver y decir", "Arrastrar y unir", "Completar"},
                                               {"Opción múltiple", "Junto a la imagen", "Escuchar y completar", "6"},
                                               {"El pasado de to be"}, {"Escribir la palabra"}));
    // The downloads, then each lesson in a run of its own: a screen kept from one downloaded lesson
    // takes its palette from the picture it showed last before it fills itself from the next
    // lesson, which that lesson's library does not hold.
    std::string lessons = signInAgain() + "# both downloadable lessons fetched from the catalog\n" +
                          press(kHomeEntryX, kDownloadsY) + "wait-screen 326 30\nwait-log arrived 30\n";
    lessons += click(kLinkX, kFirstLinkY) + "wait-log Download: A1/ChapterA1.zip is done 60\n" +
               click(kDialogCloseX, kDialogCloseY) + click(kLinkX, kSecondLinkY) +
               "wait-log Download: B1/ChapterB1.zip is done 60\n" + click(kDialogCloseX, kDialogCloseY) +
               clickGlobal(kHome) + "wait-screen 102 30\n";
    walk("A1", lessons + DownloadedLesson(1, "A1", {"Véalo y dígalo", "Opción múltiple"}));
    walk("B1", signInAgain() + DownloadedLesson(3, "B1", {"Véalo y dígalo", "Opción múltiple"}));

    for (const ShotTaken& shot : shots_) {
        const auto at = kContent.find(shot.screen);
        ASSERT_NE(at, kContent.end()) << shot.screen;
        EXPECT_TRUE(ShowsSomething(loadShot(shot.file), at->second)) << shot.screen << " of " << shot.what << " (" << shot.file << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Display, CourseChaptersWalk, ::testing::ValuesIn(walkDisplays()),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "UnderXvfb" : "Headless"; });

} // namespace course_chapters_walk
