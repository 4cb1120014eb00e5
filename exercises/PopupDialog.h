#pragma once
// A small modal popup: a backdrop picture with up to two artwork buttons, OK (ends with IDOK) and
// Done (ends with IDCANCEL).
#include <memory>
#include <string>

#include "framework/PLVDialog.h"
#include "platform/ui/Font.h"

class TPushButton;

class CPopupDialog : public PLVDialog {
public:
    static constexpr unsigned kTemplateId = 281;
    static constexpr unsigned kDoneButtonId = 5;
    static constexpr unsigned kOkButtonId = 6;
    // The buttons' place and size.
    static constexpr Rect kOkButtonRect{45, 290, 145, 320};
    static constexpr Rect kDoneButtonRect{155, 290, 255, 320};

    CPopupDialog(TWnd* parent, const std::string& backdropName, bool doneButton, bool okButton);
    ~CPopupDialog() override;

    bool OnInitDialog() override;

    TPushButton* GetOkButton() const { return m_btnOk.get(); }
    TPushButton* GetDoneButton() const { return m_btnDone.get(); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    bool m_bDoneButton;
    bool m_bOkButton;
    std::unique_ptr<TPushButton> m_btnDone;
    std::unique_ptr<TPushButton> m_btnOk;
    platform::ui::FontPtr m_font;
};
