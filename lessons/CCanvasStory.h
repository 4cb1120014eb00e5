#pragma once
// The story and action screen: a chapter's story movie (screen 135) or action movie (screen 166) beside
// the sentences spoken in it. PLAY plays the whole movie and marks each sentence as the movie reaches
// it, a sentence's speaker button plays that sentence alone, the TEXT toggle hides the texts, a
// word's explanation shows under the pointer, and the record control records the learner after the
// model sentence. One object per screen id.
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>

#include "framework/Canvas.h"
#include "lessons/LessonMessages.h"
#include "lessons/StoryLayout.h"
#include "lessons/StorySentence.h"
#include "platform/ui/Font.h"
#include "shell/ScreenIds.h"

class TButtonFlex;
class TButtonTab;
class TEditBox;
class TQuickTimeWin;
class TSpeechRec;
class TToolTip;
class InfoManager;


class CCanvasStory : public TCanvas {
public:
    // Commands of the screen's buttons.
    enum Command : unsigned {
        CMD_TEXT = 1345,
        CMD_REBUILD = 1447,
        CMD_PREV_PAGE = 1499,
        CMD_NEXT_PAGE = 1501,
        CMD_PLAY = 1507,
        CMD_STOP = 1508,
    };
    static constexpr unsigned kMovieId = 1343;
    static constexpr unsigned kRecordId = 1339;
    static constexpr unsigned kNoteId = 1347;
    static constexpr std::uint32_t kMaxRecordMs = 10000;
    // The note's and the sentences' face and sizes (the sentences smaller in the 640 x 480 layout).
    static constexpr const char* kTextFace = "Times New Roman";
    static constexpr int kNotePoints = 12, kSentencePoints640 = 14, kSentencePoints = 16;
    // Equal time reports in a row after which a playing movie counts as stuck.
    static constexpr int kStallReports = 50;

    explicit CCanvasStory(std::uint16_t id = kIdStory);
    // Loads the screen's fonts ahead (their glyphs measured and rendered), in both layouts' sizes,
    // so that the first showing draws its texts at once; from any thread.
    static void LoadFontsAhead();
    ~CCanvasStory() override;

    void SetCanvasId(std::uint16_t id) override;
    void LoadPalette() override;
    std::string GetLibraryName() override { return "global.trl"; }
    void InitializeCanvas() override;
    std::string GetIntroPromptName() override;
    std::string GetPaletteName() override { return m_strPaletteName; }
    void ConstructObjects() override;
    void OnCanvasKillActive() override;
    void OnCanvasSetActive() override;
    bool PreTranslateMessage(const platform::ui::MSG& message) override;

    // The movie window's listeners.
    void OnSegmentDone(void* event);
    void OnMovieTime(void* event);

    // What the screen shows, for the tests and the script hook.
    bool IsStoryMode() const { return m_bStoryMode; }
    int GetPage() const { return m_nPage; }
    int GetPageCount() const { return m_nPageCount; }
    int GetPlayState() const { return m_nPlayState; }
    bool IsMovieOpen() const { return m_bMovieOpen; }
    bool IsWaitingForModel() const { return m_bWaitingForModel; }
    bool IsShowingText() const { return m_bShowText; }
    std::uint32_t GetCategoryKey() const { return m_nCategoryKey; }
    const std::string& GetMovieFile() const { return m_strMovieFile; }
    const std::list<std::unique_ptr<CStorySentence>>& GetSentences() const { return m_lstStorySentences; }
    const CStorySentence* GetHighlighted() const { return m_pHighlighted; }
    const CStorySentence* GetCurrentSentence() const { return m_pCurrentSentence; }
    int GetFirstStart() const { return m_nFirstStart; }
    int GetFirstEnd() const { return m_nFirstEnd; }
    int GetStoryEnd() const { return m_nStoryEnd; }
    int GetLineHeight() const { return m_nLineHeight; }
    TQuickTimeWin* GetMovie() const { return m_pMovie.get(); }
    TSpeechRec* GetSpeechRec() const { return m_pSpeechRec.get(); }
    CStoryTextPane* GetPane() const { return m_pPane.get(); }
    TEditBox* GetNoteBox() const { return m_edStoryNote.get(); }
    const platform::ui::FontPtr& GetNoteFont() const { return m_fontNote; }
    const platform::ui::FontPtr& GetSentenceFont() const { return m_fontSentence; }
    TButtonTab* GetTab() const { return m_pTab.get(); }
    TButtonFlex* GetButton(unsigned command) const;
    TToolTip* GetToolTip() const { return m_ttTips.get(); }
    const platform::ui::Rect& GetPaneBox() const { return m_rcPane; }

