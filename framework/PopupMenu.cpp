/*
 * Lays out menu rows, draws them once into an off-screen bitmap and slides that bitmap into a
 * top-most window. TrackPopup starts it: the rows are measured and stacked, CreateWindow makes or
 * moves the window, and SlideOpen renders and animates. After that, mouse moves change the hover
 * row, and two timers open submenus and notice that the pointer has left. The hover row links a
 * menu to its open submenu and m_pParentMenu links back, so closing finds the deepest menu by
 * hover and then climbs by parent. Messages sent to the opener or owner may delete the menu, so a
 * life token is checked after several of them.
 */
#include "framework/PopupMenu.h"

#include <algorithm>
#include <array>

#include "framework/ControlPalette.h"
#include "framework/FrameworkApp.h"
#include "framework/ProgramCursors.h"
#include "platform/core/Clock.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/ShownText.h"
#include "platform/ui/WindowSystem.h"

namespace ui = platform::ui;

namespace {

constexpr const char* kPopupClassName = "PLVPopMenuClass";
// Also the mark by which MeasureItem gives a row half height.
constexpr const char* kSeparatorText = "-----";
constexpr unsigned kOpenLeft = 8;
// Together with the 10 pixels TextBox leaves free at the right, this makes up the 30 that
// MeasureItem adds to the text width; change them together.
constexpr int kStripWidth = 20;
constexpr std::uint32_t kSlidePollMs = 5;

// Answers a reference either to the item's own font or to one shared fixed font made on first use,
// so the result must not outlive the item.
const ui::FontPtr& fontOf(const TPopupMenu::Item& item) {
    static const ui::FontPtr fixed = ui::Font::ansiFixed();
    return item.m_font ? item.m_font : fixed;
}

// A null font stays null, which fontOf later reads as the fixed font.
ui::FontPtr copyOf(const ui::FontPtr& font) { return font ? ui::Font::create(font->logFont()) : nullptr; }

} // namespace

TPopupMenu::TPopupMenu() = default;

TPopupMenu::~TPopupMenu() {
    // Submenus going with their items must not walk back into a menu that is going too.
    m_bDestroying = true;
    // Done while the object is still a TPopupMenu and its items still exist, because WM_DESTROY is
    // handled by this class's WindowProc.
    DestroyWindow();
    ClearItems();
}

void TPopupMenu::ClearItems() {
    m_bRebuild = true;
    // Both point into m_items, so they are dropped before the items are freed.
    m_pHover = m_pPrevious = nullptr;
    m_items.clear();
}

TPopupMenu::BOOL TPopupMenu::AppendItem(std::uint32_t type, std::uint32_t id, const std::string& text, HWND window,
                                        unsigned format, int value, const FontPtr& font) {
    auto item = std::make_unique<Item>();
    item->m_nId = id;
    // Vertical centring in drawText works only for single-line text, which is why both format bits
    // are added below whatever the caller passes.
    item->m_dwFlags = type | POPUP_OWNERDRAW;
    item->m_crText = GetAppColor("BLACK");
    item->m_nFormat = format | ui::DT_SINGLELINE | ui::DT_VCENTER;
    item->m_strText = (type & POPUP_SEPARATOR) ? kSeparatorText : text;
    item->m_font = copyOf(font);
    item->m_window = window;
    m_items.push_back(std::move(item));
    return 1;
}

TPopupMenu::BOOL TPopupMenu::AppendItem(std::uint32_t type, std::unique_ptr<TPopupMenu> submenu, const std::string& text,
                                        HWND window, unsigned format, int value, const FontPtr& font) {
    AppendItem(type | POPUP_SUBMENU, 0, text, window, format, value, font);
    // The text form has just put the new record at the back of the list, with id 0; the submenu is
    // attached to that record.
    Item& item = *m_items.back();
    if (submenu) submenu->m_pParentMenu = this;
    item.m_pSubmenu = std::move(submenu);
    return 1;
}

