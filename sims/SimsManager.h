#pragma once
// The sims manager of a simulation screen: the interface the screen, the state engine and the debug
// panel call, with the preparation of each state (data, background, animated objects, texts, movie),
// the queueing of movies, sounds and listening turns, and the handling of their ends. Its members
// live in a record the screen owns (SimsScreenData); it reaches the screen through ISimsHost.
// CPLVSimsManager is the basic simulation's, CConvSimsManager the conversation's.
//
// The screen's part:
//   before each message its window procedure receives:   manager.ServiceQueue();
//   MSG_SIM_EVENT:                                        manager.OnSimEvent(wParam, lParam);
//   WM_TIMER (basic):                                     manager.OnTimerMsg();
#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "framework/Animation.h"
#include "platform/ui/Messages.h"
#include "sims/IPLVSimsManager.h"
#include "sims/SimsHost.h"
#include "sims/SimsLog.h"
#include "sims/SimsQueue.h"
#include "sims/SimsStateEngine.h"
#include "sims/SimsStateList.h"

// The screen's members that the manager owns and uses.
struct SimsScreenData {
    explicit SimsScreenData(SimsVariant variant) : m_queue(variant) {}

    bool m_bInitialized = false;
    bool m_bPaused = false;
    std::unique_ptr<CSimsStateEngine> m_piStateEngine;
    SimsDataLists m_lists;
    std::unique_ptr<ISimsDebugPanel> m_pDebugPanel;
    int m_nDebugMode = 0;
    std::int32_t m_eGender = 1; // 1 female, 2 male
    std::int32_t m_iAge = 0;
    std::int32_t m_nSimNumber = 1; // 1 to 3 (basic)

    SimsAllStruct m_stAllStruct;
    // The utterance of the current state: drawn once when the state is entered, and used for its
    // texts, its responses and its movie alike.
    int m_nUtterIndex = 0;

    std::int32_t m_nTotalAnswers = 0;
    std::uint32_t m_wScore = 0; // the sum of the answers' scores; 32 bits so that it never wraps

    int m_nBackground = 0;
    bool m_bBackgroundChanged = false;
    std::map<int, std::unique_ptr<CAnimation>> m_mapAO;
    std::list<std::unique_ptr<CAnimation>> m_lstAOPool;

    std::string m_strText;
    std::string m_strTrans;
    std::array<std::string, 3> m_astrResponse;
    std::array<std::string, 3> m_astrResponseSound;
    int m_nResponseCount = 0;
    std::array<std::uint8_t, 3> m_abResponseSlot{};

    int m_nPlayState = 603;   // 600 listening, 601 sound, 602 movie, 603 idle
    int m_nButtonStatus = 0;  // 0 none, 1 LISTEN, 2 SPEAK, 3 WAIT, 4 SPEAK heard
    int m_nIndicator = 800;   // 800 none, 801 not understood, 802 nothing heard
    int m_nAnswerMode = 900;  // 900 by voice, 901 by clicking
    int m_nMatched = -1;
    platform::ui::UINT_PTR m_nAnswerTimer = 0;
    bool m_bSpeechHeard = false;
    int m_nPendingSounds = 0;
    bool m_bPausePending = false;
    int m_nResponsesShow = 0; // 5 shown, 0 hidden
    int m_nTextMode = 301;    // 301 text, 302 translation

    std::string m_strMovie;
    std::int32_t m_nMovieStart = 0; // 1/600 s
    std::int32_t m_nMovieLength = 0;
    std::int32_t m_nMovieX = 0;
    std::int32_t m_nMovieY = 0;
    int m_nLayout = 501;
    bool m_bMovieShown = false;

    SimsStateList m_pSimsStateList;

    // Conversation.
    std::string m_strHint1;
    std::string m_strHint2;
    std::string m_strHint3;

    CSimsQueue m_queue;
};

class CSimsManagerBase : public IPLVSimsManager {
public:
    CSimsManagerBase(ISimsHost& host, SimsScreenData& data, SimsVariant variant);
    virtual ~CSimsManagerBase();
    CSimsManagerBase(const CSimsManagerBase&) = delete;
    CSimsManagerBase& operator=(const CSimsManagerBase&) = delete;

    // ---- the interface ----
    HRESULT InitSimsManager(const SimsInitStruct* init) override;
    HRESULT HandleCommand(const CommandStruct* command) override;
    HRESULT GetAvailableResponses(void* first, void* second) override;
    HRESULT FindSimsData(const FindDataStruct* find, SimsAllStruct* target) override;
    HRESULT InitForState(std::int32_t state) override;
    HRESULT DoDebug() override;
    void OnChangeFailed(HRESULT) override { m_host.OnSimDataFailure(); }
    ISimsDebugPanel* GetDebugPanel() const override { return m_data.m_pDebugPanel.get(); }

    // The screen is left: the reset of command 2, but state 1 is not set up on the screen (the reset
    // of the screen's next showing sets it up). Set up on leaving, its animated objects played on,
    // each with its frame timer, behind the screen the learner went to, and its records may belong
    // to a chapter that is no longer open.
    HRESULT ResetForLeaving();

    // ---- internal operations ----
    void PauseClients(bool paused);
    // Failures are thrown to the caller's handler. Without `setUpFirstState` the simulation is left
    // without a state (ResetForLeaving).
    void ResetInternal(bool setUpFirstState = true);
    void ShutDown();
    void DeleteSimsStruct(SimsAllStruct* target);
    void CopySimsStruct(SimsAllStruct* target, const SimsAllStruct* source);
    std::string GetResID(int kind, int number, const std::string& text = {});
    void SetBackground();
    void SetAOs();

