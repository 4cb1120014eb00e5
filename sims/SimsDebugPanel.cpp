/*
 * Runs the developer panel that halts a simulation before a state change and lets its data be
 * edited. Break pauses the manager's clients, disables the main window and spins a modal loop
 * until OnStep, or OnCancel through it, sets m_bEndLoop. Meanwhile OnCommand opens modal pages;
 * the video and state pages report change flags, which OnStep moves to m_nLoopResult for Break to
 * return. The pages write through pointers obtained from the state engine or the manager's lookup,
 * so there is no copy-back step. Log lines go to one edit control shared by the panels of a
 * variant.
 */
#include "sims/SimsDebugPanel.h"

#include <cstdlib>

#include "data/SimulationRecords.h"
#include "framework/Utility.h"
#include "platform/core/Log.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/ControlMessages.h"
#include "shell/MainFrame.h"
#include "sims/SimsManager.h"

namespace ui = platform::ui;

namespace {

constexpr int kTimecodeScale = 20; // 30 frames a second at 600 units a second
constexpr unsigned kRangeLow = 0;
constexpr unsigned kRangeHigh = 10000;

// A dialog's controls by id.
ui::HWND Item(ui::HWND dialog, unsigned id) { return ui::getDlgItem(dialog, id); }
void SetText(ui::HWND dialog, unsigned id, const std::string& text) { ui::setWindowText(Item(dialog, id), text); }
std::string GetText(ui::HWND dialog, unsigned id) { return ui::getWindowText(Item(dialog, id)); }
void Enable(ui::HWND dialog, unsigned id, bool on) { ui::enableWindow(Item(dialog, id), on); }
void Show(ui::HWND dialog, unsigned id, bool on) { ui::showWindow(Item(dialog, id), on ? ui::SW_SHOW : ui::SW_HIDE); }
bool Checked(ui::HWND dialog, unsigned id) { return ui::sendMessage(Item(dialog, id), ui::BM_GETCHECK, 0, 0) == ui::BST_CHECKED; }
void Check(ui::HWND dialog, unsigned id, bool on) {
    ui::sendMessage(Item(dialog, id), ui::BM_SETCHECK, on ? ui::BST_CHECKED : ui::BST_UNCHECKED, 0);
}
// A number as the page shows it: the 32 bits unsigned.
std::string Unsigned(std::int32_t value) { return std::to_string(static_cast<std::uint32_t>(value)); }
// The text of an edit read back as the same 32 bits (empty or no digits: 0).
std::uint32_t ReadUnsigned(const std::string& text) { return static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 10)); }
// The dialog's range check of an edit: an integer from 0 to 10000.
bool InRange(const std::string& text) {
    // Five characters are enough for 10000, and the limit keeps strtoul far from overflow. A sign
    // or a space fails the digit test; "00042" passes as 42, and "10001" gets as far as the last
    // comparison and fails there.
    if (text.empty() || text.size() > 5) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    const unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
    return value >= kRangeLow && value <= kRangeHigh;
}

} // namespace

// ---- the panel ----

ui::HWND& CSimsDebugPanel::LogSink(SimsVariant variant) {
    // One sink for each simulation variant; user-interface thread only.
    static ui::HWND basic{};
    static ui::HWND conversation{};
    return variant == SimsVariant::Basic ? basic : conversation;
}

std::function<void(CSimsDebugPanel&)>& CSimsDebugPanel::BreakHook() {
    static std::function<void(CSimsDebugPanel&)> hook;
    return hook;
}

CSimsDebugPanel::CSimsDebugPanel(TWnd& owner, CSimsManagerBase& manager, SimsScreenData& data, SimsVariant variant)
    : CDialog(kTemplate, &owner), m_owner(owner), m_manager(manager), m_data(data), m_eVariant(variant) {}

// The sink is cleared while the log control can still be looked up; a handle left behind would
// have SimsDebugLog write to a destroyed window. The comparison keeps a sink that belongs to
// another panel of the same variant.
CSimsDebugPanel::~CSimsDebugPanel() {
    if (HasWindow() && LogSink(m_eVariant) == Item(m_hWnd, kIdLog)) LogSink(m_eVariant) = {};
    DestroyWindow();
}

const char* CSimsDebugPanel::ActiveTitle() const {
    return m_eVariant == SimsVariant::Basic ? "Basic SimsDebug Panel - Active" : "SimsDebug Panel - Active";
}

