#pragma once
// A movie player in place of the movie toolbox: opens a ".MOV", tells its size and duration in
// units of 1/600 s, plays a segment [start, end) of it, stops (pauses) and resumes, and reports the
// segment's end once. Data that stops decoding partway (damaged samples, a file cut short after its
// index) ends the playing segment at once, logged, as if it had reached its end. Pictures come out as 32-bit pixels at their presentation time and the sound
// goes through the sound device's mixer. The owner drives it by calling task() often (its idle
// step or a timer): every callback runs on the thread that calls task() or setSegment().

#include "platform/audio/SoundDevice.h"
#include "platform/core/Clock.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::media {

namespace detail {
class MediaDecoder;
} // namespace detail

inline constexpr std::int64_t kMovieTimeScale = 600;

// A picture in native-endian 0xAARRGGBB pixels, rows top-down.
struct Picture {
    int width = 0;
    int height = 0;
    std::int64_t time = 0; // 1/600 s
    std::vector<std::uint32_t> pixels;
};

class Movie {
public:
    // `device` may be null (the movie plays silent); it and `clock` (null: the process clock) must
    // outlive the movie. Null with `error` set when the file is missing, cut short or not a movie.
    static std::unique_ptr<Movie> open(const std::filesystem::path& path, audio::SoundDevice* device,
                                       std::string& error, platform::Clock* clock = nullptr);
    // Loads the decoder (once a process) ahead of the first movie, so that opening that one does not
    // wait for it; callable from any thread. False when it cannot be loaded.
    static bool loadDecoder();
    ~Movie();
    Movie(const Movie&) = delete;
    Movie& operator=(const Movie&) = delete;

    int width() const;
    int height() const;
    std::int64_t timeScale() const { return kMovieTimeScale; }
    std::int64_t duration() const;
    std::int64_t currentTime() const;

    // Stops, selects [start, end) (clipped to the movie) and shows the picture at `start`.
    // Nothing changes when start >= end; answers whether the segment was taken.
    bool setSegment(std::int64_t start, std::int64_t end);
    std::int64_t segmentStart() const { return segmentStart_; }
    std::int64_t segmentEnd() const { return segmentEnd_; }
    // Plays from the current time (from the segment's start once its end was reached).
    void play();
    // Stops where it is; play() resumes from there.
    void stop();
    void pause() { stop(); }
    void resume() { play(); }
    bool isPlaying() const { return playing_; }

    // 8.8 fixed point: 0x100 is full volume, 0 silent, a negative value mutes and keeps the level.
    void setVolume(std::int16_t volume);
    std::int16_t volume() const { return volume_; }

    // Shows the pictures that are due, feeds the sound and notices the segment's end, or the data
    // that stopped decoding before it.
    void task();

    void setPictureListener(std::function<void(const Picture&)> listener) { onPicture_ = std::move(listener); }
    // Told once each time a playing segment reaches its end, or stops at a decoding error, with the
    // segment's end.
    void setEndListener(std::function<void(std::int64_t)> listener) { onEnd_ = std::move(listener); }

private:
    Movie() = default;
    void seekTo(std::int64_t time);
    void showUpTo(std::int64_t time);
    void feedSound(std::int64_t time);
    std::int64_t clockTime() const;
    void endSegment();

    std::string name_; // the file's, for the log
    std::unique_ptr<detail::MediaDecoder> decoder_;
    std::unique_ptr<audio::SoundStream> sound_;
    platform::Clock* clock_ = nullptr;
    std::function<void(const Picture&)> onPicture_;
    std::function<void(std::int64_t)> onEnd_;

    std::int64_t segmentStart_ = 0;
    std::int64_t segmentEnd_ = 0;
    std::int64_t time_ = 0;         // movie time while stopped, or where playing started
    std::uint64_t playStartMs_ = 0; // clock reading when playing started
    bool playing_ = false;
    bool decoderAtTime_ = true;     // the decoder continues from time_
    std::int16_t volume_ = 0x100;
    std::int64_t nextSoundSample_ = 0;

    struct PendingFrame;
    std::unique_ptr<PendingFrame> next_;
    Picture picture_;
    bool shown_ = false;
};

} // namespace platform::media
