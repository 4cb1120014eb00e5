#pragma once
// The program's own blocking TCP endpoint: one connection socket and one listening socket, each
// operation answering a small code (0 success). Every wait is bounded by the socket's time-outs and
// can be cut short from another thread through the abort signal the owner gives it, so a worker
// blocked here never holds up the user-interface thread that wants it gone.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/Callback.h"
#include "platform/net/Socket.h"

class TcpSocket;

// Handed to the progress callback after every received chunk.
struct TcpProgress {
    TcpSocket* socket = nullptr;
    std::int32_t bytes = 0;
};

class TcpSocket {
public:
    // Answers non-zero to go on; gets the bytes received so far.
    using PollFunction = std::function<int(std::int32_t)>;

    TcpSocket();
    virtual ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    virtual int OnProgress(std::int32_t bytes);

    // 1 a connection socket exists; 2 no socket; 3 the connection failed.
    int Connect(int port, const std::string& dottedAddress, int family, int type);
    int Listen(int port);
    // 1 a listening socket exists; 2 no socket; 3 bind failed; 4 listen failed.
    int ListenOn(int port, int backlog, int family, std::uint32_t localAddressNetworkOrder);
    // 0 when a connection waits on the listening socket within the time, else 1.
    int WaitForConnection(int seconds);
    // 0 accepted (the new socket becomes the connection socket), 1 failed. With an expected peer
    // set, a connection from any other address is closed and the wait goes on (within the time
    // WaitForConnection allowed).
    int Accept();
    // Bits: 1 shutdown of the connection socket failed, 2 its close, 4 shutdown of the listening
    // socket, 8 its close.
    int Close();
    // A length of 0 or less sends the text up to its terminator; answers the bytes sent or -1.
    int Send(const char* data, int length = 0);
    int Send(const std::string& text) { return Send(text.data(), static_cast<int>(text.size())); }
    int WaitReadable(int seconds, int microseconds);
    // Wait above 0 and nothing readable in time: 0; else one receive's result (-1 error).
    int Receive(char* buffer, int size, int waitSeconds = 0);
    void SetReceiveTimeout(int milliseconds);
    void SetSendTimeout(int milliseconds);
    int GetSendTimeout() const { return m_nSendTimeout; }
    int SetNonBlocking(bool on);
    // One line into `buffer` (terminated); the bytes stored, line end included; 0 nothing read.
    int ReceiveLine(char* buffer, int size, int waitSeconds);
    static void TrimLineEnd(char* text);
    int BytesAvailable();
    int Drain();
    // 0 the peer closed; 1 bad mode; 2 file not opened; 3 no data in time; 4 receive error;
    // 5 short write; 6 stopped by the poll function; kPastLimit more than `limit` bytes came (when
    // above 0; nothing past the limit is written). The count reported stops at the top of 32 bits.
    static constexpr int kPastLimit = 7;
    int ReceiveToFile(const std::string& path, int mode, std::int32_t* received, int waitSeconds,
                      std::int64_t limit = 0);
    // 0 resolved; 1 output too small; 2 not resolved.
    static int LookupHost(const std::string& name, char* output, int outputSize);
    static int IsDottedAddress(const std::string& text);
    int IsAlive();
    int GetLocalAddress(char* output, int outputSize, bool socketOnly);
    void SetPollCallback(PollFunction poll) { m_poll = std::move(poll); }
    void SetProgressCallback(const TCallback* callback) { m_progress = callback ? callback->Clone() : nullptr; }
    static int GetField(const char* text, const char* separators, int index, char* output, int outputSize);
    static int GetFieldInt(const char* text, const char* separators, int index, int* value);

    // ---- this system's additions ----
    // Waits end at once when the signal is raised (another thread stopping the transfer).
    void SetAbortSignal(const platform::net::AbortSignal* abort) { m_abort = abort; }
    // Takes over a connected socket as the connection socket (false when one exists).
    bool Adopt(int fd);
    // Accept takes connections from this address only (network order; 0 any).
    void SetExpectedPeer(std::uint32_t address) { m_expectedPeer = address; }
    // The remote address of the connection socket (network order), 0 without one.
    std::uint32_t GetPeerAddress() const;
    bool HasConnection() const { return m_hSocket >= 0; }
    bool HasListener() const { return m_hListen >= 0; }
    int GetListenPort() const;
    int GetReceiveTimeout() const { return m_nReceiveTimeout; }

private:
    int ReceiveOnce(char* buffer, int size, int flags);

    int m_nPort = 0;
    std::string m_strAddress; // at most 31 characters kept
    int m_nFamily = 0;
    int m_nType = 0;
    int m_hSocket = -1;
    int m_hListen = -1;
    int m_nSendTimeout = 30000;
    int m_nReceiveTimeout = 30000;
    std::unique_ptr<TCallback> m_progress;
    PollFunction m_poll;
    const platform::net::AbortSignal* m_abort = nullptr;
    std::uint32_t m_expectedPeer = 0;
    // Deadline of the last WaitForConnection, so Accept skips strangers only within it.
    std::int64_t m_acceptDeadlineMs = 0;
};
