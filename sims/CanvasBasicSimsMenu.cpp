/*
 * Builds the menu from which a learner starts a basic simulation: three clickable pictures with a
 * help line, and a panel that takes gender and age and offers playback of a recorded run. Button
 * messages reach WindowProc and go on to OnPLVButtonUp, which opens the chapter, writes the choice
 * into the g_ globals and then posts the navigation to the simulation screen. Those globals are
 * the handover, so they have to be set before the post. Hovering a picture fills the help line,
 * and a mouse move over the bare screen clears it.
 */
#include "sims/CanvasBasicSimsMenu.h"

#include <algorithm>
#include <cctype>

#include "framework/ButtonFlex.h"
#include "framework/ButtonText.h"
#include "framework/FrameworkApp.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/ControlMessages.h"
#include "shell/CanvasMenuBase.h"
#include "shell/MainApp.h"
#include "shell/MainFrame.h"
#include "shell/ScreenIds.h"
#include "sims/ClickPicture.h"
#include "sims/SimsGlobals.h"
#include "sims/SimsLog.h"
#include "sims/SimsPalette.h"

namespace ui = platform::ui;

namespace {

// The help line last shown by any simulations menu of the run.
std::string& LastTooltip() {
    static std::string text;
    return text;
}

constexpr std::array<const char*, 3> kPictures{"ANI_BSIMS_BSIM1", "ANI_BSIMS_BSIM2", "ANI_BSIMS_BSIM3"};
// Entries pair by index with kPictures, and the index also becomes the command id offset. Each
// picture is 150 by 150 with a gap of 50.
constexpr std::array<CCanvasBasicSimsMenu::Rect, 3> kPictureRects{{{43, 50, 193, 200}, {243, 50, 393, 200}, {443, 50, 593, 200}}};
// The title's room ends where the pictures start: a label paints its whole room over what lies
// under it, and a deeper room covered the pictures' top edge.
constexpr CCanvasBasicSimsMenu::Rect kTitleRect{5, 5, 405, 50};

// Logs the time since the shared stamp and moves the stamp on, so successive calls measure
// separate steps: with the stamp at 1000 and the clock at 1040 it logs 40, and the next call
// counts from 1040. The format has to take exactly one int.
void LogSince(const char* format) {
    const std::uint32_t now = platform::mmTime();
    LogError(format, static_cast<int>(now - g_dwSimsTimeStamp));
    g_dwSimsTimeStamp = now;
}

} // namespace

CCanvasBasicSimsMenu::CCanvasBasicSimsMenu() = default;

CCanvasBasicSimsMenu::~CCanvasBasicSimsMenu() {
    // The age box is a bare window handle with no control object to own it, so it is destroyed
    // here, unless its window is already gone.
    if (m_hAgeBox && ui::isWindow(m_hAgeBox)) ui::destroyWindow(m_hAgeBox);
}

// The id passed in is ignored: this screen selects lesson bar 5 whatever the caller sends, and
// does nothing while there is no main frame.
void CCanvasBasicSimsMenu::SetCanvasId(std::uint16_t) {
    if (CMainFrame* frame = GetMainFrame()) {
        frame->GetLessonBar().SetCurrentBarId(5);
        frame->GetLessonBar().SelectBar(5);
    }
}

void CCanvasBasicSimsMenu::LoadPalette() {
    // The screen takes its palette from the first picture. Without a palette object, or when that
    // load fails, the base class loads its own instead.
    if (m_palette && sims::LoadGoalPalette("ANI_BSIMS_BSIM1", *m_palette)) {
        RealizePalette();
        return;
    }
    TCanvas::LoadPalette();
}

std::string CCanvasBasicSimsMenu::GetIntroPromptName() { return "SND_PROMPT_SCRINTRO" + GetAppString("SimConvMenuSound"); }

