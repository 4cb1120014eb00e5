// The program at rest and its memory over many screens, on private X servers.
//
// BM_RestCpu: the CPU the program takes while it waits for the learner, over 30 s, on home, a
// lesson, an exercise waiting for its answer, the crossword and a basic simulation at the learner's
// turn, against an idle SDL window (EmptySdl.cpp --respond) over the same 30 s. Each program runs on
// an X server of its own, all at once, so that they share the load of the machine; the time is the
// sum of the processes' threads' run times. "sNNN_pct" is the percentage of one core that screen
// NNN takes, "sNNN_wakeups" the times a second its threads were switched in.
//
// BM_RestAfterVisits: the same at home, after a visit to each simulation and conversation.
//
// BM_WaitingCpu: see its head below.
//
// BM_WalkMemory: the program walks every kind of screen (the menus, each lesson screen, both
// simulations, the exercise screens with each activity, both games, the grammar reference and its
// drill, progress) ten times over. "walk2_mb" and "walk10_mb" are its resident memory after the
// second walk and after the tenth ("growth_mb" the difference, less what the log grew by, of which
// the script's runner keeps a copy: what the walks would leak),
// "above_mb" its peak less the idle SDL window's on the same display, and "standing_above_mb" what
// it holds after the tenth walk, back home, less the same.
//
// Pin to one core: taskset -c N bench_rest.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/app/Spawn.h"
#include "tests/support/Xvfb.h"

namespace {

namespace fs = std::filesystem;
using benchsupport::Child;
using benchsupport::logSays;
using benchsupport::waitFor;

// A folder of the run's own, removed at the end, with a private runtime folder for the program's
// single-instance lock.
class Folder {
public:
    Folder() {
        std::string name = (fs::temp_directory_path() / "parlavo-bench-rest-XXXXXX").string();
        if (mkdtemp(name.data())) path_ = name;
    }
    ~Folder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    bool ok() const { return !path_.empty(); }
    const fs::path& path() const { return path_; }
    // The environment of a program of its own under `sub`, on `display`.
    std::vector<std::string> programEnv(const std::string& sub, const std::string& display) const {
        const fs::path home = path_ / sub;
        fs::create_directories(home / "run");
        fs::permissions(home / "run", fs::perms::owner_all);
        return {"DISPLAY=" + display, "XDG_CONFIG_HOME=" + (home / "config").string(), "XDG_CACHE_HOME=" + (home / "cache").string(),
                "XDG_DATA_HOME=" + (home / "data").string(), "XDG_RUNTIME_DIR=" + (home / "run").string()};
    }

private:
    fs::path path_;
};

const fs::path kCourse = fs::path(PARLAVO_SOURCE_DIR) / "course" / "built";

// A new learner's sign-in, to home.
const char* const kSignIn = "wait-screen 141 60\nclick-control Nuevo alumno\ntype Ana\nkey Return\nwait-screen 102 20\n";
// The extended course's first chapter chosen, on its menu.
const char* const kFirstChapter = "navigate 321\nwait-screen 321 30\nclick-control Viajes\nclick-control Continuar\n"
                                  "wait-log ILB: adding a list item\nclick-control En el aeropuerto\nwait-screen 317 30\n";
// The basic course's lesson 50.
const char* const kBasicLesson = "navigate 322\nwait-screen 322 30\nclick-control 341\nwait-screen 341 30\n"
                                 "click-control Saludos\nwait-screen 330 30\n";

// The run time of all the process's threads, in seconds, and how often they were switched in.
struct Usage {
    double cpu = 0;
    double switches = 0;
};
Usage usageOf(pid_t pid) {
    Usage u;
    std::error_code error;
    for (const auto& task : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "task", error)) {
        std::ifstream sched(task.path() / "schedstat");
        double runNs = 0, waitNs = 0, slices = 0;
        if (sched >> runNs >> waitNs >> slices) {
            u.cpu += runNs * 1e-9;
            u.switches += slices;
        }
    }
    return u;
}

