#include "lessons/Register.h"

#include "lessons/CCanvasStory.h"
#include "shell/ScreenRegistry.h"

void RegisterLessonScreens() {
    shell::RegisterScreenFactory("CCanvasStory",
                                 [](std::uint16_t id) -> std::unique_ptr<TCanvas> { return std::make_unique<CCanvasStory>(id); });
}
