// The composed buttons: the mouse rules of the button base, text buttons with and without artwork,
// flex buttons built from pieces (with lamps), tabs, their bad artwork, and clicks that destroy them.
#include "ControlsFixture.h"

#include <optional>

#include "framework/ArtworkFrame.h"
#include "framework/ButtonFlex.h"
#include "framework/ButtonTab.h"
#include "framework/ButtonText.h"
#include "framework/ProgramCursors.h"
#include "platform/ui/ShownText.h"
#include "resources/TCacheManager.h"

namespace controls_test {
namespace {

// Fills the parent's surface; a tab pixel with this value is one where the background shows
// through, since no piece uses it.
constexpr std::uint8_t kOwnerFill = 7;

// The nine 10 x 10 pieces of a 30 x 30 flex frame in colours of their own: corners 40-43 (top left,
// top right, bottom left, bottom right), edges 44-47 (left, top, bottom, right), the centre 48; the
// second frame 10 higher. With `keyedCorner` the top-left pixel is the key and the top-right corner
// is transparent but for its top row.
resources::FrameSource pieces(int frame, bool keyedCorner) {
    return Frame(30, 30, [=](int x, int y) -> std::uint8_t {
        // The tens of a coordinate pick the piece: (25, 5) in frame 1 has c = 2 and r = 0, so base
        // 50 plus kPiece[0][2] = 1 gives 51.
        const int c = x / 10, r = y / 10, base = 40 + 10 * frame;
        static constexpr int kPiece[3][3] = {{0, 5, 1}, {4, 8, 7}, {2, 6, 3}};
        if (keyedCorner && ((c == 2 && r == 0 && y > 0) || (x == 0 && y == 0))) return kKey;
        return static_cast<std::uint8_t>(base + kPiece[r][c]);
    });
}

// Text artwork uses colours 30 to 35, the flex and tab frames 40 to 58 and the lamp 80 to 83, so a
// pixel read in a test tells which piece of which frame was drawn there.
void composedArtwork(resources::LibraryWriter& w) {
    std::vector<resources::FrameSource> textArt;
    // Loaded with the bottom row first: the key pixel (0, 0) is the bottom-left one.
    for (int i = 0; i < 6; ++i)
        textArt.push_back(Frame(8, 8, [i](int x, int y) { return x == 0 && y == 7 ? kKey : 30 + i; }));
    AddArtwork(w, "ANI_TEXTART", 300, textArt);
    AddArtwork(w, "ANI_FLEX2", 301, {pieces(0, false), pieces(1, false)});
    std::vector<resources::FrameSource> lamp;
    for (int i = 0; i < 4; ++i) lamp.push_back(Frame(6, 6, [i](int x, int y) { return x + y == 0 ? kKey : 80 + i; }));
    AddArtwork(w, "ANI_LIGHT", 302, lamp);
    AddArtwork(w, "ANI_TINY", 303, {Solid(15, 15, 99)});
    AddArtwork(w, "ANI_TAB", 304, {pieces(0, true), pieces(1, true)});
}

// Gives each test a parent with a filled surface and a palette, and gathers the clicks and hovers
// of the buttons it listens to. Either callback can run a hook that destroys the sender.
class ComposedButtons : public ControlsTest {
protected:
    ComposedButtons() : ControlsTest(composedArtwork) {}
    void SetUp() override {
        ControlsTest::SetUp();
        parent.CreateSurface(320, 240, kOwnerFill, true);
        std::vector<ui::PALETTEENTRY> entries;
        for (const resources::Rgb& c : Palette()) entries.push_back({c.red, c.green, c.blue, 0});
        palette = ui::Palette(entries);
        parent.SetPalette(&palette);
    }
    // Counts the clicks a callback receives, with what they carried.
    void OnClick(void* event) {
        // The event is copied before the hook runs, as the hook may delete the button that sent
        // it.
        clicks.push_back(*static_cast<ButtonEvent*>(event));
        if (destroyOnClick) destroyOnClick();
    }
    void OnHover(void*) {
        ++hovers;
        if (destroyOnHover) destroyOnHover();
    }
    void Listen(TButtonBase& b) {
        const auto click = MakeCallback(this, &ComposedButtons::OnClick);
        const auto hover = MakeCallback(this, &ComposedButtons::OnHover);
        b.SetClickCallback(&click);
        b.SetHoverCallback(&hover);
    }
    // Makes a shown text button that reports command 5 and user value 9, the values the click
    // tests look for. An empty artwork name also turns the artwork flag off.
    std::unique_ptr<TButtonText> Text(int kind, const std::string& artwork = "", unsigned flags = 0) {
        auto b = std::make_unique<TButtonText>(flags);
        b->Create(kNormalStyle, "Entry", 20, 20, 120, 40, &parent, kind, kHoverStyle, !artwork.empty(), artwork);
        ui::showWindow(b->GetSafeHwnd(), ui::SW_SHOW);
        b->SetCommandId(5);
        b->SetUserValue(9);
        Listen(*b);
        return b;
    }
    // Delivers one message straight to the window and does not pump, so several can arrive with no
    // paint between them. Inject goes through the desktop's pointer and pumps after each step.
    void Send(TWnd& b, ui::UINT message, ui::Point p) {
        ui::sendMessage(b.GetSafeHwnd(), message, message == ui::WM_LBUTTONUP ? 0 : ui::MK_LBUTTON, ui::pointToLParam(p));
    }
    void Inject(TWnd& b, std::initializer_list<std::pair<char, ui::Point>> steps) {
        for (const auto& [kind, p] : steps) {
            const ui::Point s = Screen(b, p);
            if (kind == 'm') desk.injectMouseMove(s);
            if (kind == 'd') desk.injectMouseDown(s);
            if (kind == 'u') desk.injectMouseUp(s);
            Pump();
        }
    }
    std::uint64_t CachedResources() { return app.GetResourceManager()->GetCache()->GetCount(); }

