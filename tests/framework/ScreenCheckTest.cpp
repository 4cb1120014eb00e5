// The screen check: captions that need more room than their control gives them (at their font and
// wrap), controls that lie partly outside the window, and texts too close in colour to their ground
// or drawn too faint to reach their colour, texts other controls cover and pictures their parent
// cuts, each found as one line naming the control; what fits and reads well gives no line.
#include "ControlsFixture.h"

#include "framework/ButtonText.h"
#include "framework/Canvas.h"
#include "framework/FrameWindow.h"
#include "framework/PushButton.h"
#include "framework/OwnerDrawListBox.h"
#include "framework/PullDown.h"
#include "framework/ScreenCheck.h"
#include "framework/ToolBar.h"
#include "platform/ui/controls/ControlMessages.h"
#include "platform/ui/controls/Controls.h"
#include "platform/core/Clock.h"

namespace controls_test {
namespace {

// The palette the window shows its indices with: the test palette, with the text style's index as
// black and two grounds, white and a dark teal.
constexpr std::uint8_t kInk = 0;   // the filter's nearest index to the style's colour (0, 255, 0)
constexpr std::uint8_t kLight = 7;
constexpr std::uint8_t kDark = 8;
constexpr int kId = 42;

// Buttons whose label is drawn into their artwork, in a palette of their own: 40 x 24 frames, a
// label block on a ground, for the normal, pressed, hover and disabled looks. In "ANI_READS" the
// label reads in every look but the disabled one; in "ANI_FAINT_HOVER" the hover look shows dark
// teal on black; "ANI_BLANK" holds no label, its hover look black.
constexpr std::uint8_t kArtBlack = 0, kArtWhite = 1, kArtTeal = 2, kArtGrey = 3;
void ButtonArtwork(resources::LibraryWriter& writer) {
    std::array<resources::Rgb, 256> colours = Palette();
    colours[kArtBlack] = {0, 0, 0};
    colours[kArtWhite] = {255, 255, 255};
    colours[kArtTeal] = {0, 70, 75};
    colours[kArtGrey] = {153, 153, 153};
    const auto look = [](std::uint8_t ground, std::optional<std::uint8_t> label) {
        return Frame(40, 24, [=](int x, int y) -> std::uint8_t {
            return label && x >= 12 && x < 28 && y >= 9 && y < 15 ? *label : ground;
        });
    };
    const auto add = [&](const char* name, int id, std::vector<resources::FrameSource> frames) {
        writer.addAnimation(RES_ANIMATION, name, id, name, colours, frames, resources::TafCompression::None, {});
    };
    add("ANI_READS", 300,
        {look(kArtWhite, kArtBlack), look(kArtWhite, kArtBlack), look(kArtBlack, kArtWhite), look(kArtGrey, kArtWhite)});
    add("ANI_FAINT_HOVER", 301,
        {look(kArtWhite, kArtBlack), look(kArtWhite, kArtBlack), look(kArtBlack, kArtTeal), look(kArtGrey, kArtWhite)});
    add("ANI_BLANK", 302, {look(kArtWhite, {}), look(kArtWhite, {}), look(kArtBlack, {}), look(kArtGrey, {})});
    // The bars' artwork: a light ground, in the test palette the screens show.
    AddArtwork(writer, "ANI_TOOLBARCRACK", 303, {Solid(16, 16, kLight)});
}

// The screen a frame shows, whose palette the bars paint with as the screens' controls do.
class ShownScreen : public TCanvas {
public:
    explicit ShownScreen(ui::Palette* palette) : palette_(palette) {}
    ui::Palette* GetPalette() override { return palette_; }

private:
    ui::Palette* palette_;
};
class ShowingFrame : public TFrameWindow {
public:
    void Show(TCanvas* screen) { m_pCurrentCanvas = screen; }
};

class ScreenCheck : public ControlsTest {
protected:
    ScreenCheck() : ControlsTest(ButtonArtwork) {}
    void SetUp() override {
        ControlsTest::SetUp();
        ASSERT_TRUE(ui::registerStandardControls());
        std::vector<ui::PALETTEENTRY> entries;
        for (const resources::Rgb& c : Palette()) entries.push_back({c.red, c.green, c.blue, 0});
        entries[kInk] = {0, 0, 0, 0};
        entries[kLight] = {255, 255, 255, 0};
        entries[kDark] = {0, 70, 75, 0};
        palette = ui::Palette(entries);
        parent.SetPalette(&palette);
        auto ink = std::make_unique<TTextStyle>(12, "Arial", 400, false, true, false, false, false);
        ink->SetTextColor(framework::PALETTERGB(0, 255, 0));
        app.GetTextManager()->AddStyle(std::move(ink), kInkStyle);
    }
    // A text button in the parent, shown, over the parent's ground.
    std::unique_ptr<TButtonText> Caption(const std::string& text, const ui::Rect& r, unsigned flags = 0,
                                         TWnd* in = nullptr) {
        auto b = std::make_unique<TButtonText>(flags);
        b->CreateLabel(kInkStyle, text, r.left, r.top, r.right, r.bottom, in ? in : &parent);
        b->SetCommandId(kId);
        ui::showWindow(b->GetSafeHwnd(), ui::SW_SHOW);
        return b;
    }
    std::vector<std::string> Check() {
        Pump();
        return framework::CheckShownControls(parent.GetSafeHwnd(), "test");
    }

