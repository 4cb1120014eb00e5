#pragma once
// The crossword screen's panel: a picture that draws its artwork without erasing and passes its
// children's notifications, button releases and the grid's selection and solved messages up to the
// screen unchanged.
#include "framework/Picture.h"

class CCrosswordPanel : public TPicture {
public:
    CCrosswordPanel() : TPicture(false) {}

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
