/*
 * Wraps POSIX socket calls so that waits can be limited in time and cut short from another thread.
 * The centre is waitFor(), which polls a socket together with an abort signal's eventfd;
 * connectWithin() builds a bounded connect on it. Failures stay in errno, which socketErrorFrom()
 * translates. IPv4 addresses stay in network order throughout, while ports are in host order.
 * Opening a socket, waiting and resolving a name each report to a process-wide counter that tracks
 * one chosen thread.
 */
#include "platform/net/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::net {

namespace {
std::mutex g_watchMutex; // guards g_watched
std::optional<std::thread::id> g_watched;
std::atomic<int> g_watchedCalls{0};
} // namespace

// Naming a thread, or none, also restarts the count at 0.
void watchThreadForNetworkCalls(std::optional<std::thread::id> thread) {
    std::lock_guard lock(g_watchMutex);
    g_watched = thread;
    g_watchedCalls = 0;
}

int networkCallsOnWatchedThread() { return g_watchedCalls; }

void noteNetworkCall() {
    std::lock_guard lock(g_watchMutex);
    if (g_watched && *g_watched == std::this_thread::get_id()) ++g_watchedCalls;
}

SocketError socketErrorFrom(int e) {
    switch (e) {
    case 0: return SocketError::None;
    case EAGAIN: return SocketError::WouldBlock;
#if EWOULDBLOCK != EAGAIN
    // Compiled only where the two values differ, as a repeated case label is an error.
    case EWOULDBLOCK: return SocketError::WouldBlock;
#endif
    case EINPROGRESS:
    case EALREADY: return SocketError::InProgress;
    case ECONNRESET:
    case EPIPE: return SocketError::ConnectionReset;
    case EINTR: return SocketError::Interrupted;
    case EFAULT: return SocketError::Fault;
    case EINVAL: return SocketError::Invalid;
    case ENOTSOCK:
    case EBADF: return SocketError::NotSocket;
    case EMSGSIZE: return SocketError::MessageSize;
    case EOPNOTSUPP: return SocketError::NotSupported;
    case ENETDOWN: return SocketError::NetworkDown;
    case ENETRESET: return SocketError::NetworkReset;
    case EISCONN: return SocketError::IsConnected;
    case ESHUTDOWN:
    case ENOTCONN: return SocketError::Shutdown;
    case ETIMEDOUT: return SocketError::TimedOut;
    default: return SocketError::Other;
    }
}

// Nothing here reads the eventfd, so after one write it stays readable and ends later waits too,
// not just the current one.
AbortSignal::AbortSignal() : m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
AbortSignal::~AbortSignal() {
    if (m_fd >= 0) ::close(m_fd);
}
void AbortSignal::raise() {
    // Set before the write, so a thread woken through the descriptor already finds raised() true,
    // and a wait starting in between ends on the flag.
    m_raised = true;
    // An eventfd takes writes of exactly eight bytes, added to its counter.
    const std::uint64_t one = 1;
    if (m_fd >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(m_fd, &one, sizeof one);
    }
}

WaitResult waitFor(int fd, bool forWrite, int timeoutMs, const AbortSignal* abort) {
    noteNetworkCall();
    if (fd < 0) return WaitResult::Failed;
    pollfd fds[2] = {{fd, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0}, {-1, POLLIN, 0}};
    nfds_t count = 1;
    if (abort) {
        if (abort->raised()) return WaitResult::Aborted;
        fds[1].fd = abort->descriptor();
        count = 2;
    }
    for (;;) {
        const int n = ::poll(fds, count, timeoutMs < 0 ? -1 : timeoutMs);
        if (n < 0 && errno == EINTR) continue; // a signal; the limit restarts, which only lengthens it
        if (n < 0) return WaitResult::Failed;
        if (n == 0) return WaitResult::TimedOut;
        // Tested before the socket, so an abort wins when both are ready at once.
        if (count == 2 && fds[1].revents) return WaitResult::Aborted;
        if (fds[0].revents & POLLNVAL) return WaitResult::Failed;
        return WaitResult::Ready; // readable, or an error/hang-up the next call will report
    }
}

int openStreamSocket(int family, int type) {
    noteNetworkCall();
    return ::socket(family, type | SOCK_CLOEXEC, 0);
}

