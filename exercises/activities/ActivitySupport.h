#pragma once
// What the vocabulary activities share: the chapter data, and where a chapter's word sounds are:
// the screen's own library, or in a downloaded chapter the chapter's library, which holds its
// sounds too.
class CCanvasExercise;
class InfoManager;

// The main frame's data, or none.
InfoManager* ActivityInfo();

// True while the learner is in a downloaded chapter.
bool InDownloadedChapter();
// Makes the library that holds the word sounds current; the caller makes the screen's own library
// current again when it is done.
void OpenWordSoundLibrary(CCanvasExercise* screen);