// The height and width are the text's plus padding: a text of 80 by 16 gives a row of 110 by 20,
// and TextBox then leaves exactly 80 for the text. A separator row gets half the height, here 10.
// The position is set later by TrackPopup.
void TPopupMenu::MeasureItem(Item& item) const {
    const ui::Size extent = fontOf(item)->textExtent(item.m_strText);
    item.m_rect = {0, 0, extent.cx + 30, extent.cy + 4};
    if (item.m_strText == kSeparatorText) item.m_rect.bottom = (extent.cy + 4) / 2;
}

// The owner receives the choice and the opener hears of closing; both are stored even when there
// are no items and the answer is 0. A menu with a parent slides in from the left and takes neither
// the mouse capture nor the keys, as those belong to the top menu.
TPopupMenu::BOOL TPopupMenu::TrackPopup(unsigned flags, int x, int y, HWND owner, HWND opener, TPopupMenu* parent) {
    m_owner = owner;
    m_opener = opener;
    m_pParentMenu = parent;
    if (parent) m_nDirection = 3;
    if (m_items.empty()) return 0;
    m_pHover = m_pPrevious = nullptr;
    // Asks SlideOpen for one animation; without it the bitmap is simply copied to the window.
    m_bSlidePending = true;
    if (HasWindow() && m_bRebuild) {
        const Rect client = ui::getClientRect(m_hWnd).offset(x, y);
        ui::setWindowPos(m_hWnd, ui::HWND_TOPMOST, client.left, client.top, client.width(), client.height(),
                         ui::SWP_NOREDRAW);
        ui::showWindow(m_hWnd, ui::SW_SHOW);
        m_bShown = true;
        SlideOpen();
        if (opener && !parent) SetKeyReader(this);
        return 1;
    }
    // Stacked one below the other, each as wide as the widest.
    m_rcItems = {};
    // Each row starts at the bottom of the area so far, so rows of 20, 10 and 20 pixels get tops
    // 0, 20 and 30. The widths still differ here; only the area's right edge takes the widest.
    for (const auto& item : m_items) {
        MeasureItem(*item);
        item->m_rect = Rect::fromSize(m_rcItems.left, m_rcItems.bottom, item->m_rect.width(), item->m_rect.height());
        m_rcItems.right = std::max(m_rcItems.right, item->m_rect.right);
        m_rcItems.bottom = item->m_rect.bottom;
    }
    for (const auto& item : m_items) item->m_rect = item->m_rect.offset(kMargin, kMargin);
    // The inflate moves the corner back by the margin, and the extra kMargin in the offset cancels
    // that. With an item area of 100 by 60 opened at (200, 150), the window is 200 to 306 across
    // and 150 to 216 down. Opening to the left keeps the size and puts the right edge at 200, so
    // the left one is at 94.
    Rect window = m_rcItems.inflate(kMargin, kMargin).offset(x + kMargin, y + kMargin);
    m_rcItems = m_rcItems.offset(kMargin, kMargin);
    if (flags & kOpenLeft) window = Rect::fromSize(x - window.width(), window.top, window.width(), window.height());
    const BOOL made = CreateWindow(owner, window, m_nMenuId);
    // Must come before SlideOpen, which draws the rows: each is stretched to the common width so
    // that its background and hit area reach the inner edge.
    for (const auto& item : m_items) item->m_rect.right = m_rcItems.right;
    SlideOpen();
    if (opener && !parent && HasWindow()) {
        ui::setCapture(m_hWnd);
        SetKeyReader(this);
    }
    return made;
}

