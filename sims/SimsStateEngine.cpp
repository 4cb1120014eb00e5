/*
 * Walks a simulation from state to state by the numbers in its course records. InitStateEngine,
 * SegmentDone and ProcessRec work out a target and a command, and ChangeState carries them out: it
 * looks the state up through the manager, moves the current and previous pointers, sets the keys
 * and runs the state, going round again while the answer is SIMS_S_NEXT. A change normally ends in
 * a media or listening request, whose outcome comes back through SegmentDone or ProcessRec.
 * Segment ends and missed answers need a current state, so the engine must have entered one first.
 * Inner methods throw CSimsException; the public HRESULT methods catch it, report it and return
 * its code.
 */
#include "sims/SimsStateEngine.h"

#include <cctype>
#include <cstring>

#include "platform/core/CrtParse.h"
#include "sims/IPLVSimsManager.h"
#include "sims/SimsLog.h"
#include "sims/SimsRecords.h"

using sims::Format;

namespace {

// ProcessUtterance takes this result text for an answer that matched nothing. With an empty
// action, any other text counts as a time-out.
constexpr const char* kNoMatch = "###";

// A decimal number at `at` (optional sign and digits); -1 when there is none.
std::int32_t ReadNumberOr(const std::string& text, std::size_t at, std::int32_t none) {
    if (at >= text.size()) return none;
    std::size_t consumed = 0;
    const std::int32_t value = platform::crtStrtol(std::string_view(text).substr(at), &consumed, 10);
    // The consumed count tells a real 0 from no number at all: "K3=0" stores 0, while "K3=" gives
    // the caller's fallback.
    return consumed == 0 ? none : value;
}

} // namespace

CSimsStateEngine::CSimsStateEngine(IPLVSimsManager* manager, SimsVariant variant)
    : m_piSimsManager(manager), m_eVariant(variant) {}

CSimsStateEngine::~CSimsStateEngine() = default;

const char* CSimsStateEngine::Prefix() const { return m_eVariant == SimsVariant::Basic ? "CBSIMS: " : "CONV: "; }

void CSimsStateEngine::Trace(const std::string& text) {
    sims::Trace(m_piSimsManager != nullptr ? m_piSimsManager->GetDebugPanel() : nullptr, text);
}

void CSimsStateEngine::TraceKeys() {
    const auto& k = m_aiKeys;
    Trace(Format("StateEngine: Key1-5 : %d, %d, %d, %d, %d", k[0], k[1], k[2], k[3], k[4]));
    Trace(Format("StateEngine: Key6-10: %d, %d, %d, %d, %d", k[5], k[6], k[7], k[8], k[9]));
}

// Throws on a null manager or a failing code, as PlayMedia does, so a caller must run inside a try
// block. SegmentDone has its own, and ExecuteCurrentState relies on the one in ChangeState.
HRESULT CSimsStateEngine::Listen() {
    if (m_piSimsManager == nullptr) throw CSimsException("SegmentDone: SimsManager pointer is NULL", E_POINTER);
    SRStruct request;
    request.m_eCommand = 1;
    const HRESULT code = m_piSimsManager->HandleSR(&request);
    sims::ThrowIfFailed(code, "m_piSimsManager->HandleSR(&stSR)");
    return code;
}

HRESULT CSimsStateEngine::PlayMedia(std::int32_t kind) {
    if (m_piSimsManager == nullptr) throw CSimsException("ChangeState: SimsManager pointer is NULL", E_POINTER);
    MediaStruct media;
    media.m_eCommand = kind;
    const HRESULT code = m_piSimsManager->HandleMedia(&media);
    sims::ThrowIfFailed(code, "m_piSimsManager->HandleMedia(&stMedia)");
    return code;
}

