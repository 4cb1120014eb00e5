// The basic course's communication lesson: phrase groups built from a chapter written by the test,
// shown group by group, answered (the recognizer's verdict sent as the listening cycle sends it),
// replied to and followed by the next group on the test's clock.
#include "tests/lessons/LessonsFixture.h"

#include <array>
#include <cstdlib>

#include "framework/ButtonFlex.h"
#include "framework/EditBox.h"
#include "framework/FrameworkApp.h"
#include "framework/Picture.h"
#include "framework/PushButton.h"
#include "framework/ToolTip.h"
#include "lessons/CBasicCom.h"
#include "lessons/Register.h"
#include "platform/core/CrtRandom.h"
#include "shell/ScreenIds.h"
#include "tests/support/LogCapture.h"

using namespace lessontest;

namespace {

std::unique_ptr<CDATACActivitiesManager> Activity(std::uint32_t key, std::uint32_t type, std::uint32_t category) {
    auto a = std::make_unique<CDATACActivitiesManager>();
    a->m_nID = key;
    a->m_nActivityType = type;
    a->m_nCategory = category;
    return a;
}

std::unique_ptr<CDATACDialogManager> Row(std::uint32_t key, std::uint32_t activity, std::uint32_t question,
                                         std::uint32_t answer, std::uint32_t reply, std::int32_t group,
                                         const std::string& picture = {}) {
    auto d = std::make_unique<CDATACDialogManager>();
    d->m_nID = key;
    d->m_nActivityID = activity;
    d->m_nQuestionID = question;
    d->m_nAnswerID = answer;
    d->m_nAnswerID2 = reply;
    d->m_nValue5 = group;
    d->m_strPicture = picture;
    return d;
}

// Words 1-9 and replies 11-19 of list kind 2, each with a sound of its own.
void WriteWords(DataList& vocabulary) {
    for (std::uint32_t k : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 11u, 12u, 13u})
        vocabulary.Add(Word(k, 2, 1, "w" + std::to_string(k), {}, "SND_W" + std::to_string(k), "PIC_W" + std::to_string(k)));
}

std::vector<std::string> Questions(const std::vector<std::unique_ptr<CComGroup>>& groups) {
    std::vector<std::string> out;
    for (const auto& g : groups) out.push_back(g->m_strText);
    return out;
}

std::vector<std::uint32_t> AnswerKeys(const CComGroup& group) {
    std::vector<std::uint32_t> out;
    for (const CComAnswer& a : group.answers) out.push_back(a.answer->m_nID);
    std::sort(out.begin(), out.end());
    return out;
}

// The three lists a communication activity is read from, the words written.
struct ChapterLists {
    DataList activities, dialogs, vocabulary;
    ChapterLists() {
        activities.SetMode(DataList::Keyed);
        dialogs.SetMode(DataList::Ordered);
        vocabulary.SetMode(DataList::Keyed);
        WriteWords(vocabulary);
    }
};

