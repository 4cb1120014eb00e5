#pragma once
// The messages of the simulation screens.

// Starts the basic simulation (after its intro prompt).
inline constexpr unsigned MSG_SIM_START = 0x806F;
// Posted to the simulation screen: wParam 600 (recognition result), 601 (sound end), 602 (movie end).
inline constexpr unsigned MSG_SIM_EVENT = 0x8070;
// Plays the basic simulation's intro prompt, then starts it.
inline constexpr unsigned MSG_SIM_INTRO = 0x8071;
// Shows the movie window again after a change of background, when a movie is on show.
inline constexpr unsigned MSG_SIM_SHOW_MOVIE = 0x8072;
// Posted to the simulation screen while a queued item waits, so that the queue is serviced even when
// nothing else reaches the screen; the screen does nothing else with it.
inline constexpr unsigned MSG_SIM_WAKE = 0x8073;
// Posted to the basic simulation screen when a state change of its simulation failed: the learner is
// told, and the screen goes back to the simulations menu.
inline constexpr unsigned MSG_SIM_DATA_FAILED = 0x8074;
