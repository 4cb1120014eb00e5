/*
 * Reads the fixed Smacker header directly for size, frame count and rate, then leaves the decoding
 * to the media decoder. Frames come strictly forward: decodeFrame() advances next_ by one,
 * reopen() sets it back to 0, and goToFrame() combines the two to reach a frame in either
 * direction. Sound travels with the pictures, so each decoded frame also empties the decoder's
 * sound buffer, into the stream or into nothing.
 */
#include "platform/media/SmackerMovie.h"

#include "platform/media/MediaDecoder.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace platform::media {

namespace {

constexpr std::size_t kHeaderSize = 104;

// The top byte is widened before its shift, because a value of 0x80 or more moved up 24 bits does
// not fit a signed int.
std::uint32_t le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

} // namespace

std::unique_ptr<SmackerMovie> SmackerMovie::open(const std::filesystem::path& path, audio::SoundDevice* device,
                                                 std::string& error) {
    unsigned char header[kHeaderSize];
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = path.string() + ": cannot open the file";
        return nullptr;
    }
    std::size_t got = 0;
    // The initial 1 only lets the loop start. Short reads continue where they left off, end of
    // file or an error ends the loop, and an interrupted read sets n back to 1 to try again.
    for (ssize_t n = 1; got < kHeaderSize && n > 0;) {
        n = ::read(fd, header + got, kHeaderSize - got);
        if (n > 0) got += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR) n = 1;
    }
    ::close(fd);
    if (got < kHeaderSize || (std::memcmp(header, "SMK2", 4) != 0 && std::memcmp(header, "SMK4", 4) != 0)) {
        error = path.string() + ": not a Smacker movie";
        return nullptr;
    }
    std::unique_ptr<SmackerMovie> m(new SmackerMovie());
    m->path_ = path;
    m->width_ = static_cast<int>(le32(header + 4));
    m->height_ = static_cast<int>(le32(header + 8));
    m->frames_ = static_cast<int>(le32(header + 12));
    m->headerRate_ = static_cast<std::int32_t>(le32(header + 16));
    // Fields above 0x7FFFFFFF turned negative in the casts, so this test refuses them along with
    // zero.
    if (m->width_ <= 0 || m->height_ <= 0 || m->frames_ <= 0) {
        error = path.string() + ": not a Smacker movie";
        return nullptr;
    }
    // Each frame has a size and a type in the tables after the header: a count the file cannot
    // hold is damage, and would have the decoder allocate for frames that are not there.
    std::error_code ec;
    const std::uintmax_t fileSize = std::filesystem::file_size(path, ec);
    // Five bytes a frame: 100 frames need a file of at least 104 + 500 = 604 bytes. The count is
    // widened first so that the product cannot overflow.
    if (ec || kHeaderSize + 5 * static_cast<std::uintmax_t>(m->frames_) > fileSize) {
        error = path.string() + ": the header promises " + std::to_string(m->frames_) + " frames, more than the file holds";
        return nullptr;
    }
    m->decoder_ = detail::MediaDecoder::open(path, "smk", error);
    if (!m->decoder_) {
        return nullptr;
    }
    if (device && m->decoder_->hasSound()) {
        device->createSoundStream(m->sound_);
        if (m->sound_) {
            m->sound_->play();
        }
    }
    return m;
}

SmackerMovie::~SmackerMovie() = default;

// A stored 40 gives 40000, a stored -4000 also gives 40000, and 0 gives 100000.
std::int64_t SmackerMovie::frameDurationUs() const {
    if (headerRate_ > 0) {
        return std::int64_t{headerRate_} * 1000;
    }
    if (headerRate_ < 0) {
        return -std::int64_t{headerRate_} * 10;
    }
    return 100000;
}

bool SmackerMovie::reopen() {
    std::string error;
    auto decoder = detail::MediaDecoder::open(path_, "smk", error);
    if (!decoder) {
        return false;
    }
    // Replaced only once the new decoder is open, so a failed reopening leaves the old decoder and
    // position in use.
    decoder_ = std::move(decoder);
    next_ = 0;
    havePalette_ = false;
    return true;
}

bool SmackerMovie::goToFrame(int frame) {
    if (frame < 0 || frame >= frames_) {
        return false;
    }
    // Sound still queued belongs to the position being left.
    if (sound_) {
        sound_->clear();
    }
    // Smacker frames build on the one before: going back means reading again from the start.
    if (frame < next_ && !reopen()) {
        return false;
    }
    const bool sound = soundOn_;
    // Skipped frames must be decoded but not heard; every way out of the loop restores the
    // caller's setting.
    soundOn_ = false;
    SmackerFrame skipped;
    while (next_ < frame) {
        if (!decodeFrame(skipped)) {
            soundOn_ = sound;
            return false;
        }
    }
    soundOn_ = sound;
    // The caller has not seen the palette of the frames skipped over.
    havePalette_ = false;
    return true;
}

bool SmackerMovie::decodeFrame(SmackerFrame& out) {
    if (next_ >= frames_) {
        return false;
    }
    const std::unique_ptr<detail::DecodedFrame> frame = decoder_->nextVideoFrame();
    if (!frame || !frame->toIndexed(width_, height_, out.pixels, out.palette)) {
        return false;
    }
    // Counted only after a successful decode, so a failure leaves the position where it was.
    out.number = next_++;
    out.width = width_;
    out.height = height_;
    out.paletteChanged = !havePalette_ || out.palette != lastPalette_;
    lastPalette_ = out.palette;
    havePalette_ = true;

    auto& pcm = decoder_->sound();
    if (sound_ && soundOn_ && !pcm.empty()) {
        sound_->push(pcm);
    }
    // Drops everything buffered, also while the sound is off, so that it is not played later.
    // Positions count pairs of values: 8 values move the start by 4.
    decoder_->dropSoundBefore(decoder_->soundStart() + static_cast<std::int64_t>(pcm.size() / 2));
    return true;
}

void SmackerMovie::setSoundOn(bool on) {
    soundOn_ = on;
    if (sound_ && !on) {
        sound_->clear();
    }
}

} // namespace platform::media
