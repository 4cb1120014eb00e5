#pragma once
// The question shown when the chapter's CD is in no drive: the picture of that CD ("ANI_BACK" and
// the CD number) with an OK button (look again) and a Cancel button (give up). The framework's CD
// search repeats it until the CD is found or the learner cancels.
#include <memory>
#include <string>

#include "framework/PLVDialog.h"

class TPushButton;

class CCDChangeDialog : public PLVDialog {
public:
    static constexpr unsigned kTemplateId = 147;
    static constexpr unsigned kCancelButtonId = 1853;
    static constexpr unsigned kOkButtonId = 1854;

    // The dialog on template 147 (registered with the first dialog) with `backdropName` as its face.
    CCDChangeDialog(TWnd* parent, const std::string& backdropName);
    ~CCDChangeDialog() override;

    bool OnInitDialog() override;

    TPushButton* GetCancelButton() const { return m_pCancelButton.get(); }
    TPushButton* GetOkButton() const { return m_pOkButton.get(); }

    // Template 147: a caption-less pop-up of 223 x 118 dialog units whose "Ok" and "Cancel" texts the
    // buttons cover.
    static platform::ui::DialogTemplate MakeTemplate();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    LRESULT OnButtonUp(WPARAM id, LPARAM button);
    void OnDestroy();

    std::unique_ptr<TPushButton> m_pCancelButton;
    std::unique_ptr<TPushButton> m_pOkButton;
};

namespace shell {
// The application's question for CD `cd`: the dialog over the main frame with the face
// "ANI_BACK" + cd; IDOK (1) to search again, IDCANCEL (2) to give up.
int AskForCD(int cd);
} // namespace shell