// A field of /proc/PID/status in MB ("VmRSS", "VmHWM"); 0 when it cannot be read.
double statusMb(pid_t pid, const std::string& field) {
    std::ifstream in(fs::path("/proc") / std::to_string(pid) / "status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field + ":", 0) == 0) return std::strtod(line.c_str() + field.size() + 1, nullptr) / 1024.0;
    return 0;
}

struct RestScreen {
    int id;
    std::string route; // from home to the screen, waiting there as a learner would find it
};

// A program left at rest: the name of its counters and its way there from home.
struct RestPlace {
    std::string name;
    std::string route;
};

// The CPU each program takes at rest over 30 s, all at once, each on an X server of its own, against
// an idle SDL window (EmptySdl.cpp --respond) over the same 30 s: "NAME_pct" the percentage of one
// core the program takes, "NAME_wakeups" the times a second its threads were switched in.
void MeasureAtRest(benchmark::State& state, const std::vector<RestPlace>& screens) {
    Folder folder;
    std::vector<std::unique_ptr<testsupport::Xvfb>> servers;
    for (std::size_t i = 0; i <= screens.size(); ++i) {
        servers.push_back(std::make_unique<testsupport::Xvfb>("1024x768x24"));
        if (!servers.back()->ready()) break;
    }
    if (!folder.ok() || !servers.back()->ready()) {
        state.SkipWithError("no X server or no temporary folder");
        return;
    }
    constexpr double kSeconds = 30;
    for (auto _ : state) {
        std::vector<std::unique_ptr<Child>> programs;
        std::vector<fs::path> logs;
        for (std::size_t i = 0; i < screens.size(); ++i) {
            const std::string& name = screens[i].name;
            const fs::path script = folder.path() / (name + ".txt");
            std::ofstream(script) << kSignIn << screens[i].route
                                  << "log bench: at rest\nwait-log bench: never said 3600\n";
            logs.push_back(folder.path() / (name + ".log"));
            programs.push_back(std::make_unique<Child>(benchsupport::programUnderTest(),
                                                       std::vector<std::string>{"--script", script.string()}, kCourse,
                                                       folder.programEnv(name, servers[i]->display()), logs.back()));
        }
        const fs::path presented = folder.path() / "presented";
        Child peer(PARLAVO_EMPTY_SDL, {presented.string(), "--respond"}, kCourse,
                   {"DISPLAY=" + servers.back()->display()}, folder.path() / "peer.log");
        for (std::size_t i = 0; i < screens.size(); ++i)
            if (!waitFor([&] { return logSays(logs[i], "bench: at rest"); }, 240)) {
                state.SkipWithError(("the program did not reach its rest for " + screens[i].name).c_str());
                return;
            }
        if (!waitFor([&] { return fs::exists(presented); }, 20)) {
            state.SkipWithError("the idle SDL window did not start");
            return;
        }
        // What a screen does on its arrival (its sound, its first animation) is over by now, and the
        // script's wait no longer polls.
        std::this_thread::sleep_for(std::chrono::seconds(12));
        std::vector<Usage> before;
        for (const auto& p : programs) before.push_back(usageOf(p->pid()));
        const Usage peerBefore = usageOf(peer.pid());
        std::this_thread::sleep_for(std::chrono::duration<double>(kSeconds));
        for (std::size_t i = 0; i < screens.size(); ++i) {
            if (!programs[i]->running()) {
                state.SkipWithError(("the program ended at its rest for " + screens[i].name).c_str());
                return;
            }
            const Usage after = usageOf(programs[i]->pid());
            const std::string& name = screens[i].name;
            state.counters[name + "_pct"] = (after.cpu - before[i].cpu) / kSeconds * 100;
            state.counters[name + "_wakeups"] = (after.switches - before[i].switches) / kSeconds;
        }
        const Usage peerAfter = usageOf(peer.pid());
        state.counters["empty_sdl_pct"] = (peerAfter.cpu - peerBefore.cpu) / kSeconds * 100;
        state.counters["empty_sdl_wakeups"] = (peerAfter.switches - peerBefore.switches) / kSeconds;
    }
}

void BM_RestCpu(benchmark::State& state) {
    MeasureAtRest(state, {
                             {"s102", ""},
                             {"s146", std::string(kFirstChapter) + "navigate 146\nwait-screen 146 30\n"},
                             {"s333", std::string(kBasicLesson) + "navigate 333\nwait-screen 333 30\n"},
                             {"s319", std::string(kFirstChapter) +
                                          "navigate 137\nwait-screen 137 30\nclick-control 1436\nwait-screen 319 30\n"},
                             {"s348", "navigate 322\nwait-screen 322 30\nclick-control 325\nwait-screen 325 30\n"
                                      "click-control 169\nwait-screen 348 30\nwait-log the learner's turn in state 60\n"},
                         });
}
BENCHMARK(BM_RestCpu)->Unit(benchmark::kSecond)->Iterations(1);

// Home after a visit to each simulation and conversation: the café, the hotel and the taxi, each left
// at its learner's first turn, and the conversations of the travel course's first two chapters, each
// left as its first turn waits for RECORD. Nothing of a screen left runs on: "home_after_NAME_pct" and
// "home_after_NAME_wakeups" as BM_RestCpu's.
void BM_RestAfterVisits(benchmark::State& state) {
    const std::string home = "navigate 102\nwait-screen 102 30\n";
    const auto simulation = [&](int id) {
        return "navigate 322\nwait-screen 322 30\nclick-control 325\nwait-screen 325 30\nclick-control " +
               std::to_string(id) + "\nwait-screen 348 30\nwait-log the learner's turn in state 60\n" + home;
    };
    const auto conversation = [&](const std::string& chapter) {
        return "navigate 321\nwait-screen 321 30\nclick-control Viajes\nclick-control Continuar\n"
               "wait-log ILB: adding a list item\nclick-control " +
               chapter + "\nwait-screen 317 30\nnavigate 337\nwait-screen 337 30\nclick-control 1201\n"
                         "wait-screen 170 30\nwait-log CONV: CheckPlayMode 40\n" + home;
    };
    MeasureAtRest(state, {
                             {"home_after_cafe", simulation(169)},
                             {"home_after_hotel", simulation(170)},
                             {"home_after_taxi", simulation(171)},
                             {"home_after_conv01", conversation("En el aeropuerto")},
                             {"home_after_conv02", conversation("En el hotel")},
                         });
}
BENCHMARK(BM_RestAfterVisits)->Unit(benchmark::kSecond)->Iterations(1);

// The log's text, read again from where it was read last.
class LogReader {
public:
    explicit LogReader(fs::path log) : log_(std::move(log)) {}
    const std::string& text() {
        std::ifstream in(log_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(text_.size()));
        text_.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return text_;
    }
    int count(const std::string& what) {
        int n = 0;
        for (auto at = text().find(what); at != std::string::npos; at = text_.find(what, at + what.size())) ++n;
        return n;
    }

private:
    fs::path log_;
    std::string text_;
};

// The CPU a screen takes while it waits for the learner, measured inside that wait only: the basic
// simulation 348 during the learner's turn (which lasts about ten seconds), the conversation 170
// waiting for its first answer, and the card game 177 waiting for the learner's move. Arg 0: the
// system's default sound devices (none on a machine without a sound card); arg 1: SDL's dummy
// driver, whose output and microphone open at once. Each program runs on an X server of its own,
// all at once. From one second after the wait began, seven seconds are measured; a wait that ended
// within them (a state change in the log) fails the row. "sNNN_pct" is the percentage of one core.
void BM_WaitingCpu(benchmark::State& state) {
    const bool dummy = state.range(0) == 1;
    const std::vector<RestScreen> screens = {
        {348, "navigate 322\nwait-screen 322 30\nclick-control 325\nwait-screen 325 30\nclick-control 169\n"
              "wait-screen 348 30\nwait-log the learner's turn in state 60\n"},
        {170, std::string(kFirstChapter) + "navigate 337\nwait-screen 337 30\nclick-control 1201\nwait-screen 170 30\n"
                  "wait-log CONV: CheckPlayMode 40\n"},
        {177, std::string(kFirstChapter) + "navigate 137\nwait-screen 137 30\nclick-control 1433\n"
                  "wait-screen 177 30\nkey Space\nwait-log GoFish ==> Learner's move 1: 60\n"},
    };
    Folder folder;
    std::vector<std::unique_ptr<testsupport::Xvfb>> servers;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        servers.push_back(std::make_unique<testsupport::Xvfb>("1024x768x24"));
        if (!servers.back()->ready()) break;
    }
    if (!folder.ok() || !servers.back()->ready()) {
        state.SkipWithError("no X server or no temporary folder");
        return;
    }
    constexpr double kSettle = 1, kSeconds = 7;
    const std::string kMark = "bench: waiting";
    for (auto _ : state) {
        std::vector<std::unique_ptr<Child>> programs;
        std::vector<fs::path> logs;
        for (std::size_t i = 0; i < screens.size(); ++i) {
            const std::string name = std::to_string(screens[i].id) + (dummy ? "d" : "n");
            const fs::path script = folder.path() / (name + ".txt");
            std::ofstream(script) << kSignIn << screens[i].route << "log " << kMark
                                  << "\nwait-log bench: never said 3600\n";
            logs.push_back(folder.path() / (name + ".log"));
            std::vector<std::string> env = folder.programEnv(name, servers[i]->display());
            if (dummy) env.push_back("SDL_AUDIODRIVER=dummy");
            programs.push_back(std::make_unique<Child>(benchsupport::programUnderTest(),
                                                       std::vector<std::string>{"--script", script.string()}, kCourse,
                                                       env, logs.back()));
        }
        // Each program is measured from its own wait's start, on a thread of its own.
        std::vector<std::string> failures(screens.size());
        std::vector<double> pct(screens.size());
        std::vector<std::thread> watchers;
        for (std::size_t i = 0; i < screens.size(); ++i)
            watchers.emplace_back([&, i] {
                const std::string screen = std::to_string(screens[i].id);
                if (!waitFor([&] { return logSays(logs[i], kMark); }, 240)) {
                    failures[i] = "the program did not reach its wait on screen " + screen;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::duration<double>(kSettle));
                const Usage before = usageOf(programs[i]->pid());
                std::this_thread::sleep_for(std::chrono::duration<double>(kSeconds));
                const Usage after = usageOf(programs[i]->pid());
                LogReader reader(logs[i]);
                const std::string& text = reader.text();
                if (!programs[i]->running()) {
                    failures[i] = "the program ended on screen " + screen;
                } else if (text.find("New Current State", text.find(kMark)) != std::string::npos) {
                    failures[i] = "the wait on screen " + screen + " ended before its measure did";
                } else {
                    pct[i] = (after.cpu - before.cpu) / kSeconds * 100;
                }
            });
        for (auto& w : watchers) w.join();
        for (const std::string& failure : failures)
            if (!failure.empty()) {
                state.SkipWithError(failure.c_str());
                return;
            }
        for (std::size_t i = 0; i < screens.size(); ++i) state.counters["s" + std::to_string(screens[i].id) + "_pct"] = pct[i];
    }
}
BENCHMARK(BM_WaitingCpu)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

