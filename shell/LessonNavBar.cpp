#include "shell/LessonNavBar.h"

#include <algorithm>

#include "framework/Canvas.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "shell/GlobalNavBar.h"
#include "platform/ui/WindowSystem.h"

namespace ui = platform::ui;
using namespace shell;

namespace shell {

void AddNavBarItems(TDataBarToolBar& bar, int barId, const std::vector<NavBarItem>& items) {
    for (const NavBarItem& item : items) {
        if (item.source == NavBarItem::Title::Blank) {
            bar.ClearText(barId);
            continue;
        }
        const std::string title = item.source == NavBarItem::Title::Variable ? GetAppString(item.title) : item.title;
        if (item.value == 0)
            bar.AddItemAuto(barId, title, item.side, item.flags, item.titleStyle, 0, 0);
        else
            bar.AddItem(barId, item.value, title, item.side, item.flags, item.titleStyle, 0, 0);
    }
}

void ArrangeNavBars(TCanvas& screen, CGlobalNavBar& global, CLessonNavBar& lesson,
                    TFrameWindow& frame) {
    const NavBarPlan plan = PlanNavBars(screen.GetFlags());
    const auto show = [&frame](TToolBar& bar, bool visible) {
        if (!bar.HasWindow()) return;
        ui::showWindow(bar.GetSafeHwnd(), visible ? ui::SW_SHOW : ui::SW_HIDE);
        frame.RecalcBars();
    };
    if (plan.changeForm || !plan.showLesson || !lesson.SteppedTo(screen.GetCanvasIdValue())) {
        // The learner has left the lesson (for a menu or another screen of the "Change" bar, or a
        // screen without the bar), or shows a screen other than the one the arrows stepped to ("Atrás",
        // a side screen's way back, any other entry): the section stepped to last no longer stands for
        // the bar's title or its selection (a commit still to come posts nothing); the bar selects the
        // screen's own section below and steps on from it.
        lesson.ForgetSteps();
    }
    if (plan.changeForm) {
        lesson.SelectBar(LESSON_BAR_CHANGE);
        lesson.SetItemText(LESSON_BAR_CHANGE, "Change", &screen);
    }
    if (!plan.showGlobal) {
        show(lesson, false);
        show(global, false);
    } else {
        show(global, true);
        show(lesson, false);
    }
    if (!plan.showLesson) {
        lesson.SetBarState(0);
        screen.SetBarOffset(0);
        return;
    }
    screen.SetBarOffset(lesson.GetHeight());
    lesson.SetBarState(screen.GetLessonBarState());
    show(lesson, true);
    // A screen picks its section before it shows, while the bar may still be hidden (coming from a
    // screen without it), when a selection does nothing: selected now, the arrows step on from it.
    lesson.SelectItemByValue(screen.GetCanvasIdValue());
}

} // namespace shell

CLessonNavBar::BOOL CLessonNavBar::Create(TWnd* parent, const std::string& artwork) {
    if (!TToolBar::Create(parent, artwork)) return 0;
    SetHeights(44, 50, 60);
    SetTitleStyle(24, 0);
    SetHotStyle(22, 0);
    SetItemStyle(23, 0);
    const int mode = GetLayoutMode();
    for (int bar : {LESSON_BAR_EXTENDED, LESSON_BAR_EXTENDED_FULL}) AddNavBarItems(*this, bar, LessonBarItems(bar, mode));
    SelectBar(LESSON_BAR_EXTENDED_FULL);
    SelectBar(LESSON_BAR_EXTENDED);
    for (int bar : {LESSON_BAR_BASIC, LESSON_BAR_BASIC_FULL}) AddNavBarItems(*this, bar, LessonBarItems(bar, mode));
    SelectBar(LESSON_BAR_BASIC);
    AddNavBarItems(*this, LESSON_BAR_CHANGE, LessonBarItems(LESSON_BAR_CHANGE, mode));
    SelectBar(LESSON_BAR_CHANGE);
    return 1;
}

NavigationView CLessonNavBar::ReadNavigation() const {
    if (m_navigationSource) return m_navigationSource();
    NavigationView view;
    TFrameWindow* frame = GetFrameWindow();
    if (!frame) return view;
    view.hasFrame = true;
    if (frame->GetCurrentCanvas()) {
        view.hasCurrentScreen = true;
        view.currentId = frame->GetCurrentCanvasId();
    }
    if (TCanvas* previous = frame->GetPreviousCanvas()) {
        view.hasPreviousScreen = true;
        view.previousId = previous->GetCanvasIdValue();
    }
    return view;
}

int CLessonNavBar::GetBackValue(int barId) { return LessonBackValue(barId, ReadNavigation()); }

std::string CLessonNavBar::GetBackLabel(int barId, int screenId) {
    const std::string variable = LessonBackLabelVariable(barId, screenId, ReadNavigation());
    return variable.empty() ? std::string() : GetAppString(variable);
}

