/*
 * Ties nine screen classes to their names, so that a lookup by name yields a factory that builds a
 * fresh screen on each call.
 */
#include "shell/Register.h"

#include "shell/CanvasBasicLessonsMenu.h"
#include "shell/CanvasBasicMain.h"
#include "shell/CanvasCredits.h"
#include "shell/CanvasCultMenu.h"
#include "shell/CanvasCustom.h"
#include "shell/CanvasHome.h"
#include "shell/CanvasIntro.h"
#include "shell/CanvasProgress.h"
#include "shell/CanvasPronunc.h"
#include "shell/ScreenRegistry.h"

namespace {

template <class Screen>
void add(const char* className) {
    // The id is dropped, so a class added here must be default-constructible and is not told which
    // id it is made for.
    shell::RegisterScreenFactory(className, [](std::uint16_t) { return std::make_unique<Screen>(); });
}

} // namespace

void RegisterShellScreens() {
    add<CCanvasHome>("CCanvasHome");
    add<CCanvasPronunc>("CCanvasPronunc");
    add<CCanvasProgress>("CCanvasProgress");
    add<CCanvasCustom>("CCanvasCustom");
    add<CCanvasBasicMain>("CCanvasBasicMain");
    add<CCanvasCultMenu>("CCanvasCultMenu");
    add<CCanvasBasicLessonsMenu>("CCanvasBasicLessonsMenu");
    add<CCanvasCredits>("CCanvasCredits");
    add<CCanvasIntro>("CCanvasIntro");
}
