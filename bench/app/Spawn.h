#pragma once
// Starting a program from a benchmark: in `folder`, with `extraEnv` added to the environment and
// its output (standard output and errors) going to `output`.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace benchsupport {

// The program to time: PARLAVO_BENCH_PROGRAM when set (another build of it, such as one from before
// a change, for a comparison in one sitting), else the one built with the benchmarks.
inline std::string programUnderTest() {
    const char* other = std::getenv("PARLAVO_BENCH_PROGRAM");
    return other && *other ? other : PARLAVO_PROGRAM;
}

// The process id, or -1 when the program could not be started; `output` says where its standard
// output and errors go.
template <class Output>
pid_t spawnWith(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& folder,
                const std::vector<std::string>& extraEnv, Output output) {
    // The variables of `extraEnv` stand in place of inherited ones of the same name.
    const auto named = [&](const std::string& variable) {
        const std::string name = variable.substr(0, variable.find('=') + 1);
        for (const std::string& extra : extraEnv)
            if (extra.compare(0, name.size(), name) == 0) return true;
        return false;
    };
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e)
        if (!named(*e)) envText.emplace_back(*e);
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
    output(actions);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Its output to the file `output`.
inline pid_t spawnIn(const std::string& program, const std::vector<std::string>& args,
                     const std::filesystem::path& folder, const std::vector<std::string>& extraEnv,
                     const std::filesystem::path& output = "/dev/null") {
    return spawnWith(program, args, folder, extraEnv, [&](posix_spawn_file_actions_t& actions) {
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    });
}

// Its output to the open file descriptor `output` (the writing end of a pipe, say).
inline pid_t spawnToFd(const std::string& program, const std::vector<std::string>& args,
                       const std::filesystem::path& folder, const std::vector<std::string>& extraEnv, int output) {
    return spawnWith(program, args, folder, extraEnv, [&](posix_spawn_file_actions_t& actions) {
        posix_spawn_file_actions_adddup2(&actions, output, 1);
        posix_spawn_file_actions_adddup2(&actions, output, 2);
    });
}

// A program started in the background, ended with SIGTERM (as closing its window would).
class Child {
public:
    Child(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& folder,
          const std::vector<std::string>& extraEnv, const std::filesystem::path& log)
        : pid_(benchsupport::spawnIn(program, args, folder, extraEnv, log)) {}
    ~Child() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    bool running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

inline bool waitFor(const std::function<bool()>& ready, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

inline bool logSays(const std::filesystem::path& log, const std::string& text) {
    std::ifstream in(log);
    const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return all.find(text) != std::string::npos;
}

} // namespace benchsupport
