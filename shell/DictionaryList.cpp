/*
 * Draws list rows whose text switches its font part-way. The framework hands each row to DrawItem,
 * which fills it and passes the text to DrawMarkedText; that splits it with dictionary::SplitMarks
 * and asks SegmentFont for the font of each piece. ReportLine walks the same segments but only
 * measures them, so a change to the drawing has to be made there too. Font, colours and row height
 * are shared state: the setters repaint an existing window, and MeasureItem hands out the height
 * SetListFont worked out.
 */
#include "shell/DictionaryList.h"

#include "framework/ControlPalette.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/ShownText.h"
#include "platform/ui/WindowSystem.h"
#include "shell/DictionaryWords.h"

namespace ui = platform::ui;

namespace {
// Past this little room left in a row nothing more is drawn.
constexpr int kMinRoom = 10;
} // namespace

CDictionaryList::CDictionaryList()
    : m_crText(ui::RGB(0, 0, 0)), m_crBackground(ui::RGB(255, 255, 255)), m_crSelection(ui::RGB(0, 0, 128)) {}

CDictionaryList::~CDictionaryList() = default;

void CDictionaryList::SetListFont(const ui::FontPtr& font) {
    // A null font falls back to the system's fixed font, so there is one to measure with below.
    m_font = font ? ui::Font::create(font->logFont()) : ui::Font::ansiFixed();
    ui::Bitmap scratch(1, 1);
    ui::DeviceContext dc(scratch);
    dc.selectFont(m_font);
    // Without a window there is no client width yet; 1000 leaves the sample word room on one line,
    // since DT_WORDBREAK could otherwise add to the height.
    const int width = HasWindow() ? ui::getClientRect(m_hWnd).width() : 1000;
    Rect r{0, 0, width, 0};
    // DT_CALCRECT draws nothing and returns the text's height; the lower bound of 1 keeps a row
    // from having no height.
    m_nRowHeight = std::max(1, dc.drawText("data", r, ui::DT_CALCRECT | ui::DT_WORDBREAK));
    if (HasWindow()) {
        ui::sendMessage(m_hWnd, ui::LB_SETITEMHEIGHT, 0, m_nRowHeight);
        ui::invalidateRect(m_hWnd, nullptr, true);
    }
}

void CDictionaryList::SetColours(COLORREF text, COLORREF background) {
    m_crText = text;
    m_crBackground = background;
    if (HasWindow()) ui::invalidateRect(m_hWnd, nullptr, true);
}

void CDictionaryList::MeasureItem(ui::MEASUREITEMSTRUCT& item) { item.itemHeight = static_cast<UINT>(m_nRowHeight); }

void CDictionaryList::DrawItem(const ui::DRAWITEMSTRUCT& item) {
    // An item number of -1 means the message concerns no row, as in an empty list.
    if (item.itemID == static_cast<UINT>(-1) || !item.hDC) return;
    const Record* record = GetRecord(static_cast<int>(item.itemID));
    if (!record) return;
    ui::DeviceContext& dc = *item.hDC;
    ui::DcStateSaver keep(dc);
    framework::SelectPalette(dc, framework::CopyActivePalette());
    const Rect client = ui::getClientRect(m_hWnd);
    const Rect& full = item.rcItem;
    // Cut to the client area: with a row from 0 to 16 and a client bottom of 10, only 10 pixels
    // are filled, while the text is still centred in 16.
    const Rect row{full.left, full.top, std::min(full.right, client.right), std::min(full.bottom, client.bottom)};
    if (row.empty()) return;
    const bool selected = (item.itemState & ui::ODS_SELECTED) != 0;
    dc.intersectClipRect(row);
    dc.fillSolidRect(row, selected ? m_crSelection : m_crBackground);
    // The row is already filled, so the text must not paint a background of its own over it.
    dc.setBkMode(ui::TRANSPARENT);
    dc.setTextColor(selected ? m_crBackground : m_crText);
    // The text keeps its place in the whole row; a row cut by the bottom edge shows its top part.
    DrawMarkedText(dc, record->m_strText, {row.left, full.top, row.right, full.bottom});
}

