#pragma once
// The chapters of one course of the extended course (travel, business or shopping, everyday life),
// with a check mark before each chapter done and the chapter's picture beside the list; a chapter
// opens its goals screen, and a button leads back to the choice of course. The frame makes one such
// screen per course, named by the course's text, which is how the menu knows its course.
#include <memory>
#include <string>

#include "shell/CanvasMenuBase.h"

class TButtonText;
class TMenuButtonList;
class TPicture;

class CCanvasExtCourseSubMenu : public CCanvasMenuBase {
public:
    static constexpr int kChangeCourseId = 3942;

    CCanvasExtCourseSubMenu();
    ~CCanvasExtCourseSubMenu() override;

    // The course text the frame named the screen with.
    const std::string& GetCourseName() const { return GetName(); }
    // The course number the name stands for (2 when it names none), and the title text's key.
    int GetCourse() const;
    std::string GetTitleKey() const;

    std::string GetIntroPromptName() override;
    std::string GetPaletteName() override { return "ANI_CHAPMENU_01"; }
    void ConstructObjects() override;
    void OnCanvasSetActive() override;

    // "ANI_CHAPMENU_" and the chapter number in at least two digits.
    static std::string ChapterPicture(int chapter);
    // The picture of that chapter; with none (-1 here), of the first chapter listed.
    void ShowChapterPicture(int chapter);

    TMenuButtonList* GetMenu() const { return m_pMenu.get(); }
    TPicture* GetItemPicture() const { return m_pItemPicture.get(); }
    TButtonText* GetTitle() const { return m_pTitle.get(); }
    TButtonText* GetChangeCourseButton() const { return m_pChangeCourseButton.get(); }

protected:
    LRESULT OnChoose(int commandId) override;
    void OnHoverCleared() override { ShowChapterPicture(-1); }
    void DrawRuleLines(platform::ui::DeviceContext& dc) override;

private:
    void OnEntryHover(void* event);
    void OnClick(int commandId);

    std::unique_ptr<TPicture> m_pItemPicture;
    std::unique_ptr<TMenuButtonList> m_pMenu;
    std::unique_ptr<TButtonText> m_pTitle;
    std::unique_ptr<TButtonText> m_pChangeCourseButton;
};
