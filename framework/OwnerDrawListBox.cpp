/*
 * Keeps a record for each line beside the platform list box's own entries and paints the rows from
 * those records. Adding a line stores its kind and record before the list box is told, because the
 * measure and draw requests that come back through OnChildNotify read them. WindowProc turns mouse
 * moves into hover tracking, which paints straight onto the window between ordinary draws.
 * Painting and ReportLine share PlaceLineText and LineFormat, so what is reported matches what is
 * drawn. Records and list box entries are matched by index, so both must change together.
 */
#include "framework/OwnerDrawListBox.h"

#include <algorithm>

#include "framework/ControlPalette.h"
#include "framework/FrameworkApp.h"
#include "framework/PLVScrollBar.h"
#include "framework/ProgramBitmaps.h"
#include "framework/TextManager.h"
#include "platform/core/TextCase.h"
#include "platform/core/Log.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/ShownText.h"

namespace ui = platform::ui;

namespace {
// Pixel positions from the left of the list: the note bitmap, the text of a normal line with a
// value, and the text of a line whose value is 0.
constexpr int kNoteX = 7;
constexpr int kTextLeftWithNote = 30;
constexpr int kTextLeftWithoutValue = 5;
// The note-hover zone at a line's top-left corner.
constexpr int kNoteZone = 32;
constexpr unsigned kLineFormat = platform::ui::DT_SINGLELINE;
constexpr unsigned kWrappedLineFormat = platform::ui::DT_WORDBREAK;
} // namespace

// The application's named colours are the starting set. They stay in force for a style id of 0,
// which the setters take as unchanged, and for an id that gives no style.
TOWNERDRAWLB::TOWNERDRAWLB()
    : m_pTextManager(GetTextManager()), m_crNormalText(GetAppColor("BLACK_TEXT")),
      m_crNormalBack(GetAppColor("WHITE_BACKGROUND")), m_crHoverText(GetAppColor("WHITE_BACKGROUND")),
      m_crHoverBack(GetAppColor("BLACK_TEXT")), m_crHeadingText(GetAppColor("WHITE_TEXT")),
      m_crHeadingBack(GetAppColor("TEAL_TEXT")), m_crSelectedText(GetAppColor("RED_FLYOVER_TEXT")),
      m_crSelectedBack(GetAppColor("WHITE_BACKGROUND")) {}

// The window goes while the records still exist and virtual calls still reach this class; after
// this body neither would hold.
TOWNERDRAWLB::~TOWNERDRAWLB() { DestroyWindow(); }

// LBS_OWNERDRAWVARIABLE makes the list box ask for a height per line and leave the drawing to
// OnChildNotify. The styles are set before a line can be added, so the first measuring already
// finds them. Answers 0 when the window cannot be made or subclassed.
TOWNERDRAWLB::BOOL TOWNERDRAWLB::Create(DWORD style, const Rect& rect, TWnd* parent, UINT id, std::uint16_t normalStyle,
                                         std::uint16_t hoverStyle, std::uint16_t headingStyle,
                                         std::uint16_t selectedStyle) {
    const HWND list = ui::createWindowEx(0, ui::WC_LISTBOX, "",
                                       style | ui::WS_CHILD | ui::WS_BORDER | ui::WS_VSCROLL | ui::LBS_NOTIFY |
                                           ui::LBS_OWNERDRAWVARIABLE | ui::LBS_NOINTEGRALHEIGHT,
                                       rect, parent ? parent->GetSafeHwnd() : HWND{}, id);
    if (!list || !SubclassWindow(list)) return 0;
    SetNormalStyle(normalStyle);
    SetHoverStyle(hoverStyle);
    SetHeadingStyle(headingStyle);
    SetSelectedStyle(selectedStyle);
    m_palette = framework::CopyActivePalette();
    return 1;
}