    ui::Palette palette;
    std::vector<ButtonEvent> clicks;
    int hovers = 0;
    std::function<void()> destroyOnClick, destroyOnHover;
};

TEST_F(ComposedButtons, TheMouseRulesOfTheBase) {
    struct Case {
        const char* name;
        int kind;
        std::function<void(TButtonText&)> act;
        std::size_t clicks;
    };
    const ui::Point in{30, 5}, out{200, 100};
    const Case cases[] = {
        {"a click", 3, [&](TButtonText& b) { Inject(b, {{'m', in}, {'d', in}, {'u', in}}); }, 1},
        {"a press the pointer was not seen for", 3,
         [&](TButtonText& b) {
             // No move comes first, so the button has not seen the pointer and ignores the press.
             Send(b, ui::WM_LBUTTONDOWN, in);
             Send(b, ui::WM_LBUTTONUP, in);
             Pump();
         },
         0},
        {"dragged out before the release", 3,
         [&](TButtonText& b) { Inject(b, {{'m', in}, {'d', in}, {'m', out}, {'u', out}}); }, 0},
        {"two clicks before one paint", 3,
         [&](TButtonText& b) {
             // Nothing is pumped until both clicks are in. A click waits for the next paint, so
             // the second falls together with the first and one callback comes. The move before
             // each press keeps it from being ignored as in the case above.
             Send(b, ui::WM_MOUSEMOVE, in);
             for (int i = 0; i < 2; ++i) {
                 Send(b, ui::WM_LBUTTONDOWN, in);
                 Send(b, ui::WM_LBUTTONUP, in);
                 Send(b, ui::WM_MOUSEMOVE, in);
             }
             Pump();
         },
         1},
        {"a toggle clicked twice", 6,
         [&](TButtonText& b) {
             // Here Inject pumps after each step, so each click is delivered before the next press
             // and both count.
             Inject(b, {{'m', in}, {'d', in}, {'u', in}, {'m', in}, {'d', in}, {'u', in}});
         },
         2},
        {"disabled", 3,
         [&](TButtonText& b) {
             b.Enable(0);
             Inject(b, {{'m', in}, {'d', in}, {'u', in}});
             EXPECT_EQ(desk.getCursor(), ui::loadCursor(ui::SystemCursor::Arrow));
         },
         0},
        {"no callback", 3,
         [&](TButtonText& b) {
             b.SetClickCallback(nullptr);
             Inject(b, {{'m', in}, {'d', in}, {'u', in}});
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicks.clear();
        auto button = Text(c.kind);
        c.act(*button);
        ASSERT_EQ(clicks.size(), c.clicks);
        for (const ButtonEvent& e : clicks) {
            EXPECT_EQ(e.button, button.get());
            EXPECT_EQ(e.commandId, 5);
            EXPECT_EQ(e.userValue, 9);
        }
        EXPECT_FALSE(button->IsSelected()) << "a toggle clicked twice is unselected again";
    }
}

TEST_F(ComposedButtons, MessageModePostsToTheOwnerWithTheHandCursor) {
    auto button = Text(3);
    // The callbacks set by Text are still in place, but in this mode the owner gets a message
    // instead, with the command in wParam and the user value in lParam.
    button->SetClickMode(TButtonBase::CLICK_MESSAGE);
    Inject(*button, {{'m', {30, 5}}});
    EXPECT_EQ(desk.getCursor(), framework::LoadProgramCursor(framework::kHandCursorId));
    Inject(*button, {{'d', {30, 5}}, {'u', {30, 5}}});
    ASSERT_EQ(parent.Count(MSG_FLEXBUTTON_UP), 1);
    EXPECT_EQ(parent.received.back().wParam, 5u);
    EXPECT_EQ(parent.received.back().lParam, 9);
    EXPECT_TRUE(clicks.empty());
}

TEST_F(ComposedButtons, AClickPendingWhenTheButtonIsHiddenNeverFires) {
    for (bool hideOwner : {false, true}) {
        SCOPED_TRACE(hideOwner ? "owner hidden" : "button hidden");
        clicks.clear();
        auto button = Text(3);
        const ui::HWND hidden = hideOwner ? parent.GetSafeHwnd() : button->GetSafeHwnd();
        Send(*button, ui::WM_MOUSEMOVE, {30, 5});
        Send(*button, ui::WM_LBUTTONDOWN, {30, 5});
        Send(*button, ui::WM_LBUTTONUP, {30, 5});
        // Send leaves the paint undone, so the click is still waiting at this point; the pumps
        // while hidden and after showing again are the chances it has to fire.
        EXPECT_TRUE(button->IsClickPending());
        ui::showWindow(hidden, ui::SW_HIDE);
        Pump();
        ui::showWindow(hidden, ui::SW_SHOW);
        Pump();
        EXPECT_TRUE(clicks.empty());
        EXPECT_FALSE(button->IsClickPending());
    }
}

TEST_F(ComposedButtons, CallbacksMayDestroyTheButton) {
    std::unique_ptr<TButtonText> button = Text(6);
    destroyOnHover = [&] { button.reset(); };
    Inject(*button, {{'m', {30, 5}}, {'m', {31, 5}}});
    EXPECT_EQ(button, nullptr);
    destroyOnHover = nullptr;

    std::unique_ptr<TButtonFlex> flex = std::make_unique<TButtonFlex>();
    flex->Create("Go", 20, 60, 100, 90, &parent, kNormalStyle, kHoverStyle, 4, "DEFAULT", "", 0);
    ui::showWindow(flex->GetSafeHwnd(), ui::SW_SHOW);
    Listen(*flex);
    // The button is destroyed from inside its own click callback, so it must not touch its members
    // once that call returns.
    destroyOnClick = [&] { flex.reset(); };
    // Worked out once beforehand, since the button is gone when the last step has been handled.
    const ui::Point p = Screen(*flex, {40, 15});
    desk.injectMouseMove(p);
    desk.injectMouseDown(p);
    desk.injectMouseUp(p);
    Pump();
    EXPECT_EQ(flex, nullptr);
    EXPECT_EQ(clicks.size(), 1u);
}

// The surface's pixel at (x, y) is the picture's, where the picture is not the text key.
bool showsPicture(const TBackDrop& surface, ui::Point at, const TBackDrop& picture) {
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x)
            if (picture.Pixel(x, y) != 33 && surface.Pixel(at.x + x, at.y + y) != picture.Pixel(x, y)) return false;
    return true;
}

TEST_F(ComposedButtons, TextButtonsComposeTheirPictures) {
    // Kind 2: a hover look, no pressed or disabled look.
    auto hover = Text(2);
    // One picture is for the normal look and one for hover. Pressed and disabled have none of
    // their own, so frame 1 stays through both below.
    ASSERT_EQ(hover->GetTextPictures().size(), 2u);
    Inject(*hover, {{'m', {30, 5}}, {'d', {30, 5}}});
    EXPECT_EQ(hover->GetCurrentFrame(), 1);
    EXPECT_TRUE(showsPicture(*hover->GetSurface(), hover->GetTextPosition(), *hover->GetTextPictures()[1]));
    hover->Enable(0);
    EXPECT_EQ(hover->GetCurrentFrame(), 1);

    // Flags 0x11 wrap inside the width and centre a new text.
    TButtonText wrapped(TM_CENTER | TM_WORDBREAK);
    wrapped.Create(kNormalStyle, "a text that cannot fit on one line", 0, 100, 90, 200, &parent, 1, kHoverStyle, 0, "");
    // The height of a single line serves as the measure: more than one and a half of it means at
    // least two lines.
    const int oneLine = hover->GetTextRect().height();
    EXPECT_GT(wrapped.GetTextRect().height(), oneLine + oneLine / 2);
    EXPECT_LE(wrapped.GetTextRect().width(), 90);
    wrapped.SetText("Hi");
    // A text 20 wide, say, would start at (90 - 20) / 2 = 35. This also shows that SetText
    // measures and places the text again.
    EXPECT_EQ(wrapped.GetTextPosition(), (ui::Point{(90 - wrapped.GetTextRect().width()) / 2, 0}));

    // With artwork, a wrapped text wraps in the room the artwork leaves: every line ends inside the
    // button, however the words fall.
    for (const char* text : {"Arrastrar junto a la imagen", "Escuche y ponga cada palabra junto a su imagen",
                             "Imagenes sobre numeros", "Escuchar y completar la frase"}) {
        SCOPED_TRACE(text);
        TButtonText row(TM_WORDBREAK);
        row.Create(kNormalStyle, text, 0, 100, 90, 200, &parent, 6, kHoverStyle, 1, "DEFAULT");
        EXPECT_EQ(row.GetTextPosition().x, 8) << "after the artwork";
        EXPECT_LE(row.GetTextPosition().x + row.GetTextRect().width(), 90);
        EXPECT_GT(row.GetTextRect().height(), oneLine + oneLine / 2) << "wrapped";
    }

    // Artwork: frames by kind, the key taken from the bottom row, the artwork inside the hit area.
    for (int kind : {4, 6}) {
        SCOPED_TRACE(kind);
        auto art = Text(kind, "DEFAULT");
        const TButtonArray& pictures = art->GetArtworkPictures();
        ASSERT_EQ(pictures.size(), kind == 6 ? 6u : 4u);
        // The first row is for kind 4, the second for kind 6. Kind 4 repeats frame 2 in its fourth
        // picture; the -1 entries only fill the row and are not reached, as the size is checked
        // first.
        const int expected[2][6] = {{30, 31, 32, 32, -1, -1}, {30, 31, 32, 33, 34, 35}};
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            EXPECT_EQ(pictures[i]->Pixel(4, 4), expected[kind == 6][i]) << i;
            // The artwork has its key at (0, 7), the bottom-left pixel. In the finished picture it
            // reads 33, the value that showsPicture skips.
            EXPECT_EQ(pictures[i]->Pixel(0, 7), 33) << "the key pixel stays transparent";
        }
        EXPECT_EQ(art->GetHitRect().left, 0);
        EXPECT_EQ(art->GetTextPosition().x, 8) << "after the artwork";
        // x = 2 lies left of the text, over the artwork, so a click there counts as well.
        EXPECT_TRUE(art->HitTest(2, art->GetArtworkPosition().y + 2));
    }
}

TEST_F(ComposedButtons, TextButtonsWithoutTheirArtworkStillWorkAndGiveCopiesBack) {
    {
        LogCapture log;
        auto missing = Text(3, "ANI_NOWHERE");
        EXPECT_TRUE(log.Contains("TButtonText::Create Failed.  No Animation Resource"));
        // The hit area is not left empty when the artwork is missing, so the click below at x = 2
        // gets through.
        EXPECT_FALSE(missing->GetHitRect().empty());
        Inject(*missing, {{'m', {2, 5}}, {'d', {2, 5}}, {'u', {2, 5}}});
        EXPECT_EQ(clicks.size(), 1u);
    }
    // The returned pointer is dropped at once, so this button is gone again before the count is
    // taken. Whatever a first load leaves in the cache is thus already part of the count.
    Text(4, "DEFAULT");
    const auto cached = CachedResources();
    for (int i = 0; i < 5; ++i) Text(4, "DEFAULT");
    EXPECT_EQ(CachedResources(), cached) << "each button gives its copy of the artwork back";
}

TEST_F(ComposedButtons, FlexButtonsAreBuiltFromPieces) {
    TButtonFlex flex;
    flex.Create("", 10, 100, 105, 140, &parent, kNormalStyle, kHoverStyle, 4, "DEFAULT", "", 0);
    ASSERT_EQ(flex.GetStatePictures().size(), 5u);
    const TBackDrop& p = *flex.GetStatePicture(0);
    EXPECT_EQ(flex.GetFillColour(), 48);
    // 95 x 40: nine top pieces, the last at x = 80, then the corners over them.
    EXPECT_EQ(p.Pixel(84, 5), 45);
    // The right corner starts at 95 - 10 = 85: column 84 is still top edge and 86 is corner. In
    // the same way the bottom row of pieces starts at 40 - 10 = 30.
    EXPECT_EQ(p.Pixel(86, 5), 41);
    EXPECT_EQ(p.Pixel(5, 5), 40);
    EXPECT_EQ(p.Pixel(5, 25), 44);
    EXPECT_EQ(p.Pixel(5, 35), 42);
    EXPECT_EQ(p.Pixel(90, 25), 47);
    EXPECT_EQ(p.Pixel(84, 35), 46);
    EXPECT_EQ(p.Pixel(50, 20), 48);
    EXPECT_EQ(flex.GetStatePicture(2)->Pixel(5, 5), 50) << "the pressed look from the second frame";

    // The same alignment changes nothing; another renders again.
    flex.GetStatePictures()[0]->GetBits()[0] = 250;
    flex.SetTextAlignment(4);
    EXPECT_EQ(flex.GetStatePicture(0)->Pixel(0, 0), 250);
    flex.SetTextAlignment(0);
    EXPECT_EQ(flex.GetStatePicture(0)->Pixel(0, 0), 40);

    // Kind 1 shows picture 0 whatever the mouse does.
    TButtonFlex panel;
    panel.Create("Panel", 120, 100, 200, 140, &parent, kNormalStyle, kHoverStyle, 1, "DEFAULT", "", 0);
    ui::showWindow(panel.GetSafeHwnd(), ui::SW_SHOW);
    Inject(panel, {{'m', {40, 20}}, {'d', {40, 20}}});
    EXPECT_EQ(panel.GetCurrentFrame(), 0);
}

TEST_F(ComposedButtons, ToggleFlexButtonsCarryTheirLamp) {
    TButtonFlex toggle;
    toggle.Create("On", 10, 100, 110, 130, &parent, kNormalStyle, kHoverStyle, 6, "DEFAULT", "DEFAULT", 0);
    ASSERT_TRUE(toggle.UsesLamp()) << "kind 6 always has one";
    // The lamp is 6 high and centred, so its top is at (30 - 6) / 2 = 12; two further down, 14, is
    // clear of its transparent first pixel. Its left edge is at 10, hence column 12.
    const int y = (30 - 6) / 2 + 2;
    const int expected[] = {80, 80, 80, 81, 81, 81};
    for (std::size_t i = 0; i < 6; ++i) {
        // The pressed states, 2 and 5, move their contents one pixel up and left, so the lamp is
        // looked for at (11, 13).
        const int shift = (i == 2 || i == 5) ? -1 : 0;
        EXPECT_EQ(toggle.GetStatePicture(static_cast<int>(i))->Pixel(12 + shift, y + shift), expected[i]) << i;
    }
    toggle.SetSelected(1);
    EXPECT_EQ(toggle.GetCurrentFrame(), 3);
    toggle.Enable(0);
    EXPECT_EQ(toggle.GetCurrentFrame(), 3) << "selected and disabled keeps the selected look";
    toggle.Enable(1);
    toggle.SetSelected(0);
    EXPECT_EQ(toggle.GetCurrentFrame(), 0);

    // A text too wide to be centred clear of the lamp is centred in the room beside it.
    const int width = toggle.GetTextRect().width(); // "On"
    TButtonFlex narrow;
    // The button is only 20 wider than its text, so a centred text would begin at 20 / 2 = 10, on
    // top of the lamp's columns 10 to 15. It is centred in the room from 16 on instead.
    narrow.Create("On", 10, 150, 10 + width + 20, 180, &parent, kNormalStyle, kHoverStyle, 6, "DEFAULT", "DEFAULT", 0);
    const std::vector<ui::ShownText> shown = ui::shownTexts(narrow.GetSafeHwnd());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].room.left, 10 + 6) << "beside the lamp";
    EXPECT_GE(shown[0].needed.left, shown[0].room.left);
    EXPECT_LE(shown[0].needed.right, shown[0].room.right);

