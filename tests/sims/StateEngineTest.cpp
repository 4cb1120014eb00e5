// The state engine against a scripted manager: actions and keys, retries and fall-throughs, branch
// keys, segment ends, and the failures of bad graphs.
#include "SimsTestSupport.h"

#include <cstring>
#include <map>

#include "sims/SimsStateEngine.h"

using namespace simstest;

namespace {

// A manager that finds states in a table and records what the engine asks of it.
class ScriptedManager : public IPLVSimsManager {
public:
    HRESULT InitSimsManager(const SimsInitStruct*) override { return S_OK; }
    HRESULT HandleCommand(const CommandStruct*) override { return S_OK; }
    HRESULT HandleSR(SRStruct*) override {
        // Any speech command is noted as the same word, so a test sees when the engine starts to
        // listen but not with what settings.
        calls.push_back("listen");
        return S_OK;
    }
    HRESULT HandleMedia(const MediaStruct* media) override {
        // The command's number goes into the note: "media 0" when a state is entered, "media 2"
        // when a segment ends with a second argument of 1.
        calls.push_back("media " + std::to_string(media->m_eCommand));
        return S_OK;
    }
    HRESULT GetAvailableResponses(void*, void*) override { return S_OK; }
    // Looks a state up by its number alone, ignoring the simulation number, and the first match
    // wins. The target is cleared first, so a failed search leaves it empty and not holding the
    // last state found.
    HRESULT FindSimsData(const FindDataStruct* find, SimsAllStruct* target) override {
        target->Clear();
        for (auto* s : states)
            if (s->m_iSTATE_ID == find->m_nState) {
                target->m_aState.push_back(s);
                // One state may have several branch records; all of them are handed over, in the
                // order the test added them.
                for (auto* t : trans)
                    if (t->m_nStateID == s->m_iSTATE_ID) target->m_aTrans.push_back(t);
                return S_OK;
            }
        return E_INVALIDARG;
    }
    HRESULT InitForState(std::int32_t state) override {
        // One note for each state entered, so the calls show the path through a chain of jumps.
        calls.push_back("init " + std::to_string(state));
        return S_OK;
    }
    HRESULT DoDebug() override { return S_OK; }
    ISimsDebugPanel* GetDebugPanel() const override { return nullptr; }

    // Plain pointers: the records belong to the fixture's SimData.
    std::vector<CDATACSimSTATE*> states;
    std::vector<CDATACSimTRANS*> trans;
    std::vector<std::string> calls;
};

// Builds what the recognizer would report. An empty phrase stands for a time-out, "###" for speech
// that matched nothing, and type 1 for a command. strncpy adds no terminator to a text of 255
// characters or more, so phrases here must stay shorter.
SRCodeStruct Result(const char* phrase, const char* action, int type = 0, std::uint16_t score = 7000) {
    SRCodeStruct code;
    code.m_eType = type;
    code.m_wScore = score;
    std::strncpy(code.m_szResult, phrase, 255);
    std::strncpy(code.m_szAction, action, 255);
    return code;
}

class Engine : public SimsFixture {
protected:
    // Adds the state to the data and makes it known to the manager, which the engine needs to find
    // it. Every state gets 20 for a wrong response and 21 for none, so the target alone tells
    // which way the engine went.
    CDATACSimSTATE& State(int id, int type, int next = 0, int maxLoops = 0) {
        auto& s = data.State(511, id, type, 0, next);
        s.m_nMaxRetries = maxLoops;
        s.m_nWrongResponseState = 20;
        s.m_nNoResponseState = 21;
        manager.states.push_back(&s);
        return s;
    }
    void Trans(int stateId, std::vector<std::pair<int, int>> pairs) {
        manager.trans.push_back(&data.Trans(511, stateId, std::move(pairs)));
    }
    HRESULT Change(CSimsStateEngine& engine, int state, int command) {
        SimsChangeState change{state, command};
        return engine.ChangeState(&change);
    }

    // Declared before the manager, so it is destroyed after it and the manager's pointers never
    // outlive their records.
    SimData data;
    ScriptedManager manager;
};

} // namespace

