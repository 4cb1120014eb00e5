#pragma once
// The grammar lesson: the chapter's grammar points under tabs. In the basic course each point's
// movie plays under its tab while the sentences it speaks come into a list beside it and show as
// a subtitle with their part in focus selected; TEXT turns to the point's page in the screen's own
// browser, with every sentence in the list to click and hear. Elsewhere the screen shows the pages
// only. A page link holding "sound=" plays a word instead of leaving the page.
//
// Everything runs on the user-interface thread: the movie window reports its frames from its own
// window.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/Callback.h"
#include "framework/Canvas.h"
#include "lessons/GrammarPoints.h"

class LayoutAnchor;
class TButtonFlex;
class TButtonTab;
class TEditBox;
class TOWNERDRAWLB;
class TSmackerWin;
class TWebBrowser;

class CBasicGram : public TCanvas {
public:
    static constexpr unsigned kBrowserId = 0xE900;
    static constexpr unsigned kSubtitleId = 12;
    static constexpr unsigned kListId = 1249;
    static constexpr unsigned kResetId = 110, kPlayId = 111, kTextId = 112, kGoBackId = 113, kFirstTabId = 130;
    static constexpr int kDefaultRate = 20;
    static constexpr int kItemHeight = 30;

    CBasicGram();
    ~CBasicGram() override;

    void OnCanvasSetActive() override;
    void OnCanvasKillActive() override;

    // ---- what tests and the walk read ----
    const GrammarPoints& GetPoints() const { return m_points; }
    int GetCurPoint() const { return m_nCurPoint; }
    bool IsMovieMode() const { return m_bMovieMode; }
    int GetLastSel() const { return m_nLastSel; }
    TSmackerWin* GetMovie() const { return m_pMovie.get(); }
    TWebBrowser* GetBrowser() const { return m_pBrowser.get(); }
    TOWNERDRAWLB* GetList() const { return m_pList.get(); }
    TEditBox* GetSubtitle() const { return m_pSubtitle.get(); }
    TButtonFlex* GetPlay() const { return m_pPlay.get(); }
    TButtonFlex* GetReset() const { return m_pReset.get(); }
    TButtonFlex* GetText() const { return m_pText.get(); }
    TButtonFlex* GetGoBack() const { return m_pGoBack.get(); }
    TButtonTab* GetTab(int i) const { return i >= 0 && i < static_cast<int>(m_tabs.size()) ? m_tabs[static_cast<std::size_t>(i)].get() : nullptr; }
    int GetTabCount() const { return static_cast<int>(m_tabs.size()); }
    // The recording of sentence `i` (from 0) of this chapter: "LanguagePrefix", the chapter,
    // "BGSS00" and the two-digit number.
    static std::string SentenceSoundName(const std::string& prefix, const std::string& chapter, int i);
    // The word recording a page link names, or empty when it names none that can be played.
    static std::string LinkSoundName(const std::string& url);

    // The movie window's reports: a shown frame (SMACKER_FRAME_SHOWN) or the end (SMACKER_ENDED).
    void OnMovieStatus(int status, int frame);
    // The page's navigation: true when it is stopped.
    bool OnBeforeNavigate2(const std::string& url);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    bool LoadGrammarPoints();
    // The point tabs above `below`, each right of the one before; the third `lastWider` wider.
    void BuildTabs(LayoutAnchor* below, int lastWider);
    void BuildMovieLayout();
    void BuildPageLayout();
    void DestroyControls();
    void OnCommand(unsigned id);
    void ShowPage(bool show);
    void LoadMovie(int point);
    void PlayPause();
    void StopMovie();
    void FillSentenceList(bool fill);
    void ToggleText();
    void SelectPoint(unsigned id);
    void OnSentenceSelect();
    void ShowSentence(int slotInPoint, bool withSound);
    void GoBack();
    void SetMoviePalette();
    void ShowSubtitle(const std::string& text);
    void SetPlayCaption(const char* name);
    void OnMovieEvent(void* event);
    void OnMovieClick(void* event);
    // The list position of a slot: the point's listed slots below it.
    int ListPosition(std::size_t slot) const;
    std::size_t Slot(int sentenceInPoint) const {
        return static_cast<std::size_t>(GrammarPoints::kSlotsPerPoint * m_nCurPoint + sentenceInPoint);
    }
    static bool IsBasicCourse();

    const DataList* m_pGrammarList = nullptr;
    GrammarPoints m_points;
    int m_nCurPoint = 0;
    bool m_bMovieMode = true;
    int m_nLastSel = -1;
    bool m_bBuilt = false;

    TCallbackFor<CBasicGram> m_movieListener, m_clickListener;
    std::unique_ptr<TWebBrowser> m_pBrowser;
    std::unique_ptr<TSmackerWin> m_pMovie;
    std::unique_ptr<TEditBox> m_pSubtitle;
    std::unique_ptr<TOWNERDRAWLB> m_pList;
    std::vector<std::unique_ptr<TButtonTab>> m_tabs;
    std::unique_ptr<TButtonTab> m_pListHeader;
    std::unique_ptr<TButtonFlex> m_pBar, m_pListBar, m_pGoBack, m_pText, m_pReset, m_pPlay;
    platform::ui::FontPtr m_subtitleFont;
};
