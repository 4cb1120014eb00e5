// The speech server's microphone: one state for all clients, three sources (the engine's own
// capture, wave buffers the program hands in, and the pass-through capture that records the
// learner while the engine listens), pause and resume, and the bounded waits for engine states.
#include "speech/KWSpeechServer.h"

#include "framework/FrameWindow.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/ui/WindowSystem.h"
#include "speech/WaveCapture.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace speech = platform::speech;
namespace ui = platform::ui;

namespace {

// Audio handed to the engine in wave-buffer mode goes in chunks of this size.
constexpr std::uint32_t kWaveChunk = 16280;

// Joins the state texts for the log: two give "A or B", three give "A, B or C".
std::string stateList(const std::vector<int>& states) {
    std::string text;
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (i > 0) text += i + 1 == states.size() ? " or " : ", ";
        text += SpeechStateText(states[i]);
    }
    return text;
}

} // namespace

// ---- waits ----

CKWSpeechServer::WaitEnd CKWSpeechServer::WaitForStates(std::vector<int> states) {
    if (states.size() == 3)
        LogInfo("KWSS: Waiting For: %s, %s or %s", SpeechStateText(states[0]), SpeechStateText(states[1]),
                SpeechStateText(states[2]));
    else
        LogInfo("KWSS: Waiting For: %s", stateList(states).c_str());
    // The goal completes the error line of a failed wait, as in "Wait failed after 15000 ms
    // waiting for A or B".
    return Wait(states, false, "waiting for " + stateList(states));
}

// The reverse of WaitForStates: any state other than the given one ends it, whichever comes next.
CKWSpeechServer::WaitEnd CKWSpeechServer::WaitWhileState(int state) {
    LogInfo("KWSS: Anything But: %s", SpeechStateText(state));
    return Wait({state}, true, std::string("anything but ") + SpeechStateText(state));
}

// Reads the engine's state, blocks for one message, dispatches it and reads again. A state that
// already fits returns without dispatching anything. Callers compare the result with Expired only,
// so after a quit they carry on with their remaining steps. Since dispatched messages run other
// code, members such as the microphone state and the client registry may have changed when this
// returns.
CKWSpeechServer::WaitEnd CKWSpeechServer::Wait(const std::vector<int>& states, bool leave, const std::string& goal) {
    // The loop runs inside the listening screen's call: leaving the screen waits for its end.
    const TFrameWindow::ScreenWait hold;
    ui::Desktop* desk = ui::Desktop::current();
    const std::uint64_t start = desk ? desk->now() : 0;
    ui::UINT_PTR timer = 0;
    // Every exit goes through here, so the timer does not outlive the wait.
    auto end = [&](WaitEnd how) {
        if (timer) ui::killTimer({}, timer);
        return how;
    };
    for (;;) {
        std::int32_t state = -1;
        if (const std::int32_t code = m_engine->asrRecGetState(m_hRecognizer, &state); code != 0) {
            // No recognizer, no state will ever come.
            LogError("KWSS: Wait failed at once %s: the engine reports no state (%d)", goal.c_str(), code);
            return end(WaitEnd::Expired);
        }
        LogInfo("KWSS: ASRState: %s", SpeechStateText(state));
        const bool listed = std::find(states.begin(), states.end(), state) != states.end();
        // With leave set the test is reversed: being outside the list counts as reached.
        if (leave ? !listed : listed) return end(WaitEnd::Reached);
        // Without a desktop there is no clock and no message to wait for, so the full limit counts
        // as used and the wait ends after this first look at the state.
        const std::uint64_t waited = desk ? desk->now() - start : m_nWaitLimitMs;
        if (waited >= m_nWaitLimitMs) {
            LogError("KWSS: Wait failed after %u ms %s: the engine stays in %s", static_cast<unsigned>(waited),
                     goal.c_str(), SpeechStateText(state));
            return end(WaitEnd::Expired);
        }
        // A thread timer wakes the loop at the limit when the engine reports nothing.
        if (!timer)
            timer = ui::setTimer({}, 0, static_cast<ui::UINT>(m_nWaitLimitMs - waited),
                                 [](ui::HWND, ui::UINT, ui::UINT_PTR, ui::DWORD) {});
        ui::MSG msg;
        if (!ui::getMessage(msg)) {
            // The application's loop must still see the quit.
            ui::postQuitMessage(static_cast<int>(msg.wParam));
            // Returning at once matters: another pass would take the quit just posted and post it
            // again.
            return end(WaitEnd::Quit);
        }
        ui::translateMessage(msg);
        ui::dispatchMessage(msg);
    }
}

