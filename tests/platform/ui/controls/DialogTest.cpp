#include "ControlFixture.h"

#include "platform/ui/controls/ListViewMessages.h"

#include <cstdlib>
#include <filesystem>

namespace controls_test {
namespace {

constexpr UINT kNameEdit = 10, kAgree = 11, kList = 12, kFirstRadio = 13, kSecondRadio = 14, kDisabled = 15;

DialogTemplate askName() {
    DialogTemplate t;
    t.caption = "Your name";
    t.style |= DS_CENTER;
    t.cx = 180;
    t.cy = 100;
    t.items = {
        {WC_STATIC, 0, "&Name:", SS_LEFT, 7, 9, 30, 8},
        {WC_EDIT, kNameEdit, "", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, 40, 7, 130, 12},
        {WC_BUTTON, kAgree, "I agree", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 26, 80, 10},
        {WC_BUTTON, kFirstRadio, "First", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 7, 40, 60, 10},
        {WC_BUTTON, kSecondRadio, "Second", BS_AUTORADIOBUTTON, 7, 52, 60, 10},
        {WC_BUTTON, kDisabled, "Off", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP | WS_DISABLED, 7, 66, 40, 14},
        {WC_BUTTON, IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 70, 80, 50, 14},
        {WC_BUTTON, IDCANCEL, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 124, 80, 50, 14},
    };
    return t;
}

struct Dialogs : ControlFixture {
    std::string typed;
    std::vector<UINT> commands;
    bool refuseOk = false;
    DLGPROC proc = [this](HWND d, UINT m, WPARAM w, LPARAM) -> INT_PTR {
        if (m == WM_INITDIALOG) {
            setDlgItemText(d, kNameEdit, "Ann");
            checkRadioButton(d, kFirstRadio, kSecondRadio, kSecondRadio);
            return 1;
        }
        if (m == WM_COMMAND) {
            commands.push_back(LOWORD(w));
            if (LOWORD(w) == IDOK) {
                typed = getDlgItemText(d, kNameEdit);
                return refuseOk ? 1 : 0; // handled: the dialog stays
            }
        }
        return 0;
    };
};

TEST_F(Dialogs, ModalDialogEndsWithEnterAndEscape) {
    setModalDialogHook([&](HWND d) {
        EXPECT_FALSE(isWindowEnabled(parent)) << "the owner is disabled while the dialog runs";
        EXPECT_EQ(getFocus(), getDlgItem(d, kNameEdit));
        EXPECT_EQ(selection(getDlgItem(d, kNameEdit)), std::make_pair(0, 3)) << "the first edit box is selected";
        type("Bob");
        key(VK_RETURN);
    });
    EXPECT_EQ(dialogBoxIndirect(askName(), parent, proc), IDOK);
    EXPECT_EQ(typed, "Bob");
    EXPECT_TRUE(isWindowEnabled(parent));

    setModalDialogHook([&](HWND) {
        type("x");
        key(VK_ESCAPE);
    });
    typed.clear();
    EXPECT_EQ(dialogBoxIndirect(askName(), parent, proc), IDCANCEL);
    EXPECT_EQ(typed, "");
}

TEST_F(Dialogs, ProcedureCanRefuseEnterAndHeadlessEndsUndrivenDialogs) {
    refuseOk = true;
    setModalDialogHook([&](HWND d) {
        key(VK_RETURN);
        EXPECT_TRUE(isWindowVisible(d)) << "the procedure kept the dialog open";
        click(getDlgItem(d, IDCANCEL), {5, 5});
    });
    EXPECT_EQ(dialogBoxIndirect(askName(), parent, proc), IDCANCEL);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), IDOK), 1);

    setModalDialogHook({});
    EXPECT_EQ(dialogBoxIndirect(askName(), parent, proc), IDCANCEL) << "no hook, headless: cancelled, not blocked";
    EXPECT_TRUE(isWindowEnabled(parent));
}

