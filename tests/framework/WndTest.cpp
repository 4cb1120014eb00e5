// Reflection: a framework parent offers its bound children's notifications back to them first.
#include <gtest/gtest.h>

#include "framework/Wnd.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/ControlMessages.h"

namespace {

namespace ui = platform::ui;

// Answers the notifications it sent with its own value; the parent counts what reaches it.
class Child : public TWnd {
public:
    bool handles = true;
    int offered = 0;
    bool OnChildNotify(UINT message, WPARAM, LPARAM, LRESULT* result) override {
        ++offered;
        if (!handles) return false;
        *result = 42;
        return true;
    }
};

class WndParent : public TWnd {
public:
    int reached = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == ui::WM_COMMAND || message == ui::WM_NOTIFY || message == ui::WM_DRAWITEM ||
            message == ui::WM_MEASUREITEM || message == ui::WM_CTLCOLORSTATIC) {
            ++reached;
            return 7;
        }
        return TWnd::WindowProc(message, wParam, lParam);
    }
};

TEST(Reflection, NotificationsGoToTheChildThatSentThemFirst) {
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {200, 100}}};
    WndParent parent;
    Child child;
    ASSERT_TRUE(parent.CreateChildWindow(0, ui::WS_POPUP | ui::WS_VISIBLE, {0, 0, 200, 100}, nullptr));
    ASSERT_TRUE(child.CreateChildWindow(0, ui::WS_CHILD | ui::WS_VISIBLE, {10, 10, 50, 30}, &parent));
    const ui::HWND c = child.GetSafeHwnd();
    ui::setDlgCtrlID(c, 31);
    ui::NMHDR header{c, 31, ui::NM_CLICK};
    ui::DRAWITEMSTRUCT draw;
    draw.hwndItem = c;
    ui::MEASUREITEMSTRUCT measure;
    measure.CtlID = 31;
    struct Case {
        const char* name;
        ui::UINT message;
        ui::WPARAM wParam;
        ui::LPARAM lParam;
    };
    const Case cases[] = {
        {"command", ui::WM_COMMAND, ui::MAKEWPARAM(31, 0), c.toParam()},
        {"notify", ui::WM_NOTIFY, 31, reinterpret_cast<ui::LPARAM>(&header)},
        {"draw item", ui::WM_DRAWITEM, 31, reinterpret_cast<ui::LPARAM>(&draw)},
        {"measure item", ui::WM_MEASUREITEM, 31, reinterpret_cast<ui::LPARAM>(&measure)},
        {"colour", ui::WM_CTLCOLORSTATIC, 0, c.toParam()},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        child.handles = true;
        EXPECT_EQ(ui::sendMessage(parent.GetSafeHwnd(), k.message, k.wParam, k.lParam), 42);
        EXPECT_EQ(parent.reached, 0);
        child.handles = false;
        EXPECT_EQ(ui::sendMessage(parent.GetSafeHwnd(), k.message, k.wParam, k.lParam), 7);
        EXPECT_EQ(parent.reached, 1);
        parent.reached = 0;
    }
    EXPECT_EQ(child.offered, 10);
    // A menu command names no child: the parent has it.
    EXPECT_EQ(ui::sendMessage(parent.GetSafeHwnd(), ui::WM_COMMAND, 5, 0), 7);
    EXPECT_EQ(child.offered, 10);
}

} // namespace
