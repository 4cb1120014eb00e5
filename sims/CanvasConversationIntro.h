#pragma once
// The screen that leads into the chapter's conversation: the conversation's introduction picture from
// the open chapter's library with one BEGIN button under it, between two panels. BEGIN hides the
// lesson bar and goes to the conversation; the conversation comes back here when it ends or the
// learner quits it.
#include <memory>
#include <string>

#include "framework/Canvas.h"

class TButtonFlex;
class TPicture;

class CCanvasConversationIntro : public TCanvas {
public:
    enum : int { kIdBegin = 1201 };
    static constexpr int kRowWidth = 634;
    static constexpr int kStageHeight = 474;
    static constexpr int kPanelWidth = 271;
    static constexpr int kBeginWidth = 90;

    CCanvasConversationIntro();
    ~CCanvasConversationIntro() override;

    void LoadPalette() override;
    std::string GetLibraryName() override { return "global.trl"; }
    std::string GetIntroPromptName() override;
    void ConstructObjects() override;
    void OnCanvasSetActive() override;
    void OnCanvasKillActive() override;

    // The picture's rectangle in a client area of `width` x `height`.
    static Rect PictureRect(int width, int height);

    // ---- for the tests ----
    const Rect& GetPictureRect() const { return m_rcPicture; }
    TPicture* GetPicture() const { return m_pPicture.get(); }
    TButtonFlex* GetBegin() const { return m_pBegin.get(); }
    TButtonFlex* GetPanel(int side) const { return side == 0 ? m_pLeftPanel.get() : m_pRightPanel.get(); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnPLVButtonUp(int id);

    std::unique_ptr<TButtonFlex> m_pBegin;
    std::unique_ptr<TPicture> m_pPicture;
    Rect m_rcPicture;
    std::unique_ptr<TButtonFlex> m_pLeftPanel;
    std::unique_ptr<TButtonFlex> m_pRightPanel;
};
