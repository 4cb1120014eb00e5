// The dictionary window on the sample course: listing, search, picking a word, the toggles by their
// labels, the topics, closing and reopening.
#include "tests/shell/ProgramFixture.h"

#include "data/DictionaryRecords.h"
#include "framework/DragAnimation.h"
#include "framework/NamedValueTable.h"
#include "framework/Picture.h"
#include "framework/PushButton.h"
#include "framework/ToggleButton.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/ControlMessages.h"
#include "resources/TLibrary.h"
#include "resources/TResourceManager.h"
#include "shell/DictionaryDialog.h"
#include "shell/DictionaryEdit.h"
#include "shell/DictionaryList.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ShownWhereDrawn.h"

using namespace shelltest;
namespace ui = platform::ui;

namespace {

bool visible(TWnd* w) { return w && w->HasWindow() && ui::isWindowVisible(w->GetSafeHwnd()); }

class DictionaryTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        CDictionaryDialog::State() = {};
        Start();
    }
    void TearDown() override {
        CDictionaryDialog::State() = {};
        ShellTest::TearDown();
    }
    CDictionaryDialog& Open() {
        frame().ShowDictionary();
        desk.pumpPending();
        CDictionaryDialog* d = frame().GetDictionary();
        EXPECT_TRUE(d && d->HasWindow());
        return *d;
    }
    void Click(CDictionaryDialog& d, ui::Point client) {
        desk.injectClick(ui::clientToScreen(d.GetSafeHwnd(), client));
        desk.pumpPending();
    }
    void Type(CDictionaryDialog& d, const std::string& text) {
        ui::setWindowText(d.GetEdit()->GetSafeHwnd(), text);
        ui::sendMessage(d.GetSafeHwnd(), ui::WM_COMMAND, ui::MAKEWPARAM(CDictionaryDialog::kEditId, ui::EN_CHANGE),
                        static_cast<ui::LPARAM>(d.GetEdit()->GetSafeHwnd().toParam()));
        desk.pumpPending();
    }
    // Selects a row as a click does: the list tells the window of the change.
    void Pick(CDictionaryDialog& d, int row) {
        const ui::HWND list = d.GetList()->GetSafeHwnd();
        ui::sendMessage(list, ui::LB_SETCURSEL, static_cast<ui::WPARAM>(row), 0);
        ui::sendMessage(d.GetSafeHwnd(), ui::WM_COMMAND, ui::MAKEWPARAM(CDictionaryDialog::kListId, ui::LBN_SELCHANGE),
                        static_cast<ui::LPARAM>(list.toParam()));
        desk.pumpPending();
    }
    std::string RowText(CDictionaryDialog& d, int row) { return d.GetRows().at(static_cast<std::size_t>(row)).text; }
    int WordCount() { return frame().GetInfoManager()->m_GlobalDataManager.m_dlDictionary.GetCount(); }
};

TEST_F(DictionaryTest, ListsEveryWordNativeFirstAndFindsAsTheLearnerTypes) {
    CDictionaryDialog& d = Open();
    ASSERT_EQ(static_cast<int>(d.GetRows().size()), WordCount());
    EXPECT_EQ(static_cast<int>(ui::sendMessage(d.GetList()->GetSafeHwnd(), ui::LB_GETCOUNT, 0, 0)), WordCount());
    EXPECT_EQ(d.GetSelectedRow(), 0);
    EXPECT_EQ(RowText(d, 0).find("#Biuabrir :"), 14u) << RowText(d, 0);
    // The native-language label and the search field; no topic button.
    EXPECT_TRUE(visible(d.GetLabel(0)));
    EXPECT_FALSE(visible(d.GetLabel(1)));
    // The labels are picture windows of ids 2 and 3 that cannot be dragged.
    EXPECT_EQ(ui::getDlgItem(d.GetSafeHwnd(), 2), d.GetLabel(0)->GetSafeHwnd());
    EXPECT_EQ(ui::getDlgItem(d.GetSafeHwnd(), 3), d.GetLabel(1)->GetSafeHwnd());
    EXPECT_FALSE(d.GetLabel(0)->m_bDraggable);
    EXPECT_TRUE(visible(d.GetEdit()));
    EXPECT_FALSE(visible(d.GetTopicButton()));
    EXPECT_EQ(ui::getFocus(), d.GetEdit()->GetSafeHwnd());
    EXPECT_TRUE(testsupport::ShowsItsTextsWhereDrawn(d.GetList()->GetSafeHwnd())) << "the selected row and the rest";

    Type(d, "zap");
    EXPECT_NE(RowText(d, d.GetSelectedRow()).find("zapato"), std::string::npos);
    // "Zoo" and "zoológico" come after "zapato"; the search wraps to the top for "ab".
    EXPECT_NE(RowText(d, d.GetSelectedRow() + 1).find("zool"), std::string::npos);
    Type(d, "ab");
    EXPECT_NE(RowText(d, d.GetSelectedRow()).find("abrir"), std::string::npos);
    // A click in the field searches again from the row after the selection.
    const int first = d.GetSelectedRow();
    ui::postMessage(d.GetSafeHwnd(), MSG_BUTTON_UP, CDictionaryDialog::kEditId, 0);
    desk.pumpPending();
    EXPECT_GT(d.GetSelectedRow(), first);
    Type(d, "");
    EXPECT_EQ(d.GetSelectedRow(), 0);
}