// A point where the walk stands until the benchmark lets it go on: once the log has shown `text` as
// many times as the walks so far (a screen's own work, such as a simulation's setting up, that a
// text already logged by an earlier walk would not wait for), and at a walk's end once the memory
// has been read.
struct Gate {
    std::string text; // empty at a walk's end
    int walk;
};

// One walk over every kind of screen, from home back to home. Every step waits for its screen; the
// exercise screens' rows each open their activity. `gate` stands the walk until a text is logged.
// The first walk chooses the extended course; later ones find its chapters chosen.
std::string everyKindOfScreen(const std::function<std::string(const std::string&)>& gate, bool first) {
    std::ostringstream s;
    const auto go = [&](int screen) { s << "navigate " << screen << "\nwait-screen " << screen << " 30\n"; };
    const auto click = [&](const std::string& control, int screen) {
        s << "click-control " << control << "\nwait-screen " << screen << " 30\n";
    };
    const auto rows = [&](std::initializer_list<int> list) {
        for (int row : list) s << "click-control " << row << "\n";
    };
    s << (first ? kFirstChapter : "navigate 321\nwait-screen 321 30\nclick-control En el aeropuerto\nwait-screen 317 30\n");
    go(146);
    go(164);
    rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    go(135);
    go(166);
    go(313);
    rows({2, 3, 4, 5, 6, 7, 8, 9, 11});
    go(168);
    rows({1, 2, 3});
    go(137);
    click("1433", 177);
    s << gate("GoFish ==> PlaySegment: 1700") << "key Space\n" << gate("GoFish ==> Learner's move 1");
    go(137);
    click("1436", 319);
    go(337);
    click("1201", 170);
    go(160);
    go(161);
    go(201);
    click("Un día en Nueva York", 335);
    for (int lesson = 221; lesson <= 225; ++lesson) {
        go(320);
        click(std::to_string(lesson), lesson);
    }
    s << kBasicLesson;
    for (int screen : {226, 332, 334, 333}) go(screen);
    rows({1, 2, 4, 5});
    go(324);
    go(322);
    click("325", 325);
    click("169", 348);
    s << gate("the learner's turn in state");
    go(322);
    click("328", 328);
    go(322);
    click("338", 338);
    go(347);
    go(102);
    s << "click-control Gramática\nwait-screen 167 30\n";
    click("1248", 336);
    rows({1, 2, 3});
    go(102);
    return s.str();
}

