// The navigation bar's items, bars, stepping, timers and mouse; its drawing is in DataBarDrawing.cpp.
#include "framework/DataBarToolBar.h"

#include "framework/FrameWindow.h"
#include "framework/MultimediaTimer.h"
#include "framework/ProgramCursors.h"
#include "platform/core/Log.h"
#include "platform/ui/WindowSystem.h"

namespace ui = platform::ui;

namespace {

// A timer's expiry, posted by the timer thread to the bar's window: wParam the event, lParam its kind.
constexpr ui::UINT kTimerExpired = ui::WM_USER + 0x40;

// The values AddItemAuto hands out, program-wide; user-interface thread only.
int g_lastAutoValue = 1000;

// Posting lets the caller finish before the main window acts on the message. With no main window
// the message is dropped.
void postToMainWindow(ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) {
    if (TFrameWindow* frame = GetFrameWindow(); frame && frame->HasWindow())
        ui::postMessage(frame->GetSafeHwnd(), message, wParam, lParam);
}

} // namespace

TDataBarToolBar::TDataBarToolBar() = default;

TDataBarToolBar::~TDataBarToolBar() {
    // An expiry still to come would reach a bar that is gone: both timers go with it.
    KillTimer(m_nCommitTimer);
    KillTimer(m_nHoverTimer);
    // The ids are already 0 here, so the timer kills under WM_DESTROY find nothing to do.
    DestroyWindow();
}

// ---- bars and items ----

TDataBar* TDataBarToolBar::FindBar(int barId) const {
    for (const auto& bar : m_bars)
        if (bar->GetId() == barId) return bar.get();
    return nullptr;
}

// Does not fail: an unknown id gets a new, empty bar. Bars are held by pointer, so references and
// pointers to them stay good when the vector grows.
TDataBar& TDataBarToolBar::FindOrCreateBar(int barId) {
    if (TDataBar* bar = FindBar(barId)) return *bar;
    m_bars.push_back(std::make_unique<TDataBar>(this, barId));
    return *m_bars.back();
}

TDataBarToolBar::BOOL TDataBarToolBar::AddItem(int barId, int value, const std::string& title, int side,
                                               std::uint32_t flags, std::uint16_t normalStyle,
                                               std::uint16_t hoverStyle, std::uint16_t selectedStyle) {
    // The only failure is a bar without a window; a value already present counts as success.
    if (!HasWindow()) return 0;
    TDataBar& bar = FindOrCreateBar(barId);
    // Values are unique within a bar. A second item with the same value is not added, and the
    // first keeps its title, flags and styles.
    if (bar.FindItem(value)) return 1;
    // A style of 0 takes the default in force now. The item stores the id, so later changes of the
    // defaults do not reach it.
    auto item = std::make_unique<TDataBarItem>(this, value, title, side, flags, normalStyle ? normalStyle : m_wDefaultStyles[0],
                                               hoverStyle ? hoverStyle : m_wDefaultStyles[1],
                                               selectedStyle ? selectedStyle : m_wDefaultStyles[2]);
    // Only the item's own flag is set; the bar's m_pSelectedItem stays as it was. That is why a
    // click clears the flag on all items of the bar, not just on that pointer.
    if (flags & DBI_SELECTED) item->m_bSelected = 1;
    if (flags & DBI_TITLE) bar.m_pTitleItem = item.get();
    bar.m_items.push_back(std::move(item));
    return 1;
}

TDataBarToolBar::BOOL TDataBarToolBar::AddItemAuto(int barId, const std::string& title, int side, std::uint32_t flags,
                                                   std::uint16_t normalStyle, std::uint16_t hoverStyle,
                                                   std::uint16_t selectedStyle) {
    // Incremented before use, so the first value is 1001. The number is used up even when AddItem
    // returns 0.
    return AddItem(barId, ++g_lastAutoValue, title, side, flags, normalStyle, hoverStyle, selectedStyle);
}

// Adds a blank static item and removes nothing. Each call takes a fresh value, so repeated calls
// are not merged as duplicates.
void TDataBarToolBar::ClearText(int barId) { AddItemAuto(barId, " ", 1, DBI_STATIC | DBI_CENTRED, 0, 0, 0); }

