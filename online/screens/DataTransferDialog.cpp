/*
 * Sends one request over a socket on a worker thread and shows the progress and the reply in a
 * dialog. OnInitDialog posts the start message; StartTransfer then copies the settings into a
 * shared Job and launches Transfer, which opens the connection, writes, reads and closes. The
 * worker reports by posted messages, which WindowProc hands to ShowStatus and OnTransferEnd on the
 * dialog's thread. Settings changed after the start do not reach the running transfer.
 */
#include "online/screens/DataTransferDialog.h"

#include <atomic>
#include <mutex>

#include "framework/FrameworkApp.h"
#include "platform/core/Log.h"
#include "platform/net/Socket.h"
#include "platform/ui/WindowSystem.h"

namespace ui = platform::ui;

namespace {

std::mutex g_factoryLock; // guards g_factory: set by tests, read when a transfer starts
DataTransferDialog::SocketFactory g_factory;

// The format must contain "%s", or replace throws std::out_of_range. "Connection to %s failed."
// with host "localhost" gives "Connection to localhost failed."
std::string withHost(const char* format, const std::string& host) {
    std::string text = format;
    text.replace(text.find("%s"), 2, host);
    return text;
}

} // namespace

// What the worker needs, shared with the dialog: the dialog may go while the worker still ends.
struct DataTransferDialog::Job {
    ui::HWND dialog{};
    std::string host;
    int port = 0;
    int connectTimeoutMs = 0;
    std::string request;
    std::unique_ptr<CPLVSocket> socket;
    platform::net::AbortSignal abort;
    // True before the thread exists, so IsTransferRunning has no gap after the start; each way out
    // of Transfer must clear it.
    std::atomic<bool> running{true};
};

void DataTransferDialog::SetSocketFactory(SocketFactory factory) {
    std::lock_guard guard(g_factoryLock);
    g_factory = std::move(factory);
}

DataTransferDialog::DataTransferDialog(TWnd* parent) : CDialog(kTemplateId, parent) {}

DataTransferDialog::~DataTransferDialog() {
    StopTransfer();
    if (HasWindow()) DestroyWindow();
}

bool DataTransferDialog::IsTransferRunning() const { return m_pJob && m_pJob->running.load(); }

bool DataTransferDialog::OnInitDialog() {
    // Posting lets the dialog finish its initialization before the transfer starts from the
    // message loop.
    ui::postMessage(m_hWnd, MSG_START_TRANSFER, 0, 0);
    return true;
}

void DataTransferDialog::OnCancel() {
    // The worker's waits end at once; the dialog does not wait for the network.
    if (m_pJob) m_pJob->abort.raise();
    EndDialog(ui::IDCANCEL);
}

void DataTransferDialog::StopTransfer() {
    if (m_pJob) m_pJob->abort.raise();
    // The abort has to be raised first, or this join would last as long as the network waits. The
    // join itself is needed because destroying or replacing a joinable std::thread ends the
    // program.
    if (m_worker.joinable()) m_worker.join();
    m_pJob.reset();
}

void DataTransferDialog::ShowStatus(const std::string& text) {
    m_strStatus = text;
    if (HasWindow()) ui::setDlgItemText(m_hWnd, kStatusId, text);
}

void DataTransferDialog::StartTransfer() {
    // Any earlier connection goes first.
    StopTransfer();
    m_strReply.clear();
    auto job = std::make_shared<Job>();
    job->dialog = m_hWnd;
    job->host = m_strHost;
    job->port = m_nPort;
    job->connectTimeoutMs = m_nConnectTimeoutMs;
    job->request = m_strRequest;
    {
        std::lock_guard guard(g_factoryLock);
        // The factory runs with the lock held, so it must not call SetSocketFactory itself.
        job->socket = g_factory ? g_factory() : std::make_unique<CPLVSocket>();
    }
    m_pJob = job;
    // The lambda holds its own shared pointer, so the Job lives until the worker is done with it.
    m_worker = std::thread([job] { Transfer(job); });
}