// Switches the socket to non-blocking for the attempt and back to blocking afterwards, whether or
// not it connected.
int connectWithin(int fd, std::uint32_t address, std::uint16_t port, int timeoutMs, const AbortSignal* abort) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = address;
    if (!setNonBlocking(fd, true)) return -1;
    int result = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
    if (result != 0 && errno == EINPROGRESS) {
        switch (waitFor(fd, true, timeoutMs, abort)) {
        // Writable means only that the attempt is over. SO_ERROR tells how it ended: 0 for
        // connected, or for instance ECONNREFUSED, which is passed on through errno.
        case WaitResult::Ready: {
            int error = 0;
            socklen_t length = sizeof error;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
            result = error == 0 ? 0 : -1;
            errno = error;
            break;
        }
        case WaitResult::TimedOut: errno = ETIMEDOUT; break;
        case WaitResult::Aborted: errno = ECANCELED; break;
        case WaitResult::Failed: break;
        }
    }
    // Restoring the mode makes system calls that may overwrite errno, which the caller needs for
    // the connect's own failure.
    const int saved = errno;
    setNonBlocking(fd, false);
    errno = saved;
    return result == 0 ? 0 : -1;
}

bool setNonBlocking(int fd, bool on) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return false;
    return ::fcntl(fd, F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK)) == 0;
}

bool setTimeouts(int fd, int receiveMs, int sendMs) {
    // Split into seconds and microseconds: 1500 ms becomes 1 s and 500000 us. A zero time means no
    // limit to the system.
    const timeval receive{receiveMs / 1000, (receiveMs % 1000) * 1000};
    const timeval send{sendMs / 1000, (sendMs % 1000) * 1000};
    const bool a = ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &receive, sizeof receive) == 0;
    // Made even if the first call failed, so one refused option does not keep the other from being
    // set.
    const bool b = ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send, sizeof send) == 0;
    return a && b;
}

int bytesWaiting(int fd) {
    int count = 0;
    return ::ioctl(fd, FIONREAD, &count) == 0 ? count : 0;
}

std::string dottedAddress(std::uint32_t address) {
    char text[INET_ADDRSTRLEN] = {};
    in_addr in{};
    in.s_addr = address;
    ::inet_ntop(AF_INET, &in, text, sizeof text);
    return text;
}

std::optional<std::uint32_t> parseDottedAddress(std::string_view text) {
    // inet_aton takes the same short and numeric forms as inet_addr; unlike it, it can tell
    // 255.255.255.255 from an error.
    const std::string copy(text);
    // inet_aton can accept trailing text after a space, so characters outside decimal, hexadecimal
    // and dots are refused first. "127.1" passes and gives 127.0.0.1.
    if (copy.empty() || copy.find_first_not_of("0123456789abcdefABCDEFxX.") != std::string::npos) return std::nullopt;
    in_addr in{};
    if (::inet_aton(copy.c_str(), &in) == 0) return std::nullopt;
    return in.s_addr;
}

std::optional<std::string> resolveHost(const std::string& name) {
    noteNetworkCall();
    addrinfo hints{};
    // Restricting the lookup to IPv4 is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (name.empty() || ::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found) return std::nullopt;
    const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    std::string text = dottedAddress(in->sin_addr.s_addr);
    ::freeaddrinfo(found);
    return text;
}

namespace {
std::optional<Endpoint> endpoint(int fd, bool peer) {
    sockaddr_in in{};
    socklen_t length = sizeof in;
    const int result = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&in), &length)
                            : ::getsockname(fd, reinterpret_cast<sockaddr*>(&in), &length);
    // A socket of another family gives nothing, since its address would not fit the IPv4 fields.
    if (result != 0 || in.sin_family != AF_INET) return std::nullopt;
    // Only the port is converted: bytes 0x1F 0x90 become 8080, while the address stays as
    // dottedAddress() and connectWithin() take it.
    return Endpoint{in.sin_addr.s_addr, ntohs(in.sin_port)};
}
} // namespace

std::optional<Endpoint> localEndpoint(int fd) { return endpoint(fd, false); }
std::optional<Endpoint> peerEndpoint(int fd) { return endpoint(fd, true); }

} // namespace platform::net
