#pragma once
// The menu of the downloaded chapters: the installed chapters listed under their categories, a
// picture of the category under the mouse, a button to the online catalog for more, and a text
// button opening the uninstall dialog. Choosing a chapter opens it at its introduction. With no
// chapter installed the screen moves on at once.
#include <memory>
#include <string>

#include "shell/CanvasMenuBase.h"

class NetpackListBox;
class TButtonFlex;
class TButtonText;
class TPicture;

class CCanvasNetpacksMenu : public CCanvasMenuBase {
public:
    static constexpr unsigned kListId = 3949;
    static constexpr int kGetLessonsCommand = 326;
    static constexpr int kUninstallCommand = 9;

    CCanvasNetpacksMenu();
    ~CCanvasNetpacksMenu() override;

    // Its art is the course's, whichever chapter is open (a downloaded one has a library of its own).
    std::string GetLibraryName() override { return "global.trl"; }
    std::string GetPaletteName() override;
    void LoadPalette() override;
    void ConstructObjects() override;
    void OnCanvasSetActive() override;

    // The picture for the line at `index` (-1: none).
    void ShowCategoryOf(int index);
    // Opens the chapter of line `index`; true when it opened and the introduction was asked for.
    bool ChooseLine(int index);
    // The uninstall dialog, modal, then the list refilled.
    void RunUninstall();
    // The screen the menu moves on to when it has nothing to list, for the screen the learner came from.
    static int MoveOnTarget(int backTarget);
    // "ANI_ONLINEMENU_" and the category upper-cased; the general picture for an empty category.
    static std::string CategoryPicture(const std::string& category);

    NetpackListBox* GetList() const { return m_pList.get(); }
    TPicture* GetPicture() const { return m_pPicture.get(); }
    TButtonText* GetUninstallButton() const { return m_pUninstall.get(); }
    const std::string& GetPictureName() const { return m_strPictureName; }
    bool UninstallLive() const { return m_bUninstallLive; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnChoose(int commandId) override;
    void DrawRuleLines(platform::ui::DeviceContext& dc) override;

private:
    void Refresh();

    std::unique_ptr<NetpackListBox> m_pList;
    std::unique_ptr<TButtonFlex> m_pGetLessons;
    std::unique_ptr<TPicture> m_pPicture;
    std::unique_ptr<TButtonText> m_pUninstall;
    std::unique_ptr<TButtonText> m_pTitle;
    std::string m_strPictureName;
    bool m_bUninstallLive = false;
};
