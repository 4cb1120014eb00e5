// The exercise dialog base: its feedback picture, sounds, shuffles, tooltip, keys and the recording
// of results in the learner's file.
#include <gtest/gtest.h>

#include <algorithm>

#include "ExerciseFixture.h"
#include "data/UserRecords.h"
#include "framework/Animation.h"
#include "platform/core/Clock.h"
#include "platform/core/CrtRandom.h"
#include "platform/ui/controls/ToolTip.h"

namespace {

using namespace exercise_test;

// 1000 ms on the tick count: (1000 / 10) mod 3 = 1, mod 4 = 0.
constexpr std::uint64_t kTick = 1000;
// 2026-03-14 10:20:30.450 UTC.
constexpr std::int64_t kWall = 1773483630450;

class ExerciseBaseTest : public ExerciseTest {
protected:
    explicit ExerciseBaseTest(const std::function<void(resources::LibraryWriter&)>& artwork = ExerciseArtwork)
        : ExerciseTest({}, artwork) {}
    void SetUp() override {
        ExerciseTest::SetUp();
        previousClock = platform::setClock(&clock);
    }
    void TearDown() override {
        dialog.reset();
        platform::setClock(previousClock);
        ExerciseTest::TearDown();
    }
    // The stand-in dialog made on a screen of `id` and shown over its activity area.
    StandInDialog& Make(std::uint16_t id = kIdVocabularyDrill) {
        Records({});
        Open(id);
        dialog = std::make_unique<StandInDialog>(screen.get(), 0);
        EXPECT_TRUE(dialog->Create());
        ui::moveWindow(dialog->GetSafeHwnd(), Rect{220, 30, 620, 400});
        ui::showWindow(dialog->GetSafeHwnd(), ui::SW_SHOW);
        desk.pumpPending();
        return *dialog;
    }
    // The sounds asked for, as the message boxes of missing sounds name them.
    std::vector<std::string> Sounds() const {
        std::vector<std::string> out;
        for (const std::string& box : boxes)
            if (box.rfind("Sound not found:  ", 0) == 0) out.push_back(box.substr(18));
        return out;
    }

    platform::FakeClock clock{kTick, kWall};
    platform::Clock* previousClock = nullptr;
    std::unique_ptr<StandInDialog> dialog;
};

TEST_F(ExerciseBaseTest, InitialisationPlacesTheHiddenFeedbackPicture) {
    StandInDialog& d = Make();
    EXPECT_EQ(d.m_bSoundOn, 1);
    EXPECT_EQ(d.GetBackColor(), GetAppColor("EXERCISE_BACKGROUND"));
    EXPECT_EQ(d.m_ptCharBar, (ui::Point{220, 400}));
    EXPECT_FALSE(ui::getDlgItem(d.GetSafeHwnd(), kFeedbackPlaceholderId));
    CAnimation* feedback = d.GetFeedbackAnimation();
    ASSERT_NE(feedback, nullptr);
    ASSERT_NE(feedback->GetAnimation(), nullptr);
    EXPECT_FALSE(ui::isWindowVisible(feedback->GetSafeHwnd()));
    // 32 x 35, 10 pixels from the right edge and 5 from the top.
    const Rect placed = ui::mapWindowRect({}, d.GetSafeHwnd(), ui::getWindowRect(feedback->GetSafeHwnd()));
    EXPECT_EQ(placed, (Rect{400 - 10 - 32, 5, 400 - 10, 40}));
}

TEST_F(ExerciseBaseTest, FeedbackFramesOnAFixedTick) {
    StandInDialog& d = Make();
    CAnimation& feedback = *d.GetFeedbackAnimation();
    const struct {
        int kind;
        bool shown;
        int frame;
    } cases[] = {{0, true, 0}, {1, true, 1}, {3, true, 3}, {4, true, 6}, {5, true, 9}, {9, true, 9}, {-1, false, 9}};
    for (const auto& c : cases) {
        d.ShowFeedbackAnimation(c.kind);
        EXPECT_EQ(ui::isWindowVisible(feedback.GetSafeHwnd()), c.shown) << c.kind;
        EXPECT_EQ(feedback.GetCurrentFrame(), c.frame) << c.kind;
    }
    clock.advance(20); // (1020 / 10) mod 3 = 0
    d.ShowFeedbackAnimation(4);
    EXPECT_EQ(feedback.GetCurrentFrame(), 5);
    d.ShowResultFeedback(1);
    EXPECT_EQ(feedback.GetCurrentFrame(), 0);
    d.ShowResultFeedback(0);
    EXPECT_EQ(feedback.GetCurrentFrame(), 1);
}

TEST_F(ExerciseBaseTest, CorrectAndWrongSoundsOnlyWithSoundOn) {
    StandInDialog& d = Make();
    d.m_bSoundOn = 0;
    d.PlayCorrectWrong(1);
    d.PlayPraise();
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"SND_EX_PRAISE4"}));
    boxes.clear();
    d.m_bSoundOn = 1;
    d.PlayCorrectWrong(1);
    d.PlayCorrectWrong(0);
    d.PlayCorrectWrong(2);
    // The dialog's own message for the result sound.
    ui::sendMessage(d.GetSafeHwnd(), MSG_EXERCISE_RESULT_SOUND, 1, 0);
    clock.advance(10); // (1010 / 10) mod 4 = 1
    ui::sendMessage(d.GetSafeHwnd(), MSG_EXERCISE_PRAISE, 0, 0);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"SND_EX_CORRECT", "SND_EX_WRONG", "SND_EX_WRONG", "SND_EX_CORRECT",
                                                  "SND_EX_PRAISE3"}));
}

