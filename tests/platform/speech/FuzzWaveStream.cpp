// The speech engine's reading of acquisition buffers: raw samples or a whole RIFF file, cut into
// pieces anywhere. Every outcome is samples or a refusal that says why.
#include "platform/speech/WaveStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    // The first byte picks the declared format and RIFF sniffing, the second the piece size.
    platform::speech::WaveFormat declared;
    declared.nChannels = static_cast<std::uint16_t>(1 + (data[0] & 1));
    const std::uint32_t rates[] = {8000, 11025, 16000, 22050, 44100, 48000, 16000, 16000};
    declared.nSamplesPerSec = rates[(data[0] >> 1) & 7];
    declared.nBlockAlign = static_cast<std::uint16_t>(2 * declared.nChannels);
    declared.nAvgBytesPerSec = declared.nSamplesPerSec * declared.nBlockAlign;
    const bool sniff = (data[0] & 0x10) == 0;
    const std::size_t piece = 1 + data[1];
    data += 2;
    size -= 2;

    platform::speech::WaveStream stream(declared, sniff);
    platform::speech::WaveStream::Output out;
    std::string detail;
    bool refused = false;
    for (std::size_t at = 0; at < size; at += piece) {
        const std::size_t n = std::min(piece, size - at);
        if (stream.feed(data + at, n, out, detail) != platform::speech::kAsrOk) {
            if (detail.empty()) {
                std::abort(); // a refusal always says why
            }
            refused = true;
        } else if (refused) {
            std::abort(); // once refused, a stream takes nothing more
        }
    }
    // At most a little more than the 16 kHz samples the bytes can hold at the lowest rate.
    if (out.samples.size() > size * 2 + 64) {
        std::abort();
    }
    return 0;
}
