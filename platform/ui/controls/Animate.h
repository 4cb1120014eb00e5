#pragma once
// The animation control ("SysAnimate32"): plays a clip of frames, found by its resource id among the
// clips the program registered, from one frame to another, a number of times or for ever, on a
// window timer of the user-interface thread.
//
//   ACM_OPEN (0, clip id)            opens the clip and shows its first frame; id 0 closes it
//   ACM_PLAY (repeat, MAKELONG(from, to))   repeat -1: for ever; to -1 (0xFFFF): the last frame
//   ACM_STOP                          stops at the frame shown
//   ACM_ISPLAYING                     TRUE while playing

#include <memory>
#include <vector>

#include "platform/ui/Bitmap.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Types.h"

namespace platform::ui::controls {

inline constexpr const char* ANIMATE_CLASS = "SysAnimate32";
inline constexpr UINT ACM_OPEN = 0x0400 + 100;
inline constexpr UINT ACM_PLAY = 0x0400 + 101;
inline constexpr UINT ACM_STOP = 0x0400 + 102;
inline constexpr UINT ACM_ISPLAYING = 0x0400 + 104;
inline constexpr DWORD ACS_CENTER = 0x1;

struct AnimationClip {
    std::vector<Bitmap> frames;
    int frameMs = 100;
};

// The program's clips by resource id (the stand-in for AVI resources).
void registerAnimationClip(int id, std::shared_ptr<const AnimationClip> clip);
std::shared_ptr<const AnimationClip> findAnimationClip(int id);

bool registerAnimate();

// The frame shown now (tests), -1 without a clip.
int animateFrame(HWND control);

} // namespace platform::ui::controls
