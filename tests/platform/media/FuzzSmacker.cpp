// A Smacker movie's header and frames from any bytes: a clear refusal, or frames until the data
// gives out. The bytes stay in memory (an anonymous file), so the fuzzer does not wait on a disk.
#include "platform/media/SmackerMovie.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::uint32_t le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Movies far beyond any the program shows (pictures wider or taller than 4096, sound faster than
// 48 kHz) only measure how long the system's decoder takes to allocate and resample: left out.
bool beyondThePrograms(const std::uint8_t* data, std::size_t size) {
    if (size < 104) {
        return false;
    }
    if (le32(data + 4) > 4096 || le32(data + 8) > 4096) {
        return true;
    }
    for (int track = 0; track < 7; ++track) {
        if ((le32(data + 72 + 4 * track) & 0xFFFFFF) > 48000) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (beyondThePrograms(data, size)) {
        return 0;
    }
    static const int fd = ::memfd_create("fuzz-smacker", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
        return 0;
    }
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    std::string error;
    auto movie = platform::media::SmackerMovie::open(path, nullptr, error);
    if (!movie) {
        if (error.empty()) {
            std::abort(); // a refusal always says why
        }
        return 0;
    }
    platform::media::SmackerFrame frame;
    for (int i = 0; i < 8 && movie->decodeFrame(frame); ++i) {
        if (frame.pixels.size() != static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height)) {
            std::abort();
        }
    }
    // Back to the start: the movie is opened again.
    if (movie->nextFrame() > 1) {
        movie->goToFrame(0);
        movie->decodeFrame(frame);
    }
    return 0;
}
