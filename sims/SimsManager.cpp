/*
 * Runs a simulation for its screen: commands start, reset, pause and resume it, and a state's data
 * is looked up in the chapter's lists and put on show. InitSimsManager has to succeed first, as
 * the other steps test m_bInitialized. InitForState fills the shared m_stAllStruct, from which the
 * background, the animated objects, the texts and the movie are then set. Failures travel inside
 * as CSimsException and leave the interface methods as a result code through Report. Results of
 * speech, sound and movies come back through OnSimEvent, and ResetInternal returns everything to
 * the start.
 */
#include "sims/SimsManager.h"

#include "data/DataList.h"
#include "framework/Animation.h"
#include "framework/FrameworkApp.h"
#include "platform/core/CrtRandom.h"
#include "platform/ui/WindowSystem.h"
#include "sims/SimsRecords.h"

namespace ui = platform::ui;
using sims::Format;

namespace {

// Added to the simulation's number to get the key its records carry in the basic variant:
// simulation 2 owns the records whose m_nSimID is 512.
constexpr int kSimKeyBase = 510;
// The rectangle an animated object is created with (its window takes its frame's size later).
constexpr int kAOCreateRight = 278;
constexpr int kAOCreateBottom = 418;

// Every record of an owning, ordered list; lists of other modes count as empty.
template <class Record, class Fn>
void ForEachRecord(const DataList* list, Fn&& fn) {
    if (list == nullptr || list->GetMode() != DataList::Ordered || list->GetList() == nullptr) return;
    for (CDATABase* base : *list->GetList()) {
        if (auto* record = dynamic_cast<Record*>(base)) {
            // A callback that answers false ends the walk, so a search keeps its first match;
            // callbacks that collect records answer true to see the whole list.
            if (!fn(record)) return;
        }
    }
}

} // namespace

CSimsManagerBase::CSimsManagerBase(ISimsHost& host, SimsScreenData& data, SimsVariant variant)
    : m_host(host), m_data(data), m_eVariant(variant) {}

CSimsManagerBase::~CSimsManagerBase() = default;

// Turns a caught failure into an interface method's result. The code handed back is the
// exception's own and need not be a failure code: "Already initialized" comes back as S_FALSE.
HRESULT CSimsManagerBase::Report(const CSimsException& e) {
    sims::ReportFailure(GetDebugPanel(), e);
    return e.GetCode();
}

// Ownership of the item passes to the queue. A refused item is not kept for a second try, so a
// caller that needs its effect must act on the false answer.
bool CSimsManagerBase::Queue(std::unique_ptr<SimsQueueItem> item, const char* what) {
    if (m_data.m_queue.AddObject(std::move(item)) != 0) return true;
    LogError("%sthe queue refused the %s item; it is dropped", Name("BQUE: ", "CQUE: "), what);
    return false;
}

// The screen is told before the reset, so OnSimEnd can still read the score, the answer count and
// the last state, which ResetInternal then clears. ResetInternal can throw, so this belongs inside
// a caller's try block.
void CSimsManagerBase::EndSimulation(const char* line) {
    Trace(line);
    m_host.OnSimEnd();
    ResetInternal();
}

void CSimsManagerBase::SetMovieForCurrentState() {
    LogInfo("%s", Name("CBSIMS: SetMovieForCurrentState", "CONV: SetMovieForCurrentState"));
    if (!m_data.m_bInitialized) throw CSimsException("SetMovieForState: Not initialized", SIMS_E_NOTINIT);
    if (m_data.m_bPaused) throw CSimsException("SetMovieForState: Sims Manager Paused", SIMS_E_PAUSED);
    const CDATACSimSTATE* state = CurrentState();
    if (state == nullptr) throw CSimsException("SetMovieForState: NULL pointer for current state", E_POINTER);
    // Cleared before the utterance is looked up, so a state without one ends with an empty movie
    // name instead of the previous state's. CheckMediaRequest refuses command 0 in that case.
    m_data.m_strMovie.clear();
    m_data.m_nMovieStart = m_data.m_nMovieLength = 0;
    const CDATACSimUTTER* utter = CurrentUtterance();
    if (utter == nullptr) return;
    // Basic positions are stored as the utterance gives them; the conversation variant adds the
    // screen's layout origin. With an origin of (80, 60), an utterance at (100, 40) is stored as
    // (180, 100).
    const platform::ui::Point origin = IsBasic() ? platform::ui::Point{} : m_host.GetLayoutOrigin();
    m_data.m_strMovie = state->m_strMovie;
    m_data.m_nMovieStart = utter->m_nMovieStart;
    m_data.m_nMovieLength = utter->m_nMovieLength;
    m_data.m_nMovieX = sims::UtterMovieX(*utter) + origin.x;
    m_data.m_nMovieY = sims::UtterMovieY(*utter) + origin.y;
}

