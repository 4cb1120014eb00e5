/*
 * Drives CDragAnimation windows with injected mouse input on the headless desktop and checks their
 * pictures, captions, use counts, drag states and stacking order. The fixture adds two artworks to
 * the shared controls fixture, supplies the application variables that the windows read, and
 * answers message boxes itself. Windows are children of one recording parent: its list of received
 * messages shows what a drag reported, and the point sent with each message is kept in a second
 * list that must stay in step with the first. Drawing is checked pixel by pixel after pumping.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ControlsFixture.h"
#include "framework/Button.h"
#include "framework/DragAnimation.h"
#include "framework/FrameworkApp.h"
#include "framework/NamedValueTable.h"

namespace {

using namespace controls_test;

// Palette indices, not colours: Solid fills artwork with them, and Colour gives the screen pixel
// to compare with.
constexpr int kRed = 40, kBlue = 60;

// The two artworks differ in size and first colour. The piece is 40x20 and starts with its red
// frame; the box is 60x30 and has one blue frame.
void dragArtwork(resources::LibraryWriter& w) {
    AddArtwork(w, "ANI_PIECE", 801, {Solid(40, 20, kRed), Solid(40, 20, kBlue)});
    AddArtwork(w, "ANI_BOX", 802, {Solid(60, 30, kBlue)});
}

// Extends the controls fixture with the texts shown in message boxes and with helpers for windows
// and mouse. A derived fixture can pass another missing-picture text, which takes effect in SetUp.
class DragWindows : public ControlsTest {
protected:
    // `missing`: the application's "MISSING_PICTURE" text.
    explicit DragWindows(std::string missing = "Missing %s in the %s library")
        : ControlsTest(dragArtwork), missingText(std::move(missing)) {}
    void SetUp() override {
        ControlsTest::SetUp();
        // The teal here is the colour the highlight test expects for the frames. The
        // missing-picture text is placed between quotes, so it must not contain one itself.
        framework::ReadAppVariables(*app.GetAppVariables(),
                                    "TEAL_TEXT = RGB(0, 102, 102)\nMISSING_PICTURE = \"" + missingText + "\"\n");
        // Records the text and answers OK at once, so that a missing picture does not leave a test
        // waiting in a message box.
        desk.setMessageBoxHook([this](const ui::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return ui::IDOK;
        });
    }
    // The rectangle is in the parent's coordinates, and a later window lies above the earlier
    // ones. An empty name leaves the window without a picture.
    std::unique_ptr<CDragAnimation> Make(bool draggable, const framework::Rect& rect, const std::string& picture) {
        auto w = std::make_unique<CDragAnimation>(draggable);
        EXPECT_TRUE(w->Create(0, ui::WS_VISIBLE | ui::WS_CLIPSIBLINGS, rect, &parent, 7, 1000));
        // The flag chooses the library: true is the one the missing-picture line calls "global",
        // false the one it calls "chapter".
        if (!picture.empty()) w->SetPicture(picture, true);
        return w;
    }
    void Mouse(const TWnd& w, ui::Point p, int what) { // 0 move, 1 down, 2 up
        // The point is relative to where the window is now. After a drag has moved the window, the
        // same numbers mean another place on the screen.
        const ui::Point s = Screen(w, p);
        if (what == 0) desk.injectMouseMove(s);
        if (what == 1) desk.injectMouseDown(s);
        if (what == 2) desk.injectMouseUp(s);
        Pump();
    }
    // The point that the last message of `message` carried.
    ui::Point Carried(ui::UINT message) const {
        // `received` grows at its end and `carried` at its front, so the distance from the newest
        // message is the index of its point: the last message but one has index 1. This holds only
        // if both lists start together and are cleared together. Without a match the result is
        // -1,-1.
        for (auto it = parent.received.rbegin(); it != parent.received.rend(); ++it)
            if (it->message == message) return carried.at(static_cast<std::size_t>(it - parent.received.rbegin()));
        return {-1, -1};
    }
    std::vector<std::string> boxes;
    std::string missingText;
    std::vector<ui::Point> carried; // newest first, one per message received
};

TEST_F(DragWindows, PictureSizeKeepSizeCaptionsAndMissingArt) {
    auto sized = Make(true, {10, 10, 200, 200}, "ANI_PIECE");
    // The window takes the picture's 40x20 and keeps its top left corner: 10 + 40 = 50 and 10 + 20
    // = 30.
    EXPECT_EQ(sized->GetParentRect(), (framework::Rect{10, 10, 50, 30}));
    EXPECT_EQ(sized->m_nDragState, CDragAnimation::Idle);

    auto kept = std::make_unique<CDragAnimation>(false);
    // Must be set before SetPicture, which otherwise fits the window to the picture.
    kept->m_bKeepSize = true;
    kept->Create(0, ui::WS_VISIBLE, {100, 100, 180, 150}, &parent, 0);
    kept->SetPicture("ANI_PIECE", false);
    EXPECT_EQ(kept->GetParentRect(), (framework::Rect{100, 100, 180, 150}));
    Pump();
    // The point 70,45 lies beyond the picture's own 40x20, so it is red only if the picture was
    // stretched over the 80x50 window.
    EXPECT_EQ(At(*kept, {70, 45}), Colour(kRed)) << "stretched over the kept size";

    struct Case {
        const char* text;
        const char* caption;
    } cases[] = {{"el [perro] come", "el ___ come"}, {"[x]", "___"}, {"sin [cierre", "sin [cierre"}, {"plain", "plain"}};
    for (const Case& c : cases) {
        // A bracketed part becomes three underscores whatever its length; a bracket that is never
        // closed stays as text.
        kept->SetText(c.text);
        EXPECT_EQ(kept->m_strCaption, c.caption) << c.text;
    }

    auto missing = Make(true, {0, 0, 30, 30}, "");
    EXPECT_EQ(missing->SetPicture("ANI_NONE", false), 1);
    EXPECT_FALSE(missing->HasPicture());
    EXPECT_EQ(missing->m_nDragState, CDragAnimation::NoPicture);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Missing ANI_NONE in the chapter library");
}

// A caption that would fit the card's whole width wraps inside its frame instead of running over it,
// at the small layout's font on its small card and at the larger one's.
TEST_F(DragWindows, ACaptionWrapsInsideTheCardsFrame) {
    struct Case {
        int points, side;
    } cases[] = {{8, 65}, {11, 75}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        auto card = std::make_unique<CDragAnimation>(true);
        card->m_bKeepSize = true;
        card->Create(0, ui::WS_VISIBLE, {20, 20, 20 + c.side, 20 + c.side}, &parent, 0);
        card->SetPicture("ANI_BOX", false);
        card->m_pFont = CreatePointFont(nullptr, c.points, "Times New Roman", 400, false, 0);
        card->SetText("un transporte");
        ui::invalidateRect(card->GetSafeHwnd(), nullptr, true);
        Pump();
        int inside = 0, frame = 0;
        // The card is solid blue, so every other colour belongs to the caption. The frame means
        // the four columns at the left and right, 0 to 3 and 61 to 64 for a side of 65; the top
        // and bottom rows count as inside.
        for (int y = 0; y < c.side; ++y)
            for (int x = 0; x < c.side; ++x)
                if (At(*card, {x, y}) != Colour(kBlue)) ++(x < 4 || x >= c.side - 4 ? frame : inside);
        EXPECT_GT(inside, 20) << "the caption is drawn";
        EXPECT_EQ(frame, 0) << "nothing of it on the frame";
    }
}

// Only the first two %s are filled, with the picture's name and then the library's. A third %s and
// other conversions stay as they are, %% becomes one percent sign, and a lone % at the end is
// kept.
TEST_F(DragWindows, MissingPictureTextFillsOnlyTwoNames) {
    struct Case {
        const char* format;
        const char* shown;
    } cases[] = {
        {"%s (%s)", "A (global)"},
        {"%s %s %s %n %d", "A global %s %n %d"},
        {"100%% %s", "100% A"},
        {"none", "none"},
        {"%", "%"},
    };
    for (const Case& c : cases) EXPECT_EQ(CDragAnimation::MissingPictureText(c.format, "A", true), c.shown) << c.format;
}

// Puts a foreign conversion before the first %s and more after the second, so the whole way from
// the application variable to the message box is covered.
class DragWindowsWithConversions : public DragWindows {
protected:
    DragWindowsWithConversions() : DragWindows("%n%s: %s %s %x") {}
};

TEST_F(DragWindowsWithConversions, MissingPictureLineShowsTheRestAsText) {
    auto missing = Make(true, {0, 0, 30, 30}, "");
    EXPECT_EQ(missing->SetPicture("ANI_NONE", true), 1);
    EXPECT_FALSE(missing->HasPicture());
    EXPECT_EQ(boxes, std::vector<std::string>{"%nANI_NONE: global %s %x"});
}

TEST_F(DragWindows, UsesHideTheWindowUnlessSomethingIsAttached) {
    auto box = Make(false, {0, 0, 60, 30}, "ANI_BOX");
    // Two uses: the first count leaves one and the window visible, the second reaches zero and
    // hides it. Counting further stays at 0, and CountUse(true) gives one use back.
    box->m_nUsesLeft = 2;
    box->CountUse(false);
    EXPECT_TRUE(ui::isWindowVisible(box->GetSafeHwnd()));
    box->CountUse(false);
    EXPECT_FALSE(ui::isWindowVisible(box->GetSafeHwnd()));
    EXPECT_EQ(box->CountUse(false), 0) << "no use below none";
    EXPECT_EQ(box->CountUse(true), 1);

    auto holder = Make(false, {0, 40, 60, 70}, "ANI_BOX");
    CDragAnimation piece(true);
    holder->m_nUsesLeft = 1;
    // An attached piece keeps the window on show although its last use is spent.
    holder->m_attached.push_back(&piece);
    holder->CountUse(false);
    EXPECT_TRUE(ui::isWindowVisible(holder->GetSafeHwnd()));

    auto unlimited = Make(false, {0, 80, 60, 110}, "ANI_BOX");
    // A count of -1 means unlimited: CountUse returns 0, changes nothing and does not hide the
    // window.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(unlimited->CountUse(false), 0);
    EXPECT_TRUE(ui::isWindowVisible(unlimited->GetSafeHwnd()));
    EXPECT_EQ(unlimited->m_nUsesLeft, -1);

    holder->m_nInitialUses = 3;
    // With true, going home also restores the count from m_nInitialUses.
    holder->ReturnHome(true);
    EXPECT_EQ(holder->m_nUsesLeft, 3);
}

TEST_F(DragWindows, ReleaseInEachStateAndTheDragMessages) {
    parent.onMessage = [this](ui::UINT, ui::WPARAM, ui::LPARAM l) {
        // The message carries a pointer to the point, so the point is copied here and put in front
        // to match the order that Carried relies on.
        carried.insert(carried.begin(), *reinterpret_cast<const ui::Point*>(l));
    };
    auto piece = Make(true, {10, 10, 50, 30}, "ANI_PIECE");
    auto box = Make(false, {150, 100, 210, 130}, "ANI_BOX"); // above the piece
    // A click without movement is a button up, not a drop.
    Mouse(*piece, {5, 5}, 0);
    Mouse(*piece, {5, 5}, 1);
    EXPECT_EQ(piece->m_nDragState, CDragAnimation::Pressed);
    EXPECT_EQ(ui::getCapture(), piece->GetSafeHwnd());
    EXPECT_EQ(ui::getFocus(), piece->GetSafeHwnd());
    Mouse(*piece, {5, 5}, 2);
    EXPECT_EQ(parent.Count(MSG_BUTTON_UP), 1);
    EXPECT_EQ(parent.Count(MSG_DRAG_DROP), 0);
    EXPECT_EQ(Carried(MSG_BUTTON_UP), (ui::Point{15, 15}));
    EXPECT_EQ(piece->m_nDragState, CDragAnimation::Idle);
    EXPECT_FALSE(ui::getCapture());

    // A drag: moves are reported before the window follows, the drop in the parent's coordinates.
    parent.received.clear();
    // Cleared together with `received`; otherwise the indices in Carried would no longer fit.
    carried.clear();
    Mouse(*piece, {5, 5}, 1);
    const ui::HWND top = ui::getWindow(box->GetSafeHwnd(), ui::GW_HWNDFIRST);
    EXPECT_EQ(top, piece->GetSafeHwnd()) << "a held piece lies above its siblings";
    Mouse(*piece, {25, 15}, 0);
    EXPECT_EQ(piece->m_nDragState, CDragAnimation::Dragging);
    EXPECT_EQ(parent.Count(MSG_DRAG_MOVE), 1);
    // The mouse is at 10 + 25 = 35 and 10 + 15 = 25 in the parent. The piece was gripped at 5,5,
    // so its corner follows to 30,20.
    EXPECT_EQ(Carried(MSG_DRAG_MOVE), (ui::Point{35, 25}));
    EXPECT_EQ(piece->GetParentRect(), (framework::Rect{30, 20, 70, 40}));
    // The piece now starts at 30,20, so its point 5,5 is again 35,25 in the parent: the release
    // happens where the last move ended.
    Mouse(*piece, {5, 5}, 2);
    EXPECT_EQ(piece->m_nDragState, CDragAnimation::Dropped);
    EXPECT_EQ(parent.Count(MSG_DRAG_DROP), 1);
    EXPECT_EQ(parent.Count(MSG_BUTTON_UP), 0);
    EXPECT_EQ(Carried(MSG_DRAG_DROP), (ui::Point{35, 25}));
    EXPECT_EQ(ui::getWindow(box->GetSafeHwnd(), ui::GW_HWNDFIRST), box->GetSafeHwnd())
        << "put back below the box at the drop";
    // Left where it was dropped, a release there (state 4) is a button up; the home is the old place.
    piece->ReturnHome(false);
    EXPECT_EQ(piece->GetParentRect(), (framework::Rect{10, 10, 50, 30}));

    // A window that is not draggable only reports button ups, in every state.
    parent.received.clear();
    Mouse(*box, {3, 3}, 1);
    Mouse(*box, {9, 3}, 0);
    Mouse(*box, {9, 3}, 2);
    EXPECT_EQ(parent.Count(MSG_BUTTON_UP), 1);
    EXPECT_EQ(parent.Count(MSG_DRAG_MOVE), 0);
    EXPECT_EQ(box->GetParentRect(), (framework::Rect{150, 100, 210, 130}));
}

TEST_F(DragWindows, LosingTheCaptureSendsTheHeldPieceHome) {
    auto piece = Make(true, {10, 10, 50, 30}, "ANI_PIECE");
    Mouse(*piece, {5, 5}, 1);
    Mouse(*piece, {40, 40}, 0);
    ASSERT_EQ(piece->m_nDragState, CDragAnimation::Dragging);
    // Another window takes the capture in the middle of a drag. The piece must not stay where it
    // was, as it will not see the release.
    ui::setCapture(parent.GetSafeHwnd());
    Pump();
    EXPECT_EQ(piece->m_nDragState, CDragAnimation::Idle);
    EXPECT_EQ(piece->GetParentRect(), (framework::Rect{10, 10, 50, 30}));
    ui::releaseCapture();
}

TEST_F(DragWindows, HighlightDrawsTwoTealFrames) {
    auto box = Make(false, {20, 20, 80, 50}, "ANI_BOX");
    Pump();
    const ui::Pixel teal = ui::pixelFromRgb(0, 102, 102);
    EXPECT_EQ(At(*box, {0, 0}), Colour(kBlue));
    box->SetHighlighted(true);
    Pump();
    EXPECT_EQ(At(*box, {0, 10}), teal);
    EXPECT_EQ(At(*box, {1, 10}), teal);
    // The two frames are one pixel wide each, so the third column shows the picture again.
    EXPECT_EQ(At(*box, {2, 10}), Colour(kBlue));
    EXPECT_EQ(At(*box, {59, 29}), teal);
    box->SetFrame(0);
    box->SetHighlighted(false);
    Pump();
    EXPECT_EQ(At(*box, {0, 10}), Colour(kBlue));
}

TEST_F(DragWindows, ChildHitTestSkipsHiddenAndDisabledWindows) {
    auto below = Make(false, {0, 0, 60, 30}, "ANI_BOX");
    auto hidden = Make(false, {0, 0, 60, 30}, "ANI_BOX");
    auto disabled = Make(false, {0, 0, 60, 30}, "ANI_BOX");
    ui::showWindow(hidden->GetSafeHwnd(), ui::SW_HIDE);
    ui::enableWindow(disabled->GetSafeHwnd(), false);
    const ui::HWND p = parent.GetSafeHwnd();
    // All three windows cover the same place; from the top they are disabled, hidden, below. Each
    // added flag uncovers the next one.
    EXPECT_EQ(ui::desktop().childWindowFromPoint(p, {5, 5}), disabled->GetSafeHwnd()) << "the plain test skips none";
    EXPECT_EQ(ui::childWindowFromPointEx(p, {5, 5}, ui::CWP_SKIPDISABLED), hidden->GetSafeHwnd());
    EXPECT_EQ(ui::childWindowFromPointEx(p, {5, 5}, ui::CWP_SKIPDISABLED | ui::CWP_SKIPINVISIBLE),
              below->GetSafeHwnd());
    // A point inside the parent but over no child gives the parent itself.
    EXPECT_EQ(ui::childWindowFromPointEx(p, {100, 100}, ui::CWP_SKIPINVISIBLE), p);
}

TEST_F(DragWindows, RaisedChildReturnsBelowTheSiblingItLayUnder) {
    auto a = Make(false, {0, 0, 10, 10}, "ANI_BOX");
    auto b = Make(false, {0, 0, 10, 10}, "ANI_BOX");
    auto c = Make(false, {0, 0, 10, 10}, "ANI_BOX");
    // Top to bottom.
    const auto order = [&] {
        std::vector<ui::HWND> out;
        // Starts from the first sibling, so it lists all of them wherever `a` lies at the moment.
        for (ui::HWND h = ui::getWindow(a->GetSafeHwnd(), ui::GW_HWNDFIRST); h; h = ui::getWindow(h, ui::GW_HWNDNEXT))
            out.push_back(h);
        return out;
    };
    const std::vector<ui::HWND> start = order();
    // For these children HWND_TOPMOST raises the window above its siblings, and HWND_NOTOPMOST
    // puts it back under the one it lay below.
    ui::setWindowPos(a->GetSafeHwnd(), ui::HWND_TOPMOST, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE);
    EXPECT_EQ(order().front(), a->GetSafeHwnd());
    ui::setWindowPos(a->GetSafeHwnd(), ui::HWND_NOTOPMOST, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE);
    EXPECT_EQ(order(), start);
    // The sibling it lay under is gone: it stays on top.
    ui::setWindowPos(b->GetSafeHwnd(), ui::HWND_TOPMOST, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE);
    // `b` lay directly under `c`. With `c` destroyed there is no place to return to, so lowering
    // `b` leaves it in front.
    c.reset();
    ui::setWindowPos(b->GetSafeHwnd(), ui::HWND_NOTOPMOST, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE);
    EXPECT_EQ(order().front(), b->GetSafeHwnd());
}

} // namespace
