// The pop-up menu and the pull-down hint box: layout, submenus after a rest, closing after the mouse
// leaves, choices reported to the owner; the hint's place, size, opener and callback. Timers and
// slides run on fake clocks.
#include "ControlsFixture.h"

#include "framework/PopupMenu.h"
#include "framework/PullDown.h"
#include "platform/ui/ShownText.h"
#include "platform/core/Clock.h"
#include "tests/support/ShownWhereDrawn.h"

namespace controls_test {
namespace {

// Plays a user's session against live menu and hint windows: a test builds a menu or box, opens it
// over `parent`, injects mouse or key input through `desk`, and pumps messages before looking at
// the result. Two clocks are in play: `desk` reads `now`, which Advance moves, while `clock` is
// the process-wide platform clock and is not moved by Advance. `parent` is the owner that receives
// choices, and `opener` is the child window told of closings. Both record what they receive, so
// the tests compare message counts and order as well as visibility.
class Popups : public ControlsTest {
protected:
    Popups() : ControlsTest(nullptr) {}
    void SetUp() override {
        ControlsTest::SetUp();
        // The base set-up comes first because the lines after it use `desk` and `parent`. The
        // earlier platform clock is kept so that TearDown can put it back.
        previous = platform::setClock(&clock);
        desk.setClock([this] { return now; });
        ASSERT_TRUE(opener.CreateChildWindow(0, ui::WS_CHILD | ui::WS_VISIBLE, {250, 200, 300, 230}, &parent));
    }
    // The platform clock is a global pointer to a member of this fixture, so it has to be reset
    // before the fixture is destroyed.
    void TearDown() override { platform::setClock(previous); }
    // Time moves in 50 ms steps with a pump after each, so a timer is handled near its due time
    // instead of after one large jump. A value that is not a multiple of 50 is rounded up:
    // Advance(120) takes three steps and moves 150 ms.
    void Advance(std::uint64_t ms) {
        for (std::uint64_t step = 0; step < ms; step += 50) {
            now += 50;
            Pump();
        }
    }
    void Move(ui::Point screen) {
        desk.injectMouseMove(screen);
        Pump();
    }
    // Item rectangles are in the menu's client coordinates and are laid out for its window, so
    // call this once the menu has been shown. The point lies 25 pixels in from the left, past the
    // 20-pixel strip, and halfway down the row.
    ui::Point ItemPoint(const TPopupMenu& menu, int index) {
        const framework::Rect r = menu.GetItems()[static_cast<std::size_t>(index)]->m_rect;
        return ui::clientToScreen(menu.GetSafeHwnd(), {r.left + 25, (r.top + r.bottom) / 2});
    }
    // "Home" and "Lists", whose submenu holds "Words" and "Phrases"; the menu's id is 5, the
    // submenu's 6. Answers the submenu.
    static TPopupMenu* FillTwoLevels(TPopupMenu& menu) {
        auto sub = std::make_unique<TPopupMenu>();
        sub->AppendItem(POPUP_TEXT, 11, "Words", {}, 0, 0, nullptr);
        sub->AppendItem(POPUP_TEXT, 12, "Phrases", {}, 0, 0, nullptr);
        // The raw pointer is taken before AppendItem moves the ownership into `menu`; it stays
        // usable for as long as `menu` keeps the item.
        TPopupMenu* submenu = sub.get();
        menu.SetMenuId(5);
        submenu->SetMenuId(6);
        menu.AppendItem(POPUP_TEXT, 1, "Home", {}, 0, 0, nullptr);
        menu.AppendItem(POPUP_SUBMENU, std::move(sub), "Lists", {}, 0, 0, nullptr);
        return submenu;
    }
    // Returns the menu ids in order of arrival, repeats included, so a test can tell both which
    // menu closed first and whether one reported twice.
    std::vector<ui::WPARAM> Closed(const RecordingWnd& w) const {
        std::vector<ui::WPARAM> ids;
        for (const auto& r : w.received)
            if (r.message == MSG_POPUP_CLOSED) ids.push_back(r.wParam);
        return ids;
    }

