// The edit control: text, selection and caret kept here, drawn on each WM_PAINT with the colours the
// parent answers to WM_CTLCOLOREDIT (WM_CTLCOLORSTATIC when read-only or disabled).

#include "platform/ui/controls/EditBox.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/TextCase.h"
#include "platform/ui/ShownText.h"
#include "platform/ui/controls/ControlSupport.h"

namespace platform::ui::controls {
namespace {

// Pixels kept free on each side of the text. Wrapping, alignment, sideways scrolling and the fit
// test all subtract it twice, so a client area 100 wide leaves 96 for text.
constexpr int kMargin = 2;
// One below the largest int, so a length held to this limit still survives the casts to int.
constexpr std::size_t kMaxLimit = 0x7FFFFFFE;

// A stretch of EditState::text given by byte offsets, not a copy. It goes stale as soon as the
// text changes, until layout runs again.
struct Line {
    std::size_t start = 0;
    std::size_t length = 0; // without the line break
};

// State shared by all the handlers below. Anchor and caret are byte offsets no larger than
// text.size(), and lines is derived from text, style, font and client width, so a change to any of
// these has to be followed by layout before a caret position is computed or anything is painted.
struct EditState final : WindowExtra {
    // Takes the window's initial text, or an empty one when there is none. Lines stays empty until
    // onCreate runs layout.
    explicit EditState(const CREATESTRUCT* cs) : text(cs && cs->lpszName ? cs->lpszName : "") {}
    std::string text;
    // The end of the selection that stays put while the caret moves. It may lie on either side of
    // the caret, so code that needs an ordered range uses selMin and selMax; equal values mean
    // nothing is selected.
    std::size_t anchor = 0;
    std::size_t caret = 0;
    // In bytes. It is enforced in replaceSelection; text given by WM_SETTEXT is not cut to it.
    std::size_t limit = 30000;
    bool modified = false;
    bool focused = false;
    bool dragging = false;
    FontPtr font;
    // After layout this holds at least one entry, even for an empty text. caretPoint and the Home
    // and End keys index it without a check and depend on that.
    std::vector<Line> lines;
    int firstLine = 0;
    // Applies to single-line boxes; lineLeft leaves it out for multi-line ones.
    int scrollX = 0; // pixels
    // A single level of undo: the text as it was before the last recorded edit, with its
    // selection.
    std::string undoText;
    std::size_t undoAnchor = 0, undoCaret = 0;
    bool canUndo = false;
    ThumbDrag thumb;
    // The Return key was handled as a key; the character it is translated into is not a second line end.
    bool returnKeyDown = false;
    // Disabled, the text keeps the parent's colour instead of the system's grey.
    bool disabledKeepsInk = false;
};

bool multiLine(HWND h) { return (getStyle(h) & ES_MULTILINE) != 0; }
bool readOnly(HWND h) { return (getStyle(h) & ES_READONLY) != 0; }
// At least 1, because the result is used as a divisor for line counts and hit tests.
int lineHeight(EditState& s) { return std::max(1, fontOf(s)->height()); }
std::size_t selMin(const EditState& s) { return std::min(s.anchor, s.caret); }
std::size_t selMax(const EditState& s) { return std::max(s.anchor, s.caret); }

// Gives one star per byte, so an offset into the text is also an offset into what is drawn.
// Measuring and painting both go through here, which keeps caret and clicks aligned with the
// stars.
std::string shown(HWND h, std::string_view t) {
    if (getStyle(h) & ES_PASSWORD) return std::string(t.size(), '*');
    return std::string(t);
}

int textWidth(HWND h, EditState& s, std::string_view t) { return fontOf(s)->textExtent(shown(h, t)).cx; }

// Lines of the text: paragraphs split at line breaks, wrapped at word boundaries to the client width
// unless the box scrolls sideways.
void layout(HWND h, EditState& s) {
    s.lines.clear();
    if (!multiLine(h)) {
        s.lines.push_back({0, s.text.size()});
        return;
    }
    const bool wrap = !(getStyle(h) & ES_AUTOHSCROLL);
    // Held to at least 1 so that a box narrower than its margins still has a positive width to
    // wrap to.
    const int width = std::max(1, getClientRect(h).width() - 2 * kMargin);
    std::size_t pos = 0;
    while (true) {
        std::size_t end = s.text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = s.text.size();
        std::size_t start = pos;
        // Peels off one wrapped line at a time while the rest of the paragraph is still too wide;
        // what remains becomes the paragraph's last line.
        while (wrap && start < end && textWidth(h, s, std::string_view(s.text).substr(start, end - start)) > width) {
            // Starts at one character, so a line takes at least one even when it is wider than the
            // box. Without this, start would not advance and the loop would not end.
            std::size_t fit = start + 1;
            while (fit < end && textWidth(h, s, std::string_view(s.text).substr(start, fit + 1 - start)) <= width) ++fit;
            std::size_t brk = fit;
            // Looks back for the last space that fits and breaks after it, leaving the space on
            // the upper line. With room for nine characters, "one two three" fits up to offset 9,
            // the space before offset 8 is found, and the lines start at 0 and 8. Without a space
            // the word itself is cut at fit.
            for (std::size_t i = fit; i > start; --i)
                if (s.text[i - 1] == ' ') {
                    brk = i;
                    break;
                }
            s.lines.push_back({start, brk - start});
            start = brk;
        }
        s.lines.push_back({start, end - start});
        if (end >= s.text.size()) break;
        // Steps over the break: two bytes for "\r\n", one for a lone "\r" or "\n". In "ab\r\ncd"
        // the break is at 2 and the next line starts at 4.
        pos = end + ((s.text[end] == '\r' && end + 1 < s.text.size() && s.text[end + 1] == '\n') ? 2 : 1);
        // A text that ends in a break gets an empty last line, so the caret has a place after the
        // break: "ab\r\n" gives the lines {0, 2} and {4, 0}.
        if (pos >= s.text.size()) {
            s.lines.push_back({pos, 0});
            break;
        }
    }
}

// The last line starting at or before the index. Offsets inside a line break therefore belong to
// the line they end, and the offset where a wrapped line breaks belongs to the lower line.
int lineOf(const EditState& s, std::size_t index) {
    int line = 0;
    for (int i = 0; i < static_cast<int>(s.lines.size()); ++i)
        if (s.lines[i].start <= index) line = i;
    return line;
}

// Counts whole lines: 50 pixels at a line height of 16 give 3. The minimum of 1 keeps page steps
// moving in a very low box.
int visibleLines(HWND h, EditState& s) { return std::max(1, getClientRect(h).height() / lineHeight(s)); }

// Counted in lines, not pixels. Painting, pressing, dragging and querying the scroll bar all take
// their numbers from here, so they agree.
ScrollRange scrollRange(HWND h, EditState& s) {
    return {s.firstLine, visibleLines(h, s), static_cast<int>(s.lines.size())};
}

// The x where a line starts in client pixels. With a client width of 104, 100 are usable, and a
// text 40 wide starts at 32 when centred and at 62 when right-aligned. A line wider than the box
// starts at the margin, as the slack is held at 0.
int lineLeft(HWND h, EditState& s, const Line& line) {
    const int width = getClientRect(h).width() - 2 * kMargin;
    const int used = textWidth(h, s, std::string_view(s.text).substr(line.start, line.length));
    const DWORD align = getStyle(h) & (ES_CENTER | ES_RIGHT);
    int x = kMargin;
    if (align == ES_CENTER) x += std::max(0, (width - used) / 2);
    else if (align == ES_RIGHT) x += std::max(0, width - used);
    return x - (multiLine(h) ? 0 : s.scrollX);
}

// The result is relative to the first visible line, so y is negative for lines scrolled off the
// top. It leaves out the vertical centring of a single-line box, which paint adds.
Point caretPoint(HWND h, EditState& s, std::size_t index) {
    const int li = lineOf(s, index);
    const Line& line = s.lines[li];
    // An offset inside the line break is drawn at the end of the line's text.
    const std::size_t col = std::min(index - line.start, line.length);
    const int x = lineLeft(h, s, line) + textWidth(h, s, std::string_view(s.text).substr(line.start, col));
    return {x, (li - s.firstLine) * lineHeight(s)};
}

// The reverse of caretPoint: the offset nearest to a client point. Points beyond either end of a
// line give that end, and a single-line box ignores y.
std::size_t indexAt(HWND h, EditState& s, Point p) {
    // Points above the box need their own case, since integer division would turn -5 / 16 into 0.
    // Taking one line above the first visible one lets a drag past the top edge scroll upwards.
    int li = multiLine(h) ? s.firstLine + (p.y < 0 ? -1 : p.y / lineHeight(s)) : 0;
    li = std::clamp(li, 0, static_cast<int>(s.lines.size()) - 1);
    const Line& line = s.lines[li];
    int x = lineLeft(h, s, line);
    for (std::size_t i = 0; i < line.length; ++i) {
        const int w = textWidth(h, s, std::string_view(s.text).substr(line.start + i, 1));
        // The middle of a character decides the side. For one 8 wide starting at x = 2, a point at
        // 5 falls before it and a point at 6 after it.
        if (p.x < x + w / 2) return line.start + i;
        x += w;
    }
    return line.start + line.length;
}

// Needs up-to-date lines, so after a text or size change layout has to come first.
void scrollToCaret(HWND h, EditState& s) {
    if (multiLine(h)) {
        const int li = lineOf(s, s.caret);
        const int n = visibleLines(h, s);
        if (li < s.firstLine) s.firstLine = li;
        else if (li >= s.firstLine + n) s.firstLine = li - n + 1;
        return;
    }
    const int width = getClientRect(h).width() - 2 * kMargin;
    const int x = textWidth(h, s, std::string_view(s.text).substr(0, s.caret));
    // Jumps a third of the width past the caret, so that the next keystrokes do not each scroll.
    // With a width of 90 and the caret at 100, scrollX goes from 0 to 40 and the caret lands at
    // 60.
    if (x - s.scrollX < 0) s.scrollX = std::max(0, x - width / 3);
    else if (x - s.scrollX > width) s.scrollX = x - width + width / 3;
    // Once the whole text fits again, for example after a deletion, no offset may remain or its
    // start would stay hidden.
    if (textWidth(h, s, s.text) <= width) s.scrollX = 0;
}

void redrawEdit(HWND h) { invalidateWithBar(h, false); }

void scrollToLine(HWND h, EditState& s, int line) {
    s.firstLine = line;
    redrawEdit(h);
}

// Clamps both ends to the text but does not scroll to the caret; EM_SCROLLCARET does that on
// request.
void setSelection(HWND h, EditState& s, std::size_t anchor, std::size_t caret) {
    s.anchor = std::min(anchor, s.text.size());
    s.caret = std::min(caret, s.text.size());
    redrawEdit(h);
}

// The text as the window text, so getWindowText and WM_GETTEXT see it.
void syncWindowText(HWND h, const EditState& s) { defWindowProc(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s.text.c_str())); }

// Replaces the selection by `input`, as typed or pasted: filtered by the styles and cut to the limit.
// Answers whether anything changed.
bool replaceSelection(HWND h, EditState& s, std::string input, bool notify, bool keepUndo = true) {
    // The steps below run in a fixed order: line breaks, case, limit, width. Breaks are widened
    // first so that the added carriage returns count against the limit. Read-only is not tested
    // here; key, cut, paste and clear handlers test it before calling.
    const DWORD style = getStyle(h);
    if (!(style & ES_MULTILINE)) {
        // A one-line box takes what stands before the first break: pasting "ab\r\ncd" inserts
        // "ab".
        const std::size_t brk = input.find_first_of("\r\n");
        if (brk != std::string::npos) input.resize(brk);
    } else {
        // Lone line feeds become the box's line breaks.
        std::string fixed;
        for (std::size_t i = 0; i < input.size(); ++i) {
            // "a\nb" becomes "a\r\nb", while an existing "\r\n" pair passes unchanged.
            if (input[i] == '\n' && (i == 0 || input[i - 1] != '\r')) fixed += '\r';
            fixed += input[i];
        }
        input = std::move(fixed);
    }
    for (char& c : input) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (style & ES_UPPERCASE) c = static_cast<char>(cp1252::toUpper(u));
        if (style & ES_LOWERCASE) c = static_cast<char>(cp1252::toLower(u));
    }
    const std::size_t from = selMin(s), to = selMax(s);
    // The selection is about to go, so it does not count: with a limit of 10, a text of 9 and 3
    // selected, there is room for 4. The inner min keeps the unsigned subtraction from wrapping
    // when the text is already over the limit; room is then 0.
    const std::size_t room = s.limit - std::min(s.limit, s.text.size() - (to - from));
    bool truncated = false;
    if (input.size() > room) {
        input.resize(room);
        // The cut may fall inside a "\r\n" pair; a carriage return left alone at the end is
        // dropped. With room for 3, "ab\r\n" shrinks to "ab".
        if (!input.empty() && input.back() == '\r') input.pop_back();
        truncated = true;
    }
    // A one-line box that does not scroll sideways takes only what it can show.
    if (!(style & (ES_MULTILINE | ES_AUTOHSCROLL))) {
        const int width = getClientRect(h).width() - 2 * kMargin;
        // Measures the whole text as it would be after the edit, not just the input, because the
        // rest of the line takes up width too.
        const auto fits = [&] {
            std::string next = s.text;
            next.replace(from, to - from, input);
            return textWidth(h, s, next) <= width;
        };
        while (!input.empty() && !fits()) {
            input.pop_back();
            truncated = true;
        }
    }
    // Empty input with a selection is a deletion and goes on. Without one nothing changes, but the
    // parent still hears that input was refused.
    if (input.empty() && from == to) {
        if (truncated && notify) notifyParent(h, EN_MAXTEXT);
        return false;
    }
    // Must be taken before the replace below, and includes the selection so that undo brings it
    // back as well.
    if (keepUndo) {
        s.undoText = s.text;
        s.undoAnchor = s.anchor;
        s.undoCaret = s.caret;
        s.canUndo = true;
    }
    s.text.replace(from, to - from, input);
    s.anchor = s.caret = from + input.size();
    s.modified = true;
    // Goes to defWindowProc, past this control's own WM_SETTEXT handling, which would send the
    // caret to 0 and forget the undo text.
    syncWindowText(h, s);
    // Has to come before scrollToCaret, which looks the caret up in lines.
    layout(h, s);
    scrollToCaret(h, s);
    redrawEdit(h);
    // Sent last, so that a parent reading the text or selection from its handler sees the finished
    // edit.
    if (notify) {
        notifyParent(h, EN_UPDATE);
        notifyParent(h, EN_CHANGE);
        if (truncated) notifyParent(h, EN_MAXTEXT);
    }
    return true;
}

