/*
 * Ties class-name strings to factories that build this folder's screens, so the shell can create a
 * screen from its name. Each factory ignores its 16-bit argument and returns a fresh object owned
 * through a unique_ptr. The variable names their message boxes need are declared in the same call.
 */
#include "sims/Register.h"

#include "shell/CourseCheck.h"
#include "shell/ScreenRegistry.h"
#include "sims/CanvasBasicSims.h"
#include "sims/CanvasBasicSimsMenu.h"
#include "sims/CanvasConversation.h"
#include "sims/CanvasConversationIntro.h"

void RegisterSimsScreens() {
    shell::RegisterScreenFactory("CCanvasBasicSimsMenu",
                                 [](std::uint16_t) { return std::make_unique<CCanvasBasicSimsMenu>(); });
    shell::RegisterScreenFactory("CCanvasBasicSims", [](std::uint16_t) { return std::make_unique<CCanvasBasicSims>(); });
    // The chapter's conversation and the screen that leads into it.
    shell::RegisterScreenFactory("CCanvasConversationIntro",
                                 [](std::uint16_t) { return std::make_unique<CCanvasConversationIntro>(); });
    shell::RegisterScreenFactory("CCanvasConversation",
                                 [](std::uint16_t) { return std::make_unique<CCanvasConversation>(); });
    // The texts their message boxes show.
    AddRequiredAppVariables({"BSIM_ERR_DATA", "BSIM_ERR_ENTERAGE"});
}