// ---- helpers ----

bool CKWSpeechServer::IsCapturing() const { return m_capture->IsOpen(); }

// The message is sent, not posted, so the main window's handler has finished before the caller
// opens the acquisition. Without a frame, or once its window is gone, the announcement is skipped.
void CKWSpeechServer::AnnounceMicOn() {
    TFrameWindow* frame = GetFrameWindow();
    if (frame && ui::isWindow(frame->GetSafeHwnd())) ui::sendMessage(frame->GetSafeHwnd(), MSG_SR_MIC_ON, 0, 0);
}

// The formats stay from the last successful pass-through start, and the first of them is used;
// before that it is 11025 samples per second in 16-bit PCM. The reference may point into
// m_formats, so it must not be kept across a pass-through start, which refills that list.
const speech::WaveFormat& CKWSpeechServer::WaveBufferFormat() const {
    static const speech::WaveFormat fixed = speech::pcm16Format(11025);
    return m_formats.empty() ? fixed : m_formats.front();
}

// ---- engine capture ----

int CKWSpeechServer::ServerSetMicOn(bool force) {
    // A forced start also overrides a pause: resetting the state to off drops whatever the pause
    // had remembered. An unforced start opens the source only from off.
    if (force) {
        // A live wave-buffer or pass-through source is stopped first, so the device and the record
        // file are released before the engine records.
        if (m_nMicState == KWMic_WaveBuffers)
            ServerSetMicOffWave();
        else if (m_nMicState == KWMic_PassLive)
            ServerSetMicOffPass(false);
        m_nMicState = KWMic_Off;
    } else if (m_nMicState != KWMic_Off) {
        // During a pause only the wish is noted; ServerResumeMic starts the microphone later. The
        // other states are left as they are.
        if (m_nMicState == KWMic_PausedWasOff) m_nMicState = KWMic_PausedWasOn;
        return 0;
    }
    AnnounceMicOn();
    LogInfo("KWSS: ServerSetMicOn");
    m_nMicState = KWMic_On;
    const std::int32_t gain = m_bAutomaticGain ? 1 : 0;
    // Gain, acquisition and start follow in this order; the first step that fails is reported and
    // ends the call with 1.
    std::int32_t code = m_engine->asrRecSetParameter(m_hRecognizer, speech::kParamAutomaticGain, &gain, sizeof gain);
    if (code != 0) {
        ReportEngineError(code, "ServerSetMicOn", "asrRecSetParameter");
        return 1;
    }
    if ((code = m_engine->asrRecAcqOpen(m_hRecognizer, nullptr, speech::kSourceEngineCapture)) != 0) {
        ReportEngineError(code, "ServerSetMicOn", "asrRecAcqOpen");
        return 1;
    }
    // The hidden window is named as the receiver, so the engine's states and results come back as
    // messages to it and from there to OnEngineState and OnEngineResult.
    if ((code = m_engine->asrRecStart(m_hRecognizer, static_cast<speech::WindowHandle>(m_hWnd.value), 0)) != 0) {
        ReportEngineError(code, "ServerSetMicOn", "asrRecStart");
        return 1;
    }
    return 0;
}

