/*
 * Runs the screen of a spoken conversation simulation: it builds the bar, toggles, panels and
 * background, and passes the learner's clicks, answers and timer ticks to m_xPLVSimsManager.
 * WindowProc services the manager's queue first and then routes each message; button ids go
 * through OnPLVButtonUp. The handlers change the codes in m_data, the state the screen shares with
 * the manager, and SetStateButtons then redraws the controls from those codes. ConstructObjects
 * has to run before the screen is activated. Each activation resets the run and posts a message
 * that leads, directly or after the intro prompt, to Start. m_runShown guards the time between
 * activation and leaving, so that late messages cannot start or end a run on a hidden screen.
 */
#include "sims/CanvasBasicSims.h"

#include <algorithm>
#include <cctype>

#include "data/InfoManager.h"
#include "framework/Button.h"
#include "framework/ButtonFlex.h"
#include "framework/ButtonText.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "framework/HyperStatic.h"
#include "framework/PushButton.h"
#include "framework/QuickTimeWin.h"
#include "framework/Sound.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/ui/WindowSystem.h"
#include "shell/CanvasMenuBase.h"
#include "shell/MainApp.h"
#include "shell/MainFrame.h"
#include "shell/ScreenIds.h"
#include "sims/ClickPicture.h"
#include "sims/SimsGlobals.h"
#include "sims/SimsLog.h"
#include "sims/SimsDebugPanel.h"
#include "sims/SimsPalette.h"
#include "sims/SimsRecords.h"
#include "speech/KWSpeechClient.h"

namespace ui = platform::ui;

namespace {

constexpr ui::UINT_PTR kBasicAnswerTimer = 1; // the answer time-out
// The feedback label's red style: 37, the bar's lit cells' style, is yellow for their dark teal,
// which would not read on the responses panel's cream.
constexpr int kFeedbackStyle = 47;
// The three cells (listen, speak, wait) cover 300 of the bar's 302 pixels.
constexpr int kCellWidth = 100;
constexpr int kRow2Offset = 322;
// BuildControls counts the two arrows as a fixed 70 in the spacer's width, so a change here has to
// be made there too.
constexpr int kArrowWidth = 35;
// Moves both panels to the other side of the background: the responses panel goes from 10..262 to
// 338..590.
constexpr int kSideShift = 328;
constexpr CCanvasBasicSims::Rect kHelpRect{10, 10, 262, 137};
constexpr CCanvasBasicSims::Rect kRespRect{10, 145, 262, 308};
constexpr int kPanelBorder = 3; // the width of the panels' drawn border
constexpr int kSpeakerSize = 24;   // the speaker artwork's, drawn whole
constexpr int kSpeakerTextGap = 5; // between a speaker and its response

// Null controls and controls without a window are passed over, so callers can list optional ones
// such as the translation toggle without testing them.
void ShowControl(TWnd* control, bool show) {
    if (control != nullptr && control->HasWindow()) ui::showWindow(control->GetSafeHwnd(), show ? ui::SW_SHOW : ui::SW_HIDE);
}

void InvalidateControl(TWnd* control) {
    if (control != nullptr && control->HasWindow()) ui::invalidateRect(control->GetSafeHwnd(), nullptr, true);
}

bool WindowShown(const TWnd* control) { return control != nullptr && control->HasWindow() && ui::isWindowVisible(control->GetSafeHwnd()); }

// A child moved under another parent at `rect` (in the new parent's client coordinates).
void Reparent(TWnd* control, TWnd* parent, const TWnd::Rect& rect) {
    // Without both windows nothing is moved, and the control stays where it was.
    if (control == nullptr || !control->HasWindow() || parent == nullptr || !parent->HasWindow()) return;
    // A TButtonText changes parent through its own method; other controls have only their window
    // moved, and only when the parent really differs. The rectangle is applied in either case,
    // because the same parent can still mean a new place.
    if (auto* text = dynamic_cast<TButtonText*>(control))
        text->SetParentWindow(parent);
    else if (ui::getParent(control->GetSafeHwnd()) != parent->GetSafeHwnd())
        ui::setParent(control->GetSafeHwnd(), parent->GetSafeHwnd());
    ui::moveWindow(control->GetSafeHwnd(), rect, true);
}

// Side 500 is the shifted layout. Any other value, 501 included, returns the rectangle unchanged.
TWnd::Rect Shifted(TWnd::Rect r, int side) {
    if (side == 500) {
        r.left += kSideShift;
        r.right += kSideShift;
    }
    return r;
}

} // namespace

// Posts the start instead of calling it, so the run begins from the screen's message loop and not
// inside the sound's notification. A null event counts as the end of the sound. If the message
// arrives after the screen was left, WindowProc drops it.
void CCanvasBasicSims::IntroListener::OnSoundEvent(void* event) {
    const auto* e = static_cast<const SoundEvent*>(event);
    if (e == nullptr || e->code == E_SOUND_STOPPLAY) ui::postMessage(screen, MSG_SIM_START, 0, 0);
}

// The codes a visit begins with: responses shown (5), help panel on the text (301), nothing
// playing (603), answers by voice (900) and no matched response (-1). OnCanvasSetActive and the
// ResetView it calls set the same values again at each visit.
CCanvasBasicSims::CCanvasBasicSims() {
    m_data.m_nResponsesShow = 5;
    m_data.m_nTextMode = 301;
    m_data.m_nPlayState = 603;
    m_data.m_nAnswerMode = 900;
    m_data.m_nMatched = -1;
}

CCanvasBasicSims::~CCanvasBasicSims() {
    m_pHighlight.reset();
    m_data.m_pSimsStateList.ClearHistory();
}

// A width that is zero or negative falls back to 80 pixels, so a toggle never collapses and the
// row can still be laid out.
int CCanvasBasicSims::ButtonWidth(const char* key) {
    const int width = GetAppInt(key);
    return width <= 0 ? 80 : width;
}

// Returns the jump for item `slot` of a comma-separated list, in the form "J-" plus the target.
// With "J12, J-15,20", slot 0 gives "J-12", slot 1 "J-15" and slot 2 "J-20"; slot 3 finds no
// further comma and gives an empty string. A negative slot, an empty list or a blank item also
// gives an empty string, which OnResponseClick takes as no answer.
std::string CCanvasBasicSims::ClickAction(const std::string& actions, int slot) {
    if (actions.empty() || slot < 0) return {};
    std::size_t start = 0;
    for (int i = 0; i < slot; ++i) {
        // Each comma is looked for from one character after the previous item's start, so an empty
        // item hides the comma that ends it (stored action lists were written against this rule).
        const std::size_t comma = actions.find(',', start + 1);
        // With ",7,8" the search for slot 1 begins at position 1 and finds the second comma, so
        // slot 1 yields "J-8" and the 7 is not reachable.
        if (comma == std::string::npos) return {};
        start = comma + 1;
    }
    const std::size_t end = actions.find(',', start);
    std::string item = actions.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::size_t first = item.find_first_not_of(" \t");
    item = first == std::string::npos ? std::string() : item.substr(first);
    if (item.empty()) return {};
    // The leading J and one '-' are taken off and put back below, so "12", "J12" and "J-12" all
    // come out as "J-12".
    if (item[0] == 'J' || item[0] == 'j') item.erase(0, 1);
    // An item already written as a jump keeps its one '-'.
    if (!item.empty() && item[0] == '-') item.erase(0, 1);
    return "J-" + item;
}

bool CCanvasBasicSims::GetDataLists(SimsDataLists& lists) { return sims::GetChapterDataLists(lists); }

std::unique_ptr<ISimsDebugPanel> CCanvasBasicSims::CreateDebugPanel() {
    return std::make_unique<CSimsDebugPanel>(*this, m_xPLVSimsManager, m_data, SimsVariant::Basic);
}

// The palette is read from the simulation's own background picture: simulation 2 uses
// ANI_BSIM_BCK_5102.
void CCanvasBasicSims::LoadPalette() { sims::LoadChapterPalette(*this, sims::Format("ANI_BSIM_BCK_510%d", g_iSimNumber), 0); }

