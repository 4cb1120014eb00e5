// The custom scroll bar: its painter's layout, thumb placement, drag, hit tests and steps (the
// bar's own worked examples), and the bar on a list box and an edit: holds on a fake clock, a drag
// that scrolls the control, the hover capture and a release elsewhere.
#include "ControlsFixture.h"

#include "framework/PLVScrollBar.h"
#include "framework/ScrollBarPainter.h"
#include "platform/core/Clock.h"
#include "platform/ui/controls/Controls.h"

namespace controls_test {
namespace {

using Part = ScrollBarPainter::Part;

// Fills all fields and sets the track position equal to the position, so a later difference can
// only come from the code under test.
ui::SCROLLINFO Info(int min, int max, unsigned page, int pos) {
    ui::SCROLLINFO si;
    si.fMask = ui::SIF_ALL;
    si.nMin = min;
    si.nMax = max;
    si.nPage = page;
    si.nPos = pos;
    si.nTrackPos = pos;
    return si;
}

class ScrollPainter : public ControlsTest {
protected:
    ScrollPainter() : ControlsTest(nullptr) {}
    // A 16 x 100 bar: arrows and thumb 16 tall, a track of 52.
    ScrollBarPainter Bar(const ui::SCROLLINFO& si, int height = 100) {
        // The height is the only thing that varies: 100 leaves room for everything, while shorter
        // bars lose the thumb and then the arrows.
        ScrollBarPainter p;
        p.SetBarRect(0, 0, 16, height, &si);
        p.SetScrollInfo(&si);
        return p;
    }
};

TEST_F(ScrollPainter, TheResetBarHasNoThumbAndItsDownArrowDoesNotMove) {
    ScrollBarPainter p;
    EXPECT_EQ(p.GetBarRect(), (framework::Rect{0, 0, 16, 64}));
    EXPECT_TRUE(p.GetThumbRect().empty());
    EXPECT_EQ(p.GetThumbRect().top, 16);
    // In a bar of 64 the arrows take 0 to 16 and 48 to 64. The space between them answers nothing
    // while there is no thumb, and 70 lies below the bar.
    const std::pair<int, int> hits[] = {{2, Part::PART_UP}, {20, Part::PART_NONE}, {40, Part::PART_NONE},
                                        {50, Part::PART_DOWN}, {70, Part::PART_NONE}};
    for (const auto& [y, part] : hits) EXPECT_EQ(p.HitTest(5, y), part) << "y " << y;
    EXPECT_EQ(p.LineDown(1, 1), 0) << "the limit, maximum - page + 1, is 0";
    ui::SCROLLINFO si;
    p.GetScrollInfo(si);
    EXPECT_EQ(si.nPos, 0);
    // The press still marks the arrow as the hot part, although the position could not move.
    EXPECT_EQ(p.GetHotPart(), Part::PART_DOWN);
    EXPECT_EQ(p.GetPressedLook(), Part::PART_NONE) << "drawn raised, not pressed";
}

// The track length is the thumb's travel: 100 less two arrows and the thumb, 100 - 3 * 16 = 52.
// With 0 to 9 and a page of 5 the last position is 9 - 5 + 1 = 5, so position 2 puts the thumb's
// top at 16 + 52 * 2 / 5 = 36, rounded down.
TEST_F(ScrollPainter, TheThumbFollowsThePositionAcrossTheTrack) {
    struct Case {
        int min, max;
        unsigned page;
        int pos, top, bottom;
    } cases[] = {
        {0, 9, 5, 0, 16, 32},  {0, 9, 5, 2, 36, 52}, {0, 9, 5, 5, 68, 84},
        {1, 10, 5, 6, 78, 78}, // its bottom would pass the down arrow's top: no thumb
        {0, 3, 5, 0, 16, 16},  // nothing to scroll
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.min << ".." << c.max << " page " << c.page << " at " << c.pos);
        ScrollBarPainter p = Bar(Info(c.min, c.max, c.page, c.pos));
        EXPECT_EQ(p.GetTrackLength(), 52);
        // Without a thumb, top and bottom are equal but still hold a place: 78 for the range
        // starting at 1, where 78 + 16 = 94 would pass the down arrow's top at 84.
        EXPECT_EQ(p.GetThumbRect().top, c.top);
        EXPECT_EQ(p.GetThumbRect().bottom, c.bottom);
    }
}

TEST_F(ScrollPainter, DraggingTheThumbSetsThePositionWithinItsRange) {
    ScrollBarPainter p = Bar(Info(0, 9, 5, 0));
    // The hit test also stores where the thumb was grabbed, 20 - 16 = 4, and the drags below
    // depend on it.
    ASSERT_EQ(p.HitTest(8, 20), Part::PART_THUMB);
    EXPECT_EQ(p.GetGrabOffset(), 4);
    // Each y has the grab offset taken off first: 40 puts the top at 36, the place of position 2,
    // and 72 puts it at 68, the end of the travel. Beyond either end the position stays at 0 or 5.
    const std::pair<int, int> drags[] = {{40, 2}, {0, 0}, {200, 5}, {72, 5}, {24, 0}};
    for (const auto& [y, pos] : drags) {
        p.DragThumbTo(y);
        ui::SCROLLINFO si;
        p.GetScrollInfo(si);
        EXPECT_EQ(si.nPos, pos) << "dragged to " << y;
        // The track position has to follow the position, because a reader may take either.
        EXPECT_EQ(si.nTrackPos, pos);
    }
    p.DragThumbTo(200);
    EXPECT_EQ(p.GetThumbRect().top, 68) << "the bottom of the track gives 6, lowered to 5";
}

TEST_F(ScrollPainter, StepsStopAtTheirLimits) {
    // The answer tells whether the whole step fitted, not whether the bar moved. A page down from
    // 3 aims at 8, is lowered to 5 and answers 0; from 0 it lands exactly on 5 and answers 1. The
    // pressed look stays off only where the position did not change.
    struct Case {
        const char* name;
        int pos;
        int (ScrollBarPainter::*step)(int, int);
        int answer, newPos, pressedLook;
    } cases[] = {
        {"line down from 4", 4, &ScrollBarPainter::LineDown, 1, 5, Part::PART_DOWN},
        {"line down at the limit", 5, &ScrollBarPainter::LineDown, 0, 5, Part::PART_NONE},
        {"line up at 0", 0, &ScrollBarPainter::LineUp, 0, 0, Part::PART_NONE},
        {"page down from 3, lowered", 3, &ScrollBarPainter::PageDown, 0, 5, Part::PART_PAGE_DOWN},
        {"page down from 0", 0, &ScrollBarPainter::PageDown, 1, 5, Part::PART_PAGE_DOWN},
        {"page up from 3, raised", 3, &ScrollBarPainter::PageUp, 0, 0, Part::PART_PAGE_UP},
        {"page up at 0", 0, &ScrollBarPainter::PageUp, 0, 0, Part::PART_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScrollBarPainter p = Bar(Info(0, 9, 5, c.pos));
        // Calls the step through a member pointer, so all four directions share the same checks.
        EXPECT_EQ((p.*c.step)(1, 1), c.answer);
        ui::SCROLLINFO si;
        p.GetScrollInfo(si);
        EXPECT_EQ(si.nPos, c.newPos);
        EXPECT_EQ(p.GetPressedLook(), c.pressedLook);
    }
    ScrollBarPainter p = Bar(Info(0, 9, 5, 4));
    // Takes the position from 4 to the limit 5, so the release that follows happens at the limit.
    p.LineDown(1, 1);
    EXPECT_EQ(p.LineDown(0, 0), 0) << "a release at the limit raises the arrow";
    EXPECT_EQ(p.GetHotPart(), Part::PART_DOWN);
    ScrollBarPainter q = Bar(Info(0, 9, 5, 1));
    // Goes from 1 to 2, well below the limit, so this release differs from the one above in both
    // its answer and its hot part.
    q.LineDown(1, 1);
    EXPECT_EQ(q.LineDown(0, 0), 1);
    EXPECT_EQ(q.GetHotPart(), Part::PART_NONE) << "released away from the arrow";
    EXPECT_EQ(q.GetPressedLook(), Part::PART_NONE);
}

TEST_F(ScrollPainter, ShortBarsCollapseAndATallLayoutBringsTheThumbBack) {
    const ui::SCROLLINFO si = Info(0, 9, 5, 2);
    // Two arrows need 32 of the 40, which leaves 8 for a thumb of 16. The down arrow then covers
    // 24 to 40.
    ScrollBarPainter p = Bar(si, 40); // two arrows fit, a thumb does not
    EXPECT_TRUE(p.IsCollapsed());
    EXPECT_TRUE(p.GetThumbRect().empty());
    EXPECT_EQ(p.HitTest(5, 20), Part::PART_NONE) << "the track answers nothing";
    EXPECT_EQ(p.HitTest(5, 30), Part::PART_DOWN);
    // The arrows need 32 and only 20 are there, so the whole bar is empty and no point on it hits
    // anything.
    ScrollBarPainter tiny = Bar(si, 20); // not even the arrows
    EXPECT_TRUE(tiny.GetUpArrowRect().empty());
    EXPECT_TRUE(tiny.GetDownArrowRect().empty());
    for (int y : {0, 5, 10, 19}) EXPECT_EQ(tiny.HitTest(5, y), Part::PART_NONE);
    // A bar laid out short once shows its thumb again when it grows.
    p.SetBarRect(0, 0, 16, 100, &si);
    EXPECT_FALSE(p.IsCollapsed());
    EXPECT_EQ(p.GetThumbRect().top, 36);
    EXPECT_EQ(p.GetThumbRect().height(), 16);
}

TEST_F(ScrollPainter, HoverRaisesOnePartAndClearsThePressedLook) {
    ScrollBarPainter p = Bar(Info(0, 9, 5, 2));
    // Moves to position 3 and leaves the arrow pressed, so the first hover has a pressed look to
    // clear.
    p.LineDown(1, 1);
    ASSERT_EQ(p.GetPressedLook(), Part::PART_DOWN);
    // Position 3 after the step: the thumb spans 47 to 63.
    const std::pair<int, int> moves[] = {{5, Part::PART_UP}, {20, Part::PART_PAGE_UP}, {50, Part::PART_THUMB},
                                         {70, Part::PART_PAGE_DOWN}, {90, Part::PART_DOWN}, {120, Part::PART_NONE}};
    for (const auto& [y, part] : moves) {
        p.Hover(8, y, 1);
        EXPECT_EQ(p.GetHotPart(), part) << "y " << y;
        EXPECT_EQ(p.GetPressedLook(), Part::PART_NONE);
    }
}

// A clock whose sleeps run at once and may act on the hold in progress.
class HoldClock final : public platform::Clock {
public:
    std::uint64_t monotonicMs() override { return now; }
    std::int64_t wallMs() override { return static_cast<std::int64_t>(now); }
    // A hold polls the clock while the test is still inside Pump, so this callback is the place
    // where a test can act in the middle of one. Time and count are advanced first: the callback
    // sees 1 at the first sleep.
    void sleepMs(std::uint32_t ms) override {
        now += ms;
        ++sleeps;
        if (onSleep) onSleep(sleeps);
    }
    std::uint64_t now = 1000;
    // A test may set this back to 0 to number the sleeps of its next hold from 1.
    int sleeps = 0;
    std::function<void(int)> onSleep;
};

// A list box of 30 lines, 10 visible, with a bar over its own scroll bar.
class ScrollBars : public ControlsTest {
protected:
    ScrollBars() : ControlsTest(nullptr) {}
    void SetUp() override {
        // The base fixture has to run first, since the list and the bar are created as children of
        // its parent window.
        ControlsTest::SetUp();
        ASSERT_TRUE(ui::registerStandardControls());
        // The clock is global. The one it replaces is kept for TearDown, because this one dies
        // with the fixture.
        previous = platform::setClock(&clock);
        // The height assumes 16 per line for now; the list has to exist before its real line
        // height can be asked for. LBS_NOINTEGRALHEIGHT keeps the list from adjusting the height
        // it is given.
        list = ui::createWindowEx(0, ui::WC_LISTBOX, "",
                                ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_VSCROLL | ui::LBS_NOINTEGRALHEIGHT,
                                {10, 10, 110, 10 + 10 * 16}, parent.GetSafeHwnd(), 7);
        ASSERT_TRUE(list);
        // Ten lines show: the limit of the top line is 20.
        const int line = static_cast<int>(ui::sendMessage(list, ui::LB_GETITEMHEIGHT, 0, 0));
        ui::moveWindow(list, {10, 10, 110, 10 + 10 * line}, true);
        for (int i = 0; i < 30; ++i) { const std::string line = "line " + std::to_string(i); ui::sendMessage(list, ui::LB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(line.c_str())); }
        ASSERT_TRUE(bar.Create(parent.GetSafeHwnd(), 0, 0, 16, 100));
        // The owner and its 30 lines have to be in place before Reposition, which takes the range
        // and the placement from the owner.
        bar.SetOwner(list);
        bar.Reposition();
        Pump();
    }
    void TearDown() override { platform::setClock(previous); }
    int TopIndex() { return static_cast<int>(ui::sendMessage(list, ui::LB_GETTOPINDEX, 0, 0)); }
    // Read from the painter, while TopIndex asks the list, so comparing the two shows whether bar
    // and control agree.
    int BarPos() {
        ui::SCROLLINFO si;
        bar.GetPainter().GetScrollInfo(si);
        return si.nPos;
    }
    // x = 8 is the middle of the 16 wide bar. Injected mouse input takes screen coordinates, hence
    // the conversion.
    ui::Point BarPoint(int y) { return Screen(bar, {8, y}); }

    HoldClock clock;
    platform::Clock* previous = nullptr;
    ui::HWND list;
    PLVScrollBar bar;
};

TEST_F(ScrollBars, TheBarCoversTheControlsOwnBarAndTakesItsRange) {
    const framework::Rect client = ui::mapWindowRect(list, {}, ui::getClientRect(list));
    const framework::Rect placed = ui::mapWindowRect(bar.GetSafeHwnd(), {}, ui::getClientRect(bar.GetSafeHwnd()));
    // The standard bar lies outside the client area, so the strip starts at the client's right
    // edge and has the client's full height.
    EXPECT_EQ(placed, (framework::Rect{client.right, client.top, client.right + 16, client.bottom}));
    ui::SCROLLINFO si;
    bar.GetPainter().GetScrollInfo(si);
    EXPECT_EQ(si.nMax, 29);
    EXPECT_EQ(si.nPage, 10U);
    // Without the standard bar there is nothing to cover.
    ui::desktop().setStyle(list, ui::getStyle(list) & ~ui::WS_VSCROLL);
    bar.Reposition();
    EXPECT_FALSE(ui::isWindowVisible(bar.GetSafeHwnd()));
    EXPECT_FALSE(ui::getScrollInfo(list, ui::SB_VERT, &si));
}

TEST_F(ScrollBars, AHeldArrowStepsAtOnceThenRepeatsUntilReleased) {
    const int downArrow = bar.GetPainter().GetDownArrowRect().top + 4;
    // Released after the first half second of polls and four repeats.
    clock.onSleep = [&](int sleeps) {
        if (sleeps == 14) desk.injectMouseUp(BarPoint(downArrow));
    };
    const std::uint64_t start = clock.now;
    desk.injectMouseDown(BarPoint(downArrow));
    Pump();
    EXPECT_EQ(BarPos(), 5) << "one at once, four repeats";
    EXPECT_EQ(TopIndex(), 5) << "the list follows the bar";
    // Ten polls of 50 ms make the half second, and repeats follow sleeps 10 to 13. The release at
    // sleep 14 comes before a fifth repeat.
    EXPECT_EQ(clock.now - start, 14 * 50U);
    EXPECT_EQ(bar.GetPressedPart(), 0);
}

TEST_F(ScrollBars, AHoldEndsAtTheLimitAndWhenTheButtonIsReleasedElsewhere) {
    // One line short of the limit of 20, so the immediate step uses up all that is left.
    // Reposition then brings the bar to the list's new position.
    ui::sendMessage(list, ui::LB_SETTOPINDEX, 19, 0);
    bar.Reposition();
    const int downArrow = bar.GetPainter().GetDownArrowRect().top + 4;
    desk.injectMouseDown(BarPoint(downArrow));
    Pump();
    EXPECT_EQ(BarPos(), 20) << "the first step is the last: the limit is 20";
    // No callback is installed here, so the button is still down: the limit alone ends the hold,
    // at the first repeat after the ten polls.
    EXPECT_EQ(clock.sleeps, 10) << "the first repeat finds the limit";
    EXPECT_EQ(bar.GetPainter().GetPressedLook(), 0) << "the arrow is raised at the limit";
    // Lets the button up, so that the second half starts from a fresh press.
    desk.injectMouseUp(BarPoint(downArrow));
    Pump();

    // A page hold whose button goes up over another window: the hold ends at the next poll
    // instead of running on to the limit.
    ui::sendMessage(list, ui::LB_SETTOPINDEX, 0, 0);
    bar.Reposition();
    clock.sleeps = 0;
    clock.onSleep = [&](int sleeps) {
        if (sleeps == 2) {
            // Capture has to go first; with it, the release would be sent to the bar and not to
            // the window under the pointer.
            ui::releaseCapture();
            desk.injectMouseUp(Screen(parent, {300, 200}));
        }
    };
    // Just below the thumb, in the track, where a press steps by a page.
    const int pageDown = bar.GetPainter().GetThumbRect().bottom + 4;
    desk.injectMouseDown(BarPoint(pageDown));
    Pump();
    // A page is ten lines, so this is the immediate step alone. The hold ended at the second poll,
    // long before the tenth would have brought a repeat to 20.
    EXPECT_EQ(BarPos(), 10);
    EXPECT_EQ(clock.sleeps, 2);
}

TEST_F(ScrollBars, DraggingTheThumbSetsTheListsTopAtEveryMove) {
    const framework::Rect thumb = bar.GetPainter().GetThumbRect();
    desk.injectMouseDown(BarPoint(thumb.top + 2));
    Pump();
    ASSERT_TRUE(bar.IsDragging());
    std::vector<int> tops;
    // The last points may lie past the end of the bar; the moves still arrive because the bar
    // holds the mouse capture during a drag.
    for (int y : {40, 70, 110, 400}) {
        desk.injectMouseMove(BarPoint(y));
        Pump();
        tops.push_back(TopIndex());
        EXPECT_EQ(TopIndex(), BarPos());
    }
    EXPECT_EQ(tops.back(), 20);
    // Only the order and the final value are checked, since the tops in between depend on the line
    // height that was measured.
    EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end()));
    desk.injectMouseUp(BarPoint(400));
    Pump();
    EXPECT_FALSE(bar.IsDragging());
    EXPECT_NE(ui::getCapture(), bar.GetSafeHwnd()) << "released off the bar";
}

