// Start-up to the first drawn frame: the program run headless on the sample course with
// --exit-after-start=FRAME.png (it draws its first frame, saves it and closes), against an empty SDL
// program on SDL's dummy driver (EmptySdl.cpp). Each iteration starts both, in alternating order.
// Ours is timed from the start of the process to the creation of the frame's file, which follows
// the first present at once (what the program does after it, such as the recognizer's set-up on the
// start-up thread that closing waits for, is not start-up to the first frame); the peer from its
// start to its end. "ratio" is ours / peer in wall time; "ratio_to_exit" times ours to its end too,
// and "cpu_ratio" compares the processes' CPU time to their ends. Pin to one core for a stable
// ratio: taskset -c N bench_startup --benchmark_repetitions=3.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct RunTime {
    double wall = 0;
    double cpu = 0;
    double toFile = 0; // to the creation of the watched file, when one is watched
};

// Runs `program` in `folder` with `extraEnv` added to the environment; false when it fails. When
// `watched` is named, also times the creation of that file.
bool run(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& folder,
         const std::vector<std::string>& extraEnv, RunTime& time, const std::filesystem::path& watched = {}) {
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) envText.emplace_back(*e);
    envText.insert(envText.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> env, argv;
    for (auto& e : envText) env.push_back(e.data());
    env.push_back(nullptr);
    std::vector<std::string> argText{program};
    argText.insert(argText.end(), args.begin(), args.end());
    for (auto& a : argText) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    int watch = -1;
    if (!watched.empty()) {
        std::filesystem::remove(watched);
        watch = inotify_init1(IN_CLOEXEC);
        if (watch < 0 || inotify_add_watch(watch, watched.parent_path().c_str(), IN_CREATE) < 0) return false;
    }
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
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
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_StartupToFirstFrame(benchmark::State& state) {
    const std::filesystem::path course = std::filesystem::path(PARLAVO_SOURCE_DIR) / "course" / "built";
    // A folder of this run's own, with a private runtime folder for the program's single-instance
    // lock, so that benchmarks run side by side do not find each other's program running.
    std::string homeTemplate = (std::filesystem::temp_directory_path() / "parlavo-bench-startup-XXXXXX").string();
    if (!mkdtemp(homeTemplate.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path home = homeTemplate;
    struct RemoveAtEnd {
        std::filesystem::path folder;
        ~RemoveAtEnd() {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } removeAtEnd{home};
    std::filesystem::create_directory(home / "run");
    std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
    const std::vector<std::string> oursEnv = {"PARLAVO_UI=headless", "SDL_VIDEODRIVER=dummy",
                                              "XDG_CONFIG_HOME=" + (home / "config").string(),
                                              "XDG_DATA_HOME=" + (home / "data").string(),
                                              "XDG_RUNTIME_DIR=" + (home / "run").string()};
    const std::vector<std::string> peerEnv = {"SDL_VIDEODRIVER=dummy"};
    const std::filesystem::path frame = home / "first-frame.png";
    RunTime ours, peer, t;
    bool oursFirst = true;
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            if ((side == 0) == oursFirst) {
                if (!run(PARLAVO_PROGRAM, {"--exit-after-start=" + frame.string()}, course, oursEnv, t, frame) ||
                    t.toFile == 0) {
                    state.SkipWithError("the program did not start, draw its frame and end cleanly");
                    return;
                }
                ours.wall += t.wall;
                ours.cpu += t.cpu;
                ours.toFile += t.toFile;
            } else {
                if (!run(PARLAVO_EMPTY_SDL, {}, course, peerEnv, t)) {
                    state.SkipWithError("the empty SDL program failed");
                    return;
                }
                peer.wall += t.wall;
                peer.cpu += t.cpu;
            }
        }
        oursFirst = !oursFirst;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours.toFile / n * 1e3;
    state.counters["ours_to_exit_ms"] = ours.wall / n * 1e3;
    state.counters["empty_sdl_ms"] = peer.wall / n * 1e3;
    state.counters["ratio"] = ours.toFile / peer.wall;
    state.counters["ratio_to_exit"] = ours.wall / peer.wall;
    state.counters["cpu_ratio"] = peer.cpu > 0 ? ours.cpu / peer.cpu : 0;
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
