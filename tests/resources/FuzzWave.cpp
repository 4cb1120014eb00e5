#include "resources/TResourceSound.h"
#include "resources/TStreamMemory.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto stream = std::make_unique<TStreamMemory>(4096);
    stream->Write(data, static_cast<std::uint32_t>(size));
    TResourceSound sound(std::move(stream), nullptr, RES_SOUND, 0);
    WaveFormatEx format;
    sound.GetWaveFormat(format);
    // Read a bounded amount, in odd-sized pieces, twice: a few blocks of every decoder.
    std::vector<std::uint8_t> buffer(1001);
    for (int pass = 0; pass < 2; ++pass) {
        sound.Rewind();
        for (int i = 0; i < 6; ++i) {
            sound.Read(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
        }
    }
    return 0;
}