    const auto cached = CachedResources();
    // The round ends at kind 6, where it began, so the two counts can be compared. A copy kept by
    // one of the changes would raise the second.
    for (int kind : {4, 6, 3, 6}) toggle.SetKind(kind);
    EXPECT_EQ(CachedResources(), cached) << "the artwork copies of each kind go back";
}

// A flex button that tells which of its text pictures exist.
class WatchedFlex : public TButtonFlex {
public:
    // The text members stay null until the text in that form has been drawn for the first time.
    bool HasNormalText() const { return m_pNormalText != nullptr; }
    bool HasHoverText() const { return m_pHoverText != nullptr; }
    bool HasDisabledText() const { return m_pDisabledText != nullptr; }
};

// A flex state as it must show, composed from the artwork and a text rendered here: the fill, the
// border of an artwork frame, then the text in `style` (in `colour` when given) centred, moved up
// and left by `shift`.
std::vector<std::uint8_t> ExpectedLook(TButtonFlex& b, int artworkFrame, std::uint16_t styleId,
                                       std::optional<framework::COLORREF> colour, int shift) {
    const TBackDrop* surface = b.GetSurface();
    const int W = surface->GetWidth(), H = surface->GetHeight();
    TBackDrop look(W, H, b.GetFillColour());
    const std::uint8_t key[8] = {};
    const BlitSettings opaque{key, 1, 0, 8, 0, 0, 0};
    // The four corners come first, then the left, top, right and bottom edges. The colours in
    // pieces() number the bottom edge before the right one, so the two orders must not be mixed
    // up.
    const framework::BorderPieces pieces{{0, 0, 10, 10},  {20, 0, 30, 10}, {0, 20, 10, 30}, {20, 20, 30, 30},
                                         {0, 10, 10, 20}, {10, 0, 20, 10}, {20, 10, 30, 20}, {10, 20, 20, 30}};
    framework::DrawArtworkBorder(look, *framework::ArtworkFrame(b.GetArtwork(), artworkFrame), pieces, 10, W, H, opaque);
    TTextStyle* style = GetTextManager()->GetStyle(styleId);
    // The style comes from the text manager and is shared with the buttons, so a colour set here
    // is put back after drawing; left in place it would show in later drawings in that style.
    const framework::COLORREF own = style->GetTextColor();
    if (colour) style->SetTextColor(*colour);
    const int tw = b.GetTextRect().width(), th = b.GetTextRect().height();
    TBackDrop text(tw, th, b.GetFillColour());
    GetTextManager()->DrawText(&text, style, b.GetText(), 0, 0, tw, th, 0x21);
    style->SetTextColor(own);
    // With W = 100 and a text 40 wide the text starts at 30, or at 29 in the pressed state, where
    // shift is -1.
    look.Blit((W - tw) / 2 + shift, (H - th) / 2 + shift, &text, {0, 0, tw, th}, opaque);
    return {look.GetBits(), look.GetBits() + static_cast<std::ptrdiff_t>(look.GetPitch()) * H};
}

