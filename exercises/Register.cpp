#include "exercises/Register.h"

#include "exercises/ActivityTable.h"
#include "exercises/CanvasExercise.h"
#include "exercises/activities/ExMultipleChoice.h"
#include "exercises/activities/ExSeeItSayIt.h"
#include "exercises/games/CanvasCrossword.h"
#include "shell/ScreenRegistry.h"

void RegisterExerciseScreens() {
    shell::RegisterScreenFactory("CCanvasExercise", [](std::uint16_t) { return std::make_unique<CCanvasExercise>(); });
    // The picture and choice activities.
    SetActivityDialogMaker(CExSeeItSayIt::kType, [](const ActivityRequest& r) -> std::unique_ptr<CExerciseBase> {
        return std::make_unique<CExSeeItSayIt>(r.screen, r.key, r.preTest);
    });
    SetActivityDialogMaker(CExMultipleChoice::kType, [](const ActivityRequest& r) -> std::unique_ptr<CExerciseBase> {
        return std::make_unique<CExMultipleChoice>(r.screen, r.key, r.preTest);
    });
    // The crossword game.
    shell::RegisterScreenFactory("CCanvasCrossword", [](std::uint16_t) { return std::make_unique<CCanvasCrossword>(); });
}
