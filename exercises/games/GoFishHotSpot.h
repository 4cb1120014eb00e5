#pragma once
// A spot of the card game's panel that answers a click without a control of its own: its rectangle
// (panel coordinates, from the layout string of its id), its id and the cursor it shows.
#include "platform/ui/Geometry.h"

struct GoFishHotSpot {
    platform::ui::Rect rect;
    unsigned id = 0;
    int cursor = 0; // a program cursor id, or -1 for the system's "not allowed"
};
