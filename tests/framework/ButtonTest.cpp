// The artwork buttons: layout strings and their shape tails, shapes and hit regions, the push and
// toggle buttons' looks under the mouse, handlers that destroy the button, and a button attached to
// a control made elsewhere.
#include "ControlsFixture.h"

#include "framework/PushButton.h"
#include "framework/StringTable.h"
#include "framework/ToggleButton.h"
#include "platform/ui/controls/Controls.h"

namespace controls_test {
namespace {

// The two entries the string table of the course holds as examples.
const std::string kPolygonExample =
    "263,354,000,000;295,476,000,000;Polygon:004,004,029,025;051,025;051,035,029,035;029,025;051,025;051,035,029,035;";
// Here the first two groups are full rectangles as left, top, right and bottom, whereas the
// polygon example leaves right and bottom at zero.
const std::string kEllipticExample = "045,326,229,350;054,440,239,464;Elliptic:000,000,021,021;000,000,021,021;";
// Four points for 640, three for 800.
const std::string kFourThree =
    "010,010,000,000;020,020,000,000;Polygon:004,003,001,001;009,001;009,009;001,009;002,002;008,002;005,008;";

// Fills the library the fixture reads. Frame i of a button is painted with a base colour plus i,
// so a single pixel on screen tells which frame is showing.
void buttonArtwork(resources::LibraryWriter& w) {
    std::vector<resources::FrameSource> push;
    for (int i = 0; i < 10; ++i)
        push.push_back(Frame(40, 20, [i](int x, int y) -> std::uint8_t {
            // The two odd corners make the keys distinguishable. The 2 by 2 block at the top left
            // holds the key colour and the one at the bottom right holds 90, so choosing the key
            // from one corner cuts that corner and leaves the other.
            if (x < 2 && y < 2) return kKey;
            if (x >= 38 && y >= 18) return 90;
            return static_cast<std::uint8_t>(120 + i);
        }));
    AddArtwork(w, "ANI_PUSH", 200, push);
    std::vector<resources::FrameSource> toggle;
    // Twelve frames, coloured 140 to 151. The toggle test finds the selected looks at 4 to 7 and
    // the select animation at 8 to 11.
    for (int i = 0; i < 12; ++i) toggle.push_back(Solid(30, 16, static_cast<std::uint8_t>(140 + i)));
    AddArtwork(w, "ANI_TOGGLE", 201, toggle);
    AddArtwork(w, "ANI_POLY", 202, {Solid(60, 40, 160)});
    // Round artwork a little smaller than its ellipse: the key colour along its top rows.
    AddArtwork(w, "ANI_ROUND", 203, {Frame(40, 20, [](int, int y) -> std::uint8_t { return y < 2 ? kKey : 150; })});
}

class ArtworkButtons : public ControlsTest {
protected:
    ArtworkButtons() : ControlsTest(buttonArtwork) {}
    // The string table is shared by the whole program, so entries set by one test would otherwise
    // still be there for the next.
    void TearDown() override { framework::ProgramStringTable().Clear(); }

