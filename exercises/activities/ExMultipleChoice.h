#pragma once
// The multiple-choice activity: a foreign question word, heard and read, and up to four answers; the
// learner clicks the one that belongs to it. A right answer turns green and scores, a wrong one turns
// red; 1.5 seconds later the next item follows and its question sound plays half a second after.
#include <array>
#include <memory>

#include "exercises/CanvasExercise.h"
#include "exercises/activities/ItemActivity.h"

class TEditBox;
class TPushButton;

class CExMultipleChoice : public CExItemActivity {
public:
    static constexpr int kType = 30;
    static constexpr unsigned kTemplate = 358;
    static constexpr std::size_t kAnswerRows = 4;
    static constexpr unsigned kQuestionRowId = 115;
    static constexpr unsigned kFirstAnswerId = 116;
    static constexpr unsigned kFirstSpeakerId = 121;
    static constexpr unsigned kScoreId = 127;
    static constexpr unsigned kCounterId = 128;
    static constexpr unsigned kQuestionTimer = 1;
    static constexpr unsigned kQuestionDelayMs = 500;
    static constexpr unsigned kHandCursor = 165;

    CExMultipleChoice(CCanvasExercise* screen, int key, bool preTest);
    ~CExMultipleChoice() override;

    // The pre-test's set-up after the dialog is shown.
    void SetPreTest(int count, unsigned postCommand);

    void OnShow() override;
    int OnHide() override;
    int OnExerciseCommand(unsigned command, int value) override;

    // Row 0 is the question, rows 1 to 4 the answers.
    TEditBox* GetRow(int i) const { return m_rows[static_cast<std::size_t>(i)].get(); }
    TPushButton* GetSpeaker(int i) const { return m_speakers[static_cast<std::size_t>(i)].get(); }
    bool IsAnswerable() const { return m_bAnswerable; }
    // The question sound timer 1 plays (the item on show).
    void PlayQuestion();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void BuildControls();
    void DestroyControls();
    void ShowItem(int n);
    void Advance() override;
    void Answer(int index);
    void EnableAnswers(bool enabled);

    std::array<std::unique_ptr<TEditBox>, kAnswerRows + 1> m_rows;
    std::array<std::unique_ptr<TPushButton>, kAnswerRows + 1> m_speakers;
    bool m_bAnswerable = false;
    unsigned m_nPostCommand = kActivitiesFinished;
};
