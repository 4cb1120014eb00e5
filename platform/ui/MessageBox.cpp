// Message boxes drawn by the window system: caption, icon, word-wrapped text and a row of buttons.

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <cstdio>
#include <vector>

#include "platform/core/Cp1252.h"
#include "platform/core/UserLanguage.h"
#include "platform/ui/ShownText.h"
#include "platform/ui/WindowSystem.h"

namespace platform::ui {
namespace {

// Builds a modal box, waits for its answer and returns the chosen button's id. The state is filled
// and laid out before the window exists, then handed to the window, which owns it from there.
// Painting, hit testing and the text report all read the rectangles computed by that layout. The
// window procedure never closes the box: it only stores a non-zero result, which ends the modal
// loop, and the code that opened the box then enables the owner, destroys the box and restores the
// focus. With a hook or a headless desktop the loop is skipped and the answer comes at once.
constexpr const char* kClass = "#MessageBox";
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kMargin = 12;
constexpr int kIconSize = 32;

// The label points into the static caption table, so a Button can be copied freely and owns no
// text. The rectangle stays empty until messageBox lays the row out.
struct Button {
    int id;
    const char* label;
    Rect rect;
};

// Attached to the window as its extra data and found again through stateOf. A result of 0 means no
// answer yet, and pressed is -1 while no button is held.
struct BoxState final : WindowExtra {
    std::string text;
    UINT type = MB_OK;
    std::vector<Button> buttons;
    // Index into buttons, moved by the keyboard and by a press; Return and Space answer with this
    // button.
    int defaultIndex = 0;
    int pressed = -1;
    int result = 0;
    bool hasCancel = false;
    // In client coordinates, like the button rectangles.
    Rect textRect;
};

FontPtr boxFont() { return Font::defaultGui(); }

// The captions of the buttons in one language (cp1252), as the system's own boxes give them.
struct ButtonTexts {
    const char* language; // ISO 639-1
    const char* ok;
    const char* cancel;
    const char* yes;
    const char* no;
    const char* abort;
    const char* retry;
    const char* ignore;
};

// The first row is the fallback, so English has to stay on top. The French "&R\xE9" is split from
// "essayer" because a hex escape would otherwise take the following e as another digit.
constexpr ButtonTexts kButtonTexts[] = {
    {"en", "OK", "Cancel", "&Yes", "&No", "&Abort", "&Retry", "&Ignore"},
    {"es", "Aceptar", "Cancelar", "&S\xED", "&No", "&Anular", "&Reintentar", "&Omitir"},
    {"fr", "OK", "Annuler", "&Oui", "&Non", "&Abandonner", "&R\xE9" "essayer", "&Ignorer"},
    {"de", "OK", "Abbrechen", "&Ja", "&Nein", "&Abbrechen", "&Wiederholen", "&Ignorieren"},
    {"it", "OK", "Annulla", "&S\xEC", "&No", "&Interrompi", "&Riprova", "&Ignora"},
    {"pt", "OK", "Cancelar", "&Sim", "&N\xE3o", "&Anular", "&Repetir", "&Ignorar"},
};

// The user's language (platform/core/UserLanguage.h); English when it is none of the table.
const ButtonTexts& userButtonTexts() {
    const std::string language = userLanguage();
    for (const ButtonTexts& texts : kButtonTexts)
        if (language == texts.language) return texts;
    return kButtonTexts[0];
}

// The low four bits of the type choose the set, and an unknown value gives a single OK. The order
// here is the order on screen from left to right, and the one that defaultIndex counts in.
std::vector<Button> buttonsFor(UINT type) {
    const ButtonTexts& t = userButtonTexts();
    switch (type & 0x0F) {
    case MB_OKCANCEL: return {{IDOK, t.ok, {}}, {IDCANCEL, t.cancel, {}}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, t.abort, {}}, {IDRETRY, t.retry, {}}, {IDIGNORE, t.ignore, {}}};
    case MB_YESNOCANCEL: return {{IDYES, t.yes, {}}, {IDNO, t.no, {}}, {IDCANCEL, t.cancel, {}}};
    case MB_YESNO: return {{IDYES, t.yes, {}}, {IDNO, t.no, {}}};
    case MB_RETRYCANCEL: return {{IDRETRY, t.retry, {}}, {IDCANCEL, t.cancel, {}}};
    default: return {{IDOK, t.ok, {}}};
    }
}

// Null when the window carries no state or another kind of extra, for example while createWindow
// is still running; callers have to check.
BoxState* stateOf(HWND h) { return dynamic_cast<BoxState*>(desktop().getExtra(h)); }

// Bits 4 to 7 of the type choose the icon, and none set draws nothing. The pen, brush, font and
// text colour stay changed in the device context afterwards.
void drawIcon(DeviceContext& dc, UINT type, Point at) {
    const UINT icon = type & 0xF0;
    if (!icon) return;
    const Rect r = Rect::fromSize(at.x, at.y, kIconSize, kIconSize);
    dc.setPen(RGB(0, 0, 0));
    LOGFONT lf;
    lf.lfHeight = -22;
    lf.lfWeight = FW_BOLD;
    lf.lfFaceName = "Times New Roman";
    dc.selectFont(Font::create(lf));
    dc.setBkMode(TRANSPARENT);
    dc.setTextColor(RGB(255, 255, 255));
    Rect tr = r;
    if (icon == MB_ICONERROR) {
        dc.setBrush(RGB(255, 0, 0));
        dc.ellipse(r);
        dc.setPen(RGB(255, 255, 255), 3);
        dc.moveTo({r.left + 10, r.top + 10});
        dc.lineTo({r.right - 10, r.bottom - 10});
        dc.moveTo({r.right - 10, r.top + 10});
        dc.lineTo({r.left + 10, r.bottom - 10});
    } else if (icon == MB_ICONWARNING) {
        dc.setBrush(RGB(255, 255, 0));
        const Point tri[] = {{r.left + 16, r.top + 1}, {r.right - 1, r.bottom - 2}, {r.left + 1, r.bottom - 2}};
        dc.polygon(tri);
        dc.setTextColor(RGB(0, 0, 0));
        // The text is centred vertically, so lowering the top by 6 moves the mark down by 3
        // pixels, into the wider part of the triangle.
        tr.top += 6;
        dc.drawText("!", tr, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    } else {
        dc.setBrush(icon == MB_ICONQUESTION ? RGB(0, 0, 255) : RGB(0, 0, 255));
        dc.ellipse(r);
        dc.drawText(icon == MB_ICONQUESTION ? "?" : "i", tr, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    }
}

// The text and the buttons' labels share one font and colour.
void prepareText(DeviceContext& dc) {
    dc.selectFont(boxFont());
    dc.setBkMode(TRANSPARENT);
    dc.setTextColor(getSysColor(COLOR_BTNTEXT));
}

// Shared by paintBox and reportTexts, so that the reported texts are laid out as the painted ones.
// DT_NOPREFIX shows an ampersand in the message as it is, while in the labels it marks the access
// key.
constexpr UINT kTextFormat = DT_WORDBREAK | DT_NOPREFIX;
constexpr UINT kLabelFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;

void reportTexts(const BoxState& s, std::vector<ShownText>& out) {
    // Nothing shown is drawn on here: the tiny bitmap only provides a device context in which the
    // font can be selected.
    Bitmap scratch(1, 1);
    DeviceContext dc(scratch);
    prepareText(dc);
    out.push_back(drawnText(dc, s.text, s.textRect, kTextFormat));
    for (const Button& b : s.buttons) out.push_back(drawnText(dc, b.label, b.rect, kLabelFormat));
}

void paintBox(HWND h) {
    PaintDC paint(h);
    BoxState* s = stateOf(h);
    if (!s) return;
    DeviceContext& dc = paint.dc();
    dc.fillSolidRect(getClientRect(h), getSysColor(COLOR_BTNFACE));
    drawIcon(dc, s->type, {kMargin, kMargin});
    // Has to follow drawIcon, which leaves its own font and text colour selected.
    prepareText(dc);
    Rect tr = s->textRect;
    dc.drawText(s->text, tr, kTextFormat);
    for (std::size_t i = 0; i < s->buttons.size(); ++i) {
        const Button& b = s->buttons[i];
        Rect r = b.rect;
        const bool isDefault = static_cast<int>(i) == s->defaultIndex;
        const bool down = static_cast<int>(i) == s->pressed;
        dc.fillSolidRect(r, getSysColor(COLOR_BTNFACE));
        if (isDefault) {
            dc.frameRect(r, RGB(0, 0, 0));
            // The black frame takes the outermost pixel, so the bevel, label and focus mark of the
            // default button move inwards by one.
            r = r.inflate(-1, -1);
        }
        if (down) {
            dc.frameRect(r, getSysColor(COLOR_BTNSHADOW));
        } else {
            dc.draw3dRect(r, getSysColor(COLOR_BTNHIGHLIGHT), getSysColor(COLOR_3DDKSHADOW));
            dc.draw3dRect(r.inflate(-1, -1), getSysColor(COLOR_3DLIGHT), getSysColor(COLOR_BTNSHADOW));
        }
        // A held button's label shifts one pixel right and down, which makes it look pushed in.
        Rect lr = down ? r.offset(1, 1) : r;
        dc.drawText(b.label, lr, kLabelFormat);
        if (isDefault) {
            // The focus mark of the default button.
            const Rect f = r.inflate(-4, -4);
            // Steps of two pixels give a dotted line.
            for (int x = f.left; x < f.right; x += 2) {
                dc.setPixel({x, f.top}, RGB(0, 0, 0));
                dc.setPixel({x, f.bottom - 1}, RGB(0, 0, 0));
            }
            for (int y = f.top; y < f.bottom; y += 2) {
                dc.setPixel({f.left, y}, RGB(0, 0, 0));
                dc.setPixel({f.right - 1, y}, RGB(0, 0, 0));
            }
        }
    }
}

// Returns -1 for a point in the gaps or outside the row, the same value that pressed uses for no
// button.
int buttonAt(const BoxState& s, Point p) {
    for (std::size_t i = 0; i < s.buttons.size(); ++i)
        if (s.buttons[i].rect.contains(p)) return static_cast<int>(i);
    return -1;
}

LRESULT boxProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    BoxState* s = stateOf(h);
    switch (msg) {
    case WM_PAINT: paintBox(h); return 0;
    // Claims the background as erased, since paintBox fills the whole client area itself; erasing
    // first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_GETSHOWNTEXTS:
        // The sender passes the address of its vector in lParam, so the message must be sent and
        // not posted: the vector has to outlive the call.
        if (s) reportTexts(*s, *reinterpret_cast<std::vector<ShownText>*>(lParam));
        return 0;
    case WM_LBUTTONDOWN:
        if (s) {
            s->pressed = buttonAt(*s, lParamToPoint(lParam));
            if (s->pressed >= 0) {
                s->defaultIndex = s->pressed;
                // With the capture, the release reaches the box even when the mouse has left it,
                // so the button cannot stay drawn as held.
                setCapture(h);
            }
            invalidateRect(h, nullptr, false);
        }
        return 0;
    case WM_LBUTTONUP:
        if (s && s->pressed >= 0) {
            const int at = buttonAt(*s, lParamToPoint(lParam));
            // Only a release over the button that was pressed answers; sliding off before letting
            // go cancels the click. The button keeps the default mark it got on the press.
            if (at == s->pressed) s->result = s->buttons[at].id;
            s->pressed = -1;
            releaseCapture();
            invalidateRect(h, nullptr, false);
        }
        return 0;
    case WM_KEYDOWN:
        if (!s) return 0;
        switch (static_cast<int>(wParam)) {
        case VK_RETURN:
        case VK_SPACE: s->result = s->buttons[s->defaultIndex].id; break;
        case VK_ESCAPE:
            // Escape needs a Cancel button or a single button. A Yes/No box ignores it, as no
            // button there stands for backing out.
            if (s->hasCancel) s->result = IDCANCEL;
            else if (s->buttons.size() == 1) s->result = s->buttons[0].id;
            break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_TAB: {
            const int n = static_cast<int>(s->buttons.size());
            // Adding n - 1 steps left without a negative remainder: with three buttons, left from
            // 0 gives (0 + 2) % 3 = 2, and right from 2 gives (2 + 1) % 3 = 0.
            s->defaultIndex = (s->defaultIndex + (static_cast<int>(wParam) == VK_LEFT ? n - 1 : 1)) % n;
            invalidateRect(h, nullptr, false);
            break;
        }
        default: break;
        }
        return 0;
    case WM_CLOSE:
        // Follows the same rule as Escape. The message is not passed to defWindowProc, so closing
        // merely records an answer and messageBox remains the one to destroy the window.
        if (s && (s->hasCancel || s->buttons.size() == 1)) s->result = s->hasCancel ? IDCANCEL : s->buttons[0].id;
        return 0;
    default: return defWindowProc(h, msg, wParam, lParam);
    }
}

} // namespace

// Gives the labels as the box would hold them, in the same order and language, with the ampersands
// kept and in cp1252.
std::vector<std::string> messageBoxButtonCaptions(UINT type) {
    std::vector<std::string> captions;
    for (const Button& b : buttonsFor(type)) captions.emplace_back(b.label);
    return captions;
}

// Blocks until the box is answered and returns the button's id, or 0 when the window could not be
// created.
int messageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    Desktop& d = desktop();
    // Without any face the box's text could not be read: the display's own box says it.
    if (!boxFont() && !d.messageBoxHook() && !d.headless() && d.backend().showPlainBox(caption, text)) {
        std::fprintf(stderr, "parlavo: message box \"%s\" shown by the display\n", cp1252::toUtf8(text).c_str());
        // The first button counts as the answer here, so MB_OKCANCEL gives IDOK and MB_YESNO gives
        // IDYES.
        return buttonsFor(type).front().id;
    }
    d.registerClass({kClass, 0, boxProc, loadCursor(SystemCursor::Arrow), std::nullopt});

