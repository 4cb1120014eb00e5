#pragma once
// Adds this folder's screen classes (the online screens) to the shell's screen registry; the program calls it
// once at start-up.
void RegisterOnlineScreens();
