/*
 * Decodes a movie file through FFmpeg, one packet at a time and only on demand. A call for the
 * next picture or for sound up to a sample drives readPacket, which hands the packet to its
 * stream's decoder, so reading for one kind also gathers the other. Pictures wait in videoQueue_
 * and are converted when asked for; sound is converted at once and appended to sound_, whose first
 * frame has the number soundStart_. An end or an error sets drained_, which stops the reading
 * until a seek.
 */
#include "platform/media/AvDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>

namespace platform::media::detail {

namespace {

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// On success the caller owns the context; on failure the result is null and error holds the
// reason.
AVCodecContext* openDecoder(AVFormatContext* format, int stream, std::string& error) {
    const AVCodecParameters* par = format->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) {
        error = std::string("no decoder for ") + avcodec_get_name(par->codec_id);
        return nullptr;
    }
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx || avcodec_parameters_to_context(ctx, par) < 0 || avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        error = std::string("cannot start the ") + codec->name + " decoder";
        return nullptr;
    }
    return ctx;
}

// A decoded picture and its time; converted through its decoder's scaler.
class AvFrame final : public DecodedFrame {
public:
    AvFrame(FramePtr frame, std::int64_t time, AvDecoder& decoder)
        : frame_(std::move(frame)), time_(time), decoder_(decoder) {}

    std::int64_t time() const override { return time_; }

    void toRgb(int& width, int& height, std::vector<std::uint32_t>& pixels) override {
        const AVFrame& f = *frame_;
        width = f.width;
        height = f.height;
        pixels.resize(static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height));
        SwsContext*& sws = decoder_.scaler();
        // Returns the scaler passed in if sizes and format still match, else frees it and makes
        // another. sws refers to the decoder's own field, so the replacement is stored there and
        // no freed pointer stays behind.
        sws = sws_getCachedContext(sws, f.width, f.height, static_cast<AVPixelFormat>(f.format), f.width, f.height,
                                   AV_PIX_FMT_RGB32, SWS_POINT, nullptr, nullptr, nullptr);
        // Without a scaler the caller still gets a picture of the right size, in opaque black.
        if (!sws) {
            std::fill(pixels.begin(), pixels.end(), 0xFF000000u);
            return;
        }
        std::uint8_t* dst[4] = {reinterpret_cast<std::uint8_t*>(pixels.data()), nullptr, nullptr, nullptr};
        // Rows are packed without padding: a width of 640 gives 2560 bytes a row.
        int dstStride[4] = {f.width * 4, 0, 0, 0};
        sws_scale(sws, f.data, f.linesize, 0, f.height, dst, dstStride);
    }

    bool toIndexed(int width, int height, std::vector<std::uint8_t>& pixels,
                   std::array<std::uint32_t, 256>& palette) const override {
        const AVFrame& f = *frame_;
        // Tested before anything is written, so a false result leaves pixels and palette as they
        // were.
        if (f.format != AV_PIX_FMT_PAL8 || f.width != width || f.height != height) {
            return false;
        }
        pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        // Copied row by row because linesize may be larger than the width, for alignment, or
        // negative for a picture stored bottom-up.
        for (int y = 0; y < height; ++y) {
            std::memcpy(pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                        f.data[0] + static_cast<std::ptrdiff_t>(y) * f.linesize[0], static_cast<std::size_t>(width));
        }
        // A PAL8 frame keeps 256 32-bit colours in its second plane. The mask clears the alpha
        // byte: 0xFF102030 becomes 0x00102030.
        std::memcpy(palette.data(), f.data[1], 256 * 4);
        for (auto& c : palette) {
            c &= 0x00FFFFFFu;
        }
        return true;
    }

private:
    FramePtr frame_;
    std::int64_t time_;
    AvDecoder& decoder_;
};

} // namespace

void FrameDeleter::operator()(AVFrame* frame) const {
    av_frame_free(&frame);
}

