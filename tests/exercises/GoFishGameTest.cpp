// The card game's rules and turns on a fake screen: whole seeded games from the first step to the
// end, the entry and step tables, the learner's answers and hints, Dorvo's asks, the media rules
// (busy, a movie that did not open, sound off), the idle count and the speech scores.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/ProgramResources.h"
#include "exercises/games/GoFishGame.h"
#include "framework/StringTable.h"
#include "platform/core/Clock.h"
#include "platform/core/CrtRandom.h"
#include "tests/exercises/GoFishFakePort.h"

namespace {

using gofish_test::FakePort;

std::vector<GoFishWord> Words(int count) {
    std::vector<GoFishWord> words;
    static const char* const kArticles[] = {"the", "a", "l'", ""};
    for (int i = 0; i < count; ++i) {
        GoFishWord w;
        w.key = static_cast<std::uint32_t>(100 + i * 3);
        w.flags = kGoFishWordFlag | 1;
        w.article = kArticles[i % 4];
        w.word = "word" + std::to_string(i);
        w.nativeArticle = "el";
        w.nativeWord = "palabra" + std::to_string(i);
        w.sound = "SND_W" + std::to_string(i);
        w.picture = "ANI_W" + std::to_string(i);
        words.push_back(w);
    }
    // Unmarked words never make cards.
    GoFishWord other;
    other.key = 99;
    other.flags = 7;
    words.push_back(other);
    return words;
}

class GoFishGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool loaded = LoadProgramResources();
        ASSERT_TRUE(loaded);
        previousClock = platform::setClock(&clock);
    }
    void TearDown() override { platform::setClock(previousClock); }

    // A new game up to its opening segment, to be dealt at `seconds`.
    void Open(int words, std::int64_t seconds) {
        clock.setWallMs(seconds * 1000);
        game.Reset();
        game.InitData(Words(words));
        game.SetState(22);
        port.PostStep();
        Pump();
    }
    // A new game up to the end of the opening segment, dealt at `seconds`.
    void Start(int words, std::int64_t seconds) {
        Open(words, seconds);
        EXPECT_EQ(port.playing, 1700);
        EndSegment();
        Pump();
    }

    void Record() {
        if (trace.empty() || trace.back() != game.State()) trace.push_back(game.State());
    }
    // Runs what was posted, then lets a notified sound end, until nothing is left but a segment.
    void Pump() {
        for (int guard = 0; guard < 10000; ++guard) {
            Record();
            if (!port.queue.empty()) {
                const auto event = port.queue.front();
                port.queue.pop_front();
                if (event == FakePort::kStep) game.Step();
                if (event == FakePort::kIdle) game.OnIdle();
                if (event == FakePort::kSegmentFailed) game.OnSegmentFailed();
                if (event == FakePort::kSoundDone) game.OnSoundDone();
                continue;
            }
            if (port.soundPlaying) {
                port.soundPlaying = false;
                port.queue.push_back(FakePort::kSoundDone);
                continue;
            }
            Record();
            return;
        }
        FAIL() << "the game never settles";
    }
    void EndSegment() {
        if (port.playing == -1) return;
        port.playing = -1;
        game.OnSegmentDone();
        Record();
    }
    // The slot showing hand index `index` (paging to it), or -1.
    int SlotOf(int index) {
        if (index < game.PagePosition() || index >= game.PagePosition() + 5) game.ShowPage(index);
        return index - game.PagePosition();
    }
    void Type(const std::string& text) {
        port.answer = text;
        game.ProcessAnswer();
        Pump();
    }

    // Plays until the game waits in a state no learner move leaves. On his turn the learner asks for
    // his cards in order and answers right; to Dorvo he gives the asked card, or fishes; every third
    // answer to Dorvo he clicks a wrong card or fishes while holding the card.
    void Play() {
        int answers = 0;
        for (int moves = 0; moves < 2000; ++moves) {
            Pump();
            if (port.playing != -1) {
                EndSegment();
                continue;
            }
            const int state = game.State();
            if (state == 3 && game.PlayerCount() > 0) {
                game.OnButton(static_cast<unsigned>(1602 + SlotOf(moves % game.PlayerCount())));
            } else if (state == 4) {
                Type(game.ExpectedAnswer());
            } else if (state == 7) {
                const int picked = game.DorvoHand()[static_cast<std::size_t>(game.DorvoPick())];
                int held = -1;
                for (int i = 0; i < game.PlayerCount(); ++i)
                    if (game.PlayerHand()[static_cast<std::size_t>(i)] == picked) held = i;
                const bool mistake = ++answers % 3 == 0;
                if (held >= 0 && !mistake)
                    game.OnButton(static_cast<unsigned>(1602 + SlotOf(held)));
                else if (mistake && game.PlayerCount() > 0 && held != 0)
                    game.OnButton(static_cast<unsigned>(1602 + SlotOf(0)));
                else
                    game.OnButton(1612);
            } else {
                return;
            }
        }
        FAIL() << "the game never ends";
    }

    platform::FakeClock clock{1000, 0};
    platform::Clock* previousClock = nullptr;
    FakePort port;
    GoFishGame game{port};
    std::vector<int> trace;
};