TEST_F(Dialogs, TabOrderArrowsInGroupsAndDialogUnits) {
    const HWND d = createDialogIndirect([] {
        DialogTemplate t = askName();
        t.style |= WS_VISIBLE;
        return t;
    }(), parent, proc);
    ASSERT_TRUE(d);
    desk.pumpPending();
    EXPECT_EQ(getFocus(), getDlgItem(d, kNameEdit));
    std::vector<UINT> order;
    for (int i = 0; i < 5; ++i) {
        key(VK_TAB);
        order.push_back(getDlgCtrlID(getFocus()));
    }
    // The radio group is entered at its checked button; the disabled button is skipped.
    EXPECT_EQ(order, (std::vector<UINT>{kAgree, kSecondRadio, IDOK, IDCANCEL, kNameEdit}));
    chord(VK_SHIFT, VK_TAB);
    EXPECT_EQ(getDlgCtrlID(getFocus()), static_cast<UINT>(IDCANCEL));

    setFocus(getDlgItem(d, kSecondRadio));
    key(VK_UP);
    EXPECT_EQ(getDlgCtrlID(getFocus()), kFirstRadio);
    EXPECT_EQ(isDlgButtonChecked(d, kFirstRadio), BST_CHECKED) << "an arrow checks the radio button it reaches";
    EXPECT_EQ(isDlgButtonChecked(d, kSecondRadio), BST_UNCHECKED);

    const Size base = getDialogBaseUnits(d);
    EXPECT_GT(base.cx, 3);
    EXPECT_GT(base.cy, 9);
    const Rect edit = mapWindowRect(getDlgItem(d, kNameEdit), d, getClientRect(getDlgItem(d, kNameEdit)));
    const Rect expected = mapDialogRect(d, Rect{40, 7, 170, 19});
    EXPECT_EQ(getWindowRect(getDlgItem(d, kNameEdit)).width(), expected.width());
    EXPECT_NEAR(edit.left, expected.left, 2);
    EXPECT_EQ(getClientRect(d).width(), 180 * base.cx / 4);

    setDlgItemInt(d, kNameEdit, -42);
    EXPECT_EQ(getDlgItemInt(d, kNameEdit), -42);
    setDlgItemText(d, kNameEdit, "4x");
    EXPECT_FALSE(getDlgItemInt(d, kNameEdit).has_value());

    // A modeless dialog hides on IDCANCEL; its owner destroys it.
    key(VK_ESCAPE);
    EXPECT_FALSE(isWindowVisible(d));
    destroyWindow(d);
}

