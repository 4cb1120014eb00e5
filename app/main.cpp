// The program's entry point. It runs with the course folder as its working directory.
//
//   parlavo [/640Debug] [/SimsDebug] [/FIBDebug] [--exit-after-start[=FRAME.png]] [--script FILE]
//
// --exit-after-start closes the main window as soon as start-up has drawn it (after saving the
// composed frame when a file is named), so that tests and scripts can run the whole start and exit.
// Exit status: 0 done; 1 the program could not start; 2 wrong usage, or the frame could not be
// saved, or the script cannot be read or has a line that is no command; 3 a course file the program
// cannot start without is missing or damaged, or no font is found (a box named the file or the
// library that is missing), or, with --exit-after-start, the start
// screen could not be drawn (its log says why); 4 a script command failed (the log names
// its line). --script runs the file's commands (see shell/ScriptRunner.h) and ends after its last.
// SIGTERM and SIGINT close the program as its window's close does.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <strings.h>
#include <string_view>

#include "app/CloseSignals.h"
#include "app/ProgramResources.h"
#include "app/ProgramScreens.h"
#include "app/ScriptSpeech.h"
#include "framework/StringTable.h"
#include "platform/audio/SoundDevice.h"
#include "platform/core/Log.h"
#include "platform/media/PictureDecoder.h"
#include "shell/MainApp.h"
#include "shell/MainFrame.h"
#include "shell/ScriptRunner.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Font.h"
#include "platform/ui/WindowSystem.h"
#include "speech/InstallSpeechServer.h"
#include "speech/KWSpeechServer.h"

namespace ui = platform::ui;

namespace {
// The start's box when no font is found: without a reason, and naming the library that is missing.
constexpr unsigned kIdsNoFont = 61287, kIdsNoFontLibrary = 61288;
} // namespace

int main(int argc, char** argv) {
    // First of all, so that a close asked for during start-up is not lost.
    CloseSignals closeSignals;
    constexpr std::string_view kExitFlag = "--exit-after-start";
    std::string commandLine = argc > 0 ? argv[0] : "parlavo";
    bool exitAfterStart = false;
    std::string framePng;
    std::string scriptFile;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--script" && i + 1 < argc) {
            scriptFile = argv[++i];
            continue;
        }
        if (arg == kExitFlag) {
            exitAfterStart = true;
        } else if (arg.starts_with(kExitFlag) && arg.size() > kExitFlag.size() && arg[kExitFlag.size()] == '=') {
            exitAfterStart = true;
            framePng = std::string(arg.substr(kExitFlag.size() + 1));
        } else if (arg != "/640Debug" && arg != "/SimsDebug" && arg != "/FIBDebug") {
            std::fprintf(stderr, "parlavo: unknown option \"%s\"\nusage: parlavo [/640Debug] [/SimsDebug] [/FIBDebug] "
                                 "[--exit-after-start[=FRAME.png]] [--script FILE]\n",
                         argv[i]);
            return 2;
        }
        commandLine += ' ';
        commandLine += arg;
    }

    ScriptRunner script;
    if (!scriptFile.empty() && !script.Load(scriptFile)) {
        std::fprintf(stderr, "parlavo: %s\n", script.Error().c_str());
        return 2;
    }

    // The frame draws its own title strip and caption buttons: the display's window has no frame of
    // the window manager's and is the screen the frame fills.
    ui::DesktopOptions display;
    display.borderless = true;
    // The screen a run takes: headless, all of it; under a display, the most the window may be. Tests
    // walk each layout this way.
    if (const char* size = std::getenv("PARLAVO_SCREEN")) {
        int width = 0, height = 0;
        char end = 0;
        if (std::sscanf(size, "%dx%d%c", &width, &height, &end) == 2 && width >= 320 && height >= 240 && width <= 4096 &&
            height <= 4096)
            display.screen = {width, height};
        else
            std::fprintf(stderr, "parlavo: PARLAVO_SCREEN=\"%s\" is no WIDTHxHEIGHT; the screen stays %dx%d\n", size,
                         display.screen.cx, display.screen.cy);
    }
    display.window = display.screen;
    // The screen follows the display (and so does the layout chosen at start-up); the window lies
    // wholly inside the display's usable area.
    display.fitDisplay = true;
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // A software renderer takes some 24 MB of fresh heap while it sets up, a page fault per page; 12
    // MB mapped ahead in one call spare half of those faults, and it uses all of them (more would
    // map pages it never touches). The sanitizers' builds keep the heap as it comes.
    display.heapAheadOfRenderer = std::size_t{12} << 20;
