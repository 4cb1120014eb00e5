// A Smacker movie's header and frames from any bytes: a clear refusal, or frames until the data
// gives out. The bytes stay in memory (an anonymous file), so the fuzzer does not wait on a disk.
#include "platform/media/SmackerMovie.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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
    // Frames larger than the program's movies could ever be are refused by the decoder's own
    // limits or cost seconds each: the header and the first frames are enough.
    const int frames = static_cast<std::int64_t>(movie->width()) * movie->height() > (1 << 22) ? 0 : 8;
    platform::media::SmackerFrame frame;
    for (int i = 0; i < frames && movie->decodeFrame(frame); ++i) {
        if (frame.pixels.size() != static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height)) {
            std::abort();
        }
    }
    if (frames > 0 && movie->frameCount() > 1) {
        movie->goToFrame(movie->frameCount() - 1);
        movie->decodeFrame(frame);
        movie->goToFrame(0);
        movie->decodeFrame(frame);
    }
    return 0;
}
