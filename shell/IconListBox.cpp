/*
 * Shows a course's lessons as text rows in two columns, with a check mark before some of them.
 * PrePopulate sorts the course data's lessons into three lists, and SetCourse copies one of them
 * into the rows. Painting, hover and the text report share GetItemRect for a row's place, which
 * depends on the row height taken from the text style; RowAt is its counterpart for the mouse. A
 * click is posted to the owner with the list's handle, not with a row.
 */
#include "shell/IconListBox.h"

#include <algorithm>

#include "data/GlobalRecords.h"
#include "data/InfoManager.h"
#include "framework/ArtworkFrame.h"
#include "framework/FrameworkApp.h"
#include "framework/TextManager.h"
#include "framework/TextStyle.h"
#include "platform/core/Log.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/ShownText.h"
#include "platform/ui/WindowSystem.h"
#include "resources/TResourceAnimation.h"
#include "shell/Progress.h"
#include "shell/UserPreferences.h"

namespace ui = platform::ui;

namespace {

// Used while the text style is not found or has no line height.
constexpr int kDefaultRowHeight = 25;
// The strip at the left of each column that is kept for the check mark.
constexpr int kMarkMargin = 30;
constexpr const char* kClassName = "IconListBox";
// Shared by DrawItem and ReportShownTexts, so that the report measures what is drawn. DT_NOCLIP
// lets a long title run on past its column.
constexpr unsigned kRowFormat = platform::ui::DT_SINGLELINE | platform::ui::DT_VCENTER | platform::ui::DT_NOCLIP;

TTextStyle* findStyle(std::uint16_t id) {
    TTextManager* text = GetTextManager();
    return text ? text->GetStyle(id) : nullptr;
}

} // namespace

IconListBox::IconListBox()
    : m_crBack(framework::PALETTERGB(255, 255, 255)), m_crText(framework::PALETTERGB(0, 0, 0)) {
    // Stands until SetTextStyle finds a style with a font of its own.
    m_font = TTextStyle::CreateFont(nullptr, 13, "Times New Roman", 400, false, false, 0);
    LoadCheckMark();
}

// The window goes while this class's WindowProc and members still exist; in the base destructor
// both would be gone.
IconListBox::~IconListBox() { DestroyWindow(); }

// Copies the first frame of the artwork into a backdrop of the list's own, so that the artwork can
// be released at once. Without a frame m_pCheck stays empty and DrawItem leaves the marks out.
void IconListBox::LoadCheckMark() {
    TResourceAnimation* artwork = framework::LoadArtworkCopy(
        "ANI_CHECK", 0,
        {"TButtonArt::Create Failed.  No Animation Resource", "TButtonArt: Could not Load Frames",
         "TButtonArt: No Resource Data"});
    const TFrame* frame = framework::ArtworkFrame(artwork, 0);
    if (frame) {
        m_nCheckWidth = frame->m_nWidth;
        m_nCheckHeight = frame->m_nHeight;
        m_pCheck = std::make_unique<TBackDrop>(m_nCheckWidth, m_nCheckHeight, 0, 8);
        BlitSettings settings = TBackDrop::DefaultSettings();
        settings.mode = 0;
        framework::BlitArtwork(*m_pCheck, 0, 0, *frame, false, settings);
        std::array<PaletteEntry, 256> entries{};
        const auto& colours = artwork->GetPaletteColours();
        // The frame's pixels need the artwork's own colours, which have to be read before the copy
        // is released below.
        for (std::size_t i = 0; i < entries.size(); ++i) entries[i] = {colours[i].red, colours[i].green, colours[i].blue, 0};
        m_pCheck->SetPalette(entries);
    }
    framework::ReleaseArtworkCopy(artwork);
}