    auto state = std::make_unique<BoxState>();
    state->text = text;
    state->type = type;
    state->buttons = buttonsFor(type);
    for (const Button& b : state->buttons)
        if (b.id == IDCANCEL) state->hasCancel = true;
    // Bits 8 to 11 hold the default button's index. The minimum keeps it inside the row: 0x100
    // selects index 1 of Yes/No, but index 0 when OK is the only button.
    state->defaultIndex = std::min<int>(static_cast<int>((type >> 8) & 0x0F), static_cast<int>(state->buttons.size()) - 1);

    // Lay out: icon, text wrapped at 360 pixels, buttons centred below.
    Bitmap scratch(1, 1);
    DeviceContext measure(scratch);
    measure.selectFont(boxFont());
    Rect textRect{0, 0, 360, 0};
    // DT_CALCRECT draws nothing and only sizes the rectangle. The font and wrapping must match
    // those of paintBox, or the text would not fit its place.
    measure.drawText(text, textRect, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    const int iconSpace = (type & 0xF0) ? kIconSize + kMargin : 0;
    const int n = static_cast<int>(state->buttons.size());
    // Buttons are 6 pixels apart: three take 3 * 75 + 2 * 6 = 237, so with both margins the client
    // area is at least 261 wide.
    const int buttonsWidth = n * kButtonWidth + (n - 1) * 6;
    const int contentHeight = std::max(textRect.height(), (type & 0xF0) ? kIconSize : 0);
    const int clientWidth = std::max(kMargin * 2 + iconSpace + textRect.width(), buttonsWidth + 2 * kMargin);
    const int clientHeight = kMargin + contentHeight + kMargin + kButtonHeight + kMargin;
    // Text shorter than the icon is centred beside it: a height of 13 next to the icon's 32 gives
    // 12 + 19 / 2 = 21.
    const int textTop = kMargin + std::max(0, (contentHeight - textRect.height()) / 2);
    state->textRect = textRect.offset(kMargin + iconSpace, textTop);
    const int bx = (clientWidth - buttonsWidth) / 2;
    for (int i = 0; i < n; ++i)
        state->buttons[i].rect = Rect::fromSize(bx + i * (kButtonWidth + 6), clientHeight - kMargin - kButtonHeight,
                                                kButtonWidth, kButtonHeight);

    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    const int frame = 3;
    const int width = clientWidth + 2 * frame;
    const int height = clientHeight + 2 * frame + 18;
    Rect area{0, 0, d.screenSize().cx, d.screenSize().cy};
    const HWND topOwner = owner && isWindow(owner) ? owner : HWND{};
    if (topOwner) area = getWindowRect(topOwner);
    const Rect rect = Rect::fromSize(area.left + (area.width() - width) / 2, area.top + (area.height() - height) / 2,
                                     width, height);

    const HWND box = d.createWindow(WS_EX_TOPMOST, kClass, caption, style, rect, topOwner, 0, nullptr);
    if (!box) return 0;
    // Taken before the move empties the unique_ptr. It points into data the window owns, so it
    // must not be used once the box may have been destroyed.
    BoxState* s = state.get();
    d.setExtra(box, std::move(state));
    // Taken before the owner is disabled, which takes the focus from it.
    const HWND previousFocus = getFocus();
    HWND disabledOwner;
    if (topOwner) {
        // The owner may be a child control; its top-level window is the one to block, so the
        // parents are climbed first.
        HWND top = topOwner;
        while (getStyle(top) & WS_CHILD) top = getParent(top);
        // A window that is already disabled, for example by an outer box, is left alone, so
        // closing this box does not enable it too early.
        if (isWindowEnabled(top)) {
            enableWindow(top, false);
            disabledOwner = top;
        }
    }
    showWindow(box, SW_SHOW);
    setFocus(box);
    updateWindow(box);
    d.present();

    // Copied now because the state may be gone after the modal loop.
    const bool hasCancel = s->hasCancel;
    int result = 0;
    if (d.messageBoxHook()) {
        // The hook runs while the box exists and is shown, so it can inspect it with
        // messageBoxButtons; what it returns becomes the answer.
        result = d.messageBoxHook()({owner, box, text, caption, type});
    } else if (d.headless()) {
        result = s->buttons[s->defaultIndex].id;
        std::fprintf(stderr, "parlavo: message box \"%s\" answered %d (headless)\n", cp1252::toUtf8(text).c_str(), result);
    } else {
        // The window test comes first, because stateOf has nothing to give for a destroyed box and
        // its result is dereferenced.
        d.runModalLoop([&] { return !isWindow(box) || stateOf(box)->result != 0; });
        result = isWindow(box) ? stateOf(box)->result : IDCANCEL;
        if (result == 0) result = hasCancel ? IDCANCEL : IDOK;
    }
    // The owner is enabled before the box goes, so that it can take the activation back; a
    // disabled window could not.
    if (disabledOwner) enableWindow(disabledOwner, true);
    destroyWindow(box);
    // The earlier focus window may have been destroyed while the box was open.
    if (isWindow(previousFocus)) setFocus(previousFocus);
    return result;
}

// Returns 0 both for a box not yet answered and for a window that is no message box.
int messageBoxAnswer(HWND box) {
    const BoxState* s = stateOf(box);
    return s ? s->result : 0;
}

// Labels come without their ampersands, so "&Yes" is reported as "Yes". A window that is no
// message box gives an empty list.
std::vector<MessageBoxButton> messageBoxButtons(HWND box) {
    std::vector<MessageBoxButton> out;
    if (const BoxState* s = stateOf(box)) {
        for (const Button& b : s->buttons) {
            std::string label;
            for (const char* c = b.label; *c; ++c)
                if (*c != '&') label += *c;
            out.push_back({b.id, label, b.rect});
        }
    }
    return out;
}

} // namespace platform::ui
