#include "ControlFixture.h"

#include "platform/ui/controls/ComboBox.h"
#include "tests/support/ShownWhereDrawn.h"

namespace controls_test {
namespace {

using ComboBox = ControlFixture;

TEST_F(ComboBox, SortedDropDownListSelectsByMouseAndKeys) {
    controls::registerComboBox();
    const HWND c = make(WC_COMBOBOX, CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL, {10, 10, 160, 150}, 50);
    EXPECT_LT(getWindowRect(c).height(), 40) << "the height given includes the dropped list";
    for (const char* s : {"pear", "Apple", "fig", "banana"}) sendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    char buffer[16] = {};
    sendMessage(c, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(buffer));
    EXPECT_STREQ(buffer, "banana");
    EXPECT_EQ(sendMessage(c, CB_GETCURSEL, 0, 0), CB_ERR);

    click(c, {140, 5});
    EXPECT_EQ(sendMessage(c, CB_GETDROPPEDSTATE, 0, 0), 1);
    EXPECT_EQ(count(50, CBN_DROPDOWN), 1);
    // The third line of the dropped list.
    EXPECT_EQ(sendMessage(c, CB_GETCOUNT, 0, 0), 4);
    const Rect combo = getWindowRect(c);
    desk.injectClick({combo.left + 20, combo.bottom + 1 + 2 * 13 + 4});
    desk.pumpPending();
    EXPECT_EQ(sendMessage(c, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(getWindowText(c), "fig");
    EXPECT_EQ(sendMessage(c, CB_GETDROPPEDSTATE, 0, 0), 0) << "choosing a line closes the list";
    EXPECT_EQ(count(50, CBN_SELCHANGE), 1);
    EXPECT_EQ(count(50, CBN_CLOSEUP), 1);
    EXPECT_EQ(getFocus(), c);
    EXPECT_TRUE(testsupport::ShowsTextWhereDrawn(c, "fig")) << "in the selection's colours, as it has the focus";
    setFocus(parent);
    EXPECT_TRUE(testsupport::ShowsTextWhereDrawn(c, "fig"));
    setFocus(c);

    key(VK_DOWN);
    EXPECT_EQ(getWindowText(c), "pear");
    key(VK_DOWN);
    EXPECT_EQ(sendMessage(c, CB_GETCURSEL, 0, 0), 3) << "the last line stays";
    EXPECT_EQ(count(50, CBN_SELCHANGE), 2);
    type("b");
    EXPECT_EQ(getWindowText(c), "banana");

    // Escape in the dropped list takes back what the arrows chose.
    sendMessage(c, CB_SHOWDROPDOWN, 1, 0);
    key(VK_UP);
    EXPECT_EQ(getWindowText(c), "Apple");
    key(VK_ESCAPE);
    EXPECT_EQ(getWindowText(c), "banana");
    EXPECT_EQ(count(50, CBN_SELENDCANCEL), 1);
    EXPECT_EQ(sendMessage(c, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("PE")), 3);
}

} // namespace
} // namespace controls_test
