#pragma once
// The card game of pairs between the learner and Dorvo: the deck of the chapter's marked words (two
// cards a word), the hands, the pairs, the filmed host's segments and the turn state machine. The
// game talks to its screen only through `GoFishPort` (movie, sounds, speech, the card slots and text
// lines, timers), so whole games run headless on a fake port; time and chance come from the process
// clock and `crtRand`.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

inline constexpr unsigned MSG_GOFISH_STEP = 0x8035;
inline constexpr unsigned MSG_GOFISH_IDLE = 0x8036;

// One vocabulary record as the game reads it.
struct GoFishWord {
    std::uint32_t key = 0;
    std::uint32_t flags = 0;
    std::string article;       // foreign article and word: the answer
    std::string word;
    std::string nativeArticle; // native article and word: shown on the card
    std::string nativeWord;
    std::string sound;
    std::string picture;
};

// The word marked for the card game.
inline constexpr std::uint32_t kGoFishWordFlag = 8;

// w alone when a is empty, a and w joined when a ends in an apostrophe, otherwise a, a blank and w.
std::string GoFishCombine(const std::string& article, const std::string& word);
// Fills a hint text: the first "%c" takes `c`, the first "%d" takes `number`; every other '%' stays
// as it is written (the text comes from the course's own settings).
std::string GoFishFormatHint(const std::string& format, char c, int number);
// The expected answer without a continuation after ", -" or ",-" (a plural ending, say).
std::string GoFishCutContinuation(const std::string& expected);
// "m:ss:ff,m:ss:ff" (frames at 30 a second) in movie units of 1/600 s; false when malformed.
bool GoFishParseSegment(const std::string& entry, long& start, long& end);

class GoFishPort {
public:
    virtual ~GoFishPort() = default;
    virtual bool IsActive() = 0;
    // Messages to the screen's own window.
    virtual void PostStep() = 0;
    virtual void PostIdle() = 0;
    // A segment that could not play because the movie did not open: the screen calls
    // `OnSegmentFailed` when the posted notice arrives.
    virtual void PostSegmentFailed() = 0;
    // Movie: creates the window and opens the movie.
    virtual void SetupMovie() = 0;
    enum class Segment { kPlaying, kNoWindow, kNoMovie };
    virtual Segment StartSegment(int id, long start, long end) = 0;
    virtual void StopMovie() = 0;
    // Sounds: false when the sound cannot be created. With notify, the end arrives as `OnSoundDone`.
    virtual bool StartSound(const std::string& name, bool notify) = 0;
    // Speech.
    virtual void OpenSpeech(const std::string& grammar) = 0;
    virtual void SpeechStart() = 0;
    virtual void SpeechStop() = 0;
    virtual bool IsListening() = 0;
    virtual void SetMicState(int state) = 0;
    // The speak mode: button frame, character bar, microphone indicator, answer line's focus.
    virtual void SpeechModeChanged(bool on) = 0;
    // Text lines.
    virtual void SetMessage(const std::string& text) = 0;
    virtual void SetAnswerText(const std::string& text) = 0;
    virtual std::string GetAnswerText() = 0;
    virtual void SelectAnswer(int from, int to) = 0; // -1, -1: all, scrolled to the caret
    virtual void FocusAnswer() = 0;
    virtual void SetPairs(bool dorvo, int pairs) = 0;
    virtual void SetScoreLine(const std::string& text) = 0;
    // Cards.
    virtual void ShowArrows(bool show) = 0;
    virtual void ClearSlots() = 0;
    // False when the picture did not load (the screen tells the learner; the slot stays hidden).
    virtual bool SetSlot(int slot, const GoFishWord& word, const std::string& text) = 0;
    virtual bool IsSlotShown(int slot) = 0;
    virtual void HighlightSlot(int slot, bool on) = 0;
    virtual void FlashSlot(int slot) = 0;
    virtual void MessageBox(const std::string& text, const std::string& caption) = 0;
    virtual void LockUpdates(bool lock) = 0;
    virtual void ShowCharBar(bool show) = 0;
    virtual void StartIdleTimer() = 0;
    virtual void StartEyes() = 0;
    virtual void PumpMessages() = 0;
    // Texts: the course's named texts and the program's string table.
    virtual std::string AppText(const char* key) = 0;
    virtual std::string Entry(unsigned id) = 0;
    virtual std::string GrammarName() = 0;
};

class GoFishGame {
public:
    explicit GoFishGame(GoFishPort& port);

    // Everything back to before set-up; the current segment is kept.
    void Reset();
    // Builds the deck from the marked words (in key order) and opens the speech context.
    void InitData(const std::vector<GoFishWord>& vocabulary);

    void SetState(int state);
    void Step();
    void GenerateDeck();
    void EndGame();

