// SIGTERM and SIGINT become a WM_CLOSE to the main window. The program installs the handlers first
// and starts their watcher only once its display is set up: a signal that comes in between waits,
// and is delivered as soon as there is a watcher and a window.
#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <thread>

#include "app/CloseSignals.h"
#include "platform/ui/WindowSystem.h"

using namespace platform::ui;

namespace {

int g_closes = 0;

LRESULT countCloses(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CLOSE) {
        ++g_closes;
        return 0;
    }
    return defWindowProc(hwnd, msg, wParam, lParam);
}

// Handles what comes until the window has been asked to close, for at most `seconds`.
bool closeArrives(Desktop& desk, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (g_closes == 0 && std::chrono::steady_clock::now() < end) {
        desk.pumpPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return g_closes > 0;
}

TEST(CloseSignals, ASignalBeforeTheWatcherStartsClosesTheWindowLater) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        g_closes = 0;
        Desktop desk{DesktopOptions{BackendKind::Headless, {64, 64}}};
        ASSERT_TRUE(registerClass(WindowClass{"CloseSignalsTestWindow", 0, countCloses, {}, std::nullopt}));
        const HWND window = createWindowEx(0, "CloseSignalsTestWindow", "", WS_POPUP | WS_VISIBLE, Rect{0, 0, 64, 64}, {}, 0, nullptr);
        ASSERT_TRUE(window);
        CloseSignals signals;
        std::raise(signal); // the display is still being set up: nobody watches yet
        EXPECT_FALSE(closeArrives(desk, 0.1));
        signals.StartWatching();
        EXPECT_FALSE(closeArrives(desk, 0.1)) << "no window to close yet";
        signals.SetTarget(window);
        EXPECT_TRUE(closeArrives(desk, 10));
        EXPECT_TRUE(signals.Received());
        EXPECT_EQ(g_closes, 1);
        destroyWindow(window);
    }
}

// Without a watcher ever started (a start that ends early), the handlers are put back at the end.
TEST(CloseSignals, HandlersGoBackWithoutAWatcher) {
    struct sigaction before {};
    sigaction(SIGTERM, nullptr, &before);
    {
        CloseSignals signals;
        struct sigaction during {};
        sigaction(SIGTERM, nullptr, &during);
        EXPECT_NE(during.sa_handler, before.sa_handler);
    }
    struct sigaction after {};
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

} // namespace