TEST(GoFishTexts, CombinesFormatsCutsAndParses) {
    EXPECT_EQ(GoFishCombine("", "casa"), "casa");
    EXPECT_EQ(GoFishCombine("l'", "eau"), "l'eau");
    EXPECT_EQ(GoFishCombine("the", "house"), "the house");
    EXPECT_EQ(GoFishFormatHint("Put %c at %d.", 'x', 3), "Put x at 3.");
    EXPECT_EQ(GoFishFormatHint("%s %d %d %c %c 100%", 'x', 3), "%s 3 %d x %c 100%");
    EXPECT_EQ(GoFishFormatHint("%n%p%", 'x', 3), "%n%p%");
    EXPECT_EQ(GoFishCutContinuation("the house, -s"), "the house");
    EXPECT_EQ(GoFishCutContinuation("the house,-s"), "the house");
    EXPECT_EQ(GoFishCutContinuation(", -s"), ", -s");
    EXPECT_EQ(GoFishCutContinuation("a, b"), "a, b");
    long start = 0, end = 0;
    ASSERT_TRUE(GoFishParseSegment("1:02:03,3:18:15", start, end));
    EXPECT_EQ(start, 36000 + 2 * 600 + 3 * 20);
    EXPECT_EQ(end, 3 * 36000 + 18 * 600 + 15 * 20);
    for (const char* bad : {"", "1:02:03", "1:02,1:03:00", "1:02:03,1:02:3x", "1:60:00,2:00:00", "1:00:30,2:00:00"})
        EXPECT_FALSE(GoFishParseSegment(bad, start, end)) << bad;
}

TEST_F(GoFishGameTest, EverySegmentEntryLiesInTheMovie) {
    int count = 0;
    for (unsigned id = 1700; id <= 1784; ++id) {
        const auto entry = framework::ProgramStringTable().Find(id);
        if (!entry || (id >= 1714 && id <= 1738) || (id >= 1740 && id <= 1744)) continue;
        long start = 0, end = 0;
        ASSERT_TRUE(GoFishParseSegment(*entry, start, end)) << id;
        EXPECT_LT(start, end) << id;
        EXPECT_LE(end, 198500 * 600 / 1000) << id;
        ++count;
    }
    EXPECT_EQ(count, 54);
    for (unsigned id : {1534u, 1730u, 1738u, 1740u, 1741u, 1742u, 1743u, 1744u})
        EXPECT_TRUE(framework::ProgramStringTable().Find(id)) << id;
    EXPECT_EQ(*framework::ProgramStringTable().Find(1743), "You drew a match.\r\nGo again!");
}

