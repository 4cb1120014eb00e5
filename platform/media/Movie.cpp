/*
 * Plays a segment of a movie against a clock. While it plays, task() works out the movie time from
 * the milliseconds since play(), shows the latest picture due and keeps the sound stream a little
 * ahead. seekTo puts the decoder, the picture read ahead and nextSoundSample_ at one place
 * together; decoderAtTime_ tells play() whether that place is still time_. Playing stops at the
 * segment's end, on a decoding error or through stop().
 */
#include "platform/media/Movie.h"

#include "platform/media/MediaDecoder.h"
#include "platform/core/Log.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::media {

using detail::kSoundRate;

struct Movie::PendingFrame {
    std::unique_ptr<detail::DecodedFrame> frame;
    std::int64_t time = 0;
};

namespace {

// How much sound the mixer holds ahead of the picture: enough to ride over a late idle step.
constexpr std::int64_t kSoundAhead = kSoundRate * 3 / 10;

// A volume of 256 is full and gives 0; 128 halves the gain and gives -602. Larger values count as
// 256, and zero or less goes straight to the minimum because it has no logarithm.
std::int32_t hundredthsOfDb(std::int16_t volume) {
    if (volume <= 0) {
        return audio::DSBVOLUME_MIN;
    }
    const double gain = std::min(1.0, volume / 256.0);
    return std::max(audio::DSBVOLUME_MIN, static_cast<std::int32_t>(std::lround(2000.0 * std::log10(gain))));
}

} // namespace

bool Movie::loadDecoder() { return detail::mediaModule() != nullptr; }

std::unique_ptr<Movie> Movie::open(const std::filesystem::path& path, audio::SoundDevice* device,
                                   std::string& error, platform::Clock* clock) {
    auto decoder = detail::MediaDecoder::open(path, "mov", error);
    if (!decoder) {
        return nullptr;
    }
    std::unique_ptr<Movie> m(new Movie());
    m->name_ = path.filename().string();
    m->decoder_ = std::move(decoder);
    m->clock_ = clock ? clock : &platform::processClock();
    if (device && m->decoder_->hasSound()) {
        device->createSoundStream(m->sound_);
    }
    m->segmentEnd_ = m->decoder_->duration();
    // seekTo resets the frame held in here, so it must exist first.
    m->next_ = std::make_unique<PendingFrame>();
    m->seekTo(0);
    return m;
}

Movie::~Movie() = default;

int Movie::width() const {
    return decoder_->width();
}

int Movie::height() const {
    return decoder_->height();
}

std::int64_t Movie::duration() const {
    return decoder_->duration();
}

std::int64_t Movie::clockTime() const {
    const auto elapsedMs = static_cast<std::int64_t>(clock_->monotonicMs() - playStartMs_);
    return time_ + elapsedMs * kMovieTimeScale / 1000;
}

// A step may come late, so the clock can run past the segment's end; the time reported does not.
std::int64_t Movie::currentTime() const {
    return playing_ ? std::min(clockTime(), segmentEnd_) : time_;
}

void Movie::seekTo(std::int64_t time) {
    decoder_->seek(time);
    if (!sound_) {
        // Nothing plays the sound: the decoder keeps none of it.
        decoder_->dropSoundBefore(std::numeric_limits<std::int64_t>::max());
    }
    next_->frame.reset();
    shown_ = false;
    nextSoundSample_ = time * kSoundRate / kMovieTimeScale;
    decoderAtTime_ = true;
}

// Takes all the pictures due but converts only the last, so a late step skips the others cheaply.
// With pictures at 0, 40, 80 and 120 and a time of 90, the one at 80 is shown and the one at 120
// waits in next_.
void Movie::showUpTo(std::int64_t time) {
    bool changed = false;
    std::int64_t shownTime = 0;
    std::unique_ptr<detail::DecodedFrame> shown;
    for (;;) {
        if (!next_->frame) {
            next_->frame = decoder_->nextVideoFrame();
            if (!next_->frame) {
                break;
            }
            next_->time = next_->frame->time();
        }
        // The first picture after a seek stands for the time before it as well.
        if (next_->time > time && (shown_ || changed)) {
            break;
        }
        shown = std::move(next_->frame);
        shownTime = next_->time;
        changed = true;
    }
    if (changed) {
        shown->toRgb(picture_.width, picture_.height, picture_.pixels);
        picture_.time = std::max<std::int64_t>(0, shownTime);
        shown_ = true;
        if (onPicture_) {
            onPicture_(picture_);
        }
    }
}

