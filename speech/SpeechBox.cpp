#include "speech/SpeechBox.h"

#include "platform/core/Log.h"
#include "platform/ui/WindowSystem.h"

void ShowSpeechBox(const std::string& text, const std::string& caption, platform::ui::UINT type) {
    platform::ui::Desktop* desk = platform::ui::Desktop::current();
    if (desk && desk->onUiThread()) {
        platform::ui::messageBox({}, text, caption, type);
    } else {
        LogError("%s: %s", caption.c_str(), text.c_str());
    }
}
