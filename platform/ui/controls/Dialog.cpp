// Dialogs: the dialog window class, template instantiation, keyboard navigation and the modal loop.

#include "platform/ui/controls/Dialog.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "platform/core/Cp1252.h"
#include "platform/ui/controls/ControlSupport.h"
#include "platform/ui/controls/Controls.h"

namespace platform::ui {
namespace {

struct DialogState final : WindowExtra {
    // The dialog procedure comes in the creation parameters.
    explicit DialogState(const CREATESTRUCT* cs) {
        if (cs && cs->lpCreateParams) proc = *static_cast<const DLGPROC*>(cs->lpCreateParams);
    }
    DLGPROC proc;
    FontPtr font;
    Size baseUnits{6, 13};
    HWND lastFocus;
    UINT defaultId = IDOK;
    LRESULT msgResult = 0;
    INT_PTR result = 0;
    bool ended = false;
    bool modal = false;
    std::function<bool(int)> keyFilter;
};

ModalDialogHook& modalHook() {
    static ModalDialogHook hook;
    return hook;
}

DialogState* dialogOf(HWND h) { return controls::controlState<DialogState>(h); }
bool isDialog(HWND h) { return h && dialogOf(h) != nullptr; }

LRESULT dlgCode(HWND h) { return h ? sendMessage(h, WM_GETDLGCODE, 0, 0) : 0; }

// By the control's own state, so a dialog can choose its focus before it is shown.
bool canFocus(HWND h) { return (getStyle(h) & WS_VISIBLE) && isWindowEnabled(h); }

void focusControl(HWND dialog, HWND control) {
    if (!control) return;
    setFocus(control);
    if (dlgCode(control) & DLGC_HASSETSEL) sendMessage(control, EM_SETSEL, 0, -1);
    if (DialogState* s = dialogOf(dialog)) s->lastFocus = control;
}

// The radio buttons of a group take the focus through their checked member.
HWND checkedInGroup(HWND dialog, HWND control) {
    if (!(dlgCode(control) & DLGC_RADIOBUTTON)) return control;
    HWND h = control;
    do {
        if ((dlgCode(h) & DLGC_RADIOBUTTON) && sendMessage(h, BM_GETCHECK, 0, 0) == BST_CHECKED) return h;
        h = getNextDlgGroupItem(dialog, h, false);
    } while (h && h != control);
    return control;
}

HWND defaultButton(HWND dialog) {
    DialogState* s = dialogOf(dialog);
    const HWND b = getDlgItem(dialog, s ? s->defaultId : IDOK);
    return b;
}

void pressButton(HWND dialog, UINT id) {
    const HWND b = getDlgItem(dialog, id);
    if (b && !isWindowEnabled(b)) return;
    sendMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<int>(id), BN_CLICKED), b.toParam());
}

// The dialog procedure first; what it leaves to the system goes to the default dialog handling.
LRESULT handleDialog(HWND h, DialogState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (s.proc) {
        s.msgResult = 0;
        const DLGPROC proc = s.proc; // the procedure may end or destroy the dialog
        const INT_PTR handled = proc(h, msg, wParam, lParam);
        if (handled) {
            if (msg == WM_INITDIALOG) return handled;
            if (msg >= WM_CTLCOLOREDIT && msg <= WM_CTLCOLORSTATIC) return handled;
            DialogState* now = dialogOf(h);
            return now ? now->msgResult : 0;
        }
    }
    return defDialogProc(h, msg, wParam, lParam);
}

LRESULT dialogProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    return controls::controlProc<DialogState, handleDialog>(h, msg, wParam, lParam);
}

} // namespace

