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
#include <X11/keysym.h>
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
#include <mutex>
#include <string>
#include <thread>
#include <utility>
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

    // A grid of 32 x 24 points over the 1024 x 768 screen; with a probe area, every other point of it.
    std::vector<unsigned long> probe() {
        std::vector<unsigned long> points;
        const int left = area_.width ? area_.x : 0, top = area_.width ? area_.y : 0;
        const int width = area_.width ? area_.width : 1024, height = area_.width ? area_.height : 768;
        const int step = area_.width ? 2 : 32;
        XImage* image = XGetImage(display_, root_, left, top, width, height, AllPlanes, ZPixmap);
        if (!image) return points;
        for (int y = step / 2; y < height; y += step)
            for (int x = step / 2; x < width; x += step) points.push_back(XGetPixel(image, x, y));
        XDestroyImage(image);
        return points;
    }
    // Probes look only at this part of the screen from now on.
    void probeArea(int x, int y, int width, int height) { area_ = {static_cast<short>(x), static_cast<short>(y),
                                                                    static_cast<unsigned short>(width),
                                                                    static_cast<unsigned short>(height)}; }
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
    // A key pressed and released; answers the time of the release's sending.
    Clock::time_point key(KeySym symbol) {
        const KeyCode code = XKeysymToKeycode(display_, symbol);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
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

    // Every present within `seconds`: when its report came and the probe after it.
    std::vector<std::pair<Clock::time_point, std::vector<unsigned long>>> presentsFor(double seconds) {
        std::vector<std::pair<Clock::time_point, std::vector<unsigned long>>> seen;
        const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        Clock::time_point at;
        benchsupport::presentThatShows(display_, damage_, damageEvent_, end, [&] {
            seen.emplace_back(Clock::now(), probe());
            return false;
        }, at);
        return seen;
    }

private:
    Display* display_ = nullptr;
    Window root_ = 0;
    Damage damage_ = 0;
    int damageEvent_ = 0;
    bool ok_ = false;
    XRectangle area_{};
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

// What each timing here stands on: a private X server for the program and one for the peer, the
// screens seen on them, a folder of its own and the sample course; `ready` is false (the benchmark
// told why) when one of them is missing.
struct Stage {
    Stage(benchmark::State& state, const char* stem)
        : oursXvfb("1024x768x24"), peerXvfb("1024x768x24"), folder(stem), ours(oursXvfb.display()),
          peer(peerXvfb.display()) {
        if (!oursXvfb.ready() || !peerXvfb.ready() || folder.path.empty()) {
            state.SkipWithError("no X server or no temporary folder");
        } else if (!ours.ok() || !peer.ok()) {
            state.SkipWithError("the X server has no damage or test extension");
        } else {
            ready = true;
        }
    }
    // The program on its X server, with settings and data of its own, running the script `script`
    // (in the folder) and logging to program.txt there.
    std::unique_ptr<Child> startProgram(const std::string& script) const {
        const fs::path& home = folder.path;
        return std::make_unique<Child>(
            benchsupport::programUnderTest(), std::vector<std::string>{"--script", (home / script).string()}, course,
            std::vector<std::string>{"DISPLAY=" + oursXvfb.display(), "XDG_CONFIG_HOME=" + (home / "config").string(), "XDG_CACHE_HOME=" + (home / "cache").string(),
                                     "XDG_DATA_HOME=" + (home / "data").string(),
                                     "XDG_RUNTIME_DIR=" + (home / "run").string()},
            log());
    }
    fs::path log() const { return folder.path / "program.txt"; }
    // The SDL responder on the peer's X server; false (the benchmark told) when it did not start.
    bool startPeer(benchmark::State& state) {
        const fs::path presented = folder.path / "presented";
        fs::remove(presented);
        responder.reset();
        responder = std::make_unique<Child>(PARLAVO_EMPTY_SDL, std::vector<std::string>{presented.string(), "--respond"},
                                            course, std::vector<std::string>{"DISPLAY=" + peerXvfb.display()},
                                            folder.path / "responder.txt");
        if (waitFor([&] { return fs::exists(presented); }, 20)) return true;
        state.SkipWithError("the SDL responder did not start");
        return false;
    }

    testsupport::Xvfb oursXvfb, peerXvfb;
    BenchFolder folder;
    Screen ours, peer;
    const fs::path course = fs::path(PARLAVO_SOURCE_DIR) / "course" / "built";
    std::unique_ptr<Child> responder;
    bool ready = false;
};

void BM_ScreenChangeFromHome(benchmark::State& state) {
    Stage stage(state, "parlavo-bench-screens");
    if (!stage.ready) return;
    const fs::path& home = stage.folder.path;
    Screen &oursScreen = stage.ours, &peerScreen = stage.peer;
    const int changes = static_cast<int>(state.range(0));
    double ours = 0, peer = 0, oursPresents = 0, peerPresents = 0;
    for (auto _ : state) {
        // A new learner at home, then the program waits for the clicks.
        std::ofstream(home / "home.txt")
            << "wait-screen 141 60\nclick 541 544\nwait-log List rect is\ntype Ana\nkey Return\n"
               "wait-screen 102 20\nlog bench: at home\nwait-log bench: never said 3600\n";
        fs::remove_all(home / "data");
        const fs::path log = stage.log();
        const auto started = stage.startProgram("home.txt");
        const Child& program = *started;
        if (!stage.startPeer(state)) return;
        if (!waitFor([&] { return logSays(log, "bench: at home"); }, 60)) {
            state.SkipWithError("the program did not reach home");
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
    if (!entry) {
        state.SkipWithError("no such change");
        return;
    }
    Stage stage(state, "parlavo-bench-speech-screens");
    if (!stage.ready || !stage.startPeer(state)) return;
    const fs::path& home = stage.folder.path;
    Screen &oursScreen = stage.ours, &peerScreen = stage.peer;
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
            const fs::path log = stage.log();
            const auto started = stage.startProgram("speech.txt");
            const Child& program = *started;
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

// Feedback at once: from an answer to the first present that shows its feedback (the tick or the
// cross in the activity's top right corner), against the peer's click to its frame as above. Two
// answers: a typed one on "¿Cómo se dice?" (313; Return in its typing box is the result, a wrong
// answer, whose cross is followed by the wrong sound and the model answer) and a clicked one on
// listen and click (164; a picture of its grid, right and wrong by turns). The script takes the
// program to each activity and waits there (wait-file) while the benchmark answers through the X
// server's test extension; only the feedback corner is probed. "typed_ratio" and "clicked_ratio" are
// the medians of ours over the peer's; "unseen" counts the answers whose feedback never showed.
constexpr int kFeedbackX = 968, kFeedbackY = 142, kFeedbackWidth = 40, kFeedbackHeight = 42; // the corner
constexpr int kCellX[] = {424, 694, 424, 694}, kCellY[] = {293, 293, 563, 563};         // listen and click's grid
constexpr double kFeedbackLimitSeconds = 6; // past the longest answer's sounds

// How many times the log holds `text`.
int logCount(const fs::path& log, const std::string& text) {
    std::ifstream in(log);
    const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    int n = 0;
    for (auto at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
    return n;
}
// The number after the last `text` in the log, or -1.
int lastNumberAfter(const fs::path& log, const std::string& text) {
    std::ifstream in(log);
    const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto at = all.rfind(text);
    return at == std::string::npos ? -1 : std::atoi(all.c_str() + at + text.size());
}

void BM_FeedbackAtOnce(benchmark::State& state) {
    constexpr int kClicked = 6, kTyped = 4;
    Stage stage(state, "parlavo-bench-feedback");
    if (!stage.ready || !stage.startPeer(state)) return;
    const fs::path& home = stage.folder.path;
    Screen &oursScreen = stage.ours, &peerScreen = stage.peer;
    oursScreen.probeArea(kFeedbackX, kFeedbackY, kFeedbackWidth, kFeedbackHeight);
    std::vector<double> typed, clicked, peerTimes;
    int unseen = 0;
    const auto file = [&](const std::string& name) { return (home / name).string(); };
    for (auto _ : state) {
        std::ofstream script(home / "feedback.txt");
        script << "wait-screen 141 60\nclick-control Nuevo alumno\ntype Ana\nkey Return\nwait-screen 102 20\n"
                  "navigate 321\nwait-screen 321 30\nclick-control Viajes\nclick-control Continuar\n"
                  "wait-log ILB: adding a list item\nclick-control En el aeropuerto\nwait-screen 317 30\n"
                  "navigate 164\nwait-screen 164 30\nclick-control 1\nclick-control Comenzar\nlog bench: clicks\n"
               << "wait-file " << file("clicked") << " 600\n"
               << "navigate 313\nwait-screen 313 30\nclick-control 1\nclick-control Comenzar\nclick-control Escribir\n";
        for (int i = 0; i < kTyped; ++i) {
            script << (i ? "click-control Siguiente\n" : "") << "type no\nlog bench: typed " << i << "\n"
                   << "wait-file " << file("typed" + std::to_string(i)) << " 600\n";
        }
        script << "wait-log bench: never said 3600\n";
        script.close();
        fs::remove_all(home / "data");
        const fs::path log = stage.log();
        const auto started = stage.startProgram("feedback.txt");
        const Child& program = *started;
        int presents = 0;
        // One answer of ours, `answer` giving it; then one click of the peer's. Feedback that never
        // reaches the screen (drawn and taken away again before anything was presented) counts as the
        // time limit.
        const auto time = [&](std::vector<double>& into, const std::function<Clock::time_point()>& answer) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300)); // a hover's look comes and goes
            oursScreen.forget();
            const auto before = oursScreen.probe();
            const auto sent = answer();
            Clock::time_point shown;
            if (oursScreen.nextScreen(before, kFeedbackLimitSeconds, shown, presents, 0.2)) {
                into.push_back(std::chrono::duration<double, std::milli>(shown - sent).count());
            } else {
                into.push_back(kFeedbackLimitSeconds * 1000);
                ++unseen;
            }
            Side peer{peerScreen, [] { return true; }};
            if (!timeChange(peer)) return false;
            peerTimes.push_back(peer.times.front());
            return true;
        };
        const auto fail = [&](const char* why) { state.SkipWithError(program.running() ? why : "the program ended"); };
        if (!waitFor([&] { return logSays(log, "bench: clicks"); }, 90)) return fail("listen and click was not reached");
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        for (int i = 0; i < kClicked; ++i) {
            const std::string question = "its picture in cell ";
            const int shown = logCount(log, question), right = lastNumberAfter(log, question);
            if (right < 0) return fail("no question was asked");
            const int cell = i % 2 == 0 ? right : (right + 1) % 4;
            oursScreen.move(kCellX[cell] - 8, kCellY[cell]);
            oursScreen.move(kCellX[cell], kCellY[cell]);
            if (!time(clicked, [&] { return oursScreen.click(); })) return fail("the peer's frame was not seen");
            // The next question comes when the answer's sound has ended; the grid takes clicks once its
            // sound has been heard.
            if (!waitFor([&] { return logCount(log, question) > shown; }, 20)) return fail("no next question");
            std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        }
        oursScreen.move(kRestX, kRestY);
        std::ofstream(home / "clicked");
        for (int i = 0; i < kTyped; ++i) {
            if (!waitFor([&] { return logSays(log, "bench: typed " + std::to_string(i)); }, 60))
                return fail("how do you say was not reached");
            std::this_thread::sleep_for(std::chrono::milliseconds(i == 0 ? 1500 : 300));
            if (!time(typed, [&] { return oursScreen.key(XK_Return); })) return fail("the peer's frame was not seen");
            std::ofstream(home / ("typed" + std::to_string(i)));
        }
    }
    const double peer = median(peerTimes);
    state.counters["typed_ms"] = median(typed);
    state.counters["clicked_ms"] = median(clicked);
    state.counters["sdl_responder_ms"] = peer;
    state.counters["typed_ratio"] = median(typed) / peer;
    state.counters["clicked_ratio"] = median(clicked) / peer;
    state.counters["unseen"] = unseen;
}
BENCHMARK(BM_FeedbackAtOnce)->Unit(benchmark::kMillisecond)->Iterations(1);

// The story's first visit against its repeat in one program run: from the lesson bar's step onto the
// story (its arrow from listen and click, 164, committed two seconds after the click: the log line
// "Arrow Button Read") to the first present after which the screen's content (below the lesson bar)
// is what the story shows once settled. The script clicks the arrows; each of `kStarts` program
// starts gives one first visit and `kRepeats` repeats, the learner back on 164 through the other
// arrow between them. The log lines are timed as they arrive through a pipe, the presents through
// the damage extension. "ratio" is the median of the first visits over the median of the repeats.
constexpr int kContentTop = 104; // below the lesson bar

// The program with its output read on a thread of its own, each line stamped when it arrived.
class TimedLog {
public:
    TimedLog(const Stage& stage, const std::string& script) {
        int out[2];
        if (pipe(out) != 0) return;
        const fs::path& home = stage.folder.path;
        pid_ = benchsupport::spawnToFd(benchsupport::programUnderTest(), {"--script", (home / script).string()},
                                       stage.course,
                                       {"DISPLAY=" + stage.oursXvfb.display(), "XDG_CONFIG_HOME=" + (home / "config").string(), "XDG_CACHE_HOME=" + (home / "cache").string(),
                                        "XDG_DATA_HOME=" + (home / "data").string(),
                                        "XDG_RUNTIME_DIR=" + (home / "run").string()},
                                       out[1]);
        close(out[1]);
        reader_ = std::thread([this, fd = out[0]] {
            std::string pending;
            char buffer[4096];
            for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
                const auto now = Clock::now();
                pending.append(buffer, static_cast<std::size_t>(n));
                std::lock_guard lock(mutex_);
                for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
                    lines_.emplace_back(now, pending.substr(0, end));
            }
            close(fd);
        });
    }
    ~TimedLog() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (reader_.joinable()) reader_.join();
    }
    TimedLog(const TimedLog&) = delete;
    TimedLog& operator=(const TimedLog&) = delete;
    bool running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

    // The first line from line `from` on that holds `text`: its index and arrival; false when none
    // came within `seconds`.
    bool find(const std::string& text, std::size_t from, double seconds, std::size_t& index, Clock::time_point& at) {
        return waitFor(
            [&] {
                std::lock_guard lock(mutex_);
                for (std::size_t i = from; i < lines_.size(); ++i)
                    if (lines_[i].second.find(text) != std::string::npos) {
                        index = i;
                        at = lines_[i].first;
                        return true;
                    }
                return false;
            },
            seconds);
    }

private:
    pid_t pid_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::vector<std::pair<Clock::time_point, std::string>> lines_;
};

