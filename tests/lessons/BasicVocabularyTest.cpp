// The basic course's vocabulary drill screen and the lesson's vocabulary pages on the program with a
// chapter written by the test: sections and pages, the word shown and heard, the drill from word to
// score to the next word, the results, and the messages of a drill that has ended.
#include "tests/lessons/LessonsFixture.h"

#include "framework/ButtonFlex.h"
#include "framework/ButtonTab.h"
#include "framework/DataBarToolBar.h"
#include "framework/PLVDialog.h"
#include "framework/Sound.h"
#include "lessons/CBasicVoc.h"
#include "lessons/CCanvasBasicVoc.h"
#include "platform/ui/controls/Dialog.h"
#include "shell/ScreenIds.h"
#include "shell/ScreenRegistry.h"
#include "speech/SpeechRec.h"
#include "platform/core/TextCase.h"
#include "resources/TLibrary.h"
#include "resources/TResourceManager.h"
#include "tests/support/LogCapture.h"

using namespace lessontest;

namespace {

// The sound listeners, reachable as the sound system reaches them.
template <class Screen>
class Reachable : public Screen {
public:
    void SoundEnds() {
        SoundEvent e;
        e.code = E_SOUND_STOPPLAY;
        this->SoundCallBack(&e);
    }
    void FeedbackEnds() {
        SoundEvent e;
        e.code = E_SOUND_STOPPLAY;
        this->OnFeedbackSoundEvent(&e);
    }
    CBasicVocListBox* List(int n) const { return this->GetSection(n).list.get(); }
};
using TestDrill = Reachable<CCanvasBasicVoc>;
using TestPages = Reachable<CBasicVoc>;

class BasicVocabulary : public LessonTest {
protected:
    void SetUp() override {
        LessonTest::SetUp();
        shell::RegisterScreenFactory("CCanvasBasicVoc", [](std::uint16_t) { return std::make_unique<TestDrill>(); });
        shell::RegisterScreenFactory("CBasicVoc", [](std::uint16_t) { return std::make_unique<TestPages>(); });
        // Every results dialog is counted, read through the screen that shows it, and closed.
        ui::setModalDialogHook([this](ui::HWND dialog) {
            ++dialogs;
            auto* drill = dynamic_cast<CCanvasBasicVoc*>(frame().GetCurrentCanvas());
            results.push_back(drill ? std::make_pair(drill->GetTotal(), drill->GetCorrect()) : std::make_pair(-1, -1));
            ui::endDialog(dialog, ui::IDOK);
        });
    }
    void TearDown() override {
        ui::setModalDialogHook({});
        LessonTest::TearDown();
        shell::UnregisterScreenFactory("CCanvasBasicVoc");
        shell::UnregisterScreenFactory("CBasicVoc");
    }
    template <class Screen>
    Screen& ShowScreen(int id) {
        Go(id);
        for (int i = 0; i < 20 && !dynamic_cast<Screen*>(frame().GetCurrentCanvas()); ++i) desk.pumpPending();
        auto* screen = dynamic_cast<Screen*>(frame().GetCurrentCanvas());
        if (!screen) throw std::runtime_error("the screen is not shown");
        return *screen;
    }
    TestDrill& ShowDrill() { return ShowScreen<TestDrill>(kIdBasicVocMenu); }
    TestPages& ShowPages() { return ShowScreen<TestPages>(kIdBasicVocabulary); }