// Guards a recognition request by throwing. Command 1 is accepted in any case and command 0 only
// with hintsToo; the null test has to come before the command is read.
void CSimsManagerBase::CheckSRRequest(const SRStruct* request, bool hintsToo) {
    if (!m_data.m_bInitialized) throw CSimsException("HandleSR: Not initialized", SIMS_E_NOTINIT);
    if (request == nullptr) throw CSimsException("HandleSR: NULL pointer is passed for structure", E_POINTER);
    if (m_data.m_bPaused) throw CSimsException("HandleSR: Sims Manager Paused", SIMS_E_PAUSED);
    if (request->m_eCommand != 1 && !(hintsToo && request->m_eCommand == 0))
        throw CSimsException(Format("HandleSR: Wrong type of command argument %d", request->m_eCommand), SIMS_E_BADCOMMAND);
}

// Only a state of type 0 with a context type other than 0 can be listened in. All other cases
// throw, so the caller gets a reference that needs no null test.
const CDATACSimSTATE& CSimsManagerBase::ListeningState() {
    const CDATACSimSTATE* state = CurrentState();
    if (state == nullptr) throw CSimsException("HandleSR: NULL pointer for current state", E_POINTER);
    if (state->m_nStateType != 0 || state->m_nContextType == 0)
        throw CSimsException(Format("SimsManager, HandleSR: Wrong State type % d or Context type %d for state %d",
                                    state->m_nStateType, state->m_nContextType, state->m_iSTATE_ID),
                             E_INVALIDARG);
    return *state;
}

void CSimsManagerBase::CheckMediaRequest(const MediaStruct* media) {
    if (!m_data.m_bInitialized) throw CSimsException("HandleMedia: Not initialized", SIMS_E_NOTINIT);
    if (m_data.m_bPaused) throw CSimsException("HandleMedia: Sims Manager Paused", SIMS_E_PAUSED);
    if (media == nullptr) throw CSimsException("HandleMedia: NULL pointer is passed for structure", E_POINTER);
    if (media->m_eCommand < 0 || media->m_eCommand > 3)
        throw CSimsException(Format("HandleMedia: Wrong type of command argument %d", media->m_eCommand),
                             SIMS_E_BADCOMMAND);
    // Only command 0 needs the movie name that SetMovieForCurrentState stored; commands 1 to 3
    // pass without one. State 0 in the message means that there was no current state.
    if (media->m_eCommand == 0 && m_data.m_strMovie.empty()) {
        const CDATACSimSTATE* state = CurrentState();
        throw CSimsException(Format("HandleMedia: Movie not set for state %d", state ? state->m_iSTATE_ID : 0),
                             E_INVALIDARG);
    }
}

void CSimsManagerBase::FillSRCode(const SimsSREvent& event, SRCodeStruct& code) {
    code.m_eType = event.m_eContext;
    const CDATACSimSTATE* current = m_data.m_piStateEngine ? m_data.m_piStateEngine->GetCurrentState() : nullptr;
    const int currentId = current != nullptr ? current->m_iSTATE_ID : 0;
    // An event without a result is a timeout. Only the type is filled in then, and the texts and
    // the score keep the values the caller gave them.
    if (const SRResultRecord* result = event.m_pResult.get()) {
        // copy adds no terminating zero, so the %s trace below relies on the structure arriving
        // zero-filled. A phrase of 300 characters is cut to its first 255.
        result->phrase.copy(code.m_szResult, std::min<std::size_t>(result->phrase.size(), 255));
        result->action.copy(code.m_szAction, std::min<std::size_t>(result->action.size(), 255));
        code.m_wScore = result->score;
        Trace(Format("SimsManager, HandleSROutputInternal: Starting SROutput processing, Result - %s, Action - %s, "
                     "state - %d",
                     code.m_szResult, code.m_szAction, currentId));
    } else {
        Trace(Format("SimsManager, HandleSROutputInternal: Starting SROutput processing after timeout, state - %d",
                     currentId));
    }
}

void CSimsManagerBase::CountAndGoOn(HRESULT result, const StateResStruct& next) {
    // A score of -1 means that the step was no answer, while 0 is an answer worth nothing. Scores
    // of 80, -1 and 0 therefore give a total of 80 over 2 answers.
    if (next.m_nScore != -1) {
        m_data.m_wScore += static_cast<std::uint32_t>(next.m_nScore);
        ++m_data.m_nTotalAnswers;
        LogInfo("SIM:  TotalAnswers:  %d  Current Score:  %d", m_data.m_nTotalAnswers, static_cast<int>(m_data.m_wScore));
    }
    // Tested after the counting, so the last answer is already in the score when the screen hears
    // of the end. A next state of 0 ends the run even when the result is not SIMS_S_STOP.
    if (result == SIMS_S_STOP || next.m_nState == 0)
        EndSimulation("SimsManager, QueueProcessSROutput: ProcessRec returned Stop and/or 0 state");
    else
        SetEngineEvent();
}