TEST_F(ScrollBars, AnEditScrollsByTheDifferenceToItsOwnPosition) {
    const ui::HWND edit = ui::createWindowEx(0, ui::WC_EDIT, "",
                                           ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_VSCROLL | ui::ES_MULTILINE,
                                           {150, 10, 250, 110}, parent.GetSafeHwnd(), 8);
    ASSERT_TRUE(edit);
    std::string text;
    for (int i = 0; i < 40; ++i) text += "row " + std::to_string(i) + "\r\n";
    ui::setWindowText(edit, text);
    PLVScrollBar editBar;
    ASSERT_TRUE(editBar.Create(parent.GetSafeHwnd(), 0, 0, 16, 100));
    editBar.SetOwner(edit);
    editBar.Reposition();
    // Kept as the starting point, because the expected result is one line further than wherever
    // the edit stood.
    const int first = static_cast<int>(ui::sendMessage(edit, ui::EM_GETFIRSTVISIBLELINE, 0, 0));
    const framework::Rect down = editBar.GetPainter().GetDownArrowRect();
    clock.onSleep = [&](int sleeps) {
        // Letting go at the first poll leaves just the immediate step, so the edit has to move by
        // exactly one line.
        if (sleeps == 1) desk.injectMouseUp(Screen(editBar, {8, down.top + 2}));
    };
    desk.injectMouseDown(Screen(editBar, {8, down.top + 2}));
    Pump();
    EXPECT_EQ(ui::sendMessage(edit, ui::EM_GETFIRSTVISIBLELINE, 0, 0), first + 1);
    ui::SCROLLINFO si;
    si.fMask = ui::SIF_ALL;
    ASSERT_TRUE(ui::getScrollInfo(edit, ui::SB_VERT, &si));
    // Asks the edit's own scroll information too, so its text and its standard bar have to agree.
    EXPECT_EQ(si.nPos, first + 1);
}

