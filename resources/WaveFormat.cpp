/*
 * Turns compressed sound from a borrowed stream into PCM, pulled by the caller through Read. Both
 * decoders keep one decoded block and a count of what is left in it; at zero they decode the next
 * block, then copy pieces out until the request is met. The speech decoders also share one codec
 * library handle, counted by users under a lock, so a constructor that keeps the library owes
 * exactly one release, which its destructor makes.
 */
#include "resources/WaveFormat.h"

#include "resources/ImaAdpcm.h"

#include <algorithm>
#include <cstring>
#include <mutex>

TDecompressImaAdpcmMs::TDecompressImaAdpcmMs(TStream* stream, std::uint16_t samplesPerBlock, std::uint16_t channels)
    : m_pStream(stream), m_nSamplesPerBlock(samplesPerBlock), m_nChannels(channels) {
    // Any other channel count leaves both buffers empty, and Read answers 0 for an empty
    // m_samples.
    if (m_nChannels == 1 || m_nChannels == 2) {
        m_block.resize(resources::imaAdpcmBlockBytes(static_cast<int>(m_nChannels), static_cast<int>(m_nSamplesPerBlock)));
        // Sized in single values, not in left/right pairs: 505 samples per block with two channels
        // give 1010 values.
        m_samples.resize(static_cast<std::size_t>(m_nSamplesPerBlock) * m_nChannels);
    }
}

void TDecompressImaAdpcmMs::DecodeBlock(std::int16_t* into) {
    std::uint32_t got = 0;
    // With no stream, got stays 0 and the whole block is decoded from zeros.
    if (m_pStream != nullptr && !m_block.empty()) {
        got = m_pStream->Read(m_block.data(), static_cast<std::uint32_t>(m_block.size()));
    }
    // A short last block decodes as if the missing bytes were zero.
    std::fill(m_block.begin() + std::min<std::size_t>(got, m_block.size()), m_block.end(), 0);
    resources::decodeImaAdpcmBlock(m_block, static_cast<int>(m_nChannels), static_cast<int>(m_nSamplesPerBlock),
                                   {into, m_samples.size()});
}

// For example, with blocks of 1010 values, a request for 1500 decodes one block straight into the
// buffer and a second into m_samples, copies 490 from it and keeps 520 for the next call. A stereo
// request for 7 delivers 6.
std::uint32_t TDecompressImaAdpcmMs::Read(void* buffer, std::uint32_t samples) {
    if (m_samples.empty()) {
        return 0;
    }
    // Two channels deliver whole left/right pairs only.
    const std::uint32_t wanted = m_nChannels == 2 ? samples & ~1U : samples;
    auto* out = static_cast<std::int16_t*>(buffer);
    const auto blockValues = static_cast<std::uint32_t>(m_samples.size());
    std::uint32_t done = 0;
    while (done < wanted) {
        if (m_nAvailable == 0) {
            // Whole blocks go straight into the caller's buffer; a part block goes through ours.
            if (wanted - done >= blockValues) {
                DecodeBlock(out + done);
                done += blockValues;
                continue;
            }
            DecodeBlock(m_samples.data());
            m_nAvailable = blockValues;
        }
        const std::uint32_t take = std::min(wanted - done, m_nAvailable);
        // The unread values are the tail of m_samples, so the start follows from what is left:
        // 1010 values with 520 unread resume at 490.
        const std::size_t from = m_samples.size() - m_nAvailable;
        std::memcpy(out + done, m_samples.data() + from, take * sizeof(std::int16_t));
        done += take;
        m_nAvailable -= take;
    }
    return done;
}

namespace {

// The codec library handle all speech decoders share: the first obtains it, the last closes it.
struct SharedCodecLibrary {
    std::mutex lock; // guards handle and users; decoders live on the sound thread and the UI thread
    platform::codec::Handle handle = 0;
    std::uint32_t codecCount = 0;
    int users = 0;
};

// A function-local static is built at the first call, and the language makes that initialisation
// happen once even when two threads arrive together.
SharedCodecLibrary& codecLibrary() {
    static SharedCodecLibrary shared;
    return shared;
}

// The two results are written only on success. A failed open leaves users at 0, so the next
// decoder tries to open the library again.
bool acquireCodecLibrary(platform::codec::Handle& handle, std::uint32_t& count) {
    SharedCodecLibrary& lib = codecLibrary();
    const std::lock_guard guard(lib.lock);
    if (lib.users == 0 && platform::codec::openLibrary(lib.handle, lib.codecCount) != platform::codec::kOk) {
        return false;
    }
    ++lib.users;
    handle = lib.handle;
    count = lib.codecCount;
    return true;
}

void releaseCodecLibrary() {
    SharedCodecLibrary& lib = codecLibrary();
    const std::lock_guard guard(lib.lock);
    // The test for users above 0 keeps the count from going negative; the library closes only when
    // the count drops to 0.
    if (lib.users > 0 && --lib.users == 0) {
        platform::codec::closeLibrary(lib.handle);
        lib.handle = 0;
    }
}

} // namespace