// Shared maker of the bar, its cells and the row of buttons below the scene. An id of 0 sets no
// command id, which is how the parts that only display something are made.
std::unique_ptr<TButtonFlex> CCanvasBasicSims::MakeFlex(const std::string& text, const Rect& r, std::uint16_t style,
                                                        std::uint16_t hover, int kind, const std::string& artwork,
                                                        const std::string& lamp, bool useLamp, int commandId) {
    auto button = std::make_unique<TButtonFlex>();
    button->Create(text, r.left, r.top, r.right, r.bottom, this, style, hover, kind, artwork, lamp, useLamp ? 1 : 0);
    if (commandId != 0) button->SetCommandId(commandId);
    button->SetClickMode(0);
    return button;
}

// The order matters. The simulation number and the two labels are set first, because SetupPanels
// names the panel artwork by the number and titles the help panel with a label, and BuildControls
// puts both labels on its toggles. The manager is initialized last, when the controls it may cause
// to be refreshed exist.
void CCanvasBasicSims::ConstructObjects() {
    sims::TimingLog(13);
    m_data.m_nSimNumber = g_iSimNumber;
    m_data.m_iAge = g_iSimAge;
    m_data.m_eGender = g_eSimGender;
    m_strTextLabel = GetAppString("TEXT");
    m_strTransLabel = GetAppString("TRANSLATION");
    SetupPanels(501, false);
    {
        const std::uint32_t now = platform::mmTime();
        LogError("BSIMS: Pos 13.5 : %d", static_cast<int>(now - g_dwSimsTimeStamp));
        g_dwSimsTimeStamp = now;
    }
    BuildControls();
    sims::TimingLog(14);
    SimsInitStruct init;
    init.m_nValue1 = 0;
    init.m_nSimNumber = m_data.m_nSimNumber;
    init.m_nValue3 = 1;
    m_xPLVSimsManager.InitSimsManager(&init);
}

// Lays out the bar at the top of the centred stage and one row of buttons below the scene. In a
// client area smaller than the stage the offsets stop at 0, so the stage starts at the top left
// corner and not outside it.
void CCanvasBasicSims::BuildControls() {
    const Rect client = ui::getClientRect(GetSafeHwnd());
    const int left = std::max(0, (client.width() - kStageWidth) / 2);
    const int top = std::max(0, (client.height() - kStageHeight) / 2);
    const Rect bar{left, top, left + 302, top + 30};

    m_pBarPanel = MakeFlex("", bar, 41, 41, 1, "ANI_PANEL", "DEFAULT", false, 0);
    m_pBarPanel->SetTextAlignment(3);
    // The anchor is kept because SetMovieBackGround places each background picture relative to the
    // bar.
    m_pBarAnchor = AddAnchor(m_pBarPanel->GetSafeHwnd(), shell::MakeMenuAnchor(this, bar, 0, 0));
    if (m_pBarAnchor != nullptr) m_pBarAnchor->SetLastRect(bar);
    ShowControl(m_pBarPanel.get(), true);

    struct CellSpec {
        const char* key;
        int cell;
        std::uint16_t style;
    };
    // Seven controls share three places, one for each look of a cell: style 41 is the unlit look,
    // 37 the lit one, and SPEAK has a further look in 38. SetStateButtons shows and hides them by
    // their index here, so the order of this table must match its cell array.
    constexpr std::array<CellSpec, 7> cells{{{"LISTEN", 0, 41}, {"LISTEN", 0, 37}, {"SPEAK", 1, 41}, {"SPEAK", 1, 37},
                                            {"SPEAK", 1, 38}, {"WAIT", 2, 41}, {"WAIT", 2, 37}}};
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const int x = bar.left + cells[i].cell * kCellWidth;
        m_apCell[i] = MakeFlex(GetAppString(cells[i].key), {x, bar.top, x + kCellWidth, bar.bottom}, cells[i].style,
                               cells[i].style, 1, "ANI_PANEL", "DEFAULT", false, 0);
    }
    for (std::size_t i : {0u, 2u, 5u}) ShowControl(m_apCell[i].get(), true);

    // The translation toggle is built only when the FOREIGN_IS_NATIVE setting is 0. Otherwise
    // m_pTranslation stays null and its width is left out of the row.
    const bool translation = GetAppInt("FOREIGN_IS_NATIVE") == 0;
    const int mic = ButtonWidth("MicButtonWidth");
    const int resp = ButtonWidth("RespButtonWidth");
    const int text = ButtonWidth("TextButtonWidth");
    const int trans = ButtonWidth("TranButtonWidth");
    const int pause = ButtonWidth("PauseButtonWidth");
    // The spacer takes what the buttons leave over, so the row ends at the stage's right edge.
    // With every width at its default of 80 and a translation toggle, the buttons and arrows use 5
    // * 80 + 70 = 470 pixels.
    const int spacer = kStageWidth - (pause + mic + resp + text + 70 + (translation ? trans : 0));
    // Row 2 starts just below the background, which hangs 320 pixels below the bar.
    const int y = bar.bottom + kRow2Offset;
    const int h = g_nFlexButtonHeight > 0 ? g_nFlexButtonHeight : 26;
    int x = bar.left;
    // Each call hands out the next rectangle and advances x, so the order of the calls below is
    // the order of the buttons from left to right.
    const auto next = [&](int width) {
        const Rect r{x, y, x + width, y + h};
        x += width;
        return r;
    };
    const auto toggle = [&](const std::string& label, int width, int id) {
        auto button = MakeFlex(label, next(width), 41, 42, 6, "DEFAULT", "DEFAULT", true, id);
        button->SetTextAlignment(5);
        return button;
    };
    m_pMicrophone = toggle(GetAppString("MICROPHONE"), mic, kIdMicrophone);
    m_pResponses = toggle(GetAppString("RESPONSES"), resp, kIdResponses);
    m_pText = toggle(m_strTextLabel, text, kIdText);
    if (translation) m_pTranslation = toggle(m_strTransLabel, trans, kIdTranslation);
    m_pSpacer = MakeFlex("", next(spacer), 14, 14, 1, "ANI_PANEL", "DEFAULT", false, 0);
    m_pSpacer->SetTextAlignment(5);
    m_pBack = MakeFlex("", next(kArrowWidth), 41, 42, 4, "ANI_FLEX2", "ANI_ARROW_LEFT", true, kIdBack);
    m_pBack->SetLampPlacement(0);
    m_pPauseResume = MakeFlex("", next(pause), 41, 42, 3, "DEFAULT", "DEFAULT", false, kIdPauseResume);
    m_pNext = MakeFlex("", next(kArrowWidth), 41, 42, 4, "ANI_FLEX2", "ANI_ARROW_RIGHT", true, kIdNext);
    m_pNext->SetLampPlacement(0);
}

// The name is the prefix, the chapter id, a "0" and the simulation number: chapter id 51 and
// simulation 2 give a name ending in "5102".
std::string CCanvasBasicSims::PanelName(const char* prefix) const {
    return sims::Format("%s%s%s%d", prefix, GetCurrentChapterId().c_str(), "0", m_data.m_nSimNumber);
}

// The panels by the modes, once they stand in the scene: before its first background they have no
// place on the screen (a simulation whose data fails never gets one) and stay hidden.
void CCanvasBasicSims::ShowPanels() {
    const bool placed = m_pBackground && m_pBackground->HasWindow();
    ShowControl(m_pRespPanel.get(), placed && m_data.m_nResponsesShow != 0);
    ShowControl(m_pHelpPanel.get(), placed && m_data.m_nTextMode != 300);
}

TWnd* CCanvasBasicSims::GetAOParent() { return PanelParent(); }

// Panels and animations stand inside the background picture once it has a window, and directly on
// the screen before that. SetMovieBackGround moves them whenever the picture is replaced.
TWnd* CCanvasBasicSims::PanelParent() {
    if (m_pBackground && m_pBackground->HasWindow()) return m_pBackground.get();
    return this;
}

