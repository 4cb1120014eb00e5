// The pronunciation drills on the program with items written by the test: pages and columns by
// column number with their layout entries, captions from the notes, item selection with its sound,
// translation and model, the translation toggle, and the column play-through with its endings.
#include "tests/lessons/LessonsFixture.h"

#include <set>

#include "framework/ButtonFlex.h"
#include "framework/ButtonTab.h"
#include "lessons/LessonMessages.h"
#include "lessons/PronCanvas.h"
#include "resources/TResourceCtrlInfo.h"
#include "shell/ScreenIds.h"
#include "shell/ScreenRegistry.h"
#include "speech/SpeechRec.h"

using namespace lessontest;

namespace {

// A drill whose control layout holds the entries the test gives, and which keeps every name asked.
class TestPron : public CPronCanvas {
public:
    // Static because the factory creates the screen inside the program: a test has to supply the
    // entries before there is an object to give them to. They outlast a test, so `SetUp` clears
    // them.
    static inline std::map<std::string, TCtrlInfo> entries;
    // Mutable because the lookup is const. It belongs to one screen, so each newly made drill
    // starts with an empty set.
    mutable std::set<std::string> asked;

protected:
    // A name is noted even when no entry exists, so tests can check which controls the drill
    // looked for. Null means the layout says nothing about that control. The returned pointer
    // stays good while other entries are added, because a map does not move its elements.
    const TCtrlInfo* LayoutEntry(const std::string& name) const override {
        asked.insert(name);
        const auto it = entries.find(name);
        return it == entries.end() ? nullptr : &it->second;
    }
};

// Takes the four edges, not a position and a size.
TCtrlInfo Entry(int l, int t, int r, int b) {
    TCtrlInfo i;
    i.m_left = l;
    i.m_top = t;
    i.m_right = r;
    i.m_bottom = b;
    return i;
}

// Runs the real program but has it create `TestPron` for the drills. A test writes its records and
// layout entries first and then calls `Show`; the other helpers act on the screen that `Show`
// returned.
class Pronunciation : public LessonTest {
protected:
    void SetUp() override {
        LessonTest::SetUp();
        TestPron::entries.clear();
        // The screen is made through the registry, as the program makes it, and the id passed on
        // tells it which drill it is.
        shell::RegisterScreenFactory("CPronCanvas", [](std::uint16_t id) {
            auto screen = std::make_unique<TestPron>();
            screen->SetCanvasId(id);
            return screen;
        });
    }
    // The program is shut down first, while the factory is still registered; only then is the
    // factory taken out, so it does not remain for later tests.
    void TearDown() override {
        LessonTest::TearDown();
        shell::UnregisterScreenFactory("CPronCanvas");
    }
    // Vowels (heading 3) in columns 1 to 5, two items each; one alphabet item (heading 2).
    void WriteVowels() {
        // Gives ten vowels with keys 2100 to 2109, named by column and place: v10 and v11 in
        // column 1, up to v50 and v51 in column 5. The first of each pair has the article "a", the
        // second none.
        std::uint32_t key = 2100;
        for (int column = 1; column <= 5; ++column)
            for (int i = 0; i < 2; ++i) {
                const std::string n = std::to_string(column) + std::to_string(i);
                auto v = Word(key, 0, 3, "v" + n, i ? "" : "a", "SND_VS_EN00S00" + n, "", column);
                // The note holds the column's caption before the star and the page's after it, so
                // columns 1 to 3 name their page First and columns 4 and 5 Second.
                v->m_strText6 = column <= 3 ? "Column " + std::to_string(column) + " * First" : "Column * Second";
                // Only v21 lacks a translation; the test of the translation box depends on it.
                if (column == 2 && i == 1) v->m_strText4.clear();
                List("Vocabulary").Add(std::move(v));
                ++key;
            }
        List("Vocabulary").Add(Word(2200, 0, 2, "A", "", "SND_VS_EN00S0001", "", 1));
        // Sorting comes after the last record is added, and before a screen reads the lists.
        Sort();
    }
    // Messages are pumped a limited number of times until a drill is the current canvas, and a
    // failure throws, so no caller goes on without a screen. The reference is valid only while
    // that screen stays on show.
    TestPron& Show(int id) {
        Go(id);
        for (int i = 0; i < 20 && !dynamic_cast<TestPron*>(frame().GetCurrentCanvas()); ++i) desk.pumpPending();
        auto* screen = dynamic_cast<TestPron*>(frame().GetCurrentCanvas());
        if (!screen) throw std::runtime_error("the pronunciation screen is not shown");
        return *screen;
    }
    // Page and column both count from 0, and the column within its page, while the records number
    // columns from 1 through all pages. Page 1, column 1 is therefore column 5 of the records.
    static CPronListBox& ListOf(TestPron& s, int page, int column) {
        return *s.GetPages()[static_cast<std::size_t>(page)]->m_aColumns[static_cast<std::size_t>(column)].list;
    }
    // The selection is set before the message is sent because the message names only the list's
    // window, not the entry.
    void Select(TestPron& s, CPronListBox& list, int entry) {
        list.SetCurSel(entry);
        ui::sendMessage(s.GetSafeHwnd(), MSG_PRONLIST_SELECT, static_cast<ui::WPARAM>(list.GetSafeHwnd().toParam()), 0);
    }
    // Goes to the screen directly, so a command for a page that does not exist can be sent as
    // well.
    void Command(TestPron& s, int command) {
        ui::sendMessage(s.GetSafeHwnd(), MSG_FLEXBUTTON_UP, static_cast<ui::WPARAM>(command), 0);
    }
    // Needs a page on show: an empty drill has the current page -1, which is no valid index.
    void ClickHeader(TestPron& s, int column) {
        s.GetPages()[static_cast<std::size_t>(s.GetCurPage())]->m_aColumns[static_cast<std::size_t>(column)].header->FireClick();
    }
    // Time passes until the play-through has asked for `count` prompts (at most 20 s).
    bool PromptsReach(std::size_t count) {
        // `Advance` both moves the clock and handles posted messages, so the play-through can go
        // on. The loop ends as soon as the count is reached, and gives up instead of hanging when
        // it never is.
        for (int i = 0; i < 2000 && prompts().prompts.size() < count; ++i) Advance(10);
        return prompts().prompts.size() >= count;
    }
    static std::string Text(const TWnd* w) { return ui::getWindowText(w->GetSafeHwnd()); }
    static bool Visible(const TWnd* w) { return w && w->HasWindow() && ui::isWindowVisible(w->GetSafeHwnd()); }
};

TEST(PronunciationNotes, HeaderAndPageCaptions) {
    struct Case {
        const char* note;
        const char* header;
        const char* page;
    } cases[] = {
        {" Short vowels * Page 1 ", "Short vowels", "Page 1"},
        {" Whole note ", " Whole note ", " Whole note "},
        {"*Second", "", "Second"},
        {"a*b*c", "a", "b*c"},
    };
    // The note is split at its first star and both parts are trimmed, so "a*b*c" gives "a" and
    // "b*c". Without a star the whole note serves as both captions, its outer blanks kept.
    for (const Case& c : cases) {
        EXPECT_EQ(CPronCanvas::HeaderPart(c.note), c.header) << c.note;
        EXPECT_EQ(CPronCanvas::PagePart(c.note), c.page) << c.note;
    }
    CDATACVocabulary item;
    item.m_strText1 = "the";
    item.m_strText2 = "th";
    // The list shows two blanks between article and word, the expected phrase only one. Without an
    // article the list entry still starts with one blank.
    EXPECT_EQ(CPronCanvas::EntryText(item), "the  th");
    EXPECT_EQ(CPronCanvas::ExpectedPhrase(item), "the th");
    item.m_strText1.clear();
    EXPECT_EQ(CPronCanvas::EntryText(item), " th");
}

TEST_F(Pronunciation, FiveColumnsMakeTwoPagesWithTheirLayoutEntries) {
    WriteVowels();
    // The first number in a name is how many columns the page has, the second the column on it,
    // counted from 1. Five columns split into 3 and 2, so this is the first list of page one and
    // `ListBox_2_2` the second list of page two.
    TestPron::entries["ListBox_3_1"] = Entry(100, 150, 180, 300);
    TestPron::entries["ListBox_2_2"] = Entry(300, 150, 400, 300);
    TestPron& s = Show(kIdPronunciationLesson2);
    EXPECT_EQ(s.GetVariant(), 1);
    ASSERT_EQ(s.GetLastPage(), 1);
    EXPECT_EQ(s.GetPages()[0]->m_nColumns, 3);
    EXPECT_EQ(s.GetPages()[1]->m_nColumns, 2);
    for (const char* name : {"ListBox_3_1", "ListBox_3_2", "ListBox_3_3", "Button_3_1", "Button_3_3", "ListBox_2_1",
                             "ListBox_2_2", "Button_2_2", "Nav_1", "Nav_2"})
        EXPECT_TRUE(s.asked.count(name)) << name;
    EXPECT_FALSE(s.asked.count("ListBox_3_4"));
    EXPECT_FALSE(s.asked.count("ListBox_2_3"));
    // Captions, entries and visibility of the page on show.
    EXPECT_EQ(s.GetPages()[0]->m_pButton->GetText(), "First");
    EXPECT_EQ(s.GetPages()[1]->m_pButton->GetText(), "Second");
    EXPECT_EQ(s.GetPages()[0]->m_aColumns[1].header->GetText(), "Column 2");
    EXPECT_EQ(ListOf(s, 0, 0).GetRecord(0)->m_strText, "a  v10");
    EXPECT_EQ(ListOf(s, 0, 0).GetRecord(1)->m_strText, " v11");
    EXPECT_EQ(s.GetCurPage(), 0);
    EXPECT_TRUE(Visible(&ListOf(s, 0, 2)));
    EXPECT_FALSE(Visible(&ListOf(s, 1, 0)));
    EXPECT_TRUE(Visible(s.GetPages()[0]->m_pButton.get()));
    // The first list's first item is taken without sound.
    EXPECT_EQ(ListOf(s, 0, 0).GetCurSel(), 0);
    EXPECT_EQ(s.GetCurItem()->m_strText2, "v10");
    // Opening a page selects an item, with its translation and phrase, but starts no sound; that
    // is left to a selection by the user.
    EXPECT_EQ(s.GetItemSound(), nullptr);
    EXPECT_EQ(Text(s.GetTranslationBox()), "es-v10");
    EXPECT_EQ(s.GetRecordControl()->GetExpectedPhrase(), "a v10");
    // The list entry given by the layout; the second column 10 pixels right of the first.
    const ui::Rect first = ui::mapWindowRect({}, s.GetSafeHwnd(), ui::getWindowRect(ListOf(s, 0, 0).GetSafeHwnd()));
    const ui::Rect second = ui::mapWindowRect({}, s.GetSafeHwnd(), ui::getWindowRect(ListOf(s, 0, 1).GetSafeHwnd()));
    // `ListBox_3_2` was given no entry, so this list is placed from its neighbour.
    EXPECT_EQ(second.left, first.right + 10);
    // The record control centred right of the last list.
    const ui::Rect last = ui::mapWindowRect({}, s.GetSafeHwnd(), ui::getWindowRect(ListOf(s, 0, 2).GetSafeHwnd()));
    const ui::Rect rec = ui::mapWindowRect({}, s.GetSafeHwnd(), ui::getWindowRect(s.GetRecordControl()->GetSafeHwnd()));
    const ui::Rect client = ui::getClientRect(s.GetSafeHwnd());
    // The gaps left and right of the control must match; one pixel is allowed because halving an
    // odd width rounds.
    EXPECT_LE(std::abs((rec.left - last.right) - (client.right - rec.right)), 1);
    EXPECT_LE(std::abs((rec.top + rec.bottom) / 2 - (last.top + last.bottom) / 2), 1);

    Command(s, CPronCanvas::CMD_FIRST_PAGE + 1);
    EXPECT_EQ(s.GetCurPage(), 1);
    EXPECT_FALSE(Visible(&ListOf(s, 0, 0)));
    EXPECT_TRUE(Visible(&ListOf(s, 1, 1)));
    EXPECT_EQ(s.GetCurItem()->m_strText2, "v40");
    // The page on show again, or one past the last: nothing.
    Select(s, ListOf(s, 1, 1), 1);
    Command(s, CPronCanvas::CMD_FIRST_PAGE + 1);
    Command(s, CPronCanvas::CMD_FIRST_PAGE + 2);
    EXPECT_EQ(s.GetCurItem()->m_strText2, "v51");
}

TEST_F(Pronunciation, OnePageHasNoPageButtonAndAnEmptyDrillNoPage) {
    WriteVowels();
    TestPron& abc = Show(kIdPronunciationLesson1);
    ASSERT_EQ(abc.GetLastPage(), 0);
    EXPECT_FALSE(Visible(abc.GetPages()[0]->m_pButton.get()));
    // The item taken on opening is already the model, although it was not played.
    EXPECT_EQ(abc.GetRecordControl()->GetModelSound(), "SND_VS_EN00S0001");
    // Consonants have no items here.
    TestPron& cons = Show(kIdPronunciationLesson4);
    EXPECT_EQ(cons.GetLastPage(), -1);
    EXPECT_EQ(cons.GetCurPage(), -1);
    EXPECT_TRUE(Visible(cons.GetTranslationBox()));
    // With no item there is nothing to record against, so the control is disabled, while the
    // translation box stays visible.
    EXPECT_FALSE(cons.GetRecordControl()->IsEnabled());
    Command(cons, CPronCanvas::CMD_FIRST_PAGE);
    EXPECT_EQ(cons.GetCurPage(), -1);
    Go(kIdSignIn);
}

TEST_F(Pronunciation, AnItemPlaysShowsItsTranslationAndBecomesTheModel) {
    WriteVowels();
    TestPron& s = Show(kIdPronunciationLesson2);
    // Choosing in the second list clears the selection of the first, so one item at most is
    // selected on the page.
    Select(s, ListOf(s, 0, 1), 0);
    EXPECT_EQ(ListOf(s, 0, 0).GetCurSel(), -1);
    EXPECT_NE(s.GetItemSound(), nullptr);
    EXPECT_EQ(s.GetRecordControl()->GetModelSound(), "SND_VS_EN00S0020");
    EXPECT_EQ(s.GetRecordControl()->GetExpectedPhrase(), "a v20");
    EXPECT_EQ(Text(s.GetTranslationBox()), "es-v20");
    // An item without a translation empties the box and keeps the last translation for the toggle.
    Select(s, ListOf(s, 0, 1), 1);
    // v21 has no translation: the box is emptied, but the stored text is still that of v20.
    EXPECT_EQ(Text(s.GetTranslationBox()), "");
    EXPECT_EQ(s.GetTranslation(), "es-v20");
    Command(s, CPronCanvas::CMD_TRANSLATION);
    EXPECT_FALSE(s.IsTranslationShown());
    EXPECT_FALSE(s.GetTranslationToggle()->IsSelected());
    // While the toggle is off, a selection still stores its translation without showing it. That
    // is why switching it on again shows es-v30 and not es-v20.
    Select(s, ListOf(s, 0, 2), 0);
    EXPECT_EQ(Text(s.GetTranslationBox()), "");
    Command(s, CPronCanvas::CMD_TRANSLATION);
    EXPECT_EQ(Text(s.GetTranslationBox()), "es-v30");
    EXPECT_TRUE(s.GetTranslationToggle()->IsSelected());
    // The model before recording, waited for.
    EXPECT_EQ(ui::sendMessage(s.GetSafeHwnd(), MSG_RECOBJ_PLAY_MODEL,
                              reinterpret_cast<ui::WPARAM>(s.GetRecordControl()), 0),
              1);
    ASSERT_FALSE(prompts().prompts.empty());
    EXPECT_EQ(prompts().prompts.back().name, "SND_VS_EN00S0030");
    // The frame notes the flag as the screen passed it, before playing without a wait, so false
    // here proves that the screen asked to wait for the model's end.
    EXPECT_FALSE(prompts().prompts.back().noWait);
    EXPECT_EQ(s.GetItemSound(), nullptr);
}

TEST_F(Pronunciation, AColumnPlaysThroughUntilAClick) {
    WriteVowels();
    TestPron& s = Show(kIdPronunciationLesson2);
    // Prompts asked for before this point are dropped, so the counts below belong to the
    // play-through alone.
    prompts().prompts.clear();
    ClickHeader(s, 0);
    EXPECT_TRUE(s.IsPlayingAll());
    // The window holds the mouse capture while the column plays, which brings it clicks made
    // outside it too.
    EXPECT_EQ(ui::getCapture(), s.GetSafeHwnd());
    ASSERT_EQ(prompts().prompts.size(), 1u);
    EXPECT_EQ(prompts().prompts[0].name, "SND_VS_EN00S0010");
    EXPECT_TRUE(prompts().prompts[0].noWait);
    // The second entry follows the first's end after a second, the window answering meanwhile.
    ASSERT_TRUE(PromptsReach(2));
    EXPECT_EQ(prompts().prompts[1].name, "SND_VS_EN00S0011");
    EXPECT_EQ(ListOf(s, 0, 0).GetCurSel(), 1);
    // A click stops it after the entry playing.
    ui::sendMessage(s.GetSafeHwnd(), ui::WM_LBUTTONDOWN, 0, 0);
    // The click does not end the play-through at once; it ends when the entry now playing is over.
    EXPECT_TRUE(s.IsPlayingAll());
    for (int i = 0; i < 1000 && s.IsPlayingAll(); ++i) Advance(10);
    EXPECT_FALSE(s.IsPlayingAll());
    EXPECT_EQ(prompts().prompts.size(), 2u);
    EXPECT_NE(ui::getCapture(), s.GetSafeHwnd());
    // At the end the capture is released, the selection returns to the column's first entry and
    // the translation box is left empty.
    EXPECT_EQ(ListOf(s, 0, 0).GetCurSel(), 0);
    EXPECT_EQ(Text(s.GetTranslationBox()), "");
}

TEST_F(Pronunciation, APageChangeOrLeavingEndsThePlayThrough) {
    WriteVowels();
    TestPron& s = Show(kIdPronunciationLesson2);
    ClickHeader(s, 1);
    ASSERT_TRUE(s.IsPlayingAll());
    Command(s, CPronCanvas::CMD_FIRST_PAGE + 1);
    EXPECT_FALSE(s.IsPlayingAll());
    EXPECT_NE(ui::getCapture(), s.GetSafeHwnd());
    // Counted after the page change, so three further seconds must add nothing to it.
    const std::size_t asked = prompts().prompts.size();
    Advance(3000);
    EXPECT_EQ(prompts().prompts.size(), asked);

    // The second page is on show now, so this is column 4 of the records.
    ClickHeader(s, 0);
    ASSERT_TRUE(s.IsPlayingAll());
    // Leaving deletes the screen: no late prompt end or timer may reach it.
    Go(kIdSignIn);
    EXPECT_EQ(dynamic_cast<TestPron*>(frame().GetCurrentCanvas()), nullptr);
    Advance(3000);
    // The one prompt more is the entry that the header click started; nothing is asked for after
    // the screen has gone. `s` must not be used from here on.
    EXPECT_EQ(prompts().prompts.size(), asked + 1);
}

TEST_F(Pronunciation, ACourseInTheLearnersOwnLanguageHasNoToggle) {
    // The lookup returns a const variable, so the cast is needed to change it in place, and this
    // has to happen before the drill is created.
    auto* same = const_cast<AppVariable*>(GetAppVariables()->Find("FOREIGN_IS_NATIVE"));
    ASSERT_NE(same, nullptr);
    same->integer = 1;
    WriteVowels();
    TestPron& s = Show(kIdPronunciationLesson2);
    EXPECT_FALSE(Visible(s.GetTranslationToggle()));
    EXPECT_FALSE(Visible(s.GetBar()));
    EXPECT_TRUE(Visible(s.GetHeading()));
    const ui::Rect box = ui::mapWindowRect({}, s.GetSafeHwnd(), ui::getWindowRect(s.GetTranslationBox()->GetSafeHwnd()));
    const ui::Rect heading = ui::mapWindowRect({}, s.GetSafeHwnd(), ui::getWindowRect(s.GetHeading()->GetSafeHwnd()));
    // With the toggle and its bar hidden, the heading sits directly on top of the translation box,
    // their left edges in line.
    EXPECT_EQ(heading.bottom, box.top);
    EXPECT_EQ(heading.left, box.left);
    same->integer = 0;
}

} // namespace