// Each early return leaves m_bUsable false, which makes Read deliver 0 bytes. m_bHoldsLibrary
// tells the destructor whether a release is still owed.
DecompressVoxWare::DecompressVoxWare(TStream* stream, const WaveFormatEx& format) : m_pStream(stream), m_format(format) {
    platform::codec::Handle handle = 0;
    std::uint32_t count = 0;
    if (!acquireCodecLibrary(handle, count)) {
        return;
    }
    m_bHoldsLibrary = true;
    platform::codec::CodecDescription chosen;
    bool found = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        platform::codec::CodecDescription d;
        if (platform::codec::describeCodec(handle, i, d) != platform::codec::kOk) {
            break;
        }
        // The first match in the library's order wins: equal channel count, a top rate no lower
        // than the format's, and the name part.
        if (d.channels == format.nChannels && d.maxSamplesPerSecond >= format.nSamplesPerSec &&
            d.name.find("AC24") != std::string::npos) {
            chosen = d;
            found = true;
            break;
        }
    }
    if (!found) {
        // Only this decoder lets go: other decoders may still be using the shared handle.
        releaseCodecLibrary();
        m_bHoldsLibrary = false;
        return;
    }
    // Both sizes cover two codec frames. At 16 bits, 240 samples per frame and one channel, a step
    // makes 2 * 240 * 1 * 2 = 960 bytes.
    m_nOutputBytes = static_cast<std::uint32_t>(chosen.bitsPerSample / 8) * chosen.samplesPerFrame * chosen.channels * 2;
    // The bits of both frames are added before rounding up to bytes: two frames of 49 bits need
    // (98 + 7) / 8 = 13 bytes, where rounding each by itself would give 14.
    m_nInputBytes = (2 * chosen.codedBitsPerFrame + 7) / 8;
    m_input.assign(m_nInputBytes, 0);
    // Twice the size of one step's output; Read copies only from the first m_nOutputBytes.
    m_output.assign(static_cast<std::size_t>(m_nOutputBytes) * 2, 0);
    m_record.handle = handle;
    m_record.inputFlags = 0x20201;
    m_record.outputFlags = 0x20200;
    m_record.samplesPerSecond = format.nSamplesPerSec;
    m_record.bytesPerSample = static_cast<std::uint16_t>(format.wBitsPerSample / 8);
    m_record.codecId = chosen.codecId;
    m_bUsable = platform::codec::openDecoder(m_record) == platform::codec::kOk;
}

DecompressVoxWare::~DecompressVoxWare() {
    // The decoder is closed before the library is released, because that release may close the
    // handle the decoder was opened with.
    if (m_record.opened) {
        const int status = platform::codec::closeDecoder(m_record);
        if (status != platform::codec::kOk) {
            (void)platform::codec::errorText(status); // looked up, not shown
        }
    }
    if (m_bHoldsLibrary) {
        releaseCodecLibrary();
    }
}

std::uint32_t DecompressVoxWare::Step() {
    if (!m_bUsable) {
        return 0;
    }
    // Clearing first pads a short read with zeros, since the codec is given the full m_nInputBytes
    // whatever the stream delivered.
    std::fill(m_input.begin(), m_input.end(), 0);
    const std::uint32_t got = m_pStream != nullptr ? m_pStream->Read(m_input.data(), m_nInputBytes) : 0;
    if (got > 0) {
        m_record.input = m_input.data();
        m_record.inputBytes = m_nInputBytes;
        // The record is reused for each step, so the used, made and state fields start again from
        // 0.
        m_record.inputUsed = 0;
        m_record.inputState = 0;
        m_record.output = m_output.data();
        m_record.outputBytes = static_cast<std::uint32_t>(m_output.size());
        m_record.outputMade = 0;
        m_record.outputState = 0;
        platform::codec::decode(m_record);
    }
    return m_nOutputBytes;
}

// Bytes not taken stay in m_output from m_nOffset on. With steps of 960 bytes, a request for 1000
// takes 960 and then 40, leaving 920 at offset 40 for the next call.
std::uint32_t DecompressVoxWare::Read(void* buffer, std::uint32_t bytes) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    while (done < bytes) {
        if (m_nAvailable == 0) {
            m_nAvailable = Step();
            m_nOffset = 0;
            if (m_nAvailable == 0) {
                break;
            }
        }
        const std::uint32_t take = std::min(bytes - done, m_nAvailable);
        std::memcpy(out + done, m_output.data() + m_nOffset, take);
        done += take;
        m_nOffset += take;
        m_nAvailable -= take;
    }
    return done;
}
