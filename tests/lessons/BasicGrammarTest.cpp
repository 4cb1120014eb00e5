// The grammar lesson: points read from a chapter written by the test, movie frames bringing the
// sentences into the list and the subtitle, the page mode with its sentences and links.
#include "tests/lessons/LessonsFixture.h"

#include <filesystem>
#include <fstream>

#include "data/ExerciseRecords.h"
#include "framework/ButtonFlex.h"
#include "framework/ButtonTab.h"
#include "framework/EditBox.h"
#include "framework/OwnerDrawListBox.h"
#include "framework/SmackerWin.h"
#include "framework/WebBrowser.h"
#include "lessons/CBasicGram.h"
#include "lessons/Register.h"
#include "platform/ui/controls/ControlMessages.h"
#include "platform/ui/controls/Dialog.h"
#include "shell/ScreenIds.h"
#include "tests/support/LogCapture.h"

using namespace lessontest;

namespace {

// A sentence record of point `point`: listed and subtitled at `time`, with a recording.
std::unique_ptr<CDATACGrammarAction> Sentence(std::uint32_t key, std::uint32_t point, std::uint32_t number,
                                              const std::string& time, const std::string& text, bool list = true,
                                              bool subtitle = true) {
    auto r = std::make_unique<CDATACGrammarAction>();
    r->m_nID = key;
    r->m_nItem = point;
    r->m_nValue = number;
    // The "list " prefix keeps the row text different from the subtitle text, so a comparison
    // shows which of the two fields reached the list or the subtitle.
    r->m_strText1 = "list " + text;
    r->m_bFlag1 = list;
    r->m_strText2 = text;
    r->m_bFlag3 = subtitle;
    r->m_bFlag4 = 1;
    r->m_strText3 = time;
    r->m_bFlag5 = 1;
    return r;
}

// Builds the record that opens a point. One string carries four parts split by semicolons:
// "p1.htm;First;m1.smk;3" is the page, the title, the movie and the number of sentences to take.
std::unique_ptr<CDATACGrammarAction> Header(std::uint32_t key, std::uint32_t point, const std::string& header) {
    auto r = std::make_unique<CDATACGrammarAction>();
    r->m_nID = key;
    r->m_nItem = point;
    r->m_strSentence = header;
    return r;
}

// A grammar list in file order.
struct GrammarList : DataList {
    GrammarList() { SetMode(DataList::Ordered); }
};

// The rate field has three forms. Negative counts hundred-thousandths of a second per frame, so
// -6667 gives 100000 / 6667 = 14 whole frames a second; positive counts milliseconds per frame;
// zero falls back to the second argument. The fourth part of a time adds only whole seconds at 30
// to the second: 45 adds one, 15 adds none. An empty or cut-off time gives frame 0.
TEST(GrammarPoints, TimesBecomeFramesAtTheMoviesRate) {
    const struct {
        const char* time;
        std::int32_t field;
        int frame;
    } cases[] = {
        {"00:01:05:15", -6667, 910}, // 65 s x 14 (15 frames add nothing)
        {"00:01:05:15", 0, 1300},    // the default of 20 a second
        {"00:00:02:45", -10000, 30}, // 3 s at 10 a second
        {"00:00:02:00", 100, 20},    // 100 ms a frame
        {"01:00:00:00", -10000, 36000},
        {"", -10000, 0},
        {"00:0", -10000, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(GrammarPoints::TimeToFrame(c.time, 20, c.field), c.frame) << c.time << " " << c.field;
}

// Damaged numbers in a chapter or its movie: a point number past the list is left out (it once sized
// the points and ended the program), and no time overflows on its way to a frame.
TEST(GrammarPoints, BadNumbersAreLeftOutAndTimesNeverOverflow) {
    const struct {
        const char* name;
        // The list holds three records, so 4 fails the check against its size, while 3 and 2 pass
        // it and are refused because no header opened such a point. The two largest values would
        // turn negative in a signed 32-bit number.
        std::uint32_t lastPoint; // of a last sentence record after point 1's two records
        const char* time;        // of point 1's sentence
        std::int32_t field;      // the movie's rate field
        int points;
        // 64 bits wide, because 99:99:99 is 362439 seconds, and at the 100000 frames a second of
        // rate -1 that makes 36243900000.
        std::int64_t frame;
        const char* refused; // what the log says of the last record, or null
    } cases[] = {
        {"huge point", 4294967295u, "00:00:01:00", 0, 1, 20, "more than the list's 3 records"},
        {"point 2^31", 2147483648u, "00:00:01:00", 0, 1, 20, "more than the list's 3 records"},
        {"point past the list", 4, "00:00:01:00", 0, 1, 20, "more than the list's 3 records"},
        {"point the chapter does not hold", 3, "00:00:01:00", 0, 1, 20, "a point the chapter does not hold"},
        {"point without a header", 2, "00:00:01:00", 0, 1, 20, "a point the chapter does not hold"},
        {"rate -1", 1, "00:00:01:00", -1, 1, 100000, nullptr},
        {"99:99:99 at rate -1", 1, "99:99:99", -1, 1, 36243900000, nullptr},
        {"99:99:99:99 at the default", 1, "99:99:99:99", 0, 1, 7248840, nullptr},
    };
    for (const auto& c : cases) {
        GrammarList list;
        list.Add(Header(1, 1, "p.htm;T;m.smk;1"));
        list.Add(Sentence(2, 1, 1, c.time, "s"));
        // Where lastPoint is 1 this repeats sentence 1 of a point whose count is 1, and the slot
        // must still hold "s" from the record before it.
        list.Add(Sentence(3, c.lastPoint, 1, "00:00:02:00", "last"));
        // Opened before Load, so that the messages written while loading are caught.
        testsupport::LogCapture log;
        GrammarPoints points;
        ASSERT_EQ(points.Load(&list), GrammarPoints::Result::Loaded) << c.name;
        EXPECT_EQ(points.points, c.points) << c.name;
        EXPECT_EQ(points.title[0], "T") << c.name;
        EXPECT_EQ(points.sentence[0], "s") << c.name;
        // Compared with a bool so that both directions are checked: a refused record must be
        // logged, and an accepted one must not be.
        EXPECT_EQ(log.Contains("record 3 has the point number"), c.refused != nullptr) << c.name;
        if (c.refused) {
            EXPECT_TRUE(log.Contains(c.refused)) << c.name;
        }
        EXPECT_EQ(GrammarPoints::TimeToFrame(c.time, 20, c.field), c.frame) << c.name;
    }
}

TEST(GrammarPoints, TheFocusIsThePartBetweenTwoAsterisks) {
    const struct {
        const char* text;
        const char* shown;
        int start, end;
    } cases[] = {
        {"I *am* here", "I am here", 2, 4},
        {"no focus", "no focus", -1, -1},
        {"*all*", "all", 0, 3},
        {"open *end", "open end", 5, 8},
        {"a *b* *c*", "a b *c*", 2, 3},
    };
    for (const auto& c : cases) {
        // Starting at 0 makes the -1, -1 case meaningful: Focus has to write both values even when
        // it finds no asterisk.
        int start = 0, end = 0;
        EXPECT_EQ(GrammarPoints::Focus(c.text, start, end), c.shown);
        EXPECT_EQ(start, c.start) << c.text;
        EXPECT_EQ(end, c.end) << c.text;
    }
}

TEST(GrammarPoints, SoundNamesOfSentencesAndLinks) {
    // The index counts from zero and the recording from one, padded to four digits: index 2 gives
    // 0003 and index 11 gives 0012.
    EXPECT_EQ(CBasicGram::SentenceSoundName("EN", "50", 2), "EN50BGSS0003");
    EXPECT_EQ(CBasicGram::SentenceSoundName("EN", "50", 11), "EN50BGSS0012");
    // At most 11 characters after "sound=" are used, which is why EXTRA is cut off. The characters
    // taken must all be letters or digits, otherwise the whole name is empty rather than shortened
    // to its valid part.
    const struct {
        const char* url;
        const char* name;
    } links[] = {
        {"page.htm?sound=EN50VSS0011", "SND_VS_EN50VSS0011"},
        {"x?sound=EN50VSS0011EXTRA", "SND_VS_EN50VSS0011"},
        {"x?sound=EN50", "SND_VS_EN50"},       // fewer characters: what is there
        {"x?sound=../EN50VSS0", ""},           // not letters and digits: nothing
        {"x?sound=", ""},
        {"http://127.0.0.1/page.htm", ""},
    };
    for (const auto& l : links) EXPECT_EQ(CBasicGram::LinkSoundName(l.url), l.name) << l.url;
}

// A sentence goes to slot (point - 1) * 20 + number - 1, whatever order the records come in, so
// number 3 of point 1 lands in slot 2 and number 20 of point 2 in slot 39. Numbers outside 1 to 20
// are logged and skipped.
TEST(GrammarPoints, HeadersAndSentencesFillTheSlots) {
    GrammarList list;
    list.Add(Header(1, 1, "p1.htm;First;m1.smk;3"));
    list.Add(Sentence(2, 1, 3, "00:00:01:00", "c"));
    list.Add(Sentence(3, 1, 1, "00:00:02:00", "a"));
    list.Add(Sentence(4, 1, 0, "00:00:03:00", "zero"));
    list.Add(Sentence(5, 1, 21, "00:00:03:00", "over"));
    list.Add(Sentence(6, 1, 2, "00:00:03:00", "b"));
    // The header's count of 3 is used up by the accepted records c, a and b; the refused numbers 0
    // and 21 do not use it up. It limits how many records are taken, not how high their numbers
    // go: point 2 has a count of 1 and still fills slot 20 of its block.
    list.Add(Sentence(7, 1, 4, "00:00:04:00", "past the count"));
    // One name uses a backslash and the other a forward slash, since both must be refused. The
    // refusal empties only that name; the title and the sentences of the point still load.
    list.Add(Header(8, 2, "..\\p2.htm;Second;../m2.smk;1"));
    list.Add(Sentence(9, 2, 20, "00:00:01:00", "last"));
    testsupport::LogCapture log;
    GrammarPoints points;
    ASSERT_EQ(points.Load(&list), GrammarPoints::Result::Loaded);
    EXPECT_EQ(points.points, 2);
    EXPECT_EQ(points.page[0], "p1.htm");
    EXPECT_EQ(points.title[0], "First");
    EXPECT_EQ(points.movie[0], "m1.smk");
    EXPECT_EQ(points.sentences[0], 3);
    EXPECT_EQ(points.sentence[0], "a");
    EXPECT_EQ(points.sentence[1], "b");
    EXPECT_EQ(points.sentence[2], "c");
    EXPECT_EQ(points.listText[2], "list c");
    EXPECT_FALSE(points.filled[3]) << "the point's count ends its walk";
    EXPECT_TRUE(points.filled[39]);
    EXPECT_EQ(points.title[1], "Second");
    EXPECT_EQ(points.page[1], "") << "a name with a path is refused";
    EXPECT_EQ(points.movie[1], "");
    EXPECT_TRUE(log.Contains("sentence 0 of point 1 has no slot"));
    EXPECT_TRUE(log.Contains("sentence 21 of point 1 has no slot"));
    EXPECT_TRUE(log.Contains("is not a plain file name"));

    // An empty list and a null list give the same result. A list that has records but only point 0
    // is a separate case, NoPoints, and that one is logged.
    GrammarList empty;
    EXPECT_EQ(points.Load(&empty), GrammarPoints::Result::NoData);
    EXPECT_EQ(points.Load(nullptr), GrammarPoints::Result::NoData);
    GrammarList none;
    none.Add(Header(1, 0, "p.htm;T;m.smk;1"));
    EXPECT_EQ(points.Load(&none), GrammarPoints::Result::NoPoints);
    EXPECT_TRUE(log.Contains("Total number of movies is 0"));
}

// There are slots for three points of 20 sentences. The fourth point still counts and keeps its
// title, but its sentence is refused; slot 40 is the first one of point 3.
TEST(GrammarPoints, AFourthPointHasNoSlots) {
    GrammarList list;
    for (std::uint32_t p = 1; p <= 4; ++p) {
        list.Add(Header(p * 10, p, "p.htm;T" + std::to_string(p) + ";m.smk;1"));
        list.Add(Sentence(p * 10 + 1, p, 1, "00:00:01:00", "s"));
    }
    testsupport::LogCapture log;
    GrammarPoints points;
    ASSERT_EQ(points.Load(&list), GrammarPoints::Result::Loaded);
    EXPECT_EQ(points.points, 4);
    EXPECT_EQ(points.title[3], "T4");
    EXPECT_TRUE(points.filled[40]);
    EXPECT_TRUE(log.Contains("sentence 1 of point 4 has no slot"));
}

// Opens the real screen on a chapter that each test writes into the GrammarAction list, then
// drives it with messages and movie notifications instead of a mouse and a playing movie.
class BasicGrammar : public LessonTest {
protected:
    void SetUp() override {
        LessonTest::SetUp();
        RegisterLessonScreens();
        // Starts from an empty list, so that a test sees only the records it adds itself.
        List("GrammarAction").RemoveAll();
        // Answers each message box with OK at once and keeps its text, so no test waits for a
        // user. The hook holds a pointer to this fixture, which is why TearDown takes it out
        // again.
        desk.setMessageBoxHook([this](const ui::MessageBoxRequest& box) {
            boxes.push_back(box.text);
            return ui::IDOK;
        });
    }
    void TearDown() override {
        desk.setMessageBoxHook({});
        // One test changes the course mode on the application object; without this reset the next
        // test could open the screen in the pages-only layout.
        if (GetMainApp()) GetMainApp()->m_nCourseMode = 0;
        LessonTest::TearDown();
    }
    // Two points; the first with three sentences at seconds 1, 2 and 3 of its movie (sentence 2
    // without subtitle), the second with one.
    void WriteChapter() {
        // The sentences of point 1 are added as 3, 1, 2 on purpose, so that a list in the right
        // order proves sorting by number. Call this before Show, as the screen takes its points
        // from these records.
        auto& g = List("GrammarAction");
        g.Add(Header(1, 1, "gram1.htm;Nouns;gram1.smk;3"));
        g.Add(Sentence(2, 1, 3, "00:00:03:00", "the *third*"));
        g.Add(Sentence(3, 1, 1, "00:00:01:00", "the *first*"));
        g.Add(Sentence(4, 1, 2, "00:00:02:00", "second", true, false));
        g.Add(Header(5, 2, "gram2.htm;Verbs;gram2.smk;1"));
        g.Add(Sentence(6, 2, 1, "00:00:01:00", "verb"));
    }
    // The screen change may need several rounds of pending messages, so up to 20 are pumped until
    // the current canvas is the grammar screen. It throws instead of returning null, because
    // callers get a reference.
    CBasicGram& Show() {
        Go(kIdBasicGrammar);
        for (int i = 0; i < 20 && !dynamic_cast<CBasicGram*>(frame().GetCurrentCanvas()); ++i) desk.pumpPending();
        auto* screen = dynamic_cast<CBasicGram*>(frame().GetCurrentCanvas());
        if (!screen) throw std::runtime_error("the screen is not shown");
        return *screen;
    }
    // A null list gives no rows, so an empty result alone does not prove that the list control
    // exists.
    static std::vector<std::string> Rows(const TOWNERDRAWLB* list) {
        std::vector<std::string> rows;
        for (std::size_t i = 0; list && i < list->GetRecordCount(); ++i) rows.push_back(list->GetRecord(static_cast<int>(i))->m_strText);
        return rows;
    }
    static int Selection(const TOWNERDRAWLB* list) {
        return static_cast<int>(ui::sendMessage(list->GetSafeHwnd(), ui::LB_GETCURSEL, 0, 0));
    }
    static std::string Text(const TWnd* w) { return ui::getWindowText(w->GetSafeHwnd()); }
    static bool Visible(const TWnd* w) { return w && w->HasWindow() && ui::isWindowVisible(w->GetSafeHwnd()); }
    // Sends the button's message straight to the screen, so a command also arrives when its button
    // is disabled or was never created. Some tests depend on this.
    static void Command(CBasicGram& s, unsigned id) { ui::sendMessage(s.GetSafeHwnd(), MSG_FLEXBUTTON_UP, id, 0); }
    // Setting the selection by message does not notify the parent under the Win32 rules, so the
    // selection change is sent by hand as a second step.
    static void Choose(CBasicGram& s, int row) {
        ui::sendMessage(s.GetList()->GetSafeHwnd(), ui::LB_SETCURSEL, static_cast<ui::WPARAM>(row), 0);
        ui::sendMessage(s.GetSafeHwnd(), ui::WM_COMMAND, ui::MAKEWPARAM(CBasicGram::kListId, ui::LBN_SELCHANGE), 0);
    }
    std::vector<std::string> boxes;
};

TEST_F(BasicGrammar, MovieFramesBringTheSentencesInAtTheirTimes) {
    WriteChapter();
    CBasicGram& s = Show();
    ASSERT_EQ(s.GetTabCount(), 2);
    EXPECT_EQ(s.GetTab(1)->GetText(), "Verbs");
    EXPECT_TRUE(s.IsMovieMode());
    EXPECT_TRUE(Visible(s.GetMovie()));
    EXPECT_FALSE(Visible(s.GetBrowser()));
    EXPECT_FALSE(s.GetGoBack()->IsEnabled());
    // Without a movie the rate is 20 frames a second: sentence 3 at frame 60 comes first.
    s.OnMovieStatus(SMACKER_FRAME_SHOWN, 59);
    EXPECT_TRUE(Rows(s.GetList()).empty()) << "a frame never shown brings nothing";
    // Three seconds at 20 frames a second is exactly frame 60; frame 59 just before it matched
    // nothing.
    s.OnMovieStatus(SMACKER_FRAME_SHOWN, 60);
    // The row keeps its asterisks, while the subtitle below is shown without them.
    EXPECT_EQ(Rows(s.GetList()), (std::vector<std::string>{"list the *third*"}));
    EXPECT_EQ(Text(s.GetSubtitle()), "the third");
    s.OnMovieStatus(SMACKER_FRAME_SHOWN, 20);
    // The row is put in by sentence number, not by arrival, so the first sentence goes above the
    // third and the selection moves to the row just brought in.
    EXPECT_EQ(Rows(s.GetList()), (std::vector<std::string>{"list the *first*", "list the *third*"}));
    EXPECT_EQ(Selection(s.GetList()), 0);
    s.OnMovieStatus(SMACKER_FRAME_SHOWN, 40);
    EXPECT_EQ(Rows(s.GetList()), (std::vector<std::string>{"list the *first*", "list second", "list the *third*"}));
    EXPECT_EQ(Selection(s.GetList()), 1);
    EXPECT_EQ(Text(s.GetSubtitle()), "") << "a sentence without subtitle empties it";
    // The same time again replaces its own entry.
    s.OnMovieStatus(SMACKER_FRAME_SHOWN, 60);
    EXPECT_EQ(Rows(s.GetList()).size(), 3u);
    EXPECT_EQ(Selection(s.GetList()), 2);
    // The end empties the subtitle and the list.
    s.OnMovieStatus(SMACKER_ENDED, 0);
    EXPECT_EQ(Text(s.GetSubtitle()), "");
    EXPECT_EQ(s.GetPlay()->GetText(), GetAppString("PLAY"));
}

TEST_F(BasicGrammar, PageModeListsEverySentenceAndPlaysTheChosenOne) {
    WriteChapter();
    CBasicGram& s = Show();
    Command(s, CBasicGram::kTextId);
    EXPECT_FALSE(s.IsMovieMode());
    EXPECT_TRUE(Visible(s.GetBrowser()));
    EXPECT_FALSE(Visible(s.GetMovie()));
    EXPECT_FALSE(s.GetPlay()->IsEnabled());
    EXPECT_FALSE(s.GetReset()->IsEnabled());
    EXPECT_EQ(Rows(s.GetList()), (std::vector<std::string>{"list the *first*", "list second", "list the *third*"}));
    EXPECT_EQ(Text(s.GetSubtitle()), "the first") << "the first sentence shown, not heard";
    // Emptied here so that the counts below cover only the recordings started by picking a row.
    prompts().prompts.clear();
    Choose(s, 2);
    EXPECT_EQ(Text(s.GetSubtitle()), "the third");
    ASSERT_EQ(prompts().prompts.size(), 1u);
    // Row 2 is the third sentence, hence 0003 after the language prefix and the chapter.
    EXPECT_EQ(prompts().prompts[0].name, GetAppString("LanguagePrefix") + frame().GetCurrentChapterId() + "BGSS0003");
    Choose(s, 2);
    EXPECT_EQ(prompts().prompts.size(), 1u) << "the same entry again is not handled";
    // Another point refills the list; its first row can be picked at once.
    Command(s, CBasicGram::kFirstTabId + 1);
    EXPECT_EQ(Rows(s.GetList()), (std::vector<std::string>{"list verb"}));
    EXPECT_EQ(s.GetTab(1)->GetTabState(), 0) << "in front";
    EXPECT_EQ(s.GetTab(0)->GetTabState(), 1);
    // The refill leaves row 0 open to a pick, so the prompt count goes from 1 to 2 even though it
    // is the first row.
    Choose(s, 0);
    EXPECT_EQ(Text(s.GetSubtitle()), "verb");
    EXPECT_EQ(prompts().prompts.size(), 2u);
    // Back to the movie.
    Command(s, CBasicGram::kTextId);
    EXPECT_TRUE(s.IsMovieMode());
    // Movie mode starts with an empty list again, because there the rows come in with the frames.
    EXPECT_TRUE(Rows(s.GetList()).empty());
    EXPECT_TRUE(s.GetPlay()->IsEnabled());
    EXPECT_FALSE(s.GetGoBack()->IsEnabled());
}

TEST_F(BasicGrammar, SoundLinksPlayAndOtherLinksLeaveThePage) {
    WriteChapter();
    CBasicGram& s = Show();
    Command(s, CBasicGram::kTextId);
    prompts().prompts.clear();
    // True means the screen has dealt with the link itself and the browser must stay on its page;
    // false lets the navigation go on.
    EXPECT_TRUE(s.OnBeforeNavigate2("file:///x/gram1.htm?sound=EN50VSS0011"));
    ASSERT_EQ(prompts().prompts.size(), 1u);
    EXPECT_EQ(prompts().prompts[0].name, "SND_VS_EN50VSS0011");
    testsupport::LogCapture log;
    // A sound link with an unusable name still returns true: nothing is played, but the page is
    // not left either.
    EXPECT_TRUE(s.OnBeforeNavigate2("gram1.htm?sound=..%2F..%2Fx"));
    EXPECT_EQ(prompts().prompts.size(), 1u);
    EXPECT_TRUE(log.Contains("names no word recording"));
    EXPECT_FALSE(s.OnBeforeNavigate2("http://127.0.0.1:1/other.htm"));
    EXPECT_TRUE(s.GetGoBack()->IsEnabled());
    // The browser is on the point's own page: GO_BACK turns itself off instead of going back.
    const std::filesystem::path folder = std::filesystem::path(PARLAVO_TEST_TMP) / "grammar-pages";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "gram1.htm") << "<html><body><p>Nouns</p></body></html>";
    s.GetBrowser()->Navigate((folder / "gram1.htm").string());
    // Lets the navigation finish before GO_BACK looks at where the browser is.
    desk.pumpPending();
    Command(s, CBasicGram::kGoBackId);
    EXPECT_FALSE(s.GetGoBack()->IsEnabled()) << s.GetBrowser()->GetLocationName();
    EXPECT_FALSE(s.OnBeforeNavigate2("http://127.0.0.1:1/other.htm"));
    // Going to the point's own page turns GO_BACK off again after the other link; the file name
    // decides, not the folder.
    EXPECT_FALSE(s.OnBeforeNavigate2("file:///data/HTML/gram1.htm"));
    EXPECT_FALSE(s.GetGoBack()->IsEnabled());
}

TEST_F(BasicGrammar, OtherCourseAreasShowThePagesOnly) {
    WriteChapter();
    // Set before Show, since the screen chooses its controls when it is opened.
    GetMainApp()->m_nCourseMode = 1;
    CBasicGram& s = Show();
    EXPECT_FALSE(s.IsMovieMode());
    EXPECT_EQ(s.GetMovie(), nullptr);
    EXPECT_EQ(s.GetList(), nullptr);
    EXPECT_TRUE(Visible(s.GetBrowser()));
    EXPECT_EQ(s.GetTabCount(), 2);
    Command(s, CBasicGram::kFirstTabId + 1);
    EXPECT_EQ(s.GetCurPoint(), 1);
    Command(s, CBasicGram::kTextId); // no such button here
    EXPECT_FALSE(s.IsMovieMode());
}

TEST_F(BasicGrammar, ADamagedLastPointNumberLeavesTheOtherPointsShown) {
    WriteChapter();
    // A huge point number, or a point the chapter's two points do not reach.
    List("GrammarAction").Add(Sentence(7, 4294967295u, 1, "00:00:04:00", "damaged"));
    // With this record the list holds eight, so point 7 passes the check against the list's size
    // and is refused only because the chapter has no such point. The huge number above fails the
    // first check.
    List("GrammarAction").Add(Sentence(8, 7, 1, "00:00:04:00", "point seven"));
    CBasicGram& s = Show();
    EXPECT_EQ(s.GetTabCount(), 2);
    EXPECT_TRUE(s.IsMovieMode());
    Command(s, CBasicGram::kTextId);
    EXPECT_EQ(Rows(s.GetList()), (std::vector<std::string>{"list the *first*", "list second", "list the *third*"}));
}

TEST_F(BasicGrammar, WithoutDataOrPointsTheScreenStaysEmpty) {
    testsupport::LogCapture log;
    CBasicGram& s = Show();
    EXPECT_EQ(boxes, (std::vector<std::string>{GetAppString("NO_GRAMMAR_DATA")}));
    EXPECT_EQ(s.GetTabCount(), 0);
    EXPECT_EQ(s.GetBrowser(), nullptr);
    // Sent to a screen that has no tabs and no browser; the command must simply do nothing.
    Command(s, CBasicGram::kPlayId);
    // Leaves the screen, so that the second Show opens it anew and reads the changed list. The
    // reference s is not used after this.
    Go(kIdBasicMain);
    List("GrammarAction").Add(Header(1, 0, "p.htm;T;m.smk;1"));
    CBasicGram& again = Show();
    // Still the one box from the first visit: a chapter with records but no points is only logged,
    // without a message to the user.
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(log.Contains("Total number of movies is 0"));
    EXPECT_EQ(again.GetTabCount(), 0);
}

} // namespace