    // The learner.
    void HandleCard(int slot);
    void ProcessAnswer();
    void PageRight();
    void PageLeft();
    // Dorvo's ask answered: 1 by a card, 0 by the go-fish spot.
    void VerifyCorrectCard(int selected);

    // Media.
    void PlaySegment(int first, int range);
    void PlaySound(const std::string& name, bool notify);
    void OnSegmentDone();
    void OnSegmentFailed();
    void OnSoundDone();

    // Input and timers.
    // A key or mouse button went down; true when the screen swallows it.
    bool OnInputDown();
    void OnActivity();
    // A game button (cards, arrows, go-fish and easter-egg spots); false for the screen's own.
    bool OnButton(unsigned id);
    void ToggleSpeech();
    void ToggleSound() { m_soundOn = !m_soundOn; }
    void IdleTick();
    void OnIdle();
    static int IdleCounter();
    // The speech score handler (score in percent) and the recognizer's recovery.
    void OnScore(int score);
    void OnRecover();
    // The score of a recognition against the expected answer (cut of its continuation and stored
    // back): the best phrase's, else the first equal result's, all divided by 100; 0 when none.
    int SpeechScore(const std::string& best, int bestScore, const std::vector<std::pair<std::string, int>>& results);

    void DisplayHand();
    void ShowPage(int index);

    // Reading the game.
    int State() const { return m_state; }
    bool Busy() const { return m_busy; }
    void SetBusy(bool busy) { m_busy = busy; }
    int CurrentSegment() const { return m_currentSegment; }
    bool SoundOn() const { return m_soundOn; }
    bool SpeechOn() const { return m_speechOn; }
    int PairsLeft() const { return m_pairsLeft; }
    int DeckSize() const { return static_cast<int>(m_deck.size()); }
    int DeckPosition() const { return m_deckPos; }
    const std::vector<int>& Deck() const { return m_deck; }
    const std::vector<int>& PlayerHand() const { return m_player; }
    const std::vector<int>& DorvoHand() const { return m_dorvo; }
    int PlayerCount() const { return m_playerCount; }
    int DorvoCount() const { return m_dorvoCount; }
    int PlayerPairs() const { return m_playerPairs; }
    int DorvoPairs() const { return m_dorvoPairs; }
    int PagePosition() const { return m_page; }
    int SelectedSlot() const { return m_selSlot; }
    int SelectedIndex() const { return m_selIndex; }
    const std::string& ExpectedAnswer() const { return m_expected; }
    int MatchMarker() const { return m_match; }
    int DorvoPick() const { return m_dorvoPick; }
    int SlotValue(int slot) const { return slot >= 0 && slot < 5 ? m_slotValue[slot] : -1; }
    const GoFishWord* Word(int key) const;
    std::uint32_t LastActivity() const { return m_lastActivity; }

    // Logs "GoFish ==> Learner's move N: ..." when the game has come to rest waiting for the learner
    // (his turn, or Dorvo's ask) in a position not logged yet: the hands, the page and what Dorvo
    // asks, numbered, so a script can wait for each.
    void NoteRest();
    int RestCount() const { return m_restCount; }

    // For tests: the deck, hands and position as given (hands end at the first -1).
    void Arrange(std::vector<int> deck, int deckPos, std::vector<int> player, std::vector<int> dorvo);
    void SetMatchMarker(int marker) { m_match = marker; }

private:
    bool AddToHand(bool dorvo);
    void RemoveCard(bool dorvo, int index, bool twice);
    void UpdateScores(bool dorvo);
    void CheckScore(int next);
    void UpdateScoreLine();
    void CurrentMatch();
    void CheckForMatch();
    void PickACard();
    void AskForCard();
    void RemoveFromDorvo(int gave, int index);
    void FlashCard(int index);
    void RedrawPage();
    void ClearSlots();
    void DrawStep(bool dorvo);

    GoFishPort& m_port;
    std::vector<GoFishWord> m_words; // the marked words, in key order
    std::vector<int> m_deck;
    std::vector<int> m_player;
    std::vector<int> m_dorvo;
    int m_deckPos = 0;
    int m_playerCount = 0;
    int m_dorvoCount = 0;
    int m_playerPairs = 0;
    int m_dorvoPairs = 0;
    int m_pairsLeft = 0;
    int m_page = 0;
    int m_selSlot = -1;
    int m_selIndex = -1;
    std::string m_expected;
    std::string m_answerSound;
    int m_match = -1;
    int m_dorvoPick = -1;
    int m_previousPick = -1;
    int m_state = 0;
    bool m_busy = false;
    int m_currentSegment = -1;
    bool m_soundOn = true;
    bool m_speechOn = false;
    int m_eggClicks = 0;
    int m_slotValue[5] = {-1, -1, -1, -1, -1};
    std::uint32_t m_lastActivity = 0;
    int m_restCount = 0;
    std::string m_lastRest;
};