// Null without a text manager, so callers test the result before using it.
TTextStyle* TOWNERDRAWLB::Style(std::uint16_t id) const { return m_pTextManager ? m_pTextManager->GetStyle(id) : nullptr; }

// The id is kept even when no style is found, and the old font and colours then stay. Setting the
// same id again does nothing, so it does not pick up changes made to that style. Nothing is
// repainted here.
void TOWNERDRAWLB::SetNormalStyle(std::uint16_t id) {
    if (id == m_wNormalStyle) return;
    m_wNormalStyle = id;
    if (const TTextStyle* s = Style(id)) {
        m_normalFont = s->GetFont();
        m_crNormalText = s->GetTextColor();
        m_crNormalBack = s->GetBackColor();
    }
}

// A hover style gives colours but no font: the line under the mouse keeps the normal font, and so
// its layout. The selected style works the same way.
void TOWNERDRAWLB::SetHoverStyle(std::uint16_t id) {
    if (id == m_wHoverStyle) return;
    m_wHoverStyle = id;
    if (const TTextStyle* s = Style(id)) {
        m_crHoverText = s->GetTextColor();
        m_crHoverBack = s->GetBackColor();
    }
}

void TOWNERDRAWLB::SetHeadingStyle(std::uint16_t id) {
    if (id == m_wHeadingStyle) return;
    m_wHeadingStyle = id;
    if (const TTextStyle* s = Style(id)) {
        m_headingFont = s->GetFont();
        m_crHeadingText = s->GetTextColor();
        m_crHeadingBack = s->GetBackColor();
    }
}

void TOWNERDRAWLB::SetSelectedStyle(std::uint16_t id) {
    if (id == m_wSelectedStyle) return;
    m_wSelectedStyle = id;
    if (const TTextStyle* s = Style(id)) {
        m_crSelectedText = s->GetTextColor();
        m_crSelectedBack = s->GetBackColor();
    }
}

// ---- lines ----

int TOWNERDRAWLB::AddItem(const std::string& text, int kind, int value) {
    m_strLastText = text;
    // Set before the message is sent, as the list box asks for the line's height while adding it
    // and MeasureItem goes by this kind.
    m_nLastKind = kind;
    // Records are held by pointer, so the text address handed to the list box stays good when the
    // vector grows or shifts.
    m_records.push_back(std::make_unique<Record>(Record{kind, value, text}));
    // Without a window the record is still kept, though the answer is -1.
    if (!HasWindow()) return -1;
    return static_cast<int>(ui::sendMessage(m_hWnd, ui::LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_records.back()->m_strText.c_str())));
}

int TOWNERDRAWLB::InsertItem(int index, const std::string& text, int kind, int value) {
    // The kind is measured with the line, as for an added one: a heading takes the heading's height.
    m_strLastText = text;
    m_nLastKind = kind;
    auto record = std::make_unique<Record>(Record{kind, value, text});
    // Taken before the move: moving the unique_ptr leaves the record, and so this address, where
    // it is.
    const char* stored = record->m_strText.c_str();
    // An index of -1 puts the record at the end, as LB_INSERTSTRING does with the line.
    const bool inside = index >= 0 && static_cast<std::size_t>(index) < m_records.size();
    m_records.insert(inside ? m_records.begin() + index : m_records.end(), std::move(record));
    if (!HasWindow()) return -1;
    return static_cast<int>(ui::sendMessage(m_hWnd, ui::LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(stored)));
}

int TOWNERDRAWLB::DeleteItem(int index) {
    if (index >= 0 && static_cast<std::size_t>(index) < m_records.size()) m_records.erase(m_records.begin() + index);
    // Count still includes the line being deleted, as the message goes out below. With 5 lines a
    // hover index of 4 is dropped (4 >= 5 - 1), since the last index will be 3.
    if (m_nHoverIndex >= Count() - 1) m_nHoverIndex = -1;
    return HasWindow() ? static_cast<int>(ui::sendMessage(m_hWnd, ui::LB_DELETESTRING, static_cast<WPARAM>(index), 0))
                       : -1;
}