HRESULT CSimsStateEngine::InitStateEngine(const SimsInitEngine* init, std::int32_t gender, std::int32_t age) {
    const bool basic = m_eVariant == SimsVariant::Basic;
    if (!basic) LogInfo("CONV: InitStateEngine");
    try {
        // Checked before anything is cleared, so a rejected command leaves the states, loop and
        // keys as they were.
        if (init == nullptr || (init->m_eCommand != 0 && init->m_eCommand != 1))
            throw CSimsException("InitStateEngine: Wrong command", E_INVALIDARG);
        m_pCurrentState = nullptr;
        m_pPrevState = nullptr;
        m_nLoop = 0;
        m_aiKeys.fill(0);
        m_stChangeState = {};
        // These must follow the fill, which would wipe them. SetKeysForCurrentState leaves both
        // keys alone in this variant, so states do not overwrite them.
        if (basic) {
            m_aiKeys[0] = gender;
            m_aiKeys[9] = age;
        }
        if (init->m_eCommand == 0) return S_OK;
        SimsChangeState start{1, SIMCS_NEWSTATE};
        // ChangeState catches its own exceptions and returns a code, so a failure is thrown afresh
        // here to leave through this method's catch.
        const HRESULT code = ChangeState(&start);
        sims::ThrowIfFailed(code, "ChangeState(&stChangeState)");
        return code;
    } catch (const CSimsException& e) {
        sims::ReportFailure(m_piSimsManager != nullptr ? m_piSimsManager->GetDebugPanel() : nullptr, e);
        return e.GetCode();
    }
}

// The type of the current state decides what follows a finished segment: side states go back to
// the previous state, types 3 and 6 go on to their next state, and the rest wait for an answer or
// replay one. The conversation ignores both arguments.
HRESULT CSimsStateEngine::SegmentDone(std::int32_t notification, std::int32_t playback) {
    LogInfo("%sSegmentDone", Prefix());
    try {
        const bool basic = m_eVariant == SimsVariant::Basic;
        if (basic) {
            // A finished sound opens the listening without looking at the current state; the state
            // moves on at the end of a movie alone.
            if (notification == SIMNTF_SOUNDFINISHED) return Listen();
            if (notification != SIMNTF_MOVIEFINISHED) return S_OK;
        }
        if (m_pCurrentState == nullptr) throw CSimsException("SegmentDone: NULL pointer for current state", E_POINTER);
        SimsChangeState change;
        switch (m_pCurrentState->m_nStateType) {
        case 1:
        case 10:
        case 2:
            if (m_pPrevState == nullptr) throw CSimsException("SegmentDone: NULL pointer for previous state", E_POINTER);
            // Type 2 goes back with the loop kept, types 1 and 10 with the loop at 0. Say a miss
            // in state 5 leads to state 8 of type 2 and makes the loop 1: the end of 8 returns to
            // 5 with the loop still 1, so the next miss there is treated as the second.
            change = {m_pPrevState->m_iSTATE_ID, m_pCurrentState->m_nStateType == 2 ? SIMCS_RETURNSTATE : SIMCS_NEWSTATE};
            break;
        case 3:
        case 6:
            change = {m_pCurrentState->m_nNextState, SIMCS_NEWSTATE};
            break;
        default:
            if (basic && playback != 0) return PlayMedia(2);
            return Listen();
        }
        const HRESULT code = ChangeState(&change);
        sims::ThrowIfFailed(code, "ChangeState(&stChangeState)");
        return code;
    } catch (const CSimsException& e) {
        sims::ReportFailure(m_piSimsManager != nullptr ? m_piSimsManager->GetDebugPanel() : nullptr, e);
        return e.GetCode();
    }
}

// Two steps: GetNextState fills in the target and says by its success code how to get there, then
// ChangeState goes there. The score stays in the caller's result even if the change fails.
HRESULT CSimsStateEngine::ProcessRec(const SRCodeStruct* code, StateResStruct* result) {
    LogInfo("%sProcessRec", Prefix());
    try {
        if (result == nullptr) throw CSimsException("ProcessRec: NULL pointer for Result passed", E_POINTER);
        const HRESULT next = GetNextState(code, result);
        sims::ThrowIfFailed(next, "GetNextState(pSRCode,pSimsStateResult)");
        // The command decides the loop's fate in ChangeState: a retry adds one, a repeat leaves
        // it, and a plain success enters a new state and zeroes it.
        const std::int32_t command = next == SIMS_S_RETRY         ? SIMCS_RETRYSTATE
                                     : next == SIMS_S_REPEATSTATE ? SIMCS_REPEATSTATE
                                                                  : SIMCS_NEWSTATE;
        SimsChangeState change{result->m_nState, command};
        return ChangeState(&change);
    } catch (const CSimsException& e) {
        sims::ReportFailure(m_piSimsManager != nullptr ? m_piSimsManager->GetDebugPanel() : nullptr, e);
        return e.GetCode();
    }
}

