// The story and action screen on a fake movie: its two modes, the pages of its sentences, the play
// states, the model for the record control, hot words; and the sentence layout's rules on its own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/ChapterRecords.h"
#include "data/GlobalRecords.h"
#include "data/StoryRecords.h"
#include "framework/ButtonFlex.h"
#include "framework/ButtonTab.h"
#include "framework/EditBox.h"
#include "framework/HyperStatic.h"
#include "framework/PushButton.h"
#include "framework/QuickTimeWin.h"
#include "framework/TextStyle.h"
#include "framework/Utility.h"
#include "lessons/CCanvasStory.h"
#include "lessons/Register.h"
#include "shell/ScreenRegistry.h"
#include "lessons/StoryLayout.h"
#include "platform/ui/controls/ControlMessages.h"
#include "platform/ui/controls/ToolTip.h"
#include "speech/RecordControl.h"
#include "speech/SpeechRec.h"
#include "tests/lessons/RecordingMovie.h"
#include "tests/shell/ShellFixture.h"

namespace {

using namespace shell_test;
using StoryMovie = lessontest::RecordingMovie;

// The size given to both speaker artworks. Text positions are computed from kSpeakerW, so a
// sentence with the no-sound button starts at the same x as one with the normal speaker.
constexpr int kSpeakerW = 22, kSpeakerH = 18;
// The category keys link the global category records to the chapter's activities, and the activity
// keys link those activities to their sentences. The screen has to follow both links to find its
// lines, so the two pairs hold different numbers to keep one from passing for the other.
constexpr std::uint32_t kStoryCategory = 3, kActionCategory = 4;
constexpr std::uint32_t kStoryActivity = 60, kActionActivity = 70;

// The real screen with its movie window replaced by the recording fake. Playback is driven from
// the test: the fake reports a time or a segment end when told to, so no clock is involved.
class TestStory : public CCanvasStory {
public:
    using CCanvasStory::CCanvasStory;
    // Not owned: the screen holds the window and this pointer is valid while the screen keeps it.
    // The same fake stays in use across a deactivation, which lets a test read its closed state
    // afterwards.
    StoryMovie* movie = nullptr;
    // Copied into the fake when the window is made, so it must be set before the screen is
    // created, as Show does.
    bool opens = true;

protected:
    // The raw pointer is taken before ownership moves to the caller; after the return it is the
    // test's one way to reach the fake.
    std::unique_ptr<TQuickTimeWin> MakeMovieWindow() override {
        auto m = std::make_unique<StoryMovie>();
        m->opens = opens;
        movie = m.get();
        return m;
    }
};

// A window whose posted message runs an action: what happens while the model plays.
class LaterAction : public TWnd {
public:
    // A message number of this window's own. Any other message, or this one while no action is
    // set, goes on to the base window.
    static constexpr unsigned kRun = 0x8500;
    std::function<void()> action;
    // Posting returns at once and the action runs when a message loop next dispatches. A test
    // therefore posts first and then sends the message that blocks: the wait inside that call
    // pumps the queue and runs the action in the middle of it.
    void Post() { ui::postMessage(GetSafeHwnd(), kRun, 0, 0); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kRun && action) {
            action();
            return 0;
        }
        return TWnd::WindowProc(message, wParam, lParam);
    }
};

// The script variables the screen reads. Expected values in the tests are built from them: the
// prefix EN with chapter 01 gives EN01ST.MOV and EN01AC.MOV, LEARNING_TIPS and CULTURAL_NOTES give
// the tab's text, and StorySound and ActionSound are the endings of the intro prompt names.
const char* kStoryVariables = "LanguagePrefix = \"EN\"\n"
                         "WHITE_BACKGROUND = RGB(255, 255, 255)\n"
                         "BLACK = RGB(0, 0, 0)\n"
                         "BLACK_TEXT = RGB(0, 0, 0)\n"
                         "WHITE_TEXT = RGB(255, 255, 255)\n"
                         "WHITE = RGB(255, 255, 255)\n"
                         "TEXT = \"TEXTO\"\nPLAY = \"REPRODUCIR\"\nSTOP = \"PARAR\"\nStory = \"Historia\"\n"
                         "LEARNING_TIPS = \"Consejos\"\nCULTURAL_NOTES = \"Notas culturales\"\n"
                         "StorySound = \"STORY\"\nActionSound = \"ACTION\"\n"
                         "FOREIGN_IS_NATIVE = 0\n";

// Fills the test library with the artworks the screen looks up by name. The running id keeps the
// resources distinct, so a new line can go anywhere in the list without renumbering.
void StoryArtwork(resources::LibraryWriter& w) {
    int id = 100;
    for (const char* name : {"ANI_FLEX2", "ANI_ARROW_LEFT", "ANI_ARROW_RIGHT", "ANI_LIGHT", "ANI_TAB", "ANI_PANEL"})
        AddArtwork(w, name, id++, 30, 30, 40, 4);
    AddArtwork(w, "ANI_BUTTONS_SPEAKER", id++, kSpeakerW, kSpeakerH, 60, 4);
    AddArtwork(w, "ANI_STORY_NO_MOVIE_SOUND", id++, kSpeakerW, kSpeakerH, 70, 4);
    AddArtwork(w, "ANI_SRCONTROLS_BGNOMETER", id++, 120, 40, 80);
    AddArtwork(w, "ANI_SRCONTROLS_RECORD", id++, 30, 30, 90, 4);
    AddArtwork(w, "ANI_SRCONTROLS_PLAYBACK", id++, 30, 30, 100, 4);
    AddArtwork(w, "ANI_MOVIE_PALETTE_EN01ST", id++, 4, 4, 5);
    AddArtwork(w, "ANI_MOVIE_PALETTE_EN01AC", id++, 4, 4, 6);
    AddArtwork(w, "BCK_EXTEND", id++, 8, 8, 10, 1, RES_BACKDROP);
}

// One sentence in the short form the tests write. The times stay as text, because parsing them is
// part of what is tested; an empty text stands for a record that must not be laid out.
struct StoryLine {
    std::uint32_t key;
    std::uint32_t activity;
    std::string text, start, end;
};