void CCanvasBasicSims::MakePanel(CClickPicture& panel, const std::string& name, const Rect& rect, TWnd* parent) {
    // Made on the screen, then moved into the background, as at the first background: the background
    // pictures come and go while the panel keeps the object it was made on (its palette's source).
    panel.Create(name, rect, this);
    // When the panel got no window the object stays as it is; the callers test HasWindow or use
    // ShowControl, which passes over such a panel.
    if (!panel.HasWindow()) return;
    // Clipping the children keeps a repaint of the panel from drawing over the texts and speakers
    // inside it.
    ui::desktop().setStyle(panel.GetSafeHwnd(), ui::getStyle(panel.GetSafeHwnd()) | ui::WS_CLIPCHILDREN);
    if (parent != this && parent->HasWindow()) ui::setParent(panel.GetSafeHwnd(), parent->GetSafeHwnd());
}

// Builds the two panels with their contents, or moves and reframes those that already exist.
// `side` is 501 for the normal place and 500 for the shifted one. A new simulation number throws
// the old panels away, as their artwork belongs to the simulation. Calling it again for the same
// simulation creates only what is still null.
void CCanvasBasicSims::SetupPanels(int side, bool refreshTexts) {
    std::vector<std::unique_ptr<TWnd>> aside;
    if (m_nPanelsSim != m_data.m_nSimNumber) {
        // The contents go before the panels they stand in, so that no control outlives its parent
        // window.
        m_pHelpText.reset();
        for (auto& response : m_apResponse) response.reset();
        m_pFeedback.reset();
        m_pHighlight.reset();
        m_pHelpTitle.reset();
        m_pRespTitle.reset();
        // The speakers stay; they move into the new responses panel below.
        for (auto& speaker : m_apSpeaker)
            if (speaker && speaker->HasWindow()) ui::setParent(speaker->GetSafeHwnd(), GetSafeHwnd());
        // The old panels are only set aside here and are destroyed after the new ones have been
        // built.
        if (m_pRespPanel) aside.push_back(std::move(m_pRespPanel));
        if (m_pHelpPanel) aside.push_back(std::move(m_pHelpPanel));
        m_nPanelsSim = m_data.m_nSimNumber;
    }
    // Compared before the layout is overwritten; the text refresh at the end needs to know whether
    // the side changed.
    const bool changed = side != m_data.m_nLayout;
    m_data.m_nLayout = side;
    // While this is set, WindowProc answers background erasing with 0 and does not pass it on, so
    // the screen is not erased between the steps of the rebuild.
    m_nBuilding = true;
    // The panel artwork has one frame for each side: 0 for the normal place, 1 for the shifted
    // one.
    const int frame = side == 501 ? 0 : 1;
    TWnd* parent = PanelParent();

    const Rect resp = Shifted(kRespRect, side);
    if (!m_pRespPanel) {
        m_pRespPanel = std::make_unique<CClickPicture>();
        MakePanel(*m_pRespPanel, PanelName("ANI_BSIMS_ANSWER_"), resp, parent);
        m_pRespPanel->SetFrame(frame);
        m_pRespTitle = std::make_unique<TButtonText>(0x1);
        m_pRespTitle->CreateLabel(39, GetAppString("POSSIBLE_ANSWERS"), 0, 0, 252, 20, m_pRespPanel.get());
        ShowControl(m_pRespTitle.get(), true);
        m_pHighlight = std::make_unique<THyperStatic>(GetAppColor("BLACK"), GetAppColor("WHITE"), 1);
        // Created without the visible style: it appears only when SetStateButtons finds a matched
        // response to cover.
        m_pHighlight->Create("", ui::WS_CHILD | ui::WS_BORDER, {0, 0, 100, 20}, m_pRespPanel.get(), 0);
        m_pHighlight->SetBackColour(GetAppColor("GREEN_HIGHLIGHT"), false);
        m_pHighlight->SetTextColour(GetAppColor("BLACK_TEXT"), false);
        m_pHighlight->SetTextStyle(39);
    } else {
        m_pRespPanel->SetFrame(frame);
        if (m_pRespPanel->HasWindow()) ui::moveWindow(m_pRespPanel->GetSafeHwnd(), resp, true);
    }

    // Four rows in the panel's client area less 27 at the top and 12 at the bottom, and left and right
    // less the panel's border and as much again, so that the speakers and texts stand clear of it.
    const Rect inner{kPanelBorder * 2, 27, 252 - kPanelBorder * 2, 163 - 12};
    // The inner area is 240 by 124, so a row is 31 high. With the gap of 3 the rows start at 27,
    // 61, 95 and 129, and the last one ends at 160, just where the panel's 3 pixel border begins
    // in its height of 163.
    const int rowHeight = inner.height() / 4;
    for (int i = 0; i < 4; ++i) {
        const int rowTop = inner.top + i * (rowHeight + 3);
        const Rect row{inner.left, rowTop, inner.right, rowTop + rowHeight};
        if (i < 3) {
            const auto slot = static_cast<std::size_t>(i);
            // The speaker takes 6 to 30 across and its response 35 to 246.
            const Rect speaker = Rect::fromSize(row.left, row.top, kSpeakerSize, kSpeakerSize);
            const Rect text{speaker.right + kSpeakerTextGap, row.top, row.right, row.bottom};
            // Kept so that SetStateButtons can lay the highlight exactly over the matched
            // response.
            m_arcResponseRow[slot] = text;
            if (!m_apResponse[slot]) {
                m_apResponse[slot] = std::make_unique<TButtonText>(0x10);
                m_apResponse[slot]->Create(39, "", text.left, text.top, text.right, text.bottom, m_pRespPanel.get(), 4, 40,
                                           0, "");
                // The ids of the responses, like those of the speakers, run on from the first.
                // OnPLVButtonUp subtracts the first id to get the row back.
                m_apResponse[slot]->SetCommandId(kIdResponse1 + i);
                m_apResponse[slot]->SetClickMode(0);
            }
            if (!m_apSpeaker[slot]) {
                m_apSpeaker[slot] = std::make_unique<TPushButton>();
                m_apSpeaker[slot]->Setup(m_pRespPanel.get(), "ANI_BUTTONS_SPEAKER", static_cast<UINT>(kIdSpeaker1 + i),
                                         &speaker);
                m_apSpeaker[slot]->Create(0, nullptr, static_cast<framework::COLORREF>(-1), &speaker,
                                          static_cast<UINT>(kIdSpeaker1 + i), 0);
            } else {
                // A speaker kept from the previous simulation was parked on the screen above and
                // comes into the new panel here.
                Reparent(m_apSpeaker[slot].get(), m_pRespPanel.get(), speaker);
            }
        } else {
            // The whole row: from 45 pixels in, "No le entendí. Repita, por favor." lost its end.
            const Rect label = row;
            if (!m_pFeedback) {
                m_pFeedback = std::make_unique<TButtonText>();
                m_pFeedback->CreateLabel(kFeedbackStyle, "", label.left, label.top, label.right, label.bottom, m_pRespPanel.get());
            } else if (m_pFeedback->HasWindow() && ui::getParent(m_pFeedback->GetSafeHwnd()) != m_pRespPanel->GetSafeHwnd()) {
                Reparent(m_pFeedback.get(), m_pRespPanel.get(), label);
            }
        }
    }

    const Rect help = Shifted(kHelpRect, side);
    if (!m_pHelpPanel) {
        m_pHelpPanel = std::make_unique<CClickPicture>();
        MakePanel(*m_pHelpPanel, PanelName("ANI_BSIMS_HELP_"), help, parent);
        m_pHelpPanel->SetFrame(frame);
        m_pHelpTitle = std::make_unique<TButtonText>(0x1);
        m_pHelpTitle->CreateLabel(39, m_data.m_nTextMode == 302 ? m_strTransLabel : m_strTextLabel, 0, 0, 252, 20,
                                  m_pHelpPanel.get());
        ShowControl(m_pHelpTitle.get(), true);
    } else {
        m_pHelpPanel->SetFrame(frame);
        if (m_pHelpPanel->HasWindow()) ui::moveWindow(m_pHelpPanel->GetSafeHwnd(), help, true);
    }
    if (!m_pHelpText) {
        m_pHelpText = std::make_unique<TButtonText>(0x10);
        m_pHelpText->CreateLabel(39, "", 5, 45, help.width() - 5, help.height() - 5, m_pHelpPanel.get());
    }

    m_nBuilding = false;
    // The old panels and their windows go only now, with the building flag already cleared.
    aside.clear();

    if (refreshTexts) {
        if (changed) {
            for (TButtonText* text : {m_pHelpText.get(), m_pFeedback.get(), m_apResponse[0].get(), m_apResponse[1].get(),
                                      m_apResponse[2].get()})
                if (text != nullptr) text->SetText(text->GetText() + " ");
        }
        InvalidateControl(m_pHelpPanel.get());
        InvalidateControl(m_pRespPanel.get());
    }
}

