#pragma once
// What the vocabulary activities share: the chapter data, where a chapter's word sounds are (the
// screen's own library, or in a downloaded chapter the chapter's library, which holds its sounds
// too), the typing box's text and the accented-character bar.
#include <string>

#include "platform/ui/Geometry.h"

class CCanvasExercise;
class CExerciseBase;
class TButtonFlex;
class InfoManager;
class TEditBox;
class TFrameWindow;

// The main frame's data, or none.
InfoManager* ActivityInfo();

// True while the learner is in a downloaded chapter.
bool InDownloadedChapter();
// Makes the library that holds the word sounds current; the caller makes the screen's own library
// current again when it is done.
void OpenWordSoundLibrary(CCanvasExercise* screen);

// The box's text, with the caret at its end; nothing without a window.
void SetBoxText(TEditBox* box, const std::string& text);
std::string BoxText(const TEditBox* box);
// Shows the accented-character bar at `position`, or hides it and keeps where it was left there;
// nothing on a frame without the bar.
void ShowCharBarAt(TFrameWindow* frame, bool show, platform::ui::Point& position);

// Shows a panel button and repaints it.
void ShowAndRepaint(TButtonFlex* button);
// A score ends the recording it came from, so that one phrase answers one question: the dialog
// posts itself MSG_END_RECORDING when the score arrives, and on it a recording still running is
// ended without being scored again (the recording may go on after the recognizer has heard the
// phrase, and stopping it by a click would score it once more).
inline constexpr unsigned MSG_END_RECORDING = 0x80B0;
void EndRecordingLater(CExerciseBase& dialog);
void EndRecording(CExerciseBase& dialog);

// The compact record control of the speaking activities on the dialog's place holder `controlId`,
// recording at most 20 seconds and telling the dialog its scores; it becomes the dialog's.
void CreateCompactRecordControl(CExerciseBase& dialog, unsigned controlId);
