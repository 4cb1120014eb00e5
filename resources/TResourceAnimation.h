#pragma once
// Animations, backdrops and cursors (types 1, 10, 11): 8-bit frames with one palette and named
// sequences of frames with screen positions. Pixels come from one TAF file or one BMP per frame.

#include "resources/Dib.h"
#include "resources/TResource.h"
#include "resources/Taf.h"

#include <array>
#include <vector>

struct TSequencePoint {
    std::int32_t m_nFrame = 0;
    std::int32_t m_x = 0;
    std::int32_t m_y = 0;
    std::int32_t m_nValue3 = 0;
    std::int32_t m_nValue4 = 0;
};

struct TSequenceEvent {
    std::int32_t m_nValue1 = -1;
    std::int32_t m_nValue2 = 3;
    std::string m_strText;
    std::int32_t m_nValue3 = 0;
};

struct TSequence {
    std::string m_strName;
    std::int32_t m_nValue = 5;
    std::vector<TSequencePoint> m_points;
    std::vector<TSequenceEvent> m_events;
};

struct TAnimationDescriptor {
    std::array<std::int32_t, 16> m_values{};
    std::string m_strDefaultSequence;
    std::string m_strText2;
    std::vector<TSequence> m_sequences;
};

struct TPaletteEntry {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t flags = 0;
};

// The logical palette built from the animation's colours (version 0x300).
struct TLogicalPalette {
    std::uint16_t m_wVersion = 0x300;
    std::vector<TPaletteEntry> m_entries;
};

struct TFrame {
    std::uint32_t m_nByteCount = 0;
    std::int32_t m_nWidth = 0;
    std::size_t m_nRowLength = 0;
    std::int32_t m_nHeight = 0;
    resources::BitmapFileHeader m_fileHeader; // frames read from a BMP
    std::vector<std::uint8_t> m_pixels;        // empty when the frame has none
    // The frame as the display draws it: one 0x00RRGGBB value per pixel, rows as in m_pixels.
    std::vector<std::uint32_t> m_bitmap;
    resources::BitmapInfoHeader m_info;
    std::vector<resources::RgbQuad> m_colours;
};

class TResourceAnimation : public TResource {
    DECLARE_DYNCREATE(TResourceAnimation)
public:
    // Frame counts above this are not animations; the descriptor is refused as having too many.
    static constexpr std::int32_t kMaxFrames = 65535;

    TResourceAnimation() = default;
    TResourceAnimation(std::unique_ptr<TStream> stream, TLibrary* library, std::int32_t type, std::int32_t id);
    ~TResourceAnimation() override;

    int SaveDescriptor(TStream* stream) override;
    int LoadDescriptor(TStream* stream) override;

    // Reads the frames once, with rows bottom-up (keepBottomUp 1) or from the top (0).
    int LoadFrames(int keepBottomUp, int decompress, int tryTaf);
    // Reads only the colours LoadFrames would give (GetPaletteColours), from the frames' file
    // headers, without their pixels; answers what LoadFrames would. Frames read later replace them.
    int LoadPalette();
    const TLogicalPalette& GetPalette();
    // Turns every frame with pixels into the display's form; with freePixels the 8-bit pixels go.
    void BuildFrameBitmaps(int freePixels);
    TSequence* FindSequence(const std::string& name);
    std::string GetDefaultSequenceName();
    int SetDefaultSequence(const std::string& name);

    int FramesLoaded() const { return m_bFramesLoaded; }
    TAnimationDescriptor& GetDescriptor() { return m_descriptor; }
    // The frames in the row order of the first LoadFrames.
    const std::vector<TFrame>& GetFrames() const { return m_frames; }
    // The frames with rows in the order asked for. A shared animation serves users that want
    // different orders: the other order is made from the frames read, when it is first asked for,
    // and kept as long as the frames (its pixels stay where they are).
    const std::vector<TFrame>& GetFrames(int keepBottomUp);
    // Whether the frames of GetFrames() hold their rows bottom-up.
    bool RowsBottomUp() const { return m_bRowsBottomUp; }
    const std::array<TPaletteEntry, 256>& GetPaletteColours() const { return m_colours; }
    std::uint32_t GetPaletteCount() const { return m_nColours; }
    void RecomputeSize();

private:
    // Where the frames' files are: `base` is their path without ".taf" or a frame's number.
    enum class FramesAt { Nowhere, NoFolder, Files };
    FramesAt LocateFrames(std::string& base);
    static std::string BmpFrameName(const std::string& base, std::int32_t index);
    void Unload();
    // The resource's colours: a TAF file's 256, or a BMP frame's colour table with the rest black.
    void SetColours(const std::array<resources::Rgb, 256>& palette);
    void SetColours(const std::vector<resources::RgbQuad>& table);
    void ReadTafFrames(TStream& stream, bool keepBottomUp, bool decompress);
    void ReadBmpFrame(TStream& stream, std::size_t index, bool keepBottomUp, bool decompress);
    void BuildPalette();

    TAnimationDescriptor m_descriptor;
    bool m_bHasDescriptor = false;
    int m_bFramesLoaded = 0;
    std::vector<TFrame> m_frames;
    bool m_bRowsBottomUp = false;
    std::vector<TFrame> m_otherFrames; // the other row order, made on demand
    bool m_bOtherFramesMade = false;
    std::array<TPaletteEntry, 256> m_colours{};
    std::uint32_t m_nColours = 0;
    bool m_bPaletteBuilt = false;
    TLogicalPalette m_palette;
};