// Each early return destroys d, whose destructor releases whatever was set up so far.
std::unique_ptr<AvDecoder> AvDecoder::open(const std::filesystem::path& path, const char* container,
                                           std::string& error) {
    // The log level belongs to the whole process, not to this decoder.
    av_log_set_level(AV_LOG_QUIET);
    std::unique_ptr<AvDecoder> d(new AvDecoder());
    const AVInputFormat* input = av_find_input_format(container);
    AVDictionary* options = nullptr;
    // A movie name comes from course data: it may only ever name a local file.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // The explicit prefix keeps a path with a colon in it from being read as a protocol name.
    const std::string url = "file:" + path.string();
    int r = avformat_open_input(&d->format_, url.c_str(), input, &options);
    // Entries the demuxer did not take are still in the dictionary, so it is freed on success and
    // failure alike.
    av_dict_free(&options);
    if (r < 0) {
        // A failed open has already freed the context; null leaves the destructor nothing to
        // close.
        d->format_ = nullptr;
        error = path.string() + ": " + avError(r);
        return nullptr;
    }
    r = avformat_find_stream_info(d->format_, nullptr);
    if (r < 0) {
        error = path.string() + ": " + avError(r);
        return nullptr;
    }
    d->videoStream_ = av_find_best_stream(d->format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (d->videoStream_ < 0) {
        error = path.string() + ": no video track";
        return nullptr;
    }
    d->video_ = openDecoder(d->format_, d->videoStream_, error);
    if (!d->video_ || d->video_->width <= 0 || d->video_->height <= 0) {
        error = path.string() + ": " + (error.empty() ? "no picture size" : error);
        return nullptr;
    }
    d->audioStream_ = av_find_best_stream(d->format_, AVMEDIA_TYPE_AUDIO, -1, d->videoStream_, nullptr, 0);
    if (d->audioStream_ >= 0) {
        // A sound track without a working decoder does not fail the movie: the reason is thrown
        // away, audio_ stays null and hasSound() answers false.
        std::string ignored;
        d->audio_ = openDecoder(d->format_, d->audioStream_, ignored);
        if (d->audio_) {
            AVChannelLayout in{};
            // A track may give only a channel count, or none. The default layout for that count
            // stands in, so one channel becomes mono and two become stereo.
            if (d->audio_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || d->audio_->ch_layout.nb_channels == 0) {
                av_channel_layout_default(&in, std::max(1, d->audio_->ch_layout.nb_channels));
            } else {
                av_channel_layout_copy(&in, &d->audio_->ch_layout);
            }
            // Interleaved 16-bit stereo makes two array elements per sound frame, which is why
            // sizes of sound_ are halved or doubled throughout.
            AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
            if (swr_alloc_set_opts2(&d->resampler_, &out, AV_SAMPLE_FMT_S16, kSoundRate, &in,
                                    d->audio_->sample_fmt, d->audio_->sample_rate, 0, nullptr) < 0 ||
                swr_init(d->resampler_) < 0) {
                // A sound track we cannot convert: the movie plays silent.
                swr_free(&d->resampler_);
                // This also sets audio_ to null, which is how the later steps know to skip the
                // sound packets.
                avcodec_free_context(&d->audio_);
            }
            av_channel_layout_uninit(&in);
        }
    }
    // The longer of the video track's and the container's durations wins, each counted only if
    // known. A track of 90000 ticks of 1/30000 s gives 1800; a container of 3500000 microseconds
    // gives 2100, so 2100 is kept.
    const AVStream* vs = d->format_->streams[d->videoStream_];
    if (vs->duration > 0) {
        d->duration_ = av_rescale_q(vs->duration, vs->time_base, AVRational{1, kTimeScale});
    }
    if (d->format_->duration > 0) {
        d->duration_ = std::max(d->duration_, av_rescale_q(d->format_->duration, AVRational{1, AV_TIME_BASE}, AVRational{1, kTimeScale}));
    }
    // Finds the furthest byte an index entry of the used streams reaches: an entry at 1000 with
    // 200 bytes gives 1200. readPacket compares this with the file's size at the end.
    for (const int stream : {d->videoStream_, d->audio_ ? d->audioStream_ : -1}) {
        if (stream < 0) {
            continue;
        }
        AVStream* st = d->format_->streams[stream];
        for (int i = 0, n = avformat_index_get_entries_count(st); i < n; ++i) {
            const AVIndexEntry* e = avformat_index_get_entry(st, i);
            d->dataEnd_ = std::max(d->dataEnd_, e->pos + e->size);
        }
    }
    d->packet_ = av_packet_alloc();
    d->scratch_ = av_frame_alloc();
    return d;
}

// These calls accept null, so a decoder that was only partly opened can be destroyed too.
AvDecoder::~AvDecoder() {
    sws_freeContext(scaler_);
    av_frame_free(&scratch_);
    av_packet_free(&packet_);
    swr_free(&resampler_);
    avcodec_free_context(&audio_);
    avcodec_free_context(&video_);
    avformat_close_input(&format_);
}

int AvDecoder::width() const {
    return video_->width;
}

int AvDecoder::height() const {
    return video_->height;
}

// Without any timestamp a picture is placed one tick after the last one taken, so times still
// advance. Otherwise the stream's units are converted: 3003 ticks of 1/30000 s become 60.
std::int64_t AvDecoder::frameTime(const AVFrame& frame) const {
    std::int64_t ts = frame.best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE) {
        ts = frame.pts;
    }
    if (ts == AV_NOPTS_VALUE) {
        return lastVideoTime_ + 1;
    }
    return av_rescale_q(ts, format_->streams[videoStream_]->time_base, AVRational{1, kTimeScale});
}

