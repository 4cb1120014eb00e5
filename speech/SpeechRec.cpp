/*
 * Turns one spoken attempt into a percentage. SetContext builds the speech client, Record starts
 * the pass-through microphone writing to the record file, and Stop with a non-zero argument has
 * that file recognised again. The result comes back through ClientResultCB, where FindMatch picks
 * the entry to score and SetGaugePercentage stores it, shows it and sends it to the parent.
 * Messages sent or dispatched on the way can destroy the control or its client, so the methods
 * take a life token and test it before touching a member again.
 */
#include "speech/SpeechRec.h"

#include <algorithm>

#include "data/ChapterDataManager.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "framework/Sound.h"
#include "framework/SpeechRecGauge.h"
#include "framework/Timer.h"
#include "framework/ToggleButton.h"
#include "platform/archive/Exceptions.h"
#include "platform/core/Log.h"
#include "platform/core/TextCase.h"
#include "platform/speech/AsrTypes.h"
#include "platform/ui/WindowSystem.h"
#include "resources/TResourceSound.h"
#include "resources/TStreamFile.h"
#include "speech/KWSpeechClient.h"
#include "speech/KWSpeechServer.h"
#include "speech/RecordMeter.h"

namespace ui = platform::ui;
namespace speech = platform::speech;

namespace {

// The one client state on which ClientStateCB stops the recording.
constexpr int kRecoverState = 7;
// Rounds of message dispatching that Stop grants the second recognition before it closes the wave
// input.
constexpr int kScoringDispatches = 4;

// An expected phrase, cleaned as the course's phrases are, against a recognised one, in any case.
bool samePhrase(const std::string& expected, const std::string& heard) {
    // CleanPhrase changes its argument in place, so it works on a copy; the heard phrase is
    // compared as the recognizer gave it.
    std::string cleaned = expected;
    CleanPhrase(cleaned);
    return platform::cp1252::equalNoCase(cleaned, heard);
}

} // namespace

TSpeechRec::TSpeechRec(const std::string& contextName) {
    if (!contextName.empty()) SetContext(contextName);
}

TSpeechRec::~TSpeechRec() {
    m_bClosing = true;
    if (m_bRecording) {
        // A live recording holds the input device and an unfinished record file: both are closed,
        // the file with its sizes filled in.
        m_pTimer->StopTimer();
        if (m_pClient) LogInfo("PLVV: recording stopped at close (%d)", m_pClient->MicOff());
        m_bRecording = false;
    }
    if (m_pClient) {
        // The context is closed and the TimeOut put back while the client still exists, since both
        // calls go through it.
        m_pClient->CloseContext(0);
        m_pClient->SetParameter(speech::kParamTimeOut, m_nSavedTimeOut);
        m_pClient.reset();
    }
    ReleaseSound();
    m_expected.clear();
}

int TSpeechRec::SetContext(const std::string& contextName) {
    // The first use of the server waits for the speech start.
    if (TFrameworkApp* app = GetFrameworkApp()) app->GetSpeechServer();
    const auto life = GetLifeToken();
    if (m_bRecording) {
        // Stopping can send a score to the parent, which may delete this control; the token tells,
        // and the failure code is returned without touching a member.
        ForceStop(0);
        if (life.expired()) return SRC_CONTEXT_FAILED;
    }
    // The old client goes before the new one is built; assigning alone would construct the second
    // while the first was still alive.
    m_pClient.reset();
    m_pClient = std::make_unique<CKWSpeechClient>(
        true, [this](SRResultRecord* result, void*) { return ClientResultCB(result); },
        [this](int state, int parameter, void*) { ClientStateCB(state, parameter); }, this);
    // The engine reports no parameter values: the destructor restores the configured TimeOut.
    if (const CKWSpeechServer* server = CKWSpeechServer::GetInstance()) m_nSavedTimeOut = server->GetTimeOutSetting();
    m_pClient->GetParameter(speech::kParamTimeOut, &m_nSavedTimeOut);
    const int code = m_pClient->OpenContext(contextName, 0);
    // Only this code counts as a failure; others are returned to the caller with the context taken
    // as open. The client stays after a failure, so m_bContextOpen, not the pointer, is what makes
    // Record refuse.
    if (code == SRC_CONTEXT_FAILED) {
        m_bContextOpen = false;
        LogError("PLVV: context '%s' did not open", contextName.c_str());
        return code;
    }
    m_bContextOpen = true;
    m_pClient->SetActivate(1, false);
    m_pClient->Launch();
    return code;
}

