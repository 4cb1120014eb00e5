#pragma once
// Turns the audio bytes an acquisition receives into 16 kHz mono samples, the only rate the
// acoustic model knows. Buffers may split samples and headers anywhere. With RIFF sniffing on, a
// stream that starts with "RIFF....WAVE" is read as a whole wave file: its "fmt " chunk replaces the
// declared format and the end of its "data" chunk ends the utterance.

#include "platform/speech/AsrTypes.h"
#include "platform/audio/Resampler.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::speech {

using platform::audio::Resampler;

inline constexpr std::uint32_t kRecognizerRate = 16000;

// 0 when the engine takes this format (16-bit PCM, one or two channels, 8000 to 48000 Hz), else
// kAsrFormatUnsupported.
std::int32_t checkWaveFormat(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bitsPerSample);

class WaveStream {
public:
    WaveStream(const WaveFormat& declared, bool sniffRiff);

    struct Output {
        std::vector<std::int16_t> samples; // 16 kHz mono
        bool endOfData = false;            // the wave file's data chunk is complete
    };
    // 0, or an error code with `detail` saying what was wrong. After an error the stream takes no
    // more bytes.
    std::int32_t feed(const std::uint8_t* bytes, std::size_t count, Output& out, std::string& detail);
    bool receivedAudio() const { return m_receivedAudio; }
    bool isWaveFile() const { return m_mode == Mode::Data || m_mode == Mode::Done || m_mode == Mode::Header; }

private:
    enum class Mode { Sniff, Header, Data, Done, Raw, Failed };
    std::int32_t startPcm(std::uint16_t channels, std::uint32_t rate);
    std::int32_t parseHeader(Output& out, std::string& detail);
    void dropPendingBefore(std::uint64_t offset);
    void pcm(const std::uint8_t* bytes, std::size_t count, Output& out);

    WaveFormat m_declared;
    Mode m_mode;
    std::vector<std::uint8_t> m_pending; // header bytes, or the odd byte of a split sample
    std::uint64_t m_pendingAt = 0;       // file offset of m_pending[0] while the header is read
    std::uint64_t m_nextChunk = 0;       // file offset of the next chunk header
    std::uint64_t m_dataLeft = 0;        // bytes of the data chunk still to come
    bool m_dataBounded = false;          // the data chunk has a size
    std::uint16_t m_channels = 1;
    std::unique_ptr<Resampler> m_resampler;
    bool m_receivedAudio = false;
};

} // namespace platform::speech