void copySelection(EditState& s, HWND h) {
    // With nothing selected the clipboard keeps its content, and a password box does not give out
    // its text.
    if (selMin(s) == selMax(s) || (getStyle(h) & ES_PASSWORD)) return;
    setClipboardText(s.text.substr(selMin(s), selMax(s) - selMin(s)));
}

// Skips spaces first and then the word, so it lands on a word's start: in "one two  " it goes from
// 9 over the spaces to 7 and on to 4. The unsigned casts matter because isspace is undefined for
// negative values.
std::size_t wordLeft(const EditState& s, std::size_t i) {
    while (i > 0 && std::isspace(static_cast<unsigned char>(s.text[i - 1]))) --i;
    while (i > 0 && !std::isspace(static_cast<unsigned char>(s.text[i - 1]))) --i;
    return i;
}

// Skips the word first and then the spaces after it, landing on the next word's start: from 0 in
// "one two" it goes to 4.
std::size_t wordRight(const EditState& s, std::size_t i) {
    while (i < s.text.size() && !std::isspace(static_cast<unsigned char>(s.text[i]))) ++i;
    while (i < s.text.size() && std::isspace(static_cast<unsigned char>(s.text[i]))) ++i;
    return i;
}

// One step left or right, never between the two bytes of a line break.
std::size_t stepLeft(const EditState& s, std::size_t i) {
    if (i == 0) return 0;
    // In "a\r\nb" a step left from 3 goes to 1.
    if (i >= 2 && s.text[i - 1] == '\n' && s.text[i - 2] == '\r') return i - 2;
    return i - 1;
}
std::size_t stepRight(const EditState& s, std::size_t i) {
    if (i >= s.text.size()) return s.text.size();
    if (s.text[i] == '\r' && i + 1 < s.text.size() && s.text[i + 1] == '\n') return i + 2;
    return i + 1;
}