std::vector<std::uint8_t> Shown(TButtonFlex& b) {
    const TBackDrop& s = *b.GetSurface();
    return {s.GetBits(), s.GetBits() + static_cast<std::ptrdiff_t>(s.GetPitch()) * s.GetHeight()};
}

TEST_F(ComposedButtons, FlexButtonsDrawOnlyTheShownStateUntilAnotherIsNeeded) {
    WatchedFlex flex;
    flex.Create("Start", 10, 100, 110, 130, &parent, kNormalStyle, kHoverStyle, 4, "DEFAULT", "", 0);
    ASSERT_EQ(flex.GetStatePictures().size(), 5u);
    EXPECT_NE(flex.GetStatePictures()[0], nullptr);
    // GetStatePictures gives the slots as they are, so pictures not yet drawn are null here.
    // GetStatePicture(i) draws a lacking one first, which the pieces test relies on when it reads
    // picture 2.
    for (std::size_t i = 1; i < 5; ++i) EXPECT_EQ(flex.GetStatePictures()[i], nullptr) << i;
    EXPECT_TRUE(flex.HasNormalText());
    EXPECT_FALSE(flex.HasHoverText());
    EXPECT_FALSE(flex.HasDisabledText());

    // Disabled at once, as a screen does before its first frame: the normal look is not needed.
    WatchedFlex off;
    off.Create("Remove", 10, 140, 110, 170, &parent, kNormalStyle, kHoverStyle, 4, "DEFAULT", "", 0);
    off.Enable(0);
    EXPECT_TRUE(off.HasDisabledText());
    EXPECT_FALSE(off.HasHoverText());
    EXPECT_EQ(off.GetStatePictures()[1], nullptr);
}

