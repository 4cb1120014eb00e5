/*
 * Drives the pop-up bar of special-character buttons, first through its text parser alone and then
 * as a real window over a frame. Each window test gets its settings from the variables text passed
 * to the fixture constructor and its button sizes from the artwork registered in barArtwork.
 * Requests go through shell::ShowCharBar, which fills the fixture's bar pointer and works with the
 * global g_nCharBarShowCount, while clicks are judged by what reaches a focused TypingTarget.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ShellFixture.h"
#include "framework/PushButton.h"
#include "shell/CharBar.h"

namespace {

using namespace shell_test;

// The cases fit a count of (length + 1) / 4, since the last cell may lack its separator: 7
// characters give 2 buttons, 6 give 1 and 2 give none.
TEST(CharBarCharacters, CellsOfFourCharacters) {
    struct Case {
        const char* text;
        std::vector<std::uint32_t> chars;
    };
    const Case cases[] = {
        {"039 045", {39, 45}},          // 7 characters: 2 buttons
        {"233", {233}},                 // 3 characters: 1 button
        {"233;", {233}},
        {"233;23", {233}},              // the unfinished cell is no button
        {"23", {}},
        {"", {}},
        {"225,233,237,241,243,250,252", {225, 233, 237, 241, 243, 250, 252}},
        {"2a3 7  ", {2, 7}},            // a cell is read up to its first non-digit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CCharBar::ParseCharacters(c.text), c.chars);
    }
}

void barArtwork(resources::LibraryWriter& w) {
    AddArtwork(w, "ANI_TOOLBAR_CHBACK", 1, 90, 40, 20);
    AddArtwork(w, "ANI_CHAR_BAR_00", 2, 20, 24, 30, 3);
    AddArtwork(w, "ANI_CHAR_BAR_01", 3, 26, 28, 31, 3);
    AddArtwork(w, "ANI_CHAR_BAR_02", 4, 20, 24, 32, 3);
    AddArtwork(w, "ANI_BUTTONS_CLOSE", 5, 9, 9, 70);
}

// Records the characters typed into it.
class TypingTarget : public TWnd {
public:
    // Holds one byte per WM_CHAR in order of arrival, so it shows the order of the clicks as well
    // as the characters.
    std::string typed;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == ui::WM_CHAR) {
            typed.push_back(static_cast<char>(wParam));
            return 0;
        }
        return TWnd::WindowProc(message, wParam, lParam);
    }
};

class CharBarTest : public ShellWindowTest {
protected:
    // Derived fixtures pass other settings here; the default makes three buttons but lets only ids
    // 0 and 1 type.
    explicit CharBarTest(const std::string& variables = "NEED_CHARBAR = 1\nCHARBAR_BTNS = \"039 045 233\"\n"
                                                        "CHARBAR_LAST = 1\n")
        : ShellWindowTest(variables, barArtwork) {}
    void SetUp() override {
        ShellWindowTest::SetUp();
        // The counter is global and outlives a test, so a show left open by one would otherwise
        // shift the counts of the next.
        g_nCharBarShowCount = 0;
        ASSERT_TRUE(target.CreateChildWindow(0, ui::WS_CHILD | ui::WS_VISIBLE, {10, 300, 110, 320}, &frame));
    }
    void TearDown() override {
        // The bar goes while the base fixture is still up, because its window was opened over that
        // fixture's frame.
        bar.reset();
        ShellWindowTest::TearDown();
    }
    ui::Point Show(bool show, const ui::Point* at = nullptr) {
        const ui::Point p = shell::ShowCharBar(bar, frame.GetSafeHwnd(), show, at);
        Pump();
        return p;
    }
    // The pointer is tested first because no bar exists until a show request has created one.
    bool Visible() const { return bar && bar->HasWindow() && ui::isWindowVisible(bar->GetSafeHwnd()); }
    void ClickButton(std::size_t index) { Click(bar->GetButtons()[index]->GetSafeHwnd(), {3, 3}); }

    std::unique_ptr<CCharBar> bar;
    TypingTarget target;
};

TEST_F(CharBarTest, ButtonsStandSideBySideAndTypeIntoTheFocus) {
    Show(true);
    ASSERT_TRUE(Visible());
    // A caption-less pop-up sized to its buttons, whatever the size of the template it opens on.
    const Rect window = ui::getWindowRect(bar->GetSafeHwnd());
    EXPECT_EQ(window.width(), 90);
    EXPECT_EQ(window.height(), 40);
    EXPECT_EQ(ui::getStyle(bar->GetSafeHwnd()), ui::WS_POPUP | ui::WS_VISIBLE);
    EXPECT_EQ(ui::getExStyle(bar->GetSafeHwnd()), 0u);
    ASSERT_EQ(bar->GetButtons().size(), 3u);
    // Each left edge is the sum of the widths before it: 0, then 20, then 20 + 26 = 46. Tops are
    // all 10, and each height is that of the button's own artwork.
    const struct {
        unsigned id;
        Rect rect;
    } expected[] = {{0, {0, 10, 20, 34}}, {1, {20, 10, 46, 38}}, {2, {46, 10, 66, 34}}};
    for (std::size_t i = 0; i < 3; ++i) {
        const TPushButton& b = *bar->GetButtons()[i];
        EXPECT_EQ(b.GetControlId(), expected[i].id);
        EXPECT_EQ(ui::mapWindowRect({}, bar->GetSafeHwnd(), ui::getWindowRect(b.GetSafeHwnd())), expected[i].rect);
    }

    ui::setFocus(target.GetSafeHwnd());
    ClickButton(1);
    ClickButton(0);
    // Button 1 is code 45, a hyphen, and button 0 is code 39, an apostrophe; both arrive because
    // clicking the bar leaves the focus on the target.
    EXPECT_EQ(target.typed, "-'");
    // Button 2 is past CHARBAR_LAST: it types nothing.
    ClickButton(2);
    EXPECT_EQ(target.typed, "-'");
    EXPECT_TRUE(Visible());
}

TEST_F(CharBarTest, WithoutFocusNothingIsTyped) {
    Show(true);
    ui::setFocus({});
    ClickButton(0);
    EXPECT_EQ(target.typed, "");
}

TEST_F(CharBarTest, ShowRequestsAreCounted) {
    Show(true);
    Show(true);
    Show(false);
    EXPECT_TRUE(Visible()) << "two shows and one hide";
    Show(false);
    EXPECT_FALSE(Visible());
    Show(false);
    Show(false);
    // The count runs 1, 2, 1, 0 and then stays at 0. If it went negative, the single show below
    // would not bring the bar back.
    EXPECT_EQ(g_nCharBarShowCount, 0) << "more hides than shows leave the count at 0";
    Show(true);
    EXPECT_TRUE(Visible());
}

TEST_F(CharBarTest, APositionMovesTheBarAndTheAnswerIsItsCorner) {
    const ui::Point first{40, 200};
    EXPECT_EQ(Show(true, &first), first) << "also on the show that makes the bar appear";
    const ui::Point second{100, 250};
    EXPECT_EQ(Show(true, &second), second);
    // Positions are in the frame's client coordinates, so the window's screen rectangle is mapped
    // back before comparing.
    EXPECT_EQ(ui::mapWindowRect({}, frame.GetSafeHwnd(), ui::getWindowRect(bar->GetSafeHwnd())).topLeft(), second);
    EXPECT_EQ(Show(false), second) << "a hide keeps the place";
}

class CharBarWithoutNeed : public CharBarTest {
protected:
    CharBarWithoutNeed() : CharBarTest("NEED_CHARBAR = 0\nCHARBAR_BTNS = \"039\"\nCHARBAR_LAST = 0\n") {}
};

TEST_F(CharBarWithoutNeed, ShowRequestsOnlyCountDown) {
    // Starting at 2 makes the step visible: even a show request lowers the count to 1, creates no
    // bar and answers with the origin.
    g_nCharBarShowCount = 2;
    EXPECT_EQ(Show(true), (ui::Point{0, 0}));
    EXPECT_FALSE(bar);
    EXPECT_EQ(g_nCharBarShowCount, 1);
}

// CHARBAR_LAST beyond the characters and the close button: only real character buttons type.
class CharBarWideLast : public CharBarTest {
protected:
    CharBarWideLast() : CharBarTest("NEED_CHARBAR = 1\nCHARBAR_BTNS = \"039 045\"\nCHARBAR_LAST = 200\n") {}
};

TEST_F(CharBarWideLast, TheCloseButtonAndIdsPastTheCharactersDoNotType) {
    Show(true);
    ui::setFocus(target.GetSafeHwnd());
    // Both ids are within the limit of 200 but past the two parsed characters (ids 0 and 1), so
    // the limit alone must not decide what is typed. The messages are sent straight to the bar
    // because no character button carries these ids.
    ui::sendMessage(bar->GetSafeHwnd(), MSG_BUTTON_UP, 2, 0);
    ui::sendMessage(bar->GetSafeHwnd(), MSG_BUTTON_UP, 150, 0);
    Pump();
    EXPECT_EQ(target.typed, "");
    EXPECT_TRUE(Visible());
    ASSERT_NE(bar->GetCloseButton(), nullptr);
    Click(bar->GetCloseButton()->GetSafeHwnd(), {4, 4});
    EXPECT_EQ(target.typed, "");
    EXPECT_FALSE(Visible()) << "the close button hides the bar";
}

} // namespace