// Returns 1 when the window was made, else 0. It is created without WS_VISIBLE and stays hidden
// until it is shown.
int IconListBox::Create(int left, int top, int right, int bottom, TWnd* owner, int /*unused*/, std::uint16_t textStyle) {
    m_pOwner = owner;
    SetTextStyle(textStyle);
    ui::WindowClass cls;
    cls.name = kClassName;
    cls.style = ui::CS_HREDRAW | ui::CS_VREDRAW;
    cls.proc = &TWnd::BoundProc;
    ui::registerClass(cls); // a class registered before stays as it was
    return CreateBound(0, kClassName, kClassName, ui::WS_CHILD | ui::WS_BORDER, {left, top, right, bottom},
                       owner ? owner->GetSafeHwnd() : HWND{}, 0)
               ? 1
               : 0;
}

void IconListBox::SetTextStyle(std::uint16_t id) {
    if (id == m_nTextStyle) return;
    m_nTextStyle = id;
    // When the style is not found the font and colour stay as they were, but the id is kept, and
    // RefreshRowHeight looks it up again later.
    if (TTextStyle* style = findStyle(id)) {
        SetFont(style->GetFont());
        m_crText = style->GetTextColor();
    }
    RefreshRowHeight();
}

void IconListBox::SetFont(platform::ui::FontPtr font) {
    // A null font leaves the current one in place.
    if (font) m_font = std::move(font);
    if (HasWindow()) ui::invalidateRect(m_hWnd, nullptr, true);
}

// Asks the style anew at each call. DrawItem and ReportShownTexts call it before they place rows,
// so both follow the style's present line height.
void IconListBox::RefreshRowHeight() {
    const TTextStyle* style = findStyle(m_nTextStyle);
    m_nRowHeight = style && style->GetLineHeight() > 0 ? style->GetLineHeight() : kDefaultRowHeight;
}

const std::vector<IconListBox::LessonItem>& IconListBox::GetCourseList(int course) const {
    // Gives a course outside 2 to 4 an empty list to refer to, as the function returns a reference
    // and not a copy.
    static const std::vector<LessonItem> none;
    switch (course) {
    case 2: return m_travel;
    case 3: return m_business;
    case 4: return m_everyday;
    default: return none;
    }
}

void IconListBox::PrePopulate() {
    LogInfo("ILB: starting the pre populate");
    // Emptied first, so that a second call does not double the lessons. Without the course data
    // the lists stay empty.
    m_travel.clear();
    m_business.clear();
    m_everyday.clear();
    InfoManager* info = GetUserInfoManager();
    if (!info) return;
    info->m_GlobalDataManager.m_dlCourseItems.ForEach([&](CDATABase* record) {
        const auto* item = dynamic_cast<const CDATAGCourseItems*>(record);
        if (!item) return;
        const LessonItem lesson{item->m_strChapter, item->m_strTitle};
        switch (item->m_nCourse) {
        case 2: m_travel.push_back(lesson); LogInfo("ILB: added one to travel"); break;
        case 3: m_business.push_back(lesson); LogInfo("ILB: added one to business"); break;
        case 4: m_everyday.push_back(lesson); LogInfo("ILB: added one to everyday"); break;
        default: break;
        }
    });
}

// Replaces the rows with those of the course. Setting the current course again changes nothing,
// the marks included, and a number outside 2 to 4 leaves the old rows standing.
void IconListBox::SetCourse(int course) {
    LogInfo("ILB: inside pop list");
    if (course == m_nCourse) {
        LogInfo("ILB: returning due to same course ID's");
        return;
    }
    if (course < 2 || course > 4) {
        LogInfo("ILB: returning due to courseID out of range");
        return;
    }
    // One empty list is enough to have all three read again.
    if (m_travel.empty() || m_business.empty() || m_everyday.empty()) {
        LogInfo("ILB: list's are empty so repopping");
        PrePopulate();
    }
    // The title serves the log only; a course that is not found does not stop the list from being
    // filled.
    std::string title;
    if (InfoManager* info = GetUserInfoManager()) {
        if (const SortedDataMap* courses = info->m_GlobalDataManager.m_dlCourses.GetMap()) {
            if (const auto* found = dynamic_cast<const CDATAGCourse*>(courses->Lookup(static_cast<std::uint32_t>(course))))
                title = found->m_strTitle;
        }
    }
    if (course == 2) LogInfo("ILB: set to travel");
    if (course == 3) LogInfo(GetAppString("Language") == "French" ? "ILB: set to shopping" : "ILB: set to business");
    if (course == 4) LogInfo("ILB: set to everyday");
    ClearItems();
    LogInfo("ILB: course is set to %s", title.c_str());
    LogInfo("ILB: going thru the list");
    LogInfo("ILB: going thru the list");
    for (const LessonItem& lesson : GetCourseList(course)) {
        // A lesson is marked when GetLessonName gives a text for its code.
        AddItem(lesson.title, GetLessonName(lesson.code).empty() ? 0 : 1);
        LogInfo("ILB: adding a list item %s", lesson.title.c_str());
    }
    m_nCourse = course;
}