// The rectangle is in screen coordinates, since the window is a child of the desktop. A menu id
// already set is kept; the one passed counts only while the stored id is negative. Answers 0 if
// the window can't be made, and SlideOpen then does nothing.
TPopupMenu::BOOL TPopupMenu::CreateWindow(HWND owner, const Rect& rect, int id) {
    if (m_nMenuId < 0) m_nMenuId = id;
    if (HasWindow()) {
        // Opened again: the one window of this menu moves to its new place.
        m_bRebuild = true;
        // Moved without a repaint, because SlideOpen renders a bitmap of the new size and draws
        // it.
        ui::moveWindow(m_hWnd, rect, false);
    } else {
        ui::WindowClass cls;
        cls.name = kPopupClassName;
        cls.style = ui::CS_OWNDC;
        cls.proc = &TWnd::BoundProc;
        cls.cursor = framework::LoadProgramCursor(framework::kHandCursorId);
        ui::registerClass(cls);
        const ui::DWORD ex = ui::WS_EX_CONTROLPARENT | ui::WS_EX_TOOLWINDOW | ui::WS_EX_TOPMOST | ui::WS_EX_NOPARENTNOTIFY;
        if (!CreateBound(ex, kPopupClassName, "PLVPopMenu", ui::WS_CHILD, rect, ui::desktop().desktopWindow(), 0)) return 0;
    }
    // Applied to a reused window as well, so a submenu opened later lies above its parent.
    ui::setWindowPos(m_hWnd, ui::HWND_TOPMOST, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE);
    ui::showWindow(m_hWnd, ui::SW_SHOW);
    m_bShown = true;
    return 1;
}

// ---- drawing ----

void TPopupMenu::DrawItem(ui::DeviceContext& dc, const Item& item) const {
    const Rect& r = item.m_rect;
    const ui::COLORREF tan = GetAppColor("TAN");
    dc.fillSolidRect({r.left, r.top, r.left + kStripWidth, r.bottom}, tan);
    dc.fillSolidRect({r.left + kStripWidth, r.top, r.right, r.bottom}, tan);
    const int middle = (r.top + r.bottom) / 2;
    if (item.m_dwFlags & POPUP_SEPARATOR) {
        dc.setPen(item.m_crText, 1);
        dc.moveTo({r.left + 1, middle});
        dc.lineTo({r.right - 1, middle});
        return;
    }
    dc.setBkMode(ui::TRANSPARENT);
    dc.setTextColor(item.m_crText);
    dc.selectFont(fontOf(item));
    Rect text = TextBox(item);
    dc.drawText(item.m_strText, text, item.m_nFormat);
    if (item.m_dwFlags & POPUP_SUBMENU) {
        // With a row ending at 103 and its middle at 13, the corners are (95, 9), (99, 13) and
        // (95, 17), inside the 10 pixels that TextBox keeps clear of text.
        const std::array<ui::Point, 3> triangle{{{r.right - 8, middle - 4}, {r.right - 4, middle}, {r.right - 8, middle + 4}}};
        dc.setPen(item.m_crText, 1);
        dc.setBrush(item.m_crText);
        dc.polygon(triangle);
    }
}

TPopupMenu::Rect TPopupMenu::TextBox(const Item& item) {
    const Rect& r = item.m_rect;
    return {r.left + kStripWidth, r.top, r.right - 10, r.bottom};
}

void TPopupMenu::ReportShownTexts(std::vector<ui::ShownText>& texts) {
    // Nothing is drawn on this bitmap; it only supplies a device context with a palette and font.
    // The colour, font, box and format must stay the same as in DrawItem, or the reported text
    // will differ from the one on screen.
    ui::Bitmap scratch(1, 1);
    ui::DeviceContext dc(scratch);
    framework::SelectPalette(dc, framework::CopyActivePalette());
    for (const auto& item : m_items) {
        if (item->m_dwFlags & POPUP_SEPARATOR) continue;
        dc.setTextColor(item->m_crText);
        dc.selectFont(fontOf(*item));
        texts.push_back(ui::drawnText(dc, item->m_strText, TextBox(*item), item->m_nFormat));
    }
}