// Whole games on seeded deals: every one ends in state 17 with every pair scored by someone, or waits
// in the learner's turn when there are no cards.
TEST_F(GoFishGameTest, WholeGamesEndFinished) {
    struct Case {
        int words;
        std::int64_t seconds;
    };
    int wins = 0;
    for (const Case c : {Case{1, 5}, Case{2, 7}, Case{5, 11}, Case{6, 13}, Case{6, 1000}, Case{12, 17}, Case{12, 99}}) {
        SCOPED_TRACE(testing::Message() << c.words << " words at " << c.seconds);
        trace.clear();
        port = FakePort();
        Start(c.words, c.seconds);
        Play();
        ASSERT_FALSE(trace.empty());
        EXPECT_EQ(trace.back(), 17);
        EXPECT_EQ(game.State(), 17);
        EXPECT_EQ(game.PlayerPairs() + game.DorvoPairs() + game.PairsLeft(), c.words);
        EXPECT_EQ(port.pairs[0], game.PlayerPairs());
        EXPECT_EQ(port.pairs[1], game.DorvoPairs());
        // The end came by the rules: deck used up, no pair left or an empty hand.
        EXPECT_TRUE(game.DeckPosition() == game.DeckSize() || game.PairsLeft() == 0 || game.PlayerCount() == 0 ||
                    game.DorvoCount() == 0);
        const int result = game.PlayerPairs() >= game.DorvoPairs() ? 1757 : 1762;
        EXPECT_NE(std::find(port.segments.begin(), port.segments.end(), result), port.segments.end());
        // A win by more pairs has one of its own endings after the result; a tie or a loss nothing more.
        const int last = port.segments.back();
        if (game.PlayerPairs() > game.DorvoPairs()) {
            EXPECT_TRUE(last >= 1705 && last <= 1709) << last;
            ++wins;
        } else {
            EXPECT_EQ(last, result);
        }
        // The hands never hold two cards of one word.
        for (const auto* hand : {&game.PlayerHand(), &game.DorvoHand()}) {
            std::set<int> seen;
            for (int card : *hand)
                if (card != -1) {
                    EXPECT_TRUE(seen.insert(card).second);
                }
        }
    }
    EXPECT_GT(wins, 0) << "a win by more pairs among the games";
}

// A game the deal ends has had its whole deck drawn, each side as many cards: every word whose cards
// went to one side is a pair of that side, so the pairs are even. Such a game is a tie, the learner's
// win, shown by 1757 alone.
TEST_F(GoFishGameTest, GamesTheDealEndsAreTiesWithoutAnExtraEnding) {
    int ended = 0;
    for (int words = 1; words <= 5; ++words)
        for (std::int64_t seconds = 0; seconds < 60; ++seconds) {
            trace.clear();
            port = FakePort();
            Start(words, seconds);
            if (std::find(trace.begin(), trace.end(), 2) == trace.end()) continue;
            SCOPED_TRACE(testing::Message() << words << " words at " << seconds);
            ++ended;
            EXPECT_EQ(game.PlayerPairs(), game.DorvoPairs());
            Play();
            EXPECT_EQ(game.State(), 17);
            EXPECT_EQ(port.segments.back(), 1757);
        }
    EXPECT_GT(ended, 0);
}

TEST_F(GoFishGameTest, NoMarkedWordsWaitInTheLearnersTurn) {
    Start(0, 3);
    Play();
    EXPECT_EQ(game.State(), 3);
    EXPECT_EQ(game.PlayerCount(), 0);
    EXPECT_EQ(port.scoreLine, "0-0");
    game.OnButton(1602); // no card to select
    EXPECT_EQ(game.SelectedIndex(), -1);
    EXPECT_EQ(game.State(), 4); // the click selects the empty slot; nothing can be asked
    port.answer = "anything";
    game.ProcessAnswer();
    EXPECT_TRUE(port.boxes.empty());
}

// Finds a deal time whose shuffle of the two-word deck alternates (A B A B) or pairs up (A A B B).
std::int64_t SecondsFor(bool alternate) {
    for (std::int64_t s = 0; s < 5000; ++s) {
        platform::crtSrand(static_cast<std::uint32_t>(s));
        std::vector<int> deck = {100, 103, 100, 103};
        for (int pass = 0; pass < 25; ++pass)
            for (int i = 0; i < 4; ++i) {
                const int j = platform::crtRand() % 4;
                if (j != i) std::swap(deck[static_cast<std::size_t>(i)], deck[static_cast<std::size_t>(j)]);
            }
        if (alternate ? deck[0] == deck[2] && deck[0] != deck[1] : deck[0] == deck[1] && deck[0] != deck[2]) return s;
    }
    return -1;
}

