#pragma once
// Fills the screen registry with every screen class of the program: the shell's own, then those of
// the simulation, exercise, lesson and online screen folders. Called once at start-up.
void RegisterProgramScreens();
