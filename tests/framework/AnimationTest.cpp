// The frame animation control and the level gauge: runs on a fake timer (the test calls the timer's
// listener), painting, regions from frames and outlines, placement, loading and releasing.
#include "ControlsFixture.h"

#include "framework/Animation.h"
#include "framework/SpeechRecGauge.h"
#include "framework/StringTable.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/controls/Controls.h"
#include "resources/TResourceAnimation.h"

namespace controls_test {
namespace {

// Frame 0 of "ANI_KEYED", 10 x 6: a border of 50 with its corners 41 (top left), 42 (top right),
// 43 (bottom left) and 44 (bottom right) around an inside of 60.
std::uint8_t keyedPixel(int x, int y) {
    // The corners are tested first because each of them also meets the border condition below and
    // would come out as 50.
    if (x == 0 && y == 0) return 41;
    if (x == 9 && y == 0) return 42;
    if (x == 0 && y == 5) return 43;
    if (x == 9 && y == 5) return 44;
    return (x == 0 || y == 0 || x == 9 || y == 5) ? 50 : 60;
}

void animationArtwork(resources::LibraryWriter& w) {
    std::vector<resources::FrameSource> steps;
    // Frame i is filled with colour 20 + i, so a painted pixel tells which frame was drawn: colour
    // 23 means frame 3.
    for (int i = 0; i < 8; ++i) steps.push_back(Solid(6, 4, static_cast<std::uint8_t>(20 + i)));
    AddArtwork(w, "ANI_STEPS", 100, steps);
    AddArtwork(w, "ANI_KEYED", 101,
               {Frame(10, 6, keyedPixel), Solid(10, 6, kKey), Solid(10, 6, 60),
                // top left 70, and 70 once more inside
                Frame(10, 6, [](int x, int y) { return (x == 0 && y == 0) || (x == 5 && y == 3) ? 70 : 60; })});
    std::vector<resources::FrameSource> gauge;
    // Eleven frames give one for every ten points of a level from 0 to 100. Column 0 has the key
    // colour, so that a region cut from the frame visibly lacks it.
    for (int i = 0; i < 11; ++i) gauge.push_back(Frame(20, 6, [i](int x, int) { return x == 0 ? kKey : 100 + i; }));
    TSequence meter;
    meter.m_strName = "Meter";
    // One point for each layout the gauge test uses: 30, 40 for layout 0 and 50, 60 for layout 1.
    meter.m_points = {{0, 30, 40, 0, 0}, {0, 50, 60, 0, 0}};
    AddArtwork(w, "ANI_GAUGE", 102, gauge, {meter});
    AddArtwork(w, "BCK_STEPS", 103, {Solid(6, 4, 30)}, {}, RES_BACKDROP);
    // Top row 90, the rest 91.
    AddArtwork(w, "ANI_ROWS", 104, {Frame(4, 3, [](int, int y) { return y == 0 ? 90 : 91; })});
    // A card whose top-left pixel is the artwork's transparent colour.
    AddArtwork(w, "ANI_CARD", 105, {Frame(4, 4, [](int x, int y) { return x == 0 && y == 0 ? kKey : 60; })});
}

// Counts the hook that marks the end of a run. A run that finishes by itself and a loop that is
// stopped both call it once, while the parent's MSG_ANIMATION_DONE comes for the first kind only.
class CountingAnimation : public CAnimation {
public:
    using CAnimation::CAnimation;
    int stops = 0;
    void OnAnimationStop() override { ++stops; }
};

class Animation : public ControlsTest {
protected:
    Animation() : ControlsTest(animationArtwork) {}
};

TEST_F(Animation, RunsStepClampLoopAndReportTheirEnd) {
    struct Case {
        const char* name;
        int from, to;
        bool loop;
        std::vector<int> shown; // the frame at the start and after each timer period
    };
    // The artwork has frames 0 to 7, so an end of 20 is cut to 7. An end of -9 is cut to -1, which
    // stands for no frame, and the run still steps through 0 to reach it.
    const Case cases[] = {
        {"backwards", 5, 2, false, {5, 4, 3, 2}},
        {"past the last frame", 5, 20, false, {5, 6, 7}},
        {"below -1", 1, -9, false, {1, 0, -1}},
        {"one frame", 4, 4, false, {4}},
        {"looping", 0, 2, true, {0, 1, 2, 0, 1, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingAnimation anim(0, CAnimation::DRAW_DIB);
        ASSERT_TRUE(anim.LoadAnimation("ANI_STEPS"));
        ASSERT_TRUE(anim.Create(&parent, 0, nullptr, 0, 0));
        anim.PlayRange(c.from, c.to, c.loop);
        // Entry 0 is checked before any timer call, since PlayRange shows the first frame at once;
        // each later entry needs one period.
        for (std::size_t i = 0; i < c.shown.size(); ++i) {
            if (i > 0) anim.OnTimer(nullptr);
            EXPECT_EQ(anim.GetCurrentFrame(), c.shown[i]) << "after " << i << " periods";
        }
        // The done message is posted, so the queue is emptied first; otherwise a count of 0 could
        // just mean that it had not arrived yet.
        Pump();
        EXPECT_EQ(parent.Count(MSG_ANIMATION_DONE), 0) << "the last frame shows for one period";
        // The end is noticed one period after the last frame appears: the run 5, 4, 3, 2 takes
        // three periods to reach frame 2 and a fourth to finish.
        anim.OnTimer(nullptr);
        Pump();
        if (c.loop) {
            EXPECT_TRUE(anim.IsPlaying());
            anim.Stop();
            Pump();
            EXPECT_EQ(parent.Count(MSG_ANIMATION_DONE), 0) << "a stopped loop reports nothing";
        } else {
            EXPECT_FALSE(anim.IsPlaying());
            ASSERT_EQ(parent.Count(MSG_ANIMATION_DONE), 1);
            // The message carries the control's address, by which a parent with several animations
            // can tell which one finished.
            EXPECT_EQ(parent.received.back().wParam, reinterpret_cast<ui::WPARAM>(&anim));
        }
        EXPECT_EQ(anim.stops, 1);
        // The parent outlives the case but anim does not: the stored messages would spoil the next
        // count and hold the address of a destroyed control.
        parent.received.clear();
    }
}

// A control that counts its paints.
class PaintCountingAnimation : public CAnimation {
public:
    using CAnimation::CAnimation;
    int paints = 0;

protected:
    void PaintWindow(ui::DeviceContext& dc) override {
        ++paints;
        CAnimation::PaintWindow(dc);
    }
};

// A run on screen shows a new frame each period only where its pictures differ: not behind a window
// that covers it, not when its artwork is missing (every frame is the background), not when a one-frame
// run wraps to the frame it shows.
TEST_F(Animation, ARunPresentsOnlyFramesThatShowSomethingNew) {
    struct Case {
        const char* what;
        const char* artwork; // null: none loaded
        int from, to;
        bool covered;
        int newFrames; // over the four periods
        bool paints;
    };
    // newFrames counts what reaches the screen and paints tells whether a window drew at all. The
    // two differ without artwork and in the one-frame loop: the control repaints, but the picture
    // is the same.
    const Case cases[] = {
        {"in view", "ANI_STEPS", 0, 7, false, 4, true},
        {"behind a window", "ANI_STEPS", 0, 7, true, 0, false},
        {"without its artwork", nullptr, 0, 2, false, 0, true},
        {"one frame, looping", "ANI_STEPS", 3, 3, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PaintCountingAnimation anim(0, CAnimation::DRAW_DIB);
        if (c.artwork) {
            ASSERT_TRUE(anim.LoadAnimation(c.artwork));
        }
        const ui::Rect rect{40, 40, 46, 44};
        ASSERT_TRUE(anim.Create(&parent, 0, &rect, 0, 0));
        PaintCountingAnimation cover(0, CAnimation::DRAW_DIB); // a plain white window
        // This rectangle contains all of 40, 40 to 46, 44, and the cover is created after the
        // control, so no pixel of the run stays in view.
        const ui::Rect over{30, 30, 60, 60};
        if (c.covered) {
            ASSERT_TRUE(cover.Create(&parent, 0, &over, 0, 0));
        }
        // Each run loops, so none of them ends within the four periods. From 0 to 7 these show
        // frames 1 to 4, all in different colours, hence four new pictures.
        anim.PlayRange(c.from, c.to, 1);
        Pump();
        // Counted only after the pump, so that the painting caused by creating the windows and
        // showing the first frame is left out.
        const int frames = desk.presentedFrames(), paints = anim.paints + cover.paints;
        for (int i = 0; i < 4; ++i) {
            anim.OnTimer(nullptr);
            Pump();
        }
        EXPECT_EQ(desk.presentedFrames() - frames, c.newFrames);
        EXPECT_EQ(anim.paints + cover.paints > paints, c.paints) << "the run's window or the one over it painted";
    }
}

TEST_F(Animation, SetFrameStopsARunOnceWithoutReporting) {
    CountingAnimation anim(0, CAnimation::DRAW_DIB);
    ASSERT_TRUE(anim.LoadAnimation("ANI_STEPS"));
    ASSERT_TRUE(anim.Create(&parent, 0, nullptr, 0, 0));
    anim.Play(0);
    anim.OnTimer(nullptr);
    anim.SetFrame(6);
    // SetFrame has already ended the run, so this Stop finds none and must not call the hook
    // again; stops stays at 1.
    anim.Stop();
    anim.OnTimer(nullptr); // an expiry after the stop finds nothing to do
    Pump();
    EXPECT_EQ(anim.stops, 1);
    EXPECT_EQ(anim.GetCurrentFrame(), 6);
    // SetFrame moves the end frame along with the current one, so nothing of the earlier range is
    // left to run towards.
    EXPECT_EQ(anim.GetEndFrame(), 6);
    EXPECT_EQ(parent.Count(MSG_ANIMATION_DONE), 0);
}

TEST_F(Animation, PaintsTheFrameByEveryDrawModeOrTheBackground) {
    for (int mode : {CAnimation::DRAW_BITMAP, CAnimation::DRAW_DIB, CAnimation::DRAW_BITMAP_STRETCH}) {
        SCOPED_TRACE(mode);
        CAnimation anim(0, mode);
        ASSERT_TRUE(anim.LoadAnimation("ANI_STEPS"));
        const ui::Rect rect{20, 20, 26, 24};
        ASSERT_TRUE(anim.Create(&parent, 0, &rect, 0, 0));
        // The stretch rectangle has the frame's own size of 6 x 4, so all three modes must give
        // the same pixels.
        anim.m_rcStretch = {0, 0, 6, 4};
        anim.SetFrame(3);
        Pump();
        // Frame 3 has colour 20 + 3 = 23. Opposite corners are probed to show that the whole 6 x 4
        // area is covered.
        EXPECT_EQ(At(anim, {0, 0}), Colour(23));
        EXPECT_EQ(At(anim, {5, 3}), Colour(23));
        // The background is set before SetFrame, so that the repaint which follows the change of
        // frame already uses it.
        anim.m_crBackground = ui::RGB(255, 0, 0);
        anim.SetFrame(-7); // clamped to -1: no frame
        Pump();
        EXPECT_EQ(anim.GetCurrentFrame(), -1);
        EXPECT_EQ(At(anim, {2, 2}), ui::pixelFromRgb(255, 0, 0));
    }
}

TEST_F(Animation, FramesOutsideTheAnimationDrawNothing) {
    CAnimation anim(0, CAnimation::DRAW_DIB);
    ASSERT_TRUE(anim.LoadAnimation("ANI_STEPS"));
    ui::Bitmap canvas(8, 8, 0x123456);
    ui::DeviceContext dc(canvas);
    // Valid frames are 0 to 7, so -1 and 8 lie just outside at either end, and 1000 lies far
    // beyond.
    for (int frame : {-1, 8, 1000})
        for (int mode : {CAnimation::DRAW_DIB, CAnimation::DRAW_BITMAP}) {
            CAnimation drawer(0, mode);
            ASSERT_TRUE(drawer.LoadAnimation("ANI_STEPS"));
            EXPECT_EQ(drawer.DrawFrame(dc, frame, nullptr, nullptr), 0) << frame;
        }
    // The return value is not proof enough, as DRAW_BITMAP answers 0 even for a frame it has
    // drawn. Comparing the whole canvas with its first fill shows that no pixel was touched.
    EXPECT_EQ(canvas, ui::Bitmap(8, 8, 0x123456));
    EXPECT_EQ(anim.DrawFrame(dc, 7, nullptr, nullptr), 1);
    EXPECT_EQ(canvas.at(0, 0), Colour(27));
}

TEST_F(Animation, TheBitmapPathKeepsTheSharedPixels) {
    CAnimation bitmaps(0, CAnimation::DRAW_BITMAP);
    CAnimation dib(0, CAnimation::DRAW_DIB);
    ASSERT_TRUE(bitmaps.LoadAnimation("ANI_STEPS"));
    ASSERT_TRUE(dib.LoadAnimation("ANI_STEPS"));
    ASSERT_EQ(bitmaps.GetAnimation(), dib.GetAnimation()) << "one cached animation";
    ui::Bitmap canvas(6, 4);
    ui::DeviceContext dc(canvas);
    // The bitmap control draws first on purpose: if it used up or altered the shared pixels, the
    // DIB control's draw after it would go wrong.
    bitmaps.DrawFrame(dc, 2, nullptr, nullptr);
    EXPECT_EQ(canvas.at(1, 1), Colour(22));
    dib.DrawFrame(dc, 5, nullptr, nullptr);
    EXPECT_EQ(canvas.at(1, 1), Colour(25)) << "the other control still draws from the pixels";
}

// The cached animation is shared with users that read their rows from the top (pictures,
// backdrops); whichever loads it first, the control shows the top row at the top.
TEST_F(Animation, FramesShowUprightWhoeverLoadedTheSharedAnimationFirst) {
    TResourceManager* manager = GetResourceManager();
    // The lookup takes a reference of the test's own, which ReleaseResource gives back at the end.
    // Loading the frames before any control exists makes the test the first reader.
    auto* shared = dynamic_cast<TResourceAnimation*>(manager->FindResourceByName(RES_ANIMATION, "ANI_ROWS", 0, 1, 1));
    ASSERT_NE(shared, nullptr);
    ASSERT_TRUE(shared->LoadFrames(0, 1, 1)) << "read from the top, as a picture does";
    for (int mode : {CAnimation::DRAW_DIB, CAnimation::DRAW_BITMAP}) {
        SCOPED_TRACE(mode);
        CAnimation anim(0, mode);
        ASSERT_TRUE(anim.LoadAnimation("ANI_ROWS"));
        ASSERT_EQ(anim.GetAnimation(), shared);
        ui::Bitmap canvas(4, 3);
        ui::DeviceContext dc(canvas);
        // In bitmap mode DrawFrame returns 0 although it draws, as the pixel checks below confirm.
        // A caller cannot take 0 as a sign of failure there.
        ASSERT_EQ(anim.DrawFrame(dc, 0, nullptr, nullptr), mode == CAnimation::DRAW_DIB ? 1 : 0);
        EXPECT_EQ(canvas.at(1, 0), Colour(90));
        EXPECT_EQ(canvas.at(1, 2), Colour(91));
    }
    // The control must turn the rows for its own drawing only; turning them in the shared frame
    // would put 91 here and show pictures upside down.
    EXPECT_EQ(shared->GetFrames(0).front().m_pixels[0], 90) << "the picture's rows stay as it read them";
    manager->ReleaseResource(shared);
}

TEST_F(Animation, LoadingGivesTheEarlierAnimationBack) {
    CAnimation anim;
    ASSERT_TRUE(anim.LoadAnimation("ANI_STEPS"));
    TResourceAnimation* steps = anim.GetAnimation();
    EXPECT_EQ(steps->GetRefCount(), 1);
    ASSERT_TRUE(anim.LoadAnimation("ANI_KEYED"));
    // The count falls to 0 but the object stays in the manager's cache, which is why the plain
    // pointer can still be read here.
    EXPECT_EQ(steps->GetRefCount(), 0);
    TResourceAnimation* keyed = anim.GetAnimation();
    // A change that fails does not fall back to the earlier artwork: that is released all the same
    // and the control is left with no animation.
    EXPECT_FALSE(anim.ChangeAnimation("ANI_MISSING"));
    EXPECT_EQ(anim.GetAnimation(), nullptr);
    EXPECT_EQ(keyed->GetRefCount(), 0);
    // Backdrops are found only with the backdrop flag.
    EXPECT_FALSE(anim.LoadAnimation("BCK_STEPS", 1, 0));
    EXPECT_TRUE(anim.LoadAnimation("BCK_STEPS", 1, 1));
    EXPECT_EQ(anim.GetLastFrame(), 0);
}

TEST_F(Animation, RegionsKeepThePixelsThatDifferFromTheKey) {
    struct Case {
        const char* name;
        int frame;
        framework::COLORREF key;
        std::vector<ui::Point> out; // transparent pixels, among those the test looks at
    };
    // A key is given either as one of the KEY_ constants, which take the colour from a corner of
    // the frame, or as a colour. This turns a palette index into the second form.
    const auto rgbOf = [](int index) {
        const resources::Rgb c = Palette()[static_cast<std::size_t>(index)];
        return ui::RGB(c.red, c.green, c.blue);
    };
    const std::vector<ui::Point> probes{{0, 0}, {9, 0}, {0, 5}, {9, 5}, {1, 1}, {5, 3}, {0, 2}};
    // Frame 0 has four different corners, so each constant removes just its own. In frame 3 the
    // corner colour 70 also lies at 5, 3, and both pixels go: the key works by colour, not by
    // place.
    const Case cases[] = {
        {"top left", 0, KEY_TOP_LEFT, {{0, 0}}},
        {"top right", 0, KEY_TOP_RIGHT, {{9, 0}}},
        {"bottom left", 0, KEY_BOTTOM_LEFT, {{0, 5}}},
        {"bottom right", 0, KEY_BOTTOM_RIGHT, {{9, 5}}},
        {"a colour", 0, rgbOf(60), {{1, 1}, {5, 3}}},
        {"every pixel the key", 1, KEY_TOP_LEFT, probes},
        {"no pixel the key", 2, rgbOf(kKey), {}},
        {"the top left colour wherever it lies", 3, KEY_TOP_LEFT, {{0, 0}, {5, 3}}},
    };
    CAnimation anim;
    ASSERT_TRUE(anim.LoadAnimation("ANI_KEYED"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto region = anim.RegionFromFrame(c.frame, c.key, 0);
        // A frame made wholly of the key colour still gives a region, one that contains none of
        // the probes. A null result is what a frame number outside 0 to 3 gives.
        ASSERT_TRUE(region);
        for (const ui::Point p : probes) {
            const bool transparent = std::find(c.out.begin(), c.out.end(), p) != c.out.end();
            EXPECT_EQ(region->contains(p), !transparent) << p.x << "," << p.y;
        }
        // The frame is 10 x 6, so these points lie one pixel beyond its right and bottom edges.
        EXPECT_FALSE(region->contains({10, 0}));
        EXPECT_FALSE(region->contains({0, 6}));
    }
    for (int frame : {-1, 4, 99}) EXPECT_FALSE(anim.RegionFromFrame(frame, KEY_TOP_LEFT, 0)) << frame;
}

// A stretched picture keeps its transparent pixels off the window as drawn, at every size and for
// every artwork; drawn into a picture of several, they leave what was there.
TEST_F(Animation, PicturesLeaveTheirTransparentPixelsToWhatLiesBehind) {
    CAnimation anim(0, CAnimation::DRAW_DIB);
    anim.m_bStretch = 1;
    const ui::Rect rect{20, 20, 28, 28};
    ASSERT_TRUE(anim.Create(&parent, 0, &rect, 0, 0));
    ASSERT_TRUE(anim.LoadAnimation("ANI_CARD"));
    // Asked for once. Resizing the window and changing the artwork below both renew the shape
    // without another call.
    anim.KeepArtworkShape();
    // The region is fetched anew at each use, because a resize or new artwork replaces it and an
    // earlier result would be out of date.
    const auto shape = [&] { return desk.getWindowRgn(anim.GetSafeHwnd()); };
    ASSERT_TRUE(shape());
    // The 4 x 4 card fills 8 x 8, so its one transparent pixel covers columns and rows 0 and 1,
    // and 2 is the first that belongs to the window.
    for (const ui::Point p : {ui::Point{0, 0}, ui::Point{1, 1}}) EXPECT_FALSE(shape()->contains(p)) << p.x << "," << p.y;
    for (const ui::Point p : {ui::Point{2, 0}, ui::Point{0, 2}, ui::Point{7, 7}}) EXPECT_TRUE(shape()->contains(p)) << p.x << "," << p.y;
    // Larger: the transparent pixel covers three rows and columns.
    ui::moveWindow(anim.GetSafeHwnd(), {20, 20, 32, 32}, true);
    // The window is now 12 x 12, and 12 / 4 = 3 pixels for each one of the artwork: 0 to 2 are cut
    // away and 3 stays.
    Pump();
    ASSERT_TRUE(shape());
    EXPECT_FALSE(shape()->contains({2, 2}));
    EXPECT_TRUE(shape()->contains({3, 0}));
    // Artwork without the colour: the whole window.
    ASSERT_TRUE(anim.ChangeAnimation("ANI_STEPS"));
    EXPECT_FALSE(shape());

    // The fill stands for what lay behind, in a colour unlike the card's, so a pixel that was
    // skipped can be told from one that was drawn.
    ui::Bitmap picture(8, 8, ui::pixelFromRgb(1, 2, 3));
    ui::DeviceContext dc(picture);
    CAnimation card;
    ASSERT_TRUE(card.LoadAnimation("ANI_CARD"));
    DrawDibPictureKeyed(dc, card.GetAnimation()->GetFrames(1).front(), *card.GetAnimation(), {0, 0, 8, 8}, true);
    EXPECT_EQ(picture.at(0, 0), ui::pixelFromRgb(1, 2, 3));
    EXPECT_EQ(picture.at(1, 1), ui::pixelFromRgb(1, 2, 3));
    EXPECT_EQ(picture.at(2, 0), Colour(60));
    EXPECT_EQ(picture.at(7, 7), Colour(60));
    // A frame an owner draws through the animation: keyed, its transparent corner shows what lay there.
    const CAnimation::BOOL stretch = 1;
    const ui::Rect whole{0, 0, 8, 8};
    for (const bool keyed : {false, true}) {
        ui::Bitmap panel(8, 8, ui::pixelFromRgb(1, 2, 3));
        ui::DeviceContext panelDc(panel);
        EXPECT_EQ(keyed ? card.DrawFrameKeyed(panelDc, 0, &whole, &stretch) : card.DrawFrame(panelDc, 0, &whole, &stretch), 1);
        // Only the keyed call leaves the corner as it was; the plain one paints the key colour
        // over it.
        EXPECT_EQ(panel.at(0, 0) == ui::pixelFromRgb(1, 2, 3), keyed) << keyed;
        EXPECT_EQ(panel.at(7, 7), Colour(60));
    }
}

TEST_F(Animation, OutlinesWithoutAreaGiveNoRegion) {
    const ui::Point square[] = {{2, 2}, {12, 2}, {12, 8}, {2, 8}, {2, 2}};
    // This outline runs out and back along one line. It has enough points but encloses nothing,
    // and so counts as no region.
    const ui::Point flat[] = {{2, 2}, {12, 2}, {2, 2}};
    // A null outline and a count of zero or less give a null result instead of being read.
    EXPECT_FALSE(CAnimation::RegionFromPolygon(nullptr, 4));
    EXPECT_FALSE(CAnimation::RegionFromPolygon(square, 0));
    EXPECT_FALSE(CAnimation::RegionFromPolygon(square, -3));
    EXPECT_FALSE(CAnimation::RegionFromPolygon(flat, 3));
    const auto region = CAnimation::RegionFromPolygon(square, 5);
    ASSERT_TRUE(region);
    EXPECT_TRUE(region->contains({5, 5}));
    EXPECT_FALSE(region->contains({1, 5}));
    EXPECT_EQ(region->bounds(), (ui::Rect{2, 2, 12, 8}));
}

TEST_F(Animation, CreatePlacesTheWindowAndCutsIt) {
    // The placeholders are static controls, so their window class must be registered before the
    // first one is created.
    ui::registerStandardControls();
    const ui::HWND parentHwnd = parent.GetSafeHwnd();
    const auto placeholder = [&](ui::UINT id) {
        return ui::createWindowEx(0, ui::WC_STATIC, "", ui::WS_CHILD | ui::WS_VISIBLE, {40, 50, 60, 70}, parentHwnd, id);
    };
    // The string for id 77 names another place than its placeholder's 40, 50, 60, 70, which shows
    // that the string wins when both exist.
    framework::ProgramStringTable().Set(77, "010,020,110,070;020,030,120,080;000,000,000;255,255,255;;");
    const ui::HWND withString = placeholder(77);
    const ui::HWND plain = placeholder(78);
    const ui::HWND idZero = placeholder(0);

    CAnimation byString, byPlaceholder, byNothing, cut;
    ASSERT_TRUE(byString.Create(&parent, 77, nullptr, 0, 0));
    ASSERT_TRUE(byPlaceholder.Create(&parent, 78, nullptr, 0, 0));
    ASSERT_TRUE(byNothing.Create(&parent, 0, nullptr, 0, 0));
    // Window rectangles come in screen coordinates; mapping them to the parent makes them
    // comparable with the rectangles given above.
    const auto inParent = [&](const TWnd& w) { return ui::mapWindowRect({}, parentHwnd, ui::getWindowRect(w.GetSafeHwnd())); };
    EXPECT_EQ(inParent(byString), (ui::Rect{10, 20, 110, 70})) << "the 640 rectangle of the layout string";
    EXPECT_EQ(inParent(byPlaceholder), (ui::Rect{40, 50, 60, 70}));
    EXPECT_TRUE(inParent(byNothing).empty());
    // Create takes over the placeholder's place and destroys it, even when the rectangle came from
    // the string. The new window does not inherit the id, which stays 0.
    EXPECT_FALSE(ui::isWindow(withString));
    EXPECT_FALSE(ui::isWindow(plain));
    EXPECT_TRUE(ui::isWindow(idZero)) << "id 0 names no placeholder";
    EXPECT_EQ(ui::getDlgCtrlID(byString.GetSafeHwnd()), 0u);
    // The table belongs to the whole program, so the entry is removed to keep it from placing
    // windows in later tests.
    framework::ProgramStringTable().Clear();

    // With a region the window takes the frame's size and loses its key-coloured corner.
    ASSERT_TRUE(cut.LoadAnimation("ANI_KEYED"));
    const ui::Rect rect{100, 100, 150, 150};
    // The rectangle asks for 50 x 50, but with the region flag set the size comes from the 10 x 6
    // frame.
    ASSERT_TRUE(cut.Create(&parent, 0, &rect, 1, KEY_TOP_LEFT));
    EXPECT_EQ(ui::getClientRect(cut.GetSafeHwnd()), (ui::Rect{0, 0, 10, 6}));
    const auto shape = desk.getWindowRgn(cut.GetSafeHwnd());
    ASSERT_TRUE(shape);
    EXPECT_FALSE(shape->contains({0, 0}));
    EXPECT_TRUE(shape->contains({1, 0}));
    // Hit testing uses the very region the window was cut to, so a click on the removed corner
    // does not count as a hit.
    EXPECT_EQ(cut.GetHitRegion(), shape);
}

TEST_F(Animation, GaugeSitsOnItsSequenceAndShowsTheLevel) {
    for (int layout : {0, 1}) {
        SCOPED_TRACE(layout);
        SpeechRecGauge gauge;
        ASSERT_TRUE(gauge.Create(&parent, "ANI_GAUGE", layout));
        const ui::Rect r = ui::mapWindowRect({}, parent.GetSafeHwnd(), ui::getWindowRect(gauge.GetSafeHwnd()));
        EXPECT_EQ(r, layout == 0 ? ui::Rect::fromSize(30, 40, 20, 6) : ui::Rect::fromSize(50, 60, 20, 6));
        ASSERT_TRUE(gauge.GetGaugeRegion());
        EXPECT_FALSE(gauge.GetGaugeRegion()->contains({0, 3})) << "the key column is cut away";
        // The level picks one of the frames 0 to 10, a tenth of its value: 50 gives 5. The check
        // reads the end frame, which SetLevel sets at once, without any timer call.
        for (const auto& [level, frame] : {std::pair{0, 0}, std::pair{100, 10}, std::pair{50, 5}}) {
            gauge.SetLevel(level);
            EXPECT_EQ(gauge.GetEndFrame(), frame) << level;
        }
    }
    SpeechRecGauge missing;
    // Create succeeds even without its artwork and leaves a window of no size, so its result does
    // not reveal that the gauge has nothing to show.
    EXPECT_TRUE(missing.Create(&parent, "ANI_NOWHERE", 0));
    EXPECT_TRUE(ui::getClientRect(missing.GetSafeHwnd()).empty());
}

} // namespace
} // namespace controls_test
