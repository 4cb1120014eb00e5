#pragma once
// The menu of the pronunciation drills (alphabet, vowels, vowel combinations, consonants, consonant
// combinations): a welcome label, a picture and a description that follow the entry under the
// mouse, and a column of five entries. Choosing one opens the basic chapter "00" and goes to the
// drill's screen.
#include <memory>
#include <string>

#include "shell/CanvasMenuBase.h"

class TButtonText;
class TMenuButtonList;
class TPicture;

class CCanvasPronunc : public CCanvasMenuBase {
public:
    CCanvasPronunc();
    ~CCanvasPronunc() override;

    std::string GetIntroPromptName() override;
    std::string GetPaletteName() override { return "ANI_PRONMENU_ABC"; }
    // The menu pictures live in the course's global library, which a chapter's library would hide.
    std::string GetLibraryName() override { return "global.trl"; }
    void ConstructObjects() override;
    void OnCanvasSetActive() override;

    // The picture and description of entry `commandId`; the alphabet's for no entry or an unknown id.
    void ShowItem(int commandId);

    TMenuButtonList* GetMenu() const { return m_pMenu.get(); }
    TButtonText* GetDescription() const { return m_pDescription.get(); }
    TPicture* GetItemPicture() const { return m_pItemPicture.get(); }
    struct Line {
        int x0, y0, x1, y1;
    };
    // The two rule lines in client coordinates; false while a control is missing.
    bool GetRuleLines(Line lines[2]) const;

protected:
    LRESULT OnChoose(int commandId) override;
    void OnHoverCleared() override { ShowItem(0); }
    void DrawRuleLines(platform::ui::DeviceContext& dc) override;

private:
    void OnItemHover(void* record);
    void OnEntryChosen(int commandId);

    std::unique_ptr<TPicture> m_pItemPicture;
    std::unique_ptr<TMenuButtonList> m_pMenu;
    std::unique_ptr<TButtonText> m_pDescription;
};