    // Points are in the button's own coordinates and may lie outside it: {60, 60} on a 40 by 20
    // button is how a test leaves it. Pump runs after each event so that the looks and messages
    // can be checked at once.
    void Move(const TWnd& b, ui::Point p) {
        desk.injectMouseMove(Screen(b, p));
        Pump();
    }
    void Down(const TWnd& b, ui::Point p) {
        desk.injectMouseDown(Screen(b, p));
        Pump();
    }
    void Up(const TWnd& b, ui::Point p) {
        desk.injectMouseUp(Screen(b, p));
        Pump();
    }
    // The move comes first so that the button has already taken on its hover look when the press
    // arrives, as with a real mouse.
    void Click(const TWnd& b, ui::Point p) {
        Move(b, p);
        Down(b, p);
        Up(b, p);
    }
    // Window position in the parent's coordinates, which are those of the layout strings and of
    // the positions given to Setup.
    ui::Rect InParent(const TWnd& b) {
        return ui::mapWindowRect({}, parent.GetSafeHwnd(), ui::getWindowRect(b.GetSafeHwnd()));
    }
};

TEST_F(ArtworkButtons, LayoutStringsGivePositionAndShape) {
    // The outline, position and ellipse are what the caller must hold after the call, also when
    // the read fails.
    struct Case {
        const char* name;
        std::string text;
        int layout;
        bool read;
        ui::Rect position;
        std::vector<ui::Point> outline;
        ui::Rect ellipse;
    };
    // Four points in the string give five here: the outline is closed by repeating its first
    // point.
    const std::vector<ui::Point> example{{29, 25}, {51, 25}, {51, 35}, {29, 35}, {29, 25}};
    // A marker no string contains. Finding it afterwards proves that the parser left the caller's
    // outline alone.
    const std::vector<ui::Point> untouched{{7, 7}};
    // A zero right or bottom becomes the left or top, so 263,354,000,000 reads as the empty
    // rectangle 263,354,263,354. The cut strings end inside the numbers: 70 characters stop in the
    // third polygon point, 90 in the second of the three 800 points, 50 in the third number of the
    // ellipse. Each fails, yet the position read before the cut is kept. No points, or no text at
    // all, counts as a successful read.
    const Case cases[] = {
        {"polygon, 640", kPolygonExample, 0, true, {263, 354, 263, 354}, example, {}},
        {"polygon, 800", kPolygonExample, 1, true, {295, 476, 295, 476}, example, {}},
        {"polygon, 1024 takes the 800 values", kPolygonExample, 2, true, {295, 476, 295, 476}, example, {}},
        {"800 outline after four 640 points", kFourThree, 1, true, {20, 20, 20, 20}, {{2, 2}, {8, 2}, {5, 8}, {2, 2}}, {}},
        {"ellipse, 640", kEllipticExample, 0, true, {45, 326, 229, 350}, untouched, {0, 0, 21, 21}},
        {"ellipse, 800", kEllipticExample, 1, true, {54, 440, 239, 464}, untouched, {0, 0, 21, 21}},
        {"a polygon string cut short", kPolygonExample.substr(0, 70), 0, false, {263, 354, 263, 354}, untouched, {}},
        {"an 800 outline past the end", kFourThree.substr(0, 90), 1, false, {20, 20, 20, 20}, untouched, {}},
        {"an ellipse string cut short", kEllipticExample.substr(0, 50), 0, false, {45, 326, 229, 350}, untouched, {}},
        {"no points", "001,002,003,004;005,006,007,008;Polygon:000,000;", 0, true, {1, 2, 3, 4}, untouched, {}},
        {"nothing at all", "", 0, true, {0, 0, 0, 0}, untouched, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Rect position, ellipse;
        std::vector<ui::Point> outline = untouched;
        EXPECT_EQ(TButton::ParseLayout(c.text, c.layout, position, outline, ellipse), c.read);
        EXPECT_EQ(position, c.position);
        EXPECT_EQ(outline, c.outline);
        EXPECT_EQ(ellipse, c.ellipse);
    }
}

TEST_F(ArtworkButtons, ShapesCutTheWindowAndTheHitRegion) {
    // Points are in window coordinates. inShape and outShape are tested against the window's
    // region, outHit against the hit region, which may be smaller: a point can be in the window
    // and still not take the mouse.
    struct Case {
        const char* name;
        int shape;
        framework::COLORREF key;
        ui::Size window;
        std::vector<ui::Point> inShape, outShape, outHit;
        const char* artwork = "ANI_PUSH";
    };
    // The artwork is 40 by 20, so in a 90 by 50 window the point {60, 30} lies beyond it and
    // cannot be hit through a keyed area. For the round artwork {20, 1} is inside the ellipse but
    // in the key-coloured rows, while {20, 2} is just below them.
    const Case cases[] = {
        {"rectangle, cut where the artwork is transparent", SHAPE_RECT, KEY_TOP_LEFT, {40, 20}, {{2, 0}, {0, 2}, {39, 19}},
         {{0, 0}, {1, 1}}, {}},
        {"ellipse", SHAPE_ELLIPSE, KEY_TOP_LEFT, {40, 20}, {{20, 10}}, {{0, 0}, {39, 19}}, {}},
        {"ellipse cut where its artwork is transparent", SHAPE_ELLIPSE, KEY_TOP_LEFT, {40, 20}, {{20, 10}, {20, 2}},
         {{20, 1}, {20, 0}, {0, 0}}, {}, "ANI_ROUND"},
        {"key at the top left", SHAPE_KEY, KEY_TOP_LEFT, {40, 20}, {{2, 0}, {39, 19}}, {{0, 0}, {1, 1}}, {}},
        {"key at the bottom right", SHAPE_KEY, KEY_BOTTOM_RIGHT, {40, 20}, {{0, 0}, {37, 19}}, {{39, 19}, {38, 18}}, {}},
        {"rectangle with a keyed hit area", SHAPE_RECT_KEY_HIT, KEY_TOP_LEFT, {90, 50}, {{0, 0}, {89, 49}}, {}, {{0, 0}, {60, 30}}},
        {"rectangle with a point for a hit area", SHAPE_RECT_ELLIPSE_HIT, KEY_TOP_LEFT, {90, 50}, {{50, 30}}, {}, {{1, 1}, {50, 30}}},
    };
    // 90 by 50, deliberately unlike the 40 by 20 frame, so the window's size shows whether the
    // position or the artwork decided it.
    const ui::Rect position{10, 10, 100, 60};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPushButton button;
        button.Setup(&parent, c.artwork, 210, &position);
        ASSERT_TRUE(button.Create(c.shape, nullptr, c.key, nullptr, 0, 0));
        EXPECT_EQ(InParent(button), ui::Rect::fromSize(10, 10, c.window.cx, c.window.cy))
            << "the frame's size, or the position's for shapes 4 to 6";
        const auto window = desk.getWindowRgn(button.GetSafeHwnd());
        ASSERT_TRUE(window);
        // The region set on the window and the one the button reports must agree, or painting and
        // the button's own idea of its shape would drift apart.
        EXPECT_EQ(*window, button.GetShapeRegion());
        for (const ui::Point p : c.inShape) EXPECT_TRUE(window->contains(p)) << p.x << "," << p.y;
        for (const ui::Point p : c.outShape) EXPECT_FALSE(window->contains(p)) << p.x << "," << p.y;
        ASSERT_TRUE(button.GetHitRegion());
        for (const ui::Point p : c.outHit) EXPECT_FALSE(button.GetHitRegion()->contains(p)) << p.x << "," << p.y;
        EXPECT_EQ(button.GetHitBounds(), button.GetHitRegion()->bounds());
        EXPECT_EQ(ui::getDlgCtrlID(button.GetSafeHwnd()), 210u);
    }
}

TEST_F(ArtworkButtons, OutlinesAndEllipsesComeFromTheStringTable) {
    // Mode 0 selects the first group of each layout string, and has to be set before Setup reads
    // the string.
    app.SetLayoutModeValue(0);
    framework::ProgramStringTable().Set(300, kPolygonExample);
    framework::ProgramStringTable().Set(301, kEllipticExample);
    TPushButton polygon;
    // With no position given, the control id doubles as the key into the string table, so entry
    // 300 must exist before this call.
    polygon.Setup(&parent, "ANI_POLY", 300, nullptr);
    ASSERT_TRUE(polygon.Create(SHAPE_POLYGON, nullptr, KEY_TOP_LEFT, nullptr, 0, 0));
    EXPECT_EQ(InParent(polygon), ui::Rect::fromSize(263, 354, 60, 40)) << "no size in the string: the artwork's";
    // The outline spans 29 to 51 across and 25 to 35 down, so {40, 30} is inside it and {10, 10}
    // is in the window's rectangle but cut away.
    EXPECT_TRUE(polygon.GetShapeRegion().contains({40, 30}));
    EXPECT_FALSE(polygon.GetShapeRegion().contains({10, 10}));

    TPushButton ellipse;
    ellipse.Setup(&parent, "ANI_POLY", 301, nullptr);
    ASSERT_TRUE(ellipse.Create(SHAPE_RECT_ELLIPSE_HIT, nullptr, KEY_TOP_LEFT, nullptr, 0, 0));
    EXPECT_EQ(InParent(ellipse), (ui::Rect{45, 326, 229, 350})) << "shape 6 keeps the string's size";
    EXPECT_EQ(ellipse.GetHitBounds(), (ui::Rect{0, 0, 21, 21}));
    EXPECT_TRUE(ui::getExStyle(ellipse.GetSafeHwnd()) & ui::WS_EX_TRANSPARENT);
}

TEST_F(ArtworkButtons, MissingArtworkAndStringLeaveAWorkingButton) {
    // Must exist before Setup, which already writes to the log: the message about the short layout
    // string is expected before Create is called.
    LogCapture log;
    TPushButton button;
    button.Setup(&parent, "ANI_NOWHERE", 999, nullptr);
    ASSERT_TRUE(button.Create(SHAPE_KEY, nullptr, KEY_TOP_LEFT, nullptr, 0, 0));
    EXPECT_TRUE(log.Contains("TButton: No Animation Resource [ANI_NOWHERE]"));
    EXPECT_TRUE(log.Contains("TButton::Create: control 999 has no artwork"));
    EXPECT_EQ(InParent(button), (ui::Rect{0, 0, 0, 0}));
    // Gives the button without artwork a chance to handle its pending messages, painting included,
    // with no frame to draw.
    Pump();

    // Sixty characters hold the first point and only half of the second, so no outline can be
    // built.
    framework::ProgramStringTable().Set(302, kPolygonExample.substr(0, 60));
    TPushButton cut;
    cut.Setup(&parent, "ANI_POLY", 302, nullptr);
    EXPECT_TRUE(log.Contains("TButton: layout string 302 is too short for its outline"));
    ASSERT_TRUE(cut.Create(SHAPE_POLYGON, nullptr, KEY_TOP_LEFT, nullptr, 0, 0));
    EXPECT_EQ(cut.GetShapeRegion(), ui::Region(ui::Rect{0, 0, 60, 40})) << "no outline: the rectangle";
}

// Round artwork on a rectangular button: the corners show the parent, in every state, and a
// press there is the parent's.
TEST_F(ArtworkButtons, TransparentCornersShowWhatIsBehind) {
    const ui::Rect at{50, 50, 90, 70};
    TPushButton button;
    button.Setup(&parent, "ANI_PUSH", 230, &at);
    ASSERT_TRUE(button.Create(SHAPE_RECT, nullptr, KEY_TOP_LEFT, nullptr, 0, 0));
    Pump();
    // The parent starts the button at 50,50, so {40, 40} is bare background and serves as the
    // reference for what should show through.
    const ui::Pixel behind = At(parent, {40, 40});
    // If the background had the key colour, an unwanted key pixel would look the same as a
    // transparent one and the checks below would prove nothing.
    ASSERT_NE(behind, Colour(kKey));
    // The normal, pressed and hover frames, in that order.
    for (int frame : {0, 1, 2}) {
        SCOPED_TRACE(frame);
        button.SetFrame(frame);
        Pump();
        EXPECT_EQ(At(button, {0, 0}), behind);
        EXPECT_EQ(At(button, {1, 1}), behind);
        EXPECT_EQ(At(button, {2, 0}), Colour(120 + frame));
        EXPECT_EQ(At(button, {39, 19}), Colour(90)) << "the frame's own pixels stay";
    }
    // {0, 0} is in the cut corner, so the button must not report this press. The click at {5, 5}
    // shows that the same button does answer inside its shape.
    Click(button, {0, 0});
    EXPECT_EQ(parent.Count(MSG_BUTTON_DOWN), 0);
    Click(button, {5, 5});
    EXPECT_EQ(parent.Count(MSG_BUTTON_UP), 1);
}

TEST_F(ArtworkButtons, PushButtonLooksFollowTheMouse) {
    const ui::Rect at{50, 50, 90, 70};
    TPushButton button;
    button.Setup(&parent, "ANI_PUSH", 220, &at);
    ASSERT_TRUE(button.Create(SHAPE_RECT, nullptr, KEY_TOP_LEFT, nullptr, 0, 0));
    Move(button, {10, 10});
    EXPECT_EQ(button.GetStateFrame(), 2);
    // Capture is taken on hover, before any press, which lets the button see the mouse move off
    // it.
    EXPECT_TRUE(button.IsCaptured());
    Down(button, {10, 10});
    EXPECT_EQ(button.GetStateFrame(), 1);
    EXPECT_EQ(parent.Count(MSG_BUTTON_DOWN), 1);
    EXPECT_EQ(At(button, {10, 10}), Colour(121)) << "the pressed frame on screen";
    Up(button, {10, 10});
    EXPECT_EQ(button.GetStateFrame(), 2);
    ASSERT_EQ(parent.Count(MSG_BUTTON_UP), 1);
    // The message carries the control id in wParam and the button's address in lParam.
    EXPECT_EQ(parent.received.back().wParam, 220u);
    EXPECT_EQ(parent.received.back().lParam, reinterpret_cast<ui::LPARAM>(&button));
    EXPECT_EQ(At(button, {10, 10}), Colour(122));

    // Pressed inside, released outside: no click, and the normal look.
    Down(button, {10, 10});
    Move(button, {60, 60});
    Up(button, {60, 60});
    // Still the one click from before.
    EXPECT_EQ(parent.Count(MSG_BUTTON_UP), 1);
    EXPECT_EQ(button.GetStateFrame(), 0);
    EXPECT_EQ(At(button, {10, 10}), Colour(120));
}

TEST_F(ArtworkButtons, ToggleFlipsAnimatesAndShowsItsDisabledSelectedLook) {
    const ui::Rect at{50, 50, 80, 66};
    TToggleButton toggle;
    toggle.Setup(&parent, "ANI_TOGGLE", 230, &at);
    ASSERT_TRUE(toggle.Create(SHAPE_RECT, nullptr, KEY_TOP_LEFT, nullptr, 0, 0));
    Click(toggle, {5, 5});
    EXPECT_TRUE(toggle.IsSelected());
    EXPECT_EQ(toggle.GetCurrentFrame(), 6) << "the hover look of the selection";
    Click(toggle, {5, 5});
    EXPECT_FALSE(toggle.IsSelected());
    EXPECT_EQ(toggle.GetCurrentFrame(), 2);
    EXPECT_EQ(parent.Count(MSG_BUTTON_UP), 2);

    toggle.SetAnimated(1);
    Click(toggle, {5, 5});
    EXPECT_TRUE(toggle.IsPlaying());
    EXPECT_EQ(toggle.GetCurrentFrame(), 8) << "the select animation runs from frame 8";
    // Called directly, so the animation advances by one frame without waiting for a real timer.
    toggle.OnTimer(nullptr);
    EXPECT_EQ(toggle.GetCurrentFrame(), 9);
    // A release while it plays changes nothing.
    ui::sendMessage(toggle.GetSafeHwnd(), ui::WM_LBUTTONUP, 0, ui::pointToLParam({5, 5}));
    EXPECT_TRUE(toggle.IsSelected());
    EXPECT_EQ(parent.Count(MSG_BUTTON_UP), 3);
    // A press stops it and shows the pressed look of the selection; the release flips as usual.
    Down(toggle, {5, 5});
    EXPECT_FALSE(toggle.IsPlaying());
    EXPECT_EQ(toggle.GetCurrentFrame(), 5);
    Up(toggle, {5, 5});
    EXPECT_FALSE(toggle.IsSelected());
    EXPECT_EQ(toggle.GetCurrentFrame(), 11) << "deselecting plays the animation backwards";
    EXPECT_EQ(toggle.GetEndFrame(), 8);

    // Setting the state from code goes straight to the resting selected look, frame 4, even with
    // animation switched on.
    toggle.SetSelected(1);
    EXPECT_EQ(toggle.GetCurrentFrame(), 4);
    // Enable returns whether the state changed, which is why the second identical call gives
    // false.
    EXPECT_TRUE(toggle.Enable(0));
    EXPECT_EQ(toggle.GetCurrentFrame(), 7);
    EXPECT_FALSE(toggle.Enable(0)) << "unchanged";
    EXPECT_FALSE(ui::isWindowEnabled(toggle.GetSafeHwnd()));
    EXPECT_TRUE(toggle.Enable(1));
    EXPECT_EQ(toggle.GetCurrentFrame(), 4);
}

// The button is deleted while it is still sending its own message, so after notifying the parent
// its code must not touch its members. All four pairings of message and button kind are run.
TEST_F(ArtworkButtons, AHandlerMayDestroyTheClickedButton) {
    for (ui::UINT message : {MSG_BUTTON_DOWN, MSG_BUTTON_UP}) {
        for (bool toggle : {false, true}) {
            SCOPED_TRACE(testing::Message() << message << (toggle ? " toggle" : " push"));
            std::unique_ptr<TButton> button;
            if (toggle)
                button = std::make_unique<TToggleButton>();
            else
                button = std::make_unique<TPushButton>();
            const ui::Rect at{50, 50, 80, 66};
            button->Setup(&parent, "ANI_TOGGLE", 240, &at);
            ASSERT_TRUE(button->Create(SHAPE_RECT, nullptr, nullptr, 0, 0, KEY_TOP_LEFT));
            // Worked out beforehand, and the events are injected directly, because the Move, Down
            // and Up helpers need a button that may be gone by the second event.
            const ui::Point p = Screen(*button, {5, 5});
            parent.onMessage = [&](ui::UINT m, ui::WPARAM, ui::LPARAM) {
                if (m == message) button.reset();
            };
            desk.injectMouseMove(p);
            desk.injectMouseDown(p);
            desk.injectMouseUp(p);
            Pump();
            // Also proves that the message arrived, since only the handler resets the pointer.
            EXPECT_EQ(button, nullptr);
            // The handler refers to this pass's button and must be dropped before that goes out of
            // scope.
            parent.onMessage = nullptr;
        }
    }
}

TEST_F(ArtworkButtons, AttachesToAControlMadeElsewhere) {
    // The static control's window class has to be registered before a window of it can be created.
    ui::registerStandardControls();
    // Made hidden, with a thick frame and a client edge and without a tab stop, so that each
    // change made by attaching can be seen below.
    const ui::HWND control = ui::createWindowEx(ui::WS_EX_CLIENTEDGE, ui::WC_STATIC, "hello",
                                                ui::WS_CHILD | ui::WS_THICKFRAME | ui::SS_NOTIFY, {20, 20, 60, 40},
                                                parent.GetSafeHwnd(), 250);
    TPushButton button;
    // Attaching replaces Setup and Create: the artwork is named first, then the existing control
    // is found by its id in the parent.
    button.SetArtwork("ANI_PUSH", 0);
    ASSERT_TRUE(button.SubclassDlgItem(250, &parent));
    EXPECT_EQ(button.GetControlId(), 250u);
    EXPECT_TRUE(ui::isWindowVisible(control));
    EXPECT_EQ(ui::getStyle(control) & (ui::WS_THICKFRAME | ui::WS_TABSTOP), ui::WS_TABSTOP);
    EXPECT_EQ(ui::getExStyle(control) & ui::WS_EX_CLIENTEDGE, 0u);
    EXPECT_TRUE(desk.getWindowRgn(control));
    // What the button does not handle reaches the control's own procedure.
    EXPECT_EQ(ui::sendMessage(control, ui::WM_GETTEXTLENGTH, 0, 0), 5);
    const ui::Point p = ui::clientToScreen(control, {5, 5});
    // Works from the control's handle and not from the button, so the same click can be repeated
    // after the two are separated.
    const auto click = [&] {
        desk.injectMouseMove(p);
        desk.injectMouseDown(p);
        desk.injectMouseUp(p);
        Pump();
    };
    click();
    ASSERT_EQ(parent.Count(MSG_BUTTON_UP), 1);
    EXPECT_EQ(parent.received.back().wParam, 250u);
    // Detaching hands back the window still alive, so the test that created it also destroys it at
    // the end.
    EXPECT_EQ(button.UnsubclassWindow(), control);
    EXPECT_EQ(TWnd::FromHandle(control), nullptr);
    click();
    EXPECT_EQ(parent.Count(MSG_BUTTON_UP), 1) << "the control is on its own again";
    ui::destroyWindow(control);
}

} // namespace
} // namespace controls_test
