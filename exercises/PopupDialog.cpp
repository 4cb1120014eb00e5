/*
 * Creates the wanted artwork buttons when the dialog initialises and turns their release notices
 * into the end of the dialog. The constructor only stores which buttons are wanted; one that is
 * not stays a null pointer, so derived dialogs must test it.
 */
#include "exercises/PopupDialog.h"

#include "framework/PushButton.h"
#include "platform/ui/WindowSystem.h"

namespace ui = platform::ui;

CPopupDialog::CPopupDialog(TWnd* parent, const std::string& backdropName, bool doneButton, bool okButton)
    : PLVDialog(kTemplateId, parent, backdropName, {}, false, true), m_bDoneButton(doneButton), m_bOkButton(okButton) {}

// The buttons were set up with this dialog as parent, so they go before its window is destroyed.
CPopupDialog::~CPopupDialog() {
    m_btnOk.reset();
    m_btnDone.reset();
    DestroyWindow();
}

bool CPopupDialog::OnInitDialog() {
    PLVDialog::OnInitDialog();
    // Each row holds a reference to the member pointer, so the loop below fills m_btnOk and
    // m_btnDone themselves.
    const struct {
        bool wanted;
        std::unique_ptr<TPushButton>& button;
        const char* artwork;
        unsigned id;
        Rect place;
    } buttons[] = {
        {m_bOkButton, m_btnOk, "ANI_OK", kOkButtonId, kOkButtonRect},
        {m_bDoneButton, m_btnDone, "ANI_BUTTONS_DONE", kDoneButtonId, kDoneButtonRect},
    };
    for (const auto& b : buttons) {
        if (!b.wanted) continue;
        b.button = std::make_unique<TPushButton>();
        b.button->Setup(this, b.artwork, b.id, nullptr);
        b.button->Create(0, nullptr, static_cast<framework::COLORREF>(-1), nullptr, 0, 0);
        if (b.button->HasWindow()) {
            ui::moveWindow(b.button->GetSafeHwnd(), b.place);
            ui::showWindow(b.button->GetSafeHwnd(), ui::SW_SHOW);
        }
    }
    return true;
}

ui::LRESULT CPopupDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case MSG_BUTTON_UP:
        if (wParam == kDoneButtonId) EndDialog(ui::IDCANCEL);
        if (wParam == kOkButtonId) EndDialog(ui::IDOK);
        // Releases of other button ids end here too and do not reach PLVDialog.
        return 0;
    case ui::WM_CANCELMODE: return ui::defWindowProc(m_hWnd, message, wParam, lParam);
    default: return PLVDialog::WindowProc(message, wParam, lParam);
    }
}