// Picks the stop that fits the current source. In a pause nothing is running, so only the
// remembered wish changes. A paused pass-through wish falls under the default and stays;
// ServerSetMicOffPass withdraws it.
int CKWSpeechServer::ServerSetMicOff() {
    LogError(">> ServerSetMicOff");
    LogError("MicStatus: %d", m_nMicState);
    switch (m_nMicState) {
    case KWMic_On:
        LogError("KWMic_On");
        LogInfo("KWSS: ServerSetMicOff");
        // Set before the stop, because its waits dispatch messages: a callback that switches the
        // microphone off again finds it off and returns instead of stopping the same acquisition
        // twice.
        m_nMicState = KWMic_Off;
        return StopAcquisition("ServerSetMicOff", false);
    case KWMic_PausedWasOn:
        LogError("KWMic_PausedWasOn");
        m_nMicState = KWMic_PausedWasOff;
        return 0;
    case KWMic_WaveBuffers:
        LogError("Calling ServerSetMicOffWave");
        return ServerSetMicOffWave();
    case KWMic_PassLive:
        LogError("Calling ServerSetMicOffPass");
        return ServerSetMicOffPass(false);
    default:
        LogError("default");
        return 0;
    }
}

// ---- wave buffers ----

int CKWSpeechServer::ServerSetMicOnWave() {
    // The engine has one acquisition, so a live source of another kind is stopped first. If wave
    // buffers are already the source, there is nothing to do.
    if (m_nMicState == KWMic_On)
        ServerSetMicOff();
    else if (m_nMicState == KWMic_WaveBuffers)
        return 0;
    else if (m_nMicState == KWMic_PassLive)
        ServerSetMicOffPass(false);
    AnnounceMicOn();
    LogInfo("KWSS: ServerSetMicOnWave");
    const std::int32_t gain = m_bAutomaticGain ? 1 : 0;
    std::int32_t code = m_engine->asrRecSetParameter(m_hRecognizer, speech::kParamAutomaticGain, &gain, sizeof gain);
    if (code != 0) {
        ReportEngineError(code, "ServerSetMicOnWave", "asrRecSetParameter");
        return 1;
    }
    // The engine gets no sound of its own in this mode: the audio comes through
    // ServerPassWaveBuffer and has to be in the format given here.
    if ((code = m_engine->asrRecAcqOpen(m_hRecognizer, &WaveBufferFormat(), speech::kSourceProgramBuffers)) != 0) {
        ReportEngineError(code, "ServerSetMicOnWave", "asrRecAcqOpen");
        return 1;
    }
    if ((code = m_engine->asrRecStart(m_hRecognizer, static_cast<speech::WindowHandle>(m_hWnd.value), 0)) != 0) {
        ReportEngineError(code, "ServerSetMicOnWave", "asrRecStart");
        return 1;
    }
    // Set only when all three engine calls have succeeded, so ServerSetMicOffWave does not try to
    // stop an acquisition that never started.
    m_nMicState = KWMic_WaveBuffers;
    return 0;
}

int CKWSpeechServer::ServerSetMicOffWave() {
    LogError(">> ServerSetMicOffWave");
    if (m_nMicState != KWMic_WaveBuffers) return 0;
    LogInfo("KWSS: ServerSetMicOffWave");
    // Off before the waits, so a second stop from a dispatched callback returns at the check
    // above.
    m_nMicState = KWMic_Off;
    if (WaitWhileState(speech::kStateRecover) == WaitEnd::Expired) return 1;
    std::int32_t mode = -1;
    m_GetRecMode(&mode);
    // Continuous recognition is ended with a break, the other modes with a stop. An error here is
    // only reported; the wait that follows decides whether the engine really became idle.
    if (mode == speech::kModeContinuous)
        ReportEngineError(m_engine->asrRecBreak(m_hRecognizer), "ServerSetMicOffWave", "asrRecBreak");
    else
        ReportEngineError(m_engine->asrRecStop(m_hRecognizer), "ServerSetMicOffWave", "asrRecStop");
    // The acquisition is closed only once the engine is idle; if that does not happen within the
    // limit, it is left open and the call fails.
    if (WaitForStates({speech::kStateIdle, speech::kStateEmptyIdle}) == WaitEnd::Expired) return 1;
    if (const std::int32_t code = m_engine->asrRecAcqClose(m_hRecognizer); code != 0) {
        ReportEngineError(code, "ServerSetMicOffWave", "asrRecAcqClose");
        return 1;
    }
    return 0;
}