std::unique_ptr<CDATACStoryAndAction> StoryRecord(const StoryLine& l) {
    auto r = std::make_unique<CDATACStoryAndAction>();
    r->m_nID = l.key;
    r->m_nActivityID = l.activity;
    r->m_strText = l.text;
    r->m_strStartTime = l.start;
    r->m_strEndTime = l.end;
    return r;
}

// The sentence argument is the key of a story record, not its position on the screen: 11 is the
// first sentence shown in the default data.
std::unique_ptr<CDATACWordByWord> Gloss(std::uint32_t sentence, const std::string& word, const std::string& gloss) {
    auto r = std::make_unique<CDATACWordByWord>();
    r->m_nSegmentID = sentence;
    r->m_strWord = word;
    r->m_strGloss = gloss;
    return r;
}

template <class R>
std::unique_ptr<R> Keyed(std::uint32_t key) {
    auto r = std::make_unique<R>();
    r->m_nKey = key;
    return r;
}

// Six story sentences a second apart (the fake measurer puts four on a page), one action sentence.
std::vector<StoryLine> DefaultLines() {
    // Key 10 has no text and is skipped, so keys 11 to 16 become sentences 0 to 5, the indexes
    // used by Sentence, Speaker and Marked. Sentences 0 to 3 fall on page 1 and 4 and 5 on page 2.
    // A code reads as minutes, seconds and thirtieths: "00:01:00" is 600 units of movie time and
    // "00:01:10" is 800.
    return {
        {10, kStoryActivity, "", "00:00:00", "00:00:10"},
        {11, kStoryActivity, "Where is the station?", "00:01:00", "00:02:00"},
        {12, kStoryActivity, "It is next to the bank.", "00:02:00", "00:03:00"},
        {13, kStoryActivity, "A::(music)", "00:03:00", "00:04:00"},
        {14, kStoryActivity, "Thank you.", "00:04:00", "00:05:00"},
        {15, kStoryActivity, "You are welcome.", "00:05:00", "00:06:00"},
        {16, kStoryActivity, "Good bye.", "00:06:00", "00:07:00"},
        {20, kActionActivity, "Open the door.", "00:00:10", "00:01:00"},
    };
}

// Builds the screen inside the shell's test frame, with records, artwork and variables in place,
// and offers short ways to press its buttons and read its state. The artwork is a parameter so
// that a derived fixture can leave some of it out.
class StoryScreenTest : public ShellWindowTest {
protected:
    explicit StoryScreenTest(const std::function<void(resources::LibraryWriter&)>& artwork = StoryArtwork)
        : ShellWindowTest(kStoryVariables, artwork) {}

    void SetUp() override {
        ShellWindowTest::SetUp();
        // The styles share one font description. Paging does not depend on it, because Show
        // replaces the measuring of text.
        for (std::uint16_t style : {1, 12, 13, 31})
            app.GetTextManager()->AddStyle(
                std::make_unique<TTextStyle>(9, "Arial", 400, false, true, false, false, false), style);
        // The chapter picks the tip and note records and becomes part of the movie's file name, so
        // it is set before any screen is made.
        frame.SetCurrentChapterId("01");
        app.SetCdPath(std::string(PARLAVO_TEST_TMP) + "/cd");
        ASSERT_TRUE(later.CreateChildWindow(0, ui::WS_CHILD, {0, 0, 1, 1}, &frame));
        FillData(DefaultLines());
    }
    void TearDown() override {
        // The screen goes first, while the frame and application it works with still exist; the
        // base class takes those down.
        screen.reset();
        ShellWindowTest::TearDown();
    }

    void FillData(const std::vector<StoryLine>& lines, bool withWords = true) {
        GlobalDataManager& g = frame.info.m_GlobalDataManager;
        // Setting the mode also empties the list, which the "no category" case below relies on.
        // That is why a test may call FillData a second time: the new records replace the earlier
        // ones and do not add to them.
        g.m_dlChapterActivitiesCategories.SetMode(DataList::Keyed);
        auto story = Keyed<CDATAGActivityCategory>(kStoryCategory);
        story->m_strCategory = "story"; // case is ignored
        auto action = Keyed<CDATAGActivityCategory>(kActionCategory);
        action->m_strCategory = "ACTION";
        g.m_dlChapterActivitiesCategories.Add(std::move(story));
        g.m_dlChapterActivitiesCategories.Add(std::move(action));
        g.m_dlLearningTips.SetMode(DataList::Ordered);
        g.m_dlCulturalNotes.SetMode(DataList::Ordered);
        // The first entry belongs to another chapter and the last is a second match for chapter
        // 01, so the expected note shows both that the chapter is compared and that the first
        // match wins. "Tip/none" holds the break "/n" and is shown as "Tip" and "one" on two
        // lines.
        for (const auto& [chapter, text] : std::vector<std::pair<std::string, std::string>>{
                 {"02", "Tip two"}, {"01", "Tip/none"}, {"01", "Later tip"}}) {
            auto tip = std::make_unique<CDATAGLearningTips>();
            tip->m_strChapter = chapter;
            tip->m_strText1 = text;
            g.m_dlLearningTips.Add(std::move(tip));
            auto note = std::make_unique<CDATAGCulturalNotes>();
            note->m_strChapter = chapter;
            note->m_strText1 = "Note: " + text;
            g.m_dlCulturalNotes.Add(std::move(note));
        }

        ChapterDataManager& c = frame.info.m_ChapterDataManager;
        c.m_dlChapterActivitiesManager.SetMode(DataList::Keyed);
        for (const auto& [key, category] :
             std::vector<std::pair<std::uint32_t, std::uint32_t>>{{kStoryActivity, kStoryCategory}, {kActionActivity, kActionCategory}}) {
            auto a = std::make_unique<CDATACActivitiesManager>();
            a->m_nID = key;
            a->m_nCategory = category;
            c.m_dlChapterActivitiesManager.Add(std::move(a));
        }
        c.m_dlCharacters.SetMode(DataList::Keyed);
        c.m_dlStoryAndAction.SetMode(DataList::Keyed);
        for (const StoryLine& l : lines) c.m_dlStoryAndAction.Add(StoryRecord(l));
        c.m_dlStoryAndAction.Sort(); // as a chapter file keeps it: by activity, then by key
        c.m_dlWordByWord.SetMode(withWords ? DataList::Ordered : DataList::None);
        if (withWords) {
            // Two glosses for one phrase test that the first wins, and "next to" tests a phrase of
            // two words. The gloss for key 10 belongs to the record without text, so no sentence
            // shows it.
            c.m_dlWordByWord.Add(Gloss(11, "station", "estación"));
            c.m_dlWordByWord.Add(Gloss(11, "station", "parada"));
            c.m_dlWordByWord.Add(Gloss(12, "next to", "al lado de"));
            c.m_dlWordByWord.Add(Gloss(10, "nothing", "nada"));
        }
    }