// With extend the anchor stays and the selection grows or shrinks; without it the selection
// collapses onto the new caret.
void moveCaret(HWND h, EditState& s, std::size_t to, bool extend) {
    s.caret = std::min(to, s.text.size());
    if (!extend) s.anchor = s.caret;
    scrollToCaret(h, s);
    redrawEdit(h);
}

// Swaps rather than restores, so a second undo brings the edit back: after typing "c" behind "ab",
// undo gives "ab" and undo again gives "abc". canUndo stays set for that reason.
bool undo(HWND h, EditState& s) {
    if (!s.canUndo) return false;
    std::swap(s.text, s.undoText);
    std::swap(s.anchor, s.undoAnchor);
    std::swap(s.caret, s.undoCaret);
    s.modified = true;
    syncWindowText(h, s);
    layout(h, s);
    scrollToCaret(h, s);
    redrawEdit(h);
    notifyParent(h, EN_CHANGE);
    return true;
}

void keyDown(HWND h, EditState& s, int vk) {
    const bool shift = getKeyState(VK_SHIFT) < 0;
    const bool ctrl = getKeyState(VK_CONTROL) < 0;
    const bool ro = readOnly(h);
    // Written on every key, so any key other than Return clears it. charTyped reads it to tell a
    // character produced by the Return key from one sent by the program.
    s.returnKeyDown = vk == VK_RETURN;
    switch (vk) {
    case VK_LEFT:
        // Without Shift, the arrow only drops the selection and puts the caret at its near end; it
        // does not move one step further.
        if (!shift && selMin(s) != selMax(s)) moveCaret(h, s, selMin(s), false);
        else moveCaret(h, s, ctrl ? wordLeft(s, s.caret) : stepLeft(s, s.caret), shift);
        break;
    case VK_RIGHT:
        if (!shift && selMin(s) != selMax(s)) moveCaret(h, s, selMax(s), false);
        else moveCaret(h, s, ctrl ? wordRight(s, s.caret) : stepRight(s, s.caret), shift);
        break;
    case VK_HOME: {
        // The line as laid out, so in wrapped text Home goes to the start of the visible line, not
        // of the paragraph.
        const Line& line = s.lines[lineOf(s, s.caret)];
        moveCaret(h, s, ctrl ? 0 : line.start, shift);
        break;
    }
    case VK_END: {
        const Line& line = s.lines[lineOf(s, s.caret)];
        moveCaret(h, s, ctrl ? s.text.size() : line.start + line.length, shift);
        break;
    }
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
        if (!multiLine(h)) break;
        const int step = (vk == VK_PRIOR || vk == VK_NEXT) ? visibleLines(h, s) : 1;
        const int li = lineOf(s, s.caret) + ((vk == VK_UP || vk == VK_PRIOR) ? -step : step);
        // Moving past the first or last line goes to the very start or end of the text instead of
        // stopping.
        if (li < 0 || li >= static_cast<int>(s.lines.size())) {
            moveCaret(h, s, li < 0 ? 0 : s.text.size(), shift);
            break;
        }
        // Keeps the column by pixel position rather than by character count, as characters differ
        // in width.
        const Point p = caretPoint(h, s, s.caret);
        const int target = li - s.firstLine;
        moveCaret(h, s, indexAt(h, s, {p.x, target * lineHeight(s) + 1}), shift);
        break;
    }
    case VK_DELETE:
        if (ro) break;
        if (shift) {
            // Shift+Delete cuts, and the copy has to come first because the next call removes the
            // text.
            copySelection(s, h);
            replaceSelection(h, s, "", true);
            break;
        }
        // Without a selection, the caret moves over what is to go, making a selection for the same
        // deletion path. At the end of the text it cannot move, and nothing changes.
        if (selMin(s) == selMax(s)) s.caret = ctrl ? wordRight(s, s.caret) : stepRight(s, s.caret);
        replaceSelection(h, s, "", true);
        break;
    case VK_INSERT:
        // Copying works in a read-only box too; pasting does not.
        if (ctrl) copySelection(s, h);
        else if (shift && !ro) replaceSelection(h, s, getClipboardText(), true);
        break;
    case VK_RETURN:
        // With ES_WANTRETURN the box takes the key and the dialog is not asked. Otherwise the
        // dialog goes first, and a line break is inserted only if it does not take the key.
        if (multiLine(h) && ((getStyle(h) & ES_WANTRETURN) || !passDialogKey(h, vk))) {
            if (!ro) replaceSelection(h, s, "\r\n", true);
        } else if (!multiLine(h)) {
            passDialogKey(h, vk);
        }
        break;
    case VK_TAB:
    case VK_ESCAPE: passDialogKey(h, vk); break;
    default:
        // Letter keys have the code of their capital letter. The control character that Ctrl plus
        // a letter also produces is below 0x20 and is dropped by charTyped.
        if (!ctrl) break;
        if (vk == 'A') setSelection(h, s, 0, s.text.size());
        else if (vk == 'C') copySelection(s, h);
        else if (vk == 'X' && !ro) {
            copySelection(s, h);
            replaceSelection(h, s, "", true);
        } else if (vk == 'V' && !ro) replaceSelection(h, s, getClipboardText(), true);
        else if (vk == 'Z' && !ro) undo(h, s);
        break;
    }
}

