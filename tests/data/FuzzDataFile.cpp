// Loads arbitrary bytes as a global, chapter or learner data file: every outcome is data or a
// logged failure, never a crash, a hang or a leak.
#include "data/InfoManager.h"
#include "data/ListCatalog.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    RegisterDataClasses();
    // The file lives in memory (an anonymous file), so the fuzzer does not wait on a disk.
    static const int fd = ::memfd_create("fuzz-data-file", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || ::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, data + 1, size - 1, 0) != static_cast<ssize_t>(size - 1)) {
        return 0;
    }
    InfoManager im("");
    im.m_onLogMessage = [](const std::string&, int) {};
    switch (data[0] % 3) {
    case 0:
        im.m_strGlobalPath = path;
        im.m_GlobalDataManager.LoadAll();
        break;
    case 1:
        im.m_strChapterPath = path;
        im.m_ChapterDataManager.LoadAll();
        break;
    default:
        im.m_strUserPath = path;
        im.m_UserDataManager.LoadAll();
        break;
    }
    return 0;
}
