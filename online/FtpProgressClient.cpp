#include "online/FtpProgressClient.h"

#include "platform/core/TextCase.h"

FtpProgressClient::FtpProgressClient() {
    const auto callback = MakeCallback(this, &FtpProgressClient::OnDataProgress);
    m_Data.SetProgressCallback(&callback);
}

FtpProgressClient::~FtpProgressClient() { m_pView = nullptr; }

std::int32_t FtpProgressClient::GetFileSize(const std::string& remoteName) {
    if (!m_Control.IsAlive() || List() != 0) return 0;
    const std::string wanted = platform::cp1252::toUpper(remoteName);
    for (int i = 0; i < GetEntryCount(); ++i) {
        FtpListEntry entry;
        GetEntry(i, entry);
        if (platform::cp1252::toUpper(entry.name) == wanted) return entry.size;
    }
    return 0;
}

int FtpProgressClient::GetFile(const std::string& remoteName, const std::string& localPath) {
    m_nTotal = GetFileSize(remoteName);
    m_nReceived = 0;
    m_nShown = 0;
    if (m_pView) m_pView->OnTransferStart(m_nTotal);
    m_bCancel = false;
    // This client's own flag: a newer download never answers for an older one.
    SetPollCallback([this](std::int32_t) { return m_bCancel ? 0 : 1; });
    return Retrieve(remoteName, localPath, m_nTotal);
}

void FtpProgressClient::OnDataProgress(void* record) {
    const auto* progress = static_cast<const TcpProgress*>(record);
    m_nReceived = progress->bytes;
    // Shown every 10000 bytes, and once the whole file is in, so that the last step is seen too; the
    // bar then stays full, beside the text that says the whole file arrived.
    if (m_nReceived - m_nShown < 10000 && (m_nTotal == 0 || m_nReceived != m_nTotal)) return;
    m_nShown = m_nReceived;
    if (m_pView) m_pView->OnTransferProgress(m_nReceived, m_nReceived, m_nTotal);
}
