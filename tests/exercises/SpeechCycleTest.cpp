// The listening cycle over the speech server and the scripted engine: which phrase a result names,
// the threshold, the time limit on the gauge, the engine's recovery, a context that cannot be opened,
// a microphone that does not start, the host's log texts, and the card game's settings.
#include <gtest/gtest.h>

#include "SpeechCycleFixture.h"
#include "exercises/SpeechCycle.h"
#include "framework/ButtonFlex.h"
#include "framework/EditBox.h"
#include "framework/Picture.h"
#include "framework/Timer.h"
#include "speech/KWSpeechClient.h"
#include "speech/RecordMeter.h"

namespace {

using namespace exercise_test;

// A host window: its MSG_SR_DONE goes through the cycle's handler; accepted indexes are kept.
class Host : public TPicture {
public:
    std::unique_ptr<SpeechCycle> cycle;
    std::vector<int> accepted;
    std::vector<long long> done; // every MSG_SR_DONE's index

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == MSG_SR_DONE) {
            // The index crosses the message as a WPARAM and goes back through a signed type of
            // pointer size, so an unrecognised result is kept in done as -1.
            done.push_back(static_cast<long long>(static_cast<std::intptr_t>(wParam)));
            // The callback runs for a recognised phrase only: -1 goes into done but not into
            // accepted, which lets a test tell a posted result from an accepted one.
            cycle->OnSRDone(wParam, [this](int i) { accepted.push_back(i); });
            return 1;
        }
        return TPicture::WindowProc(message, wParam, lParam);
    }
};

class SpeechCycleTest : public SpeechExerciseTest {
protected:
    SpeechCycleTest() : SpeechExerciseTest("UNRECOGNIZABLE = \"Say it again\"\n") {}
    void SetUp() override {
        SpeechExerciseTest::SetUp();
        ASSERT_TRUE(host.CreateBlank(0, Rect{0, 0, 400, 200}, &frame));
        ASSERT_TRUE(gauge.Create(0, Rect{0, 0, 100, 10}, &host, 99));
        gauge.SetRange(0, 100);
        ASSERT_TRUE(line.Create(0, Rect{0, 20, 300, 40}, &host, 112));
        record.Create("RECORD", 0, 50, 100, 80, &host, 12, 13, 4, "DEFAULT", "", 0);
        ASSERT_TRUE(record.HasWindow());
        SpeechCycleConfig config;
        config.window = host.GetSafeHwnd();
        config.gauge = &gauge;
        config.recordButton = &record;
        config.messageLine = &line;
        // The phrases are read when the cycle asks for them, not copied here, so a test may
        // replace them after SetUp and before it listens.
        config.phrases = [this] { return phrases; };
        config.texts = SeeItSayItTexts();
        host.cycle = std::make_unique<SpeechCycle>(std::move(config));
    }
    void TearDown() override {
        // The cycle has to go first. It holds pointers to the gauge, the button and the line,
        // which are declared after host and so destroyed before it, and the base's TearDown goes
        // on to destroy the server.
        host.cycle.reset();
        SpeechExerciseTest::TearDown();
    }
    SpeechCycle& Cycle() { return *host.cycle; }
    void Listen() {
        // The button starts disabled, so finding it enabled later proves that the cycle switched
        // it on.
        record.Enable(0);
        ASSERT_TRUE(Cycle().SROpen("EN50VCBNa"));
        ASSERT_TRUE(Cycle().IsListening());
    }
    // The gauge timer's tick after `ms` more milliseconds.
    void Tick(std::uint32_t ms) {
        // The clock moves before the timer fires, because the tick works out the elapsed time from
        // it. One call gives one tick however large ms is.
        clock.advance(ms);
        // Once listening has ended there is no timer and nothing fires. The pointer is not touched
        // after Fire, since the tick at the limit deletes the timer.
        if (TTimer* timer = Cycle().GetTimer()) timer->Fire();
    }
    std::string Line() const { return ui::getWindowText(line.GetSafeHwnd()); }

    Host host;
    TRecordMeter gauge;
    TEditBox line{256, 0, 0xFFFFFF, 0};
    TButtonFlex record;
    std::vector<std::string> phrases{"la casa", "el perro", "el gato"};
};

