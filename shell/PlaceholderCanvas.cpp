/*
 * Paints a centred panel in place of a screen's content and, for a lesson section, sets up the
 * lesson bar when the screen becomes active. The section is found by searching the item lists of
 * LessonBarItems for the shown id, so that id has to be set before activation.
 */
#include "shell/PlaceholderCanvas.h"

#include "framework/FrameworkApp.h"
#include "framework/TextManager.h"
#include "framework/TextStyle.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/WindowSystem.h"
#include "shell/MainFrame.h"
#include "shell/NavBarRules.h"

namespace ui = platform::ui;

PlaceholderCanvas::PlaceholderCanvas(std::string className, std::uint16_t id)
    : m_strClass(std::move(className)), m_wShownId(id) {}

void PlaceholderCanvas::OnCanvasSetActive() {
    CMainFrame* frame = GetMainFrame();
    // A screen with the change flag is left alone even if it also has the lesson flag, because the
    // change form is not a course bar.
    if (!frame || !(GetFlags() & shell::CANVAS_LESSON_BAR) || (GetFlags() & shell::CANVAS_CHANGE_BAR)) return;
    // The sections are the selectable items of the full bars; the collapsed twin is the one shown.
    for (const int full : {shell::LESSON_BAR_EXTENDED_FULL, shell::LESSON_BAR_BASIC_FULL}) {
        for (const shell::NavBarItem& item : shell::LessonBarItems(full, GetLayoutMode())) {
            // The selectable test passes over items that are no sections, even if their value
            // equals the id. When nothing matches in either list, the bar stays as it was.
            if (item.value != m_wShownId || !(item.flags & DBI_SELECTABLE)) continue;
            CLessonNavBar& bar = frame->GetLessonBar();
            bar.SelectBar(shell::LessonTwinBar(full));
            bar.SetItemTitle(full, GetAppString(item.title));
            bar.SelectItemByValue(m_wShownId);
            return;
        }
    }
}

std::string PlaceholderCanvas::PanelText() const {
    // The title falls back in steps: the text named after the class, then the text named after the
    // canvas, then the bare class name, so the line is filled whenever the class has a name.
    std::string title = GetAppString(m_strClass);
    if (title.empty()) title = GetAppString(GetName());
    if (title.empty()) title = m_strClass;
    return m_strClass + "\n" + std::to_string(m_wShownId) + "\n" + title + "\n(not built yet)";
}

void PlaceholderCanvas::DrawPanel(ui::DeviceContext& dc) {
    const Rect client = ui::getClientRect(m_hWnd);
    const int w = 360, h = 150;
    // A client of 800 by 600 puts the panel at 220, 225 to 580, 375. The second fill is inset by 3
    // on each side and leaves the first visible as a border.
    const Rect panel{(client.width() - w) / 2, (client.height() - h) / 2, (client.width() + w) / 2,
                     (client.height() + h) / 2};
    dc.fillSolidRect(panel, ui::RGB(45, 62, 79));
    dc.fillSolidRect({panel.left + 3, panel.top + 3, panel.right - 3, panel.bottom - 3}, ui::RGB(255, 255, 255));
    TTextManager* text = GetTextManager();
    TTextStyle* style = text ? text->GetStyle(19) : nullptr;
    if (style && style->GetFont()) dc.selectFont(style->GetFont());
    dc.setBkMode(1);
    dc.setTextColor(ui::RGB(0, 0, 0));
    Rect r{panel.left + 10, panel.top + 12, panel.right - 10, panel.bottom - 10};
    dc.drawText(PanelText(), r, 0x1); // centred lines
}

ui::LRESULT PlaceholderCanvas::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == ui::WM_PAINT) {
        ui::PaintDC paint(m_hWnd);
        DrawPanel(paint.dc());
        return 0;
    }
    return TCanvas::WindowProc(message, wParam, lParam);
}