TEST(ComGroups, RowsGroupByQuestionAndNumberInTheOrderOfTheirFirstKeys) {
    ChapterLists lists;
    DataList& activities = lists.activities;
    DataList& dialogs = lists.dialogs;
    DataList& vocabulary = lists.vocabulary;
    activities.Add(Activity(5, 12, 3));
    activities.Add(Activity(7, 27, 3));
    activities.Add(Activity(9, 27, 3)); // a second one is not read
    // File order unlike key order; question 1 in two groups; a row of another activity.
    dialogs.Add(Row(30, 7, 1, 2, 11, 1, "PIC_A"));
    dialogs.Add(Row(10, 7, 4, 5, 0, 1, "PIC_B"));
    dialogs.Add(Row(31, 7, 1, 3, 12, 1, "PIC_A2"));
    dialogs.Add(Row(20, 7, 1, 6, 0, 2));
    dialogs.Add(Row(40, 9, 7, 8, 0, 1));
    dialogs.Add(Row(50, 7, 99, 8, 0, 1)); // no such question
    dialogs.Add(Row(60, 7, 7, 98, 0, 1)); // no such answer: a group without answers
    activities.Sort();
    vocabulary.Sort();
    testsupport::LogCapture log;
    std::string first;
    auto groups = BuildComGroups(&activities, &dialogs, &vocabulary, false, &first);
    EXPECT_EQ(Questions(groups), (std::vector<std::string>{"w4", "w1", "w1", "w7"}));
    EXPECT_EQ(AnswerKeys(*groups[1]), (std::vector<std::uint32_t>{6}));
    EXPECT_EQ(AnswerKeys(*groups[2]), (std::vector<std::uint32_t>{2, 3}));
    EXPECT_TRUE(groups[3]->answers.empty());
    EXPECT_EQ(groups[2]->m_strPicture, "PIC_A2") << "a later row of the group overwrites the picture";
    EXPECT_EQ(groups[0]->m_strPicture, "PIC_B");
    EXPECT_EQ(groups[0]->m_strSound, "SND_W4");
    EXPECT_EQ(groups[0]->m_strNative, "es-w4");
    EXPECT_EQ(first, "PIC_A") << "the first picture met in file order";
    for (const CComAnswer& a : groups[2]->answers) EXPECT_EQ(a.reply->m_nID, a.answer->m_nID == 2 ? 11u : 12u);
    EXPECT_EQ(groups[0]->answers[0].reply, nullptr);
    EXPECT_TRUE(log.Contains("Cannot find 99 in voc map"));
    EXPECT_TRUE(log.Contains("Cannot find 98 in voc map"));
    EXPECT_TRUE(log.Contains("q : w4"));

    // A downloaded lesson takes the answers' pictures.
    first.clear();
    groups = BuildComGroups(&activities, &dialogs, &vocabulary, true, &first);
    EXPECT_EQ(first, "PIC_W2");
    // Without the activity there are no groups.
    activities.RemoveAll();
    EXPECT_TRUE(BuildComGroups(&activities, &dialogs, &vocabulary, false, nullptr).empty());
}

TEST(ComGroups, AnswersGoToTheEndOrTheFrontAsTheRandomSequenceFalls) {
    ChapterLists lists;
    DataList& activities = lists.activities;
    DataList& dialogs = lists.dialogs;
    DataList& vocabulary = lists.vocabulary;
    activities.Add(Activity(7, 27, 3));
    for (std::uint32_t k = 0; k < 3; ++k) dialogs.Add(Row(10 + k, 7, 1, 2 + k, 0, 1));
    activities.Sort();
    const auto order = [&] {
        std::vector<std::uint32_t> out;
        const auto groups = BuildComGroups(&activities, &dialogs, &vocabulary, false, nullptr);
        for (const CComAnswer& a : groups.at(0)->answers) out.push_back(a.answer->m_nID);
        return out;
    };
    platform::crtSrand(7);
    std::vector<int> draws;
    for (int i = 0; i < 3; ++i) draws.push_back(platform::crtRand());
    std::vector<std::uint32_t> expected;
    for (std::size_t i = 0; i < 3; ++i) {
        if (draws[i] % 2 == 0)
            expected.push_back(2 + static_cast<std::uint32_t>(i));
        else
            expected.insert(expected.begin(), 2 + static_cast<std::uint32_t>(i));
    }
    platform::crtSrand(7);
    EXPECT_EQ(order(), expected);
}

class BasicCommunication : public LessonTest {
protected:
    void SetUp() override {
        LessonTest::SetUp();
        RegisterLessonScreens();
        for (const char* name : {"DialogManager", "ChapterActivitiesManager"}) {
            List(name).RemoveAll();
            if (SortedDataMap* map = List(name).GetMap()) map->OrderMap().RemoveAll();
        }
    }
    void TearDown() override {
        if (GetMainApp()) GetMainApp()->m_nCourseMode = 0;
        LessonTest::TearDown();
    }
    // Two groups: question 1 with answers 2 (reply 11) and 3 (no reply); question 4 with answer 5.
    void WriteChapter() {
        WriteWords(List("Vocabulary"));
        List("ChapterActivitiesManager").Add(Activity(7, 27, 3));
        List("DialogManager").Add(Row(10, 7, 1, 2, 11, 1, "ANI_CHECK"));
        List("DialogManager").Add(Row(11, 7, 1, 3, 0, 1, "ANI_CHECK"));
        List("DialogManager").Add(Row(12, 7, 4, 5, 0, 1));
        Sort();
    }
    CBasicCom& Show() {
        Go(kIdBasicDialogue);
        for (int i = 0; i < 20 && !dynamic_cast<CBasicCom*>(frame().GetCurrentCanvas()); ++i) desk.pumpPending();
        auto* screen = dynamic_cast<CBasicCom*>(frame().GetCurrentCanvas());
        if (!screen) throw std::runtime_error("the screen is not shown");
        return *screen;
    }
    static void Command(CBasicCom& s, unsigned id, unsigned message = MSG_FLEXBUTTON_UP) {
        ui::sendMessage(s.GetSafeHwnd(), message, id, 0);
    }
    static bool Visible(const TWnd* w) { return w && w->HasWindow() && ui::isWindowVisible(w->GetSafeHwnd()); }
    static std::string Text(const TWnd* w) { return ui::getWindowText(w->GetSafeHwnd()); }
    static bool Enabled(const TButtonBase* b) { return b && b->IsEnabled(); }
    std::vector<std::string> PromptNames() const {
        std::vector<std::string> out;
        for (const auto& p : const_cast<BasicCommunication*>(this)->prompts().prompts) out.push_back(p.name);
        return out;
    }
    // The picture's offsets from its panel's left and top edges and to its right and bottom edges.
    static std::array<int, 4> PictureMargins(CBasicCom& s) {
        const auto picture = ui::getWindowRect(s.GetPicture()->GetSafeHwnd());
        const auto panel = ui::getWindowRect(ui::getParent(s.GetPicture()->GetSafeHwnd()));
        return {picture.left - panel.left, picture.top - panel.top, panel.right - picture.right,
                panel.bottom - picture.bottom};
    }
    // The answer in row `row` (1 to 3) heard.
    static void Hear(CBasicCom& s, int row) { ui::sendMessage(s.GetSafeHwnd(), MSG_SR_DONE, static_cast<ui::WPARAM>(row - 1), 0); }
};

