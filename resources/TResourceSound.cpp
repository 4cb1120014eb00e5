#include "resources/TResourceSound.h"

#include "resources/TLibrary.h"

#include "platform/archive/Exceptions.h"
#include "platform/core/RiffChunks.h"

#include <cstring>

IMPLEMENT_DYNCREATE(TResourceSound, TResource)

namespace {

using platform::loadLe16;
using platform::loadLe32;

constexpr std::uint32_t kMaxFormatChunk = 1024;

} // namespace

TResourceSound::TResourceSound(std::unique_ptr<TStream> stream, TLibrary* library, std::int32_t type, std::int32_t id)
    : TResource(std::move(stream), type, library, id) {
    if (m_pLibrary != nullptr && m_pStream) {
        LoadDescriptor(m_pStream.get());
        const std::string descriptorPath = m_pStream->GetFilePath();
        m_pStream.reset();
        std::string folder;
        if (m_pLibrary->FindFolder(m_nId, folder)) {
            const std::string name = PathFileName(PathFolder(descriptorPath), false);
            m_pStream = m_pLibrary->OpenStream(ResourceTypeFolder(m_nType) + "\\" + folder + "\\" + name + ".wav", 1);
        }
    }
    if (m_pStream) {
        Parse();
    }
}

TResourceSound::~TResourceSound() {
    m_pDecoder.reset(); // before the stream it reads
}

int TResourceSound::LoadDescriptor(TStream* stream) {
    m_values = {};
    TDescriptorHead head;
    try {
        CArchive* ar = ReadDescriptorHead(head, stream);
        if (ar == nullptr) {
            return 0;
        }
        if (head.m_nType == RES_SOUND) {
            *ar >> m_values[0] >> m_values[1] >> m_values[2];
        }
    } catch (const CException&) {
        ReleaseArchiveOf(stream);
        return 0;
    }
    ReleaseArchiveOf(stream);
    return head.m_nType == RES_SOUND ? 1 : 0;
}

int TResourceSound::SaveDescriptor(TStream* stream) {
    CArchive* ar = WriteDescriptorHead(1, stream);
    if (ar == nullptr) {
        return 0;
    }
    *ar << m_values[0] << m_values[1] << m_values[2];
    stream->ReleaseArchive();
    return 1;
}

