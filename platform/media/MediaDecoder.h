#pragma once
// What the movie players need of a movie file's decoder. The decoder is built on FFmpeg and lives in
// a module of its own (parlavo-media.so beside the program), loaded the first time a movie is opened:
// a program run that shows no movie never loads FFmpeg and the hundred libraries it brings.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform::media::detail {

inline constexpr std::int64_t kTimeScale = 600;
inline constexpr std::int64_t kSoundRate = 44100;
// The most sound (in 44100 Hz frames) a decoder holds that was read on the way to a video frame.
inline constexpr std::int64_t kSoundHeldWhileReadingPictures = kSoundRate * 10;

// One decoded picture; its decoder must outlive it.
class DecodedFrame {
public:
    virtual ~DecodedFrame() = default;
    // The presentation time in 1/600 s.
    virtual std::int64_t time() const = 0;
    // The picture in native-endian 0xAARRGGBB pixels, rows top-down.
    virtual void toRgb(int& width, int& height, std::vector<std::uint32_t>& pixels) = 0;
    // The palette indices (rows top-down) and the palette (0x00RRGGBB); false unless the frame is
    // palette-indexed and `width` x `height`.
    virtual bool toIndexed(int width, int height, std::vector<std::uint8_t>& pixels,
                           std::array<std::uint32_t, 256>& palette) const = 0;
};

// One movie file: its video frames in order and its sound converted to the mixer's format
// (44100 Hz, 16-bit stereo). Only local files of the expected container are opened.
class MediaDecoder {
public:
    // `container` is FFmpeg's demuxer name ("mov", "smk"). Null with `error` set when the file cannot
    // be opened, or when the decoder module is missing.
    static std::unique_ptr<MediaDecoder> open(const std::filesystem::path& path, const char* container,
                                              std::string& error);
    virtual ~MediaDecoder() = default;

    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual std::int64_t duration() const = 0; // in 1/600 s
    virtual bool hasSound() const = 0;

    // The next video frame in decoding order, or null at the end (or when the rest does not decode:
    // see decodingError()).
    virtual std::unique_ptr<DecodedFrame> nextVideoFrame() = 0;
    // Reads on until sound reaches `sample` (in 44100 Hz frames from the movie's start) or the
    // input ends; false at the end (or at a decoding error).
    virtual bool readSoundUpTo(std::int64_t sample) = 0;
    // Why the data stopped short of its end (damaged samples, a file cut short after its index);
    // empty while it decodes and at an ordinary end. Nothing more is read after it, until a seek.
    virtual const std::string& decodingError() const = 0;
    // Decoded sound not yet taken, starting at `soundStart()` (44100 Hz frames from the start).
    // The sound read on the way to a video frame is kept too, but only up to
    // kSoundHeldWhileReadingPictures: past that the oldest goes, as a reader of pictures alone
    // would otherwise gather the whole sound track.
    virtual std::vector<std::int16_t>& sound() = 0;
    virtual std::int64_t soundStart() const = 0;
    // Drops the sound before `sample`, held now or decoded later (until the next seek).
    virtual void dropSoundBefore(std::int64_t sample) = 0;
    // Back to the key frame at or before `time` (1/600 s); the queues are emptied, the decoding error
    // forgotten, and the sound before `time`, decoded on the way back up to it, is dropped as it comes.
    virtual bool seek(std::int64_t time) = 0;
};

// The module's calls, answered by its one entry point (the handshake of platform/core/LoadableModule.h).
using OpenMediaDecoderFunction = MediaDecoder* (*)(const std::filesystem::path& path, const char* container,
                                                   std::string& error);
// Raise with every change of the table, of the types it passes, or of what its calls do.
inline constexpr std::uint32_t kMediaModuleVersion = 3;

struct MediaModuleApi {
    std::uint32_t version = 0; // kMediaModuleVersion of the module's build; first, as the handshake needs
    // A new decoder (owned by the caller), or null with `error` set.
    OpenMediaDecoderFunction open = nullptr;
    // Still pictures (PictureDecoder.h).
    bool (*decodePicture)(std::span<const std::uint8_t> bytes, std::int64_t maxPixels, int& width, int& height,
                          std::vector<std::uint8_t>& bgra) = nullptr;
};

inline constexpr const char* kMediaModuleEntryName = "parlavoMediaModule";
inline constexpr const char* kMediaModuleFile = "parlavo-media.so";

// The module beside the program, else where the build made it; loaded once, on the first call.
const MediaModuleApi* mediaModule(std::string* error = nullptr);

} // namespace platform::media::detail
