/*
 * Keeps an off-screen window whose procedure hands wave input and speech engine messages to
 * CKWSpeechServer. The server is looked up for each message, so messages that arrive without one
 * are dropped, some after being logged. DestroySRWindow closes the window before unregistering the
 * class, since a class with a live window cannot be unregistered. The window's destruction also
 * posts a quit message to its thread.
 */
#include "speech/SRWindow.h"

#include "platform/core/Log.h"
#include "platform/speech/AsrTypes.h"
#include "platform/ui/WindowSystem.h"
#include "speech/KWSpeechServer.h"

#include <cstdint>

namespace speech = platform::speech;
namespace ui = platform::ui;

namespace {

constexpr const char* kClassName = "SRWin";
// Bounds the dispatching of the closing window's own messages in DestroySRWindow.
constexpr int kCloseMessagesMax = 10000;

std::string errorText(speech::Engine& engine, speech::AsrHandle handle, std::int32_t detail, std::int32_t code,
                      std::uint32_t size) {
    std::string buffer(size, '\0');
    engine.asrGetErrorText(handle, detail, code, buffer.data(), &size);
    // Cuts the string at the first zero, so the unused rest of the buffer does not stay in it.
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

ui::LRESULT SRWindowProc(ui::HWND hwnd, ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) {
    CKWSpeechServer* server = CKWSpeechServer::GetInstance();
    switch (message) {
    case ui::WM_DESTROY:
        LogInfo("SRWN: Got WM_DESTROY");
        ui::postQuitMessage(0);
        return ui::defWindowProc(hwnd, message, wParam, lParam);
    case ui::WM_CLOSE:
        LogInfo("SRWN: Got WM_CLOSE");
        ui::destroyWindow(hwnd);
        return 0;
    case MM_WIM_DATA: {
        if (!server) return 0;
        // An ignored buffer is not reported. Any other non-zero code opens a message box, which
        // holds up this handler until it is dismissed.
        const std::int32_t code = server->OnWaveData(wParam, lParam);
        if (code != 0 && code != speech::kAsrBufferIgnored)
            ui::messageBox({}, errorText(server->GetEngine(), 0, 0, code, 255), "", ui::MB_OK | ui::MB_ICONWARNING);
        return 0;
    }
    case speech::ASRM_ERROR:
        LogError("SRWN: Got ASRM_ERROR");
        if (server) server->OnEngineError(wParam, lParam);
        return 0;
    case speech::ASRM_STATE:
        LogInfo("SRWN: Got ASRM_STATE");
        // lParam packs two 16-bit values: 0x00020001 arrives as 1 and 2.
        if (server) server->OnEngineState(ui::LOWORD(static_cast<std::uintptr_t>(lParam)),
                                          ui::HIWORD(static_cast<std::uintptr_t>(lParam)));
        return 0;
    case speech::ASRM_RESULT: {
        const auto* record = reinterpret_cast<const speech::ASRResult*>(lParam);
        // The count is tested before the first text and score are read; an empty result is not
        // logged but still goes to the server.
        if (record && record->count > 0)
            LogInfo("SRWN: <%s> at <%d>", record->texts, static_cast<int>(record->scores[0]));
        if (server && record) server->OnEngineResult(record);
        return 0;
    }
    case speech::ASRM_PROGRESS:
        LogInfo("SRWN: Got ASRM_PROGRESS %s at %d%%", lParam ? reinterpret_cast<const char*>(lParam) : "",
                static_cast<int>(wParam));
        return 0;
    default:
        return ui::defWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace

ui::HWND CreateSRWindow() {
    ui::WindowClass cls;
    cls.name = kClassName;
    cls.style = ui::CS_HREDRAW | ui::CS_VREDRAW;
    cls.proc = SRWindowProc;
    cls.cursor = ui::loadCursor(ui::SystemCursor::Wait);
    cls.background = ui::RGB(255, 255, 255);
    // Only logged, because the class may still be registered from an earlier window, and creation
    // can then succeed.
    if (!ui::registerClass(cls)) LogInfo("Can not create speech recognition window class");
    // The window spans -100 to -10 both ways, outside the primary screen, and lacks the visible
    // style.
    const ui::HWND window =
        ui::createWindowEx(0, kClassName, kClassName, ui::WS_POPUP, ui::Rect::fromSize(-100, -100, 90, 90), {});
    if (!window) {
        ui::messageBox({}, "Can not create speech recognition window", "Speech Server", ui::MB_OK);
        return {};
    }
    LogInfo("SRWN: SR Window Created");
    return window;
}

void DestroySRWindow(ui::HWND window) {
    // On another thread, or without a desktop, nothing is closed or unregistered.
    if (ui::Desktop* desk = ui::Desktop::current(); desk && desk->onUiThread()) {
        if (window && ui::postMessage(window, ui::WM_CLOSE, 0, 0)) {
            // The window goes through its own procedure: what is queued for it until its close is
            // handled here, nothing of other windows.
            ui::MSG msg;
            // WM_CLOSE was posted behind what was already queued, so earlier wave data and results
            // are still handled first. The loop ends when the window is gone, nothing more waits
            // for it, or the bound is reached.
            for (int n = 0; n < kCloseMessagesMax && ui::isWindow(window) &&
                            ui::peekMessage(msg, window, 0, 0, ui::PM_REMOVE);
                 ++n)
                ui::dispatchMessage(msg);
        }
        if (!ui::unregisterClass(kClassName)) LogInfo("SRWN: SR Window Class Still Registered");
    }
    LogInfo("SRWN: SR Window Destroyed");
}
