#pragma once
// The goals of the chapter just opened in the extended course: a picture on the left and, to its
// right, a heading and up to four bulleted goal lines from the chapter's Introduction records. The
// screen puts the lesson bar on the chapter's introduction; the learner goes on from there.
#include <array>
#include <memory>
#include <string>

#include "framework/Canvas.h"

class TButtonText;
class TPicture;

class CCanvasIntro : public TCanvas {
public:
    static constexpr unsigned kPictureLayoutId = 1102;

    CCanvasIntro();
    ~CCanvasIntro() override;

    void SetCanvasId(std::uint16_t id) override;
    std::string GetIntroPromptName() override;
    std::string GetPaletteName() override { return "ANI_GOALS_PIC"; }
    void LoadData() override { m_bDataChanged = true; }
    void ConstructObjects() override {}
    void OnCanvasSetActive() override;
    void OnCanvasKillActive() override;

    // The rows made anew from the chapter's records, when data was loaded since the last time;
    // true when they were.
    bool RebuildRows();
    // The goal texts and bullets from the records.
    void FillGoals();

    // Element 0 the heading, 1 to 4 the goal lines; null before the first rebuild.
    TButtonText* GetGoalLabel(int index) const;
    TButtonText* GetBullet(int index) const;
    TPicture* GetItemPicture() const { return m_pItemPicture.get(); }
    int GetGoalCount() const { return m_nGoalCount; }
    bool IsDataChanged() const { return m_bDataChanged; }
    const Rect& GetPictureRect() const { return m_rcPicture; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    std::unique_ptr<std::array<std::unique_ptr<TButtonText>, 5>> m_pGoalLabels;
    std::unique_ptr<std::array<std::unique_ptr<TButtonText>, 4>> m_pBullets;
    int m_nGoalCount = 0;
    bool m_bDataChanged = false;
    Rect m_rcPicture;
    std::unique_ptr<TPicture> m_pItemPicture;
};
