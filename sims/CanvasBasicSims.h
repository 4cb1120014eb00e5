#pragma once
// The basic simulation screen: the learner holds one of the basic spoken conversations. Over the
// simulation machinery (the sims manager, its state engine and queue) it shows a bar of state
// indicators, a help panel with the character's line or its translation, a panel of the possible
// responses with their speakers, the background with the movie and the animated objects, and a
// row of buttons: answer by voice or by click, show or hide responses, line and translation, step
// back and ahead through the recorded steps, pause and resume. Every step is recorded so that the
// menu can replay the last conversation with the learner's own voice.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "framework/ControlNotices.h"
#include "shell/CanvasMenuBase.h"
#include "sims/SimsHost.h"
#include "sims/SimsManager.h"
#include "sims/SimsMessages.h"
#include "sims/SimsRunShown.h"

class CClickPicture;
class TButtonFlex;
class TButtonText;
class THyperStatic;
class TPushButton;

// What the basic simulation screen receives (platform/ui/ReceivedMessages.h).
inline constexpr std::array kCanvasBasicSimsMessages = platform::ui::joinMessages(
    kCanvasMessages, std::array{PARLAVO_RECEIVED(MSG_SIM_START), PARLAVO_RECEIVED(MSG_SIM_EVENT), PARLAVO_RECEIVED(MSG_SIM_INTRO),
                                PARLAVO_RECEIVED(MSG_SIM_SHOW_MOVIE), PARLAVO_RECEIVED(MSG_SIM_WAKE),
                                PARLAVO_RECEIVED(MSG_SIM_DATA_FAILED)});
static_assert(platform::ui::firstRepeatedNumber(kCanvasBasicSimsMessages) == nullptr);

class CCanvasBasicSims : public CCanvasMenuBase, public ISimsHost {
public:
    enum : int {
        kIdSpeaker1 = 162,
        kIdTranslation = 165,
        kIdText = 166,
        kIdResponses = 167,
        kIdMicrophone = 172,
        kIdToMenu = 173,
        kIdPauseToMenu = 176,
        kIdBack = 177,
        kIdNext = 178,
        kIdResponse1 = 179,
        kIdPauseResume = 1202,
    };
    // Run states.
    enum : int { kReset = 700, kRunning = 701, kPaused = 702, kEnded = 703 };
    static constexpr int kStageWidth = 602;
    static constexpr int kStageHeight = 474;

    CCanvasBasicSims();
    ~CCanvasBasicSims() override;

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
    // The scene's background picture once there is one.
    TWnd* GetAOParent() override;
    bool GetDataLists(SimsDataLists& lists) override;
    std::unique_ptr<ISimsDebugPanel> CreateDebugPanel() override;
    void SetStateButtons() override;
    void SetMovieBackGround(const std::string& name) override;
    void OnSimEnd() override;
    bool OpenLibrary(int kind) override { return TCanvas::OpenLibrary(kind); }
    void SetupPanels(int side, bool refreshTexts) override;
    void PauseSims() override { Pause(); }
    void SetResponseText(int slot, const std::string& text) override;
    void SetTextButtonText(const std::string& text) override;
    void ShowBackgroundPicture() override;
    void InvalidateAOs() override;
    void RedrawNow() override;
    void Beep() override;
    void OnSimDataFailure() override;

    // Pauses a running simulation; false when it was not running.
    bool Pause();
    // Resumes a paused simulation; false when it was not paused.
    bool UnPause();
    void ResetView();
    // Replays one recorded answer ("restart" starts the simulation anew); the engine's code.
    HRESULT JumpToState(const SRCodeStruct& result);

    // The action a click on a response sends: item `slot` of the comma-separated list, as a jump
    // "J-<item>"; empty when the list has no such item.
    static std::string ClickAction(const std::string& actions, int slot);
    // A row-2 button width from App.plv: missing or 0 is 80.
    static int ButtonWidth(const char* key);

    // ---- state, for the tests ----
    int GetRunState() const { return m_nRunState; }
    SimsScreenData& Data() { return m_data; }
    CPLVSimsManager& Manager() { return m_xPLVSimsManager; }
    SimsStateList& History() { return m_data.m_pSimsStateList; }
    bool IsHelpAutoShown() const { return m_bHelpAutoShown; }

