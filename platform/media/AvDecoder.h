#pragma once
// The FFmpeg-backed movie decoder: the whole of the media module (see MediaDecoder.h). Nothing
// outside the module includes this header.

#include "platform/media/MediaDecoder.h"

#include <deque>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;
struct SwsContext;

namespace platform::media::detail {

struct FrameDeleter {
    void operator()(AVFrame* frame) const;
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// Still pictures (PictureDecoder.h), in AvPicture.cpp.
bool decodePictureWithFfmpeg(std::span<const std::uint8_t> bytes, std::int64_t maxPixels, int& width, int& height,
                             std::vector<std::uint8_t>& bgra);

class AvDecoder final : public MediaDecoder {
public:
    static std::unique_ptr<AvDecoder> open(const std::filesystem::path& path, const char* container,
                                           std::string& error);
    ~AvDecoder() override;
    AvDecoder(const AvDecoder&) = delete;
    AvDecoder& operator=(const AvDecoder&) = delete;

    int width() const override;
    int height() const override;
    std::int64_t duration() const override { return duration_; }
    bool hasSound() const override { return audio_ != nullptr; }

    std::unique_ptr<DecodedFrame> nextVideoFrame() override;
    bool readSoundUpTo(std::int64_t sample) override;
    const std::string& decodingError() const override { return error_; }
    std::vector<std::int16_t>& sound() override { return sound_; }
    std::int64_t soundStart() const override { return soundStart_; }
    void dropSoundBefore(std::int64_t sample) override;
    bool seek(std::int64_t time) override;

    // The converter to 32-bit pictures, kept between pictures: making one costs more than
    // converting a picture.
    SwsContext*& scaler() { return scaler_; }

private:
    AvDecoder() = default;
    // The frame's presentation time in 1/600 s.
    std::int64_t frameTime(const AVFrame& frame) const;
    bool readPacket();
    // Hands a packet (null: the end) to a decoder and takes what it gives; false on a decoding error.
    bool decode(AVCodecContext* codec, const AVPacket* packet);
    // Takes the decoded frames; false on a decoding error.
    bool receiveVideo();
    bool receiveAudio();
    // Notes the first decoding error; the input is read no further.
    void fail(const std::string& why);
    // Drops the sound before the floor, and, unless sound is being read for itself, the oldest
    // beyond the most a reader of pictures is given to hold.
    void trimSound();

    AVFormatContext* format_ = nullptr;
    AVCodecContext* video_ = nullptr;
    AVCodecContext* audio_ = nullptr;
    SwrContext* resampler_ = nullptr;
    SwsContext* scaler_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* scratch_ = nullptr;
    int videoStream_ = -1;
    int audioStream_ = -1;
    std::int64_t duration_ = 0;
    bool drained_ = false;
    // Where the samples the index names end in the file (0: no index), and why the data stopped
    // short of its end.
    std::int64_t dataEnd_ = 0;
    std::string error_;
    std::int64_t lastVideoTime_ = -1;
    std::deque<FramePtr> videoQueue_;
    std::vector<std::int16_t> sound_;
    std::int64_t soundStart_ = 0;
    // No sound before this sample is kept, now or as it is decoded.
    std::int64_t soundFloor_ = 0;
    bool readingSound_ = false;
    bool soundPlaced_ = false; // soundStart_ is set from a frame's time
};

} // namespace platform::media::detail