    // Heading 1 over three columns (four words in the first), a word of another heading between,
    // one word without sound.
    void WriteDrillChapter() {
        auto& v = List("Vocabulary");
        v.Add(Word(1001, 1, 1, "dog", "the", "SND_VS_EN01VSS1001", "ANI_CHECK", 1));
        v.Add(Word(1002, 1, 1, "cat", "", "SND_VS_EN01VSS1002", "", 1));
        v.Add(Word(1003, 1, 1, "bird", "a", "SND_VS_EN01VSS1003", "", 1));
        v.Add(Word(1004, 1, 1, "fish", "", "SND_VS_EN01VSS1004", "", 1));
        v.Add(Word(1005, 1, 1, "red", "", "SND_VS_EN01VSS1005", "", 2));
        v.Add(Word(1006, 1, 1, "mute", "", "", "", 3));
        Sort();
    }
    static std::vector<std::string> Rows(const CBasicVocListBox* list) {
        std::vector<std::string> rows;
        for (std::size_t i = 0; list && i < list->GetRecordCount(); ++i)
            rows.push_back(list->GetRecord(static_cast<int>(i))->m_strText);
        return rows;
    }
    static void Command(TCanvas& s, int command) {
        ui::sendMessage(s.GetSafeHwnd(), MSG_FLEXBUTTON_UP, static_cast<ui::WPARAM>(command), 0);
    }
    // A row chosen by the learner: the list reports it with the direction of the keys held.
    void Choose(TCanvas& s, CBasicVocListBox* list, int row, ui::LPARAM direction = 0) {
        list->SetCurSel(row);
        ui::postMessage(s.GetSafeHwnd(), MSG_VOCLIST_SELECT, static_cast<ui::WPARAM>(list->GetSafeHwnd().toParam()),
                        direction);
        desk.pumpPending();
    }
    static std::string Text(const TEditBox& pane) { return ui::getWindowText(pane.GetSafeHwnd()); }
    static bool Visible(const TWnd* w) { return w && w->HasWindow() && ui::isWindowVisible(w->GetSafeHwnd()); }
    // One drill item from the word's sound end to the next word: recorded, scored, the feedback heard
    // and the pause waited.
    void Answer(TestDrill& s, int score) {
        s.SoundEnds();
        desk.pumpPending();
        ui::sendMessage(s.GetSafeHwnd(), MSG_RECOBJ_SCORE, static_cast<ui::WPARAM>(score), 0);
        desk.pumpPending();
        s.FeedbackEnds();
        Advance(1000);
    }

