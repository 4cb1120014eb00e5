#pragma once
// A file on disk as the class library's file class: opened with its open flags, read, written and
// seeked; failures raise the file exception. Paths are Windows paths, found on disk without regard
// to case.

#include "platform/archive/File.h"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>

class DiskFile : public CFile {
public:
    DiskFile() = default;
    DiskFile(const DiskFile&) = delete;
    DiskFile& operator=(const DiskFile&) = delete;
    ~DiskFile() override;

    // Opens with the class library's flags (read, write or read-write; create; no-truncate).
    // Sharing flags have no meaning here. Raises CFileException on failure.
    void Open(const std::string& windowsPath, std::uint32_t flags);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    std::size_t Read(void* buffer, std::size_t count) override;
    void Write(const void* buffer, std::size_t count) override;
    std::uint64_t Seek(std::int64_t offset, SeekPosition from) override;
    std::uint64_t GetPosition() const override;
    std::uint64_t GetLength() const override;
    void Flush() override;
    std::string GetFilePath() const override { return m_strPath; }
    void SetLength(std::uint64_t length);
    // Byte-range locks, advisory on this system.
    void LockRange(std::uint64_t position, std::uint64_t count);
    void UnlockRange(std::uint64_t position, std::uint64_t count);
    const std::filesystem::path& DiskPath() const { return m_diskPath; }

    struct Status {
        std::time_t creation = 0;
        std::time_t modification = 0;
        std::time_t access = 0;
        std::uint64_t size = 0;
        std::uint8_t attribute = 0; // 0x01 read-only, 0x02 hidden, 0x10 folder, 0x20 archive
    };
    // The status of a Windows path on disk; false when it does not exist. `onDisk` (when given)
    // receives where the path is read from, as platform::readPath gives it.
    static bool GetStatus(const std::string& windowsPath, Status& status, std::filesystem::path* onDisk = nullptr);
    static void Remove(const std::string& windowsPath);

private:
    [[noreturn]] void Fail(int error, const std::string& detail) const;

    int m_fd = -1;
    std::string m_strPath;
    std::filesystem::path m_diskPath;
};
