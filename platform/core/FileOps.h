#pragma once
// The system calls that make a file change durable, behind one small interface: every commit of a
// file (a data file, a settings file, a copy into the learner's writable copy of the course) makes
// them through fileOps(). A test installs its own FileOps to make any one call fail, or every call
// from one on (as a crash would stop them), and then checks that each file is still whole.
//
// Each operation behaves as the system call of its name: -1 (or a negative count) with errno set
// on failure. The default forwards to the system.

#include <cstddef>
#include <filesystem>
#include <sys/types.h>

namespace platform {

class FileOps {
public:
    virtual ~FileOps() = default;
    virtual int open(const char* path, int flags, mode_t mode);
    virtual ssize_t read(int fd, void* buffer, std::size_t count);
    virtual ssize_t write(int fd, const void* buffer, std::size_t count);
    virtual int fsync(int fd);
    virtual int fchmod(int fd, mode_t mode);
    virtual int close(int fd);
    virtual int rename(const char* from, const char* to);
    virtual int unlink(const char* path);
    virtual int mkdir(const char* path, mode_t mode);
};

// The operations in force; the system's unless a test installed others.
FileOps& fileOps() noexcept;
// Installs `ops` (nullptr: the system's again) and returns the one it replaces. The caller keeps
// `ops` alive until it is replaced. Meant for tests, before the calls it should see.
FileOps* setFileOps(FileOps* ops) noexcept;

// The whole buffer through fileOps().write, retrying interrupted and short writes; false with
// errno set on failure.
bool writeAll(int fd, const void* buffer, std::size_t count);
// Makes the entries of `folder` (a rename or a new file in it) reach the disk; false with errno set.
bool syncFolder(const std::filesystem::path& folder);

} // namespace platform
