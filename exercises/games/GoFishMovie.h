#pragma once
// The card game's host movie window. Over the movie the mouse shows the cursor of the panel's hot
// spot it is over, else the arrow.
#include <functional>

#include "framework/QuickTimeWin.h"

class CGoFishMovie : public TQuickTimeWin {
public:
    // Given a point in the movie window, sets the hot spot's cursor and answers true, or false.
    void SetHotSpotCursor(std::function<bool(platform::ui::Point)> setter) { m_setter = std::move(setter); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    std::function<bool(platform::ui::Point)> m_setter;
};