const char* CSimsDebugPanel::IdleTitle() const {
    return m_eVariant == SimsVariant::Basic ? "Basic SimsDebug Panel" : "SimsDebug Panel";
}

void CSimsDebugPanel::SimsDebugLog(const std::string& line) {
    const ui::HWND sink = LogSink(m_eVariant);
    if (!sink) return;
    // Where the caret is (the end, unless the developer moved it), then a new line.
    ui::sendMessage(sink, ui::EM_REPLACESEL, 0, reinterpret_cast<ui::LPARAM>(line.c_str()));
    ui::sendMessage(sink, ui::WM_CHAR, '\r', 0);
}

void CSimsDebugPanel::ClearLog() {
    if (!HasWindow()) return;
    SetText(m_hWnd, kIdLog, "");
    m_bStepExecute = true;
    Check(m_hWnd, kIdStepExecute, true);
    UpdateStepMode();
}

bool CSimsDebugPanel::CreatePanel() {
    if (HasWindow()) return true;
    // The owner screen is the panel's parent; the window starts hidden.
    const ui::DialogTemplate* t = framework::FindDialogTemplate(kTemplate);
    if (t == nullptr) {
        LogError("Dialog template %u not found", kTemplate);
        return false;
    }
    if (!Create()) return false;
    ui::showWindow(m_hWnd, ui::SW_HIDE);
    return HasWindow();
}

bool CSimsDebugPanel::OnInitDialog() {
    UpdateChecks(false);
    // These rectangles must be taken before UpdateLayout runs, because it resizes the window and
    // moves the check box. The check box is converted from screen to client coordinates, since
    // setWindowPos places a child relative to its parent.
    m_rcCheck = ui::getWindowRect(Item(m_hWnd, kIdShowPanel));
    const ui::Point corner = ui::screenToClient(m_hWnd, {m_rcCheck.left, m_rcCheck.top});
    m_rcCheck = Rect::fromSize(corner.x, corner.y, m_rcCheck.width(), m_rcCheck.height());
    m_rcLog = ui::getWindowRect(Item(m_hWnd, kIdLog));
    m_rcDialog = ui::getWindowRect(m_hWnd);
    UpdateStepMode();
    UpdateLayout();
    if (!LogSink(m_eVariant)) LogSink(m_eVariant) = Item(m_hWnd, kIdLog);
    // Step has meaning only inside a break, so Break enables it and OnStep disables it again.
    Enable(m_hWnd, kIdStep, false);
    return true;
}

// During a break this must also end the loop; otherwise it would keep waiting on a hidden panel
// with the main window disabled.
void CSimsDebugPanel::OnCancel() {
    // Closing hides the panel; the simulation goes on.
    if (m_bInBreak) OnStep();
    ui::showWindow(m_hWnd, ui::SW_HIDE);
}

// Copies between the four flags and their check boxes, in the direction fromControls gives. Code
// that sets a flag itself must update the boxes afterwards, or the next click would read the old
// check mark back over it.
void CSimsDebugPanel::UpdateChecks(bool fromControls) {
    const std::pair<unsigned, bool*> checks[] = {{kIdLogToFile, &m_bLogToFile},
                                                 {kIdShowScope, &m_bShowScope},
                                                 {kIdStepExecute, &m_bStepExecute},
                                                 {kIdShowPanel, &m_bShowPanel}};
    for (const auto& [id, value] : checks) {
        if (fromControls)
            *value = Checked(m_hWnd, id);
        else
            Check(m_hWnd, id, *value);
    }
}

void CSimsDebugPanel::UpdateStepMode() {
    SetText(m_hWnd, kIdStep, m_bStepExecute ? "Step" : "Run");
    m_data.m_nDebugMode = m_bStepExecute ? 2 : 1;
}

