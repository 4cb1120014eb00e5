#pragma once
// The vocabulary lesson of an extended-course chapter: a word list grouped under headings in two
// lists (ESSENTIAL and EXTRA), the word and its translation, a picture and a note, the word's sound
// followed by its translation's, the record control with the word as its model, and the movie
// segments in which the word is heard in context, with the sentence and its translation.
//
// Threads: the word timer's callback (timer thread) only posts MSG_VOCAB_WORD_TIMER; the word
// sound's listener runs on the sound thread under the sound system's lock. Everything else runs on
// the user-interface thread.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/Canvas.h"
#include "framework/EditBox.h"
#include "framework/OwnerDrawListBox.h"

class CDATACHearInContext;
class CDATACStoryAndAction;
class CDATACVocabulary;
class DataList;
class TButtonFlex;
class TButtonTab;
class TPicture;
class TQuickTimeWin;
class TSound;
class TSpeechRec;

class CCanvasVocabulary : public TCanvas {
public:
    enum ListMode { ESSENTIAL = 0, EXTRA = 1 };
    // Control ids and commands.
    static constexpr unsigned kWordListId = 1043;
    static constexpr unsigned kNativeWordId = 1050, kForeignWordId = 1048;
    static constexpr unsigned kNativeSentenceId = 1060, kForeignSentenceId = 1058, kNoteId = 1044;
    static constexpr unsigned kRecordControlId = 1311;
    static constexpr int CMD_ESSENTIAL = 1597, CMD_EXTRA = 1445;
    static constexpr int CMD_PREVIOUS = 1155, CMD_HEAR_CONTEXT = 1061, CMD_NEXT = 1157;
    static constexpr int CMD_FOREIGN = 1062, CMD_NATIVE = 1056;
    static constexpr std::uint32_t kWordDelayMs = 100;

    CCanvasVocabulary();
    ~CCanvasVocabulary() override;

    // ---- screen protocol ----
    void LoadPalette() override;
    std::string GetIntroPromptName() override;
    std::string GetPaletteName() override { return m_strPaletteName; }
    std::string GetLibraryName() override { return "global.trl"; }
    void ConstructObjects() override;
    void OnCanvasKillActive() override;
    void OnCanvasSetActive() override;
    bool PreTranslateMessage(const platform::ui::MSG& message) override;

    // ---- what tests and the walk read ----
    TOWNERDRAWLB& GetWordList() { return m_lbWords; }
    TEditBox& GetNativeWordPane() { return m_edNativeWord; }
    TEditBox& GetForeignWordPane() { return m_edForeignWord; }
    TEditBox& GetNativeSentencePane() { return m_edNativeSentence; }
    TEditBox& GetForeignSentencePane() { return m_edForeignSentence; }
    TEditBox& GetNotePane() { return m_edNote; }
    TButtonTab* GetEssentialTab() const { return m_pTabEssential.get(); }
    TButtonTab* GetExtraTab() const { return m_pTabExtra.get(); }
    TButtonFlex* GetPreviousButton() const { return m_pBtnPrev.get(); }
    TButtonFlex* GetHearContextButton() const { return m_pBtnHearContext.get(); }
    TButtonFlex* GetNextButton() const { return m_pBtnNext.get(); }
    TButtonFlex* GetForeignToggle() const { return m_pToggleForeign.get(); }
    TButtonFlex* GetNativeToggle() const { return m_pToggleNative.get(); }
    TButtonFlex* GetPanel() const { return m_pPanel.get(); }
    TPicture* GetPicture() const { return m_pPicture.get(); }
    TQuickTimeWin* GetStoryMovie() const { return m_pMovieST.get(); }
    TQuickTimeWin* GetActionMovie() const { return m_pMovieAC.get(); }
    TQuickTimeWin* GetCurrentMovie() const { return m_pMovieCurrent; }
    TSpeechRec* GetSpeechRec() const { return m_pSpeechRec.get(); }
    TSound* GetWordSound() const { return m_pWordSound; }
    // The name of the word sound made last; empty once it is dropped.
    const std::string& GetWordSoundName() const { return m_strWordSoundName; }
    int GetListMode() const { return m_nListMode; }
    int GetSentenceIndex() const { return m_nSentence; }
    std::size_t GetSentenceCount() const { return m_lstSentences.size(); }
    int GetMovieType() const { return m_nMovieType; }
    bool GetShowNative() const { return m_bShowNative; }
    const CDATACVocabulary* GetCurrentWord() const { return m_pCurrentWord; }
    const std::string& GetMovieStoryPath() const { return m_strMovieST; }
    const std::string& GetMovieActionPath() const { return m_strMovieAC; }
    // The chain's state, read under its lock.
    std::string GetPendingSound();
    std::string GetNativeSound();
    std::uint32_t GetWordTimer();

