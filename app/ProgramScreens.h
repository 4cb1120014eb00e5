#pragma once
// Fills the screen registry with every screen class of the program: the shell's own, then those of
// the simulation, exercise, lesson and online screen folders. Called once at start-up.
void RegisterProgramScreens();
// Loads ahead what the screens would otherwise load on their first showing; from any thread (the
// init thread, once the program is on the screen).
void LoadScreensAhead();
// Gives the online screens and the chapter download the main frame's course data and the current
// learner's preferences. Called once at start-up.
void InstallOnlineShellHooks();
