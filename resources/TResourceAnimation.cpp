#include "resources/TResourceAnimation.h"

#include "resources/ResourceMessageBox.h"
#include "resources/TLibrary.h"
#include "resources/Taf.h"

#include "platform/archive/Exceptions.h"

#include <algorithm>
#include <cstdio>
#include <span>

IMPLEMENT_DYNCREATE(TResourceAnimation, TResource)

namespace {

// The frame with its rows in the other order; frames still compressed have no rows to turn.
TFrame turned(const TFrame& frame) {
    TFrame out = frame;
    if (frame.m_info.compression != resources::kBiRgb || frame.m_nHeight < 2) {
        return out;
    }
    const std::size_t height = static_cast<std::size_t>(frame.m_nHeight);
    resources::reverseRows(out.m_pixels, frame.m_nRowLength, height);
    resources::reverseRows(std::span(reinterpret_cast<std::uint8_t*>(out.m_bitmap.data()), out.m_bitmap.size() * 4),
                           static_cast<std::size_t>(std::max(frame.m_nWidth, 0)) * 4, height);
    return out;
}

std::vector<std::uint8_t> readAll(TStream& stream) {
    std::vector<std::uint8_t> bytes(stream.GetLength());
    stream.Seek(0, TStream::kSeekBegin);
    const std::uint32_t got = bytes.empty() ? 0 : stream.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    bytes.resize(got);
    return bytes;
}

} // namespace

TResourceAnimation::TResourceAnimation(std::unique_ptr<TStream> stream, TLibrary* library, std::int32_t type,
                                       std::int32_t id)
    : TResource(std::move(stream), type, library, id) {}

TResourceAnimation::~TResourceAnimation() = default;

void TResourceAnimation::Unload() {
    m_frames.clear();
    m_otherFrames.clear();
    m_bOtherFramesMade = false;
    m_bFramesLoaded = 0;
    m_colours = {};
    m_nColours = 0;
    m_bPaletteBuilt = false;
    m_palette = TLogicalPalette{};
    m_descriptor = TAnimationDescriptor{};
    m_bHasDescriptor = false;
}

int TResourceAnimation::LoadDescriptor(TStream* stream) {
    Unload();
    TDescriptorHead head;
    bool ok = false;
    try {
        CArchive* ar = ReadDescriptorHead(head, stream);
        if (ar == nullptr) {
            return 0;
        }
        if (head.m_nType == m_nType) {
            TAnimationDescriptor d;
            for (std::int32_t& v : d.m_values) {
                *ar >> v;
            }
            *ar >> d.m_strDefaultSequence >> d.m_strText2;
            for (std::int32_t s = 0; s < d.m_values[1]; ++s) {
                TSequence seq;
                std::int32_t points = 0;
                std::int32_t events = 0;
                *ar >> seq.m_strName >> points >> events >> seq.m_nValue;
                for (std::int32_t p = 0; p < points; ++p) {
                    TSequencePoint point;
                    *ar >> point.m_nFrame >> point.m_x >> point.m_y >> point.m_nValue3 >> point.m_nValue4;
                    seq.m_points.push_back(point);
                }
                for (std::int32_t e = 0; e < events; ++e) {
                    TSequenceEvent event;
                    *ar >> event.m_nValue1 >> event.m_nValue2 >> event.m_strText >> event.m_nValue3;
                    seq.m_events.push_back(std::move(event));
                }
                d.m_sequences.push_back(std::move(seq));
            }
            m_descriptor = std::move(d);
            m_bHasDescriptor = true;
            ok = true;
        }
    } catch (const CException&) {
        ok = false; // a truncated or damaged descriptor counts as the wrong descriptor
    }
    ReleaseArchiveOf(stream);
    if (!ok) {
        SetError(RESERR_WRONGTYPE, 1);
        return 0;
    }
    RecomputeSize();
    return 1;
}

