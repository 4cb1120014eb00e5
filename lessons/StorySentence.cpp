/*
 * Shows and hides the two child windows of a story sentence and runs the pane they lie in. The
 * pane offers mouse messages to the tool tip before the normal translation, paints its own
 * background, and answers its children's messages with the screen's result. Missing windows are
 * passed over, so a sentence without a button still works.
 */
#include "lessons/StorySentence.h"

#include "framework/Button.h"
#include "framework/FrameworkApp.h"
#include "framework/HyperStatic.h"
#include "framework/PushButton.h"
#include "framework/ToolTip.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/WindowSystem.h"

namespace ui = platform::ui;

CStorySentence::CStorySentence(framework::COLORREF backColour, framework::COLORREF textColour,
                               platform::ui::FontPtr font)
    : m_crBack(backColour), m_crText(textColour), m_font(std::move(font)) {}

// Stands here because the header only forward-declares both window classes, and deleting them
// needs the full types. The text goes first; left to the members, the button would.
CStorySentence::~CStorySentence() {
    m_pText.reset();
    m_pButton.reset();
}

void CStorySentence::Show(bool onPage, bool showText) {
    if (m_pText && m_pText->HasWindow())
        ui::showWindow(m_pText->GetSafeHwnd(), onPage && showText ? ui::SW_SHOW : ui::SW_HIDE);
    if (m_pButton && m_pButton->HasWindow()) ui::showWindow(m_pButton->GetSafeHwnd(), onPage ? ui::SW_SHOW : ui::SW_HIDE);
}

bool CStorySentence::IsButton(const void* sender) const {
    // Compares addresses of the TButton part, so the sender must come from a TButton pointer too.
    return m_pButton && sender == static_cast<const TButton*>(m_pButton.get());
}

CStoryTextPane::CStoryTextPane(TWnd* screen, TToolTip* tips) : m_pScreen(screen), m_pTips(tips) {}

CStoryTextPane::~CStoryTextPane() = default;

bool CStoryTextPane::IsRelayedMouseMessage(unsigned message) {
    return message >= ui::WM_MOUSEMOVE && message <= ui::WM_MBUTTONUP && message != ui::WM_LBUTTONDBLCLK &&
           message != ui::WM_RBUTTONDBLCLK;
}

bool CStoryTextPane::PreTranslateMessage(const ui::MSG& message) {
    if (m_pTips && m_pTips->HasWindow() && IsRelayedMouseMessage(message.message)) m_pTips->RelayEvent(message);
    return TPicture::PreTranslateMessage(message);
}

void CStoryTextPane::PaintFill() {
    ui::PaintDC paint(m_hWnd);
    ui::DeviceContext& dc = paint.dc();
    std::shared_ptr<const ui::Palette> previous;
    ui::Palette* palette = GetPalette();
    if (palette) {
        // The shared pointer has no owner behind it: it lends the palette to the context and never
        // deletes it.
        previous = dc.selectPalette(std::shared_ptr<const ui::Palette>(std::shared_ptr<void>(), palette));
        dc.realizePalette();
    }
    dc.fillSolidRect(ui::getClientRect(m_hWnd), GetAppColor("WHITE_BACKGROUND"));
    if (palette) dc.selectPalette(previous);
}

ui::LRESULT CStoryTextPane::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ui::WM_NOTIFY:
    case ui::WM_COMMAND:
    case MSG_HYPERTEXT:
    case MSG_BUTTON_UP:
        if (m_pScreen && m_pScreen->HasWindow())
            return ui::sendMessage(m_pScreen->GetSafeHwnd(), message, wParam, lParam);
        // With no screen window left the message is dropped.
        return 0;
    case ui::WM_PAINT:
        PaintFill();
        return 0;
    case ui::WM_ERASEBKGND:
        // Reports the background as erased, since PaintFill covers the whole client area.
        return 1;
    default:
        return TPicture::WindowProc(message, wParam, lParam);
    }
}