// Returns null for an id without a button here, and for the translation toggle when it was not
// built.
TButtonFlex* CCanvasBasicSims::GetButton(int commandId) const {
    switch (commandId) {
    case kIdMicrophone: return m_pMicrophone.get();
    case kIdResponses: return m_pResponses.get();
    case kIdText: return m_pText.get();
    case kIdTranslation: return m_pTranslation.get();
    case kIdBack: return m_pBack.get();
    case kIdNext: return m_pNext.get();
    case kIdPauseResume: return m_pPauseResume.get();
    default: return nullptr;
    }
}

// Brings the controls into line with m_data, the history and the run state. It is called after
// nearly every change and can be repeated freely, since it derives what it shows from the current
// codes. The steps depend on their order: a later one hides what an earlier one has shown.
void CCanvasBasicSims::SetStateButtons() {
    LogInfo("CBSIMS : SetStateButtons State %d", m_nRunState);
    SimsScreenData& d = m_data;
    SimsStateList& history = d.m_pSimsStateList;
    // Done before the mode is read, so that a playback that has reached its end is treated as live
    // from this refresh on.
    history.EndPlayBackAtEnd();
    const bool playback = history.GetPlayBackMode();
    const bool voice = d.m_nAnswerMode == 900;
    // Each turn of the learner and each start of a state's movie is logged once with its state
    // (walks wait for them).
    const CSimsStateEngine* engine = m_xPLVSimsManager.GetStateEngine();
    const int state = engine != nullptr && engine->GetCurrentState() != nullptr ? engine->GetCurrentState()->m_iSTATE_ID : 0;
    // The number joins state and kind of moment. State 12 gives 120 for a turn by voice, 121 for a
    // turn by click and 122 for its movie. Other phases give 0, which clears the memory, so the
    // same state is logged again when it comes round a second time.
    const int moment = d.m_nPlayState == 600 ? state * 10 + (voice ? 0 : 1) : d.m_nPlayState == 602 ? state * 10 + 2 : 0;
    if (moment != 0 && moment != m_nMomentLogged) {
        if (d.m_nPlayState == 600)
            LogInfo("CBSIMS : run %d: the learner's turn in state %d, %s", m_nRuns, state, voice ? "by voice" : "by click");
        else
            LogInfo("CBSIMS : run %d: the movie of state %d", m_nRuns, state);
    }
    m_nMomentLogged = moment;

    // 2-4: speakers, the microphone, the responses.
    const bool speakers = (d.m_nPlayState == 600 || d.m_nPlayState == 601) && !playback;
    for (std::size_t i = 0; i < 3; ++i) {
        if (TPushButton* speaker = m_apSpeaker[i].get(); speaker != nullptr && speaker->HasWindow()) {
            speaker->Enable(speakers ? 1 : 0);
            ShowControl(speaker, m_apResponse[i] && !m_apResponse[i]->GetText().empty());
        }
        // All the responses are shown first; the matched one is hidden again below, when the
        // highlight takes its place.
        ShowControl(m_apResponse[i].get(), true);
    }
    // Click mode needs responses to click on, so the toggle takes the mouse only while they are
    // shown.
    if (m_pMicrophone) m_pMicrophone->SetMouseInput(!playback && d.m_nResponsesShow == 5 ? 1 : 0);

    // 5: the highlight over the matched response.
    if (m_pHighlight) {
        // Only 0 to 2 name a response row; -1 stands for no match.
        if (d.m_nMatched < 0 || d.m_nMatched > 2) {
            ShowControl(m_pHighlight.get(), false);
        } else {
            const auto slot = static_cast<std::size_t>(d.m_nMatched);
            // The response as the learner saw it: the next state's responses may already be
            // loaded while its movie plays under the highlight.
            m_pHighlight->SetText(m_apResponse[slot] ? m_apResponse[slot]->GetText() : d.m_astrResponse[slot]);
            if (m_pHighlight->HasWindow()) ui::moveWindow(m_pHighlight->GetSafeHwnd(), m_arcResponseRow[slot], true);
            ShowControl(m_pHighlight.get(), true);
            ShowControl(m_apResponse[slot].get(), false);
        }
    }

    // 6: feedback.
    if (!m_bFeedbackTextsRead) {
        m_strNoResponse = GetAppString("NORESPONSE");
        m_strUnrecognizable = GetAppString("UNRECOGNIZABLE");
        m_bFeedbackTextsRead = true;
    }
    std::string barText;
    std::string labelText;
    // 801 is an answer that was not understood, 802 no answer at all. The text goes to the label
    // in the responses panel when that panel is in view and to the bar otherwise; the other place
    // is emptied, so it never stands in both.
    if (d.m_nIndicator == 801 || d.m_nIndicator == 802) {
        const std::string& text = d.m_nIndicator == 801 ? m_strUnrecognizable : m_strNoResponse;
        // Where the responses panel stands once this refresh is done: running or paused it follows
        // the show code, so that the text moves with the panel on the very click that shows or hides it.
        const bool live = m_nRunState == kReset || m_nRunState == kRunning || m_nRunState == kPaused;
        const bool panelShown = live ? d.m_nResponsesShow != 0 : WindowShown(m_pRespPanel.get());
        (panelShown ? labelText : barText) = text;
    }
    if (m_pBarPanel) m_pBarPanel->SetText(barText);
    if (m_pFeedback) m_pFeedback->SetText(labelText);
    InvalidateControl(m_pFeedback.get());

    // 7: toggles, and the help panel's title over what its line shows.
    if (m_pMicrophone) m_pMicrophone->SetSelected(voice ? 1 : 0);
    ShowHelpTitle();
    if (m_pResponses) m_pResponses->SetSelected(d.m_nResponsesShow != 0 ? 1 : 0);
    if (m_pText) m_pText->SetSelected(d.m_nTextMode == 301 ? 1 : 0);
    if (m_pTranslation) m_pTranslation->SetSelected(d.m_nTextMode == 302 ? 1 : 0);

    // 8.
    for (TWnd* control : std::initializer_list<TWnd*>{m_pFeedback.get(), m_pBarPanel.get(), m_pSpacer.get(),
                                                       m_pHelpText.get(), m_pMicrophone.get()})
        ShowControl(control, true);

    // 9: the arrows.
    const int index = history.GetPlayIndex();
    const int size = history.GetSize();
    // Live, the index equals the size at the current turn, so Next is off there: with 3 steps and
    // index 3 it is off, and after one Back (index 2) it is on. In playback it is already off at
    // the last step, index 2 of 3. Back is off only at index 0.
    if (m_pNext) m_pNext->Enable((playback ? index + 1 < size : index != size) ? 1 : 0);
    if (m_pBack) m_pBack->Enable(index != 0 ? 1 : 0);

    // 10: by run state.
    std::array<bool, 7> cells{true, false, true, false, false, true, false};
    if (m_nRunState == kReset) d.m_nIndicator = 800;
    if (m_nRunState == kReset || m_nRunState == kRunning) {
        if (m_pPauseResume) m_pPauseResume->SetText(GetAppString("PAUSE"));
        // A response takes clicks only in click mode (901) and only during the learner's turn
        // (600).
        const bool clickable = d.m_nAnswerMode == 901 && d.m_nPlayState == 600;
        for (auto& response : m_apResponse)
            if (response) response->Enable(clickable ? 1 : 0);
        // One cell is lit by hiding its unlit control and showing the lit one. Status 2 swaps 2
        // for 3, while status 4 swaps 2 for 4, the other look of SPEAK. In click mode and in
        // playback all three stay unlit.
        if (!playback && voice) {
            switch (d.m_nButtonStatus) {
            case 1: cells[0] = false, cells[1] = true; break;
            case 2: cells[2] = false, cells[3] = true; break;
            case 3: cells[5] = false, cells[6] = true; break;
            case 4: cells[2] = false, cells[4] = true; break;
            default: break;
            }
        }
        ShowControl(m_pPauseResume.get(), true);
        ShowPanels();
        for (TWnd* control : std::initializer_list<TWnd*>{m_pText.get(), m_pTranslation.get(), m_pResponses.get(),
                                                           m_pBack.get(), m_pNext.get()})
            ShowControl(control, true);
    } else if (m_nRunState == kPaused) {
        if (m_pPauseResume) m_pPauseResume->SetText(GetAppString("RESUME"));
        for (auto& response : m_apResponse)
            if (response) response->Enable(0);
        ShowControl(m_pPauseResume.get(), true);
        ShowPanels();
    }
    for (std::size_t i = 0; i < cells.size(); ++i) ShowControl(m_apCell[i].get(), cells[i]);
}