CDATACSimUTTER* CSimsManagerBase::CurrentUtterance() const {
    const auto& utter = m_data.m_stAllStruct.m_aUtter;
    if (utter.empty() || utter.front() == nullptr) return nullptr;
    const auto index = static_cast<std::size_t>(m_data.m_nUtterIndex);
    // An index past the list falls back to the first utterance; a negative one does too, since it
    // becomes a huge unsigned number. This covers an index drawn for a longer list.
    return index < utter.size() ? utter[index] : utter.front();
}

void CSimsManagerBase::DrawUtterance() {
    const std::size_t count = m_data.m_stAllStruct.m_aUtter.size();
    // InitForState draws once for each set-up, so later calls of CurrentUtterance agree on the
    // same one. With 3 utterances, a random 7 gives 7 % 3 = 1, the second. A single utterance or
    // none uses up no random number.
    m_data.m_nUtterIndex = count > 1 ? platform::crtRand() % static_cast<int>(count) : 0;
}

// ---- the interface ----

HRESULT CSimsManagerBase::InitSimsManager(const SimsInitStruct* init) {
    LogInfo("%s", Name("CBSIMS: InitSimsManager", "CONV: InitSimsManager"));
    try {
        if (init == nullptr) throw CSimsException("InitSimsManager: NULL pointer is passed for structure", E_POINTER);
        // S_FALSE is not a failure code, so a second call changes nothing and still passes a test
        // for failure, although it is reported in the logs.
        if (m_data.m_bInitialized) throw CSimsException("InitSimsManager: Already initialized", S_FALSE);
        if (m_data.m_bPaused) throw CSimsException("InitSimsManager: Sims Manager Paused", SIMS_E_PAUSED);
        if (GetFrameworkApp() == nullptr)
            throw CSimsException("InitSimsManager: NULL App pointer or wrong app class", SIMS_E_NOAPP);
        SimsDataLists lists;
        if (!m_host.GetDataLists(lists)) throw CSimsException("InitSimsManager: NULL InfoManager pointer", SIMS_E_NOAPP);

        Timing(50);
        CSimsQueue::Hooks hooks;
        // The hooks that enter the manager ask ShowsRun first, so that work still in the queue
        // does not touch a run the screen has left. They capture this, so the manager has to
        // outlive the queue's use of them.
        hooks.onStartMovie = [this] {
            if (m_host.ShowsRun()) OnStartMovie();
        };
        hooks.onStartSR = [this] {
            if (m_host.ShowsRun()) OnStartSR();
        };
        if (IsBasic()) {
            hooks.onStartSound = [this] {
                if (m_host.ShowsRun()) OnStartSound();
            };
            hooks.openLibrary = [this](int kind) { m_host.OpenLibrary(kind); };
        }
        hooks.onEngineState = [this](int state) {
            if (m_host.ShowsRun()) OnEngineState(state);
        };
        m_data.m_queue.InitQueue(m_host.GetSimsWnd(), std::move(hooks), IsBasic() ? m_host.GetAnchorParent() : nullptr);
        for (int position = 51; position <= 56; ++position) Timing(position);

        if (lists.m_pdlSimAOAct == nullptr || lists.m_pdlSimAOSrc == nullptr || lists.m_pdlState == nullptr ||
            lists.m_pdlTrans == nullptr || lists.m_pdlUtter == nullptr)
            throw CSimsException("InitSimsManager: NULL data list pointer", E_INVALIDARG);
        m_data.m_lists = lists;

        if (!m_data.m_piStateEngine) m_data.m_piStateEngine = std::make_unique<CSimsStateEngine>(this, m_eVariant);
        // m_bInitialized is still false here, so this reset only clears the data and sets up no
        // first state; FindSimsData would refuse the lookup.
        if (!IsBasic()) ResetInternal();

        const std::string& commandLine = GetFrameworkApp()->GetCommandLine();
        // The switch is found anywhere in the command line, in exactly this spelling. A screen may
        // answer with no panel, which is why DoDebug tests the pointer as well as mode 2.
        if (commandLine.find("/SimsDebug") != std::string::npos) {
            m_data.m_nDebugMode = 2;
            m_data.m_pDebugPanel = m_host.CreateDebugPanel();
        } else {
            m_data.m_nDebugMode = 0;
        }
        // Set after everything that can throw, so a first set-up that fails leaves the manager
        // refusing its commands and lookups.
        m_data.m_bInitialized = true;
        return S_OK;
    } catch (const CSimsException& e) {
        return Report(e);
    }
}

HRESULT CSimsManagerBase::HandleCommand(const CommandStruct* command) { return RunCommand(command, true); }

HRESULT CSimsManagerBase::ResetForLeaving() {
    // The hold has to come before the reset, because the reset empties the queue. Passing false
    // then keeps ResetInternal from running InitForState(1), so nothing of the first state is put
    // on show.
    m_data.m_queue.HoldBoxesOfSpeechUnderWay();
    CommandStruct reset;
    reset.m_eCommand = 2;
    return RunCommand(&reset, false);
}

