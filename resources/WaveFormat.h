#pragma once
// The wave-format record in the platform's layout, and the decoders that turn compressed sound
// into 16-bit PCM.

#include "resources/TStream.h"

#include "platform/codec/Ac24.h"

#include <cstdint>
#include <vector>

inline constexpr std::uint16_t WAVE_FORMAT_PCM = 1;
inline constexpr std::uint16_t WAVE_FORMAT_IMA_ADPCM = 0x11;
inline constexpr std::uint16_t WAVE_FORMAT_VOXWARE = 0x62;

struct WaveFormatEx {
    std::uint16_t wFormatTag = 0;
    std::uint16_t nChannels = 0;
    std::uint32_t nSamplesPerSec = 0;
    std::uint32_t nAvgBytesPerSec = 0;
    std::uint16_t nBlockAlign = 0;
    std::uint16_t wBitsPerSample = 0;
    std::uint16_t cbSize = 0;
    std::vector<std::uint8_t> extra; // cbSize bytes
};

// The decoders' small interface: Read counts in the decoder's own units.
class AbstractDecompressor {
public:
    virtual ~AbstractDecompressor() = default;
    virtual std::uint32_t Read(void* buffer, std::uint32_t count) = 0;
    virtual void Reset() {}
};

// IMA ADPCM, wave format tag 0x11, in blocks; counts in 16-bit samples. Reads the borrowed stream.
class TDecompressImaAdpcmMs : public AbstractDecompressor {
public:
    TDecompressImaAdpcmMs(TStream* stream, std::uint16_t samplesPerBlock, std::uint16_t channels);
    std::uint32_t Read(void* buffer, std::uint32_t samples) override;
    void Reset() override { m_nAvailable = 0; }

private:
    // Reads the next block and decodes it into `into` (room for one block of values).
    void DecodeBlock(std::int16_t* into);

    TStream* m_pStream;
    std::uint32_t m_nSamplesPerBlock;
    std::uint32_t m_nChannels;
    std::vector<std::uint8_t> m_block;
    std::vector<std::int16_t> m_samples; // one block, channels interleaved
    std::uint32_t m_nAvailable = 0;       // values left in m_samples
};

// The speech codec of format tag 0x62 through the codec library; counts in bytes.
class DecompressVoxWare : public AbstractDecompressor {
public:
    DecompressVoxWare(TStream* stream, const WaveFormatEx& format);
    ~DecompressVoxWare() override;
    DecompressVoxWare(const DecompressVoxWare&) = delete;
    DecompressVoxWare& operator=(const DecompressVoxWare&) = delete;

    std::uint32_t Read(void* buffer, std::uint32_t bytes) override;
    void Reset() override { m_nAvailable = 0; }
    bool IsUsable() const { return m_bUsable; }

private:
    std::uint32_t Step();

    TStream* m_pStream;
    WaveFormatEx m_format;
    bool m_bUsable = false;
    bool m_bHoldsLibrary = false;
    std::uint32_t m_nInputBytes = 0;
    std::uint32_t m_nOutputBytes = 0;
    std::vector<std::uint8_t> m_input;
    std::vector<std::uint8_t> m_output;
    std::uint32_t m_nAvailable = 0;
    std::uint32_t m_nOffset = 0;
    platform::codec::DecoderRecord m_record;
};