// Sets the default for the normal look, used by items added later with normal style 0.
void TDataBarToolBar::SetTitleStyle(std::uint16_t style, BOOL redraw) {
    m_wDefaultStyles[0] = style;
    if (redraw && HasWindow()) ui::invalidateRect(m_hWnd, nullptr, true);
}

// Sets the default for the hover look, index 1.
void TDataBarToolBar::SetItemStyle(std::uint16_t style, BOOL redraw) {
    m_wDefaultStyles[1] = style;
    if (redraw && HasWindow()) ui::invalidateRect(m_hWnd, nullptr, true);
}

// Sets the default for the selected look, index 2.
void TDataBarToolBar::SetHotStyle(std::uint16_t style, BOOL redraw) {
    m_wDefaultStyles[2] = style;
    if (redraw && HasWindow()) ui::invalidateRect(m_hWnd, nullptr, true);
}

// A non-zero id is remembered; 0 applies the remembered one again. SelectBar(5) followed by
// SelectBar(0) highlights bar 5 both times, and 0 before any id does nothing.
void TDataBarToolBar::SelectBar(int barId) {
    if (barId != 0) m_nPendingBarId = barId;
    if (m_nPendingBarId != 0) HighlightBar(m_nPendingBarId);
}

void TDataBarToolBar::HighlightBar(int barId) {
    for (const auto& bar : m_bars) {
        // An id that matches no bar clears the highlight on all of them but leaves m_pCurrentBar
        // where it was.
        bar->m_bHighlighted = bar->GetId() == barId;
        if (bar->m_bHighlighted && m_pCurrentBar != bar.get()) {
            m_pCurrentBar = bar.get();
            m_bNeedsRedraw = true;
        }
    }
    // The flag is not reset here, so while it stays set each call asks for another repaint.
    if (m_bNeedsRedraw && HasWindow()) ui::invalidateRect(m_hWnd, nullptr, true);
}

void TDataBarToolBar::SelectItemByValue(int value) {
    if (m_bShown && m_pCurrentBar) m_pCurrentBar->SelectItemByValue(value);
}

// ---- stepping ----

TDataBarItem* TDataBarToolBar::StepNext(int barId) { return Step(barId, true); }

TDataBarItem* TDataBarToolBar::StepPrevious(int barId) { return Step(barId, false); }

// Moves the selection at once but delays the navigation. Each step cancels the commit of the one
// before, so a quick run of steps posts one message, for the item reached last.
TDataBarItem* TDataBarToolBar::Step(int barId, bool forward) {
    KillTimer(m_nCommitTimer);
    TDataBar& bar = FindOrCreateBar(barId);
    if (forward)
        m_strCurrentText.clear();
    else
        LogError("Data Bar Set %p", static_cast<void*>(&bar));
    m_pSteppingBar = &bar;

    // The selectable item after the selected one, wrapping once; both directions walk alike.
    const auto& items = bar.m_items;
    const std::size_t n = items.size();
    TDataBarItem* result = nullptr;
    bool passed = false;
    // The first pass looks for the selected item and takes the next selectable one. With A, B, C
    // selectable and C selected, stepping forward clears C in pass 0 and finds A in pass 1. If A
    // is the only selectable item, it is cleared and then found again.
    for (int pass = 0; pass < 2 && !result; ++pass) {
        for (std::size_t k = 0; k < n && !result; ++k) {
            // Stepping back reads the same list from its end: with four items, k = 0 is index 3.
            TDataBarItem& item = *items[forward ? k : n - 1 - k];
            if (item.IsSelectable() && passed) {
                result = &item;
            } else if (item.m_bSelected) {
                item.m_bSelected = 0;
                if (bar.m_pHoverItem) bar.m_pHoverItem->m_bSelected = 0;
                passed = true;
            }
        }
        // Set even when nothing was selected, so the second pass then takes the first selectable
        // item in the walking direction.
        passed = true;
    }
    // Reached when the bar is empty or has no selectable item. The earlier commit is already
    // cancelled by then.
    if (!result) return nullptr;
    result->m_bSelected = 1;
    bar.m_pHoverItem = bar.m_pSelectedItem = result;
    LogError("Next Button %p", static_cast<void*>(result));

    auto dc = WindowDC();
    DrawItemSelected(*result, bar, dc ? &*dc : nullptr, &bar == m_pCurrentBar);
    // The commit timer's handler reads the value to navigate to from here, through m_pSteppingBar.
    bar.m_pSteppedItem = result;
    m_strCurrentText = result->m_strTitle;
    // SetItemTitle may end this object. Once the token has expired, neither members nor the
    // result, which the bar owns, may be touched.
    const auto alive = GetLifeToken();
    SetItemTitle(bar.GetId(), result->m_strTitle);
    if (alive.expired()) return nullptr;
    m_nCommitTimer = StartTimer(kCommitDelayMs, COMMIT_TIMER);
    // An id of 0 means no timer could be started, so the navigation is posted without delay.
    if (m_nCommitTimer == 0) postToMainWindow(MSG_NAVIGATE, static_cast<ui::WPARAM>(bar.GetId()), result->m_nValue);
    return result;
}

