#pragma once
// The home menu: the five parts of the course as a column of text entries (pronunciation, basic
// course, extended course, downloaded lessons, cultural movies), a picture and a description that
// follow the entry under the mouse, and three small buttons (sign-in, tour, exit). Every entry and
// button carries a screen id that a click posts to the main window; entering the pronunciation
// menu, the basic or the extended course sets the application's course mode.
#include <memory>
#include <string>

#include "shell/CanvasMenuBase.h"

class LayoutAnchor;
class TButtonText;
class TMenuButtonList;
class TPicture;

class CCanvasHome : public CCanvasMenuBase {
public:
    CCanvasHome();
    ~CCanvasHome() override;

    std::string GetIntroPromptName() override;
    std::string GetPaletteName() override { return "ANI_HOMEMENU_BASICS"; }
    // The menu pictures live in the course's global library, which a chapter's library would hide.
    std::string GetLibraryName() override { return "global.trl"; }
    void ConstructObjects() override;
    void OnCanvasSetActive() override;

    // The description and picture of entry `commandId` (0: no entry).
    void ShowItemDescription(int commandId);
    // The extended-course entry's caption from the learner's course.
    void UpdateCourseEntry();

    TMenuButtonList* GetMenu() const { return m_pMenu.get(); }
    TButtonText* GetDescription() const { return m_pDescription.get(); }
    TPicture* GetItemPicture() const { return m_pItemPicture.get(); }
    TPicture* GetTitlePicture() const { return m_pTitlePicture.get(); }
    TButtonText* GetSignInButton() const { return m_pSignInButton.get(); }
    TButtonText* GetTourButton() const { return m_pTourButton.get(); }
    TButtonText* GetExitButton() const { return m_pExitButton.get(); }
    const std::string& GetCourseName() const { return m_strCourseName; }
    // The three rule lines as drawn: {x0, y0, x1, y1} each, in client coordinates.
    struct Line {
        int x0, y0, x1, y1;
    };
    bool GetRuleLines(Line lines[3]) const;

protected:
    LRESULT OnChoose(int commandId) override;
    void OnHoverCleared() override { ShowItemDescription(0); }
    void DrawRuleLines(platform::ui::DeviceContext& dc) override;

private:
    void OnItemHover(void* record);
    void OnMenuClick(int commandId);
    // One small text button placed by `anchor` (already set up) and made visible later.
    std::unique_ptr<TButtonText> MakeSmallButton(std::unique_ptr<LayoutAnchor> anchor, const std::string& caption,
                                                 int commandId, LayoutAnchor** kept);
    Rect ClientRectOf(HWND child) const;

    std::string m_strCourseName;
    std::unique_ptr<TButtonText> m_pTourButton;
    std::unique_ptr<TButtonText> m_pSignInButton;
    std::unique_ptr<TButtonText> m_pExitButton;
    std::unique_ptr<TButtonText> m_pDescription;
    LayoutAnchor* m_pTourAnchor = nullptr;   // the screen's anchor list owns both
    LayoutAnchor* m_pSignInAnchor = nullptr;
    std::unique_ptr<TPicture> m_pItemPicture;
    std::unique_ptr<TPicture> m_pTitlePicture;
    std::unique_ptr<TMenuButtonList> m_pMenu;
};