void TPopupMenu::Render(ui::DeviceContext& windowDc) {
    const Rect client = ui::getClientRect(m_hWnd);
    // Sized from the window's client area, so the window must already have its final size and the
    // rows their final rectangles.
    m_bitmap.emplace(client.width(), client.height());
    ui::DeviceContext dc(*m_bitmap);
    framework::SelectPalette(dc, framework::CopyActivePalette());
    const ui::COLORREF tan = GetAppColor("TAN");
    // The frame: the ring inside the margin and a border round it, both in the menu colour.
    const Rect inner = client.inflate(-kMargin, -kMargin);
    dc.fillSolidRect({client.left, client.top, client.right, inner.top}, tan);
    dc.fillSolidRect({client.left, inner.bottom, client.right, client.bottom}, tan);
    dc.fillSolidRect({client.left, inner.top, inner.left, inner.bottom}, tan);
    dc.fillSolidRect({inner.right, inner.top, client.right, inner.bottom}, tan);
    dc.frameRect(client, tan);
    for (const auto& item : m_items) DrawItem(dc, *item);
}

void TPopupMenu::CopyBitmap(ui::DeviceContext& dc) const {
    if (m_bitmap) dc.bitBlt(0, 0, m_bitmap->width(), m_bitmap->height(), *m_bitmap, 0, 0, ui::SRCCOPY);
}

// Draws the menu into its window, rendering the bitmap first if there is none or it is out of
// date. The slide runs to its end inside this call, so no messages are handled meanwhile by this
// loop.
void TPopupMenu::SlideOpen() {
    if (m_items.empty() || !HasWindow()) return;
    ui::DeviceContext dc = ui::desktop().clientDC(m_hWnd);
    framework::SelectPalette(dc, framework::CopyActivePalette());
    if (!m_bitmap || m_bRebuild) Render(dc);
    if (m_bSlidePending) {
        m_bSlidePending = false;
        const Rect client = ui::getClientRect(m_hWnd);
        const int w = m_bitmap->width(), h = m_bitmap->height();
        const int distance = m_nDirection <= 1 ? client.height() : client.width();
        // Pixels per second, so the time is the same for any size: a distance of 180 gives 2000,
        // and after 45 ms 90 pixels remain.
        const double speed = distance / kSlideSeconds;
        const std::uint32_t start = platform::tickCount();
        std::uint32_t previous = start;
        // r is what is left to travel. It is tested before it is recomputed, so the last pass
        // draws with r at 0 and leaves the whole menu in place.
        for (int r = distance; r > 0;) {
            std::uint32_t now = platform::tickCount();
            // Waits when the clock has not moved on, rather than drawing the same step again.
            if (now == previous) {
                platform::sleepMs(kSlidePollMs);
                now = platform::tickCount();
            }
            previous = now;
            // The unsigned difference stays right when the tick counter wraps, and the lower bound
            // of 0 absorbs a late step that would overshoot.
            r = std::max(0, distance - static_cast<int>((now - start) * 0.001 * speed));
            switch (m_nDirection) {
            case 0: dc.bitBlt(0, r, w, h, *m_bitmap, 0, 0, ui::SRCCOPY); break;
            case 1: dc.bitBlt(0, 0, w, h - r, *m_bitmap, 0, r, ui::SRCCOPY); break;
            case 2: dc.bitBlt(r, 0, w, h, *m_bitmap, 0, 0, ui::SRCCOPY); break;
            // Shows the bitmap's right part at the window's left edge: with a width of 120 and r
            // at 40, columns 40 to 119 land on 0 to 79, so the menu seems to emerge from its left
            // side.
            default: dc.bitBlt(0, 0, w - r, h, *m_bitmap, r, 0, ui::SRCCOPY); break;
            }
        }
    } else {
        CopyBitmap(dc);
    }
    m_bRebuild = false;
}