TEST_F(BasicCommunication, AGroupShowsItsQuestionAnswersAndTranslations) {
    WriteChapter();
    // Reached from another lesson screen, as a learner does: the screen keeps its size.
    Go(kIdBasicVocabulary);
    desk.pumpPending();
    CBasicCom& s = Show();
    ASSERT_EQ(s.GetGroups().size(), 2u);
    EXPECT_EQ(s.GetCurGroup(), 0);
    EXPECT_EQ(Text(s.GetRow(0)), "w1");
    EXPECT_EQ(s.GetTipText(0), "es-w1");
    std::vector<std::string> rows{Text(s.GetRow(1)), Text(s.GetRow(2))};
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"w2", "w3"}));
    EXPECT_EQ(s.GetTipText(1), "es-" + Text(s.GetRow(1)));
    EXPECT_FALSE(Visible(s.GetRow(3)));
    EXPECT_FALSE(Visible(s.GetRow(4)));
    EXPECT_TRUE(Visible(s.GetSpeaker(2)));
    EXPECT_FALSE(Visible(s.GetSpeaker(3)));
    EXPECT_EQ(s.GetPicture()->GetResourceName(), "ANI_CHECK");
    const auto m = PictureMargins(s);
    EXPECT_GT(m[0], 20) << "the picture is centred in its panel";
    EXPECT_LE(std::abs(m[0] - m[2]), 1);
    EXPECT_LE(std::abs(m[1] - m[3]), 1);
    EXPECT_EQ(s.GetGrammarPart(), 1) << "list kind 2 gives part b";
    EXPECT_EQ(s.Phrases().size(), 2u);
    EXPECT_FALSE(Enabled(s.GetPreviousArrow()));
    EXPECT_TRUE(Enabled(s.GetNextArrow()));
    EXPECT_TRUE(Enabled(s.GetRecordButton()));
    // The speakers play their phrases and wait.
    prompts().prompts.clear();
    Command(s, CBasicCom::kFirstSpeakerId);
    Command(s, CBasicCom::kFirstSpeakerId + 1);
    ASSERT_EQ(PromptNames().size(), 2u);
    EXPECT_EQ(PromptNames()[0], "SND_W1");
    EXPECT_EQ(PromptNames()[1], "SND_W" + Text(s.GetRow(1)).substr(1));
    EXPECT_FALSE(prompts().prompts[0].noWait);
    // No reply yet: its speaker plays nothing.
    Command(s, CBasicCom::kFirstSpeakerId + 4);
    EXPECT_EQ(PromptNames().size(), 2u);
}

TEST_F(BasicCommunication, ARowsTipGoesWhenTheScreenIsLeft) {
    WriteChapter();
    CBasicCom& s = Show();
    const ui::Rect row = ui::getWindowRect(s.GetRow(0)->GetSafeHwnd());
    desk.injectMouseMove({row.left + 10, (row.top + row.bottom) / 2});
    Advance(30);
    const ui::HWND tip = s.GetToolTip()->GetSafeHwnd();
    ASSERT_TRUE(ui::isWindowVisible(tip));
    EXPECT_EQ(ui::getWindowText(tip), "es-w1");
    Go(kIdBasicMain);
    desk.pumpPending();
    EXPECT_FALSE(ui::isWindowVisible(tip));
}

