// The navigation demo driven by a script of mouse and key steps: headless, with what each step must
// show, and under a private X server driven by xdotool, where every frame must equal the headless
// one and the X screen the last frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "NavigationDemo.h"
#include "ShowRunner.h"
#include "framework/EditBox.h"
#include "framework/OwnerDrawListBox.h"
#include "framework/PLVScrollBar.h"
#include "framework/PopupMenu.h"
#include "framework/PullDown.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"

namespace fs = std::filesystem;
namespace ui = platform::ui;
using namespace navdemo;

namespace {

// Replays one step through the desktop's injection calls. The caller works out `at` just before
// and hands the same point to xdotool() below, so both runs act on one pixel. Release makes no
// move of its own there, so a move must already have brought the pointer to `at` for the two runs
// to agree.
void run(ui::Desktop& desk, const Step& step, ui::Point at) {
    switch (step.kind) {
    case Step::Move:
        // Two moves make sure that the second one changes the position, even when the pointer
        // already rests on `at` after the step before.
        desk.injectMouseMove(at + ui::Point{-1, 0});
        desk.injectMouseMove(at);
        break;
    case Step::Click:
        desk.injectMouseMove(at + ui::Point{-1, 0});
        desk.injectMouseMove(at);
        desk.injectMouseDown(at);
        desk.injectMouseUp(at);
        break;
    case Step::Press:
        desk.injectMouseMove(at + ui::Point{-1, 0});
        desk.injectMouseMove(at);
        desk.injectMouseDown(at);
        break;
    case Step::Release: desk.injectMouseUp(at); break;
    case Step::Key: desk.injectKey(step.vk); break;
    case Step::Text: desk.injectText(step.text); break;
    }
}

// The same step as xdotool arguments. Each piece begins with a space so that it can be appended to
// a command line. A Key step is sent as Return whatever `vk` holds, so the script's key steps have
// to be Return for the display to match.
std::string xdotool(const Step& step, ui::Point at) {
    // For the point (120, 40) this gives " mousemove 119 40 mousemove 120 40", the pair of moves
    // that run() injects.
    const std::string move = " mousemove " + std::to_string(at.x - 1) + " " + std::to_string(at.y) + " mousemove " +
                             std::to_string(at.x) + " " + std::to_string(at.y);
    switch (step.kind) {
    case Step::Move: return move;
    case Step::Click: return move + " click 1";
    case Step::Press: return move + " mousedown 1";
    case Step::Release: return " mouseup 1";
    case Step::Key: return " key Return";
    case Step::Text: return " type " + step.text;
    }
    // Each kind has returned above; this gives the path after the switch a value.
    return {};
}

// The list answers in its client coordinates, while the frames are indexed by screen pixel, hence
// the mapping before the rectangle is returned.
framework::Rect lineRect(const TOWNERDRAWLB& list, int index) {
    framework::Rect r;
    ui::sendMessage(list.GetSafeHwnd(), ui::LB_GETITEMRECT, static_cast<ui::WPARAM>(index), reinterpret_cast<ui::LPARAM>(&r));
    return ui::mapWindowRect(list.GetSafeHwnd(), {}, r);
}

// How many pixels of `r` (screen coordinates) differ between two frames.
int changed(const ui::Bitmap& a, const ui::Bitmap& b, const framework::Rect& r) {
    // The right and bottom edges are excluded. Each comparison adds 1 for a pixel that differs, so
    // 0 means the two areas are identical.
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += a.at(x, y) != b.at(x, y);
    return n;
}

// The empty target handle stands for the screen.
framework::Rect onScreen(ui::HWND window, const framework::Rect& client) { return ui::mapWindowRect(window, {}, client); }

// frames[0] is the screen before the first step and frames[i] the screen after step i, while
// xdotool[i - 1] drives step i. The frames are therefore one more than the commands.
struct ScriptRun {
    std::vector<ui::Bitmap> frames;
    std::vector<std::string> xdotool;
};

// Frame-wide facts each step leaves, checked on the frames kept so far.
void checkStep(std::size_t i, const NavFrame& frame, NavScreen& s, const std::vector<ui::Bitmap>& frames) {
    // runHeadless() adds the frame before calling, so the last one belongs to step i. The case
    // numbers and the fixed indices into `frames` below follow the order of Script(): a step put
    // in the middle shifts all that come after it. Steps without a case are still captured and
    // compared on the display.
    const ui::Bitmap& now = frames.back();
    const ui::Bitmap& first = frames.front();
    const auto at = [&](ui::Point p) { return now.at(p.x, p.y); };
    const TDataBar* lesson = frame.lessonBar->FindBar(kLessonBar);
    const TDataBar* course = frame.courseBar->FindBar(kCourseBar);
    // A failed ASSERT leaves this function but not runHeadless(), which goes on with the next
    // step.
    ASSERT_TRUE(lesson && course);
    const TDataBarItem* heading = lesson->FindItem(kHeadingValueBase + 2);
    ASSERT_TRUE(heading);
    const framework::Rect headingRect = onScreen(frame.lessonBar->GetSafeHwnd(), heading->m_rect);
    // Reads a single pixel, 4 columns in from the line's right edge and one row below its top, as
    // the line's background colour. It counts on no text or mark being drawn there.
    const auto lineBack = [&](int index) {
        const framework::Rect r = lineRect(*s.list, index);
        return now.at(r.right - 4, r.top + 1);
    };
    switch (i) {
    case 0: {
        // The course: its items and the arrows in one bar, the lesson's title and headings in the other;
        // the dictionary by topic with notes on the words; the tip with its line break.
        EXPECT_EQ(course->GetItems().size(), 7U) << "divider, four course items, two arrows";
        EXPECT_EQ(lesson->GetItems().size(), 6U) << "the title and chapter 01's five headings";
        EXPECT_EQ(lesson->m_pTitleItem, lesson->GetItems().front().get());
        for (const auto& item : course->GetItems()) EXPECT_TRUE(item->HasImage(TDataBarItem::LOOK_NORMAL)) << item->m_strTitle;
        EXPECT_GT(s.list->GetRecordCount(), 30U);
        EXPECT_EQ(s.list->GetRecord(0)->m_nKind, TOWNERDRAWLB::LINE_HEADING);
        EXPECT_NE(s.list->GetItemValue(1), 0);
        const framework::Rect word = lineRect(*s.list, 1);
        int noteInk = 0;
        for (int y = word.top; y < word.bottom; ++y)
            for (int x = word.left + 7; x < word.left + 23; ++x) noteInk += now.at(x, y) == ui::pixelFromRgb(0, 102, 102);
        EXPECT_GT(noteInk, 20) << "the note mark on a word";
        EXPECT_NE(s.tip->GetText().find('\n'), std::string::npos) << s.tipText;
        EXPECT_FALSE(s.answer->GetButtonRect().empty()) << "the frame button has its bitmap";
        EXPECT_TRUE(ui::isWindowVisible(s.listBar->GetSafeHwnd()));
        EXPECT_TRUE(ui::isWindowVisible(s.storyBar->GetSafeHwnd()));
        break;
    }
    case 2:
    case 3:
        EXPECT_EQ(s.list->GetHoverIndex(), static_cast<int>(i));
        EXPECT_EQ(lineBack(static_cast<int>(i)), ui::pixelFromRgb(0, 0, 0)) << "the hover line";
        EXPECT_EQ(lineBack(static_cast<int>(i) == 2 ? 3 : 2), ui::pixelFromRgb(255, 255, 255)) << "one hover line only";
        break;
    case 4:
        EXPECT_EQ(ui::sendMessage(s.list->GetSafeHwnd(), ui::LB_GETCURSEL, 0, 0), 3);
        EXPECT_EQ(lineBack(3), ui::pixelFromRgb(255, 255, 255)) << "the selection keeps its colours under the mouse";
        break;
    case 5:
        EXPECT_EQ(lesson->m_pHoverItem, heading);
        EXPECT_GT(changed(now, first, headingRect), 10) << "the hover look on screen";
        EXPECT_EQ(lineBack(3), ui::pixelFromRgb(255, 255, 255));
        break;
    case 6:
        EXPECT_TRUE(heading->m_bSelected);
        // Comparing the whole vector also shows that no earlier step has posted a navigation.
        EXPECT_EQ(frame.navigations, (std::vector<std::pair<int, int>>{{kLessonBar, kHeadingValueBase + 2}}));
        EXPECT_GT(changed(now, first, headingRect), 10);
        // frames[5] holds the hover look. With the comparison against the first frame, this makes
        // the plain, hover and selected looks differ from one another.
        EXPECT_GT(changed(now, frames[5], headingRect), 10) << "the selected look is not the hover look";
        break;
    case 7: {
        // The arrow stepped the bar to the second course item, committed after the pause.
        const TDataBarItem* second = course->GetItems()[2].get();
        // Item 0 is the divider, so index 2 is the second course item.
        EXPECT_TRUE(second->m_bSelected);
        EXPECT_FALSE(frame.courseBar->IsCommitPending());
        ASSERT_EQ(frame.navigations.size(), 2U);
        EXPECT_EQ(frame.navigations[1], (std::pair<int, int>{kCourseBar, second->m_nValue}));
        break;
    }
    case 8:
        EXPECT_TRUE(s.menu->IsShown());
        EXPECT_TRUE(ui::isWindowVisible(s.menu->GetSafeHwnd()));
        break;
    case 9:
    case 10: {
        // Both steps run the same checks, so the submenu opened at step 9 must still stand at step
        // 10.
        TPopupMenu* sub = s.menu->GetItems()[1]->m_pSubmenu.get();
        ASSERT_TRUE(sub->IsShown()) << "the submenu opened after the rest";
        const ui::Rect subRect = ui::getWindowRect(sub->GetSafeHwnd());
        const ui::Rect item = onScreen(s.menu->GetSafeHwnd(), s.menu->GetItems()[1]->m_rect);
        EXPECT_EQ(subRect.left, item.right) << "at the item's right edge";
        EXPECT_EQ(subRect.top, item.top);
        // One pixel inside the submenu is compared with the pixel at the same inset in the menu,
        // so no colour has to be named here. The difference from the first frame then shows that
        // something was really drawn.
        const ui::Point corner{subRect.left + 1, subRect.top + 1};
        const ui::Point menuCorner = onScreen(s.menu->GetSafeHwnd(), {1, 1, 2, 2}).topLeft();
        EXPECT_EQ(at(corner), at(menuCorner)) << "the submenu drawn in the menu's colours";
        EXPECT_NE(at(corner), first.at(corner.x, corner.y));
        break;
    }
    case 11:
        EXPECT_EQ(s.commands, std::vector<unsigned>{kVerbsItem});
        EXPECT_FALSE(s.menu->IsShown());
        EXPECT_FALSE(s.menu->GetItems()[1]->m_pSubmenu->IsShown());
        // frames[7] is the last frame before the menu opened at step 8, so no difference means
        // that nothing of the menu is left on the screen.
        EXPECT_EQ(changed(now, frames[7], ui::getWindowRect(s.menu->GetSafeHwnd())), 0) << "the chain closed";
        break;
    case 12: {
        EXPECT_TRUE(s.tip->IsOpen());
        const framework::Rect box = s.tip->GetRect();
        EXPECT_EQ(at({box.left + 2, box.top + 2}), ui::pixelFromRgb(0, 0, 128)) << "the tip's dark blue";
        EXPECT_GE(box.height(), 40) << "two lines at least";
        break;
    }
    case 13:
        EXPECT_FALSE(s.tip->IsOpen());
        EXPECT_EQ(s.tipsClosed, 1);
        // frames[11] is the last frame before the tip opened at step 12.
        EXPECT_EQ(changed(now, frames[11], s.tip->GetRect()), 0) << "the screen under the tip again";
        break;
    case 14: EXPECT_TRUE(s.listBar->IsDragging()); break;
    case 16: {
        ui::SCROLLINFO si;
        s.listBar->GetPainter().GetScrollInfo(si);
        EXPECT_GT(si.nPos, 0);
        // The bar's position counts list lines, so it can be compared directly with the index of
        // the top line.
        EXPECT_EQ(ui::sendMessage(s.list->GetSafeHwnd(), ui::LB_GETTOPINDEX, 0, 0), si.nPos) << "the list follows the bar";
        EXPECT_FALSE(s.listBar->IsDragging());
        // The thumb shows where it was dropped; its old place is track again.
        const framework::Rect thumb = onScreen(s.listBar->GetSafeHwnd(), s.listBar->GetPainter().GetThumbRect());
        const ui::Point middle{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
        // The thumb's place before any scrolling, a 16 x 16 square starting 16 pixels down the
        // bar. Its centre is (8, 24) in the bar.
        const framework::Rect firstThumb = ui::mapWindowRect(s.listBar->GetSafeHwnd(), {}, {0, 16, 16, 32});
        // The two places must not overlap, or the pixel read at the old one would still show the
        // thumb and not the track.
        EXPECT_GT(thumb.top, firstThumb.bottom);
        EXPECT_EQ(at(middle), first.at(firstThumb.left + 8, firstThumb.top + 8)) << "the thumb's face";
        EXPECT_NE(at({firstThumb.left + 8, firstThumb.top + 8}), at(middle)) << "track where the thumb was";
        break;
    }
    case 19: {
        const int firstLine = static_cast<int>(ui::sendMessage(s.story->GetSafeHwnd(), ui::EM_GETFIRSTVISIBLELINE, 0, 0));
        EXPECT_GT(firstLine, 0) << "the story scrolled with its bar";
        break;
    }
    case 22:
        EXPECT_EQ(s.answers, std::vector<std::string>{"hola"});
        break;
    case 23:
        // The menu's command from step 11 is still in the vector, so the last entry is the one to
        // look at.
        EXPECT_EQ(s.commands.back(), kAnswerId) << "the frame button";
        break;
    default: break;
    }
}

// Plays the whole script on a headless desktop and keeps a frame and a command for each step. It
// returns a value, where gtest's ASSERT macros can't be used, so failures are recorded with EXPECT
// and ADD_FAILURE.
ScriptRun runHeadless(const fs::path& dir) {
    ScriptRun result;
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {800, 600}}};
    NavApp app;
    EXPECT_TRUE(app.InitFramework());
    app.InitTextStyles();
    NavFrame frame;
    app.SetMainWindow(&frame);
    TDataBarToolBar courseBar, lessonBar;
    EXPECT_TRUE(ShowScreen(frame, courseBar, lessonBar));
    auto* screen = dynamic_cast<NavScreen*>(frame.GetCurrentCanvas());
    if (!screen) {
        ADD_FAILURE() << "no screen";
        return result;
    }
    Settle(desk, frame, *screen);
    const std::vector<Step> steps = Script(frame, *screen);
    // Pass 0 runs no step and takes the starting frame, which is why the loop includes
    // steps.size().
    for (std::size_t i = 0; i <= steps.size(); ++i) {
        SCOPED_TRACE(i == 0 ? std::string("at the start") : steps[i - 1].name);
        if (i > 0) {
            // Evaluated once, right before the step: the step may change the layout, and asking
            // again for the command could give another point.
            const ui::Point at = steps[i - 1].at();
            run(desk, steps[i - 1], at);
            result.xdotool.push_back(xdotool(steps[i - 1], at));
        }
        // Whatever the step set going has to come to rest first, or the frame would depend on
        // timing.
        Settle(desk, frame, *screen);
        result.frames.push_back(desk.frame());
        EXPECT_TRUE(desk.saveFrame(dir / ("frame-" + std::to_string(i) + ".png")));
        checkStep(i, frame, *screen, result.frames);
    }
    return result;
}

TEST(NavigationDemo, EveryStepShowsItsLook) {
    const fs::path dir = fs::path(PARLAVO_TEST_TMP) / "navigation-headless";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const ScriptRun result = runHeadless(dir);
    // Also fails when runHeadless() gave up without a screen, as 0 frames are not 0 + 1.
    EXPECT_EQ(result.frames.size(), result.xdotool.size() + 1);
}

TEST(NavigationDemo, TheSameStepsOnARealDisplay) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!testsupport::haveProgram(tool)) GTEST_SKIP() << tool << " missing";
    const fs::path dir = fs::path(PARLAVO_TEST_TMP) / "navigation-display";
    fs::remove_all(dir);
    // The headless frames get a folder of their own, apart from what the display run writes into
    // `dir`.
    fs::create_directories(dir / "headless");
    // The display run has no layout of its own to ask: its coordinates come from this run, which
    // holds as both desktops are 800 x 600.
    const ScriptRun headless = runHeadless(dir / "headless");
    ASSERT_FALSE(headless.xdotool.empty());
    showrunner::expectSameFrames(showrunner::runOnDisplay(NAVIGATION_SHOW, dir, headless.xdotool), dir, headless.frames);
}

} // namespace