    int dialogs = 0;
    std::vector<std::pair<int, int>> results;
};

TEST(BasicVocabularyTexts, RowsPhrasesAndContexts) {
    CDATACVocabulary w;
    w.m_strText2 = "dog";
    w.m_strText4 = "perro";
    EXPECT_EQ(CCanvasBasicVoc::RowText(w), " dog");
    EXPECT_EQ(CCanvasBasicVoc::ExpectedPhrase(w), "dog");
    EXPECT_EQ(CCanvasBasicVoc::TranslationText(w), "perro");
    w.m_strText1 = "the";
    w.m_strText3 = "el";
    EXPECT_EQ(CCanvasBasicVoc::RowText(w), "the  dog");
    EXPECT_EQ(CCanvasBasicVoc::ExpectedPhrase(w), "the dog");
    EXPECT_EQ(CCanvasBasicVoc::TranslationText(w), "el perro");
    EXPECT_EQ(CBasicVoc::ContextName("EN50", 0), "EN50a");
    EXPECT_EQ(CBasicVoc::ContextName("EN50", 1), "EN50b");
    EXPECT_EQ(CBasicVoc::ContextName("EN50", 2), "EN50c");
    EXPECT_EQ(CBasicVoc::ContextName("EN50", 7), "EN50c");
}

TEST_F(BasicVocabulary, SectionsFollowTheColumnsOfHeadingOne) {
    WriteDrillChapter();
    List("Vocabulary").Add(Word(1007, 1, 2, "other", "", "SND_X", "", 1)); // not heading 1: nowhere
    Sort();
    TestDrill& s = ShowDrill();
    ASSERT_EQ(s.GetSectionCount(), 3);
    EXPECT_EQ(s.GetLastSection(), 2);
    EXPECT_EQ(Rows(s.List(0)), (std::vector<std::string>{"the  dog", " cat", "a  bird", " fish"}));
    EXPECT_EQ(Rows(s.List(1)), (std::vector<std::string>{" red"}));
    EXPECT_EQ(Rows(s.List(2)), (std::vector<std::string>{" mute"}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ui::getDlgCtrlID(s.List(i)->GetSafeHwnd()), 116 + i);
        EXPECT_TRUE(Visible(s.GetSection(i).tab.get()));
        EXPECT_EQ(Visible(s.List(i)), i == 0);
    }
    // The first word shown, not heard.
    EXPECT_EQ(s.GetCurrentSection(), 0);
    EXPECT_EQ(s.List(0)->GetCurSel(), 0);
    EXPECT_EQ(Text(s.GetTranslationPane()), "es-dog");
    EXPECT_EQ(s.GetSpeechRec()->GetExpectedPhrase(), "the dog");
    EXPECT_EQ(s.GetSpeechRec()->GetModelSound(), "SND_VS_EN01VSS1001");
    EXPECT_EQ(s.GetWordSound(), nullptr);
    EXPECT_TRUE(s.GetSectionCount() && Visible(s.GetDrillToggle()) && Visible(s.GetTransOnToggle()));
    EXPECT_FALSE(Visible(s.GetNoteTab()));
    EXPECT_FALSE(Visible(&s.GetNotePane()));

    // A tab shows its list; a command past the last section does nothing.
    Command(s, CCanvasBasicVoc::CMD_SECTION + 2);
    EXPECT_EQ(s.GetCurrentSection(), 2);
    EXPECT_TRUE(Visible(s.List(2)));
    EXPECT_FALSE(Visible(s.List(0)));
    EXPECT_EQ(s.GetSection(0).tab->GetTabState(), 1); // deselected
    Command(s, CCanvasBasicVoc::CMD_SECTION + 3);
    EXPECT_EQ(s.GetCurrentSection(), 2);
}

TEST_F(BasicVocabulary, AChosenWordIsShownHeardAndModelled) {
    WriteDrillChapter();
    TestDrill& s = ShowDrill();
    Choose(s, s.List(0), 2);
    EXPECT_EQ(s.GetCurrentWord()->m_nID, 1003u);
    EXPECT_EQ(s.GetWordSoundName(), "SND_VS_EN01VSS1003");
    ASSERT_NE(s.GetWordSound(), nullptr);
    EXPECT_EQ(s.GetWordSound()->GetFlags(), 0x14u);
    EXPECT_EQ(s.GetSpeechRec()->GetModelSound(), "SND_VS_EN01VSS1003");
    EXPECT_EQ(Text(s.GetNotePane()), "note bird");

    // TRANS_ON off empties the pane and keeps it empty for the next word; on again shows it.
    Command(s, CCanvasBasicVoc::CMD_TRANS_ON);
    EXPECT_EQ(Text(s.GetTranslationPane()), "");
    EXPECT_FALSE(s.GetTransOnToggle()->IsSelected());
    Choose(s, s.List(0), 3);
    EXPECT_EQ(Text(s.GetTranslationPane()), "");
    Command(s, CCanvasBasicVoc::CMD_TRANS_ON);
    EXPECT_EQ(Text(s.GetTranslationPane()), "es-fish");

    // A word without sound: picture and translation, but the note, the sound and the model stay.
    Command(s, CCanvasBasicVoc::CMD_SECTION + 2);
    Choose(s, s.List(2), 0);
    EXPECT_EQ(Text(s.GetTranslationPane()), "es-mute");
    EXPECT_EQ(Text(s.GetNotePane()), "note fish");
    EXPECT_EQ(s.GetSpeechRec()->GetModelSound(), "SND_VS_EN01VSS1004");
}

TEST_F(BasicVocabulary, ADrillCountsEveryScoredWordAndShowsTheResults) {
    WriteDrillChapter();
    TestDrill& s = ShowDrill();
    testsupport::LogCapture log;
    Command(s, CCanvasBasicVoc::CMD_DRILL);
    ASSERT_TRUE(s.IsDrilling());
    EXPECT_TRUE(s.GetDrillToggle()->IsSelected());
    EXPECT_FALSE(s.GetSpeechRec()->IsEnabled());
    EXPECT_FALSE(s.GetSection(1).tab->IsEnabled());
    EXPECT_FALSE(s.List(0)->IsActive());
    // The first word is heard 1.5 s after it is shown, and there is no model to play first.
    EXPECT_EQ(s.GetWordSoundName(), "SND_VS_EN01VSS1001");
    EXPECT_EQ(s.GetWordSound()->GetFlags(), 0x34u);
    EXPECT_EQ(s.GetSpeechRec()->GetModelSound(), "");

    const int scores[] = {50, 51, 100, 0};
    const char* feedback[] = {"SND_EX_WRONG", "SND_EX_CORRECT", "SND_EX_CORRECT", "SND_EX_WRONG"};
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(s.List(0)->GetCurSel(), i);
        s.SoundEnds();
        desk.pumpPending();
        ui::sendMessage(s.GetSafeHwnd(), MSG_RECOBJ_SCORE, static_cast<ui::WPARAM>(scores[i]), 0);
        desk.pumpPending();
        EXPECT_EQ(s.GetFeedbackSoundName(), feedback[i]);
        EXPECT_EQ(s.GetTotal(), i + 1);
        s.FeedbackEnds();
        // The pause after the feedback: a second.
        Advance(990);
        EXPECT_EQ(s.List(0)->GetCurSel(), i);
        Advance(10);
    }
    EXPECT_TRUE(log.Contains("Current Score 0/1"));
    EXPECT_TRUE(log.Contains("Current Score 2/4"));
    EXPECT_TRUE(log.Contains("Timer Tick!!"));
    ASSERT_EQ(dialogs, 1);
    EXPECT_EQ(results[0], std::make_pair(4, 2));
    // Back to idle: the first word again, everything enabled, the counts reset.
    EXPECT_FALSE(s.IsDrilling());
    EXPECT_FALSE(s.GetDrillToggle()->IsSelected());
    EXPECT_TRUE(s.GetSpeechRec()->IsEnabled());
    EXPECT_TRUE(s.GetSection(1).tab->IsEnabled());
    EXPECT_TRUE(s.List(0)->IsActive());
    EXPECT_EQ(s.GetTotal(), 0);
    EXPECT_EQ(s.List(0)->GetCurSel(), 0);
}

