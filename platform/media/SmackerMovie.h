#pragma once
// A Smacker movie (".smk") read frame by frame in place of the Smacker library: the header's size,
// frame count and rate, going to a frame, and the next frame as 8-bit pixels with the movie's
// palette and whether that palette changed. While the sound is on, the sound of the frames read in
// order plays through the sound device's mixer.

#include "platform/audio/SoundDevice.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform::media {

namespace detail {
class MediaDecoder;
}

struct SmackerFrame {
    int number = 0; // 0-based
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // width x height palette indices, rows top-down
    std::array<std::uint32_t, 256> palette{}; // 0x00RRGGBB
    bool paletteChanged = false; // differs from the frame read before (always set on the first)
};

class SmackerMovie {
public:
    // `device` may be null (the movie is silent); it must outlive the movie.
    static std::unique_ptr<SmackerMovie> open(const std::filesystem::path& path, audio::SoundDevice* device,
                                              std::string& error);
    ~SmackerMovie();
    SmackerMovie(const SmackerMovie&) = delete;
    SmackerMovie& operator=(const SmackerMovie&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    int frameCount() const { return frames_; }
    // The header's rate field as stored: above 0 milliseconds per frame, below 0 in units of
    // 10 microseconds per frame, 0 for the default of 10 frames per second.
    std::int32_t headerFrameRate() const { return headerRate_; }
    // Microseconds from one frame to the next.
    std::int64_t frameDurationUs() const;

    // The frame the next decodeFrame() gives (0-based).
    int nextFrame() const { return next_; }
    // Makes `frame` (0-based) the next one; false (and nothing changes) beyond the last frame.
    bool goToFrame(int frame);
    // Decodes the next frame; false after the last one or when the rest of the file is damaged.
    bool decodeFrame(SmackerFrame& frame);

    void setSoundOn(bool on);
    bool soundOn() const { return soundOn_; }

private:
    SmackerMovie() = default;
    bool reopen();

    std::filesystem::path path_;
    std::unique_ptr<detail::MediaDecoder> decoder_;
    std::unique_ptr<audio::SoundStream> sound_;
    int width_ = 0;
    int height_ = 0;
    int frames_ = 0;
    std::int32_t headerRate_ = 0;
    int next_ = 0;
    bool soundOn_ = true;
    bool havePalette_ = false;
    std::array<std::uint32_t, 256> lastPalette_{};
};

} // namespace platform::media
