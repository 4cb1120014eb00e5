#include "online/screens/Register.h"

#include <memory>

#include "online/screens/CanvasNetpacksMenu.h"
#include "shell/ScreenRegistry.h"

void RegisterOnlineScreens() {
    shell::RegisterScreenFactory("CCanvasNetpacksMenu",
                                 [](std::uint16_t) { return std::make_unique<CCanvasNetpacksMenu>(); });
}