    // No line when `finding` is null, else the one line, holding `finding`.
    static void ExpectFinding(const std::vector<std::string>& lines, const char* finding) {
        if (!finding) {
            EXPECT_TRUE(lines.empty()) << (lines.empty() ? "" : lines.front());
            return;
        }
        ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? "none" : lines.back());
        EXPECT_NE(lines[0].find(finding), std::string::npos) << lines[0];
    }

    static constexpr std::uint16_t kInkStyle = 20;
    static constexpr std::uint16_t kSmallStyle = 21;
    static constexpr std::uint16_t kHoverInkStyle = 22;

    ui::Palette palette;
};

TEST_F(ScreenCheck, FindsWhatALearnerCannotReadAndNothingElse) {
    struct Case {
        const char* name;
        std::uint8_t ground;
        std::function<std::shared_ptr<void>()> make; // the control, kept while checked
        const char* finding; // in the one line expected; null for none
    };
    const auto caption = [this](const char* text, ui::Rect r, unsigned flags = 0) {
        return [=, this]() -> std::shared_ptr<void> { return Caption(text, r, flags); };
    };
    const auto staticText = [this](const char* text, ui::Rect r) {
        return [=, this]() -> std::shared_ptr<void> {
            const ui::HWND h = ui::createWindowEx(0, ui::WC_STATIC, text, ui::WS_CHILD | ui::WS_VISIBLE, r,
                                                  parent.GetSafeHwnd(), kId);
            return std::shared_ptr<void>(nullptr, [h](void*) { ui::destroyWindow(h); });
        };
    };
    const auto list = [this](const char* row) {
        return [=, this]() -> std::shared_ptr<void> {
            auto l = std::make_shared<TOWNERDRAWLB>();
            l->Create(ui::WS_VISIBLE, {10, 10, 110, 110}, &parent, kId, kInkStyle, kInkStyle, kInkStyle, kInkStyle);
            l->AddItem("Hola", TOWNERDRAWLB::LINE_NORMAL, 0);
            l->AddItem(row, TOWNERDRAWLB::LINE_NORMAL, 0);
            return l;
        };
    };
    const Case cases[] = {
        {"a caption that fits", kLight, caption("Entrada", {10, 10, 110, 40}), nullptr},
        {"a caption too long for its button", kLight, caption("Arrastrar junto a la imagen", {10, 10, 110, 40}),
         "control 42 \"Arrastrar junto a la imagen\": cut"},
        {"a wrapped caption that fits", kLight, caption("Ocultar respuestas", {10, 10, 110, 80}, TM_WORDBREAK), nullptr},
        {"a wrapped caption taller than its button", kLight,
         caption("Escuche y ponga cada palabra junto a su imagen", {10, 10, 110, 30}, TM_WORDBREAK), "cut"},
        {"a button partly outside the window", kLight, caption("Datos", {290, 10, 390, 40}), "outside the window"},
        {"dark text on a dark ground", kDark, caption("Sexo", {10, 10, 110, 40}), "\"Sexo\": contrast 2.0:1"},
        {"a static text that fits", kLight, staticText("Mire la imagen", {10, 10, 200, 60}), nullptr},
        {"a static text wrapped below its bottom", kLight, staticText("Mire la imagen y diga la palabra", {10, 10, 80, 25}),
         "\"Mire la imagen y diga la palabra\": cut"},
        {"list rows that fit", kLight, list("Adios"), nullptr},
        {"a list row wider than its list", kLight, list("El presente simple de los verbos"), "cut"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        parent.CreateSurface(320, 240, c.ground, true);
        ui::invalidateRect(parent.GetSafeHwnd(), nullptr, true);
        const std::shared_ptr<void> control = c.make();
        LogCapture log;
        const std::vector<std::string> lines = Check();
        ExpectFinding(lines, c.finding);
        if (!lines.empty()) {
            EXPECT_NE(lines[0].find("Screen check: test: "), std::string::npos) << lines[0];
            EXPECT_TRUE(log.Contains(lines[0]));
        }
    }
}

// The parent stands for the main window: a bar across its top and a screen below the bar, as the
// frame stacks them.
TEST_F(ScreenCheck, FindsAControlOfTheScreenThatReachesIntoABar) {
    struct Case {
        const char* name;
        bool barShown;
        bool inBar;          // the caption is the bar's own, not the screen's
        ui::Rect caption;    // in its parent's client coordinates
        const char* finding; // in the one line expected; null for none
    };
    const Case cases[] = {
        {"a caption below the bar", true, false, {10, 10, 110, 40}, nullptr},
        {"a caption whose top lies under the bar", true, false, {10, -10, 110, 20},
         "control 42 \"Grabar\": under a bar: 10,20-110,50 meets 0,0-320,30"},
        {"a caption at the screen's top edge, touching the bar", true, false, {10, 0, 110, 30}, nullptr},
        // Without the bar the part above the screen is still not shown: its text is cut there.
        {"the same under a hidden bar", false, false, {10, -10, 110, 20}, "control 42 \"Grabar\": cut"},
        {"the bar's own caption", true, true, {10, 0, 110, 30}, nullptr},
    };
    constexpr int kBarHeight = 30;
    ShowingFrame frame;
    ShownScreen shown(&palette);
    frame.Show(&shown);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        parent.CreateSurface(320, 240, kLight, true);
        TToolBar bar;
        ASSERT_TRUE(bar.Create(&parent, "DEFAULT"));
        ui::moveWindow(bar.GetSafeHwnd(), {0, 0, 320, kBarHeight});
        ui::showWindow(bar.GetSafeHwnd(), c.barShown ? ui::SW_SHOW : ui::SW_HIDE);
        RecordingWnd screen;
        ASSERT_TRUE(screen.CreateChildWindow(0, ui::WS_CHILD | ui::WS_VISIBLE, {0, kBarHeight, 320, 240}, &parent));
        screen.SetPalette(&palette);
        screen.CreateSurface(320, 240 - kBarHeight, kLight, true);
        const auto control = Caption("Grabar", c.caption, 0, c.inBar ? static_cast<TWnd*>(&bar) : &screen);
        ExpectFinding(Check(), c.finding);
    }
}

// A text is read in the colours it is drawn in: a selection in the selection's, and small text by
// its nominal colour, whose glyphs' cores must reach it (or read well on their own).
TEST_F(ScreenCheck, ReadsATextInTheColoursItIsDrawnIn) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<void>()> make;
        const char* finding; // in the one line expected; null for none
    };
    const auto edit = [this](const char* text, int from, int to) {
        return [=, this]() -> std::shared_ptr<void> {
            const ui::HWND h = ui::createWindowEx(0, ui::WC_EDIT, text, ui::WS_CHILD | ui::WS_VISIBLE | ui::ES_NOHIDESEL,
                                                  {10, 10, 200, 40}, parent.GetSafeHwnd(), kId);
            ui::sendMessage(h, ui::EM_SETSEL, static_cast<ui::WPARAM>(from), static_cast<ui::LPARAM>(to));
            return std::shared_ptr<void>(nullptr, [h](void*) { ui::destroyWindow(h); });
        };
    };
    const auto small = [this](int points) {
        return [=, this]() -> std::shared_ptr<void> {
            auto style = std::make_unique<TTextStyle>(points, "Arial", 400, false, true, false, false, false);
            style->SetTextColor(framework::PALETTERGB(0, 255, 0)); // black, as the ink
            app.GetTextManager()->AddStyle(std::move(style), kSmallStyle);
            auto b = std::make_shared<TButtonText>(0);
            b->CreateLabel(kSmallStyle, "Mire la imagen", 10, 10, 200, 40, &parent);
            b->SetCommandId(kId);
            ui::showWindow(b->GetSafeHwnd(), ui::SW_SHOW);
            return b;
        };
    };
    const Case cases[] = {
        {"a word selected whole: white on the selection's navy", edit("ARE", 0, -1), nullptr},
        {"a word selected in part", edit("ARE you", 0, 3), nullptr},
        {"black text whose glyphs reach their colour", small(14), nullptr},
        {"black text too small for its glyphs to reach their colour", small(2), "\"Mire la imagen\": faint"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        parent.CreateSurface(320, 240, kLight, true);
        ui::invalidateRect(parent.GetSafeHwnd(), nullptr, true);
        const std::shared_ptr<void> control = c.make();
        const std::vector<std::string> lines = Check();
        ExpectFinding(lines, c.finding);
    }
}

