// The sims managers over a stub screen and records made here: finding a state's data, the help
// texts and responses, the commands and their failure lines, animated objects, and the faults of
// bad course data.
#include "SimsTestSupport.h"

#include <cstring>

#include "platform/core/CrtRandom.h"

using namespace simstest;

namespace {

// The key of simulation number 3. Keys 511 and 512 belong to numbers 1 and 2.
constexpr int kSim3 = 513;

// Each test first fills the records and then makes a manager over them, which is initialised but
// has no state yet. From there a test calls InitForState to enter one state, or Command to run the
// course as the screen would.
class Manager : public SimsFixture {
protected:
    using Basic = ManagedScreen<CPLVSimsManager>;

    std::unique_ptr<Basic> MakeBasic(int simNumber = 3) {
        auto m = std::make_unique<Basic>(data, SimsVariant::Basic);
        m->screenData.m_nSimNumber = simNumber;
        // EXPECT, since a fatal assertion cannot be used in a function that returns a value.
        EXPECT_EQ(m->Init(), S_OK);
        return m;
    }
    // Kind 1 asks for the data of a state. The parameter is there so that a test can ask for a
    // kind the manager does not know.
    HRESULT Find(CSimsManagerBase& manager, int state, SimsAllStruct& out, int kind = 1) {
        FindDataStruct find;
        find.m_eKind = kind;
        find.m_nState = state;
        return manager.FindSimsData(&find, &out);
    }
    // A recognition result as the queue posts it.
    static std::unique_ptr<SimsSREvent> Answer(const std::string& phrase, const std::string& action,
                                               std::uint16_t score = 7000) {
        auto e = std::make_unique<SimsSREvent>();
        e->m_pResult = std::make_unique<SRResultRecord>(SRResultRecord{phrase, action, score});
        return e;
    }

    SimData data;
};

// Makes the draws predictable for as long as it lives: the constructor installs it and keeps the
// source it replaces, and the destructor puts that one back. It has to exist before the draw that
// a test wants to fix.
struct FixedRand : platform::RandSource {
    explicit FixedRand(int v) : value(v) { previous = platform::setRandSource(this); }
    ~FixedRand() { platform::setRandSource(previous); }
    int next() override { return value; }
    int value;
    platform::RandSource* previous = nullptr;
};

} // namespace

TEST_F(Manager, FindsTheDataOfOneStateOfItsOwnSimulation) {
    // Simulations 1 and 2 have states with the same ids, listed first.
    for (int sim : {511, 512}) {
        data.State(sim, 1, 0, 1);
        data.State(sim, 7, 0, 1);
        data.Utter(sim, 1);
    }
    data.State(kSim3, 1, 0, 2);
    data.Utter(kSim3, 2, "first");
    data.Utter(kSim3, 2, "second");
    data.State(kSim3, 8, 3, 0, 0, "12");
    // States 9, 6 and 5 are faulty on purpose: a branch without its table, an unknown type, and an
    // action whose source 77 does not exist.
    data.State(kSim3, 9, 9);
    data.State(kSim3, 6, 6);
    data.State(kSim3, 5, 3);
    data.Action(kSim3, 5, 77, 1);
    data.State(kSim3, 4, 3);
    // The actions name source 2 before source 1, while the sources are listed as 1, 2. The result
    // has to follow the actions.
    data.Action(kSim3, 4, 2, 1);
    data.Action(kSim3, 4, 1, 3);
    data.Source(kSim3, 1);
    data.Source(kSim3, 2);
    auto m = MakeBasic();

    SimsAllStruct out;
    ASSERT_EQ(Find(m->manager, 1, out), S_OK);
    ASSERT_NE(out.State(), nullptr);
    EXPECT_EQ(out.State()->m_nSimID, kSim3);
    ASSERT_EQ(out.m_aUtter.size(), 2u);
    EXPECT_EQ(out.m_aUtter[1]->m_strLine, "second");

    ASSERT_EQ(Find(m->manager, 4, out), S_OK);
    ASSERT_EQ(out.m_aAOAct.size(), 2u);
    EXPECT_EQ(out.m_aAOSrc[0]->m_nSourceID, 2) << "each action with its own source, in list order";
    EXPECT_EQ(out.m_aAOSrc[1]->m_nSourceID, 1);

    struct Case {
        int state;
        HRESULT code;
        const char* text;
        int kind = 1;
    };
    // A negative id is a label: -12 finds the state labelled 12, while -13 matches none and is
    // reported as state 0. The last case asks for kind 7, which fails although state 1 exists.
    const std::vector<Case> cases = {
        {-12, S_OK, nullptr},
        {7, E_INVALIDARG, "FindSimsData: State Not Found: 7 Code 80070057"},
        {-13, E_INVALIDARG, "FindSimsData: State Not Found: 0 Code 80070057"},
        {9, E_INVALIDARG, "Not all data found for state 9, Type 9. Trans flag: 0, Utter flag: 0, Trans required"},
        {6, SIMS_E_NOTFOUND, "FindSimsData - unknown state 6 type Code 80040201"},
        {5, E_INVALIDARG, "FindSimsData: AOSrc 77 not found"},
        {1, E_POINTER, "FindSimsData: Unknown Data Type: 7", 7},
    };
    for (const auto& c : cases) {
        // Each message has to come from its own case.
        log.clear();
        EXPECT_EQ(Find(m->manager, c.state, out, c.kind), c.code) << c.state;
        if (c.text != nullptr) {
            EXPECT_TRUE(log.has(c.text)) << c.text;
        }
    }
    ASSERT_EQ(Find(m->manager, -12, out), S_OK);
    EXPECT_EQ(out.State()->m_iSTATE_ID, 8) << "the state labelled 12";
}

