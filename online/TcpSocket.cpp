/*
 * Wraps one connected socket and one listening socket behind small integer results. Connect,
 * Accept and Adopt each fill the connected handle and refuse while it is in use; a negative handle
 * means none. An incoming connection takes ListenOn, WaitForConnection and Accept, in that order,
 * since the wait sets the deadline that Accept works against. Plain, line and file receives all
 * pass through ReceiveOnce, and the waits share one abort signal. Close gives up both handles,
 * after which the object can connect or listen again.
 */
#include "online/TcpSocket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace net = platform::net;

namespace {

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

TcpSocket::TcpSocket() = default;

TcpSocket::~TcpSocket() { Close(); }

// Returns 0 to stop the transfer; without a poll function it goes on. The record lives on this
// stack frame, so a callback must not keep its pointer.
int TcpSocket::OnProgress(std::int32_t bytes) {
    if (m_progress) {
        TcpProgress record{this, bytes};
        m_progress->Invoke(&record);
    }
    return m_poll ? m_poll(bytes) : 1;
}

// Returns 0 when connected, 1 when a connection is already held, 2 when no socket could be made, 3
// for a bad address or port or a failed connection.
int TcpSocket::Connect(int port, const std::string& dottedAddress, int family, int type) {
    if (m_hSocket >= 0) return 1;
    m_nPort = port;
    m_strAddress = dottedAddress.substr(0, 31);
    m_nFamily = family;
    m_nType = type;
    const int fd = net::openStreamSocket(family, type);
    if (fd < 0) return 2;
    net::setTimeouts(fd, m_nReceiveTimeout, m_nSendTimeout);
    const auto address = net::parseDottedAddress(m_strAddress);
    // The connection itself is bounded by the send time-out, as a send on it would be.
    if (!address || port <= 0 || port > 65535 ||
        net::connectWithin(fd, *address, static_cast<std::uint16_t>(port), m_nSendTimeout, m_abort) != 0) {
        ::close(fd);
        return 3;
    }
    // Stored only after success, so a failed attempt leaves the object free for another Connect.
    m_hSocket = fd;
    return 0;
}

int TcpSocket::Listen(int port) { return ListenOn(port, 1, AF_INET, htonl(INADDR_ANY)); }

// Returns 0 when listening, 1 when already listening, 2 without a socket, 3 when the port is out
// of range or cannot be bound, 4 when listen fails. Port 0 lets the system choose one, which
// GetListenPort then tells. The local address is in network byte order.
int TcpSocket::ListenOn(int port, int backlog, int family, std::uint32_t localAddress) {
    if (m_hListen >= 0) return 1;
    const int fd = net::openStreamSocket(family, SOCK_STREAM);
    if (fd < 0) return 2;
    sockaddr_in at{};
    at.sin_family = static_cast<sa_family_t>(family);
    at.sin_port = htons(static_cast<std::uint16_t>(port));
    at.sin_addr.s_addr = localAddress;
    // The range is tested before bind because the 16-bit cast above wraps: 65537 would otherwise
    // bind port 1.
    if (port < 0 || port > 65535 || ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        ::close(fd);
        return 3;
    }
    if (::listen(fd, backlog) != 0) {
        ::close(fd);
        return 4;
    }
    m_hListen = fd;
    return 0;
}

int TcpSocket::GetListenPort() const {
    const auto local = m_hListen >= 0 ? net::localEndpoint(m_hListen) : std::nullopt;
    return local ? local->port : 0;
}

int TcpSocket::WaitForConnection(int seconds) {
    // Accept reuses this deadline, so turning strangers away does not extend the total wait.
    m_acceptDeadlineMs = nowMs() + std::int64_t(seconds) * 1000;
    return net::waitFor(m_hListen, false, seconds * 1000, m_abort) == net::WaitResult::Ready ? 0 : 1;
}

// Takes the first connection that comes from the expected peer, closing others and waiting on for
// whatever time is left. Returns 1 when not listening, when a connection is already held, or when
// time runs out.
int TcpSocket::Accept() {
    if (m_hListen < 0 || m_hSocket >= 0) return 1;
    for (;;) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const int fd = ::accept4(m_hListen, reinterpret_cast<sockaddr*>(&from), &length, SOCK_CLOEXEC);
        if (fd < 0) return 1;
        // An expected peer of 0 admits any address.
        if (m_expectedPeer == 0 || from.sin_addr.s_addr == m_expectedPeer) {
            m_hSocket = fd;
            net::setTimeouts(fd, m_nReceiveTimeout, m_nSendTimeout);
            return 0;
        }
        // Someone other than the server: not our data connection.
        ::close(fd);
        const std::int64_t left = m_acceptDeadlineMs - nowMs();
        if (left <= 0 || net::waitFor(m_hListen, false, static_cast<int>(left), m_abort) != net::WaitResult::Ready) {
            return 1;
        }
    }
}