TEST_F(GoFishGameTest, PairsInTheDealCanEndTheGame) {
    // A B A B: each side draws its pair in the deal; the game ends at once and is never played on.
    const std::int64_t abab = SecondsFor(true);
    ASSERT_GE(abab, 0);
    Start(2, abab);
    EXPECT_EQ(game.PlayerPairs(), 1);
    EXPECT_EQ(game.DorvoPairs(), 1);
    EXPECT_EQ(port.playing, 1757); // a tie is the learner's win
    EXPECT_EQ(port.messages.back(), "You won!\r\nHere's my hat.");
    EXPECT_NE(std::find(trace.begin(), trace.end(), 2), trace.end());
    EXPECT_EQ(std::find(trace.begin(), trace.end(), 3), trace.end());
    Play();
    EXPECT_EQ(game.State(), 17);
    EXPECT_EQ(port.segments.back(), 1757); // no extra segment for a tie

    // A A B B: nothing pairs in the deal; the learner asks and the first pair ends the game.
    const std::int64_t aabb = SecondsFor(false);
    ASSERT_GE(aabb, 0);
    trace.clear();
    port = FakePort();
    Start(2, aabb);
    EXPECT_EQ(game.State(), 3);
    EXPECT_EQ(game.PlayerCount(), 2);
    EXPECT_EQ(game.DorvoCount(), 2);
    Play();
    EXPECT_EQ(game.State(), 17);
}

TEST_F(GoFishGameTest, ADrawFromAUsedUpDeckEndsTheGame) {
    Start(2, SecondsFor(false));
    for (int drawer : {11, 13}) {
        SCOPED_TRACE(drawer);
        game.Arrange({100, 103, 100, 103}, 4, {100}, {103});
        game.SetBusy(false);
        port.playing = -1;
        port.queue.clear();
        game.SetState(drawer);
        game.SetBusy(false);
        port.playing = -1;
        port.PostStep();
        Pump();
        EXPECT_EQ(game.State(), 2);
    }
}

// What entering each state does.
TEST_F(GoFishGameTest, EntryTable) {
    struct Row {
        int state;
        int marker;
        bool speech;
        int firstSegment; // -1: none
        int range;
        const char* message; // nullptr: none
        const char* answer;  // nullptr: unchanged
        const char* sound;   // nullptr: none
        bool posts;
    };
    const Row rows[] = {
        {3, -1, false, -1, 0, "Your turn", "Click a card and type it", nullptr, false},
        {3, -1, true, -1, 0, "Your turn", "Click a card and say it", nullptr, false},
        {4, -1, false, -1, 0, nullptr, "Do you have", nullptr, false},
        {6, -1, false, 1710, 3, nullptr, "Click the card or Go fish", nullptr, false},
        {8, -1, false, 1766, 3, "Go fish!", nullptr, nullptr, false},
        {10, -1, false, -1, 0, nullptr, nullptr, nullptr, true},
        {10, 1, false, 1704, 1, nullptr, nullptr, nullptr, false},
        {11, -1, false, 1701, 1, nullptr, nullptr, nullptr, false},
        {12, 1, false, 1745, 3, nullptr, nullptr, nullptr, false},
        {12, 0, false, 1748, 3, nullptr, nullptr, nullptr, false},
        {12, 5, false, -1, 0, nullptr, nullptr, nullptr, false},
        {13, 1, false, 1778, 3, nullptr, nullptr, nullptr, false},
        {13, 0, false, 1781, 2, nullptr, nullptr, nullptr, false},
        {13, 7, false, -1, 0, nullptr, nullptr, nullptr, false},
        {15, -1, false, 1784, 1, "I drew a match.\r\nI go again!", nullptr, nullptr, false},
        {16, -1, false, -1, 0, "You drew a match.\r\nGo again!", nullptr, "SND_EX_PRAISE3", false},
        {20, -1, false, -1, 0, nullptr, nullptr, nullptr, false},
    };
    Start(6, 13);
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "state " << row.state << " marker " << row.marker);
        port = FakePort();
        port.window = true;
        game.SetBusy(false);
        if (game.SpeechOn() != row.speech) game.ToggleSpeech();
        game.Arrange(game.Deck(), 2, {100, 103, 106}, {109, 112});
        game.SetState(3);
        port = FakePort();
        port.window = true;
        game.SetMatchMarker(row.marker);
        EXPECT_EQ(game.MatchMarker(), row.marker);
        port = FakePort();
        port.window = true;
        game.SetBusy(false);
        game.SetState(row.state);
        EXPECT_EQ(game.State(), row.state);
        if (row.firstSegment == -1) {
            EXPECT_TRUE(port.segments.empty());
        } else {
            ASSERT_EQ(port.segments.size(), 1u);
            EXPECT_GE(port.segments[0], row.firstSegment);
            EXPECT_LT(port.segments[0], row.firstSegment + std::max(row.range, 1));
        }
        if (row.message) {
            EXPECT_EQ(port.messages.empty() ? "" : port.messages.back(), row.message);
        }
        if (row.answer) {
            EXPECT_EQ(port.answer, row.answer);
        }
        if (row.sound) {
            EXPECT_EQ(port.sounds, std::vector<std::string>{row.sound});
        }
        EXPECT_EQ(!port.queue.empty(), row.posts);
        if (row.state == 4) {
            EXPECT_EQ(port.speechStarts, row.speech ? 1 : 0);
        }
    }
    // The end: the loser hears his loss; nothing more happens once finished.
    port = FakePort();
    port.window = true;
    game.SetBusy(false);
    game.SetState(2);
    EXPECT_EQ(port.segments,
              std::vector<int>{game.PlayerPairs() < game.DorvoPairs() ? 1762 : 1757});
    game.SetBusy(false);
    game.EndGame();
    EXPECT_EQ(game.State(), 17);
    game.SetState(3);
    EXPECT_EQ(game.State(), 17);
}

