#pragma once
// Adds the shell's own registered screen classes (home, the menus, settings, progress, the goals and
// the credits) to the screen registry; the program calls it once at start-up, as it calls the other
// screen folders' registration functions.
void RegisterShellScreens();
