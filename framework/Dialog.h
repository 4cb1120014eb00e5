#pragma once
// The class library's dialog on the window system's template dialogs: a dialog object bound to the
// dialog window made from a template (found by id in the program's table of templates), modal or
// modeless. Every message reaches WindowProc; what it leaves to Default gets the dialog's own
// handling. Keys pass PreTranslateMessage before the dialog acts on them.
#include <string>

#include "framework/Wnd.h"
#include "platform/ui/controls/Dialog.h"

namespace framework {
// The program's dialog templates by id (the stand-in for the templates among its resources).
void RegisterDialogTemplate(unsigned id, platform::ui::DialogTemplate dialogTemplate);
const platform::ui::DialogTemplate* FindDialogTemplate(unsigned id);
} // namespace framework

class CDialog : public TWnd {
public:
    using INT_PTR = platform::ui::INT_PTR;

    CDialog(unsigned templateId, TWnd* parent);
    ~CDialog() override;

    // Runs the dialog until it ends; answers the value given to EndDialog, -1 when it could not be
    // made.
    virtual INT_PTR DoModal();
    // Makes the modeless dialog (shown when its template says so).
    virtual bool Create();
    void EndDialog(INT_PTR result);

    virtual bool OnInitDialog() { return true; }
    virtual void OnOK() { EndDialog(platform::ui::IDOK); }
    virtual void OnCancel() { EndDialog(platform::ui::IDCANCEL); }
    // True drops the message; the dialog keys (Tab, Enter, Escape, arrows) come here as WM_KEYDOWN.
    bool PreTranslateMessage(const platform::ui::MSG& message) override { return false; }

    unsigned GetTemplateId() const { return m_nTemplateId; }
    TWnd* GetParentWnd() const { return m_pParent; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam) override;
    // WM_COMMAND: the clicks of IDOK and IDCANCEL call OnOK and OnCancel; true when handled.
    virtual bool OnCommand(WPARAM wParam, LPARAM lParam);

private:
    platform::ui::DLGPROC MakeProc();
    platform::ui::INT_PTR Dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    unsigned m_nTemplateId;
    TWnd* m_pParent; // borrowed
};