TEST_F(Engine, ActionsGiveTheTargetAndSetKeysByVariant) {
    struct Case {
        const char* action;
        SimsVariant variant;
        int target;
        std::vector<std::pair<int, int>> keys; // key number, value after
    };
    const auto basic = SimsVariant::Basic;
    const auto conv = SimsVariant::Conversation;
    // K9 is kept as a bit in the Basic variant and as a plain number in Conversation: K9=5 gives 1
    // << 5 = 32 in one and 5 in the other. Bit 35 wraps to 35 - 32 = 3, so the key becomes 8. K11
    // names none of the ten keys, yet K2 after it is still read, and its value "x" gives -1.
    const std::vector<Case> cases = {
        {"12 K3=2 K9=5", basic, 12, {{3, 2}, {9, 1 << 5}}},
        {"12 K3=2 K9=5", conv, 12, {{3, 2}, {9, 5}}},
        // No leading number: the target is read at the '3' and the keys before it are not read.
        {"K3=2", basic, 3, {{3, 0}}},
        {"K3=2", conv, 3, {{3, 0}}},
        {"J-12 k4=1", basic, -12, {{4, 1}}},
        {"J-12 k4=1", conv, 12, {{4, 0}}},
        {"5 K11=1 K2=x", basic, 5, {{2, -1}}},
        {"K9=-3", basic, 9, {{9, 0}}},
        // A negative bit number counts modulo 32 upwards: -3 is bit 29.
        {"1 K9=-3", basic, 1, {{9, 1 << 29}}},
        {"1 K9=35", basic, 1, {{9, 1 << 3}}},
        {"1 K9=-3", conv, 1, {{9, -3}}},
    };
    for (const auto& c : cases) {
        // A new engine for each case, so that its keys start at 0 and a 0 expected below means the
        // key was not set.
        CSimsStateEngine engine(&manager, c.variant);
        SRCodeStruct code = Result("a phrase", c.action);
        StateResStruct result;
        // No state has been entered here: the target of a matched answer comes from the action
        // text alone.
        ASSERT_EQ(engine.GetNextState(&code, &result), S_OK) << c.action;
        EXPECT_EQ(result.m_nState, c.target) << c.action;
        EXPECT_EQ(result.m_nScore, 7000) << c.action;
        for (auto [key, value] : c.keys) EXPECT_EQ(engine.GetKey(key), value) << c.action << " K" << key;
    }
}

TEST_F(Engine, MissesClimbTheLoopLadderThenFallThrough) {
    State(5, 0, 30, 3);
    State(20, 0);
    State(30, 0);
    CSimsStateEngine engine(&manager, SimsVariant::Basic);
    // Entering as a new state starts the loop count at 0, the first rung.
    ASSERT_EQ(Change(engine, 5, SIMCS_NEWSTATE), S_OK);
    struct Step {
        int loop;
        int state;
        HRESULT code;
        const char* trace;
    };
    // With a limit of 3, loops 0 to 2 give SIMS_S_RETRY and go to the wrong-response state, to the
    // state itself, then to the wrong-response state again. Loop 3 reaches the limit, and the
    // state's next state, 30, comes back with a plain S_OK.
    const std::vector<Step> ladder = {
        {0, 20, SIMS_S_RETRY, "StateEngine: Jump Wrong Response: 20"},
        {1, 5, SIMS_S_RETRY, "StateEngine: Jump Rephrase: 5"},
        {2, 20, SIMS_S_RETRY, "StateEngine: *** More than 2 Loops *** Jump Wrong Response: 20"},
        {3, 30, S_OK, "StateEngine: Max Retry Exceed .. Falling Through"},
    };
    for (const auto& step : ladder) {
        EXPECT_EQ(engine.GetLoop(), step.loop);
        SRCodeStruct code = Result("###", "");
        StateResStruct result;
        // GetNextState only names the target and does not enter it, so the test has to go back to
        // state 5 itself before the next rung.
        EXPECT_EQ(engine.GetNextState(&code, &result), step.code) << step.loop;
        EXPECT_EQ(result.m_nState, step.state) << step.loop;
        EXPECT_TRUE(log.has(step.trace)) << step.trace;
        EXPECT_TRUE(log.has("StateEngine, ProcessUtterance: Bad Action received, Result: ###"));
        ASSERT_EQ(Change(engine, 5, SIMCS_RETRYSTATE), S_OK); // each retry adds one
    }

    // A time-out with loops left goes to the no-response state; at the limit it falls through.
    State(6, 0, 31, 1);
    State(31, 0);
    // A new state puts the loop back to 0. The limit of 1 then leaves room for one time-out, and
    // the retry below uses it up.
    ASSERT_EQ(Change(engine, 6, SIMCS_NEWSTATE), S_OK);
    SRCodeStruct silence = Result("", "");
    StateResStruct result;
    EXPECT_EQ(engine.GetNextState(&silence, &result), SIMS_S_RETRY);
    EXPECT_EQ(result.m_nState, 21);
    ASSERT_EQ(Change(engine, 6, SIMCS_RETRYSTATE), S_OK);
    EXPECT_EQ(engine.GetNextState(&silence, &result), S_OK);
    EXPECT_EQ(result.m_nState, 31);

    // With no retries allowed every miss falls through at once.
    State(7, 0, 32, 0);
    ASSERT_EQ(Change(engine, 7, SIMCS_NEWSTATE), S_OK);
    SRCodeStruct miss = Result("###", "");
    // Loop 0 already meets a limit of 0, so the wrong-response state 20 is never offered.
    EXPECT_EQ(engine.GetNextState(&miss, &result), S_OK);
    EXPECT_EQ(result.m_nState, 32);
}

