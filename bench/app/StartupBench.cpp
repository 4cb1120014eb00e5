// Start-up to the first present, and peak memory: the program run on the sample course with
// --exit-after-start=FRAME.png (it presents its first frame, saves it and closes), against an empty
// SDL program (EmptySdl.cpp) that opens a window as the program does, presents one full frame and
// creates its file. Both are timed from the start of the process to the creation of their file,
// which follows the first present at once; each iteration starts both, in alternating order, on one
// display: SDL's dummy driver (headless) or a private X server (Xvfb), started before the timing.
// The program's timed starts are repeat starts, a learner's usual one: an untimed first start (which
// also warms the caches, as an untimed start of the peer does) has already set up the learner's
// writable copy, and its time is the "first_start_ms" counter. "ratio" is ours / peer in wall time
// to that moment, of the medians (a start slowed by other load on the core counts less than in the
// means' "mean_ratio"); "ratio_to_exit" times both to their ends, and "cpu_ratio" compares the
// processes' CPU time to their ends.
//
// BM_PeakMemory: the program's peak resident memory after its start, and after walking ten screens
// from a new learner's home (through its script hook), against the empty SDL program's on the same
// display; "above_mb" is the walk's peak less the peer's, "start_above_mb" the start's (to the first
// present, where the program exits before loading anything ahead).
//
// Pin to one core for a stable ratio: taskset -c N bench_startup --benchmark_repetitions=3.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <fstream>
#include <memory>
#include <vector>

#include "bench/app/Spawn.h"
#include "tests/support/Xvfb.h"