// A slot outside 0 to 2 is ignored. Only the control changes: the response kept in m_data stays,
// which lets ShowStep blank the rows and OnPauseResume fill them again.
void CCanvasBasicSims::SetResponseText(int slot, const std::string& text) {
    if (slot < 0 || slot > 2) return;
    TButtonText* response = m_apResponse[static_cast<std::size_t>(slot)].get();
    if (response == nullptr) return;
    response->SetText(text);
    InvalidateControl(response);
}

void CCanvasBasicSims::SetTextButtonText(const std::string& text) {
    if (!m_pHelpText) return;
    m_pHelpText->SetText(text);
    InvalidateControl(m_pHelpText.get());
}

void CCanvasBasicSims::ShowBackgroundPicture() { ShowControl(m_pBackground.get(), true); }

void CCanvasBasicSims::InvalidateAOs() {
    for (auto& [id, animation] : m_data.m_mapAO) InvalidateControl(animation.get());
}

void CCanvasBasicSims::RedrawNow() {
    if (!HasWindow()) return;
    ui::invalidateRect(GetSafeHwnd(), nullptr, true);
    // Paints at once and does not wait for the paint message to come up in the queue.
    ui::updateWindow(GetSafeHwnd());
}

void CCanvasBasicSims::Beep() { LogInfo("CBSIMS : Beep"); }

// A digit at the end of the name is the frame and the rest is the picture: "ANI_BSIM_BCK_51013"
// means frame 3 of ANI_BSIM_BCK_5101. The same picture only changes its frame. Another picture
// gets a new window, and the movie, panels and animations are moved into it before the old one
// goes.
void CCanvasBasicSims::SetMovieBackGround(const std::string& given) {
    LogInfo("CBSIMS : SetMovieBackGround Background %s", given.c_str());
    std::string name = given;
    int frame = 0;
    if (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back())) != 0) {
        frame = name.back() - '0';
        name.pop_back();
    }
    // This one frame is shown without panels, so both are switched off through their codes; the
    // next SetStateButtons then keeps them hidden.
    if (frame == 3 && name == "ANI_BSIM_BCK_5101") {
        m_data.m_nTextMode = 300;
        m_data.m_nResponsesShow = 0;
    }
    TQuickTimeWin* movie = m_data.m_queue.GetMovieWnd();
    // The movie and the panels are hidden while the frame changes. The movie returns through the
    // posted message, the panels with the next SetStateButtons.
    if (name == m_strBackground && m_pBackground) {
        if (movie != nullptr) ShowControl(movie, false);
        ShowControl(m_pHelpPanel.get(), false);
        ShowControl(m_pRespPanel.get(), false);
        m_pBackground->SetFrame(frame);
        ui::postMessage(GetSafeHwnd(), MSG_SIM_SHOW_MOVIE, 0, 0);
        return;
    }
    TCanvas::OpenLibrary(0);
    m_strBackground = name;
    const bool first = !m_pBackground;
    if (!first) {
        if (movie != nullptr) ShowControl(movie, false);
        ui::postMessage(GetSafeHwnd(), MSG_SIM_SHOW_MOVIE, 0, 0);
        ShowControl(m_pHelpPanel.get(), false);
        ShowControl(m_pRespPanel.get(), false);
    }
    // Removed while the old picture still has the window handle that the anchor was added under.
    if (m_pBackground) RemoveAnchor(m_pBackground->GetSafeHwnd());
    MenuAnchor placed = PlaceOnMenu({-1, -1, 601, 321}, 0, 0, m_pBarAnchor, 1, 0, 0);
    auto picture = std::make_unique<CClickPicture>();
    picture->Create(name, placed.rect, this);
    if (picture->HasWindow()) {
        ui::desktop().setStyle(picture->GetSafeHwnd(), ui::getStyle(picture->GetSafeHwnd()) | ui::WS_CLIPCHILDREN);
        if (LayoutAnchor* anchor = AddAnchor(picture->GetSafeHwnd(), std::move(placed.anchor)))
            anchor->SetLastRect(placed.rect);
    }
    picture->SetFrame(frame);
    if (first) {
        ShowControl(picture.get(), false);
        // The movie window is made once, inside the first picture; later pictures only take it
        // over. It is marked visible although the picture is still hidden, since a child window
        // comes into view together with its parent.
        if (movie != nullptr && picture->HasWindow()) {
            Rect rect{-1, -1, 0, 0};
            movie->CreateMovieWindow(rect, picture.get(), CSimsQueue::kMovieWindowId, false, true, false);
            if (movie->HasWindow())
                ui::desktop().setStyle(movie->GetSafeHwnd(), ui::getStyle(movie->GetSafeHwnd()) | ui::WS_VISIBLE);
        }
    } else {
        ShowControl(picture.get(), true);
        if (movie != nullptr && movie->HasWindow() && picture->HasWindow())
            ui::setParent(movie->GetSafeHwnd(), picture->GetSafeHwnd());
    }
    for (CClickPicture* panel : {m_pHelpPanel.get(), m_pRespPanel.get()})
        if (panel != nullptr && panel->HasWindow() && picture->HasWindow()) ui::setParent(panel->GetSafeHwnd(), picture->GetSafeHwnd());
    // The objects on show and those kept for later stand in the new picture (the old one's windows
    // go), behind the movie and the panels.
    const auto moveIn = [&](CAnimation* animation) {
        if (!animation || !animation->HasWindow() || !picture->HasWindow()) return;
        ui::setParent(animation->GetSafeHwnd(), picture->GetSafeHwnd());
        ui::setWindowPos(animation->GetSafeHwnd(), ui::HWND_BOTTOM, 0, 0, 0, 0,
                         ui::SWP_NOMOVE | ui::SWP_NOSIZE | ui::SWP_NOACTIVATE);
    };
    for (auto& [id, animation] : m_data.m_mapAO) moveIn(animation.get());
    for (auto& animation : m_data.m_lstAOPool) moveIn(animation.get());
    // The assignment destroys the old picture and its window. Everything that must survive has to
    // have been moved to the new one by now, because destroying a window destroys its children.
    m_pBackground = std::move(picture);
    TCanvas::OpenLibrary(1);
}

void CCanvasBasicSims::OnSimDataFailure() {
    // Told at most once in a visit, and only while the screen is shown; OnCanvasSetActive clears
    // the flag for the next visit.
    if (!m_runShown.Holds() || m_bDataFailureTold) return;
    m_bDataFailureTold = true;
    LogError("CBSIMS : simulation %d cannot go on with its data; back to the simulations menu", m_data.m_nSimNumber);
    // Told once the state change under way has returned.
    ui::postMessage(GetSafeHwnd(), MSG_SIM_DATA_FAILED, 0, 0);
}

void CCanvasBasicSims::OnDataFailed() {
    // Set before the message box opens: Start, Pause and UnPause each act in one particular state
    // only, so none of them can touch the run from here on.
    m_nRunState = kEnded;
    CMainFrame* frame = GetMainFrame();
    ui::messageBox(frame != nullptr ? frame->GetSafeHwnd() : GetSafeHwnd(), GetAppString("BSIM_ERR_DATA"),
                   GetAppString("TITLE"), ui::MB_OK);
    shell::PostNavigate(kIdBasicSimsMenu);
}

