#pragma once
// Waiting for other processes a test started, with a time limit: past it, where each process waits
// is told (its threads' kernel wait channels and, with gdb at hand, their stacks) and the process is
// ended, so that a stuck program fails its test with that description instead of holding the test
// until the test runner's own limit says only "Timeout". Free of the test framework: benchmarks
// use it through Xvfb.h.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

namespace bounded_detail {

inline std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The fields of a process's or thread's "stat" file after the command name: state, parent, process
// group, ...
inline std::string statFields(const std::filesystem::path& file) {
    const std::string stat = fileText(file);
    const auto close = stat.rfind(')');
    return close == std::string::npos || close + 2 > stat.size() ? std::string() : stat.substr(close + 2);
}

} // namespace bounded_detail

// The processes of process group `group`.
inline std::vector<pid_t> processesOfGroup(pid_t group) {
    std::vector<pid_t> out;
    std::error_code ec;
    // Processes come and go while the folder is read: no step of it throws.
    for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = std::stoi(name);
        const std::string stat = bounded_detail::statFields(it->path() / "stat");
        char state = 0;
        int parent = 0, processGroup = 0;
        if (std::sscanf(stat.c_str(), "%c %d %d", &state, &parent, &processGroup) == 3 && processGroup == group) {
            out.push_back(pid);
        }
    }
    return out;
}

// Where process `pid` waits: its command line, each thread's name, state and kernel wait channel,
// and every thread's stack when gdb is at hand (gdb's own wait is bounded).
inline std::string describeProcess(pid_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::string command = bounded_detail::fileText(proc + "/cmdline");
    for (char& c : command) c = c == '\0' ? ' ' : c;
    std::string out = "process " + std::to_string(pid) + ": " + command + "\n";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(proc + "/task", ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path task = it->path();
        std::string name = bounded_detail::fileText(task / "comm");
        if (!name.empty() && name.back() == '\n') name.pop_back();
        out += "  thread " + task.filename().string() + " (" + name + ") " +
               bounded_detail::statFields(task / "stat").substr(0, 1) + " waits in " +
               bounded_detail::fileText(task / "wchan") + "\n";
    }
    const std::string gdb = "command -v gdb >/dev/null && timeout 60 gdb -nx -batch -p " + std::to_string(pid) +
                            " -ex 'thread apply all bt' 2>&1";
    if (FILE* pipe = ::popen(gdb.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// Waits up to `limit` for child process `pid` to end and answers its exit status (as waitpid gives
// it); past the limit, answers false and leaves the process running.
inline bool waitWithin(pid_t pid, std::chrono::milliseconds limit, int& status) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return true;
        if (done < 0 && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Ends child process `pid` with SIGTERM, waiting up to `limit` for it; a process still there then
// is described on standard error, under `what`, and killed.
inline void endChild(pid_t pid, const std::string& what, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    if (waitWithin(pid, limit, status)) return;
    std::fprintf(stderr, "%s did not end within %lld ms of SIGTERM; killed. Where it waited:\n%s", what.c_str(),
                 static_cast<long long>(limit.count()), describeProcess(pid).c_str());
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
}

struct BoundedRun {
    bool ended = false;  // the command ended within the limit
    int status = -1;     // its exit code; -1 when it did not end normally
    std::string stalled; // past the limit: where each of its processes waited
};

// Runs `command` through the shell in a process group of its own (what it starts joins the group),
// its output going where the test's goes. Past `limit`, each process of the group is described and
// the group is killed.
inline BoundedRun runWithin(const std::string& command, std::chrono::milliseconds limit) {
    BoundedRun run;
    const pid_t child = ::fork();
    if (child == 0) {
        ::setpgid(0, 0);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (child < 0) return run;
    ::setpgid(child, child); // made here too, so that the group is there before anyone looks for it
    int status = 0;
    run.ended = waitWithin(child, limit, status);
    if (!run.ended) {
        for (const pid_t pid : processesOfGroup(child)) run.stalled += describeProcess(pid);
        ::kill(-child, SIGKILL);
        ::waitpid(child, &status, 0);
        return run;
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace testsupport
