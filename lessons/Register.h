#pragma once
// Adds this folder's screen classes (lesson screens) to the shell's screen registry; the program calls it
// once at start-up.
void RegisterLessonScreens();
// Loads ahead what the lesson screens would otherwise load on their first showing (the story's
// fonts); from any thread.
void LoadLessonScreensAhead();