// Runs from the message posted by SetMovieBackGround. The flag is read now and not when the
// message was posted, so a movie that has been dropped in between stays hidden.
void CCanvasBasicSims::OnShowMovie() {
    if (!m_data.m_bMovieShown) return;
    if (TQuickTimeWin* movie = m_data.m_queue.GetMovieWnd()) ShowControl(movie, true);
}

void CCanvasBasicSims::OnSimEnd() {
    LogInfo("CBSIMS: OnSimEnd");
    m_nRunState = kEnded;
    shell::PostNavigate(kIdBasicSimsMenu);
}

// The field is nonzero while the timer is set. It is cleared even when the window is gone, so a
// later call does not try to stop the timer again.
void CCanvasBasicSims::KillAnswerTimer() {
    if (m_data.m_nAnswerTimer != 0 && HasWindow()) ui::killTimer(GetSafeHwnd(), kBasicAnswerTimer);
    m_data.m_nAnswerTimer = 0;
}

// Acts only on a running simulation and returns whether it did. Callers use the result to decide
// whether they have to resume afterwards, so that a pause made by the learner is not mistaken for
// their own.
bool CCanvasBasicSims::Pause() {
    LogInfo("CBSIMS: PauseSims");
    if (m_nRunState != kRunning) return false;
    KillAnswerTimer();
    m_nRunState = kPaused;
    CommandStruct command;
    command.m_eCommand = 3;
    m_xPLVSimsManager.HandleCommand(&command);
    return true;
}

bool CCanvasBasicSims::UnPause() {
    LogInfo("CBSIMS: UnPauseSims");
    if (m_nRunState != kPaused) return false;
    m_nRunState = kRunning;
    CommandStruct command;
    command.m_eCommand = 4;
    m_xPLVSimsManager.HandleCommand(&command);
    return true;
}

// Stops the run and puts the screen into kReset, the one state from which Start will begin.
void CCanvasBasicSims::ResetView() {
    LogInfo("CBSIMS : ResetView");
    m_data.m_nBackground = 0;
    m_nRunState = kReset;
    CommandStruct command;
    command.m_eCommand = 2;
    m_xPLVSimsManager.HandleCommand(&command);
    m_data.m_nIndicator = 800;
    // The reset stopped whatever played: the phase follows (a turn is logged when it begins).
    m_data.m_nPlayState = 603;
    ShowControl(m_pFeedback.get(), false);
}

// Begins a fresh history for a live run: the old steps and score go, and a restart entry is added
// as the first step. The panels return to their normal side.
void CCanvasBasicSims::StartLive() {
    ++m_nRuns;
    m_data.m_nTotalAnswers = 0;
    m_data.m_wScore = 0;
    SimsStateList& history = m_data.m_pSimsStateList;
    history.ClearHistory();
    history.SetPlayBackMode(false);
    history.SetPlayIndex(0);
    history.AddRestartEntry();
    history.m_nSimNumber = m_data.m_nSimNumber;
    SetupPanels(501, true);
}

// Prepares each visit, either live or as a playback of the history. It puts the codes, texts and
// panels back, resets the manager and posts the message that starts the run. Pause stays disabled
// until Start has run.
void CCanvasBasicSims::OnCanvasSetActive() {
    SimsStateList& history = m_data.m_pSimsStateList;
    // A live run opens with its restart entry, so a history of one step or fewer holds nothing to
    // play back and the visit becomes a live one.
    if (g_bSimPlayback && history.GetSize() <= 1) g_bSimPlayback = false;
    if (m_pPauseResume) m_pPauseResume->Enable(0);
    m_data.m_nSimNumber = g_iSimNumber;
    // A playback keeps the age and gender of the recorded run and, below, takes its simulation
    // number from the history as well.
    if (!g_bSimPlayback) {
        m_data.m_iAge = g_iSimAge;
        m_data.m_eGender = g_eSimGender;
    }
    m_data.m_nResponsesShow = 5;
    m_bHelpAutoShown = false;
    m_data.m_nTextMode = 301;
    m_data.m_nAnswerMode = 900;
    m_data.m_nPendingSounds = 0;
    m_data.m_bPausePending = false;
    m_data.m_nMatched = -1;
    m_data.m_bMovieShown = false;
    ShowControl(m_pHelpPanel.get(), false);
    ShowControl(m_pRespPanel.get(), false);
    for (int i = 0; i < 3; ++i) SetResponseText(i, {});
    SetTextButtonText({});
    if (m_pBackground) ShowControl(m_data.m_queue.GetMovieWnd(), false);
    if (g_bSimPlayback) {
        history.SetPlayBackMode(true);
        // Index 1 steps past the restart entry at index 0.
        history.SetPlayIndex(1);
        m_data.m_nSimNumber = history.m_nSimNumber;
    } else {
        g_bSimPlayback = false;
        StartLive();
    }
    m_nRunState = kRunning;
    LogInfo("CBSIMS : OnCanvasSetActive");
    // Matches the Unregister calls made when the screen is left.
    for (CKWSpeechClient* client : {m_data.m_queue.GetConvClient(), m_data.m_queue.GetCommandClient()})
        if (client != nullptr) client->Reregister();
    if (TFrameworkApp* app = GetFrameworkApp()) app->GetSpeechServer();
    m_bDataFailureTold = false;
    // Leaves the state at kReset in place of the kRunning set above; Start would otherwise ignore
    // its message.
    ResetView();
    // Must hold before the message posted below is handled, since WindowProc drops a start or an
    // intro without it.
    m_runShown.Begin();
    ShowControl(m_pBackground.get(), true);
    SetStateButtons();
    CMainFrame* frame = GetMainFrame();
    const CanvasEntry* entry = frame != nullptr ? frame->FindCanvasEntry(kIdBasicSims) : nullptr;
    // The intro prompt is skipped when the screen's entry in the frame is already marked as having
    // played it.
    const bool introPlayed = entry != nullptr && (entry->flags & CANVAS_INTRO_PLAYED) != 0;
    ui::postMessage(GetSafeHwnd(), introPlayed ? MSG_SIM_START : MSG_SIM_INTRO, 0, 0);
}

void CCanvasBasicSims::Show(bool show) {
    // Ended before the base class hides the screen, so messages that arrive during the change are
    // already dropped.
    if (!show) m_runShown.End();
    CCanvasMenuBase::Show(show);
}

// Ends the visit first, so that whatever the reset posts finds the screen closed. Then the waits,
// the timer, the manager and the recognizer clients are shut down. A playback is offered
// afterwards only if the history holds more than one step.
void CCanvasBasicSims::OnCanvasKillActive() {
    m_runShown.End();
    m_data.m_queue.ResetWaitEvents();
    KillAnswerTimer();
    m_xPLVSimsManager.ResetForLeaving();
    for (CKWSpeechClient* client : {m_data.m_queue.GetConvClient(), m_data.m_queue.GetCommandClient()})
        if (client != nullptr) client->Unregister();
    g_bSimPlaybackAvailable = m_data.m_pSimsStateList.GetSize() > 1;
}

// Plays the prompt and leaves the start to the listener, which posts it when the sound stops.
// Without a frame or a sound nothing would ever report an end, so the run starts directly.
void CCanvasBasicSims::PlayIntro() {
    if (TFrameworkApp* app = GetFrameworkApp()) {
        app->StopMedia(1);
        app->StopMedia(1);
    }
    TFrameWindow* frame = GetMainFrame();
    TSound* sound = frame != nullptr
                        ? frame->PlayPrompt("SND_PROMPT_SCRINTRO" + GetAppString("SimConvSound"), 0, true, true)
                        : nullptr;
    if (sound == nullptr) {
        Start();
        return;
    }
    m_introListener.screen = GetSafeHwnd();
    const auto listener = MakeCallback(&m_introListener, &IntroListener::OnSoundEvent);
    sound->AddListener(&listener);
}