LRESULT defDialogProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    DialogState* s = dialogOf(h);
    if (!s) return defWindowProc(h, msg, wParam, lParam);
    switch (msg) {
    case WM_ERASEBKGND: {
        auto* dc = reinterpret_cast<DeviceContext*>(wParam);
        if (!dc) return 0;
        const LRESULT r = dialogProc(h, WM_CTLCOLORDLG, wParam, h.toParam());
        dc->fillSolidRect(getClientRect(h), isBrushResult(r) ? brushColour(r) : getSysColor(COLOR_BTNFACE));
        return 1;
    }
    case WM_COMMAND: {
        const UINT id = LOWORD(wParam);
        if ((id == IDOK || id == IDCANCEL) && HIWORD(wParam) == BN_CLICKED) endDialog(h, id);
        return 0;
    }
    case WM_CLOSE: pressButton(h, IDCANCEL); return 0;
    case WM_SETFOCUS: {
        HWND target = isWindow(s->lastFocus) ? s->lastFocus : getNextDlgTabItem(h, {}, false);
        if (target && target != h) focusControl(h, target);
        return 0;
    }
    case DM_GETDEFID: return MAKELPARAM(static_cast<int>(s->defaultId), DC_HASDEFID);
    case DM_SETDEFID: {
        // The old default push button loses its look, the new one gains it.
        const HWND old = getDlgItem(h, s->defaultId);
        if (old && (dlgCode(old) & DLGC_DEFPUSHBUTTON)) sendMessage(old, BM_SETSTYLE, BS_PUSHBUTTON, 1);
        s->defaultId = static_cast<UINT>(wParam);
        const HWND now = getDlgItem(h, s->defaultId);
        if (now && (dlgCode(now) & DLGC_UNDEFPUSHBUTTON)) sendMessage(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, 1);
        return 1;
    }
    case DM_REPOSITION: return 0;
    case WM_NEXTDLGCTL: {
        HWND target = lParam ? HWND::fromParam(wParam) : getNextDlgTabItem(h, getFocus(), wParam != 0);
        if (target) focusControl(h, target);
        return 0;
    }
    case WM_GETDLGCODE: return 0;
    default: return defWindowProc(h, msg, wParam, lParam);
    }
}

namespace {

bool registerDialogClass() { return controls::registerControl<DialogState, handleDialog>({WC_DIALOG, 0}); }

Size baseUnitsOf(const FontPtr& font) {
    const Size ext = font->textExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return {std::max(1, (ext.cx / 26 + 1) / 2), std::max(1, font->metrics().tmHeight)};
}

Rect toPixels(Size base, int x, int y, int cx, int cy) {
    return Rect::fromSize(x * base.cx / 4, y * base.cy / 8, cx * base.cx / 4, cy * base.cy / 8);
}

HWND createFromTemplate(const DialogTemplate& t, HWND owner, const DLGPROC& proc, LPARAM initParam, bool modal) {
    registerStandardControls();
    registerDialogClass();
    LOGFONT lf;
    lf.lfHeight = heightFromPoints(t.fontPoints > 0 ? t.fontPoints : 8);
    lf.lfFaceName = t.fontFace.empty() ? "MS Sans Serif" : t.fontFace;
    const FontPtr font = Font::create(lf);
    const Size base = baseUnitsOf(font);
    const bool child = (t.style & WS_CHILD) != 0;
    DWORD style = t.style & ~WS_VISIBLE;
    const Rect client = toPixels(base, t.x, t.y, t.cx, t.cy);

    const HWND dialog = createWindowEx(t.exStyle | (child ? WS_EX_CONTROLPARENT : 0), WC_DIALOG, t.caption, style,
                                       client, owner, 0, const_cast<DLGPROC*>(&proc));
    if (!dialog) return {};
    DialogState* s = dialogOf(dialog);
    s->font = font;
    s->baseUnits = base;
    s->modal = modal;

    // Grow the window so the client area has the template's size, then place it.
    const Rect wr = getWindowRect(dialog);
    const Rect cr = getClientRect(dialog);
    const int width = client.width() + wr.width() - cr.width();
    const int height = client.height() + wr.height() - cr.height();
    Point at = client.topLeft();
    if (!child) {
        Rect area{0, 0, desktop().screenSize().cx, desktop().screenSize().cy};
        if (owner && isWindow(owner)) area = getWindowRect(owner);
        if (t.style & DS_CENTER) at = {area.left + (area.width() - width) / 2, area.top + (area.height() - height) / 2};
        else if (owner && isWindow(owner)) at = clientToScreen(owner, at);
    }
    setWindowPos(dialog, HWND_TOP, at.x, at.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);

    HWND firstDefault;
    for (const DialogItemTemplate& item : t.items) {
        const Rect r = toPixels(base, item.x, item.y, item.cx, item.cy);
        const HWND c = createWindowEx(item.exStyle, item.className, item.text, item.style | WS_CHILD | WS_VISIBLE, r,
                                      dialog, item.id);
        if (!c) {
            std::fprintf(stderr, "parlavo: dialog \"%s\": control %u of class \"%s\" could not be made\n",
                         t.caption.c_str(), item.id, item.className.c_str());
            continue;
        }
        sendMessage(c, WM_SETFONT, fontParam(font), 0);
        if (!firstDefault && (dlgCode(c) & DLGC_DEFPUSHBUTTON)) firstDefault = c;
    }
    if (!isWindow(dialog)) return {};
    if (firstDefault) dialogOf(dialog)->defaultId = getDlgCtrlID(firstDefault);

    const HWND first = getNextDlgTabItem(dialog, {}, false);
    const bool hasProc = static_cast<bool>(dialogOf(dialog)->proc);
    const LRESULT focusDefault = sendMessage(dialog, WM_INITDIALOG, first.toParam(), initParam);
    if (!isWindow(dialog)) return {};
    DialogState* now = dialogOf(dialog);
    // A procedure that answers 0 has set the focus itself.
    const HWND focus = getFocus();
    if (!hasProc || focusDefault) now->lastFocus = first;
    else if (focus && getParent(focus) == dialog) now->lastFocus = focus;
    if (t.style & WS_VISIBLE) {
        showWindow(dialog, SW_SHOW);
        if (now->lastFocus) focusControl(dialog, checkedInGroup(dialog, now->lastFocus));
    }
    return dialog;
}

} // namespace