    // The screen's calls: the queue before each message, and the queue's posted events.
    int ServiceQueue() { return m_data.m_queue.Service(); }
    void OnSimEvent(platform::ui::WPARAM code, platform::ui::LPARAM record);
    virtual HRESULT HandleSROutputInternal(SimsSREvent* event) = 0;
    virtual HRESULT MovieSegmentDone(SimsMovieEvent* event) = 0;
    virtual HRESULT SoundSegmentDone(SimsSoundEvent* event) { return S_OK; }

    CSimsStateEngine* GetStateEngine() const { return m_data.m_piStateEngine.get(); }
    SimsScreenData& Data() { return m_data; }
    // The utterance of the current state (the one drawn when it was entered), or null.
    CDATACSimUTTER* CurrentUtterance() const;

protected:
    HRESULT RunCommand(const CommandStruct* command, bool setUpFirstState);
    bool IsBasic() const { return m_eVariant == SimsVariant::Basic; }
    const char* Name(const char* basic, const char* conversation) const { return IsBasic() ? basic : conversation; }
    void Timing(int position) {
        if (IsBasic()) sims::TimingLog(position);
    }
    void Trace(const std::string& text) { sims::Trace(GetDebugPanel(), text); }
    HRESULT Report(const CSimsException& e);
    CDATACSimSTATE* CurrentState() const { return m_data.m_stAllStruct.State(); }
    // Hands the item to the queue; a refused item is logged (and freed).
    bool Queue(std::unique_ptr<SimsQueueItem> item, const char* what);
    void SetEngineEvent() { m_data.m_queue.ReadyEvent().set(); }
    // Draws the utterance of a new state.
    void DrawUtterance();
    // The variant's parts of the common operations.
    virtual void SetTextsForCurrentState() = 0;
    // The movie data of the current state from its utterance (positions from the layout origin in
    // the conversation).
    void SetMovieForCurrentState();
    // The checks HandleSR and HandleMedia share: initialised, a record, not paused, a known command.
    void CheckSRRequest(const SRStruct* request, bool hintsToo);
    void CheckMediaRequest(const MediaStruct* media);
    // The state a listening turn is for: the current state, of type 0 with a speech context.
    const CDATACSimSTATE& ListeningState();
    virtual void OnStartMovie() = 0;
    virtual void OnStartSound() {}
    virtual void OnStartSR() = 0;
    virtual void OnEngineState(int state) = 0;
    virtual HRESULT InitEngine(std::int32_t command) = 0;
    virtual void ClearTexts() = 0;
    // The end of a simulation after a Stop: the line, the screen's end, the reset.
    void EndSimulation(const char* line);
    // The SR code of a recognition result (phrase and action cut to 255 characters), traced.
    void FillSRCode(const SimsSREvent& event, SRCodeStruct& code);
    // After the engine took an answer: its score is counted, then the simulation ends or goes on.
    void CountAndGoOn(HRESULT result, const StateResStruct& next);

    ISimsHost& m_host;
    SimsScreenData& m_data;
    SimsVariant m_eVariant;
};

class CPLVSimsManager : public CSimsManagerBase {
public:
    CPLVSimsManager(ISimsHost& host, SimsScreenData& data) : CSimsManagerBase(host, data, SimsVariant::Basic) {}

    HRESULT HandleSR(SRStruct* request) override;
    HRESULT HandleMedia(const MediaStruct* media) override;
    HRESULT HandleSROutputInternal(SimsSREvent* event) override;
    HRESULT MovieSegmentDone(SimsMovieEvent* event) override;
    HRESULT SoundSegmentDone(SimsSoundEvent* event) override;

    void SetHelpForCurrentState();
    void ExternalStartSound(const std::string& name, int source, int endCode, std::unique_ptr<SimsSREvent> answer,
                            const std::string& text);
    // The screen's WM_TIMER: the answer timer ran out.
    int OnTimerMsg();
    // Replays one recorded answer into the engine (the history's "J<n>" when the engine has no
    // state, as after resuming inside the history); the engine's code, or the failure's.
    HRESULT JumpToState(const SRCodeStruct& result);
    // Whether a phrase matches the response on show in slot `o` (the rules of spoken answers).
    static bool MatchesResponse(const std::string& response, const std::string& phrase);

protected:
    void SetTextsForCurrentState() override { SetHelpForCurrentState(); }
    void OnStartMovie() override;
    void OnStartSound() override;
    void OnStartSR() override;
    void OnEngineState(int state) override;
    HRESULT InitEngine(std::int32_t command) override;
    void ClearTexts() override;

private:
    void ShowResponses();
    void KillAnswerTimer();
    void RecordOrReplay(SRCodeStruct& code);
};

class CConvSimsManager : public CSimsManagerBase {
public:
    CConvSimsManager(ISimsHost& host, SimsScreenData& data) : CSimsManagerBase(host, data, SimsVariant::Conversation) {}

    HRESULT HandleSR(SRStruct* request) override;
    HRESULT HandleMedia(const MediaStruct* media) override;
    HRESULT HandleSROutputInternal(SimsSREvent* event) override;
    HRESULT MovieSegmentDone(SimsMovieEvent* event) override;
    void SetHintForCurrentState();
    // A listening turn under way when the conversation resumes: a new listening timer and start.
    void RestartListening() { OnStartSR(); }

protected:
    void SetTextsForCurrentState() override { SetHintForCurrentState(); }
    void OnStartMovie() override;
    void OnStartSR() override;
    void OnEngineState(int state) override;
    HRESULT InitEngine(std::int32_t command) override;
    void ClearTexts() override;
};
