// How-do-you-say answered by typing in the program on the sample course, as a learner writes English:
// every item of chapter 01 (on the 1024 x 768 screen) and of chapter 02 (on the 640 x 480 one), reached
// by the travel course's chapter list and the lesson bar, typed with its capital, commas and end mark
// as the course writes it ("Where is the taxi?", "The key, please."), two of chapter 02's with a blank
// after the end mark or a doubled one between words; each is judged right and the run ends. Checked
// by the log and by the pixels of the shots.
#include "tests/app/ProgramRun.h"

#include <fstream>
#include <string>
#include <vector>

using namespace apptest;

namespace typed_answers_walk {

constexpr int kHdsBegin = 21401, kHdsNext = 21260, kHdsTyping = 21015;
constexpr ui::Pixel kTickGreen = 0xFF009900; // the feedback's tick

struct Chapter {
    const char* id;
    const char* title;              // in the travel course's chapter list
    const char* size;               // the screen
    std::vector<std::string> typed; // each item's English, as the chapter's list writes it (its words)
};

class TypedAnswersWalk : public ProgramRun, public ::testing::WithParamInterface<bool> {
protected:
    std::string Shot(const std::string& name) const { return "shot " + (dir_ / name).string() + "\n"; }
    static std::string Control(int id) { return "click-control " + std::to_string(id) + "\n"; }
    // From the start to the chapter's practice screen (313), as a learner goes: the course menu, the
    // travel course, the chapter, then the lesson bar's list of sections.
    static std::string ReachPractice(const Chapter& c) {
        return reachHome() + "navigate 321\nwait-screen 321 30\nclick-control Viajes\nclick-control Continuar\n"
               "wait-log ILB: adding a list item\nclick-control " + c.title + "\nwait-screen 317 30\n"
               "click-control Introducción\nclick-control Ejercicios\nwait-screen 313 30\n";
    }
    // Every item typed as written, each answer's result waited for, NEXT between them.
    std::string Script(const Chapter& c) const {
        std::string s = ReachPractice(c) + "click-control 1\n" + Control(kHdsBegin) + Control(kHdsTyping);
        for (std::size_t i = 0; i < c.typed.size(); ++i) {
            if (i > 0) s += Control(kHdsNext);
            s += "type " + c.typed[i] + "\n" + Shot("typed" + std::to_string(i) + ".png") + "key Return\n" +
                 "wait-log CExHowDoYouSay: item " + std::to_string(i) + " typed 20\n" + Shot("judged" + std::to_string(i) + ".png");
        }
        return s + "log walked\nquit\n";
    }
};

TEST_P(TypedAnswersWalk, EveryItemTypedAsTheEnglishIsWrittenIsRight) {
    const Chapter chapters[] = {
        {"01", "En el aeropuerto", "1024x768",
         {"Where is the taxi?", "How much is it?", "Here is my passport.", "Thank you very much.", "Where is my suitcase?"}},
        // Two of them with the blanks a keyboard leaves: one after the end mark, two between words.
        {"02", "En el hotel", "640x480",
         {"Where is the elevator?", "I have a reservation.", "What time is breakfast?", "How much is the room? ",
          "The  key, please."}},
    };
    for (const Chapter& c : chapters) {
        SCOPED_TRACE(c.title);
        const std::string display = displayAt(c.size, GetParam());
        ASSERT_FALSE(display.empty());
        fs::remove_all(dir_ / "data");
        const fs::path script = dir_ / "walk.txt";
        std::ofstream(script) << Script(c);
        ASSERT_EQ(run("--script " + script.string(), display), 0) << log();
        const std::string text = log();
        EXPECT_NE(text.find("walked"), std::string::npos);
        for (std::size_t i = 0; i < c.typed.size(); ++i)
            EXPECT_NE(text.find("CExHowDoYouSay: item " + std::to_string(i) + " typed right"), std::string::npos)
                << c.typed[i] << "\n" << text;
        // The last answer ends the run: its result is in the learner's progress.
        int recorded = 0;
        forEachProgress("Ana", [&](const CDATAUsrProgress& r) {
            recorded += r.m_strLesson == c.id && r.m_nSection == 8 && r.m_nActivity == 12 && r.m_nScore == 100;
        });
        EXPECT_EQ(recorded, 1);
        // The tick of a right answer shows beside the typed text, which the screen still shows.
        for (std::size_t i = 0; i < c.typed.size(); ++i) {
            const ui::Bitmap typed = loadShot("typed" + std::to_string(i) + ".png");
            const ui::Bitmap judged = loadShot("judged" + std::to_string(i) + ".png");
            const ui::Rect whole{0, 0, judged.width(), judged.height()};
            EXPECT_GT(countColour(judged, kTickGreen, whole), countColour(typed, kTickGreen, whole) + 30) << c.typed[i];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Displays, TypedAnswersWalk, ::testing::ValuesIn(walkDisplays()),
                         [](const auto& info) { return info.param ? std::string("Xvfb") : std::string("Headless"); });

} // namespace typed_answers_walk