TEST_F(Manager, HelpTextsAndResponsesComeFromTheUtterance) {
    struct Case {
        const char* what;
        // A case that names only one response leaves the other four empty.
        std::array<std::string, 5> responses;
        std::vector<std::string> shown;
        std::vector<int> slots;
        std::vector<std::string> sounds;
        int key9 = 0;
    };
    const std::string s = "SND_BSIM_ENBSIM_03_";
    // One packed response is split into at most three parts, so the fourth part stays inside the
    // third with its separator. Text after ## replaces the numbered sound name. An ampersand is
    // doubled because window text would take a single one as a shortcut mark. With separate
    // candidates the empty ones are left out, but the slots keep their places: 1, 3 and 4, with
    // sounds 02, 04 and 05. Key 9 is then 2 + 8 = 10.
    const std::vector<Case> cases = {
        {"three packed parts", {"Yes\\nNo\\nMaybe"}, {"Yes", "No", "Maybe"}, {0, 1, 2},
         {s + "012_01", s + "012_02", s + "012_03"}},
        {"four packed parts", {"A\\nB\\nC\\nD"}, {"A", "B", "C\\nD"}, {0, 1, 2}, {s + "012_01", s + "012_02", s + "012_03"}},
        {"a sound label", {"Yes please##X7"}, {"Yes please"}, {0}, {s + "X7"}},
        {"an ampersand", {"Salt & pepper"}, {"Salt && pepper"}, {0}, {s + "012_01"}},
        {"candidates 1 and 3 empty", {"", "two", "", " four", "five"}, {"two", "four", "five"}, {1, 3, 4},
         {s + "012_02", s + "012_04", s + "012_05"}, (1 << 1) | (1 << 3)},
        {"no responses", {""}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SimData local;
        // The label 12 becomes the 012 in the names of the response sounds.
        auto& state = local.State(kSim3, 1, 0, 1, 0, "12");
        (void)state;
        // Byte 0x82 is an e with acute accent in the OEM code page and has to arrive as 0xE9, the
        // same letter in the Windows code page.
        auto& u = local.Utter(kSim3, 1, "Caf\x82", 600);
        u.m_strResponse1 = c.responses[0];
        u.m_strResponse2 = c.responses[1];
        u.m_strResponse3 = c.responses[2];
        u.m_strResponse4 = c.responses[3];
        u.m_strResponse5 = c.responses[4];
        // Made after the case's own records and therefore destroyed before them.
        Basic m(local, SimsVariant::Basic);
        m.screenData.m_nSimNumber = 3;
        ASSERT_EQ(m.Init(), S_OK);
        ASSERT_EQ(m.manager.InitForState(1), S_OK) << c.what;
        const SimsScreenData& d = m.screenData;
        EXPECT_EQ(d.m_strText, "Caf\xE9") << "turned from the OEM code page";
        ASSERT_EQ(d.m_nResponseCount, static_cast<int>(c.shown.size())) << c.what;
        for (std::size_t i = 0; i < c.shown.size(); ++i) {
            EXPECT_EQ(d.m_astrResponse[i], c.shown[i]) << c.what;
            EXPECT_EQ(d.m_abResponseSlot[i], c.slots[i]) << c.what;
            EXPECT_EQ(d.m_astrResponseSound[i], c.sounds[i]) << c.what;
        }
        EXPECT_EQ(m.manager.GetStateEngine()->GetKey(9), c.key9) << c.what;
    }
}

// Case, apostrophes and blanks at the end do not count, and a group in brackets may be left out.
// What stands before a group is enough by itself, so Yes answers "Yes (thank you) please", but
// matching goes by whole words: Ye does not.
TEST_F(Manager, SpokenAnswersMatchTheResponsesOnShow) {
    struct Case {
        const char* response;
        const char* phrase;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"I don't like it (really)", "I dont like it", true},
        {"(a) Coffee", "COFFEE ", true},
        {"Yes (thank you) please", "Yes", true},
        {"Yes (thank you) please", "Yes please", true},
        {"No (ok)", "No", true}, // a short group is removed too
        {"Yes (thank you) please", "Ye", false},
        {"Tea", "Coffee", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CPLVSimsManager::MatchesResponse(c.response, c.phrase), c.matches) << c.response << " / " << c.phrase;
}

TEST_F(Manager, CommandsPauseResetAndReportTheirFailures) {
    data.State(kSim3, 1, 0, 1);
    data.Utter(kSim3, 1);
    // Has to come before the manager is made, because the option decides whether there is a debug
    // panel.
    app.SetCommandLine("parlavo /SimsDebug");
    auto m = MakeBasic();
    ASSERT_NE(m->screen.panel, nullptr);

    EXPECT_EQ(m->Command(5), SIMS_E_BADCOMMAND);
    const auto& panel = m->screen.panel->lines;
    // One failure writes two lines to the panel, first the one with the prefix and then the plain
    // one.
    ASSERT_GE(panel.size(), 2u);
    EXPECT_EQ(panel[panel.size() - 2], "ERROR: HandleCommand: Unknown command passed Code 80040204");
    EXPECT_EQ(panel.back(), "HandleCommand: Unknown command passed Code 80040204");
    EXPECT_EQ(linesWith("ERROR: HandleCommand: Unknown command passed Code 80040204").size(), 1u);
    const auto errors = linesWith("Error: Thread ID: ");
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find("\tHandleCommand: Unknown command passed Code 80040204"), std::string::npos);

    log.clear();
    // Pausing a paused queue succeeds but does nothing, so only one pause is logged.
    EXPECT_EQ(m->Command(3), S_OK);
    EXPECT_EQ(m->Command(3), S_OK);
    EXPECT_EQ(log.count("BQUE: PauseQueue"), 1u);
    EXPECT_TRUE(m->screenData.m_queue.IsPaused());
    // A copy to compare with: a paused manager must refuse the new state before it touches the
    // data of the current one.
    const auto before = m->screenData.m_stAllStruct.m_aState;
    EXPECT_EQ(m->manager.InitForState(1), SIMS_E_PAUSED);
    EXPECT_EQ(m->screenData.m_stAllStruct.m_aState, before);
    EXPECT_EQ(m->Command(4), S_OK);
    EXPECT_FALSE(m->screenData.m_queue.IsPaused());
    ASSERT_EQ(m->manager.InitForState(1), S_OK);

    // Debug steps: bit 0 goes on at once, bit 1 sets the movie anew; either sets the objects.
    log.clear();
    // Flags 3 sets both bits and flags 2 only bit 1. Both set the movie, which gives the count of
    // two, but only bit 0 asks to go on.
    m->screen.panel->flags = 3;
    EXPECT_EQ(m->manager.DoDebug(), SIMS_S_NEXT);
    m->screen.panel->flags = 2;
    EXPECT_EQ(m->manager.DoDebug(), S_OK);
    EXPECT_EQ(log.count("CBSIMS: SetMovieForCurrentState"), 2u);
    m->screen.panel->flags = 0;

    // A second initialisation changes nothing and answers 1.
    SimsInitStruct init;
    EXPECT_EQ(m->manager.InitSimsManager(&init), S_FALSE);
    EXPECT_TRUE(log.has("InitSimsManager: Already initialized Code 1"));
}

