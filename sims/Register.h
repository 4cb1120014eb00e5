#pragma once
// Adds this folder's screen classes (simulations and conversations) to the shell's screen registry; the program calls it
// once at start-up.
void RegisterSimsScreens();