// Redraws just the row that lost the hover and the one that gained it; the rest of the picture was
// put there by SlideOpen or CopyBitmap. Setting m_bPainted lets OnMouseMove accept the next hover
// change.
void TPopupMenu::OnPaint() {
    ui::PaintDC paint(m_hWnd);
    framework::SelectPalette(paint.dc(), framework::CopyActivePalette());
    if (m_pPrevious) DrawItem(paint.dc(), *m_pPrevious);
    if (m_pHover) DrawItem(paint.dc(), *m_pHover);
    m_bPainted = true;
}

// ---- the mouse and the timers ----

TPopupMenu::Item* TPopupMenu::ItemAt(ui::Point p) const {
    if (!m_rcItems.contains(p)) return nullptr;
    for (const auto& item : m_items)
        if (item->m_rect.contains(p)) return item.get();
    return nullptr;
}

void TPopupMenu::InvalidateItem(const Item* item) {
    if (item && HasWindow()) ui::invalidateRect(m_hWnd, &item->m_rect, false);
}

void TPopupMenu::Hide() {
    if (HasWindow()) {
        ui::setWindowPos(m_hWnd, ui::HWND_TOP, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE);
        ui::showWindow(m_hWnd, ui::SW_HIDE);
    }
    if (GetKeyReader() == this) SetKeyReader(nullptr);
    if (m_opener) ui::sendMessage(m_opener, MSG_POPUP_CLOSED, static_cast<WPARAM>(m_nMenuId), 0);
    m_bShown = false;
}

bool TPopupMenu::PreTranslateMessage(const ui::MSG& message) {
    const int key = static_cast<int>(message.wParam);
    if (message.message != ui::WM_KEYDOWN || (key != ui::VK_ESCAPE && key != ui::VK_TAB) || !m_bShown) return false;
    // From the deepest open submenu up to this menu, each hides and tells the opener.
    const auto alive = GetLifeToken();
    // Found before the loop, since the search follows the hover items that the loop clears.
    TPopupMenu* deepest = DeepestOpenSubmenu();
    for (TPopupMenu* menu = deepest;; menu = menu->m_pParentMenu) {
        if (menu->HasWindow()) {
            ui::killTimer(menu->m_hWnd, kSubmenuTimer);
            ui::killTimer(menu->m_hWnd, kLeaveTimer);
            if (ui::getCapture() == menu->m_hWnd) ui::releaseCapture();
        }
        menu->m_bSubmenuShown = menu->m_bPointerInside = false;
        menu->m_pHover = nullptr;
        menu->Hide();
        // The token is tested first: if the opener deleted this menu, its submenus went with it,
        // and neither the loop variable nor its parent link may be read.
        if (alive.expired() || menu == this) break;
    }
    return true;
}

void TPopupMenu::CloseChain() {
    TPopupMenu* menu = this;
    TPopupMenu* top = this;
    for (; menu && !menu->m_bDestroying; menu = menu->m_pParentMenu) {
        top = menu;
        menu->m_bSubmenuShown = menu->m_bPointerInside = false;
        if (menu->HasWindow()) {
            // Mapped to the screen, where the cursor position is measured.
            const Rect client = ui::mapWindowRect(menu->m_hWnd, {}, ui::getClientRect(menu->m_hWnd));
            if (client.contains(ui::getCursorPos())) {
                // The menu under the pointer stays open along with its parents, and the climb ends
                // without the final message.
                menu->m_bPointerInside = true;
                return;
            }
        }
        menu->Hide();
        menu->m_pHover = nullptr;
    }
    // menu is null only when the climb passed the top menu. A climb stopped by a menu being
    // destroyed ends with it non-null and sends nothing.
    if (!menu && top->m_opener) ui::sendMessage(top->m_opener, MSG_POPUP_CLOSED, static_cast<WPARAM>(top->m_nMenuId), 0);
}

