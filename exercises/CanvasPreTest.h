#pragma once
// The placement pre-test of the basic course: an introduction with a Begin button, then chapter 50's
// multiple-choice activity answered with the mouse (part A) and its see-it-say-it activity answered
// with the microphone (part B), each with its banner on the left, then the learner's result with a
// recommendation and Continue to the basic course menu. Nothing of it is recorded.
#include <memory>
#include <string>

#include "exercises/CanvasExercise.h"
#include "exercises/activities/DialogItems.h"

class TPicture;

class CCanvasPreTest : public CCanvasExercise, public IPreTestScore {
public:
    // The commands of Begin and Continue.
    static constexpr unsigned kBegin = 110;
    static constexpr unsigned kContinue = 111;
    static constexpr const char* kIntroPicture = "ANI_BASICMAIN_PRETEST";

    CCanvasPreTest();
    ~CCanvasPreTest() override;

    void SetCanvasId(std::uint16_t id) override;
    std::string GetIntroPromptName() override;
    std::string GetPaletteName() override { return m_strPicture; }
    void LoadPalette() override;
    void OnCanvasSetActive() override;
    void OnCanvasKillActive() override;
    void ShowActivity(unsigned command, int value) override;
    void OnActivitiesFinished() override;
    void OnActivityPart(int part) override;
    void ClearActivityPart() override;

    int GetPreTestQuestionTotal() const override { return m_nPreTestTotal; }
    void AddPreTestCorrect(int count) override { m_nPreTestCorrect += count; }

    // The score in percent and the recommendation's key for `correct` right answers of `total`.
    static int Score(int correct, int total);
    static std::string MessageKey(int score);

    int GetPreTestCorrect() const { return m_nPreTestCorrect; }
    int GetMultipleChoiceRow() const { return m_nMultipleChoiceRow; }
    int GetSeeItSayItRow() const { return m_nSeeItSayItRow; }
    const std::string& GetPicture() const { return m_strPicture; }
    bool IsIntroShown() const { return m_bIntroShown; }
    TButtonText* GetIntroLabel() const { return m_pIntroLabel.get(); }
    TPicture* GetIntroPicture() const { return m_pIntroPicture.get(); }
    TButtonFlex* GetBeginButton() const { return m_pBeginButton.get(); }
    TButtonText* GetPartTitle() const { return m_pPartTitle.get(); }
    TPicture* GetPartPicture() const { return m_pPartPicture.get(); }
    TButtonText* GetResultTitle() const { return m_pResultTitle.get(); }
    TButtonText* GetResultCorrect() const { return m_pResultCorrect.get(); }
    TButtonText* GetResultTotal() const { return m_pResultTotal.get(); }
    TButtonText* GetResultScore() const { return m_pResultScore.get(); }
    TButtonText* GetResultMessage() const { return m_pResultMessage.get(); }
    TButtonText* GetContinueButton() const { return m_pContinueButton.get(); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The main frame opens the chapter; false when it cannot (it has told the learner).
    virtual bool OpenChapter(const std::string& chapter);

private:
    void ShowIntro();
    void DestroyIntro();
    void DestroyResults();
    void ShowResults();
    void Begin();
    // The questions of the two activities, each counted once.
    int CountQuestions(std::uint32_t multipleChoiceKey, std::uint32_t seeItSayItKey) const;
    // A label or picture placed beside `sibling`'s anchor by `relation`, kept there on resizes.
    void Place(TWnd& control, int sizeMode, int positionMode, TWnd* sibling, int relation, int gapX, int gapY);

    int m_nPreTestTotal = 0;
    int m_nPreTestCorrect = 0;
    int m_nMultipleChoiceRow = -1;
    int m_nSeeItSayItRow = -1;
    std::string m_strPicture = kIntroPicture;
    bool m_bIntroShown = false;
    std::unique_ptr<TButtonText> m_pIntroLabel;
    std::unique_ptr<TPicture> m_pIntroPicture;
    std::unique_ptr<TButtonFlex> m_pIntroPanel;
    std::unique_ptr<TButtonFlex> m_pBeginButton;
    std::unique_ptr<TButtonText> m_pPartTitle;
    std::unique_ptr<TButtonText> m_pPartMessage;
    std::unique_ptr<TPicture> m_pPartPicture;
    std::unique_ptr<TButtonText> m_pResultTitle;
    std::unique_ptr<TButtonText> m_pResultCorrect;
    std::unique_ptr<TButtonText> m_pResultTotal;
    std::unique_ptr<TButtonText> m_pResultScore;
    std::unique_ptr<TButtonText> m_pResultMessage;
    std::unique_ptr<TButtonText> m_pContinueButton;
};
