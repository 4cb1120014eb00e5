#include "online/screens/Register.h"

#include <memory>

#include "online/screens/CanvasLessonsDownload.h"
#include "online/screens/CanvasOnline.h"
#include "online/screens/CanvasNetpacksMenu.h"
#include "shell/ScreenRegistry.h"

void RegisterOnlineScreens() {
    shell::RegisterScreenFactory("CCanvasLessonsDownload",
                                 [](std::uint16_t) { return std::make_unique<CCanvasLessonsDownload>(); });
    shell::RegisterScreenFactory("CCanvasNetpacksMenu",
                                 [](std::uint16_t) { return std::make_unique<CCanvasNetpacksMenu>(); });

    // The online services.
    shell::RegisterScreenFactory("CCanvasOnline", [](std::uint16_t) { return std::make_unique<CCanvasOnline>(); });
}
