/*
 * Tracks one recognizer through three flags (contexts active, acquisition open, listening) and
 * posts an ASRM_STATE message when the state derived from them changes. The transitions set their
 * flags first and then settle, which computes the resting state and enters it. Audio takes the
 * order openAcquisition, start, takeWaveBuffer, and the buffers end up in a WaveStream that start
 * creates for the turn. The static checks touch no state, so an engine can refuse a call before
 * anything changes. ResultPayload builds the record for a result message along with the memory
 * that record points into.
 */
#include "platform/speech/RecognizerStates.h"

#include <cstring>

namespace platform::speech {

RecognizerStates::RecognizerStates(AsrHandle handle, WindowHandle window, MessageSink sink)
    : m_handle(handle), m_window(window), m_sink(std::move(sink)) {}

std::int32_t RecognizerStates::checkMode(std::int32_t mode) {
    return mode < kModePushToTalk || mode > kModeTraining ? kAsrBadMode : kAsrOk;
}

// Looks at the id, the pointer and the size, but does not read the value itself.
std::int32_t RecognizerStates::checkParameter(std::int32_t id, const void* value, std::uint32_t size) {
    return (id < 0 || id >= kParameterCount || value == nullptr || size != sizeof(std::int32_t)) ? kAsrBadParameter
                                                                                                 : kAsrOk;
}

std::int32_t RecognizerStates::checkAcquisition(const WaveFormat* format, std::int32_t source, std::string& detail) {
    if (source != kSourceProgramBuffers && source != kSourcePassThrough && source != kSourceEngineCapture) {
        detail = "source " + std::to_string(source);
        return kAsrInvalidArgument;
    }
    // Engine capture is accepted before the format is looked at, so a null format is fine for it.
    if (source == kSourceEngineCapture) {
        return kAsrOk;
    }
    if (format == nullptr) {
        detail = "a wave format is needed for program buffers";
        return kAsrInvalidArgument;
    }
    const std::uint16_t channels = format->nChannels;
    // The sample width comes from the block align: 4 bytes for 2 channels give 4 * 8 / 2 = 16
    // bits. Zero channels must not reach the division and count as 0 bits.
    const std::uint16_t bits = channels == 0 ? 0 : static_cast<std::uint16_t>(format->nBlockAlign * 8 / channels);
    if (checkWaveFormat(format->wFormatTag, channels, format->nSamplesPerSec, bits) != kAsrOk) {
        detail = "format tag " + std::to_string(format->wFormatTag) + ", " + std::to_string(channels) + " channels, " +
                 std::to_string(format->nSamplesPerSec) + " Hz, block align " + std::to_string(format->nBlockAlign);
        return kAsrFormatUnsupported;
    }
    return kAsrOk;
}

std::int32_t RecognizerStates::setMode(std::int32_t mode) {
    const std::int32_t code = checkMode(mode);
    if (code == kAsrOk) {
        m_mode = mode;
    }
    return code;
}

void RecognizerStates::setContexts(bool any) {
    m_contexts = any;
    settle();
}

// Runs no checks of its own, so checkAcquisition belongs before it. Opening while listening ends
// the turn and drops its stream: with contexts active the state goes from Sleep to Idle. A null
// format leaves the stored one as it was.
void RecognizerStates::openAcquisition(const WaveFormat* format, std::int32_t source) {
    m_acqOpen = true;
    m_listening = false;
    m_source = source;
    if (format != nullptr) {
        m_format = *format;
    }
    m_stream.reset();
    settle();
}

// Starting again while listening is allowed. The state stays the same, but a new stream replaces
// the old one, so the next buffer counts as the first again.
std::int32_t RecognizerStates::start() {
    if (!m_acqOpen) {
        return kAsrAcquisitionClosed;
    }
    m_listening = true;
    // Each start may bring a whole wave file; only program buffers are sniffed for one.
    m_stream = m_source == kSourceEngineCapture
                   ? nullptr
                   : std::make_unique<WaveStream>(m_format, m_source == kSourceProgramBuffers);
    settle();
    return kAsrOk;
}

std::int32_t RecognizerStates::breakOff() {
    if (!m_acqOpen) {
        return kAsrAcquisitionClosed;
    }
    m_listening = false;
    settle();
    return kAsrOk;
}

std::int32_t RecognizerStates::closeAcquisition() {
    if (!m_acqOpen) {
        return kAsrAcquisitionClosed;
    }
    m_acqOpen = false;
    m_listening = false;
    m_stream.reset();
    settle();
    return kAsrOk;
}

// The order of the tests decides which code the caller sees: a null pointer with a count is
// refused even when the acquisition is closed, while null with count 0 goes on to the state tests.
std::int32_t RecognizerStates::takeWaveBuffer(const void* bytes, std::uint32_t count, WaveStream::Output& out,
                                              std::string& detail) {
    if (bytes == nullptr && count > 0) {
        return kAsrInvalidArgument;
    }
    if (!m_acqOpen) {
        return kAsrAcquisitionClosed;
    }
    if (m_source == kSourceEngineCapture) {
        detail = "the engine records the microphone itself";
        return kAsrWrongState;
    }
    if (!m_listening || !m_stream) {
        return kAsrBufferIgnored;
    }
    if (count == 0) {
        // The empty tail of a file passed in whole chunks is fine; an acquisition that starts with
        // nothing has no audio to recognise.
        if (!m_stream->receivedAudio()) {
            detail = "the first buffer of the acquisition holds no bytes";
            return kAsrEmptyBuffer;
        }
        return kAsrOk;
    }
    return m_stream->feed(static_cast<const std::uint8_t*>(bytes), count, out, detail);
}

// Uses the flags and not m_state, so settling works equally from Run, Processing or a forced
// state.
std::int32_t RecognizerStates::restingState() const {
    if (!m_acqOpen) {
        return m_contexts ? kStateMute : kStateBoot;
    }
    if (!m_listening) {
        return m_contexts ? kStateIdle : kStateEmptyIdle;
    }
    return m_contexts ? kStateSleep : kStateEmpty;
}

// Entering the current state posts nothing, so settling twice in a row sends one message at most.
void RecognizerStates::enter(std::int32_t state) {
    if (state == m_state) {
        return;
    }
    m_state = state;
    post(ASRM_STATE, static_cast<std::uintptr_t>(m_handle), makeLParam(0, static_cast<std::uint16_t>(state)));
}

// Unlike enter, this posts even when the state is unchanged. The flags are not touched, so the
// next settle leads back to the resting state they describe.
void RecognizerStates::force(std::int32_t state, std::uint16_t parameter) {
    m_state = state;
    post(ASRM_STATE, static_cast<std::uintptr_t>(m_handle), makeLParam(parameter, static_cast<std::uint16_t>(state)));
}

// The payload travels inside the message as a shared owner, which keeps an lParam that points into
// it valid until the receiver is done.
void RecognizerStates::post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                            std::shared_ptr<const void> payload) const {
    if (m_sink) {
        m_sink(EngineMessage{m_window, message, wParam, lParam, std::move(payload)});
    }
}

// Entry i has its context and score at index i, and its text is the i-th zero-terminated string in
// `texts`: "yes" and "no" are stored as yes\0no\0.
void ResultPayload::add(std::int32_t context, const std::string& text, std::uint16_t score) {
    contexts.push_back(context);
    texts += text;
    texts += '\0';
    scores.push_back(score);
}

const ASRResult* ResultPayload::finish() {
    // The addresses are taken last because adding an entry can move the storage. For the same
    // reason the payload must stay where it is afterwards: a short string may keep its characters
    // inside the object.
    record = {static_cast<std::uint16_t>(scores.size()), contexts.data(), texts.data(), scores.data()};
    return &record;
}

} // namespace platform::speech
