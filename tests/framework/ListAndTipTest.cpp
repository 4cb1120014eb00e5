// The list control in a text style's font, the tooltip's own text buffer, and text styles scaled
// by the layout.
#include <gtest/gtest.h>

#include <string>

#include "ControlsFixture.h"
#include "framework/ListCtrl.h"
#include "framework/TextStyle.h"
#include "framework/ToolTip.h"
#include "platform/ui/controls/ListViewMessages.h"

namespace ui = platform::ui;

namespace {

using controls_test::ControlsTest;
using controls_test::kHoverStyle;
using controls_test::kNormalStyle;

class ListAndTip : public ControlsTest {
protected:
    ListAndTip() : ControlsTest(nullptr) {}
};

// WM_GETFONT answers with a pointer packed into the message result. The tests compare the LOGFONT
// behind it, so they check equal font properties and not the same font object.
const ui::Font* fontOf(const TWnd& w) {
    return reinterpret_cast<const ui::Font*>(ui::sendMessage(w.GetSafeHwnd(), ui::WM_GETFONT, 0, 0));
}

// SetTextStyle acts only when the id differs from the one it holds. An unknown id such as 999 is
// remembered without touching the font, so the later kHoverStyle is again a change and its font is
// applied.
TEST_F(ListAndTip, TheListTakesTheFontOfItsStyle) {
    TListCtrl list;
    ASSERT_TRUE(list.Create(ui::WS_VISIBLE | ui::LVS_REPORT, {10, 10, 200, 200}, &parent, 600));
    EXPECT_EQ(ui::desktop().getClassName(list.GetSafeHwnd()), ui::WC_LISTVIEW);
    list.InsertColumn(0, "Word", 150);
    EXPECT_EQ(list.InsertItem(0, "taxi"), 0);
    EXPECT_EQ(list.GetItemCount(), 1) << "the platform list view answers through the subclass";

    list.SetTextStyle(kNormalStyle);
    const ui::LOGFONT want = app.GetTextManager()->GetStyle(kNormalStyle)->GetFont()->logFont();
    ASSERT_NE(fontOf(list), nullptr);
    EXPECT_EQ(fontOf(list)->logFont(), want);
    EXPECT_EQ(list.GetTextStyle(), kNormalStyle);

    // The same id again changes nothing, even when the window's font was changed meanwhile.
    ui::sendMessage(list.GetSafeHwnd(), ui::WM_SETFONT, 0, 0);
    list.SetTextStyle(kNormalStyle);
    EXPECT_NE(fontOf(list)->logFont(), want);
    // An id the text manager lacks is kept, the font stays.
    list.SetTextStyle(999);
    EXPECT_EQ(list.GetTextStyle(), 999);
    EXPECT_NE(fontOf(list)->logFont(), want);
    list.SetTextStyle(kHoverStyle);
    EXPECT_EQ(fontOf(list)->logFont(), app.GetTextManager()->GetStyle(kHoverStyle)->GetFont()->logFont());
}

// At most 527 characters are shown, which with the closing zero makes 528. The lengths 527 and 528
// test both sides of that limit.
TEST_F(ListAndTip, TheTipTextIsCutToItsBuffer) {
    TToolTip tip(3, 4);
    ASSERT_TRUE(tip.Create(&parent));
    EXPECT_EQ(ui::desktop().getClassName(tip.GetSafeHwnd()), ui::TOOLTIPS_CLASS);
    EXPECT_EQ(tip.GetSettingA(), 3);
    EXPECT_EQ(tip.GetSettingB(), 4);
    struct Case {
        std::size_t length;
        std::size_t shown;
    };
    for (const Case c : {Case{0, 0}, Case{10, 10}, Case{527, 527}, Case{528, 527}, Case{600, 527}}) {
        std::string text(c.length, 'a');
        // Marks the end of the text: at 527 the z must still show, at 528 it is the one character
        // cut. The empty case is left out because back() needs a character.
        if (!text.empty()) text.back() = 'z';
        const std::string shown = tip.FormatText(text);
        EXPECT_EQ(shown.size(), c.shown) << c.length;
        EXPECT_EQ(shown, text.substr(0, c.shown));
    }
    // "¿" and other cp1252 bytes pass unchanged.
    EXPECT_STREQ(tip.FormatText("\xBF" "D\xF3nde?"), "\xBF" "D\xF3nde?");
}

// A scaled style of 12 points becomes 10, 13 or 14 points in layouts 0, 1 and 2, while an unscaled
// one stays at 12. The heights are points times 96 / 72, rounded and negated: 14 points give
// 18.67, so -19.
TEST(TextStyle, ScaledStylesFollowTheLayout) {
    class App : public TFrameworkApp {
    public:
        NamedValueTable* GetAppVariables() override { return &table; }
        NamedValueTable table;
    } app;
    struct Case {
        int layout;
        int points;
        int height;
    };
    for (const Case c : {Case{0, 10, -13}, Case{1, 13, -17}, Case{2, 14, -19}}) {
        app.SetLayoutModeValue(c.layout);
        // Built anew in each round, after the layout is set, so each style's size is worked out
        // under the layout being tested. The last argument turns scaling on.
        const TTextStyle scaled(12, "Arial", 400, false, false, false, false, true);
        EXPECT_EQ(scaled.GetPointSize(), c.points) << "layout " << c.layout;
        EXPECT_EQ(scaled.GetFont()->logFont().lfHeight, c.height) << "layout " << c.layout;
        const TTextStyle fixed(12, "Arial", 400, false, false, false, false, false);
        EXPECT_EQ(fixed.GetPointSize(), 12);
        EXPECT_EQ(fixed.GetFont()->logFont().lfHeight, -16);
    }
    // A LOGFONT face name has room for 32 characters with its closing zero, so 31 of the 40
    // remain.
    const std::string face(40, 'F');
    const TTextStyle longFace(12, face, 400, false, false, false, false, false);
    EXPECT_EQ(longFace.GetFont()->logFont().lfFaceName, face.substr(0, 31));
}

} // namespace
