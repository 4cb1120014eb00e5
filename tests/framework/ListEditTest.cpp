// The owner-drawn list box and the edit box over the platform controls: lines with records,
// headings, hover colours, arrow keys; read-only boxes, Enter and focus callbacks, hover colouring,
// the frame button and the messages sent to the parent.
#include "ControlsFixture.h"

#include "framework/EditBox.h"
#include "framework/OwnerDrawListBox.h"
#include "framework/ProgramBitmaps.h"
#include "platform/ui/controls/Controls.h"

namespace controls_test {
namespace {

// Drives an owner-drawn list and edit boxes as a user would, then reads the outcome from pixels,
// window state and the messages that reached the parent. The tests inject mouse and key input on
// the desk, call Pump() so that it is handled and painted, and then look; a check made earlier
// could see the old state. Lists prepares four text styles and four lines that its tests address
// by index, while Edits leaves each test to create its own boxes. ChangeCounter stands at the far
// end of an edit box's change callback and keeps what it was told.
class Lists : public ControlsTest {
protected:
    Lists() : ControlsTest(nullptr) {}
    void SetUp() override {
        ControlsTest::SetUp();
        ASSERT_TRUE(ui::registerStandardControls());
        // Normal, hover, heading and selected styles, each with a background of its own.
        const std::pair<std::uint16_t, framework::COLORREF> styles[] = {
            {20, ui::RGB(240, 240, 240)}, {21, ui::RGB(0, 0, 120)}, {22, ui::RGB(0, 128, 128)}, {23, ui::RGB(255, 255, 200)}};
        // The styles are registered before the list is created, since Create names them by id. The
        // text colour is the same in all four, so the background alone tells which state a line
        // was painted in.
        for (const auto& [id, back] : styles) {
            auto style = std::make_unique<TTextStyle>(12, "Arial", 400, false, true, false, false, false);
            style->SetTextColor(ui::RGB(200, 0, 0));
            style->SetBackColor(back);
            GetTextManager()->AddStyle(std::move(style), id);
        }
        // The last four numbers are the style ids for normal, hover, heading and selected lines,
        // in that order; the 21 before them is a separate argument that happens to equal the hover
        // style's id.
        ASSERT_TRUE(list.Create(ui::WS_VISIBLE, {10, 10, 160, 130}, &parent, 21, 20, 21, 22, 23));
        // Indices from here on: 0 heading, 1 cat with value 5, 2 Dog with value 0, 3 bird with
        // value 7. The tests depend on this order and on which lines carry a value.
        list.AddItem("Animals", TOWNERDRAWLB::LINE_HEADING, 0);
        list.AddItem("cat", TOWNERDRAWLB::LINE_NORMAL, 5);
        list.AddItem("Dog", TOWNERDRAWLB::LINE_NORMAL, 0);
        list.AddItem("bird", TOWNERDRAWLB::LINE_NORMAL, 7);
        Pump();
    }
    framework::Rect Line(int i) {
        framework::Rect r;
        ui::sendMessage(list.GetSafeHwnd(), ui::LB_GETITEMRECT, static_cast<ui::WPARAM>(i), reinterpret_cast<ui::LPARAM>(&r));
        return r;
    }
    // The result is in screen coordinates, ready for the injected mouse; x 100 lies inside the
    // list, which is 150 wide.
    ui::Point Middle(int i) {
        const framework::Rect r = Line(i);
        return Screen(list, {100, (r.top + r.bottom) / 2});
    }
    // Samples near the right end of the line, one pixel below its top, where the short test labels
    // leave the background bare.
    ui::Pixel Back(int i) {
        const framework::Rect r = Line(i);
        return At(list, {r.right - 3, r.top + 1});
    }
    TOWNERDRAWLB list;
};

TEST_F(Lists, RecordsAnswerFindsAndValues) {
    EXPECT_EQ(list.FindItem("DOG"), 2) << "letter case does not matter";
    EXPECT_EQ(list.FindItem("cow"), -1);
    EXPECT_EQ(list.FindItem(""), -1);
    EXPECT_EQ(list.GetItemValue(1), 5);
    EXPECT_EQ(list.GetItemValue(4), 0) << "past the end";
    EXPECT_EQ(list.GetItemValue(-1), 0);
    // Inserting at 1 pushes cat from 1 to 2 and makes five lines, so the delete below answers the
    // four that remain and cat is back at 1.
    EXPECT_EQ(list.InsertItem(1, "Pets", TOWNERDRAWLB::LINE_HEADING, 0), 1);
    EXPECT_EQ(list.FindItem("cat"), 2);
    EXPECT_EQ(Line(1).height(), Line(0).height()) << "an inserted heading is measured as a heading";
    EXPECT_EQ(list.DeleteItem(1), 4);
    EXPECT_EQ(list.FindItem("cat"), 1);
    list.ResetContent();
    EXPECT_EQ(list.FindItem("cat"), -1);
    EXPECT_EQ(list.GetItemValue(0), 0);
}

TEST_F(Lists, OneLineAtATimeShowsTheHoverColoursAndHeadingsNever) {
    const ui::Pixel normal = Back(1);
    const ui::Pixel heading = Back(0);
    EXPECT_EQ(normal, ui::pixelFromRgb(240, 240, 240));
    EXPECT_EQ(heading, ui::pixelFromRgb(0, 128, 128));
    desk.injectMouseMove(Middle(1));
    Pump();
    const ui::Pixel hover = Back(1);
    EXPECT_EQ(hover, ui::pixelFromRgb(0, 0, 120));
    EXPECT_EQ(list.GetHoverIndex(), 1);
    desk.injectMouseMove(Middle(2));
    Pump();
    EXPECT_EQ(Back(1), normal);
    EXPECT_EQ(Back(2), hover);
    // Moving from a line to a heading has two effects to check: the old line is repainted in its
    // normal colours, and the hover index becomes -1 instead of 0.
    desk.injectMouseMove(Middle(0));
    Pump();
    EXPECT_EQ(Back(0), heading) << "headings are not highlighted";
    EXPECT_EQ(Back(2), normal);
    EXPECT_EQ(list.GetHoverIndex(), -1);
    desk.injectMouseMove(Middle(3));
    Pump();
    desk.injectMouseMove(Screen(parent, {300, 200}));
    Pump();
    EXPECT_EQ(Back(3), normal) << "leaving the list restores the line";
    // A window that keeps the capture goes on receiving the mouse wherever it is, so the list must
    // have let go of it once the hover ends.
    EXPECT_NE(ui::getCapture(), list.GetSafeHwnd());
    // A selected heading keeps its colours.
    ui::sendMessage(list.GetSafeHwnd(), ui::LB_SETCURSEL, 0, 0);
    Pump();
    EXPECT_EQ(Back(0), heading);
}

// A line clicked shows the selection's colours at once, though the list now has the focus.
TEST_F(Lists, AClickedLineIsMarkedAtOnce) {
    desk.injectMouseMove(Middle(2));
    desk.injectClick(Middle(2));
    // The mouse is taken off the list before the pixel is read, otherwise the hover colours could
    // stand in for the selection's.
    desk.injectMouseMove(Screen(parent, {300, 200}));
    Pump();
    ASSERT_EQ(ui::sendMessage(list.GetSafeHwnd(), ui::LB_GETCURSEL, 0, 0), 2);
    ASSERT_EQ(ui::getFocus(), list.GetSafeHwnd());
    EXPECT_EQ(Back(2), ui::pixelFromRgb(255, 255, 200));
    desk.injectClick(Middle(3));
    desk.injectMouseMove(Screen(parent, {300, 200}));
    Pump();
    EXPECT_EQ(Back(3), ui::pixelFromRgb(255, 255, 200));
    EXPECT_EQ(Back(2), ui::pixelFromRgb(240, 240, 240));
}

TEST_F(Lists, ArrowKeyReleasesReachTheParentUnlessDisabled) {
    ui::setFocus(list.GetSafeHwnd());
    for (const bool enabled : {true, false}) {
        // Cleared for each pass so that the second one, with m_bEnabled at 0, is not credited with
        // the messages of the first.
        parent.received.clear();
        list.m_bEnabled = enabled ? 1 : 0;
        desk.injectKey(ui::VK_DOWN);
        desk.injectKey(ui::VK_UP);
        desk.injectKey(ui::VK_LEFT);
        Pump();
        std::vector<ui::WPARAM> keys;
        for (const auto& r : parent.received)
            if (r.message == MSG_LIST_ARROW_KEY) keys.push_back(r.wParam);
        // One message per Down or Up, in the order pressed, with the key code in wParam; Left is
        // injected to show that it is not passed on.
        EXPECT_EQ(keys, enabled ? (std::vector<ui::WPARAM>{ui::VK_DOWN, ui::VK_UP}) : std::vector<ui::WPARAM>{});
    }
}

// An inactive list takes no hover: one shown when it becomes inactive goes, and none comes back.
TEST_F(Lists, AnInactiveListShowsNoHover) {
    desk.injectMouseMove(Middle(1));
    Pump();
    ASSERT_EQ(list.GetHoverIndex(), 1);
    // The mouse stays where it is, so the hover has to be taken away by the change of state, not
    // by a mouse move.
    list.SetActive(0);
    Pump();
    EXPECT_FALSE(list.IsActive());
    EXPECT_EQ(list.GetHoverIndex(), -1);
    EXPECT_EQ(Back(1), ui::pixelFromRgb(240, 240, 240));
    desk.injectMouseMove(Middle(2));
    Pump();
    EXPECT_EQ(list.GetHoverIndex(), -1);
    EXPECT_EQ(Back(2), ui::pixelFromRgb(240, 240, 240));
    list.SetActive(1);
    desk.injectMouseMove(Middle(3));
    Pump();
    EXPECT_EQ(list.GetHoverIndex(), 3);
}

TEST_F(Lists, NoteBitmapsMarkLinesWithValuesAndMissingOnesDrawNothing) {
    auto note = std::make_shared<ui::Bitmap>(16, 16, ui::pixelFromRgb(0, 200, 0));
    framework::SetProgramBitmap(framework::kNoteBitmap, note);
    ui::invalidateRect(list.GetSafeHwnd(), nullptr, true);
    Pump();
    const auto noteAt = [&](int i) { return At(list, {10, (Line(i).top + Line(i).bottom) / 2}); };
    EXPECT_EQ(noteAt(1), ui::pixelFromRgb(0, 200, 0));
    EXPECT_NE(noteAt(2), ui::pixelFromRgb(0, 200, 0)) << "no value, no note";
    // The bitmap table is not part of the fixture, so this also takes the test's own entry out
    // again.
    framework::SetProgramBitmap(framework::kNoteBitmap, nullptr);
    ui::invalidateRect(list.GetSafeHwnd(), nullptr, true);
    Pump();
    EXPECT_NE(noteAt(1), ui::pixelFromRgb(0, 200, 0));
}

class ChangeCounter {
public:
    int calls = 0;
    void OnChange(void* args) {
        ++calls;
        // Copied, so that a test can read the arguments after the callback has returned.
        last = *static_cast<TEditBox::ChangeArgs*>(args);
    }
    TEditBox::ChangeArgs last{};
};

class Edits : public ControlsTest {
protected:
    Edits() : ControlsTest(nullptr) {}
    void SetUp() override {
        ControlsTest::SetUp();
        ASSERT_TRUE(ui::registerStandardControls());
    }
    std::string Text(const TEditBox& e) { return ui::getWindowText(e.GetSafeHwnd()); }
    void Click(const TEditBox& e, ui::Point client, ui::MouseButton b = ui::MouseButton::Left) {
        desk.injectMouseDown(Screen(e, client), b);
        desk.injectMouseUp(Screen(e, client), b);
        Pump();
    }
};

TEST_F(Edits, EnterAndLeavingTheBoxCommitThroughTheCallback) {
    TEditBox edit(0, ui::RGB(0, 0, 0), ui::RGB(255, 255, 255), 0);
    TEditBox other(0, ui::RGB(0, 0, 0), ui::RGB(255, 255, 255), 0);
    ASSERT_TRUE(edit.Create(ui::WS_VISIBLE, {10, 10, 110, 30}, &parent, 31));
    ASSERT_TRUE(other.Create(ui::WS_VISIBLE, {10, 40, 110, 60}, &parent, 32));
    ChangeCounter counter;
    const auto callback = MakeCallback(&counter, &ChangeCounter::OnChange);
    edit.SetChangeCallback(&callback);
    int owner = 0;
    edit.SetOwnerObject(&owner);
    ui::setFocus(edit.GetSafeHwnd());
    desk.injectText("abc");
    desk.injectKey(ui::VK_RETURN);
    Pump();
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(counter.last.m_pEdit, &edit);
    EXPECT_EQ(counter.last.m_pOwner, &owner);
    EXPECT_EQ(Text(edit), "abc");
    desk.injectKey(ui::VK_ESCAPE);
    Pump();
    EXPECT_EQ(counter.calls, 1) << "Escape does nothing";
    // The text has not changed since Enter, yet the count goes from 1 to 2: leaving the box
    // reports without comparing.
    ui::setFocus(other.GetSafeHwnd());
    Pump();
    EXPECT_EQ(counter.calls, 2) << "the focus leaving commits again";
}

// Right and middle clicks never reach a writable box: no focus, no caret move, no click reported.
TEST_F(Edits, AWritableBoxIgnoresRightAndMiddleClicks) {
    TEditBox edit(0, ui::RGB(0, 0, 0), ui::RGB(255, 255, 255), 0);
    TEditBox other(0, ui::RGB(0, 0, 0), ui::RGB(255, 255, 255), 0);
    ASSERT_TRUE(edit.Create(ui::WS_VISIBLE, {10, 10, 110, 30}, &parent, 34));
    ASSERT_TRUE(other.Create(ui::WS_VISIBLE, {10, 40, 110, 60}, &parent, 35));
    edit.SetText("words here");
    // The caret is put at 2 and the focus given to the other box, so a click that got through at x
    // 60 would show in either. EM_GETSEL packs both ends of the selection into one result, which
    // lets a single comparison cover them.
    ui::sendMessage(edit.GetSafeHwnd(), ui::EM_SETSEL, 2, 2);
    ui::setFocus(other.GetSafeHwnd());
    const ui::LRESULT selection = ui::sendMessage(edit.GetSafeHwnd(), ui::EM_GETSEL, 0, 0);
    for (const ui::MouseButton button : {ui::MouseButton::Right, ui::MouseButton::Middle}) {
        Click(edit, {60, 5}, button);
        EXPECT_EQ(ui::getFocus(), other.GetSafeHwnd());
        EXPECT_EQ(ui::sendMessage(edit.GetSafeHwnd(), ui::EM_GETSEL, 0, 0), selection);
    }
    EXPECT_EQ(parent.Count(MSG_EDIT_CLICK), 0);
    EXPECT_EQ(Text(edit), "words here");
    Click(edit, {60, 5});
    EXPECT_EQ(ui::getFocus(), edit.GetSafeHwnd()) << "a left click still does";
    EXPECT_EQ(parent.Count(MSG_EDIT_CLICK), 1);
}

TEST_F(Edits, AReadOnlyBoxTakesNoTypingOrClicksButStillReportsReleases) {
    TEditBox edit(0, ui::RGB(0, 0, 0), ui::RGB(255, 255, 255), 0);
    ASSERT_TRUE(edit.Create(ui::WS_VISIBLE | ui::ES_READONLY, {10, 10, 110, 30}, &parent, 33));
    edit.SetText("fixed");
    EXPECT_TRUE(edit.IsReadOnly());
    ui::setFocus(edit.GetSafeHwnd());
    desk.injectText("xyz");
    Click(edit, {5, 5});
    Click(edit, {5, 5}, ui::MouseButton::Right);
    EXPECT_EQ(Text(edit), "fixed");
    EXPECT_EQ(parent.Count(MSG_EDIT_CLICK), 1) << "left releases only";
    // Typing comes back with the read-only state gone.
    edit.SetReadOnly(0);
    ui::setFocus(edit.GetSafeHwnd());
    // Puts the caret behind the five letters of "fixed", so the typed character lands at the end.
    ui::sendMessage(edit.GetSafeHwnd(), ui::EM_SETSEL, 5, 5);
    desk.injectText("!");
    Pump();
    EXPECT_EQ(Text(edit), "fixed!");
}

TEST_F(Edits, HoverColouringSwitchesAndLeavesNoCapture) {
    TEditBox edit(0, ui::RGB(0, 0, 0), ui::RGB(255, 255, 255), 0);
    ASSERT_TRUE(edit.Create(ui::WS_VISIBLE, {10, 10, 110, 30}, &parent, 34));
    edit.SetHoverColour(1, ui::RGB(200, 0, 0));
    desk.injectMouseMove(Screen(edit, {20, 5}));
    Pump();
    EXPECT_EQ(edit.GetTextColour(), ui::RGB(200, 0, 0));
    desk.injectMouseMove(Screen(edit, {30, 6}));
    Pump();
    EXPECT_EQ(edit.GetTextColour(), ui::RGB(200, 0, 0));
    desk.injectMouseMove(Screen(parent, {300, 200}));
    Pump();
    EXPECT_EQ(edit.GetTextColour(), ui::RGB(0, 0, 0));
    EXPECT_NE(ui::getCapture(), edit.GetSafeHwnd());
}

TEST_F(Edits, TheFrameButtonReportsAClickAndTheUnderlineIsDrawn) {
    framework::SetProgramBitmap(framework::ProgramBitmapName(framework::kEditFrameBitmapId),
                                std::make_shared<ui::Bitmap>(10, 10, ui::pixelFromRgb(0, 0, 200)));
    TEditBox edit(0, ui::RGB(0, 0, 0), ui::RGB(255, 255, 255), 0);
    edit.m_bFrameLayoutOff = 0;
    edit.m_bUnderline = 1;
    ASSERT_TRUE(edit.Create(ui::WS_VISIBLE, {10, 10, 110, 30}, &parent, 35));
    edit.ShowFrame(1);
    Pump();
    // The button takes its width at the right: margins 1 and 1, the bitmap 10, and 4.
    EXPECT_EQ(edit.GetButtonRect(), (framework::Rect{94, 10, 110, 30}));
    // Worked through: 1 + 1 + 10 + 4 = 16, so the button starts at 110 - 16 = 94 and the edit
    // keeps 100 - 16 = 84 of its width.
    EXPECT_EQ(ui::getClientRect(edit.GetSafeHwnd()).width(), 84);
    const ui::Point button = Screen(parent, {102, 20});
    EXPECT_EQ(desk.frame().at(button.x - 2, button.y), ui::pixelFromRgb(0, 0, 200));
    EXPECT_EQ(desk.frame().at(Screen(parent, {50, 29}).x, Screen(parent, {50, 29}).y), ui::pixelFromRgb(0, 0, 0))
        << "the underline";
    desk.injectMouseDown(button);
    Pump();
    EXPECT_TRUE(edit.GetButtonFlags() & TEditBox::BUTTON_PRESSED);
    desk.injectMouseUp(button);
    Pump();
    EXPECT_FALSE(edit.GetButtonFlags() & TEditBox::BUTTON_PRESSED);
    // The release over the button sends the parent one command and also counts as a click on the
    // edit box.
    ASSERT_EQ(parent.Count(MSG_CONTROL_COMMAND), 1);
    EXPECT_EQ(parent.Count(MSG_EDIT_CLICK), 1);
    // Without its bitmap the box shows no frame and nothing to click.
    framework::SetProgramBitmap(framework::ProgramBitmapName(framework::kEditFrameBitmapId), nullptr);
    edit.SetFrameBitmap(framework::kEditFrameBitmapId);
    Pump();
    EXPECT_TRUE(edit.GetButtonRect().empty());
}

} // namespace
} // namespace controls_test
