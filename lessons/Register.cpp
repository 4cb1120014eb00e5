#include "lessons/Register.h"

#include "lessons/CCanvasStory.h"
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
    // One object for the story (135) and one for the action (166), each in the mode of its id.
    shell::RegisterScreenFactory("CCanvasStory",
                                 [](std::uint16_t id) -> std::unique_ptr<TCanvas> { return std::make_unique<CCanvasStory>(id); });
}
