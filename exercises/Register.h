#pragma once
// Adds this folder's screen classes (exercise screens, activities, games, and the pieces lessons share with them (centre panel, results dialog, listening cycle)) to the shell's screen registry; the program calls it
// once at start-up.
void RegisterExerciseScreens();
