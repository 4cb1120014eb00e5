// A screen change as a learner sees it: from a click on a home-screen button (the basic course's
// entry) to the first present that shows the next screen, in the program's own window on a private
// X server. The peer is an SDL program that answers each click with a new full frame (EmptySdl.cpp
// --respond), alone on an X server of its own made like the program's. The click comes from the X
// server's test extension, as a real one would; presents are seen through the damage extension,
// and a present shows the next screen when at least half of a grid of probe points differ from
// before the click (the button's own pressed look changes a few). After each timed change the
// program goes home again through the global bar, untimed. Both programs are started before the
// timing, and the changes alternate between them (one of ours, one of the peer's, the order
// swapped each round), so that both see the same load on the machine. "ratio" is the median of
// ours over the median of the peer's.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/app/Spawn.h"
#include "tests/support/Xvfb.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using benchsupport::Child;
using benchsupport::logSays;
using benchsupport::waitFor;

// The screen as seen by a client of the X server: clicks, presents, probe points.
class Screen {
public:
    explicit Screen(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
        int event = 0, error = 0, major = 0, minor = 0;
        if (!display_ || !XDamageQueryExtension(display_, &damageEvent_, &error) ||
            !XTestQueryExtension(display_, &event, &error, &major, &minor)) {
            return;
        }
        root_ = DefaultRootWindow(display_);
        damage_ = XDamageCreate(display_, root_, XDamageReportRawRectangles);
        ok_ = true;
    }
    ~Screen() {
        if (damage_) XDamageDestroy(display_, damage_);
        if (display_) XCloseDisplay(display_);
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
    bool ok() const { return ok_; }

    // A grid of 32 x 24 points over the 1024 x 768 screen.
    std::vector<unsigned long> probe() {
        std::vector<unsigned long> points;
        XImage* image = XGetImage(display_, root_, 0, 0, 1024, 768, AllPlanes, ZPixmap);
        if (!image) return points;
        for (int y = 16; y < 768; y += 32)
            for (int x = 16; x < 1024; x += 32) points.push_back(XGetPixel(image, x, y));
        XDestroyImage(image);
        return points;
    }
    static double changed(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b) {
        if (a.size() != b.size() || a.empty()) return 1;
        std::size_t n = 0;
        for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
        return static_cast<double>(n) / static_cast<double>(a.size());
    }
    void move(int x, int y) {
        XTestFakeMotionEvent(display_, 0, x, y, CurrentTime);
        XFlush(display_);
    }
    // Press and release at once; answers the time of the release's sending.
    Clock::time_point click() {
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XFlush(display_);
        return Clock::now();
    }
    // Drops the damage seen so far.
    void forget() {
        XSync(display_, False);
        while (XPending(display_)) {
            XEvent e;
            XNextEvent(display_, &e);
        }
        XDamageSubtract(display_, damage_, None, None);
    }
    // The time of the first present after which the probe differs from `before` in at least half
    // its points; false when none comes within `seconds`. `presents` counts the presents seen up to
    // it (a button's pressed look may come first).
    bool nextScreen(const std::vector<unsigned long>& before, double seconds, Clock::time_point& at, int& presents) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        const int fd = ConnectionNumber(display_);
        while (Clock::now() < end) {
            if (!XPending(display_)) {
                pollfd p{fd, POLLIN, 0};
                poll(&p, 1, 50);
                continue;
            }
            XEvent e;
            XNextEvent(display_, &e);
            if (e.type != damageEvent_ + XDamageNotify) continue;
            const auto seen = Clock::now();
            ++presents;
            XDamageSubtract(display_, damage_, None, None);
            if (changed(before, probe()) >= 0.5) {
                at = seen;
                return true;
            }
        }
        return false;
    }

private:
    Display* display_ = nullptr;
    Window root_ = 0;
    Damage damage_ = 0;
    int damageEvent_ = 0;
    bool ok_ = false;
};

constexpr int kBasicEntryX = 160, kBasicEntryY = 410; // home's basic course entry
constexpr int kGlobalHomeX = 24, kGlobalHomeY = 31;   // the global bar's home item
constexpr int kRestX = 960, kRestY = 740;             // empty backdrop

// One side of the comparison: its screen and how it goes back after a change.
struct Side {
    Side(Screen& on, std::function<bool()> goBack) : screen(on), back(std::move(goBack)) {}
    Screen& screen;
    std::function<bool()> back;
    std::vector<double> times;
    int presents = 0;
};