// Cuts the audio into chunks of 16280 bytes plus a remainder: 40000 bytes go as two chunks and
// 7440 bytes, and exactly 32560 bytes as two chunks and an empty one. Anything shorter than one
// chunk goes in a single call. The first refused chunk ends the transfer with 1, and the rest is
// not sent.
int CKWSpeechServer::ServerPassWaveBuffer(const void* bytes, std::uint32_t count) {
    LogInfo("KWSS: ServerPassWaveBuffer - Started");
    const std::uint32_t chunks = count / kWaveChunk;
    const std::uint32_t left = count % kWaveChunk;
    char counts[80];
    std::snprintf(counts, sizeof counts, "Number B: %ld   # left: %ld\n", static_cast<long>(chunks), static_cast<long>(left));
    LogInfo("KWSS: ServerPassWaveBuffer - %s", counts);
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    if (chunks >= 1) {
        for (std::uint32_t i = 0; i < chunks; ++i) {
            if (const auto code = m_engine->asrRecAcqWaveBuffer(m_hRecognizer, p + i * kWaveChunk, kWaveChunk); code != 0) {
                ReportEngineError(code, "ServerPassWaveBuffer", "asrRecAcqWaveBuffer(n)");
                return 1;
            }
        }
        // The remainder goes even when empty: it tells the engine the file is complete.
        if (const auto code = m_engine->asrRecAcqWaveBuffer(m_hRecognizer, p + chunks * kWaveChunk, left); code != 0) {
            ReportEngineError(code, "ServerPassWaveBuffer", "asrRecAcqWaveBuffer(!)");
            return 1;
        }
    } else if (const auto code = m_engine->asrRecAcqWaveBuffer(m_hRecognizer, p, count); code != 0) {
        ReportEngineError(code, "ServerPassWaveBuffer", "asrRecAcqWaveBuffer");
        return 1;
    }
    LogInfo("KWSS: ServerPassWaveBuffer - Passed");
    return 0;
}

// ---- pass-through ----