// Reads at most two leading digits and stops at the first other character: "7x" gives 7, "123"
// gives 12, and "" or "x7" gives 0, which OnPLVButtonUp treats as no age entered.
int CCanvasBasicSimsMenu::ReadAge(const std::string& text) {
    int age = 0;
    for (std::size_t i = 0; i < text.size() && i < 2 && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        age = age * 10 + (text[i] - '0');
    return age;
}

// Extra space above the age row, by window height: 580 gives 5, 581 to 700 gives 10, anything
// taller 20. At a height of 600 the row therefore runs from 45 to 65 inside the panel.
int CCanvasBasicSimsMenu::AgeRowGap(int windowHeight) {
    if (windowHeight <= 580) return 5;
    return windowHeight <= 700 ? 10 : 20;
}

void CCanvasBasicSimsMenu::ConstructObjects() {
    const auto hover = MakeCallback(this, &CCanvasBasicSimsMenu::OnPictureHover);
    for (std::size_t i = 0; i < kPictures.size(); ++i) {
        auto picture = std::make_unique<CClickPicture>();
        MenuAnchor placed = PlaceOnMenu(kPictureRects[i], 3, 3);
        picture->Create(kPictures[i], placed.rect, this);
        // The three ids must stay consecutive and in picture order, because ShowTooltip and
        // OnPLVButtonUp tell the pictures apart by id alone.
        picture->SetCommandId(kIdSim1 + static_cast<int>(i));
        picture->SetClickable(true);
        picture->SetHoverCallback(&hover);
        BindToMenu(*picture, std::move(placed));
        m_apPicture[i] = std::move(picture);
    }

    m_pHelpText = std::make_unique<TButtonText>(0x11);
    MenuAnchor help = PlaceOnMenu({100, 270, 520, 320}, 1, 3);
    m_pHelpText->CreateLabel(32, "", help.rect.left, help.rect.top, help.rect.right, help.rect.bottom, this);
    BindToMenu(*m_pHelpText, std::move(help));

    m_pPanel = std::make_unique<CClickPicture>();
    // The panel keeps the window edges' margin on its right and below: raised by it, its height
    // (which the age row and PLAYBACK need) stays.
    constexpr int m = shell::kMenuEdgeMargin;
    MenuAnchor panel = PlaceOnMenu({275, 350 - m, kReference.right - m, kReference.bottom - m}, 3, 3);
    m_pPanel->CreateBlank(15, panel.rect, this, nullptr, true);
    BindToMenu(*m_pPanel, std::move(panel));

    const int g = AgeRowGap(ui::getWindowRect(GetSafeHwnd()).height());
    // These labels are children of the panel, so their coordinates count from its corner and they
    // get no menu anchor of their own. The panel has to exist first.
    const auto label = [this](std::unique_ptr<TButtonText>& control, std::uint16_t style, const char* key, Rect r) {
        control = std::make_unique<TButtonText>();
        control->CreateLabel(style, GetAppString(key), r.left, r.top, r.right, r.bottom, m_pPanel.get());
        ui::showWindow(control->GetSafeHwnd(), ui::SW_SHOW);
    };
    label(m_pSignInLabel, 43, "SIGNIN", {15, 5, 115, 45});
    label(m_pSexLabel, 39, "SEX", {130, 15, 165, 35});
    // The panel is narrower than its second radio's room in the smallest layout: a room is cut at
    // the panel's right edge, so that it stays inside the panel and the window.
    const int panelRight = ui::getClientRect(m_pPanel->GetSafeHwnd()).right;
    const auto radio = [this, panelRight](std::unique_ptr<TButtonText>& control, const char* key, Rect r, int id) {
        // With a panel 350 wide, the second radio's room 265 to 365 ends at 350, while the first,
        // ending at 265, is unchanged.
        r.right = std::min(r.right, panelRight);
        control = std::make_unique<TButtonText>();
        control->Create(39, GetAppString(key), r.left, r.top, r.right, r.bottom, m_pPanel.get(), 6, 39, 1, "ANI_RADIO");
        control->SetCommandId(id);
        control->SetClickMode(0);
        ui::showWindow(control->GetSafeHwnd(), ui::SW_SHOW);
    };
    radio(m_pMale, "MALE", {165, 15, 265, 35}, kIdMale);
    radio(m_pFemale, "FEMALE", {265, 15, 365, 35}, kIdFemale);
    label(m_pAgeLabel, 39, "AGE", {130, 35 + g, 165, 55 + g});
    m_hAgeBox = ui::createWindowEx(0, ui::WC_EDIT, "25", ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_BORDER,
                                   {165, 35 + g, 200, 55 + g}, m_pPanel->GetSafeHwnd(), kIdAgeBox);
    // The limit matches ReadAge, which looks at no more than two characters.
    ui::sendMessage(m_hAgeBox, ui::EM_LIMITTEXT, 2, 0);

    m_pPlayback = std::make_unique<TButtonFlex>();
    m_pPlayback->Create(GetAppString("PLAYBACK"), 225, 40, 345, 40 + g_nFlexButtonHeight, m_pPanel.get(), 41, 42, 3,
                        "DEFAULT", "DEFAULT", 0);
    m_pPlayback->SetCommandId(kIdPlayback);
    m_pPlayback->SetClickMode(0);

    m_pTitle = std::make_unique<TButtonText>();
    MenuAnchor title = PlaceOnMenu(kTitleRect, 3, 3);
    m_pTitle->CreateLabel(25, GetAppString("Sim"), title.rect.left, title.rect.top, title.rect.right,
                          title.rect.bottom, this);
    BindToMenu(*m_pTitle, std::move(title));

    m_pBasicsMenu = std::make_unique<TButtonText>();
    MenuAnchor back = PlaceOnMenu({492, 5, 632, 35}, 3, 3);
    m_pBasicsMenu->Create(28, GetAppString("BASICS_MENU"), back.rect.left, back.rect.top, back.rect.right,
                          back.rect.bottom, this, 4, 29, 0, "");
    m_pBasicsMenu->SetCommandId(kIdBasicsMenu);
    m_pBasicsMenu->SetClickMode(0);
    BindToMenu(*m_pBasicsMenu, std::move(back));

    // Runs last because SelectGender skips radios that don't exist yet; here it marks the one
    // matching the stored gender.
    SelectGender(m_eGender);
}

void CCanvasBasicSimsMenu::OnCanvasSetActive() {
    for (TWnd* control : std::initializer_list<TWnd*>{m_apPicture[0].get(), m_apPicture[1].get(), m_apPicture[2].get(),
                                                       m_pPanel.get(), m_pMale.get(), m_pFemale.get(), m_pTitle.get(),
                                                       m_pHelpText.get(), m_pSexLabel.get(), m_pAgeLabel.get(),
                                                       m_pSignInLabel.get(), m_pBasicsMenu.get()})
        if (control && control->HasWindow()) ui::showWindow(control->GetSafeHwnd(), ui::SW_SHOW);
    if (m_hAgeBox) ui::showWindow(m_hAgeBox, ui::SW_SHOW);
    // Playback is kept out of the loop above because its visibility depends on a flag, read afresh
    // at each activation.
    if (m_pPlayback && m_pPlayback->HasWindow())
        ui::showWindow(m_pPlayback->GetSafeHwnd(), g_bSimPlaybackAvailable ? ui::SW_SHOW : ui::SW_HIDE);
}

// A null picture or an unknown id leaves the text empty, which clears the help line.
void CCanvasBasicSimsMenu::ShowTooltip(const CClickPicture* picture) {
    std::string text;
    if (picture) {
        switch (picture->GetCommandId()) {
        case kIdSim1: text = GetAppString("BSIMTOOLTIP1"); break;
        case kIdSim2: text = GetAppString("BSIMTOOLTIP2"); break;
        case kIdSim3: text = GetAppString("BSIMTOOLTIP3"); break;
        default: break;
        }
    }
    // WindowProc calls this on every mouse move over the screen, so unchanged text returns early,
    // without a repaint or a count.
    if (text == LastTooltip()) return;
    LastTooltip() = text;
    ++m_nTooltipChanges;
    if (!m_pHelpText) return;
    m_pHelpText->SetText(text);
    if (m_pHelpText->HasWindow()) ui::invalidateRect(m_pHelpText->GetSafeHwnd(), nullptr, true);
}

void CCanvasBasicSimsMenu::OnPictureHover(void* event) {
    if (const auto* e = static_cast<const ClickPictureEvent*>(event)) ShowTooltip(e->picture);
}

// On failure, including a missing main frame, the way home is already posted, so callers just
// return.
bool CCanvasBasicSimsMenu::OpenSimsChapter() {
    CMainFrame* frame = GetMainFrame();
    if (frame && frame->OpenChapter("51")) return true;
    shell::PostNavigate(kIdHome);
    return false;
}

// 2 is male and 1 is female, the same coding that is passed on in g_eSimGender. Setting both
// radios each time keeps them exclusive.
void CCanvasBasicSimsMenu::SelectGender(int gender) {
    m_eGender = gender;
    if (m_pMale) m_pMale->SetSelected(gender == 2);
    if (m_pFemale) m_pFemale->SetSelected(gender == 1);
}

void CCanvasBasicSimsMenu::SelectAgeText() {
    // The range 0 to -1 selects the whole text, so that typing replaces the old age.
    ui::sendMessage(m_hAgeBox, ui::EM_SETSEL, 0, -1);
    ui::sendMessage(m_hAgeBox, ui::EM_SCROLLCARET, 0, 0);
}

void CCanvasBasicSimsMenu::OnPLVButtonUp(int id) {
    LogInfo("OnPLVButtonUp ID %d", id);
    switch (id) {
    case kIdSim1:
    case kIdSim2:
    case kIdSim3: {
        const std::uint32_t t0 = platform::mmTime();
        g_dwSimsTimeStamp = t0;
        // Turns the command id into the simulation number, 169 giving 1, so this constant is tied
        // to the picture ids.
        m_nSimChosen = id - 168;
        LogSince("BSIMS: Pos 1 : %d");
        if (!OpenSimsChapter()) return;
        LogSince("BSIMS: Pos 2 : %d");
        m_iAge = ReadAge(ui::getWindowText(m_hAgeBox));
        SelectAgeText();
        // Writes back the age as it was understood: "7x" becomes "7" and an empty box "0".
        ui::setWindowText(m_hAgeBox, std::to_string(m_iAge));
        // An age of 0 keeps the learner on this menu with a message, and the globals keep their
        // earlier values.
        if (m_iAge > 0) {
            g_bSimPlayback = false;
            g_iSimNumber = m_nSimChosen;
            g_iSimAge = m_iAge;
            g_eSimGender = m_eGender;
            shell::PostNavigate(kIdBasicSims);
            // The stamp was last moved at Pos 2, so this total runs from the click to the opened
            // chapter: a click at 1000 and Pos 2 at 1045 log 45.
            LogError("BSIMS: Total : %d", static_cast<int>(g_dwSimsTimeStamp - t0));
        } else {
            ui::messageBox(GetSafeHwnd(), GetAppString("BSIM_ERR_ENTERAGE"), "", ui::MB_OK);
            SelectAgeText();
        }
        return;
    }
    case kIdPlayback:
        if (!OpenSimsChapter()) return;
        // Playback needs no age and leaves the simulation number, age and gender globals as they
        // were.
        g_bSimPlayback = true;
        shell::PostNavigate(kIdBasicSims);
        return;
    case kIdBasicsMenu: shell::PostNavigate(kIdBasicMain); return;
    case kIdMale: SelectGender(2); return;
    case kIdFemale: SelectGender(1); return;
    default: return;
    }
}

ui::LRESULT CCanvasBasicSimsMenu::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case MSG_BUTTON_UP:
    case MSG_FLEXBUTTON_UP: OnPLVButtonUp(static_cast<int>(wParam)); return 0;
    case ui::WM_MOUSEMOVE:
        // A move that arrives here is over the screen itself and not over a picture, so the help
        // line is cleared before the base class handles the message.
        ShowTooltip(nullptr);
        return CCanvasMenuBase::WindowProc(message, wParam, lParam);
    default: return CCanvasMenuBase::WindowProc(message, wParam, lParam);
    }
}