    // The foreign word as listed and as expected by the record control.
    static std::string ForeignText(const CDATACVocabulary& word);
    static std::string ExpectedPhrase(const CDATACVocabulary& word);
    // The translation sound of a word sound: its first "VSS" as "VSNS"; none without "VSS".
    static std::string TranslationSound(const std::string& wordSound);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The movie windows; tests stand in their own.
    virtual std::unique_ptr<TQuickTimeWin> MakeMovieWindow();

    void OnCommand(int command);
    void OnWindowPosChanged();
    void PrepareMovieNames();
    void BuildWordList();
    void SelectWord(int index, bool play);
    void OnWordSelChange();
    void PlayPendingWordSound();
    // The word sound's listener (sound thread).
    void OnWordSoundEvent(void* event);
    void ShowWordTexts();
    void BuildSentenceList();
    void ShowSentence();
    void ShowMovieSegment(const CDATACStoryAndAction* segment, bool play);
    void OnHearContext();
    void SetPaletteName(const std::string& name);
    void SetListMode(int mode);
    void OnForeignToggle();
    void OnNativeToggle();
    LRESULT OnPlayModel(TSpeechRec* rec);

private:
    // The chapter's list of that name, or null.
    DataList* ChapterList(const char* name) const;
    const CDATACStoryAndAction* SegmentOf(const CDATACHearInContext* sentence) const;
    CDATACVocabulary* WordAt(int index) const;
    int CurrentSelection() const;
    // "ANI_MOVIE_PALETTE_" + prefix + chapter + suffix.
    std::string MoviePaletteName(const char* suffix) const;
    // Opens the movie of a segment type (6 story, else action) in its window over the movie area.
    void OpenMovieWindow(int type);
    TQuickTimeWin* MovieOfType(int type) const;
    platform::ui::Rect MovieAreaRect() const;
    void PlaceMovie(TQuickTimeWin* movie);
    // Word sound: listeners removed, killed, forgotten (the sound system deletes it).
    void DropWordSound();
    // Kills the word timer and empties both names, under the chain's lock.
    void CancelWordChain();
    void StartWordTimer(); // the chain's lock held
    void StopRecording();
    void ShowPane(TEditBox& pane, bool show);
    void ShowButton(TButtonFlex* button, bool show);
    void EnableButton(TButtonFlex* button, bool enable);
    bool ToggleOn(const TButtonFlex* toggle) const;

    TOWNERDRAWLB m_lbWords;
    TEditBox m_edNativeWord, m_edForeignWord, m_edNativeSentence, m_edForeignSentence, m_edNote;
    std::unique_ptr<TButtonTab> m_pTabEssential, m_pTabExtra, m_pTabNote;
    std::unique_ptr<TButtonFlex> m_pBtnPrev, m_pBtnHearContext, m_pBtnNext;
    std::unique_ptr<TButtonFlex> m_pToggleForeign, m_pToggleNative, m_pPanel;
    std::unique_ptr<TPicture> m_pPicture;
    std::unique_ptr<TQuickTimeWin> m_pMovieST, m_pMovieAC;
    TQuickTimeWin* m_pMovieCurrent = nullptr;
    std::unique_ptr<LayoutAnchor> m_pMovieAnchor;
    std::unique_ptr<TSpeechRec> m_pSpeechRec;
    TSound* m_pWordSound = nullptr; // killed, never deleted, here
    std::string m_strWordSoundName;

    // Shared with the sound thread (OnWordSoundEvent): the pending timer and the two names. The
    // sound system's lock comes first: this one is never held while a sound is made, played or killed.
    std::mutex m_chainMutex;
    std::uint32_t m_nWordTimer = 0;
    std::string m_strPendingSound;
    std::string m_strNativeSound;

    std::string m_strPaletteName;
    std::string m_strMovieST, m_strMovieAC;
    DataList* m_pHearInContext = nullptr;
    DataList* m_pStoryAndAction = nullptr;
    int m_nListMode = ESSENTIAL;
    bool m_bMoviesOpened = false;
    bool m_bExtraPicture = false;
    bool m_bShowNative = false;
    int m_nWordIndex = -1;
    CDATACVocabulary* m_pCurrentWord = nullptr;
    std::vector<const CDATACHearInContext*> m_lstSentences;
    int m_nSentence = -1;
    int m_nMovieType = 0;
};