HRESULT CSimsManagerBase::RunCommand(const CommandStruct* command, bool setUpFirstState) {
    LogInfo("%s", Name("CBSIMS: HandleCommand", "CONV: HandleCommand"));
    try {
        if (!m_data.m_bInitialized) throw CSimsException("HandleCommand: Not initialized", SIMS_E_NOTINIT);
        if (command == nullptr) throw CSimsException("HandleCommand: NULL pointer is passed for structure", E_POINTER);
        if (!m_data.m_piStateEngine) throw CSimsException("HandleCommand: StateEngine pointer is NULL", SIMS_E_NOTINIT);
        switch (command->m_eCommand) {
        case 0:
        case 1: {
            // Command 0 starts from nothing, while command 1 only lifts a pause and keeps the
            // score, the answer count and the loaded state. Both then initialize the engine with
            // 1, where ResetInternal uses 0.
            if (command->m_eCommand == 0)
                ResetInternal();
            else
                PauseClients(false);
            const HRESULT code = InitEngine(1);
            sims::ThrowIfFailed(code, IsBasic() ? "pThis->m_piStateEngine->InitStateEngine(&stInitEngine, pThis->m_eGender, "
                                                  "pThis->m_iAge)"
                                                : "pThis->m_piStateEngine->InitStateEngine(&stInitEngine)");
            // Reached only when the engine accepted its initialization, as ThrowIfFailed leaves
            // the method otherwise and the event stays unset.
            SetEngineEvent();
            return code;
        }
        case 2: ResetInternal(setUpFirstState); return S_OK;
        case 3: PauseClients(true); return S_OK;
        case 4: PauseClients(false); return S_OK;
        default: throw CSimsException("HandleCommand: Unknown command passed", SIMS_E_BADCOMMAND);
        }
    } catch (const CSimsException& e) {
        return Report(e);
    }
}

HRESULT CSimsManagerBase::GetAvailableResponses(void*, void*) {
    LogInfo("%s", Name("CBSIMS: GetAvailableResponses", "CONV: GetAvailableResponses"));
    try {
        if (!m_data.m_bInitialized) throw CSimsException("GetAvailableResponses: Not initialized", SIMS_E_NOTINIT);
        return S_OK;
    } catch (const CSimsException& e) {
        return Report(e);
    }
}

void CSimsManagerBase::DeleteSimsStruct(SimsAllStruct* target) {
    LogInfo("%s", Name("CBSIMS: DeleteSimsStruct", "CONV: DeleteSimsStruct"));
    if (target != nullptr) target->Clear();
}

void CSimsManagerBase::CopySimsStruct(SimsAllStruct* target, const SimsAllStruct* source) {
    LogInfo("%s", Name("CBSIMS: CopySimsStruct", "CONV: CopySimsStruct"));
    // Copying a structure onto itself has to stop here, since the clearing below would empty the
    // source as well. FindSimsData gets here that way when InitForState asks for the state already
    // loaded.
    if (target == nullptr || source == nullptr || target == source) return;
    DeleteSimsStruct(target);
    *target = *source;
}