// The single phrase and the list exclude each other: setting one empties the other.
void TSpeechRec::SetExpectedPhrase(const std::string& phrase) {
    m_strExpected = phrase;
    m_expected.clear();
}

void TSpeechRec::AddExpectedPhrase(const std::string& phrase) {
    if (phrase.empty()) return;
    m_expected.push_back(phrase);
    // FindMatch looks at the single phrase first and would never reach the list if this stayed
    // set.
    m_strExpected.clear();
}

void TSpeechRec::ClearExpectedPhrases() {
    m_expected.clear();
    m_strExpected.clear();
}

void TSpeechRec::SetModelSound(const std::string& soundName) {
    m_strModelSound = soundName;
    if (m_pRecordButton && m_pPlayButton) m_pPlayButton->Enable(0);
}

// Resumes the microphone before activating; Deactivate undoes the two in the opposite order.
void TSpeechRec::Activate() {
    if (!m_pClient) return;
    m_pClient->ResumeMic();
    m_pClient->SetActivate(1, true);
    if (m_pMeter) m_pMeter->SetPos(0);
    if (m_pGauge) m_pGauge->SetFrame(0);
}

int TSpeechRec::Deactivate() {
    if (!m_pClient) return 0;
    if (m_bRecording) {
        const auto life = GetLifeToken();
        ForceStop(0);
        // A stop at the time limit sends a score, and the parent's handler may have deleted the
        // control or its client.
        if (life.expired() || !m_pClient) return 0;
    }
    m_pClient->PauseMic();
    const int code = m_pClient->SetActivate(0, true);
    m_bRecorded = false;
    return code;
}

int TSpeechRec::ReconnectClient() { return m_pClient ? m_pClient->Reregister() : 0; }

void TSpeechRec::DisconnectClient() {
    if (m_pClient) m_pClient->Unregister();
}

// Examples: 29 gives 39, 30 gives 45, 85 gives 100, and 90 would give 105 but is held at 100.
// Negative values give 0.
int TSpeechRec::Percentage(int value) {
    if (value <= 0) return 0;
    if (value < 30) return value + 10;
    return std::min(value + 15, 100);
}

void TSpeechRec::SetGaugePercentage(int value, const std::string& phrase) {
    const int percentage = Percentage(value);
    m_nLastPercentage = percentage;
    if (m_pGauge) m_pGauge->SetLevel(percentage);
    LogInfo("TSpeechRec::SetGaugePercentage SendMessage(MSG_RECOBJ_SCORE)");
    // The message carries the address of this local string, which works because sendMessage
    // returns only after the parent has handled it; a posted message would arrive with a dangling
    // pointer. Nothing after the send touches a member, as the parent may delete the control.
    const std::string text = phrase;
    if (const HWND parent = ParentWindow())
        ui::sendMessage(parent, MSG_RECOBJ_SCORE, static_cast<WPARAM>(percentage), reinterpret_cast<LPARAM>(&text));
}

void TSpeechRec::ForceStop(LPARAM argument) {
    // A recording that has used up its time is reported as 0 before the base class stops it.
    if (m_nElapsed >= m_nMaxRecordTime) {
        const auto life = GetLifeToken();
        SetGaugePercentage(0, "");
        if (life.expired()) return;
    }
    TRecordControl::ForceStop(argument);
}

