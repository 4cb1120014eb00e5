/*
 * Shows a bar of buttons that type characters into whichever window has the keyboard focus. The
 * characters come from a text resource, and a button's index serves as its id, its artwork number
 * and its place in the character array. ShowCharBar creates the bar on the first request that
 * needs it and shows or hides it by a count kept for the whole program.
 */
#include "shell/CharBar.h"

#include <algorithm>
#include <cstdio>

#include "framework/FrameworkApp.h"
#include "framework/LayoutString.h"
#include "framework/PushButton.h"
#include "platform/ui/WindowSystem.h"
#include "resources/TResourceAnimation.h"

namespace ui = platform::ui;

// Shows less hides, never below 0. The bar is visible from 1 up, so after two shows one hide
// leaves it on screen.
int g_nCharBarShowCount = 0;

std::vector<std::uint32_t> CCharBar::ParseCharacters(std::string_view text) {
    // Each code takes four places, three digits and a separator, and the last needs no separator:
    // "224 225 226" has 11 characters, and 12 / 4 gives 3 codes. Empty text gives none.
    std::vector<std::uint32_t> chars((text.size() + 1) / 4);
    for (std::size_t i = 0; i < chars.size(); ++i) {
        std::uint32_t code = 0;
        // Reading stops at the first character that is not a digit, so a field without a leading
        // digit gives 0.
        for (std::size_t k = 4 * i; k < 4 * i + 3 && k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k)
            code = code * 10 + static_cast<std::uint32_t>(text[k] - '0');
        chars[i] = code;
    }
    return chars;
}

CCharBar::CCharBar()
    : PLVDialog(kTemplateId, nullptr, "ANI_TOOLBAR_CHBACK", {}, true, true),
      m_arrChars(ParseCharacters(GetAppString("CHARBAR_BTNS"))) {
    // One button for each character; OnInitDialog and OnButtonUp rely on the equal indexes.
    m_arrButtons.resize(m_arrChars.size());
    for (auto& button : m_arrButtons) button = std::make_unique<TPushButton>();
}

CCharBar::~CCharBar() {
    // The buttons sit on the dialog, so they go before its window does.
    m_arrButtons.clear();
    DestroyWindow();
}

bool CCharBar::OnInitDialog() {
    if (!PLVDialog::OnInitDialog()) return false;
    Rect rect;
    framework::COLORREF unused1 = 0, unused2 = 0;
    LoadLayoutString640(kFirstButtonLayoutId, rect, unused1, unused2, false);
    int width = 0, height = 0;
    for (std::size_t i = 0; i < m_arrButtons.size(); ++i) {
        char artwork[32];
        // Two digits at least: the first button uses ANI_CHAR_BAR_00, the twelfth ANI_CHAR_BAR_11.
        std::snprintf(artwork, sizeof artwork, "ANI_CHAR_BAR_%02d", static_cast<int>(i));
        TPushButton& button = *m_arrButtons[i];
        button.Setup(this, artwork, static_cast<UINT>(i), &rect);
        button.Create(0, nullptr, static_cast<framework::COLORREF>(-1), nullptr, 0, 0);
        const TFrame* first = button.GetAnimation() && !button.GetAnimation()->GetFrames().empty()
                                  ? &button.GetAnimation()->GetFrames().front()
                                  : nullptr;
        // Without artwork a button counts as 0 wide, and the next one takes its place.
        const int frameWidth = first ? first->m_nWidth : 0;
        const int frameHeight = first ? first->m_nHeight : 0;
        // Moves only sideways, so the buttons form one row and the top edge in the height below
        // stays the same.
        rect = rect.offset(frameWidth, 0);
        width += frameWidth;
        height = std::max(height, rect.top + frameHeight);
    }
    const Rect window = ui::getWindowRect(m_hWnd);
    ui::setWindowPos(m_hWnd, {}, window.left, window.top, width, height, ui::SWP_NOMOVE | ui::SWP_NOZORDER);
    return true;
}

ui::LRESULT CCharBar::OnButtonUp(WPARAM id, LPARAM button) {
    // Only a button of a character types: the close button (160) and any id past the characters go
    // to the base, whatever CHARBAR_LAST says.
    const bool character = id != kCloseButtonId && id < m_arrChars.size() &&
                           static_cast<long long>(id) <= static_cast<long long>(GetAppInt("CHARBAR_LAST"));
    if (!character) return PLVDialog::WindowProc(MSG_BUTTON_UP, id, button);
    // Posted to the focused window as if typed. With no focus the click is used up without effect.
    if (const HWND focus = ui::getFocus()) ui::postMessage(focus, ui::WM_CHAR, m_arrChars[id], 0);
    return 0;
}

ui::LRESULT CCharBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == MSG_BUTTON_UP) return OnButtonUp(wParam, lParam);
    return PLVDialog::WindowProc(message, wParam, lParam);
}

namespace shell {

ui::Point ShowCharBar(std::unique_ptr<CCharBar>& bar, ui::HWND frame, bool show, const ui::Point* position) {
    // A program without need of the bar treats even a request to show as one to hide.
    const bool showing = GetAppInt("NEED_CHARBAR") != 0 && show;
    g_nCharBarShowCount = std::max(0, g_nCharBarShowCount + (showing ? 1 : -1));
    if (showing && !bar) {
        bar = std::make_unique<CCharBar>();
        bar->Create();
    }
    // A hide before the first show ends here, since only showing creates the bar.
    if (!bar || !bar->HasWindow()) return {};
    const ui::HWND window = bar->GetSafeHwnd();
    // Shown before it moves: the dialog base centres a pop-up whenever it appears, which would
    // otherwise lose the position of the request that makes the bar appear.
    ui::showWindow(window, g_nCharBarShowCount >= 1 ? ui::SW_SHOW : ui::SW_HIDE);
    if (position) {
        // Positions are in the frame's client coordinates when there is a frame, otherwise in
        // screen coordinates. The result uses the same system, so it can be passed back in later.
        const ui::Point at = frame ? ui::clientToScreen(frame, *position) : *position;
        ui::setWindowPos(window, {}, at.x, at.y, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER);
    }
    const ui::Point topLeft = ui::getWindowRect(window).topLeft();
    return frame ? ui::screenToClient(frame, topLeft) : topLeft;
}

} // namespace shell