void charTyped(HWND h, EditState& s, unsigned char c) {
    const bool fromReturnKey = s.returnKeyDown;
    // Cleared before any return, so the mark covers one character and does not swallow a later
    // carriage return.
    s.returnKeyDown = false;
    if (readOnly(h)) return;
    if (c == '\r') {
        // A carriage return sent by the program starts a new line of a multi-line box.
        if (!fromReturnKey && multiLine(h)) replaceSelection(h, s, "\r\n", true);
        return;
    }
    if (c == '\b') {
        // Backspace selects the step before the caret and deletes it; stepLeft makes that a whole
        // line break where there is one. At offset 0 the selection stays empty and nothing
        // happens.
        if (selMin(s) == selMax(s)) s.anchor = stepLeft(s, s.caret);
        replaceSelection(h, s, "", true);
        return;
    }
    if (c < 0x20 || c == 0x7F) return; // line breaks, tabs and controls come through WM_KEYDOWN
    // Tests typed characters only; pasted or replaced text does not pass through here.
    if ((getStyle(h) & ES_NUMBER) && (c < '0' || c > '9')) return;
    // Each character is an edit of its own, so undo takes back the last one typed, not a whole
    // word.
    replaceSelection(h, s, std::string(1, static_cast<char>(c)), true);
}