    // Made, built and shown as the frame does it; four sentences to a page.
    TestStory& Show(std::uint16_t id = kIdStory, bool movieOpens = true) {
        // Replaces any earlier screen and destroys it, so a TestStory reference or movie pointer
        // from a previous call must not be used after this one.
        screen = std::make_unique<TestStory>(id);
        screen->opens = movieOpens;
        // Every line (and the line gap) as high as lets four sentences onto a page of the pane.
        screen->SetMeasurer([this](std::string_view, int) {
            // The pane is asked at the time of measuring, not when the measurer is set, which is
            // before Create.
            const int bottom = ui::getClientRect(screen->GetPane()->GetSafeHwnd()).bottom - kStoryPaneMargin;
            // With a height h, a sentence and the gap below it take 2h, and the page has room for
            // 9h. Four sentences use 8h; a fifth would need 10h and goes to the next page. This
            // holds whatever size the pane gets.
            return (bottom - kStoryPageFooter - kStoryPaneMargin) / 9;
        });
        EXPECT_TRUE(screen->Create("Story", "BCK_EXTEND"));
        screen->ActivateCanvas(true);
        ui::showWindow(screen->GetSafeHwnd(), ui::SW_SHOW);
        Pump();
        return *screen;
    }
    // Walks to the sentence by its position in the laid-out order. The index must be below the
    // number of sentences, as there is no check here. The reference ends with the next rebuild,
    // deactivation or Show.
    const CStorySentence& Sentence(std::size_t index) const {
        auto it = screen->GetSentences().begin();
        std::advance(it, static_cast<long>(index));
        return **it;
    }
    // Sends what a flex button sends when released. It reaches the screen even if that button is
    // disabled, which lets a test ask for a page beyond the last one.
    void Command(unsigned command) { ui::sendMessage(screen->GetSafeHwnd(), MSG_FLEXBUTTON_UP, command, 0); }
    // Sends the message of a released speaker button, which differs from the one Command sends.
    // The number may equal a page or stop command, and the message and button tell the two apart.
    // The cast to TButton* comes before the cast to an integer so that the value carried is the
    // address of the TButton part.
    void Speaker(std::size_t index) {
        const CStorySentence& s = Sentence(index);
        ui::sendMessage(screen->GetSafeHwnd(), MSG_BUTTON_UP, s.m_nCommand,
                        reinterpret_cast<ui::LPARAM>(static_cast<TButton*>(s.m_pButton.get())));
    }
    bool Enabled(unsigned command) const { return screen->GetButton(command)->IsEnabled(); }
    // Accepts null and a window not yet created, and answers false for both, so tests can pass a
    // sentence's button or text without checking it first.
    bool Visible(const TWnd* w) const { return w && w->HasWindow() && ui::isWindowVisible(w->GetSafeHwnd()); }
    // The sentence whose button shows the mark, or -1.
    int Marked() const {
        // A marked sentence is recognised by its disabled button. Sentences without a button are
        // counted but cannot be reported, so a test without speaker artwork has to ask
        // GetCurrentSentence instead.
        int i = 0;
        for (const auto& s : screen->GetSentences()) {
            if (s->m_pButton && !s->m_pButton->IsEnabled()) return i;
            ++i;
        }
        return -1;
    }
    static long Time(const char* code) { return ParseTimecode(code, kStoryTimeScale); }

    // Held by pointer so that an action can delete the screen while one of its own message
    // handlers is still running.
    std::unique_ptr<TestStory> screen;
    LaterAction later;
};

TEST_F(StoryScreenTest, StoryAndActionDifferInMovieNoteAndPrompt) {
    // One row per mode. The sentence counts differ, 6 against 1, because each mode takes the lines
    // of its own activity from the same list.
    struct Case {
        std::uint16_t id;
        const char* movieEnd;
        const char* palette;
        const char* tab;
        const char* note;
        const char* prompt;
        std::size_t sentences;
    };
    // A note's "/n" breaks its line.
    for (const Case& c : {Case{kIdStory, "cd/Movie/EN01ST.MOV", "ANI_MOVIE_PALETTE_EN01ST", "Consejos", "Tip\none",
                               "SND_PROMPT_SCRINTROSTORY", 6},
                          Case{kIdAction, "cd/Movie/EN01AC.MOV", "ANI_MOVIE_PALETTE_EN01AC", "Notas culturales",
                               "Note: Tip\none", "SND_PROMPT_SCRINTROACTION", 1}}) {
        SCOPED_TRACE(c.id);
        TestStory& s = Show(c.id);
        EXPECT_EQ(s.IsStoryMode(), c.id == kIdStory);
        ASSERT_TRUE(s.movie);
        EXPECT_TRUE(s.movie->path.ends_with(c.movieEnd)) << s.movie->path;
        EXPECT_EQ(s.GetPaletteName(), c.palette);
        EXPECT_EQ(s.GetTab()->GetText(), c.tab);
        EXPECT_EQ(ui::getWindowText(s.GetNoteBox()->GetSafeHwnd()), c.note);
        EXPECT_EQ(s.GetIntroPromptName(), c.prompt);
        EXPECT_EQ(s.GetSentences().size(), c.sentences);
        EXPECT_TRUE(s.GetSpeechRec() && s.GetSpeechRec()->HasWindow());
        EXPECT_EQ(s.GetSpeechRec()->GetMaxRecordTime(), CCanvasStory::kMaxRecordMs);
        EXPECT_TRUE(Visible(s.GetPane()));
    }
    // The program makes one object per screen id, each in its own mode.
    RegisterLessonScreens();
    const shell::ScreenFactory factory = shell::FindScreenFactory("CCanvasStory");
    ASSERT_TRUE(factory);
    const auto action = factory(kIdAction);
    // The cast to a reference throws if the factory made some other type, so this line checks the
    // class as well as the mode.
    EXPECT_FALSE(dynamic_cast<CCanvasStory&>(*action).IsStoryMode());
}

