/*
 * Starts the shared menu choices at simulation 1, age 25, male, no replay.
 */
#include "sims/SimsGlobals.h"

std::int32_t g_iSimNumber = 1;
std::int32_t g_iSimAge = 25;
std::int32_t g_eSimGender = 2;
bool g_bSimPlayback = false;
bool g_bSimPlaybackAvailable = false;
