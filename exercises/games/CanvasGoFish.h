#pragma once
// The card game's screen: the panel with Dorvo's room (door, sound and speak buttons, microphone,
// eyes, painting, bottles, rules), the learner's five card slots and arrows, the answer and message
// lines, the pair counters and the score line, the host movie played by segments, and speech
// recognition of the learner's asks. The game itself runs in `GoFishGame`, which reaches all of this
// through the port this screen implements.
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "exercises/games/GoFishGame.h"
#include "exercises/games/GoFishHotSpot.h"
#include "framework/Canvas.h"
#include "platform/ui/Font.h"

class CGoFishAnimation;
class CGoFishCard;
class CGoFishMovie;
class CGoFishPanel;
class CKWSpeechClient;
class TEditBox;
class THyperStatic;
class TTimer;
class TSound;
struct SRResultRecord;

// Posted to the screen's own window when a notified sound ended or a segment could not play.
inline constexpr unsigned MSG_GOFISH_SOUND_DONE = 0x8037;
inline constexpr unsigned MSG_GOFISH_SEGMENT_FAILED = 0x8039;

class CCanvasGoFish : public TCanvas, public GoFishPort {
public:
    CCanvasGoFish();
    ~CCanvasGoFish() override;

    std::string GetLibraryName() override { return "global.trl"; }
    std::string GetIntroPromptName() override { return {}; }
    void ActivateCanvas(bool activate) override;
    void OnCanvasSetActive() override;
    void OnCanvasKillActive() override;
    bool PreTranslateMessage(const platform::ui::MSG& message) override;

    GoFishGame& Game() { return m_game; }
    CGoFishPanel* GetPanel() const { return m_pPanel.get(); }
    CGoFishCard* GetCard(int slot) const;
    TEditBox* GetAnswerLine() const { return m_pAnswer.get(); }
    THyperStatic* GetAnswerBox() const { return m_pAnswerBox.get(); }
    CGoFishMovie* GetMovie() const { return m_pMovie.get(); }
    CGoFishAnimation* GetAnimation(unsigned id) const;
    int GetMicState() const { return m_nMicState; }
    static bool IsGameScreenActive();

    // ---- the port ----
    bool IsActive() override;
    void PostStep() override;
    void PostIdle() override;
    void PostSegmentFailed() override;
    void SetupMovie() override;
    Segment StartSegment(int id, long start, long end) override;
    void StopMovie() override;
    bool StartSound(const std::string& name, bool notify) override;
    void OpenSpeech(const std::string& grammar) override;
    void SpeechStart() override;
    void SpeechStop() override;
    bool IsListening() override { return m_bListening; }
    void SetMicState(int state) override;
    void SpeechModeChanged(bool on) override;
    void SetMessage(const std::string& text) override;
    void SetAnswerText(const std::string& text) override;
    std::string GetAnswerText() override;
    void SelectAnswer(int from, int to) override;
    void FocusAnswer() override;
    void SetPairs(bool dorvo, int pairs) override;
    void SetScoreLine(const std::string& text) override;
    void ShowArrows(bool show) override;
    void ClearSlots() override;
    bool SetSlot(int slot, const GoFishWord& word, const std::string& text) override;
    bool IsSlotShown(int slot) override;
    void HighlightSlot(int slot, bool on) override;
    void FlashSlot(int slot) override;
    void MessageBox(const std::string& text, const std::string& caption) override;
    void LockUpdates(bool lock) override;
    void ShowCharBar(bool show) override;
    void StartIdleTimer() override;
    void StartEyes() override;
    void PumpMessages() override;
    std::string AppText(const char* key) override;
    std::string Entry(unsigned id) override;
    std::string GrammarName() override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void InitControls();
    void SetupGameScreen();
    void DestroyControls();
    void CentrePanel();
    std::vector<GoFishWord> Vocabulary();
    void OnButtonUp(unsigned id);
    void OnAnimMouseOver(unsigned id);
    void OnLButtonUp(platform::ui::Point p);
    bool OnSetCursor(platform::ui::HWND window);
    bool HotSpotCursor(platform::ui::Point panelPoint);
    void OnMovieDone(void* event);
    void OnMovieMouseUp(void* event);
    void OnMovieMouseMove(void* event);
    void OnSoundEvent(void* event);
    void OnIdleTick(void* unused);
    void OnBlinkTick(void* unused);
    void OnScore(int score);
    void SRClose();
    static int SRResult(SRResultRecord* record, void* user);
    static void SRState(int state, int parameter, void* user);
    void RemoveRules();
    platform::ui::Rect Layout(unsigned id) const;
    void MakeText(std::unique_ptr<THyperStatic>& text, unsigned id, const std::string& value, bool large);

    GoFishGame m_game{*this};
    std::unique_ptr<CGoFishPanel> m_pPanel;
    std::unique_ptr<CGoFishAnimation> m_pDoor, m_pSound, m_pSpeak, m_pMic, m_pEyes, m_pPainting, m_pRight, m_pLeft,
        m_pRules;
    std::unique_ptr<CGoFishAnimation> m_pBottles[3], m_pBroken[3];
    std::unique_ptr<TEditBox> m_pAnswer;
    std::unique_ptr<THyperStatic> m_pAnswerBox; // the answer line's ground, around it
    std::unique_ptr<THyperStatic> m_pMessage, m_pPlayerPairs, m_pDorvoPairs, m_pScore;
    std::unique_ptr<CGoFishCard> m_pCards[5];
    std::vector<GoFishHotSpot> m_hotSpots;
    std::unique_ptr<CGoFishMovie> m_pMovie;
    bool m_bMovieOpen = false;
    // The movie decoder, loaded on a thread of its own while the screen is being activated (its
    // speech set-up, its controls) instead of when its host's movie is opened; the destructor waits
    // for a load still running.
    std::future<bool> m_movieDecoder;
    std::unique_ptr<CKWSpeechClient> m_pSpeechClient;
    std::unique_ptr<TTimer> m_pBlinkTimer;
    std::unique_ptr<TTimer> m_pIdleTimer;
    bool m_bListening = false;
    int m_nMicState = 0;
    unsigned m_nFlyOver = 1624;
    short m_nVolume = 0;
    platform::ui::Point m_ptCharBar{};
    bool m_bCharBarKnown = false;
    platform::ui::FontPtr m_largeFont, m_smallFont;
    TSound* m_pNotified = nullptr;
    int m_nLocks = 0;
};