TEST_F(Manager, TheDebugOptionIsCaseSensitive) {
    app.SetCommandLine("parlavo /simsdebug");
    auto m = MakeBasic();
    EXPECT_EQ(m->screen.panel, nullptr);
    EXPECT_EQ(m->screenData.m_nDebugMode, 0);
    // A failure without a panel still reaches both logs.
    EXPECT_EQ(m->Command(9), SIMS_E_BADCOMMAND);
    // The same text appears twice among the lines, once for each log.
    EXPECT_EQ(linesWith("Unknown command passed Code 80040204").size(), 2u);
}

TEST_F(Manager, AnimatedObjectsArePooledAndReused) {
    // Type 3 with three actions of kind 3, which show objects 1, 2 and 3. State 2 uses kind 2,
    // which hides them.
    data.State(kSim3, 1, 3, 1);
    data.Utter(kSim3, 1);
    for (int source = 1; source <= 3; ++source) {
        data.Action(kSim3, 1, source, 3);
        data.Source(kSim3, source, 10 * source, 20);
    }
    data.State(kSim3, 2, 3, 1);
    data.Action(kSim3, 2, 2, 2); // hides object 2
    data.Action(kSim3, 2, 9, 2); // not on show: made, shown and hidden at once
    data.Source(kSim3, 9);
    auto m = MakeBasic();
    ASSERT_EQ(m->manager.InitForState(1), S_OK);
    auto& d = m->screenData;
    ASSERT_EQ(d.m_mapAO.size(), 3u);
    // Keeps the addresses, since the test is about the same objects coming back and not only the
    // same number.
    std::vector<CAnimation*> shown;
    for (auto& [id, a] : d.m_mapAO) {
        shown.push_back(a.get());
        EXPECT_TRUE(ui::isWindowVisible(a->GetSafeHwnd()));
    }
    EXPECT_TRUE(log.has("SimsManager, SetAOs: setting AO ANI_BSIM_AO_2 for state 1"));

    // A reset pools the three; state 1 again takes them back from the pool.
    EXPECT_EQ(m->Command(2), S_OK);
    EXPECT_TRUE(d.m_lstAOPool.empty());
    std::vector<CAnimation*> again;
    for (auto& [id, a] : d.m_mapAO) again.push_back(a.get());
    // The order of the objects may change on the way through the pool; only the set has to be the
    // same.
    std::sort(shown.begin(), shown.end());
    std::sort(again.begin(), again.end());
    EXPECT_EQ(again, shown);

    // Hiding: an object on show goes to the pool, one not on show is made, shown and pooled at once.
    ASSERT_EQ(m->manager.InitForState(2), S_OK);
    EXPECT_EQ(d.m_mapAO.size(), 2u);
    EXPECT_EQ(d.m_lstAOPool.size(), 1u) << "the object just hidden served the new one";
    EXPECT_EQ(m->screen.aoRedraws, 2);
    EXPECT_TRUE(log.has("SimsManager, SetAOs: setting AO ANI_BSIM_AO_9 for state 2"));
}

