/*
 * Shows the goals of the open chapter: a picture on the left, a heading and up to four bulleted
 * goals on the right. OnCanvasSetActive creates the picture, records its place in m_rcPicture and
 * posts MSG_CONTROL_COMMAND to its own window. WindowProc answers with RebuildRows, which lays out
 * the labels from that rectangle if m_bDataChanged is set, and FillGoals then writes the chapter's
 * Introduction records into them.
 */
#include "shell/CanvasIntro.h"

#include "data/ChapterRecords.h"
#include "data/InfoManager.h"
#include "framework/ButtonText.h"
#include "framework/ControlCommand.h"
#include "framework/FrameworkApp.h"
#include "framework/LayoutString.h"
#include "framework/Picture.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/WindowSystem.h"
#include "shell/CanvasMenuBase.h"
#include "shell/MainApp.h"
#include "shell/MainFrame.h"
#include "shell/NavBarRules.h"
#include "shell/ScreenIds.h"

namespace ui = platform::ui;

namespace {

constexpr int kGoalsBar = 3;
// A bullet in code page 1252.
const std::string kBullet(1, '\x95');

// The open chapter's Introduction record of `key`, or null.
const CDATACIntroduction* introduction(std::uint32_t key) {
    CMainFrame* frame = GetMainFrame();
    InfoManager* info = frame ? frame->GetInfoManager() : nullptr;
    const SortedDataMap* map = info ? info->m_ChapterDataManager.m_dlIntroduction.GetMap() : nullptr;
    // Keys count from 1: record 1 is the heading and records 2 to 5 are the goals. The cast gives
    // null for a missing record as well as for one of another type.
    return map ? dynamic_cast<const CDATACIntroduction*>(map->Lookup(key)) : nullptr;
}

} // namespace

CCanvasIntro::CCanvasIntro() = default;

CCanvasIntro::~CCanvasIntro() {
    m_pItemPicture.reset();
    m_pBullets.reset();
    m_pGoalLabels.reset();
}

std::string CCanvasIntro::GetIntroPromptName() { return "SND_PROMPT_SCRINTRO" + GetAppString("GoalSound"); }

// Index 0 is the heading and 1 to 4 are the goals; the result is null for other indices and before
// the rows are built.
TButtonText* CCanvasIntro::GetGoalLabel(int index) const {
    return m_pGoalLabels && index >= 0 && index < 5 ? (*m_pGoalLabels)[static_cast<std::size_t>(index)].get() : nullptr;
}

// Bullets have no heading slot, so bullet 0 belongs to goal label 1.
TButtonText* CCanvasIntro::GetBullet(int index) const {
    return m_pBullets && index >= 0 && index < 4 ? (*m_pBullets)[static_cast<std::size_t>(index)].get() : nullptr;
}

// Switches the lesson bar to the goals bar. Ids of other screens are ignored, and so is a call
// while that bar is already current, so its texts are not set twice.
void CCanvasIntro::SetCanvasId(std::uint16_t id) {
    if (id != kIdGoals) return;
    CMainFrame* frame = GetMainFrame();
    if (!frame) return;
    CLessonNavBar& bar = frame->GetLessonBar();
    if (!bar.HasWindow() || bar.GetCurrentBarId() == kGoalsBar) return;
    bar.SelectBar(kGoalsBar);
    bar.SetItemText(kGoalsBar, frame->GetCourseItemText(frame->GetChapter()), nullptr);
    bar.SetItemTitle(shell::LESSON_BAR_EXTENDED_FULL, GetAppString("INTRODUCTION_MAINFRM"));
    bar.SelectItemByValue(kIdGoals);
}

void CCanvasIntro::OnCanvasSetActive() {
    OpenLibrary(0);
    Rect rect;
    framework::COLORREF colour1 = 0, colour2 = 0;
    LoadLayoutString640(kPictureLayoutId, rect, colour1, colour2, false);
    const Rect screen = GetWindowRectInParent();
    // Only the top of the loaded rectangle survives. With the screen's left at 0 and a loaded top
    // of 100, the picture's reference is 20, 100 to 225, 325.
    rect.left = screen.left + 20;
    rect.right = screen.left + 225;
    rect.bottom = rect.top + 225;
    auto anchor = shell::MakeMenuAnchor(this, rect, 5, 3);
    // Kept because RebuildRows measures every label from it.
    m_rcPicture = shell::ApplyAnchor(*anchor);
    m_pItemPicture = std::make_unique<TPicture>();
    m_pItemPicture->Create("ANI_GOALS_PIC", m_rcPicture, this);
    ui::showWindow(m_pItemPicture->GetSafeHwnd(), ui::SW_SHOW);
    AddAnchor(m_pItemPicture->GetSafeHwnd(), std::move(anchor));
    // Posted rather than sent, so the rows are built from the message loop once activation is over
    // and m_rcPicture is set.
    ui::postMessage(m_hWnd, MSG_CONTROL_COMMAND, 0, 0);
}

