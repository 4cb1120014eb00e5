#pragma once
// The FTP client of the chapter download: takes the size of the file from a directory listing,
// shows the progress while it arrives, and stops when its own cancel flag is set. The display is a
// view the owner gives it; the client calls it on the worker thread, so a view that belongs to a
// window posts to that window rather than touching it.

#include <atomic>
#include <cstdint>
#include <string>

#include "online/FtpClient.h"

class FtpProgressView {
public:
    virtual ~FtpProgressView() = default;
    // A new transfer of `total` bytes (0 when unknown) starts: range 0..total, position 0, empty
    // status text.
    virtual void OnTransferStart(std::int32_t total) = 0;
    // `received` bytes of `total` so far (the bar at `position`, 0 once the whole file is in).
    virtual void OnTransferProgress(std::int32_t position, std::int32_t received, std::int32_t total) = 0;
};

class FtpProgressClient : public FtpClient {
public:
    FtpProgressClient();
    ~FtpProgressClient() override;

    void Attach(FtpProgressView* view) { m_pView = view; }
    // The size of the named file in a fresh listing of the current directory (names compared
    // without regard to case), or 0.
    std::int32_t GetFileSize(const std::string& remoteName);
    // GetFileSize, the view reset, the cancel flag cleared, then Retrieve.
    int GetFile(const std::string& remoteName, const std::string& localPath);
    // The transfer stops after the chunk being received. Any thread.
    void Cancel() { m_bCancel = true; }
    bool IsCancelled() const { return m_bCancel; }
    void OnDataProgress(void* record);

    std::int32_t GetTotalSize() const { return m_nTotal; }
    std::int32_t GetBytesReceived() const { return m_nReceived; }

private:
    FtpProgressView* m_pView = nullptr; // borrowed
    std::int32_t m_nTotal = 0;
    std::int32_t m_nReceived = 0;
    std::int32_t m_nShown = 0;
    std::atomic<bool> m_bCancel{false}; // written by the user-interface thread, read by the worker
};