int TResourceAnimation::SaveDescriptor(TStream* stream) {
    if (stream == nullptr) {
        return 0;
    }
    stream->SetLength(0);
    CArchive* ar = WriteDescriptorHead(1, stream);
    if (ar == nullptr) {
        return 0;
    }
    TAnimationDescriptor& d = m_descriptor;
    if (d.m_sequences.empty()) {
        TSequence seq;
        seq.m_nValue = 0;
        std::int32_t points = d.m_values[0];
        if (m_nType == RES_CURSOR) {
            seq.m_strName = "HotSpot";
            points = 1;
        } else if (m_nType == RES_BACKDROP) {
            seq.m_strName = "BackDrop";
            points = 1;
        } else {
            seq.m_strName = "StandStill";
        }
        for (std::int32_t i = 0; i < points; ++i) {
            TSequencePoint point;
            point.m_nFrame = i;
            seq.m_points.push_back(point);
        }
        d.m_sequences.assign(1, seq);
        d.m_values[1] = 1;
        d.m_strDefaultSequence = seq.m_strName;
    }
    d.m_values[1] = static_cast<std::int32_t>(d.m_sequences.size());
    for (std::int32_t v : d.m_values) {
        *ar << v;
    }
    *ar << d.m_strDefaultSequence << d.m_strText2;
    for (const TSequence& seq : d.m_sequences) {
        *ar << seq.m_strName << static_cast<std::int32_t>(seq.m_points.size())
            << static_cast<std::int32_t>(seq.m_events.size()) << seq.m_nValue;
        for (const TSequencePoint& p : seq.m_points) {
            *ar << p.m_nFrame << p.m_x << p.m_y << p.m_nValue3 << p.m_nValue4;
        }
        for (const TSequenceEvent& e : seq.m_events) {
            *ar << e.m_nValue1 << e.m_nValue2 << e.m_strText << e.m_nValue3;
        }
    }
    stream->ReleaseArchive();
    m_bHasDescriptor = true;
    return 1;
}

void TResourceAnimation::RecomputeSize() {
    std::uint64_t size = 112 + 76;
    if (!m_descriptor.m_sequences.empty()) {
        const TSequence& first = m_descriptor.m_sequences.front();
        size += first.m_strName.size() + 24 + 20 * first.m_points.size();
        for (const TSequenceEvent& e : first.m_events) {
            size += 16 + e.m_strText.size();
        }
    }
    for (const std::vector<TFrame>* frames : {&m_frames, &m_otherFrames}) {
        for (const TFrame& f : *frames) {
            size += 44 + f.m_nByteCount + (f.m_bitmap.empty() ? 0 : 8 + 4 * f.m_bitmap.size());
        }
    }
    size += 4 * m_nColours;
    if (m_bPaletteBuilt) {
        size += 4 * m_palette.m_entries.size() + 4 * m_palette.m_entries.size() + 8;
    }
    m_nSize = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, 0xFFFFFFFFU));
}

TResourceAnimation::FramesAt TResourceAnimation::LocateFrames(std::string& base) {
    if (!m_pStream) {
        SetError(RESERR_NOSTREAM, 0);
        if (m_pLibrary == nullptr) {
            SetError(RESERR_NOLIBRARY, 0);
        }
        return FramesAt::Nowhere;
    }
    if (m_pLibrary == nullptr) {
        SetError(RESERR_NOLIBRARY, 0);
        return FramesAt::Nowhere;
    }
    if (LoadDescriptor(m_pStream.get()) == 0) {
        return FramesAt::Nowhere;
    }
    const std::int32_t count = m_descriptor.m_values[0];
    if (count <= 0) {
        SetError(RESERR_NOFRAMES, 0);
        return FramesAt::Nowhere;
    }
    if (count > kMaxFrames) {
        SetError(RESERR_TOOMANYFRAMES, 0);
        return FramesAt::Nowhere;
    }
    std::string folder;
    if (!m_pLibrary->FindFolder(m_nId, folder)) {
        return FramesAt::NoFolder;
    }
    base = ResourceTypeFolder(m_nType) + "\\" + folder + "\\" + PathFileName(PathFolder(m_pStream->GetFilePath()), false);
    return FramesAt::Files;
}

std::string TResourceAnimation::BmpFrameName(const std::string& base, std::int32_t index) {
    char number[16];
    std::snprintf(number, sizeof number, "%04d", static_cast<int>(index));
    return base + number + ".bmp";
}

