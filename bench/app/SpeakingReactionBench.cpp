// The wait after speaking, as a learner sees it: from the end of the voice to the first present
// that shows the café's reaction to the answer (the matched response lit green on the responses
// panel), in the program's own window on a private X server. The answers reach the program as a
// learner's voice does: a wave file heard through the program's wave-file microphone in real time,
// recorded by its pass-through capture in 0.2 s buffers and passed on to the recognizer. Each of
// the café's three questions is answered ("A coffee, please", "Yes, please", "A muffin, please";
// espeak-ng after a third of a second of the room's quiet), in `kRounds` visits of the café; the
// first two are timed (the third leads on to the goodbye at once, its highlight never shown).
// Argument 0: dry voices; 1: room-like ones (reverberation and noise 40 dB under the voice's
// loudest, see SaidInARoom.h),
// timed from the end of the dry voice within them. The time of the voice's end is when the capture
// started (its log line, read from the program's output as it comes) plus the voice's end in the
// file; presents are seen through the X server's damage extension. "wait_s" is the median, with
// its goal: 0.7 s dry, 0.85 s room-like.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/app/Presents.h"
#include "bench/app/Spawn.h"
#include "bench/speech/SaidInARoom.h"
#include "platform/audio/WaveFile.h"
#include "tests/support/Xvfb.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 3;
constexpr std::uint32_t kRate = 16000;
constexpr double kLeadSeconds = 0.3;
// A quiet room: its noise 40 dB under the voice's loudest.
constexpr double kRoomNoiseDb = 40;
// Where the responses panel stands on the 1024 x 768 screen (left or right of the scene's picture),
// and the green of the matched response's highlight.
constexpr int kPanelX = 200, kPanelY = 350, kPanelWidth = 620, kPanelHeight = 195;
constexpr unsigned long kHighlight = 0x009900;
constexpr int kHighlightPixels = 200;

struct Answer {
    const char* name;
    const char* phrase;
    bool timed; // the last answer leads on to the goodbye at once, with no highlight shown
};
constexpr Answer kAnswers[] = {
    {"coffee", "A coffee, please", true}, {"milk", "Yes, please", true}, {"muffin", "A muffin, please", false}};

// The program's output, line by line with the time each came, read from a pipe as it is written.
class Output {
public:
    explicit Output(int fd) : fd_(fd), reader_([this] { read(); }) {}
    ~Output() {
        reader_.join();
        close(fd_);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    // The first line after line `from` that holds `text`: its index and time; false after `seconds`.
    bool find(const std::string& text, std::size_t from, double seconds, std::size_t& index, Clock::time_point& at) {
        std::unique_lock lock(lock_);
        bool found = false;
        wake_.wait_for(lock, std::chrono::duration<double>(seconds), [&] {
            for (std::size_t i = from; i < lines_.size() && !found; ++i) {
                if (lines_[i].second.find(text) != std::string::npos) {
                    found = true;
                    index = i;
                    at = lines_[i].first;
                }
            }
            return found || ended_;
        });
        return found;
    }

private:
    void read() {
        std::string partial;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            const auto now = Clock::now();
            std::lock_guard lock(lock_);
            if (n <= 0) {
                ended_ = true;
                wake_.notify_all();
                return;
            }
            partial.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t nl; (nl = partial.find('\n')) != std::string::npos; partial.erase(0, nl + 1)) {
                lines_.emplace_back(now, partial.substr(0, nl));
            }
            wake_.notify_all();
        }
    }

    int fd_;
    std::mutex lock_; // guards lines_ and ended_
    std::condition_variable wake_;
    std::vector<std::pair<Clock::time_point, std::string>> lines_;
    bool ended_ = false;
    std::thread reader_;
};

// The responses panel as a client of the X server sees it, present by present.
class Panel {
public:
    explicit Panel(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
        int error = 0;
        if (!display_ || !XDamageQueryExtension(display_, &damageEvent_, &error)) return;
        root_ = DefaultRootWindow(display_);
        damage_ = XDamageCreate(display_, root_, XDamageReportRawRectangles);
    }
    ~Panel() {
        if (damage_) XDamageDestroy(display_, damage_);
        if (display_) XCloseDisplay(display_);
    }
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;
    bool ok() const { return damage_ != 0; }

    // The highlight as shown now: where its green pixels are (a hash of them; 0 when it is not shown).
    std::size_t highlight() {
        XImage* image = XGetImage(display_, root_, kPanelX, kPanelY, kPanelWidth, kPanelHeight, AllPlanes, ZPixmap);
        if (!image) return 0;
        int green = 0;
        std::size_t hash = 0;
        for (int y = 0; y < kPanelHeight; ++y) {
            for (int x = 0; x < kPanelWidth; ++x) {
                if ((XGetPixel(image, x, y) & 0xFFFFFF) == kHighlight) {
                    ++green;
                    hash = hash * 31 + static_cast<std::size_t>(y * kPanelWidth + x) + 1;
                }
            }
        }
        XDestroyImage(image);
        return green >= kHighlightPixels ? hash : 0;
    }
    // The time of the first present that shows a highlight other than `before` (the one shown when
    // listening began, or none: the highlight of an answer stays while the next question is asked);
    // false after `seconds`.
    bool newHighlight(std::size_t before, double seconds, Clock::time_point& at) {
        const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        return benchsupport::presentThatShows(display_, damage_, damageEvent_, end, [&] {
            const std::size_t now = highlight();
            return now != 0 && now != before;
        }, at);
    }

private:
    Display* display_ = nullptr;
    Window root_ = 0;
    Damage damage_ = 0;
    int damageEvent_ = 0;
};