HRESULT CSimsManagerBase::FindSimsData(const FindDataStruct* find, SimsAllStruct* target) {
    LogInfo("%s", Name("BSIMS : FindSimsData", "CONV: FindSimsData"));
    try {
        if (!m_data.m_bInitialized) throw CSimsException("FindSimsData: Not initialized", SIMS_E_NOTINIT);
        if (find == nullptr) throw CSimsException("FindSimsData: NULL FindData pointer passed", E_POINTER);
        if (target == nullptr)
            throw CSimsException("FindSimsData: NULL SimsAll pointer or one of embedded pointers passed", E_POINTER);
        SimsAllStruct& all = m_data.m_stAllStruct;
        // The manager's own structure is not cleared yet: it may already hold the wanted state,
        // and the copies below read from it.
        if (target != &all) DeleteSimsStruct(target);

        bool search = false;
        switch (find->m_eKind) {
        case 0: CopySimsStruct(target, &all); break;
        case 1:
            if (all.State() != nullptr && all.State()->m_iSTATE_ID == find->m_nState)
                CopySimsStruct(target, &all);
            else
                search = true;
            break;
        // Kinds 2 to 5 look nothing up. Another target stays empty, while the manager's own
        // structure keeps its data and goes through the checks at the end.
        case 2:
        case 3:
        case 4:
        case 5: break;
        default: throw CSimsException(Format("FindSimsData: Unknown Data Type: %d", find->m_eKind), E_POINTER);
        }

        if (search) {
            // Safe to drop only now that the loaded state is known to be a different one. The
            // records found below are appended, so leftovers would mix two states.
            if (target == &all) DeleteSimsStruct(target);
            const bool basic = IsBasic();
            const std::int32_t simKey = m_data.m_nSimNumber + kSimKeyBase;
            // The conversation variant does not look at the simulation key, so each record of its
            // lists qualifies.
            auto ours = [&](std::int32_t simId) { return !basic || simId == simKey; };
            std::int32_t id = find->m_nState;
            if (basic && id < 0) {
                // A negative number in the basic variant names a state by its label: -12 looks for
                // the label "12" and goes on with that record's id. Widening first keeps the
                // negation of the lowest 32-bit value from overflowing. Without a match the id
                // becomes 0, which fails below unless a state 0 exists.
                const std::string label = Format("%lld", -static_cast<long long>(id));
                std::int32_t found = 0;
                ForEachRecord<CDATACSimSTATE>(m_data.m_lists.m_pdlState, [&](CDATACSimSTATE* s) {
                    if (!ours(s->m_nSimID) || s->m_strLabel != label) return true;
                    found = s->m_iSTATE_ID;
                    return false;
                });
                id = found < 0 ? 0 : found;
            }
            CDATACSimSTATE* state = nullptr;
            ForEachRecord<CDATACSimSTATE>(m_data.m_lists.m_pdlState, [&](CDATACSimSTATE* s) {
                if (!ours(s->m_nSimID) || s->m_iSTATE_ID != id) return true;
                state = s;
                return false;
            });
            if (state == nullptr) throw CSimsException(Format("FindSimsData: State Not Found: %d", id), E_INVALIDARG);
            // The structure holds pointers to the lists' own records, not copies, so they are good
            // only as long as the chapter's lists are.
            target->m_aState.push_back(state);
            ForEachRecord<CDATACSimTRANS>(m_data.m_lists.m_pdlTrans, [&](CDATACSimTRANS* t) {
                if (ours(t->m_nSimID) && t->m_nStateID == state->m_iSTATE_ID) target->m_aTrans.push_back(t);
                return true;
            });
            ForEachRecord<CDATACSimUTTER>(m_data.m_lists.m_pdlUtter, [&](CDATACSimUTTER* u) {
                // Matched by the state's utterance id and not by its own id, so states can share
                // utterances. Several records with one id make up the choice that DrawUtterance
                // picks from.
                if (ours(u->m_nSimID) && u->m_nUtteranceID == state->m_nUtteranceID) target->m_aUtter.push_back(u);
                return true;
            });
            ForEachRecord<CDATACSimAOACT>(m_data.m_lists.m_pdlSimAOAct, [&](CDATACSimAOACT* a) {
                if (!ours(a->m_nSimID) || a->m_nStateID != state->m_iSTATE_ID) return true;
                CDATACSimAOSRC* source = nullptr;
                ForEachRecord<CDATACSimAOSRC>(m_data.m_lists.m_pdlSimAOSrc, [&](CDATACSimAOSRC* s) {
                    if (!ours(s->m_nSimID) || s->m_nSourceID != a->m_nSourceID) return true;
                    source = s;
                    return false;
                });
                if (source == nullptr)
                    throw CSimsException(Format("FindSimsData: AOSrc %d not found", a->m_nSourceID), E_INVALIDARG);
                // Pushed in pairs, so entry i of one list belongs to entry i of the other; a
                // source used by two actions is there twice. An action whose source is missing
                // fails the whole lookup.
                target->m_aAOAct.push_back(a);
                target->m_aAOSrc.push_back(source);
                return true;
            });
        }

        const CDATACSimSTATE* state = target->State();
        if (state == nullptr) return S_OK; // kinds 0 and 2 to 5 on data without a state: nothing to check
        const bool hasUtter = target->FirstUtter() != nullptr;
        const bool hasTrans = target->FirstTrans() != nullptr;
        // Copied data is checked as well as data just looked up. Types 0, 1, 2 and 10 need an
        // utterance and type 9 a transition; 3, 4, 5, 7 and 8 need neither, and the rest, 6 among
        // them, are refused as unknown.
        switch (state->m_nStateType) {
        case 0:
        case 1:
        case 2:
        case 10:
            if (!hasUtter)
                throw CSimsException(Format("SimsManager, FindSimsData: Not all data found for state %d, Type %d. Trans "
                                            "flag: %d, Utter flag: %d, %s",
                                            state->m_iSTATE_ID, state->m_nStateType, 0, 0, "Utter required"),
                                     E_INVALIDARG);
            break;
        case 9:
            if (!hasTrans)
                throw CSimsException(Format("SimsManager, FindSimsData: Not all data found for state %d, Type %d. Trans "
                                            "flag: %d, Utter flag: %d, %s",
                                            state->m_iSTATE_ID, state->m_nStateType, 0, 0, "Trans required"),
                                     E_INVALIDARG);
            break;
        case 3:
        case 4:
        case 5:
        case 7:
        case 8: break;
        default:
            throw CSimsException(Format("FindSimsData - unknown state %d type", state->m_nStateType), SIMS_E_NOTFOUND);
        }
        return S_OK;
    } catch (const CSimsException& e) {
        return Report(e);
    }
}