HRESULT CSimsStateEngine::GetNextState(const SRCodeStruct* code, StateResStruct* result) {
    LogInfo("%sGetNextState", Prefix());
    try {
        if (code == nullptr || result == nullptr) throw CSimsException("GetNextState: NULL pointer(s) passed", E_POINTER);
        if (code->m_eType == 0) return ProcessUtterance(*code, *result);
        if (code->m_eType == 1) return ProcessCommand(*code, *result);
        throw CSimsException("GetNextState: wrong SR Code", E_INVALIDARG);
    } catch (const CSimsException& e) {
        sims::ReportFailure(m_piSimsManager != nullptr ? m_piSimsManager->GetDebugPanel() : nullptr, e);
        return e.GetCode();
    }
}

// A spoken command does not move the simulation: it names the current state again and asks for a
// repeat, which ChangeState runs without touching keys, loop or previous state. The score of -1
// marks that there was no answer to rate.
HRESULT CSimsStateEngine::ProcessCommand(const SRCodeStruct& code, StateResStruct& result) {
    if (code.m_eType != 1) throw CSimsException("ProcessCommand: Either NULL pointer or wrong SR code passed", E_INVALIDARG);
    if (m_pCurrentState == nullptr) throw CSimsException("ProcessCommand: NULL pointer for current state", E_POINTER);
    result.m_nScore = -1;
    result.m_nState = m_pCurrentState->m_iSTATE_ID;
    Trace(Format("StateEngine, ProcessCommand: Repeating state %d", result.m_nState));
    return SIMS_S_REPEATSTATE;
}

// The target is the first number in the text and the keys follow it. "go 12 K3=4" returns 12 and
// sets K3 to 4. The target has to come first: in "K3=4" the first digit is the 3, so 3 is the
// target and no key is set. Without a number the result is 0, which ChangeState takes as the end
// of the simulation.
std::int32_t CSimsStateEngine::ApplyAction(const std::string& action) {
    const bool basic = m_eVariant == SimsVariant::Basic;
    std::size_t at = 0;
    // The minus sign is kept for the basic variant because a target below 0 names a state by its
    // label; the conversation skips it and reads "-5" as 5.
    while (at < action.size() &&
           !(std::isdigit(static_cast<unsigned char>(action[at])) != 0 || (basic && action[at] == '-')))
        ++at;
    const std::int32_t target = ReadNumberOr(action, at, 0);
    ParseActionKeys(action, at);
    return target;
}

// Takes the text by value because the basic variant rewrites it to accept a small k. Each K is
// paired with the next equals sign after it, and the search resumes from that sign; a K with no
// sign left ends the parsing.
void CSimsStateEngine::ParseActionKeys(std::string action, std::size_t from) {
    const bool basic = m_eVariant == SimsVariant::Basic;
    if (basic) {
        for (std::size_t i = from; i < action.size(); ++i)
            if (action[i] == 'k') action[i] = 'K';
    }
    std::size_t k = action.find('K', from);
    if (k == std::string::npos) return;
    Trace(Format("Setting Keys: %s", action.c_str() + k));
    while (k != std::string::npos) {
        const std::size_t eq = action.find('=', k);
        if (eq == std::string::npos) break;
        const std::int32_t n = ReadNumberOr(action, k + 1, -1);
        const std::int32_t v = ReadNumberOr(action, eq + 1, -1);
        // Numbers outside 1 to 10, and the -1 of a K without a number, would index past the array,
        // so "K11=5" is skipped and parsing goes on.
        if (n >= 1 && n <= 10) {
            auto& key = m_aiKeys[static_cast<std::size_t>(n - 1)];
            // K9 gathers bits in this variant: a new value is added to those already set, whereas
            // the other keys are replaced.
            if (basic && n == 9)
                key |= sims::Key9Bit(v);
            else
                key = v;
        }
        k = action.find('K', eq);
    }
}