// The first reason is kept, as later errors tend to follow from it. Setting drained_ makes the
// next readPacket return false.
void AvDecoder::fail(const std::string& why) {
    if (error_.empty()) {
        error_ = why;
    }
    drained_ = true;
}

// Each send is followed by taking out all the frames the decoder has ready, which makes room for
// the next packet.
bool AvDecoder::decode(AVCodecContext* codec, const AVPacket* packet) {
    const int r = avcodec_send_packet(codec, packet);
    if (r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_EOF) {
        fail((codec == video_ ? "the pictures do not decode: " : "the sound does not decode: ") + avError(r));
        return false;
    }
    return codec == video_ ? receiveVideo() : receiveAudio();
}

// One packet can yield no picture or several, so this loops until the decoder wants more input or
// is fully emptied; both count as success. Each picture gets its own AVFrame because the queue,
// and later the caller, keeps it.
bool AvDecoder::receiveVideo() {
    for (;;) {
        FramePtr frame(av_frame_alloc());
        const int r = frame ? avcodec_receive_frame(video_, frame.get()) : AVERROR(ENOMEM);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) {
            return true;
        }
        if (r < 0) {
            fail("the pictures do not decode: " + avError(r));
            return false;
        }
        videoQueue_.push_back(std::move(frame));
    }
}

bool AvDecoder::receiveAudio() {
    for (;;) {
        const int r = avcodec_receive_frame(audio_, scratch_);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) {
            return true;
        }
        if (r < 0) {
            fail("the sound does not decode: " + avError(r));
            return false;
        }
        const AVStream* as = format_->streams[audioStream_];
        std::int64_t ts = scratch_->best_effort_timestamp;
        // The sound counts on from the first frame after the start or a seek, whatever is dropped
        // since: the converter's delay keeps later frames' times from matching its output.
        if (!soundPlaced_ && ts != AV_NOPTS_VALUE) {
            soundStart_ = av_rescale_q(ts, as->time_base, AVRational{1, static_cast<int>(kSoundRate)});
            soundPlaced_ = true;
        }
        // This is an upper bound that includes samples held back in the converter. sound_ grows to
        // the bound and is then cut to what was really written; a failed conversion counts as zero
        // frames.
        const int room = swr_get_out_samples(resampler_, scratch_->nb_samples);
        if (room > 0) {
            const std::size_t at = sound_.size();
            sound_.resize(at + static_cast<std::size_t>(room) * 2);
            auto* out = reinterpret_cast<std::uint8_t*>(sound_.data() + at);
            const int got = swr_convert(resampler_, &out, room, const_cast<const std::uint8_t**>(scratch_->extended_data),
                                        scratch_->nb_samples);
            sound_.resize(at + static_cast<std::size_t>(std::max(got, 0)) * 2);
        }
        av_frame_unref(scratch_);
        // What is decoded while catching up to a time far from the last key frame is dropped as it
        // comes, so that nothing builds up.
        trimSound();
    }
}

// With soundStart_ at 0 and 500000 frames held while reading pictures, the limit of 441000 makes
// `from` 59000: that many frames go and soundStart_ becomes 59000. The comparison with the end of
// the held sound comes before the subtraction, which could overflow for the largest time and a
// negative start.
void AvDecoder::trimSound() {
    std::int64_t from = soundFloor_;
    const auto held = static_cast<std::int64_t>(sound_.size() / 2);
    if (!readingSound_) {
        from = std::max(from, soundStart_ + held - kSoundHeldWhileReadingPictures);
    }
    // `from` may be the largest time there is: "keep none".
    const std::int64_t n = from >= soundStart_ + held ? held : std::max<std::int64_t>(0, from - soundStart_);
    if (n > 0) {
        sound_.erase(sound_.begin(), sound_.begin() + static_cast<std::ptrdiff_t>(n * 2));
        soundStart_ += n;
    }
    soundFloor_ = std::max(soundFloor_, soundStart_);
}

