#pragma once
// The lessons (units) of the basic course, read from the course items once, listed page by page with
// a check mark before each unit the learner has done; a unit opens its chapter and then its
// introduction. The marks are taken anew at every showing of the menu.
#include <memory>
#include <string>
#include <vector>

#include "shell/CanvasMenuBase.h"

class TButtonText;
class TMenuButtonList;
class TPicture;

class CCanvasBasicLessonsMenu : public CCanvasMenuBase {
public:
    struct Unit {
        std::string key;     // the chapter id of the lesson
        std::string caption;
    };
    // Command ids of the units start here; lower ids are screen ids.
    static constexpr int kFirstUnitId = 100;

    CCanvasBasicLessonsMenu();
    ~CCanvasBasicLessonsMenu() override;

    std::string GetIntroPromptName() override;
    std::string GetPaletteName() override { return m_strPaletteName; }
    void LoadPalette() override;
    void ConstructObjects() override;
    void OnCanvasSetActive() override;

    // The unit picture for a command id: units 1 to 4 have their own, later ones share the fifth;
    // no id (0) gives the first.
    static std::string UnitPicture(int commandId);
    // The height of the entries of a list starting at `top` (reference coordinates).
    static int EntryHeight(int top);
    void ShowUnitPicture(int commandId);

    const std::vector<Unit>& GetUnits() const { return m_lstUnits; }
    TMenuButtonList* GetMenu() const { return m_pMenu.get(); }
    TPicture* GetItemPicture() const { return m_pItemPicture.get(); }
    TButtonText* GetTitle() const { return m_pTitle.get(); }

protected:
    LRESULT OnChoose(int commandId) override;
    void OnHoverCleared() override { ShowUnitPicture(0); }
    void DrawRuleLines(platform::ui::DeviceContext& dc) override;

private:
    void ReadUnits();
    void OnEntryHover(void* event);
    void OnClick(unsigned commandId);

    std::string m_strPaletteName;
    std::unique_ptr<TMenuButtonList> m_pMenu;
    std::unique_ptr<TButtonText> m_pTitle;
    std::vector<Unit> m_lstUnits;
    std::unique_ptr<TPicture> m_pItemPicture;
};
