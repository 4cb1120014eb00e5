#include "ControlFixture.h"

namespace controls_test {
namespace {

constexpr UINT kName = 10;

DialogTemplate nameAndButtons() {
    DialogTemplate t;
    t.caption = "Filtered";
    t.cx = 160;
    t.cy = 80;
    t.items = {
        {WC_EDIT, kName, "", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 7, 7, 100, 12},
        {WC_BUTTON, IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 7, 50, 50, 14},
        {WC_BUTTON, IDCANCEL, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 70, 50, 50, 14},
    };
    return t;
}

using DialogKeyFilter = ControlFixture;

TEST_F(DialogKeyFilter, FilteredKeysAreDroppedOthersStillWork) {
    std::vector<int> seen;
    setModalDialogHook([&](HWND d) {
        setDialogKeyFilter(d, [&](int vk) {
            seen.push_back(vk);
            return vk == VK_RETURN || vk == VK_ESCAPE;
        });
        key(VK_RETURN);
        key(VK_ESCAPE);
        EXPECT_TRUE(isWindowVisible(d)) << "Enter and Escape were dropped";
        key(VK_TAB);
        EXPECT_EQ(getFocus(), getDlgItem(d, IDOK)) << "Tab still moves the focus";
        click(getDlgItem(d, IDCANCEL), {5, 5});
    });
    EXPECT_EQ(dialogBoxIndirect(nameAndButtons(), parent, {}), IDCANCEL);
    EXPECT_EQ(seen, (std::vector<int>{VK_RETURN, VK_ESCAPE, VK_TAB}));
}

TEST_F(DialogKeyFilter, DefaultDialogHandlingIsReachableFromAProcedure) {
    // A procedure that takes every message and hands it on: the dialog behaves as without it.
    DLGPROC proc = [](HWND d, UINT m, WPARAM w, LPARAM l) -> INT_PTR {
        if (m == WM_INITDIALOG) return 1;
        setDialogResult(d, defDialogProc(d, m, w, l));
        return 1;
    };
    setModalDialogHook([&](HWND d) { click(getDlgItem(d, IDOK), {5, 5}); });
    EXPECT_EQ(dialogBoxIndirect(nameAndButtons(), parent, proc), IDOK);
}

TEST_F(DialogKeyFilter, CaptionPressDragsTheWindow) {
    WindowClass cls;
    cls.name = "#Draggable";
    cls.proc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_NCHITTEST) return HTCAPTION;
        return defWindowProc(h, m, w, l);
    };
    registerClass(cls);
    const HWND w = createWindowEx(0, "#Draggable", "", WS_POPUP | WS_VISIBLE, Rect{50, 40, 150, 100}, parent);
    desk.pumpPending();
    desk.injectMouseDown({60, 50});
    desk.injectMouseMove({90, 70});
    desk.injectMouseMove({100, 75});
    desk.injectMouseUp({100, 75});
    desk.pumpPending();
    EXPECT_EQ(getWindowRect(w), Rect::fromSize(90, 65, 100, 60));
    desk.injectMouseMove({20, 20});
    desk.pumpPending();
    EXPECT_EQ(getWindowRect(w), Rect::fromSize(90, 65, 100, 60)) << "the drag ends with the button";
}

} // namespace
} // namespace controls_test
