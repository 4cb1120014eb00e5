#pragma once
// The vocabulary screen of the basic course: the chapter's words in lists behind tabs; a chosen word
// shows its picture and translation, is heard, and becomes the record control's expected phrase and
// model. DRILL runs the list by itself: each word is shown and heard, the learner's answer recorded
// and scored, a right or wrong sound follows, and the count of right answers is shown at the end.
// Nothing of a drill is stored.
//
// Threads: the sound listeners (sound thread) and the drill timer's callback (timer thread) only
// log, post and start the timer; the timer id is kept under the screen's lock, which is never held
// while a sound is made, played or killed. Everything else runs on the user-interface thread.
//
// Each drill has a number; the drill's private messages carry it in lParam, and a message of a
// drill that has ended is dropped.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/Canvas.h"
#include "framework/ControlNotices.h"
#include "framework/EditBox.h"
#include "lessons/CBasicVocListBox.h"
#include "speech/SpeechRec.h"

class CDATACVocabulary;
class DataList;
class LayoutAnchor;
class TButtonFlex;
class TButtonTab;
class TPicture;
class TSound;
class TSpeechRec;

// Private messages of the screen, posted to itself; lParam the drill's number.
inline constexpr unsigned MSG_VOC_SOUND_DONE = 0x9388;
inline constexpr unsigned MSG_VOC_SCORE = 0x938A; // wParam the score in percent
inline constexpr unsigned MSG_VOC_TIMER_TICK = 0x938B;

// What the basic vocabulary screen receives (platform/ui/ReceivedMessages.h).
inline constexpr std::array kCanvasBasicVocMessages = platform::ui::joinMessages(
    kCanvasMessages, std::array{PARLAVO_RECEIVED(MSG_VOCLIST_SELECT), PARLAVO_RECEIVED(MSG_RECORDCONTROL_COMMAND),
                                PARLAVO_RECEIVED(MSG_RECOBJ_PLAY_MODEL), PARLAVO_RECEIVED(MSG_RECOBJ_SCORE),
                                PARLAVO_RECEIVED(MSG_VOC_SOUND_DONE), PARLAVO_RECEIVED(MSG_VOC_SCORE),
                                PARLAVO_RECEIVED(MSG_VOC_TIMER_TICK)});
static_assert(platform::ui::firstRepeatedNumber(kCanvasBasicVocMessages) == nullptr);

class CCanvasBasicVoc : public TCanvas {
public:
    static constexpr unsigned kTranslationId = 11;
    static constexpr unsigned kRecordControlId = 1311;
    static constexpr unsigned kListIdBase = 115;
    static constexpr int CMD_SECTION = 3942;
    static constexpr int CMD_TRANS_ON = 111, CMD_DRILL = 112, CMD_BACK_TO_MAIN = 99999;
    static constexpr std::uint32_t kDrillPauseMs = 1000;
    static constexpr unsigned kRecordCommand = 50;
    static constexpr int kPassScore = 51;

    // A tab and its list.
    struct NavSection {
        std::unique_ptr<TButtonTab> tab;
        std::unique_ptr<CBasicVocListBox> list;
        LayoutAnchor* listAnchor = nullptr;
        LayoutAnchor* tabAnchor = nullptr;
    };

    CCanvasBasicVoc();
    ~CCanvasBasicVoc() override;

    // ---- screen protocol ----
    std::string GetIntroPromptName() override;
    std::string GetLibraryName() override { return "global.trl"; }
    void ConstructObjects() override;
    void OnCanvasKillActive() override;
    void OnCanvasSetActive() override;

    // ---- overridden by the vocabulary pages ----
    virtual void BuildNavSections();
    virtual void SetSRContext(int section);
    virtual void InitBase();

    // ---- what tests and the walk read ----
    int GetSectionCount() const { return static_cast<int>(m_sections.size()); }
    const NavSection& GetSection(int n) const { return m_sections[static_cast<std::size_t>(n)]; }
    int GetLastSection() const { return m_nLastSection; }
    int GetCurrentSection() const { return m_nCurrentSection; }
    const CDATACVocabulary* GetCurrentWord() const { return m_pCurrentWord; }
    const std::string& GetTranslation() const { return m_strTranslation; }
    bool IsTranslationOn() const { return m_bTranslationOn; }
    bool IsDrilling() const { return m_bDrill; }
    int GetDrillPos() const { return m_nDrillPos; }
    int GetCorrect() const { return m_nCorrect; }
    int GetTotal() const { return m_nTotal; }
    int GetDrillNumber() const { return m_nDrillNumber.load(); }
    std::uint32_t GetDrillTimer();
    TEditBox& GetTranslationPane() { return m_edTranslation; }
    TEditBox& GetNotePane() { return m_edNote; }
    TButtonFlex* GetPanel() const { return m_pPanel.get(); }
    TButtonFlex* GetTransOnToggle() const { return m_pTransOn.get(); }
    TButtonFlex* GetDrillToggle() const { return m_pDrill.get(); }
    TButtonTab* GetNoteTab() const { return m_pNoteTab.get(); }
    TPicture* GetPicture() const { return m_pPicture.get(); }
    TSpeechRec* GetSpeechRec() const { return m_pSpeechRec.get(); }
    TSound* GetWordSound() const { return m_pWordSound; }
    TSound* GetFeedbackSound() const { return m_pFeedbackSound; }
    TSound* GetIntroSound() const { return m_pIntroSound; }
    const std::string& GetWordSoundName() const { return m_strWordSoundName; }
    const std::string& GetFeedbackSoundName() const { return m_strFeedbackSoundName; }
    CBasicVocListBox* CurrentList() const;

