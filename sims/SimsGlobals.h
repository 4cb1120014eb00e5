#pragma once
// What the simulations menu hands to the basic simulation screen, and back: process-wide values
// that outlive both screens.
#include <cstdint>

extern std::int32_t g_iSimNumber;         // the simulation chosen, 1 to 3
extern std::int32_t g_iSimAge;            // the learner's age, above 0
extern std::int32_t g_eSimGender;         // 1 female, 2 male
extern bool g_bSimPlayback;               // replay the last conversation instead of a new one
extern bool g_bSimPlaybackAvailable;      // the last conversation left something to replay