// The result is a sum of bits: 1 and 2 for shutdown and close of the connection, 4 and 8 for those
// of the listener. A result of 10 means both closes failed. ENOTCONN is not counted, since the
// other side may already be gone.
int TcpSocket::Close() {
    int result = 0;
    if (m_hSocket >= 0) {
        if (m_nType == SOCK_STREAM || m_nType == 0) {
            if (::shutdown(m_hSocket, SHUT_RDWR) != 0 && errno != ENOTCONN) result |= 1;
        }
        if (::close(m_hSocket) != 0) result |= 2;
        // Cleared even when close reports an error, so the descriptor number, which the system may
        // hand out again, is not closed twice.
        m_hSocket = -1;
    }
    if (m_hListen >= 0) {
        if (::shutdown(m_hListen, SHUT_RDWR) != 0 && errno != ENOTCONN) result |= 4;
        if (::close(m_hListen) != 0) result |= 8;
        m_hListen = -1;
    }
    return result;
}

int TcpSocket::Send(const char* data, int length) {
    if (m_hSocket < 0 || !data) return -1;
    // A length of 0 or less means a NUL-terminated text, so binary data needs its true length.
    if (length <= 0) length = static_cast<int>(std::strlen(data));
    if (net::waitFor(m_hSocket, true, m_nSendTimeout, m_abort) != net::WaitResult::Ready) return -1;
    // One send may take fewer bytes than asked, so the caller has to compare the count.
    // MSG_NOSIGNAL turns a connection closed by the peer into an error instead of a SIGPIPE that
    // would end the process.
    return static_cast<int>(::send(m_hSocket, data, static_cast<std::size_t>(length), MSG_NOSIGNAL));
}

int TcpSocket::WaitReadable(int seconds, int microseconds) {
    // Parts of a millisecond are dropped: 0 seconds and 500 microseconds only checks, without
    // waiting.
    const int ms = seconds * 1000 + microseconds / 1000;
    return net::waitFor(m_hSocket, false, ms, m_abort) == net::WaitResult::Ready ? 0 : 1;
}

// One receive bounded by the receive time-out (as SO_RCVTIMEO bounds a blocking one) and by the
// abort signal. Data already waiting is taken without a wait.
int TcpSocket::ReceiveOnce(char* buffer, int size, int flags) {
    if (m_hSocket < 0 || size <= 0) return -1;
    for (;;) {
        // Never blocks in recv itself; the waiting is done in waitFor, which the abort signal can
        // end. A result of 0 means the peer has closed its side.
        const ssize_t n = ::recv(m_hSocket, buffer, static_cast<std::size_t>(size), flags | MSG_DONTWAIT);
        if (n >= 0) return static_cast<int>(n);
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
        const auto wait = net::waitFor(m_hSocket, false, m_nReceiveTimeout, m_abort);
        if (wait != net::WaitResult::Ready) {
            // Callers see -1 either way; errno tells a time-out (EAGAIN) from an abort or a failed
            // wait (ECANCELED).
            errno = wait == net::WaitResult::TimedOut ? EAGAIN : ECANCELED;
            return -1;
        }
    }
}