// The fonts the screen sets its sentences and its note in, in either layout, are those the program
// loads ahead: every character measured and drawn before the screen is first made.
TEST_F(StoryScreenTest, TheFontsItDrawsInAreLoadedAheadInEitherLayout) {
    CCanvasStory::LoadFontsAhead();
    // The fonts are loaded once, before the loop, so that single call has to cover both layouts.
    // The mode is set before Show because the screen picks its fonts while it is being built.
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        app.SetLayoutModeValue(mode);
        TestStory& s = Show();
        ASSERT_TRUE(s.GetSentenceFont() && s.GetNoteFont());
        EXPECT_TRUE(s.GetSentenceFont()->fullyLoaded());
        EXPECT_TRUE(s.GetNoteFont()->fullyLoaded());
    }
}

TEST_F(StoryScreenTest, LayoutFromTheChapterRecords) {
    TestStory& s = Show();
    // The empty first record is not laid out: the first segment comes from the next one.
    EXPECT_EQ(s.GetFirstStart(), Time("00:01:00"));
    EXPECT_EQ(s.GetFirstEnd(), Time("00:02:00"));
    EXPECT_EQ(s.GetStoryEnd(), Time("00:07:00"));
    EXPECT_EQ(s.GetCurrentSentence(), &Sentence(0));
    // Six sentences at four to a page: 4 + 2.
    EXPECT_EQ(s.GetPageCount(), 2);
    // "A::" shows what follows and has the no-sound button.
    const CStorySentence& music = Sentence(2);
    EXPECT_EQ(music.m_strText, "(music)");
    EXPECT_EQ(music.m_nCommand, kNoMovieSoundCommand);
    EXPECT_EQ(music.m_pButton->GetControlId(), kNoMovieSoundCommand);
    // Hot phrases: the first tip of a phrase wins; a phrase of two words is one entry.
    const auto& hot0 = Sentence(0).m_pText->GetLayout().GetHotEntries();
    ASSERT_EQ(hot0.size(), 1u);
    EXPECT_EQ(hot0[0].tip, "estación");
    const auto& hot1 = Sentence(1).m_pText->GetLayout().GetHotEntries();
    ASSERT_EQ(hot1.size(), 1u);
    EXPECT_EQ(hot1[0].wordCount, 2);
    // Page 1 shows its buttons and texts, page 2 hides them; the text starts right of the speaker.
    EXPECT_TRUE(Visible(Sentence(0).m_pButton.get()) && Visible(Sentence(0).m_pText.get()));
    EXPECT_FALSE(Visible(Sentence(4).m_pButton.get()) || Visible(Sentence(4).m_pText.get()));
    // The pane's margin, then the speaker's width, then the gap. The speaker's width comes from
    // the artwork, so the text moves if that artwork changes size.
    EXPECT_EQ(Sentence(0).m_rcText.left, kStoryPaneMargin + kSpeakerW + kStoryTextGap);
}

TEST_F(StoryScreenTest, PagesAndTheTextToggle) {
    TestStory& s = Show();
    EXPECT_FALSE(Enabled(CCanvasStory::CMD_PREV_PAGE));
    EXPECT_TRUE(Enabled(CCanvasStory::CMD_NEXT_PAGE));
    Command(CCanvasStory::CMD_NEXT_PAGE);
    EXPECT_EQ(s.GetPage(), 2);
    EXPECT_TRUE(Visible(Sentence(4).m_pText.get()));
    EXPECT_FALSE(Visible(Sentence(0).m_pButton.get()));
    EXPECT_FALSE(Enabled(CCanvasStory::CMD_NEXT_PAGE));
    Command(CCanvasStory::CMD_NEXT_PAGE); // past the last page: stays
    EXPECT_EQ(s.GetPage(), 2);
    Command(CCanvasStory::CMD_PREV_PAGE);
    Command(CCanvasStory::CMD_PREV_PAGE);
    EXPECT_EQ(s.GetPage(), 1);
    // TEXT off hides the texts, keeps the buttons.
    Click(s.GetButton(CCanvasStory::CMD_TEXT)->GetSafeHwnd(), {5, 5});
    Pump();
    EXPECT_FALSE(s.IsShowingText());
    EXPECT_FALSE(Visible(Sentence(0).m_pText.get()));
    EXPECT_TRUE(Visible(Sentence(0).m_pButton.get()));
}