// Follows the chain of hover items whose submenus are shown; answers this menu itself when none is
// open.
TPopupMenu* TPopupMenu::DeepestOpenSubmenu() {
    TPopupMenu* menu = this;
    while (menu->m_pHover && menu->m_pHover->m_pSubmenu && menu->m_pHover->m_pSubmenu->m_bShown)
        menu = menu->m_pHover->m_pSubmenu.get();
    return menu;
}

void TPopupMenu::OpenSubmenu(Item& item) {
    if (!item.m_pSubmenu) return;
    m_bSubmenuShown = m_bPointerInside = true;
    // The submenu starts at the row's right edge, which lies kMargin short of the window's edge.
    // The two windows so overlap by 3 pixels, and the pointer can cross without leaving both.
    const ui::Point at = ui::clientToScreen(m_hWnd, {item.m_rect.right, item.m_rect.top});
    item.m_pSubmenu->TrackPopup(0, at.x, at.y, m_owner, m_opener, this);
}

ui::LRESULT TPopupMenu::OnMouseMove(ui::Point p) {
    // While the mouse is captured, moves arrive here even when the pointer is elsewhere, so the
    // window really under it is looked up.
    const HWND under = ui::windowFromPoint(ui::clientToScreen(m_hWnd, p));
    if (auto* menu = dynamic_cast<TPopupMenu*>(TWnd::FromHandle(under))) {
        // The capture follows the pointer from menu to menu; the other menu handles its own moves
        // from then on.
        ui::setCapture(under);
        if (menu != this) return 0;
    } else if (under && under == m_opener) {
        return 0;
    } else {
        if (ui::getCapture() == m_hWnd) ui::releaseCapture();
        // A row with a submenu keeps the hover, because DeepestOpenSubmenu needs it to find the
        // open submenu.
        if (m_pHover && !(m_pHover->m_dwFlags & POPUP_SUBMENU)) {
            m_pPrevious = m_pHover;
            m_pHover = nullptr;
            InvalidateItem(m_pPrevious);
        }
        ui::setTimer(m_hWnd, kLeaveTimer, kLeaveDelayMs);
        return 0;
    }
    // Until the last hover change has been painted, further moves are passed over.
    if (!m_bPainted) return 0;
    ui::killTimer(m_hWnd, kLeaveTimer);
    Item* found = ItemAt(p);
    if (found == m_pHover) return 0;
    if (!found && m_bSubmenuShown) return 0; // the item whose submenu is open stays the hover item
    Item* old = m_pHover;
    m_pPrevious = old;
    m_pHover = found;
    if (old) {
        if (old->m_pSubmenu && old->m_pSubmenu->HasWindow()) {
            ui::showWindow(old->m_pSubmenu->GetSafeHwnd(), ui::SW_HIDE);
            // OnPaint would restore only two rows, so the part the submenu covered is put back
            // from the bitmap.
            ui::DeviceContext dc = ui::desktop().clientDC(m_hWnd);
            CopyBitmap(dc);
        }
        old->m_dwFlags &= ~POPUP_HOVERED;
        m_bPainted = false;
        InvalidateItem(old);
    }
    if (found) {
        found->m_dwFlags |= POPUP_HOVERED;
        m_bPainted = false;
        InvalidateItem(found);
        if (found->m_dwFlags & POPUP_SUBMENU) {
            ui::setTimer(m_hWnd, kSubmenuTimer, kSubmenuDelayMs);
        } else {
            m_bSubmenuShown = m_bPointerInside = false;
        }
        const auto alive = GetLifeToken();
        // The low word carries the id and the high word the flags: a hovered text item with id 5
        // has flags 0x8100 and sends 0x81000005.
        ui::sendMessage(ui::desktop().desktopWindow(), ui::WM_MENUSELECT,
                        ui::MAKEWPARAM(static_cast<int>(found->m_nId & 0xFFFF), static_cast<int>(found->m_dwFlags & 0xFFFF)),
                        m_nMenuId);
        if (alive.expired()) return 0;
    }
    return 0;
}

