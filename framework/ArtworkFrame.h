#pragma once
// What the composed controls (text, flex and tab buttons, tool bars) share about their artwork: an
// exclusive copy found by name with its three failure lines, the key colour its descriptor names,
// and frames read only inside their bounds.
#include <cstdint>
#include <optional>
#include <string>

#include "framework/BackDrop.h"
#include "framework/FrameworkTypes.h"

class TResourceAnimation;
struct TFrame;

namespace framework {

// The log lines of a failed load: no such resource, frames that do not load, no frames.
struct ArtworkMessages {
    const char* missing;
    const char* noFrames;
    const char* noData;
};

// An exclusive copy of animation `name` with its frames loaded (rows from the bottom with
// `keepBottomUp`), or null after logging why. Null without a resource manager, silently.
TResourceAnimation* LoadArtworkCopy(const std::string& name, int keepBottomUp, const ArtworkMessages& messages);
// Gives the copy back to the resource manager; the pointer becomes null.
void ReleaseArtworkCopy(TResourceAnimation*& artwork);

// Frame `index`, or null when the artwork has no such frame or it has no pixels.
const TFrame* ArtworkFrame(const TResourceAnimation* artwork, int index);
// The pixel at column x of stored row y, or none outside the frame.
std::optional<std::uint8_t> StoredPixel(const TFrame& frame, int x, int y);
// The key colour of 8-bit artwork: the pixel of frame 0 at the descriptor's key position (values 6
// and 7, in stored row order); none for other depths or a position outside the frame.
std::optional<std::uint8_t> ArtworkKey(TResourceAnimation& artwork);

// Copies `source` of the frame (rows counted from the top; a frame stored bottom-up is read
// upside down) to (x, y) of `target`, after clipping `source` to the frame, so nothing outside it
// is ever read.
void BlitArtwork(TBackDrop& target, int x, int y, const TFrame& frame, bool storedBottomUp, Rect source,
                 const BlitSettings& settings);
// The whole frame.
void BlitArtwork(TBackDrop& target, int x, int y, const TFrame& frame, bool storedBottomUp,
                 const BlitSettings& settings);

// The border pieces of a frame (rows from the top), each `size` x `size`.
struct BorderPieces {
    Rect topLeft, topRight, bottomLeft, bottomRight, left, top, right, bottom;
};
// Tiles a border of width x height into `target`: an edge piece at every whole step down the left
// and right edges and along the top and bottom, then the four corners over what a size off the
// multiples of the piece leaves at the far edges.
void DrawArtworkBorder(TBackDrop& target, const TFrame& frame, const BorderPieces& pieces, int size, int width,
                       int height, const BlitSettings& settings);

} // namespace framework
