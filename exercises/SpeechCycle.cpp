/*
 * Runs one round of listening and comparing. SROpen builds a client and opens its context, and
 * SRStart turns the microphone on and starts the timer. A recognizer result or the Recover state
 * posts MSG_SR_DONE, which the host must pass to OnSRDone; the time limit stops the round without
 * posting. m_bListening guards SRStart and SRStop, so a repeated call of either does nothing.
 */
#include "exercises/SpeechCycle.h"

#include <utility>

#include "data/ChapterDataManager.h"
#include "data/InfoManager.h"
#include "framework/ButtonBase.h"
#include "framework/Callback.h"
#include "framework/EditBox.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "framework/Timer.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/TextCase.h"
#include "speech/KWSpeechClient.h"
#include "speech/RecordMeter.h"

namespace ui = platform::ui;

namespace {

// The engine's Recover state.
constexpr int kStateRecover = 7;
// A candidate is posted when its score / 100 is above this.
constexpr unsigned kAcceptScore = 30;
constexpr std::uint32_t kGrammarGroup = 20;

// Fills the pattern's directives ("%s", "%d", "%%") with `values` in order.
std::string fill(const std::string& pattern, const std::vector<std::string>& values) {
    // Values are inserted as plain text and not scanned again, so a '%' inside a phrase does no
    // harm. "%d %d" with "2" and "1" gives "2 1". A directive without a value left is dropped,
    // surplus values are ignored, and any other '%' is copied as it stands.
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            const char d = pattern[i + 1];
            if (d == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (d == 's' || d == 'd') {
                if (next < values.size()) out += values[next++];
                ++i;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

} // namespace

SpeechCycleTexts SeeItSayItTexts() {
    SpeechCycleTexts t;
    t.open = "CExSeeItSayIt ==> SROpen: %s";
    t.openCode = "SpeechRec OpenContext -- Err: %d";
    t.notStarted = "Speech Rec Not Started -- Err: %d";
    t.start = "CExSeeItSayIt ==> SRStart  Error: %d";
    t.stop = "CExSeeItSayIt ==> SRStop -- Error: %d";
    t.timer = "CExSeeItSayIt ==> SRTimerUpdate";
    t.result = "CExSeeItSayIt ==> SRResult";
    t.lookingFor = "CExSeeItSayIt ==> Looing For :Got %s";
    t.phrase = "CExSeeItSayIt ==> f w: %s";
    t.walking = "CExSeeItSayIt ==> Walking Results : %s";
    t.state = "CExSeeItSayIt ==> SRState";
    t.recover = "CExSeeItSayIt ==> State Recover";
    t.stopHit = "CExSeeItSayIt::SRState: Stop Hit";
    t.noHost = "Could not get a valid view";
    t.done = "CExSeeItSayIt::OnSRDone %d %d";
    return t;
}

int GrammarPartOfListKind(std::uint32_t listKind) {
    // Kind 2 gives part 1; kind 0 gives -1, which GrammarPartLetter turns into "c".
    return listKind == 4 ? 0 : static_cast<int>(listKind) - 1;
}

const char* GrammarPartLetter(int part) {
    switch (part) {
    case 0: return "a";
    case 1: return "b";
    default: return "c";
    }
}

std::string CycleContextName(int part, bool withLetter) {
    // Stays empty when there is no application, main window or info manager; the result is then
    // the letter alone, such as "b" for part 1.
    std::string name;
    TFrameworkApp* app = GetFrameworkApp();
    TFrameWindow* frame = app ? app->GetMainWindow() : nullptr;
    if (InfoManager* info = frame ? frame->GetInfoManager() : nullptr)
        info->m_ChapterDataManager.GetGrammarName(name, kGrammarGroup);
    if (withLetter) name += GrammarPartLetter(part);
    return name;
}

SpeechCycle::SpeechCycle(SpeechCycleConfig config) : m_config(std::move(config)) {}

SpeechCycle::~SpeechCycle() {
    // The timer goes first because its listener calls back into this object.
    m_pSRTimer.reset();
    m_pSpeechClient.reset();
}

void SpeechCycle::Log(const std::string& pattern, const std::vector<std::string>& values, bool error) const {
    // A host without a text for a step logs nothing there.
    if (pattern.empty()) return;
    const std::string text = fill(pattern, values);
    if (error)
        LogError("%s", text.c_str());
    else
        LogInfo("%s", text.c_str());
}

bool SpeechCycle::SROpen(const std::string& contextName) {
    Log(m_config.texts.open, {contextName});
    // Stops the microphone and closes the old context while the old client still exists to do it.
    SRClose();
    m_pSpeechClient.reset();
    // `this` travels as the user pointer that SRResult and SRState cast back, so the cycle must
    // outlive the client.
    auto client = std::make_unique<CKWSpeechClient>(true, &SpeechCycle::SRResult, &SpeechCycle::SRState, this);
    client->CloseContext(0);
    const int code = client->OpenContext(contextName, 0);
    Log(m_config.texts.openCode, {std::to_string(code)});
    if (code != 0) {
        Log(m_config.texts.notStarted, {std::to_string(code)}, true);
        return false;
    }
    // Stored only once the context is open. After a failure m_pSpeechClient stays null, and
    // SRStart, SRStop and Hide then do nothing.
    m_pSpeechClient = std::move(client);
    m_pSpeechClient->SetActivate(1, false);
    m_pSpeechClient->Launch();
    // The result of SROpen speaks for the context only; if the microphone fails to start, it is
    // still true and IsListening stays false.
    SRStart();
    return true;
}

void SpeechCycle::SRClose() {
    if (!m_pSpeechClient) return;
    // SRStop comes before the context is closed. The client object itself is kept.
    SRStop();
    m_pSpeechClient->CloseContext(0);
}

void SpeechCycle::SRStart() {
    if (m_bListening || !m_pSpeechClient) return;
    m_pSRTimer.reset();
    if (TFrameworkApp* app = GetFrameworkApp()) app->StopMedia(3);
    const int code = m_pSpeechClient->MicOn(true);
    // Zero means success; with any other code the cycle is not listening and no timer runs.
    m_bListening = code == 0;
    Log(m_config.texts.start, {std::to_string(code)});
    if (m_bListening) StartSRTimer();
}

void SpeechCycle::StartSRTimer() {
    // A running timer is left alone with its start tick, so a second call does not extend the
    // limit.
    if (m_pSRTimer) return;
    m_pSRTimer = std::make_unique<TTimer>(m_config.periodMs, true);
    const auto listener = MakeCallback(this, &SpeechCycle::SRTimerUpdate);
    m_pSRTimer->SetListener(&listener);
    m_pSRTimer->StartTimer();
    m_dwSRStartTick = platform::tickCount();
}

void SpeechCycle::SRTimerUpdate(void* /*unused*/) {
    Log(m_config.texts.timer, {});
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives
    // 32.
    const std::uint32_t elapsed = platform::tickCount() - m_dwSRStartTick;
    if (m_config.timeoutMs > 0) {
        if (m_config.gauge) {
            // Widened to 64 bits so the product cannot overflow. With a limit of 5000, 1250 ms
            // gives 25.
            const std::uint64_t percent = static_cast<std::uint64_t>(elapsed) * 100 / m_config.timeoutMs;
            m_config.gauge->SetPos(static_cast<int>(percent > 100 ? 100 : percent));
        }
        if (elapsed >= m_config.timeoutMs) {
            // The limit ends the cycle silently; this deletes the timer that is calling.
            SRStop();
            // No MSG_SR_DONE follows a timeout, so the button is enabled here and not in OnSRDone.
            if (m_config.recordButton) m_config.recordButton->Enable(1);
            return;
        }
    }
    if (m_config.onTick) m_config.onTick();
}

void SpeechCycle::SRStop() {
    if (!m_bListening || !m_pSpeechClient) return;
    m_pSRTimer.reset();
    const int code = m_pSpeechClient->MicOff();
    // Cleared whatever MicOff returned; the code is only logged.
    m_bListening = false;
    Log(m_config.texts.stop, {std::to_string(code)});
}

int SpeechCycle::SRResult(SRResultRecord* record, void* user) {
    auto* self = static_cast<SpeechCycle*>(user);
    if (self) {
        self->Log(self->m_config.texts.result, {});
        self->MatchSRResult(record);
    }
    return 1;
}

std::vector<std::string> SpeechCycle::CleanPhrases() const {
    // The list keeps its order and length while being cleaned, so an index into it also fits the
    // host's own list, which OnSRDone checks against.
    std::vector<std::string> phrases = m_config.phrases ? m_config.phrases() : std::vector<std::string>{};
    for (std::string& p : phrases) CleanPhrase(p);
    return phrases;
}

void SpeechCycle::MatchSRResult(SRResultRecord* record) {
    if (!record) return;
    Log(m_config.texts.lookingFor, {record->phrase});
    const std::vector<std::string> phrases = CleanPhrases();
    int candidate = -1;
    unsigned score = 0;
    for (std::size_t i = 0; i < phrases.size(); ++i) {
        Log(m_config.texts.phrase, {phrases[i]});
        // The recognizer's main phrase is tried first, and a match ends the whole search.
        if (platform::cp1252::equalNoCase(phrases[i], record->phrase)) {
            candidate = static_cast<int>(i);
            score = record->score / 100u;
            break;
        }
        if (!m_pSpeechClient) continue;
        SRResultRecord entry;
        // A return of 0 means `entry` was filled. A match here ends only this inner walk: later
        // expected phrases are still tried, and a later match replaces this one.
        for (int r = m_pSpeechClient->GetFirstResult(entry); r == 0; r = m_pSpeechClient->GetNextResult(entry)) {
            Log(m_config.texts.walking, {entry.phrase});
            if (platform::cp1252::equalNoCase(phrases[i], entry.phrase)) {
                candidate = static_cast<int>(i);
                score = entry.score / 100u;
                break;
            }
        }
    }
    // The score was divided in whole numbers, so 3099 becomes 30 and is refused, while 3100
    // becomes 31 and passes.
    const int posted = candidate >= 0 && score > kAcceptScore ? candidate : -1;
    // Posted, not called, so the recognizer's callback returns before the host's handler stops the
    // microphone. The -1 is widened through a signed type, and OnSRDone casts it back.
    ui::postMessage(m_config.window, MSG_SR_DONE, static_cast<ui::WPARAM>(static_cast<std::intptr_t>(posted)), 0);
}

void SpeechCycle::SRState(int state, int /*parameter*/, void* user) {
    auto* self = static_cast<SpeechCycle*>(user);
    // The conditional yields a temporary copy of the texts, which the reference keeps alive to the
    // end of the function.
    const SpeechCycleTexts& texts = self ? self->m_config.texts : SeeItSayItTexts();
    LogInfo("%s", texts.state.c_str());
    if (state != kStateRecover) return;
    LogInfo("%s", texts.recover.c_str());
    if (!self) {
        LogError("%s", texts.noHost.c_str());
        return;
    }
    // Calls MicOff directly and leaves m_bListening set, so OnSRDone still sees a listening cycle
    // when the -1 arrives, shows the message and lets SRStop remove the timer.
    if (self->m_pSpeechClient) self->m_pSpeechClient->MicOff();
    LogInfo("%s", texts.stopHit.c_str());
    ui::postMessage(self->m_config.window, MSG_SR_DONE, static_cast<ui::WPARAM>(static_cast<std::intptr_t>(-1)), 0);
}

void SpeechCycle::OnSRDone(std::uintptr_t index, const std::function<void(int)>& accept) {
    const auto signedIndex = static_cast<std::intptr_t>(index);
    Log(m_config.texts.done, {std::to_string(signedIndex), std::to_string(m_bListening ? 1 : 0)});
    // The phrases are fetched again because the item may have changed since the index was posted;
    // an index past the present list counts as unrecognized.
    const std::size_t count = m_config.phrases ? m_config.phrases().size() : 0;
    if (signedIndex >= 0 && static_cast<std::size_t>(signedIndex) < count) {
        if (accept) accept(static_cast<int>(signedIndex));
    } else {
        // Must run before SRStop clears m_bListening. When the cycle has already stopped, no
        // message is shown.
        if (m_bListening && m_config.messageLine) m_config.messageLine->SetText(GetAppString("UNRECOGNIZABLE"));
        if (m_config.recordButton) m_config.recordButton->Enable(1);
    }
    // Runs after `accept`, so a round that `accept` itself started would be stopped here.
    SRStop();
}

void SpeechCycle::Hide() {
    if (!m_pSpeechClient) return;
    SRClose();
    // The client stays allocated after this; DeleteClient is what frees it.
    m_pSpeechClient->Unregister();
}

void SpeechCycle::DeleteClient() {
    // Needs the client to turn the microphone off, so it comes before the client is released.
    SRStop();
    m_pSRTimer.reset();
    m_pSpeechClient.reset();
}
