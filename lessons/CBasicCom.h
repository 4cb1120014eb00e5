#pragma once
// The communication lesson of the basic course: phrase groups, each a question with its picture and
// up to three answers. The learner hears the question, presses RECORD and says an answer; the
// answer heard turns green, its reply is shown and heard, and three seconds later the next group
// follows. Arrows and RESTART move between groups; a speaker beside each phrase plays it, and a
// phrase's translation shows in a tooltip.
//
// Threads: everything runs on the user-interface thread but the introduction prompt's listener
// (sound thread), which only posts its end to the screen.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exercises/SpeechCycle.h"
#include "framework/Callback.h"
#include "framework/Canvas.h"
#include "lessons/ComGroup.h"

class CCenterPanel;
class DataList;
class TButtonFlex;
class TEditBox;
class TPicture;
class TPushButton;
class TRecordMeter;
class TSound;
class TToolTip;

// Posted by the introduction prompt's listener when the prompt has ended; wParam and lParam 0.
inline constexpr unsigned MSG_COM_INTRO_ENDED = 0x93C1;

class CBasicCom : public TCanvas {
public:
    static constexpr std::size_t kRows = 5;
    static constexpr unsigned kGaugeId = 99;
    static constexpr unsigned kRecordId = 111, kNextId = 112, kPreviousId = 113, kMessageId = 114;
    static constexpr unsigned kFirstRowId = 115, kFirstSpeakerId = 121, kRestartId = 129;
    static constexpr std::size_t kAnswerRows = 3;
    static constexpr std::uintptr_t kQuestionTimer = 1, kNextGroupTimer = 2;
    static constexpr UINT kQuestionDelayMs = 500, kNextGroupDelayMs = 3000;

    CBasicCom();
    ~CBasicCom() override;

    // ---- screen protocol ----
    void LoadPalette() override;
    std::string GetLibraryName() override { return "global.trl"; }
    std::string GetIntroPromptName() override;
    void ConstructObjects() override;
    void OnCanvasKillActive() override;
    void OnCanvasSetActive() override;

    // ---- what tests and the walk read ----
    const std::vector<std::unique_ptr<CComGroup>>& GetGroups() const { return m_lstGroups; }
    int GetCurGroup() const { return m_nCurGroup; }
    bool IsGroupShown() const { return m_bGroupShown; }
    const std::string& GetPictureName() const { return m_strPicture; }
    const std::string& GetReplySound() const { return m_strReplySound; }
    const std::string& GetTipText(std::size_t row) const { return m_tipTexts[row]; }
    int GetGrammarPart() const { return m_nGrammarPart; }
    SpeechCycle& GetCycle() { return *m_pCycle; }
    TEditBox* GetRow(std::size_t i) const { return m_rows[i].get(); }
    TPushButton* GetSpeaker(std::size_t i) const { return m_speakers[i].get(); }
    TEditBox* GetMessageLine() const { return m_pMessage.get(); }
    TButtonFlex* GetRecordButton() const { return m_pRecord.get(); }
    TButtonFlex* GetNextArrow() const { return m_pNext.get(); }
    TButtonFlex* GetPreviousArrow() const { return m_pPrevious.get(); }
    TRecordMeter* GetGauge() const { return m_pGauge.get(); }
    TPicture* GetPicture() const { return m_pPicture.get(); }
    TToolTip* GetToolTip() const { return m_pToolTip.get(); }
    TSound* GetIntroSound() const { return m_pIntroSound; }

    // The answers' expected phrases of the group on show, in list order.
    std::vector<std::string> Phrases() const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void ProcessData();
    void ClearGroups() { m_lstGroups.clear(); }
    void ConstructMenu(int n);
    void NextGroup();
    void UpdateArrows();
    void UpdateTranslation();
    void OnCommand(unsigned id, UINT message);
    void OnRecord();
    void OnTimer(std::uintptr_t id);
    void OnIntroPrompt();
    void OnIntroSoundEvent(void* event);
    void Accept(int index);
    void PlayQuestion();
    // A phrase of a speaker button: nothing for an empty name.
    void PlayPhrase(const std::string& name, bool wait);
    void KillGroupTimers();
    void DropIntroSound();
    LRESULT OnNeedText(LPARAM lParam);
    DataList* ChapterList(const char* name) const;
    static bool IsDownloadedLesson();
    void BuildControls();
    void PlaceRows();

    std::vector<std::unique_ptr<CComGroup>> m_lstGroups;
    int m_nCurGroup = 0;
    bool m_bGroupShown = false;
    std::string m_strPicture;
    std::string m_strReplySound;
    TSound* m_pIntroSound = nullptr;
    TCallbackFor<CBasicCom> m_introListener;
    bool m_bShowTips = true;
    int m_nGrammarPart = -1;
    std::array<std::string, kRows> m_tipTexts;
    std::unique_ptr<SpeechCycle> m_pCycle;

    std::unique_ptr<TButtonFlex> m_pRecord, m_pGaugeFrame, m_pBar, m_pRestart, m_pPrevious, m_pNext;
    std::unique_ptr<TRecordMeter> m_pGauge;
    std::unique_ptr<TEditBox> m_pMessage;
    std::unique_ptr<CCenterPanel> m_pPhrasePanel, m_pPicturePanel;
    std::array<std::unique_ptr<TEditBox>, kRows> m_rows;
    std::array<std::unique_ptr<TPushButton>, kRows> m_speakers;
    std::unique_ptr<TPicture> m_pPicture;
    std::unique_ptr<TToolTip> m_pToolTip;
};
