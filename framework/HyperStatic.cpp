#include "framework/HyperStatic.h"

#include <memory>

#include "framework/Button.h"
#include "framework/FrameworkApp.h"
#include "framework/TextManager.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/Palette.h"
#include "platform/ui/ShownText.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/Controls.h"

namespace ui = platform::ui;
using framework::COLORREF;

THyperStatic::THyperStatic(COLORREF textColour, COLORREF backColour, std::uint16_t textStyle)
    : m_crText(textColour), m_crBack(backColour), m_pTextManager(GetTextManager()) {
    SetTextStyle(textStyle);
    m_layout.SetTextColour(textColour);
    m_layout.SetBackColour(backColour);
}

THyperStatic::~THyperStatic() {
    if (HasWindow() && ui::getCapture() == m_hWnd) ui::releaseCapture();
    DestroyWindow();
}

bool THyperStatic::Create(const std::string& text, DWORD style, const Rect& rect, TWnd* parent, UINT id) {
    ui::registerStandardControls();
    const HWND h = ui::createWindowEx(0, ui::WC_STATIC, text, style | ui::WS_CHILD | ui::SS_NOTIFY, rect,
                                      parent ? parent->GetSafeHwnd() : HWND{}, id);
    if (!h) return false;
    if (SubclassWindow(h)) return true;
    ui::destroyWindow(h);
    return false;
}

void THyperStatic::PreSubclassWindow() {
    const Rect client = ui::getClientRect(m_hWnd);
    m_layout.SetBox(client.left, client.top, client.right, client.bottom);
}

void THyperStatic::SetTextStyle(std::uint16_t id) {
    if (id == m_wStyle) return;
    m_wStyle = id;
    if (!m_pTextManager) return;
    if (TTextStyle* style = m_pTextManager->GetStyle(id)) SetFont(style->GetFont());
}

void THyperStatic::SetFont(const ui::FontPtr& font) {
    m_font.reset();
    if (m_bHyperText) m_layout.SetFont(font);
    else if (font) m_font = ui::Font::create(font->logFont());
    if (HasWindow()) {
        ui::sendMessage(m_hWnd, ui::WM_SETFONT, ui::fontParam(m_font), 0);
        redraw();
    }
}

void THyperStatic::SetHyperTextMode(bool on) {
    if (on == m_bHyperText) return;
    m_bHyperText = on;
    if (on && m_font) {
        m_layout.SetFont(m_font);
        m_font.reset();
    } else if (!on && m_layout.GetFont()) {
        m_font = ui::Font::create(m_layout.GetFont()->logFont());
    }
}

void THyperStatic::SetText(const std::string& text) {
    if (HasWindow()) ui::sendMessage(m_hWnd, ui::WM_SETFONT, ui::fontParam(m_font), 0);
    m_strText = text;
    if (m_bHyperText) {
        m_nCurrentHot = -1;
        m_strTip.clear();
        m_strLastWord.clear();
        m_layout.SetText(text);
        if (HasWindow()) ui::invalidateRect(m_hWnd, nullptr, true);
    } else if (HasWindow()) {
        ui::setWindowText(m_hWnd, text);
    }
}

void THyperStatic::SetTextColour(COLORREF colour, bool redrawNow) {
    m_crText = colour;
    m_layout.SetTextColour(colour);
    if (redrawNow) redraw();
}

void THyperStatic::SetBackColour(COLORREF colour, bool redrawNow) {
    m_crBack = colour;
    m_layout.SetBackColour(colour);
    if (redrawNow) redraw();
}

void THyperStatic::redraw() {
    if (!HasWindow()) return;
    ui::invalidateRect(m_hWnd, nullptr, true);
    ui::updateWindow(m_hWnd);
}

const TextLayout::HotEntry* THyperStatic::GetCurrentHot() const {
    const auto& entries = m_layout.GetHotEntries();
    return m_nCurrentHot >= 0 && m_nCurrentHot < static_cast<int>(entries.size())
               ? &entries[static_cast<std::size_t>(m_nCurrentHot)]
               : nullptr;
}

void THyperStatic::post(WPARAM wParam, LPARAM lParam) {
    if (const HWND parent = ui::getParent(m_hWnd)) ui::postMessage(parent, MSG_HYPERTEXT, wParam, lParam);
}