int CKWSpeechServer::ServerSetMicOnPass(const std::string& recordFile) {
    // Live sources are stopped first. If the pass-through already runs, the call succeeds and
    // keeps the present record file; the new name is ignored.
    switch (m_nMicState) {
    case KWMic_On: ServerSetMicOff(); break;
    case KWMic_WaveBuffers: ServerSetMicOffWave(); break;
    case KWMic_PassLive: return 0;
    case KWMic_PausedWasOn:
    case KWMic_PausedWasOff:
        // Only the wish is kept, with its file; the capture starts at the resume.
        m_nMicState = KWMic_PausedWasLiveOn;
        m_strRecordFile = recordFile;
        m_capture->SetRecordFile(recordFile);
        return 0;
    // Off comes here, and so does a paused pass-through wish: that is how ServerResumeMic gets
    // from the wish to a real start.
    default: break;
    }
    LogInfo("KWSS: ServerSetMicOnPass - '%s'", recordFile.c_str());
    m_capture->SetRecordFile(recordFile);
    // Kept here as well, so that ServerResumeMic can start again with the same file after a pause.
    m_strRecordFile = recordFile;

    std::uint32_t count = 0;
    std::uint32_t size = sizeof count;
    m_engine->asrDbGetInfo(m_hDatabase, speech::kDbItemFormatCount, &count, &size);
    size = 0;
    // Asked twice: without a buffer the engine gives the size in bytes, and the second call fills
    // the list made to that size.
    if (const auto code = m_engine->asrDbGetInfo(m_hDatabase, speech::kDbItemFormats, nullptr, &size); code != 0) {
        ReportEngineError(code, "ServerSetMicOnPass", "asrDbGetInfo 1");
        return 1;
    }
    try {
        // Rounded up to whole formats, so the engine cannot write past the end: one byte more than
        // two formats makes three entries.
        m_formats.assign((size + sizeof(speech::WaveFormat) - 1) / sizeof(speech::WaveFormat), speech::WaveFormat{});
    } catch (const std::bad_alloc&) {
        m_formats.clear();
        ReportEngineError(28, "ServerSetMicOnPass", "calloc");
        return 1;
    }
    if (const auto code = m_engine->asrDbGetInfo(m_hDatabase, speech::kDbItemFormats, m_formats.data(), &size);
        code != 0) {
        m_formats.clear();
        ReportEngineError(code, "ServerSetMicOnPass", "asrDbGetInfo 2");
        return 1;
    }
    // The value -2 means "try the next format". Any other result ends the loop, 0 as success and
    // the rest as failure. With an empty list it stays -2 and the start fails below.
    int opened = -2;
    speech::WaveFormat* format = nullptr;
    for (speech::WaveFormat& f : m_formats) {
        // Both fields are set for two bytes per sample: 11025 samples per second give 22050 bytes
        // per second.
        f.nBlockAlign = 2;
        f.nAvgBytesPerSec = 2 * f.nSamplesPerSec;
        // Points into m_formats, so the list must not change until the engine has been given this
        // format.
        format = &f;
        opened = m_capture->OpenWaveIn(f);
        if (opened != -2) break;
    }
    if (opened != 0) {
        m_formats.clear();
        return 1;
    }
    // The engine is opened with the very format the input device accepted, which is why the
    // capture has to open first.
    std::int32_t code = m_engine->asrRecAcqOpen(m_hRecognizer, format, speech::kSourcePassThrough);
    const char* failed = "asrRecAcqOpen";
    if (code == 0) {
        code = m_engine->asrRecStart(m_hRecognizer, static_cast<speech::WindowHandle>(m_hWnd.value), 0);
        failed = "asrRecStart";
    }
    if (code != 0) {
        ReportEngineError(code, "ServerSetMicOnPass", failed);
        // The capture without its recognizer would hold the device and the file.
        m_capture->CloseWaveIn();
        return 1;
    }
    // Only a start that got through every step counts as live; after a failure the state is still
    // the one from before the capture was tried.
    m_nMicState = KWMic_PassLive;
    return 0;
}

// Without force it acts only on the pass-through states: a paused wish becomes a plain pause, a
// live capture is stopped. With force the state is not asked and becomes off, which also ends a
// pause.
int CKWSpeechServer::ServerSetMicOffPass(bool force) {
    LogError(">> ServerSetMicOffPass");
    if (!force) {
        if (m_nMicState == KWMic_PausedWasLiveOn) {
            LogError("KWMic_PausedWasLiveOn");
            m_nMicState = KWMic_PausedWasOff;
            return 0;
        }
        if (m_nMicState != KWMic_PassLive) {
            LogError("default");
            return 0;
        }
        LogError("KWMic_PassLive");
    } else {
        LogError("Forcing ServerSetMicOffPass");
    }
    LogInfo("KWSS: ServerSetMicOffPass");
    m_nMicState = KWMic_Off;
    if (force && !m_capture->IsOpen()) {
        // With no capture and no acquisition there is nothing to stop: the engine's stop states
        // would never come (the framework forces this stop before every sound).
        std::int32_t state = speech::kStateBoot;
        // An engine that cannot report its state is treated like one with no acquisition.
        if (m_engine->asrRecGetState(m_hRecognizer, &state) != 0 || state == speech::kStateBoot ||
            state == speech::kStateMute) {
            LogInfo("KWSS: ServerSetMicOffPass: nothing to stop");
            return 0;
        }
    }
    return StopAcquisition("ServerSetMicOffPass", true);
}