TEST_F(StoryScreenTest, PlayMarksSentencesAsTheMovieReachesThem) {
    TestStory& s = Show();
    StoryMovie& m = *s.movie;
    Command(CCanvasStory::CMD_PLAY);
    // Stops the test here if nothing was asked of the movie, since back() on an empty list is
    // undefined.
    ASSERT_FALSE(m.segments.empty());
    // The whole story starts at 0, not at the first sentence's 600, so whatever the movie shows
    // before the first sentence is played too. It ends at 4200, the end of the last sentence.
    EXPECT_EQ(m.segments.back().start, 0);
    EXPECT_EQ(m.segments.back().end, Time("00:07:00"));
    EXPECT_EQ(m.segments.back().mode, "Play");
    // The fake stops when it is given a segment while playing. Finding it playing here therefore
    // also shows the order: the segment is set first and Play follows. The other way round would
    // leave it stopped.
    EXPECT_TRUE(m.IsPlaying());
    // The play states seen in these tests are 0 for idle, 1 for the whole story and 2 for one
    // sentence. Paging is locked in both playing states; PLAY is disabled in state 1 and stays
    // enabled in state 2.
    EXPECT_EQ(s.GetPlayState(), 1);
    EXPECT_FALSE(Enabled(CCanvasStory::CMD_PLAY));
    EXPECT_FALSE(Enabled(CCanvasStory::CMD_NEXT_PAGE));
    // The first sentence is marked as soon as the story starts, before the movie has reported any
    // time.
    EXPECT_EQ(Marked(), 0);

    struct Step {
        const char* time;
        int marked;
        int page;
    };
    // A time not beyond the marked sentence's end changes nothing; past it, each servicing pass takes
    // the next sentence until the marked one holds the time.
    for (const Step& step : {Step{"00:01:10", 0, 1}, Step{"00:02:00", 0, 1}, Step{"00:02:01", 1, 1},
                             Step{"00:03:05", 2, 1}, Step{"00:04:05", 3, 1}, Step{"00:05:05", 4, 2}}) {
        SCOPED_TRACE(step.time);
        // The end of a sentence still belongs to it: at 1200 the mark stays on sentence 0 and at
        // 1220 it moves to 1. Each step here needs one move at most, so the further reports of the
        // same time show that the mark does not run ahead. At 3100 sentence 4 is marked and the
        // page turns to 2 with it.
        for (int pass = 0; pass < 3; ++pass) m.Time(Time(step.time));
        EXPECT_EQ(Marked(), step.marked);
        EXPECT_EQ(s.GetPage(), step.page);
        EXPECT_FALSE(Enabled(CCanvasStory::CMD_PREV_PAGE));
    }
    // STOP: idle on page 1 at the first sentence.
    Command(CCanvasStory::CMD_STOP);
    EXPECT_EQ(s.GetPlayState(), 0);
    EXPECT_EQ(s.GetPage(), 1);
    EXPECT_EQ(Marked(), -1);
    EXPECT_TRUE(Enabled(CCanvasStory::CMD_PLAY));
    EXPECT_TRUE(Enabled(CCanvasStory::CMD_NEXT_PAGE));
    // Stopping also hands the movie the first sentence's segment, so its last recorded segment is
    // that one and no longer the whole story.
    EXPECT_EQ(m.segments.back().start, s.GetFirstStart());
    EXPECT_EQ(m.segments.back().end, s.GetFirstEnd());
    // The story's end returns to idle too.
    Command(CCanvasStory::CMD_PLAY);
    // One report of 4200 is enough although the mark still stands on sentence 0. The end of the
    // story is tested for itself and does not wait for the mark to catch up.
    m.Time(Time("00:07:00"));
    EXPECT_EQ(s.GetPlayState(), 0);
}

TEST_F(StoryScreenTest, OneSentenceKeepsItsPage) {
    TestStory& s = Show();
    StoryMovie& m = *s.movie;
    // The page is turned before the speaker is pressed, so that returning to page 1 at the end, as
    // the whole story does, would show up below.
    Command(CCanvasStory::CMD_NEXT_PAGE);
    Speaker(4);
    EXPECT_EQ(s.GetPlayState(), 2);
    EXPECT_EQ(m.segments.back().start, Time("00:05:00"));
    EXPECT_EQ(m.segments.back().mode, "Play");
    EXPECT_TRUE(Enabled(CCanvasStory::CMD_PLAY));
    EXPECT_FALSE(Enabled(CCanvasStory::CMD_PREV_PAGE));
    EXPECT_EQ(Marked(), 4);
    m.Time(Time("00:05:10")); // nothing while one sentence plays
    // The end of the segment is what finishes a single sentence; the time reported just before it
    // leaves the state and the mark alone. The page stays at 2 as well.
    m.End();
    EXPECT_EQ(s.GetPlayState(), 0);
    EXPECT_EQ(s.GetPage(), 2);
    EXPECT_EQ(Marked(), -1);
    EXPECT_TRUE(Enabled(CCanvasStory::CMD_PREV_PAGE));
    // A page-1 speaker after a page-2 sentence shows page 1.
    Command(CCanvasStory::CMD_PREV_PAGE);
    Speaker(0);
    EXPECT_EQ(s.GetPage(), 1);
    EXPECT_EQ(Marked(), 0);
    // The no-sound speaker plays nothing.
    m.End();
    // Counts the recorded segments so that the check holds whatever was played or set up earlier
    // in this test.
    const std::size_t before = m.segments.size();
    Speaker(2);
    EXPECT_EQ(m.segments.size(), before);
    EXPECT_EQ(s.GetPlayState(), 0);
}

TEST_F(StoryScreenTest, SentenceKeysNeverRunCommands) {
    auto lines = DefaultLines();
    // A sentence uses its record's key as its button's command number, and nothing keeps those
    // keys clear of the screen's own commands. These two are given the numbers of the page and
    // stop commands on purpose; being the highest keys, they become the last two sentences.
    lines.push_back({CCanvasStory::CMD_NEXT_PAGE, kStoryActivity, "Number one five oh one.", "00:08:00", "00:09:00"});
    lines.push_back({CCanvasStory::CMD_STOP, kStoryActivity, "Number one five oh eight.", "00:09:00", "00:10:00"});
    FillData(lines);
    TestStory& s = Show();
    // The story is playing when the speakers are pressed. A speaker mistaken for STOP would leave
    // state 0, and here state 2 is expected.
    Command(CCanvasStory::CMD_PLAY);
    const std::size_t last = s.GetSentences().size() - 1;
    EXPECT_EQ(Sentence(last).m_nCommand, CCanvasStory::CMD_STOP);
    Speaker(last - 1); // keyed 1501: plays itself, does not turn the page
    EXPECT_EQ(s.GetPlayState(), 2);
    EXPECT_EQ(s.movie->segments.back().start, Time("00:08:00"));
    EXPECT_EQ(s.GetPage(), Sentence(last - 1).m_nPage);
    Speaker(last); // keyed 1508: plays itself, does not stop
    EXPECT_EQ(s.GetPlayState(), 2);
    EXPECT_EQ(s.movie->segments.back().start, Time("00:09:00"));
}