// The colours and font of the text in `dc`; answers the fill colour and, in `ink`, the text's colour.
COLORREF prepareText(HWND h, EditState& s, DeviceContext& dc, COLORREF& ink) {
    const bool disabled = !isWindowEnabled(h);
    // Has to come before the text colour is read below, since the parent sets that colour on the
    // context while answering.
    const COLORREF back = requestColours(h, readOnly(h) || disabled ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, dc);
    dc.selectFont(fontOf(s));
    dc.setBkMode(TRANSPARENT);
    ink = disabled && !s.disabledKeepsInk ? getSysColor(COLOR_GRAYTEXT) : dc.getTextColor();
    return back;
}

// The top of the first line: a single-line box centres its line.
int firstTop(HWND h, EditState& s) {
    // With a client height of 24 and a line height of 16 the line starts at 4. A line taller than
    // the box starts at 0 rather than above it.
    return multiLine(h) ? 0 : std::max(0, (getClientRect(h).height() - lineHeight(s)) / 2);
}

// The whole text as the box lays it out, unscrolled, against the client area; a box with a vertical
// bar scrolls its lines.
void reportText(HWND h, EditState& s, std::vector<ShownText>& out) {
    if (s.text.empty()) return;
    // Nothing is drawn on it; it only provides a context on which the parent can set its colours.
    Bitmap scratch(1, 1);
    DeviceContext dc(scratch);
    COLORREF ink = 0;
    prepareText(h, s, dc, ink);
    ShownText report;
    report.text = shown(h, s.text);
    report.room = getClientRect(h);
    report.ink = dc.resolve(ink);
    // A box with a bar scrolls its lines, and so does one the learner types in that follows the caret.
    report.scrolls = multiLine(h) && ((getStyle(h) & WS_VSCROLL) || (!readOnly(h) && (getStyle(h) & ES_AUTOVSCROLL)));
    const int lh = lineHeight(s);
    const int top = firstTop(h, s);
    bool first = true;
    for (int li = 0; li < static_cast<int>(s.lines.size()); ++li) {
        const Line& line = s.lines[static_cast<std::size_t>(li)];
        // Adds back the sideways scroll that lineLeft took off, because the report describes the
        // unscrolled text.
        const int x = lineLeft(h, s, line) + (multiLine(h) ? 0 : s.scrollX);
        const int w = textWidth(h, s, std::string_view(s.text).substr(line.start, line.length));
        const Rect r{x, top + li * lh, x + w, top + (li + 1) * lh};
        // Grows to enclose every line: the top stays that of the first line, the bottom follows
        // the current one, and the sides take the outermost values.
        report.needed = first ? r : Rect{std::min(report.needed.left, r.left), report.needed.top,
                                         std::max(report.needed.right, r.right), r.bottom};
        first = false;
    }
    // The selection as painting shows it: its own colours on its own fill.
    const std::size_t a = selMin(s), b = selMax(s);
    // The same condition as showSel in paint; the two must match for the report to describe what
    // is on screen.
    if (a < b && (s.focused || (getStyle(h) & ES_NOHIDESEL))) {
        const Pixel selectedInk = dc.resolve(getSysColor(COLOR_HIGHLIGHTTEXT));
        // Starts at the first visible line, because these runs are placed where they are painted,
        // scrolling included, unlike the needed area above.
        for (int li = s.firstLine; li < static_cast<int>(s.lines.size()); ++li) {
            const Line& line = s.lines[static_cast<std::size_t>(li)];
            const std::size_t from = std::clamp(a, line.start, line.start + line.length);
            const std::size_t to = std::clamp(b, line.start, line.start + line.length);
            if (to <= from) continue;
            const std::string_view all(s.text);
            const int x = lineLeft(h, s, line) + textWidth(h, s, all.substr(line.start, from - line.start));
            const int y = (li - s.firstLine) * lh + top;
            report.runs.push_back({{x, y, x + textWidth(h, s, all.substr(from, to - from)), y + lh}, selectedInk});
        }
    }
    out.push_back(std::move(report));
}