TEST_F(GoFishGameTest, StepTable) {
    struct Row {
        int state;
        int after;
        int segment; // -1: none
    };
    const Row rows[] = {{2, 17, -1}, {8, 11, 1701}, {9, 6, 1710}, {20, 6, 1710}, {18, 3, 1763}, {19, 20, 1703},
                        {3, 3, -1},  {4, 4, -1},    {21, 21, -1}, {0, 0, -1}};
    Start(6, 13);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        game.Arrange(game.Deck(), 2, {100, 103, 106}, {109, 112});
        port = FakePort();
        port.window = true;
        game.SetBusy(false);
        // Into the state without its entry action, the way the step handler leaves a state.
        game.Reset();
        game.InitData(Words(6));
        game.Arrange(game.Deck(), 2, {100, 103, 106}, {109, 112});
        port.segments.clear();
        if (row.state != 0) game.SetState(row.state);
        game.SetBusy(false);
        port.segments.clear();
        port.queue.clear();
        game.Step();
        EXPECT_EQ(game.State(), row.after);
        if (row.segment == -1)
            EXPECT_TRUE(port.segments.empty());
        else
            EXPECT_TRUE(!port.segments.empty() && port.segments.back() >= row.segment &&
                        port.segments.back() < row.segment + 3);
    }
    // Nothing steps while the screen is not active.
    port.active = false;
    game.SetState(20);
    game.Step();
    EXPECT_EQ(game.State(), 20);
}