// Works from the sizes saved in OnInitDialog, not the current ones, so repeated toggling does not
// shrink the window further.
void CSimsDebugPanel::UpdateLayout() {
    const ui::HWND check = Item(m_hWnd, kIdShowPanel);
    const ui::DWORD style = ui::getStyle(m_hWnd);
    if (m_bShowPanel) {
        ui::desktop().setStyle(m_hWnd, style | ui::WS_CAPTION);
        Show(m_hWnd, kIdLog, m_bShowScope);
        // With a dialog 500 wide and a log 200 wide, hiding the log gives 500 - 200 = 300.
        const int width = m_rcDialog.width() - (m_bShowScope ? 0 : m_rcLog.width());
        ui::setWindowPos(m_hWnd, {}, 0, 0, width, m_rcDialog.height(), ui::SWP_NOMOVE | ui::SWP_NOZORDER);
        ui::setWindowPos(check, {}, m_rcCheck.left, m_rcCheck.top, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER);
    } else {
        ui::desktop().setStyle(m_hWnd, style & ~ui::WS_CAPTION);
        ui::setWindowPos(m_hWnd, {}, 0, 0, m_rcCheck.width() + 4, m_rcCheck.height() + 4, ui::SWP_NOMOVE | ui::SWP_NOZORDER);
        ui::setWindowPos(check, {}, 0, 0, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER);
    }
}

// Blocks until the developer steps or the window goes away, then returns the change flags gathered
// from the pages. If no window can be made it returns 0 before pausing, so PauseClients(true)
// stays paired with PauseClients(false).
int CSimsDebugPanel::Break() {
    if (!HasWindow() && !CreatePanel()) return 0;
    m_manager.PauseClients(true);
    const bool showPanel = m_bShowPanel;
    // A collapsed panel is sized for its check box alone, so it is expanded for the break to make
    // Step reachable; the saved choice is restored afterwards.
    if (!showPanel) {
        m_bShowPanel = true;
        UpdateChecks(false);
        UpdateLayout();
    }
    ui::showWindow(m_hWnd, ui::SW_SHOW);
    ui::desktop().setActiveWindow(m_hWnd);
    Enable(m_hWnd, kIdStep, true);
    ui::setWindowText(m_hWnd, ActiveTitle());
    SimsEngineData view;
    CSimsStateEngine* engine = m_manager.GetStateEngine();
    const bool known = engine != nullptr && engine->GetCurrentData(1, &view) >= 0 && view.m_pChangeState != nullptr;
    LogInfo("SimsDebug: break before state %d", known ? view.m_pChangeState->m_nState : 0);
    // If the loop ended without OnStep, m_nLoopResult may still hold the result of an earlier
    // break, so 0 is returned instead.
    const int flags = RunBreakLoop() ? m_nLoopResult : 0;
    m_bShowPanel = showPanel;
    if (!showPanel) {
        UpdateChecks(false);
        UpdateLayout();
    }
    m_manager.PauseClients(false);
    return flags;
}

bool CSimsDebugPanel::RunBreakLoop() {
    CMainFrame* main = GetMainFrame();
    const ui::HWND mainWnd = main != nullptr ? main->GetSafeHwnd() : ui::HWND{};
    // Remembered so that a main window which was already disabled, by another modal dialog for
    // example, is not enabled here on the way out.
    const bool disabled = mainWnd && ui::isWindowEnabled(mainWnd);
    if (disabled) ui::enableWindow(mainWnd, false);
    ui::enableWindow(m_hWnd, true);
    m_bInBreak = true;
    // Cleared before the hook runs, not after: an end request made from the hook must survive
    // until runModalLoop tests its condition.
    m_bEndLoop = false;
    if (BreakHook()) BreakHook()(*this);
    // The second condition ends the wait when the panel is destroyed during the break, as no click
    // could set m_bEndLoop any more.
    const bool ended = ui::desktop().runModalLoop([this] { return m_bEndLoop || !HasWindow(); });
    m_bInBreak = false;
    if (disabled) ui::enableWindow(mainWnd, true);
    if (mainWnd && HasWindow() && ui::desktop().getActiveWindow() == m_hWnd) ui::desktop().setActiveWindow(mainWnd);
    return ended && m_bEndLoop;
}

void CSimsDebugPanel::OnStep() {
    Enable(m_hWnd, kIdStep, false);
    ui::setWindowText(m_hWnd, IdleTitle());
    // The flags are moved, not copied, so the next break starts from 0 and does not report old
    // edits.
    m_nLoopResult = m_nChangeFlags;
    m_nChangeFlags = 0;
    m_bEndLoop = true;
}

