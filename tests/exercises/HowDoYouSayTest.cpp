// The how-do-you-say activity: spoken and typed answers, the answers listed and the model played,
// the run through the items and its end, and chapters without items.
#include <gtest/gtest.h>

#include "VocabularyFixture.h"
#include "data/StoryRecords.h"
#include "exercises/activities/ExHowDoYouSay.h"
#include "framework/EditBox.h"
#include "speech/SpeechRec.h"

namespace {

using namespace exercise_test;

constexpr const char* kHowVariables = R"(BEGIN = "Begin"
NEXT = "Next"
START_NEW = "Start new"
HEAR_AGAIN = "Hear again"
TYPE_EX = "Type"
[ = "Answers:"
)";

struct Item {
    const char* prompt;
    const char* answers;
};

class HowDoYouSayTest : public VocabularyTest {
protected:
    HowDoYouSayTest() : VocabularyTest(kHowVariables) {}
    // Items i = 1.. with prompt sound "SND_P<i>" and model "SND_M<i>".
    void Items(const std::vector<Item>& items) {
        DataList& list = frame.info.m_ChapterDataManager.m_dlHowDoYouSay;
        list.RemoveAll();
        int i = 0;
        for (const Item& it : items) {
            ++i;
            auto record = std::make_unique<CDATACHowDoYouSay>();
            record->m_nID = static_cast<std::uint32_t>(i);
            record->m_strPhrase1 = it.prompt;
            record->m_strPicture = "PIC_A";
            record->m_strSound = "SND_P" + std::to_string(i);
            record->m_strAnswer = it.answers;
            record->m_strSound2 = "SND_M" + std::to_string(i);
            list.Add(std::move(record));
        }
    }
    CExHowDoYouSay& Make() { return OpenActivity(dialog, 12, 8, kIdPractice); }
    void Say(int percent) { SendScore(*dialog, percent); }
    void Type(const std::string& text) { TypeAnswer(*dialog, text); }
    std::string Text(const TEditBox* box) const { return ui::getWindowText(box->GetSafeHwnd()); }
    TButtonFlex& Next() const { return *screen->GetButton(3); }