void BM_StoryFirstVisit(benchmark::State& state) {
    constexpr int kStarts = 4, kRepeats = 3;
    constexpr double kSettledShare = 0.01; // of the probe points a settled screen may still differ in
    constexpr double kWatchSeconds = 4;    // from the arrow's click: its step, the story and its settling
    Stage stage(state, "parlavo-bench-story");
    if (!stage.ready) return;
    const fs::path& home = stage.folder.path;
    Screen& screen = stage.ours;
    screen.probeArea(0, kContentTop, 1024, 768 - kContentTop);
    const auto file = [&](const std::string& name) { return (home / name).string(); };
    std::vector<double> first, repeat;
    for (auto _ : state) {
        for (int start = 0; start < kStarts; ++start) {
            // A new learner on listen and click of the travel course's first chapter once the
            // program's start-up work is done; then onto the story and back as the benchmark says.
            std::ofstream script(home / "story.txt");
            script << "wait-screen 141 60\nclick-control Nuevo alumno\ntype Ana\nkey Return\nwait-screen 102 20\n"
                      "click-control 321\nwait-screen 321 30\nclick-control Continuar\nclick-control En el aeropuerto\n"
                      "wait-screen 317 30\nclick 264 72\nwait-screen 146 20\nclick 264 72\nwait-screen 164 20\n"
                      "wait-log PLVInitThread: Complete 60\n";
            for (int i = 0; i <= kRepeats; ++i) {
                script << "log bench: at " << i << "\nwait-file " << file("go" + std::to_string(i))
                       << " 600\nclick 264 72\nwait-screen 135 30\nlog bench: on the story\n"
                       << "wait-file " << file("back" + std::to_string(i)) << " 600\nclick 240 72\nwait-screen 164 30\n";
            }
            script << "wait-log bench: never said 3600\n";
            script.close();
            for (int i = 0; i <= kRepeats; ++i) {
                fs::remove(home / ("go" + std::to_string(i)));
                fs::remove(home / ("back" + std::to_string(i)));
            }
            fs::remove_all(home / "data");
            TimedLog program(stage, "story.txt");
            const auto fail = [&](const char* why) { state.SkipWithError(program.running() ? why : "the program ended"); };
            std::size_t line = 0;
            for (int i = 0; i <= kRepeats; ++i) {
                Clock::time_point at, committed;
                if (!program.find("bench: at " + std::to_string(i), line, 90, line, at))
                    return fail("listen and click was not reached");
                // The previous screen's entrance and sounds are over.
                std::this_thread::sleep_for(std::chrono::milliseconds(1000));
                screen.forget();
                std::ofstream(home / ("go" + std::to_string(i)));
                const auto presents = screen.presentsFor(kWatchSeconds);
                const auto settled = screen.probe();
                if (!program.find("Arrow Button Read", line, 1, line, committed)) return fail("the arrow did not commit");
                if (!program.find("bench: on the story", line, 1, line, at)) return fail("the story was not reached");
                const auto shows = std::find_if(presents.begin(), presents.end(), [&](const auto& p) {
                    return p.first > committed && Screen::changed(p.second, settled) <= kSettledShare;
                });
                if (shows == presents.end()) return fail("no present showed the story");
                (i == 0 ? first : repeat).push_back(std::chrono::duration<double, std::milli>(shows->first - committed).count());
                std::ofstream(home / ("back" + std::to_string(i)));
            }
        }
    }
    state.counters["first_ms"] = first.empty() ? 0 : median(first);
    state.counters["repeat_ms"] = repeat.empty() ? 0 : median(repeat);
    state.counters["ratio"] = first.empty() || repeat.empty() ? 0 : median(first) / median(repeat);
}
BENCHMARK(BM_StoryFirstVisit)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