TEST_F(DictionaryTest, PickingAWordPlaysItsSoundAndLeavesTheScreensLibrary) {
    testsupport::LogCapture log;
    CDictionaryDialog& d = Open();
    TResourceManager* resources = GetResourceManager();
    ASSERT_TRUE(frame().OpenChapterLibrary("01"));
    const std::string before = resources->GetCurrentPath();
    Type(d, "gracias");
    Pick(d, d.GetSelectedRow());
    EXPECT_NE(log.Text().find("Dictionary: playing SND_VS_EN00S0004"), std::string::npos) << log.Text();
    EXPECT_TRUE(boxes.empty()) << boxes.front(); // found in the course's global library
    EXPECT_EQ(resources->GetCurrentPath(), before);

    // A word of a downloaded chapter that is not installed: its library is not there, and the
    // screen's library stays current.
    auto* word = dynamic_cast<CDATAGDictionary*>(
        frame().GetInfoManager()->m_GlobalDataManager.m_dlDictionary.GetMap()->Lookup(d.GetRows()[0].key));
    ASSERT_TRUE(word);
    word->m_strSound = "SND_VS_ENZ9S0001";
    Pick(d, 0);
    EXPECT_NE(log.Text().find("the library of chapter Z9 is not there"), std::string::npos) << log.Text();
    EXPECT_EQ(resources->GetCurrentPath(), before);
}

TEST_F(DictionaryTest, TheLabelsSetTheTogglesAndTopicsListTheirPlacedWordsFirst) {
    CDictionaryDialog& d = Open();
    // Left of the direction slider: foreign word first.
    Click(d, {100, 30});
    EXPECT_TRUE(d.GetDirectionToggle()->IsSelected());
    EXPECT_EQ(CDictionaryDialog::State().direction, 1);
    EXPECT_NE(RowText(d, 0).find("#Biuairplane :"), std::string::npos) << RowText(d, 0);
    EXPECT_NE(RowText(d, 0).find(" :"), std::string::npos);
    EXPECT_TRUE(visible(d.GetLabel(1)));
    EXPECT_FALSE(visible(d.GetLabel(0)));
    // A press that changes nothing does nothing.
    const auto rows = d.GetRows().size();
    Click(d, {100, 30});
    EXPECT_EQ(d.GetRows().size(), rows);
    Click(d, {170, 30});
    EXPECT_EQ(CDictionaryDialog::State().direction, 0);

    // Right of the mode slider: the topic chooser.
    Click(d, {170, 50});
    EXPECT_TRUE(d.IsTopicChooserShown());
    EXPECT_FALSE(visible(d.GetEdit()));
    EXPECT_TRUE(visible(d.GetTopicButton()));
    EXPECT_EQ(static_cast<int>(d.GetRows().size()), frame().GetInfoManager()->m_GlobalDataManager.m_dlDictionaryTopics.GetCount());
    int phrases = -1;
    for (std::size_t i = 0; i < d.GetRows().size(); ++i)
        if (d.GetRows()[i].key == 16) phrases = static_cast<int>(i);
    ASSERT_GE(phrases, 0);
    Pick(d, phrases);
    EXPECT_FALSE(d.IsTopicChooserShown());
    EXPECT_EQ(CDictionaryDialog::State().topic, 16u);
    // The heading, the three placed phrases in their order, then the others alphabetically.
    std::vector<std::string> words;
    for (const auto& row : d.GetRows()) {
        const auto at = row.text.find("#Biu");
        words.push_back(at == std::string::npos ? row.text : row.text.substr(at + 4, row.text.find(" :") - at - 4));
    }
    EXPECT_EQ(words, (std::vector<std::string>{"    Frases \xFAtiles", "\xBF" "C\xF3mo est\xE1 usted?",
                                               "\xBF" "D\xF3nde est\xE1 el ba\xF1o?", "\xBFQu\xE9 hora es?",
                                               "\xA1" "Buen viaje!", "gracias", "por favor"}));
    // Picking the heading plays nothing; the topic button opens the chooser again.
    Pick(d, 0);
    ui::postMessage(d.GetSafeHwnd(), MSG_BUTTON_UP, CDictionaryDialog::kTopicButtonId, 0);
    desk.pumpPending();
    EXPECT_TRUE(d.IsTopicChooserShown());
    // Back to every word.
    Click(d, {100, 50});
    EXPECT_FALSE(d.IsTopicChooserShown());
    EXPECT_EQ(CDictionaryDialog::State().topic, 0u);
    EXPECT_EQ(static_cast<int>(d.GetRows().size()), WordCount());
}

