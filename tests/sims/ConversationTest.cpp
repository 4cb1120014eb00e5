// The conversation's manager: every record of the chapter, hints, listening by voice only, and the
// layout origin of its positions.
#include "SimsTestSupport.h"

#include "framework/QuickTimeWin.h"

using namespace simstest;

namespace {

// Puts three states in the records, each with its own case: state 1 has an utterance, an action
// and a source, state 2 names utterance 2, which does not exist, and state 3 has an utterance
// whose movie has no length. The simulation keys (901, 17, 33, 34, 5, 6, 7) differ on purpose, so
// a lookup that compared them would lose the links between state, utterance, action and source.
class Conversation : public SimsFixture {
protected:
    using Conv = ManagedScreen<CConvSimsManager>;

    void SetUp() override {
        SimsFixture::SetUp();
        // States of a downloaded conversation carry whatever simulation key they were made with.
        auto& first = data.State(901, 1, 0, 1);
        first.m_nBackgroundID = 4;
        auto& u = data.Utter(17, 1, "Good morning");
        u.m_strResponse1 = "Morning!";
        u.m_nMovieValue1 = 30;
        u.m_nMovieValue2 = 40;
        data.Action(33, 1, 5, 3);
        data.Source(34, 5, 100, 50);
        // Shares background 4 with state 1, while state 3 has 6. The background test depends on
        // this pairing.
        auto& second = data.State(5, 2, 3, 2);
        second.m_nBackgroundID = 4;
        data.State(6, 3, 0, 9).m_nBackgroundID = 6;
        data.Utter(7, 9, "No movie", 0);
    }
    std::unique_ptr<Conv> Make() {
        auto m = std::make_unique<Conv>(data, SimsVariant::Conversation);
        // The origin is added to the positions in the records: the movie at 30, 40 lands on 37, 49
        // and the object at 100, 50 on 107, 59.
        m->screen.origin = {7, 9};
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_EQ(m->Init(), S_OK);
        return m;
    }
    // The managers are locals of the tests, so they are gone before these records are destroyed.
    SimData data;
};

} // namespace

TEST_F(Conversation, InitialisationResetsOnceAndFindsEveryRecordOfTheChapter) {
    auto m = Make();
    EXPECT_EQ(log.count("CONV: ResetInternal"), 1u);
    SimsInitStruct init;
    // Make has already initialised the manager, so a second call answers S_FALSE.
    EXPECT_EQ(m->manager.InitSimsManager(&init), S_FALSE);
    EXPECT_EQ(m->screenData.m_stAllStruct.State(), nullptr) << "not yet initialised when it reset";
    ASSERT_EQ(m->manager.InitForState(1), S_OK);
    EXPECT_EQ(m->screenData.m_strHint1, "Good morning");
    EXPECT_EQ(m->screenData.m_nMovieX, 37);
    EXPECT_EQ(m->screenData.m_nMovieY, 49);
    ASSERT_EQ(m->screenData.m_mapAO.size(), 1u);
    const auto& ao = m->screenData.m_mapAO.begin()->second;
    const ui::Rect placed = ui::getWindowRect(ao->GetSafeHwnd());
    // The window rectangle is in desktop coordinates. Turning it into the stub screen's own keeps
    // the check independent of where that window stands.
    const ui::Point inScreen = ui::screenToClient(m->screen.GetSafeHwnd(), {placed.left, placed.top});
    EXPECT_EQ(inScreen, (ui::Point{107, 59}));
    EXPECT_EQ(m->manager.GetResID(0, 12), "ANI_CONV_AO_12");
    EXPECT_EQ(m->manager.GetResID(2, 3), "ANI_CONV_BCK_3");
    EXPECT_EQ(m->manager.GetResID(1, 3), "");
    // Negative ids are ids like any other here.
    SimsAllStruct out;
    // Looks up state -1 by its plain id. The basic manager would read a negative id as a label;
    // here the log line names -1 itself.
    FindDataStruct find{1, -1, ""};
    EXPECT_EQ(m->manager.FindSimsData(&find, &out), E_INVALIDARG);
    EXPECT_TRUE(log.has("FindSimsData: State Not Found: -1"));
}