TEST_F(ComposedButtons, EveryFlexStateShowsItsOwnLookWhenFirstDrawn) {
    const framework::COLORREF disabled = GetAppColor("DISABLED_TEXT");
    TButtonFlex flex;
    flex.Create("Start", 10, 100, 110, 130, &parent, kNormalStyle, kHoverStyle, 4, "DEFAULT", "", 0);
    ui::showWindow(flex.GetSafeHwnd(), ui::SW_SHOW);
    const ui::Point in{50, 15}, out{200, 100};
    struct Step {
        const char* name;
        std::function<void()> act;
        // frame is the state picture expected to show; artworkFrame is the frame of the artwork
        // its border is cut from, which is 1 only when pressed.
        int frame, artworkFrame;
        std::uint16_t style;
        std::optional<framework::COLORREF> colour;
        int shift;
    };
    // The states in an order unlike the one they were once all drawn in, and again after a new text.
    const Step steps[] = {
        {"disabled", [&] { flex.Enable(0); }, 3, 0, kNormalStyle, disabled, 0},
        {"hover", [&] { flex.Enable(1), Inject(flex, {{'m', in}}); }, 1, 0, kHoverStyle, {}, 0},
        {"pressed", [&] { Inject(flex, {{'d', in}}); }, 2, 1, kHoverStyle, {}, -1},
        {"normal", [&] { Inject(flex, {{'u', in}, {'m', out}}); }, 0, 0, kNormalStyle, {}, 0},
        {"hover, new text", [&] { flex.SetText("Begin here"), Inject(flex, {{'m', in}}); }, 1, 0, kHoverStyle, {}, 0},
        {"normal, new text", [&] { Inject(flex, {{'m', out}}); }, 0, 0, kNormalStyle, {}, 0},
        {"disabled, new text", [&] { flex.Enable(0); }, 3, 0, kNormalStyle, disabled, 0},
    };
    // Each step starts from where the one before left the button and the pointer: pressed needs
    // the pointer that hover moved in, and normal releases that press. A wrong frame ends the
    // test, since later steps would start from a wrong state.
    for (const Step& step : steps) {
        step.act();
        ASSERT_EQ(flex.GetCurrentFrame(), step.frame) << step.name;
        EXPECT_EQ(Shown(flex), ExpectedLook(flex, step.artworkFrame, step.style, step.colour, step.shift)) << step.name;
    }
}

