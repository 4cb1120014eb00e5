/*
 * Lets one process per caption hold an flock on a file and listen on a Unix socket beside it.
 * Claim settles the folder, file names and socket address first, since both outcomes need them,
 * and the lock then decides which side this process is on. The loser sends one request over the
 * socket and the winner starts a thread running Listen. That thread sleeps in poll until a peer
 * connects or the destructor writes to the wake pipe. The lock outlives the socket, so the socket
 * path has one owner at a time.
 */
#include "shell/SingleInstance.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/core/Log.h"

namespace fs = std::filesystem;

namespace {

// A folder that is ours alone: made 0700 when missing; an existing one must be a real folder (no
// link), owned by us and closed to group and others.
bool privateFolder(const fs::path& dir) {
    ::mkdir(dir.c_str(), 0700);
    struct stat st {};
    // The result of mkdir is ignored because an existing folder is the normal case; these checks
    // decide. lstat looks at a link itself, so a link to a good folder is refused. Mode 0750
    // leaves 050 after the mask and is refused too.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

std::string nameFor(const std::string& caption) {
    // FNV-1a of the caption: a file name whatever the caption holds.
    std::uint64_t h = 1469598103934665603ull;
    // Unsigned bytes keep characters above 127 from being sign-extended into the hash; the product
    // wraps modulo 2^64.
    for (unsigned char c : caption) h = (h ^ c) * 1099511628211ull;
    // Sixteen zero-padded hex digits and the terminating NUL.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

bool socketAddress(const fs::path& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    const std::string p = path.string();
    // A path as long as sun_path is refused too, because the NUL left by memset must still follow
    // it.
    if (p.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, p.c_str(), p.size());
    return true;
}

} // namespace

fs::path SingleInstance::RuntimeFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const fs::path dir = fs::path(runtime) / "parlavo";
        if (privateFolder(dir)) return dir;
        // A runtime directory that is set but unusable ends in failure; /tmp is tried only when
        // the variable is unset or empty.
        return {};
    }
    const fs::path dir = fs::path("/tmp") / ("parlavo-" + std::to_string(::getuid()));
    return privateFolder(dir) ? dir : fs::path();
}

SingleInstance::Outcome SingleInstance::Claim(const std::string& caption, std::function<void()> onMaximize) {
    const fs::path dir = RuntimeFolder();
    if (dir.empty()) {
        LogError("Single instance: no private runtime folder; a second start is not refused");
        return Outcome::NoFolder;
    }
    const std::string name = nameFor(caption);
    const fs::path lockPath = dir / (name + ".lock");
    m_socketPath = dir / (name + ".sock");
    // The lock belongs to the open descriptor, not to the file's existence, so a lock file left
    // behind blocks nobody. O_CLOEXEC keeps programs started from here from inheriting the
    // descriptor and holding the lock on.
    m_lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lockFd < 0) {
        LogError("Single instance: cannot open %s: %s", lockPath.c_str(), std::strerror(errno));
        return Outcome::NoFolder;
    }
    sockaddr_un addr{};
    if (!socketAddress(m_socketPath, addr)) {
        LogError("Single instance: the runtime folder's path is too long for a socket: %s", dir.c_str());
        ::close(m_lockFd);
        m_lockFd = -1;
        return Outcome::NoFolder;
    }
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
        // The running one: ask it to maximise; whether it hears is its matter.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The connection can fail while the first instance holds the lock but does not listen yet;
        // the outcome is Second all the same.
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
            (void)!::write(fd, kMaximizeRequest, std::strlen(kMaximizeRequest));
        if (fd >= 0) ::close(fd);
        return Outcome::Second;
    }
    // The socket of an instance that ended without removing it is ours to replace: we hold the lock.
    ::unlink(m_socketPath.c_str());
    m_listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0 || ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(m_listenFd, 4) != 0 || ::pipe2(m_wakePipe, O_CLOEXEC) != 0) {
        LogError("Single instance: cannot listen on %s: %s", m_socketPath.c_str(), std::strerror(errno));
        // The lock is still held, so later starts are turned away, but without a listener their
        // requests go unanswered.
        return Outcome::First;
    }
    // Set before the thread starts, because Listen reads it without a lock.
    m_onMaximize = std::move(onMaximize);
    m_listener = std::thread([this] { Listen(); });
    return Outcome::First;
}

void SingleInstance::Listen() {
    for (;;) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The wake pipe is checked before the socket, so shutdown wins over a waiting peer.
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        const int peer = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) continue;
        // Only the same user, and only the one request, read within a second.
        ucred cred{};
        socklen_t len = sizeof cred;
        bool valid = ::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
        char buffer[16] = {};
        std::size_t got = 0;
        const std::size_t want = std::strlen(kMaximizeRequest);
        // A stream may deliver the nine bytes in pieces, say four and then five, so reading goes
        // on until the count is reached, the peer closes or a wait runs out.
        while (valid && got < want) {
            pollfd p{peer, POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0) break;
            const ssize_t n = ::read(peer, buffer + got, want - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        ::close(peer);
        if (valid && got == want && std::memcmp(buffer, kMaximizeRequest, want) == 0) {
            if (m_onMaximize) m_onMaximize();
        } else {
            LogError("Single instance: a request that is not the maximise request was refused");
        }
    }
}

SingleInstance::~SingleInstance() {
    // The thread must have ended before the descriptors it polls are closed. The join also waits
    // for a running onMaximize callback.
    if (m_listener.joinable()) {
        (void)!::write(m_wakePipe[1], "x", 1);
        m_listener.join();
    }
    for (int fd : {m_listenFd, m_wakePipe[0], m_wakePipe[1]})
        if (fd >= 0) ::close(fd);
    if (m_listenFd >= 0) ::unlink(m_socketPath.c_str());
    // Closing this releases the lock, so it comes last: released earlier, a new instance could
    // bind its socket and the unlink above would remove it.
    if (m_lockFd >= 0) ::close(m_lockFd);
}
