#pragma once
// The socket calls the program's own TCP endpoint needs, over POSIX sockets (IPv4): waits that
// another thread can cut short, non-blocking connects bounded in time, peeks, address texts, and
// the errors of a failed call in the terms the callers test for.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>

namespace platform::net {

// What a failed call went wrong with (the Windows Sockets names of the same conditions).
enum class SocketError {
    None,
    WouldBlock,
    InProgress,
    ConnectionReset,
    Interrupted,
    Fault,
    Invalid,
    NotSocket,
    MessageSize,
    NotSupported,
    NetworkDown,
    NetworkReset,
    IsConnected,
    Shutdown,
    TimedOut,
    Other,
};
SocketError socketErrorFrom(int errnoValue);

// Lets one thread stop another's waits for good: once raised, every wait given this signal ends at
// once and answers Aborted. Raising is safe from any thread; the signal outlives the waits.
class AbortSignal {
public:
    AbortSignal();
    ~AbortSignal();
    AbortSignal(const AbortSignal&) = delete;
    AbortSignal& operator=(const AbortSignal&) = delete;
    void raise();
    bool raised() const { return m_raised.load(); }
    int descriptor() const { return m_fd; }

private:
    int m_fd = -1; // an eventfd, readable once raised
    std::atomic<bool> m_raised{false};
};

enum class WaitResult { Ready, TimedOut, Aborted, Failed };
// Waits until `fd` is readable (or writable) for at most `timeoutMs` (negative: no limit).
WaitResult waitFor(int fd, bool forWrite, int timeoutMs, const AbortSignal* abort);

// A stream socket, close-on-exec, or -1 with errno set.
int openStreamSocket(int family, int type);
// Connects within `timeoutMs`; 0 or -1 with errno set (ETIMEDOUT, ECANCELED when aborted).
int connectWithin(int fd, std::uint32_t addressNetworkOrder, std::uint16_t port, int timeoutMs, const AbortSignal* abort);
bool setNonBlocking(int fd, bool on);
// SO_RCVTIMEO / SO_SNDTIMEO in milliseconds.
bool setTimeouts(int fd, int receiveMs, int sendMs);
// Unread bytes waiting (FIONREAD), 0 on error.
int bytesWaiting(int fd);

// The dotted text of an IPv4 address in network order.
std::string dottedAddress(std::uint32_t addressNetworkOrder);
// A dotted address text parsed as inet_addr does (short forms like "127.1" included); nothing for
// text that is not one.
std::optional<std::uint32_t> parseDottedAddress(std::string_view text);
// The first IPv4 address of a host name, dotted.
std::optional<std::string> resolveHost(const std::string& name);
// The local or remote end of a connected socket: address in network order and port.
struct Endpoint {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
};
std::optional<Endpoint> localEndpoint(int fd);
std::optional<Endpoint> peerEndpoint(int fd);

// A thread that must never block on the network (the user-interface thread): every socket opened,
// wait and HTTP request made on it is counted. Tests name it and check the count stays 0.
void watchThreadForNetworkCalls(std::optional<std::thread::id> thread);
int networkCallsOnWatchedThread();
void noteNetworkCall();

} // namespace platform::net