// Times one click on the basic course's entry, then goes back (untimed); false when the change was
// not seen. The presents it took are counted, the last one showing the next screen.
bool timeChange(Side& side) {
    side.screen.move(kBasicEntryX, kBasicEntryY);
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // hover effects come and go
    side.screen.forget();
    const auto before = side.screen.probe();
    const auto sent = side.screen.click();
    Clock::time_point shown;
    if (!side.screen.nextScreen(before, 10, shown, side.presents)) return false;
    side.times.push_back(std::chrono::duration<double, std::milli>(shown - sent).count());
    return side.back();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_ScreenChangeFromHome(benchmark::State& state) {
    testsupport::Xvfb oursXvfb("1024x768x24"), peerXvfb("1024x768x24");
    std::string folder = (fs::temp_directory_path() / "parlavo-bench-screens-XXXXXX").string();
    if (!oursXvfb.ready() || !peerXvfb.ready() || !mkdtemp(folder.data())) {
        state.SkipWithError("no X server or no temporary folder");
        return;
    }
    const fs::path home = folder;
    struct RemoveAtEnd {
        fs::path folder;
        ~RemoveAtEnd() {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } removeAtEnd{home};
    fs::create_directory(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
    const fs::path course = fs::path(PARLAVO_SOURCE_DIR) / "course" / "built";
    Screen oursScreen(oursXvfb.display()), peerScreen(peerXvfb.display());
    if (!oursScreen.ok() || !peerScreen.ok()) {
        state.SkipWithError("the X server has no damage or test extension");
        return;
    }
    const int changes = static_cast<int>(state.range(0));
    double ours = 0, peer = 0, oursPresents = 0, peerPresents = 0;
    for (auto _ : state) {
        // A new learner at home, then the program waits for the clicks.
        std::ofstream(home / "home.txt")
            << "wait-screen 141 60\nclick 541 544\nwait-log List rect is\ntype Ana\nkey Return\n"
               "wait-screen 102 20\nlog bench: at home\nwait-log bench: never said 3600\n";
        fs::remove_all(home / "data");
        const fs::path log = home / "program.txt";
        Child program(benchsupport::programUnderTest(), {"--script", (home / "home.txt").string()}, course,
                      {"DISPLAY=" + oursXvfb.display(), "XDG_CONFIG_HOME=" + (home / "config").string(),
                       "XDG_DATA_HOME=" + (home / "data").string(), "XDG_RUNTIME_DIR=" + (home / "run").string()},
                      log);
        const fs::path presented = home / "presented";
        fs::remove(presented);
        Child responder(PARLAVO_EMPTY_SDL, {presented.string(), "--respond"}, course,
                        {"DISPLAY=" + peerXvfb.display()}, home / "responder.txt");
        if (!waitFor([&] { return logSays(log, "bench: at home"); }, 60)) {
            state.SkipWithError("the program did not reach home");
            return;
        }
        if (!waitFor([&] { return fs::exists(presented); }, 20)) {
            state.SkipWithError("the SDL responder did not start");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        oursScreen.move(kRestX, kRestY);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto homeProbe = oursScreen.probe();
        Side oursSide{oursScreen, [&] {
                          oursScreen.move(kGlobalHomeX, kGlobalHomeY);
                          oursScreen.click();
                          oursScreen.move(kRestX, kRestY);
                          return waitFor([&] { return Screen::changed(homeProbe, oursScreen.probe()) < 0.05; }, 10);
                      }};
        Side peerSide{peerScreen, [] {
                          std::this_thread::sleep_for(std::chrono::milliseconds(100));
                          return true;
                      }};
        for (int i = 0; i < changes; ++i) {
            Side& first = i % 2 == 0 ? oursSide : peerSide;
            Side& second = i % 2 == 0 ? peerSide : oursSide;
            if (!timeChange(first) || !timeChange(second)) {
                state.SkipWithError(program.running() ? "a screen change was not seen" : "the program ended");
                return;
            }
        }
        ours = median(oursSide.times);
        peer = median(peerSide.times);
        oursPresents = static_cast<double>(oursSide.presents) / changes;
        peerPresents = static_cast<double>(peerSide.presents) / changes;
    }
    state.counters["ours_ms"] = ours;
    state.counters["sdl_responder_ms"] = peer;
    state.counters["ratio"] = ours / peer;
    state.counters["ours_presents"] = oursPresents;
    state.counters["sdl_responder_presents"] = peerPresents;
}
BENCHMARK(BM_ScreenChangeFromHome)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
