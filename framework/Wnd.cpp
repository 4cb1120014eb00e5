/*
 * Keeps one map from window handles to TWnd objects and routes messages through it. BoundProc is
 * the entry: it binds a new window at WM_NCCREATE, offers a child's notification to the child, and
 * gives the rest to the virtual WindowProc, which falls back on Default. SubclassWindow brings a
 * window made elsewhere onto the same path. Before dispatch, the message loop offers messages to
 * WalkPreTranslateTree, which Attach installs on a desktop that has no such pass yet. The map and
 * the key reader have no lock and belong to the user-interface thread.
 */
#include "framework/Wnd.h"

#include <map>

#include "platform/ui/ShownText.h"
#include "platform/ui/controls/ControlMessages.h"

namespace ui = platform::ui;

namespace {
// Windows bound to objects; user-interface thread only.
std::map<ui::HWND, TWnd*>& boundWindows() {
    static std::map<ui::HWND, TWnd*> m;
    return m;
}
constexpr const char* kWindowClass = "CorvaneWindowClass";

// The loops of a desktop with bound windows offer every message to them first.
void usePreTranslatePass() {
    if (ui::Desktop* d = ui::Desktop::current(); d && !d->hasPreTranslate()) d->setPreTranslate(&TWnd::WalkPreTranslateTree);
}
// What "the message being handled" means for painting decisions (a palette realised as background
// while a WM_PALETTECHANGED is handled); nested sends save and restore it.
thread_local TWnd::UINT t_currentMessage = 0;
TWnd* g_keyReader = nullptr;
} // namespace

TWnd::TWnd() : m_nClassStyle(ui::CS_DBLCLKS) {}

TWnd::~TWnd() {
    if (g_keyReader == this) g_keyReader = nullptr;
    // Derived parts are already gone here, so messages sent by this destruction reach TWnd's own
    // WindowProc and no override. A class that must see them has to destroy its window earlier.
    DestroyWindow();
}

void TWnd::DestroyWindow() {
    if (m_hWnd) {
        // The handle is copied because BoundProc clears m_hWnd on WM_NCDESTROY while destroyWindow
        // runs, and the erase below still needs the key.
        const HWND h = m_hWnd;
        if (ui::Desktop::current() && ui::isWindow(h)) ui::destroyWindow(h);
        boundWindows().erase(h);
        m_hWnd = {};
    }
}

TWnd* TWnd::FromHandle(HWND hwnd) {
    const auto it = boundWindows().find(hwnd);
    return it == boundWindows().end() ? nullptr : it->second;
}

void TWnd::Attach(HWND hwnd) {
    m_hWnd = hwnd;
    boundWindows()[hwnd] = this;
    usePreTranslatePass();
}

void TWnd::Detach() {
    if (m_hWnd) boundWindows().erase(m_hWnd);
    m_hWnd = {};
}

TWnd::UINT TWnd::GetCurrentMessage() { return t_currentMessage; }

ui::LRESULT TWnd::BoundProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == ui::WM_NCCREATE) {
        const auto* cs = reinterpret_cast<const ui::CREATESTRUCT*>(lParam);
        // CreateBound passes the object as the create parameter. Binding it here lets the object
        // receive the later creation messages, before createWindowEx has returned.
        if (auto* self = static_cast<TWnd*>(cs->lpCreateParams)) self->Attach(hwnd);
    }
    TWnd* self = FromHandle(hwnd);
    if (!self) return ui::defWindowProc(hwnd, message, wParam, lParam);
    LRESULT result = 0;
    // This comes before t_currentMessage is set, so inside OnChildNotify GetCurrentMessage still
    // gives the outer message, or 0.
    if (ReflectChildNotify(hwnd, message, wParam, lParam, &result)) return result;
    if (message == ui::WM_GETSHOWNTEXTS) {
        // Every framework window answers for itself, whatever its own procedure handles.
        self->ReportShownTexts(*reinterpret_cast<std::vector<ui::ShownText>*>(lParam));
        return 0;
    }
    const UINT outer = t_currentMessage;
    t_currentMessage = message;
    result = self->WindowProc(message, wParam, lParam);
    t_currentMessage = outer;
    // The binding goes only after WindowProc has seen this message, the last one a window gets.
    if (message == ui::WM_NCDESTROY) {
        boundWindows().erase(hwnd);
        if (self->m_hWnd == hwnd) {
            self->m_hWnd = {};
            self->m_oldProc = nullptr;
        }
    }
    return result;
}