    // Stands in for the sentence font's measure (tests): the height of a text at a width.
    using Measurer = std::function<int(std::string_view text, int width)>;
    void SetMeasurer(Measurer measurer) { m_measure = std::move(measurer); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The movie window the screen plays in (tests give a fake).
    virtual std::unique_ptr<TQuickTimeWin> MakeMovieWindow();
    // The sentences of the chapter activity laid out into the pane, page by page; and removed again.
    void LayoutSentences(std::uint32_t activityKey);
    void DeleteSentences();

private:
    InfoManager* Info() const;
    void LookUpCategory();
    void OnWindowPosChanged();
    void OpenStoryMovie();
    void ShowSentencePage(bool showText);
    void UpdatePageButtons();
    void MarkSentence(CStorySentence* sentence);
    void OnPlayStory();
    void OnPlaySentence(CStorySentence* sentence);
    void ResetPlayback();
    LRESULT OnPlayModel();
    void OnCommand(unsigned command, LPARAM sender);
    void CreateSentence(const StorySentencePlan& plan);
    int ArtworkWidth(const std::string& name) const;
    LRESULT OnHyperText(WPARAM wParam, LPARAM lParam);
    LRESULT OnNeedText(LPARAM lParam);
    void EnablePlay(bool enabled);
    void PlayAndLog(long start, long end);

    bool m_bStoryMode = true;
    bool m_bActive = false;
    std::unique_ptr<CStoryTextPane> m_pPane;
    int m_nPage = 1;
    bool m_bShowText = true;
    int m_nPlayState = 0;
    CStorySentence* m_pHighlighted = nullptr;
    CStorySentence* m_pCurrentSentence = nullptr;
    std::list<std::unique_ptr<CStorySentence>>::iterator m_posNext;
    std::uint32_t m_nCategoryKey = 0;
    bool m_bMovieOpen = false;
    bool m_bWaitingForModel = false;
    std::unique_ptr<TQuickTimeWin> m_pMovie;
    platform::ui::Rect m_rcMovie;
    platform::ui::Rect m_rcPane;
    std::unique_ptr<TButtonFlex> m_pBtnText, m_pBtnPrevPage, m_pBtnNextPage, m_pBtnPlay, m_pBtnStop;
    std::unique_ptr<TButtonTab> m_pTab;
    std::unique_ptr<TEditBox> m_edStoryNote;
    std::unique_ptr<TSpeechRec> m_pSpeechRec;
    std::unique_ptr<TToolTip> m_ttTips;
    platform::ui::FontPtr m_fontNote;
    platform::ui::FontPtr m_fontSentence;
    std::string m_strMovieFile, m_strPaletteName, m_strLearningTip, m_strCulturalNote;

    // The laid-out sentences.
    std::list<std::unique_ptr<CStorySentence>> m_lstStorySentences;
    int m_nPageCount = 1;
    CStorySentence* m_pFirstSentence = nullptr;
    int m_nFirstStart = 0, m_nFirstEnd = 0;
    int m_nStoryStart = 0, m_nStoryEnd = 0;
    int m_nLineHeight = 0;
    THyperStatic* m_pHotStatic = nullptr;
    Measurer m_measure;

    // The stall guard: the last time reported while playing and how often it came again.
    long m_nStallTime = -1;
    int m_nStallCount = 0;
};
