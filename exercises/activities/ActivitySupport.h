#pragma once
// What the vocabulary activities share: the chapter data, where a chapter's word sounds are (the
// screen's own library, or in a downloaded chapter the chapter's library, which holds its sounds
// too), the typing box's text and the accented-character bar.
#include <string>

#include "platform/ui/Geometry.h"

class CCanvasExercise;
class CExerciseBase;
class TWnd;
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

// The speaking dialogs lay their controls out on a reference area of 400 x 300. `control` is placed
// at its reference rectangle scaled to the dialog's client area and anchored there with the size and
// position modes given, so that it follows every later size of the dialog: size mode 0 keeps the
// control's own size at the rectangle's top-left, size mode 4 keeps the rectangle's width-to-height
// ratio.
inline constexpr platform::ui::Rect kSpeakingReference{0, 0, 400, 300};
// The anchors' size and position modes used there: own size, proportional, by height with the
// width-to-height ratio kept.
inline constexpr int kAnchorOwnSize = 0, kAnchorProportional = 3, kAnchorByHeight = 4;
void AnchorOnReference(CExerciseBase& dialog, TWnd& control, const platform::ui::Rect& reference, int sizeMode,
                       int positionMode);
