#pragma once
// Adds this folder's screen classes (lesson screens) to the shell's screen registry; the program calls it
// once at start-up.
void RegisterLessonScreens();