// Sorts an answer into three cases. No action and no "###" is a time-out; "###" is a miss; the
// rest is a match that moves to the action's target. Success codes carry the choice to ProcessRec:
// SIMS_S_RETRY counts a try, S_OK starts the next state afresh.
HRESULT CSimsStateEngine::ProcessUtterance(const SRCodeStruct& code, StateResStruct& result) {
    if (code.m_eType != 0)
        throw CSimsException("Process Utterance: Either NULL pointer or wrong SR code passed", E_INVALIDARG);
    // A time-out and an unmatched answer read the current state, which a reset leaves null.
    auto current = [this]() -> const CDATACSimSTATE& {
        if (m_pCurrentState == nullptr)
            throw CSimsException("ProcessUtterance: NULL pointer for current state", E_POINTER);
        return *m_pCurrentState;
    };
    result.m_nScore = 0;
    // The length is bounded by the array, so text that fills all 256 characters without a
    // terminator is not read past its end.
    const std::string action(code.m_szAction, strnlen(code.m_szAction, sizeof code.m_szAction));
    const std::string phrase(code.m_szResult, strnlen(code.m_szResult, sizeof code.m_szResult));
    const bool hasAction = !action.empty();
    const bool noMatch = phrase == kNoMatch;

    if (!hasAction && !noMatch) {
        Trace("StateEngine: *** Timed Out ***");
        const CDATACSimSTATE& state = current();
        // Time-outs and misses share this counter, so a miss that follows a time-out may already
        // count as the second try.
        if (m_nLoop < state.m_nMaxRetries) {
            Trace(Format("StateEngine: Going To No Response State %d", state.m_nNoResponseState));
            result.m_nState = state.m_nNoResponseState;
            return SIMS_S_RETRY;
        }
        Trace(Format("StateEngine: Max Retry Exceed .. Falling Through to State %d", state.m_nNextState));
        result.m_nState = state.m_nNextState;
        return S_OK;
    }

    std::int32_t target = 0;
    if (hasAction) {
        // An action that comes with "###" still sets its keys, but its target is dropped: the
        // retry rules below choose the state.
        target = ApplyAction(action);
    } else {
        Trace(Format("StateEngine, ProcessUtterance: Bad Action received, Result: %s", phrase.c_str()));
    }

    if (!noMatch) {
        result.m_nScore = code.m_wScore;
        Trace(Format("StateEngine: BNF Transition...Moving: %d", target));
        result.m_nState = target;
        return S_OK;
    }
    Trace("StateEngine: No Transition Match");
    const CDATACSimSTATE& state = current();
    // With a maximum of 3, misses at loop 0, 1 and 2 are retried and a miss at loop 3 falls
    // through. With a maximum of 0 the first miss falls through at once.
    if (m_nLoop >= state.m_nMaxRetries) {
        Trace("StateEngine: Max Retry Exceed .. Falling Through");
        result.m_nState = state.m_nNextState;
        return S_OK;
    }
    if (m_nLoop == 0) {
        result.m_nState = state.m_nWrongResponseState;
        Trace(Format("StateEngine: Jump Wrong Response: %d", result.m_nState));
    } else if (m_nLoop == 1) {
        // The second try re-enters the same state. It then becomes its own previous state, so a
        // type 0 state plays its movie again instead of just listening.
        result.m_nState = state.m_iSTATE_ID;
        Trace(Format("StateEngine: Jump Rephrase: %d", result.m_nState));
    } else {
        result.m_nState = state.m_nWrongResponseState;
        Trace(Format("StateEngine: *** More than 2 Loops *** Jump Wrong Response: %d", result.m_nState));
    }
    return SIMS_S_RETRY;
}

