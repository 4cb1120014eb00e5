#include "ControlFixture.h"

#include <cstring>

#include "platform/ui/controls/ToolTip.h"
#include "tests/support/ShownWhereDrawn.h"

namespace controls_test {
namespace {

struct ToolTip : ControlFixture {
    std::uint64_t clock = 1000;
    int asked = 0;
    ToolTip() {
        desk.setClock([this] { return clock; });
        controls::registerToolTip();
        onMessage = [this](UINT m, WPARAM, LPARAM l) -> LRESULT {
            auto* info = reinterpret_cast<NMTTDISPINFO*>(l);
            if (m == WM_NOTIFY && info->hdr.code == TTN_NEEDTEXT) {
                ++asked;
                std::strcpy(info->szText, "Asked for");
            }
            return 0;
        };
    }
    void relay(HWND tip, UINT message, Point screen) {
        MSG m;
        m.message = message;
        m.pt = screen;
        sendMessage(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    }
    void wait(int ms) {
        clock += static_cast<std::uint64_t>(ms);
        desk.pumpPending();
    }
};

TEST_F(ToolTip, ShowsAfterTheDelayWithTheAskedTextAndHides) {
    const HWND button = make(WC_BUTTON, BS_PUSHBUTTON, {20, 20, 100, 44}, 7, "Tool");
    const HWND tip = createWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, "", WS_POPUP, {}, parent);
    ASSERT_TRUE(tip);
    TOOLINFO byWindow;
    byWindow.uFlags = TTF_IDISHWND;
    byWindow.hwnd = parent;
    byWindow.uId = static_cast<UINT_PTR>(button.value);
    byWindow.lpszText = LPSTR_TEXTCALLBACK;
    sendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&byWindow));
    TOOLINFO byRect;
    byRect.hwnd = parent;
    byRect.uId = 2;
    byRect.rect = {200, 20, 260, 60};
    byRect.lpszText = const_cast<char*>("Fixed text");
    sendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&byRect));
    EXPECT_EQ(sendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 2);
    sendMessage(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 400);
    sendMessage(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 3000);

    relay(tip, WM_MOUSEMOVE, clientToScreen(button, {10, 10}));
    wait(300);
    EXPECT_FALSE(isWindowVisible(tip));
    wait(200);
    EXPECT_TRUE(isWindowVisible(tip));
    EXPECT_EQ(getWindowText(tip), "Asked for");
    EXPECT_TRUE(testsupport::ShowsTextWhereDrawn(tip, "Asked for"));
    EXPECT_EQ(asked, 1);
    EXPECT_GT(getWindowRect(tip).top, clientToScreen(button, {10, 10}).y) << "below the cursor";
    wait(3100);
    EXPECT_FALSE(isWindowVisible(tip)) << "the auto-pop delay hides it";

    relay(tip, WM_MOUSEMOVE, clientToScreen(parent, {210, 30}));
    wait(500);
    EXPECT_TRUE(isWindowVisible(tip));
    EXPECT_EQ(getWindowText(tip), "Fixed text");
    relay(tip, WM_MOUSEMOVE, clientToScreen(parent, {400, 300}));
    EXPECT_FALSE(isWindowVisible(tip)) << "leaving the tool hides the tip";

    relay(tip, WM_MOUSEMOVE, clientToScreen(parent, {210, 30}));
    relay(tip, WM_LBUTTONDOWN, clientToScreen(parent, {210, 30}));
    wait(1000);
    EXPECT_FALSE(isWindowVisible(tip)) << "a press cancels the tip";

    sendMessage(tip, TTM_ACTIVATE, 0, 0);
    relay(tip, WM_MOUSEMOVE, clientToScreen(button, {12, 12}));
    wait(1000);
    EXPECT_FALSE(isWindowVisible(tip)) << "an inactive tooltip shows nothing";
    sendMessage(tip, TTM_ACTIVATE, 1, 0);
    relay(tip, WM_MOUSEMOVE, clientToScreen(button, {13, 13}));
    relay(tip, WM_MOUSEMOVE, clientToScreen(button, {14, 14}));
    wait(500);
    EXPECT_TRUE(isWindowVisible(tip));
    EXPECT_EQ(asked, 2);
}

} // namespace
} // namespace controls_test
