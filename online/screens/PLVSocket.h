#pragma once
// The progress export's connection. Only the transfer's worker thread uses it: every call may wait
// on the network, each wait bounded by the socket's time-outs or ended at once by the abort signal
// the worker's owner raises. The host is looked up here too, off the user-interface thread.
#include <string>

#include "online/TcpSocket.h"

namespace platform::net {
class AbortSignal;
}

class CPLVSocket {
public:
    // The most of the service's reply that is read.
    static constexpr std::size_t kReplyLimit = 4096;

    enum class OpenResult { Connected, NoSocket, Failed, Aborted };
    enum class ReadResult { Reply, Closed, Failed, Aborted };

    CPLVSocket();
    virtual ~CPLVSocket();
    CPLVSocket(const CPLVSocket&) = delete;
    CPLVSocket& operator=(const CPLVSocket&) = delete;

    void SetAbortSignal(const platform::net::AbortSignal* abort);
    // The time the look-up and the connection may take together (an offline machine may wait long
    // for a name server, a host behind a silent route for ever).
    void SetConnectTimeout(int milliseconds) { m_nConnectTimeoutMs = milliseconds; }
    // Looks `host` up (a name or a dotted address) and connects to it.
    virtual OpenResult Open(const std::string& host, int port);
    // Sends all of `text`; false when it could not be sent whole.
    virtual bool Write(const std::string& text);
    // Reads until a line end has come, the peer closed or kReplyLimit bytes arrived; `raw` holds
    // what arrived. A service that says nothing is waited for until the abort signal.
    virtual ReadResult Read(std::string& raw);
    void Close();

    // The reply text of what arrived: its lines without their line ends, one after the other.
    static std::string ReplyText(const std::string& raw);

protected:
    TcpSocket m_socket;
    const platform::net::AbortSignal* m_abort = nullptr;
    int m_nConnectTimeoutMs = 10000;
};