ui::LRESULT TPopupMenu::OnLButtonUp(WPARAM flags, ui::Point p) {
    if (!ui::getClientRect(m_hWnd).contains(p)) return Default(ui::WM_LBUTTONUP, flags, ui::pointToLParam(p));
    // The choice is the hover item set by the last accepted move, not a new hit test at the click.
    Item* item = m_pHover;
    if (!item) return 0;
    if (item->m_dwFlags & POPUP_SUBMENU) {
        if (item->m_pSubmenu && !item->m_pSubmenu->m_bShown) {
            // The click opens the submenu at once, so the pending timer must not open it a second
            // time.
            ui::killTimer(m_hWnd, kSubmenuTimer);
            OpenSubmenu(*item);
        }
        return 0;
    }
    m_bPointerInside = false;
    if (ui::getCapture() == m_hWnd) ui::releaseCapture();
    m_bSubmenuShown = false;
    ui::killTimer(m_hWnd, kSubmenuTimer);
    const auto alive = GetLifeToken();
    Hide();
    if (alive.expired()) return 0;
    // Hide closed only this menu; the parents are closed from here upward before the choice is
    // reported.
    if (m_pParentMenu) m_pParentMenu->CloseChain();
    if (alive.expired()) return 0;
    // The owner may delete the menu while it handles the choice: nothing of it is touched after.
    const HWND owner = m_owner;
    const HWND self = m_hWnd;
    if (m_bReportRecords)
        ui::sendMessage(owner, MSG_POPUP_COMMAND, reinterpret_cast<WPARAM>(item), self.toParam());
    else
        ui::sendMessage(owner, MSG_CONTROL_COMMAND, item->m_nId, self.toParam());
    return 0;
}

void TPopupMenu::OnTimer(unsigned id) {
    if (id == kSubmenuTimer) {
        // Timers repeat until killed; this one is meant to fire once per rest on a row.
        ui::killTimer(m_hWnd, kSubmenuTimer);
        // The pointer may have moved to a plain row since the timer was set; OpenSubmenu returns
        // at once for a row without a submenu.
        if (m_pHover) OpenSubmenu(*m_pHover);
        return;
    }
    if (id != kLeaveTimer) return;
    // Over the opener the menu stays open. The leave timer is not killed here, so the check
    // repeats every 1000 ms until the pointer goes elsewhere.
    if (m_opener && ui::windowFromPoint(ui::getCursorPos()) == m_opener) {
        ui::setCapture(m_opener);
        return;
    }
    const auto alive = GetLifeToken();
    if (m_opener) ui::sendMessage(m_opener, MSG_POPUP_CLOSED, static_cast<WPARAM>(m_nMenuId), 0);
    if (alive.expired()) return;
    ui::killTimer(m_hWnd, kLeaveTimer);
    // Closing starts at the innermost submenu and climbs, stopping at a menu that has the pointer
    // inside.
    DeepestOpenSubmenu()->CloseChain();
}

ui::LRESULT TPopupMenu::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ui::WM_MOUSEMOVE: return OnMouseMove(ui::lParamToPoint(lParam));
    case ui::WM_LBUTTONUP: return OnLButtonUp(wParam, ui::lParamToPoint(lParam));
    case ui::WM_LBUTTONDOWN: return Default(message, wParam, lParam);
    case ui::WM_SETCURSOR: return Default(message, wParam, lParam); // the class cursor: the hand
    case ui::WM_TIMER: OnTimer(static_cast<unsigned>(wParam)); return 0;
    case ui::WM_PAINT: OnPaint(); return 0;
    case ui::WM_DESTROY: {
        const LRESULT r = Default(message, wParam, lParam);
        // A submenu whose window goes away takes its parents with it, unless the parent is itself
        // being destroyed.
        if (m_pParentMenu && !m_pParentMenu->m_bDestroying) m_pParentMenu->CloseChain();
        return r;
    }
    default: return TWnd::WindowProc(message, wParam, lParam);
    }
}