TEST_F(StoryScreenTest, StallAtTheFiftyFirstEqualReport) {
    for (const char* at : {"00:00:00", "00:01:10"}) {
        SCOPED_TRACE(at);
        TestStory& s = Show();
        Command(CCanvasStory::CMD_PLAY);
        // The movie counts as stalled when it keeps reporting one time. The reports in this loop
        // leave the story playing and the next one ends it. The count is the same for a movie that
        // hangs at 0 and for one that hangs at 800, inside the first sentence.
        for (int i = 0; i < CCanvasStory::kStallReports; ++i) s.movie->Time(Time(at));
        EXPECT_EQ(s.GetPlayState(), 1);
        s.movie->Time(Time(at));
        EXPECT_EQ(s.GetPlayState(), 0);
        EXPECT_TRUE(Enabled(CCanvasStory::CMD_PLAY));
    }
}

TEST_F(StoryScreenTest, ModelBeforeAnyMarkPlaysTheFirstSentence) {
    TestStory& s = Show();
    StoryMovie& m = *s.movie;
    // The screen answers the model request after the model has finished, so the end of the segment
    // has to arrive while that call is still waiting. Without the posted action the call below
    // would not return.
    later.action = [&m] { m.End(); };
    later.Post();
    const ui::LRESULT r = ui::sendMessage(s.GetSafeHwnd(), MSG_RECOBJ_PLAY_MODEL,
                                      reinterpret_cast<ui::WPARAM>(s.GetSpeechRec()), 0);
    EXPECT_EQ(r, 0);
    // With no sentence marked, the first one serves as the model for the recording.
    EXPECT_EQ(m.segments.back().start, s.GetFirstStart());
    EXPECT_EQ(m.segments.back().mode, "Play");
    EXPECT_FALSE(s.IsWaitingForModel());
    EXPECT_EQ(s.GetPlayState(), 0);
    // The record control's command ends a wait as well, and answers 1.
    later.action = [&s] {
        // Sent from inside the wait, so two calls into the screen are open at once. The inner one
        // answers 1 and lets the outer one return 0.
        EXPECT_EQ(ui::sendMessage(s.GetSafeHwnd(), MSG_RECORDCONTROL_COMMAND, TRecordControl::CMD_STOP, 0), 1);
    };
    later.Post();
    EXPECT_EQ(ui::sendMessage(s.GetSafeHwnd(), MSG_RECOBJ_PLAY_MODEL, 0, 0), 0);
    EXPECT_FALSE(s.IsWaitingForModel());
}

TEST_F(StoryScreenTest, LeavingOrDeletingTheScreenEndsTheModelWait) {
    TestStory& s = Show();
    // The screen is deactivated while its own handler is waiting for the model. The wait must end,
    // and the handler must cope with the movie closed and the sentences gone.
    later.action = [&s] { s.ActivateCanvas(false); };
    later.Post();
    EXPECT_EQ(ui::sendMessage(s.GetSafeHwnd(), MSG_RECOBJ_PLAY_MODEL, 0, 0), 0);
    EXPECT_FALSE(s.IsMovieOpen());
    EXPECT_TRUE(s.GetSentences().empty());

    Show();
    // The handle is kept apart because the screen object no longer exists when the send returns.
    const ui::HWND hwnd = screen->GetSafeHwnd();
    // Destroys the screen under its waiting handler. Whatever that handler does after the wait
    // must not touch the object's members.
    later.action = [this] { screen.reset(); };
    later.Post();
    EXPECT_EQ(ui::sendMessage(hwnd, MSG_RECOBJ_PLAY_MODEL, 0, 0), 0);
    EXPECT_FALSE(screen);
}

TEST_F(StoryScreenTest, WithoutAMovieNothingPlays) {
    TestStory& s = Show(kIdStory, false);
    EXPECT_FALSE(s.IsMovieOpen());
    EXPECT_EQ(s.GetSentences().size(), 6u); // sentences and notes still work
    Command(CCanvasStory::CMD_PLAY);
    // The speaker has a button and a normal command here; it is the movie that fails to open which
    // keeps the state at 0.
    Speaker(0);
    Command(CCanvasStory::CMD_STOP);
    EXPECT_EQ(s.GetPlayState(), 0);
    EXPECT_TRUE(s.movie->segments.empty());
    // No action has been posted to end a wait, so a screen that waited here would hang the test.
    EXPECT_EQ(ui::sendMessage(s.GetSafeHwnd(), MSG_RECOBJ_PLAY_MODEL, 0, 0), 0); // at once
}

