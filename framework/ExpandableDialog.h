#pragma once
// A plain dialog with a short and a full form: a marker control's right and bottom edges bound the
// short form, and a toggle button (captioned with the other form's name) switches between them. The
// dialog always opens short.
#include <string>

#include "framework/Dialog.h"

class ExpandableDialog : public CDialog {
public:
    ExpandableDialog(unsigned templateId, TWnd* parent, unsigned markerId, unsigned toggleId,
                     const std::string& shortCaption, const std::string& fullCaption, bool keepButton);

    // False, and nothing changes, when CanChange refuses; true when the form is the asked one.
    bool SetExpanded(bool expanded);
    void Toggle() { SetExpanded(!m_bExpanded); }
    bool IsExpanded() const { return m_bExpanded; }

    virtual bool CanChange(bool current) { return true; }
    virtual void OnExpandedChanged(bool expanded) {}

    bool OnInitDialog() override;

protected:
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void SwitchForm(bool expanded);

    unsigned m_nMarkerId;
    unsigned m_nToggleId;
    std::string m_strShortCaption;
    std::string m_strFullCaption;
    bool m_bKeepButton;
    bool m_bExpanded = true;
    bool m_bFullSizeKnown = false;
    int m_nFullWidth = 0;
    int m_nFullHeight = 0;
};
