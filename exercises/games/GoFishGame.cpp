/*
 * Runs a card game between the learner and Dorvo as a state machine over a deck and two hands of
 * word keys. SetState does what belongs to entering a state; Step does what follows when its film
 * or sound has ended, often entering the next one. The learner's question runs through 3, 4 and 5,
 * then 10 on a hit or 8 and 11 on a miss; Dorvo's runs through 6 and 7, then 12 or 13. While
 * m_busy is set, further films and sounds are dropped, so the order of calls matters. Display,
 * media and speech are reached through m_port.
 */
#include "exercises/games/GoFishGame.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>

#include "exercises/TypedBlanks.h"
#include "platform/core/Clock.h"
#include "platform/core/CrtRandom.h"
#include "platform/core/Log.h"
#include "platform/core/TextCase.h"

namespace {

const char* Side(bool dorvo) { return dorvo ? "Dorvo" : "Plyr"; }

std::string IntText(int value) { return std::to_string(value); }

// The process-wide count of idle messages, 1 at program start.
int g_idleCounter = 1;

} // namespace

// An article ending in an apostrophe is joined directly, any other gets a blank: "l'" and "eau"
// give "l'eau", "le" and "chat" give "le chat".
std::string GoFishCombine(const std::string& article, const std::string& word) {
    if (article.empty()) return word;
    if (article.back() == '\'') return article + word;
    return article + " " + word;
}