TEST_F(StoryScreenTest, MissingListOrCategoryShowsOnlyTheNotes) {
    struct Case {
        const char* name;
        // Damages the filled records just before the screen is built. The damage stays in the
        // frame, so the loop fills everything again for each case.
        std::function<void(TestFrame&)> spoil;
    };
    const std::vector<Case> cases = {
        {"no WordByWord", [](TestFrame& f) { f.info.m_ChapterDataManager.m_dlWordByWord.SetMode(DataList::None); }},
        {"Characters not a map", [](TestFrame& f) { f.info.m_ChapterDataManager.m_dlCharacters.SetMode(DataList::Ordered); }},
        {"no category", [](TestFrame& f) { f.info.m_GlobalDataManager.m_dlChapterActivitiesCategories.SetMode(DataList::Keyed); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FillData(DefaultLines());
        c.spoil(frame);
        TestStory& s = Show();
        EXPECT_TRUE(s.GetSentences().empty());
        // The fake window is made, but no file is asked of it: the path is recorded even when
        // opening fails, so an empty one means that OpenMovie was not called.
        EXPECT_TRUE(s.movie->path.empty());
        EXPECT_EQ(ui::getWindowText(s.GetNoteBox()->GetSafeHwnd()), "Tip\none");
        Command(CCanvasStory::CMD_PLAY);
        EXPECT_EQ(s.GetPlayState(), 0);
    }
}

TEST_F(StoryScreenTest, HotWordTipUnderThePointer) {
    TestStory& s = Show();
    const CStorySentence& first = Sentence(0);
    const auto& words = first.m_pText->GetLayout().GetWords();
    ui::Point at;
    // Aims at the middle of the word. The prefix is compared because the sentence has a question
    // mark directly after "station".
    for (const auto& w : words)
        if (w.text.starts_with("station")) at = {(w.rect.left + w.rect.right) / 2, (w.rect.top + w.rect.bottom) / 2};
    desk.injectMouseMove(ui::clientToScreen(first.m_pText->GetSafeHwnd(), at));
    Pump();
    ui::NMTTDISPINFO info{};
    info.hdr.code = ui::TTN_NEEDTEXT;
    // The screen answers 1 when it has supplied the text, and takes that text from the hot word
    // last reported under the pointer. This is why the mouse move has to be pumped through first.
    EXPECT_EQ(ui::sendMessage(s.GetSafeHwnd(), ui::WM_NOTIFY, 0, reinterpret_cast<ui::LPARAM>(&info)), 1);
    ASSERT_TRUE(info.lpszText);
    EXPECT_STREQ(info.lpszText, "estación");
    // The pointer leaves: the tip is hidden and the next request is empty.
    EXPECT_EQ(ui::sendMessage(s.GetSafeHwnd(), MSG_HYPERTEXT, HYPERTEXT_LEFT, first.m_pText->GetSafeHwnd().toParam()), 0);
    desk.injectMouseMove(ui::clientToScreen(first.m_pText->GetSafeHwnd(), {first.m_rcText.width() - 1, 1}));
    Pump();
    ui::NMTTDISPINFO none{};
    none.hdr.code = ui::TTN_NEEDTEXT;
    ui::sendMessage(s.GetSafeHwnd(), ui::WM_NOTIFY, 0, reinterpret_cast<ui::LPARAM>(&none));
    // An empty string and not null, so the tooltip control can read it without a check.
    EXPECT_STREQ(none.lpszText, "");
}

TEST_F(StoryScreenTest, ReactivationRebuildsAndForgetsTheMark) {
    TestStory& s = Show();
    Command(CCanvasStory::CMD_PLAY);
    // The mark moves one sentence per report, so going from sentence 0 to 4 takes four reports of
    // 3100. The other two find it already in place, and six equal reports are far from the stall
    // limit.
    for (int pass = 0; pass < 6; ++pass) s.movie->Time(Time("00:05:05"));
    EXPECT_EQ(s.GetPage(), 2);
    s.ActivateCanvas(false);
    EXPECT_FALSE(Visible(s.GetPane()));
    EXPECT_FALSE(s.movie->open);
    s.ActivateCanvas(true);
    EXPECT_EQ(s.GetPage(), 1);
    EXPECT_EQ(s.GetPlayState(), 0);
    EXPECT_EQ(s.GetSentences().size(), 6u);
    EXPECT_EQ(Marked(), -1);
    Command(CCanvasStory::CMD_REBUILD);
    // The same count as before shows that a rebuild replaces the sentences instead of adding a
    // second set.
    EXPECT_EQ(s.GetSentences().size(), 6u);
    EXPECT_TRUE(s.IsMovieOpen());
}

// Without the speaker artworks the sentences have no buttons and their texts start at the pane's
// margin; the page buttons and the whole story still work.
class StoryWithoutSpeakerArt : public StoryScreenTest {
protected:
    StoryWithoutSpeakerArt()
        : StoryScreenTest([](resources::LibraryWriter& w) {
              int id = 100;
              for (const char* name : {"ANI_FLEX2", "ANI_ARROW_LEFT", "ANI_ARROW_RIGHT", "ANI_LIGHT", "ANI_TAB"})
                  AddArtwork(w, name, id++, 30, 30, 40, 4);
              AddArtwork(w, "BCK_EXTEND", id++, 8, 8, 10, 1, RES_BACKDROP);
          }) {}
};

TEST_F(StoryWithoutSpeakerArt, SentencesStandWithoutButtons) {
    TestStory& s = Show();
    ASSERT_EQ(s.GetSentences().size(), 6u);
    for (const auto& sentence : s.GetSentences()) {
        EXPECT_FALSE(sentence->m_pButton);
        // With no artwork the speaker's width counts as 0, but the gap before the text remains.
        EXPECT_EQ(sentence->m_rcText.left, kStoryPaneMargin + kStoryTextGap);
    }
    Command(CCanvasStory::CMD_PLAY);
    for (int pass = 0; pass < 6; ++pass) s.movie->Time(Time("00:05:05"));
    EXPECT_EQ(s.GetPage(), 2);
    // The current sentence is asked for directly, because without buttons there is no disabled one
    // for Marked to find.
    EXPECT_EQ(s.GetCurrentSentence(), &Sentence(4));
    Command(CCanvasStory::CMD_STOP);
    EXPECT_EQ(s.GetPage(), 1);
}

// ---- the layout on its own ----

struct LayoutCase {
    // A table row for the page tests. Pages and tops run in parallel with one entry per sentence
    // laid out, which can be fewer than the lines given.
    const char* name;
    std::vector<StoryLine> lines;
    int speakerWidth;
    std::function<int(std::string_view, int)> measure;
    std::vector<int> pages;        // of the sentences laid out
    std::vector<int> tops;
    int storyEnd;
};

// Calls the layout with records and a measuring function, without a window or font, so the
// expected positions can be worked out by hand.
class StoryLayoutTest : public ::testing::Test {
protected:
    StoryPlan Plan(const std::vector<StoryLine>& lines, int speakerWidth, std::function<int(std::string_view, int)> measure,
                   bool hotWords = true) {
        // The layout input takes plain pointers, so the records are kept in the fixture to outlive
        // the call. Words are left alone: a test fills them once and may then plan several times.
        records.clear();
        for (const StoryLine& l : lines) records.push_back(StoryRecord(l));
        StoryLayoutInput in;
        for (const auto& r : records) in.records.push_back(r.get());
        for (const auto& w : words) in.words.push_back(w.get());
        in.activityKey = kStoryActivity;
        // With a margin of 5 the usable height runs from 5 to 270. The line height of 10 below
        // serves as the gap between sentences.
        in.paneClient = {0, 0, 340, 275};
        in.speakerWidth = speakerWidth;
        in.noSoundWidth = speakerWidth;
        in.lineHeight = 10;
        in.hotWords = hotWords;
        in.measure = std::move(measure);
        return PlanStory(in);
    }
    std::vector<std::unique_ptr<CDATACStoryAndAction>> records;
    std::vector<std::unique_ptr<CDATACWordByWord>> words;
};

TEST_F(StoryLayoutTest, TimeCodes) {
    // 1 minute is 36000 units, 2 seconds are 1200 and 3 thirtieths are 60, together 37260.
    EXPECT_EQ(ParseTimecode("01:02:03", kStoryTimeScale), 37260);
    const StoryPlan plan = Plan({{1, kStoryActivity, "A", "", "01:02:03"}, {2, kStoryActivity, "B", "00:00:01", "xx:yy:zz"}},
                                20, [](std::string_view, int) { return 20; });
    ASSERT_EQ(plan.sentences.size(), 2u);
    // An empty code gives 0, the same as the garbled one below, so bad times in the data do not
    // stop a sentence from being laid out.
    EXPECT_EQ(plan.sentences[0].start, 0);
    EXPECT_EQ(plan.sentences[0].end, 37260);
    EXPECT_EQ(plan.firstEnd, 37260);
    EXPECT_EQ(plan.sentences[1].end, 0); // a garbled code reads as no digits
    EXPECT_EQ(plan.storyEnd, 0);         // the last sentence laid out ends the story, whatever came before
}

TEST_F(StoryLayoutTest, PagesBreakWhereTheNextSentenceWouldReachTheFooter) {
    // Box 5..270 high, the footer 50 above its bottom: a sentence fits while y + h + 10 <= 220.
    const auto fixed = [](int h) { return [h](std::string_view, int) { return h; }; };
    // In the first case a sentence of 40 and its gap move the top by 50: 5, 55, 105, 155. The
    // fourth ends at 155 + 40 + 10 = 205, within 220; a fifth would reach 255 and starts again at
    // 5 on page 2. In the second case 415 is already too much, but the first sentence stays on
    // page 1, as moving it would leave an empty page.
    const std::vector<LayoutCase> cases = {
        {"four of 40 to a page", {{1, kStoryActivity, "a", "", ""}, {2, kStoryActivity, "b", "", ""},
                                  {3, kStoryActivity, "c", "", ""}, {4, kStoryActivity, "d", "", ""},
                                  {5, kStoryActivity, "e", "", ""}},
         20, fixed(40), {1, 1, 1, 1, 2}, {5, 55, 105, 155, 5}, 0},
        {"a first sentence taller than the page stays on page 1",
         {{1, kStoryActivity, "tall", "", ""}, {2, kStoryActivity, "b", "", ""}},
         20, fixed(400), {1, 2}, {5, 5}, 0},
        {"other activities and empty texts take no room",
         {{1, kActionActivity, "x", "", ""}, {2, kStoryActivity, "", "", ""}, {3, kStoryActivity, "b", "", "00:00:02"}},
         20, fixed(40), {1}, {5}, 40},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const StoryPlan plan = Plan(c.lines, c.speakerWidth, c.measure);
        ASSERT_EQ(plan.sentences.size(), c.pages.size());
        for (std::size_t i = 0; i < c.pages.size(); ++i) {
            EXPECT_EQ(plan.sentences[i].page, c.pages[i]) << i;
            EXPECT_EQ(plan.sentences[i].rect.top, c.tops[i]) << i;
        }
        // The page count equals the page of the last sentence laid out, so no empty page follows
        // it.
        EXPECT_EQ(plan.pageCount, c.pages.back());
        EXPECT_EQ(plan.storyEnd, c.storyEnd);
    }
}

TEST_F(StoryLayoutTest, TextsAreMeasuredAtTheWidthTheyAreDrawnAt) {
    for (const int speaker : {0, 20, 60}) {
        std::vector<int> widths;
        Plan({{1, kStoryActivity, "A::shown", "", ""}}, speaker, [&widths](std::string_view text, int width) {
            // The speaker prefix "A::" is removed before measuring. Measured with it, a text could
            // wrap to more lines than are drawn and the sentences below would sit too low.
            EXPECT_EQ(text, "shown");
            widths.push_back(width);
            return 10;
        });
        ASSERT_EQ(widths.size(), 1u);
        // For a speaker of 20 this is 340 - 10 - 20 = 310, less the gap. Each text is measured
        // once, which the size check above holds to.
        EXPECT_EQ(widths[0], 340 - 2 * kStoryPaneMargin - speaker - kStoryTextGap) << speaker;
    }
}

TEST_F(StoryLayoutTest, HotPhrasesFirstTipWinsAndGoWithTheirSentence) {
    words.push_back(Gloss(1, "bank", "banco"));
    words.push_back(Gloss(1, "bank", "orilla"));
    words.push_back(Gloss(1, "next to", "al lado de"));
    // Sentence 2 has no text and is not laid out, so its phrase must vanish with it and not slip
    // to a neighbour.
    words.push_back(Gloss(2, "lost", "perdido"));
    const auto measure = [](std::string_view, int) { return 10; };
    const std::vector<StoryLine> lines = {{1, kStoryActivity, "next to the bank", "", ""}, {2, kStoryActivity, "", "", ""}};
    StoryPlan plan = Plan(lines, 20, measure);
    ASSERT_EQ(plan.sentences.size(), 1u);
    // The phrases keep the order of their records, and the second tip for "bank" is dropped.
    const std::vector<std::pair<std::string, std::string>> expected = {{"bank", "banco"}, {"next to", "al lado de"}};
    EXPECT_EQ(plan.sentences[0].hotPhrases, expected);
    plan = Plan(lines, 20, measure, false); // the foreign language is the learner's own
    EXPECT_TRUE(plan.sentences[0].hotPhrases.empty());
}

} // namespace
