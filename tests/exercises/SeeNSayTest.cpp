// The see-and-say drill: what is expected of a word, series and their rotation, spoken and typed
// answers, reviews and their scores, the shown answer in typing mode, and chapters without a drill.
#include <gtest/gtest.h>

#include <set>

#include "VocabularyFixture.h"
#include "exercises/activities/ExSeeNSay.h"
#include "framework/EditBox.h"
#include "speech/SpeechRec.h"

namespace {

using namespace exercise_test;

constexpr const char* kSeeNSayVariables = R"(START_NEW = "Start new"
TYPE_EX = "Type"
SHOW_ANSWER = "Show answer"
HIDE_ANS_SEENSAY = "Hide answer"
WHITE_BACKGROUND = RGB(255, 255, 255)
)";

class SeeNSayTest : public VocabularyTest {
protected:
    SeeNSayTest() : VocabularyTest(kSeeNSayVariables) {}
    // `n` pictured words marked for the drill, keys 1 to n, among six pictured words at least.
    void DrillWords(int n) {
        std::vector<exercise_test::Word> words;
        for (int k = 1; k <= std::max(n, 6); ++k)
            words.push_back({k, "PIC_A", k <= n ? 2u : 0u, "el", k == 1 ? "perro, -s" : "gato"});
        Words(words);
    }
    CExSeeNSay& Make() { return OpenActivity(dialog, 5, 2, kIdVocabularyDrill); }
    void Say(int percent) { SendScore(*dialog, percent); }
    void Type(const std::string& text) { TypeAnswer(*dialog, text); }
    // The drill words of the series, by key, as their sounds name them.
    std::multiset<int> SeriesKeys() const {
        std::multiset<int> out;
        for (const auto& item : dialog->GetSeries()) out.insert(std::stoi(item->m_strSound.substr(5)));
        return out;
    }

    MakerGuard maker{5, [](const ActivityRequest& r) { return std::make_unique<CExSeeNSay>(r.screen); }};
    CExSeeNSay* dialog = nullptr; // the screen's
};

TEST(SeeNSayPhrases, SpokenAndTypedExpectations) {
    const struct {
        const char* answer;
        const char* spoken;
        const char* typed;
    } cases[] = {
        {"el perro, -s", "el perro", "el perro"},
        {"el perro,-s", "el perro", "el perro"},
        {"rojo, roja", "rojo, roja", "rojo"},
        {", -s", ", -s", ", -s"}, // a mark at the start cuts nothing
        {"casa", "casa", "casa"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CExSeeNSay::SpokenPhrase(c.answer), c.spoken) << c.answer;
        EXPECT_EQ(CExSeeNSay::TypedPhrase(c.answer), c.typed) << c.answer;
    }
}

// The controls follow the dialog over its reference area in every layout: the picture a square half
// the area high, the typing box in proportion beside it down to the picture's bottom, the record
// control in its own size at its place beside it. A paint of the dialog has the picture drawn again.
TEST_F(SeeNSayTest, TheControlsFollowTheDialogOnTheReferenceArea) {
    DrillWords(5);
    auto& d = Make();
    CheckSpeakingLayout(d, d.GetPicture(), [&](const Rect& picture) {
        const Rect expected = OnReference(d, 132, 127, 388, 194);
        const Rect typing = InDialog(d, *d.GetTypingBox());
        EXPECT_TRUE(Near(typing, {picture.right + 10, expected.top, expected.right, picture.bottom})) << Show(typing);
    });
    const ui::HWND picture = d.GetPicture()->GetSafeHwnd();
    ui::updateWindow(picture);
    ASSERT_FALSE(desk.getUpdateRect(picture, nullptr));
    ui::sendMessage(d.GetSafeHwnd(), ui::WM_PAINT, 0, 0);
    EXPECT_TRUE(desk.getUpdateRect(picture, nullptr));
}

TEST_F(SeeNSayTest, SeriesRotateThroughTheDrillWords) {
    const struct {
        int drill;
        std::vector<int> rotations; // after the first series and each START_NEW
    } cases[] = {
        {7, {5, 3, 1}}, {5, {0, 0}}, {4, {1, 2, 3, 0}}, {3, {2, 1, 0}}, {2, {1, 0}}, {1, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drill);
        screen.reset();
        DrillWords(c.drill);
        CExSeeNSay& d = Make();
        for (std::size_t i = 0; i < c.rotations.size(); ++i) {
            if (i > 0) d.OnExerciseCommand(CExSeeNSay::kCommandStartNew, 0);
            ASSERT_EQ(d.GetSeries().size(), 5u);
            EXPECT_EQ(d.GetRotation(), c.rotations[i]);
            for (int key : SeriesKeys()) EXPECT_LE(key, c.drill);
        }
    }
    // With seven: 0-4, then 5, 6, 0, 1, 2.
    screen.reset();
    DrillWords(7);
    CExSeeNSay& d = Make();
    EXPECT_EQ(SeriesKeys(), (std::multiset<int>{1, 2, 3, 4, 5}));
    d.StartNew();
    EXPECT_EQ(SeriesKeys(), (std::multiset<int>{6, 7, 1, 2, 3}));
}

