#include "exercises/Register.h"

#include "exercises/CanvasExercise.h"
#include "exercises/games/CanvasCrossword.h"
#include "shell/ScreenRegistry.h"

void RegisterExerciseScreens() {
    shell::RegisterScreenFactory("CCanvasExercise", [](std::uint16_t) { return std::make_unique<CCanvasExercise>(); });
    // The crossword game.
    shell::RegisterScreenFactory("CCanvasCrossword", [](std::uint16_t) { return std::make_unique<CCanvasCrossword>(); });
}