    platform::FakeClock clock{1000};
    platform::Clock* previous = nullptr;
    // Milliseconds as `desk` sees them, read through the lambda set in SetUp, so a change here
    // takes effect at the next read.
    std::uint64_t now = 1000;
    RecordingWnd opener;
};

TEST_F(Popups, AMenuWithOneSeparatorIsHalfALineTallAndReportsItsChoice) {
    TPopupMenu empty;
    // An empty menu answers 0 and creates no window, which is why the other tests append items
    // before they call TrackPopup.
    EXPECT_EQ(empty.TrackPopup(0, 10, 10, parent.GetSafeHwnd(), {}, nullptr), 0) << "no items: not shown";
    EXPECT_FALSE(empty.HasWindow());

    TPopupMenu menu;
    // The text given for a separator is replaced by five dashes, but its id 77 is kept and is what
    // the click below reports.
    menu.AppendItem(POPUP_SEPARATOR, 77, "ignored", {}, 0, 0, nullptr);
    ASSERT_NE(menu.TrackPopup(0, 20, 30, parent.GetSafeHwnd(), {}, nullptr), 0);
    const auto& item = *menu.GetItems().front();
    EXPECT_EQ(item.m_strText, "-----");
    const int line = ui::Font::ansiFixed()->textExtent("-----").cy;
    // The full row would be the text height plus 4, and a separator takes half of that in whole
    // pixels: a 13-pixel text gives (13 + 4) / 2 = 8.
    EXPECT_EQ(item.m_rect.height(), (line + 4) / 2);
    EXPECT_EQ(ui::getWindowRect(menu.GetSafeHwnd()).topLeft(), (ui::Point{20, 30}));
    Pump();
    Move(ItemPoint(menu, 0));
    desk.injectClick(ItemPoint(menu, 0));
    Pump();
    // This has to be an ASSERT: it stops the test before back() could be called on an empty list.
    ASSERT_EQ(parent.Count(MSG_CONTROL_COMMAND), 1);
    EXPECT_EQ(parent.received.back().wParam, 77U);
    EXPECT_FALSE(menu.IsShown());
}

// The screen check reads each text item in its row beside the strip, in the item's colour; a
// separator shows no text.
TEST_F(Popups, ReportsEachItemsTextInItsRow) {
    TPopupMenu menu;
    menu.AppendItem(POPUP_TEXT, 1, "went", {}, 0, 0, nullptr);
    menu.AppendItem(POPUP_SEPARATOR, 2, "", {}, 0, 0, nullptr);
    menu.AppendItem(POPUP_TEXT, 3, "gone", {}, 0, 0, nullptr);
    ASSERT_NE(menu.TrackPopup(0, 20, 30, parent.GetSafeHwnd(), {}, nullptr), 0);
    const std::vector<ui::ShownText> shown = ui::shownTexts(menu.GetSafeHwnd());
    // Three items give two texts. Stopping here on another count also protects the indexing that
    // follows.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "went");
    EXPECT_EQ(shown[1].text, "gone");
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // The second shown text belongs to the third item, because the separator at index 1 adds
        // nothing to `shown`.
        const framework::Rect row = menu.GetItems()[i == 0 ? 0 : 2]->m_rect;
        EXPECT_GE(shown[i].needed.left, row.left + 20) << i;
        EXPECT_GE(shown[i].needed.top, row.top) << i;
        EXPECT_LE(shown[i].needed.bottom, row.bottom) << i;
        EXPECT_LE(shown[i].needed.right, shown[i].room.right) << i;
    }
}

TEST_F(Popups, FlagEightOpensTheMenuToTheLeftOfItsPoint) {
    TPopupMenu menu;
    menu.AppendItem(POPUP_TEXT, 1, "Open", {}, 0, 0, nullptr);
    menu.AppendItem(POPUP_TEXT, 2, "Close the lesson", {}, 0, 0, nullptr);
    // With flag 8 the x of 300 becomes the window's right edge, where flag 0 makes it the left
    // one.
    ASSERT_NE(menu.TrackPopup(8, 300, 40, parent.GetSafeHwnd(), {}, nullptr), 0);
    const framework::Rect window = ui::getWindowRect(menu.GetSafeHwnd());
    const framework::Rect area = menu.GetItemArea();
    EXPECT_EQ(window.right, 300);
    // The window is larger than its item area by 6 pixels in total on each axis.
    EXPECT_EQ(window.width(), area.width() + 6);
    EXPECT_EQ(window.height(), area.height() + 6);
    EXPECT_EQ(menu.GetItems()[0]->m_rect.right, area.right) << "items are as wide as the widest";
}

// The same menu is taken through opening by rest, hiding by a plain item, opening again and
// closing by absence. `opener.received` is not cleared on the way, so the last check covers the
// whole sequence.
TEST_F(Popups, SubmenusOpenAfterAResetAndCloseWithTheChain) {
    TPopupMenu menu;
    TPopupMenu* submenu = FillTwoLevels(menu);
    ASSERT_NE(menu.TrackPopup(0, 20, 20, parent.GetSafeHwnd(), opener.GetSafeHwnd(), nullptr), 0);
    Pump();
    Move(ItemPoint(menu, 1));
    // 450 ms is still short of the delay; the next 100 ms bring the rest to 550 and past it. The
    // pair of checks brackets the 500 ms delay without depending on the exact step.
    Advance(450);
    EXPECT_FALSE(submenu->IsShown());
    Advance(100);
    ASSERT_TRUE(submenu->IsShown()) << "500 ms on the item";
    const framework::Rect item = menu.GetItems()[1]->m_rect;
    EXPECT_EQ(ui::getWindowRect(submenu->GetSafeHwnd()).topLeft(), ui::clientToScreen(menu.GetSafeHwnd(), {item.right, item.top}));
    // The handle is kept to show later that the submenu was hidden and shown again, not destroyed
    // and recreated.
    const ui::HWND first = submenu->GetSafeHwnd();
    // A plain item hides the submenu at once; resting on the submenu item again reuses its window.
    Move(ItemPoint(menu, 0));
    EXPECT_FALSE(ui::isWindowVisible(submenu->GetSafeHwnd()));
    Move(ItemPoint(menu, 1));
    Advance(550);
    EXPECT_TRUE(submenu->IsShown());
    EXPECT_EQ(submenu->GetSafeHwnd(), first) << "one window per menu";
    // Leaving every menu and the opener for a second closes the chain.
    Pump();
    Move(ItemPoint(*submenu, 0));
    Move(ui::clientToScreen(parent.GetSafeHwnd(), {200, 150}));
    Advance(1000);
    EXPECT_FALSE(submenu->IsShown());
    EXPECT_FALSE(menu.IsShown());
    // The first 6 comes from moving to the plain item. Closing the chain then adds 6 for the
    // submenu, 5 for the menu, and a second 5 for the top.
    EXPECT_EQ(Closed(opener), (std::vector<ui::WPARAM>{6, 6, 5, 5})) << "each hidden menu, then the top once more";
}

TEST_F(Popups, AChoiceInASubmenuHidesTheChainThenReachesTheOwner) {
    auto sub = std::make_unique<TPopupMenu>();
    sub->AppendItem(POPUP_TEXT, 21, "Verbs", {}, 0, 0, nullptr);
    TPopupMenu* submenu = sub.get();
    TPopupMenu menu;
    menu.AppendItem(POPUP_SUBMENU, std::move(sub), "Grammar", {}, 0, 0, nullptr);
    bool hiddenFirst = false;
    parent.onMessage = [&](ui::UINT message, ui::WPARAM, ui::LPARAM) {
        // Visibility is sampled while the command is being delivered; checking after the pump
        // could not tell whether the menus were hidden before or after the owner heard of the
        // choice.
        if (message == MSG_CONTROL_COMMAND) hiddenFirst = !menu.IsShown() && !submenu->IsShown();
    };
    ASSERT_NE(menu.TrackPopup(0, 20, 20, parent.GetSafeHwnd(), opener.GetSafeHwnd(), nullptr), 0);
    Pump();
    Move(ItemPoint(menu, 0));
    desk.injectClick(ItemPoint(menu, 0)); // a click on a submenu item opens it at once
    Pump();
    ASSERT_TRUE(submenu->IsShown());
    Pump();
    // The first move hands the capture to the submenu; the next one is its own.
    Move(ItemPoint(*submenu, 0));
    // The second move goes one pixel to the right so that it is a different position from the
    // first, and the click uses that same position.
    Move(ItemPoint(*submenu, 0) + ui::Point{1, 0});
    desk.injectClick(ItemPoint(*submenu, 0) + ui::Point{1, 0});
    Pump();
    ASSERT_EQ(parent.Count(MSG_CONTROL_COMMAND), 1);
    // The id is that of the submenu's item, and it reaches the owner passed to TrackPopup for the
    // top menu.
    EXPECT_EQ(parent.received.back().wParam, 21U);
    EXPECT_TRUE(hiddenFirst);
}

// Escape and Tab close a menu opened for an opener, its open submenu too, without a choice, whichever
// window has the focus (which never sees the key); once closed, the keys are the focus's again.
TEST_F(Popups, EscapeAndTabCloseTheMenuWithoutAChoiceWhereverTheFocusIs) {
    // Counts the key presses that get as far as the focused window. Returning false lets the
    // message continue, so counting does not itself consume the key.
    struct Focused : RecordingWnd {
        int keys = 0;
        bool PreTranslateMessage(const ui::MSG& message) override {
            keys += message.message == ui::WM_KEYDOWN;
            return false;
        }
    };
    for (const int key : {ui::VK_ESCAPE, ui::VK_TAB}) {
        SCOPED_TRACE(key);
        Focused focused;
        ASSERT_TRUE(focused.CreateChildWindow(0, ui::WS_CHILD | ui::WS_VISIBLE, {10, 200, 60, 230}, &parent));
        ui::setFocus(focused.GetSafeHwnd());
        Move(ui::clientToScreen(parent.GetSafeHwnd(), {200, 150})); // away from where the menu opens
        TPopupMenu menu;
        TPopupMenu* submenu = FillTwoLevels(menu);
        ASSERT_NE(menu.TrackPopup(0, 20, 20, parent.GetSafeHwnd(), opener.GetSafeHwnd(), nullptr), 0);
        Pump();
        Move(ItemPoint(menu, 1));
        Advance(550);
        ASSERT_TRUE(submenu->IsShown());
        // Anything recorded while the menus were opening is dropped, so the ids compared below
        // come from the key alone.
        opener.received.clear();
        desk.injectKey(key);
        Pump();
        EXPECT_FALSE(submenu->IsShown());
        EXPECT_FALSE(menu.IsShown());
        EXPECT_FALSE(ui::isWindowVisible(menu.GetSafeHwnd()));
        // The submenu reports before its parent menu. Unlike closing by the leave timer, a key
        // does not make the top menu report a second time.
        EXPECT_EQ(Closed(opener), (std::vector<ui::WPARAM>{6, 5}));
        EXPECT_EQ(parent.Count(MSG_CONTROL_COMMAND), 0) << "nothing chosen";
        EXPECT_EQ(focused.keys, 0);
        EXPECT_EQ(ui::getFocus(), focused.GetSafeHwnd());
        EXPECT_FALSE(ui::getCapture()) << "the mouse is free";
        // The leave timer that was running finds nothing more to close.
        Advance(1500);
        EXPECT_EQ(Closed(opener).size(), 2u);
        desk.injectKey(key);
        Pump();
        EXPECT_EQ(focused.keys, 1) << "the next key is the focus's";
    }
}

// A dialog over the window that had the keys and closed by Escape hands them back: a menu opened after
// it still closes at Escape and at Tab without a choice.
TEST_F(Popups, AMenuOpenedAfterADialogClosedByEscapeStillClosesAtEscapeAndTab) {
    struct EscapeDialog : TWnd {
        // The key is aimed at the child field, yet the dialog gets to see it here first. Testing
        // HasWindow keeps a later Escape from destroying the window twice, and returning true ends
        // the handling of the message.
        bool PreTranslateMessage(const ui::MSG& message) override {
            if (message.message != ui::WM_KEYDOWN || static_cast<int>(message.wParam) != ui::VK_ESCAPE || !HasWindow())
                return false;
            DestroyWindow();
            return true;
        }
    };
    for (const int key : {ui::VK_ESCAPE, ui::VK_TAB}) {
        SCOPED_TRACE(key);
        EscapeDialog dialog;
        ASSERT_TRUE(dialog.CreateChildWindow(0, ui::WS_POPUP | ui::WS_VISIBLE, {40, 40, 200, 160}, &parent));
        RecordingWnd field;
        ASSERT_TRUE(field.CreateChildWindow(0, ui::WS_CHILD | ui::WS_VISIBLE, {10, 10, 100, 30}, &dialog));
        // The focus is put inside the dialog so that Escape destroys the very window that holds
        // it, leaving the keys to be handed back before the menu opens.
        ui::setFocus(field.GetSafeHwnd());
        desk.injectKey(ui::VK_ESCAPE);
        Pump();
        ASSERT_FALSE(dialog.HasWindow());
        Move(ui::clientToScreen(parent.GetSafeHwnd(), {200, 150}));
        TPopupMenu menu;
        menu.SetMenuId(5);
        menu.AppendItem(POPUP_TEXT, 1, "Home", {}, 0, 0, nullptr);
        ASSERT_NE(menu.TrackPopup(0, 20, 20, parent.GetSafeHwnd(), opener.GetSafeHwnd(), nullptr), 0);
        Pump();
        opener.received.clear();
        desk.injectKey(key);
        Pump();
        EXPECT_FALSE(menu.IsShown());
        EXPECT_EQ(Closed(opener), std::vector<ui::WPARAM>{5});
        EXPECT_EQ(parent.Count(MSG_CONTROL_COMMAND), 0) << "nothing chosen";
    }
}

class ClosedCounter {
public:
    int calls = 0;
    // The box passes its own address as the argument, which lets the tests check who called as
    // well as how often.
    void OnClosed(void* box) {
        ++calls;
        last = box;
    }
    void* last = nullptr;
};

TEST_F(Popups, APullDownSitsOnItsAnchorOrBelowItsTextAndClosesOnce) {
    TPullDown up;
    up.m_bAutoSize = 1;
    up.m_nDirection = TPullDown::kDirectionUp;
    up.SetMargins({40, 150, 200, 170});
    // The upward box stands on the top of this rectangle: its y of 150 is also the bottom passed
    // to SetRect below, and auto-sizing moves the top edge instead.
    up.SetText("Listen first./nThen repeat.");
    up.SetRect(40, 0, 200, 150);
    // SetText turns the two characters "/n" into a real line break, so GetText does not return the
    // string exactly as it was given.
    EXPECT_EQ(up.GetText(), "Listen first.\nThen repeat.");
    EXPECT_EQ(up.GetRect().bottom, 150) << "on the anchor";
    EXPECT_GT(up.GetRect().height(), 20) << "two lines tall";

    TPullDown down;
    down.m_bAutoSize = 1;
    down.SetText("One line");
    // The bottom of 0 is not used as it stands: with auto-sizing the height comes from the text,
    // so the text is set before the rectangle.
    down.SetRect(40, 20, 200, 0);
    const int oneLine = down.GetRect().height();
    EXPECT_GT(oneLine, 10) << "the text's height and 10 more";
    ClosedCounter counter;
    const auto callback = MakeCallback(&counter, &ClosedCounter::OnClosed);
    down.SetCallback(&callback);
    down.Open(opener.GetSafeHwnd());
    Pump();
    ASSERT_TRUE(down.IsOpen());
    EXPECT_TRUE(testsupport::ShowsTextWhereDrawn(down.GetSafeHwnd(), "One line"));
    EXPECT_EQ(ui::getWindowRect(down.GetSafeHwnd()), down.GetRect());
    // Moving it keeps its size.
    down.SetRect(60, 40, 0, 0);
    EXPECT_EQ(down.GetRect().topLeft(), (ui::Point{60, 40}));
    EXPECT_EQ(down.GetRect().height(), oneLine);
    // The pointer enters the box first, so the next two moves are real departures: one to the
    // opener, which is tolerated, and one to bare parent ground, which closes the box.
    Move(ui::Point{70, 45});
    Move(ui::clientToScreen(opener.GetSafeHwnd(), {5, 5}));
    EXPECT_TRUE(down.IsOpen()) << "the opener keeps it open";
    Move(ui::clientToScreen(parent.GetSafeHwnd(), {10, 220}));
    EXPECT_FALSE(down.IsOpen());
    // One more move outside, after the box has closed, would raise the count to 2 if closing could
    // be reported again.
    Move(ui::clientToScreen(parent.GetSafeHwnd(), {20, 220}));
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(counter.last, &down);
}

// The box's text height as the box measures it: its 12-point Times New Roman, wrapped between the
// 10-pixel margins of a box from x 40 to 200.
int TextHeight(const std::string& text) {
    platform::ui::FontPtr font;
    CreatePointFont(&font, 12, "Times New Roman", 400, false, 0);
    // A one-pixel bitmap is enough, since the context serves for measuring and nothing is drawn on
    // it.
    ui::Bitmap scratch(1, 1);
    ui::DeviceContext dc(scratch);
    dc.selectFont(font);
    // 50 and 190 are the box's edges 40 and 200 less 10 on each side, a wrapping width of 140. Top
    // and bottom start at 0, and DT_CALCRECT moves the bottom down to the text's height.
    framework::Rect box{50, 0, 190, 0};
    dc.drawText(text, box, ui::DT_CALCRECT | ui::DT_WORDBREAK);
    return box.height();
}

TEST_F(Popups, APullDownIsExactlyAsTallAsItsTextOnItsAnchorOrTenPixelsMoreBelow) {
    const std::string twoLines = "Listen first.\nThen repeat, and then say it again slowly.";
    const int upHeight = TextHeight(twoLines);
    // Without a wrapped line the exact comparison below would not show that the box measures at
    // its inner width.
    ASSERT_GT(upHeight, TextHeight("Listen first.")) << "wrapped onto more lines";
    TPullDown up;
    up.m_bAutoSize = 1;
    up.m_nDirection = TPullDown::kDirectionUp;
    up.SetMargins({40, 150, 200, 170});
    up.SetText(twoLines);
    up.SetRect(40, 0, 200, 150);
    // The bottom stays at 150 and the top rises by the text height with nothing added: a height of
    // 45 would give a top of 105.
    EXPECT_EQ(up.GetRect(), (framework::Rect{40, 150 - upHeight, 200, 150}));

    TPullDown down;
    down.m_bAutoSize = 1;
    down.SetText("One line");
    down.SetRect(40, 20, 200, 0);
    // Downward, 10 pixels are added: a text 18 high would give a bottom of 20 + 18 + 10 = 48.
    EXPECT_EQ(down.GetRect(), (framework::Rect{40, 20, 200, 20 + TextHeight("One line") + 10}));
}

TEST_F(Popups, APullDownClosesOnceOnEachWayOut) {
    RecordingWnd other;
    ASSERT_TRUE(other.CreateChildWindow(0, ui::WS_CHILD | ui::WS_VISIBLE, {10, 200, 60, 230}, &parent));
    struct Case {
        const char* name;
        // The box is passed in because the focus case must first give it the focus in order to
        // take it away; the other cases ignore it.
        std::function<void(TPullDown&)> leave;
    };
    // A screen point within the box set below, which spans 40 to 200 across and 20 to 60 down.
    const ui::Point inside{80, 30};
    const Case cases[] = {
        {"a move onto another window", [&](TPullDown&) { Move(ui::clientToScreen(other.GetSafeHwnd(), {5, 5})); }},
        {"the capture taken by another window", [&](TPullDown&) { ui::setCapture(other.GetSafeHwnd()); }},
        {"the focus going to another window",
         [&](TPullDown& box) {
             ui::setFocus(box.GetSafeHwnd());
             ui::setFocus(other.GetSafeHwnd());
         }},
        {"a left press", [&](TPullDown&) { desk.injectMouseDown(inside); }},
        {"a right press", [&](TPullDown&) { desk.injectMouseDown(inside, ui::MouseButton::Right); }},
        {"a middle press", [&](TPullDown&) { desk.injectMouseDown(inside, ui::MouseButton::Middle); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPullDown box;
        box.SetRect(40, 20, 200, 60);
        ClosedCounter counter;
        const auto callback = MakeCallback(&counter, &ClosedCounter::OnClosed);
        box.SetCallback(&callback);
        box.Open(opener.GetSafeHwnd());
        Pump();
        ASSERT_TRUE(box.IsOpen());
        // Starting with the pointer inside shows that a plain move does not close the box, so the
        // closing that follows is due to `leave`.
        Move(inside);
        ASSERT_TRUE(box.IsOpen()) << "a move in the box keeps it";
        c.leave(box);
        Pump();
        EXPECT_FALSE(box.IsOpen());
        EXPECT_FALSE(ui::isWindowVisible(box.GetSafeHwnd()));
        // This checks that the box has let go of the capture, not that nobody holds it, since in
        // one case `other` has taken it.
        EXPECT_NE(ui::getCapture(), box.GetSafeHwnd());
        Move(ui::clientToScreen(parent.GetSafeHwnd(), {20, 220}));
        EXPECT_EQ(counter.calls, 1);
        EXPECT_EQ(counter.last, &box);
        // The three press cases leave a button down and another leaves the capture with `other`.
        // Both are undone here so that the next case starts from a neutral state.
        desk.injectMouseUp(inside);
        Pump();
        ui::releaseCapture();
    }
}

} // namespace
} // namespace controls_test