void DataTransferDialog::Transfer(const std::shared_ptr<Job>& job) {
    auto post = [&](ui::UINT message, ui::WPARAM wParam, std::string text) {
        // After a cancel the worker posts nothing more, since the dialog is closing.
        if (job->abort.raised()) return;
        auto payload = std::make_shared<std::string>(std::move(text));
        // lParam is a bare pointer to the text, so its shared owner travels with the message to
        // keep it alive until it is read.
        ui::postMessage(job->dialog, message, wParam, reinterpret_cast<ui::LPARAM>(payload.get()), payload);
    };
    CPLVSocket* socket = job->socket.get();
    if (!socket) {
        post(MSG_TRANSFER_STATUS, 0, "Socket creation failed.");
        job->running = false;
        return;
    }
    // The signal and the time limit must be in place before Open, whose waits they bound.
    socket->SetAbortSignal(&job->abort);
    socket->SetConnectTimeout(job->connectTimeoutMs);
    switch (socket->Open(job->host, job->port)) {
    case CPLVSocket::OpenResult::Connected: break;
    case CPLVSocket::OpenResult::NoSocket: post(MSG_TRANSFER_STATUS, 0, "Socket creation failed."); job->running = false; return;
    case CPLVSocket::OpenResult::Failed:
        LogError("DataTransferDialog: Connection to %s port %d failed", job->host.c_str(), job->port);
        post(MSG_TRANSFER_STATUS, 0, withHost("Connection to %s failed.", job->host));
        job->running = false;
        return;
    case CPLVSocket::OpenResult::Aborted: job->running = false; return;
    }
    post(MSG_TRANSFER_STATUS, 0, withHost("connected to %s.\n", job->host));
    post(MSG_TRANSFER_STATUS, 0, "Data Transfer Started.");
    if (!socket->Write(job->request)) {
        LogError("DataTransferDialog: the export could not be sent whole to %s", job->host.c_str());
        // Failures before the reading post a status but no MSG_TRANSFER_END, so even with
        // auto-close on the dialog stays open with the text until Cancel.
        post(MSG_TRANSFER_STATUS, 0, withHost("Connection to %s failed.", job->host));
        socket->Close();
        job->running = false;
        return;
    }
    std::string raw;
    const CPLVSocket::ReadResult read = socket->Read(raw);
    socket->Close();
    switch (read) {
    case CPLVSocket::ReadResult::Reply: post(MSG_TRANSFER_END, 0, CPLVSocket::ReplyText(raw)); break;
    // A service that hangs up without a word has not taken the export.
    case CPLVSocket::ReadResult::Closed:
    case CPLVSocket::ReadResult::Failed: post(MSG_TRANSFER_END, 1, {}); break;
    case CPLVSocket::ReadResult::Aborted: break;
    }
    // Cleared after the last post, so IsTransferRunning may still be true while the dialog handles
    // the end message.
    job->running = false;
}

void DataTransferDialog::OnTransferEnd(bool error, const std::string& reply) {
    if (error) {
        ShowStatus("error in receive.\n");
    } else {
        // After an error m_strReply stays empty, as StartTransfer cleared it.
        m_strReply = reply;
        ShowStatus(m_strReply);
    }
    // IDOK means only that a reply arrived; whether it reports a failure has to be read from its
    // text.
    if (m_bAutoClose) EndDialog(error ? ui::IDCANCEL : ui::IDOK);
}

ui::LRESULT DataTransferDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case MSG_START_TRANSFER: StartTransfer(); return 0;
    case MSG_TRANSFER_STATUS: ShowStatus(reinterpret_cast<const std::string*>(lParam)->c_str()); return 0;
    case MSG_TRANSFER_END: OnTransferEnd(wParam != 0, *reinterpret_cast<const std::string*>(lParam)); return 0;
    default: return CDialog::WindowProc(message, wParam, lParam);
    }
}