// Enters the requested state and follows jumps and branches until one waits, stops or fails.
// Exceptions end here: callers get a code, and the manager hears of a failure through
// OnChangeFailed, except for SIMS_E_PAUSED.
HRESULT CSimsStateEngine::ChangeState(const SimsChangeState* change) {
    LogInfo("%sChangeState", Prefix());
    const bool basic = m_eVariant == SimsVariant::Basic;
    if (basic) sims::TimingLog(40);
    HRESULT code = S_OK;
    SimsAllStruct data;
    try {
        if (m_piSimsManager == nullptr) throw CSimsException("ChangeState: SimsManager pointer is NULL", E_POINTER);
        if (change == nullptr) throw CSimsException("ChangeState: NULL pointer passed", E_POINTER);
        // Kept in a member because ExecuteCurrentState writes the following state's number into it
        // and GetCurrentData exposes it.
        m_stChangeState = *change;
        // Read once for the whole chain: a new-state change zeroes the loop at every link, and a
        // retry adds one at every link.
        const std::int32_t command = change->m_eCommand;
        code = SIMS_S_NEXT;
        int chained = 0;
        while (code == SIMS_S_NEXT) {
            // Asked before every state of a chain, so a failing code stops the change before that
            // state is looked up or entered.
            sims::ThrowIfFailed(m_piSimsManager->DoDebug(), "m_piSimsManager->DoDebug()");
            if (m_stChangeState.m_nState == 0) {
                Trace("StateEngine: *** STATE 0 ***, Shuting down");
                code = SIMS_S_STOP;
                break;
            }
            FindDataStruct find;
            find.m_eKind = 1;
            find.m_nState = m_stChangeState.m_nState;
            sims::ThrowIfFailed(m_piSimsManager->FindSimsData(&find, &data),
                                "m_piSimsManager->FindSimsData(&stSimsData,&stCurrentData)");
            // A repeat skips all of this: pointers, loop and keys stay, and InitForState is not
            // called again.
            if (command != SIMCS_REPEATSTATE) {
                if (command == SIMCS_NEWSTATE)
                    m_nLoop = 0;
                else if (command == SIMCS_RETRYSTATE)
                    ++m_nLoop;
                Trace(Format("StateEngine, ChangeState: Setting New Current State: %d", m_stChangeState.m_nState));
                Trace(Format("StateEngine, ChangeState: Loop: %d", m_nLoop));
                if (m_pCurrentState != nullptr)
                    Trace(Format("StateEngine, ChangeState: Setting Prev State: %d", m_pCurrentState->m_iSTATE_ID));
                const bool hadCurrent = m_pCurrentState != nullptr;
                // Set even when the state is re-entered, because ExecuteCurrentState and
                // SegmentDone judge by where the simulation came from.
                m_pPrevState = m_pCurrentState;
                if (!hadCurrent || m_stChangeState.m_nState != m_pCurrentState->m_iSTATE_ID) {
                    // After this failure the current pointer still names the state that was being
                    // left, while the previous one is null.
                    if (data.State() == nullptr) {
                        m_pPrevState = nullptr;
                        throw CSimsException(Format("*** STATE NOT FOUND: %d ***", m_stChangeState.m_nState),
                                             SIMS_E_NOTFOUND);
                    }
                    m_pCurrentState = data.State();
                }
                Trace(Format("StateEngine: New Current State: %d, Type: %d", m_pCurrentState->m_iSTATE_ID,
                             m_pCurrentState->m_nStateType));
                // Has to come before the state is executed: a branch state tests the keys its own
                // record has just set.
                SetKeysForCurrentState();
                sims::ThrowIfFailed(m_piSimsManager->InitForState(m_pCurrentState->m_iSTATE_ID),
                                    "m_piSimsManager->InitForState(m_pCurrentState->m_iSTATE_ID)");
            }
            code = ExecuteCurrentState(data, m_stChangeState.m_nState, command == SIMCS_REPEATSTATE);
            sims::ThrowIfFailed(code, basic ? "ExecuteCurrentState(stCurrentData,m_stChangeState.m_nState, "
                                              "m_stChangeState.m_eCommand == SIMCS_REPEATSTATE)"
                                            : "ExecuteCurrentState(stCurrentData,m_stChangeState.m_nState)");
            // Drops the borrowed pointers before the next state is looked up; the records
            // themselves are not freed.
            data.Clear();
            // The 1001st SIMS_S_NEXT in a row throws, which keeps a ring of jumps from holding the
            // user-interface thread forever. The number in the message is the state about to be
            // entered, as it has already been overwritten.
            if (code == SIMS_S_NEXT && ++chained > kMaxChainedStates)
                throw CSimsException(Format("ChangeState: more than %d jump and branch states in a row, at state %d",
                                            kMaxChainedStates, m_stChangeState.m_nState),
                                     SIMS_E_NOTFOUND);
        }
    } catch (const CSimsException& e) {
        sims::ReportFailure(m_piSimsManager != nullptr ? m_piSimsManager->GetDebugPanel() : nullptr, e);
        code = e.GetCode();
        // No request was placed: nothing will ever move the simulation on.
        if (code != SIMS_E_PAUSED && m_piSimsManager != nullptr) m_piSimsManager->OnChangeFailed(code);
    }
    // Cleared last, so the failed target can still be read through GetCurrentData while
    // OnChangeFailed runs. Outside a change both fields are 0.
    m_stChangeState = {};
    if (basic) sims::TimingLog(41);
    return code;
}