void paint(HWND h, EditState& s) {
    PaintDC paintDc(h);
    DeviceContext& dc = paintDc.dc();
    COLORREF textColour = 0;
    const COLORREF back = prepareText(h, s, dc, textColour);
    const Rect client = getClientRect(h);
    // Covers the whole client area, which is why WM_ERASEBKGND can answer 1 without erasing
    // anything.
    dc.fillSolidRect(client, back);
    const int lh = lineHeight(s);
    const bool showSel = s.focused || (getStyle(h) & ES_NOHIDESEL);
    const std::size_t a = selMin(s), b = selMax(s);
    const int single = firstTop(h, s);
    for (int li = s.firstLine; li < static_cast<int>(s.lines.size()); ++li) {
        const int y = (li - s.firstLine) * lh + single;
        // A line that is only partly visible at the bottom is still drawn; the first one wholly
        // below ends the loop.
        if (y >= client.bottom) break;
        const Line& line = s.lines[li];
        int x = lineLeft(h, s, line);
        // Three runs: before, inside and after the selection.
        const std::size_t cuts[] = {line.start, std::clamp(a, line.start, line.start + line.length),
                                    std::clamp(b, line.start, line.start + line.length), line.start + line.length};
        // For a line from 4 to 10 and a selection from 2 to 6 the cuts are 4, 4, 6 and 10: the
        // first run is empty and skipped, 4 to 6 is highlighted, and 6 to 10 is plain.
        for (int run = 0; run < 3; ++run) {
            if (cuts[run + 1] <= cuts[run]) continue;
            const std::string t = shown(h, std::string_view(s.text).substr(cuts[run], cuts[run + 1] - cuts[run]));
            const int w = fontOf(s)->textExtent(t).cx;
            const bool selected = run == 1 && showSel;
            // The text background is transparent, so the highlight has to be filled before the
            // text goes over it.
            if (selected) dc.fillSolidRect({x, y, x + w, y + lh}, getSysColor(COLOR_HIGHLIGHT));
            dc.setTextColor(selected ? getSysColor(COLOR_HIGHLIGHTTEXT) : textColour);
            dc.textOut(x, y, t);
            x += w;
        }
    }
    // The caret is a one-pixel bar drawn after the text so that it stays on top. caretPoint does
    // not know about the centring of a single line, hence the added offset.
    if (s.focused && !readOnly(h)) {
        Point p = caretPoint(h, s, s.caret);
        p.y += single;
        dc.fillSolidRect({p.x, p.y, p.x + 1, p.y + lh}, RGB(0, 0, 0));
    }
}

// A single-line box keeps only the first line of what it is given.
void cutToFirstLine(HWND h, std::string& text) {
    if (multiLine(h)) return;
    const std::size_t brk = text.find_first_of("\r\n");
    if (brk != std::string::npos) text.resize(brk);
}

// The first layout happens here rather than in the constructor, because it needs the window's
// style and client size. The parent is not notified of the initial text.
LRESULT onCreate(HWND h, EditState& s) {
    cutToFirstLine(h, s.text);
    syncWindowText(h, s);
    layout(h, s);
    return 0;
}

LRESULT onSize(HWND h, EditState& s) {
    // A new width moves the wrap points, so lines are rebuilt before the caret's line is looked
    // up.
    layout(h, s);
    scrollToCaret(h, s);
    redrawEdit(h);
    return 0;
}

LRESULT dialogCode(HWND h) {
    LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    // Claims every key, so that Enter reaches the box as a line break instead of pressing the
    // dialog's default button.
    if (multiLine(h) && (getStyle(h) & ES_WANTRETURN)) code |= DLGC_WANTALLKEYS;
    return code;
}

LRESULT onFocus(HWND h, EditState& s, bool gained) {
    s.focused = gained;
    // Both the caret and, without ES_NOHIDESEL, the selection's highlight depend on the focus.
    redrawEdit(h);
    notifyParent(h, gained ? EN_SETFOCUS : EN_KILLFOCUS);
    return 0;
}

LRESULT setFont(HWND h, EditState& s, WPARAM font, LPARAM redrawNow) {
    s.font = fontFromParam(font);
    // Runs even when no redraw is asked for, since line widths and wrap points depend on the font.
    layout(h, s);
    if (redrawNow) redrawEdit(h);
    return 0;
}

// Starts afresh: caret, scrolling, modified flag and undo are all reset. A null pointer gives an
// empty text, and the limit and case styles are not applied. The parent gets EN_CHANGE here as
// well, so a handler that sets the text again has to guard against recursion.
LRESULT setText(HWND h, EditState& s, const char* t) {
    s.text = t ? t : "";
    cutToFirstLine(h, s.text);
    s.anchor = s.caret = 0;
    s.firstLine = 0;
    s.scrollX = 0;
    s.modified = false;
    s.canUndo = false;
    syncWindowText(h, s);
    layout(h, s);
    redrawEdit(h);
    notifyParent(h, EN_CHANGE);
    return 1;
}

LRESULT press(HWND h, UINT msg, WPARAM wParam, Point p) {
    EditState* s = focusOnPress<EditState>(h);
    // The press goes on only with the state that focusOnPress answers; null ends it here.
    if (!s) return 0;
    // The scroll bar is asked first, so a press it takes does not move the caret.
    if (pressScrollBar(h, p, scrollRange(h, *s), &s->thumb, [&](int line) { scrollToLine(h, *s, line); })) return 0;
    const std::size_t at = indexAt(h, *s, p);
    if (msg == WM_LBUTTONDBLCLK) {
        // Grows the selection both ways to the nearest white space, without including it: a double
        // click at offset 5 of "one two" selects 4 to 7.
        std::size_t from = at, to = at;
        while (from > 0 && !std::isspace(static_cast<unsigned char>(s->text[from - 1]))) --from;
        while (to < s->text.size() && !std::isspace(static_cast<unsigned char>(s->text[to]))) ++to;
        setSelection(h, *s, from, to);
        return 0;
    }
    moveCaret(h, *s, at, (wParam & MK_SHIFT) != 0);
    s->dragging = true;
    // With the capture, the box keeps getting mouse moves when the pointer leaves it, so the
    // selection can be dragged past its edge.
    setCapture(h);
    return 0;
}

LRESULT mouseMove(HWND h, EditState& s, LPARAM lParam) {
    if (dragThumb(h, s.thumb, lParam, scrollRange(h, s), [&](int line) { scrollToLine(h, s, line); })) return 0;
    // The anchor stays where the press put it, and the caret follows the pointer.
    if (s.dragging && getCapture() == h) moveCaret(h, s, indexAt(h, s, lParamToPoint(lParam)), true);
    return 0;
}

