#pragma once
// Fills the screen registry with every screen class of the program: the shell's own, then those of
// the simulation, exercise, lesson and online screen folders. Called once at start-up.
void RegisterProgramScreens();
// Gives the online screens and the chapter download the main frame's course data and the current
// learner's preferences. Called once at start-up.
void InstallOnlineShellHooks();