// The order counts: the lookup fills m_stAllStruct, the draw chooses the utterance, and the steps
// after them read both. A step that throws skips those behind it, and what was already set stays
// on show. It also refuses while paused, so a pause has to be lifted first.
HRESULT CSimsManagerBase::InitForState(std::int32_t state) {
    Timing(60);
    LogInfo("%s", Name("CBSIMS: InitForState", "CONV: InitForState"));
    try {
        if (!m_data.m_bInitialized) throw CSimsException("InitForState: Not initialized", SIMS_E_NOTINIT);
        if (m_data.m_bPaused) throw CSimsException("InitForState: Sims Manager Paused", SIMS_E_PAUSED);
        FindDataStruct find;
        find.m_eKind = 1;
        find.m_nState = state;
        const HRESULT code = FindSimsData(&find, &m_data.m_stAllStruct);
        sims::ThrowIfFailed(code, "FindSimsData(&stFindDataStruct,&pThis->m_stAllStruct)");
        DrawUtterance();
        Timing(61);
        SetBackground();
        Timing(62);
        SetAOs();
        Timing(63);
        SetTextsForCurrentState();
        Timing(64);
        SetMovieForCurrentState();
        Timing(65);
        return code;
    } catch (const CSimsException& e) {
        return Report(e);
    }
}

HRESULT CSimsManagerBase::DoDebug() {
    LogInfo("%s", Name("CBSIMS: PLVSimsManager", "CONV: DoDebug"));
    try {
        if (m_data.m_nDebugMode != 2 || !m_data.m_pDebugPanel) return S_OK;
        const int flags = m_data.m_pDebugPanel->DoDebugStep();
        // Flag 2 sets the movie anew and either flag replays the objects' actions. Only flag 1
        // changes the answer: flags of 3 do both and return SIMS_S_NEXT, flags of 2 return S_OK.
        if ((flags & 2) != 0) SetMovieForCurrentState();
        if ((flags & 3) != 0) SetAOs();
        return (flags & 1) != 0 ? SIMS_S_NEXT : S_OK;
    } catch (const CSimsException& e) {
        return Report(e);
    }
}

// ---- internal operations ----

void CSimsManagerBase::PauseClients(bool paused) {
    LogInfo("%s", Name("BSIMS : PauseClients", "CONV: PauseClients"));
    // Repeated requests end here, so the queue hears only real changes. Pauses do not add up:
    // after two of them one resume is enough.
    if (paused == m_data.m_bPaused) return;
    m_data.m_bPaused = paused;
    m_data.m_queue.PauseQueue(paused ? 1 : 0);
}

// The queue is emptied and the engine reset under a pause, which has to be lifted again before
// InitForState(1), as that refuses while paused. The stored state, movie, texts and score are
// cleared before it too, or they would wipe what it has just set up.
void CSimsManagerBase::ResetInternal(bool setUpFirstState) {
    Timing(6);
    LogInfo("%s", Name("BSIMS : ResetInternal", "CONV: ResetInternal"));
    PauseClients(true);
    if (!IsBasic()) m_data.m_nButtonStatus = 0;
    m_data.m_queue.ReadyEvent().reset();
    if (m_data.m_queue.EmptyQueue() == 0) Trace("SimsManager, ResetInternal: Couldn't empty the queue");
    if (m_data.m_piStateEngine)
        sims::ThrowIfFailed(InitEngine(0), IsBasic() ? "m_piStateEngine->InitStateEngine(&stInitEngine, m_eGender, m_iAge)"
                                                     : "m_piStateEngine->InitStateEngine(&stInitEngine)");
    PauseClients(false);
    if (IsBasic()) m_data.m_nButtonStatus = 0;
    DeleteSimsStruct(&m_data.m_stAllStruct);
    m_data.m_nMovieStart = m_data.m_nMovieLength = m_data.m_nMovieX = m_data.m_nMovieY = 0;
    m_data.m_strMovie.clear();
    ClearTexts();
    // Noted before the loop empties the map: the costly full redraw at the end is needed only when
    // objects were taken off the screen.
    const bool hadAOs = !m_data.m_mapAO.empty();
    for (auto& [id, animation] : m_data.m_mapAO) {
        animation->StopAndRedraw();
        if (animation->HasWindow()) ui::showWindow(animation->GetSafeHwnd(), ui::SW_HIDE);
        // Hidden objects go to the pool with their windows, and SetAOs takes them from there for
        // later scenes. The move leaves empty pointers in the map, hence the clear after the loop.
        m_data.m_lstAOPool.push_back(std::move(animation));
    }
    m_data.m_mapAO.clear();
    m_data.m_nTotalAnswers = 0;
    m_data.m_wScore = 0;
    if (m_data.m_bInitialized && setUpFirstState)
        sims::ThrowIfFailed(InitForState(1), "m_xPLVSimsManager.InitForState(1)");
    if (m_data.m_pDebugPanel) m_data.m_pDebugPanel->ClearLog();
    if (hadAOs) m_host.RedrawNow();
    Timing(7);
}