TEST_F(Conversation, HintsByLevelAndOtherRequests) {
    auto m = Make();
    ASSERT_EQ(m->manager.InitForState(1), S_OK);
    struct Case {
        int command;
        int level;
        HRESULT code;
        std::string hint;
    };
    // Level 0 gives the spoken line, level 2 the first response, and level 7 falls back to the
    // same response. A command that is not a hint or listening request fails and leaves the text
    // empty.
    for (const auto& c : std::vector<Case>{{0, 0, S_OK, "Good morning"}, {0, 1, S_OK, "Hola"}, {0, 2, S_OK, "Morning!"},
                                           {0, 7, S_OK, "Morning!"}, {2, 0, SIMS_E_BADCOMMAND, ""}}) {
        // A new request for each case, so that no hint from the case before can pass for this
        // one's.
        SRStruct request;
        request.m_eCommand = c.command;
        request.m_nLevel = c.level;
        EXPECT_EQ(m->manager.HandleSR(&request), c.code);
        EXPECT_EQ(std::string(request.m_pszText), c.hint);
    }
    EXPECT_TRUE(log.has("HandleSR: Wrong type of command argument 2 Code 80040204"));

    // State 2 has no utterance, so the hint request still succeeds but returns empty text, and the
    // replay below succeeds without queueing a movie.
    ASSERT_EQ(m->manager.InitForState(2), S_OK);
    SRStruct hint;
    hint.m_eCommand = 0;
    ASSERT_EQ(m->manager.HandleSR(&hint), S_OK);
    EXPECT_EQ(std::string(hint.m_pszText), "") << "a state without utterances has no hints";

    MediaStruct replay;
    replay.m_eCommand = 2;
    EXPECT_EQ(m->manager.HandleMedia(&replay), S_OK);
    EXPECT_EQ(m->screenData.m_queue.GetWaitingCount(), 0u);
}

TEST_F(Conversation, AMovieOfNoLengthIsQueuedAndANewBackgroundHidesTheMovie) {
    auto m = Make();
    ASSERT_EQ(m->manager.InitForState(1), S_OK);
    ASSERT_EQ(m->manager.InitForState(3), S_OK);
    EXPECT_EQ(m->screen.backgrounds, (std::vector<std::string>{"ANI_CONV_BCK_4", "ANI_CONV_BCK_6"}));
    // One hide for the first background and one for the change from 4 to 6.
    EXPECT_EQ(log.count("CQUE: HideClients"), 2u);
    MediaStruct movie;
    EXPECT_EQ(m->manager.HandleMedia(&movie), S_OK);
    EXPECT_EQ(m->screenData.m_queue.GetWaitingCount(), 1u);
    log.clear();
    // Going from state 3 back to state 1 changes the background from 6 to 4 and hides the movie
    // once; state 2 also has 4 and adds no second hide.
    ASSERT_EQ(m->manager.InitForState(1), S_OK);
    ASSERT_EQ(m->manager.InitForState(2), S_OK);
    EXPECT_EQ(log.count("CQUE: HideClients"), 1u) << "the same background leaves the movie on show";
}

TEST_F(Conversation, EachListeningTurnStartsItsTimerAnew) {
    auto m = Make();
    ASSERT_EQ(m->Command(1), S_OK);
    auto& queue = m->screenData.m_queue;
    // The first request of a turn is thrown away by EmptyQueue before it can run. Setting the
    // ready event lets the second start while the clock moves, so four requests in two turns start
    // two timers.
    for (int turn = 0; turn < 2; ++turn) {
        SRStruct listen;
        ASSERT_EQ(m->manager.HandleSR(&listen), S_OK);
        queue.EmptyQueue();
        queue.ReadyEvent().set();
        ASSERT_EQ(m->manager.HandleSR(&listen), S_OK);
        advance(100);
    }
    EXPECT_EQ(m->screen.listeningTimers, 2);
    EXPECT_EQ(m->screenData.m_nButtonStatus, 2);
}