// A commit timer already running is left alone; when it expires it finds no stepped item and posts
// no navigation.
void TDataBarToolBar::ForgetSteps() {
    m_strCurrentText.clear();
    for (const auto& bar : m_bars) bar->m_pSteppedItem = nullptr;
}

// ---- timers ----

std::uint32_t TDataBarToolBar::StartTimer(std::uint32_t delayMs, TimerKind kind) {
    if (!HasWindow()) return 0;
    // The timer thread only posts: the bar's state is the user-interface thread's.
    const HWND target = m_hWnd;
    // The callback captures the window handle and kind by value, not this object. The event id
    // travels along so that OnTimerExpired can recognise a stale message.
    return framework::SetTimerEvent(delayMs, false, [target, kind](std::uint32_t eventId) {
        ui::postMessage(target, kTimerExpired, eventId, kind);
    });
}

// Zeroing the caller's id makes repeated kills harmless, and an expiry already in the message
// queue no longer matches it.
void TDataBarToolBar::KillTimer(std::uint32_t& timer) {
    if (timer != 0) framework::KillTimerEvent(timer);
    timer = 0;
}

void TDataBarToolBar::OnTimerExpired(std::uint32_t eventId, TimerKind kind) {
    if (kind == COMMIT_TIMER) {
        // An expiry of a timer killed or replaced since (a click, a later step) does nothing.
        if (eventId != m_nCommitTimer) return;
        KillTimer(m_nCommitTimer);
        LogError("Data Bar Read %p", static_cast<void*>(m_pSteppingBar));
        if (m_pSteppingBar) {
            TDataBarItem* stepped = m_pSteppingBar->m_pSteppedItem;
            LogError("Arrow Button Read %p", static_cast<void*>(stepped));
            if (stepped)
                postToMainWindow(MSG_NAVIGATE, static_cast<ui::WPARAM>(m_pSteppingBar->GetId()), stepped->m_nValue);
        }
        // Applies the remembered bar again after the commit, whether or not a navigation was
        // posted.
        SelectBar(0);
        return;
    }
    if (eventId != m_nHoverTimer) return;
    KillTimer(m_nHoverTimer);
    // Activates the item hovered now, read at expiry; with no hover item nothing happens.
    if (m_pCurrentBar && m_pCurrentBar->m_pHoverItem)
        OnItemActivated(m_pCurrentBar->GetId(), m_pCurrentBar->m_pHoverItem->m_nValue);
}

// ---- the mouse ----

void TDataBarToolBar::EnterItem(TDataBar& bar, TDataBarItem& item, ui::DeviceContext& dc) {
    // Only the last item entered may activate: an earlier hover timer never fires.
    KillTimer(m_nHoverTimer);
    if ((item.GetFlags() & DBI_HOVER_ACTIVATES) && item.m_pOwner) {
        m_nHoverTimer = StartTimer(kHoverDelayMs, HOVER_TIMER);
        // Without a timer the item is activated at once. That may end this object, and bar and
        // item with it, hence the token check before drawing.
        if (m_nHoverTimer == 0) {
            const auto alive = GetLifeToken();
            OnItemActivated(bar.GetId(), item.m_nValue);
            if (alive.expired()) return;
        }
    }
    // Static is tested first, so a static item is drawn normal even if it is marked selected.
    if (item.IsStatic())
        DrawItemNormal(item, bar, nullptr, false);
    else if (item.m_bSelected)
        DrawItemSelected(item, bar, nullptr, false);
    else
        DrawLook(item, bar, TDataBarItem::LOOK_HOVER, &dc, true); // on screen only: a repaint removes it
}