// Sound is pushed up to 0.3 s past the given time, but not past the segment: one second in, that
// is 44100 + 13230 = 57330. nextSoundSample_ counts what was pushed, silence included.
void Movie::feedSound(std::int64_t time) {
    if (!sound_) {
        return;
    }
    const std::int64_t endSample = segmentEnd_ * kSoundRate / kMovieTimeScale;
    const std::int64_t want = std::min(endSample, time * kSoundRate / kMovieTimeScale + kSoundAhead);
    if (nextSoundSample_ >= want) {
        return;
    }
    decoder_->readSoundUpTo(want);
    decoder_->dropSoundBefore(nextSoundSample_);
    auto& pcm = decoder_->sound();
    if (decoder_->soundStart() > nextSoundSample_) {
        // A gap before the sound starts: fill it with silence so the sound stays in step.
        const std::int64_t gap = std::min(want, decoder_->soundStart()) - nextSoundSample_;
        std::vector<std::int16_t> silence(static_cast<std::size_t>(gap) * 2, 0);
        sound_->push(silence);
        nextSoundSample_ += gap;
    }
    const std::int64_t available = decoder_->soundStart() + static_cast<std::int64_t>(pcm.size() / 2) - nextSoundSample_;
    const std::int64_t n = std::clamp<std::int64_t>(std::min(available, want - nextSoundSample_), 0, available);
    if (n > 0) {
        // The held sound now begins exactly at nextSoundSample_, through the drop or the silence
        // above, so pushing starts at its front.
        sound_->push({pcm.data(), static_cast<std::size_t>(n) * 2});
        nextSoundSample_ += n;
        // Comes after the push because it erases from the very vector that pcm refers to.
        decoder_->dropSoundBefore(nextSoundSample_);
    }
}

// Both ends are clamped to the movie; if nothing is left between them, the result is false and the
// current segment plays on unchanged.
bool Movie::setSegment(std::int64_t start, std::int64_t end) {
    start = std::clamp<std::int64_t>(start, 0, duration());
    end = std::clamp<std::int64_t>(end, 0, duration());
    if (start >= end) {
        return false;
    }
    // Stopped while the old segment's end is still set, as stop() reads the current time against
    // it.
    stop();
    segmentStart_ = start;
    segmentEnd_ = end;
    time_ = start;
    seekTo(start);
    showUpTo(start);
    return true;
}

void Movie::play() {
    if (playing_) {
        return;
    }
    // Playing again from the end starts over at the segment's start.
    if (time_ >= segmentEnd_) {
        time_ = segmentStart_;
        decoderAtTime_ = false;
    }
    if (!decoderAtTime_) {
        seekTo(time_);
        showUpTo(time_);
    }
    playing_ = true;
    // From here the decoder runs ahead of time_, so a play() after a stop has to seek again.
    decoderAtTime_ = false;
    // Read after the seek and the first picture, so the time they took does not count as played.
    playStartMs_ = clock_->monotonicMs();
    if (sound_) {
        // The stream is emptied and filled before it starts, so old sound is not heard and it does
        // not start empty.
        sound_->clear();
        feedSound(time_);
        sound_->play();
    }
}

void Movie::stop() {
    if (!playing_) {
        return;
    }
    // Must precede clearing playing_, since currentTime() follows the clock only while playing.
    time_ = currentTime();
    playing_ = false;
    if (sound_) {
        sound_->stop();
        sound_->clear();
    }
}

void Movie::setVolume(std::int16_t volume) {
    volume_ = volume;
    if (sound_) {
        sound_->setVolume(hundredthsOfDb(volume));
    }
}

void Movie::endSegment() {
    time_ = segmentEnd_;
    playing_ = false;
    if (sound_) {
        sound_->stop();
        sound_->clear();
    }
    // Called last, with the movie already stopped, so the callback finds a settled state.
    if (onEnd_) {
        onEnd_(segmentEnd_);
    }
}

void Movie::task() {
    if (!playing_) {
        return;
    }
    const std::int64_t now = clockTime();
    if (now >= segmentEnd_) {
        // The end is exclusive: a picture that begins exactly there belongs to what follows. After
        // a late step this still shows the segment's last picture.
        showUpTo(segmentEnd_ - 1);
        endSegment();
        return;
    }
    showUpTo(now);
    feedSound(now);
    // Damaged data: the rest of the segment would be a frozen picture without sound.
    if (const std::string& why = decoder_->decodingError(); !why.empty()) {
        LogError("the movie %s does not decode at %lld (%s): its segment ends at once", name_.c_str(),
                 static_cast<long long>(now), why.c_str());
        endSegment();
    }
}

} // namespace platform::media
