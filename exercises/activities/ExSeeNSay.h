#pragma once
// The see-and-say activity, a vocabulary drill: the learner sees the picture of a word of the open
// chapter and says the foreign word (with its article) into the record control, or types it. A
// series holds five of the chapter's words marked for the drill; a wrong answer plays the word, and
// the words answered wrongly come back, pass after pass, until all are right. Each pass records its
// score in the learner's progress.
#include <memory>
#include <string>
#include <vector>

#include "exercises/ExerciseBase.h"
#include "speech/SpeechRec.h"

class CAnimation;
class SortedDataMap;
class TButtonFlex;
class TEditBox;

// One word of a series.
struct CSeeNSayItem {
    int m_nIndex = 0;       // position in the series
    std::string m_strAnswer; // the article, a blank and the word, or the word alone
    std::string m_strSound;
    std::string m_strPicture;
};

// What the see-and-say activity receives (platform/ui/ReceivedMessages.h).
inline constexpr std::array kExSeeNSayMessages =
    platform::ui::joinMessages(kExerciseMessages, std::array{PARLAVO_RECEIVED(MSG_RECOBJ_SCORE)});
static_assert(platform::ui::firstRepeatedNumber(kExSeeNSayMessages) == nullptr);

class CExSeeNSay : public CExerciseBase {
public:
    static constexpr unsigned kTemplate = 199;
    // The commands of the buttons, less 20000.
    static constexpr unsigned kCommandStartNew = 1404;
    static constexpr unsigned kCommandTyping = 1405;
    static constexpr unsigned kCommandAnswer = 1857;
    // Scores from the record control at or above this are right.
    static constexpr int kSpokenPass = 40;

    explicit CExSeeNSay(CCanvasExercise* screen);
    ~CExSeeNSay() override;

    bool OnInitDialog() override;
    void SetButtons(TButtonFlex* button1, TButtonFlex* button2, TButtonFlex* button3) override;
    void OnShow() override;
    int OnHide() override;
    int OnExerciseCommand(unsigned command, int value) override;
    bool PreTranslateMessage(const platform::ui::MSG& message) override;

    void LoadItems();
    void NewSeries();
    void ShowItem();
    void SpokenAnswer(int percent);
    void TypedAnswer();
    void SeriesResult();
    void StartNew();
    void ToggleTyping();
    void ToggleAnswer(bool withLabel);

    // What the record control expects for an answer: cut before ", -" and then before ",-".
    static std::string SpokenPhrase(const std::string& answer);
    // What a typed answer must contain: the answer cut before its first comma.
    static std::string TypedPhrase(const std::string& answer);

    const std::vector<std::unique_ptr<CSeeNSayItem>>& GetSeries() const { return m_lstSeries; }
    const std::vector<int>& GetMissed() const { return m_lstMissed; }
    const CSeeNSayItem* GetCurrent() const { return m_pCurrent; }
    bool IsReview() const { return m_bReview; }
    bool IsActive() const { return m_bActive; }
    bool IsSpeaking() const { return m_bSpeaking; }
    bool IsAnswerShown() const { return m_bAnswerShown; }
    bool IsCharBarShown() const { return m_bCharBarShown; }
    int GetRotation() const { return m_nRotation; }
    int GetPictured() const { return m_nPictured; }
    const std::string& GetTyped() const { return m_strTyped; }
    TEditBox* GetTypingBox() const { return m_editTyping.get(); }
    CAnimation* GetPicture() const { return m_pPicture.get(); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ClearSeries();
    // The feedback and the pass's answer step.
    void Answer(bool right);
    void AnswerInFirstPass(bool right);
    void AnswerInReview(bool right);
    // The word on show, after a wrong answer, followed by a pause.
    void PlayWord();
    void ShowPicture(bool show);
    void SetTypingText(const std::string& text);
    std::string TypingText() const;
    void SetTypingReadOnly(bool readOnly);
    void EnableRecordControl(bool enable);
    void StopRecording();
    void ShowCharBar(bool show);
    void Relayout();

    std::unique_ptr<TEditBox> m_editTyping;
    std::unique_ptr<CAnimation> m_pPicture;
    const SortedDataMap* m_pVocabulary = nullptr; // borrowed from the chapter data
    std::vector<int> m_pictured;                  // keys of the words with a picture
    int m_nPictured = 0;
    std::vector<std::unique_ptr<CSeeNSayItem>> m_lstSeries;
    int m_nSeriesSize = 5;
    int m_nRotation = 0;
    int m_nSeriesIndex = 0;
    std::vector<int> m_lstMissed;
    bool m_bReview = false;
    int m_nReviewPos = 0;
    const CSeeNSayItem* m_pCurrent = nullptr;
    bool m_bActive = false;
    bool m_bSpeaking = true;
    bool m_bAnswerShown = false;
    bool m_bCharBarShown = false;
    std::string m_strTyped;
    TButtonFlex* m_pAnswerButton = nullptr; // borrowed
    TButtonFlex* m_pLampButton = nullptr;   // borrowed
    TButtonFlex* m_pStartButton = nullptr;  // borrowed
};