// Selects the item under the mouse, updates its drawing and posts the navigation. A click also
// overrides stepping: stepped items are forgotten and the pending commit is cancelled.
ui::LRESULT TDataBarToolBar::OnLButtonDown(WPARAM flags, ui::Point p) {
    if (TFrameWindow* frame = GetFrameWindow(); frame && frame->HasWindow())
        ui::desktop().setActiveWindow(frame->GetSafeHwnd());
    if (!m_pCurrentBar) return Default(ui::WM_LBUTTONDOWN, flags, ui::pointToLParam(p));
    m_strCurrentText.clear();
    // With the mouse captured, presses over other windows arrive here too; they are ignored.
    if (ui::windowFromPoint(ui::clientToScreen(m_hWnd, p)) != m_hWnd) return 0;
    ui::setCapture(m_hWnd);
    m_bPressPending = true;
    m_bCaptured = true;
    TDataBar& bar = *m_pCurrentBar;
    TDataBarItem* item = bar.ItemAt(p.x, p.y);
    if (!item) return 0;
    // The click activates: a hover activation still to come would repeat it.
    KillTimer(m_nHoverTimer);
    // Copied now because the calls below may end this object; the token tells whether they did.
    const int barId = bar.GetId();
    const auto alive = GetLifeToken();
    // A static item that activates on hover activates the hover item's value directly, and no
    // navigation is posted.
    if ((item->GetFlags() & DBI_HOVER_ACTIVATES) && item->IsStatic() && bar.m_pHoverItem) {
        OnItemActivated(barId, bar.m_pHoverItem->m_nValue);
        return 0;
    }
    // Value 0 means there is nothing to navigate to. This also stops a title item whose own value
    // is 0 before its bar value is looked up.
    if (item->IsStatic() || item->m_nValue == 0) return Default(ui::WM_LBUTTONDOWN, flags, ui::pointToLParam(p));

    auto dc = WindowDC();
    ui::DeviceContext* screen = dc ? &*dc : nullptr;
    if (item->IsSelectable()) {
        // Stepping may have left a selected item in a different bar; it is deselected before the
        // stepped items are forgotten.
        if (m_pSteppingBar && m_pSteppingBar != &bar && m_pSteppingBar->m_pSteppedItem) {
            TDataBarItem& other = *m_pSteppingBar->m_pSteppedItem;
            other.m_bSelected = 0;
            DrawItemNormal(other, bar, screen, true);
        }
        if (bar.m_pSteppedItem) {
            bar.m_pSteppedItem->m_bSelected = 0;
            DrawItemNormal(*bar.m_pSteppedItem, bar, screen, true);
        }
        for (const auto& each : m_bars) each->m_pSteppedItem = nullptr;
        LogInfo("++++++++++++++++++++++KillArrowButtons");
        // With no stepped item left a pending commit would post nothing: it goes now.
        KillTimer(m_nCommitTimer);
        // The old selection is redrawn before the new one, so clicking the item already selected
        // still ends with the selected look.
        if (bar.m_pSelectedItem) {
            bar.m_pSelectedItem->m_bSelected = 0;
            DrawItemNormal(*bar.m_pSelectedItem, bar, screen, true);
        }
        for (const auto& each : bar.m_items) each->m_bSelected = 0;
        item->m_bSelected = 1;
        DrawItemSelected(*item, bar, screen, true);
        bar.m_pSelectedItem = item;
        SelectBar(0);
        SetItemTitle(barId, item->m_strTitle);
        if (alive.expired()) return 0;
    } else {
        DrawLook(*item, bar, TDataBarItem::LOOK_SELECTED, screen, true); // a pressed look, not kept
    }

    int value = item->m_nValue;
    if (item->GetFlags() & DBI_TITLE) {
        // A title item navigates to the value of its bar rather than its own. A bar value of 0
        // restores the earlier navigation through the main window and posts nothing.
        value = GetBarValue(barId);
        if (alive.expired()) return 0;
        if (value == 0) {
            if (TFrameWindow* frame = GetFrameWindow()) frame->RestoreNavigation(nullptr);
            return 0;
        }
    }
    postToMainWindow(MSG_NAVIGATE, static_cast<ui::WPARAM>(barId), value);
    return 0;
}