// Both kinds of drag end here, whether the button was released or another window took the capture.
LRESULT captureLost(EditState& s) {
    s.dragging = false;
    s.thumb = {};
    return 0;
}

LRESULT wheel(HWND h, EditState& s, WPARAM wParam) {
    if (!multiLine(h)) return 0;
    // Turning the wheel up lowers firstLine. The upper bound keeps the last page full: 20 lines
    // with 5 visible stop at 15.
    s.firstLine = std::clamp(s.firstLine - wheelUnits(wParam), 0,
                             std::max(0, static_cast<int>(s.lines.size()) - visibleLines(h, s)));
    redrawEdit(h);
    return 0;
}

LRESULT setEditCursor(HWND h, WPARAM wParam, LPARAM lParam) {
    // Only over the box's own client area; elsewhere, such as on the scroll bar, the default
    // cursor applies.
    if (HWND::fromParam(wParam) == h && LOWORD(static_cast<std::uintptr_t>(lParam)) == HTCLIENT) {
        setCursor(loadCursor(SystemCursor::IBeam));
        return 1;
    }
    return defWindowProc(h, WM_SETCURSOR, wParam, lParam);
}

LRESULT cut(HWND h, EditState& s) {
    if (readOnly(h)) return 0;
    copySelection(s, h);
    replaceSelection(h, s, "", true);
    return 0;
}

LRESULT paste(HWND h, EditState& s) {
    if (!readOnly(h)) replaceSelection(h, s, getClipboardText(), true);
    return 0;
}

LRESULT clear(HWND h, EditState& s) {
    if (!readOnly(h)) replaceSelection(h, s, "", true);
    return 0;
}

// For replacements made by the program, so it works on a read-only box too. Null counts as empty
// text and deletes the selection.
LRESULT replaceSelected(HWND h, EditState& s, const char* text, bool canUndo) {
    replaceSelection(h, s, text ? text : "", true, canUndo);
    return 0;
}

LRESULT getSelection(const EditState& s, WPARAM wParam, LPARAM lParam) {
    // Either pointer may be null. They receive full 32-bit offsets, while the answer packs both
    // into 16 bits each and caps them: 70000 is answered as 65535.
    const DWORD a = static_cast<DWORD>(selMin(s)), b = static_cast<DWORD>(selMax(s));
    if (auto* p = reinterpret_cast<DWORD*>(wParam)) *p = a;
    if (auto* p = reinterpret_cast<DWORD*>(lParam)) *p = b;
    return MAKELPARAM(static_cast<int>(std::min<DWORD>(a, 0xFFFF)), static_cast<int>(std::min<DWORD>(b, 0xFFFF)));
}

// A negative start takes the selection away; a negative end selects to the end.
LRESULT select(HWND h, EditState& s, WPARAM wParam, LPARAM lParam) {
    // The cast to int restores the sign of a -1 that arrived in an unsigned or wider parameter.
    const auto start = static_cast<std::intptr_t>(static_cast<int>(wParam));
    const auto end = static_cast<std::intptr_t>(static_cast<int>(lParam));
    if (start < 0) {
        setSelection(h, s, s.caret, s.caret);
        return 0;
    }
    const std::size_t size = s.text.size();
    const std::size_t e = end < 0 ? size : std::min<std::size_t>(static_cast<std::size_t>(end), size);
    // The start becomes the anchor and the end the caret, so 0 and -1 select everything with the
    // caret at the end.
    setSelection(h, s, std::min<std::size_t>(static_cast<std::size_t>(start), size), e);
    return 0;
}

LRESULT scrollCaretIntoView(HWND h, EditState& s) {
    scrollToCaret(h, s);
    redrawEdit(h);
    return 1;
}

LRESULT setLimit(EditState& s, WPARAM limit) {
    // Zero asks for the largest limit. A text already longer than the new limit is kept; it just
    // cannot grow.
    s.limit = limit == 0 ? kMaxLimit : std::min<std::size_t>(limit, kMaxLimit);
    return 0;
}

LRESULT setReadOnly(HWND h, bool on) {
    const DWORD style = getStyle(h);
    // The style bit is the only record of the state; readOnly reads it afresh each time. The
    // redraw is needed because the colour message changes and the caret appears or goes.
    desktop().setStyle(h, on ? (style | ES_READONLY) : (style & ~ES_READONLY));
    redrawEdit(h);
    return 1;
}

LRESULT lineIndex(const EditState& s, WPARAM wParam) {
    // A negative line stands for the one holding the caret; a line past the last one gives -1.
    const int line = static_cast<int>(wParam) < 0 ? lineOf(s, s.caret) : static_cast<int>(wParam);
    if (line >= static_cast<int>(s.lines.size())) return -1;
    return static_cast<LRESULT>(s.lines[line].start);
}

LRESULT lineFromChar(const EditState& s, WPARAM wParam) {
    // A negative index stands for the start of the selection.
    const std::size_t at = static_cast<int>(wParam) < 0 ? selMin(s) : std::min<std::size_t>(wParam, s.text.size());
    return lineOf(s, at);
}

LRESULT lineLength(const EditState& s, WPARAM wParam) {
    if (static_cast<int>(wParam) < 0) return 0;
    // The parameter is a character offset, not a line number; the answer is the length of the line
    // around it, without its break.
    return static_cast<LRESULT>(s.lines[lineOf(s, std::min<std::size_t>(wParam, s.text.size()))].length);
}