TEST_F(SpeechCycleTest, AResultNamesThePhraseItMatchesAboveThirty) {
    using Entry = platform::speech::ScriptedEngine::Entry;
    // posted is an index into phrases, or -1. Scores are divided by 100 as whole numbers and must
    // then exceed 30: 3050 becomes 30 and fails, 3100 becomes 31 and passes.
    const struct {
        const char* what;
        std::vector<Entry> said;
        long long posted;
    } cases[] = {
        {"best is the second phrase", {{"el perro", 4500}}, 1},
        {"30 after division is not enough", {{"el perro", 3050}}, -1},
        {"31 is", {{"el perro", 3100}}, 1},
        {"third of the n-best list is the first phrase", {{"un libro", 5000}, {"una mesa", 4000}, {"la casa", 3600}}, 0},
        {"a lower result matches the first, the best the third", {{"el gato", 4000}, {"la casa", 3900}}, 2},
        {"letter case aside", {{"EL GATO", 4000}}, 2},
        {"nothing of the list", {{"un libro", 9000}}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one cycle and host, so the traces of the last one are cleared; a
        // leftover "Say it again" would fail the next recognised case.
        host.done.clear();
        host.accepted.clear();
        line.SetText("");
        Listen();
        Say(c.said);
        EXPECT_EQ(host.done, std::vector<long long>{c.posted});
        EXPECT_FALSE(Cycle().IsListening());
        if (c.posted >= 0) {
            EXPECT_EQ(host.accepted, std::vector<int>{static_cast<int>(c.posted)});
            EXPECT_EQ(Line(), "");
            EXPECT_FALSE(record.IsEnabled()) << "the host decides when the button comes back";
        } else {
            EXPECT_TRUE(host.accepted.empty());
            EXPECT_EQ(Line(), "Say it again");
            EXPECT_TRUE(record.IsEnabled());
        }
    }
}

TEST_F(SpeechCycleTest, AccentedLettersMatchWithoutCaseAndPhrasesAreCleaned) {
    // "está" and "ESTÁ" in the program's single-byte encoding; the expected phrase has a note to clean away.
    phrases = {"el perro", "Est\xe1 bien (formal)"};
    Listen();
    Say({{"EST\xc1 BIEN", 5000}});
    // Index 1 needs both steps: the bracketed note dropped from the phrase, and byte E1 taken as
    // equal to its capital C1, which a case fold for ASCII letters alone would keep apart.
    EXPECT_EQ(host.accepted, std::vector<int>{1});
}

TEST_F(SpeechCycleTest, AWeakResultPostsNothingAndTheLimitEndsListeningOnAFullGauge) {
    Listen();
    // A best score of 20 is dropped and listening goes on, unlike the 3050 in the case table,
    // which ends the cycle with -1.
    Say({{"el perro", 2000}});
    EXPECT_TRUE(host.done.empty());
    EXPECT_TRUE(Cycle().IsListening());
    Tick(2500);
    // Half of the 5000 ms limit fills half of the range: 2500 * 100 / 5000 = 50.
    EXPECT_EQ(gauge.GetPos(), 50);
    EXPECT_FALSE(record.IsEnabled());
    // The tick at the limit deletes the timer that calls it.
    Tick(2500);
    EXPECT_EQ(gauge.GetPos(), 100);
    EXPECT_FALSE(Cycle().IsListening());
    EXPECT_EQ(Cycle().GetTimer(), nullptr);
    EXPECT_TRUE(record.IsEnabled());
    EXPECT_EQ(Line(), "");
    // Results travel as posted messages, so the queue is emptied before the test concludes that
    // none was sent.
    desk.pumpPending();
    EXPECT_TRUE(host.done.empty()) << "a time-out ends the cycle silently";
}

TEST_F(SpeechCycleTest, AResultAfterTheLimitIsStillJudgedButShowsNothingWhenUnrecognised) {
    Listen();
    Tick(5000);
    ASSERT_FALSE(Cycle().IsListening());
    // The recognizer hands in a result that was under way.
    SRResultRecord late{"el gato", "", 4000};
    // The callback only posts; the host's handler runs later in pumpPending, in posting order.
    // Here 4000 gives 40, enough for index 2, and the second record gives -1.
    SpeechCycle::SRResult(&late, &Cycle());
    SRResultRecord nothing{"un libro", "", 4000};
    SpeechCycle::SRResult(&nothing, &Cycle());
    desk.pumpPending();
    EXPECT_EQ(host.done, (std::vector<long long>{2, -1}));
    EXPECT_EQ(host.accepted, std::vector<int>{2});
    // The same miss while listening would show "Say it again"; after the limit the line stays
    // empty.
    EXPECT_EQ(Line(), "");
}

TEST_F(SpeechCycleTest, RecoverWhileListeningIsUnrecognisedThenListeningStops) {
    Listen();
    // The engine leaves Recover by itself once the microphone is switched off.
    engine->postState(server->GetRecognizer(), platform::speech::kStateRecover);
    engine->postState(server->GetRecognizer(), platform::speech::kStateSleep);
    desk.pumpPending();
    // The two states together bring exactly one -1, so the stop does not add a second result.
    EXPECT_EQ(host.done, std::vector<long long>{-1});
    EXPECT_EQ(Line(), "Say it again");
    EXPECT_FALSE(Cycle().IsListening());
    EXPECT_EQ(Cycle().GetTimer(), nullptr);
    EXPECT_TRUE(log.has("CExSeeItSayIt ==> State Recover"));
    EXPECT_TRUE(log.has("CExSeeItSayIt::SRState: Stop Hit"));
    // Without a host the state is logged and dropped.
    SpeechCycle::SRState(7, 0, nullptr);
    EXPECT_TRUE(log.has("Could not get a valid view"));
}

TEST_F(SpeechCycleTest, AContextThatCannotOpenLeavesNoClientAndNothingPosted) {
    engine->failNext("asrCtxOpen", 1);
    // Disabled beforehand, so that a failure path which wrongly enabled the button would show.
    record.Enable(0);
    EXPECT_FALSE(Cycle().SROpen("EN50VCBNc"));
    EXPECT_EQ(Cycle().GetClient(), nullptr);
    EXPECT_FALSE(Cycle().IsListening());
    EXPECT_FALSE(record.IsEnabled()) << "the button stays as the host left it";
    EXPECT_TRUE(log.has("SpeechRec OpenContext -- Err: 6"));
    EXPECT_TRUE(log.has("Speech Rec Not Started -- Err: 6"));
    desk.pumpPending();
    EXPECT_TRUE(host.done.empty());
}

TEST_F(SpeechCycleTest, AMicrophoneThatDoesNotStartLeavesTheContextOpenWithoutTimer) {
    engine->failNext("asrRecStart", 1);
    // SROpen answers for the context only: it returns true although the microphone failed, so a
    // caller must ask IsListening as well.
    ASSERT_TRUE(Cycle().SROpen("EN50VCBNa"));
    EXPECT_NE(Cycle().GetClient(), nullptr);
    EXPECT_FALSE(Cycle().IsListening());
    EXPECT_EQ(Cycle().GetTimer(), nullptr);
    EXPECT_TRUE(log.has("CExSeeItSayIt ==> SRStart  Error: 1"));
    // The next open replaces the client and listens.
    ASSERT_TRUE(Cycle().SROpen("EN50VCBNa"));
    EXPECT_TRUE(Cycle().IsListening());
}

TEST_F(SpeechCycleTest, TheStepsLogTheHostsTexts) {
    Listen();
    // The tick has to come before the result, because the result ends listening and leaves no
    // timer to log the update.
    Tick(50);
    Say({{"un libro", 5000}, {"el perro", 2600}});
    const std::vector<std::string> expected = {
        "CExSeeItSayIt ==> SROpen: EN50VCBNa",
        "SpeechRec OpenContext -- Err: 0",
        "CExSeeItSayIt ==> SRStart  Error: 0",
        "CExSeeItSayIt ==> SRTimerUpdate",
        "CExSeeItSayIt ==> SRResult",
        "CExSeeItSayIt ==> Looing For :Got un libro",
        "CExSeeItSayIt ==> f w: la casa",
        "CExSeeItSayIt ==> Walking Results : un libro",
        "CExSeeItSayIt ==> Walking Results : el perro",
        "CExSeeItSayIt::OnSRDone -1 1",
        "CExSeeItSayIt ==> SRStop -- Error: 0",
    };
    // Each text is looked up anywhere in the log, so the order is not checked, but the spelling
    // must stay as the cycle writes it.
    for (const std::string& text : expected) EXPECT_TRUE(log.has(text)) << text;
    // The second phrase matched a lower result scoring 26: not enough.
    EXPECT_EQ(host.done, std::vector<long long>{-1});
}

TEST_F(SpeechCycleTest, TheCardGameTicksWithoutLimitOrGauge) {
    int ticks = 0;
    SpeechCycleConfig config;
    // Gauge, button and message line are left unset here, so the cycle has to run without them.
    config.window = host.GetSafeHwnd();
    config.periodMs = 250;
    config.timeoutMs = 0;
    config.onTick = [&] { ++ticks; };
    config.phrases = [this] { return phrases; };
    config.texts = SeeItSayItTexts();
    host.cycle = std::make_unique<SpeechCycle>(std::move(config));
    ASSERT_TRUE(Cycle().SROpen("EN50VCBN"));
    ASSERT_NE(Cycle().GetTimer(), nullptr);
    EXPECT_EQ(Cycle().GetTimer()->GetDelay(), 250u);
    Tick(60000);
    EXPECT_TRUE(Cycle().IsListening());
    // onTick runs once for each firing of the timer, not once for each 250 ms that passed: 60000
    // ms in one step still count as 1. With timeoutMs at 0 that minute does not end listening
    // either.
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(gauge.GetPos(), 0);
    Cycle().Hide();
    EXPECT_FALSE(Cycle().IsListening());
}

TEST(GrammarPart, ListKindsPickTheContextLetter) {
    // Kinds 1 and 4 share part 0. Kind 0 has no part and gives -1, yet its letter is still c, so
    // the letter alone does not tell it from kind 3.
    const struct {
        unsigned kind;
        int part;
        const char* letter;
    } cases[] = {{4, 0, "a"}, {1, 0, "a"}, {2, 1, "b"}, {3, 2, "c"}, {0, -1, "c"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(GrammarPartOfListKind(c.kind), c.part);
        EXPECT_STREQ(GrammarPartLetter(GrammarPartOfListKind(c.kind)), c.letter);
    }
}

} // namespace
