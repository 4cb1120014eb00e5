#pragma once
// One spoken answer from the learner: a recognition context opened on the speech server for the item
// on show, the microphone on, a gauge of the time left, the recognizer's phrases compared with the
// item's expected phrases, and the index of the phrase said (or -1) posted to the host's own window
// as MSG_SR_DONE. The host owns the cycle and gives it its period, limit, gauge, record button,
// phrases and log texts; the listening screens and the card game share it.
//
//   SpeechCycle cycle(config);         // config.window, .phrases, .gauge, .recordButton, .texts
//   cycle.SROpen(ContextName(...));    // on the record button
//   // MSG_SR_DONE: cycle.OnSRDone(wParam, [&](int index) { ...accept... });
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/FrameworkTypes.h"
#include "platform/ui/WindowSystem.h"

class CKWSpeechClient;
class TButtonBase;
class TEditBox;
class TRecordMeter;
class TTimer;
struct SRResultRecord;

// Posted to the host's own window; other windows give the same number other meanings.
inline constexpr unsigned MSG_SR_DONE = 0x9389;

// The host's log texts, each with the directives its step fills in ("%s" or "%d").
struct SpeechCycleTexts {
    std::string open;        // %s context name
    std::string openCode;    // %d
    std::string notStarted;  // %d, an error
    std::string start;       // %d
    std::string stop;        // %d
    std::string timer;
    std::string result;
    std::string lookingFor;  // %s heard phrase
    std::string phrase;      // %s expected phrase
    std::string walking;     // %s a result of the n-best list
    std::string state;
    std::string recover;
    std::string stopHit;
    std::string noHost;      // an error
    std::string done;        // %d %d: index, listening
};

struct SpeechCycleConfig {
    platform::ui::HWND window{};  // receives MSG_SR_DONE
    std::uint32_t periodMs = 50;
    std::uint32_t timeoutMs = 5000;    // 0: no limit
    TRecordMeter* gauge = nullptr;     // borrowed, or none
    TButtonBase* recordButton = nullptr; // borrowed, or none
    TEditBox* messageLine = nullptr;   // borrowed, or none: receives "UNRECOGNIZABLE"
    // The expected phrases of the item on show, in the order shown, before CleanPhrase.
    std::function<std::vector<std::string>()> phrases;
    // Called on every tick of the timer after the gauge and limit (the card game's blinking).
    std::function<void()> onTick;
    SpeechCycleTexts texts;
};

// The texts of the see-it-say-it activity.
SpeechCycleTexts SeeItSayItTexts();

// The grammar part of an item by its last answer's list kind: 4 gives 0, any other v gives v - 1.
int GrammarPartOfListKind(std::uint32_t listKind);
// "a" for part 0, "b" for part 1, "c" for any other.
const char* GrammarPartLetter(int part);
// The chapter's grammar of group 20, then the part's letter (no letter when `part` is below -1).
std::string CycleContextName(int part, bool withLetter = true);

class SpeechCycle {
public:
    explicit SpeechCycle(SpeechCycleConfig config);
    ~SpeechCycle();
    SpeechCycle(const SpeechCycle&) = delete;
    SpeechCycle& operator=(const SpeechCycle&) = delete;

    SpeechCycleConfig& Config() { return m_config; }

    // A fresh client on `contextName`, listening; false when the context could not be opened.
    bool SROpen(const std::string& contextName);
    void SRClose();
    void SRStart();
    void StartSRTimer();
    void SRStop();
    void SRTimerUpdate(void* unused);
    static int SRResult(SRResultRecord* record, void* user);
    void MatchSRResult(SRResultRecord* record);
    static void SRState(int state, int parameter, void* user);
    // The skeleton of MSG_SR_DONE's handler: `accept` for a valid index, else "UNRECOGNIZABLE" while
    // listening and the record button enabled again; then SRStop.
    void OnSRDone(std::uintptr_t index, const std::function<void(int)>& accept);

    // The host hides its controls: stop, close, unregister. Destroys: the client deleted.
    void Hide();
    void DeleteClient();

    CKWSpeechClient* GetClient() const { return m_pSpeechClient.get(); }
    bool IsListening() const { return m_bListening; }
    TTimer* GetTimer() const { return m_pSRTimer.get(); }
    std::uint32_t GetStartTick() const { return m_dwSRStartTick; }

private:
    void Log(const std::string& pattern, const std::vector<std::string>& values, bool error = false) const;
    std::vector<std::string> CleanPhrases() const;

    SpeechCycleConfig m_config;
    std::unique_ptr<CKWSpeechClient> m_pSpeechClient;
    std::unique_ptr<TTimer> m_pSRTimer;
    bool m_bListening = false;
    std::uint32_t m_dwSRStartTick = 0;
};
