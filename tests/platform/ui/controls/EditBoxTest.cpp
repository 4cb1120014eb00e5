#include "ControlFixture.h"
#include "platform/ui/ShownText.h"

namespace controls_test {
namespace {

using EditBox = ControlFixture;

TEST_F(EditBox, TypingSelectionAndClipboard) {
    const HWND e = make(WC_EDIT, WS_BORDER | ES_AUTOHSCROLL, {10, 10, 200, 32}, 7);
    setFocus(e);
    desk.pumpPending();
    EXPECT_EQ(count(7, EN_SETFOCUS), 1);
    type("Hello world");
    EXPECT_EQ(getWindowText(e), "Hello world");
    EXPECT_EQ(count(7, EN_CHANGE), 11);
    EXPECT_EQ(sendMessage(e, EM_GETMODIFY, 0, 0), 1);

    chord(VK_SHIFT, VK_HOME);
    EXPECT_EQ(selection(e), std::make_pair(0, 11));
    chord(VK_CONTROL, 'C');
    EXPECT_EQ(getClipboardText(), "Hello world");

    key(VK_END);
    key(VK_LEFT);
    key(VK_BACK);
    key(VK_DELETE);
    EXPECT_EQ(getWindowText(e), "Hello wor");
    chord(VK_CONTROL, 'Z');
    EXPECT_EQ(getWindowText(e), "Hello word") << "undo takes back the last change";

    chord(VK_CONTROL, 'A');
    chord(VK_CONTROL, 'X');
    EXPECT_EQ(getWindowText(e), "");
    EXPECT_EQ(getClipboardText(), "Hello word");
    setClipboardText("one\r\ntwo");
    chord(VK_CONTROL, 'V');
    EXPECT_EQ(getWindowText(e), "one") << "a single line keeps the text before the line break";

    // A click puts the caret before the character under it; a drag selects.
    sendMessage(e, EM_SETSEL, 0, 0);
    click(e, {150, 10});
    EXPECT_EQ(selection(e), std::make_pair(3, 3));
    const Point from = clientToScreen(e, {2, 10});
    desk.injectMouseDown(from);
    desk.injectMouseMove(clientToScreen(e, {150, 10}));
    desk.injectMouseUp(clientToScreen(e, {150, 10}));
    desk.pumpPending();
    EXPECT_EQ(selection(e), std::make_pair(0, 3));
    EXPECT_EQ(getCapture(), HWND{});

    sendMessage(e, EM_SETSEL, 1, 2);
    sendMessage(e, EM_REPLACESEL, 1, reinterpret_cast<LPARAM>("NE"));
    EXPECT_EQ(getWindowText(e), "oNEe");
    sendMessage(e, EM_SETMODIFY, 0, 0);
    EXPECT_EQ(sendMessage(e, EM_GETMODIFY, 0, 0), 0);
    setWindowText(e, "new");
    EXPECT_EQ(sendMessage(e, EM_GETMODIFY, 0, 0), 0) << "setting the text clears the modify flag";

    setFocus(parent);
    desk.pumpPending();
    EXPECT_EQ(count(7, EN_KILLFOCUS), 1);
}

TEST_F(EditBox, LimitReadOnlyAndCharacterFilters) {
    const HWND e = make(WC_EDIT, WS_BORDER, {10, 10, 200, 32}, 3);
    sendMessage(e, EM_LIMITTEXT, 5, 0);
    setFocus(e);
    type("abcdefg");
    EXPECT_EQ(getWindowText(e), "abcde");
    EXPECT_EQ(count(3, EN_MAXTEXT), 2);
    EXPECT_EQ(sendMessage(e, EM_GETLIMITTEXT, 0, 0), 5);

    sendMessage(e, EM_SETREADONLY, 1, 0);
    EXPECT_TRUE(getStyle(e) & ES_READONLY);
    sendMessage(e, EM_SETSEL, 0, -1);
    type("zz");
    key(VK_BACK);
    chord(VK_CONTROL, 'X');
    EXPECT_EQ(getWindowText(e), "abcde") << "a read-only box takes no typing, deleting or cutting";
    chord(VK_CONTROL, 'C');
    EXPECT_EQ(getClipboardText(), "abcde") << "but its text can be copied";

    const HWND n = make(WC_EDIT, WS_BORDER | ES_NUMBER, {10, 40, 200, 62}, 4);
    setFocus(n);
    type("1a2-3");
    EXPECT_EQ(getWindowText(n), "123");
    const HWND u = make(WC_EDIT, WS_BORDER | ES_UPPERCASE, {10, 70, 200, 92}, 5);
    setFocus(u);
    type("\xe4pfel");
    EXPECT_EQ(getWindowText(u), "\xc4PFEL");
    const HWND p = make(WC_EDIT, WS_BORDER | ES_PASSWORD, {10, 100, 200, 122}, 6, "secret");
    sendMessage(p, EM_SETSEL, 0, -1);
    setClipboardText("kept");
    sendMessage(p, WM_COPY, 0, 0);
    EXPECT_EQ(getClipboardText(), "kept") << "a password is never copied";
}

// A one-line box that does not scroll sideways takes typing only while the text fits its width: the
// learner never sees just the end of what was typed. One that scrolls takes it all, and the program
// may set a longer text in either.
TEST_F(EditBox, OneLineBoxWithoutSidewaysScrollTakesWhatFits) {
    const HWND fixed = make(WC_EDIT, WS_BORDER, {10, 10, 60, 32}, 3);
    setFocus(fixed);
    type("passport control");
    const std::string kept = getWindowText(fixed);
    EXPECT_FALSE(kept.empty());
    EXPECT_LT(kept.size(), std::string("passport control").size());
    EXPECT_EQ(std::string("passport control").rfind(kept, 0), 0u) << "the start is kept: " << kept;
    EXPECT_GE(count(3, EN_MAXTEXT), 1);
    const std::vector<ShownText> shown = shownTexts(fixed);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_GE(shown[0].needed.left, shown[0].room.left);
    EXPECT_LE(shown[0].needed.right, shown[0].room.right);

    const HWND scrolling = make(WC_EDIT, WS_BORDER | ES_AUTOHSCROLL, {10, 40, 60, 62}, 4);
    setFocus(scrolling);
    type("passport control");
    EXPECT_EQ(getWindowText(scrolling), "passport control");
    setWindowText(fixed, "passport control");
    EXPECT_EQ(getWindowText(fixed), "passport control");
}

TEST_F(EditBox, MultiLineLinesWrapAndScrollToCaret) {
    const HWND e = make(WC_EDIT, WS_BORDER | ES_MULTILINE | WS_VSCROLL, {10, 10, 150, 70}, 9);
    sendMessage(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("one\ntwo\r\nthree"));
    EXPECT_EQ(getWindowText(e), "one\r\ntwo\r\nthree");
    EXPECT_EQ(sendMessage(e, EM_GETLINECOUNT, 0, 0), 3);
    EXPECT_EQ(sendMessage(e, EM_LINEINDEX, 2, 0), 10);
    EXPECT_EQ(sendMessage(e, EM_LINELENGTH, 10, 0), 5);
    EXPECT_EQ(sendMessage(e, EM_LINEFROMCHAR, 6, 0), 1);

    setFocus(e);
    key(VK_RETURN);
    type("four");
    EXPECT_EQ(getWindowText(e), "one\r\ntwo\r\nthree\r\nfour") << "Enter breaks the line outside a dialog";
    // A carriage return the program sends as a character breaks the line too (Enter's own breaks it once).
    sendMessage(e, WM_CHAR, '\r', 0);
    EXPECT_EQ(getWindowText(e), "one\r\ntwo\r\nthree\r\nfour\r\n");
    key(VK_BACK);
    key(VK_UP);
    key(VK_HOME);
    EXPECT_EQ(selection(e), std::make_pair(10, 10));
    key(VK_LEFT);
    EXPECT_EQ(selection(e), std::make_pair(8, 8)) << "the caret steps over a line break at once";

    // Words wrap at the width; the caret's line is scrolled into view.
    const std::string words = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu ";
    setWindowText(e, words + words + words);
    EXPECT_GT(sendMessage(e, EM_GETLINECOUNT, 0, 0), 6);
    EXPECT_EQ(sendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    sendMessage(e, EM_SETSEL, 190, 190);
    sendMessage(e, EM_SCROLLCARET, 0, 0);
    const LRESULT first = sendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0);
    EXPECT_GT(first, 0);
    sendMessage(e, EM_LINESCROLL, 0, -100);
    EXPECT_EQ(sendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    // The scroll bar's down arrow scrolls one line.
    click(e, {getClientRect(e).right + 8, getClientRect(e).bottom - 4});
    EXPECT_EQ(sendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
}

TEST_F(EditBox, ParentAnswersColourRequests) {
    onMessage = [](UINT m, WPARAM w, LPARAM) -> LRESULT {
        if (m != WM_CTLCOLOREDIT && m != WM_CTLCOLORSTATIC) return 0;
        auto* dc = reinterpret_cast<DeviceContext*>(w);
        dc->setTextColor(RGB(255, 255, 255));
        return brushResult(m == WM_CTLCOLOREDIT ? RGB(10, 20, 30) : RGB(40, 50, 60));
    };
    const HWND e = make(WC_EDIT, 0, {10, 10, 200, 32}, 1, "x");
    EXPECT_EQ(pixel(e, {150, 5}), pixelFromRgb(10, 20, 30));
    sendMessage(e, EM_SETREADONLY, 1, 0);
    EXPECT_EQ(pixel(e, {150, 5}), pixelFromRgb(40, 50, 60)) << "a read-only box asks as a static control";
}

TEST_F(EditBox, ADisabledBoxGreysItsTextUnlessAskedToKeepTheParentsColour) {
    onMessage = [](UINT m, WPARAM w, LPARAM) -> LRESULT {
        if (m != WM_CTLCOLOREDIT && m != WM_CTLCOLORSTATIC) return 0;
        reinterpret_cast<DeviceContext*>(w)->setTextColor(RGB(255, 255, 255));
        return brushResult(RGB(200, 0, 0));
    };
    const HWND e = make(WC_EDIT, 0, {10, 10, 200, 32}, 1, "text");
    auto ink = [&] { return shownTexts(e).at(0).ink; };
    const Pixel white = pixelFromRgb(255, 255, 255), grey = pixelFromRgb(128, 128, 128);
    EXPECT_EQ(ink(), white);
    enableWindow(e, false);
    EXPECT_EQ(ink(), grey);
    EXPECT_EQ(sendMessage(e, EM_SETDISABLEDINK, 1, 0), 1);
    EXPECT_EQ(ink(), white);
    // Still disabled: a click neither focuses it nor reaches it.
    click(e, {20, 10});
    EXPECT_NE(getFocus(), e);
    EXPECT_EQ(count(1, EN_SETFOCUS), 0);
    sendMessage(e, EM_SETDISABLEDINK, 0, 0);
    EXPECT_EQ(ink(), grey);
}

} // namespace
} // namespace controls_test