void CSimsManagerBase::ShutDown() {
    LogInfo("%s", Name("CBSIMS: ShutDown", "CONV: ShutDown"));
    // Falls first, so that calls arriving during the shutdown are refused. The queue is closed
    // before the engine and the objects go, because its hooks lead back into this manager.
    m_data.m_bInitialized = false;
    m_data.m_queue.Shutdown();
    m_data.m_piStateEngine.reset();
    DeleteSimsStruct(&m_data.m_stAllStruct);
    m_data.m_mapAO.clear();
    while (!m_data.m_lstAOPool.empty()) m_data.m_lstAOPool.pop_front();
    m_data.m_pDebugPanel.reset();
    // The timer hangs on the screen's window, which may be gone already. The id is zeroed in
    // either case, so a second shutdown does not kill it again.
    if (m_data.m_nAnswerTimer != 0 && m_host.GetSimsWnd() != nullptr && m_host.GetSimsWnd()->HasWindow())
        ui::killTimer(m_host.GetSimsWnd()->GetSafeHwnd(), m_data.m_nAnswerTimer);
    m_data.m_nAnswerTimer = 0;
}

// Builds a resource name from its kind: 0 an animated object, 1 a sound (basic variant only), 2 a
// background. Object 12 is "ANI_BSIM_AO_12" in the basic variant and "ANI_CONV_AO_12" in the
// conversation; other kinds give an empty name.
std::string CSimsManagerBase::GetResID(int kind, int number, const std::string& text) {
    if (!IsBasic()) {
        LogInfo("CONV: GetResID");
        if (kind == 0) return Format("ANI_CONV_AO_%d", number);
        if (kind == 2) return Format("ANI_CONV_BCK_%d", number);
        return {};
    }
    switch (kind) {
    case 0: return Format("ANI_BSIM_AO_%d", number);
    case 1: {
        std::string name = Format("%s%s%s%s%2d_%s", "SND_", "BSIM_", GetAppString("LanguagePrefix").c_str(), "BSIM_",
                                  number, text.c_str());
        // %2d pads a single digit with a space, which becomes a zero here: number 7 with the text
        // "A" ends in "07_A". The loop runs over the whole name, so spaces inside the text turn
        // into zeros as well.
        for (char& c : name)
            if (c == ' ') c = '0';
        return name;
    }
    case 2: return Format("ANI_BSIM_BCK_%d", number);
    default: return {};
    }
}

void CSimsManagerBase::SetBackground() {
    Timing(70);
    LogInfo("%s", Name("BSIMS : SetBackgroundForCurrentState", "CONV: SetBackgroundForCurrentState"));
    const CDATACSimSTATE* state = CurrentState();
    if (state == nullptr) throw CSimsException("SetBackground: Current State pointer is NULL", E_POINTER);
    const std::int32_t type = state->m_nStateType;
    // States of these types leave the background alone, with state 1 as the exception. This is
    // only traced and not thrown, so InitForState goes on with the objects, the texts and the
    // movie.
    if (state->m_iSTATE_ID != 1 && (type == 4 || type == 7 || type == 8 || type == 9)) {
        Trace(Format("SimsManager, SetBackground: Wrong Sim State type %d", type));
    } else if (state->m_nBackgroundID != m_data.m_nBackground) {
        if (!IsBasic()) m_data.m_queue.HideClients();
        // Remembered so that a following state with the same number does not make the screen load
        // it again. ResetInternal keeps this value, so a restart on the same background asks for
        // nothing either.
        m_data.m_nBackground = state->m_nBackgroundID;
        m_host.SetMovieBackGround(GetResID(2, m_data.m_nBackground));
        if (IsBasic()) m_data.m_bBackgroundChanged = true;
    }
    Timing(71);
}