void TOWNERDRAWLB::ResetContent() {
    // The records go first; a draw request arriving before the list box is emptied finds no record
    // and draws nothing.
    m_records.clear();
    m_nHoverIndex = -1;
    if (HasWindow()) ui::sendMessage(m_hWnd, ui::LB_RESETCONTENT, 0, 0);
}

int TOWNERDRAWLB::Count() const {
    return HasWindow() ? static_cast<int>(ui::sendMessage(m_hWnd, ui::LB_GETCOUNT, 0, 0)) : 0;
}

int TOWNERDRAWLB::FindItem(const std::string& text) const {
    // Limited to lines that have both an entry and a record. Count is 0 without a window, so
    // nothing is found then, even if records exist.
    const int count = std::min(Count(), static_cast<int>(m_records.size()));
    if (text.empty() || count <= 0) return -1;
    for (int i = 0; i < count; ++i)
        if (platform::cp1252::equalNoCase(m_records[static_cast<std::size_t>(i)]->m_strText, text)) return i;
    return -1;
}

// Null for an index out of range, -1 included; the drawing and hover code relies on this. The
// pointer is good until that line is deleted or the list is reset.
const TOWNERDRAWLB::Record* TOWNERDRAWLB::GetRecord(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_records.size()) return nullptr;
    return m_records[static_cast<std::size_t>(index)].get();
}

int TOWNERDRAWLB::GetItemValue(int index) const {
    const Record* r = GetRecord(index);
    return r ? r->m_nValue : 0;
}

void TOWNERDRAWLB::SetNoteBitmaps(const std::string& note, const std::string& hoverNote) {
    m_strNote = note;
    m_strHoverNote = hoverNote;
}

// ---- drawing ----

void TOWNERDRAWLB::MeasureItem(ui::MEASUREITEMSTRUCT& item) {
    // Goes by the kind stored by the latest AddItem or InsertItem, not by the item's index.
    // Without a style the height already in `item` stands.
    const TTextStyle* style = Style(m_nLastKind == LINE_HEADING ? m_wHeadingStyle : m_wNormalStyle);
    if (style) item.itemHeight = static_cast<UINT>(style->GetLineHeight());
}

void TOWNERDRAWLB::DrawItem(const ui::DRAWITEMSTRUCT& item) {
    // An item id of -1 stands for no line, as when an empty list gets the focus.
    if (item.rcItem.empty() || item.itemID == static_cast<UINT>(-1) || !item.hDC) return;
    ui::DeviceContext& dc = *item.hDC;
    framework::SelectPalette(dc, framework::CopyActivePalette());
    const Record* record = GetRecord(static_cast<int>(item.itemID));
    if (!record) return;
    const bool heading = record->m_nKind == LINE_HEADING;
    COLORREF text = heading ? m_crHeadingText : m_crNormalText;
    COLORREF back = heading ? m_crHeadingBack : m_crNormalBack;
    bool noteHover = false;
    if (!(item.itemAction & (ui::ODA_DRAWENTIRE | ui::ODA_SELECT))) return; // a focus change alone
    // Selected whether or not the list has the focus (a click gives it the focus).
    if ((item.itemState & ui::ODS_SELECTED) && !heading) {
        text = m_crSelectedText;
        back = m_crSelectedBack;
        if (item.itemAction & ui::ODA_SELECT) noteHover = m_bNoteHover;
    }
    // The whole row is filled first, because the text is drawn with a transparent background and
    // would otherwise land on the old one.
    dc.fillSolidRect(item.rcItem, back);
    if (!record->m_strText.empty()) DrawItemText(dc, *record, item.rcItem, text, noteHover);
}

