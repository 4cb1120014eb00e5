#include "lessons/Register.h"

#include "lessons/CCanvasVocabulary.h"
#include "lessons/PronCanvas.h"
#include "shell/ScreenRegistry.h"

void RegisterLessonScreens() {
    shell::RegisterScreenFactory("CCanvasVocabulary",
                                 [](std::uint16_t) { return std::make_unique<CCanvasVocabulary>(); });
    // One class for the five drills; the frame tells each object its id before showing it.
    shell::RegisterScreenFactory("CPronCanvas", [](std::uint16_t id) {
        auto screen = std::make_unique<CPronCanvas>();
        screen->SetCanvasId(id);
        return screen;
    });
}
