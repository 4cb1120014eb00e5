/*
 * Converts PCM bytes, bare or inside a wave file, to mono samples at the recognizer's rate as they
 * arrive. feed() is a state machine: sniffing leads to raw samples or to header parsing, and the
 * header leads to the data chunk and then to done. Bytes that cannot be used yet wait in
 * m_pending, which holds header bytes at first and a split frame once samples flow, so it must be
 * emptied when one use gives way to the other.
 */
#include "platform/speech/WaveStream.h"

#include "platform/core/RiffChunks.h"

#include <algorithm>
#include <cstring>

namespace platform::speech {
namespace {

// A header larger than this is not a recording.
constexpr std::size_t kMaxHeader = 1 << 20;

} // namespace

std::int32_t checkWaveFormat(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bitsPerSample) {
    if (tag != 1 || bitsPerSample != 16 || channels < 1 || channels > 2 || rate < 8000 || rate > 48000) {
        return kAsrFormatUnsupported;
    }
    return kAsrOk;
}

WaveStream::WaveStream(const WaveFormat& declared, bool sniffRiff)
    : m_declared(declared), m_mode(sniffRiff ? Mode::Sniff : Mode::Raw) {
    // When sniffing, the resampler stays unset until the format is known; parseHeader() takes its
    // absence to mean that no format chunk has been read.
    if (!sniffRiff) {
        startPcm(declared.nChannels, declared.nSamplesPerSec);
    }
}

std::int32_t WaveStream::startPcm(std::uint16_t channels, std::uint32_t rate) {
    m_channels = channels;
    m_resampler = std::make_unique<Resampler>(rate, kRecognizerRate);
    return kAsrOk;
}

std::int32_t WaveStream::feed(const std::uint8_t* bytes, std::size_t count, Output& out, std::string& detail) {
    switch (m_mode) {
    case Mode::Failed:
        detail = "the wave data was already refused";
        return kAsrBadWaveData;
    case Mode::Done:
        return kAsrOk; // chunks after the data chunk
    case Mode::Raw:
        pcm(bytes, count, out);
        return kAsrOk;
    case Mode::Data: {
        std::size_t take = count;
        // Bytes past the chunk's end are not audio: with 100 left and 150 given, 100 are decoded
        // and the rest dropped.
        if (m_dataBounded && take > m_dataLeft) {
            take = static_cast<std::size_t>(m_dataLeft);
        }
        pcm(bytes, take, out);
        if (m_dataBounded) {
            m_dataLeft -= take;
            if (m_dataLeft == 0) {
                m_resampler->flush(out.samples);
                m_mode = Mode::Done;
                out.endOfData = true;
            }
        }
        return kAsrOk;
    }
    case Mode::Sniff:
    case Mode::Header:
        break;
    }
    m_pending.insert(m_pending.end(), bytes, bytes + count);
    if (m_mode == Mode::Sniff) {
        static const char riff[4] = {'R', 'I', 'F', 'F'};
        // Compares only the bytes present: "RI" keeps waiting, while "RX" is already known to be
        // plain samples.
        const std::size_t n = std::min<std::size_t>(m_pending.size(), 4);
        if (std::memcmp(m_pending.data(), riff, n) != 0) {
            // Plain samples in the declared format.
            m_mode = Mode::Raw;
            startPcm(m_declared.nChannels, m_declared.nSamplesPerSec);
            std::vector<std::uint8_t> raw;
            // pcm() puts m_pending in front of its input, so it must be empty here or these bytes
            // would be decoded twice.
            raw.swap(m_pending);
            pcm(raw.data(), raw.size(), out);
            return kAsrOk;
        }
        if (m_pending.size() < 12) {
            return kAsrOk;
        }
        if (!isRiffForm(m_pending, "WAVE")) {
            m_mode = Mode::Failed;
            detail = "RIFF data that is not WAVE";
            return kAsrBadWaveData;
        }
        m_mode = Mode::Header;
        m_pending.erase(m_pending.begin(), m_pending.begin() + kRiffHeaderBytes);
        // From here on file offsets and buffer positions differ; m_pendingAt is what converts one
        // to the other.
        m_pendingAt = kRiffHeaderBytes;
        m_nextChunk = kRiffHeaderBytes;
    }
    return parseHeader(out, detail);
}

void WaveStream::dropPendingBefore(std::uint64_t offset) {
    if (offset > m_pendingAt) {
        // The offset may lie beyond what has arrived. With 20 bytes held from offset 12 and a
        // target of 100, all 20 go and m_pendingAt becomes 32; the next feed drops the other 68.
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(offset - m_pendingAt, m_pending.size()));
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(n));
        m_pendingAt += n;
    }
}