TEST_F(ComposedButtons, FlexButtonsRefuseArtworkSmallerThanItsPieces) {
    LogCapture log;
    TButtonFlex tiny, noLamp;
    tiny.Create("x", 10, 10, 60, 40, &parent, kNormalStyle, kHoverStyle, 4, "ANI_TINY", "", 0);
    EXPECT_TRUE(log.Contains("TButtonFlex: Artwork is smaller than its pieces"));
    // The refused artwork leaves the button with neither artwork nor surface, and the show and
    // pump below check that painting copes with that.
    EXPECT_EQ(tiny.GetArtwork(), nullptr);
    EXPECT_EQ(tiny.GetSurface(), nullptr);
    ui::showWindow(tiny.GetSafeHwnd(), ui::SW_SHOW);
    Pump();
    // A missing lamp weighs less than bad frame artwork: it is logged, but the button still gets
    // its surface.
    noLamp.Create("x", 10, 10, 60, 40, &parent, kNormalStyle, kHoverStyle, 4, "DEFAULT", "ANI_NOWHERE", 1);
    EXPECT_TRUE(log.Contains("TButtonFlex::Create Failed.  No Toggle Resource"));
    EXPECT_NE(noLamp.GetSurface(), nullptr);
}

TEST_F(ComposedButtons, TabsAreCutToTheirWidthAndComeToTheFrontWhenPressed) {
    TButtonTab tab;
    tab.Create("", 10, 10, 57, 40, &parent, kNormalStyle);
    ui::showWindow(tab.GetSafeHwnd(), ui::SW_SHOW);
    Listen(tab);
    const TBackDrop& front = *tab.GetStatePictures()[0];
    // 47 wide: two top pieces, one cut to 7 pixels, then the corner, keyed, over the background.
    EXPECT_EQ(front.Pixel(25, 5), 45);
    // The corner starts at 47 - 10 = 37, so column 36 is the last one of the cut piece.
    EXPECT_EQ(front.Pixel(36, 5), 45);
    EXPECT_EQ(front.Pixel(0, 0), kOwnerFill);
    EXPECT_EQ(front.Pixel(38, 5), kOwnerFill) << "nothing past the cut piece under the corner's key";
    EXPECT_EQ(front.Pixel(38, 0), 41);
    EXPECT_EQ(front.Pixel(5, 25), 44);
    EXPECT_EQ(tab.GetStatePictures()[1]->Pixel(5, 25), 54) << "the back look";
    EXPECT_EQ(tab.GetTabState(), 1);
    Inject(tab, {{'m', {20, 15}}, {'d', {20, 15}}});
    EXPECT_EQ(tab.GetTabState(), 0) << "at the front before the release";
    // Unlike the other buttons here, a tab reports its click on the press, so the release below
    // adds none.
    EXPECT_EQ(clicks.size(), 1u);
    Inject(tab, {{'u', {20, 15}}});
    EXPECT_EQ(clicks.size(), 1u);
    tab.Deselect();
    EXPECT_EQ(tab.GetTabState(), 1);
    tab.SetSelected(1);
    EXPECT_EQ(tab.GetTabState(), 0);
}

} // namespace
} // namespace controls_test
