#include "platform/web/Picture.h"

#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace platform::web {

namespace {

AVCodecID codecOf(std::span<const std::uint8_t> b) {
    auto starts = [&](const char* sig, std::size_t n) { return b.size() >= n && std::memcmp(b.data(), sig, n) == 0; };
    if (starts("\x89PNG\r\n\x1A\n", 8)) return AV_CODEC_ID_PNG;
    if (starts("\xFF\xD8\xFF", 3)) return AV_CODEC_ID_MJPEG;
    if (starts("GIF87a", 6) || starts("GIF89a", 6)) return AV_CODEC_ID_GIF;
    if (starts("BM", 2) && b.size() >= 26) return AV_CODEC_ID_BMP;
    return AV_CODEC_ID_NONE;
}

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
std::unique_ptr<AVFrame, FrameCloser> decodeFirstFrame(AVCodecID id, std::span<const std::uint8_t> bytes) {
    const AVCodec* codec = avcodec_find_decoder(id);
    if (!codec) return nullptr;
    std::unique_ptr<AVCodecContext, CodecCloser> ctx(avcodec_alloc_context3(codec));
    if (!ctx) return nullptr;
    ctx->thread_count = 1;
    ctx->max_pixels = kMaxPicturePixels;
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return nullptr;
    std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
    if (!packet || av_new_packet(packet.get(), static_cast<int>(bytes.size())) < 0) return nullptr;
    std::memcpy(packet->data, bytes.data(), bytes.size());
    std::unique_ptr<AVFrame, FrameCloser> frame(av_frame_alloc());
    if (!frame) return nullptr;
    if (avcodec_send_packet(ctx.get(), packet.get()) < 0) return nullptr;
    if (avcodec_receive_frame(ctx.get(), frame.get()) == 0) return frame;
    avcodec_send_packet(ctx.get(), nullptr);
    if (avcodec_receive_frame(ctx.get(), frame.get()) == 0) return frame;
    return nullptr;
}

} // namespace

std::shared_ptr<const Picture> decodePicture(std::span<const std::uint8_t> bytes) {
    static std::once_flag quiet;
    // Damaged pictures are the page's affair; the decoders' complaints would only fill the log.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    const AVCodecID id = codecOf(bytes);
    if (id == AV_CODEC_ID_NONE || bytes.size() > static_cast<std::size_t>(INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE))
        return nullptr;
    auto frame = decodeFirstFrame(id, bytes);
    if (!frame) return nullptr;
    const int w = frame->width, h = frame->height;
    if (w <= 0 || h <= 0 || static_cast<std::int64_t>(w) * h > kMaxPicturePixels) return nullptr;
    SwsContext* sws = sws_getContext(w, h, static_cast<AVPixelFormat>(frame->format), w, h, AV_PIX_FMT_BGRA,
                                     SWS_POINT, nullptr, nullptr, nullptr);
    if (!sws) return nullptr;
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(w) * h * 4);
    std::uint8_t* dst[4] = {bgra.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {w * 4, 0, 0, 0};
    const int rows = sws_scale(sws, frame->data, frame->linesize, 0, h, dst, dstStride);
    sws_freeContext(sws);
    if (rows != h) return nullptr;

    auto picture = std::make_shared<Picture>();
    picture->pixels = ui::Bitmap(w, h);
    std::vector<std::uint8_t> alpha(static_cast<std::size_t>(w) * h);
    bool transparent = false;
    for (std::size_t i = 0; i < alpha.size(); ++i) {
        const std::uint8_t* p = &bgra[i * 4];
        picture->pixels.pixels()[i] = ui::pixelFromRgb(p[2], p[1], p[0]);
        alpha[i] = p[3];
        transparent = transparent || p[3] != 255;
    }
    if (transparent) picture->alpha = std::move(alpha);
    return picture;
}

} // namespace platform::web