void IconListBox::AddItem(const std::string& text, int marked) {
    m_items.push_back({text, marked});
    if (HasWindow()) ui::invalidateRect(m_hWnd, nullptr, true);
}

void IconListBox::ClearItems() {
    m_items.clear();
    // The old hover index would otherwise light up a row of the next list.
    m_nHover = -1;
    if (HasWindow()) ui::invalidateRect(m_hWnd, nullptr, true);
}

// Fills the left column first, then the right. In a client area of 400 by 100 with rows of 25,
// four rows fit: index 3 gets 30, 75, 200, 100 and index 4 gets 230, 0, 400, 25. There is no third
// column, so index 8 would start at 100, below the edge. The rectangle is empty for an index
// without an item or a list without a window.
ui::Rect IconListBox::GetItemRect(int index) const {
    if (index < 0 || index >= static_cast<int>(m_items.size()) || !HasWindow()) return {};
    const Rect client = ui::getClientRect(m_hWnd);
    // Falls back to the default so that the division below never meets a height of 0.
    const int r = m_nRowHeight > 0 ? m_nRowHeight : kDefaultRowHeight;
    const int perColumn = client.height() / r;
    if (index < perColumn) return {kMarkMargin, index * r, client.width() / 2, index * r + r};
    const int top = std::max((index - perColumn) * r, 0);
    return {client.width() / 2 + kMarkMargin, top, client.width(), (index - perColumn) * r + r};
}

// In the same 400 by 100 area, the point 250, 30 gives 30 / 25 + 100 / 25 = 5, the second row on
// the right. The strip for the mark counts as part of the row. The result is not checked against
// the number of items; GetItemRect returns an empty rectangle for a row that does not exist.
int IconListBox::RowAt(int x, int y) const {
    if (!HasWindow()) return -1;
    const Rect client = ui::getClientRect(m_hWnd);
    const int r = m_nRowHeight > 0 ? m_nRowHeight : kDefaultRowHeight;
    return x > client.width() / 2 ? y / r + client.height() / r : y / r;
}

void IconListBox::InvalidateRow(int index) {
    Rect rect = GetItemRect(index);
    if (rect.empty()) return;
    // Takes in the check mark, which lies left of the text's rectangle.
    rect.left -= kMarkMargin;
    ui::invalidateRect(m_hWnd, &rect, true);
}