// Runs the current state by its type. SIMS_S_NEXT asks ChangeState to go on to the state in next;
// other codes end the chain. The data must belong to the current state, which is checked by
// pointer.
HRESULT CSimsStateEngine::ExecuteCurrentState(const SimsAllStruct& data, std::int32_t& next, bool repeat) {
    if (m_pCurrentState == nullptr || m_pCurrentState != data.State())
        throw CSimsException("ExecuteCurrentState: bad pointer for the current State pointer", E_INVALIDARG);
    const CDATACSimSTATE& state = *m_pCurrentState;
    Trace(Format("StateEngine: Max Loop: %d", state.m_nMaxRetries));
    // This is the caller's m_stChangeState.m_nState, so the number of the running state is gone
    // from there from here on.
    next = 0;
    const std::int32_t type = state.m_nStateType;
    if (type < 0 || type > 10)
        throw CSimsException(Format("ExecuteCurrentState - unknown state %d", type), SIMS_E_NOTFOUND);
    switch (type) {
    case 0:
        if (m_eVariant == SimsVariant::Basic && repeat) return Listen();
        if (m_pPrevState == nullptr) return PlayMedia(0);
        // Coming back from a side state of type 2 or 10, the learner has already seen this state's
        // movie, so the engine goes straight to listening. A return from type 1 plays it again.
        if (m_pPrevState->m_nStateType == 2 || m_pPrevState->m_nStateType == 10) return Listen();
        return PlayMedia(0);
    case 4:
    case 8:
        next = state.m_nNextState;
        return SIMS_S_NEXT;
    case 5:
    case 7:
        // The success code is dropped in favour of the stop; a failing one still throws.
        PlayMedia(3);
        return SIMS_S_STOP;
    case 6:
        return PlayMedia(2);
    case 9: {
        if (data.m_aTrans.empty()) throw CSimsException("ExecuteCurrentState: Null pointer for transitions list", E_POINTER);
        for (const CDATACSimTRANS* t : data.m_aTrans) {
            if (t == nullptr || t->m_nStateID != state.m_iSTATE_ID) continue;
            // Records are tried in list order and the first that yields a target wins. If none
            // does, the state's own next state is used, and a 0 there ends the simulation.
            const std::int32_t target = CheckKeys(*t);
            if (target != 0) {
                Trace("StateEngine: Analyze Branch Key Transition...Moving");
                next = target;
                return SIMS_S_NEXT;
            }
            Trace("StateEngine: Branch Failed...Next Record");
        }
        Trace("StateEngine: Analyze Branch Failed...Falling Through");
        next = state.m_nNextState;
        return SIMS_S_NEXT;
    }
    default: // 1, 2, 3, 10
        return PlayMedia(0);
    }
}

