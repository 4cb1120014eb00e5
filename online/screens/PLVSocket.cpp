#include "online/screens/PLVSocket.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <sys/socket.h>

#include "platform/core/Log.h"
#include "platform/net/Socket.h"

namespace net = platform::net;

namespace {

// How long one receive waits before looking again; the abort signal ends a wait at once.
constexpr int kReceiveSliceMs = 1000;

// The host's dotted address. A name is looked up on a thread of its own, as a lookup cannot be cut
// short: the caller's wait for it still ends at once when the transfer is stopped, or after
// `timeoutMs`.
std::optional<std::string> lookUp(const std::string& host, const net::AbortSignal* abort, int timeoutMs) {
    if (TcpSocket::IsDottedAddress(host)) return host;
    struct Lookup {
        net::AbortSignal done; // raised when the answer is in
        std::mutex lock;       // guards address
        std::optional<std::string> address;
    };
    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, host] {
        char dotted[64] = {};
        const bool found = TcpSocket::LookupHost(host, dotted, sizeof dotted) == 0;
        {
            std::lock_guard guard(lookup->lock);
            if (found) lookup->address = dotted;
        }
        lookup->done.raise();
    }).detach();
    if (net::waitFor(lookup->done.descriptor(), false, timeoutMs, abort) != net::WaitResult::Ready) return std::nullopt;
    std::lock_guard guard(lookup->lock);
    return lookup->address;
}

} // namespace

CPLVSocket::CPLVSocket() = default;

CPLVSocket::~CPLVSocket() { Close(); }

void CPLVSocket::SetAbortSignal(const net::AbortSignal* abort) {
    m_abort = abort;
    m_socket.SetAbortSignal(abort);
}

CPLVSocket::OpenResult CPLVSocket::Open(const std::string& host, int port) {
    const auto start = std::chrono::steady_clock::now();
    const std::optional<std::string> address = lookUp(host, m_abort, m_nConnectTimeoutMs);
    if (m_abort && m_abort->raised()) return OpenResult::Aborted;
    if (!address) {
        LogError("CPLVSocket: the host %s is not known", host.c_str());
        return OpenResult::Failed;
    }
    // The connection has what the look-up left of the time; the connected socket's sends keep
    // their own time-out.
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    const int sendTimeout = m_socket.GetSendTimeout();
    m_socket.SetSendTimeout(std::max(1, m_nConnectTimeoutMs - static_cast<int>(spent.count())));
    const int connected = m_socket.Connect(port, *address, AF_INET, SOCK_STREAM);
    m_socket.SetSendTimeout(sendTimeout);
    switch (connected) {
    case 0: return OpenResult::Connected;
    case 2: return OpenResult::NoSocket;
    default: return m_abort && m_abort->raised() ? OpenResult::Aborted : OpenResult::Failed;
    }
}

bool CPLVSocket::Write(const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        const std::size_t chunk = std::min<std::size_t>(text.size() - sent, 1 << 20);
        const int n = m_socket.Send(text.data() + sent, static_cast<int>(chunk));
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

CPLVSocket::ReadResult CPLVSocket::Read(std::string& raw) {
    raw.clear();
    m_socket.SetReceiveTimeout(kReceiveSliceMs);
    char buffer[kReplyLimit];
    while (raw.size() < kReplyLimit) {
        const int n = m_socket.Receive(buffer, static_cast<int>(kReplyLimit - raw.size()));
        if (n > 0) {
            const std::size_t before = raw.size();
            raw.append(buffer, static_cast<std::size_t>(n));
            if (raw.find('\n', before) != std::string::npos) return ReadResult::Reply;
            continue;
        }
        if (n == 0) return raw.empty() ? ReadResult::Closed : ReadResult::Reply;
        if (m_abort && m_abort->raised()) return ReadResult::Aborted;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return ReadResult::Failed;
        // Nothing yet: a slow service is waited for.
    }
    return ReadResult::Reply;
}

void CPLVSocket::Close() { m_socket.Close(); }

std::string CPLVSocket::ReplyText(const std::string& raw) {
    std::string text;
    std::size_t start = 0;
    while (start < raw.size()) {
        std::size_t end = raw.find('\n', start);
        if (end == std::string::npos) end = raw.size();
        std::size_t stop = end;
        if (stop > start && raw[stop - 1] == '\r') --stop;
        text.append(raw, start, stop - start);
        start = end + 1;
    }
    return text;
}