std::int32_t WaveStream::parseHeader(Output& out, std::string& detail) {
    bool haveFormat = m_resampler != nullptr;
    for (;;) {
        // Bytes before the next header belong to a chunk that is skipped.
        dropPendingBefore(m_nextChunk);
        const auto chunk = riffChunkAt(m_pending, m_nextChunk, m_pendingAt);
        if (!chunk) {
            break;
        }
        if (chunk->is("fmt ")) {
            if (chunk->size < 16) {
                m_mode = Mode::Failed;
                detail = "a format chunk shorter than 16 bytes";
                return kAsrBadWaveData;
            }
            // The fields have not all arrived. m_nextChunk still names this chunk, so the next
            // feed reads its header again.
            if (m_pendingAt + m_pending.size() < chunk->offset + 16) {
                break;
            }
            const std::uint8_t* fields = m_pending.data() + (chunk->offset - m_pendingAt);
            const std::uint16_t tag = loadLe16(fields);
            const std::uint16_t channels = loadLe16(fields + 2);
            const std::uint32_t rate = loadLe32(fields + 4);
            const std::uint16_t bits = loadLe16(fields + 14);
            if (checkWaveFormat(tag, channels, rate, bits) != kAsrOk) {
                m_mode = Mode::Failed;
                detail = "format tag " + std::to_string(tag) + ", " + std::to_string(channels) + " channels, " +
                         std::to_string(rate) + " Hz, " + std::to_string(bits) + " bits";
                return kAsrFormatUnsupported;
            }
            startPcm(channels, rate);
            haveFormat = true;
            // Only the first 16 bytes are used; any extension is skipped with the rest of the
            // chunk.
            m_nextChunk = chunk->next();
            continue;
        }
        if (chunk->is("data")) {
            if (!haveFormat) {
                m_mode = Mode::Failed;
                detail = "a data chunk before the format chunk";
                return kAsrBadWaveData;
            }
            // Removes the chunk header too, so that m_pending starts at the first sample.
            dropPendingBefore(chunk->offset);
            // A size of 0 is what a recording still being written holds: read to the end.
            m_dataBounded = chunk->size != 0;
            m_dataLeft = chunk->size;
            m_mode = Mode::Data;
            std::vector<std::uint8_t> rest;
            rest.swap(m_pending);
            if (rest.empty()) {
                return kAsrOk;
            }
            // The mode is already Data, so this call decodes the bytes that came along with the
            // header and applies the chunk's size to them.
            return feed(rest.data(), rest.size(), out, detail);
        }
        m_nextChunk = chunk->next();
    }
    if (m_pending.size() > kMaxHeader) {
        m_mode = Mode::Failed;
        detail = "no data chunk in the first megabyte";
        return kAsrBadWaveData;
    }
    return kAsrOk;
}

void WaveStream::pcm(const std::uint8_t* bytes, std::size_t count, Output& out) {
    if (count == 0) {
        return;
    }
    m_receivedAudio = true;
    const std::size_t frameBytes = 2u * m_channels;
    std::vector<std::uint8_t> joined;
    // Completes the frame that the previous buffer split.
    if (!m_pending.empty()) {
        joined = m_pending;
        joined.insert(joined.end(), bytes, bytes + count);
        m_pending.clear();
        bytes = joined.data();
        count = joined.size();
    }
    const std::size_t frames = count / frameBytes;
    std::vector<std::int16_t> mono(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        int sum = 0;
        for (std::size_t c = 0; c < m_channels; ++c) {
            sum += static_cast<std::int16_t>(loadLe16(bytes + i * frameBytes + 2 * c));
        }
        // Channels are averaged. The int sum cannot overflow: 32767 + 32767 is 65534, which halves
        // to 32767.
        mono[i] = static_cast<std::int16_t>(sum / static_cast<int>(m_channels));
    }
    // Keeps an incomplete frame for the next call: 10 bytes of stereo give 2 frames and leave 2
    // bytes.
    m_pending.assign(bytes + frames * frameBytes, bytes + count);
    m_resampler->process(mono.data(), mono.size(), out.samples);
}

} // namespace platform::speech