// Returns 1 only when the microphone has started, 0 in every other case, including the control's
// destruction during a wait.
int TSpeechRec::Record() {
    if (!m_pClient || !m_bContextOpen) return 0;
    const auto life = GetLifeToken();
    if (m_bNotifyParent) {
        // While the flag stays set, a further call does not ask the parent for the model again.
        if (!m_bModelAnnounced) {
            if (const HWND parent = ParentWindow())
                ui::sendMessage(parent, MSG_RECOBJ_PLAY_MODEL, reinterpret_cast<WPARAM>(this), 0);
            if (life.expired()) return 0;
            m_bModelAnnounced = true;
        }
    } else if (!m_strModelSound.empty()) {
        // Played to its end before the learner speaks; a missing sound is reported by the frame.
        if (TFrameWindow* frame = GetFrameWindow()) frame->PlayPrompt(m_strModelSound, 0, false, true);
        if (life.expired()) return 0;
    }
    if (TFrameworkApp* app = GetFrameworkApp()) app->StopMedia(3);
    int failures = 0;
    // MicOnPass gives 0 on success. A client lost while messages were dispatched counts as a
    // failed attempt instead of being dereferenced. The hundredth failure ends the loop without
    // another dispatch.
    while (!m_pClient || m_pClient->MicOnPass(m_strRecordFile) != 0) {
        if (++failures >= kMicOnAttempts) {
            LogError("PLVV: the microphone did not start in %d attempts", failures);
            return 0;
        }
        if (!DispatchWaitingMessages() || life.expired()) return 0;
    }
    m_bRecorded = true;
    // A start that succeeded after failed attempts is a success too: the caller must not start
    // again (the model would play into the live recording).
    if (failures > 0) LogInfo("PLVV: the microphone started after %d failed attempts", failures);
    LogInfo("PLVV: Record Hit");
    return 1;
}

void TSpeechRec::Stop(LPARAM argument) {
    if (!m_pClient) return;
    const auto life = GetLifeToken();
    // Both are tested: the control may survive while its client is gone.
    const auto gone = [&] { return life.expired() || !m_pClient; };
    if (m_pSound && m_pSound->IsPlaying()) m_pSound->Stop(1);
    const int off = m_pClient->MicOff();
    if (gone()) return;
    LogInfo("PLVV: Stop Hit (%d)", off);
    // With 0 the recording just ends and no second recognition is made.
    if (argument == 0) return;

    // The recording is recognised again as a whole, in push-to-talk.
    DispatchWaitingMessages();
    if (gone()) return;
    LogInfo("PLVV: SetRecMode Push To Talk");
    m_pClient->SetRecMode(speech::kModePushToTalk);
    m_pClient->MicOnWave();
    const int recognised = m_pClient->RecognizeFile(m_strRecordFile);
    // A failure here is logged and does not return, because the wave input must still be closed
    // and the continuous mode restored below.
    if (recognised != 0) LogError("PLVV: the recording was not recognised (%d)", recognised);
    // The engine's result reaches the result callback through these; a later one arrives while
    // the wave input closes.
    for (int i = 0; i < kScoringDispatches; ++i) {
        DispatchWaitingMessages();
        if (gone()) return;
    }
    m_pClient->MicOffWave();
    if (gone()) return;
    LogInfo("PLVV: SetRecMode Continuous");
    m_pClient->SetRecMode(speech::kModeContinuous);
}

void TSpeechRec::Play() {
    // Drops the sound of an earlier play-back, so at most one is held and only its listener is
    // attached.
    ReleaseSound();
    TResourceSound* resource = nullptr;
    try {
        auto stream = std::make_unique<TStreamFile>();
        if (!stream->Open(m_strRecordFile, kStreamModeRead | kStreamShareDenyNone)) {
            LogError("PLVV: no recording to play [%s]", m_strRecordFile.c_str());
            return;
        }
        resource = new TResourceSound(std::move(stream), nullptr, RES_SOUND, 0);
    } catch (const CException& e) {
        LogError("PLVV: the recording cannot be played: %s", e.what());
        return;
    }
    m_pSound = new TSound(GetSoundManager(), resource, true, SOUND_KEEP | SOUND_STREAM);
    const auto listener = MakeCallback(this, &TSpeechRec::OnSoundEvent);
    // Attached before Play, so that the end of even a very short recording is reported.
    m_pSound->AddListener(&listener);
    m_pSound->Play(1);
    LogInfo("PLVV: Play Hit");
}

