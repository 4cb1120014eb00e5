#pragma once
// One of the card game's animated controls (door, sound and speak buttons, microphone, eyes,
// painting, arrows, bottles, rules): placed by the layout string of its id, shaped by its first frame
// unless the layout's first colour is black, back at frame 0 whenever it stops playing. A click tells
// the screen (MSG_BUTTON_UP), and so does the mouse coming over it when fly-overs are on.
#include <string>

#include "framework/Animation.h"

inline constexpr unsigned MSG_ANIM_MOUSEOVER = 0x801B;

class CGoFishAnimation : public CAnimation {
public:
    CGoFishAnimation() = default;

    // Loads `artwork` and makes the window on `parent` with the program cursor `cursor`; `show` is a
    // show command. False when no window was made.
    bool Create(TWnd* parent, const std::string& artwork, unsigned id, unsigned cursor, int show);
    using CAnimation::Create;

    unsigned GetId() const { return m_nId; }
    void SetClickEnabled(bool on) { m_bClick = on; }
    void SetFlyOverEnabled(bool on) { m_bFlyOver = on; }
    bool IsClickEnabled() const { return m_bClick; }

    void OnAnimationStop() override { SetFrame(0); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    unsigned m_nId = 0;
    unsigned m_nCursor = 0;
    bool m_bClick = true;
    bool m_bFlyOver = false;
};
