#pragma once
// The activity types of the chapters' exercise records: which are counted for the ordinals recorded
// with results, and which dialog the exercise screen builds for each, from which template, with
// what set-up around its creation. The activity folders fill in the dialogs' makers at start-up;
// a type without a maker is listed and shows nothing.
#include <functional>
#include <memory>
#include <string>

#include "framework/FrameworkTypes.h"

class CCanvasExercise;
class CExerciseBase;

// What a maker is given to build a row's dialog (the object only: the screen creates its window).
struct ActivityRequest {
    CCanvasExercise* screen = nullptr;
    int key = 0;      // the chapter activity record
    int type = 0;
    int category = 0;
    unsigned templateId = 0; // the type's dialog template
    framework::Rect activityArea;      // the screen's activity area, in its client coordinates
    bool preTest = false;
    framework::COLORREF background = 0; // the application colour "EXERCISE_BACKGROUND"
};
using ActivityDialogMaker = std::function<std::unique_ptr<CExerciseBase>(const ActivityRequest&)>;

// What the screen does around a dialog's creation, beside making it.
enum class ActivitySetup {
    None,
    ListenAndClick, // after creation BUTTON1 gets command 21644 and BUTTON2 command 21642
    Lamp,           // the lamp button goes to BUTTON2's place and is handed over instead of BUTTON2
    FillInBlank,    // the maker gives the dialog the row's category, key and type
    DragAndMatch,   // the maker sets it up (key, type, section 8, background); clipped children after creation
    SeeItSayIt,     // OnActivityPart (1) before it is built
    MultipleChoice, // OnActivityPart (0) before it is built
    Retired,        // no dialog: a message box names the type to remove from the data
};

struct ActivityKind {
    int type;
    unsigned templateId;   // the dialog's template; 0 for none
    ActivitySetup setup;
    const char* retiredMessage; // the message box of a retired type
};

// The row of a type that has a dialog or a message (4, 5, 8-17, 27-30); null for any other type.
const ActivityKind* FindActivityKind(int type);

// Types whose records are counted for the ordinals: 4, 5, 8-17 and 27-30, each with its place in
// that list; -1 for any other type. Type 18 is listed with ordinal 0 and counted by nobody.
inline constexpr int kCountedActivityTypes = 16;
int CountedActivityIndex(int type);

// Installs the maker of a type's dialog and answers the one it replaces (an empty maker removes it).
ActivityDialogMaker SetActivityDialogMaker(int type, ActivityDialogMaker maker);
ActivityDialogMaker FindActivityDialogMaker(int type);
