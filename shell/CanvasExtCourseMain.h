#pragma once
// The choice of course of the extended course: three radio buttons (travel, business or shopping,
// everyday life), the chosen course's picture, description and lessons with their check marks, and
// a button that goes on to the chapters of that course. The choice is the learner's course,
// read at every showing and stored whenever the screen is left.
#include <memory>
#include <string>

#include "framework/ButtonText.h"
#include "shell/CanvasMenuBase.h"

class IconListBox;
class TButtonFlex;
class TPicture;
class TResource;

class CCanvasExtCourseMain : public CCanvasMenuBase {
public:
    static constexpr int kContinueId = 5;

    CCanvasExtCourseMain();
    ~CCanvasExtCourseMain() override;

    std::string GetIntroPromptName() override;
    std::string GetPaletteName() override { return "ANI_HOMEMENU_TRAVEL"; }
    void ConstructObjects() override;
    void OnCanvasSetActive() override;
    void OnCanvasKillActive() override;

    // Shows course `commandId` (2 to 4) with its radio selected and makes it the course chosen;
    // another id shows travel and leaves the choice; without a record (null) the radios stay.
    void SelectCourse(const ButtonEvent* event);

    int GetCourse() const { return m_nCourse; }
    TButtonText* GetRadio(int course) const;
    TButtonText* GetDescription() const { return m_pDescription.get(); }
    TButtonFlex* GetContinueButton() const { return m_pContinueButton.get(); }
    IconListBox* GetChapterList() const { return m_pChapterList.get(); }
    TPicture* GetItemPicture() const { return m_pItemPicture.get(); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnChoose(int commandId) override;

private:
    void OnRadioClick(void* event);
    void FitPictureToList();

    int m_nCourse = 2;
    std::unique_ptr<TButtonFlex> m_pPanel;
    std::unique_ptr<TButtonText> m_pDescription;
    TButtonText m_lblHeading{17}; // word break, centred
    std::unique_ptr<TButtonText> m_pTravelButton;
    std::unique_ptr<TButtonText> m_pEverydayButton;
    std::unique_ptr<TButtonText> m_pBusinessButton;
    std::unique_ptr<TButtonFlex> m_pContinueButton;
    std::unique_ptr<IconListBox> m_pChapterList;
    std::unique_ptr<TPicture> m_pItemPicture;
    // The course pictures, kept in the resource cache while the screen lives.
    TResource* m_pCourseArt[4] = {};
};