bool TWnd::ReflectChildNotify(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    HWND child;
    switch (message) {
    case ui::WM_COMMAND: child = HWND::fromParam(static_cast<std::uintptr_t>(lParam)); break;
    case ui::WM_NOTIFY:
        if (const auto* header = reinterpret_cast<const ui::NMHDR*>(lParam)) child = header->hwndFrom;
        break;
    case ui::WM_DRAWITEM:
        if (const auto* item = reinterpret_cast<const ui::DRAWITEMSTRUCT*>(lParam))
            child = item->hwndItem;
        break;
    case ui::WM_MEASUREITEM:
        // This structure carries the control's id but no window handle, so the child is looked up
        // in the parent.
        if (const auto* item = reinterpret_cast<const ui::MEASUREITEMSTRUCT*>(lParam))
            child = ui::getDlgItem(parent, item->CtlID);
        break;
    case ui::WM_CTLCOLOREDIT:
    case ui::WM_CTLCOLORLISTBOX:
    case ui::WM_CTLCOLORBTN:
    case ui::WM_CTLCOLORDLG:
    case ui::WM_CTLCOLORSCROLLBAR:
    case ui::WM_CTLCOLORSTATIC: child = HWND::fromParam(static_cast<std::uintptr_t>(lParam)); break;
    default: return false;
    }
    TWnd* target = child ? FromHandle(child) : nullptr;
    if (!target) return false;
    LRESULT answer = 0;
    // A refusal leaves the caller's result untouched, and the parent goes on with its own
    // handling.
    if (!target->OnChildNotify(message, wParam, lParam, &answer)) return false;
    *result = answer;
    return true;
}

void TWnd::SetKeyReader(TWnd* reader) { g_keyReader = reader; }

TWnd* TWnd::GetKeyReader() { return g_keyReader; }

bool TWnd::WalkPreTranslateTree(const ui::MSG& message) {
    if (g_keyReader && (message.message == ui::WM_KEYDOWN || message.message == ui::WM_KEYUP) &&
        g_keyReader->PreTranslateMessage(message))
        return true;
    for (HWND h = message.hwnd; h && ui::isWindow(h);) {
        if (TWnd* w = FromHandle(h); w && w->PreTranslateMessage(message)) return true;
        // A handler may have destroyed the window, so it is checked again. The walk stops at the
        // first window without WS_CHILD: the owner of a dialog is not asked.
        if (!ui::isWindow(h) || !(ui::getStyle(h) & ui::WS_CHILD)) break;
        h = ui::getParent(h);
    }
    return false;
}

bool TWnd::SubclassWindow(HWND hwnd) {
    if (m_hWnd || !ui::isWindow(hwnd) || FromHandle(hwnd)) return false;
    // Attach comes before the procedure is replaced: BoundProc finds the object by handle, and an
    // unbound control would get the default procedure instead of its own.
    Attach(hwnd);
    m_oldProc = ui::setWindowProc(hwnd, &TWnd::BoundProc);
    PreSubclassWindow();
    return true;
}

bool TWnd::SubclassDlgItem(UINT id, TWnd* parent) {
    if (!parent || !parent->HasWindow()) return false;
    return SubclassWindow(ui::getDlgItem(parent->GetSafeHwnd(), id));
}

ui::HWND TWnd::UnsubclassWindow() {
    const HWND h = m_hWnd;
    // A window that was not subclassed has no procedure to give back; it stays bound and the
    // answer is none.
    if (!h || !m_oldProc) return {};
    if (ui::isWindow(h)) ui::setWindowProc(h, m_oldProc);
    m_oldProc = nullptr;
    Detach();
    return h;
}

bool TWnd::CreateBound(DWORD exStyle, const std::string& className, const std::string& name, DWORD style,
                       const Rect& rect, HWND parent, UINT id) {
    const HWND h = ui::createWindowEx(exStyle, className, name, style, rect, parent, id, this);
    return static_cast<bool>(h);
}

bool TWnd::CreateChildWindow(DWORD exStyle, DWORD style, const Rect& rect, TWnd* parent) {
    {
        ui::WindowClass cls;
        cls.name = kWindowClass;
        cls.style = m_nClassStyle;
        cls.proc = &TWnd::BoundProc;
        cls.cursor = ui::loadCursor(ui::SystemCursor::Arrow);
        ui::registerClass(cls); // a class already registered stays as it was
    }
    m_nWidth = rect.right - rect.left;
    m_nHeight = rect.bottom - rect.top;
    return CreateBound(exStyle, kWindowClass, "CorvaneWindow", style, rect, parent ? parent->m_hWnd : HWND{}, 0);
}

bool TWnd::CreateSurface(int width, int height, std::uint8_t fillIndex, bool force) {
    // CreateChildWindow has already stored its size, so a first surface of exactly that size needs
    // force.
    if (!force && width == m_nWidth && height == m_nHeight) return false;
    m_nWidth = width;
    m_nHeight = height;
    m_pSurface = std::make_unique<TBackDrop>(width, height, fillIndex);
    return true;
}

ui::LRESULT TWnd::Default(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_oldProc) return ui::callWindowProc(m_oldProc, m_hWnd, message, wParam, lParam);
    return ui::defWindowProc(m_hWnd, message, wParam, lParam);
}

void TWnd::ReportShownTexts(std::vector<platform::ui::ShownText>& texts) {
    // A standard control bound to this object says what it shows itself.
    if (m_oldProc) ui::callWindowProc(m_oldProc, m_hWnd, ui::WM_GETSHOWNTEXTS, 0, reinterpret_cast<LPARAM>(&texts));
}

ui::LRESULT TWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ui::WM_SETCURSOR:
        ui::setCursor(ui::loadCursor(ui::SystemCursor::Arrow));
        return 1;
    case ui::WM_SHOWWINDOW: {
        // The default handling runs first, so IsVisible still gives the old state during it.
        const LRESULT r = Default(message, wParam, lParam);
        m_bVisible = wParam != 0;
        return r;
    }
    default:
        return Default(message, wParam, lParam);
    }
}
