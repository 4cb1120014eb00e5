#pragma once
// The conversation screen: the learner holds the open chapter's conversation. The conversation plays
// as movies over a background picture; at each of the learner's turns the program listens. In
// practice mode (every activation starts in it) a turn waits for RECORD, HINT shows up to three
// hints, and a bar fills over the ten seconds of listening; in live mode a lit panel shows whether
// to listen, speak or wait. At the end a gauge shows the grade, which enters the learner's progress,
// and three seconds later the intro screen comes back; QUIT goes there at any time.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/Canvas.h"
#include "platform/ui/Bitmap.h"
#include "sims/SimsHost.h"
#include "sims/SimsManager.h"
#include "sims/SimsRunShown.h"

class CAnimation;
class TButtonFlex;
class TPullDown;
class TRecordMeter;
class TResourceAnimation;
class TTimer;

class CCanvasConversation : public TCanvas, public ISimsHost {
public:
    enum : int {
        kIdQuit = 1198,
        kIdHint = 1199,
        kIdRecord = 1200,
        kIdStart = 1201,
        kIdPauseResume = 1202,
        kIdPracticeMode = 1203,
        kIdGauge = 1511,
        kIdMeter = 99,
    };
    enum : int { kPractice = 0, kLive = 1 };
    enum : int { kIdle = 0, kRunning = 1, kPaused = 2, kEnded = 3 };
    static constexpr int kStageWidth = 632;
    static constexpr int kStageHeight = 474;
    static constexpr unsigned kEndTimerMs = 3000;
    static constexpr std::uint32_t kListenMs = 10000;
    static constexpr int kLiveSkips = 20;

    CCanvasConversation();
    ~CCanvasConversation() override;

    // ---- the screen protocol ----
    void LoadPalette() override;
    std::string GetLibraryName() override { return "global.trl"; }
    void ConstructObjects() override;
    void OnCanvasSetActive() override;
    void OnCanvasKillActive() override;
    // Hidden, the screen has begun to leave.
    void Show(bool show) override;

    // ---- what the sims manager asks of the screen ----
    TWnd* GetSimsWnd() override { return this; }
    bool ShowsRun() override { return m_runShown.Holds(); }
    bool GetDataLists(SimsDataLists& lists) override;
    std::unique_ptr<ISimsDebugPanel> CreateDebugPanel() override;
    void SetStateButtons() override;
    void SetMovieBackGround(const std::string& name) override;
    void OnSimEnd() override;
    bool OpenLibrary(int kind) override { return TCanvas::OpenLibrary(kind); }
    void InvalidateAOs() override;
    void RedrawNow() override;
    void CheckPlayMode() override;
    void RefreshMovieBackGround() override;
    void StartListeningTimer() override;
    void StopListeningTimer() override;
    platform::ui::Point GetLayoutOrigin() override;

    // The grade (percent) of `answers` answers scoring `score` in all, and its gauge frame (1 to 5).
    static int Grade(std::uint32_t score, int answers);
    static int GaugeFrame(int grade);

    // The listening timer's listener: the bar shows the part of the ten seconds gone by.
    void SRTimerUpdate(void* unused);
    // The hint box's callback: the next hint level.
    void OnHintClosed(void* box);

    // ---- state, for the tests ----
    CConvSimsManager& Manager() { return m_xPLVSimsManager; }
    SimsScreenData& Data() { return m_data; }
    int GetPlayMode() const { return m_eStatePlayMode; }
    int GetPlayState() const { return m_eStatePlayState; }
    bool IsWaitingForRecord() const { return m_bWaitForRecord; }
    int GetServiceSkip() const { return m_nServiceSkip; }
    int GetHintLevel() const { return m_nHintLevel; }
    int GetGrade() const { return m_nGrade; }
    platform::ui::UINT_PTR GetEndTimer() const { return m_nEndTimer; }
    bool HasListeningTimer() const { return m_pSRTimer != nullptr; }
    TTimer* GetListeningTimer() const { return m_pSRTimer.get(); }
    bool HasBackground() const { return m_pBackgroundAnim != nullptr; }
    platform::ui::Point GetListenCell() const { return m_ptListenCell; }
    TButtonFlex* GetButton(int commandId) const;
    TButtonFlex* GetLitPanel() const { return m_pLit.get(); }
    // The cells in the order LISTEN, SPEAK, WAIT, SPEAK heard.
    TButtonFlex* GetCell(int index) const;
    TRecordMeter* GetMeter() const { return m_pMeter.get(); }
    CAnimation* GetGauge() const { return m_pGauge.get(); }
    TPullDown* GetHintBox() const { return m_pHintBox.get(); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void BuildControls();
    std::unique_ptr<TButtonFlex> MakeFlex(const std::string& text, const Rect& rect, std::uint16_t style,
                                          std::uint16_t hover, int kind, const std::string& artwork, int commandId);
    void ServiceQueue();
    void ResetView();
    void OnPLVButtonUp(int id);
    void OnPauseResume();
    void ShowHint();
    void OnTimerMsg();
    void KillEndTimer();
    void Command(int command);
    int CurrentStateId() const;
    // Loads the frames of the current background again and repaints the screen with it.
    void ReloadBackground();
    void PaintBackground(platform::ui::DeviceContext& dc);
    // The first rectangle of layout string 61228, which offsets the background and the course's
    // positions.
    platform::ui::Point BackgroundOffset() const;

    SimsScreenData m_data{SimsVariant::Conversation};
    CConvSimsManager m_xPLVSimsManager{*this, m_data};

    int m_nGrade = 0;
    int m_eStatePlayMode = kPractice;
    int m_eStatePlayState = kIdle;
    bool m_bWaitForRecord = false;
    SimsRunShown m_runShown{"CONV: "}; // from OnCanvasSetActive until the screen begins to leave
    std::uint8_t m_nServiceSkip = 0;
    int m_nHintLevel = 0;
    bool m_bHintOpen = false;
    TResourceAnimation* m_pBackgroundAnim = nullptr;
    platform::ui::Bitmap m_bmBackground;
    platform::ui::Point m_ptLayoutOrigin;
    platform::ui::Point m_ptListenCell;
    std::uint32_t m_dwSRStart = 0;
    platform::ui::UINT_PTR m_nEndTimer = 0;
    int m_nRuns = 0;         // starts in this run of the program
    int m_nMovieLogged = 0;  // the state whose movie start was logged last

    std::unique_ptr<TButtonFlex> m_pTopBar;
    std::unique_ptr<TButtonFlex> m_pListen;
    std::unique_ptr<TButtonFlex> m_pSpeak;
    std::unique_ptr<TButtonFlex> m_pSpeakHeard;
    std::unique_ptr<TButtonFlex> m_pWait;
    std::unique_ptr<TButtonFlex> m_pLit;
    std::unique_ptr<TButtonFlex> m_pRecord;
    std::unique_ptr<TButtonFlex> m_pListenPanel;
    std::unique_ptr<TRecordMeter> m_pMeter;
    std::unique_ptr<TButtonFlex> m_pQuit;
    std::unique_ptr<TButtonFlex> m_pPauseResume;
    std::unique_ptr<TButtonFlex> m_pPractice;
    std::unique_ptr<TButtonFlex> m_pSpacer;
    std::unique_ptr<TButtonFlex> m_pHint;
    std::unique_ptr<CAnimation> m_pGauge;
    std::unique_ptr<TPullDown> m_pHintBox;
    std::unique_ptr<TTimer> m_pSRTimer;
};