void TSpeechRec::StopPlay() {
    // The sound is stopped but kept; the next Play or the destructor releases it.
    if (m_pSound) m_pSound->Stop(1);
}

void TSpeechRec::OnSoundEvent(void* event) {
    // On the sound timer thread: only a posted message crosses to the control.
    const auto* e = static_cast<const SoundEvent*>(event);
    if (!e || e->code != E_SOUND_STOPPLAY) return;
    ui::postMessage(m_hWnd, MSG_PLAY_FINISHED, reinterpret_cast<WPARAM>(this), 0);
    LogInfo("TSpeechRec sound done");
}

void TSpeechRec::ReleaseSound() {
    if (!m_pSound) return;
    // Without its listener first, the sound could still post to this control from its thread.
    m_pSound->RemoveListeners(this);
    m_pSound->Kill();
    m_pSound = nullptr;
}

void TSpeechRec::ClientStateCB(int state, int) {
    if (m_bClosing) return;
    if (state == kRecoverState) {
        LogInfo("TSpeechRec::ClientStateCB me->StopRecord(false);");
        // Passes 0, the value with which Stop skips the second recognition.
        ForceStop(0);
    } else {
        LogInfo("Do not stop");
    }
}

int TSpeechRec::ClientResultCB(SRResultRecord* result) {
    if (m_bClosing) return 1;
    if (!result) {
        SetGaugePercentage(0, "");
        return 1;
    }
    SRResultRecord match;
    // The score is divided by 100 before the gauge raises it: 7250 becomes 72, shown as 87. No
    // result and no match both count as 0 with an empty phrase.
    if (FindMatch(*result, match))
        SetGaugePercentage(match.score / 100, match.phrase);
    else
        SetGaugePercentage(0, "");
    return 1;
}

// Tries the best entry first, then the client's n-best list, and takes the first match in the
// list's order. `match` is left alone when false is returned, which is also the answer when no
// phrase is expected.
bool TSpeechRec::FindMatch(const SRResultRecord& best, SRResultRecord& match) {
    // The n-best walk, from the best entry on; `accept` says whether an entry matches.
    const auto walk = [&](const auto& accept) {
        SRResultRecord entry;
        for (int code = m_pClient->GetFirstResult(entry); code == SRC_OK; code = m_pClient->GetNextResult(entry)) {
            if (accept(entry)) {
                match = entry;
                return true;
            }
        }
        return false;
    };
    if (!m_strExpected.empty()) {
        if (samePhrase(m_strExpected, best.phrase)) {
            match = best;
            return true;
        }
        return m_pClient && walk([&](const SRResultRecord& e) { return samePhrase(m_strExpected, e.phrase); });
    }
    if (m_expected.empty()) return false;
    for (const std::string& phrase : m_expected) {
        if (samePhrase(phrase, best.phrase)) {
            match = best;
            return true;
        }
    }
    // The entry's rank decides, not the phrase's place in the list: the first entry equal to any
    // expected phrase wins.
    return m_pClient && walk([&](const SRResultRecord& e) {
        return std::any_of(m_expected.begin(), m_expected.end(),
                           [&](const std::string& phrase) { return samePhrase(phrase, e.phrase); });
    });
}

// Null without a window; the callers then skip their message, though the percentage is still
// stored.
ui::HWND TSpeechRec::ParentWindow() const { return HasWindow() ? ui::getParent(m_hWnd) : HWND{}; }