void CSimsDebugPanel::OnPage(unsigned id) {
    CSimsStateEngine* engine = m_manager.GetStateEngine();
    switch (id) {
    case kIdVideo: {
        simsdebug::CSimsDebugVideoDialog page(m_manager, this);
        page.DoModal();
        AddChange(page.GetChange());
        break;
    }
    case kIdAO: {
        simsdebug::CSimsDebugAODialog page(this);
        page.DoModal();
        break;
    }
    case kIdKeys: {
        simsdebug::CSimsDebugKeysDialog page(engine, this);
        page.DoModal();
        ui::desktop().setActiveWindow(m_hWnd);
        break;
    }
    case kIdState: {
        simsdebug::CSimsDebugStateDialog page(engine, m_manager, this);
        page.DoModal();
        AddChange(page.GetChange());
        ui::desktop().setActiveWindow(m_hWnd);
        break;
    }
    default: break;
    }
}

bool CSimsDebugPanel::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (ui::HIWORD(wParam) != ui::BN_CLICKED) return CDialog::OnCommand(wParam, lParam);
    const unsigned id = ui::LOWORD(wParam);
    switch (id) {
    case kIdStep: OnStep(); return true;
    case kIdStepExecute:
        UpdateChecks(true);
        UpdateStepMode();
        return true;
    case kIdShowPanel:
    case kIdShowScope:
        UpdateChecks(true);
        UpdateLayout();
        return true;
    case kIdLogToFile: UpdateChecks(true); return true;
    case kIdVideo:
    case kIdAO:
    case kIdKeys:
    case kIdState: OnPage(id); return true;
    default: return CDialog::OnCommand(wParam, lParam);
    }
}

ui::LRESULT CSimsDebugPanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == ui::WM_DESTROY && LogSink(m_eVariant) == Item(m_hWnd, kIdLog)) LogSink(m_eVariant) = {};
    return CDialog::WindowProc(message, wParam, lParam);
}

// ---- the pages ----