void CCanvasBasicSims::Start() {
    if (m_nRunState != kReset) return; // runs already: a late second start would restart it under the learner
    m_nRunState = kRunning;
    CommandStruct command;
    command.m_eCommand = 1;
    m_xPLVSimsManager.HandleCommand(&command);
    sims::TimingLog(18);
    if (m_pPauseResume) m_pPauseResume->Enable(1);
}

// The action "restart" begins the simulation again and clears the totals; any other action goes to
// the manager, whose result is returned. The comparison is by content, and the case must match
// exactly.
HRESULT CCanvasBasicSims::JumpToState(const SRCodeStruct& result) {
    LogInfo("CBSIMS: JumpToState");
    if (std::string(result.m_szAction) == "restart") {
        RedrawNow();
        m_nRunState = kRunning;
        CommandStruct command;
        command.m_eCommand = 0;
        m_xPLVSimsManager.HandleCommand(&command);
        m_data.m_nTotalAnswers = 0;
        m_data.m_wScore = 0;
        SetStateButtons();
        return S_OK;
    }
    return m_xPLVSimsManager.JumpToState(result);
}

// Puts the current line back into the help panel after ShowStep has shown an older one. In mode
// 300 the panel is off and its text is left alone.
void CCanvasBasicSims::ShowHelpText() {
    if (!m_pHelpText) return;
    if (m_data.m_nTextMode == 301) m_pHelpText->SetText(m_data.m_strText);
    if (m_data.m_nTextMode == 302) m_pHelpText->SetText(m_data.m_strTrans);
    InvalidateControl(m_pHelpText.get());
}

// Shows the history step at the play index after Back or Next, with the run paused. The responses
// are blanked because they belong to the live turn.
void CCanvasBasicSims::ShowStep() {
    Pause();
    const SimsStateList& history = m_data.m_pSimsStateList;
    const int index = history.GetPlayIndex();
    // At the live end the index equals the size and there is no step to read, so the panel asks
    // the learner to resume.
    std::string text = GetAppString("UNPAUSE");
    std::string trans = text;
    if (index >= 0 && index < history.GetSize()) {
        text = history.GetAt(index).m_strText;
        trans = history.GetAt(index).m_strTrans;
    }
    // The step's text needs the help panel, so a hidden one is opened. The flag lets OnPauseResume
    // hide it again, and a panel the learner opened stays open.
    if (m_data.m_nTextMode == 300) {
        ShowControl(m_pHelpPanel.get(), true);
        m_data.m_nTextMode = 301;
        m_bHelpAutoShown = true;
    }
    if (m_pHelpText) {
        m_pHelpText->SetText(m_data.m_nTextMode == 302 ? trans : text);
        InvalidateControl(m_pHelpText.get());
    }
    for (int i = 0; i < 3; ++i) SetResponseText(i, {});
    m_data.m_nMatched = -1;
    SetStateButtons();
}

// Takes the run up again from the history step on show. The manager is reset, the keys and totals
// of that step are restored, and the step's stored jump is repeated.
void CCanvasBasicSims::ResumeInsideHistory() {
    CommandStruct command;
    command.m_eCommand = 2;
    m_xPLVSimsManager.HandleCommand(&command);
    // The reset ended the turn on show: nothing plays until the resumed step's movie starts.
    m_data.m_nPlayState = 603;
    SimsStateList& history = m_data.m_pSimsStateList;
    const int index = history.GetPlayIndex();
    if (index < 0 || index >= history.GetSize()) return;
    const SimsPlaybackRec& step = history.GetAt(index);
    // The keys and totals are put back before the jump, so that the state it enters works with the
    // values the learner had at that step.
    if (CSimsStateEngine* engine = m_xPLVSimsManager.GetStateEngine()) engine->Keys() = step.m_aiKeys;
    m_data.m_nTotalAnswers = step.m_nTotalAnswers;
    m_data.m_wScore = step.m_wScore;
    // Copied, because `step` refers into the history and must not be relied on once the jump is
    // under way.
    const SRCodeStruct work = step.m_stSRCode;
    LogInfo("CBSIMS : resumed from step %d", index);
    // The index moves on before the jump: resuming from step 2 leaves it at 3.
    history.SetPlayIndex(index + 1);
    JumpToState(work);
}

// From kReset the button starts a live run. Otherwise it switches between running and paused,
// where any state other than running counts as one to resume.
void CCanvasBasicSims::OnPauseResume() {
    SimsStateList& history = m_data.m_pSimsStateList;
    if (m_nRunState == kReset) {
        m_nRunState = kRunning;
        CommandStruct command;
        command.m_eCommand = 1;
        m_xPLVSimsManager.HandleCommand(&command);
        StartLive();
        SetStateButtons();
        return;
    }
    KillAnswerTimer();
    const bool resume = m_nRunState != kRunning;
    m_nRunState = resume ? kRunning : kPaused;
    CommandStruct command;
    command.m_eCommand = resume ? 4 : 3;
    m_xPLVSimsManager.HandleCommand(&command);
    if (resume) {
        if (m_bHelpAutoShown) {
            m_bHelpAutoShown = false;
            m_data.m_nTextMode = 300;
        }
        // At the live end the interrupted turn goes on, so the line and responses that ShowStep
        // replaced are restored from m_data. Anywhere earlier the run continues from the step on
        // show.
        if (history.GetPlayIndex() >= history.GetSize()) {
            ShowHelpText();
            for (int i = 0; i < 3; ++i) {
                SetResponseText(i, m_data.m_astrResponse[static_cast<std::size_t>(i)]);
                if (TButtonText* response = m_apResponse[static_cast<std::size_t>(i)].get(); response && response->HasWindow())
                    ui::updateWindow(response->GetSafeHwnd());
            }
        } else {
            ResumeInsideHistory();
        }
    }
    SetStateButtons();
}

// Plays the recording of response `i`. During a turn by voice the listening is cancelled first, so
// the recognizer does not hear the recording as an answer. In phase 601 or in a turn by click the
// sound just starts; in any other phase the press is ignored.
void CCanvasBasicSims::OnSpeaker(int i) {
    SimsScreenData& d = m_data;
    bool refresh = false;
    if (d.m_nPlayState == 600 && d.m_nAnswerMode == 900) {
        // Notes that the run was not running when the speaker was pressed, since the UnPause below
        // also resumes a run that was paused before.
        if (!Pause()) d.m_bPausePending = true;
        d.m_queue.EmptyQueue();
        UnPause();
        d.m_queue.ReadyEvent().set();
        refresh = true;
    } else if (!(d.m_nPlayState == 601 || (d.m_nPlayState == 600 && d.m_nAnswerMode == 901))) {
        return;
    }
    // Counted before the sound is started, so the count already includes it when the sound reports
    // back.
    ++d.m_nPendingSounds;
    m_xPLVSimsManager.ExternalStartSound(d.m_astrResponseSound[static_cast<std::size_t>(i)], SIMS_SOURCE_RESOURCE,
                                         SIMS_SOUND_OTHER, nullptr, {});
    if (refresh) SetStateButtons();
}

// Answers by click. It builds the same kind of event that a recognized answer gives, with the
// phrase, the action and a fixed score of 8000, and hands it over with the response's sound, so
// the click and the voice lead on through the same path.
void CCanvasBasicSims::OnResponseClick(int i) {
    SimsScreenData& d = m_data;
    // Rows beyond the current number of responses are empty and take no answer.
    if (i >= d.m_nResponseCount) return;
    // A clicked answer has no voice recording, so one left from an earlier attempt at this step is
    // removed.
    sims::DeleteWaveFile(SimsStateList::FormatWaveName(d.m_pSimsStateList.GetPlayIndex()));
    d.m_nMatched = i;
    const CDATACSimUTTER* utterance = m_xPLVSimsManager.CurrentUtterance();
    const std::string actions = utterance != nullptr ? sims::UtterActions(*utterance) : std::string();
    // The row on the screen is not used as the index into the action list; m_abResponseSlot gives
    // the item that belongs to the response in this row.
    const std::string action = ClickAction(actions, d.m_abResponseSlot[static_cast<std::size_t>(i)]);
    if (action.empty()) return;
    auto answer = std::make_unique<SimsSREvent>();
    answer->m_pResult = std::make_unique<SRResultRecord>();
    answer->m_pResult->phrase = d.m_astrResponse[static_cast<std::size_t>(i)];
    answer->m_pResult->action = action;
    answer->m_pResult->score = 8000;
    ++d.m_nPendingSounds;
    m_xPLVSimsManager.ExternalStartSound(d.m_astrResponseSound[static_cast<std::size_t>(i)], SIMS_SOURCE_RESOURCE,
                                         SIMS_SOUND_ANSWER, std::move(answer), {});
}