int TResourceAnimation::LoadFrames(int keepBottomUp, int decompress, int tryTaf) {
    if (m_bFramesLoaded == 0) {
        m_bRowsBottomUp = keepBottomUp != 0;
        [&] {
            std::string base;
            const FramesAt at = LocateFrames(base);
            if (at == FramesAt::Nowhere) {
                return;
            }
            const std::int32_t count = m_descriptor.m_values[0];
            m_descriptor.m_values[9] = 0;
            m_descriptor.m_values[10] = 0;
            m_frames.assign(static_cast<std::size_t>(count), TFrame{});
            if (at == FramesAt::NoFolder) {
                m_bFramesLoaded = 1;
                return;
            }
            if (tryTaf != 0) {
                if (std::unique_ptr<TStream> taf = m_pLibrary->OpenStream(base + ".taf", 1)) {
                    ReadTafFrames(*taf, keepBottomUp != 0, decompress != 0);
                    m_bFramesLoaded = 1;
                    return;
                }
            }
            for (std::int32_t i = 0; i < count; ++i) {
                std::unique_ptr<TStream> bmp = m_pLibrary->OpenStream(BmpFrameName(base, i), 1);
                if (!bmp) {
                    SetError(RESERR_TOOMANYFRAMES, 0);
                    return;
                }
                ReadBmpFrame(*bmp, static_cast<std::size_t>(i), keepBottomUp != 0, decompress != 0);
            }
            m_bFramesLoaded = 1;
        }();
    }
    if (m_bFramesLoaded != 0) {
        GetFrames(keepBottomUp);
    }
    RecomputeSize();
    ReportError(m_nLastError, m_bShowErrors);
    return m_bFramesLoaded;
}

int TResourceAnimation::LoadPalette() {
    if (m_bFramesLoaded != 0) {
        return 1;
    }
    const int found = [&] {
        std::string base;
        const FramesAt at = LocateFrames(base);
        if (at != FramesAt::Files) {
            return at == FramesAt::NoFolder ? 1 : 0;
        }
        if (std::unique_ptr<TStream> taf = m_pLibrary->OpenStream(base + ".taf", 1)) {
            // The header and the first frame's header: the palette counts only when a frame follows it.
            std::vector<std::uint8_t> head(std::min<std::size_t>(taf->GetLength(),
                                                                 resources::kTafHeaderBytes + resources::kTafFrameHeaderBytes));
            taf->Seek(0, TStream::kSeekBegin);
            head.resize(head.empty() ? 0 : taf->Read(head.data(), static_cast<std::uint32_t>(head.size())));
            const resources::TafPalette palette = resources::readTafPalette(head, taf->GetLength(), m_descriptor.m_values[0]);
            if (palette.error == 5 || palette.error == 10) {
                SetError(palette.error, 0);
            }
            if (palette.found) {
                SetColours(palette.colours);
            }
            return 1;
        }
        // The colours are the first frame's; every frame's file must be there, as for the frames.
        std::unique_ptr<TStream> first = m_pLibrary->OpenStream(BmpFrameName(base, 0), 1);
        if (!first) {
            SetError(RESERR_TOOMANYFRAMES, 0);
            return 0;
        }
        const resources::BmpFrame bmp = resources::readBmp8(readAll(*first), true, false);
        if (bmp.error != 0) {
            SetError(bmp.error, 0);
        } else {
            SetColours(bmp.colours);
        }
        for (std::int32_t i = 1; i < m_descriptor.m_values[0]; ++i) {
            if (!m_pLibrary->OpenStream(BmpFrameName(base, i), 1)) {
                SetError(RESERR_TOOMANYFRAMES, 0);
                return 0;
            }
        }
        return 1;
    }();
    RecomputeSize();
    ReportError(m_nLastError, m_bShowErrors);
    return found;
}

