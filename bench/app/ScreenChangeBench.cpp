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

#include "bench/app/Presents.h"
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
    // The time of the first present after which the probe differs from `before` in at least `share`
    // of its points; false when none comes within `seconds`. `presents` counts the presents seen up to
    // it (a button's pressed look may come first).
    bool nextScreen(const std::vector<unsigned long>& before, double seconds, Clock::time_point& at, int& presents,
                    double share = 0.5) {
        const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        return benchsupport::presentThatShows(display_, damage_, damageEvent_, end,
                                              [&] { return changed(before, probe()) >= share; }, at, &presents);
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
constexpr int kVocabularyEntryX = 680, kVocabularyEntryY = 494;   // the basic course's basic words
constexpr int kConversationEntryX = 510, kConversationEntryY = 586; // the conversation intro's start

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

// A temporary folder of a benchmark's own, with the private runtime folder its programs need (the
// single-instance lock lives there); removed at the end. Empty when it could not be made.
struct BenchFolder {
    explicit BenchFolder(const char* stem) {
        std::string folder = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
        if (!mkdtemp(folder.data())) return;
        path = folder;
        fs::create_directory(path / "run");
        fs::permissions(path / "run", fs::perms::owner_all);
    }
    ~BenchFolder() {
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
    fs::path path;
};

void BM_ScreenChangeFromHome(benchmark::State& state) {
    testsupport::Xvfb oursXvfb("1024x768x24"), peerXvfb("1024x768x24");
    const BenchFolder folder("parlavo-bench-screens");
    if (!oursXvfb.ready() || !peerXvfb.ready() || folder.path.empty()) {
        state.SkipWithError("no X server or no temporary folder");
        return;
    }
    const fs::path& home = folder.path;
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

// Into a screen that listens: the click on a screen's entry to one that uses speech, whose coming
// releases the sound device for the microphone, first visit (the screen made) and repeat (the
// screen kept by the frame). Each of `kStarts` program starts gives one first visit and
// `kRepeats` repeats; between the changes the program's script goes back to the screen the
// change starts from, told by a file the benchmark makes. The peer and the timing are those of the
// screen change from home; "first_ratio" and "repeat_ratio" are the medians of ours over the peer's.
struct SpeechEntry {
    int via;      // the screen the learner comes to `from` through (its layout follows), or 0
    int from, to;
    int x, y;     // the entry's control on the `from` screen
    double share; // of the probe points the next screen changes (both keep the backdrop)
};
constexpr SpeechEntry kSpeechEntries[] = {
    {0, 322, 324, kVocabularyEntryX, kVocabularyEntryY, 0.2},
    {322, 337, 170, kConversationEntryX, kConversationEntryY, 0.2},
};

void BM_ScreenChangeIntoSpeech(benchmark::State& state) {
    constexpr int kStarts = 4, kRepeats = 5;
    const SpeechEntry* entry = nullptr;
    for (const auto& e : kSpeechEntries)
        if (e.from == state.range(0) && e.to == state.range(1)) entry = &e;
    testsupport::Xvfb oursXvfb("1024x768x24"), peerXvfb("1024x768x24");
    const BenchFolder folder("parlavo-bench-speech-screens");
    if (!entry || !oursXvfb.ready() || !peerXvfb.ready() || folder.path.empty()) {
        state.SkipWithError("no such change, no X server or no temporary folder");
        return;
    }
    const fs::path& home = folder.path;
    const fs::path course = fs::path(PARLAVO_SOURCE_DIR) / "course" / "built";
    Screen oursScreen(oursXvfb.display()), peerScreen(peerXvfb.display());
    if (!oursScreen.ok() || !peerScreen.ok()) {
        state.SkipWithError("the X server has no damage or test extension");
        return;
    }
    const fs::path presented = home / "presented";
    fs::remove(presented);
    Child responder(PARLAVO_EMPTY_SDL, {presented.string(), "--respond"}, course, {"DISPLAY=" + peerXvfb.display()},
                    home / "responder.txt");
    if (!waitFor([&] { return fs::exists(presented); }, 20)) {
        state.SkipWithError("the SDL responder did not start");
        return;
    }
    const std::string via = entry->via ? "navigate " + std::to_string(entry->via) + "\nwait-screen " +
                                             std::to_string(entry->via) + " 20\n"
                                       : "";
    const std::string from = via + "navigate " + std::to_string(entry->from) + "\nwait-screen " +
                             std::to_string(entry->from) + " 20\n";
    std::vector<double> first, repeat, peerTimes;
    for (auto _ : state) {
        for (int start = 0; start < kStarts; ++start) {
            // A new learner at home, then at the screen the change starts from; after each change
            // the script goes back there once the benchmark says so.
            std::ofstream script(home / "speech.txt");
            script << "wait-screen 141 60\nclick 541 544\nwait-log List rect is\ntype Ana\nkey Return\n"
                      "wait-screen 102 20\n" << from << "log bench: at 0\n";
            for (int i = 1; i <= kRepeats; ++i) {
                script << "wait-file " << (home / ("back" + std::to_string(i))).string() << " 600\n" << from
                       << "log bench: at " << i << "\n";
            }
            script << "wait-log bench: never said 3600\n";
            script.close();
            for (int i = 1; i <= kRepeats; ++i) fs::remove(home / ("back" + std::to_string(i)));
            fs::remove_all(home / "data");
            const fs::path log = home / "program.txt";
            Child program(benchsupport::programUnderTest(), {"--script", (home / "speech.txt").string()}, course,
                          {"DISPLAY=" + oursXvfb.display(), "XDG_CONFIG_HOME=" + (home / "config").string(),
                           "XDG_DATA_HOME=" + (home / "data").string(), "XDG_RUNTIME_DIR=" + (home / "run").string()},
                          log);
            Side oursSide{oursScreen, [] { return true; }};
            Side peerSide{peerScreen, [] {
                              std::this_thread::sleep_for(std::chrono::milliseconds(100));
                              return true;
                          }};
            for (int i = 0; i <= kRepeats; ++i) {
                if (!waitFor([&] { return logSays(log, "bench: at " + std::to_string(i)); }, 60)) {
                    state.SkipWithError(program.running() ? "the program did not reach the screen" : "the program ended");
                    return;
                }
                // The speech start-up and the screen's own entrance are over.
                std::this_thread::sleep_for(std::chrono::milliseconds(i == 0 ? 3000 : 700));
                Side& firstSide = i % 2 == 0 ? oursSide : peerSide;
                Side& secondSide = i % 2 == 0 ? peerSide : oursSide;
                for (Side* side : {&firstSide, &secondSide}) {
                    const bool ours = side == &oursSide;
                    side->screen.move(ours ? entry->x : kBasicEntryX, ours ? entry->y : kBasicEntryY);
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    side->screen.forget();
                    const auto before = side->screen.probe();
                    const auto sent = side->screen.click();
                    Clock::time_point shown;
                    if (!side->screen.nextScreen(before, 10, shown, side->presents, ours ? entry->share : 0.5)) {
                        state.SkipWithError(program.running() ? "a screen change was not seen" : "the program ended");
                        return;
                    }
                    side->times.push_back(std::chrono::duration<double, std::milli>(shown - sent).count());
                }
                oursScreen.move(kRestX, kRestY);
                if (i < kRepeats) std::ofstream(home / ("back" + std::to_string(i + 1)));
            }
            first.push_back(oursSide.times.front());
            repeat.insert(repeat.end(), oursSide.times.begin() + 1, oursSide.times.end());
            peerTimes.insert(peerTimes.end(), peerSide.times.begin(), peerSide.times.end());
        }
    }
    const double peer = median(peerTimes);
    state.counters["first_ms"] = median(first);
    state.counters["repeat_ms"] = median(repeat);
    state.counters["sdl_responder_ms"] = peer;
    state.counters["first_ratio"] = median(first) / peer;
    state.counters["repeat_ratio"] = median(repeat) / peer;
}
BENCHMARK(BM_ScreenChangeIntoSpeech)->Args({322, 324})->Args({337, 170})->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