TEST_F(Engine, BranchKeysFireByPairRulesOfTheVariant) {
    struct Case {
        SimsVariant variant;
        int pair;      // 1 to 10
        int keyValue;  // the pair's value
        int key;       // the engine's key
        bool fires;
    };
    const auto basic = SimsVariant::Basic;
    const auto conv = SimsVariant::Conversation;
    // Pair 10 under Basic is a ceiling: with value 40, keys 39 and 40 fire and 41 does not, while
    // Conversation wants exactly 40. Pair 9 under Basic takes its value as a bit number: value 5
    // fires on key 32, but not on key 5, which has only bits 0 and 2 set.
    const std::vector<Case> cases = {
        {basic, 3, 2, 2, true},     {basic, 3, 2, 3, false},
        {basic, 3, 0, 0, false},    // a pair of key value 0 never fires, even on key 0
        {basic, 10, 40, 40, true},  // K10 at the value
        {basic, 10, 40, 39, true},  // below
        {basic, 10, 40, 41, false}, // above
        {conv, 10, 40, 39, false},  {conv, 10, 40, 40, true},
        {basic, 9, 5, 1 << 5, true}, {basic, 9, -3, 1 << 29, true}, {basic, 9, 35, 1 << 3, true},
        {basic, 9, 5, 5, false},    {conv, 9, 5, 5, true},
    };
    for (const auto& c : cases) {
        CSimsStateEngine engine(&manager, c.variant);
        // Pairs and keys count from 1 but are stored from 0, so pair 10 is at index 9. The key is
        // written directly, leaving the reading of action texts out of this test.
        engine.Keys()[static_cast<std::size_t>(c.pair - 1)] = c.key;
        CDATACSimTRANS t;
        t.m_aKeys[static_cast<std::size_t>(c.pair - 1)] = {c.keyValue, 44};
        // CheckKeys returns the target of the pair that fires, here 44, or 0 when none does.
        EXPECT_EQ(engine.CheckKeys(t), c.fires ? 44 : 0) << "pair " << c.pair << " value " << c.keyValue << " key " << c.key;
    }
}

TEST_F(Engine, JumpAndBranchStatesAreFollowedInOneChange) {
    State(1, 4, 2);
    auto& branch = State(2, 9, 3);
    branch.m_nValue5 = 7; // K4 = 7 on entry
    State(3, 8, 4);
    State(4, 0);
    State(50, 0);
    // Only the fourth pair can fire: it compares K4 with the 7 set on entry to state 2 and leads
    // to 50. The branch therefore overrides the state's own next state, 3, and states 3 and 4 are
    // never entered.
    Trans(2, {{0, 0}, {0, 0}, {0, 0}, {7, 50}});
    CSimsStateEngine engine(&manager, SimsVariant::Basic);
    SimsInitEngine start{1};
    // The last two arguments land in K1 and K10.
    EXPECT_EQ(engine.InitStateEngine(&start, 2, 30), S_OK);
    EXPECT_EQ(engine.GetKey(1), 2);
    EXPECT_EQ(engine.GetKey(10), 30);
    EXPECT_EQ(engine.GetKey(4), 7);
    ASSERT_NE(engine.GetCurrentState(), nullptr);
    EXPECT_EQ(engine.GetCurrentState()->m_iSTATE_ID, 50);
    // States passed on the way are initialised but play nothing; media starts only for state 50,
    // where the chain comes to rest.
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"init 1", "init 2", "init 50", "media 0"}));
    EXPECT_TRUE(log.has("StateEngine: Key4 Transition...Moving: 50"));
}

TEST_F(Engine, ACycleOfJumpStatesIsCutOffWithALogLine) {
    State(1, 4, 2);
    // With no pair firing, a branch state goes on to its next state, here back to 1, which closes
    // the circle.
    State(2, 9, 1);
    Trans(2, {{3, 9}}); // never fires: K1 is the gender
    CSimsStateEngine engine(&manager, SimsVariant::Basic);
    SimsInitEngine start{1};
    EXPECT_EQ(engine.InitStateEngine(&start, 1, 0), SIMS_E_NOTFOUND);
    EXPECT_TRUE(log.has("ChangeState: more than 1000 jump and branch states in a row")) << "the cut is logged";
    // Each state passed leaves one "init" note, so the size of the list shows that the chain
    // really ended near the limit.
    EXPECT_LE(manager.calls.size(), 1002u);
}