// A rich edit stand-in: 20 lines of 10 characters, 5 lines to a page.
class FakeRichEdit : public TWnd, public RichEditLines {
public:
    int first = 0;
    int GetFirstVisibleLine() override { return first; }
    int GetLineCount() override { return 20; }
    int LineIndex(int line) override { return line * 10; }
    int GetTextLength() override { return 200; }
    int FormatRange(int firstChar, int, int) override { return firstChar + 50; }
    // Allows lines up to 19, past the point where the text fits, so a stop at 15 has to come from
    // the bar.
    void LineScroll(int lines) override { first = std::clamp(first + lines, 0, 19); }
};

TEST_F(ScrollBars, ARichEditLeadsAndItsMappingNeverDividesByZero) {
    FakeRichEdit rich;
    ASSERT_TRUE(rich.CreateChildWindow(0, ui::WS_CHILD | ui::WS_VISIBLE, {150, 120, 250, 220}, &parent));
    PLVScrollBar richBar;
    ASSERT_TRUE(richBar.Create(parent.GetSafeHwnd(), 0, 0, 16, 100));
    richBar.SetOwner(rich.GetSafeHwnd());
    // A held down arrow scrolls the control a line at a time until the rest of the text fits.
    const framework::Rect down = richBar.GetPainter().GetDownArrowRect();
    // No callback releases the button, so the hold has to end by itself once the rest of the text
    // fits.
    desk.injectMouseDown(Screen(richBar, {8, down.top + 2}));
    Pump();
    EXPECT_EQ(rich.first, 15);
    desk.injectMouseUp(Screen(richBar, {8, down.top + 2}));
    Pump();
    // Scroll information without a range (maximum = minimum, or no travel) maps to the first line.
    for (const ui::SCROLLINFO& si : {Info(0, 0, 1, 0), Info(0, 4, 5, 0), Info(3, 3, 0, 3)}) {
        richBar.SyncScrollInfo(&si, 0);
        richBar.ScrollControl();
        EXPECT_EQ(rich.first, 0);
    }
    // At the end of the travel the target line is raised until the text fits, stopping at the last line.
    const ui::SCROLLINFO end = Info(0, 19, 5, 14);
    richBar.SyncScrollInfo(&end, 0);
    richBar.ScrollControl();
    EXPECT_EQ(rich.first, 15);
}

} // namespace
} // namespace controls_test