TEST_F(DictionaryTest, ClosingLetsTheFrameGoAndAReopenedWindowShowsTheLastChoices) {
    CDictionaryDialog& d = Open();
    Click(d, {100, 30});
    const ui::Rect before = ui::getWindowRect(d.GetSafeHwnd());
    // The top strip drags the window.
    const ui::Point from = ui::clientToScreen(d.GetSafeHwnd(), {150, 8});
    desk.injectMouseDown(from);
    desk.injectMouseMove({from.x + 30, from.y + 20});
    desk.injectMouseUp({from.x + 30, from.y + 20});
    desk.pumpPending();
    EXPECT_EQ(ui::getWindowRect(d.GetSafeHwnd()).topLeft(), (ui::Point{before.left + 30, before.top + 20}));

    Click(d, {311, 8}); // the close button
    EXPECT_EQ(frame().GetDictionary(), nullptr);
    CDictionaryDialog& again = Open();
    EXPECT_TRUE(again.GetDirectionToggle()->IsSelected());
    EXPECT_NE(RowText(again, 0).find("#Biuairplane :"), std::string::npos);
    EXPECT_TRUE(visible(again.GetLabel(1)));
}

// The window has no parent: it stays over whatever screen the learner goes to, until Escape (or its
// close button) closes it, wherever in it the keyboard is; Enter leaves it open.
TEST_F(DictionaryTest, StaysOpenAcrossScreensUntilEscapeClosesIt) {
    CDictionaryDialog& d = Open();
    EXPECT_FALSE(ui::getParent(d.GetSafeHwnd()));
    Go(160);
    ASSERT_EQ(frame().GetCurrentId(), 160);
    ASSERT_EQ(frame().GetDictionary(), &d);
    EXPECT_TRUE(visible(&d));
    // The topics: the search field goes, and the list takes the keyboard.
    EXPECT_EQ(ui::getFocus(), d.GetEdit()->GetSafeHwnd());
    Click(d, {170, 50});
    ASSERT_TRUE(d.IsTopicChooserShown());
    EXPECT_EQ(ui::getFocus(), d.GetList()->GetSafeHwnd());
    desk.injectKey(ui::VK_RETURN);
    desk.pumpPending();
    EXPECT_TRUE(visible(frame().GetDictionary())) << "Enter";
    desk.injectKey(ui::VK_ESCAPE);
    desk.pumpPending();
    EXPECT_EQ(frame().GetDictionary(), nullptr) << "Escape";
}

TEST_F(DictionaryTest, ACourseInTheLearnersOwnLanguageShowsOnlyItsWords) {
    auto* same = const_cast<AppVariable*>(GetAppVariables()->Find("FOREIGN_IS_NATIVE"));
    ASSERT_NE(same, nullptr);
    same->integer = 1;
    CDictionaryDialog::State().direction = 1;
    CDictionaryDialog& d = Open();
    EXPECT_FALSE(visible(d.GetDirectionToggle()));
    EXPECT_FALSE(visible(d.GetLabel(0)));
    EXPECT_FALSE(visible(d.GetLabel(1)));
    for (const auto& row : d.GetRows()) EXPECT_EQ(row.text.find(':'), std::string::npos) << row.text;
    // The hidden toggle's labels do nothing.
    Click(d, {170, 30});
    EXPECT_EQ(CDictionaryDialog::State().direction, 1);
    same->integer = 0;
}

} // namespace