int TcpSocket::Receive(char* buffer, int size, int waitSeconds) {
    // A wait that runs out returns 0, the same as a closed connection. Without waitSeconds, the
    // receive time-out gives -1 instead.
    if (waitSeconds > 0 && WaitReadable(waitSeconds, 0) != 0) return 0;
    return ReceiveOnce(buffer, size, 0);
}

void TcpSocket::SetReceiveTimeout(int milliseconds) {
    m_nReceiveTimeout = milliseconds;
    if (m_hSocket >= 0) net::setTimeouts(m_hSocket, m_nReceiveTimeout, m_nSendTimeout);
}

void TcpSocket::SetSendTimeout(int milliseconds) {
    m_nSendTimeout = milliseconds;
    if (m_hSocket >= 0) net::setTimeouts(m_hSocket, m_nReceiveTimeout, m_nSendTimeout);
}

int TcpSocket::SetNonBlocking(bool on) { return m_hSocket >= 0 && net::setNonBlocking(m_hSocket, on) ? 0 : 1; }

// Reads up to and including CR LF and returns the number of characters stored. It peeks first and
// then takes only the line's own bytes, so whatever follows stays in the socket for the next call.
// A full buffer, a time-out or a closed connection ends it early with what has arrived, always
// NUL-terminated.
int TcpSocket::ReceiveLine(char* buffer, int size, int waitSeconds) {
    if (!buffer || size <= 0) return 0;
    int stored = 0;
    buffer[0] = '\0';
    while (size - 1 - stored > 0) {
        if (waitSeconds > 0 && WaitReadable(waitSeconds, 0) != 0) break;
        const int room = size - 1 - stored;
        char* at = buffer + stored;
        const int peeked = ReceiveOnce(at, room, MSG_PEEK);
        if (peeked <= 0) break;
        // The search below needs CR and LF in the same peek. When the last piece ended in CR, the
        // next single byte completes the line: "220 ok\r" stores 7, then "\n" makes 8.
        if (stored > 0 && buffer[stored - 1] == '\r') {
            if (ReceiveOnce(at, 1, 0) != 1) break;
            ++stored;
            buffer[stored] = '\0';
            return stored;
        }
        int take = peeked;
        bool lineEnd = false;
        for (int i = 0; i + 1 < peeked; ++i) {
            if (at[i] == '\r' && at[i + 1] == '\n') {
                // With "220 Hi\r\n331" waiting, CR is at index 6, so 8 bytes are taken and "331"
                // remains.
                take = i + 2;
                lineEnd = true;
                break;
            }
        }
        const int got = ReceiveOnce(at, take, 0);
        if (got <= 0) break;
        stored += got;
        buffer[stored] = '\0';
        if (lineEnd && got == take) return stored;
    }
    buffer[stored] = '\0';
    return stored;
}

void TcpSocket::TrimLineEnd(char* text) {
    if (!text || !*text) return;
    const std::size_t length = std::strlen(text);
    auto isEnd = [](char c) { return c == '\r' || c == '\n'; };
    if (length == 1) {
        if (isEnd(text[0])) text[0] = '\0';
        return;
    }
    // Cutting at the last character but one removes a CR LF pair at once: "ok\r\n" becomes "ok".
    // The other branch handles a lone ending, as in "ok\n".
    if (isEnd(text[length - 2])) text[length - 2] = '\0';
    else if (isEnd(text[length - 1])) text[length - 1] = '\0';
}

int TcpSocket::BytesAvailable() { return m_hSocket >= 0 && net::bytesWaiting(m_hSocket) > 0 ? 1 : 0; }

// Discards what has already arrived and does not wait for more.
int TcpSocket::Drain() {
    char buffer[256];
    while (BytesAvailable()) {
        if (ReceiveOnce(buffer, sizeof buffer, 0) <= 0) break;
    }
    return 0;
}

