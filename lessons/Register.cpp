#include "lessons/Register.h"

#include "lessons/CBasicCom.h"
#include "lessons/CBasicGram.h"
#include "lessons/CBasicIntro.h"
#include "lessons/CBasicVoc.h"
#include "lessons/CCanvasBasicVoc.h"
#include "lessons/CCanvasCulturalTheater.h"
#include "lessons/CCanvasStory.h"
#include "lessons/CCanvasTour.h"
#include "lessons/CCanvasVocabulary.h"
#include "lessons/PronCanvas.h"
#include "shell/CourseCheck.h"
#include "shell/ScreenIds.h"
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
    // One object for the story (135) and one for the action (166), each in the mode of its id.
    shell::RegisterScreenFactory("CCanvasStory",
                                 [](std::uint16_t id) -> std::unique_ptr<TCanvas> { return std::make_unique<CCanvasStory>(id); });
    // The basic course's vocabulary: the drill screen (a new object at every visit) and the lesson's pages.
    shell::RegisterScreenFactory("CCanvasBasicVoc",
                                 [](std::uint16_t) -> std::unique_ptr<TCanvas> { return std::make_unique<CCanvasBasicVoc>(); });
    shell::RegisterScreenFactory("CBasicVoc",
                                 [](std::uint16_t) -> std::unique_ptr<TCanvas> { return std::make_unique<CBasicVoc>(); });
    // The basic course's communication lesson (one object, refilled at every visit).
    shell::RegisterScreenFactory("CBasicCom",
                                 [](std::uint16_t) -> std::unique_ptr<TCanvas> { return std::make_unique<CBasicCom>(); });
    shell::RegisterScreenFactory("CBasicGram",
                                 [](std::uint16_t) -> std::unique_ptr<TCanvas> { return std::make_unique<CBasicGram>(); });
    // The text of the grammar lesson's message box.
    AddRequiredAppVariables({"NO_GRAMMAR_DATA"});
}

void LoadLessonScreensAhead() { CCanvasStory::LoadFontsAhead(); }
