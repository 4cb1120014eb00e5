// The conversation's manager: every record of the chapter takes part, hints instead of responses,
// the learner always answers by voice, and a listening timer runs while the program listens.
#include "sims/SimsManager.h"
#include "sims/SimsRecords.h"

using sims::Format;

// Passes only the command to the engine, where the basic simulation also hands over gender and
// age.
HRESULT CConvSimsManager::InitEngine(std::int32_t command) {
    if (!m_data.m_piStateEngine) return SIMS_E_NOTINIT;
    SimsInitEngine init;
    init.m_eCommand = command;
    return m_data.m_piStateEngine->InitStateEngine(&init);
}

void CConvSimsManager::ClearTexts() {
    m_data.m_strHint1.clear();
    m_data.m_strHint2.clear();
    m_data.m_strHint3.clear();
}

// The checks come before ClearTexts, so a throw leaves the former hints in place. A state without
// an utterance ends with all three hints empty, which is no failure.
void CConvSimsManager::SetHintForCurrentState() {
    LogInfo("CONV: SetHintForCurrentState");
    if (!m_data.m_bInitialized) throw CSimsException("SetHintForCurrentState: Not initialized", SIMS_E_NOTINIT);
    if (m_data.m_bPaused) throw CSimsException("SetHintForCurrentState: Sims Manager Paused", SIMS_E_PAUSED);
    if (CurrentState() == nullptr)
        throw CSimsException("SetHintForCurrentState: NULL pointer for current state", E_POINTER);
    ClearTexts();
    const CDATACSimUTTER* utter = CurrentUtterance();
    if (utter == nullptr) return;
    m_data.m_strHint1 = sims::UtterText(*utter);
    m_data.m_strHint2 = sims::UtterTrans(*utter);
    m_data.m_strHint3 = utter->m_strResponse1;
}

// Serves two kinds of request: command 0 fetches a hint text at once, and any other command that
// passes the check queues a listening item.
HRESULT CConvSimsManager::HandleSR(SRStruct* request) {
    LogInfo("CONV: HandleSR");
    try {
        CheckSRRequest(request, true);
        if (request->m_eCommand == 0) {
            // Level 0 gives the text, level 1 the translation, and every other level the first
            // response.
            const std::string& hint = request->m_nLevel == 0   ? m_data.m_strHint1
                                      : request->m_nLevel == 1 ? m_data.m_strHint2
                                                               : m_data.m_strHint3;
            // The caller gets a pointer into the manager's own string, not a copy. It holds only
            // until that hint is next set or cleared, so it must be used before the state changes.
            request->m_pszText = hint.c_str();
            return S_OK;
        }
        const CDATACSimSTATE* state = &ListeningState();
        m_host.CheckPlayMode();
        LogInfo("CQUE: ExternalStartSR");
        // No recording file and no playback: the conversation always listens to the live learner.
        Queue(m_data.m_queue.MakeListenItem(state->m_strContext, {}, false), "listening");
        return S_OK;
    } catch (const CSimsException& e) {
        return Report(e);
    }
}

HRESULT CConvSimsManager::HandleMedia(const MediaStruct* media) {
    LogInfo("CONV: HandleMedia");
    try {
        CheckMediaRequest(media);
        // Other commands are accepted and do nothing.
        if (media->m_eCommand != 0) return S_OK;
        LogInfo("CQUE: ExternalStart");
        Queue(m_data.m_queue.MakeMovieItem(m_data.m_strMovie, m_data.m_nMovieStart, m_data.m_nMovieLength,
                                           m_data.m_nMovieX, m_data.m_nMovieY),
              "movie");
        return S_OK;
    } catch (const CSimsException& e) {
        return Report(e);
    }
}

void CConvSimsManager::OnStartMovie() {
    LogInfo("CONV: OnStartMovie");
    m_data.m_nButtonStatus = 1;
    m_host.SetStateButtons();
}

void CConvSimsManager::OnStartSR() {
    LogInfo("CONV: OnStartSR");
    // Stopped before it is started, so that each listening turn begins its time anew;
    // HandleSROutputInternal stops it when the result arrives.
    m_host.StopListeningTimer();
    m_host.StartListeningTimer();
    m_data.m_nButtonStatus = 2;
    m_host.SetStateButtons();
}

void CConvSimsManager::OnEngineState(int state) {
    // Engine state 6 gives button status 4; every other state falls back to 2, the status that
    // OnStartSR sets.
    m_data.m_nButtonStatus = state == 6 ? 4 : 2;
    m_host.SetStateButtons();
}

// Takes one recognition result to the engine and follows the state it answers with. The timer and
// the buttons are dealt with before the checks, so they are right even when the event is refused.
HRESULT CConvSimsManager::HandleSROutputInternal(SimsSREvent* event) {
    LogInfo("CONV: HandleSROutputInternal");
    m_host.StopListeningTimer();
    m_data.m_nButtonStatus = 3;
    m_host.SetStateButtons();
    try {
        if (event == nullptr)
            throw CSimsException("HandleSROutputInternal: NULL pointer is passed for structure", E_POINTER);
        CSimsStateEngine* engine = m_data.m_piStateEngine.get();
        if (engine == nullptr) throw CSimsException("HandleSROutputInternal: StateEngine pointer is NULL", SIMS_E_NOTINIT);
        SRCodeStruct code;
        FillSRCode(*event, code);
        StateResStruct next;
        const HRESULT result = engine->ProcessRec(&code, &next);
        sims::ThrowIfFailed(result, "m_piStateEngine->ProcessRec(&stSRCodeStruct,&stStateRes)");
        // ProcessRec can lead to the engine being replaced or released. The raw pointer is then
        // only compared, never used, and the result is not counted.
        if (m_data.m_piStateEngine.get() != engine) return result;
        CountAndGoOn(result, next);
        return result;
    } catch (const CSimsException& e) {
        return Report(e);
    }
}

HRESULT CConvSimsManager::MovieSegmentDone(SimsMovieEvent* event) {
    LogInfo("CONV: MovieSegmentDone");
    try {
        (void)event; // done or timed out: the engine goes on alike
        if (!m_data.m_piStateEngine) throw CSimsException("MovieSegmentDone: StateEngine pointer is NULL", SIMS_E_NOTINIT);
        const HRESULT code = m_data.m_piStateEngine->SegmentDone(SIMNTF_MOVIEFINISHED);
        // SIMS_S_STOP is a success code and passes this check, so the end of the simulation is
        // told apart only afterwards.
        sims::ThrowIfFailed(code, "m_piStateEngine->SegmentDone(SIMNTF_MOVIEFINISHED)");
        if (code == SIMS_S_STOP) {
            // The screen takes the grade before the reset clears the answers and the score.
            EndSimulation("SimsManager, MovieSegmentDone: SegmentDone returned Stop");
        } else {
            SetEngineEvent();
        }
        return code;
    } catch (const CSimsException& e) {
        return Report(e);
    }
}