// The pairs of one transition are alternatives, tried from K1 to K10; the first that holds gives
// the target. A pair that holds but names state 0 looks to the caller like no match.
std::int32_t CSimsStateEngine::CheckKeys(const CDATACSimTRANS& transition) {
    TraceKeys();
    const bool basic = m_eVariant == SimsVariant::Basic;
    for (int n = 1; n <= 10; ++n) {
        const auto& pair = transition.m_aKeys[static_cast<std::size_t>(n - 1)];
        // A value of 0 means the pair is not in use, so a transition cannot test a key for being
        // 0.
        if (pair.m_nValue == 0) continue;
        const std::int32_t key = m_aiKeys[static_cast<std::size_t>(n - 1)];
        bool holds = key == pair.m_nValue;
        if (basic && n == 9) holds = (key & sims::Key9Bit(pair.m_nValue)) != 0;
        // K10 is an upper limit: with a value of 12, a key of 10 holds and 15 does not. Records
        // with smaller limits must therefore stand earlier in the list, or a wider one catches
        // their cases first.
        if (basic && n == 10) holds = key <= pair.m_nValue;
        if (holds) {
            Trace(Format("StateEngine: Key%d Transition...Moving: %d", n, pair.m_nState));
            return pair.m_nState;
        }
    }
    return 0;
}

void CSimsStateEngine::SetKeysForCurrentState() {
    if (m_pCurrentState == nullptr) throw CSimsException("SetKeys: NULL Current State pointer", E_POINTER);
    const CDATACSimSTATE& state = *m_pCurrentState;
    // Type 8 jumps in the same way but does set its keys; this is what sets the two types apart
    // here.
    if (state.m_nStateType == 4) {
        Trace(Format("StateEngine, SetKeys: Keys are not set for State %d, Type %d", state.m_iSTATE_ID,
                     state.m_nStateType));
        return;
    }
    if (m_eVariant == SimsVariant::Basic) {
        for (int n = 2; n <= 8; ++n) {
            const std::int32_t v = sims::StateKey(state, n);
            // A 0 in the record means no change, so keys last from state to state and a state
            // cannot reset one to 0.
            if (v != 0) m_aiKeys[static_cast<std::size_t>(n - 1)] = v;
        }
        const std::int32_t k9 = sims::StateKey(state, 9);
        if (k9 != 0) m_aiKeys[8] |= sims::Key9Bit(k9);
    } else {
        for (int n = 1; n <= 10; ++n) {
            const std::int32_t v = sims::StateKey(state, n);
            if (v != 0) m_aiKeys[static_cast<std::size_t>(n - 1)] = v;
        }
    }
    TraceKeys();
}

// Hands out pointers into the engine, not copies: loop, keys and pending change stay live and can
// be written through, and they die with the engine. The two state pointers are a snapshot, to be
// fetched again after a change. Kind 0 gives everything, 1 leaves out the keys, 2 gives the keys
// alone.
HRESULT CSimsStateEngine::GetCurrentData(int kind, SimsEngineData* data) {
    LogInfo("%sGetCurrentData", Prefix());
    try {
        if (data == nullptr) throw CSimsException("GetCurrentData: NULL pointer passed", E_POINTER);
        *data = {};
        switch (kind) {
        case 0:
        case 1:
            data->m_pChangeState = &m_stChangeState;
            data->m_pCurrentState = m_pCurrentState;
            data->m_pPrevState = m_pPrevState;
            data->m_pLoop = &m_nLoop;
            if (kind == 1) break;
            [[fallthrough]];
        case 2:
            data->m_pKeys = m_aiKeys.data();
            data->m_nKeyCount = 10;
            break;
        default:
            throw CSimsException("GetCurrentData: Wrong data", E_INVALIDARG);
        }
        return S_OK;
    } catch (const CSimsException& e) {
        sims::ReportFailure(m_piSimsManager != nullptr ? m_piSimsManager->GetDebugPanel() : nullptr, e);
        return e.GetCode();
    }
}