// The answers spoken into `folder`, dry or in a room, after the lead of quiet; each with where its
// dry voice ends (seconds into the file). Empty when espeak-ng failed.
std::vector<double> speakAnswers(const fs::path& folder, bool room) {
    std::vector<double> ends;
    for (const Answer& a : kAnswers) {
        const fs::path dry = folder / (std::string(a.name) + "-dry.wav");
        const std::string command = "espeak-ng -v en-us -w '" + dry.string() + "' '" + a.phrase + "'";
        if (std::system(command.c_str()) != 0) return {};
        const auto wave = platform::audio::readWaveFile(dry);
        if (!wave) return {};
        std::vector<std::int16_t> voice(static_cast<std::size_t>(kLeadSeconds * kRate), 0);
        const auto dryVoice = platform::audio::toMono16(*wave, kRate);
        voice.insert(voice.end(), dryVoice.begin(), dryVoice.end());
        const auto samples = room ? benchspeech::inARoom(voice, 1.5, kRoomNoiseDb) : voice;
        const auto bytes = platform::audio::makeWave(
            {1, kRate, 16}, {reinterpret_cast<const std::uint8_t*>(samples.data()), samples.size() * 2});
        std::ofstream(folder / (std::string(a.name) + ".wav"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ends.push_back(static_cast<double>(benchspeech::voiceEnd(voice)) / kRate);
    }
    return ends;
}

void BM_EndOfSpeechToReaction(benchmark::State& state) {
    const bool room = state.range(0) != 0;
    testsupport::Xvfb xvfb("1024x768x24");
    std::string folderName = (fs::temp_directory_path() / "parlavo-bench-reaction-XXXXXX").string();
    if (!xvfb.ready() || !mkdtemp(folderName.data())) {
        state.SkipWithError("no X server or no temporary folder");
        return;
    }
    const fs::path home = folderName;
    struct Remove {
        fs::path path;
        ~Remove() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } remove{home};
    fs::create_directory(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
    const std::vector<double> ends = speakAnswers(home, room);
    if (ends.empty()) {
        state.SkipWithError("espeak-ng failed");
        return;
    }
    Panel panel(xvfb.display());
    if (!panel.ok()) {
        state.SkipWithError("the X server has no damage extension");
        return;
    }
    std::vector<double> waits;
    for (auto _ : state) {
        // A new learner (female, 30) on the simulations menu; then the café, each answer spoken once
        // the benchmark has seen the reaction to the one before.
        std::ofstream script(home / "cafe.txt");
        script << "wait-screen 141 60\nclick-control Nuevo alumno\ntype Ana\nkey Return\nwait-screen 102 20\n"
                  "navigate 322\nwait-screen 322 30\nclick-control 325\nwait-screen 325 30\n"
                  "click-control 184\nclick-control 174\nkey End\nkey Backspace\nkey Backspace\ntype 30\n";
        int heard = 0;
        for (int round = 0; round < kRounds; ++round) {
            for (std::size_t i = 0; i < std::size(kAnswers); ++i) {
                script << "speak " << (home / (std::string(kAnswers[i].name) + ".wav")).string() << "\n";
                if (i == 0) script << "click-control 169\nwait-screen 348 30\n";
                script << "wait-file " << (home / ("heard" + std::to_string(++heard))).string() << " 120\n";
            }
            script << "wait-screen 325 60\n";
        }
        script << "quit\n";
        script.close();
        int pipeFds[2];
        if (pipe(pipeFds) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        const pid_t pid = benchsupport::spawnToFd(
            benchsupport::programUnderTest(), {"--script", (home / "cafe.txt").string()},
            fs::path(PARLAVO_SOURCE_DIR) / "course" / "built",
            {"DISPLAY=" + xvfb.display(), "XDG_CONFIG_HOME=" + (home / "config").string(), "XDG_CACHE_HOME=" + (home / "cache").string(),
             "XDG_DATA_HOME=" + (home / "data").string(), "XDG_RUNTIME_DIR=" + (home / "run").string()},
            pipeFds[1]);
        close(pipeFds[1]);
        Output output(pipeFds[0]);
        std::size_t line = 0;
        const char* failed = pid <= 0 ? "the program did not start" : nullptr;
        for (int n = 0; n < heard && !failed; ++n) {
            const std::size_t which = static_cast<std::size_t>(n) % std::size(kAnswers);
            Clock::time_point at, shown;
            std::size_t index = 0;
            if (!output.find(std::string("hears ") + (home / kAnswers[which].name).string(), line, 120, index, at) ||
                !output.find("OpenWaveIn = Done", index, 120, line, at)) {
                failed = "no listening began";
            } else if (!kAnswers[which].timed) {
                std::size_t result = 0;
                if (!output.find(std::string("SRWN: <") + kAnswers[which].phrase, line, 30, result, at)) failed = "no answer";
                std::ofstream(home / ("heard" + std::to_string(n + 1)));
            } else if (!panel.newHighlight(panel.highlight(), 30, shown)) {
                failed = "no reaction was shown";
            } else {
                const auto voiceEnded = at + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(ends[which]));
                waits.push_back(std::chrono::duration<double>(shown - voiceEnded).count());
                std::ofstream(home / ("heard" + std::to_string(n + 1)));
            }
        }
        if (pid > 0) {
            if (failed) kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (failed) {
            state.SkipWithError(failed);
            return;
        }
    }
    std::sort(waits.begin(), waits.end());
    state.counters["wait_s"] = waits[waits.size() / 2];
    state.counters["wait_min_s"] = waits.front();
    state.counters["wait_max_s"] = waits.back();
}
BENCHMARK(BM_EndOfSpeechToReaction)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