    MakerGuard maker{12, [](const ActivityRequest& r) { return std::make_unique<CExHowDoYouSay>(r.screen); }};
    CExHowDoYouSay* dialog = nullptr; // the screen's
};

// The controls follow the dialog over its reference area in every layout: the picture a square half
// the area high, the prompt, typing and answers boxes in proportion beside it, the record control in
// its own size at its place beside it.
TEST_F(HowDoYouSayTest, TheControlsFollowTheDialogOnTheReferenceArea) {
    Items({{"How do you say hello?", "hello"}});
    auto& d = Make();
    CheckSpeakingLayout(d, d.GetPicture(), [&](const Rect& picture) {
        const int left = picture.right + 10;
        const Rect prompt = InDialog(d, *d.GetPromptBox()), typing = InDialog(d, *d.GetTypingBox());
        Rect expected = OnReference(d, 132, 54, 388, 123);
        EXPECT_TRUE(Near(prompt, {left, expected.top, expected.right, expected.bottom})) << Show(prompt);
        expected = OnReference(d, 132, 127, 388, 194);
        EXPECT_TRUE(Near(typing, {left, expected.top, expected.right, expected.bottom})) << Show(typing);
        EXPECT_EQ(InDialog(d, *d.GetAnswersBox()),
                  Rect::fromSize(left, typing.top + typing.bottom - prompt.bottom, typing.width(), typing.height()));
    });
}

TEST_F(HowDoYouSayTest, AnswersAreJudgedListedAndModelled) {
    const struct {
        const char* name;
        int percent;           // -1: typed
        const char* typed;
        bool right;
    } cases[] = {
        {"spoken 35", 35, "", true},
        {"spoken 34", 34, "", false},
        {"typed in other capitals", -1, "I AM fine", true},
        {"the second answer", -1, "fine", true},
        // Written as a sentence: the end mark and commas do not count, every word does.
        {"typed with its full stop", -1, "I am fine.", true},
        {"typed as a question with a comma", -1, "Fine, I am fine?", false},
        {"typed with an exclamation and a comma", -1, "I am, fine!", true},
        {"typed with marks of its own", -1, "fine?!", true},
        {"a full stop inside", -1, "I am. fine", false},
        {"a wrong word with its full stop", -1, "I am good.", false},
        // Blanks at the ends and how many stand between two words do not count; a missing one does.
        {"typed with a trailing blank", -1, "I am fine ", true},
        {"typed with a leading blank and a tab", -1, " \tI am fine", true},
        {"two blanks between words", -1, "I  am   fine", true},
        {"a blank after the full stop", -1, "I am fine. ", true},
        {"a blank before the question mark", -1, "I am fine ?", true},
        {"blanks before and after the end marks", -1, "I am fine ! ? ", true},
        {"a comma with blanks round it", -1, "I am , fine", true},
        {"a missing blank", -1, "I amfine", false},
        {"a blank inside a word", -1, "I am fi ne", false},
        {"nothing but blanks", -1, "   ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        screen.reset();
        boxes.clear();
        Items({{"Estoy bien", "I am fine\n\nfine\n"}, {"Hola", "Hello"}});
        CExHowDoYouSay& d = Make();
        EXPECT_EQ(Next().GetText(), "Begin");
        d.OnExerciseCommand(CExHowDoYouSay::kCommandBegin, 0);
        EXPECT_EQ(Text(d.GetPromptBox()), "Estoy bien");
        EXPECT_EQ(d.GetAnswers(), (std::vector<std::string>{"I am fine", "fine"}));
        EXPECT_EQ(Sounds(), std::vector<std::string>{"SND_P1"});
        if (c.percent >= 0)
            Say(c.percent);
        else
            Type(c.typed);
        EXPECT_EQ(d.IsCorrect(), c.right);
        EXPECT_EQ(Text(d.GetAnswersBox()), "Answers:\r\nI am fine\r\nfine");
        // The model follows the wrong sound.
        const std::vector<std::string> after = {"SND_P1", c.right ? "SND_EX_CORRECT" : "SND_EX_WRONG"};
        std::vector<std::string> expected = after;
        if (!c.right) expected.push_back("SND_M1");
        EXPECT_EQ(Sounds(), expected);
        EXPECT_TRUE(Next().IsEnabled());
        EXPECT_FALSE(ui::isWindowEnabled(d.GetTypingBox()->GetSafeHwnd()));
    }
}

TEST_F(HowDoYouSayTest, TheLastItemsAnswerEndsTheRun) {
    Items({{"Uno", "One"}, {"Dos", "Two"}, {"Tres", "Three"}});
    CExHowDoYouSay& d = Make();
    d.BeginRun();
    std::vector<unsigned> recorded;
    for (int i = 0; i < 3; ++i) {
        for (unsigned s : ScoresOf(8, 12, [&] { Say(90); })) recorded.push_back(s);
        if (i < 2) {
            EXPECT_TRUE(recorded.empty());
            d.OnExerciseCommand(CExHowDoYouSay::kCommandNext, 0);
        }
        // NEXT is off on the last item.
        EXPECT_EQ(Next().IsEnabled() != 0, i != 1) << i;
    }
    EXPECT_EQ(recorded, std::vector<unsigned>{100});
    EXPECT_EQ(Next().GetText(), "Start new");
    EXPECT_EQ(d.GetIndex(), -1);
    // The praise follows.
    ASSERT_FALSE(Sounds().empty());
    EXPECT_EQ(Sounds().back().rfind("SND_EX_PRAISE", 0), 0u);
    // START_NEW begins again at the first item.
    d.OnExerciseCommand(CExHowDoYouSay::kCommandBegin, 0);
    EXPECT_EQ(d.GetIndex(), 0);
    EXPECT_EQ(Text(d.GetPromptBox()), "Uno");
}

TEST_F(HowDoYouSayTest, TheTypedAnswerStillReadsOnceTheRunEnds) {
    Items({{"Uno", "One"}});
    CExHowDoYouSay& d = Make();
    d.BeginRun();
    d.OnExerciseCommand(CExHowDoYouSay::kCommandTyping, 0);
    Type("Once");
    EXPECT_EQ(Next().GetText(), "Start new");
    const TEditBox& box = *d.GetTypingBox();
    EXPECT_EQ(Text(&box), "Once");
    EXPECT_FALSE(ui::isWindowEnabled(box.GetSafeHwnd()));
    const auto [shown, own] = ShownAndOwnInk(box);
    EXPECT_EQ(shown, own);
}

TEST_F(HowDoYouSayTest, EnterInAnEmptyBoxLeavesTheItemForNext) {
    Items({{"Uno", "One"}, {"Dos", "Two"}});
    CExHowDoYouSay& d = Make();
    d.BeginRun();
    d.OnExerciseCommand(CExHowDoYouSay::kCommandTyping, 0);
    EXPECT_TRUE(d.IsCharBarShown());
    Type("");
    EXPECT_FALSE(ui::isWindowEnabled(d.GetTypingBox()->GetSafeHwnd()));
    EXPECT_EQ(Text(d.GetAnswersBox()), "");
    d.OnExerciseCommand(CExHowDoYouSay::kCommandNext, 0);
    EXPECT_EQ(d.GetIndex(), 1);
    EXPECT_TRUE(ui::isWindowEnabled(d.GetTypingBox()->GetSafeHwnd()));
    // On the last item too; NEXT then ends the run.
    Type("");
    EXPECT_TRUE(Next().IsEnabled());
    const auto scores = ScoresOf(8, 12, [&] { d.OnExerciseCommand(CExHowDoYouSay::kCommandNext, 0); });
    EXPECT_EQ(scores, std::vector<unsigned>{100});
    EXPECT_EQ(Next().GetText(), "Start new");
    // Hiding the dialog in typing mode hides the character bar.
    ui::showWindow(d.GetSafeHwnd(), ui::SW_HIDE);
    EXPECT_FALSE(d.IsCharBarShown());
}

TEST_F(HowDoYouSayTest, WithoutItemsNothingIsShownAndBeginDoesNothing) {
    Items({});
    CExHowDoYouSay& d = Make();
    d.OnExerciseCommand(CExHowDoYouSay::kCommandBegin, 0);
    EXPECT_EQ(d.GetIndex(), -1);
    EXPECT_EQ(Next().GetText(), "Begin");
    EXPECT_EQ(Text(d.GetPromptBox()), "");
    EXPECT_TRUE(ScoresOf(8, 12, [&] { Say(100); }).empty());
    EXPECT_TRUE(Sounds().empty());
}

} // namespace
