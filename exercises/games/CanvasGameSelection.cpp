/*
 * Lets the learner choose between two games by turning a click on a picture button into a move to
 * that game's screen. BuildControls fits a panel into the client area and stands the buttons on
 * it. Their clicks come back as MSG_BUTTON_UP to WindowProc, which maps the button id to a screen
 * id and posts MSG_NAVIGATE to the frame window.
 */
#include "exercises/games/CanvasGameSelection.h"

#include <algorithm>

#include "exercises/games/GameSelectionPanel.h"
#include "framework/Button.h"
#include "framework/DataBarToolBar.h"
#include "framework/FrameWindow.h"
#include "framework/PushButton.h"
#include "framework/Utility.h"
#include "platform/core/Log.h"
#include "platform/ui/WindowSystem.h"
#include "shell/ScreenIds.h"

namespace ui = platform::ui;
using Rect = platform::ui::Rect;

CCanvasGameSelection::CCanvasGameSelection() = default;

CCanvasGameSelection::~CCanvasGameSelection() {
    // The buttons go before the panel they stand on.
    m_pCrossword.reset();
    m_pCardGame.reset();
    m_pPanel.reset();
}

std::string CCanvasGameSelection::GetIntroPromptName() { return "SND_PROMPT_SCRINTRO" + GetAppString("GamesSound"); }

void CCanvasGameSelection::InitializeCanvas() { BuildControls(); }

void CCanvasGameSelection::BuildControls() {
    const int mode = GetLayoutMode();
    const Rect client = ui::getClientRect(m_hWnd);
    // The panel's size for the layout, fitted to the screen's room: the screen lies below the
    // program's bars, so the layout's full height would run past the window's bottom edge.
    const int width = std::min(mode == 0 ? 630 : mode == 1 ? 790 : 800, client.width());
    const int height = std::min(mode == 0 ? 470 : mode == 1 ? 590 : 600, client.height());
    const int left = (client.width() - width) / 2;
    // In mode 2 the panel sits 70 pixels above the middle: a client height of 768 gives (768 -
    // 600) / 2 - 70 = 14. At 700 the sum is -20, and the lower bound of 0 keeps the top edge in
    // view.
    const int top = std::max(0, (client.height() - height) / 2 - (mode == 2 ? 70 : 0));
    m_pPanel = std::make_unique<CGameSelectionPanel>();
    m_pPanel->CreateBlank(0, Rect{left, top, left + width, top + height}, this, this);

    // Modes 1 and 2 share the larger artwork.
    const std::string size = mode == 0 ? "_640" : "_800";
    auto button = [this](std::unique_ptr<TPushButton>& b, const std::string& artwork, unsigned id) {
        b = std::make_unique<TPushButton>();
        b->Setup(m_pPanel.get(), artwork, id, nullptr);
        b->Create(SHAPE_POLYGON, m_pPanel.get(), KEY_TOP_LEFT, nullptr, id, 0);
    };
    button(m_pCrossword, "ANI_GAMESELECTION_CWORD" + size, kGameSelectionCrosswordId);
    button(m_pCardGame, "ANI_GAMESELECTION_GOFISH" + size, kGameSelectionCardGameId);
    ui::showWindow(m_pPanel->GetSafeHwnd(), ui::SW_SHOW);
    LogInfo("Game selection: panel %dx%d at %d,%d", width, height, left, top);
}

ui::LRESULT CCanvasGameSelection::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == MSG_BUTTON_UP) {
        int target = 0;
        if (wParam == kGameSelectionCrosswordId) target = kIdCrossword;
        if (wParam == kGameSelectionCardGameId) target = kIdGoFish;
        // An id that matches neither button leaves target at 0, so nothing is posted, yet the
        // message still counts as handled.
        if (target != 0) {
            LogInfo("Game selection: to screen %d", target);
            if (TFrameWindow* frame = GetFrameWindow())
                ui::postMessage(frame->GetSafeHwnd(), MSG_NAVIGATE, 0, static_cast<LPARAM>(target));
        }
        return 1;
    }
    return TCanvas::WindowProc(message, wParam, lParam);
}