// The second test overrides the first: a normal line with value 3 starts at 30, any line with
// value 0 at 5, and a heading with a value keeps the row's own left edge. A missing font is
// replaced by the fixed one, so the result has a font to draw with.
TOWNERDRAWLB::LineText TOWNERDRAWLB::PlaceLineText(const Record& record, const Rect& rect) const {
    const bool heading = record.m_nKind == LINE_HEADING;
    Rect r = rect;
    if (!heading) r.left = kTextLeftWithNote;
    if (record.m_nValue == 0) r.left = kTextLeftWithoutValue;
    ui::FontPtr font = heading ? m_headingFont : m_normalFont;
    if (!font) {
        if (!heading) LogInfo("!!!TOWNERDRAWLB: font member pointer is NULL switching to fixed font!!!");
        font = ui::Font::ansiFixed();
    }
    return {r, font};
}

ui::UINT TOWNERDRAWLB::LineFormat() const { return m_bWrapRows ? kWrappedLineFormat : kLineFormat; }

void TOWNERDRAWLB::ReportShownTexts(std::vector<ui::ShownText>& texts) {
    if (!HasWindow()) return;
    const Rect client = ui::getClientRect(m_hWnd);
    const int selection = static_cast<int>(ui::sendMessage(m_hWnd, ui::LB_GETCURSEL, 0, 0));
    const int count = Count();
    // Rows that show whole: one the bottom edge cuts is scrolled to, not cut.
    for (int i = static_cast<int>(ui::sendMessage(m_hWnd, ui::LB_GETTOPINDEX, 0, 0)); i < count; ++i) {
        const Rect row = LineRect(i);
        // Rows run downwards from the top index, so once one passes the bottom edge the later ones
        // do too.
        if (row.bottom > client.bottom) break;
        const Record* record = GetRecord(i);
        if (record && !record->m_strText.empty()) ReportLine(*record, row, i == selection, i == m_nHoverIndex, texts);
    }
}

void TOWNERDRAWLB::ReportLine(const Record& record, const Rect& row, bool selected, bool hover,
                              std::vector<ui::ShownText>& texts) const {
    const bool heading = record.m_nKind == LINE_HEADING;
    COLORREF text = heading ? m_crHeadingText : m_crNormalText;
    // Selection wins over hover, as in TrackHover, and a heading keeps its own colour in both
    // cases.
    if (selected && !heading) text = m_crSelectedText;
    else if (hover && !heading) text = m_crHoverText;
    const LineText place = PlaceLineText(record, row);
    // A one-pixel bitmap is enough: the context is there to carry the font, colour and palette for
    // drawnText, not to be shown.
    ui::Bitmap scratch(1, 1);
    ui::DeviceContext dc(scratch);
    framework::SelectPalette(dc, framework::CopyActivePalette());
    dc.selectFont(place.font);
    dc.setTextColor(text);
    texts.push_back(ui::drawnText(dc, record.m_strText, place.box, LineFormat()));
}

void TOWNERDRAWLB::DrawItemText(ui::DeviceContext& dc, const Record& record, const Rect& rect, COLORREF text,
                                bool noteHover) {
    if (record.m_nValue != 0) {
        if (auto note = framework::LoadProgramBitmap(noteHover ? m_strHoverNote : m_strNote)) {
            const int h = note->height();
            // Centred when it fits: a 12 pixel note in a 20 pixel row with top 40 goes to 40 + 8 /
            // 2 = 44. A taller note starts at the row's top and is cut to the row's height.
            const int y = h < rect.height() ? rect.top + (rect.height() - h) / 2 : rect.top;
            dc.bitBlt(kNoteX, y, note->width(), std::min(h, rect.height()), *note, 0, 0, ui::SRCCOPY);
        }
    }
    const LineText place = PlaceLineText(record, rect);
    ui::DcStateSaver keep(dc);
    dc.selectFont(place.font);
    dc.setBkMode(ui::TRANSPARENT);
    dc.setTextColor(text);
    Rect r = place.box;
    dc.drawText(record.m_strText, r, LineFormat());
}

