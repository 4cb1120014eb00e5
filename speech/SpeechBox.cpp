#include "speech/SpeechBox.h"

#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "platform/core/Log.h"
#include "platform/ui/WindowSystem.h"

namespace {

int g_nBoxesHeld = 0; // user-interface thread

} // namespace

SpeechBoxesHeld::SpeechBoxesHeld() { ++g_nBoxesHeld; }

SpeechBoxesHeld::~SpeechBoxesHeld() { --g_nBoxesHeld; }

void ShowSpeechBox(const std::string& text, const std::string& caption, platform::ui::UINT type) {
    platform::ui::Desktop* desk = platform::ui::Desktop::current();
    if (desk && desk->onUiThread() && g_nBoxesHeld > 0) {
        LogError("%s: %s (not shown: the screen that listened is being left)", caption.c_str(), text.c_str());
    } else if (desk && desk->onUiThread()) {
        // Owned by the main window, as the program's other boxes are: the frame is disabled while it
        // waits, so the screen whose listening met the failure is not left under it.
        const TFrameworkApp* app = GetFrameworkApp();
        const TFrameWindow* main = app ? app->GetMainWindow() : nullptr;
        platform::ui::messageBox(main && main->HasWindow() ? main->GetSafeHwnd() : platform::ui::HWND{}, text, caption, type);
    } else {
        LogError("%s: %s", caption.c_str(), text.c_str());
    }
}