// What covers a text: a shown window stacked above it, or above one of its ancestors, that overlaps
// it in the same top-level window, or a pop-up left open once its opener is gone; and a picture its
// parent cuts, which no text of its own reports.
TEST_F(ScreenCheck, FindsATextAControlCoversAndAPictureItsParentCuts) {
    constexpr int kOther = 43;
    struct Case {
        const char* name;
        std::function<std::vector<std::shared_ptr<void>>(ui::HWND screen)> make; // kept while checked
        const char* finding; // in the one line expected; null for none
    };
    const auto picture = [](ui::HWND in, ui::Rect r, ui::DWORD style = ui::WS_CHILD) {
        const ui::HWND h = ui::createWindowEx(0, ui::WC_STATIC, "", style | ui::WS_VISIBLE | ui::SS_BLACKRECT, r,
                                              in, style & ui::WS_CHILD ? kOther : 0);
        return std::shared_ptr<void>(nullptr, [h](void*) { ui::destroyWindow(h); });
    };
    const auto panel = [this](ui::HWND in, ui::Rect r) {
        auto p = std::make_shared<RecordingWnd>();
        p->CreateChildWindow(0, ui::WS_CHILD | ui::WS_VISIBLE, r, TWnd::FromHandle(in));
        p->SetPalette(&palette);
        p->CreateSurface(r.width(), r.height(), kLight, true);
        return p;
    };
    const auto caption = [this](ui::Rect r, TWnd* in) { return std::shared_ptr<void>(Caption("Grabar", r, 0, in)); };
    // A hint box opened by a picture beside the caption, over the caption's middle; then the picture
    // hidden, as when the screen it stands on is left with the box still open.
    const auto hint = [&](ui::HWND s, bool openerShown) {
        std::vector made{caption({10, 10, 110, 40}, TWnd::FromHandle(s)), picture(s, {200, 10, 240, 40})};
        const ui::HWND opener = ui::getDlgItem(s, kOther);
        auto box = std::make_shared<TPullDown>();
        box->m_crBack = ui::RGB(255, 255, 255);
        box->m_crText = ui::RGB(0, 0, 0);
        box->SetText("Here you are.");
        const ui::Point o = ui::clientToScreen(s, {40, 15});
        box->SetRect(o.x, o.y, o.x + 150, o.y + 20);
        box->Open(opener);
        if (!openerShown) ui::showWindow(opener, ui::SW_HIDE);
        made.push_back(box);
        return made;
    };
    const Case cases[] = {
        {"a picture beside a caption",
         [&](ui::HWND s) {
             return std::vector{caption({10, 10, 110, 40}, TWnd::FromHandle(s)), picture(s, {120, 10, 160, 40})};
         },
         nullptr},
        {"a picture laid over a caption",
         [&](ui::HWND s) {
             return std::vector{caption({10, 10, 110, 40}, TWnd::FromHandle(s)), picture(s, {40, 15, 80, 35})};
         },
         "control 42 \"Grabar\": covered by control 43 at 40,15-80,35"},
        {"a caption laid over a picture",
         [&](ui::HWND s) {
             std::vector under{picture(s, {40, 15, 80, 35})};
             under.push_back(caption({10, 10, 110, 40}, TWnd::FromHandle(s)));
             return under;
         },
         nullptr},
        {"a picture of the caption's own, inside it",
         [&](ui::HWND s) {
             auto c = Caption("Grabar", {10, 10, 110, 40}, 0, TWnd::FromHandle(s));
             auto own = picture(c->GetSafeHwnd(), {30, 5, 70, 25});
             return std::vector<std::shared_ptr<void>>{own, std::shared_ptr<void>(std::move(c))};
         },
         nullptr},
        {"a picture laid over the panel that holds the caption",
         [&](ui::HWND s) {
             auto p = panel(s, {0, 0, 150, 60});
             std::vector<std::shared_ptr<void>> made{caption({10, 10, 110, 40}, p.get()), p};
             made.push_back(picture(s, {40, 15, 80, 35}));
             return made;
         },
         "control 42 \"Grabar\": covered by control 43"},
        {"a box of its own over the screen", // checked by itself while it is open
         [&](ui::HWND s) {
             const ui::Point o = ui::clientToScreen(s, {40, 15});
             return std::vector{caption({10, 10, 110, 40}, TWnd::FromHandle(s)),
                                picture({}, ui::Rect::fromSize(o.x, o.y, 40, 20), ui::WS_POPUP)};
         },
         nullptr},
        {"a hint box its opener has open over the screen", [&](ui::HWND s) { return hint(s, true); }, nullptr},
        {"a picture inside its panel",
         [&](ui::HWND s) {
             auto p = panel(s, {10, 10, 150, 110});
             return std::vector{picture(p->GetSafeHwnd(), {10, 10, 130, 90}), std::shared_ptr<void>(p)};
         },
         nullptr},
        {"a picture past its panel's edge",
         [&](ui::HWND s) {
             auto p = panel(s, {10, 10, 150, 110});
             return std::vector{picture(p->GetSafeHwnd(), {10, 10, 170, 90}), std::shared_ptr<void>(p)};
         },
         "control 43 \"\": clipped by its parent: 20,20-180,100 in 10,10-150,110"},
    };
    // The hint box slides open on this clock.
    platform::FakeClock clock(1000);
    platform::Clock* const previous = platform::setClock(&clock);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        parent.CreateSurface(320, 240, kLight, true);
        ui::invalidateRect(parent.GetSafeHwnd(), nullptr, true);
        const auto made = c.make(parent.GetSafeHwnd());
        ExpectFinding(Check(), c.finding);
    }
    // The hint box left open after its opener went: the caption it covers, and the box itself.
    parent.CreateSurface(320, 240, kLight, true);
    ui::invalidateRect(parent.GetSafeHwnd(), nullptr, true);
    {
        const auto made = hint(parent.GetSafeHwnd(), false);
        const std::vector<std::string> lines = Check();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NE(lines[0].find("control 42 \"Grabar\": covered by a pop-up left open at 40,15-190,35"),
                  std::string::npos) << lines[0];
        EXPECT_NE(lines[1].find("\"Here you are.\": pop-up left open at 40,15-190,35, what opened it gone"),
                  std::string::npos) << lines[1];
    }
    platform::setClock(previous);
}