// The list box writes the rectangle through the pointer in lParam, in client coordinates. Callers
// make sure there is a window first.
ui::Rect TOWNERDRAWLB::LineRect(int index) const {
    Rect r;
    ui::sendMessage(m_hWnd, ui::LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    return r;
}

// Paints at once with the colours given, without going through DrawItem. A row from 90 to 110 in a
// client area ending at 100 is filled from 90 to 100.
void TOWNERDRAWLB::PaintLine(ui::DeviceContext& dc, int index, const Rect& client, COLORREF back, COLORREF text) {
    const Record* record = GetRecord(index);
    if (!record) return;
    Rect r = LineRect(index);
    r.bottom = std::min(r.bottom, client.bottom);
    dc.fillSolidRect(r, back);
    if (!record->m_strText.empty()) DrawItemText(dc, *record, r, text, false);
}

// Hover colours follow the mouse: the old hover line is drawn plain again, the line under the point
// (a normal one) takes the hover colours.
void TOWNERDRAWLB::TrackHover(ui::Point p) {
    if (!m_bEnabled || !HasWindow()) return;
    const Rect client = ui::getClientRect(m_hWnd);
    const int selection = static_cast<int>(ui::sendMessage(m_hWnd, ui::LB_GETCURSEL, 0, 0));
    ui::DeviceContext dc = ui::desktop().clientDC(m_hWnd);
    framework::SelectPalette(dc, framework::CopyActivePalette());
    if (m_nHoverIndex != -1) {
        if (!GetRecord(m_nHoverIndex)) return;
        const Rect h = LineRect(m_nHoverIndex);
        // The pointer has left the list and the hover line is cut by the bottom edge: it is left
        // as it is, and the hover index stays set.
        if (h.bottom > client.bottom && !client.contains(p)) return;
        const bool inNote = p.x - h.left < kNoteZone && p.y - h.top < kNoteZone;
        if (h.contains(p) && inNote == m_bNoteHover) return;
        // The line being left returns to the selected colours if it is the selection, otherwise to
        // the normal ones.
        const bool selected = m_nHoverIndex == selection;
        PaintLine(dc, m_nHoverIndex, client, selected ? m_crSelectedBack : m_crNormalBack,
                  selected ? m_crSelectedText : m_crNormalText);
        m_nHoverIndex = -1;
    }
    const int count = Count();
    for (int i = static_cast<int>(ui::sendMessage(m_hWnd, ui::LB_GETTOPINDEX, 0, 0)); i < count; ++i) {
        Rect r = LineRect(i);
        // Clipped like the painting, so a point below the client area does not hit the hidden part
        // of a row.
        r.bottom = std::min(r.bottom, client.bottom);
        if (!r.contains(p)) continue;
        m_bNoteHover = false;
        const Record* record = GetRecord(i);
        // A heading under the mouse ends the search but takes no hover, so the index stays -1.
        if (record && record->m_nKind == LINE_NORMAL) {
            m_nHoverIndex = i;
            // The selected line becomes the hover line but keeps its selected colours.
            if (i == selection)
                PaintLine(dc, i, client, m_crSelectedBack, m_crSelectedText);
            else
                PaintLine(dc, i, client, m_crHoverBack, m_crHoverText);
        }
        break;
    }
}

bool TOWNERDRAWLB::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (message) {
    case ui::WM_MEASUREITEM:
        if (auto* mi = reinterpret_cast<ui::MEASUREITEMSTRUCT*>(lParam)) MeasureItem(*mi);
        *result = 1;
        return true;
    case ui::WM_DRAWITEM:
        if (const auto* di = reinterpret_cast<const ui::DRAWITEMSTRUCT*>(lParam)) DrawItem(*di);
        *result = 1;
        return true;
    // A notification to the parent forgets the hover line without repainting it; the next mouse
    // move finds it afresh. False lets the parent go on handling the command.
    case ui::WM_COMMAND: m_nHoverIndex = -1; return false;
    default: return false;
    }
}

