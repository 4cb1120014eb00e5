// The card game's first showing and its memory, in the program itself (headless, on the sample
// course, through its script hook), each program run a new process as a learner's run is.
//
// BM_CardGameFirstVisit: the learner reaches the game selection of chapter 01 and, once the program's
// start-up work is done, goes to the card game: the time from that navigation to the card game's
// room on show (presented before its host's movie is set up, "GoFish ==> Setup Movie" in the log).
// The peer is another exercise screen's first showing from the same place: the pre-test, which like
// the card game is the run's first screen that listens (both open the speech database there), to its
// page shown. Runs alternate between the two; "ratio" is the median of ours over the median of the
// peer's; "opening_ms" is the card game's time on to its opening segment started. The times come
// from the program's log lines as they arrive.
//
// BM_CardGamePeakMemory: the program's peak resident memory after ten visits of the card game (each
// back to the game selection) against its peak after one; "ratio" is ten over one.
//
// Pin to one core for a stable ratio: taskset -c N bench_card_game_visit --benchmark_repetitions=3.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/app/Spawn.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path kCourse = fs::path(PARLAVO_SOURCE_DIR) / "course" / "built";

// From the start to the game selection of chapter 01 (the 1024 layout's places, as the card game's
// walk clicks them), waiting there until the init thread has started the speech server.
const std::string kToGameSelection =
    "wait-screen 141 60\nclick-control Nuevo alumno\ntype Ana\nkey Return\nwait-screen 102 20\n"
    "navigate 321\nwait-screen 321 30\nclick 157 196\nclick 908 673\nwait-log ILB: adding a list item\n"
    "click 600 310\nwait-screen 317 30\nclick 240 72\nwait-screen 137 30\nwait-log PLVInitThread: Complete 60\n";

std::string visit(int screen, const std::string& shown) {
    return kToGameSelection + "log bench: visit\nnavigate " + std::to_string(screen) + "\nwait-screen " +
           std::to_string(screen) + " 30\n" + shown + "log bench: shown\nquit\n";
}

const std::string kCardGame = "wait-log GoFish ==> PlaySegment: 1700 30\n";

// The card game shown `times` times, back to the game selection after each.
std::string visits(int times) {
    std::string s = kToGameSelection;
    for (int i = 0; i < times; ++i) s += "navigate 177\nwait-screen 177 30\nnavigate 137\nwait-screen 137 30\n";
    return s + "quit\n";
}

struct Run {
    bool ok = false;
    double visitMs = 0;  // from "bench: visit" to the line that says the screen is on show
    double shownMs = 0;  // from "bench: visit" to "bench: shown", as the lines came
    double peakMb = 0;
};

class Scene {
public:
    Scene() {
        std::string folder = (fs::temp_directory_path() / "parlavo-bench-card-game-XXXXXX").string();
        if (!mkdtemp(folder.data())) return;
        home_ = folder;
        fs::create_directory(home_ / "run");
        fs::permissions(home_ / "run", fs::perms::owner_all);
        env_ = {"XDG_CONFIG_HOME=" + (home_ / "config").string(), "XDG_CACHE_HOME=" + (home_ / "cache").string(), "XDG_DATA_HOME=" + (home_ / "data").string(),
                "XDG_RUNTIME_DIR=" + (home_ / "run").string(), "PARLAVO_UI=headless"};
    }
    ~Scene() {
        std::error_code ignored;
        if (!home_.empty()) fs::remove_all(home_, ignored);
    }
    bool ready() const { return !home_.empty(); }

    // One run of the program on `script`, as a new learner's first run; `onShow` is the log line
    // that tells the screen visited is on show ("bench: shown" unless given).
    Run run(const std::string& script, const std::string& onShow = "bench: shown") {
        Run result;
        std::error_code ignored;
        fs::remove_all(home_ / "data", ignored);
        const fs::path file = home_ / "script.txt";
        if (FILE* f = std::fopen(file.c_str(), "w")) {
            std::fputs(script.c_str(), f);
            std::fclose(f);
        }
        int out[2];
        if (pipe(out) != 0) return result;
        const pid_t pid =
            benchsupport::spawnToFd(benchsupport::programUnderTest(), {"--script", file.string()}, kCourse, env_, out[1]);
        close(out[1]);
        if (pid < 0) {
            close(out[0]);
            return result;
        }
        std::string pending;
        Clock::time_point visit{}, onShowAt{}, shown{};
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n <= 0) break;
            const auto now = Clock::now();
            pending.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
                const std::string line = pending.substr(0, end);
                if (line.find("bench: visit") != std::string::npos) visit = now;
                if (visit != Clock::time_point{} && onShowAt == Clock::time_point{} && line.find(onShow) != std::string::npos)
                    onShowAt = now;
                if (line.find("bench: shown") != std::string::npos) shown = now;
            }
        }
        close(out[0]);
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) != pid) return result;
        result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        result.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
        if (visit != Clock::time_point{} && onShowAt > visit)
            result.visitMs = std::chrono::duration<double, std::milli>(onShowAt - visit).count();
        if (visit != Clock::time_point{} && shown > visit)
            result.shownMs = std::chrono::duration<double, std::milli>(shown - visit).count();
        return result;
    }

private:
    fs::path home_;
    std::vector<std::string> env_;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void BM_CardGameFirstVisit(benchmark::State& state) {
    Scene scene;
    if (!scene.ready()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::vector<double> ours, opening, peer;
    bool oursFirst = true;
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            const bool isOurs = (side == 0) == oursFirst;
            const Run r = isOurs ? scene.run(visit(177, kCardGame), "GoFish ==> Setup Movie") : scene.run(visit(328, ""));
            if (!r.ok || r.visitMs <= 0) {
                state.SkipWithError(isOurs ? "the card game's run failed" : "the pre-test's run failed");
                return;
            }
            (isOurs ? ours : peer).push_back(r.visitMs);
            if (isOurs) opening.push_back(r.shownMs);
        }
        oursFirst = !oursFirst;
    }
    state.counters["ours_ms"] = median(ours);
    state.counters["opening_ms"] = median(opening);
    state.counters["pretest_ms"] = median(peer);
    state.counters["ratio"] = median(peer) > 0 ? median(ours) / median(peer) : 0;
}
BENCHMARK(BM_CardGameFirstVisit)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CardGamePeakMemory(benchmark::State& state) {
    Scene scene;
    if (!scene.ready()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    double one = 0, ten = 0;
    for (auto _ : state) {
        const Run once = scene.run(visits(1));
        const Run often = scene.run(visits(10));
        if (!once.ok || !often.ok) {
            state.SkipWithError("a run of the card game's visits failed");
            return;
        }
        one = std::max(one, once.peakMb);
        ten = std::max(ten, often.peakMb);
    }
    state.counters["one_visit_mb"] = one;
    state.counters["ten_visits_mb"] = ten;
    state.counters["ratio"] = one > 0 ? ten / one : 0;
}
BENCHMARK(BM_CardGamePeakMemory)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