std::string CLessonNavBar::GetItemText(int, int) { return GetAppString("NAVBAR_MENU"); }

int CLessonNavBar::GetCurrentBarId() {
    const TDataBar* bar = GetCurrentBar();
    return bar ? LessonReportedBarId(bar->GetId()) : 0;
}

void CLessonNavBar::SetBarState(int state) {
    // The collapsed and full extended bars share their place: the other one's drawing is stale.
    const TDataBar* current = GetCurrentBar();
    const int id = current ? current->GetId() : 0;
    if (id == LESSON_BAR_EXTENDED || id == LESSON_BAR_EXTENDED_FULL)
        if (TDataBar* twin = FindBar(LessonTwinBar(id))) twin->m_pImage.reset();
    m_nBarState = state;
}

bool CLessonNavBar::SteppedTo(int value) const {
    const TDataBar* stepping = GetSteppingBar();
    return stepping && stepping->m_pSteppedItem && stepping->m_pSteppedItem->m_nValue == value;
}

void CLessonNavBar::SelectItemByValue(int value) {
    if (!IsShown()) return;
    const TDataBar* current = GetCurrentBar();
    const int currentId = current ? current->GetId() : 0;
    if (const int twin = LessonTwinBar(currentId)) {
        if (TDataBar* bar = FindBar(twin)) {
            bar->SelectItemByValue(value);
            // The collapsed bar names the section its full form selected (the full bar, shown, names
            // its own below): a screen reached by "Atrás" reads as its section.
            const TDataBarItem* selected = bar->m_pSelectedItem;
            if ((currentId == LESSON_BAR_EXTENDED || currentId == LESSON_BAR_BASIC) && selected &&
                selected->m_nValue == value)
                SetItemTitle(twin, selected->m_strTitle);
        }
    }
    TDataBarToolBar::SelectItemByValue(value);
}

void CLessonNavBar::SetItemTitle(int barId, const std::string& text) {
    // Bar 3 shows what its full form 4 chose; the basic bars keep each other's.
    if (barId == LESSON_BAR_EXTENDED_FULL || barId == LESSON_BAR_BASIC_FULL || barId == LESSON_BAR_BASIC)
        TDataBarToolBar::SetItemTitle(LessonTwinBar(barId), text);
    TDataBarToolBar::SetItemTitle(barId, text);
}

void CLessonNavBar::HighlightBar(int barId) {
    TDataBarToolBar::HighlightBar(barId);
    SelectItemByValue(ReadNavigation().currentId);
}

void CLessonNavBar::OnItemActivated(int barId, int value) {
    // The collapsed bar's section title opens the full bar.
    if (barId == LESSON_BAR_EXTENDED) HighlightBar(LESSON_BAR_EXTENDED_FULL);
    if (barId == LESSON_BAR_BASIC) HighlightBar(LESSON_BAR_BASIC_FULL);
}

void CLessonNavBar::SetItemText(int barId, const std::string& text, TCanvas* screen) {
    if (screen && barId == LESSON_BAR_CHANGE) {
        TDataBar* bar = FindBar(LESSON_BAR_CHANGE);
        if (TDataBarItem* back = bar ? bar->m_pTitleItem : nullptr) {
            std::string label = GetBackLabel(LESSON_BAR_CHANGE, screen->GetCanvasIdValue());
            if (label.empty()) label = GetAppString("NAVBAR_MENU");
            if (back->m_strTitle != label) Relabel(*bar, *back, label);
        }
    }
    if (screen) {
        const std::string own = GetAppString(screen->GetName());
        if (!own.empty()) {
            TDataBarToolBar::SetItemText(barId, own);
            return;
        }
    }
    if (const int twin = LessonTwinBar(barId)) TDataBarToolBar::SetItemText(twin, text);
    TDataBarToolBar::SetItemText(barId, text);
}

void CLessonNavBar::Relabel(TDataBar& bar, TDataBarItem& item, const std::string& label) {
    // Right-aligned: the label keeps its right edge and grows or shrinks to the left.
    const Rect old = item.m_rect;
    item.m_strTitle = label;
    // Both sides of the measure: a centred item is placed by its height.
    const ui::Size size = MeasureItem(&item);
    item.m_nWidth = size.cx + 10;
    item.m_nHeight = size.cy;
    if (old.empty()) return; // not laid out yet: the first layout places it
    item.m_rect = {old.right - item.m_nWidth, old.top, old.right, old.bottom};
    item.Release();
    if (bar.m_pImage && GetSurface()) {
        const Rect area{std::min(old.left, item.m_rect.left), old.top, old.right, old.bottom};
        bar.m_pImage->Blit(area.left, area.top, GetSurface(), area, GetOpaqueSettings());
    }
    DrawItemNormal(item, bar, nullptr, false);
    if (HasWindow()) ui::invalidateRect(m_hWnd, nullptr, true);
}
