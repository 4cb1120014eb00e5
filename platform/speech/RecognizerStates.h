#pragma once
// The recognizer's state machine, one for every engine: what the states mean, which calls a state
// allows, and the ASRM_STATE message each change posts. The engines keep one per recognizer and call
// it with their own lock held; what they add is only how they hear and decode.
//
// Resting states, by active contexts and acquisition:
//                      closed   open, not listening   listening
//   no active context    0 Boot    1 Empty Idle          2 Empty
//   contexts active      3 Mute    4 Idle                5 Sleep
// While listening an utterance passes through 6 Run (speech heard) and 9 Processing (decoding) and
// settles back. So every wait of the speech server ends: after deactivating {0,1,2}, after launching
// {3,4,5}, after a break or stop {4,1}, after closing the acquisition {0,3}.

#include "platform/speech/AsrTypes.h"
#include "platform/speech/WaveStream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::speech {

class RecognizerStates {
public:
    RecognizerStates(AsrHandle handle, WindowHandle window, MessageSink sink);

    AsrHandle handle() const { return m_handle; }
    std::int32_t state() const { return m_state; }
    std::int32_t mode() const { return m_mode; }
    std::int32_t source() const { return m_source; }
    bool acquisitionOpen() const { return m_acqOpen; }
    bool listening() const { return m_listening; }
    bool hasContexts() const { return m_contexts; }
    // The stream of the current listening turn (program and pass-through buffers); null otherwise.
    WaveStream* stream() const { return m_stream.get(); }

    // The checks both engines answer with the same codes.
    static std::int32_t checkMode(std::int32_t mode);
    static std::int32_t checkParameter(std::int32_t id, const void* value, std::uint32_t size);
    // Source 2 takes no format; the others need a 16-bit PCM one.
    static std::int32_t checkAcquisition(const WaveFormat* format, std::int32_t source, std::string& detail);

    std::int32_t setMode(std::int32_t mode);
    void setContexts(bool any);
    // A second open replaces the first.
    void openAcquisition(const WaveFormat* format, std::int32_t source);
    // kAsrAcquisitionClosed while the acquisition is closed; else the state changes and 0.
    std::int32_t start();
    std::int32_t breakOff();
    std::int32_t closeAcquisition();
    // Ends listening without settling: a decode still to come settles later.
    void endListening() { m_listening = false; }

    // Takes one buffer of audio: 0 with its samples in `out`, or the code the call answers
    // (acquisition closed, engine capture, not listening, empty first buffer, bad data).
    std::int32_t takeWaveBuffer(const void* bytes, std::uint32_t count, WaveStream::Output& out, std::string& detail);

    // Run, Processing: an utterance heard and decoded.
    void enter(std::int32_t state);
    // Back to the resting state of the flags.
    void settle() { enter(restingState()); }
    // A state the engine never makes by itself (7 Recover, 8 Prompt), for scripts.
    void force(std::int32_t state, std::uint16_t parameter);

    // The sink only queues: calling it under the engine's lock is safe (Engine.h).
    void post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
              std::shared_ptr<const void> payload = {}) const;

private:
    std::int32_t restingState() const;

    const AsrHandle m_handle;
    const WindowHandle m_window;
    const MessageSink m_sink;
    std::int32_t m_state = kStateBoot;
    std::int32_t m_mode = kModeContinuous;
    std::int32_t m_source = kSourceProgramBuffers;
    WaveFormat m_format;
    bool m_contexts = false;
    bool m_acqOpen = false;
    bool m_listening = false;
    std::unique_ptr<WaveStream> m_stream;
};

// The record ASRM_RESULT carries, with the storage it points into; kept alive by the message.
struct ResultPayload {
    ASRResult record;
    std::vector<std::int32_t> contexts;
    std::string texts;
    std::vector<std::uint16_t> scores;

    void add(std::int32_t context, const std::string& text, std::uint16_t score);
    // Points the record at the storage; call once every entry is added.
    const ASRResult* finish();
};

} // namespace platform::speech
