/*
 * Shows a centred picture with a button row hung from its bottom edge, and turns the BEGIN click
 * into navigation. ConstructObjects fixes the picture rectangle from the client area and builds
 * the row on it. OnCanvasSetActive later creates the picture in that same rectangle, so
 * ConstructObjects has to run first. The picture lives from one activation to the next
 * deactivation, while the buttons stay with the canvas.
 */
#include "sims/CanvasConversationIntro.h"

#include <algorithm>

#include "framework/ButtonFlex.h"
#include "framework/FrameworkApp.h"
#include "framework/Picture.h"
#include "platform/core/Log.h"
#include "platform/ui/WindowSystem.h"
#include "shell/CanvasMenuBase.h"
#include "shell/MainApp.h"
#include "shell/MainFrame.h"
#include "shell/ScreenIds.h"
#include "sims/SimsPalette.h"

namespace ui = platform::ui;

namespace {

constexpr const char* kPictureName = "ANI_CONV_INTRO_BKGD";
constexpr int kPictureHeight = 370;
constexpr int kPictureHeightLow = 350;
constexpr int kLowWindow = 500;

} // namespace

CCanvasConversationIntro::CCanvasConversationIntro() = default;

CCanvasConversationIntro::~CCanvasConversationIntro() = default;

// Centres the stage and clamps at 0 when the window is smaller. In 800 x 600 the result is left
// 83, top 63, right 715, bottom 433; at height 480 the lower picture gives top 3 and bottom 353.
CCanvasConversationIntro::Rect CCanvasConversationIntro::PictureRect(int width, int height) {
    const int left = std::max(0, (width - kRowWidth) / 2);
    const int top = std::max(0, (height - kStageHeight) / 2);
    return {left, top, left + 632, top + (height < kLowWindow ? kPictureHeightLow : kPictureHeight)};
}

void CCanvasConversationIntro::LoadPalette() { sims::LoadChapterPalette(*this, kPictureName, 1); }

std::string CCanvasConversationIntro::GetIntroPromptName() { return "SND_PROMPT_SCRINTRO" + GetAppString("ConvSound"); }

void CCanvasConversationIntro::ConstructObjects() {
    const Rect client = ui::getClientRect(GetSafeHwnd());
    m_rcPicture = PictureRect(client.width(), client.height());
    const int h = g_nFlexButtonHeight > 0 ? g_nFlexButtonHeight : 26;
    const int y = m_rcPicture.bottom;
    int x = m_rcPicture.left;
    // Each call places its button at x and then moves x on by the width, so the order of the calls
    // is the order from left to right. The widths 271 + 90 + 271 add up to the picture's 632.
    const auto make = [&](const std::string& text, int width, std::uint16_t style, std::uint16_t hover, int kind,
                          const char* artwork) {
        auto button = std::make_unique<TButtonFlex>();
        button->Create(text, x, y, x + width, y + h, this, style, hover, kind, artwork, "DEFAULT", 0);
        x += width;
        if (button->HasWindow()) ui::showWindow(button->GetSafeHwnd(), ui::SW_SHOW);
        return button;
    };
    m_pLeftPanel = make("", kPanelWidth, 12, 12, 1, "ANI_PANEL");
    m_pBegin = make(GetAppString("BEGIN"), kBeginWidth, 41, 42, 3, "DEFAULT");
    m_pBegin->SetCommandId(kIdBegin);
    m_pBegin->SetClickMode(0);
    m_pRightPanel = make("", kPanelWidth, 12, 12, 1, "ANI_PANEL");
}

void CCanvasConversationIntro::OnCanvasSetActive() {
    TCanvas::OpenLibrary(0);
    m_pPicture = std::make_unique<TPicture>(false);
    // A failed creation is only logged, so the screen still works with BEGIN alone.
    if (!m_pPicture->Create(kPictureName, m_rcPicture, this, this, true))
        LogInfo("CONV: the introduction picture %s is missing", kPictureName);
    if (m_pPicture->HasWindow()) ui::showWindow(m_pPicture->GetSafeHwnd(), ui::SW_SHOW);
    TCanvas::OpenLibrary(1);
}

void CCanvasConversationIntro::OnCanvasKillActive() { m_pPicture.reset(); }

void CCanvasConversationIntro::OnPLVButtonUp(int id) {
    // WindowProc passes on the id of whichever button was released; the panels have no action
    // here.
    if (id != kIdBegin) return;
    if (CMainFrame* frame = GetMainFrame()) frame->ShowLessonBar(false);
    shell::PostNavigate(kIdConversation);
}

ui::LRESULT CCanvasConversationIntro::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case MSG_BUTTON_UP:
    case MSG_FLEXBUTTON_UP: OnPLVButtonUp(static_cast<int>(wParam)); return 0;
    default: break;
    }
    return TCanvas::WindowProc(message, wParam, lParam);
}