TEST_F(Manager, TheUtteranceDrawnForAStateGivesItsTextAndItsMovie) {
    data.State(kSim3, 1, 0, 1);
    for (int i = 0; i < 3; ++i) {
        auto& u = data.Utter(kSim3, 1, "line " + std::to_string(i));
        // The start time carries the index of the utterance, so the third one is recognised by
        // 2000 as well as by its text.
        u.m_nMovieStart = 1000 * i;
    }
    FixedRand rand(5); // 5 modulo 3 draws the third
    auto m = MakeBasic();
    ASSERT_EQ(m->manager.InitForState(1), S_OK);
    EXPECT_EQ(m->screenData.m_strText, "line 2");
    EXPECT_EQ(m->screenData.m_nMovieStart, 2000);
}

TEST_F(Manager, ScoresAddUpPastSixteenBits) {
    data.State(kSim3, 1, 0, 1);
    auto& u = data.Utter(kSim3, 1);
    u.m_strResponse1 = "yes";
    auto m = MakeBasic();
    ASSERT_EQ(m->Command(1), S_OK);
    for (int i = 0; i < 8; ++i) {
        // Action 1 leads back to state 1, so the same answer can be given eight times. The sum of
        // 80000 is past 65535, where a 16-bit score would wrap round.
        auto answer = Answer("yes", "1", 10000);
        m->manager.HandleSROutputInternal(answer.get());
    }
    EXPECT_EQ(m->screenData.m_nTotalAnswers, 8);
    EXPECT_EQ(m->screenData.m_wScore, 80000u);
    const SimsStateList& history = m->screenData.m_pSimsStateList;
    ASSERT_EQ(history.GetSize(), 8);
    // The last step holds the score from before its own answer, 7 times 10000.
    EXPECT_EQ(history.GetAt(7).m_wScore, 70000u);
    EXPECT_TRUE(log.has("SIM:  TotalAnswers:  8  Current Score:  80000"));
}

