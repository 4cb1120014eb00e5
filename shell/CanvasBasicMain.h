#pragma once
// The hub of the basic course: orientation tour, pre-test, the basic lessons, the basic words and the
// basic conversations, as a column of entries with a picture and a description that follow the entry
// under the mouse. Every entry first opens the basic course's chapter "00".
#include <memory>
#include <string>

#include "shell/CanvasMenuBase.h"

class TButtonText;
class TMenuButtonList;
class TPicture;

class CCanvasBasicMain : public CCanvasMenuBase {
public:
    CCanvasBasicMain();
    ~CCanvasBasicMain() override;

    std::string GetIntroPromptName() override;
    std::string GetPaletteName() override { return "ANI_BASICMAIN_ORIENT"; }
    void ConstructObjects() override;
    void OnCanvasSetActive() override;

    // The picture and description of the entry with that command id; any other id shows the
    // orientation's.
    void ShowItem(int commandId);

    TMenuButtonList* GetMenu() const { return m_pMenu.get(); }
    TPicture* GetItemPicture() const { return m_pItemPicture.get(); }
    TButtonText* GetDescription() const { return m_pDescription.get(); }

protected:
    LRESULT OnChoose(int commandId) override;
    void OnHoverCleared() override { ShowItem(0); }
    void DrawRuleLines(platform::ui::DeviceContext& dc) override;

private:
    void OnEntryHover(void* event);
    void OnClick(int commandId);

    std::unique_ptr<TButtonText> m_pDescription;
    std::unique_ptr<TPicture> m_pItemPicture;
    std::unique_ptr<TMenuButtonList> m_pMenu;
};