int TcpSocket::ReceiveToFile(const std::string& path, int mode, std::int32_t* received, int waitSeconds,
                             std::int64_t limit) {
    // Returns 0 when the peer closes after sending, 1 for an unknown mode, 2 when the file cannot
    // be opened, 3 when a wait runs out, 4 for a receive error, 5 for a write error, 6 when the
    // poll stops it, or kPastLimit. On failure the partial file stays on disk for the caller to
    // deal with.
    std::int64_t count = 0;
    if (received) *received = 0;
    // Mode 1 empties an existing file, mode 2 appends to it.
    const char* how = mode == 1 ? "w+be" : mode == 2 ? "a+be" : nullptr;
    if (!how) return 1;
    std::FILE* file = std::fopen(path.c_str(), how);
    if (!file) return 2;
    int result = 0;
    // One receive takes what has arrived, up to 64 KiB; it is written and reported in pieces of 256
    // bytes, so the progress hooks and a stop by the poll see what 256-byte receives would show.
    constexpr int kPiece = 256;
    std::vector<char> buffer(64 * 1024);
    while (result == 0) {
        if (waitSeconds > 0 && WaitReadable(waitSeconds, 0) != 0) {
            result = 3;
            break;
        }
        const int n = ReceiveOnce(buffer.data(), static_cast<int>(buffer.size()), 0);
        // The closing of the connection is the only end mark, so 0 does not prove that the
        // expected number of bytes came.
        if (n == 0) break;
        if (n < 0) {
            result = 4;
            break;
        }
        for (int at = 0; at < n && result == 0; at += kPiece) {
            const int piece = std::min(kPiece, n - at);
            // Tested before writing, so the bytes received in this call never exceed the limit; 0
            // means none. With a limit of 1000, the fourth piece would make 1024, so writing stops
            // at 768.
            if (limit > 0 && count + piece > limit) {
                result = kPastLimit;
                break;
            }
            if (std::fwrite(buffer.data() + at, 1, static_cast<std::size_t>(piece), file) != static_cast<std::size_t>(piece)) {
                result = 5;
                break;
            }
            // The progress record's count is 32 bits; it stops at its top rather than wrap.
            count += piece;
            const auto shown = static_cast<std::int32_t>(std::min<std::int64_t>(count, INT32_MAX));
            if (received) *received = shown;
            // The piece is already written and counted when the poll stops the transfer.
            if (OnProgress(shown) == 0) result = 6;
        }
    }
    // Buffered bytes may reach the disk only here, so a full disk can first show in fclose. An
    // earlier error code is kept.
    if (std::fclose(file) != 0 && result == 0) result = 5;
    return result;
}

int TcpSocket::LookupHost(const std::string& name, char* output, int outputSize) {
    const auto at = name.rfind('@');
    const auto address = net::resolveHost(at == std::string::npos ? name : name.substr(at + 1));
    if (!address) return 2;
    if (!output || static_cast<int>(address->size()) + 1 > outputSize) return 1;
    std::memcpy(output, address->c_str(), address->size() + 1);
    return 0;
}

int TcpSocket::IsDottedAddress(const std::string& text) {
    const auto address = net::parseDottedAddress(text);
    return address && *address != INADDR_NONE ? 1 : 0;
}

// Peeks at one byte without consuming it. An idle connection has nothing to read and counts as
// alive; one that polls readable yet yields no byte has been closed by the peer.
int TcpSocket::IsAlive() {
    if (m_hSocket < 0) return 0;
    pollfd check{m_hSocket, POLLIN, 0};
    const int ready = ::poll(&check, 1, 0);
    if (ready < 0 || (check.revents & POLLNVAL)) {
        const auto error = ready < 0 ? net::socketErrorFrom(errno) : net::SocketError::NotSocket;
        if (error == net::SocketError::NotSocket || error == net::SocketError::NetworkDown) return 0;
    }
    const bool readable = ready > 0 && (check.revents & (POLLIN | POLLHUP | POLLERR));
    net::setNonBlocking(m_hSocket, true);
    char byte = 0;
    const ssize_t n = ::recv(m_hSocket, &byte, 1, MSG_PEEK);
    // Saved because the next call may overwrite errno.
    const int peekErrno = errno;
    // The socket is left blocking, whatever SetNonBlocking had chosen before.
    net::setNonBlocking(m_hSocket, false);
    if (n < 0) {
        switch (net::socketErrorFrom(peekErrno)) {
        case net::SocketError::WouldBlock: break; // an empty peek
        case net::SocketError::InProgress: return 1;
        case net::SocketError::ConnectionReset:
        case net::SocketError::Interrupted:
        case net::SocketError::Fault:
        case net::SocketError::Invalid:
        case net::SocketError::NotSocket:
        case net::SocketError::MessageSize:
        case net::SocketError::NotSupported:
        case net::SocketError::NetworkDown:
        case net::SocketError::NetworkReset:
        case net::SocketError::IsConnected:
        case net::SocketError::Shutdown:
        case net::SocketError::TimedOut: return 0;
        default: return 1;
        }
    }
    return readable && n <= 0 ? 0 : 1;
}

