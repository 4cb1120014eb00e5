#pragma once
// The game selection screen's panel: a blank picture over the backdrop that holds the two game
// buttons and tells the screen when one is released.
#include "framework/Picture.h"

class CGameSelectionPanel : public TPicture {
public:
    CGameSelectionPanel() : TPicture(true) {}

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
