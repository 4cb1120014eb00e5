#include "data/LearnerLock.h"

#include "platform/core/CourseFolders.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string firstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// When process `pid` started (field 22 of its stat line, after the name in parentheses); nothing
// when no such process is running.
std::optional<unsigned long long> processStart(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t name = line.rfind(')');
    if (name == std::string::npos) return std::nullopt;
    std::istringstream fields(line.substr(name + 1));
    std::string field;
    for (int n = 3; n <= 22 && fields >> field; ++n)
        if (n == 22) return std::strtoull(field.c_str(), nullptr, 10);
    return std::nullopt;
}

bool running(long pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

// The whole (small) file behind `fd`, read from its start.
std::string readAll(int fd) {
    std::string text;
    char buffer[512];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
        if (got <= 0 || text.size() > 4096) break;
        text.append(buffer, static_cast<std::size_t>(got));
        at += got;
    }
    return text;
}

std::chrono::seconds ageOf(const struct stat& s) {
    return std::chrono::seconds(std::max<long long>(0, static_cast<long long>(std::time(nullptr)) - s.st_mtim.tv_sec));
}

// The lock is no data of the learner's: it is written straight, outside the file operations that
// the data's commits go through (and that tests make fail).
bool writeOwner(int fd, const LockOwner& owner) {
    const std::string text = LearnerLock::Text(owner);
    if (::ftruncate(fd, 0) != 0) return false;
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t put = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

} // namespace

LockOwner LearnerLock::ThisProcess() {
    LockOwner self;
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0) self.host = host;
    if (self.host.empty()) self.host = "localhost";
    self.machine = firstLine("/etc/machine-id");
    self.boot = firstLine("/proc/sys/kernel/random/boot_id");
    self.pid = static_cast<long>(::getpid());
    self.started = processStart(self.pid).value_or(0);
    return self;
}

std::string LearnerLock::Text(const LockOwner& owner) {
    return "Parlavo learner lock\nhost=" + owner.host + "\nmachine=" + owner.machine + "\nboot=" + owner.boot +
           "\npid=" + std::to_string(owner.pid) + "\nstarted=" + std::to_string(owner.started) + "\n";
}

std::optional<LockOwner> LearnerLock::Parse(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != "Parlavo learner lock") return std::nullopt;
    LockOwner owner;
    bool hasPid = false;
    while (std::getline(in, line)) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "host") owner.host = value;
        else if (key == "machine") owner.machine = value;
        else if (key == "boot") owner.boot = value;
        else if (key == "started") owner.started = std::strtoull(value.c_str(), nullptr, 10);
        else if (key == "pid") {
            owner.pid = std::strtol(value.c_str(), nullptr, 10);
            hasPid = owner.pid > 0;
        }
    }
    // Cut short (the disk filled while it was written): as unreadable.
    if (!hasPid || owner.host.empty() || !text.ends_with('\n')) return std::nullopt;
    return owner;
}

bool LearnerLock::LeftBehind(const std::optional<LockOwner>& owner, std::chrono::seconds age, const LockOwner& self) {
    if (!owner) return age > kWriting;
    // The machine id names the computer where both locks have one (a computer renamed keeps it, a
    // clone of one given the same name has its own); a lock without it, the computer's name.
    const bool bothIds = !owner->machine.empty() && !self.machine.empty();
    const bool sameComputer = bothIds ? owner->machine == self.machine : owner->host == self.host;
    if (!sameComputer) return age > kLease;
    // The computer started again since: nothing of its last start is running.
    if (!owner->boot.empty() && !self.boot.empty() && owner->boot != self.boot) return true;
    if (!running(owner->pid)) return true;
    // Running, but a process given the number again.
    const auto started = processStart(owner->pid);
    return owner->started != 0 && started && *started != owner->started;
}

std::string LearnerLock::LockFileOf(const std::string& learnerPath, std::error_code& error) {
    std::filesystem::path target;
    if (!platform::writePath(learnerPath, target, error)) return {};
    const std::filesystem::path present = platform::readPath(learnerPath);
    std::error_code missing;
    const std::filesystem::path name = std::filesystem::exists(present, missing) ? present.filename() : target.filename();
    return (target.parent_path() / name).string() + kSuffix;
}

bool LearnerLock::Holds(const std::string& learnerPath) const {
    std::error_code error;
    return !m_strLockFile.empty() && LockFileOf(learnerPath, error) == m_strLockFile;
}

LearnerLock::Outcome LearnerLock::Take(const std::string& learnerPath) {
    std::error_code error;
    const std::string lock = LockFileOf(learnerPath, error);
    if (!m_strLockFile.empty() && lock == m_strLockFile) return Outcome::Taken;
    Release();
    m_holder = {};
    m_strProblem.clear();
    if (m_self.pid == 0) m_self = ThisProcess();
    if (lock.empty()) {
        m_strProblem = error.message();
        return Outcome::NotTaken;
    }
    // A few rounds at most: each begins anew when the lock went away or was replaced meanwhile.
    for (int round = 0; round < 4; ++round) {
        // Never through a link: one named as the lock (to the learner's file, say) is no lock, and
        // writing the lock's lines through it would write over whatever it points at.
        int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            const bool written = writeOwner(fd, m_self);
            const int writeError = errno;
            ::close(fd);
            if (!written) {
                m_strProblem = std::strerror(writeError);
                ::unlink(lock.c_str());
                return Outcome::NotTaken;
            }
            m_strLockFile = lock;
            return Outcome::Taken;
        }
        if (errno != EEXIST) {
            m_strProblem = std::strerror(errno);
            return Outcome::NotTaken;
        }
        fd = ::open(lock.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT) continue; // released meanwhile
            m_strProblem = errno == ELOOP ? lock + " is a link, not a lock: it is left as it is and nothing is written through it"
                                          : std::strerror(errno);
            return Outcome::NotTaken;
        }
        // Copies on one computer judge and take over a lock one at a time (the system lets go of
        // this when the descriptor closes); a file system without such locks goes on without.
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        struct stat held {}, named {};
        if (::fstat(fd, &held) != 0 || ::stat(lock.c_str(), &named) != 0 || held.st_ino != named.st_ino ||
            held.st_dev != named.st_dev) {
            ::close(fd); // removed or replaced while this copy waited
            continue;
        }
        const auto owner = Parse(readAll(fd));
        if (owner && *owner == m_self) {
            ::close(fd);
            m_strLockFile = lock;
            return Outcome::Taken;
        }
        if (!LeftBehind(owner, ageOf(held), m_self)) {
            ::close(fd);
            m_holder = owner.value_or(LockOwner{});
            return Outcome::InUse;
        }
        const bool written = writeOwner(fd, m_self);
        const int writeError = errno;
        ::close(fd);
        if (!written) {
            m_strProblem = std::strerror(writeError);
            return Outcome::NotTaken;
        }
        m_strLockFile = lock;
        return Outcome::Taken;
    }
    m_strProblem = "the lock kept changing";
    return Outcome::NotTaken;
}

bool LearnerLock::StillOurs() const {
    if (m_strLockFile.empty()) return false;
    const int fd = ::open(m_strLockFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const auto owner = Parse(readAll(fd));
    ::close(fd);
    return owner && *owner == m_self;
}

void LearnerLock::Renew() {
    if (StillOurs()) ::utimensat(AT_FDCWD, m_strLockFile.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
}

void LearnerLock::Release() {
    if (m_strLockFile.empty()) return;
    if (StillOurs()) ::unlink(m_strLockFile.c_str());
    m_strLockFile.clear();
}