void BM_WalkMemory(benchmark::State& state) {
    testsupport::Xvfb server("1024x768x24");
    Folder folder;
    if (!folder.ok() || !server.ready()) {
        state.SkipWithError("no X server or no temporary folder");
        return;
    }
    constexpr int kWalks = 10;
    for (auto _ : state) {
        std::vector<Gate> gates;
        const auto gateFile = [&](std::size_t n) { return folder.path() / ("gate" + std::to_string(n)); };
        const auto gateLines = [&](const std::string& text, int walk) {
            gates.push_back({text, walk});
            return "log bench: gate " + std::to_string(gates.size() - 1) + "\nwait-file " +
                   gateFile(gates.size() - 1).string() + " 120\n";
        };
        const fs::path script = folder.path() / "walks.txt";
        {
            std::ofstream out(script);
            out << kSignIn;
            for (int n = 1; n <= kWalks; ++n)
                out << everyKindOfScreen([&](const std::string& text) { return gateLines(text, n); }, n == 1)
                    << gateLines("", n);
        }
        const fs::path log = folder.path() / "program.log";
        LogReader reader(log);
        double walkMb[kWalks + 1] = {};
        double logMb[kWalks + 1] = {}; // the log so far, which the script's runner keeps a copy of
        double peak = 0;
        {
            Child program(benchsupport::programUnderTest(), {"--script", script.string()}, kCourse,
                          folder.programEnv("walks", server.display()), log);
            for (std::size_t g = 0; g < gates.size(); ++g) {
                const std::string mark = "bench: gate " + std::to_string(g) + "\n";
                const Gate& gate = gates[g];
                const bool reached = waitFor([&] {
                    return !program.running() ||
                           (reader.text().find(mark) != std::string::npos &&
                            (gate.text.empty() || reader.count(gate.text) >= gate.walk));
                }, 900);
                if (!reached || !program.running()) {
                    state.SkipWithError(("the walk " + std::to_string(gate.walk) + " did not go on").c_str());
                    return;
                }
                if (gate.text.empty()) {
                    std::error_code error;
                    const auto logBytes = fs::file_size(log, error);
                    logMb[gate.walk] = error ? 0 : static_cast<double>(logBytes) / (1024.0 * 1024.0);
                    walkMb[gate.walk] = statusMb(program.pid(), "VmRSS");
                    peak = statusMb(program.pid(), "VmHWM");
                }
                std::ofstream{gateFile(g)};
            }
        }
        const fs::path presented = folder.path() / "presented";
        const pid_t peer = benchsupport::spawnIn(PARLAVO_EMPTY_SDL, {presented.string()}, kCourse,
                                                 {"DISPLAY=" + server.display()});
        int status = 0;
        rusage usage{};
        if (peer < 0 || wait4(peer, &status, 0, &usage) != peer || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the empty SDL program failed");
            return;
        }
        const double peerMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
        state.counters["walk1_mb"] = walkMb[1];
        state.counters["walk2_mb"] = walkMb[2];
        state.counters["walk10_mb"] = walkMb[kWalks];
        state.counters["growth_mb"] = walkMb[kWalks] - walkMb[2] - (logMb[kWalks] - logMb[2]);
        state.counters["peak_mb"] = peak;
        state.counters["empty_sdl_mb"] = peerMb;
        state.counters["above_mb"] = peak - peerMb;
        state.counters["standing_above_mb"] = walkMb[kWalks] - peerMb;
    }
}
BENCHMARK(BM_WalkMemory)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