TEST_F(ExerciseBaseTest, ResultsGoToTheLearnersFile) {
    const struct {
        std::uint16_t screenId;
        int section;
        int score;
        int ordinal;
        int dialogOrdinal;
        unsigned recordedSection;
        unsigned recordedOrdinal;
        bool praised;
    } cases[] = {
        {kIdVocabularyDrill, 2, 99, 1, 3, 2, 3, false},
        {kIdPractice, 8, 100, 5, 2, 8, 5, true},
        {kIdGrammarExercise, 2, 40, 0, 0, 7, 0, false},
        {kIdGrammarDrill, 8, 0, 2, 1, 7, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screenId);
        boxes.clear();
        dialog.reset();
        screen.reset();
        StandInDialog& d = Make(c.screenId);
        d.m_nProgressSection = c.section;
        d.m_nActivityType = 12;
        d.m_nActivityOrdinal = c.dialogOrdinal;
        EXPECT_EQ(d.RecordExerciseResult(c.score, c.ordinal), 0);
        EXPECT_EQ(Sounds().size(), c.praised ? 1u : 0u);
        EXPECT_EQ(d.GetAttempts(), 0);
        EXPECT_EQ(d.GetLastResultTime().rfind("Date: Mar 1", 0), 0u) << d.GetLastResultTime();
        EXPECT_NE(d.GetLastResultTime().find(", 2026\tTime: "), std::string::npos);

        const auto other = ReadBack();
        const CDATAUsrProgress* found = nullptr;
        other->m_UserDataManager.m_dlProgress.ForEach([&](CDATABase* record) {
            const auto* r = dynamic_cast<const CDATAUsrProgress*>(record);
            if (r && r->m_nScore == static_cast<unsigned>(c.score) && r->m_nItem == c.recordedOrdinal) found = r;
        });
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->m_nSection, c.recordedSection);
        EXPECT_EQ(found->m_nActivity, 12u);
    }
}