// Switches between answers by voice (900) and by click (901). The change can come in the middle of
// a turn: going to click cancels a pending recognition, and going back to voice makes the engine
// take up the turn again.
void CCanvasBasicSims::OnMicrophone() {
    SimsScreenData& d = m_data;
    d.m_nAnswerMode = d.m_nAnswerMode == 900 ? 901 : 900;
    if (d.m_nAnswerMode == 901) {
        d.m_nIndicator = 800;
        // True only when this call did the pausing, so a run the learner had paused stays paused.
        const bool paused = m_nRunState == kRunning && Pause();
        if (!d.m_queue.SpeechRecInQueue()) {
            if (paused)
                UnPause();
            else
                d.m_queue.ReadyEvent().set();
        } else {
            d.m_queue.EmptyQueue();
            if (paused) UnPause();
            d.m_queue.ReadyEvent().set();
            sims::DeleteWaveFile(SimsStateList::FormatWaveName(d.m_pSimsStateList.GetPlayIndex()));
            // The listening turn is gone: the learner answers by click now, as after a listening
            // request in click mode.
            d.m_nPlayState = 600;
            d.m_nButtonStatus = 2;
        }
    } else if (d.m_nPlayState == 600) {
        // A paused run is resumed just for the report to the engine and paused again afterwards.
        const bool resumed = m_nRunState == kPaused && UnPause();
        try {
            // The engine is told that the sound is finished, the point at which a turn goes on to
            // the learner's answer. A missing engine and a negative result are both thrown, so
            // that they reach the debug panel by the one catch below.
            CSimsStateEngine* engine = m_xPLVSimsManager.GetStateEngine();
            if (engine == nullptr) throw CSimsException("SegmentDone: StateEngine pointer is NULL", SIMS_E_NOTINIT);
            const HRESULT code = engine->SegmentDone(SIMNTF_SOUNDFINISHED, 0);
            if (code < 0)
                throw CSimsException(
                    sims::Format("Returned error code %x from m_piStateEngine->SegmentDone(SIMNTF_SOUNDFINISHED)",
                                 static_cast<unsigned>(code)),
                    code);
        } catch (const CSimsException& e) {
            sims::ReportFailure(m_xPLVSimsManager.GetDebugPanel(), e);
        }
        if (resumed) Pause();
    }
    SetStateButtons();
}

// Pressing the toggle of the mode on show hides the panel (300); pressing the other one switches
// to it. From 301, Text gives 300 and Translation gives 302. The caller's SetStateButtons then
// shows or hides the panel itself.
void CCanvasBasicSims::ToggleHelp(int mode, const std::string& text) {
    m_data.m_nTextMode = m_data.m_nTextMode == mode ? 300 : mode;
    if (m_data.m_nTextMode != mode) return;
    if (m_pHelpText) m_pHelpText->SetText(text);
    InvalidateControl(m_pHelpText.get());
    ShowHelpTitle();
}

void CCanvasBasicSims::ShowHelpTitle() {
    // A panel kept from an earlier visit or step keeps its title until told: it names the line shown.
    if (!m_pHelpTitle || m_data.m_nTextMode == 300) return;
    const std::string& title = m_data.m_nTextMode == 302 ? m_strTransLabel : m_strTextLabel;
    if (m_pHelpTitle->GetText() == title) return;
    m_pHelpTitle->SetText(title);
    InvalidateControl(m_pHelpTitle.get());
}

// Cases that end in break share the refresh at the bottom. Those that return have refreshed the
// controls themselves, have nothing to refresh, or are leaving the screen.
void CCanvasBasicSims::OnPLVButtonUp(int id) {
    LogInfo("CBSIMS : OnPLVButtonUp %d", id);
    SimsScreenData& d = m_data;
    SimsStateList& history = d.m_pSimsStateList;
    switch (id) {
    case kIdSpeaker1:
    case kIdSpeaker1 + 1:
    case kIdSpeaker1 + 2: OnSpeaker(id - kIdSpeaker1); return;
    case kIdTranslation: ToggleHelp(302, d.m_strTrans); break;
    case kIdText: ToggleHelp(301, d.m_strText); break;
    case kIdResponses:
        d.m_nResponsesShow = d.m_nResponsesShow == 5 ? 0 : 5;
        // Without the panel there is nothing to click, so hiding it in click mode also switches
        // back to voice. The press is posted to the screen itself, because the microphone toggle
        // takes no mouse input while the responses are hidden.
        if (d.m_nResponsesShow == 0 && d.m_nAnswerMode == 901)
            ui::postMessage(GetSafeHwnd(), MSG_FLEXBUTTON_UP, kIdMicrophone, 0);
        break;
    case kIdMicrophone: OnMicrophone(); return;
    case kIdToMenu: shell::PostNavigate(kIdBasicSimsMenu); return;
    case kIdPauseToMenu:
        Pause();
        shell::PostNavigate(kIdBasicSimsMenu);
        return;
    case kIdBack:
        d.m_nIndicator = 800;
        ShowControl(m_pFeedback.get(), false);
        // The index stops at 0 here and at the history's size in the Next case; at the size the
        // screen stands at the live turn.
        if (history.GetPlayIndex() != 0) history.SetPlayIndex(history.GetPlayIndex() - 1);
        ShowStep();
        return;
    case kIdNext:
        if (history.GetPlayIndex() == history.GetSize()) return;
        history.SetPlayIndex(history.GetPlayIndex() + 1);
        ShowStep();
        return;
    case kIdResponse1:
    case kIdResponse1 + 1:
    case kIdResponse1 + 2: OnResponseClick(id - kIdResponse1); return;
    case kIdPauseResume: OnPauseResume(); return;
    default: return;
    }
    SetStateButtons();
}

ui::LRESULT CCanvasBasicSims::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!m_runShown.Holds()) {
        // Away from the screen, or leaving it: a start (the intro prompt ending late) or an end of the
        // run that the leaving reset finds no run to act on.
        if (message == MSG_SIM_START || message == MSG_SIM_INTRO || message == MSG_SIM_EVENT || message == MSG_SIM_WAKE ||
            message == MSG_SIM_DATA_FAILED) {
            LogInfo("CBSIMS : message %x dropped: the screen is not shown", message);
            return 0;
        }
        return CCanvasMenuBase::WindowProc(message, wParam, lParam);
    }
    // Done for every message that arrives while the screen is shown, before the message itself, so
    // the handlers find the queue up to date.
    m_xPLVSimsManager.ServiceQueue();
    switch (message) {
    case MSG_BUTTON_UP:
    case MSG_FLEXBUTTON_UP: OnPLVButtonUp(static_cast<int>(wParam)); return 0;
    case ui::WM_TIMER:
        // Timers with other ids go on to the base class.
        if (wParam == kBasicAnswerTimer) return m_xPLVSimsManager.OnTimerMsg();
        break;
    case MSG_SIM_EVENT: m_xPLVSimsManager.OnSimEvent(wParam, lParam); return 0;
    // Has no work of its own: its arrival alone makes the queue be serviced above.
    case MSG_SIM_WAKE: return 0;
    case MSG_SIM_INTRO: PlayIntro(); return 0;
    case MSG_SIM_START: Start(); return 0;
    case MSG_SIM_SHOW_MOVIE: OnShowMovie(); return 0;
    case MSG_SIM_DATA_FAILED: OnDataFailed(); return 0;
    case ui::WM_ERASEBKGND:
        LogInfo("CBSIMS : OnEraseBkgnd");
        if (m_nBuilding) return 0;
        break;
    default: break;
    }
    return CCanvasMenuBase::WindowProc(message, wParam, lParam);
}
