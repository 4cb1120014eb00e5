/*
 * Asks for a CD in a modal dialog and returns the learner's answer as the dialog's result. Opening
 * it creates two picture buttons with the ids of the template's texts; a button reports back
 * through MSG_BUTTON_UP, whose id decides between IDOK and IDCANCEL. The dialog owns both buttons
 * and drops them when its window is destroyed, or in its destructor at the latest.
 */
#include "shell/CDChangeDialog.h"

#include "framework/FrameWindow.h"
#include "framework/PushButton.h"
#include "platform/core/Log.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/Controls.h"

namespace ui = platform::ui;

namespace {

// Runs for every dialog constructed, so it first looks whether the template is already known.
void registerTemplateOnce() {
    if (!framework::FindDialogTemplate(CCDChangeDialog::kTemplateId))
        framework::RegisterDialogTemplate(CCDChangeDialog::kTemplateId, CCDChangeDialog::MakeTemplate());
}

} // namespace

ui::DialogTemplate CCDChangeDialog::MakeTemplate() {
    ui::DialogTemplate t;
    t.style = ui::WS_POPUP;
    t.cx = 223;
    t.cy = 118;
    t.fontFace = "MS Sans Serif";
    t.fontPoints = 8;
    t.items = {
        {ui::WC_STATIC, kOkButtonId, "Ok", 0, 133, 78, 40, 12},
        {ui::WC_STATIC, kCancelButtonId, "Cancel", 0, 133, 100, 40, 12},
    };
    return t;
}

// The comma expression registers the template before the base constructor receives its id; the
// constructor's body would run too late for that.
CCDChangeDialog::CCDChangeDialog(TWnd* parent, const std::string& backdropName)
    : PLVDialog((registerTemplateOnce(), kTemplateId), parent, backdropName, {}, false, true) {}

// The buttons may already be gone after WM_DESTROY; resetting an empty pointer does nothing.
CCDChangeDialog::~CCDChangeDialog() { OnDestroy(); }

bool CCDChangeDialog::OnInitDialog() {
    const bool result = PLVDialog::OnInitDialog();
    // The rows hold references to the members, so the loop below fills the two owning pointers in
    // place.
    const struct {
        std::unique_ptr<TPushButton>& button;
        const char* artwork;
        unsigned id;
    } buttons[] = {
        {m_pCancelButton, "ANI_CDCHANGE_CANCEL", kCancelButtonId},
        {m_pOkButton, "ANI_CDCHANGE_OK", kOkButtonId},
    };
    for (const auto& b : buttons) {
        b.button = std::make_unique<TPushButton>();
        b.button->Setup(this, b.artwork, b.id, nullptr);
        b.button->Create(0, nullptr, static_cast<framework::COLORREF>(-1), nullptr, 0, 0);
    }
    return result;
}

// An id of neither button is handed to the base class as the same message; the answer is 0 in each
// case.
ui::LRESULT CCDChangeDialog::OnButtonUp(WPARAM id, LPARAM button) {
    if (id == kCancelButtonId)
        EndDialog(ui::IDCANCEL);
    else if (id == kOkButtonId)
        EndDialog(ui::IDOK);
    else
        PLVDialog::WindowProc(MSG_BUTTON_UP, id, button);
    return 0;
}

void CCDChangeDialog::OnDestroy() {
    m_pCancelButton.reset();
    m_pOkButton.reset();
}

ui::LRESULT CCDChangeDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case MSG_BUTTON_UP: return OnButtonUp(wParam, lParam);
    case ui::WM_DESTROY:
        OnDestroy();
        return PLVDialog::WindowProc(message, wParam, lParam);
    default: return PLVDialog::WindowProc(message, wParam, lParam);
    }
}

namespace shell {

int AskForCD(int cd) {
    LogInfo("CD: the learner is asked for CD %d", cd);
    CCDChangeDialog dialog(GetFrameWindow(), "ANI_BACK" + std::to_string(cd));
    return static_cast<int>(dialog.DoModal());
}

} // namespace shell