namespace simsdebug {

// The index is the state type, so 3 gives PLAYFALLTHROUGH. The upper bound 10 is the last index of
// the table and must grow with it; other values give nullptr, and the state page then leaves its
// label as it is.
const char* StateTypeName(std::int32_t type) {
    static constexpr const char* kNames[] = {"NORMAL",    "PLAYRETURNPLAY", "PLAYRETURN",  "PLAYFALLTHROUGH",
                                             "GOODSCENE", "BADSCENE",       "SOUNDONLY",   "SCENARIOEND",
                                             "DATAONLY",  "BRANCH",         "PLAYRETURNNOPLAY"};
    return type >= 0 && type <= 10 ? kNames[type] : nullptr;
}

// An early return skips the lookup and leaves m_pUtter unset, which is why the other methods test
// it first. This includes a pending change to state 0, for which no record is looked up.
CSimsDebugVideoDialog::CSimsDebugVideoDialog(CSimsManagerBase& manager, TWnd* parent)
    : CDialog(283, parent), m_manager(manager) {
    CSimsStateEngine* engine = manager.GetStateEngine();
    SimsEngineData view;
    if (engine == nullptr || engine->GetCurrentData(1, &view) < 0 || view.m_pChangeState == nullptr) return;
    m_bPending = view.m_pChangeState->m_eCommand != 0;
    if (m_bPending && view.m_pChangeState->m_nState == 0) return;
    FindDataStruct find;
    find.m_eKind = m_bPending ? 1 : 0;
    find.m_nState = view.m_pChangeState->m_nState;
    SimsAllStruct found;
    if (manager.FindSimsData(&find, &found) >= 0) {
        m_pUtter = found.FirstUtter();
        if (found.State() != nullptr) m_nState = found.State()->m_iSTATE_ID;
    }
    // The lookup struct is released on failure too. m_pUtter is used after this, so the record it
    // points to must outlive found.
    manager.DeleteSimsStruct(&found);
}

bool CSimsDebugVideoDialog::OnInitDialog() {
    SetText(m_hWnd, 1651, Unsigned(m_nState));
    if (m_pUtter != nullptr) {
        SetText(m_hWnd, 1576, FormatTimecode(m_pUtter->m_nMovieStart, kTimecodeScale));
        SetText(m_hWnd, 1579, FormatTimecode(m_pUtter->m_nMovieLength, kTimecodeScale));
    }
    const bool editable = m_bPending && m_pUtter != nullptr;
    Enable(m_hWnd, 1576, editable);
    Enable(m_hWnd, 1579, editable);
    return true;
}

void CSimsDebugVideoDialog::OnOK() {
    if (m_pUtter != nullptr) {
        const int start = ParseTimecode(GetText(m_hWnd, 1576), kTimecodeScale);
        const int length = ParseTimecode(GetText(m_hWnd, 1579), kTimecodeScale);
        if (start != m_pUtter->m_nMovieStart) {
            m_pUtter->m_nMovieStart = start;
            m_nChange = 2;
        }
        if (length != m_pUtter->m_nMovieLength) {
            m_pUtter->m_nMovieLength = length;
            m_nChange = 2;
        }
    }
    EndDialog(ui::IDOK);
}

bool CSimsDebugAODialog::OnInitDialog() {
    const ui::HWND list = Item(m_hWnd, 1442);
    for (const char* action : {"(1) Play Animation", "(2) Hide Animation", "(3) Loop Animation", "(4) Stop Animation"})
        ui::sendMessage(list, ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(action));
    return true;
}

// Keeps a pointer to the key array that GetCurrentData supplies, so OnOK edits that array in
// place. The array must stay valid while the page is open.
CSimsDebugKeysDialog::CSimsDebugKeysDialog(CSimsStateEngine* engine, TWnd* parent) : CDialog(286, parent) {
    SimsEngineData view;
    if (engine != nullptr && engine->GetCurrentData(2, &view) >= 0) {
        m_pKeys = view.m_pKeys;
        m_nCount = view.m_nKeyCount;
    }
}

bool CSimsDebugKeysDialog::OnInitDialog() {
    // The edits are filled for exactly 10 keys. OnOK makes the same test; without it, unfilled
    // edits would be written back as zeros.
    if (m_pKeys == nullptr || m_nCount != 10) return true;
    for (std::size_t i = 0; i < kEdits.size(); ++i) SetText(m_hWnd, kEdits[i], Unsigned(m_pKeys[i]));
    return true;
}

// Values travel as 32 unsigned bits: a key of -1 is shown as 4294967295 and comes back as -1,
// while an emptied edit stores 0.
void CSimsDebugKeysDialog::OnOK() {
    if (m_pKeys != nullptr && m_nCount == 10)
        for (std::size_t i = 0; i < kEdits.size(); ++i)
            m_pKeys[i] = static_cast<std::int32_t>(ReadUnsigned(GetText(m_hWnd, kEdits[i])));
    EndDialog(ui::IDOK);
}

CSimsDebugStateDialog::CSimsDebugStateDialog(CSimsStateEngine* engine, CSimsManagerBase& manager, TWnd* parent)
    : CDialog(287, parent), m_manager(manager) {
    m_bHaveView = engine != nullptr && engine->GetCurrentData(1, &m_view) >= 0 && m_view.m_pChangeState != nullptr;
    if (m_bHaveView) SetNextState(m_view.m_pChangeState->m_nState);
}

// Keeps m_pNext and the engine's m_nState in step: both name a found record, or they are nullptr
// and 0. For example, 15 with no record shows the message and stores 0. State 0 clears the choice
// without a lookup or message.
void CSimsDebugStateDialog::SetNextState(std::int32_t state) {
    m_pNext = nullptr;
    if (state != 0) {
        FindDataStruct find;
        find.m_eKind = 1;
        find.m_nState = state;
        SimsAllStruct found;
        if (m_manager.FindSimsData(&find, &found) >= 0) m_pNext = found.State();
        if (m_pNext == nullptr)
            ui::messageBox(m_hWnd ? m_hWnd : ui::HWND{}, sims::Format("State %d not found, set to 0", state), "SimsDebug",
                           ui::MB_OK);
        m_manager.DeleteSimsStruct(&found);
    }
    if (m_bHaveView) m_view.m_pChangeState->m_nState = m_pNext != nullptr ? m_pNext->m_iSTATE_ID : 0;
}

bool CSimsDebugStateDialog::OnInitDialog() {
    // The three numbers start at 0, as the page's values do.
    for (unsigned id : {1600u, 1601u, 1586u}) SetText(m_hWnd, id, "0");
    const CDATACSimSTATE* current = m_bHaveView ? m_view.m_pCurrentState : nullptr;
    const CDATACSimSTATE* previous = m_bHaveView ? m_view.m_pPrevState : nullptr;
    SetText(m_hWnd, 1592, Unsigned(current != nullptr ? current->m_iSTATE_ID : 0));
    SetText(m_hWnd, 1599, Unsigned(previous != nullptr ? previous->m_iSTATE_ID : 0));
    SetText(m_hWnd, 1600, Unsigned(m_bHaveView && m_view.m_pLoop != nullptr ? *m_view.m_pLoop : 0));
    const auto typeLabel = [&](unsigned id, const CDATACSimSTATE* state) {
        if (const char* name = state != nullptr ? StateTypeName(state->m_nStateType) : nullptr) SetText(m_hWnd, id, name);
    };
    typeLabel(1630, current);
    typeLabel(1631, previous);
    // A pending change makes the next state editable in 1601 and shows its fallthrough in 1586,
    // locked until 1633 is clicked. With nothing pending, 1601 shows the current state's
    // fallthrough read-only, or is hidden when there is no current state.
    const bool pending = m_bHaveView && m_view.m_pChangeState->m_eCommand != 0;
    if (pending) {
        SetText(m_hWnd, 1586, Unsigned(m_pNext != nullptr ? m_pNext->m_nNextState : 0));
        Enable(m_hWnd, 1586, false);
        SetText(m_hWnd, 1601, Unsigned(m_view.m_pChangeState->m_nState));
        typeLabel(1632, m_pNext);
    } else {
        Show(m_hWnd, 1586, false);
        Show(m_hWnd, 1633, false);
        if (current != nullptr) {
            SetText(m_hWnd, 1591, "Fallthrough");
            SetText(m_hWnd, 1601, Unsigned(current->m_nNextState));
            Enable(m_hWnd, 1601, false);
        } else {
            Show(m_hWnd, 1591, false);
            Show(m_hWnd, 1601, false);
        }
    }
    return true;
}

bool CSimsDebugStateDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (ui::HIWORD(wParam) == ui::BN_CLICKED && ui::LOWORD(wParam) == 1633) {
        Enable(m_hWnd, 1586, true);
        Enable(m_hWnd, 1633, false);
        return true;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CSimsDebugStateDialog::OnOK() {
    bool changed = false;
    // With nothing pending, 1601 holds the current state's fallthrough and not a typed choice, so
    // neither edit is applied.
    if (m_bHaveView && m_view.m_pChangeState->m_eCommand != 0) {
        const auto typed = static_cast<std::int32_t>(ReadUnsigned(GetText(m_hWnd, 1601)));
        const auto fallthrough = static_cast<std::int32_t>(ReadUnsigned(GetText(m_hWnd, 1586)));
        // With state 12 loaded, typing 15 differs from its id and triggers a new lookup; typing 0
        // clears the choice. When no state is loaded, 0 changes nothing.
        if ((typed > 0 && m_pNext == nullptr) || (m_pNext != nullptr && typed != m_pNext->m_iSTATE_ID)) {
            SetNextState(typed);
            changed = true;
        }
        // Runs after the lookup, so the number goes to the state that is now next, which may not
        // be the one the page opened with.
        if (Checked(m_hWnd, 1633) && m_pNext != nullptr && m_pNext->m_nNextState != fallthrough) {
            m_pNext->m_nNextState = fallthrough;
            changed = true;
        }
    }
    if (m_bHaveView && m_view.m_pLoop != nullptr) {
        const auto loop = static_cast<std::int32_t>(ReadUnsigned(GetText(m_hWnd, 1600)));
        if (loop != *m_view.m_pLoop) {
            *m_view.m_pLoop = loop;
            changed = true;
        }
    }
    m_nChange = changed ? 1 : 0;
    // The numbers must be from 0 to 10000; the page stays open otherwise (what changed stays changed).
    for (unsigned id : {1600u, 1601u, 1586u}) {
        // Hidden edits are tested too. They pass because OnInitDialog put 0 in them; left empty,
        // they would fail InRange and OK could not close the page.
        const ui::HWND edit = Item(m_hWnd, id);
        if (!InRange(GetText(m_hWnd, id))) {
            ui::messageBox(m_hWnd, "Please enter an integer between 0 and 10000.", "SimsDebug", ui::MB_OK);
            ui::setFocus(edit);
            return;
        }
    }
    EndDialog(ui::IDOK);
}

} // namespace simsdebug
