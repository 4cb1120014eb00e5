/*
 * Switches one dialog window between two sizes. The first SwitchForm, run from OnInitDialog,
 * records the full size and shrinks the window to the marker; later changes come through
 * SetExpanded, which asks CanChange, resizes, moves the focus and then reports. SwitchForm does
 * nothing when the marker or the toggle is missing.
 */
#include "framework/ExpandableDialog.h"

#include "platform/ui/Desktop.h"

namespace ui = platform::ui;

ExpandableDialog::ExpandableDialog(unsigned templateId, TWnd* parent, unsigned markerId, unsigned toggleId,
                                   const std::string& shortCaption, const std::string& fullCaption, bool keepButton)
    : CDialog(templateId, parent), m_nMarkerId(markerId), m_nToggleId(toggleId), m_strShortCaption(shortCaption),
      m_strFullCaption(fullCaption), m_bKeepButton(keepButton) {}

bool ExpandableDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    // m_bExpanded starts as true, so this call counts as a change and is carried out.
    SwitchForm(false);
    return true;
}

void ExpandableDialog::SwitchForm(bool expanded) {
    if (expanded == m_bExpanded || !HasWindow()) return;
    const HWND marker = ui::getDlgItem(m_hWnd, m_nMarkerId);
    const HWND toggle = ui::getDlgItem(m_hWnd, m_nToggleId);
    if (!marker || !toggle) return;
    // The controls of the full form alone: those that lie wholly outside the short form.
    const Rect markerRect = ui::getWindowRect(marker);
    // Disabled controls are skipped by Tab, so the focus cannot land on one beyond the short
    // form's edge.
    for (HWND child : ui::Desktop::current()->children(m_hWnd))
        if (!ui::getWindowRect(child).intersects(markerRect)) ui::enableWindow(child, expanded);
    const Rect window = ui::getWindowRect(m_hWnd);
    if (expanded) {
        ui::setWindowPos(m_hWnd, {}, 0, 0, m_nFullWidth - 3, m_nFullHeight, ui::SWP_NOMOVE | ui::SWP_NOZORDER);
        ui::sendMessage(m_hWnd, ui::DM_REPOSITION, 0, 0);
        if (m_bKeepButton) {
            ui::setWindowText(toggle, m_strFullCaption);
        } else {
            // Without the kept button the learner can expand the dialog but not shrink it again.
            ui::enableWindow(toggle, false);
        }
        m_bExpanded = true;
        return;
    }
    // Measured once, before the first shrinking, while the window still has its full size.
    if (!m_bFullSizeKnown) {
        m_nFullWidth = window.width();
        m_nFullHeight = window.height();
        m_bFullSizeKnown = true;
        ui::showWindow(marker, ui::SW_HIDE);
    }
    // A marker ending at screen x 420 in a window starting at 100 gives a width of 320.
    ui::setWindowPos(m_hWnd, {}, 0, 0, markerRect.right - window.left, markerRect.bottom - window.top,
                     ui::SWP_NOMOVE | ui::SWP_NOZORDER);
    ui::setWindowText(toggle, m_strShortCaption);
    m_bExpanded = false;
}

bool ExpandableDialog::SetExpanded(bool expanded) {
    if (expanded == m_bExpanded) return true;
    if (!CanChange(m_bExpanded)) return false;
    SwitchForm(expanded);
    if (HasWindow()) {
        const HWND toggle = ui::getDlgItem(m_hWnd, m_nToggleId);
        // Moves the focus off the toggle, which expanding may just have disabled.
        if (const HWND next = ui::getNextDlgTabItem(m_hWnd, toggle, false)) ui::setFocus(next);
    }
    OnExpandedChanged(expanded);
    return true;
}

bool ExpandableDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (ui::LOWORD(wParam) == m_nToggleId && ui::HIWORD(wParam) == ui::BN_CLICKED) Toggle();
    return CDialog::OnCommand(wParam, lParam);
}
