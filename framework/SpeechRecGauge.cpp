/*
 * Shows a level from 0 to 100 as a frame of an animation, in a child window placed by the
 * artwork's own points and cut to the shape of its first frame. Create must load the artwork
 * first, since position, size and region come from it; SetLevel then plays towards the matching
 * frame.
 */
#include "framework/SpeechRecGauge.h"

#include "platform/ui/WindowSystem.h"
#include "resources/TResourceAnimation.h"

namespace ui = platform::ui;

SpeechRecGauge::SpeechRecGauge() : CAnimation(1, kDefaultPeriodMs, DRAW_DIB) {}

// Done here, while this class's WindowProc is still the one in force.
SpeechRecGauge::~SpeechRecGauge() { DestroyWindow(); }

CAnimation::BOOL SpeechRecGauge::Create(TWnd* parent, const std::string& artwork, int layoutMode) {
    LoadAnimation(artwork, 1, 0);
    Rect rect;
    if (const TFrame* first = FrameAt(0)) {
        ui::Point at;
        const std::vector<TSequence>& sequences = m_pAnimation->GetDescriptor().m_sequences;
        // Layout 0 takes the first point, any other the second.
        const std::size_t index = layoutMode == 0 ? 0 : 1;
        // A sequence without the point for this layout leaves the gauge at (0, 0).
        if (!sequences.empty() && index < sequences.front().m_points.size())
            at = {sequences.front().m_points[index].m_x, sequences.front().m_points[index].m_y};
        rect = Rect::fromSize(at.x, at.y, first->m_nWidth, first->m_nHeight);
    }
    if (!CreateControlWindow("CorvaneGauge", ui::CS_GLOBALCLASS | ui::CS_BYTEALIGNWINDOW, false, ui::WS_EX_CONTROLPARENT,
                             "SpeechRecGauge", ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_CLIPSIBLINGS, rect,
                             parent ? parent->GetSafeHwnd() : HWND{}, 0))
        return 0;
    m_gaugeRegion = RegionFromFrame(0, KEY_TOP_LEFT, 1);
    if (m_gaugeRegion) ui::setWindowRgn(m_hWnd, m_gaugeRegion, false);
    return 1;
}

// Rounds down: with last frame 20, level 50 gives frame 10 and level 33 gives 6.
void SpeechRecGauge::SetLevel(int level) { PlayTo(level * GetLastFrame() / 100, 0); }

ui::LRESULT SpeechRecGauge::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The gauge has no cursor of its own: what lies under it decides.
    if (message == ui::WM_SETCURSOR) return Default(message, wParam, lParam);
    return CAnimation::WindowProc(message, wParam, lParam);
}