TEST_F(Manager, AnAnswerMatchingNoResponseBecomesRepeatAndABeep) {
    auto& s = data.State(kSim3, 1, 0, 1);
    // Wrong and missing answers both lead back to state 1, with retries to spare, so the miss
    // shows in the loop count and not in a change of state.
    s.m_nMaxRetries = 3;
    s.m_nWrongResponseState = 1;
    s.m_nNoResponseState = 1;
    auto& u = data.Utter(kSim3, 1);
    u.m_strResponse1 = "yes";
    auto m = MakeBasic();
    ASSERT_EQ(m->Command(1), S_OK);
    // Set by hand, because no queue runs here to report that the learner spoke.
    m->screenData.m_bSpeechHeard = true;
    // The action names state 2, which is not in the records. An answer that fits no response must
    // not be followed.
    auto answer = Answer("banana", "2");
    m->manager.HandleSROutputInternal(answer.get());
    EXPECT_EQ(m->screenData.m_nIndicator, 801);
    EXPECT_EQ(m->screen.beeps, 1);
    EXPECT_EQ(m->manager.GetStateEngine()->GetLoop(), 1) << "a miss, retried in the same state";
    EXPECT_EQ(m->screenData.m_pSimsStateList.GetSize(), 0) << "nothing recorded";
    EXPECT_TRUE(log.has("StateEngine: *** Timed Out ***"));
}

TEST_F(Manager, AMovieOfNoLengthEndsThroughAMessageNotInsideTheChange) {
    // Two states without movie time leading to each other: the ends come one message at a time.
    data.State(kSim3, 1, 3, 1, 2);
    data.State(kSim3, 2, 3, 1, 1);
    data.Utter(kSim3, 1, "x", 0);
    auto m = MakeBasic();
    ASSERT_EQ(m->Command(1), S_OK);
    EXPECT_TRUE(m->screen.events.empty()) << "nothing handled inside the start";
    // Handles one message at a time and gives up after 200, so a chain that stops early fails the
    // check below instead of hanging.
    for (int i = 0; i < 200 && m->screen.events.size() < 50; ++i) pumpOne();
    EXPECT_GE(m->screen.events.size(), 50u);
    EXPECT_EQ(m->screen.maxDepth, 1);
    EXPECT_EQ(m->Command(2), S_OK);
    // An end still on its way after the reset finds no state to end and says so.
    for (int i = 0; i < 20; ++i) pumpOne();
    EXPECT_TRUE(log.has("SegmentDone: NULL pointer for current state"));
}

TEST_F(Manager, ARefusedSoundIsUndoneAndAMissingSoundEndsAtOnce) {
    data.State(kSim3, 1, 0, 1);
    auto& u = data.Utter(kSim3, 1);
    u.m_strResponse1 = "yes";
    auto m = MakeBasic();
    ASSERT_EQ(m->Command(1), S_OK);
    auto& d = m->screenData;
    // A clicked answer in the history, replayed.
    SRCodeStruct code;
    int slot = 0;
    // Mode 901 makes this a clicked answer. The slot is a variable because RecordStep takes it by
    // reference.
    d.m_pSimsStateList.RecordStep({}, code, 901, slot, 0, 0);
    d.m_pSimsStateList.SetPlayIndex(0);

    // A full queue refuses the sound: the count of sounds waited for goes back.
    for (int i = 0; d.m_queue.GetWaitingCount() < CPLVQueueBase::kMaxWaiting; ++i)
        d.m_queue.AddObject(d.m_queue.MakeMovieItem("x.mov", 0, 600, 0, 0));
    MediaStruct replay;
    replay.m_eCommand = 2;
    // The refusal does not show in the result, only in the log. The count must return to 0, or the
    // manager would wait for a sound that never plays.
    EXPECT_EQ(m->manager.HandleMedia(&replay), S_OK);
    EXPECT_EQ(d.m_nPendingSounds, 0);
    EXPECT_TRUE(log.has("BQUE: the queue refused the sound item"));

    // Without a sound to play its end is posted at once, with the answer it carries.
    d.m_queue.EmptyQueue();
    // The queue still counts as busy after it is emptied; the event lets it take the next item.
    d.m_queue.ReadyEvent().set();
    EXPECT_EQ(m->manager.HandleMedia(&replay), S_OK);
    advance(200, 10);
    ASSERT_FALSE(m->screen.events.empty());
    EXPECT_EQ(m->screen.events.back(), SIM_EVENT_SOUND);
    EXPECT_TRUE(log.has("Starting SROutput processing, Result - Fake Result"));
    EXPECT_EQ(d.m_nPendingSounds, 0);
}