void setModalDialogHook(ModalDialogHook hook) { modalHook() = std::move(hook); }

HWND createDialogIndirect(const DialogTemplate& tmpl, HWND owner, DLGPROC proc, LPARAM initParam) {
    return createFromTemplate(tmpl, owner, proc, initParam, false);
}

INT_PTR dialogBoxIndirect(const DialogTemplate& tmpl, HWND owner, DLGPROC proc, LPARAM initParam) {
    Desktop& d = desktop();
    DialogTemplate t = tmpl;
    t.style &= ~WS_VISIBLE;
    t.style &= ~WS_CHILD;
    t.style |= WS_POPUP;
    const HWND previousFocus = getFocus();
    const HWND dialog = createFromTemplate(t, owner, proc, initParam, true);
    if (!dialog) return -1;
    // The owner's top-level window takes no input while the dialog runs.
    HWND disabledOwner;
    if (owner && isWindow(owner)) {
        HWND top = owner;
        while (getStyle(top) & WS_CHILD) top = getParent(top);
        if (isWindowEnabled(top)) {
            enableWindow(top, false);
            disabledOwner = top;
        }
    }
    DialogState* s = dialogOf(dialog);
    if (!s->ended) {
        showWindow(dialog, SW_SHOW);
        const HWND first = isWindow(s->lastFocus) ? s->lastFocus : getNextDlgTabItem(dialog, {}, false);
        if (first) focusControl(dialog, checkedInGroup(dialog, first));
        else setFocus(dialog);
        updateWindow(dialog);
        d.present();
    }
    auto ended = [&] { return !isWindow(dialog) || dialogOf(dialog)->ended; };
    if (!ended() && modalHook()) {
        const ModalDialogHook hook = modalHook();
        hook(dialog);
    }
    if (!ended()) d.pumpPending();
    if (!ended()) {
        if (d.headless()) {
            std::fprintf(stderr, "parlavo: dialog \"%s\" cancelled (headless)\n", cp1252::toUtf8(tmpl.caption).c_str());
            endDialog(dialog, IDCANCEL);
        } else {
            MSG msg;
            while (!ended()) {
                if (!d.getMessage(msg, {}, 0, 0)) {
                    d.postQuitMessage(static_cast<int>(msg.wParam));
                    break;
                }
                if (d.preTranslate(msg)) continue;
                if (isWindow(dialog) && isDialogMessage(dialog, msg)) continue;
                d.translateMessage(msg);
                d.dispatchMessage(msg);
            }
        }
    }
    const INT_PTR result = isWindow(dialog) && dialogOf(dialog)->ended ? dialogOf(dialog)->result : IDCANCEL;
    if (disabledOwner) enableWindow(disabledOwner, true);
    if (isWindow(dialog)) destroyWindow(dialog);
    if (isWindow(previousFocus)) setFocus(previousFocus);
    return result;
}