void CCanvasIntro::OnCanvasKillActive() {
    if (!m_pItemPicture) return;
    // The anchor is found by window handle, so it has to go while the picture still has its
    // window.
    if (m_pItemPicture->HasWindow()) RemoveAnchor(m_pItemPicture->GetSafeHwnd());
    m_pItemPicture.reset();
}

// Clears the flag at once, so a repeated message does nothing and returns false until the flag is
// set again. The rows outlive OnCanvasKillActive, which drops only the picture.
bool CCanvasIntro::RebuildRows() {
    if (!m_bDataChanged) return false;
    m_bDataChanged = false;
    m_pGoalLabels.reset();
    m_pBullets.reset();
    m_pGoalLabels = std::make_unique<std::array<std::unique_ptr<TButtonText>, 5>>();
    m_pBullets = std::make_unique<std::array<std::unique_ptr<TButtonText>, 4>>();
    const int h = g_nFlexButtonHeight;
    const Rect p = m_rcPicture;
    const int right = ui::getClientRect(m_hWnd).right;

    const CDATACIntroduction* first = introduction(1);
    auto& heading = (*m_pGoalLabels)[0];
    heading = std::make_unique<TButtonText>();
    // Without record 1 a fixed text fills the heading.
    heading->CreateLabel(28, first ? first->m_strCaption : std::string("TEMP DATA"), p.right + 50, p.top - 20,
                         right - 20, p.top - 20 + h, this);
    ui::showWindow(heading->GetSafeHwnd(), ui::SW_SHOW);

    // The goals start two button heights below the heading's top. With p.top 100 and h 30 the
    // heading is at 80 and the goals at 140, 200, 260 and 320, each 60 high.
    int y = p.top - 20 + h + h;
    for (std::size_t k = 1; k <= 4; ++k, y += 2 * h) {
        auto& bullet = (*m_pBullets)[k - 1];
        bullet = std::make_unique<TButtonText>(0x10);
        // Bullet and goal are created empty, so rows beyond the chapter's goals stay blank.
        bullet->CreateLabel(28, "", p.right + 64, y, p.right + 90, y + 2 * h, this);
        auto& goal = (*m_pGoalLabels)[k];
        goal = std::make_unique<TButtonText>(0x10);
        goal->CreateLabel(28, "", p.right + 90, y, right - 20, y + 2 * h, this);
        ui::showWindow(bullet->GetSafeHwnd(), ui::SW_SHOW);
        ui::showWindow(goal->GetSafeHwnd(), ui::SW_SHOW);
    }
    // Must follow the loop, as FillGoals writes only into existing labels.
    FillGoals();
    return true;
}

void CCanvasIntro::FillGoals() {
    CMainFrame* frame = GetMainFrame();
    InfoManager* info = frame ? frame->GetInfoManager() : nullptr;
    // Counts all records including the heading: 4 records mean three goals, and the loop runs k
    // from 1 to 3. Records past the fifth are not shown.
    m_nGoalCount = info ? info->m_ChapterDataManager.m_dlIntroduction.GetCount() : 0;
    if (!m_pGoalLabels || !m_pBullets) return;
    for (int k = 1; k < m_nGoalCount && k <= 4; ++k) {
        const CDATACIntroduction* record = introduction(static_cast<std::uint32_t>(k + 1));
        // A gap in the keys leaves that row without text and bullet, and the later goals keep
        // their rows.
        if (!record) continue;
        TButtonText* goal = (*m_pGoalLabels)[static_cast<std::size_t>(k)].get();
        goal->SetText(record->m_strCaption);
        ui::showWindow(goal->GetSafeHwnd(), ui::SW_SHOW);
        ui::invalidateRect(goal->GetSafeHwnd(), nullptr, true);
        (*m_pBullets)[static_cast<std::size_t>(k - 1)]->SetText(kBullet);
    }
}

ui::LRESULT CCanvasIntro::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case MSG_CONTROL_COMMAND:
        return RebuildRows() ? 1 : 0;
    case ui::WM_ERASEBKGND: {
        // The base class erases first; a rule drawn before that would be painted over. The rule
        // stands 30 to the right of the picture and reaches 20 beyond it above and below.
        const LRESULT r = TCanvas::WindowProc(message, wParam, lParam);
        auto* dc = reinterpret_cast<ui::DeviceContext*>(wParam);
        if (dc && m_pItemPicture && m_pItemPicture->HasWindow()) {
            const Rect p = shell::ChildRect(m_hWnd, m_pItemPicture->GetSafeHwnd());
            shell::DrawRule(*dc, {p.right + 30, p.top - 20}, {p.right + 30, p.bottom + 20});
        }
        return r;
    }
    case ui::WM_WINDOWPOSCHANGED: {
        const LRESULT r = TCanvas::WindowProc(message, wParam, lParam);
        if (m_pItemPicture && m_pItemPicture->HasWindow())
            ui::invalidateRect(m_pItemPicture->GetSafeHwnd(), nullptr, true);
        return r;
    }
    default:
        return TCanvas::WindowProc(message, wParam, lParam);
    }
}