TEST_F(Engine, SegmentEndsFollowTheStateType) {
    State(1, 0);
    State(2, 1);
    State(3, 2);
    State(4, 3, 1);
    CSimsStateEngine engine(&manager, SimsVariant::Basic);
    ASSERT_EQ(Change(engine, 1, SIMCS_NEWSTATE), S_OK);
    // Drops the notes of entering state 1, so that only the three segment ends are compared.
    manager.calls.clear();
    EXPECT_EQ(engine.SegmentDone(SIMNTF_MOVIEFINISHED, 0), S_OK);
    EXPECT_EQ(engine.SegmentDone(SIMNTF_MOVIEFINISHED, 1), S_OK);
    EXPECT_EQ(engine.SegmentDone(SIMNTF_SOUNDFINISHED, 0), S_OK);
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"listen", "media 2", "listen"}));

    // Type 2 returns to the previous state keeping the loop; type 3 goes on to its next state.
    ASSERT_EQ(Change(engine, 1, SIMCS_RETRYSTATE), S_OK);
    ASSERT_EQ(Change(engine, 3, SIMCS_RETURNSTATE), S_OK);
    manager.calls.clear();
    EXPECT_EQ(engine.SegmentDone(SIMNTF_MOVIEFINISHED, 0), S_OK);
    EXPECT_EQ(engine.GetCurrentState()->m_iSTATE_ID, 1);
    EXPECT_EQ(engine.GetLoop(), 1);
    EXPECT_EQ(manager.calls.back(), "listen") << "back from a type-2 state a type-0 state listens at once";
    ASSERT_EQ(Change(engine, 4, SIMCS_NEWSTATE), S_OK);
    EXPECT_EQ(engine.SegmentDone(SIMNTF_MOVIEFINISHED, 0), S_OK);
    EXPECT_EQ(engine.GetCurrentState()->m_iSTATE_ID, 1);
}

TEST_F(Engine, AStateReadBeforeThereIsOneFailsInsteadOfCrashing) {
    State(2, 1);
    CSimsStateEngine engine(&manager, SimsVariant::Basic);
    // A type-1 state entered first has no previous state to return to.
    ASSERT_EQ(Change(engine, 2, SIMCS_NEWSTATE), S_OK);
    // The missing state is reported as E_POINTER, the 80004003 in the log line.
    EXPECT_EQ(engine.SegmentDone(SIMNTF_MOVIEFINISHED, 0), E_POINTER);
    EXPECT_TRUE(log.has("SegmentDone: NULL pointer for previous state Code 80004003"));

    // After a reset there is no current state: a command, a time-out and "###" fail.
    SimsInitEngine reset{0};
    // Starting at state 0 counts as a successful reset, whereas ChangeState to 0 answers
    // SIMS_S_STOP.
    ASSERT_EQ(engine.InitStateEngine(&reset, 1, 0), S_OK);
    // These three take their target from the current state's record, so without one they can only
    // fail.
    for (const auto& code : {Result("repeat", "", 1), Result("", ""), Result("###", "")}) {
        StateResStruct result;
        EXPECT_EQ(engine.ProcessRec(&code, &result), E_POINTER) << code.m_szResult;
    }
    // A matched answer needs no current state.
    const SRCodeStruct matched = Result("yes", "2");
    StateResStruct result;
    // ProcessRec goes further than GetNextState: it also enters the target, so state 2 is current
    // afterwards.
    EXPECT_EQ(engine.ProcessRec(&matched, &result), S_OK);
    EXPECT_EQ(engine.GetCurrentState()->m_iSTATE_ID, 2);
}

TEST_F(Engine, StateZeroStopsAndUnknownTypesFail) {
    auto& odd = State(3, 11);
    (void)odd;
    CSimsStateEngine engine(&manager, SimsVariant::Conversation);
    EXPECT_EQ(Change(engine, 0, SIMCS_NEWSTATE), SIMS_S_STOP);
    EXPECT_TRUE(log.has("StateEngine: *** STATE 0 ***, Shuting down"));
    // State 3 is found in the table, but nothing handles its type 11, so the change fails as if
    // the state were missing.
    EXPECT_EQ(Change(engine, 3, SIMCS_NEWSTATE), SIMS_E_NOTFOUND);
    EXPECT_TRUE(log.has("ExecuteCurrentState - unknown state 11"));
    SimsEngineData view;
    EXPECT_EQ(engine.GetCurrentData(2, &view), S_OK);
    EXPECT_EQ(view.m_nKeyCount, 10);
    // Neither the stop nor the failed change leaves a current state behind.
    EXPECT_EQ(view.m_pCurrentState, nullptr);
    EXPECT_EQ(engine.GetCurrentData(3, &view), E_INVALIDARG);
}