// Replaces the first %c and the first %d, in whichever order they stand. Repeats and other percent
// signs are copied unchanged, and "%%" is no escape. With 'a' and 6, "%d: %c" gives "6: a".
std::string GoFishFormatHint(const std::string& format, char c, int number) {
    std::string out;
    bool charUsed = false, numberUsed = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == 'c' && !charUsed) {
                out += c;
                charUsed = true;
                ++i;
                continue;
            }
            if (format[i + 1] == 'd' && !numberUsed) {
                out += IntText(number);
                numberUsed = true;
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

// "beau, -belle" becomes "beau". Cutting a second time changes nothing more, which lets
// ProcessAnswer and SpeechScore both store the result back in m_expected.
std::string GoFishCutContinuation(const std::string& expected) {
    std::string text = expected;
    for (const char* cut : {", -", ",-"}) {
        const std::size_t at = text.find(cut);
        // A marker at position 0 stays, since cutting there would leave nothing to compare an
        // answer with.
        if (at != std::string::npos && at > 0) text.erase(at);
    }
    return text;
}

// Reads "m:s:f,m:s:f" into units of 1/600 second at 30 frames a second: "1:02:10" is 36000 + 1200
// + 200 = 37400. The start may already be written when the end fails, so use the results only on
// true.
bool GoFishParseSegment(const std::string& entry, long& start, long& end) {
    auto parse = [](const std::string& text, long& units) {
        int m = 0, s = 0, f = 0;
        char tail = 0;
        // The final %c matches only when something follows the third number and raises the count
        // to 4, so exactly 3 means the text ended there.
        if (std::sscanf(text.c_str(), "%d:%d:%d%c", &m, &s, &f, &tail) != 3) return false;
        if (m < 0 || s < 0 || s > 59 || f < 0 || f > 29) return false;
        units = m * 36000L + s * 600L + f * 20L;
        return true;
    };
    const std::size_t comma = entry.find(',');
    if (comma == std::string::npos) return false;
    return parse(entry.substr(0, comma), start) && parse(entry.substr(comma + 1), end);
}

GoFishGame::GoFishGame(GoFishPort& port) : m_port(port) {}

int GoFishGame::IdleCounter() { return g_idleCounter; }

// Assigns m_state directly because SetState refuses to leave 17. The speech and sound switches
// keep their settings.
void GoFishGame::Reset() {
    m_words.clear();
    m_deck.clear();
    m_player.clear();
    m_dorvo.clear();
    m_deckPos = m_playerCount = m_dorvoCount = m_playerPairs = m_dorvoPairs = m_pairsLeft = m_page = 0;
    m_selSlot = m_selIndex = -1;
    m_expected.clear();
    m_answerSound.clear();
    m_match = m_dorvoPick = m_previousPick = -1;
    m_state = 0;
    m_busy = false;
    m_eggClicks = 0;
    m_lastRest.clear();
    std::fill(std::begin(m_slotValue), std::end(m_slotValue), -1);
    m_lastActivity = platform::tickCount();
}

// Returns null for an unknown key, which callers must check. The pointer leads into m_words and is
// invalid after the next Reset or InitData.
const GoFishWord* GoFishGame::Word(int key) const {
    for (const GoFishWord& w : m_words)
        if (static_cast<int>(w.key) == key) return &w;
    return nullptr;
}

void GoFishGame::InitData(const std::vector<GoFishWord>& vocabulary) {
    LogInfo("GoFish ==> InitData");
    m_words.clear();
    for (const GoFishWord& w : vocabulary)
        if (w.flags & kGoFishWordFlag) m_words.push_back(w);
    std::sort(m_words.begin(), m_words.end(), [](const GoFishWord& a, const GoFishWord& b) { return a.key < b.key; });
    const int count = static_cast<int>(m_words.size());
    LogInfo("GoFish ==> %d words of the card game", count);
    m_pairsLeft = count;
    // Each key goes in twice: keys 4, 7 and 9 give 4, 7, 9, 4, 7, 9. One place per word is enough
    // for a hand, because AddToHand does not store the second of two equal cards. -1 marks an
    // empty place.
    m_deck.assign(static_cast<std::size_t>(2 * count), -1);
    m_player.assign(static_cast<std::size_t>(count), -1);
    m_dorvo.assign(static_cast<std::size_t>(count), -1);
    for (int i = 0; i < count; ++i) {
        m_deck[static_cast<std::size_t>(i)] = static_cast<int>(m_words[static_cast<std::size_t>(i)].key);
        m_deck[static_cast<std::size_t>(count + i)] = static_cast<int>(m_words[static_cast<std::size_t>(i)].key);
    }
    m_playerCount = m_dorvoCount = m_page = 0;
    const std::string grammar = m_port.GrammarName();
    LogInfo("GoFish ==> SpeechRec Getting %s BNF", grammar.c_str());
    m_port.OpenSpeech(grammar);
}

// Replaces deck and hands with a given position. InitData must have run, since its hand size is
// kept: shorter hands are padded with -1 and longer ones cut. Each count is the index of the first
// -1, so the cards must stand without gaps.
void GoFishGame::Arrange(std::vector<int> deck, int deckPos, std::vector<int> player, std::vector<int> dorvo) {
    const std::size_t size = m_player.size();
    m_deck = std::move(deck);
    m_deckPos = deckPos;
    player.resize(size, -1);
    dorvo.resize(size, -1);
    m_player = std::move(player);
    m_dorvo = std::move(dorvo);
    m_playerCount = static_cast<int>(std::find(m_player.begin(), m_player.end(), -1) - m_player.begin());
    m_dorvoCount = static_cast<int>(std::find(m_dorvo.begin(), m_dorvo.end(), -1) - m_dorvo.begin());
}

// The line shows pairs still to be made, then cards still in the deck: 10 words with 12 cards
// drawn and 1 pair made give "9-8".
void GoFishGame::UpdateScoreLine() {
    char text[32];
    std::snprintf(text, sizeof text, "%d-%d", m_pairsLeft, DeckSize() - m_deckPos);
    m_port.SetScoreLine(text);
}

// ---- states ----

void GoFishGame::SetState(int state) {
    // State 17 is final: later calls are ignored until Reset.
    if (m_state == 17) return;
    switch (state) {
    case 2:
        // A tie takes the second branch, together with a win.
        if (m_playerPairs < m_dorvoPairs) {
            m_port.SetMessage(m_port.Entry(1738));
            PlaySegment(1762, 0);
        } else {
            m_port.SetMessage(m_port.Entry(1730));
            PlaySegment(1757, 0);
        }
        break;
    case 3:
        m_port.SetAnswerText(m_port.AppText(m_speechOn ? "FISH_SEL_SPEAK" : "FISH_SEL_TYPE"));
        m_port.SetMessage(m_port.AppText("FISH_YOUR_TURN"));
        break;
    case 4:
        m_port.SetAnswerText(m_port.AppText("FISH_DO_YOU_HAVE"));
        if (m_speechOn) {
            m_port.SpeechStart();
        } else {
            m_port.SelectAnswer(-1, -1);
            m_port.FocusAnswer();
        }
        break;
    case 6:
        m_port.SetAnswerText(m_port.AppText("FISH_SEL_OR_CLICK"));
        PickACard();
        break;
    case 8:
        PlaySegment(1766, 3);
        m_port.SetMessage(m_port.AppText("FISH_DO_NOT_HAVE"));
        break;
    case 10:
        // After a drawn pair m_match is already -1 and the step follows at once. After a
        // successful question it is 1, so film 1704 plays first and its end brings the step.
        if (m_match == -1) {
            m_port.PostStep();
        } else {
            m_match = -1;
            PlaySegment(1704, 0);
        }
        break;
    case 11:
        PlaySegment(1701, 0);
        break;
    case 12:
        // Here m_match is no hand index: 1 means the learner gave the card Dorvo asked for, 0 that
        // it was in the hand but not given.
        if (m_match == 1) PlaySegment(1745, 3);
        if (m_match == 0) PlaySegment(1748, 3);
        break;
    case 13:
        // In this state the learner does not hold the card: 1 means another card was chosen, 0
        // that the learner rightly said no.
        if (m_match == 1) PlaySegment(1778, 3);
        if (m_match == 0) PlaySegment(1781, 2);
        break;
    case 15:
        m_port.SetMessage(m_port.Entry(1744));
        PlaySegment(1784, 0);
        break;
    case 16:
        m_port.SetMessage(m_port.Entry(1743));
        PlaySound("SND_EX_PRAISE3", true);
        break;
    default:
        break;
    }
    // Assigned last, so the entry actions above still run under the state being left.
    m_state = state;
}

// Draws one card for either side. A pair goes through state 16 or 15, whose step removes the
// matching card at m_match and scores; without a pair the turn passes to the other side.
void GoFishGame::DrawStep(bool dorvo) {
    // A draw from a used-up deck ends the game: nothing can be drawn and nothing scored any more.
    if (m_deckPos >= DeckSize()) {
        LogInfo("GoFish ==> Deck used up");
        SetState(2);
        UpdateScoreLine();
        return;
    }
    const bool pair = AddToHand(dorvo);
    if (!dorvo) {
        if (!pair) {
            // The new card was appended at the end of the hand, so its page is brought up.
            ShowPage(m_playerCount - 1);
            m_match = 1;
            SetState(6);
        } else {
            SetState(16);
        }
    } else {
        if (!pair) {
            // Drops the old selection before state 3, where the next click on a card counts as a
            // new question.
            HandleCard(-1);
            m_match = 1;
            SetState(3);
            PlaySegment(1702, 0);
        } else {
            SetState(15);
        }
    }
    UpdateScoreLine();
}

// Carries out what follows the current state. States without a case, such as 3, 4 and 17, do
// nothing here, so a film that ends while the learner is thinking does not move the game.
void GoFishGame::Step() {
    if (!m_port.IsActive()) return;
    switch (m_state) {
    case 22:
        SetState(1);
        m_port.PumpMessages();
        m_port.SetupMovie();
        PlaySegment(1700, 0);
        break;
    case 1:
        GenerateDeck();
        break;
    case 2:
        EndGame();
        break;
    case 5:
        // 21 has no case, so a second step arriving while this one is still at work, for instance
        // when messages are pumped, does nothing. The same holds for the other places that set 21.
        m_state = 21;
        CheckForMatch();
        break;
    case 6:
        m_state = 21;
        AskForCard();
        break;
    case 7: {
        // Reached when the sound of the asked word has ended: only now is the word itself added to
        // the question. The state stays 7 until the learner answers.
        std::string text = m_port.AppText("FISH_DO_YOU_HAVE") + "\r\n";
        const int pick = m_dorvoPick >= 0 && m_dorvoPick < static_cast<int>(m_dorvo.size())
                             ? m_dorvo[static_cast<std::size_t>(m_dorvoPick)]
                             : -1;
        if (const GoFishWord* w = Word(pick)) text += GoFishCombine(w->article, w->word);
        m_port.SetMessage(text);
        break;
    }
    case 8:
        m_state = 21;
        SetState(11);
        break;
    case 9:
        m_state = 21;
        SetState(6);
        break;
    case 20:
        SetState(6);
        break;
    case 10:
        UpdateScores(false);
        break;
    case 11:
        DrawStep(false);
        break;
    case 13:
        DrawStep(true);
        break;
    case 15:
        // m_match still holds the hand index that AddToHand found, so the card must be removed
        // before m_match is cleared.
        RemoveCard(true, m_match, false);
        m_match = -1;
        UpdateScores(true);
        break;
    case 12:
        UpdateScores(true);
        break;
    case 16:
        RemoveCard(false, m_match, false);
        // Cleared before state 10, which would otherwise play film 1704 as for a successful
        // question.
        m_match = -1;
        SetState(10);
        break;
    case 18:
        // The side that made a pair goes on: the learner returns to 3, while Dorvo passes through
        // 19 and 20 back to 6.
        SetState(3);
        PlaySegment(1763, 3);
        break;
    case 19:
        SetState(20);
        PlaySegment(1703, 0);
        break;
    default:
        break;
    }
    NoteRest();
}

// Shuffles, deals five cards to each side in turn, shows the hand and starts the idle timer.
void GoFishGame::GenerateDeck() {
    LogInfo("GoFish ==> Generate Deck");
    m_port.LockUpdates(true);
    // Seeded with whole seconds of wall time, so two deals within the same second use the same
    // random sequence.
    platform::crtSrand(static_cast<std::uint32_t>(platform::processClock().wallMs() / 1000));
    const int size = DeckSize();
    // Each pass swaps every place with a random one. The size check also keeps an empty deck away
    // from the modulo.
    for (int pass = 0; pass < 25 && size > 0; ++pass) {
        for (int i = 0; i < size; ++i) {
            const int j = platform::crtRand() % size;
            if (j != i) std::swap(m_deck[static_cast<std::size_t>(i)], m_deck[static_cast<std::size_t>(j)]);
        }
    }
    m_deckPos = 0;
    m_selSlot = -1;
    for (int round = 0; round < 5; ++round) {
        if (AddToHand(false)) UpdateScores(false);
        if (AddToHand(true)) UpdateScores(true);
    }
    UpdateScoreLine();
    // Pairs in the last draws may have ended the game already.
    if (m_state != 2 && m_state != 17) SetState(3);
    DisplayHand();
    m_port.LockUpdates(false);
    m_port.ShowCharBar(!m_speechOn);
    m_port.StartIdleTimer();
}

// Draws the next card. On a pair it is not stored: m_match gets the index of its twin, which stays
// in the hand, and true is returned. A used-up deck returns false and changes nothing.
bool GoFishGame::AddToHand(bool dorvo) {
    LogInfo("GoFish ==> Add to %s -- Cur: %d", Side(dorvo), m_deckPos);
    if (m_deckPos >= DeckSize()) return false;
    std::vector<int>& hand = dorvo ? m_dorvo : m_player;
    int& count = dorvo ? m_dorvoCount : m_playerCount;
    const int card = m_deck[static_cast<std::size_t>(m_deckPos)];
    bool pair = false;
    for (int i = 0; i < count; ++i) {
        if (hand[static_cast<std::size_t>(i)] == card) {
            m_match = i;
            LogInfo("GoFish ==> Drew a match");
            pair = true;
            break;
        }
    }
    if (!pair && count < static_cast<int>(hand.size())) hand[static_cast<std::size_t>(count++)] = card;
    ++m_deckPos;
    return pair;
}

// Takes out one card and closes the gap: removing index 1 from 4, 7, 9 leaves 4, 9, -1. An index
// outside the hand is ignored. The learner's card flashes before it goes, a second time if twice
// is set.
void GoFishGame::RemoveCard(bool dorvo, int index, bool twice) {
    LogInfo("GoFish ==> Remove %s Card: %d", Side(dorvo), index);
    std::vector<int>& hand = dorvo ? m_dorvo : m_player;
    int& count = dorvo ? m_dorvoCount : m_playerCount;
    if (index < 0 || index >= count) return;
    const bool wasBusy = m_busy;
    // Flashing can pump messages; with m_busy set, OnInputDown reports input as blocked and no
    // film or sound can start meanwhile.
    m_busy = true;
    if (!dorvo) {
        FlashCard(index);
        if (twice) FlashCard(index);
    }
    --count;
    for (int i = index; i < count; ++i) hand[static_cast<std::size_t>(i)] = hand[static_cast<std::size_t>(i + 1)];
    hand[static_cast<std::size_t>(count)] = -1;
    if (dorvo) {
        LogInfo("GoFish ==> Dorvo cards: %d", count);
    } else {
        LogInfo("GoFish ==> Plyr cards: %d  CurPos: %d", count, m_page);
        // When the page has lost its last card, the page before it is shown: with 6 cards and page
        // 5, removing the sixth leads to page 0.
        if (m_page < count)
            RedrawPage();
        else
            ShowPage(count - 1);
    }
    // The removal keeps whatever was already playing busy.
    m_busy = wasBusy;
}

// Moves one pair from those left to the given side. CheckScore then picks the follow-up state, 19
// after Dorvo's pair and 18 after the learner's.
void GoFishGame::UpdateScores(bool dorvo) {
    LogInfo("GoFish ==> UpdateScores : %s", Side(dorvo));
    --m_pairsLeft;
    UpdateScoreLine();
    int& pairs = dorvo ? m_dorvoPairs : m_playerPairs;
    ++pairs;
    m_port.SetPairs(dorvo, pairs);
    CheckScore(dorvo ? 19 : 18);
}

// Ends the game when the deck, the pairs or either hand has run out. Otherwise one step must
// follow, from the end of a taunt or from PostStep.
void GoFishGame::CheckScore(int next) {
    LogInfo("GoFish ==> CheckScore");
    // Entered before the end test, so that state 2 can replace it.
    SetState(next);
    if (m_deckPos >= DeckSize() || m_pairsLeft <= 0 || m_playerCount <= 0 || m_dorvoCount <= 0) {
        SetState(2);
        return;
    }
    // A taunt needs a lead of at least 4 and plays only when the leader has just scored: 5 to 1
    // qualifies, 4 to 1 does not.
    if (std::abs(m_playerPairs - m_dorvoPairs) > 3) {
        LogInfo("GoFish ==> Taunting");
        if (m_playerPairs < m_dorvoPairs && next == 19) {
            PlaySegment(1758, 4);
            return;
        }
        if (m_playerPairs > m_dorvoPairs && next == 18) {
            PlaySegment(1751, 6);
            return;
        }
    }
    m_port.PostStep();
}

void GoFishGame::EndGame() {
    LogInfo("GoFish ==> EndGame");
    SetState(17);
    // Only a win by the learner gets a closing film, one of 1705 to 1709.
    if (m_playerPairs > m_dorvoPairs) PlaySegment(1705, 5);
}

// ---- the learner's turn ----

void GoFishGame::HandleCard(int slot) {
    LogInfo("GoFish ==> HandleCard: %d", slot);
    if (m_selSlot != -1) m_port.HighlightSlot(m_selSlot, false);
    m_selSlot = slot;
    m_port.SpeechStop();
    // Needs the new m_selSlot, and must run before listening starts so that m_expected belongs to
    // this card.
    CurrentMatch();
    if (slot == -1) return;
    m_port.HighlightSlot(slot, true);
    if (m_state == 3)
        SetState(4);
    else if (m_state == 4 && m_speechOn)
        m_port.SpeechStart();
    else if (m_state == 7)
        VerifyCorrectCard(1);
}

// Finds the hand index, expected answer and sound for the selected slot. An empty slot holds -1,
// which no counted card has, so m_selIndex stays -1 and the answer empty.
void GoFishGame::CurrentMatch() {
    LogInfo("GoFish ==> Getting Current Match");
    m_selIndex = -1;
    m_expected.clear();
    m_answerSound.clear();
    if (m_selSlot < 0 || m_selSlot > 4) return;
    const int value = m_slotValue[m_selSlot];
    for (int i = m_page; i < m_playerCount; ++i) {
        if (m_player[static_cast<std::size_t>(i)] == value) {
            m_selIndex = i;
            if (const GoFishWord* w = Word(value)) {
                m_expected = GoFishCombine(w->article, w->word);
                m_answerSound = w->sound;
            }
            return;
        }
    }
}

void GoFishGame::ProcessAnswer() {
    if (m_selIndex == -1) return;
    const std::string typed = m_port.GetAnswerText();
    LogInfo("GoFish ==> ProcessAnswer: %s", typed.c_str());
    // A typed answer is the article and word as a spoken one is heard: without the ending after
    // ", -", which the card does not show. Blanks at the ends and runs of blanks do not count, on
    // either side; capitals do.
    m_expected = GoFishCutContinuation(m_expected);
    const std::string answer = EvenBlanks(typed);
    const std::string expected = EvenBlanks(m_expected);
    if (answer == expected) {
        // State 5 has no entry action; the end of the word's sound brings the step that looks for
        // the card in Dorvo's hand.
        SetState(5);
        PlaySound(m_answerSound, true);
        return;
    }
    LogInfo("GoFish ==> m_CurText: %s ID: %d", m_expected.c_str(), m_player[static_cast<std::size_t>(m_selIndex)]);
    // A blank the answer ends with was typed all the same: the hint asks for what follows it.
    std::string told = answer;
    if (!told.empty() && (typed.back() == ' ' || typed.back() == '\t')) told += ' ';
    // Finds the first difference: for "le chat" and "le chien" i stops at 5, and the hint asks for
    // 'a'. An answer that is merely too short stops at its end, so the hint names the next
    // character.
    const std::size_t shorter = std::min(told.size(), expected.size());
    std::size_t i = 0;
    while (i < shorter && told[i] == expected[i]) ++i;
    std::string text;
    if (i < expected.size()) {
        // The place is told and selected where it stands in the answer line as typed.
        const int place = static_cast<int>(TypedPlaceOf(typed, i));
        if (expected[i] == ' ')
            text = GoFishFormatHint(m_port.Entry(1742), ' ', place + 1);
        else
            text = GoFishFormatHint(m_port.AppText("FISH_WRONG_ANSWER_HINT"), expected[i], place + 1);
        m_port.SelectAnswer(place, place + 1);
    } else {
        // The whole expected text matched, so the answer only has something extra after it.
        text = m_port.Entry(1740);
    }
    m_port.MessageBox(text, m_port.Entry(1741));
    m_port.FocusAnswer();
    NoteRest();
}

// Looks for the asked card among Dorvo's. A hit takes it from both hands and leads to state 10, a
// miss to 8.
void GoFishGame::CheckForMatch() {
    const int card = m_selIndex >= 0 ? m_player[static_cast<std::size_t>(m_selIndex)] : -1;
    int found = -1;
    for (int i = 0; i < m_dorvoCount && card != -1; ++i)
        if (m_dorvo[static_cast<std::size_t>(i)] == card) {
            found = i;
            break;
        }
    if (found >= 0) {
        LogInfo("GoFish ==> CheckForMatch -- Match");
        RemoveCard(true, found, false);
        RemoveCard(false, m_selIndex, false);
        // Must be set before state 10, which reads it to tell this hit from a drawn pair.
        m_match = 1;
        SetState(10);
    } else {
        LogInfo("GoFish ==> CheckForMatch -- No Match");
        SetState(8);
    }
    // Comes last, because clearing the selection resets m_selIndex, which the search and the
    // removal still need.
    HandleCard(-1);
}

void GoFishGame::ClearSlots() {
    std::fill(std::begin(m_slotValue), std::end(m_slotValue), -1);
    m_port.ClearSlots();
}

void GoFishGame::RedrawPage() {
    m_port.LockUpdates(true);
    // DisplayHand fills only the slots it has cards for, so a shorter page would otherwise keep
    // old values behind it.
    ClearSlots();
    DisplayHand();
    m_port.LockUpdates(false);
}

// Goes on by five cards and wraps to the start: 12 cards give pages 0, 5, 10 and 0 again. A
// question already begun falls back to state 3.
void GoFishGame::PageRight() {
    if (m_state == 4) {
        m_port.SpeechStop();
        SetState(3);
    }
    m_page += 5;
    if (m_page >= m_playerCount) m_page = 0;
    LogInfo("GoFish ==> Position Set to: %d", m_page);
    RedrawPage();
}

void GoFishGame::PageLeft() {
    if (m_state == 4) {
        m_port.SpeechStop();
        SetState(3);
    }
    if (m_page < 5)
        m_page = std::max(0, (m_playerCount - 1) / 5 * 5);
    else
        m_page -= 5;
    LogInfo("GoFish ==> Position Set to: %d", m_page);
    RedrawPage();
}

// Fills the slots from m_page on and stops at the first empty place, relying on hands without
// gaps. Arrows appear from 6 cards, when one page no longer holds them all.
void GoFishGame::DisplayHand() {
    LogInfo("GoFish ==> DisplayHand: %d -- CurPos: %d", m_playerCount, m_page);
    m_port.ShowArrows(m_playerCount >= 6);
    for (int slot = 0; slot < 5; ++slot) {
        const std::size_t index = static_cast<std::size_t>(m_page + slot);
        if (index >= m_player.size() || m_player[index] == -1) break;
        const GoFishWord* w = Word(m_player[index]);
        if (!w) break;
        m_slotValue[slot] = m_player[index];
        m_port.SetSlot(slot, *w, GoFishCombine(w->nativeArticle, w->nativeWord));
    }
}

void GoFishGame::ShowPage(int index) {
    // Rounds down to the start of a page, so index 7 gives 5; the -1 of an empty hand gives 0.
    m_page = std::max(0, index) / 5 * 5;
    LogInfo("GoFish ==> Position Adjusted to: %d", m_page);
    RedrawPage();
}

void GoFishGame::FlashCard(int index) {
    LogInfo("GoFish ==> Flash Card: %d  CurPos: %d", index, m_page);
    if (index < m_page || index >= m_page + 5) {
        ShowPage(index);
        m_port.PumpMessages();
    }
    // Checked after the pumping, since a message handled there can make the screen inactive.
    if (!m_port.IsActive()) return;
    m_port.FlashSlot(index - m_page);
}

// ---- Dorvo's turn ----

void GoFishGame::PickACard() {
    LogInfo("GoFish ==> PickACard");
    if (m_dorvoCount < 2) {
        m_dorvoPick = 0;
    } else {
        // Avoids asking from the same place twice running. What is remembered is an index, not a
        // card. With a single card the loop might never end, hence the separate branch above.
        do {
            m_dorvoPick = platform::crtRand() % m_dorvoCount;
        } while (m_dorvoPick == m_previousPick);
    }
    m_previousPick = m_dorvoPick;
    PlaySegment(1710, 3);
}

void GoFishGame::AskForCard() {
    LogInfo("GoFish ==> AskForCard - %d", m_dorvoPick);
    SetState(7);
    const GoFishWord* w = m_dorvoPick >= 0 && m_dorvoPick < static_cast<int>(m_dorvo.size())
                              ? Word(m_dorvo[static_cast<std::size_t>(m_dorvoPick)])
                              : nullptr;
    PlaySound(w ? w->sound : std::string(), true);
    m_port.SetMessage(m_port.AppText("FISH_DO_YOU_HAVE"));
}

// Judges the learner's reply, 1 for a chosen card and 0 for the no button. The right card goes to
// Dorvo; if the learner holds it but did not give it, it is taken all the same; otherwise state 13
// lets Dorvo draw.
void GoFishGame::VerifyCorrectCard(int selected) {
    const int picked = m_dorvoPick >= 0 && m_dorvoPick < m_dorvoCount ? m_dorvo[static_cast<std::size_t>(m_dorvoPick)]
                                                                      : -1;
    const int selCard = m_selSlot >= 0 ? m_slotValue[m_selSlot] : -1;
    LogInfo("GoFish ==> VerifyCorrectCard  Selected: %d  SelCard: %d", selected, selCard);
    m_match = selected;
    if (selected == 1 && m_selSlot != -1 && picked != -1) {
        // The slot counts from the current page: slot 2 on page 5 is hand index 7.
        const std::size_t index = static_cast<std::size_t>(m_selSlot + m_page);
        if (index < m_player.size() && m_player[index] == picked) {
            RemoveFromDorvo(1, static_cast<int>(index));
            return;
        }
    }
    for (int i = 0; i < m_playerCount && picked != -1; ++i) {
        if (m_player[static_cast<std::size_t>(i)] == picked) {
            RemoveFromDorvo(0, i);
            return;
        }
    }
    SetState(13);
}

void GoFishGame::RemoveFromDorvo(int gave, int index) {
    LogInfo("GoFish ==> RemoveFromDorvo");
    // Set before state 12, which chooses its film by it.
    m_match = gave;
    SetState(12);
    if (gave == 0) {
        if (index < m_page || index >= m_page + 5) {
            ShowPage(index);
            m_port.PumpMessages();
        }
        std::string text = m_port.AppText("FISH_MATCH_IS") + "\r\n";
        // Read before the removal below, which shifts the later cards down.
        if (const GoFishWord* w = Word(m_player[static_cast<std::size_t>(index)]))
            text += GoFishCombine(w->nativeArticle, w->nativeWord);
        m_port.SetMessage(text);
    }
    // The highlight belongs to a slot, so it is cleared before the cards move up.
    HandleCard(-1);
    RemoveCard(true, m_dorvoPick, false);
    RemoveCard(false, index, gave == 0);
}

// ---- media ----

void GoFishGame::PlaySegment(int first, int range) {
    if (m_busy) return;
    m_busy = true;
    m_lastActivity = platform::tickCount();
    m_port.SpeechStop();
    const int id = first + (range != 0 ? platform::crtRand() % range : 0);
    LogInfo("GoFish ==> PlaySegment: %d", id);
    m_currentSegment = id;
    long start = 0, end = 0;
    if (!GoFishParseSegment(m_port.Entry(static_cast<unsigned>(id)), start, end)) {
        LogError("GoFish ==> No segment %d", id);
        m_port.PostSegmentFailed();
        return;
    }
    if (m_port.StartSegment(id, start, end) == GoFishPort::Segment::kNoMovie) m_port.PostSegmentFailed();
}

void GoFishGame::OnSegmentDone() {
    LogInfo("GoFish ==> MovieSegmentDone");
    m_currentSegment = -1;
    // Cleared before Step, or the film that the step starts would be dropped.
    m_busy = false;
    m_port.StopMovie();
    Step();
    NoteRest();
}

void GoFishGame::OnSegmentFailed() {
    m_currentSegment = -1;
    m_busy = false;
    m_port.PostStep();
}

// Only a sound with notify blocks the game and brings a step when it ends. With sound switched
// off, its end is reported at once so the game does not wait for it.
void GoFishGame::PlaySound(const std::string& name, bool notify) {
    if (m_busy) {
        LogInfo("GoFish ==> Ignoring PlaySound");
        return;
    }
    if (m_soundOn) {
        m_port.SpeechStop();
        LogInfo("GoFish ==> PlaySound: %s", name.c_str());
        m_lastActivity = platform::tickCount();
        if (!m_port.StartSound(name, notify)) {
            LogError("Could Not Create Sound");
        } else if (notify) {
            m_busy = true;
        }
        m_lastActivity = platform::tickCount();
    } else if (notify) {
        OnSoundDone();
    }
}

void GoFishGame::OnSoundDone() {
    LogInfo("GoFish ==> SoundDone");
    m_busy = false;
    m_port.PostStep();
}

// Logs the position each time the game comes to rest for the learner, for example "3 [4,9] [7]
// page 0 asked -1 deck 12 pairs 1-0". An unchanged position is not logged again.
void GoFishGame::NoteRest() {
    if (m_busy || (m_state != 3 && m_state != 7) || !m_port.IsActive()) return;
    auto hand = [](const std::vector<int>& cards, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += (i ? "," : "") + IntText(cards[static_cast<std::size_t>(i)]);
        return text;
    };
    const int asked = m_state == 7 && m_dorvoPick >= 0 && m_dorvoPick < m_dorvoCount
                          ? m_dorvo[static_cast<std::size_t>(m_dorvoPick)]
                          : -1;
    const std::string rest = IntText(m_state) + " [" + hand(m_player, m_playerCount) + "] [" + hand(m_dorvo, m_dorvoCount) +
                             "] page " + IntText(m_page) + " asked " + IntText(asked) + " deck " + IntText(m_deckPos) +
                             " pairs " + IntText(m_playerPairs) + "-" + IntText(m_dorvoPairs);
    if (rest == m_lastRest) return;
    m_lastRest = rest;
    LogInfo("GoFish ==> Learner's move %d: state %s", ++m_restCount, rest.c_str());
}

// ---- input and timers ----

void GoFishGame::OnActivity() { m_lastActivity = platform::tickCount(); }

// Returns true when the input must be ignored because something is playing.
bool GoFishGame::OnInputDown() {
    OnActivity();
    if (!m_busy) return false;
    // Input during the opening film replaces it with film 1739. m_busy has to be cleared first for
    // that to start, and since the state stays 1, its end leads to the deal.
    if (m_state == 1) {
        m_port.StopMovie();
        m_busy = false;
        PlaySegment(1739, 0);
    }
    return true;
}

bool GoFishGame::OnButton(unsigned id) {
    // The ids match CGoFishCard::GetId, 1602 plus the slot.
    if (id >= 1602 && id <= 1606) {
        HandleCard(static_cast<int>(id) - 1602);
    } else if (id == 1607) {
        PageRight();
    } else if (id == 1608) {
        PageLeft();
    } else if (id == 1612) {
        if (m_state == 7) VerifyCorrectCard(0);
    } else if (id == 1629) {
        if (m_state == 3 || m_state == 4) {
            // Counts presses only in the learner's turn; they need not follow one another
            // directly, and the fourth plays film 1713.
            if (++m_eggClicks == 4) {
                m_eggClicks = 0;
                PlaySegment(1713, 0);
            }
        }
    } else {
        return false;
    }
    NoteRest();
    return true;
}

void GoFishGame::ToggleSpeech() {
    if (m_speechOn) {
        m_speechOn = false;
        m_port.SpeechModeChanged(false);
        m_port.SpeechStop();
    } else {
        m_speechOn = true;
        m_port.SpeechModeChanged(true);
    }
    CurrentMatch();
    // Entering the same state again repeats its entry action under the new mode: state 4 starts
    // listening or puts the focus in the answer line.
    SetState(m_state);
    NoteRest();
}

void GoFishGame::IdleTick() {
    if (!m_port.IsActive()) return;
    if (m_busy || m_port.IsListening()) {
        // Playing or listening counts as activity, so the 9000 ticks begin only once both are
        // over.
        m_lastActivity = platform::tickCount();
    } else if (m_soundOn && platform::ticksSince(m_lastActivity) > 9000) {
        m_port.PostIdle();
    }
}

void GoFishGame::OnIdle() {
    // Lets every second idle message through: the counter starts at 1, so the first makes 2 and
    // returns, the second makes 3 and plays. A skipped one leaves m_lastActivity alone, so the
    // next tick can post again.
    if (++g_idleCounter % 2 == 0) return;
    m_port.StartEyes();
    PlaySegment(1769, 9);
}

// Returns the score of the first phrase equal to the expected answer apart from case, the best one
// being tried first, or 0 if none fits. Dividing by 100 turns 2650 into 26, just enough for
// OnScore, and 2599 into 25.
int GoFishGame::SpeechScore(const std::string& best, int bestScore,
                            const std::vector<std::pair<std::string, int>>& results) {
    if (m_expected.empty()) return 0;
    m_expected = GoFishCutContinuation(m_expected);
    LogInfo("GoFish ==> Looing For : %s -- Got %s", m_expected.c_str(), best.c_str());
    if (platform::cp1252::equalNoCase(best, m_expected)) return bestScore / 100;
    for (const auto& [phrase, score] : results) {
        LogInfo("GoFish ==> Walking Results : %s", phrase.c_str());
        if (platform::cp1252::equalNoCase(phrase, m_expected)) return score / 100;
    }
    return 0;
}

void GoFishGame::OnScore(int score) {
    if (score <= 0 || !m_port.IsActive()) return;
    m_port.SpeechStop();
    LogInfo("Gofish ==> Speech Score: %d", score);
    if (score < 26) {
        m_port.SetAnswerText(m_port.Entry(1534));
        m_port.SetMicState(1);
        return;
    }
    // The expected text is put in the answer line and read back by ProcessAnswer, so a spoken
    // answer follows the same path as a typed one.
    m_port.SetAnswerText(m_expected);
    ProcessAnswer();
}

void GoFishGame::OnRecover() {
    LogInfo("GoFish ==> State Recover");
    // The engine stopped listening: the indicator waits for a click to listen again.
    m_port.SpeechStop();
    m_port.SetMicState(1);
}