TEST_F(BasicCommunication, EveryShowingStartsWithAnotherAnswer) {
    WriteChapter();
    CBasicCom& s = Show();
    std::vector<std::string> firsts;
    for (int i = 0; i < 3; ++i) {
        firsts.push_back(Text(s.GetRow(1)));
        Command(s, CBasicCom::kRestartId);
    }
    EXPECT_NE(firsts[0], firsts[1]);
    EXPECT_EQ(firsts[0], firsts[2]);
}

TEST_F(BasicCommunication, AnAnswerHeardTurnsGreenItsReplyPlaysAndTheNextGroupFollows) {
    WriteChapter();
    CBasicCom& s = Show();
    // Find the row of the answer with a reply.
    const int withReply = Text(s.GetRow(1)) == "w2" ? 1 : 2;
    prompts().prompts.clear();
    Hear(s, withReply);
    EXPECT_EQ(s.GetRow(static_cast<std::size_t>(withReply))->GetBackColour(), GetAppColor("GREEN_HIGHLIGHT"));
    EXPECT_NE(s.GetRow(static_cast<std::size_t>(3 - withReply))->GetBackColour(), GetAppColor("GREEN_HIGHLIGHT"));
    EXPECT_TRUE(Visible(s.GetRow(4)));
    EXPECT_EQ(Text(s.GetRow(4)), "w11");
    EXPECT_EQ(s.GetTipText(4), "es-w11");
    EXPECT_EQ(s.GetReplySound(), "SND_W11");
    ASSERT_EQ(PromptNames(), (std::vector<std::string>{"SND_W11"}));
    EXPECT_TRUE(prompts().prompts[0].noWait);
    EXPECT_FALSE(Enabled(s.GetRecordButton()));
    Advance(2900);
    EXPECT_EQ(s.GetCurGroup(), 0);
    Advance(200);
    EXPECT_EQ(s.GetCurGroup(), 1);
    EXPECT_EQ(Text(s.GetRow(0)), "w4");
    EXPECT_FALSE(Visible(s.GetRow(4)));
    EXPECT_TRUE(Enabled(s.GetRecordButton()));
    Advance(600);
    EXPECT_EQ(PromptNames().back(), "SND_W4") << "the question half a second later";
    // The last group: no reply, no further group, the next arrow off.
    Hear(s, 1);
    EXPECT_FALSE(Visible(s.GetRow(4)));
    Advance(3100);
    EXPECT_EQ(s.GetCurGroup(), 1);
    EXPECT_FALSE(Enabled(s.GetNextArrow()));
    EXPECT_TRUE(Enabled(s.GetPreviousArrow()));
}

TEST_F(BasicCommunication, AnArrowOrRestartStopsThePendingGroupChange) {
    WriteChapter();
    CBasicCom& s = Show();
    Hear(s, 1);
    Command(s, CBasicCom::kRestartId);
    Advance(3100);
    EXPECT_EQ(s.GetCurGroup(), 0) << "the accepted answer's timer died with RESTART";
    Command(s, CBasicCom::kNextId);
    EXPECT_EQ(s.GetCurGroup(), 1);
    Hear(s, 1);
    Command(s, CBasicCom::kPreviousId);
    Advance(3100);
    EXPECT_EQ(s.GetCurGroup(), 0);
}

TEST_F(BasicCommunication, AnIndexOutsideTheGroupIsNoAnswer) {
    WriteChapter();
    CBasicCom& s = Show();
    for (ui::WPARAM index : {static_cast<ui::WPARAM>(-1), ui::WPARAM{2}, ui::WPARAM{7}}) {
        ui::sendMessage(s.GetSafeHwnd(), MSG_SR_DONE, index, 0);
        for (std::size_t i = 1; i < 4; ++i) EXPECT_NE(s.GetRow(i)->GetBackColour(), GetAppColor("GREEN_HIGHLIGHT"));
        EXPECT_TRUE(Enabled(s.GetRecordButton()));
    }
    Advance(3100);
    EXPECT_EQ(s.GetCurGroup(), 0);
}

