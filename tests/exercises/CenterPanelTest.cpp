// The centre panel: its listed children centred on every move or resize (overhanging equally when
// larger), their button and click messages handed to the panel's parent unchanged, and the tooltip
// fed only while it lives.
#include <gtest/gtest.h>

#include "ExerciseFixture.h"
#include "exercises/CenterPanel.h"
#include "framework/Button.h"
#include "framework/ButtonBase.h"
#include "framework/EditBox.h"
#include "framework/Picture.h"
#include "framework/ToolTip.h"

namespace {

using namespace exercise_test;

class Parent : public TPicture {
public:
    std::vector<std::tuple<unsigned, ui::WPARAM, ui::LPARAM>> got;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == MSG_BUTTON_UP || message == MSG_EDIT_CLICK || message == MSG_FLEXBUTTON_UP) {
            got.emplace_back(message, wParam, lParam);
            return 77;
        }
        return TPicture::WindowProc(message, wParam, lParam);
    }
};

class CenterPanelTest : public ExerciseTest {
protected:
    void SetUp() override {
        ExerciseTest::SetUp();
        ASSERT_TRUE(parent.CreateBlank(0, Rect{0, 0, 500, 300}, &frame));
        ASSERT_TRUE(panel.CreateBlank(0, Rect{10, 10, 210, 110}, &parent));
    }
    Rect InPanel(const TWnd& child) const {
        return ui::mapWindowRect({}, panel.GetSafeHwnd(), ui::getWindowRect(child.GetSafeHwnd()));
    }
    Parent parent;
    CCenterPanel panel;
};

TEST_F(CenterPanelTest, ListedChildrenStayCentredAndLargerOnesOverhangEqually) {
    TPicture small, wide, unlisted;
    ASSERT_TRUE(small.CreateBlank(0, Rect{0, 0, 40, 20}, &panel));
    ASSERT_TRUE(wide.CreateBlank(0, Rect{0, 0, 260, 140}, &panel));
    ASSERT_TRUE(unlisted.CreateBlank(0, Rect{3, 4, 13, 14}, &panel));
    panel.AddCentred(&small);
    EXPECT_EQ(InPanel(small), (Rect{80, 40, 120, 60})) << "centred as it is added";
    panel.AddCentred(&wide);
    ui::moveWindow(panel.GetSafeHwnd(), Rect{20, 20, 220, 120});
    EXPECT_EQ(InPanel(small), (Rect{80, 40, 120, 60}));
    EXPECT_EQ(InPanel(wide), (Rect{-30, -20, 230, 120}));
    EXPECT_EQ(InPanel(unlisted), (Rect{3, 4, 13, 14}));
    // Resized: centred again, sizes kept.
    ui::moveWindow(panel.GetSafeHwnd(), Rect{20, 20, 320, 220});
    EXPECT_EQ(InPanel(small), (Rect{130, 90, 170, 110}));
    // A listed child that has gone is passed over.
    small.DestroyWindow();
    ui::moveWindow(panel.GetSafeHwnd(), Rect{0, 0, 100, 100});
    EXPECT_EQ(InPanel(wide), (Rect{-80, -20, 180, 120}));
}

TEST_F(CenterPanelTest, ChildMessagesReachTheParentUnchangedWithItsAnswer) {
    for (unsigned message : {MSG_BUTTON_UP, MSG_EDIT_CLICK, MSG_FLEXBUTTON_UP})
        EXPECT_EQ(ui::sendMessage(panel.GetSafeHwnd(), message, 111, 5), 77);
    using Got = std::tuple<unsigned, ui::WPARAM, ui::LPARAM>;
    EXPECT_EQ(parent.got, (std::vector<Got>{{MSG_BUTTON_UP, 111, 5}, {MSG_EDIT_CLICK, 111, 5}, {MSG_FLEXBUTTON_UP, 111, 5}}));
    // Other messages are the panel's own.
    ui::sendMessage(panel.GetSafeHwnd(), ui::WM_USER + 5, 1, 2);
    EXPECT_EQ(parent.got.size(), 3u);
}

TEST_F(CenterPanelTest, MouseMessagesFeedOnlyALiveTooltip) {
    ui::MSG move;
    move.hwnd = panel.GetSafeHwnd();
    move.message = ui::WM_MOUSEMOVE;
    // Without a tooltip nothing is relayed and nothing breaks.
    EXPECT_FALSE(panel.PreTranslateMessage(move));
    TToolTip tip(32, 20);
    ASSERT_TRUE(tip.Create(&parent));
    panel.SetToolTip(&tip);
    EXPECT_FALSE(panel.PreTranslateMessage(move));
    tip.DestroyWindow();
    EXPECT_FALSE(panel.PreTranslateMessage(move));
}

} // namespace
