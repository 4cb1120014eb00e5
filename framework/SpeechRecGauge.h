#pragma once
// A level gauge: an animation whose frames show a level from 0 to 100, placed by the first sequence
// of its artwork and cut to the pixels of its first frame that differ from the top-left one.
#include <optional>
#include <string>

#include "framework/Animation.h"

class SpeechRecGauge : public CAnimation {
public:
    // A 50 ms timer and DrawDib drawing.
    SpeechRecGauge();
    ~SpeechRecGauge() override;

    // Loads the artwork and makes the visible window under `parent` at the first sequence's point
    // for the layout mode (point 0 for 640, point 1 above), at the first frame's size.
    BOOL Create(TWnd* parent, const std::string& artwork, int layoutMode);
    using CAnimation::Create;
    // Animates from where the gauge stands to the frame of `level` (0 to 100).
    void SetLevel(int level);

    const std::optional<Region>& GetGaugeRegion() const { return m_gaugeRegion; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    std::optional<Region> m_gaugeRegion;
};