namespace {

struct RunTime {
    double wall = 0;
    double cpu = 0;
    double toFile = 0;   // to the creation of the watched file, when one is watched
    double peakMb = 0;   // the process's peak resident memory
};

// Runs `program` in `folder` with `extraEnv` added to the environment; false when it fails. When
// `watched` is named, also times the creation of that file.
bool run(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& folder,
         const std::vector<std::string>& extraEnv, RunTime& time, const std::filesystem::path& watched = {}) {
    int watch = -1;
    if (!watched.empty()) {
        std::filesystem::remove(watched);
        watch = inotify_init1(IN_CLOEXEC);
        if (watch < 0 || inotify_add_watch(watch, watched.parent_path().c_str(), IN_CREATE) < 0) return false;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = benchsupport::spawnIn(program, args, folder, extraEnv);
    if (pid < 0) return false;
    time.toFile = 0;
    while (watch >= 0 && time.toFile == 0) {
        pollfd p{watch, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) break;
        alignas(inotify_event) char events[4096];
        const ssize_t n = read(watch, events, sizeof events);
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(events + at);
            if (e->len > 0 && watched.filename() == e->name) {
                time.toFile = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    if (watch >= 0) close(watch);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    time.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    time.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    time.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A folder of the run's own, with a private runtime folder for the program's single-instance lock
// (so that benchmarks run side by side do not find each other's program running), and the display
// both programs show on: SDL's dummy driver, or a private 1024 x 768 X server.
class Scene {
public:
    explicit Scene(bool underX) {
        std::string folder = (std::filesystem::temp_directory_path() / "parlavo-bench-startup-XXXXXX").string();
        if (!mkdtemp(folder.data())) return;
        home_ = folder;
        std::filesystem::create_directory(home_ / "run");
        std::filesystem::permissions(home_ / "run", std::filesystem::perms::owner_all);
        oursEnv_ = {"XDG_CONFIG_HOME=" + (home_ / "config").string(), "XDG_CACHE_HOME=" + (home_ / "cache").string(), "XDG_DATA_HOME=" + (home_ / "data").string(),
                    "XDG_RUNTIME_DIR=" + (home_ / "run").string()};
        if (underX) {
            xvfb_ = std::make_unique<testsupport::Xvfb>("1024x768x24");
            if (!xvfb_->ready()) return;
            peerEnv_ = {"DISPLAY=" + xvfb_->display()};
        } else {
            peerEnv_ = {"SDL_VIDEODRIVER=dummy"};
            oursEnv_.push_back("PARLAVO_UI=headless");
        }
        oursEnv_.insert(oursEnv_.end(), peerEnv_.begin(), peerEnv_.end());
        ready_ = true;
    }
    ~Scene() {
        std::error_code ignored;
        if (!home_.empty()) std::filesystem::remove_all(home_, ignored);
    }
    bool ready() const { return ready_; }
    const std::filesystem::path& home() const { return home_; }
    // Starts the program: as at its first start (no writable copy yet), or as a repeat start that
    // finds the copy the runs before it left.
    enum class Start { First, Repeat };
    bool runOurs(const std::vector<std::string>& args, RunTime& time, const std::filesystem::path& watched = {},
                 Start start = Start::First) {
        std::error_code ignored;
        if (start == Start::First) std::filesystem::remove_all(home_ / "data", ignored);
        return run(benchsupport::programUnderTest(), args, kCourse, oursEnv_, time, watched);
    }
    bool runPeer(RunTime& time, const std::filesystem::path& watched) {
        return run(PARLAVO_EMPTY_SDL, {watched.string()}, kCourse, peerEnv_, time, watched);
    }

    inline static const std::filesystem::path kCourse = std::filesystem::path(PARLAVO_SOURCE_DIR) / "course" / "built";

private:
    std::filesystem::path home_;
    std::unique_ptr<testsupport::Xvfb> xvfb_;
    std::vector<std::string> oursEnv_, peerEnv_;
    bool ready_ = false;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Arg: 0 headless, 1 under a private X server.
void BM_StartupToFirstFrame(benchmark::State& state) {
    Scene scene(state.range(0) == 1);
    if (!scene.ready()) {
        state.SkipWithError("no temporary folder or no X server");
        return;
    }
    const std::filesystem::path frame = scene.home() / "first-frame.png";
    const std::filesystem::path presented = scene.home() / "presented";
    RunTime ours, peer, t, first;
    // Untimed: the first start, and a start of the peer.
    if (!scene.runOurs({"--exit-after-start=" + frame.string()}, first, frame) || first.toFile == 0 ||
        !scene.runPeer(t, presented) || t.toFile == 0) {
        state.SkipWithError("the program or the empty SDL program did not start, present and end cleanly");
        return;
    }
    std::vector<double> oursToFile, peerToFile;
    bool oursFirst = true;
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            if ((side == 0) == oursFirst) {
                if (!scene.runOurs({"--exit-after-start=" + frame.string()}, t, frame, Scene::Start::Repeat) ||
                    t.toFile == 0) {
                    state.SkipWithError("the program did not start, draw its frame and end cleanly");
                    return;
                }
                ours.wall += t.wall;
                ours.cpu += t.cpu;
                ours.toFile += t.toFile;
                oursToFile.push_back(t.toFile);
            } else {
                if (!scene.runPeer(t, presented) || t.toFile == 0) {
                    state.SkipWithError("the empty SDL program failed");
                    return;
                }
                peer.wall += t.wall;
                peer.cpu += t.cpu;
                peer.toFile += t.toFile;
                peerToFile.push_back(t.toFile);
            }
        }
        oursFirst = !oursFirst;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = median(oursToFile) * 1e3;
    state.counters["first_start_ms"] = first.toFile * 1e3;
    state.counters["ours_to_exit_ms"] = ours.wall / n * 1e3;
    state.counters["empty_sdl_ms"] = median(peerToFile) * 1e3;
    state.counters["empty_sdl_to_exit_ms"] = peer.wall / n * 1e3;
    state.counters["ratio"] = median(oursToFile) / median(peerToFile);
    state.counters["mean_ratio"] = ours.toFile / peer.toFile;
    state.counters["ratio_to_exit"] = ours.wall / peer.wall;
    state.counters["cpu_ratio"] = peer.cpu > 0 ? ours.cpu / peer.cpu : 0;
}
BENCHMARK(BM_StartupToFirstFrame)->ArgName("x")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

// The ten screens of the walk, each reached through the frame's navigation after a new learner's
// sign-in: the menus built so far, progress, settings, the credits and home again.
std::string tenScreens() {
    // The sign-in screen's NEW USER button, on a 1024 x 768 screen.
    std::string s = "wait-screen 141 60\nclick 541 544\nwait-log List rect is\ntype Ana\nkey Return\nwait-screen 102 20\n";
    for (const char* id : {"320", "322", "341", "321", "201", "161", "160", "347", "102", "320"})
        s += std::string("navigate ") + id + "\nwait-screen " + id + " 30\n";
    return s + "quit\n";
}

// Arg: 0 headless, 1 under a private X server.
void BM_PeakMemory(benchmark::State& state) {
    Scene scene(state.range(0) == 1);
    if (!scene.ready()) {
        state.SkipWithError("no temporary folder or no X server");
        return;
    }
    const std::filesystem::path script = scene.home() / "walk.txt";
    std::ofstream(script) << tenScreens();
    const std::filesystem::path frame = scene.home() / "first-frame.png";
    double started = 0, walked = 0, peer = 0;
    RunTime t;
    for (auto _ : state) {
        if (!scene.runOurs({"--exit-after-start=" + frame.string()}, t)) {
            state.SkipWithError("the program did not start and end cleanly");
            return;
        }
        started = std::max(started, t.peakMb);
        if (!scene.runOurs({"--script", script.string()}, t)) {
            state.SkipWithError("the walk of ten screens failed");
            return;
        }
        walked = std::max(walked, t.peakMb);
        if (!scene.runPeer(t, scene.home() / "presented")) {
            state.SkipWithError("the empty SDL program failed");
            return;
        }
        peer = std::max(peer, t.peakMb);
    }
    state.counters["ours_start_mb"] = started;
    state.counters["ours_ten_screens_mb"] = walked;
    state.counters["empty_sdl_mb"] = peer;
    state.counters["above_mb"] = walked - peer;
    state.counters["start_above_mb"] = started - peer;
}
BENCHMARK(BM_PeakMemory)->ArgName("x")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