ui::LRESULT TOWNERDRAWLB::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ui::WM_KEYUP:
        if (!m_bEnabled) return 0;
        if (static_cast<int>(wParam) == ui::VK_UP || static_cast<int>(wParam) == ui::VK_DOWN) {
            // The parent may destroy this list while handling the key. The token is a local and is
            // tested first, because HasWindow would read the object itself.
            const auto alive = GetLifeToken();
            ui::sendMessage(ui::getParent(m_hWnd), MSG_LIST_ARROW_KEY, wParam, 0);
            if (alive.expired() || !HasWindow()) return 0;
        }
        return Default(message, wParam, lParam);
    case ui::WM_LBUTTONDOWN: return m_bEnabled ? Default(message, wParam, lParam) : 0;
    case ui::WM_MOUSEMOVE: {
        const ui::Point p = ui::lParamToPoint(lParam);
        const bool buttonDown = (wParam & ui::MK_LBUTTON) != 0;
        if (ui::getClientRect(m_hWnd).contains(p)) {
            // With the capture flag set, a plain move clears it and just tracks; the next one
            // calls setCapture again, so a capture lost in between is regained. While the left
            // button is down there is no hover tracking.
            if (m_bCaptured || buttonDown) {
                m_bCaptured = false;
                if (!buttonDown) TrackHover(p);
            } else {
                // The capture brings in moves from outside the list too, which is how leaving it
                // is noticed and the hover colours are taken off.
                ui::setCapture(m_hWnd);
                m_bCaptured = true;
                TrackHover(p);
            }
        } else if (!buttonDown) {
            // Released only if this window holds it, so another window's capture is not taken
            // away.
            if (ui::getCapture() == m_hWnd) ui::releaseCapture();
            m_bCaptured = false;
            TrackHover(p);
        }
        return Default(message, wParam, lParam);
    }
    case ui::WM_CAPTURECHANGED:
        // lParam names the window gaining the capture. Taking it again for this same window must
        // not clear the hover.
        if (HWND::fromParam(static_cast<std::uintptr_t>(lParam)) != m_hWnd) {
            TrackHover({-1, -1});
            // TrackHover can return early and leave the index set, for instance while the list is
            // disabled, so it is reset here as well.
            m_nHoverIndex = -1;
        }
        return Default(message, wParam, lParam);
    case ui::WM_ERASEBKGND: {
        if (auto* dc = reinterpret_cast<ui::DeviceContext*>(wParam)) {
            framework::SelectPalette(*dc, framework::CopyActivePalette());
            // Covers the area below the last line with the normal background; the 1 returned says
            // that erasing is done.
            dc->fillSolidRect(ui::getClientRect(m_hWnd), m_crNormalBack);
        }
        return 1;
    }
    case ui::WM_SHOWWINDOW: {
        const LRESULT r = Default(message, wParam, lParam);
        // The palette kept by Create serves here as a test; the one selected is a fresh copy of
        // the active palette.
        if (m_palette) {
            ui::DeviceContext dc = ui::desktop().clientDC(m_hWnd);
            framework::SelectPalette(dc, framework::CopyActivePalette());
        }
        ui::invalidateRect(m_hWnd, nullptr, true);
        return r;
    }
    default: return TWnd::WindowProc(message, wParam, lParam);
    }
}

void TOWNERDRAWLB::SetActive(BOOL active) {
    m_bEnabled = active ? 1 : 0;
    // Activating needs no repaint, as the next mouse move brings the hover back.
    if (m_bEnabled || m_nHoverIndex == -1) return;
    m_nHoverIndex = -1;
    m_bNoteHover = false;
    // No erase is needed, since DrawItem fills each row it paints. It does not look at the hover
    // index, so the line comes back in its normal or selected colours.
    if (HasWindow()) ui::invalidateRect(m_hWnd, nullptr, false);
}