// A button's looks the learner meets by pointing at it and pressing it: a label drawn into its
// artwork is measured from each frame's pixels, a caption on each frame, a text button's hover
// style on its ground; the disabled look is not one of them.
TEST_F(ScreenCheck, ReadsTheLabelOfEveryLookOfAButton) {
    struct Case {
        const char* name;
        const char* artwork;
        const char* caption; // drawn in black over the artwork; null for none
        const char* finding; // in the one line expected; null for none
    };
    const Case cases[] = {
        {"a label that reads in every look", "ANI_READS", nullptr, nullptr},
        {"a label faint in the hover look", "ANI_FAINT_HOVER", nullptr,
         "control 44 \"\": hover look: label in its artwork: contrast 2.0:1 (#00464B on #000000)"},
        {"a caption on a ground that reads", "ANI_BLANK", nullptr, nullptr},
        {"a caption the hover look hides", "ANI_BLANK", "Grabar", "control 44 \"Grabar\": hover look: contrast 1.0:1"},
    };
    const ui::Rect position{10, 10, 50, 34};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        parent.CreateSurface(320, 240, kLight, true);
        TPushButton button;
        button.Setup(&parent, c.artwork, 44, &position);
        if (c.caption) {
            button.SetCaption(c.caption);
            button.SetCaptionColour(ui::RGB(0, 0, 0));
            button.SetCaptionAlignment(4);
        }
        ASSERT_TRUE(button.Create(SHAPE_RECT, nullptr, ui::RGB(255, 0, 255), nullptr, 0, 0));
        ui::showWindow(button.GetSafeHwnd(), ui::SW_SHOW);
        ExpectFinding(Check(), c.finding);
    }
    // A text button's hover style on the ground its text stands on: the style's colours are the
    // test palette's index 8 (shown dark teal) and one near 128 (a mid grey).
    const std::pair<framework::COLORREF, const char*> hovers[] = {
        {framework::PALETTERGB(8, 247, 40), nullptr},
        {framework::PALETTERGB(128, 127, 128), "control 42 \"Grabar\": hover look: contrast 4.2:1"},
    };
    for (const auto& [colour, finding] : hovers) {
        SCOPED_TRACE(finding ? finding : "a hover style that reads");
        parent.CreateSurface(320, 240, kLight, true);
        auto style = std::make_unique<TTextStyle>(12, "Arial", 400, false, true, false, false, false);
        style->SetTextColor(colour);
        app.GetTextManager()->AddStyle(std::move(style), kHoverInkStyle);
        TButtonText button(0);
        button.Create(kInkStyle, "Grabar", 10, 10, 110, 40, &parent, 2, kHoverInkStyle, 0, "");
        button.SetCommandId(kId);
        ui::showWindow(button.GetSafeHwnd(), ui::SW_SHOW);
        ExpectFinding(Check(), finding);
    }
}

TEST(ContrastRatio, FollowsTheRelativeLuminanceOfBothColours) {
    EXPECT_DOUBLE_EQ(framework::ContrastRatio(0x000000, 0xFFFFFF), 21.0);
    EXPECT_DOUBLE_EQ(framework::ContrastRatio(0x00464B, 0x00464B), 1.0);
    EXPECT_NEAR(framework::ContrastRatio(0x999999, 0x2D3E4F), 3.9, 0.05);
    EXPECT_NEAR(framework::ContrastRatio(0x767676, 0xFFFFFF), 4.54, 0.01); // the lightest grey that passes on white
    EXPECT_EQ(framework::ContrastRatio(0x123456, 0xFEDCBA), framework::ContrastRatio(0xFEDCBA, 0x123456));
}

} // namespace
} // namespace controls_test
