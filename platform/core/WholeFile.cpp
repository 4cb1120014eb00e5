#include "platform/core/WholeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

template <class Buffer>
std::error_code readInto(const std::filesystem::path& path, Buffer& out) {
    out.clear();
    // Non-blocking, so that opening a named pipe does not wait for a writer; fstat then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return {errno, std::generic_category()};
    }
    std::error_code result;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        result = {errno, std::generic_category()};
    } else if (S_ISDIR(st.st_mode)) {
        result = std::make_error_code(std::errc::is_a_directory);
    } else if (!S_ISREG(st.st_mode)) {
        result = std::make_error_code(std::errc::invalid_argument);
    } else {
        // The size is a hint: a file that grows or shrinks while it is read is read to its end.
        std::size_t size = static_cast<std::size_t>(st.st_size) + 1;
        out.resize(size);
        std::size_t done = 0;
        for (;;) {
            if (done == out.size()) {
                out.resize(out.size() * 2);
            }
            const ssize_t got = ::read(fd, out.data() + done, out.size() - done);
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                result = {errno, std::generic_category()};
                break;
            }
            if (got == 0) {
                break;
            }
            done += static_cast<std::size_t>(got);
        }
        out.resize(result ? 0 : done);
    }
    ::close(fd);
    return result;
}

} // namespace

std::error_code readWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
    return readInto(path, bytes);
}

std::error_code readWholeFile(const std::filesystem::path& path, std::string& text) {
    return readInto(path, text);
}

std::string readErrorText(std::error_code error) {
    if (error == std::errc::is_a_directory) {
        return "is a directory";
    }
    if (error == std::errc::invalid_argument) {
        return "is not a regular file";
    }
    if (error == std::errc::no_such_file_or_directory) {
        return "does not exist";
    }
    return error.message();
}

} // namespace platform
