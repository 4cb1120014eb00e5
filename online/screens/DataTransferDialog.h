#pragma once
// The small dialog that sends the progress export to the online service and waits for its reply:
// a status line and Cancel. The connection lives on a worker thread that owns it; the worker posts
// each status and the end of the transfer, so the user-interface thread never waits on the
// network. Cancel stops the worker's waits at once and ends the dialog.
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "framework/Dialog.h"
#include "online/screens/PLVSocket.h"
#include "platform/ui/ReceivedMessages.h"

namespace platform::net {
class AbortSignal;
}

inline constexpr platform::ui::UINT MSG_START_TRANSFER = 0x8021;
// The worker's reports: a new status text (lParam the text), and the end of the reading (wParam 1
// after a receive error; lParam the reply text).
inline constexpr platform::ui::UINT MSG_TRANSFER_STATUS = 0x80B8;
inline constexpr platform::ui::UINT MSG_TRANSFER_END = 0x80B9;
inline constexpr std::array kDataTransferMessages =
    std::array{PARLAVO_RECEIVED(MSG_START_TRANSFER), PARLAVO_RECEIVED(MSG_TRANSFER_STATUS), PARLAVO_RECEIVED(MSG_TRANSFER_END)};
static_assert(platform::ui::firstRepeatedNumber(kDataTransferMessages) == nullptr);

class DataTransferDialog : public CDialog {
public:
    static constexpr unsigned kTemplateId = 102;
    static constexpr unsigned kStatusId = 1001;

    // Makes the connection the worker uses; tests put theirs here. An empty function restores the
    // plain one.
    using SocketFactory = std::function<std::unique_ptr<CPLVSocket>()>;
    static void SetSocketFactory(SocketFactory factory);

    explicit DataTransferDialog(TWnd* parent);
    // Stops the worker's waits and waits for it, which takes no time once they are stopped.
    ~DataTransferDialog() override;

    bool OnInitDialog() override;
    void OnCancel() override;

    void SetHost(const std::string& host) { m_strHost = host; }
    void SetPort(int port) { m_nPort = port; }
    // How long finding the host and connecting to it may take before the connection has failed.
    void SetConnectTimeout(int milliseconds) { m_nConnectTimeoutMs = milliseconds; }
    void SetRequest(const std::string& request) { m_strRequest = request; }
    void SetAutoClose(bool on) { m_bAutoClose = on; }

    const std::string& GetReply() const { return m_strReply; }
    const std::string& GetStatusText() const { return m_strStatus; }
    bool IsTransferRunning() const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Job;
    static void Transfer(const std::shared_ptr<Job>& job);
    void StartTransfer();
    void StopTransfer();
    void ShowStatus(const std::string& text);
    void OnTransferEnd(bool error, const std::string& reply);

    std::string m_strHost = "localhost";
    int m_nPort = 80;
    int m_nConnectTimeoutMs = 10000;
    std::string m_strRequest = "GET / HTTP/1.0\r\n\r\n";
    std::string m_strReply;
    std::string m_strStatus;
    bool m_bAutoClose = false;
    std::shared_ptr<Job> m_pJob;
    std::thread m_worker;
};