const std::vector<TFrame>& TResourceAnimation::GetFrames(int keepBottomUp) {
    if ((keepBottomUp != 0) == m_bRowsBottomUp || m_frames.empty()) {
        return m_frames;
    }
    if (!m_bOtherFramesMade) {
        m_otherFrames.clear();
        m_otherFrames.reserve(m_frames.size());
        for (const TFrame& frame : m_frames) {
            m_otherFrames.push_back(turned(frame));
        }
        m_bOtherFramesMade = true;
        RecomputeSize();
    }
    return m_otherFrames;
}

void TResourceAnimation::ReadTafFrames(TStream& stream, bool keepBottomUp, bool decompress) {
    const std::vector<std::uint8_t> bytes = readAll(stream);
    resources::TafFile taf = resources::readTaf(bytes, m_descriptor.m_values[0], keepBottomUp, decompress);
    if (taf.error == 5 || taf.error == 10) {
        SetError(taf.error, 0);
        if (taf.frames.empty()) {
            return;
        }
    }
    SetColours(taf.palette);
    m_descriptor.m_values[11] = 8;
    std::vector<resources::RgbQuad> table(256);
    for (std::size_t i = 0; i < 256; ++i) {
        table[i] = {taf.palette[i].blue, taf.palette[i].green, taf.palette[i].red, 0};
    }
    for (std::size_t i = 0; i < taf.frames.size() && i < m_frames.size(); ++i) {
        resources::TafFrame& from = taf.frames[i];
        TFrame& to = m_frames[i];
        to.m_nByteCount = from.byteCount;
        to.m_nWidth = from.width;
        to.m_nRowLength = from.rowLength;
        to.m_nHeight = from.height;
        to.m_pixels = std::move(from.pixels);
        to.m_info = from.info;
        to.m_colours = table;
    }
    m_descriptor.m_values[9] = std::max<std::int32_t>(m_descriptor.m_values[9], static_cast<std::int32_t>(taf.maxRowLength));
    m_descriptor.m_values[10] = std::max<std::int32_t>(m_descriptor.m_values[10], static_cast<std::int32_t>(taf.maxHeight));
    if (taf.error == 15) {
        SetError(taf.error, 0);
    }
}

void TResourceAnimation::SetColours(const std::array<resources::Rgb, 256>& palette) {
    for (std::size_t i = 0; i < 256; ++i) {
        m_colours[i] = {palette[i].red, palette[i].green, palette[i].blue, 0};
    }
    m_nColours = 256;
}

void TResourceAnimation::SetColours(const std::vector<resources::RgbQuad>& table) {
    m_colours = {};
    for (std::size_t i = 0; i < table.size() && i < 256; ++i) {
        m_colours[i] = {table[i].red, table[i].green, table[i].blue, 0};
    }
    m_nColours = static_cast<std::uint32_t>(std::min<std::size_t>(table.size(), 256));
}

void TResourceAnimation::ReadBmpFrame(TStream& stream, std::size_t index, bool keepBottomUp, bool decompress) {
    const std::vector<std::uint8_t> bytes = readAll(stream);
    resources::BmpFrame bmp = resources::readBmp8(bytes, keepBottomUp, decompress);
    TFrame& frame = m_frames[index];
    frame.m_fileHeader = bmp.fileHeader;
    if (bmp.error != 0 && bmp.error != RESERR_INVALIDRLEDATA) {
        SetError(bmp.error, 0);
        return;
    }
    frame.m_info = bmp.info;
    frame.m_colours = bmp.colours;
    frame.m_nWidth = bmp.info.width;
    frame.m_nHeight = static_cast<std::int32_t>(bmp.height);
    frame.m_nRowLength = bmp.rowLength;
    frame.m_pixels = std::move(bmp.pixels);
    frame.m_nByteCount = static_cast<std::uint32_t>(40 + 4 * frame.m_colours.size() + frame.m_pixels.size());
    m_descriptor.m_values[9] = std::max<std::int32_t>(m_descriptor.m_values[9], static_cast<std::int32_t>(bmp.rowLength));
    m_descriptor.m_values[10] = std::max<std::int32_t>(m_descriptor.m_values[10], static_cast<std::int32_t>(bmp.height));
    if (bmp.error != 0) {
        SetError(bmp.error, 0);
    }
    if (index == 0) {
        SetColours(frame.m_colours);
        m_descriptor.m_values[11] = bmp.info.bitCount;
    }
}