// Draws with the font already selected in the device context; OnPaint sees to that. The row height
// is refreshed first because GetItemRect depends on it.
void IconListBox::DrawItem(ui::DeviceContext& dc, int index) {
    RefreshRowHeight();
    Rect rect = GetItemRect(index);
    if (rect.empty()) return;
    const IconListItem& item = m_items[static_cast<std::size_t>(index)];
    const bool hover = index == m_nHover;
    // Under the mouse the two colours change places. In opaque mode the background colour fills
    // only the area behind the letters, not the whole row.
    dc.setTextColor(hover ? m_crBack : m_crText);
    dc.setBkColor(hover ? m_crText : m_crBack);
    dc.setBkMode(ui::OPAQUE);
    dc.drawText(item.text, rect, kRowFormat);
    if (item.marked && m_pCheck) {
        std::shared_ptr<const ui::Palette> previous;
        ui::Palette* palette = m_pOwner ? m_pOwner->GetPalette() : nullptr;
        if (palette) {
            // This form of shared_ptr points at the palette without owning it, so the owner's
            // palette is not deleted when the pointer goes.
            previous = dc.selectPalette(std::shared_ptr<const ui::Palette>(std::shared_ptr<void>(), palette));
            dc.realizePalette();
        }
        // The mark ends where the text begins: one 20 pixels wide covers 10 to 30 in the left
        // column. Wider than kMarkMargin, it would reach outside the strip InvalidateRow repaints.
        m_pCheck->Draw(dc, rect.left - m_nCheckWidth, rect.top + 5, m_nCheckWidth, m_nCheckHeight, 0, 0, m_nCheckWidth,
                       m_nCheckHeight);
        // The earlier palette goes back before the next row is drawn.
        if (palette) dc.selectPalette(previous);
    }
}

// Repeats DrawItem's font, place, colours and format on a scratch bitmap; a change to the drawing
// has to be made here as well. Rows without text or without a place are left out.
void IconListBox::ReportShownTexts(std::vector<ui::ShownText>& texts) {
    if (!HasWindow()) return;
    RefreshRowHeight();
    ui::Bitmap scratch(1, 1);
    ui::DeviceContext dc(scratch);
    if (m_font) dc.selectFont(m_font);
    const Rect client = ui::getClientRect(m_hWnd);
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
        const Rect rect = GetItemRect(i);
        if (rect.empty() || m_items[static_cast<std::size_t>(i)].text.empty()) continue;
        dc.setTextColor(i == m_nHover ? m_crBack : m_crText);
        ui::ShownText shown = ui::drawnText(dc, m_items[static_cast<std::size_t>(i)].text, rect, kRowFormat);
        // A row draws past its column's edge (it does not clip) but no further than the list.
        shown.room = {rect.left, rect.top, rect.right, std::min(rect.bottom, client.bottom)};
        texts.push_back(std::move(shown));
    }
}

void IconListBox::OnPaint() {
    ui::PaintDC paint(m_hWnd);
    ui::DeviceContext& dc = paint.dc();
    // Selected once for the rows that follow, since DrawItem sets colours but no font.
    if (m_font) dc.selectFont(m_font);
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i) DrawItem(dc, i);
}

ui::LRESULT IconListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ui::WM_ERASEBKGND: {
        const auto dc = reinterpret_cast<ui::DeviceContext*>(wParam);
        // Clears the whole area, including the margins and gaps the rows' own text background does
        // not reach.
        if (dc) dc->fillSolidRect(ui::getClientRect(m_hWnd), m_crBack);
        return 1;
    }
    case ui::WM_PAINT:
        OnPaint();
        return 0;
    case ui::WM_MOUSEMOVE: {
        // While the list is not interactive, mouse moves and left clicks end here and do not reach
        // the base class.
        if (!m_bInteractive) return 0;
        const ui::Point p = ui::lParamToPoint(lParam);
        const int row = RowAt(p.x, p.y);
        // Repaints only when the mouse changes rows, and then just the row it left and the one it
        // entered. An index without an item, such as the initial -1, is harmless, as InvalidateRow
        // does nothing for it.
        if (row != m_nHover) {
            const int old = m_nHover;
            m_nHover = row;
            InvalidateRow(old);
            InvalidateRow(row);
        }
        return 0;
    }
    case ui::WM_LBUTTONUP:
        if (!m_bInteractive) return 0;
        if (m_pOwner && m_pOwner->HasWindow())
            ui::postMessage(m_pOwner->GetSafeHwnd(), MSG_ICONLIST_CLICK, static_cast<WPARAM>(m_hWnd.toParam()), 0);
        return TWnd::WindowProc(message, wParam, lParam);
    case ui::WM_LBUTTONDOWN:
        if (!m_bInteractive) return 0;
        return TWnd::WindowProc(message, wParam, lParam);
    default:
        return TWnd::WindowProc(message, wParam, lParam);
    }
}