TEST_F(Manager, BadCourseDataIsReportedWithoutACrash) {
    struct Case {
        const char* what;
        std::function<void(SimData&)> build;
        const char* line;
    };
    // The same gap is reported in different places: a listening state without utterance already
    // fails when its data is looked up, while a type-3 state gets through and fails only when its
    // movie is wanted. The two states of the cycle lead to each other without waiting for
    // anything, so only the limit of 1000 ends it.
    const std::vector<Case> cases = {
        {"no state 1", [](SimData& d) { d.State(kSim3, 2, 0, 1); }, "FindSimsData: State Not Found: 1"},
        {"a jump cycle",
         [](SimData& d) {
             d.State(kSim3, 1, 4, 0, 2);
             d.State(kSim3, 2, 8, 0, 1);
         },
         "more than 1000 jump and branch states in a row"},
        {"a type-3 state without utterance", [](SimData& d) { d.State(kSim3, 1, 3); },
         "HandleMedia: Movie not set for state 1"},
        {"a listening state without utterance", [](SimData& d) { d.State(kSim3, 1, 0); },
         "Not all data found for state 1, Type 0. Trans flag: 0, Utter flag: 0, Utter required"},
        {"a movie name that leaves its folder",
         [](SimData& d) {
             d.State(kSim3, 1, 3, 1).m_strMovie = "/../../etc/passwd";
             d.Utter(kSim3, 1);
         },
         "leaves the movie folder"},
    };
    for (const auto& c : cases) {
        log.clear();
        SimData local;
        c.build(local);
        Basic m(local, SimsVariant::Basic);
        m.screenData.m_nSimNumber = 3;
        ASSERT_EQ(m.Init(), S_OK) << c.what;
        // The result is not checked; what counts is the log line and that the call returns.
        m.Command(1);
        advance(100, 10);
        EXPECT_TRUE(log.has(c.line)) << c.what;
    }
}

TEST_F(Manager, GenderAndAgeChooseTheBranch) {
    data.State(kSim3, 1, 9, 0, 40);
    // The first pair sends gender 2 to state 10, the last sends ages up to 30 to state 20, and
    // when neither fits the state's own next state 40 is taken.
    data.Trans(kSim3, 1, {{2, 10}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {30, 20}});
    for (int id : {10, 20, 40}) {
        data.State(kSim3, id, 0, 1);
    }
    // All three targets listen and name utterance 1; without it entering them would fail.
    data.Utter(kSim3, 1);
    struct Case {
        int gender;
        int age;
        int state;
    };
    // Ages 29, 30 and 31 stand on both sides of the limit: 30 still belongs to state 20, and 31
    // goes on to 40.
    for (const auto& c : std::vector<Case>{{2, 50, 10}, {1, 30, 20}, {1, 29, 20}, {1, 31, 40}}) {
        Basic m(data, SimsVariant::Basic);
        m.screenData.m_nSimNumber = 3;
        // Set before the course starts, because state 1 branches on them as soon as it is entered.
        m.screenData.m_eGender = c.gender;
        m.screenData.m_iAge = c.age;
        ASSERT_EQ(m.Init(), S_OK);
        ASSERT_EQ(m.Command(1), S_OK);
        EXPECT_EQ(m.manager.GetStateEngine()->GetCurrentState()->m_iSTATE_ID, c.state) << c.gender << " " << c.age;
    }
}