// The dialog of every control, drawn headless, against the kept picture.
TEST_F(Dialogs, EveryControlMatchesTheGoldenPicture) {
    DialogTemplate t;
    t.caption = "Controls";
    t.style |= WS_VISIBLE;
    t.x = 10;
    t.y = 10;
    t.cx = 260;
    t.cy = 210;
    t.items = {
        {WC_STATIC, 0, "Static text, left", SS_LEFT, 7, 7, 90, 8},
        {WC_STATIC, 0, "centred", SS_CENTER | SS_SUNKEN, 100, 7, 60, 8},
        {WC_EDIT, kNameEdit, "Single line", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 7, 18, 120, 12},
        {WC_EDIT, 20, "Multi-line edit box\r\nwith a second line and words that wrap", WS_BORDER | ES_MULTILINE | WS_VSCROLL,
         7, 34, 120, 36},
        {WC_LISTBOX, kList, "", WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 135, 18, 118, 52},
        {WC_BUTTON, 0, "Options", BS_GROUPBOX, 7, 74, 120, 62},
        {WC_BUTTON, kAgree, "Check box", BS_AUTOCHECKBOX | WS_TABSTOP, 14, 86, 80, 10},
        {WC_BUTTON, kFirstRadio, "Radio one", BS_AUTORADIOBUTTON | WS_GROUP, 14, 100, 80, 10},
        {WC_BUTTON, kSecondRadio, "Radio two", BS_AUTORADIOBUTTON, 14, 114, 80, 10},
        {WC_STATIC, 0, "", SS_ETCHEDHORZ | WS_GROUP, 135, 76, 118, 2},
        {WC_COMBOBOX, 30, "", CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP, 135, 82, 118, 60},
        {PROGRESS_CLASS, 31, "", 0, 135, 100, 118, 8},
        {PROGRESS_CLASS, 32, "", PBS_SMOOTH, 135, 112, 118, 8},
        {WC_LISTVIEW, 33, "", WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 7, 140, 246, 44},
        {WC_BUTTON, IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 148, 190, 50, 14},
        {WC_BUTTON, IDCANCEL, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 203, 190, 50, 14},
    };
    const HWND d = createDialogIndirect(t, parent, [](HWND dlg, UINT m, WPARAM, LPARAM) -> INT_PTR {
        if (m != WM_INITDIALOG) return 0;
        for (const char* s : {"Ant", "Bee", "Cat", "Dog", "Eel", "Fox", "Gnu", "Hen"})
            sendDlgItemMessage(dlg, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        sendDlgItemMessage(dlg, kList, LB_SETCURSEL, 2, 0);
        checkDlgButton(dlg, kAgree, BST_CHECKED);
        checkDlgButton(dlg, kFirstRadio, BST_CHECKED);
        for (const char* s : {"Spanish", "French", "German"})
            sendDlgItemMessage(dlg, 30, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        sendDlgItemMessage(dlg, 30, CB_SETCURSEL, 1, 0);
        sendDlgItemMessage(dlg, 31, PBM_SETPOS, 60, 0);
        sendDlgItemMessage(dlg, 32, PBM_SETPOS, 35, 0);
        const HWND list = getDlgItem(dlg, 33);
        sendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
        const char* columns[] = {"Name", "Course", "Lessons"};
        for (int c = 0; c < 3; ++c) {
            LVCOLUMN col;
            col.mask = LVCF_TEXT | LVCF_WIDTH;
            col.pszText = const_cast<char*>(columns[c]);
            col.cx = 130 - 30 * c;
            sendMessage(list, LVM_INSERTCOLUMN, c, reinterpret_cast<LPARAM>(&col));
        }
        const char* rows[][3] = {{"Anna", "Spanish", "3 of 12"}, {"Ben", "German", "7 of 12"}};
        for (int r = 0; r < 2; ++r) {
            LVITEM item;
            item.mask = LVIF_TEXT;
            item.iItem = r;
            item.pszText = const_cast<char*>(rows[r][0]);
            sendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
            for (int c = 1; c < 3; ++c) {
                LVITEM sub;
                sub.iSubItem = c;
                sub.pszText = const_cast<char*>(rows[r][c]);
                sendMessage(list, LVM_SETITEMTEXT, r, reinterpret_cast<LPARAM>(&sub));
            }
        }
        LVITEM state;
        state.state = state.stateMask = LVIS_SELECTED;
        sendMessage(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
        return 1;
    });
    ASSERT_TRUE(d);
    desk.pumpPending();
    const std::filesystem::path out = std::filesystem::path(PARLAVO_TEST_TMP) / "every-control.png";
    std::filesystem::create_directories(out.parent_path());
    ASSERT_TRUE(desk.saveFrame(out));
    const std::filesystem::path golden =
        std::filesystem::path(PARLAVO_SOURCE_DIR) / "tests/platform/ui/controls/golden/every-control.png";
    const auto expected = loadPng(golden);
    ASSERT_TRUE(expected) << "no golden picture; the new one is " << out;
    const Bitmap& frame = desk.frame();
    ASSERT_EQ(expected->width(), frame.width());
    ASSERT_EQ(expected->height(), frame.height());
    // Font rendering may move a few pixels of text; the layout and colours may not change.
    int differing = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const Pixel a = frame.at(x, y), b = expected->at(x, y);
            int diff = 0;
            for (int shift : {0, 8, 16}) diff = std::max(diff, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
            differing += diff > 48;
        }
    EXPECT_LT(differing, frame.width() * frame.height() / 100) << "compare " << out << " with " << golden;
}

} // namespace
} // namespace controls_test
