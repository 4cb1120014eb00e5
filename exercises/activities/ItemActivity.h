#pragma once
// What the picture and choice activities share: their items from the chapter, the NEXT and RESTART
// panel buttons, the counter and the score box, controls placed on the 632 x 426 reference area,
// sounds from the right library, and the finish that records the score or reports to the pre-test.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "exercises/ExerciseBase.h"
#include "exercises/activities/DialogItems.h"

class TEditBox;
class TPushButton;

class CExItemActivity : public CExerciseBase {
public:
    CExItemActivity(unsigned templateId, CCanvasExercise* screen, int key, int type, bool preTest, std::size_t rows);
    ~CExItemActivity() override;

    void SetButtons(TButtonFlex* button1, TButtonFlex* button2, TButtonFlex* button3) override;

    const std::vector<DialogItem>& GetItems() const { return m_items; }
    int GetItemCount() const { return m_nItems; }
    int GetCurrentItem() const { return m_nCurrent; }
    int GetRemaining() const { return m_nRemaining; }
    int GetRightAnswers() const { return m_nRight; }
    bool IsPreTest() const { return m_bPreTest; }
    TEditBox* GetCounter() const { return m_pCounter.get(); }
    TEditBox* GetScoreBox() const { return m_pScoreBox.get(); }

protected:
    static constexpr int kReferenceWidth = 632;
    static constexpr int kReferenceHeight = 426;
    static constexpr unsigned kPauseTimer = 2;
    static constexpr unsigned kPauseMs = 1500;
    static constexpr int kTextStyle = 49;

    void LoadItems();
    void ReleaseItems();
    // A rectangle of the reference area in the dialog's client area now.
    Rect Scaled(const Rect& reference) const;
    // Kept in place as the dialog changes size.
    void Anchor(TWnd& control);
    // A read-only text box scaled from `reference`; given `holds`, grown about its middle where it is
    // too small to show that text on one line of its style inside its border (the score box, at the
    // smallest layout, is narrower than the highest score).
    std::unique_ptr<TEditBox> MakeTextBox(const Rect& reference, unsigned id, DWORD style, const char* text,
                                          const char* back, const std::string& holds = {});
    // A speaker button whose top-left is the reference point scaled; it keeps its artwork's own size
    // at every size of the dialog (smaller, the artwork would be cut).
    std::unique_ptr<TPushButton> MakeSpeaker(int referenceLeft, int referenceTop, unsigned id);
    // The flex-button height of the layout.
    int FlexHeight() const;
    void UpdateCounter();
    // The pre-test's total replaces the item count; no effect outside the pre-test.
    void TakePreTestTotal();
    // Plays `name` after stopping speech and movies, from the chapter's library (`chapter`) or the screen's.
    void PlaySound(const std::string& name, bool chapter, bool wait);
    bool InDownloadedLesson() const;
    // The end of a run: the pre-test told, or the score shown and recorded.
    void FinishRun(unsigned postCommand);
    void DestroyCommonControls();
    // An answer given: `beforePaint`, then its row green or red, the point, the counter and the sound;
    // then the next item at once after the last, else after the pause.
    void JudgeAnswer(TEditBox* row, bool right, const std::function<void()>& beforePaint);
    // Gives a row the ground of that colour variable and the text colour that reads on it: white on
    // a wrong answer's red, black on the others.
    static void PaintRow(TEditBox* row, const char* ground, bool redraw);
    // RESTART's common part: no pause, a zero score, the counter at the first item, no score box.
    void ResetRun();
    virtual void Advance() = 0;

    int m_nKey;
    int m_nType;
    std::size_t m_nRows;
    std::vector<DialogItem> m_items;
    int m_nItems = 0;
    int m_nCurrent = 0;
    int m_nRemaining = 0;
    int m_nRight = 0;
    bool m_bPreTest;
    bool m_bReportPending = true;
    bool m_bItemsReleased = false;
    TButtonFlex* m_pNext = nullptr; // the screen's
    std::unique_ptr<TEditBox> m_pScoreBox;
    std::unique_ptr<TEditBox> m_pCounter;
};
