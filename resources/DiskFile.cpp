#include "resources/DiskFile.h"

#include "platform/archive/Exceptions.h"
#include "platform/core/CourseFolders.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

DiskFile::~DiskFile() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

void DiskFile::Fail(int error, const std::string& detail) const {
    throw CFileException(CFileException::CauseFromErrno(error), error, m_strPath, detail);
}

void DiskFile::Open(const std::string& windowsPath, std::uint32_t flags) {
    Close();
    m_strPath = windowsPath;
    // Reading takes the learner's copy of a course file when there is one. Writing goes to that
    // copy only: a file opened to be changed in place (kept, not emptied) is copied there first.
    const bool writing = (flags & 3U) != 0;
    const bool keepsContents = !(flags & 0x1000U) || (flags & 0x2000U);
    std::error_code placed;
    if (!writing) {
        m_diskPath = platform::readPath(windowsPath);
    } else if (!(keepsContents ? platform::updatePath(windowsPath, m_diskPath, placed)
                               : platform::writePath(windowsPath, m_diskPath, placed))) {
        Fail(placed.value(), "finding where to write the file");
    }
    int mode = O_RDONLY;
    if ((flags & 3U) == 1U) {
        mode = O_WRONLY;
    } else if ((flags & 3U) == 2U) {
        mode = O_RDWR;
    }
    if (flags & 0x1000U) {
        mode |= O_CREAT;
        if (!(flags & 0x2000U)) {
            mode |= O_TRUNC;
        }
    }
    const int fd = ::open(m_diskPath.c_str(), mode | O_CLOEXEC, 0644);
    if (fd < 0) {
        Fail(errno, "opening the file");
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        Fail(EISDIR, "opening a folder as a file");
    }
    m_fd = fd;
}

void DiskFile::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

std::size_t DiskFile::Read(void* buffer, std::size_t count) {
    std::size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < count) {
        const ssize_t n = ::read(m_fd, out + done, count - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail(errno, "reading");
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void DiskFile::Write(const void* buffer, std::size_t count) {
    std::size_t done = 0;
    const auto* in = static_cast<const char*>(buffer);
    while (done < count) {
        const ssize_t n = ::write(m_fd, in + done, count - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail(errno, "writing");
        }
        done += static_cast<std::size_t>(n);
    }
}

std::uint64_t DiskFile::Seek(std::int64_t offset, SeekPosition from) {
    const int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    const off_t at = ::lseek(m_fd, static_cast<off_t>(offset), whence);
    if (at < 0) {
        throw CFileException(CFileException::badSeek, errno, m_strPath, "seeking");
    }
    return static_cast<std::uint64_t>(at);
}

std::uint64_t DiskFile::GetPosition() const {
    const off_t at = ::lseek(m_fd, 0, SEEK_CUR);
    return at < 0 ? 0 : static_cast<std::uint64_t>(at);
}

std::uint64_t DiskFile::GetLength() const {
    struct stat st {};
    return ::fstat(m_fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

void DiskFile::Flush() {
    if (m_fd >= 0 && ::fsync(m_fd) != 0 && errno != EINVAL) {
        Fail(errno, "flushing");
    }
}

void DiskFile::SetLength(std::uint64_t length) {
    if (::ftruncate(m_fd, static_cast<off_t>(length)) != 0) {
        Fail(errno, "setting the length");
    }
}

void DiskFile::LockRange(std::uint64_t position, std::uint64_t count) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(position);
    lock.l_len = static_cast<off_t>(count);
    if (::fcntl(m_fd, F_SETLK, &lock) != 0) {
        throw CFileException(CFileException::lockViolation, errno, m_strPath, "locking a range");
    }
}

void DiskFile::UnlockRange(std::uint64_t position, std::uint64_t count) {
    struct flock lock {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(position);
    lock.l_len = static_cast<off_t>(count);
    if (::fcntl(m_fd, F_SETLK, &lock) != 0) {
        throw CFileException(CFileException::lockViolation, errno, m_strPath, "unlocking a range");
    }
}

bool DiskFile::GetStatus(const std::string& windowsPath, Status& status, std::filesystem::path* onDisk) {
    const platform::PathPlace place = platform::locatePath(windowsPath);
    const std::filesystem::path& disk = place.read;
    if (onDisk != nullptr) {
        *onDisk = disk;
    }
    if (place.belowCourse && !place.inCourse && !place.inWritableCopy) {
        return false; // neither folder has it: the lookup saw that already
    }
    struct stat st {};
    if (::stat(disk.c_str(), &st) != 0) {
        return false;
    }
    status.creation = st.st_ctime;
    status.modification = st.st_mtime;
    status.access = st.st_atime;
    status.size = static_cast<std::uint64_t>(st.st_size);
    status.attribute = S_ISDIR(st.st_mode) ? 0x10 : 0x20;
    // A course file is written through the learner's copy, so only that copy can be read-only.
    if (!(place.belowCourse && !place.inWritableCopy) && ::access(disk.c_str(), W_OK) != 0) {
        status.attribute |= 0x01;
    }
    const std::string name = disk.filename().string();
    if (!name.empty() && name[0] == '.') {
        status.attribute |= 0x02;
    }
    return true;
}

void DiskFile::Remove(const std::string& windowsPath) {
    std::error_code error;
    if (!platform::removeFile(windowsPath, error)) {
        throw CFileException(CFileException::CauseFromErrno(error.value()), error.value(), windowsPath,
                             "removing the file");
    }
}