void CSimsManagerBase::SetAOs() {
    if (!IsBasic()) LogInfo("CONV: SetAOForCurrentState");
    const SimsAllStruct& all = m_data.m_stAllStruct;
    for (std::size_t i = 0; i < all.m_aAOAct.size(); ++i) {
        const CDATACSimAOACT* action = all.m_aAOAct[i];
        if (action == nullptr) continue;
        const int sourceId = action->m_nSourceID;
        CAnimation* animation = nullptr;
        // m_mapAO holds the objects on show by source id. One that is already there keeps its
        // picture and place and goes straight to its action; only a new one is set up below.
        if (auto found = m_data.m_mapAO.find(sourceId); found != m_data.m_mapAO.end()) {
            animation = found->second.get();
        } else {
            const CDATACSimAOSRC* source = nullptr;
            for (const CDATACSimAOSRC* s : all.m_aAOSrc) {
                if (s != nullptr && s->m_nSourceID == sourceId) {
                    source = s;
                    break;
                }
            }
            if (source == nullptr) continue;
            TWnd* parent = m_host.GetAOParent();
            const bool parentMade = parent != nullptr && parent->HasWindow();
            std::unique_ptr<CAnimation> taken;
            // A pooled object is taken before a new one is made. It still carries its last picture
            // and place, which ChangeAnimation and the move below replace.
            if (!m_data.m_lstAOPool.empty()) {
                taken = std::move(m_data.m_lstAOPool.front());
                m_data.m_lstAOPool.pop_front();
                // Kept from another scene's background: it stands in this one.
                if (parentMade && taken->HasWindow() && ui::getParent(taken->GetSafeHwnd()) != parent->GetSafeHwnd())
                    ui::setParent(taken->GetSafeHwnd(), parent->GetSafeHwnd());
            } else {
                taken = std::make_unique<CAnimation>(1, 1);
                taken->m_bVisible = 0;
                const framework::Rect rect{source->m_nX, source->m_nY, kAOCreateRight, kAOCreateBottom};
                // Without a parent window the object is made without a window of its own, so the
                // window calls below are guarded by HasWindow.
                if (parentMade) taken->Create(parent, static_cast<ui::UINT>(sourceId), &rect, 0, 0);
            }
            // Taken before ownership moves into the map. Moving the unique_ptr does not move the
            // object, so the pointer stays good for the action below.
            animation = taken.get();
            m_data.m_mapAO[sourceId] = std::move(taken);
            const std::string name = GetResID(0, sourceId);
            Trace(Format("SimsManager, SetAOs: setting AO %s for state %d", name.c_str(), action->m_nStateID));
            platform::ui::Point at{source->m_nX, source->m_nY};
            // The objects' artwork is the chapter's, in both variants.
            m_host.OpenLibrary(0);
            animation->ChangeAnimation(name);
            m_host.OpenLibrary(1);
            if (!IsBasic()) at = at + m_host.GetLayoutOrigin();
            if (animation->HasWindow()) {
                ui::moveWindow(animation->GetSafeHwnd(), framework::Rect{at.x, at.y, at.x + 2, at.y + 2}, false);
                // The window takes its artwork's size and shape, so that the object shows whole
                // over the background (a 2 x 2 window showed one corner pixel).
                animation->SetRegionFromFrame(0, KEY_TOP_LEFT);
                // A basic scene's object stands behind the movie and the panels it shares the
                // background with.
                if (IsBasic())
                    ui::setWindowPos(animation->GetSafeHwnd(), ui::HWND_BOTTOM, 0, 0, 0, 0,
                                     ui::SWP_NOMOVE | ui::SWP_NOSIZE | ui::SWP_NOACTIVATE);
                ui::showWindow(animation->GetSafeHwnd(), ui::SW_SHOW);
            }
        }
        // Carried out for objects just placed and for those already on show: 1 plays a range of
        // frames, 2 takes the object away, 3 plays it, 4 stops it. Other numbers leave it as it
        // stands.
        switch (action->m_nAction) {
        case 1: animation->PlayRange(action->m_nFirstFrame, action->m_nLastFrame, 0); break;
        case 2: {
            animation->StopAndRedraw();
            if (animation->HasWindow()) ui::showWindow(animation->GetSafeHwnd(), ui::SW_HIDE);
            auto entry = m_data.m_mapAO.find(sourceId);
            // Ownership has to reach the pool before the entry is erased, or the object would be
            // destroyed with it. A later action on this source finds no entry and sets an object
            // up again.
            m_data.m_lstAOPool.push_back(std::move(entry->second));
            m_data.m_mapAO.erase(entry);
            if (IsBasic())
                m_host.InvalidateAOs();
            else
                m_host.RefreshMovieBackGround();
            break;
        }
        case 3: animation->Play(1); break;
        case 4: animation->StopAndRedraw(); break;
        default: break;
        }
    }
}

// ---- the queue's events ----

void CSimsManagerBase::OnSimEvent(ui::WPARAM code, ui::LPARAM record) {
    // The code decides which type the record's address is cast to, so the sender has to pair the
    // two correctly. Unknown codes are ignored.
    switch (static_cast<int>(code)) {
    case SIM_EVENT_SR: HandleSROutputInternal(reinterpret_cast<SimsSREvent*>(record)); break;
    case SIM_EVENT_SOUND:
        // A null record is dropped here, since ClaimSoundEnd takes a reference. The claim is made
        // before the segment's end is handled.
        if (auto* sound = reinterpret_cast<SimsSoundEvent*>(record)) {
            m_data.m_queue.ClaimSoundEnd(*sound);
            SoundSegmentDone(sound);
        }
        break;
    case SIM_EVENT_MOVIE: MovieSegmentDone(reinterpret_cast<SimsMovieEvent*>(record)); break;
    default: break;
    }
}