TEST_F(BasicVocabulary, DrillOffEndsAtOnceAndLateMessagesAreDropped) {
    WriteDrillChapter();
    TestDrill& s = ShowDrill();
    Command(s, CCanvasBasicVoc::CMD_DRILL);
    const int drill = s.GetDrillNumber();
    Answer(s, 80);
    // A click on another row adds no answer: the drill's row is chosen again.
    Choose(s, s.List(0), 3);
    EXPECT_EQ(s.List(0)->GetCurSel(), 1);
    EXPECT_EQ(s.GetCurrentWord()->m_nID, 1002u);
    s.SoundEnds();
    desk.pumpPending();
    // The score is on its way when DRILL is pressed.
    ui::sendMessage(s.GetSafeHwnd(), MSG_RECOBJ_SCORE, 30, 0);
    Command(s, CCanvasBasicVoc::CMD_DRILL);
    desk.pumpPending();
    ASSERT_EQ(dialogs, 1);
    EXPECT_EQ(results[0], std::make_pair(1, 1));
    EXPECT_EQ(s.GetTotal(), 0);
    // Messages of the ended drill: nothing is counted, nothing moves, RECORD stays usable.
    for (unsigned message : {MSG_VOC_SCORE, MSG_VOC_SOUND_DONE, MSG_VOC_TIMER_TICK})
        ui::sendMessage(s.GetSafeHwnd(), message, 90, drill);
    s.FeedbackEnds();
    Advance(1000);
    EXPECT_EQ(s.GetTotal(), 0);
    EXPECT_EQ(s.List(0)->GetCurSel(), 0);
    EXPECT_TRUE(s.GetSpeechRec()->IsEnabled());
    EXPECT_EQ(s.GetDrillTimer(), 0u);
    EXPECT_EQ(timers->PendingOneShots(), 0u);

    // A second drill does not take the first one's messages.
    Command(s, CCanvasBasicVoc::CMD_DRILL);
    ASSERT_NE(s.GetDrillNumber(), drill);
    ui::sendMessage(s.GetSafeHwnd(), MSG_VOC_SCORE, 90, drill);
    EXPECT_EQ(s.GetTotal(), 0);
    Command(s, CCanvasBasicVoc::CMD_DRILL);
}