void TResourceAnimation::BuildPalette() {
    const std::size_t n = m_nColours;
    m_palette = TLogicalPalette{};
    m_palette.m_entries.assign(m_colours.begin(), m_colours.begin() + static_cast<std::ptrdiff_t>(n));
    for (auto& e : m_palette.m_entries) {
        e.flags = 0;
    }
    auto& entries = m_palette.m_entries;
    if (n >= 21) {
        const std::size_t last = n - 11;
        for (std::size_t i = 10; i <= last; ++i) {
            TPaletteEntry& e = entries[i];
            if (e.red == 0 && e.green == 0 && e.blue == 0) {
                e = {4, 0, 1, 0};
            } else if (e.red == 255 && e.green == 255 && e.blue == 255) {
                e = {255, 251, 240, 0};
            }
        }
        // Equal colours would collapse when the palette is realised; each later twin is made unique.
        int blue = 254;
        for (std::size_t k = 10; k + 1 <= last; ++k) {
            for (std::size_t j = k + 1; j <= last; ++j) {
                if (entries[j].red == entries[k].red && entries[j].green == entries[k].green &&
                    entries[j].blue == entries[k].blue) {
                    entries[j] = {255, 0, static_cast<std::uint8_t>(blue), 0};
                    --blue;
                }
            }
        }
    }
    m_bPaletteBuilt = true;
}

const TLogicalPalette& TResourceAnimation::GetPalette() {
    if (!m_bPaletteBuilt) {
        BuildPalette();
        RecomputeSize();
    }
    return m_palette;
}

void TResourceAnimation::BuildFrameBitmaps(int freePixels) {
    BuildPalette();
    const auto build = [freePixels](TFrame& frame) {
        if (frame.m_pixels.empty() || frame.m_info.compression != resources::kBiRgb) {
            return;
        }
        const std::size_t width = static_cast<std::size_t>(std::max(frame.m_nWidth, 0));
        const std::size_t height = static_cast<std::size_t>(std::max(frame.m_nHeight, 0));
        frame.m_bitmap.assign(width * height, 0);
        for (std::size_t y = 0; y < height; ++y) {
            for (std::size_t x = 0; x < width; ++x) {
                const std::size_t at = y * frame.m_nRowLength + x;
                if (at >= frame.m_pixels.size()) {
                    continue;
                }
                const std::uint8_t index = frame.m_pixels[at];
                if (index < frame.m_colours.size()) {
                    const resources::RgbQuad& q = frame.m_colours[index];
                    frame.m_bitmap[y * width + x] = (std::uint32_t{q.red} << 16) | (std::uint32_t{q.green} << 8) | q.blue;
                }
            }
        }
        if (freePixels != 0) {
            frame.m_pixels.clear();
            frame.m_pixels.shrink_to_fit();
        }
    };
    // Both row orders, so every user of a shared animation finds its frames in device form.
    for (TFrame& frame : m_frames) {
        build(frame);
    }
    for (TFrame& frame : m_otherFrames) {
        build(frame);
    }
    RecomputeSize();
}

TSequence* TResourceAnimation::FindSequence(const std::string& name) {
    const std::string wanted = name.empty() ? m_descriptor.m_strDefaultSequence : name;
    for (TSequence& seq : m_descriptor.m_sequences) {
        if (seq.m_strName == wanted) {
            return &seq;
        }
    }
    return nullptr;
}

std::string TResourceAnimation::GetDefaultSequenceName() {
    if (!m_bHasDescriptor) {
        return {};
    }
    if (m_descriptor.m_strDefaultSequence.empty() && !m_descriptor.m_sequences.empty()) {
        m_descriptor.m_strDefaultSequence = m_descriptor.m_sequences.front().m_strName;
    }
    return m_descriptor.m_strDefaultSequence;
}

int TResourceAnimation::SetDefaultSequence(const std::string& name) {
    for (const TSequence& seq : m_descriptor.m_sequences) {
        if (seq.m_strName == name) {
            m_descriptor.m_strDefaultSequence = name;
            return 1;
        }
    }
    return 0;
}
