/*
 * Drives a headless desktop through the window calls and checks what a user or a window procedure
 * would notice: composed pixels, recorded messages, focus, capture, timers and answers. Most tests
 * share a fixture that builds the example scene, whose windows log what they receive into one
 * event list. A test typically changes a window or injects input, pumps the desktop so the queue
 * is worked off, then compares the frame or the event list with expected values. Injected input
 * and invalidated areas take effect during pumping, so a check placed before the pump would see
 * the old state. The last group builds desktops of its own, or none, for the environment, display,
 * language and typed text.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "platform/ui/TypedText.h"
#include "platform/ui/example/ExampleScene.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ShownWhereDrawn.h"

using namespace platform::ui;
using platform::ui::example::Scene;

namespace {

// The coordinates and sampled pixels below are worked out for this size, and backdropAt has it
// written into its scaling, so changing it means changing them too.
constexpr Size kScreen{320, 240};


// One desktop and one scene per test: googletest makes a fresh fixture each time, so events, focus
// and z-order never carry over from one scene test to the next.
struct Fixture : ::testing::Test {
    // Declared before the scene because the scene is built on it. Members are destroyed in reverse
    // order, so the desktop goes last, after hooksLive and the scene.
    Desktop desk{DesktopOptions{BackendKind::Headless, kScreen}};
    std::unique_ptr<Scene> scene = example::buildScene(desk);

    // Reads the composed frame in screen coordinates, not a single window's surface, so whichever
    // window is on top at that point decides the colour.
    Pixel at(int x, int y) { return desk.frame().at(x, y); }
    // Filters the scene's shared event list by handle and keeps the order of arrival. It needs
    // only the handle's value, so it can also be asked about a window that has been destroyed.
    std::vector<UINT> messagesOf(HWND h) {
        std::vector<UINT> out;
        for (const auto& e : scene->events)
            if (e.hwnd == h) out.push_back(e.message);
        return out;
    }
    // Looks at everything recorded since the list was last cleared. Tests that ask whether a
    // message did not arrive, or arrived again, clear scene->events first.
    bool received(HWND h, UINT msg) {
        const auto m = messagesOf(h);
        return std::find(m.begin(), m.end(), msg) != m.end();
    }
    // Records what a window receives, in front of its own procedure. The hooks see the test's own
    // variables, so they stop with the test: the desktop's teardown messages go past them.
    void subclass(HWND h, std::function<bool(HWND, UINT, WPARAM, LPARAM)> hook) {
        // Called for its return value, the procedure in place so far. The next line installs the
        // wrapper at once, on the same thread, before any message is pumped.
        WNDPROC old = setWindowProc(h, nullptr);
        // The flag is captured as a shared pointer by value, because the wrapper stays with the
        // window until the desktop goes, which is after the fixture's own hooksLive member has
        // been destroyed.
        setWindowProc(h, [old, hook, live = hooksLive](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            // A hook that returns true swallows the message: the result is 0 and the old procedure
            // does not run, so the scene does not record it. Hooks that only watch must return
            // false.
            if (*live && hook(w, m, wp, lp)) return 0;
            return callWindowProc(old, w, m, wp, lp);
        });
    }
    // Runs after the test body has returned and its locals are gone, but before the members are
    // destroyed. Clearing the flag here keeps the hooks from touching those dead locals while
    // windows are torn down.
    void TearDown() override { *hooksLive = false; }
    std::shared_ptr<bool> hooksLive = std::make_shared<bool>(true);
};

using WindowScene = Fixture;

// Integer division picks one source pixel for every 5x5 block of the screen. For (183, 63) the row
// is 63 * 48 / 240 = 12 and the column 183 * 64 / 320 = 36, so the index is 12 * 64 + 36 = 804;
// the byte there is looked up in the colour table.
Pixel backdropAt(const Scene& s, int x, int y) {
    // The 64x48 backdrop is stretched to the 320x240 screen.
    return s.colours[s.backdrop[(y * 48 / 240) * 64 + x * 64 / 320]];
}

} // namespace

TEST_F(WindowScene, NestedShapedWindowsComposeToExpectedPixels) {
    desk.pumpPending();
    std::filesystem::create_directories(PARLAVO_TEST_TMP);
    // Saved before the checks, so the picture is there to look at when one of them fails.
    desk.saveFrame(std::filesystem::path(PARLAVO_TEST_TMP) / "scene.png");
    struct Case {
        const char* what;
        Point p;
        Pixel expected;
    };
    // The points come in pairs around shape edges: one inside a shape and one inside its bounding
    // rectangle but outside the shape. The button's rectangle starts at (180, 60), so (183, 63) is
    // within the rectangle but outside the circle and must show what lies behind.
    const Case cases[] = {
        {"panel client", {20, 40}, pixelFromRgb(255, 255, 192)},
        {"panel border", {16, 40}, 0},
        {"nested child inside the panel", {30, 80}, pixelFromRgb(96, 160, 255)},
        {"round button", {230, 68}, pixelFromRgb(220, 40, 40)},
        {"button corner shows the backdrop", {183, 63}, backdropAt(*scene, 183, 63)},
        {"button corner shows the window below", {190, 150}, pixelFromRgb(0, 160, 0)},
        {"see-through label shows the window below", {203, 172}, pixelFromRgb(0, 160, 0)},
        {"triangle apex", {80, 166}, pixelFromRgb(200, 0, 200)},
        {"beside the triangle", {45, 166}, backdropAt(*scene, 45, 166)},
        {"backdrop", {300, 20}, backdropAt(*scene, 300, 20)},
    };
    for (const Case& c : cases) EXPECT_EQ(at(c.p.x, c.p.y), c.expected) << c.what;
    // The label's text is drawn over the window below it.
    int yellow = 0;
    // Scans 100 x 30 = 3000 pixels and counts those in pure yellow. The bound below is loose, so
    // the test asks for visible text without fixing the exact glyph shapes.
    for (int y = 170; y < 200; ++y)
        for (int x = 200; x < 300; ++x) yellow += at(x, y) == pixelFromRgb(255, 255, 0);
    EXPECT_GT(yellow, 20);
    EXPECT_GE(desk.presentedFrames(), 1);
}

TEST_F(WindowScene, RepaintAfterHideAndMoveExposesWhatWasBelow) {
    desk.pumpPending();
    showWindow(scene->button, SW_HIDE);
    desk.pumpPending();
    // With the button hidden, its former area is filled by whatever was under each point: the
    // backdrop here, the green window at the next one.
    EXPECT_EQ(at(230, 68), backdropAt(*scene, 230, 68));
    EXPECT_EQ(at(200, 140), pixelFromRgb(0, 160, 0));
    showWindow(scene->button, SW_SHOW);
    // The panel keeps its size of 160x120 and only shifts right by 84, from x = 16 to x = 100. Its
    // new area reaches x = 260 and so overlaps the button.
    moveWindow(scene->panel, {100, 16, 260, 136});
    desk.pumpPending();
    EXPECT_EQ(at(20, 40), backdropAt(*scene, 20, 40));
    // The panel now lies under the button, which was created after it.
    EXPECT_EQ(at(230, 68), pixelFromRgb(220, 40, 40));
    EXPECT_EQ(at(104, 40), pixelFromRgb(255, 255, 192));
}

TEST_F(WindowScene, ALockedWindowPaintsOnceWhenUnlocked) {
    desk.pumpPending();
    int paints = 0;
    // Returning false lets the panel's own procedure still paint; the hook only counts.
    subclass(scene->panel, [&](HWND, UINT m, WPARAM, LPARAM) {
        paints += m == WM_PAINT;
        return false;
    });
    ASSERT_TRUE(lockWindowUpdate(scene->panel));
    EXPECT_FALSE(lockWindowUpdate(scene->button)) << "one lock at a time";
    // Taken after the first pump, so the frames that built the scene are not counted.
    const int frames = desk.presentedFrames();
    setWindowText(scene->panel, "Held"); // a repaint that shows something new
    for (int i = 0; i < 3; ++i) {
        // Invalidations during the lock add up to one pending repaint: three rounds here, yet a
        // single WM_PAINT after the unlock.
        invalidateRect(scene->panel, nullptr, true);
        desk.pumpPending();
    }
    EXPECT_EQ(paints, 0);
    EXPECT_EQ(desk.presentedFrames(), frames);
    // A null handle releases the lock. The paint and the new frame are checked before the next
    // pump, so the unlock itself must do the painting.
    ASSERT_TRUE(lockWindowUpdate(HWND{}));
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(desk.presentedFrames(), frames + 1);
    desk.pumpPending();
    // Still one after pumping: the unlock left no second paint in the queue.
    EXPECT_EQ(paints, 1);
}

// Drawing that leaves every pixel as it was shows no new frame; drawing that changes one does, and
// so does a caret, which lies over the windows' pixels.
TEST_F(WindowScene, OnlyAChangeOfWhatShowsIsPresented) {
    desk.pumpPending();
    struct Case {
        const char* what;
        std::function<void()> change;
        int newFrames;
    };
    // The order matters, since each case starts from the picture the one before left. Drawing the
    // same pixel again gives no frame only because the previous case already set it to that
    // colour, and hiding the caret gives one only because it was shown.
    const Case cases[] = {
        {"the panel repainted as it was", [&] { invalidateRect(scene->panel, nullptr, true); }, 0},
        {"the whole screen repainted as it was",
         [&] { redrawWindow(scene->main, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN); }, 0},
        {"a present asked for with nothing drawn", [&] { desk.present(); }, 0},
        {"a window moved", [&] { moveWindow(scene->triangle, {52, 140, 112, 200}); }, 1},
        {"one pixel drawn anew", [&] { desk.clientDC(scene->panel).setPixel({5, 5}, RGB(1, 2, 3)); }, 1},
        {"the same pixel drawn again", [&] { desk.clientDC(scene->panel).setPixel({5, 5}, RGB(1, 2, 3)); }, 0},
        {"the frame marked dirty", [&] { desk.markFrameDirty(); }, 1},
        // What shows after a whole frame is kept when drawing next changes the frame, not later.
        {"a pixel drawn after a whole frame", [&] { desk.clientDC(scene->panel).setPixel({6, 6}, RGB(4, 5, 6)); }, 1},
        {"that pixel drawn again", [&] { desk.clientDC(scene->panel).setPixel({6, 6}, RGB(4, 5, 6)); }, 0},
        {"a caret made and shown", [&] {
             createCaret(scene->panel, Bitmap(2, 8, pixelFromRgb(255, 255, 255)));
             showCaret(scene->panel);
         }, 1},
        {"the caret hidden", [&] { hideCaret(scene->panel); }, 1},
    };
    for (const Case& c : cases) {
        // Read anew for each case, so newFrames is the difference made by that case alone and one
        // wrong count does not upset the rest.
        const int frames = desk.presentedFrames();
        c.change();
        desk.pumpPending();
        EXPECT_EQ(desk.presentedFrames(), frames + c.newFrames) << c.what;
    }
}

TEST_F(WindowScene, ClicksFollowShapesAndSeeThroughWindows) {
    desk.pumpPending();
    // The expected window is held as a pointer to a member of Scene, so the table names a field
    // and the handle is read from the current scene when the case runs.
    struct Case {
        const char* what;
        Point p;
        HWND Scene::*expected;
    };
    const Case cases[] = {
        {"inside the round button", {230, 100}, &Scene::button},
        {"transparent corner of the button", {190, 150}, &Scene::below},
        {"see-through label", {203, 172}, &Scene::below},
        {"outside the triangle", {45, 166}, &Scene::main},
        {"nested child", {30, 80}, &Scene::nested},
    };
    for (const Case& c : cases) {
        // Without this, a click recorded for an earlier case on the same window would satisfy the
        // checks; two of the cases expect the window below.
        scene->events.clear();
        desk.injectClick(c.p);
        desk.pumpPending();
        const HWND target = (*scene).*c.expected;
        // The hit test and the delivery of the click are checked separately, as both must agree on
        // shapes and see-through windows.
        EXPECT_EQ(windowFromPoint(c.p), target) << c.what;
        EXPECT_TRUE(received(target, WM_LBUTTONDOWN)) << c.what;
        EXPECT_TRUE(received(target, WM_LBUTTONUP)) << c.what;
    }
    // A disabled child takes no clicks: they reach its parent.
    enableWindow(scene->nested, false);
    scene->events.clear();
    desk.injectClick({30, 80});
    desk.pumpPending();
    EXPECT_TRUE(received(scene->panel, WM_LBUTTONDOWN));
    EXPECT_FALSE(received(scene->nested, WM_LBUTTONDOWN));
}

TEST_F(WindowScene, CaptureFollowsTheMouseOutOfAWindow) {
    std::vector<HWND> lost;
    // The button takes the capture on the press and gives it up on the release, as a pushed
    // control does. Since the hook returns false, the scene still records these messages.
    subclass(scene->button, [&](HWND h, UINT m, WPARAM, LPARAM lp) {
        if (m == WM_LBUTTONDOWN) setCapture(h);
        if (m == WM_LBUTTONUP) releaseCapture();
        if (m == WM_CAPTURECHANGED) lost.push_back(h);
        return false;
    });
    desk.pumpPending();
    // The three events are queued before anything is pumped, so the capture has to be taken while
    // the press is handled, in time for the move that waits behind it.
    desk.injectMouseDown({230, 100});
    desk.injectMouseMove({10, 10});
    desk.injectMouseUp({12, 12});
    desk.pumpPending();
    const auto& ev = scene->events;
    auto move = std::find_if(ev.begin(), ev.end(), [&](const auto& e) { return e.message == WM_MOUSEMOVE && e.hwnd == scene->button; });
    // Asserted rather than expected, because the next line dereferences the iterator.
    ASSERT_NE(move, ev.end());
    EXPECT_EQ(move->client, (Point{10 - 180, 10 - 60})); // the button's client coordinates, outside it
    EXPECT_TRUE(received(scene->button, WM_LBUTTONUP));
    EXPECT_FALSE(received(scene->main, WM_LBUTTONUP));
    // Exactly one entry: letting the capture go tells the window once.
    EXPECT_EQ(lost, std::vector<HWND>{scene->button});
    EXPECT_FALSE(getCapture());
    // Without capture the next move goes to the window under the mouse.
    desk.injectMouseMove({300, 20});
    desk.pumpPending();
    EXPECT_TRUE(received(scene->main, WM_MOUSEMOVE));
}

// A hover that holds the mouse lets it go on the first move outside; the window that move landed on
// hears a move of its own before the click that follows at once, as if the mouse had come onto it.
TEST_F(WindowScene, ACaptureLetGoOwesTheWindowUnderTheMouseAMove) {
    subclass(scene->button, [&](HWND h, UINT m, WPARAM, LPARAM lp) {
        const Point p = lParamToPoint(lp);
        // Outside is recognised by negative client coordinates. The move to (300, 20) becomes (300
        // - 180, 20 - 60) = (120, -40) for the button, so the second test releases the capture;
        // this needs lParamToPoint to keep the sign.
        if (m == WM_MOUSEMOVE && (p.x < 0 || p.y < 0) && getCapture() == h) releaseCapture();
        return false;
    });
    desk.pumpPending();
    setCapture(scene->button);
    // Drops what was recorded while the scene was set up, so a move found for the main window must
    // come from the input below.
    scene->events.clear();
    // Move and click are queued together, which leaves no further mouse move between them that
    // could reach the main window by itself.
    desk.injectMouseMove({300, 20});
    desk.injectClick({300, 20});
    desk.pumpPending();
    const auto& ev = scene->events;
    const auto at = [&](UINT message) {
        return std::find_if(ev.begin(), ev.end(), [&](const auto& e) { return e.message == message && e.hwnd == scene->main; });
    };
    // Both messages must have been found before their positions are compared; an end iterator
    // would make the order below meaningless.
    ASSERT_NE(at(WM_MOUSEMOVE), ev.end());
    ASSERT_NE(at(WM_LBUTTONDOWN), ev.end());
    EXPECT_LT(at(WM_MOUSEMOVE), at(WM_LBUTTONDOWN));
    EXPECT_FALSE(received(scene->button, WM_LBUTTONDOWN));
    // Nothing owed without a capture let go: a press where the mouse already is brings no move.
    scene->events.clear();
    desk.injectClick({300, 20});
    desk.pumpPending();
    EXPECT_FALSE(received(scene->main, WM_MOUSEMOVE));
}

TEST_F(WindowScene, PostsFromAnotherThreadArriveInOrderOnTheUiThread) {
    std::vector<WPARAM> seen;
    bool allOnUiThread = true;
    const auto uiThread = std::this_thread::get_id();
    // The hook runs while the messages are dispatched, so seen and allOnUiThread need no lock as
    // long as dispatch stays on this thread, which is what the flag checks.
    subclass(scene->main, [&](HWND, UINT m, WPARAM wp, LPARAM) {
        if (m != WM_USER + 1) return false;
        seen.push_back(wp);
        allOnUiThread = allOnUiThread && std::this_thread::get_id() == uiThread;
        // The last post ends the loop. The value 7 is there to show that run returns the code
        // given to postQuitMessage.
        if (wp == 999) postQuitMessage(7);
        return true;
    });
    // Copied to a local so that the worker carries only the handle and does not reach into the
    // scene.
    const HWND main = scene->main;
    std::thread worker([main] {
        for (WPARAM i = 0; i < 1000; ++i) postMessage(main, WM_USER + 1, i, 0);
    });
    // Runs while the worker is still posting, so messages arrive both before and during the loop.
    // Joining comes afterwards, once the final message has been handled.
    EXPECT_EQ(desk.run(), 7);
    worker.join();
    // Checked before the loop, so a lost or doubled post shows up as a wrong count and not only as
    // the first mismatch.
    ASSERT_EQ(seen.size(), 1000u);
    for (std::size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], i);
    EXPECT_TRUE(allOnUiThread);
}

TEST_F(WindowScene, KilledTimerNeverFiresEvenWithItsMessageQueued) {
    // A 5 ms period with a 20 ms sleep puts the expiry well in the past, yet no pump has run, so
    // killing the timer must also cancel what is already due.
    setTimer(scene->main, 7, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the expiry is due now
    killTimer(scene->main, 7);
    desk.pumpPending();
    EXPECT_FALSE(received(scene->main, WM_TIMER));

    // Taken from the queue, then killed before dispatch.
    setTimer(scene->main, 8, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    MSG msg;
    bool got = false;
    // Limited to WM_TIMER so other messages stay queued. Timer messages with another id are taken
    // out and dropped until the one for timer 8 turns up.
    while (peekMessage(msg, {}, WM_TIMER, WM_TIMER, PM_REMOVE))
        if (msg.wParam == 8) {
            got = true;
            break;
        }
    ASSERT_TRUE(got);
    killTimer(scene->main, 8);
    // The message is now held by the test, out of the queue's reach, so it is the dispatch that
    // has to notice that the timer is gone.
    dispatchMessage(msg);
    EXPECT_FALSE(received(scene->main, WM_TIMER));
}

TEST_F(WindowScene, NestedLoopInsideAHandlerKeepsTimersAndPostsFlowing) {
    int ticks = 0, threadTicks = 0;
    bool posted = false, nestedDone = false;
    // This hook is entered again while it is still running: the modal loop started for WM_USER +
    // 10 dispatches the ticks and the post that its own condition waits for.
    subclass(scene->main, [&](HWND h, UINT m, WPARAM wp, LPARAM) {
        if (m == WM_TIMER && wp == 3) ++ticks;
        if (m == WM_USER + 11) posted = true;
        if (m == WM_USER + 10) {
            // A modal wait inside a handler, like a prompt that waits for its sound.
            nestedDone = desk.runModalLoop([&] { return ticks >= 3 && threadTicks >= 2 && posted; });
            // Stopped before the outer loop is told to quit, so the timer adds no further ticks
            // after the wait has ended.
            killTimer(h, 3);
            postQuitMessage(0);
            return true;
        }
        return false;
    });
    const auto start = std::chrono::steady_clock::now();
    setTimer(scene->main, 3, 10);
    // A timer without a window: the id passed in is not used later, the returned one is, and
    // expiries go to the callback instead of a window procedure.
    const UINT_PTR thread = setTimer({}, 0, 10, [&](HWND, UINT, UINT_PTR, DWORD) { ++threadTicks; });
    EXPECT_NE(thread, 0u);
    postMessage(scene->main, WM_USER + 10, 0, 0);
    const HWND main = scene->main;
    // Waits 20 ms so that the post usually arrives when the modal loop is already running, which
    // shows that it takes in posts from other threads.
    std::thread worker([main] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        postMessage(main, WM_USER + 11, 0, 0);
    });
    desk.run();
    worker.join();
    killTimer({}, thread);
    EXPECT_TRUE(nestedDone);
    EXPECT_GE(ticks, 3);
    EXPECT_TRUE(posted);
    // Periods are kept against the clock, not summed from late expiries.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(WindowScene, DestroyedWindowsAreDetectablyDead) {
    const HWND child = example::createExampleChild(*scene, scene->main, {0, 0, 10, 10}, 0, "");
    ASSERT_TRUE(isWindow(child));
    // A message and a timer are left pending on purpose before the window goes; neither may reach
    // the scene's list later.
    postMessage(child, WM_USER + 5, 0, 0);
    setTimer(child, 1, 1);
    EXPECT_TRUE(destroyWindow(child));
    EXPECT_FALSE(isWindow(child));
    // Sending to a dead handle returns 0 and posting to it returns false, so callers can tell a
    // refused post from a queued one.
    EXPECT_EQ(sendMessage(child, WM_USER + 5, 0, 0), 0);
    EXPECT_FALSE(postMessage(child, WM_USER + 5, 0, 0));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    desk.pumpPending(); // the queued message and the timer are dropped
    EXPECT_TRUE(messagesOf(child).empty());
    // A new window in the same slot gets a different handle.
    const HWND again = example::createExampleChild(*scene, scene->main, {0, 0, 10, 10}, 0, "");
    EXPECT_NE(again, child);
    EXPECT_FALSE(isWindow(child));
    // Destroying the old handle again must fail and leave the new window alone, even though that
    // one was made right after.
    EXPECT_FALSE(destroyWindow(child));
}

TEST_F(WindowScene, APostedPayloadLivesUntilItsHandlerReturnsOrTheMessageIsDropped) {
    auto record = std::make_shared<std::string>("good morning");
    // A weak pointer watches the string without keeping it alive, so expired tells exactly when
    // the last owner let go.
    std::weak_ptr<std::string> watch = record;
    std::string read;
    subclass(scene->main, [&](HWND, UINT m, WPARAM, LPARAM lp) {
        if (m != WM_USER + 3) return false;
        // Copies the text while the handler runs, since the string itself is released once the
        // message has been handled.
        read = *reinterpret_cast<const std::string*>(lp);
        return true;
    });
    // The raw address must be taken before record is moved into the worker; afterwards
    // record.get() would give null.
    const auto lParam = reinterpret_cast<LPARAM>(record.get());
    // The lambda is mutable because it moves its payload on into the post. After that neither the
    // test nor the thread owns the string.
    std::thread worker([&, payload = std::move(record)]() mutable {
        postMessage(scene->main, WM_USER + 3, 0, lParam, std::move(payload));
    });
    worker.join();
    EXPECT_FALSE(watch.expired()); // only the queue holds it now
    desk.pumpPending();
    EXPECT_EQ(read, "good morning");
    EXPECT_TRUE(watch.expired());

    // A message whose window is gone is dropped with its payload.
    const HWND child = example::createExampleChild(*scene, scene->main, {0, 0, 10, 10}, 0, "");
    auto lost = std::make_shared<int>(5);
    std::weak_ptr<int> lostWatch = lost;
    postMessage(child, WM_USER + 3, 0, 0, std::move(lost));
    destroyWindow(child);
    desk.pumpPending();
    EXPECT_TRUE(lostWatch.expired());
}

TEST_F(WindowScene, AClassIsUnregisteredOnlyWhenNoWindowOfItIsLeft) {
    // Class names are compared without regard to case: registered as "Hidden", refused as "hidden"
    // while in use, and removed as "HIDDEN".
    ASSERT_TRUE(registerClass({"Hidden", 0, nullptr, {}, std::nullopt}));
    const HWND w = createWindowEx(0, "Hidden", "Hidden", WS_POPUP, {-100, -100, -10, -10}, {});
    ASSERT_TRUE(isWindow(w));
    EXPECT_FALSE(unregisterClass("hidden")); // a window of it is still there
    destroyWindow(w);
    desk.pumpPending();
    EXPECT_TRUE(unregisterClass("HIDDEN"));
    // The name is gone now, so a second removal fails, creating a window fails, and the same name
    // can be registered afresh.
    EXPECT_FALSE(unregisterClass("Hidden"));
    EXPECT_FALSE(createWindowEx(0, "Hidden", "", WS_POPUP, {0, 0, 5, 5}, {}));
    EXPECT_TRUE(registerClass({"Hidden", 0, nullptr, {}, std::nullopt}));
}

TEST_F(WindowScene, PeekFiltersByWindowAndCanLeaveMessagesQueued) {
    // Empties the queue first, because the unfiltered peeks below expect to find nothing but the
    // two posts.
    desk.pumpPending();
    postMessage(scene->main, WM_USER + 1, 1, 0);
    postMessage(scene->panel, WM_USER + 2, 2, 0);
    MSG m;
    // A message range of 0 to 0 means no filter by message, so only the window filter applies. It
    // finds the second post although the first is still ahead of it.
    ASSERT_TRUE(peekMessage(m, scene->panel, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER + 2);
    ASSERT_TRUE(peekMessage(m, {}, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER + 1); // nothing was removed
    EXPECT_FALSE(peekMessage(m, {}, WM_USER + 3, WM_USER + 9, PM_REMOVE));
    // Takes the later message out from the middle of the queue; the earlier one must remain and
    // come next.
    ASSERT_TRUE(peekMessage(m, {}, WM_USER + 2, WM_USER + 2, PM_REMOVE));
    EXPECT_EQ(m.hwnd, scene->panel);
    ASSERT_TRUE(peekMessage(m, {}, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 1);
    // The queue holds neither post any longer, so removal worked for the filtered and the
    // unfiltered peek.
    EXPECT_FALSE(peekMessage(m, {}, WM_USER, WM_USER + 10, PM_REMOVE));
}

TEST_F(WindowScene, SendFromAnotherThreadRunsOnTheUiThread) {
    std::thread::id handledOn;
    subclass(scene->main, [&](HWND, UINT m, WPARAM, LPARAM) {
        if (m == WM_USER + 20) handledOn = std::this_thread::get_id();
        return false;
    });
    // Atomic because the worker sets it while this thread polls it. The polling loop must pump,
    // since the handler has to run on this thread; joining first would leave nobody to serve the
    // send.
    std::atomic<bool> done{false};
    const HWND main = scene->main;
    std::thread worker([&] {
        sendMessage(main, WM_USER + 20, 0, 0);
        done = true;
    });
    while (!done) desk.pumpPending();
    worker.join();
    EXPECT_EQ(handledOn, std::this_thread::get_id());
}

TEST_F(WindowScene, FocusKeyboardAndText) {
    std::vector<std::pair<UINT, WPARAM>> keys;
    subclass(scene->nested, [&](HWND, UINT m, WPARAM wp, LPARAM) {
        if (m == WM_KEYDOWN || m == WM_CHAR || m == WM_SETFOCUS || m == WM_KILLFOCUS) keys.push_back({m, wp});
        return false;
    });
    // Keys go to the window with the focus, so this comes before the input. Its WM_SETFOCUS
    // carries 0, as no window had the focus before.
    setFocus(scene->nested);
    desk.injectKey(VK_RETURN);
    desk.injectText("\xF1");
    desk.pumpPending();
    // One Return key gives two messages, the key itself and then the character it stands for. The
    // injected text gives only WM_CHAR, with the byte 0xF1 as a positive value and not
    // sign-extended.
    const std::vector<std::pair<UINT, WPARAM>> expected = {
        {WM_SETFOCUS, 0}, {WM_KEYDOWN, VK_RETURN}, {WM_CHAR, '\r'}, {WM_CHAR, 0xF1}};
    EXPECT_EQ(keys, expected);
    // A hidden window cannot keep the focus: it is told so by WM_KILLFOCUS and nobody holds the
    // focus afterwards.
    showWindow(scene->nested, SW_HIDE);
    EXPECT_FALSE(getFocus());
    EXPECT_EQ(keys.back().first, WM_KILLFOCUS);
}

// A dialog that goes while it has the keys hands them on, as the window system does: to its owner,
// else to the main window, whose focus comes back where it was. The next key reaches the
// pre-translation and that window; it is never lost for want of a window to take it.
TEST_F(WindowScene, ADialogThatGoesHandsTheKeysToItsOwnerOrTheMainWindow) {
    const HWND other = example::createExampleChild(*scene, {}, {200, 150, 300, 220}, RGB(200, 0, 0), "Other",
                                                   WS_POPUP | WS_VISIBLE);
    std::vector<HWND> translated;
    // Sees each key with the window it is addressed to and returns false, so the message carries
    // on to that window.
    desk.setPreTranslate([&](const MSG& m) {
        if (m.message == WM_KEYDOWN) translated.push_back(m.hwnd);
        return false;
    });
    std::vector<HWND> activated;
    for (const HWND h : {scene->main, other})
        subclass(h, [&](HWND w, UINT m, WPARAM wp, LPARAM) {
            // A wParam of 0 means the window is losing activation, so only gains are listed.
            if (m == WM_ACTIVATE && wp != 0) activated.push_back(w);
            return false;
        });
    const struct {
        const char* name;
        HWND focusBefore;
        HWND owner;
        bool box; // a message box answered, in place of a dialog destroyed
        HWND activeAfter;
        HWND focusAfter;
    } cases[] = {
        {"owned by the main window", scene->nested, scene->main, false, scene->main, scene->nested},
        {"owned by another window", scene->nested, other, false, other, {}},
        {"owned by none", scene->nested, {}, false, scene->main, scene->nested},
        {"owned by the main window, no focus before", {}, scene->main, false, scene->main, {}},
        {"a message box, no focus before", {}, scene->main, true, scene->main, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two steps, since the case before may have left another window active. Focus on a child
        // of the main window brings the keys back there; the second call then sets the starting
        // point of the case, which for a null handle is no focus at all.
        setFocus(scene->nested);
        setFocus(c.focusBefore);
        if (c.box) {
            desk.setMessageBoxHook([](const MessageBoxRequest&) { return IDOK; });
            messageBox(c.owner, "Saved.", "Parlavo", MB_OK);
            desk.setMessageBoxHook({});
        } else {
            const HWND dialog = example::createExampleChild(*scene, c.owner, {40, 40, 200, 160}, RGB(255, 255, 255),
                                                            "Dialog", WS_POPUP | WS_VISIBLE);
            const HWND field = example::createExampleChild(*scene, dialog, {10, 10, 100, 30}, RGB(0, 0, 0), "Field");
            // The focus is put on a child of the dialog, so destroying the dialog also removes the
            // window that has the keys.
            setFocus(field);
            ASSERT_EQ(desk.getActiveWindow(), dialog);
            destroyWindow(dialog);
        }
        EXPECT_EQ(desk.getActiveWindow(), c.activeAfter);
        EXPECT_EQ(getFocus(), c.focusAfter);
        // The list runs on over all cases, so only its last entry speaks for this one.
        ASSERT_FALSE(activated.empty());
        EXPECT_EQ(activated.back(), c.activeAfter);
        translated.clear();
        desk.injectKey(VK_ESCAPE);
        desk.pumpPending();
        // With a focus window the key is addressed to it, otherwise to the active window. In the
        // case owned by the other window there is no focus, so the key must show up there, and
        // exactly once.
        EXPECT_EQ(translated, std::vector<HWND>{c.focusAfter ? c.focusAfter : c.activeAfter});
    }
    // The callback refers to locals of this test, so it is removed before they go out of scope.
    desk.setPreTranslate({});
}

TEST_F(WindowScene, MessageBoxesAreAnsweredByTheHookOrTheirDefault) {
    MessageBoxRequest seen;
    desk.setMessageBoxHook([&](const MessageBoxRequest& r) {
        // Keeps a copy, because the request is looked at again after messageBox has returned and
        // the box is gone.
        seen = r;
        // The box is shown while the hook runs, and its owner is disabled.
        EXPECT_TRUE(isWindowVisible(r.box));
        EXPECT_FALSE(isWindowEnabled(scene->main));
        EXPECT_TRUE(testsupport::ShowsTextWhereDrawn(r.box, "The file could not be read."));
        EXPECT_TRUE(testsupport::ShowsTextWhereDrawn(r.box, "&Retry"));
        desk.saveFrame(std::filesystem::path(PARLAVO_TEST_TMP) / "messagebox.png");
        return IDRETRY;
    });
    std::filesystem::create_directories(PARLAVO_TEST_TMP);
    setFocus(scene->nested);
    EXPECT_EQ(messageBox(scene->main, "The file could not be read.", "Parlavo", MB_RETRYCANCEL | MB_ICONERROR), IDRETRY);
    EXPECT_EQ(getFocus(), scene->nested) << "the focus goes back where it was";
    EXPECT_EQ(seen.text, "The file could not be read.");
    EXPECT_EQ(seen.type, MB_RETRYCANCEL | MB_ICONERROR);
    // The copied handle is still at hand but the window behind it is not, and its owner takes
    // input again.
    EXPECT_FALSE(isWindow(seen.box));
    EXPECT_TRUE(isWindowEnabled(scene->main));
    desk.setMessageBoxHook({});
    // With no hook the default button answers. MB_DEFBUTTON2 makes that the second one, which for
    // Yes and No is No.
    EXPECT_EQ(messageBox(scene->main, "Quit?", "Parlavo", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2), IDNO);
    // Without a hook or a screen the answer is told on standard error, in UTF-8 as the log is.
    ::testing::internal::CaptureStderr();
    // The literal is split after \xF1 because the following "a" is a hex digit and would be read
    // as part of the escape. The cp1252 byte F1 comes out as the UTF-8 pair C3 B1, and the 1 in
    // the message is the value of IDOK.
    EXPECT_EQ(messageBox({}, "Ma\xF1" "ana.", "Parlavo", MB_OK), IDOK);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("\"Ma\xC3\xB1" "ana.\" answered 1"), std::string::npos);
}

TEST_F(WindowScene, ZOrderDecidesWhatIsHitAndSeen) {
    desk.pumpPending();
    const Point overlap{200, 140}; // the button's circle over the window below
    EXPECT_EQ(windowFromPoint(overlap), scene->button);
    // The zeros for position and size are ignored because of the two flags; only the order among
    // the siblings changes.
    setWindowPos(scene->below, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    desk.pumpPending();
    EXPECT_EQ(windowFromPoint(overlap), scene->below);
    EXPECT_EQ(at(200, 140), pixelFromRgb(0, 160, 0));
    // GW_CHILD gives the topmost child, so the walk over children starts with the window just
    // raised.
    EXPECT_EQ(getWindow(scene->main, GW_CHILD), scene->below);
    setWindowPos(scene->below, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    desk.pumpPending();
    EXPECT_EQ(windowFromPoint(overlap), scene->button);
    EXPECT_EQ(at(200, 140), pixelFromRgb(220, 40, 40));
    // Coordinates map between nested windows and the screen.
    EXPECT_EQ(clientToScreen(scene->nested, {0, 0}), (Point{16 + 1 + 10, 16 + 1 + 60}));
    EXPECT_EQ(mapWindowRect(scene->nested, scene->main, {0, 0, 5, 5}), (Rect{27, 77, 32, 82}));
    EXPECT_EQ(getClientRect(scene->panel), (Rect{0, 0, 158, 118})); // inside a one-pixel border
}

TEST_F(WindowScene, ClassCursorIsSetOverTheWindow) {
    registerClass({"HandWindow", 0, nullptr, loadCursor(SystemCursor::Hand), RGB(1, 2, 3)});
    // The final 5 is the child's id, by which getDlgItem finds it in its parent.
    const HWND hand = createWindowEx(0, "HandWindow", "", WS_CHILD | WS_VISIBLE, {250, 10, 300, 40}, scene->main, 5);
    ASSERT_TRUE(hand);
    EXPECT_EQ(getDlgItem(scene->main, 5), hand);
    desk.pumpPending();
    EXPECT_EQ(at(260, 20), pixelFromRgb(1, 2, 3)); // the class background
    desk.injectMouseMove({260, 20});
    desk.pumpPending();
    EXPECT_EQ(desk.getCursor(), loadCursor(SystemCursor::Hand));
    desk.injectMouseMove({100, 200});
    desk.pumpPending();
    EXPECT_EQ(desk.getCursor(), loadCursor(SystemCursor::Arrow));
    // Without a registered class no window is made and the handle is null.
    EXPECT_FALSE(createWindowEx(0, "NoSuchClass", "", WS_CHILD, {0, 0, 1, 1}, scene->main));
}

TEST(Desktop, EnvironmentChoosesTheBackEnd) {
    // PARLAVO_UI=headless selects the memory back end whatever display is set.
    const char* saved = std::getenv("PARLAVO_UI");
    // Copied because the pointer from getenv may no longer be valid once the variable is set.
    // Afterwards saved is only compared with null, to tell a variable that was unset from an empty
    // one.
    const std::string keep = saved ? saved : "";
    setenv("PARLAVO_UI", "headless", 1);
    {
        // Lives in a block of its own so that it is gone before the last check, which expects no
        // current desktop.
        Desktop desk(DesktopOptions{BackendKind::FromEnvironment, {64, 48}});
        EXPECT_TRUE(desk.headless());
        EXPECT_EQ(desk.screenSize(), (Size{64, 48}));
        EXPECT_EQ(getSystemMetrics(SM_CXSCREEN), 64);
    }
    if (saved)
        setenv("PARLAVO_UI", keep.c_str(), 1);
    else
        unsetenv("PARLAVO_UI");
    EXPECT_EQ(Desktop::current(), nullptr);
}

// The display's window: a caption moves it (the window manager drags it), a maximised window stays
// in place inside the screen, and a minimised top-level window comes back with the display's window.
TEST(Desktop, CaptionsMoveTheDisplayAndMinimisedWindowsComeBackWithIt) {
    Desktop desk{DesktopOptions{BackendKind::Headless, kScreen}};
    WindowClass cls;
    cls.name = "#Captioned";
    cls.proc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        // The hit test gets screen coordinates, so they are compared with the window's own top
        // edge: the upper 10 rows are caption, the rest client area. For the dialog at y = 100
        // that makes 105 caption and 110 client.
        if (m == WM_NCHITTEST) return lParamToPoint(l).y < getWindowRect(h).top + 10 ? HTCAPTION : HTCLIENT;
        return defWindowProc(h, m, w, l);
    };
    registerClass(cls);
    const HWND w = createWindowEx(0, "#Captioned", "", WS_POPUP | WS_VISIBLE | WS_MAXIMIZE, Rect{0, 0, 320, 240}, {});
    desk.pumpPending();
    EXPECT_TRUE(desk.movesDisplay({100, 5}));
    EXPECT_FALSE(desk.movesDisplay({100, 50}));
    // A smaller window's caption drags that window inside the screen.
    const HWND dialog = createWindowEx(0, "#Captioned", "", WS_POPUP | WS_VISIBLE, Rect{200, 100, 300, 200}, {});
    EXPECT_FALSE(desk.movesDisplay({250, 105}));
    // Removed so that the drag below starts from the maximised window with nothing else in the
    // way.
    destroyWindow(dialog);
    // A drag by (50, 55) that starts on the caption; the maximised window must still fill the
    // screen afterwards.
    desk.injectMouseDown({100, 5});
    desk.injectMouseMove({150, 60});
    desk.injectMouseUp({150, 60});
    desk.pumpPending();
    EXPECT_EQ(getWindowRect(w), (Rect{0, 0, 320, 240}));

    // Minimising sets the style bit and hides the window; both are undone by the Restored event
    // without any call to showWindow.
    showWindow(w, SW_MINIMIZE);
    EXPECT_TRUE(getStyle(w) & WS_MINIMIZE);
    EXPECT_FALSE(isWindowVisible(w));
    InputEvent back;
    back.kind = InputKind::Restored;
    desk.inject(back);
    desk.pumpPending();
    EXPECT_TRUE(isWindowVisible(w));
    EXPECT_FALSE(getStyle(w) & WS_MINIMIZE);
}

// A change of the display reaches every top-level window as WM_DISPLAYCHANGE with the screen's size
// (the display's window was fitted to the new display; the screen the windows stand on stays).
TEST(Desktop, ADisplayChangeIsToldToEveryTopLevelWindow) {
    Desktop desk{DesktopOptions{BackendKind::Headless, {800, 600}}};
    // Static, so the procedure can use it without a capture. It outlives the test, hence the clear
    // before use, which matters when the tests are repeated in one process.
    static std::vector<std::pair<HWND, LPARAM>> told;
    told.clear();
    WindowClass cls;
    cls.name = "#DisplayWatcher";
    cls.proc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_DISPLAYCHANGE) {
            EXPECT_EQ(w, 32u);
            told.emplace_back(h, l);
        }
        return defWindowProc(h, m, w, l);
    };
    registerClass(cls);
    const HWND first = createWindowEx(0, "#DisplayWatcher", "", WS_POPUP | WS_VISIBLE, Rect{0, 0, 800, 600}, {});
    // Created without WS_VISIBLE to show that hidden top-level windows are told as well.
    const HWND second = createWindowEx(0, "#DisplayWatcher", "", WS_POPUP, Rect{10, 10, 100, 100}, {});
    createWindowEx(0, "#DisplayWatcher", "", WS_CHILD | WS_VISIBLE, Rect{0, 0, 10, 10}, first);
    desk.pumpPending();
    InputEvent changed;
    changed.kind = InputKind::DisplayChanged;
    desk.inject(changed);
    desk.pumpPending();
    // Three windows of the class exist, but the child gets no message, so two entries are
    // expected.
    ASSERT_EQ(told.size(), 2u);
    for (const auto& [window, size] : told) {
        EXPECT_TRUE(window == first || window == second);
        // The width is in the low word and the height in the high word: 600 * 65536 + 800 =
        // 39322400.
        EXPECT_EQ(size, MAKELPARAM(800, 600));
    }
}

// A box's buttons speak the user's language, as the locale variables name it.
TEST(Desktop, MessageBoxButtonsFollowTheUsersLanguage) {
    // The first variable that is not empty decides, in the order LC_ALL, LC_MESSAGES, LANG. In the
    // third case all three are set and German wins. The encoding suffix makes no difference, and a
    // language without captions of its own, such as ja, falls back to English. The expected
    // captions are cp1252 bytes.
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        std::vector<std::string> yesNo, okCancel;
    } cases[] = {
        {"", "", "es_ES.UTF-8", {"&S\xED", "&No"}, {"Aceptar", "Cancelar"}},
        {"", "fr_FR.UTF-8", "es_ES.UTF-8", {"&Oui", "&Non"}, {"OK", "Annuler"}},
        {"de_DE", "fr_FR", "es_ES", {"&Ja", "&Nein"}, {"OK", "Abbrechen"}},
        {"", "", "pt_BR.UTF-8", {"&Sim", "&N\xE3o"}, {"OK", "Cancelar"}},
        {"", "", "C.UTF-8", {"&Yes", "&No"}, {"OK", "Cancel"}},
        {"", "", "ja_JP.UTF-8", {"&Yes", "&No"}, {"OK", "Cancel"}},
        {"", "", "", {"&Yes", "&No"}, {"OK", "Cancel"}},
    };
    // Keeps copies and records whether each variable was set at all, so the loop at the end can
    // restore an empty value and an unset one differently.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        saved.emplace_back(name, std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lcAll) + "/" + c.lcMessages + "/" + c.lang);
        ::setenv("LC_ALL", c.lcAll, 1);
        ::setenv("LC_MESSAGES", c.lcMessages, 1);
        ::setenv("LANG", c.lang, 1);
        // Expectations rather than assertions, so a failed case does not leave the test before the
        // variables are put back.
        EXPECT_EQ(messageBoxButtonCaptions(MB_YESNO), c.yesNo);
        EXPECT_EQ(messageBoxButtonCaptions(MB_OKCANCEL), c.okCancel);
    }
    for (const auto& [name, value] : saved) {
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
}

// Typed UTF-8 becomes the windows' cp1252; what the code page lacks is left out and logged.
TEST(Desktop, TypedTextKeepsWhatTheCodePageHasAndLogsTheRest) {
    // Literals are split where the next letter is a hex digit, as in "\xAD" "b". The euro sign E2
    // 82 AC becomes the single byte 80. The bytes E4 B8 AD decode to U+4E2D, which cp1252 lacks,
    // so "a" and "b" close up. A stray FF drops only itself, and the text after it is kept.
    struct Case {
        std::string typed, kept, logged;
    } cases[] = {
        {"\xC3\x91" "and\xC3\xBA", "\xD1" "and\xFA", ""},
        {"5 \xE2\x82\xAC \xE2\x80\x9Cok\xE2\x80\x9D", "5 \x80 \x93ok\x94", ""},
        {"a\xE4\xB8\xAD" "b", "ab", "U+4E2D has no character in the code page and was left out"},
        {"x\xF0\x9F\x98\x80y", "xy", "U+1F600 has no character"},
        {"a\xFF" "b", "ab", "the byte 0xFF is no UTF-8 character"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so an empty log really means that this text was converted
        // without a loss.
        testsupport::LogCapture log;
        EXPECT_EQ(typedText(c.typed), c.kept) << c.typed;
        if (c.logged.empty()) EXPECT_EQ(log.Text(), "");
        else EXPECT_TRUE(log.Contains(c.logged)) << log.Text();
    }
}