// Every way out of a running drill shows its results while the drill is left: a whole box, its
// Aceptar drawn from the drill's library whatever library the next screen brings, and the next
// screen comes once the box is answered. Closing the program does the same, and then it ends.
TEST_F(BasicVocabulary, LeavingMidDrillShowsAWholeResultsBox) {
    const struct {
        const char* way;
        std::function<void(TestDrill&)> leave;
        int next; // 0: the program closes
    } cases[] = {
        {"its own way back", [](TestDrill& s) { Command(s, CCanvasBasicVoc::CMD_BACK_TO_MAIN); }, kIdBasicMain},
        {"back", [this](TestDrill&) { Go(kIdBack); }, kIdBasicMain},
        {"progress", [this](TestDrill&) { Go(kIdProgress); }, kIdProgress},
        {"settings", [this](TestDrill&) { Go(kIdSettings); }, kIdSettings},
        {"home", [this](TestDrill&) { Go(kIdHome); }, kIdHome},
        {"closing the program", [this](TestDrill&) { ui::postMessage(frame().GetSafeHwnd(), ui::WM_CLOSE, 0, 0); }, 0},
    };
    WriteDrillChapter();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        Go(kIdBasicMain);
        TestDrill& s = ShowDrill();
        Command(s, CCanvasBasicVoc::CMD_DRILL);
        Answer(s, 70);
        Answer(s, 10);
        s.SoundEnds();
        desk.pumpPending();
        int shown = 0, shownOn = -1;
        bool clickable = false;
        ui::setModalDialogHook([&](ui::HWND dialog) {
            ++shown;
            shownOn = frame().GetCurrentCanvas() ? frame().GetCurrentCanvas()->GetCanvasIdValue() : -1;
            const auto* box = dynamic_cast<const PLVDialog*>(TWnd::FromHandle(dialog));
            clickable = box && box->GetBackdropMode() != 0 && box->ShowsAButton();
            ui::endDialog(dialog, ui::IDOK);
        });
        testsupport::LogCapture log;
        c.leave(s);
        desk.pumpPending();
        for (int i = 0; i < 5; ++i) Advance(10);
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(shownOn, kIdBasicVocMenu);
        EXPECT_TRUE(clickable);
        EXPECT_TRUE(log.Contains("CCanvasBasicVoc: drill results 1/2"));
        EXPECT_EQ(timers->PendingOneShots(), 0u);
        if (c.next == 0) {
            EXPECT_FALSE(frame().HasWindow());
            break;
        }
        ASSERT_NE(frame().GetCurrentCanvas(), nullptr);
        EXPECT_EQ(frame().GetCurrentCanvas()->GetCanvasIdValue(), c.next);
    }
}

TEST_F(BasicVocabulary, TheModelIsPlayedOutsideADrillOnlyAndStopsThePause) {
    WriteDrillChapter();
    TestDrill& s = ShowDrill();
    const auto model = static_cast<ui::WPARAM>(reinterpret_cast<std::uintptr_t>(s.GetSpeechRec()));
    const std::size_t before = prompts().prompts.size();
    ui::sendMessage(s.GetSafeHwnd(), MSG_RECOBJ_PLAY_MODEL, model, 0);
    ASSERT_EQ(prompts().prompts.size(), before + 1);
    EXPECT_EQ(prompts().prompts.back().name, "SND_VS_EN01VSS1001");
    EXPECT_FALSE(prompts().prompts.back().noWait);

    Command(s, CCanvasBasicVoc::CMD_DRILL);
    Answer(s, 90);
    s.SoundEnds();
    desk.pumpPending();
    ui::sendMessage(s.GetSafeHwnd(), MSG_RECOBJ_SCORE, 90, 0);
    desk.pumpPending();
    s.FeedbackEnds();
    EXPECT_NE(s.GetDrillTimer(), 0u);
    ui::sendMessage(s.GetSafeHwnd(), MSG_RECOBJ_PLAY_MODEL, model, 0);
    EXPECT_EQ(s.GetDrillTimer(), 0u);
    EXPECT_EQ(prompts().prompts.size(), before + 1);
    Advance(2000);
    EXPECT_EQ(s.List(0)->GetCurSel(), 1); // the drill waits
    Command(s, CCanvasBasicVoc::CMD_DRILL);
}