    // The controls: the indicator cells in the order LISTEN, LISTEN lit, SPEAK, SPEAK lit, SPEAK
    // heard, WAIT, WAIT lit.
    TButtonFlex* GetCell(int index) const { return m_apCell[static_cast<std::size_t>(index)].get(); }
    TButtonFlex* GetBarPanel() const { return m_pBarPanel.get(); }
    TButtonFlex* GetButton(int commandId) const;
    TButtonFlex* GetSpacer() const { return m_pSpacer.get(); }
    CClickPicture* GetHelpPanel() const { return m_pHelpPanel.get(); }
    CClickPicture* GetResponsesPanel() const { return m_pRespPanel.get(); }
    CClickPicture* GetBackground() const { return m_pBackground.get(); }
    TButtonText* GetHelpText() const { return m_pHelpText.get(); }
    TButtonText* GetHelpTitle() const { return m_pHelpTitle.get(); }
    TButtonText* GetResponse(int i) const { return m_apResponse[static_cast<std::size_t>(i)].get(); }
    TPushButton* GetSpeaker(int i) const { return m_apSpeaker[static_cast<std::size_t>(i)].get(); }
    TButtonText* GetFeedback() const { return m_pFeedback.get(); }
    THyperStatic* GetHighlight() const { return m_pHighlight.get(); }
    const std::string& GetBackgroundName() const { return m_strBackground; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct IntroListener {
        HWND screen{};
        void OnSoundEvent(void* event);
    };

    void BuildControls();
    std::unique_ptr<TButtonFlex> MakeFlex(const std::string& text, const Rect& rect, std::uint16_t style,
                                          std::uint16_t hover, int kind, const std::string& artwork,
                                          const std::string& lamp, bool useLamp, int commandId);
    std::string PanelName(const char* prefix) const;
    void ShowPanels();
    TWnd* PanelParent();
    void OnPLVButtonUp(int id);
    // TEXT (301) or TRANSLATION (302): the help panel shows `text` under `title`, or is hidden when
    // that mode was on.
    void ToggleHelp(int mode, const std::string& text);
    void ShowHelpTitle();
    void OnSpeaker(int i);
    void OnResponseClick(int i);
    void OnMicrophone();
    void OnPauseResume();
    void ShowStep();
    void ResumeInsideHistory();
    void StartLive();
    void PlayIntro();
    void Start();
    void OnShowMovie();
    void OnDataFailed();
    void MakePanel(CClickPicture& panel, const std::string& name, const Rect& rect, TWnd* parent);
    void ShowHelpText();
    void KillAnswerTimer();

    SimsScreenData m_data{SimsVariant::Basic};
    CPLVSimsManager m_xPLVSimsManager{*this, m_data};

    int m_nRunState = kReset;
    // Shown, and reset for this visit: until the screen begins to leave nothing of a run left behind
    // reaches the manager.
    SimsRunShown m_runShown{"CBSIMS : "};
    bool m_bDataFailureTold = false; // in this visit
    bool m_bHelpAutoShown = false;
    bool m_nBuilding = false;
    int m_nPanelsSim = -1;
    std::array<Rect, 3> m_arcResponseRow{};
    std::string m_strTextLabel;
    std::string m_strTransLabel;
    std::string m_strNoResponse;
    std::string m_strUnrecognizable;
    bool m_bFeedbackTextsRead = false;
    int m_nRuns = 0;       // live starts in this run of the program
    // The moment last logged: state * 10, + 1 for the learner's turn by click, + 2 for the movie.
    int m_nMomentLogged = 0;

    std::string m_strBackground;
    IntroListener m_introListener;

    std::unique_ptr<TButtonFlex> m_pBarPanel;
    std::array<std::unique_ptr<TButtonFlex>, 7> m_apCell;
    std::unique_ptr<TButtonFlex> m_pMicrophone;
    std::unique_ptr<TButtonFlex> m_pResponses;
    std::unique_ptr<TButtonFlex> m_pText;
    std::unique_ptr<TButtonFlex> m_pTranslation;
    std::unique_ptr<TButtonFlex> m_pSpacer;
    std::unique_ptr<TButtonFlex> m_pBack;
    std::unique_ptr<TButtonFlex> m_pPauseResume;
    std::unique_ptr<TButtonFlex> m_pNext;
    std::unique_ptr<CClickPicture> m_pHelpPanel;
    std::unique_ptr<TButtonText> m_pHelpTitle;
    std::unique_ptr<TButtonText> m_pHelpText;
    std::unique_ptr<CClickPicture> m_pRespPanel;
    std::unique_ptr<TButtonText> m_pRespTitle;
    std::array<std::unique_ptr<TButtonText>, 3> m_apResponse;
    std::array<std::unique_ptr<TPushButton>, 3> m_apSpeaker;
    std::unique_ptr<TButtonText> m_pFeedback;
    std::unique_ptr<THyperStatic> m_pHighlight;
    std::unique_ptr<CClickPicture> m_pBackground;
    LayoutAnchor* m_pBarAnchor = nullptr;
};