// A marked segment keeps the list font's face and size, but its weight, italic and underline come
// from the mark alone. Text before the first mark keeps the list font as it is, so with a bold
// list font it stays bold while "#biu" text does not.
ui::FontPtr CDictionaryList::SegmentFont(const dictionary::MarkedSegment& segment) const {
    ui::FontPtr font = m_font;
    if (segment.marked && m_font) {
        ui::LOGFONT lf = m_font->logFont();
        lf.lfWeight = segment.bold ? ui::FW_BOLD : ui::FW_NORMAL;
        lf.lfItalic = segment.italic;
        lf.lfUnderline = segment.underline;
        font = ui::Font::create(lf);
    }
    return font ? font : ui::Font::ansiFixed();
}

// Measures the row on a 1 by 1 scratch bitmap. Unlike DrawMarkedText it does not stop when the
// room runs out, so the needed rectangle can be wider than the room and shows that text is cut.
void CDictionaryList::ReportLine(const Record& record, const Rect& row, bool selected, bool,
                                 std::vector<ui::ShownText>& texts) const {
    ui::Bitmap scratch(1, 1);
    ui::DeviceContext dc(scratch);
    framework::SelectPalette(dc, framework::CopyActivePalette());
    ui::ShownText shown;
    shown.room = row;
    // The segments one after another, as DrawMarkedText puts them, however far they reach.
    int x = row.left;
    for (const dictionary::MarkedSegment& segment : dictionary::SplitMarks(record.m_strText)) {
        dc.selectFont(SegmentFont(segment));
        const ui::Rect one = dc.textBounds(segment.text, {x, row.top, row.right, row.bottom},
                                           ui::DT_SINGLELINE | ui::DT_NOPREFIX | ui::DT_VCENTER);
        shown.text += segment.text;
        // A segment without extent still adds its text, but neither widens the needed rectangle
        // nor moves x.
        if (one.empty()) continue;
        shown.needed = shown.needed.empty() ? one : shown.needed.unite(one);
        x = one.right;
    }
    if (shown.text.empty()) return;
    // The same choice of colour as in DrawItem; the two must stay in step.
    shown.ink = dc.resolve(selected ? m_crBackground : m_crText);
    texts.push_back(std::move(shown));
}

void CDictionaryList::DrawMarkedText(ui::DeviceContext& dc, const std::string& text, const Rect& rect) const {
    int x = rect.left;
    for (const dictionary::MarkedSegment& segment : dictionary::SplitMarks(text)) {
        // With the right edge at 200, a segment due to start at 190 is dropped and one at 189 is
        // still drawn, cut by the clip DrawItem set.
        if (rect.right - x <= kMinRoom) break;
        dc.selectFont(SegmentFont(segment));
        // Measured after the font is selected, as bold text is wider. The extent counts trailing
        // blanks, so the padding after an article moves the next word along.
        const int width = dc.getTextExtent(segment.text).cx;
        Rect r{x, rect.top, rect.right, rect.bottom};
        dc.drawText(segment.text, r, ui::DT_SINGLELINE | ui::DT_NOPREFIX | ui::DT_VCENTER);
        x += width;
    }
}

bool CDictionaryList::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == ui::WM_CTLCOLORLISTBOX) {
        if (auto* dc = reinterpret_cast<ui::DeviceContext*>(wParam)) {
            framework::SelectPalette(*dc, framework::CopyActivePalette());
            dc->setBkColor(m_crBackground);
            dc->setTextColor(m_crText);
        }
        *result = ui::brushResult(m_crBackground);
        return true;
    }
    return TOWNERDRAWLB::OnChildNotify(message, wParam, lParam, result);
}

ui::LRESULT CDictionaryList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ui::WM_ERASEBKGND:
        // Returning 1 reports the background as erased, so no other colour is painted first.
        if (auto* dc = reinterpret_cast<ui::DeviceContext*>(wParam)) dc->fillSolidRect(ui::getClientRect(m_hWnd), m_crBackground);
        return 1;
    // The rows show the selection only: no hover look over the mark-up.
    case ui::WM_MOUSEMOVE:
    case ui::WM_CAPTURECHANGED: return Default(message, wParam, lParam);
    default: return TOWNERDRAWLB::WindowProc(message, wParam, lParam);
    }
}
