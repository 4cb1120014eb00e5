#pragma once
// The basic simulations menu: three simulation pictures with a help line under them, and a panel in
// which the learner gives a gender and an age and may replay the last conversation. A picture opens
// the simulation chapter and hands the choice, the age and the gender to the simulation screen.
#include <array>
#include <memory>
#include <string>

#include "shell/CanvasMenuBase.h"

class CClickPicture;
class TButtonFlex;
class TButtonText;

class CCanvasBasicSimsMenu : public CCanvasMenuBase {
public:
    enum : int {
        kIdPlayback = 168,
        kIdSim1 = 169,
        kIdSim2 = 170,
        kIdSim3 = 171,
        kIdAgeBox = 174,
        kIdBasicsMenu = 182,
        kIdMale = 183,
        kIdFemale = 184,
    };

    CCanvasBasicSimsMenu();
    ~CCanvasBasicSimsMenu() override;

    void SetCanvasId(std::uint16_t id) override;
    void LoadPalette() override;
    std::string GetLibraryName() override { return "global.trl"; }
    std::string GetIntroPromptName() override;
    void ConstructObjects() override;
    void OnCanvasSetActive() override;

    // The help line for a picture under the mouse; none clears it. The label is repainted only when
    // the text changes.
    void ShowTooltip(const CClickPicture* picture);
    // The age in the box's text: the leading decimal digits of its first two characters, 0 without.
    static int ReadAge(const std::string& text);
    // The gap between the gender row and the age row for a screen window of this height.
    static int AgeRowGap(int windowHeight);

    int GetGender() const { return m_eGender; }
    int GetAge() const { return m_iAge; }
    CClickPicture* GetPicture(int index) const { return m_apPicture[static_cast<std::size_t>(index)].get(); }
    TButtonText* GetHelpText() const { return m_pHelpText.get(); }
    TButtonText* GetMaleRadio() const { return m_pMale.get(); }
    TButtonText* GetFemaleRadio() const { return m_pFemale.get(); }
    TButtonFlex* GetPlaybackButton() const { return m_pPlayback.get(); }
    HWND GetAgeBox() const { return m_hAgeBox; }
    // How many times the help line was given a new text.
    int GetTooltipChanges() const { return m_nTooltipChanges; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnPLVButtonUp(int id);
    void OnPictureHover(void* event);
    // Opens the simulation chapter; on failure navigates home and answers false.
    bool OpenSimsChapter();
    void SelectGender(int gender);
    void SelectAgeText();

    int m_iAge = 0;
    int m_nSimChosen = 0;
    int m_eGender = 2;
    std::array<std::unique_ptr<CClickPicture>, 3> m_apPicture;
    std::unique_ptr<CClickPicture> m_pPanel;
    std::unique_ptr<TButtonText> m_pMale;
    std::unique_ptr<TButtonText> m_pFemale;
    std::unique_ptr<TButtonText> m_pTitle;
    std::unique_ptr<TButtonText> m_pHelpText;
    std::unique_ptr<TButtonText> m_pSexLabel;
    std::unique_ptr<TButtonText> m_pAgeLabel;
    std::unique_ptr<TButtonText> m_pSignInLabel;
    std::unique_ptr<TButtonText> m_pBasicsMenu;
    std::unique_ptr<TButtonFlex> m_pPlayback;
    HWND m_hAgeBox{};
    int m_nTooltipChanges = 0;
};