ui::LRESULT TDataBarToolBar::OnMouseMove(WPARAM flags, ui::Point p) {
    auto dc = WindowDC();
    if (ui::windowFromPoint(ui::clientToScreen(m_hWnd, p)) == m_hWnd) {
        if (!m_bCaptured) {
            // Capture keeps the moves coming once the mouse has left the window, which is how the
            // leaving branch below gets to run.
            ui::setCapture(m_hWnd);
            m_bCaptured = true;
        }
        if (TDataBar* bar = m_pCurrentBar) {
            TDataBarItem* item = bar->ItemAt(p.x, p.y);
            if (bar->m_pHoverItem && bar->m_pHoverItem != item) {
                // Repainting removes the hover look of the item just left, which was drawn on
                // screen only.
                if (dc) Repaint(*dc, {});
            } else {
                // Cleared even when the mouse is still on the same item, so the test below enters
                // it again on each move. EnterItem restarts the hover timer, and the delay
                // therefore counts from the last move.
                bar->m_pHoverItem = nullptr;
            }
            if (item) {
                const bool plain = item->IsStatic() || item->m_bSelected;
                ui::setCursor(plain ? ui::loadCursor(ui::SystemCursor::Arrow)
                                    : framework::LoadProgramCursor(framework::kHandCursorId));
                if (bar->m_pHoverItem != item) {
                    bar->m_pHoverItem = item;
                    if (dc) EnterItem(*bar, *item, *dc);
                }
            } else {
                ui::setCursor(ui::loadCursor(ui::SystemCursor::Arrow));
            }
        }
    } else {
        // Leaving the window undoes the hover state: the timer is stopped, capture given back if
        // still held, and a repaint clears the hover look.
        KillTimer(m_nHoverTimer);
        ui::setCursor(ui::loadCursor(ui::SystemCursor::Arrow));
        if (m_pCurrentBar) m_pCurrentBar->m_pHoverItem = nullptr;
        if (ui::getCapture() == m_hWnd) ui::releaseCapture();
        m_bCaptured = false;
        SelectBar(0);
        if (dc) Repaint(*dc, {});
    }
    return HasWindow() ? Default(ui::WM_MOUSEMOVE, flags, ui::pointToLParam(p)) : 0;
}

ui::LRESULT TDataBarToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ui::WM_MOUSEMOVE: return OnMouseMove(wParam, ui::lParamToPoint(lParam));
    case ui::WM_LBUTTONDOWN: return OnLButtonDown(wParam, ui::lParamToPoint(lParam));
    case ui::WM_LBUTTONDBLCLK:
        // The second press of a double click adds nothing, wherever it lands: the first press may
        // have led to another screen or opened a full bar, and what lies under the mouse now is
        // nothing the learner aimed at.
        LogInfo("Data bar: the second press of a double click adds nothing");
        return Default(message, wParam, lParam);
    case ui::WM_LBUTTONUP: return Default(message, wParam, lParam);
    // A result of 1 ends the handling, so default processing does not put another cursor in place.
    case ui::WM_SETCURSOR: return 1; // the mouse move picks the cursor
    case ui::WM_CAPTURECHANGED:
        // lParam is the window gaining the capture. If it is another one, clearing the flag lets
        // the next mouse move capture again.
        if (HWND::fromParam(static_cast<std::uintptr_t>(lParam)) != m_hWnd) m_bCaptured = false;
        return 0;
    case ui::WM_SHOWWINDOW: {
        // The base class handles the message first, so m_bShown still has its old value meanwhile.
        // SelectItemByValue does nothing while it is false.
        const LRESULT r = TToolBar::WindowProc(message, wParam, lParam);
        m_bShown = wParam != 0;
        return r;
    }
    case ui::WM_DESTROY:
        // Timers stop while the handle they post to still exists; the base class then handles the
        // message as usual.
        KillTimer(m_nCommitTimer);
        KillTimer(m_nHoverTimer);
        break;
    case kTimerExpired: OnTimerExpired(static_cast<std::uint32_t>(wParam), static_cast<TimerKind>(lParam)); return 0;
    default: break;
    }
    return TToolBar::WindowProc(message, wParam, lParam);
}