TEST_F(ExerciseBaseTest, ShuffleTakesItemsRoundTheTable) {
    const int src[] = {10, 20, 30, 40};
    const struct {
        const char* name;
        int count;
        int start;
        int wrap;
        std::vector<int> values; // sorted; empty: dst untouched
    } cases[] = {
        {"none", 0, 0, 4, {}},
        {"one", 1, 0, 4, {}},
        {"no table", 5, 0, 0, {}},
        {"two", 2, 1, 4, {20, 30}},
        {"round the end", 2, 3, 4, {10, 40}},
        {"start at wrap", 2, 4, 4, {10, 20}},
        {"start past wrap", 2, 5, 4, {20, 30}},
        {"more than the table", 5, 1, 3, {10, 20, 20, 30, 30}},
    };
    for (const auto& c : cases) {
        int dst[5] = {-1, -1, -1, -1, -1};
        CExerciseBase::ShuffleItems(dst, src, c.count, c.start, c.wrap);
        if (c.values.empty()) {
            EXPECT_TRUE(std::all_of(std::begin(dst), std::end(dst), [](int v) { return v == -1; })) << c.name;
            continue;
        }
        std::vector<int> got(dst, dst + c.count);
        int again[5] = {};
        CExerciseBase::ShuffleItems(again, src, c.count, c.start, c.wrap);
        // The same clock gives the same order.
        EXPECT_EQ(got, std::vector<int>(again, again + c.count)) << c.name;
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.values) << c.name;
    }
}

TEST_F(ExerciseBaseTest, ShuffleFourFollowsTheRunningSequence) {
    platform::crtSrand(7);
    int a[4], b[4], a2[4], b2[4];
    CExerciseBase::ShuffleFour(a);
    CExerciseBase::ShuffleFour(b);
    platform::crtSrand(7);
    CExerciseBase::ShuffleFour(a2);
    CExerciseBase::ShuffleFour(b2);
    EXPECT_TRUE(std::equal(a, a + 4, a2));
    EXPECT_TRUE(std::equal(b, b + 4, b2));
    for (int* p : {a, b}) {
        std::vector<int> sorted(p, p + 4);
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3}));
    }
}

ui::MSG KeyDown(const TWnd& window, int key) {
    ui::MSG message;
    message.hwnd = window.GetSafeHwnd();
    message.message = ui::WM_KEYDOWN;
    message.wParam = static_cast<ui::WPARAM>(key);
    return message;
}

TEST_F(ExerciseBaseTest, EnterAndEscapeAreSwallowedAndTheTipAsked) {
    struct Tipping : StandInDialog {
        using StandInDialog::StandInDialog;
        std::string GetToolTipText() override { return "a tip"; }
    };
    Records({});
    Open(kIdVocabularyDrill);
    Tipping d(screen.get(), 0);
    ASSERT_TRUE(d.Create());
    for (int key : {ui::VK_ESCAPE, ui::VK_RETURN}) {
        EXPECT_TRUE(d.PreTranslateMessage(KeyDown(d, key))) << key;
    }
    EXPECT_FALSE(d.PreTranslateMessage(KeyDown(d, 'A')));

    ui::NMTTDISPINFO info;
    info.hdr.hwndFrom = d.GetToolTip().GetSafeHwnd();
    info.hdr.code = ui::TTN_NEEDTEXT;
    EXPECT_EQ(ui::sendMessage(d.GetSafeHwnd(), ui::WM_NOTIFY, 0, reinterpret_cast<ui::LPARAM>(&info)), 1);
    ASSERT_NE(info.lpszText, nullptr);
    EXPECT_STREQ(info.lpszText, "a tip");
}

void WithoutFeedbackArt(resources::LibraryWriter& w) {
    CheckArtwork(w);
    AddArtwork(w, "ANI_RADIO", 2001, 16, 16, 40, 4);
    AddArtwork(w, "ANI_PANEL", 2002, 30, 30, 60);
}

class MissingArtTest : public ExerciseBaseTest {
protected:
    MissingArtTest() : ExerciseBaseTest(WithoutFeedbackArt) {}
};

TEST_F(MissingArtTest, TheDialogOpensWithoutTheFeedbackArtwork) {
    StandInDialog& d = Make();
    EXPECT_TRUE(ui::isWindowVisible(d.GetSafeHwnd()));
    ASSERT_NE(d.GetFeedbackAnimation(), nullptr);
    EXPECT_EQ(d.GetFeedbackAnimation()->GetAnimation(), nullptr);
    d.ShowFeedbackAnimation(4);
    d.ShowFeedbackAnimation(-1);
}

} // namespace