#endif
    ui::Desktop desktop{display};
    // The display is set up: the signals' watcher may have its thread now.
    closeSignals.StartWatching();
    // Without a display nobody could see or close the window; only an asked-for headless run (or one
    // that ends by itself) goes on.
    const char* uiChoice = std::getenv("PARLAVO_UI");
    if (desktop.headless() && !exitAfterStart && scriptFile.empty() && !(uiChoice && strcasecmp(uiChoice, "headless") == 0)) {
        std::fprintf(stderr, "parlavo: there is no display to show the program on; set DISPLAY, or PARLAVO_UI=headless "
                             "to run it without a window\n");
        return 1;
    }
    // A malformed line of the program's own resources is logged; the program still starts. Its texts
    // are there for the first box.
    LoadProgramResources();
    // Every text is drawn in a face the font lookup finds: with none at all nothing could be read.
    if (!ui::Font::defaultGui()) {
        // The loader's reason names the library first ("NAME cannot be loaded: ...").
        const std::string why = ui::fontLookupProblem();
        LogError("No font is found%s%s", why.empty() ? "" : ": ", why.c_str());
        const std::string box = why.empty() ? framework::ProgramText(kIdsNoFont)
                                            : framework::ProgramText(kIdsNoFontLibrary, {why.substr(0, why.find(' '))});
        ui::messageBox({}, box, "Parlavo", ui::MB_OK | ui::MB_ICONERROR);
        return 3;
    }
    InstallSpeechServer();
    InstallScriptSpeech();
    CMainApp::SetSpeechStart({[](CKWSpeechServer& server, const std::string& path, const std::string& name, int mode) {
                                  return server.Initialize(path, name, mode);
                              },
                              [](CKWSpeechServer& server) { return server.IsReady(); }});
    // The movie module and what the screens use on their first showing, loaded ahead once the program
    // is on the screen; a run that only shows its first frame (--exit-after-start) loads nothing more.
    if (!exitAfterStart) CMainApp::SetLoadAhead([] {
        platform::media::loadMediaModule();
        LoadScreensAhead();
    });
    // The screen classes, which the frame makes by class name.
    RegisterProgramScreens();
    InstallOnlineShellHooks();
    CMainApp app;
    app.SetCommandLine(commandLine);
    if (!app.InitInstance()) {
        app.ExitInstance();
        return app.CourseDamaged() ? 3 : 1;
    }
    closeSignals.SetTarget(app.GetMainFrame()->GetSafeHwnd());
    const bool startShown = app.StartScreenShown();
    if (exitAfterStart) {
        // Drawing what is pending shows the frame; it is shown here only if nothing was drawn.
        desktop.pumpPending();
        if (desktop.presentedFrames() == 0) desktop.present();
        if (!framePng.empty() && !desktop.saveFrame(framePng)) return 2;
        ui::postMessage(app.GetMainFrame()->GetSafeHwnd(), ui::WM_CLOSE, 0, 0);
    }
    if (!scriptFile.empty()) script.Start(app.GetMainFrame()->GetSafeHwnd());
    const int status = app.Run();
    closeSignals.SetTarget({}); // the window is gone, and the window system goes next
    // The sound device goes with `app`; the process ends right after, so nothing waits on SDL's audio.
    platform::audio::SoundDevice::leaveAudioRunning();
    // A close signal ends a script run as it ends any run: its commands so far succeeded.
    if (!scriptFile.empty() && (script.Failed() || (!script.Finished() && !closeSignals.Received()))) return 4;
    return exitAfterStart && status == 0 && !startShown ? 3 : status;
}
