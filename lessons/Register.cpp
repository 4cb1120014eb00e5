#include "lessons/Register.h"

#include "lessons/CBasicIntro.h"
#include "lessons/CCanvasCulturalTheater.h"
#include "lessons/CCanvasTour.h"
#include "shell/ScreenIds.h"
#include "shell/ScreenRegistry.h"

void RegisterLessonScreens() {
    shell::RegisterScreenFactory("CCanvasCulturalTheater", [](std::uint16_t id) -> std::unique_ptr<TCanvas> {
        return std::make_unique<CCanvasCulturalTheater>(id);
    });
    // The frame makes the tour for screen 338 as tour 1.
    shell::RegisterScreenFactory("CCanvasTour", [](std::uint16_t id) -> std::unique_ptr<TCanvas> {
        return std::make_unique<CCanvasTour>(id == kIdTour ? 1 : id);
    });
    shell::RegisterScreenFactory("CBasicIntro", [](std::uint16_t id) -> std::unique_ptr<TCanvas> {
        return std::make_unique<CBasicIntro>(id);
    });
}