TEST_F(BasicVocabulary, WithoutWordsOfHeadingOneThereIsNoSectionAndADrillEndsEmpty) {
    List("Vocabulary").Add(Word(1001, 1, 2, "dog", "", "SND_X", "", 1));
    Sort();
    TestDrill& s = ShowDrill();
    EXPECT_EQ(s.GetSectionCount(), 0);
    EXPECT_EQ(s.GetLastSection(), -1);
    EXPECT_EQ(s.GetCurrentWord(), nullptr);
    Command(s, CCanvasBasicVoc::CMD_SECTION);
    Command(s, CCanvasBasicVoc::CMD_DRILL);
    EXPECT_FALSE(s.IsDrilling());
    ASSERT_EQ(dialogs, 1);
    EXPECT_EQ(results[0], std::make_pair(0, 0));
    // A score outside a drill counts nothing.
    ui::sendMessage(s.GetSafeHwnd(), MSG_RECOBJ_SCORE, 90, 0);
    desk.pumpPending();
    EXPECT_EQ(s.GetTotal(), 0);
}

// ---- the lesson's pages ----

// Kinds 1-3 with two headings on the Words page (the walk goes by heading key, so the one of the
// lower key comes first), a heading key 0, a missing heading record and a kind nobody lists.
void WritePagesChapter(DataList& headings, DataList& v) {
    headings.Add(Heading(7, "Animals"));
    headings.Add(Heading(3, "Colours"));
    v.Add(Word(1101, 1, 7, "dog", "the", "SND_A", "ANI_CHECK", 2));
    v.Add(Word(1102, 1, 3, "red", "", "SND_B", "ANI_MISSING_RED", 1));
    v.Add(Word(1103, 1, 7, "cat", "", "SND_C", "", 1));
    v.Add(Word(1104, 1, 3, "blue", "", "SND_D", "", 1)); // same column: after "red"
    v.Add(Word(1105, 2, 0, "good morning", "", "SND_E", "", 1));
    v.Add(Word(1106, 2, 9, "thank you", "", "SND_F", "", 1));
    v.Add(Word(1107, 4, 7, "never", "", "SND_G", "", 1));
}

TEST_F(BasicVocabulary, PagesByKindGroupsByFirstHeadingRowsByColumn) {
    WritePagesChapter(List("Headings"), List("Vocabulary"));
    Sort();
    TestPages& s = ShowPages();
    ASSERT_EQ(s.GetSectionCount(), 3);
    EXPECT_EQ(Rows(s.List(0)), (std::vector<std::string>{"Colours", " red", " blue", "Animals", " cat", "the  dog"}));
    EXPECT_TRUE(s.List(0)->IsHeading(0));
    EXPECT_FALSE(s.List(0)->IsHeading(1));
    EXPECT_EQ(s.List(0)->GetWord(0), nullptr);
    EXPECT_EQ(Rows(s.List(1)), (std::vector<std::string>{" good morning", "", " thank you"}));
    EXPECT_EQ(Rows(s.List(2)), std::vector<std::string>{});
    // An empty page can be neither chosen nor used.
    EXPECT_FALSE(s.GetSection(2).tab->IsEnabled());
    EXPECT_FALSE(ui::isWindowEnabled(s.List(2)->GetSafeHwnd()));
    EXPECT_TRUE(s.GetSection(1).tab->IsEnabled());
    // The first word of each page selected, the note shown, the palette from the first group's first word.
    EXPECT_EQ(s.List(0)->GetCurSel(), 1);
    EXPECT_EQ(s.List(1)->GetCurSel(), 0);
    EXPECT_TRUE(Visible(s.GetNoteTab()));
    EXPECT_TRUE(Visible(&s.GetNotePane()));
    EXPECT_EQ(s.GetPalettePicture(), "ANI_MISSING_RED");
    EXPECT_EQ(s.GetContextName(), CBasicVoc::ContextName(s.GetGrammar(), 0));

    Command(s, CCanvasBasicVoc::CMD_SECTION + 1);
    EXPECT_EQ(s.GetContextName(), s.GetGrammar() + "b");
    Command(s, CCanvasBasicVoc::CMD_SECTION + 2);
    EXPECT_EQ(s.GetCurrentSection(), 2);
}

