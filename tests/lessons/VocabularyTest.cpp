// The vocabulary lesson screen on the program with a chapter written by the test: the rows of both
// lists, the word texts and expected phrases, selection by mouse and keyboard, the word sound and
// its translation, the context sentences with their movies, the toggles and the model sound.
#include "tests/lessons/LessonsFixture.h"

#include <functional>

#include "framework/ButtonFlex.h"
#include "framework/ButtonTab.h"
#include "framework/Picture.h"
#include "framework/Sound.h"
#include "lessons/CCanvasVocabulary.h"
#include "lessons/LessonMessages.h"
#include "platform/core/Log.h"
#include "shell/ScreenIds.h"
#include "shell/ScreenRegistry.h"
#include "speech/SpeechRec.h"

using namespace lessontest;

namespace {

// Runs the vocabulary screen inside the program's frame on a chapter kept in the test's own lists,
// with fake movie windows that record what they were asked. The fixture registers a factory so
// that navigation creates TestVocabulary, and Show navigates there and waits until it is the
// current screen. WriteChapter has to run before Show when a test needs words. Input goes in
// either as the messages that controls send or as real keys and clicks on the desktop, and time
// moves by Advance, which lets the word sound timer fire.
class TestVocabulary : public CCanvasVocabulary {
public:
    using CCanvasVocabulary::OnWordSoundEvent;
    // The cast holds because MakeMovieWindow below makes nothing but FakeMovie windows.
    FakeMovie* Story() const { return static_cast<FakeMovie*>(GetStoryMovie()); }
    FakeMovie* Action() const { return static_cast<FakeMovie*>(GetActionMovie()); }
    // Read when a movie window is made, so it has to be set before the screen creates its windows;
    // the factory in the missing movies test does so.
    bool refuseMovies = false;

protected:
    std::unique_ptr<TQuickTimeWin> MakeMovieWindow() override {
        auto movie = std::make_unique<FakeMovie>();
        movie->refuse = refuseMovies;
        return movie;
    }
};

class Vocabulary : public LessonTest {
protected:
    void SetUp() override {
        LessonTest::SetUp();
        shell::RegisterScreenFactory("CCanvasVocabulary",
                                     [](std::uint16_t) { return std::make_unique<TestVocabulary>(); });
    }
    // The base goes first, so the factory stays registered while the base fixture shuts down.
    void TearDown() override {
        LessonTest::TearDown();
        shell::UnregisterScreenFactory("CCanvasVocabulary");
    }
    // The chapter most cases use: headings out of key order and one missing, words of every kind.
    void WriteChapter() {
        List("Headings").Add(Heading(20, "Greetings"));
        List("Headings").Add(Heading(10, "Travel"));
        List("Vocabulary").Add(Word(2001, 1, 20, "hello", "", "SND_VS_EN01VSS2001", "ANI_01_EN01P0011", 1));
        List("Vocabulary").Add(Word(2002, 3, 10, "passport", "the", "SND_VS_EN01VSS2002", "", 1));
        List("Vocabulary").Add(Word(2003, 2, 10, "ticket, -s", "", "SND_VS_EN01VSS2003", "ANI_01_EN01P0012", 2));
        // No heading has key 30, so this word comes under a heading row with empty text.
        List("Vocabulary").Add(Word(2004, 1, 30, "go,-went", "", "SND_VS_EN01S2004", "", 1));
        List("Vocabulary").Add(Word(2005, 4, 10, "never", "", "", "", 4));
        List("Vocabulary").Add(Word(2006, 2, 10, "suitcase", "a", "SND_VS_EN01VSS2006", "", 3));
        // The passport in three sentences, the second in the action movie; hello in one whose
        // segment record is missing.
        List("StoryAndAction").Add(Segment(7001, 6, "Your passport, please.", 100, 160));
        // Number 7 puts the sentence in the action movie and 6 in the story movie. The last two
        // numbers times 20 give the movie times the tests expect: 300 becomes 6000 and 390 becomes
        // 7800.
        List("StoryAndAction").Add(Segment(7002, 7, "I lost my passport.", 300, 390));
        List("StoryAndAction").Add(Segment(7003, 6, "Here is the passport.", 500, 560));
        List("HearInContext").Add(Context(1, 2002, 7001));
        List("HearInContext").Add(Context(2, 2002, 7002));
        // Lies between the records for passport, so the sentences of a word have to be found by
        // its key and not by a run of neighbouring records.
        List("HearInContext").Add(Context(3, 2001, 7999));
        List("HearInContext").Add(Context(4, 2002, 7003));
        Sort();
    }
    TestVocabulary& Show() {
        Go(kIdVocabulary);
        // A navigation asked for while another screen is still being shown is handled after it.
        for (int i = 0; i < 20 && !dynamic_cast<TestVocabulary*>(frame().GetCurrentCanvas()); ++i) desk.pumpPending();
        auto* screen = dynamic_cast<TestVocabulary*>(frame().GetCurrentCanvas());
        // An exception is used because the function returns a reference and has nothing to return;
        // the test framework reports it as a failure.
        if (!screen) throw std::runtime_error("the vocabulary screen is not shown");
        return *screen;
    }
    // Reads the texts from the list's records, headings included, with the three spaces that
    // indent a word.
    static std::vector<std::string> Rows(TestVocabulary& s) {
        std::vector<std::string> rows;
        for (std::size_t i = 0; i < s.GetWordList().GetRecordCount(); ++i)
            rows.push_back(s.GetWordList().GetRecord(static_cast<int>(i))->m_strText);
        return rows;
    }
    static int Selection(TestVocabulary& s) {
        return static_cast<int>(ui::sendMessage(s.GetWordList().GetSafeHwnd(), ui::LB_GETCURSEL, 0, 0));
    }
    // A click on a row as the list reports it.
    void ClickRow(TestVocabulary& s, int row) {
        ui::sendMessage(s.GetWordList().GetSafeHwnd(), ui::LB_SETCURSEL, static_cast<ui::WPARAM>(row), 0);
        ui::sendMessage(s.GetSafeHwnd(), ui::WM_COMMAND,
                        static_cast<ui::WPARAM>(CCanvasVocabulary::kWordListId | (ui::LBN_SELCHANGE << 16)),
                        s.GetWordList().GetSafeHwnd().toParam());
    }
    // Sends the message alone and does not change the button, so a toggle's state has to be set
    // before its command.
    void Command(TestVocabulary& s, int command) {
        ui::sendMessage(s.GetSafeHwnd(), MSG_FLEXBUTTON_UP, static_cast<ui::WPARAM>(command), 0);
    }
    // A key pressed (and held) or released as the keyboard sends it: to the window with the focus.
    void Key(ui::InputKind kind, int key) {
        ui::InputEvent e;
        e.kind = kind;
        e.vk = key;
        desk.inject(e);
        desk.pumpPending();
    }
    void KeyDown(int key) { Key(ui::InputKind::KeyDown, key); }
    void KeyUp(int key) { Key(ui::InputKind::KeyUp, key); }
    // A click in the middle of a control, or of a row of the word list, as the mouse gives it.
    void ClickAt(const ui::Rect& r) {
        desk.injectClick({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        desk.pumpPending();
    }
    void ClickOn(const TWnd& control) { ClickAt(ui::getWindowRect(control.GetSafeHwnd())); }
    void ClickOnRow(TestVocabulary& s, int row) {
        const ui::HWND list = s.GetWordList().GetSafeHwnd();
        ui::Rect r;
        // The list answers in its own client coordinates, which the next line maps to the
        // desktop's.
        ui::sendMessage(list, ui::LB_GETITEMRECT, static_cast<ui::WPARAM>(row), reinterpret_cast<ui::LPARAM>(&r));
        ClickAt(ui::mapWindowRect(list, {}, r));
    }
    static std::string Text(const TEditBox& pane) { return ui::getWindowText(pane.GetSafeHwnd()); }
    static bool Visible(const TWnd* w) { return w && w->HasWindow() && ui::isWindowVisible(w->GetSafeHwnd()); }
    // The word sound ends as the sound system tells it.
    static void WordSoundEnds(TestVocabulary& s) {
        SoundEvent e;
        e.code = E_SOUND_STOPPLAY;
        s.OnWordSoundEvent(&e);
    }
};

// The listed text is the word, then a comma and the article if there is one. The expected phrase
// is the article and the word up to its first comma, so "x, -y" with "el" is listed as "x, -y, el"
// and expected as "el x".
TEST(VocabularyTexts, ForeignTextAndExpectedPhrase) {
    struct Case {
        const char* article;
        const char* word;
        const char* listed;
        const char* expected;
    } cases[] = {
        {"", "hello", "hello", "hello"},
        {"the", "passport", "passport, the", "the passport"},
        {"", "ticket, -s", "ticket, -s", "ticket"},
        {"", "go,-went", "go,-went", "go"},
        {"el", "x, -y", "x, -y, el", "el x"},
        {"", ", -x", ", -x", ", -x"},
        {"", ",-x, -y", ",-x, -y", ",-x"},
    };
    for (const Case& c : cases) {
        CDATACVocabulary w;
        w.m_strText1 = c.article;
        w.m_strText2 = c.word;
        EXPECT_EQ(CCanvasVocabulary::ForeignText(w), c.listed) << c.word;
        EXPECT_EQ(CCanvasVocabulary::ExpectedPhrase(w), c.expected) << c.word;
    }
    EXPECT_EQ(CCanvasVocabulary::TranslationSound("SND_VS_EN01VSS0011"), "SND_VS_EN01VSNS0011");
    // Just the first "VSS" in the name becomes "VSNS"; a name without it gives an empty string,
    // meaning no translation sound.
    EXPECT_EQ(CCanvasVocabulary::TranslationSound("SND_VSS_VSS1"), "SND_VSNS_VSS1");
    EXPECT_EQ(CCanvasVocabulary::TranslationSound("SND_01_EN01S0011"), "");
}

TEST_F(Vocabulary, ListsByKindAndHeadingInKeyOrder) {
    WriteChapter();
    TestVocabulary& s = Show();
    // Travel with key 10 comes before Greetings with key 20, although it was added later.
    const std::vector<std::string> essential{"Travel", "   passport, the", "Greetings", "   hello", "", "   go,-went"};
    EXPECT_EQ(Rows(s), essential);
    EXPECT_EQ(s.GetWordList().GetItemValue(0), 0);
    // Row 0 is a heading, so the selection starts on row 1.
    EXPECT_EQ(s.GetWordList().GetRecord(0)->m_nKind, TOWNERDRAWLB::LINE_HEADING);
    // The first word is shown, not heard.
    EXPECT_EQ(Selection(s), 1);
    EXPECT_EQ(Text(s.GetForeignWordPane()), "passport, the");
    EXPECT_EQ(Text(s.GetNativeWordPane()), "es-passport");
    EXPECT_EQ(Text(s.GetNotePane()), "note passport");
    EXPECT_EQ(s.GetSpeechRec()->GetExpectedPhrase(), "the passport");
    EXPECT_EQ(s.GetPendingSound(), "");
    EXPECT_EQ(s.GetWordTimer(), 0u);

    Command(s, CCanvasVocabulary::CMD_EXTRA);
    // Greetings is missing here because hello, its one word, is not in EXTRA: a heading is listed
    // just when a word follows it.
    const std::vector<std::string> extra{"Travel", "   passport, the", "   ticket, -s", "   suitcase, a"};
    EXPECT_EQ(Rows(s), extra);
    EXPECT_EQ(s.GetListMode(), CCanvasVocabulary::EXTRA);
    // EXTRA has no context sentences, so the button, the sentence pane and the movie are hidden
    // until ESSENTIAL comes back.
    EXPECT_FALSE(Visible(s.GetHearContextButton()));
    EXPECT_FALSE(Visible(&s.GetForeignSentencePane()));
    EXPECT_FALSE(Visible(s.GetCurrentMovie()));

    Command(s, CCanvasVocabulary::CMD_ESSENTIAL);
    EXPECT_EQ(Rows(s), essential);
    EXPECT_TRUE(Visible(s.GetHearContextButton()));
}

TEST_F(Vocabulary, HeadingClickTakesTheWordBelowWithItsSound) {
    WriteChapter();
    TestVocabulary& s = Show();
    // Row 2 is the heading Greetings; the selection moves on to row 3, and that word's sound waits
    // for the timer.
    ClickRow(s, 2);
    EXPECT_EQ(Selection(s), 3);
    EXPECT_EQ(Text(s.GetForeignWordPane()), "hello");
    EXPECT_EQ(s.GetPendingSound(), "SND_VS_EN01VSS2001");
    EXPECT_EQ(s.GetNativeSound(), "SND_VS_EN01VSNS2001");
    EXPECT_NE(s.GetWordTimer(), 0u);
}

TEST_F(Vocabulary, ArrowKeysSkipHeadingsAndStaySilentUntilRelease) {
    WriteChapter();
    TestVocabulary& s = Show();
    KeyDown(ui::VK_UP); // on the first word: nothing, but the release sounds it again
    KeyUp(ui::VK_UP);
    EXPECT_EQ(Selection(s), 1);
    EXPECT_EQ(s.GetPendingSound(), "SND_VS_EN01VSS2002");
    // Long enough for the timer to fire, so that the zero timer checked while keys are held below
    // is not left over from this release.
    Advance(200);
    ASSERT_EQ(s.GetWordTimer(), 0u);
    KeyDown(ui::VK_DOWN); // over the heading "Greetings"
    EXPECT_EQ(Selection(s), 3);
    KeyDown(ui::VK_DOWN); // over the empty heading
    EXPECT_EQ(Selection(s), 5);
    // At the last row the selection stays where it is instead of wrapping round.
    KeyDown(ui::VK_DOWN); // the last row
    EXPECT_EQ(Selection(s), 5);
    // Held, nothing was shown or heard.
    EXPECT_EQ(Text(s.GetForeignWordPane()), "passport, the");
    EXPECT_EQ(s.GetWordTimer(), 0u);
    // The release shows and sounds the word reached.
    KeyUp(ui::VK_DOWN);
    EXPECT_EQ(Text(s.GetForeignWordPane()), "go,-went");
    EXPECT_EQ(s.GetSpeechRec()->GetExpectedPhrase(), "go");
    EXPECT_EQ(s.GetPendingSound(), "SND_VS_EN01S2004");
    // Going up from row 5 passes the empty heading in row 4 and reaches row 3.
    KeyDown(ui::VK_UP);
    KeyUp(ui::VK_UP);
    EXPECT_EQ(Selection(s), 3);
    EXPECT_EQ(Text(s.GetForeignWordPane()), "hello");
}

// The arrows move through the list whatever the learner clicked last: nothing yet, a tab (also
// after a word), the note or a toggle.
TEST_F(Vocabulary, ArrowKeysReachTheListWhereverTheLearnerClickedLast) {
    WriteChapter();
    using Click = std::function<void(TestVocabulary&)>;
    // Row 1 is already selected, so this click moves the focus without changing the selection that
    // the cases start from.
    const Click word = [this](TestVocabulary& s) { ClickOnRow(s, 1); };
    const Click tab = [this](TestVocabulary& s) { ClickOn(*s.GetEssentialTab()); };
    const struct {
        const char* clicked;
        std::vector<Click> clicks;
    } cases[] = {
        {"nothing", {}},
        {"the ESSENTIAL tab", {tab}},
        {"a word, then the ESSENTIAL tab", {word, tab}},
        {"the note", {[this](TestVocabulary& s) { ClickOn(s.GetNotePane()); }}},
        {"the NATIVE toggle", {[this](TestVocabulary& s) { ClickOn(*s.GetNativeToggle()); }}},
    };
    for (const auto& c : cases) {
        // Leaves the vocabulary screen between cases, so that Show enters it anew and the last
        // click of one case does not decide the focus in the next.
        Go(kIdBasicMain);
        desk.pumpPending();
        TestVocabulary& s = Show();
        for (const Click& click : c.clicks) click(s);
        // Without row 1 as the common start, reaching row 3 by one key would say nothing.
        ASSERT_EQ(Selection(s), 1) << c.clicked;
        KeyDown(ui::VK_DOWN);
        KeyUp(ui::VK_DOWN);
        EXPECT_EQ(Selection(s), 3) << c.clicked;
        EXPECT_EQ(Text(s.GetForeignWordPane()), "hello") << c.clicked;
    }
}

TEST_F(Vocabulary, WordSoundThenItsTranslation) {
    WriteChapter();
    TestVocabulary& s = Show();
    ClickRow(s, 3);
    EXPECT_EQ(s.GetWordSound(), nullptr);
    // The click only sets the name and the timer; the sound itself starts when the timer fires,
    // after which the timer is off until the sound ends.
    Advance(100);
    EXPECT_EQ(s.GetWordSoundName(), "SND_VS_EN01VSS2001");
    EXPECT_NE(s.GetWordSound(), nullptr);
    EXPECT_EQ(s.GetWordTimer(), 0u);
    WordSoundEnds(s);
    EXPECT_EQ(s.GetPendingSound(), "");
    // The end of the word sound starts the timer again, this time for the translation.
    EXPECT_NE(s.GetWordTimer(), 0u);
    // The wait before the translation is 100: after 90 the old name still stands, and the next 10
    // bring the new one.
    Advance(90);
    EXPECT_EQ(s.GetWordSoundName(), "SND_VS_EN01VSS2001");
    Advance(10);
    EXPECT_EQ(s.GetWordSoundName(), "SND_VS_EN01VSNS2001");
    WordSoundEnds(s);
    EXPECT_EQ(s.GetNativeSound(), "");
    // The end of the translation starts no further timer, so the chain is over.
    EXPECT_EQ(s.GetWordTimer(), 0u);
}

TEST_F(Vocabulary, NoTranslationSoundWithNativeOffOrWithoutItsName) {
    WriteChapter();
    TestVocabulary& s = Show();
    // A sound name without "VSS" has no translation.
    ClickRow(s, 5);
    EXPECT_EQ(s.GetNativeSound(), "");
    // The NATIVE toggle off.
    s.GetNativeToggle()->SetSelected(0);
    Command(s, CCanvasVocabulary::CMD_NATIVE);
    EXPECT_FALSE(s.GetShowNative());
    EXPECT_FALSE(Visible(&s.GetNativeWordPane()));
    ClickRow(s, 3);
    EXPECT_EQ(s.GetPendingSound(), "SND_VS_EN01VSS2001");
    EXPECT_EQ(s.GetNativeSound(), "");
    Advance(100);
    WordSoundEnds(s);
    // As long as the translation would have taken to start; the name stays that of the word, and
    // no timer is left.
    Advance(100);
    EXPECT_EQ(s.GetWordSoundName(), "SND_VS_EN01VSS2001");
    EXPECT_EQ(s.GetWordTimer(), 0u);
    // On again.
    s.GetNativeToggle()->SetSelected(1);
    Command(s, CCanvasVocabulary::CMD_NATIVE);
    EXPECT_TRUE(s.GetShowNative());
    EXPECT_TRUE(Visible(&s.GetNativeWordPane()));
    // The pane is filled with the current word's translation, not with that of a word shown before
    // it was hidden.
    EXPECT_EQ(Text(s.GetNativeWordPane()), "es-hello");
}

TEST_F(Vocabulary, AnotherWordOrLeavingCancelsTheChain) {
    WriteChapter();
    TestVocabulary& s = Show();
    ClickRow(s, 3);
    Advance(100);
    TSound* playing = s.GetWordSound();
    ASSERT_NE(playing, nullptr);
    // Choosing another word while one sounds replaces both waiting names, so the translation of
    // hello can no longer follow the sound of passport.
    ClickRow(s, 1);
    EXPECT_NE(s.GetWordSoundName(), "SND_VS_EN01VSS2001");
    EXPECT_EQ(s.GetPendingSound(), "SND_VS_EN01VSS2002");
    EXPECT_EQ(s.GetNativeSound(), "SND_VS_EN01VSNS2002");
    // Left before the timer: nothing of this screen is heard afterwards.
    Go(kIdSignIn);
    // These checks read the screen after it was left, so they rely on the frame keeping it alive.
    EXPECT_EQ(s.GetPendingSound(), "");
    EXPECT_EQ(s.GetNativeSound(), "");
    EXPECT_EQ(s.GetWordTimer(), 0u);
    // Three times the delay of the chain, so a timer still running would have started a sound by
    // now.
    Advance(300);
    EXPECT_EQ(s.GetWordSound(), nullptr);
}

TEST_F(Vocabulary, SentencesStepThroughBothMovies) {
    WriteChapter();
    TestVocabulary& s = Show();
    ASSERT_EQ(s.GetSentenceCount(), 3u);
    // The path is kept with backslashes but reaches the movie window with forward slashes, so the
    // two checks differ on purpose.
    EXPECT_TRUE(s.GetMovieStoryPath().ends_with("\\Movie\\EN01ST.MOV")) << s.GetMovieStoryPath();
    ASSERT_EQ(s.Story()->opened.size(), 1u);
    EXPECT_TRUE(s.Story()->opened[0].ends_with("/Movie/EN01ST.MOV")) << s.Story()->opened[0];
    // The action movie is not opened until a sentence needs it.
    EXPECT_EQ(s.Action()->opened.size(), 0u);
    // The story movie was opened for the first sentence of the first word; its first frame shows.
    EXPECT_EQ(s.GetCurrentMovie(), s.GetStoryMovie());
    EXPECT_TRUE(Visible(s.GetStoryMovie()));
    // A segment one unit long, from 100 * 20 = 2000, shows the sentence's first frame without
    // playing the sentence.
    EXPECT_EQ(s.Story()->segments.back(), (std::pair<long, long>{2000, 2001}));
    EXPECT_EQ(Text(s.GetForeignSentencePane()), "Your passport, please.");
    EXPECT_EQ(Text(s.GetNativeSentencePane()), "es Your passport, please.");
    EXPECT_FALSE(s.GetPreviousButton()->IsEnabled());
    EXPECT_TRUE(s.GetNextButton()->IsEnabled());
    EXPECT_EQ(s.GetPaletteName().substr(s.GetPaletteName().size() - 2), "ST");

    Command(s, CCanvasVocabulary::CMD_NEXT);
    EXPECT_EQ(s.GetCurrentMovie(), s.GetActionMovie());
    EXPECT_TRUE(Visible(s.GetActionMovie()));
    EXPECT_FALSE(Visible(s.GetStoryMovie()));
    EXPECT_EQ(s.GetPaletteName().substr(s.GetPaletteName().size() - 2), "AC");
    EXPECT_EQ(s.Action()->segments.back(), (std::pair<long, long>{6000, 6001}));
    EXPECT_EQ(Text(s.GetForeignSentencePane()), "I lost my passport.");
    EXPECT_TRUE(s.GetPreviousButton()->IsEnabled());

    Command(s, CCanvasVocabulary::CMD_HEAR_CONTEXT);
    // Hearing the sentence plays its whole segment, from 300 * 20 = 6000 to 390 * 20 = 7800.
    EXPECT_EQ(s.Action()->segments.back(), (std::pair<long, long>{6000, 7800}));
    EXPECT_TRUE(s.Action()->playing);

    // Stepping on stops the movie that is playing before the other one is shown.
    Command(s, CCanvasVocabulary::CMD_NEXT);
    EXPECT_FALSE(s.Action()->playing);
    EXPECT_EQ(s.GetCurrentMovie(), s.GetStoryMovie());
    EXPECT_EQ(Text(s.GetForeignSentencePane()), "Here is the passport.");
    EXPECT_FALSE(s.GetNextButton()->IsEnabled());
    // On the last sentence NEXT changes nothing, even when the command arrives in spite of the
    // disabled button. The three PREVIOUS commands that follow go from 2 to 1 to 0 and then stay
    // at 0.
    Command(s, CCanvasVocabulary::CMD_NEXT);
    EXPECT_EQ(s.GetSentenceIndex(), 2);
    Command(s, CCanvasVocabulary::CMD_PREVIOUS);
    Command(s, CCanvasVocabulary::CMD_PREVIOUS);
    Command(s, CCanvasVocabulary::CMD_PREVIOUS);
    EXPECT_EQ(s.GetSentenceIndex(), 0);

    // A word whose segment record is missing: no sentence, no movie.
    ClickRow(s, 3);
    // The sentence counts by its context record, although the segment 7999 it points to does not
    // exist; its text is then empty and the movie hidden.
    EXPECT_EQ(s.GetSentenceCount(), 1u);
    EXPECT_EQ(Text(s.GetForeignSentencePane()), "");
    EXPECT_FALSE(Visible(s.GetCurrentMovie()));
}

TEST_F(Vocabulary, PicturesByMode) {
    WriteChapter();
    TestVocabulary& s = Show();
    ClickRow(s, 3);
    EXPECT_EQ(s.GetPicture()->GetResourceName(), "ANI_01_EN01P0011");
    ClickRow(s, 1); // no picture in ESSENTIAL: the previous one stays
    EXPECT_EQ(s.GetPicture()->GetResourceName(), "ANI_01_EN01P0011");
    EXPECT_TRUE(Visible(s.GetPicture()));
    Command(s, CCanvasVocabulary::CMD_EXTRA);
    // In EXTRA row 2 is ticket and row 3 is suitcase, not the words these rows hold in ESSENTIAL.
    ClickRow(s, 2);
    EXPECT_EQ(s.GetPicture()->GetResourceName(), "ANI_01_EN01P0012");
    EXPECT_TRUE(Visible(s.GetPicture()));
    ClickRow(s, 3); // no picture in EXTRA: hidden
    EXPECT_FALSE(Visible(s.GetPicture()));
}

TEST_F(Vocabulary, ModelSoundBeforeRecording) {
    WriteChapter();
    TestVocabulary& s = Show();
    // Starts the word's timer on purpose, so that there is a waiting sound for the model request
    // to cancel.
    ClickRow(s, 3);
    bool chainQuiet = false;
    // Takes the state at the moment the prompt plays. A check after the message returned could not
    // tell whether the chain was stopped before the model sound or after it.
    prompts().onPrompt = [&](const std::string&) { chainQuiet = s.GetWordTimer() == 0 && s.GetPendingSound().empty(); };
    const auto r = ui::sendMessage(s.GetSafeHwnd(), MSG_RECOBJ_PLAY_MODEL,
                                   reinterpret_cast<ui::WPARAM>(s.GetSpeechRec()), 0);
    EXPECT_EQ(r, 1);
    ASSERT_FALSE(prompts().prompts.empty());
    EXPECT_EQ(prompts().prompts.back().name, "SND_VS_EN01VSS2001");
    // The prompt is waited for, so the model sound is over before the message returns and
    // recording can start.
    EXPECT_FALSE(prompts().prompts.back().noWait);
    EXPECT_TRUE(chainQuiet);
    EXPECT_EQ(s.GetWordSound(), nullptr);
    EXPECT_EQ(ui::sendMessage(s.GetSafeHwnd(), MSG_RECOBJ_SCORE, 80, 0), 0);
}

TEST_F(Vocabulary, EmptyChapterAndMissingMoviesShowNothing) {
    // No vocabulary, no headings.
    TestVocabulary& s = Show();
    EXPECT_TRUE(Rows(s).empty());
    EXPECT_EQ(Text(s.GetForeignWordPane()), "");
    EXPECT_EQ(s.GetSentenceCount(), 0u);
    Command(s, CCanvasVocabulary::CMD_NEXT);
    Command(s, CCanvasVocabulary::CMD_HEAR_CONTEXT);
    Command(s, CCanvasVocabulary::CMD_EXTRA);
    EXPECT_TRUE(Rows(s).empty());
    // Leaving must work as well when no word was ever selected.
    Go(kIdSignIn);
}

} // namespace

namespace {

TEST_F(Vocabulary, ACourseInTheLearnersOwnLanguageHasNoTogglesNorTranslations) {
    auto* same = const_cast<AppVariable*>(GetAppVariables()->Find("FOREIGN_IS_NATIVE"));
    ASSERT_NE(same, nullptr);
    // Set before Show, because the screen decides while it is built whether to make the toggles
    // and their panel.
    same->integer = 1;
    WriteChapter();
    TestVocabulary& s = Show();
    EXPECT_EQ(s.GetForeignToggle(), nullptr);
    EXPECT_EQ(s.GetNativeToggle(), nullptr);
    EXPECT_EQ(s.GetPanel(), nullptr);
    EXPECT_FALSE(Visible(&s.GetNativeWordPane()));
    EXPECT_FALSE(Visible(&s.GetNativeSentencePane()));
    EXPECT_TRUE(Visible(&s.GetForeignSentencePane()));
    // The foreign word pane takes the sentence pane's height; the list ends 5 pixels above it.
    const auto place = [&](const TWnd& w) {
        return ui::mapWindowRect({}, s.GetSafeHwnd(), ui::getWindowRect(w.GetSafeHwnd()));
    };
    EXPECT_EQ(place(s.GetForeignWordPane()).top, place(s.GetForeignSentencePane()).top);
    EXPECT_EQ(place(s.GetWordList()).bottom, place(s.GetForeignWordPane()).top - 5);
    ClickRow(s, 3);
    EXPECT_EQ(s.GetPendingSound(), "SND_VS_EN01VSS2001");
    EXPECT_EQ(s.GetNativeSound(), "");
    Command(s, CCanvasVocabulary::CMD_NATIVE);
    // With no toggle to read, the command leaves the translation off.
    EXPECT_FALSE(s.GetShowNative());
    // Put back by hand at the end of the test, since the variable was changed directly in the
    // program's table.
    same->integer = 0;
}

TEST_F(Vocabulary, MissingMoviesAndAMissingModelSound) {
    WriteChapter();
    // Takes the place of the factory from SetUp under the same name; TearDown unregisters that
    // name either way.
    shell::RegisterScreenFactory("CCanvasVocabulary", [](std::uint16_t) {
        auto screen = std::make_unique<TestVocabulary>();
        screen->refuseMovies = true;
        return screen;
    });
    TestVocabulary& s = Show();
    EXPECT_EQ(Text(s.GetForeignSentencePane()), "Your passport, please.");
    Command(s, CCanvasVocabulary::CMD_HEAR_CONTEXT);
    // The movie window exists but refused its file, so no segment is asked of it, while the
    // sentence texts still step on.
    EXPECT_TRUE(s.Story()->segments.empty());
    EXPECT_FALSE(s.Story()->playing);
    Command(s, CCanvasVocabulary::CMD_NEXT);
    EXPECT_EQ(Text(s.GetForeignSentencePane()), "I lost my passport.");
    // The model's name has no sound: the frame says so, and recording goes on.
    boxes.clear();
    // The answer is 1 just as when the sound exists, which is what lets recording go on. The name
    // is that of passport, since stepping through sentences does not change the word.
    EXPECT_EQ(ui::sendMessage(s.GetSafeHwnd(), MSG_RECOBJ_PLAY_MODEL, reinterpret_cast<ui::WPARAM>(s.GetSpeechRec()), 0),
              1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Sound not found:  SND_VS_EN01VSS2002");
}

} // namespace