int TcpSocket::GetLocalAddress(char* output, int outputSize, bool socketOnly) {
    // Prefers the address that this machine's own name resolves to; socketOnly skips that and asks
    // the connection, which matters on a machine with several addresses.
    if (!socketOnly) {
        char host[256] = {};
        if (::gethostname(host, sizeof host - 1) == 0 && LookupHost(host, output, outputSize) == 0) return 0;
    }
    if (m_hSocket < 0) return 1;
    const auto local = net::localEndpoint(m_hSocket);
    if (!local || !output || outputSize <= 0) return 1;
    const std::string text = net::dottedAddress(local->address);
    // Cuts a long address to fit, where LookupHost refuses it.
    const std::size_t length = std::min(text.size(), static_cast<std::size_t>(outputSize - 1));
    std::memcpy(output, text.data(), length);
    output[length] = '\0';
    return 0;
}

// On true the object owns the descriptor and will close it; on false it stays with the caller.
bool TcpSocket::Adopt(int fd) {
    if (m_hSocket >= 0 || fd < 0) return false;
    m_hSocket = fd;
    m_nType = SOCK_STREAM;
    net::setTimeouts(fd, m_nReceiveTimeout, m_nSendTimeout);
    return true;
}

std::uint32_t TcpSocket::GetPeerAddress() const {
    const auto peer = m_hSocket >= 0 ? net::peerEndpoint(m_hSocket) : std::nullopt;
    return peer ? peer->address : 0;
}

// Finds the field with the given index, counted from 0. A run of separators counts as one, so
// "a,,b" split at "," has "b" as field 1. Returns 1 when there is no such field or it does not fit
// whole.
int TcpSocket::GetField(const char* text, const char* separators, int index, char* output, int outputSize) {
    if (output && outputSize > 0) output[0] = '\0';
    if (!text || !separators) return 1;
    // strchr also matches the terminating NUL, hence the separate test for it.
    auto isSeparator = [&](char c) { return c != '\0' && std::strchr(separators, c) != nullptr; };
    const char* p = text;
    int field = 0;
    for (;;) {
        while (*p && isSeparator(*p)) ++p;
        if (!*p) return 1;
        const char* start = p;
        while (*p && !isSeparator(*p)) ++p;
        if (field == index) {
            const int length = static_cast<int>(p - start);
            if (!output || length >= outputSize) return 1;
            std::memcpy(output, start, static_cast<std::size_t>(length));
            output[length] = '\0';
            return 0;
        }
        ++field;
    }
}

int TcpSocket::GetFieldInt(const char* text, const char* separators, int index, int* value) {
    char field[60];
    if (GetField(text, separators, index, field, sizeof field) != 0) return 1;
    long result = 0;
    // Reads leading digits only: "12abc" gives 12, while "abc" and "-5" give 0 and still succeed.
    // The bound stops the sum before a 64-bit long can overflow, and larger values are then held
    // at INT32_MAX.
    for (const char* p = field; *p >= '0' && *p <= '9' && result < 100000000000L; ++p) result = result * 10 + (*p - '0');
    if (value) *value = static_cast<int>(result > INT32_MAX ? INT32_MAX : result);
    return 0;
}