// Shared by the engine's own capture and the pass-through. Callers set the microphone state to off
// beforehand; the result tells only whether the engine followed.
int CKWSpeechServer::StopAcquisition(const char* operation, bool passThrough) {
    if (WaitWhileState(speech::kStateRecover) == WaitEnd::Expired) {
        // The call fails here, but the input device and the record file are still released.
        if (passThrough) m_capture->CloseWaveIn();
        return 1;
    }
    // A refused break is reported without ending the stop; the waits below find out whether the
    // engine gets there.
    ReportEngineError(m_engine->asrRecBreak(m_hRecognizer), operation, "asrRecBreak");
    if (passThrough) {
        // Closed before the next wait: recorded buffers arrive as messages, and that wait would
        // otherwise go on dispatching them to OnWaveData after the break.
        if (const int closed = m_capture->CloseWaveIn(); closed != 0) {
            ReportEngineError(closed, operation, "CloseWaveIn");
            return 1;
        }
    }
    if (WaitForStates({speech::kStateIdle, speech::kStateEmptyIdle}) == WaitEnd::Expired) return 1;
    if (const std::int32_t code = m_engine->asrRecAcqClose(m_hRecognizer); code != 0) {
        ReportEngineError(code, operation, "asrRecAcqClose");
        return 1;
    }
    const std::uint32_t started = platform::tickCount();
    // Closing is finished only when the engine has reached one of these states. After a 0 the
    // caller can open another source; the time it took goes to the log.
    if (WaitForStates({speech::kStateBoot, speech::kStateMute}) == WaitEnd::Expired) return 1;
    LogError("KWSS:ServerSetMicOff BOOT or MUTE %d", static_cast<int>(platform::ticksSince(started)));
    return 0;
}

// ---- pause and resume ----

int CKWSpeechServer::ServerPauseMic() {
    LogInfo("KWSS: ServerPauseMic");
    // Each state becomes its paused counterpart. Wave-buffer mode and states that are already
    // paused stay unchanged, so a second pause does not lose what the first one remembered.
    switch (m_nMicState) {
    case KWMic_Off: m_nMicState = KWMic_PausedWasOff; break;
    case KWMic_On:
        ServerSetMicOff();
        // Set after the stop, because ServerSetMicOff leaves the state at off; the other way round
        // it would take the pause for a running one and drop the wish.
        m_nMicState = KWMic_PausedWasOn;
        break;
    case KWMic_PassLive:
        ServerSetMicOffPass(false);
        // After the stop for the same reason: ServerSetMicOffPass would turn this state into a
        // plain pause and leave the capture running.
        m_nMicState = KWMic_PausedWasLiveOn;
        break;
    default: break;
    }
    return 0;
}

// Undoes ServerPauseMic by starting what the paused state remembers. The result is 0 even if that
// start fails.
int CKWSpeechServer::ServerResumeMic() {
    LogInfo("KWSS: ResumeMic");
    switch (m_nMicState) {
    case KWMic_PausedWasOn:
        // Off first: in a paused state an unforced ServerSetMicOn only notes the wish and returns
        // without starting.
        m_nMicState = KWMic_Off;
        ServerSetMicOn(false);
        break;
    case KWMic_PausedWasOff: m_nMicState = KWMic_Off; break;
    // The state is left paused for this call, and ServerSetMicOnPass sets it to live on success.
    // After a failed start the wish remains, so the next resume tries again.
    case KWMic_PausedWasLiveOn: ServerSetMicOnPass(m_strRecordFile); break;
    default: break;
    }
    return 0;
}