TEST_F(BasicVocabulary, HeadingRowsAreSkippedByClicksKeysAndTheDrill) {
    WritePagesChapter(List("Headings"), List("Vocabulary"));
    Sort();
    TestPages& s = ShowPages();
    // A click on a heading takes the word below; with Up held, the word above.
    Choose(s, s.List(0), 3);
    EXPECT_EQ(s.List(0)->GetCurSel(), 4);
    EXPECT_EQ(s.GetCurrentWord()->m_nID, 1103u);
    Choose(s, s.List(0), 3, 1);
    EXPECT_EQ(s.List(0)->GetCurSel(), 2);
    EXPECT_EQ(s.GetCurrentWord()->m_nID, 1104u);
    Choose(s, s.List(0), 0, 1);
    EXPECT_EQ(s.List(0)->GetCurSel(), 1);

    // The drill passes over both headings: four words, four answers.
    Command(s, CCanvasBasicVoc::CMD_DRILL);
    std::vector<std::uint32_t> drilled;
    for (int i = 0; i < 4 && s.IsDrilling(); ++i) {
        drilled.push_back(s.GetCurrentWord()->m_nID);
        s.SoundEnds();
        desk.pumpPending();
        ui::sendMessage(s.GetSafeHwnd(), MSG_RECOBJ_SCORE, 60, 0);
        desk.pumpPending();
        s.FeedbackEnds();
        Advance(1000);
    }
    EXPECT_EQ(drilled, (std::vector<std::uint32_t>{1102, 1104, 1103, 1101}));
    ASSERT_EQ(dialogs, 1);
    EXPECT_EQ(results[0], std::make_pair(4, 4));
    // The drill gave the other tabs back, but not the empty page's.
    EXPECT_TRUE(s.GetSection(1).tab->IsEnabled());
    EXPECT_FALSE(s.GetSection(2).tab->IsEnabled());
}

TEST_F(BasicVocabulary, EveryVisitRefillsThePagesAndStartsOnWords) {
    WritePagesChapter(List("Headings"), List("Vocabulary"));
    Sort();
    TestPages& s = ShowPages();
    Command(s, CCanvasBasicVoc::CMD_SECTION + 1);
    Go(kIdHome);
    // The chapter changes while the learner is away: a word is added, the first one gets a picture.
    List("Vocabulary").Add(Word(1108, 3, 0, "See you.", "", "SND_H", "", 1));
    List("Headings").RemoveAll();
    Sort();
    TestPages& again = ShowPages();
    EXPECT_EQ(&again, &s);
    EXPECT_EQ(again.GetCurrentSection(), 0);
    EXPECT_EQ(again.GetSection(0).tab->GetTabState(), 0); // selected
    EXPECT_TRUE(Visible(again.List(0)));
    EXPECT_FALSE(Visible(again.List(1)));
    EXPECT_EQ(Rows(again.List(0)), (std::vector<std::string>{"", " red", " blue", "", " cat", "the  dog"}));
    EXPECT_EQ(Rows(again.List(2)), (std::vector<std::string>{" See you."}));
    EXPECT_TRUE(again.GetSection(2).tab->IsEnabled());
    EXPECT_EQ(again.List(0)->GetCurSel(), 1);
}

} // namespace