void TResourceSound::Parse() {
    m_nSize = kSoundSize;
    m_nDataStart = 0;
    m_nDataEnd = 0;
    m_nDataLength = 0;
    m_pFormat.reset();
    m_pDecoder.reset();
    TStream& in = *m_pStream;
    in.Seek(0, TStream::kSeekBegin);
    std::uint8_t header[platform::kRiffHeaderBytes + platform::kRiffChunkHeaderBytes] = {};
    if (in.Read(header, sizeof header) != sizeof header || !platform::isRiffForm(header, "WAVE")) {
        return;
    }
    std::unique_ptr<WaveFormatEx> format;
    bool factRead = false;
    auto chunk = platform::riffChunkAt(header, platform::kRiffHeaderBytes);
    std::uint8_t fields[kMaxFormatChunk] = {};
    while (chunk) {
        const std::uint32_t chunkSize = chunk->size;
        if (chunk->is("fmt ")) {
            if (chunkSize < 14 || chunkSize > kMaxFormatChunk) {
                return; // too short, or larger than any format this reader knows
            }
            const std::uint32_t got = in.Read(fields, chunkSize);
            std::memset(fields + got, 0, sizeof fields - got);
            format = std::make_unique<WaveFormatEx>();
            format->wFormatTag = loadLe16(fields);
            format->nChannels = loadLe16(fields + 2);
            format->nSamplesPerSec = loadLe32(fields + 4);
            format->nAvgBytesPerSec = loadLe32(fields + 8);
            format->nBlockAlign = loadLe16(fields + 12);
            format->wBitsPerSample = loadLe16(fields + 14);
            if (format->wFormatTag != WAVE_FORMAT_PCM) {
                // Extra bytes only as far as the chunk holds them.
                const std::uint32_t declared = chunkSize >= 18 ? loadLe16(fields + 16) : 0;
                const std::uint32_t held = chunkSize >= 18 ? chunkSize - 18 : 0;
                format->cbSize = static_cast<std::uint16_t>(std::min(declared, held));
                format->extra.assign(fields + 18, fields + 18 + format->cbSize);
            }
        } else if (chunk->is("data")) {
            m_nDataStart = static_cast<std::uint32_t>(chunk->offset);
            if (!factRead) {
                m_nDataLength = chunkSize;
            }
            m_nDataEnd = m_nDataStart + m_nDataLength;
        } else if (chunk->is("fact") && format && format->wFormatTag == WAVE_FORMAT_VOXWARE) {
            std::uint8_t count[4] = {};
            if (in.Read(count, 4) == 4) {
                m_nDataLength = loadLe32(count);
                factRead = true;
            }
        }
        const std::uint64_t next = chunk->next();
        if (next > 0x7FFFFFFF || in.Seek(static_cast<std::int32_t>(next), TStream::kSeekBegin) != next) {
            break; // the stream ends inside this chunk
        }
        std::uint8_t head[platform::kRiffChunkHeaderBytes];
        if (in.Read(head, sizeof head) < sizeof head) {
            break;
        }
        chunk = platform::riffChunkAt(head, next, next);
    }
    if (!format) {
        return;
    }
    if (format->wFormatTag == WAVE_FORMAT_IMA_ADPCM) {
        const std::uint16_t samplesPerBlock = format->extra.size() >= 2 ? loadLe16(format->extra.data()) : 0;
        const std::uint64_t blocks = format->nBlockAlign != 0 ? m_nDataLength / format->nBlockAlign : 0;
        const std::uint64_t length = static_cast<std::uint64_t>(samplesPerBlock) * blocks * format->nChannels * 2;
        m_nDataLength = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, 0xFFFFFFFFU));
        m_pDecoder = std::make_unique<TDecompressImaAdpcmMs>(m_pStream.get(), samplesPerBlock, format->nChannels);
    } else if (format->wFormatTag == WAVE_FORMAT_VOXWARE) {
        m_nDataLength *= 2;
        m_pDecoder = std::make_unique<DecompressVoxWare>(m_pStream.get(), *format);
    }
    m_pFormat = std::move(format);
    in.Seek(static_cast<std::int32_t>(m_nDataStart), TStream::kSeekBegin);
}

int TResourceSound::GetWaveFormat(WaveFormatEx& format) const {
    if (!m_pFormat) {
        return 0;
    }
    if (m_pFormat->wFormatTag == WAVE_FORMAT_PCM) {
        format = *m_pFormat;
        format.cbSize = 0;
        format.extra.clear();
        return 1;
    }
    if (m_pFormat->wFormatTag == WAVE_FORMAT_IMA_ADPCM || m_pFormat->wFormatTag == WAVE_FORMAT_VOXWARE) {
        format = WaveFormatEx{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = m_pFormat->nChannels;
        format.nSamplesPerSec = m_pFormat->nSamplesPerSec;
        format.wBitsPerSample = 16;
        format.nBlockAlign = static_cast<std::uint16_t>(format.nChannels * 2);
        format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
        return 1;
    }
    format = *m_pFormat;
    return 1;
}

std::uint32_t TResourceSound::Read(void* buffer, std::uint32_t bytes) {
    if (!m_pFormat || !m_pStream) {
        return 0;
    }
    switch (m_pFormat->wFormatTag) {
    case WAVE_FORMAT_PCM: return m_pStream->Read(buffer, bytes);
    case WAVE_FORMAT_IMA_ADPCM: return m_pDecoder->Read(buffer, bytes / 2) * 2;
    case WAVE_FORMAT_VOXWARE: return m_pDecoder->Read(buffer, bytes);
    default: return 0;
    }
}

void TResourceSound::Rewind() {
    if (m_pStream) {
        m_pStream->Seek(static_cast<std::int32_t>(m_nDataStart), TStream::kSeekBegin);
    }
    if (m_pDecoder) {
        m_pDecoder->Reset();
    }
}