// False means that nothing more was read. The call that meets the end or an error still returns
// true, since it may have queued frames; callers look at their queues again and get false on the
// next call.
bool AvDecoder::readPacket() {
    if (drained_) {
        return false;
    }
    const int r = av_read_frame(format_, packet_);
    if (r == AVERROR_EOF) {
        // The end: let the decoders give what they still hold.
        drained_ = true;
        // A null packet makes the decoder give up the frames it holds back. It then accepts no
        // packets until seek flushes it.
        decode(video_, nullptr);
        if (audio_) {
            decode(audio_, nullptr);
        }
        // Unless the index names samples past the end of the file: it was cut short at a sample's
        // edge.
        const std::int64_t size = format_->pb ? avio_size(format_->pb) : -1;
        if (size >= 0 && size < dataEnd_) {
            fail("the data is cut short");
        }
        return true;
    }
    if (r < 0) {
        // A sample the index places past the end of a file cut short, or a failing read.
        fail("the data cannot be read: " + avError(r));
        return true;
    }
    // Packets of other streams, including a sound track that has no decoder, are passed over.
    const bool ours = packet_->stream_index == videoStream_ || (audio_ && packet_->stream_index == audioStream_);
    if (ours && (packet_->flags & AV_PKT_FLAG_CORRUPT)) {
        fail("the data is cut short");
    } else if (packet_->stream_index == videoStream_) {
        decode(video_, packet_);
    } else if (ours) {
        decode(audio_, packet_);
    }
    // av_read_frame puts a new reference into packet_ each time, so the old one is released first.
    av_packet_unref(packet_);
    return true;
}

// The queue is used up before more is read, so pictures decoded ahead of an error still come out
// before the null.
std::unique_ptr<DecodedFrame> AvDecoder::nextVideoFrame() {
    while (videoQueue_.empty()) {
        if (!readPacket()) {
            return nullptr;
        }
    }
    FramePtr frame = std::move(videoQueue_.front());
    videoQueue_.pop_front();
    lastVideoTime_ = frameTime(*frame);
    return std::make_unique<AvFrame>(std::move(frame), lastVideoTime_, *this);
}

// While the flag is set, trimSound applies no limit, so a far sample can be reached without losing
// the sound before it. Pictures met on the way stay queued. Without a sound track a positive
// sample runs the input to its end, so callers check hasSound() first.
bool AvDecoder::readSoundUpTo(std::int64_t sample) {
    readingSound_ = true;
    bool more = true;
    while (more && soundStart_ + static_cast<std::int64_t>(sound_.size() / 2) < sample) {
        more = readPacket();
    }
    readingSound_ = false;
    return more;
}

// The floor only rises between seeks; a smaller sample than before brings nothing back.
void AvDecoder::dropSoundBefore(std::int64_t sample) {
    soundFloor_ = std::max(soundFloor_, sample);
    trimSound();
}

// The demuxer moves first, then everything decoded or buffered from the old place is discarded.
bool AvDecoder::seek(std::int64_t time) {
    const AVStream* vs = format_->streams[videoStream_];
    const std::int64_t ts = av_rescale_q(time, AVRational{1, kTimeScale}, vs->time_base);
    int r = av_seek_frame(format_, videoStream_, ts, AVSEEK_FLAG_BACKWARD);
    if (r < 0) {
        // If the seek by the video track fails, this tries to go back to the start, by any stream.
        r = avformat_seek_file(format_, -1, INT64_MIN, 0, 0, 0);
    }
    // Flushing also takes the decoders out of the finished state that the null packet at the end
    // put them in.
    avcodec_flush_buffers(video_);
    if (audio_) {
        avcodec_flush_buffers(audio_);
        // Closing and starting the converter again empties it of delayed samples, which would
        // otherwise sound at the new place.
        swr_close(resampler_);
        swr_init(resampler_);
    }
    videoQueue_.clear();
    sound_.clear();
    soundStart_ = 0;
    // The next sound frame with a timestamp sets soundStart_ again.
    soundPlaced_ = false;
    // A time of 1200, two seconds, gives sample 88200.
    soundFloor_ = std::max<std::int64_t>(0, time * kSoundRate / kTimeScale);
    drained_ = false;
    error_.clear();
    lastVideoTime_ = -1;
    return r >= 0;
}

} // namespace platform::media::detail