void THyperStatic::clearHot(ui::DeviceContext& dc) {
    m_layout.PaintHot(dc, GetCurrentHot(), false);
    m_nCurrentHot = -1;
    m_layout.ClearCurrentHot();
    m_strTip.clear();
}

void THyperStatic::OnMouseMove(ui::Point point) {
    ui::DeviceContext dc = ui::desktop().clientDC(m_hWnd); // released with the scope on every path
    const HWND capture = ui::getCapture();
    if (!ui::getClientRect(m_hWnd).contains(point)) {
        clearHot(dc);
        m_strLastWord.clear();
        if (capture == m_hWnd) {
            ui::releaseCapture();
            post(HYPERTEXT_LEFT, m_hWnd.toParam());
        }
        return;
    }
    // Holding the mouse is how the control sees it leave; a button that holds it keeps it.
    if (capture != m_hWnd && !dynamic_cast<TButton*>(TWnd::FromHandle(capture))) ui::setCapture(m_hWnd);
    std::string word;
    int wordIndex = -1;
    m_layout.WordAt(point, word, wordIndex);
    if (word == m_strLastWord) return;
    m_strLastWord = word;
    int index = -1;
    const TextLayout::HotEntry* entry = wordIndex >= 0 ? m_layout.HotAt(wordIndex, index, true) : nullptr;
    if (entry && index == m_nCurrentHot) return;
    if (!entry && m_nCurrentHot < 0) return;
    clearHot(dc);
    if (entry) {
        m_nCurrentHot = index;
        m_strTip = entry->tip;
        m_layout.PaintHot(dc, entry, true);
    }
    post(HYPERTEXT_CHANGED, m_hWnd.toParam());
}

ui::LRESULT THyperStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ui::WM_MOUSEMOVE:
        if (!m_bHyperText) break;
        OnMouseMove(ui::lParamToPoint(lParam));
        return 0;
    case ui::WM_PAINT: {
        if (!m_bHyperText || m_strText.empty()) break;
        ui::PaintDC paint(m_hWnd);
        // The gaps between words show the background. A paint may cover only part of the control
        // (a tip window going away): the phrase under the mouse stays inverted, as its state says.
        paint.dc().fillSolidRect(ui::getClientRect(m_hWnd), m_crBack);
        m_layout.PaintAll(paint.dc());
        m_layout.PaintHot(paint.dc(), GetCurrentHot(), true);
        return 0;
    }
    case ui::WM_LBUTTONDBLCLK:
        if (m_nDoubleClickCode > 0) post(m_nDoubleClickCode, 0);
        break;
    default: break;
    }
    return TWnd::WindowProc(message, wParam, lParam);
}

void THyperStatic::ReportShownTexts(std::vector<ui::ShownText>& texts) {
    if (!m_bHyperText) {
        TWnd::ReportShownTexts(texts);
        return;
    }
    if (!HasWindow()) return;
    const Rect& box = m_layout.GetBox();
    ui::ShownText shown;
    for (const TextLayout::Word& word : m_layout.GetWords()) {
        const Rect placed = word.rect.offset(box.left, box.top);
        shown.needed = shown.needed.empty() ? placed : shown.needed.unite(placed);
    }
    if (shown.needed.empty()) return;
    shown.text = m_strText;
    shown.room = ui::getClientRect(m_hWnd);
    ui::Bitmap scratch(1, 1);
    ui::DeviceContext dc(scratch);
    if (ui::Palette* palette = GetCanvasPalette()) {
        dc.selectPalette(std::shared_ptr<const ui::Palette>(std::shared_ptr<void>(), palette)); // borrowed
        dc.realizePalette();
    }
    shown.ink = dc.resolve(m_crText);
    texts.push_back(std::move(shown));
}

bool THyperStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message != ui::WM_CTLCOLORSTATIC) return false;
    auto* dc = reinterpret_cast<ui::DeviceContext*>(wParam);
    if (!dc) return false;
    if (ui::Palette* palette = GetCanvasPalette()) {
        dc->selectPalette(std::shared_ptr<const ui::Palette>(std::shared_ptr<void>(), palette)); // borrowed
        dc->realizePalette();
    }
    dc->setBkColor(m_crBack);
    dc->setTextColor(m_crText);
    *result = ui::brushResult(m_crBack);
    return true;
}
