#pragma once
// A blank panel on which a screen or an activity places other controls: it keeps the windows of its
// list centred in itself whenever it moves or changes size, hands its children's button and click
// messages to its own parent as if they were the parent's own, and feeds its tooltip.
#include <vector>

#include "framework/Picture.h"

class TToolTip;

class CCenterPanel : public TPicture {
public:
    CCenterPanel();
    ~CCenterPanel() override;

    // The owner adds the windows to keep centred (borrowed; each is skipped once it has no window);
    // a window is centred as it is added.
    void AddCentred(TWnd* window);
    // Mouse messages go to `tip` while it is a live window; null for none (borrowed).
    void SetToolTip(TToolTip* tip) { m_pToolTip = tip; }

    bool PreTranslateMessage(const platform::ui::MSG& message) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnWindowPosChanged();
    void Centre(TWnd* child);

    std::vector<TWnd*> m_lstCentred;
    TToolTip* m_pToolTip = nullptr;
};