// The buffer's first WORD says how many characters it holds; the line is not terminated.
LRESULT copyLine(const EditState& s, WPARAM line, char* buffer) {
    if (!buffer || line >= s.lines.size()) return 0;
    WORD capacity;
    // Read before the text overwrites the same bytes, and by memcpy because a char buffer need not
    // be aligned for a WORD.
    std::memcpy(&capacity, buffer, sizeof capacity);
    const Line& l = s.lines[line];
    const std::size_t n = std::min<std::size_t>(capacity, l.length);
    std::memcpy(buffer, s.text.data() + l.start, n);
    return static_cast<LRESULT>(n);
}

LRESULT scrollLines(HWND h, EditState& s, LPARAM lines) {
    if (!multiLine(h)) return 0;
    // Lets the last line go up to the top, further than the wheel and scrollBy, which stop at the
    // last full page: with 20 lines the bound here is 19.
    s.firstLine = std::clamp(s.firstLine + static_cast<int>(lines), 0, std::max(0, static_cast<int>(s.lines.size()) - 1));
    redrawEdit(h);
    return 1;
}

LRESULT scrollBy(HWND h, EditState& s, WPARAM how) {
    if (!multiLine(h)) return 0;
    const int before = s.firstLine;
    const int page = visibleLines(h, s);
    const int delta = how == SB_LINEUP ? -1 : how == SB_LINEDOWN ? 1 : how == SB_PAGEUP ? -page : how == SB_PAGEDOWN ? page : 0;
    s.firstLine = std::clamp(s.firstLine + delta, 0, std::max(0, static_cast<int>(s.lines.size()) - page));
    redrawEdit(h);
    // The low word tells how many lines the box really moved, which is 0 when it was already at
    // that end.
    return MAKELPARAM(s.firstLine - before, 1);
}

LRESULT handleEdit(HWND h, EditState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: return onCreate(h, s);
    case WM_NCCALCSIZE: return scrollBarNcCalcSize(h, wParam, lParam);
    case WM_NCPAINT: return scrollBarNcPaint(h, wParam, lParam, scrollRange(h, s));
    case WM_SIZE: return onSize(h, s);
    case WM_PAINT: paint(h, s); return 0;
    case WM_GETSHOWNTEXTS: reportText(h, s, *reinterpret_cast<std::vector<ShownText>*>(lParam)); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: return dialogCode(h);
    case WM_SETFOCUS: return onFocus(h, s, true);
    case WM_KILLFOCUS: return onFocus(h, s, false);
    case WM_ENABLE: redrawEdit(h); return 0;
    case WM_SETFONT: return setFont(h, s, wParam, lParam);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s.font.get());
    case WM_SETTEXT: return setText(h, s, reinterpret_cast<const char*>(lParam));
    case WM_KEYDOWN: keyDown(h, s, static_cast<int>(wParam)); return 0;
    case WM_CHAR: charTyped(h, s, static_cast<unsigned char>(wParam)); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return press(h, msg, wParam, lParamToPoint(lParam));
    case WM_MOUSEMOVE: return mouseMove(h, s, lParam);
    case WM_LBUTTONUP: return releaseOwnCapture(h);
    case WM_CAPTURECHANGED: return captureLost(s);
    case WM_MOUSEWHEEL: return wheel(h, s, wParam);
    case WM_SETCURSOR: return setEditCursor(h, wParam, lParam);
    case WM_CUT: return cut(h, s);
    case WM_COPY: copySelection(s, h); return 0;
    case WM_PASTE: return paste(h, s);
    case WM_CLEAR: return clear(h, s);
    case WM_UNDO:
    case EM_UNDO: return undo(h, s) ? 1 : 0;
    case EM_CANUNDO: return s.canUndo ? 1 : 0;
    case EM_GETSEL: return getSelection(s, wParam, lParam);
    case EM_SETSEL: return select(h, s, wParam, lParam);
    case EM_REPLACESEL: return replaceSelected(h, s, reinterpret_cast<const char*>(lParam), wParam != 0);
    case EM_SCROLLCARET: return scrollCaretIntoView(h, s);
    case EM_GETMODIFY: return s.modified ? 1 : 0;
    case EM_SETMODIFY: s.modified = wParam != 0; return 0;
    case EM_LIMITTEXT: return setLimit(s, wParam);
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(s.limit);
    case EM_SETREADONLY: return setReadOnly(h, wParam != 0);
    case EM_SETDISABLEDINK:
        s.disabledKeepsInk = wParam != 0;
        redrawEdit(h);
        return 1;
    case EM_GETLINECOUNT: return static_cast<LRESULT>(s.lines.size());
    case EM_GETFIRSTVISIBLELINE: return multiLine(h) ? s.firstLine : 0;
    case EM_LINEINDEX: return lineIndex(s, wParam);
    case EM_LINEFROMCHAR: return lineFromChar(s, wParam);
    case EM_LINELENGTH: return lineLength(s, wParam);
    case EM_GETLINE: return copyLine(s, wParam, reinterpret_cast<char*>(lParam));
    case EM_LINESCROLL: return scrollLines(h, s, lParam);
    case EM_SCROLL: return scrollBy(h, s, wParam);
    case SBM_GETSCROLLINFO: return answerScrollInfo(h, wParam, lParam, scrollRange(h, s));
    default: return defWindowProc(h, msg, wParam, lParam);
    }
}

} // namespace

// CS_DBLCLKS is what makes the window receive WM_LBUTTONDBLCLK; without it a double click would
// not select a word.
bool registerEditBox() { return registerControl<EditState, handleEdit>({WC_EDIT, CS_DBLCLKS, SystemCursor::IBeam}); }

} // namespace platform::ui::controls
