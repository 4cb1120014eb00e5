#pragma once
// The how-do-you-say activity: for each item of the chapter's list the learner sees a picture and
// a prompt in the native language, hears the prompt, and answers in the foreign language by
// speaking or typing. A spoken answer is judged by the record control's score, a typed one against
// the item's accepted answers; the accepted answers are then listed and, after a wrong answer, a
// model answer is played. NEXT steps through the items; the last one's answer ends the run, which
// is recorded in the learner's progress.
#include <memory>
#include <string>
#include <vector>

#include "exercises/ExerciseBase.h"
#include "speech/SpeechRec.h"

class CAnimation;
class CDATACHowDoYouSay;
class TButtonFlex;
class TEditBox;

// An item's accepted answers: its answer text cut at its line feeds, empty lines left out.
std::vector<std::string> HowDoYouSayAnswers(const std::string& answers);
// Whether a typed answer is one of the accepted ones, compared without regard to case, to commas,
// to the marks that end a sentence (. ? !), which the accepted answers leave out as the speech
// grammar does, to blanks at either end or to how many blanks stand between two words; everything
// else counts as typed.
bool HowDoYouSayTypedRight(const std::string& typed, const std::vector<std::string>& answers);

// What the how-do-you-say activity receives (platform/ui/ReceivedMessages.h).
inline constexpr std::array kExHowDoYouSayMessages =
    platform::ui::joinMessages(kExerciseMessages, std::array{PARLAVO_RECEIVED(MSG_RECOBJ_SCORE)});
static_assert(platform::ui::firstRepeatedNumber(kExHowDoYouSayMessages) == nullptr);

class CExHowDoYouSay : public CExerciseBase {
public:
    static constexpr unsigned kTemplate = 220;
    // The commands of the buttons, less 20000.
    static constexpr unsigned kCommandBegin = 1401;
    static constexpr unsigned kCommandHear = 1406;
    static constexpr unsigned kCommandNext = 1260;
    static constexpr unsigned kCommandTyping = 1015;
    // Scores from the record control at or above this are right.
    static constexpr int kSpokenPass = 35;

    explicit CExHowDoYouSay(CCanvasExercise* screen);
    ~CExHowDoYouSay() override;

    bool OnInitDialog() override;
    void SetButtons(TButtonFlex* button1, TButtonFlex* button2, TButtonFlex* button3) override;
    void OnShow() override;
    int OnHide() override;
    int OnExerciseCommand(unsigned command, int value) override;
    bool PreTranslateMessage(const platform::ui::MSG& message) override;

    void LoadItems();
    void BeginRun();
    void ShowItem(bool withSound);
    void HearPrompt();
    void SpokenAnswer(int percent);
    void TypedAnswer();
    void ShowResult();
    void AfterResult();
    void FinishRun();
    void NextItem();
    void ToggleTyping();

    int GetIndex() const { return m_nIndex; }
    int GetCount() const { return m_nCount; }
    bool IsCorrect() const { return m_bCorrect; }
    bool IsTyping() const { return m_bTyping; }
    bool IsCharBarShown() const { return m_bCharBarShown; }
    const std::string& GetContext() const { return m_strContext; }
    const std::vector<std::string>& GetAnswers() const { return m_lstAnswers; }
    TEditBox* GetPromptBox() const { return m_editPrompt.get(); }
    TEditBox* GetAnswersBox() const { return m_editAnswers.get(); }
    TEditBox* GetTypingBox() const { return m_editTyping.get(); }
    CAnimation* GetPicture() const { return m_pPicture.get(); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    const CDATACHowDoYouSay* ItemAt(int index) const;
    void ShowItemPicture();
    void SetBoxReadOnlyText(TEditBox* box, const std::string& text);
    void EnableAnswering(bool enable);
    void Relayout();

    std::unique_ptr<TEditBox> m_editAnswers;
    std::unique_ptr<TEditBox> m_editPrompt;
    std::unique_ptr<TEditBox> m_editTyping;
    std::unique_ptr<CAnimation> m_pPicture;
    std::string m_strContext;
    std::vector<std::string> m_lstAnswers;
    std::vector<const CDATACHowDoYouSay*> m_pItems; // borrowed from the chapter data
    bool m_bHaveList = false;
    int m_nCount = 0;
    int m_nIndex = -1;
    const CDATACHowDoYouSay* m_pItem = nullptr;
    bool m_bCorrect = false;
    bool m_bTyping = false;
    bool m_bCharBarShown = false;
    TButtonFlex* m_pHearButton = nullptr; // borrowed
    TButtonFlex* m_pLampButton = nullptr; // borrowed
    TButtonFlex* m_pNextButton = nullptr; // borrowed
};