TEST_F(BasicCommunication, ARowClickOrAnUnknownIdGoesNowhere) {
    WriteChapter();
    CBasicCom& s = Show();
    testsupport::LogCapture log;
    Command(s, CBasicCom::kFirstRowId, MSG_EDIT_CLICK);
    Command(s, 4242);
    desk.pumpPending();
    EXPECT_EQ(frame().GetCurrentCanvas(), &s);
    EXPECT_TRUE(log.Contains("command 115 leads to no screen"));
    EXPECT_TRUE(log.Contains("command 4242 leads to no screen"));
}

TEST_F(BasicCommunication, WithoutGroupsNothingIsShownOrStarted) {
    WriteWords(List("Vocabulary"));
    Sort();
    CBasicCom& s = Show();
    EXPECT_TRUE(s.GetGroups().empty());
    EXPECT_FALSE(s.IsGroupShown());
    for (std::size_t i = 0; i < CBasicCom::kRows; ++i) EXPECT_FALSE(Visible(s.GetRow(i)));
    prompts().prompts.clear();
    Command(s, CBasicCom::kRecordId);
    Command(s, CBasicCom::kFirstSpeakerId);
    ui::sendMessage(s.GetSafeHwnd(), MSG_COM_INTRO_ENDED, 0, 0);
    Advance(600);
    EXPECT_TRUE(PromptNames().empty());
    EXPECT_EQ(s.GetCycle().GetClient(), nullptr);
    EXPECT_FALSE(Enabled(s.GetNextArrow()));
}

TEST_F(BasicCommunication, AFourthAnswerIsLeftOutOfTheRows) {
    WriteWords(List("Vocabulary"));
    List("ChapterActivitiesManager").Add(Activity(7, 27, 3));
    for (std::uint32_t k = 0; k < 4; ++k) List("DialogManager").Add(Row(10 + k, 7, 1, 2 + k, 0, 1));
    Sort();
    testsupport::LogCapture log;
    CBasicCom& s = Show();
    EXPECT_EQ(s.Phrases().size(), 3u);
    EXPECT_FALSE(Visible(s.GetRow(4)));
    EXPECT_TRUE(log.Contains("has 4 answers; the first 3 are shown"));
}

TEST_F(BasicCommunication, ADownloadedLessonShowsAFourByThreePicture) {
    WriteChapter();
    GetMainApp()->m_nCourseMode = 2;
    CBasicCom& s = Show();
    const auto r = ui::getWindowRect(s.GetPicture()->GetSafeHwnd());
    EXPECT_EQ(r.height(), r.width() * 225 / 300);
    EXPECT_EQ(s.GetPictureName(), "PIC_W3") << "the answers' own pictures, the last row's kept";
}

TEST_F(BasicCommunication, ACourseInTheLearnersOwnLanguageShowsTheForeignReplyAsItsTip) {
    auto* same = const_cast<AppVariable*>(GetAppVariables()->Find("FOREIGN_IS_NATIVE"));
    ASSERT_NE(same, nullptr);
    same->integer = 1;
    WriteChapter();
    CBasicCom& s = Show();
    EXPECT_EQ(s.GetTipText(0), "");
    EXPECT_EQ(s.GetTipText(1), "");
    Hear(s, Text(s.GetRow(1)) == "w2" ? 1 : 2);
    EXPECT_EQ(s.GetTipText(4), "w11");
    same->integer = 0;
}

TEST_F(BasicCommunication, TheIntroPromptsEndBringsTheFirstQuestion) {
    WriteChapter();
    CBasicCom& s = Show();
    CanvasEntry* entry = frame().FindCanvasEntry(kIdBasicDialogue);
    ASSERT_NE(entry, nullptr);
    entry->flags &= ~CANVAS_INTRO_PLAYED;
    ui::sendMessage(s.GetSafeHwnd(), MSG_PLAY_INTRO_PROMPT, 0, 0);
    EXPECT_NE(s.GetIntroSound(), nullptr);
    EXPECT_TRUE(entry->flags & CANVAS_INTRO_PLAYED);
    prompts().prompts.clear();
    ui::postMessage(s.GetSafeHwnd(), MSG_COM_INTRO_ENDED, 0, 0);
    Advance(400);
    EXPECT_TRUE(PromptNames().empty());
    Advance(200);
    EXPECT_EQ(PromptNames(), (std::vector<std::string>{"SND_W1"}));
    Command(s, CBasicCom::kNextId);
    EXPECT_EQ(s.GetIntroSound(), nullptr) << "any command stops the prompt";
}

} // namespace