TEST_F(SeeNSayTest, SpokenPassesAndReviewsRecordTheirScores) {
    DrillWords(6);
    CExSeeNSay& d = Make();
    ASSERT_NE(d.GetCurrent(), nullptr);
    // 40 is right, 39 wrong; three wrong in the first pass record 40.
    std::vector<unsigned> recorded;
    for (int percent : {40, 39, 100, 0, 20})
        for (unsigned s : ScoresOf(2, 5, [&] { Say(percent); })) recorded.push_back(s);
    EXPECT_EQ(recorded, std::vector<unsigned>{40});
    EXPECT_TRUE(d.IsReview());
    EXPECT_EQ(d.GetMissed().size(), 3u);
    // A wrong answer plays the word after the wrong sound.
    const auto sounds = Sounds();
    const auto wrong = std::find(sounds.begin(), sounds.end(), "SND_EX_WRONG");
    ASSERT_NE(wrong, sounds.end());
    EXPECT_EQ(wrong[1].rfind("SND_W", 0), 0u);
    // One right, two wrong: 60; then both right: 100, and answers are no longer taken.
    recorded.clear();
    for (int percent : {90, 10, 10, 90, 90})
        for (unsigned s : ScoresOf(2, 5, [&] { Say(percent); })) recorded.push_back(s);
    EXPECT_EQ(recorded, (std::vector<unsigned>{60, 100}));
    EXPECT_FALSE(d.IsActive());
    EXPECT_FALSE(d.IsReview());
    EXPECT_TRUE(ScoresOf(2, 5, [&] { Say(100); }).empty());
}

TEST_F(SeeNSayTest, TypedAnswersHoldTheWordWithItsCapitals) {
    DrillWords(1); // every word of every series is "el perro, -s"
    CExSeeNSay& d = Make();
    d.OnExerciseCommand(CExSeeNSay::kCommandTyping, 0);
    EXPECT_FALSE(d.IsSpeaking());
    EXPECT_TRUE(d.IsCharBarShown());
    const struct {
        const char* typed;
        bool right;
    } cases[] = {{"  el perro  ", true}, {"es el perro, si", true}, {"El perro", false}, {"", false}, {"perro", false},
                 // A run of blanks between words is one blank; a missing blank is still missing.
                 {"el  perro", true}, {"\tes  el \t perro ", true}, {"elperro", false}, {"   ", false}};
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        const auto& c = cases[n];
        SCOPED_TRACE(c.typed);
        if (n > 0 && n % 5 == 0) {
            // A series holds five words: the next one, typed again.
            d.OnExerciseCommand(CExSeeNSay::kCommandStartNew, 0);
            d.OnExerciseCommand(CExSeeNSay::kCommandTyping, 0);
            ASSERT_FALSE(d.IsSpeaking());
            ASSERT_FALSE(d.IsReview());
        }
        const std::size_t missed = d.GetMissed().size();
        Type(c.typed);
        EXPECT_EQ(d.GetMissed().size(), missed + (c.right ? 0 : 1));
        EXPECT_EQ(ui::getWindowText(d.GetTypingBox()->GetSafeHwnd()), "");
    }
}

TEST_F(SeeNSayTest, ShowAnswerInTypingModeKeepsWhatWasTyped) {
    DrillWords(6);
    CExSeeNSay& d = Make();
    d.OnExerciseCommand(CExSeeNSay::kCommandTyping, 0);
    TButtonFlex& answer = *screen->GetButton(1);
    EXPECT_EQ(answer.GetText(), "Show answer");
    EXPECT_TRUE(answer.IsEnabled());
    const ui::HWND box = d.GetTypingBox()->GetSafeHwnd();
    EXPECT_TRUE(ui::isWindowVisible(box));
    d.GetTypingBox()->SetText("el g");
    d.OnExerciseCommand(CExSeeNSay::kCommandAnswer, 0);
    EXPECT_EQ(ui::getWindowText(box), d.GetCurrent()->m_strAnswer);
    EXPECT_FALSE(ui::isWindowEnabled(box));
    // Closed, the answer still reads.
    const auto [shown, own] = ShownAndOwnInk(*d.GetTypingBox());
    EXPECT_EQ(shown, own);
    EXPECT_EQ(answer.GetText(), "Hide answer");
    d.OnExerciseCommand(CExSeeNSay::kCommandAnswer, 0);
    EXPECT_EQ(ui::getWindowText(box), "el g");
    EXPECT_TRUE(ui::isWindowEnabled(box));
    EXPECT_EQ(answer.GetText(), "Show answer");
    // Hiding the dialog in typing mode hides the character bar.
    ui::showWindow(d.GetSafeHwnd(), ui::SW_HIDE);
    EXPECT_FALSE(d.IsCharBarShown());
    // Back to speaking: the box hides, the answer button empties.
    ui::showWindow(d.GetSafeHwnd(), ui::SW_SHOW);
    d.OnExerciseCommand(CExSeeNSay::kCommandTyping, 0);
    EXPECT_TRUE(d.IsSpeaking());
    EXPECT_FALSE(ui::isWindowVisible(box));
    EXPECT_EQ(answer.GetText(), "");
    EXPECT_FALSE(answer.IsEnabled());
}

TEST_F(SeeNSayTest, ChaptersWithoutADrillShowNothing) {
    const struct {
        const char* name;
        std::vector<exercise_test::Word> words;
    } cases[] = {
        {"three pictured", {{1, "PIC_A", 2}, {2, "PIC_B", 2}, {3, "PIC_C", 2}, {4, "", 2}}},
        {"none marked", {{1, "PIC_A", 1}, {2, "PIC_B", 1}, {3, "PIC_C", 0}, {4, "PIC_D", 0}}},
        {"no words", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        screen.reset();
        Words(c.words);
        CExSeeNSay& d = Make();
        EXPECT_TRUE(d.GetSeries().empty());
        EXPECT_EQ(d.GetCurrent(), nullptr);
        EXPECT_TRUE(ScoresOf(2, 5, [&] { Say(100); }).empty());
        d.StartNew();
        EXPECT_TRUE(d.GetSeries().empty());
    }
}

} // namespace
