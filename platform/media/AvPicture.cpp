// The media module's still pictures: the whole file as one packet to FFmpeg's decoder, its first
// frame converted to 32-bit BGRA.
#include "platform/media/AvDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <climits>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

// Goes by the leading bytes alone. The length is tested before the comparison, so short or empty
// input matches nothing. Two letters are a weak sign, so a minimum size is asked for as well in
// that case.
AVCodecID codecOf(std::span<const std::uint8_t> b) {
    auto starts = [&](const char* sig, std::size_t n) { return b.size() >= n && std::memcmp(b.data(), sig, n) == 0; };
    if (starts("\x89PNG\r\n\x1A\n", 8)) return AV_CODEC_ID_PNG;
    if (starts("\xFF\xD8\xFF", 3)) return AV_CODEC_ID_MJPEG;
    if (starts("GIF87a", 6) || starts("GIF89a", 6)) return AV_CODEC_ID_GIF;
    if (starts("BM", 2) && b.size() >= 26) return AV_CODEC_ID_BMP;
    return AV_CODEC_ID_NONE;
}

// FFmpeg's free functions want the address of the pointer so that they can clear it; here they
// clear only the local copy.
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketCloser {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameCloser {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

// The first frame the decoder gives for the whole file as one packet.
std::unique_ptr<AVFrame, FrameCloser> decodeFirstFrame(AVCodecID id, std::span<const std::uint8_t> bytes,
                                                       std::int64_t maxPixels) {
    const AVCodec* codec = avcodec_find_decoder(id);
    if (!codec) return nullptr;
    std::unique_ptr<AVCodecContext, CodecCloser> ctx(avcodec_alloc_context3(codec));
    if (!ctx) return nullptr;
    // A single picture gains nothing from frame threads, which would also delay its output. The
    // pixel limit makes the decoder itself refuse an oversized picture. Both must be set before
    // the codec is opened.
    ctx->thread_count = 1;
    ctx->max_pixels = maxPixels;
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return nullptr;
    std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
    // Decoders may read a little past the end of the data. av_new_packet adds the padding for
    // that, which the caller's span does not promise, hence the copy. The cast to int relies on
    // the size check in decodePictureWithFfmpeg.
    if (!packet || av_new_packet(packet.get(), static_cast<int>(bytes.size())) < 0) return nullptr;
    std::memcpy(packet->data, bytes.data(), bytes.size());
    std::unique_ptr<AVFrame, FrameCloser> frame(av_frame_alloc());
    if (!frame) return nullptr;
    if (avcodec_send_packet(ctx.get(), packet.get()) < 0) return nullptr;
    if (avcodec_receive_frame(ctx.get(), frame.get()) == 0) return frame;
    // Some decoders hold the first frame until they know that nothing follows. The null packet
    // tells them so, and the second receive collects it.
    avcodec_send_packet(ctx.get(), nullptr);
    if (avcodec_receive_frame(ctx.get(), frame.get()) == 0) return frame;
    return nullptr;
}

} // namespace

namespace platform::media::detail {

// width and height are written only on success; bgra may already have been overwritten when the
// conversion fails.
bool decodePictureWithFfmpeg(std::span<const std::uint8_t> bytes, std::int64_t maxPixels, int& width, int& height,
                             std::vector<std::uint8_t>& bgra) {
    static std::once_flag quiet;
    // Damaged pictures are the page's affair; the decoders' complaints would only fill the log.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    const AVCodecID id = codecOf(bytes);
    // Packet sizes are ints, and the padding must fit on top of the data.
    if (id == AV_CODEC_ID_NONE || bytes.size() > static_cast<std::size_t>(INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE))
        return false;
    auto frame = decodeFirstFrame(id, bytes, maxPixels);
    if (!frame) return false;
    const int w = frame->width, h = frame->height;
    // The product is taken in 64 bits: 50000 x 50000 would overflow an int. Passing this test
    // bounds the buffer allocated below to four bytes for each allowed pixel.
    if (w <= 0 || h <= 0 || static_cast<std::int64_t>(w) * h > maxPixels) return false;
    SwsContext* sws = sws_getContext(w, h, static_cast<AVPixelFormat>(frame->format), w, h, AV_PIX_FMT_BGRA,
                                     SWS_POINT, nullptr, nullptr, nullptr);
    if (!sws) return false;
    bgra.assign(static_cast<std::size_t>(w) * h * 4, 0);
    std::uint8_t* dst[4] = {bgra.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {w * 4, 0, 0, 0};
    const int rows = sws_scale(sws, frame->data, frame->linesize, 0, h, dst, dstStride);
    // Freed before the row count is judged, so both outcomes release it.
    sws_freeContext(sws);
    // Fewer rows than asked for mean a partly converted picture, which is not handed out as a
    // success.
    if (rows != h) return false;
    width = w;
    height = h;
    return true;
}

} // namespace platform::media::detail
