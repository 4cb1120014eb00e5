#pragma once
// The listen-and-click activity: the learner hears a foreign word and clicks its picture among
// four. Questions come in deals of five, taken in turn from the chapter's pictured words marked for
// the activity; the words answered wrongly come back, in new picture orders, until each is right,
// and every pass records its score in the learner's progress.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "exercises/ExerciseBase.h"
#include "exercises/activities/ListenClick.h"

class SortedDataMap;
class TButtonFlex;

// What the listen-and-click activity receives (platform/ui/ReceivedMessages.h).
inline constexpr std::array kListenAndClickMessages =
    platform::ui::joinMessages(kExerciseMessages, std::array{PARLAVO_RECEIVED(MSG_PICTURE_CHOSEN)});
static_assert(platform::ui::firstRepeatedNumber(kListenAndClickMessages) == nullptr);

class CPLVListenAndClick : public CExerciseBase {
public:
    static constexpr unsigned kTemplate = 174;
    static constexpr int kQuestionsPerDeal = 5;
    // The commands of the panel buttons, less 20000.
    static constexpr unsigned kCommandBegin = 1642;
    static constexpr unsigned kCommandStartNew = 1643;
    static constexpr unsigned kCommandHearAgain = 1644;

    struct Question {
        int position = 0;   // in the deal
        int rightSlot = 0;  // the slot of the word's own picture
        std::string sound;
        std::array<std::string, 4> pictures; // by slot
    };

    explicit CPLVListenAndClick(CCanvasExercise* screen);
    ~CPLVListenAndClick() override;

    bool OnInitDialog() override;
    void SetButtons(TButtonFlex* button1, TButtonFlex* button2, TButtonFlex* button3) override;
    void OnShow() override;
    int OnHide() override;
    int OnExerciseCommand(unsigned command, int value) override;

    void LoadWords();
    void DealQuestions();
    // Three other picture words for the question key, drawn without repetition.
    std::array<int, 3> PickDistractors(int key);
    void ShowQuestion();
    void PlayQuestionSound(bool wait);
    void OnPictureChosen(bool right);
    void FinishPass();
    void Begin();
    void StartNew();
    void ClearDeal();

    CListenClick* GetGrid() const { return m_pGrid.get(); }
    const std::vector<std::unique_ptr<Question>>& GetDeal() const { return m_deal; }
    const Question* GetCurrentQuestion() const { return m_pCurrent; }
    const std::vector<int>& GetWrongList() const { return m_wrong; }
    const std::vector<int>& GetPictureWords() const { return m_pictureWords; }
    // The cell order of the question on show: cell i shows slot GetCellSlots()[i].
    const std::array<int, 4>& GetCellSlots() const { return m_cellSlots; }
    int GetMode() const { return m_nMode; }
    bool IsStarted() const { return m_bStarted; }
    int GetReviewPosition() const { return m_nReviewPosition; }
    int GetDealStart() const { return m_nDealStart; }
    int GetQuestionPosition() const { return m_nQuestionPosition; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSize();
    void OnDestroyWindow();
    // The application's chapter number (1 without the program).
    virtual int CurrentChapter() const;

private:
    void SetHearAgain();
    void StopPrompt();

    TButtonFlex* m_pButton2 = nullptr; // borrowed
    TButtonFlex* m_pButton1 = nullptr; // borrowed
    const Question* m_pCurrent = nullptr;
    const SortedDataMap* m_pVocabulary = nullptr; // borrowed from the chapter data
    std::vector<std::unique_ptr<Question>> m_deal;
    std::vector<int> m_wrong;
    std::unique_ptr<CListenClick> m_pGrid;
    int m_nMode = 0;
    bool m_bStarted = false;
    int m_nReviewPosition = 0;
    std::vector<int> m_pictureWords;
    int m_nDealStart = 0;
    int m_nQuestionPosition = 0;
    int m_nLoadedChapter = 0;
    std::array<int, 4> m_cellSlots{0, 1, 2, 3};
};