    // A row's text: a blank and the word, or the article, two blanks and the word.
    static std::string RowText(const CDATACVocabulary& word);
    // The article, a blank and the word, or the word alone.
    static std::string ExpectedPhrase(const CDATACVocabulary& word);
    // The native article, a blank and the native word, or the native word alone.
    static std::string TranslationText(const CDATACVocabulary& word);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnCommand(int command);
    void InitSpeechRec();
    void ShowNewNavSection(int n);
    // Shows the selected row's word (or the next one past a heading row in `direction`: 1 up, else
    // down), plays it when asked; the record shown, or null.
    CDATACVocabulary* ImplementSelection(CBasicVocListBox* list, bool play, LPARAM direction);
    void ToggleTranslation();
    LRESULT OnPlayModel(WPARAM control);
    void OnPlayIntroPrompt();
    void OnVocListSelect(WPARAM list, LPARAM direction);

    // ---- the drill ----
    void ToggleDrill();
    // Ends a running drill and shows its results in a box the learner answers.
    void EndDrill();
    void ShowResults(int total, int correct);
    void EnableSections(bool on);
    void ResetDrill();
    void NextDrillItem();
    LRESULT OnVocSoundDone();
    LRESULT OnVocScore(int score);
    void StartDrillTimer(int drill);
    void KillDrillTimer();
    // A private message belongs to the drill running now.
    bool IsCurrentDrill(LPARAM drill) const;
    // The sound listeners (sound thread).
    void SoundCallBack(void* event);
    void OnFeedbackSoundEvent(void* event);

    // Sounds lose the screen's listeners and are killed, never deleted.
    void DropWordSound();
    void DropFeedbackSound();
    void DropIntroSound();
    void StopRecording();
    // OpenLibrary(0) for a downloaded lesson, else OpenLibrary(1); and the reverse.
    void OpenSoundLibrary();
    static bool IsDownloadedLesson();
    DataList* ChapterList(const char* name) const;
    // A new tab (hidden) after the previous one, or at the first tab's place.
    NavSection& AddSection(const std::string& caption, const Rect& firstTab, int nextTabWidth, int tabHeight);
    // A new list (hidden unless `visible`) at the reference rectangle, position fixed.
    std::unique_ptr<CBasicVocListBox> MakeList(unsigned id, const Rect& reference, bool visible, LayoutAnchor** anchor);

    std::vector<NavSection> m_sections;
    // Lists a later list of the same section took the place of.
    std::vector<std::unique_ptr<CBasicVocListBox>> m_replacedLists;
    int m_nLastSection = -1;
    int m_nCurrentSection = -1;
    CDATACVocabulary* m_pCurrentWord = nullptr;
    std::string m_strTranslation;
    bool m_bTranslationOn = true;
    bool m_bDrill = false;
    int m_nDrillPos = 0;
    int m_nCorrect = 0;
    int m_nTotal = 0;
    int m_nDrillCount = 0;                 // drills started on this screen
    std::atomic<int> m_nDrillNumber{0};    // the running drill's number, 0 when none
    int m_bGlobalAfterModel = 0;

    std::mutex m_timerMutex;
    std::uint32_t m_nDrillTimer = 0;

    TSound* m_pWordSound = nullptr;
    TSound* m_pIntroSound = nullptr;
    TSound* m_pFeedbackSound = nullptr;
    std::string m_strWordSoundName, m_strFeedbackSoundName;

    std::unique_ptr<TSpeechRec> m_pSpeechRec;
    std::unique_ptr<TPicture> m_pPicture;
    TEditBox m_edTranslation, m_edNote;
    std::unique_ptr<TButtonFlex> m_pPanel, m_pTransOn, m_pDrill;
    std::unique_ptr<TButtonTab> m_pNoteTab;
};