bool endDialog(HWND dialog, INT_PTR result) {
    DialogState* s = dialogOf(dialog);
    if (!s) return false;
    s->ended = true;
    s->result = result;
    // A modal dialog is destroyed by its loop; a modeless one only hides, its owner destroys it.
    showWindow(dialog, SW_HIDE);
    return true;
}

void setDialogResult(HWND dialog, LRESULT result) {
    if (DialogState* s = dialogOf(dialog)) s->msgResult = result;
}

void setDialogKeyFilter(HWND dialog, std::function<bool(int vk)> filter) {
    if (DialogState* s = dialogOf(dialog)) s->keyFilter = std::move(filter);
}

bool dialogKey(HWND dialog, HWND from, int vk) {
    if (!isDialog(dialog)) return false;
    if (const DialogState* s = dialogOf(dialog); s->keyFilter) {
        const std::function<bool(int)> filter = s->keyFilter; // it may change or end the dialog
        if (filter(vk)) return true;
    }
    const bool shift = getKeyState(VK_SHIFT) < 0;
    switch (vk) {
    case VK_TAB: {
        const HWND next = getNextDlgTabItem(dialog, from, shift);
        if (next) focusControl(dialog, checkedInGroup(dialog, next));
        return true;
    }
    case VK_RETURN: {
        if (from && (dlgCode(from) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && getDlgCtrlID(from)) {
            pressButton(dialog, getDlgCtrlID(from));
            return true;
        }
        const HWND b = defaultButton(dialog);
        pressButton(dialog, b ? getDlgCtrlID(b) : IDOK);
        return true;
    }
    case VK_ESCAPE: pressButton(dialog, IDCANCEL); return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
        if (!from) return false;
        const HWND next = getNextDlgGroupItem(dialog, from, vk == VK_LEFT || vk == VK_UP);
        if (!next || next == from) return true;
        focusControl(dialog, next);
        if ((dlgCode(next) & DLGC_RADIOBUTTON) && (getStyle(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
            sendMessage(next, BM_CLICK, 0, 0);
        return true;
    }
    default: return false;
    }
}

bool isDialogMessage(HWND dialog, const MSG& msg) {
    if (!isDialog(dialog) || msg.message != WM_KEYDOWN) return false;
    if (msg.hwnd != dialog && !(getStyle(msg.hwnd) & WS_CHILD)) return false;
    // Only messages for the dialog or its controls.
    HWND h = msg.hwnd;
    while (h && h != dialog) h = (getStyle(h) & WS_CHILD) ? getParent(h) : HWND{};
    if (h != dialog) return false;
    const int vk = static_cast<int>(msg.wParam);
    const LRESULT code = msg.hwnd == dialog ? 0 : dlgCode(msg.hwnd);
    if (code & DLGC_WANTALLKEYS) return false;
    if (vk == VK_TAB && (code & DLGC_WANTTAB)) return false;
    if ((vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN) && (code & DLGC_WANTARROWS)) return false;
    if (vk != VK_TAB && vk != VK_RETURN && vk != VK_ESCAPE && vk != VK_LEFT && vk != VK_RIGHT && vk != VK_UP &&
        vk != VK_DOWN)
        return false;
    return dialogKey(dialog, msg.hwnd == dialog ? HWND{} : msg.hwnd, vk);
}

Size getDialogBaseUnits(HWND dialog) {
    if (DialogState* s = dialogOf(dialog)) return s->baseUnits;
    return baseUnitsOf(Font::defaultGui());
}

Rect mapDialogRect(HWND dialog, const Rect& r) {
    const Size b = getDialogBaseUnits(dialog);
    return {r.left * b.cx / 4, r.top * b.cy / 8, r.right * b.cx / 4, r.bottom * b.cy / 8};
}

HWND getNextDlgTabItem(HWND dialog, HWND control, bool previous) {
    const std::vector<HWND> all = desktop().children(dialog); // creation order
    std::vector<HWND> stops;
    for (HWND c : all)
        if ((getStyle(c) & WS_TABSTOP) && canFocus(c)) stops.push_back(c);
    if (stops.empty()) return {};
    // Radio buttons of one group count once: keep the one the focus is on.
    const auto at = std::find(all.begin(), all.end(), control);
    if (at == all.end()) return previous ? stops.back() : stops.front();
    const std::size_t index = static_cast<std::size_t>(at - all.begin());
    const std::size_t n = all.size();
    for (std::size_t k = 1; k <= n; ++k) {
        const HWND c = all[(index + (previous ? n - k : k)) % n];
        if ((getStyle(c) & WS_TABSTOP) && canFocus(c)) return c;
    }
    return control;
}

HWND getNextDlgGroupItem(HWND dialog, HWND control, bool previous) {
    const std::vector<HWND> all = desktop().children(dialog);
    const auto at = std::find(all.begin(), all.end(), control);
    if (at == all.end()) return {};
    std::size_t first = static_cast<std::size_t>(at - all.begin());
    while (first > 0 && !(getStyle(all[first]) & WS_GROUP)) --first;
    std::size_t last = first + 1;
    while (last < all.size() && !(getStyle(all[last]) & WS_GROUP)) ++last;
    const std::size_t size = last - first;
    const std::size_t index = static_cast<std::size_t>(at - all.begin()) - first;
    for (std::size_t k = 1; k <= size; ++k) {
        const HWND c = all[first + (index + (previous ? size - k : k)) % size];
        if (canFocus(c) && !(dlgCode(c) & DLGC_STATIC)) return c;
    }
    return control;
}

bool setDlgItemText(HWND dialog, UINT id, const std::string& text) {
    const HWND c = getDlgItem(dialog, id);
    return c && setWindowText(c, text);
}

std::string getDlgItemText(HWND dialog, UINT id) {
    const HWND c = getDlgItem(dialog, id);
    return c ? getWindowText(c) : std::string{};
}

bool setDlgItemInt(HWND dialog, UINT id, int value) { return setDlgItemText(dialog, id, std::to_string(value)); }

std::optional<int> getDlgItemInt(HWND dialog, UINT id) {
    const HWND c = getDlgItem(dialog, id);
    if (!c) return std::nullopt;
    std::string text = getWindowText(c);
    const auto begin = text.find_first_not_of(' ');
    const auto end = text.find_last_not_of(' ');
    if (begin == std::string::npos) return std::nullopt;
    text = text.substr(begin, end - begin + 1);
    int value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

bool checkDlgButton(HWND dialog, UINT id, UINT check) {
    const HWND c = getDlgItem(dialog, id);
    if (!c) return false;
    sendMessage(c, BM_SETCHECK, check, 0);
    return true;
}

UINT isDlgButtonChecked(HWND dialog, UINT id) {
    const HWND c = getDlgItem(dialog, id);
    return c ? static_cast<UINT>(sendMessage(c, BM_GETCHECK, 0, 0)) : 0;
}

bool checkRadioButton(HWND dialog, UINT first, UINT last, UINT check) {
    bool found = false;
    for (UINT id = first; id <= last; ++id) {
        const HWND c = getDlgItem(dialog, id);
        if (!c) continue;
        sendMessage(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
        found = found || id == check;
    }
    return found;
}

} // namespace platform::ui

namespace platform::ui::controls {

bool passDialogKey(HWND ctl, int vk) {
    HWND h = ctl;
    while (h && (getStyle(h) & WS_CHILD)) {
        h = getParent(h);
        if (isDialog(h)) return dialogKey(h, ctl, vk);
    }
    return false;
}

} // namespace platform::ui::controls