namespace {

std::vector<ui::PALETTEENTRY> ScreenColours(TCanvas& s) {
    const auto& all = s.GetPalette()->entries();
    return {all.begin() + 10, all.begin() + 246};
}
bool GlobalLibraryCurrent() {
    TLibrary* current = GetResourceManager() ? GetResourceManager()->GetLibrary(0) : nullptr;
    return current && platform::cp1252::toLower(current->GetName()).find("global.trl") != std::string::npos;
}

TEST_F(BasicVocabulary, ThePalettePictureIsTheFirstWordsAndFollowsEveryRefill) {
    // The first word's picture is missing: the backdrop's palette, and the screen's library current.
    List("Vocabulary").Add(Word(1101, 1, 3, "dog", "", "SND_A", "ANI_MISSING_DOG", 1));
    Sort();
    TestPages& s = ShowPages();
    const auto backdrop = ScreenColours(s);
    EXPECT_TRUE(GlobalLibraryCurrent());

    // Away and back, with a picture of the chapter first: its palette, taken after the refill.
    Go(kIdHome);
    List("Vocabulary").Add(Word(1100, 1, 3, "plane", "", "SND_B", "ANI_VS_EN01VSP0011", 0));
    Sort();
    ShowPages();
    EXPECT_EQ(s.GetPalettePicture(), "ANI_VS_EN01VSP0011");
    const auto picture = ScreenColours(s);
    EXPECT_NE(picture, backdrop);
    EXPECT_TRUE(GlobalLibraryCurrent());

    // A missing picture later keeps the palette the screen has.
    Go(kIdHome);
    List("Vocabulary").RemoveAll();
    List("Vocabulary").Add(Word(1101, 1, 3, "dog", "", "SND_A", "ANI_MISSING_DOG", 1));
    Sort();
    ShowPages();
    EXPECT_EQ(ScreenColours(s), picture);
    EXPECT_TRUE(GlobalLibraryCurrent());
}

TEST_F(BasicVocabulary, ACourseInTheLearnersOwnLanguageHasNoTranslation) {
    auto* same = const_cast<AppVariable*>(GetAppVariables()->Find("FOREIGN_IS_NATIVE"));
    ASSERT_NE(same, nullptr);
    same->integer = 1;
    WriteDrillChapter();
    TestDrill& s = ShowDrill();
    EXPECT_FALSE(Visible(&s.GetTranslationPane()));
    EXPECT_FALSE(Visible(s.GetTransOnToggle()));
    EXPECT_TRUE(Visible(s.GetDrillToggle()));
    EXPECT_TRUE(Visible(s.GetPanel()));
    // The panel stands below the first list, DRILL right of it up to the list's right edge.
    const auto place = [&](const TWnd& w) { return ui::mapWindowRect({}, s.GetSafeHwnd(), ui::getWindowRect(w.GetSafeHwnd())); };
    const auto list = place(*s.List(0));
    EXPECT_EQ(place(*s.GetPanel()).top, list.bottom + 5);
    EXPECT_EQ(place(*s.GetDrillToggle()).left, place(*s.GetPanel()).right);
    EXPECT_EQ(place(*s.GetDrillToggle()).right, list.right);
    same->integer = 0;
}

TEST_F(BasicVocabulary, TheIntroPromptPlaysOnceAndAnyCommandStopsIt) {
    WriteDrillChapter();
    TestDrill& s = ShowDrill();
    CanvasEntry* entry = frame().FindCanvasEntry(kIdBasicVocMenu);
    ASSERT_NE(entry, nullptr);
    entry->flags &= ~CANVAS_INTRO_PLAYED;
    ui::sendMessage(s.GetSafeHwnd(), MSG_PLAY_INTRO_PROMPT, 0, 0);
    EXPECT_TRUE(entry->flags & CANVAS_INTRO_PLAYED);
    TSound* prompt = s.GetIntroSound();
    ASSERT_NE(prompt, nullptr);
    ui::sendMessage(s.GetSafeHwnd(), MSG_PLAY_INTRO_PROMPT, 0, 0);
    EXPECT_EQ(s.GetIntroSound(), prompt) << "no second prompt";
    // Any command kills it (the sound system deletes it).
    Command(s, CCanvasBasicVoc::CMD_TRANS_ON);
    EXPECT_EQ(s.GetIntroSound(), nullptr);
    Command(s, CCanvasBasicVoc::CMD_TRANS_ON);
    EXPECT_TRUE(s.IsTranslationOn());
}

} // namespace
