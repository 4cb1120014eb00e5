#pragma once
// The cultural theater: one cultural movie on the left and, on the right, the note the movie has
// reached in the foreign language and in translation, each pane with a toggle that hides it; under
// the movie previous note, PLAY/PAUSE, STOP and next note. The same class plays the home screen's
// tour movie in tour mode (screen 308): no panes, a larger centred movie, PLAY/PAUSE and STOP.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/Canvas.h"
#include "framework/HyperStatic.h"
#include "platform/archive/List.h"

class CDATAGCulturalMovieNotes;
class CDATAGCulturalMovies;
class DataList;
class OwningObList;
class TButtonFlex;
class TQuickTimeWin;

// Sorts cultural movie notes in place, keeping the order of equal keys: by movie (unsigned), then
// by start time read as a signed number. Nothing happens to a list already in that order.
void SortCulturalNotes(OwningObList& notes);

class CCanvasCulturalTheater : public TCanvas {
public:
    enum Command : int {
        CMD_TRANSLATION = 42,
        CMD_TEXT = 43,
        CMD_PLAY = 1014,
        CMD_PAUSE = 1018,
        CMD_PREV_NOTE = 1022,
        CMD_NEXT_NOTE = 1026,
        CMD_STOP = 1027,
    };
    static constexpr unsigned kForeignPaneId = 1228;
    static constexpr unsigned kNativePaneId = 1229;

    explicit CCanvasCulturalTheater(std::uint16_t id = 0);
    ~CCanvasCulturalTheater() override;

    void SetTourMode(bool tour) { m_bTourMode = tour; }
    bool IsTourMode() const { return m_bTourMode; }
    void SetPaletteName(const std::string& name);

    void LoadPalette() override;
    std::string GetLibraryName() override { return "global.trl"; }
    void InitializeCanvas() override {}
    std::string GetPaletteName() override { return m_strPaletteName; }
    void ConstructObjects() override;
    void OnCanvasKillActive() override;
    void OnCanvasSetActive() override;

    // The listeners of the movie and the five movie buttons.
    void OnMovieTime(void* event);
    void OnMovieDone(void* event);
    void OnTheaterButton(void* event);

    // What the screen shows, for the tests and the script hook.
    TQuickTimeWin* GetMovie() const { return m_pMovie.get(); }
    TButtonFlex* GetPlayButton() const { return m_pBtnPlay.get(); }
    TButtonFlex* GetButton(int command) const;
    const THyperStatic& GetForeignPane() const { return m_paneForeign; }
    const THyperStatic& GetNativePane() const { return m_paneNative; }
    const CDATAGCulturalMovieNotes* GetCurrentNote() const { return m_pCurrentNote; }
    int GetNoteIndex() const { return m_nNoteIndex; }
    int GetNoteCount() const { return m_nNoteCount; }
    std::uint32_t GetMovieKey() const { return m_nMovieKey; }
    const std::string& GetMoviePath() const { return m_strMoviePath; }
    const Rect& GetMovieDesignRect() const { return m_rcMovieDesign; }
    const Rect& GetMovieRect() const { return m_rcMovie; }
    bool IsShowingForeign() const { return m_bShowForeign; }
    bool IsShowingNative() const { return m_bShowNative; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The movie window (tests give a fake).
    virtual std::unique_ptr<TQuickTimeWin> MakeMovieWindow();
    // The frame's cultural movie: its number and its course code (the movie file's name).
    virtual int GetCourseNumber() const;
    virtual std::string GetCourseCode() const;
    // Item 7 of the frame's lesson bar.
    virtual void SetLessonItemText(const std::string& text);

private:
    void TakeLists();
    void OpenTheaterMovie(std::uint32_t key, const CDATAGCulturalMovies* movie);
    void ShowCurrentNote();
    void RefreshPane(THyperStatic& pane, bool show, const std::string& text);
    bool NextNote();
    bool PrevNote();
    void RewindNotes();
    void ShowPlayButton(bool play);
    void UpdateTheaterButtons();
    void OnPlay();
    void OnPause();
    void OnStop();
    void OnPrevNote();
    void OnNextNote();
    void CreateMovieButtons(LayoutAnchor* movieAnchor);
    std::unique_ptr<TButtonFlex> MakeButton(const Rect& at, const std::string& text, int kind,
                                            const std::string& artwork, const std::string& lamp, bool useLamp);

    bool m_bTourMode = false;
    THyperStatic m_paneForeign;
    THyperStatic m_paneNative;
    bool m_bShowForeign = true;
    bool m_bShowNative = true;
    std::string m_strForeign, m_strNative;
    const DataList* m_pContents = nullptr;
    const DataList* m_pMovies = nullptr;
    DataList* m_pNotes = nullptr;
    std::uint32_t m_nMovieKey = 0;
    CDATAGCulturalMovieNotes* m_pCurrentNote = nullptr;
    POSITION m_posFirstNote = nullptr;
    POSITION m_posCurrentNote = nullptr;
    int m_nNoteCount = 0;
    int m_nNoteIndex = 0;
    std::unique_ptr<TQuickTimeWin> m_pMovie;
    Rect m_rcMovieDesign;
    Rect m_rcMovie;
    LayoutAnchor* m_pMovieAnchor = nullptr;
    std::unique_ptr<LayoutAnchor> m_pMovieAnchorOwned;
    std::unique_ptr<TButtonFlex> m_pBtnPrevNote, m_pBtnPlay, m_pBtnPause, m_pBtnStop, m_pBtnNextNote;
    std::unique_ptr<TButtonFlex> m_pBtnText, m_pBtnTranslation;
    std::unique_ptr<TButtonFlex> m_pPanelForeign, m_pPanelNative, m_pPanelTour;
    std::string m_strPaletteName;
    std::string m_strMoviePath;
};
