#include "sims/Register.h"

#include "shell/ScreenRegistry.h"
#include "sims/CanvasBasicSims.h"
#include "sims/CanvasBasicSimsMenu.h"

void RegisterSimsScreens() {
    shell::RegisterScreenFactory("CCanvasBasicSimsMenu",
                                 [](std::uint16_t) { return std::make_unique<CCanvasBasicSimsMenu>(); });
    shell::RegisterScreenFactory("CCanvasBasicSims", [](std::uint16_t) { return std::make_unique<CCanvasBasicSims>(); });
}
