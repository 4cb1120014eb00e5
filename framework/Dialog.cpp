/*
 * Binds a dialog object to the window made from a registered template. DoModal and Create look the
 * template up by id and give the window system a callback that captures the object. The first
 * message to arrive attaches the window; from then on Dispatch passes messages to the virtual
 * handlers and turns their results into what a dialog procedure has to return. A template must
 * therefore be registered before a dialog with its id is run or made.
 */
#include "framework/Dialog.h"

#include <map>

#include "platform/core/Log.h"

namespace ui = platform::ui;

namespace {
// Filled at start-up, read on the user-interface thread.
std::map<unsigned, ui::DialogTemplate>& templates() {
    static std::map<unsigned, ui::DialogTemplate> t;
    return t;
}
} // namespace

namespace framework {
void RegisterDialogTemplate(unsigned id, ui::DialogTemplate dialogTemplate) { templates()[id] = std::move(dialogTemplate); }

// The pointer leads into the map, whose entries stay in place when others are added; registering
// the same id again changes the template behind it.
const ui::DialogTemplate* FindDialogTemplate(unsigned id) {
    const auto it = templates().find(id);
    return it == templates().end() ? nullptr : &it->second;
}
} // namespace framework

CDialog::CDialog(unsigned templateId, TWnd* parent) : m_nTemplateId(templateId), m_pParent(parent) {}

// The callback holds a bare pointer to this object, so the window must not outlive it.
CDialog::~CDialog() { DestroyWindow(); }

ui::DLGPROC CDialog::MakeProc() {
    return [this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) { return Dispatch(hwnd, message, wParam, lParam); };
}

ui::INT_PTR CDialog::Dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The handle is first known here, since neither creating call has returned yet; attaching now
    // lets OnInitDialog use the window.
    if (!m_hWnd) {
        Attach(hwnd);
        // Keys reach the dialog object before the dialog acts on them.
        ui::setDialogKeyFilter(hwnd, [this, hwnd](int vk) {
            return PreTranslateMessage(ui::MSG{hwnd, ui::WM_KEYDOWN, static_cast<WPARAM>(vk), 0, 0, {}});
        });
    }
    if (message == ui::WM_INITDIALOG) return OnInitDialog() ? 1 : 0;
    // WM_CTLCOLORDLG names the dialog itself, so the dialog's own OnChildNotify sees it too.
    LRESULT result = 0;
    if (!ReflectChildNotify(hwnd, message, wParam, lParam, &result)) result = WindowProc(message, wParam, lParam);
    // Comes after the handlers, which may still need the window during this last message; the
    // lines below use the local handle.
    if (message == ui::WM_NCDESTROY) Detach();
    // A colour message is answered by the return value itself, the brush. Other results are stored
    // in the dialog, and the 1 says that the message was handled.
    if (message >= ui::WM_CTLCOLOREDIT && message <= ui::WM_CTLCOLORSTATIC) return result;
    ui::setDialogResult(hwnd, result);
    return 1;
}

ui::LRESULT CDialog::Default(UINT message, WPARAM wParam, LPARAM lParam) {
    return ui::defDialogProc(m_hWnd, message, wParam, lParam);
}

ui::LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == ui::WM_COMMAND) return OnCommand(wParam, lParam) ? 0 : Default(message, wParam, lParam);
    if (message == ui::WM_SHOWWINDOW) {
        const LRESULT r = Default(message, wParam, lParam);
        m_bVisible = wParam != 0;
        return r;
    }
    return Default(message, wParam, lParam);
}

bool CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (ui::HIWORD(wParam) != ui::BN_CLICKED) return false;
    switch (ui::LOWORD(wParam)) {
    case ui::IDOK: OnOK(); return true;
    case ui::IDCANCEL: OnCancel(); return true;
    default: return false;
    }
}

void CDialog::EndDialog(INT_PTR result) {
    if (HasWindow()) ui::endDialog(m_hWnd, result);
}

ui::INT_PTR CDialog::DoModal() {
    const ui::DialogTemplate* t = framework::FindDialogTemplate(m_nTemplateId);
    if (!t) {
        LogError("Dialog template %u not found", m_nTemplateId);
        return -1;
    }
    const HWND owner = m_pParent ? m_pParent->GetSafeHwnd() : HWND{};
    const INT_PTR result = ui::dialogBoxIndirect(*t, owner, MakeProc());
    // Dispatch attaches only while no window is held, so the binding must be gone before the
    // object is run again.
    Detach();
    return result;
}

bool CDialog::Create() {
    const ui::DialogTemplate* t = framework::FindDialogTemplate(m_nTemplateId);
    if (!t) {
        LogError("Dialog template %u not found", m_nTemplateId);
        return false;
    }
    const HWND owner = m_pParent ? m_pParent->GetSafeHwnd() : HWND{};
    return static_cast<bool>(ui::createDialogIndirect(*t, owner, MakeProc()));
}