TEST_F(GoFishGameTest, TypedAnswersAndTheirHints) {
    Start(6, 13);
    ASSERT_EQ(game.State(), 3);
    game.OnButton(1602);
    ASSERT_EQ(game.State(), 4);
    const std::string expected = game.ExpectedAnswer();
    ASSERT_FALSE(expected.empty());
    struct Case {
        std::string typed;
        std::string text;
        std::pair<int, int> selection;
    };
    std::string upper = expected;
    upper[0] = static_cast<char>(upper[0] - 32);
    const std::size_t blank = expected.find(' ');
    std::vector<Case> cases = {
        {upper, std::string("Put ") + expected[0] + " at position 1.", {0, 1}},
        {expected + "s", "You have typed an answer which is too long.", {-2, -2}},
        {expected.substr(0, 2), std::string("Put ") + expected[2] + " at position 3.", {2, 3}},
    };
    if (blank != std::string::npos)
        cases.push_back({expected.substr(0, blank),
                         "A Space should be at position " + std::to_string(blank + 1) + " of your answer.",
                         {static_cast<int>(blank), static_cast<int>(blank) + 1}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        port.boxes.clear();
        port.selection = {-2, -2};
        Type(c.typed);
        ASSERT_EQ(port.boxes.size(), 1u);
        EXPECT_EQ(port.boxes[0].first, c.text);
        EXPECT_EQ(port.boxes[0].second, "The answer is incorrect");
        EXPECT_EQ(port.selection, c.selection);
        EXPECT_EQ(game.State(), 4);
    }
    // A hint text holding other directives is filled safely.
    port.boxes.clear();
    Type(expected);
    EXPECT_TRUE(port.boxes.empty());
    EXPECT_EQ(game.State() == 5 || game.State() == 21 || port.playing != -1, true);
}

TEST_F(GoFishGameTest, SpokenAnswersAndScores) {
    Start(6, 13);
    game.ToggleSpeech();
    game.OnButton(1602);
    ASSERT_EQ(game.State(), 4);
    EXPECT_TRUE(port.listening);
    const std::string expected = game.ExpectedAnswer();
    std::string upper = expected;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(game.SpeechScore(upper, 4200, {}), 42);
    EXPECT_EQ(game.SpeechScore("nothing", 4200, {{"other", 3000}, {expected, 2700}, {expected, 9900}}), 27);
    EXPECT_EQ(game.SpeechScore("nothing", 4200, {{"other", 3000}}), 0);

    // 25 is not understood: the indicator waits for a click; 26 answers.
    game.OnScore(25);
    EXPECT_EQ(port.answer, "I don't understand. Try again.");
    EXPECT_EQ(port.micState, 1);
    EXPECT_FALSE(port.listening);
    EXPECT_EQ(game.State(), 4);
    game.OnScore(0); // ignored
    EXPECT_EQ(port.micState, 1);
    game.OnScore(26);
    EXPECT_EQ(port.answer, expected);
    EXPECT_EQ(game.State(), 5);

    // Recovery: the engine stopped; the indicator is set to listen again on a click.
    port.listening = true;
    game.OnRecover();
    EXPECT_FALSE(port.listening);
    EXPECT_EQ(port.micState, 1);
}

// A word with an ending after ", -" is asked for as its article and word alone, typed or spoken: the
// card shows no ending. Typing keeps its case and its hints, measured against the cut text. Blanks at
// the ends and runs of blanks do not count; a hint's place is the one in the answer line as typed.
TEST_F(GoFishGameTest, AWordsEndingIsCutFromTheAnswerTypedOrSpoken) {
    const struct {
        const char* typed; // null: spoken
        bool right;
        const char* hint;
        int place; // the character a hint selects in the answer line; -1: no hint
    } cases[] = {
        {nullptr, true, nullptr, -1},
        {"the house", true, nullptr, -1},
        {"The house", false, "Put t at position 1.", 0},
        {"the house, -s", false, "You have typed an answer which is too long.", -1},
        {"the hous", false, "Put e at position 9.", 8},
        {"the houses", false, "You have typed an answer which is too long.", -1},
        {" the house", true, nullptr, -1},
        {"the house ", true, nullptr, -1},
        {"\tthe   house \t", true, nullptr, -1},
        {" The house", false, "Put t at position 2.", 1},
        {"the  hous", false, "Put e at position 10.", 9},
        {"thehouse", false, "A Space should be at position 4 of your answer.", 3},
        {"the ", false, "Put h at position 5.", 4},
        {"the house s", false, "You have typed an answer which is too long.", -1},
        {"  ", false, "Put t at position 1.", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "spoken");
        std::vector<GoFishWord> words = Words(2);
        words[0].article = "the";
        words[0].word = "house, -s";
        clock.setWallMs(13000);
        port = FakePort();
        game.Reset();
        game.InitData(words);
        game.Arrange({100, 103, 100, 103}, 4, {100}, {103});
        game.SetState(3);
        game.DisplayHand();
        game.OnButton(1602);
        ASSERT_EQ(game.State(), 4);
        EXPECT_EQ(game.ExpectedAnswer(), "the house, -s");
        if (c.typed) {
            Type(c.typed);
        } else {
            EXPECT_EQ(game.SpeechScore("The House", 3000, {}), 30);
            EXPECT_EQ(game.ExpectedAnswer(), "the house");
            game.OnScore(30);
            Pump();
            EXPECT_EQ(port.answer, "the house");
        }
        EXPECT_EQ(port.boxes.empty(), c.right);
        if (c.hint) {
            ASSERT_EQ(port.boxes.size(), 1u);
            EXPECT_EQ(port.boxes[0].first, c.hint);
        }
        if (c.place >= 0) {
            EXPECT_EQ(port.selection, std::make_pair(c.place, c.place + 1));
        }
        EXPECT_EQ(game.State() != 4, c.right) << game.State();
    }
}

TEST_F(GoFishGameTest, DorvoAsksAndTheLearnerAnswers) {
    Start(6, 13);
    // A single card is always the one asked for; with more, never the same index twice in a row.
    game.Arrange(game.Deck(), 6, {100, 103}, {106});
    for (int i = 0; i < 3; ++i) {
        game.SetBusy(false);
        game.SetState(6);
        EXPECT_EQ(game.DorvoPick(), 0);
    }
    game.Arrange(game.Deck(), 6, {100, 103}, {106, 109, 112});
    int previous = -2;
    for (int i = 0; i < 30; ++i) {
        game.SetBusy(false);
        game.SetState(6);
        EXPECT_NE(game.DorvoPick(), previous);
        previous = game.DorvoPick();
    }

    // Asked for a card the learner holds and clicked: Dorvo takes it and the learner's card flashes.
    game.Arrange(game.Deck(), 6, {100, 103, 106}, {106, 109});
    game.ShowPage(0);
    game.SetBusy(false);
    port = FakePort();
    port.window = true;
    game.SetState(6);
    EndSegment();
    Pump();
    ASSERT_EQ(game.State(), 7);
    const int picked = game.DorvoHand()[static_cast<std::size_t>(game.DorvoPick())];
    EXPECT_EQ(port.messages.back().rfind("Do you have\r\n", 0), 0u);
    port.flashes.clear();
    if (picked == 106) {
        game.OnButton(1604);
        EXPECT_EQ(port.flashes.size(), 1u);
        EXPECT_EQ(port.segments.back() / 1 >= 1745 && port.segments.back() <= 1747, true);
    } else {
        game.OnButton(1612); // go fish, rightly
        EXPECT_EQ(game.State(), 13);
        EXPECT_TRUE(port.segments.back() >= 1781 && port.segments.back() <= 1782);
    }
}

TEST_F(GoFishGameTest, HoldingTheCardAndFishingGivesItAnyway) {
    Start(6, 13);
    game.Arrange(game.Deck(), 6, {100, 103, 106}, {106});
    game.SetBusy(false);
    game.SetState(6);
    EndSegment();
    Pump();
    ASSERT_EQ(game.State(), 7);
    port.flashes.clear();
    game.OnButton(1612);
    EXPECT_EQ(game.State(), 12);
    EXPECT_EQ(port.flashes.size(), 2u); // shown twice
    EXPECT_EQ(port.messages.back(), "You had it:\r\nel palabra2");
    EXPECT_GE(port.segments.back(), 1748);
    EXPECT_LE(port.segments.back(), 1750);
    EXPECT_EQ(game.PlayerCount(), 2);
    EXPECT_EQ(game.DorvoCount(), 0);
}

TEST_F(GoFishGameTest, Paging) {
    Start(12, 17);
    for (int cards : {5, 6, 11}) {
        SCOPED_TRACE(cards);
        std::vector<int> hand;
        for (int i = 0; i < cards; ++i) hand.push_back(100 + 3 * i);
        game.Arrange(game.Deck(), 22, hand, {135});
        game.SetBusy(false);
        game.ShowPage(0);
        EXPECT_EQ(port.arrows, cards >= 6);
        game.PageRight();
        EXPECT_EQ(game.PagePosition(), cards > 5 ? 5 : 0);
        game.PageLeft();
        EXPECT_EQ(game.PagePosition(), 0);
        game.PageLeft();
        EXPECT_EQ(game.PagePosition(), (cards - 1) / 5 * 5);
        EXPECT_EQ(port.shown[0], true);
        EXPECT_EQ(port.shown[(cards - 1) % 5], true);
    }
    // Paging while asking goes back to selecting, listening stopped.
    game.SetState(3);
    game.ShowPage(0);
    game.OnButton(1602);
    ASSERT_EQ(game.State(), 4);
    game.PageRight();
    EXPECT_EQ(game.State(), 3);
}

TEST_F(GoFishGameTest, OpeningSkippedByAKey) {
    Open(6, 13);
    ASSERT_EQ(port.playing, 1700);
    EXPECT_TRUE(game.OnInputDown());
    EXPECT_EQ(port.playing, 1739);
    EXPECT_EQ(game.State(), 1);
    EXPECT_TRUE(game.OnInputDown()); // swallowed, nothing new while 1739 plays
    EXPECT_EQ(port.segments.back(), 1739);
    EndSegment();
    Pump();
    EXPECT_EQ(game.State(), 3);
    EXPECT_FALSE(game.OnInputDown());
}

TEST_F(GoFishGameTest, WithoutTheMovieTheGameStillDeals) {
    port.movieOpens = false;
    Open(6, 13);
    EXPECT_EQ(game.State(), 3);
    EXPECT_FALSE(game.Busy());
    EXPECT_EQ(game.CurrentSegment(), -1);
    Play();
    EXPECT_EQ(game.State(), 17);
}

TEST_F(GoFishGameTest, ReplayBeforeAnyWindowKeepsBusyUntilAKey) {
    clock.setWallMs(13000);
    game.Reset();
    game.InitData(Words(6));
    game.PlaySegment(1701, 0); // no movie window yet
    EXPECT_TRUE(game.Busy());
    game.SetState(22);
    port.PostStep();
    Pump();
    EXPECT_EQ(game.State(), 1);
    EXPECT_TRUE(port.window);
    EXPECT_EQ(port.playing, -1); // the opening could not start: busy
    EXPECT_TRUE(game.OnInputDown());
    EXPECT_EQ(port.playing, 1739);
}

TEST_F(GoFishGameTest, SoundOffAndIdle) {
    Start(6, 13);
    ASSERT_EQ(game.State(), 3);
    // Idle: nothing before 9 s; the first idle message of the run plays nothing, the next an idle segment.
    const int counter = GoFishGame::IdleCounter();
    clock.advance(9000);
    game.IdleTick();
    EXPECT_TRUE(port.queue.empty());
    clock.advance(1);
    game.IdleTick();
    ASSERT_EQ(port.queue.size(), 1u);
    port.queue.clear();
    game.OnIdle();
    game.OnIdle();
    EXPECT_EQ(GoFishGame::IdleCounter(), counter + 2);
    ASSERT_EQ(port.segments.back() >= 1769 && port.segments.back() <= 1777, true);
    EXPECT_EQ(port.eyes, 1);
    EndSegment();
    // Listening counts as activity.
    port.listening = true;
    clock.advance(20000);
    game.IdleTick();
    EXPECT_TRUE(port.queue.empty());
    port.listening = false;

    // Sound off: a notified sound completes at once, no idle is posted.
    game.ToggleSound();
    clock.advance(20000);
    game.IdleTick();
    EXPECT_TRUE(port.queue.empty());
    port.sounds.clear();
    game.OnButton(1602);
    Type(game.ExpectedAnswer());
    EXPECT_TRUE(port.sounds.empty());
    EXPECT_NE(game.State(), 5); // the step of 5 ran
    Play();
    EXPECT_EQ(game.State(), 17);
    EXPECT_TRUE(port.sounds.empty());
}

TEST_F(GoFishGameTest, MissingSoundWaitsAndMissingPictureHidesTheSlot) {
    port.missingPictures = {"ANI_W1"};
    Start(6, 13);
    int hidden = 0;
    for (int slot = 0; slot < 5; ++slot)
        if (game.SlotValue(slot) == 103) {
            EXPECT_FALSE(port.shown[slot]);
            ++hidden;
        }
    int boxes = 0;
    for (const auto& box : port.boxes) boxes += box.first.find("ANI_W1") != std::string::npos;
    EXPECT_EQ(boxes, hidden);
    // A word without its recording: the answer is right, no sound, the game waits in 5.
    game.Arrange(game.Deck(), 10, {100, 103}, {106});
    port.missingSounds = {"SND_W0"};
    game.SetState(3);
    game.ShowPage(0);
    game.OnButton(1602);
    Type(game.ExpectedAnswer());
    EXPECT_EQ(game.State(), 5);
    EXPECT_FALSE(game.Busy());
}

TEST_F(GoFishGameTest, EasterEggCountsInTheLearnersTurnOnly) {
    Start(6, 13);
    game.SetState(7);
    for (int i = 0; i < 4; ++i) game.OnButton(1629);
    EXPECT_NE(port.segments.back(), 1713);
    game.SetState(3);
    for (int i = 0; i < 3; ++i) game.OnButton(1629);
    EXPECT_NE(port.segments.back(), 1713);
    game.OnButton(1629);
    EXPECT_EQ(port.segments.back(), 1713);
    EXPECT_FALSE(game.OnButton(1614)); // the screen's own
}

} // namespace
