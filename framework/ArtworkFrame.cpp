/*
 * Loads palette artwork through the resource manager, hands out its frames after bounds checks,
 * and copies whole frames, parts of them or tiled borders into a back drop. A caller pairs
 * LoadArtworkCopy with ReleaseArtworkCopy, and frame pointers from ArtworkFrame point into the
 * copy's own frame list. The drawing functions all end in the BlitArtwork that takes a source
 * rectangle, which trusts the pixel buffer to be complete, so frames should come from
 * ArtworkFrame.
 */
#include "framework/ArtworkFrame.h"

#include "framework/FrameworkApp.h"
#include "platform/core/Log.h"
#include "resources/TResourceAnimation.h"
#include "resources/TResourceManager.h"

namespace framework {

TResourceAnimation* LoadArtworkCopy(const std::string& name, int keepBottomUp, const ArtworkMessages& messages) {
    TResourceManager* manager = GetResourceManager();
    if (!manager) return nullptr;
    auto* artwork = dynamic_cast<TResourceAnimation*>(manager->FindResourceByName(RES_ANIMATION, name, 1, 1, 1));
    if (!artwork) {
        LogError("%s", messages.missing);
        return nullptr;
    }
    const char* failure = nullptr;
    if (!artwork->LoadFrames(keepBottomUp, 1, 1))
        failure = messages.noFrames;
    else if (artwork->GetFrames().empty() || artwork->GetFrames().front().m_pixels.empty())
        failure = messages.noData;
    if (failure) {
        LogError("%s", failure);
        // The copy is already held here, so it goes back before the null return; the caller has
        // nothing to release after a failure.
        manager->ReleaseResource(artwork);
        return nullptr;
    }
    return artwork;
}

void ReleaseArtworkCopy(TResourceAnimation*& artwork) {
    if (artwork)
        if (TResourceManager* manager = GetResourceManager()) manager->ReleaseResource(artwork);
    artwork = nullptr;
}

const TFrame* ArtworkFrame(const TResourceAnimation* artwork, int index) {
    if (!artwork || index < 0 || static_cast<std::size_t>(index) >= artwork->GetFrames().size()) return nullptr;
    const TFrame& frame = artwork->GetFrames()[static_cast<std::size_t>(index)];
    // A negative height counts as 0 instead of wrapping to a huge size; the empty test below then
    // decides.
    const std::size_t needed = frame.m_nRowLength * static_cast<std::size_t>(std::max(frame.m_nHeight, 0));
    return frame.m_pixels.size() < needed || frame.m_pixels.empty() ? nullptr : &frame;
}

std::optional<std::uint8_t> StoredPixel(const TFrame& frame, int x, int y) {
    if (x < 0 || y < 0 || x >= frame.m_nWidth || y >= frame.m_nHeight) return std::nullopt;
    const std::size_t at = static_cast<std::size_t>(y) * frame.m_nRowLength + static_cast<std::size_t>(x);
    // The buffer may be shorter than the frame's dimensions claim, so the offset is checked as
    // well.
    if (at >= frame.m_pixels.size()) return std::nullopt;
    return frame.m_pixels[at];
}

std::optional<std::uint8_t> ArtworkKey(TResourceAnimation& artwork) {
    const auto& values = artwork.GetDescriptor().m_values;
    const TFrame* first = ArtworkFrame(&artwork, 0);
    if (values[11] != 8 || !first) return std::nullopt;
    return StoredPixel(*first, values[6], values[7]);
}

void BlitArtwork(TBackDrop& target, int x, int y, const TFrame& frame, bool storedBottomUp, Rect source,
                 const BlitSettings& settings) {
    const Rect clipped = source.intersect({0, 0, frame.m_nWidth, frame.m_nHeight});
    if (clipped.empty()) return;
    // The target moves by what was clipped off: a source left of -3 becomes 0 and x grows by 3, so
    // the remaining pixels keep their place.
    x += clipped.left - source.left;
    y += clipped.top - source.top;
    const auto stride = static_cast<int>(frame.m_nRowLength);
    const std::uint8_t* top = frame.m_pixels.data();
    FrameImage image{top, stride};
    // Starts at the last stored row and steps backwards: with 10 rows of 32 bytes, at offset 288
    // with stride -32.
    if (storedBottomUp) image = {top + static_cast<std::ptrdiff_t>(frame.m_nHeight - 1) * stride, -stride};
    target.BlitFrame(x, y, image, clipped, settings);
}

void BlitArtwork(TBackDrop& target, int x, int y, const TFrame& frame, bool storedBottomUp, const BlitSettings& settings) {
    BlitArtwork(target, x, y, frame, storedBottomUp, {0, 0, frame.m_nWidth, frame.m_nHeight}, settings);
}

void DrawArtworkBorder(TBackDrop& target, const TFrame& frame, const BorderPieces& pieces, int size, int width,
                       int height, const BlitSettings& settings) {
    const auto piece = [&](const Rect& source, int x, int y) { BlitArtwork(target, x, y, frame, false, source, settings); };
    // The division needs a non-zero size and drops the remainder: height 50 with size 16 gives
    // pieces at 0, 16 and 32, covering 0 to 47. The bottom corners, drawn last at 34, cover the
    // rest up to 49.
    for (int i = 0; i < height / size; ++i) {
        piece(pieces.left, 0, size * i);
        piece(pieces.right, width - size, size * i);
    }
    for (int i = 0; i < width / size; ++i) {
        piece(pieces.top, size * i, 0);
        piece(pieces.bottom, size * i, height - size);
    }
    piece(pieces.topLeft, 0, 0);
    piece(pieces.topRight, width - size, 0);
    piece(pieces.bottomLeft, 0, height - size);
    piece(pieces.bottomRight, width - size, height - size);
}

} // namespace framework
