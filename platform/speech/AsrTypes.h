#pragma once
// The numbers and records of the recognition engine, as the speech server speaks them: handles of 200
// and more, error codes below that, recognizer modes, parameter ids, states, the four messages posted
// to the recognizer's window and the packed result record they carry.

#include <cstdint>
#include <functional>
#include <memory>

namespace platform::speech {

// A handle of a database, recognizer or context; an error code when below kFirstHandle.
using AsrHandle = std::int32_t;
inline constexpr AsrHandle kFirstHandle = 200;

// The window the recognizer was opened with; the speech server maps it onto its own window type.
using WindowHandle = std::uintptr_t;

enum AsrMode : std::int32_t {
    kModePushToTalk = 0,
    kModeAutomaticStop = 1,
    kModeOpenMicrophone = 2,
    kModeContinuous = 3,
    kModeTraining = 4,
};

enum AsrParameter : std::int32_t {
    kParamAccuracy = 0,
    kParamAcceptance = 1,
    kParamRejection = 2,
    kParamGarbage = 3,
    kParamReaction = 4,
    kParamTimeOut = 5,
    kParamSix = 6,
    kParamAutomaticGain = 7,
    kParameterCount = 8,
};

enum AsrState : std::int32_t {
    kStateBoot = 0,       // no active context, acquisition closed
    kStateEmptyIdle = 1,  // no active context, acquisition open, not listening
    kStateEmpty = 2,      // no active context, listening (audio is dropped)
    kStateMute = 3,       // contexts active, acquisition closed
    kStateIdle = 4,       // contexts active, acquisition open, not listening
    kStateSleep = 5,      // listening, waiting for speech
    kStateRun = 6,        // speech in progress
    kStateRecover = 7,    // never entered by this engine
    kStatePrompt = 8,     // never entered by this engine
    kStateProcessing = 9, // an utterance is being decoded
};

// Where the audio of an acquisition comes from.
enum AsrSource : std::int32_t {
    kSourceProgramBuffers = 0, // buffers handed in by the program, raw PCM or a whole RIFF file
    kSourcePassThrough = 1,    // buffers the program records and also keeps
    kSourceEngineCapture = 2,  // the engine records the microphone itself
};

// Items of asrDbGetInfo.
enum AsrDbItem : std::int32_t {
    kDbItemLanguage = 0,
    kDbItemEnvironment = 4,
    kDbItemFormats = 8,
    kDbItemFormatCount = 9,
};

// Error codes (1..199) and the one negative code the server ignores for wave buffers.
enum AsrError : std::int32_t {
    kAsrOk = 0,
    kAsrInvalidHandle = 1,
    kAsrInvalidArgument = 2,
    kAsrDatabaseNotFound = 3,
    kAsrDatabaseSettings = 4,
    kAsrModelLoad = 5,
    kAsrGrammarNotFound = 6,
    kAsrGrammarSyntax = 7,
    kAsrUnknownWord = 8,
    kAsrGrammarTooLarge = 9,
    kAsrBufferTooSmall = 10,
    kAsrUnknownItem = 11,
    kAsrBadMode = 12,
    kAsrBadParameter = 13,
    kAsrFormatUnsupported = 14,
    kAsrBadWaveData = 15,
    kAsrEmptyBuffer = 16,
    kAsrWrongState = 17,
    kAsrCaptureDevice = 19,
    kAsrDecoder = 23,
    kAsrAcquisitionClosed = 26, // also what asrRecAcqClose answers when nothing was open
    kAsrBufferIgnored = -120,   // audio arrived while the recognizer was not listening
};

// The engine's text for a code ("" for 0, a generic text for unknown codes).
const char* asrErrorText(std::int32_t code);

// The platform's 14-byte wave format record.
#pragma pack(push, 2)
struct WaveFormat {
    std::uint16_t wFormatTag = 1;
    std::uint16_t nChannels = 1;
    std::uint32_t nSamplesPerSec = 0;
    std::uint32_t nAvgBytesPerSec = 0;
    std::uint16_t nBlockAlign = 0;
};
#pragma pack(pop)
static_assert(sizeof(WaveFormat) == 14);

// 16-bit mono PCM at `rate`.
inline WaveFormat pcm16Format(std::uint32_t rate) {
    WaveFormat format;
    format.nSamplesPerSec = rate;
    format.nAvgBytesPerSec = rate * 2;
    format.nBlockAlign = 2;
    return format;
}

// One entry of the list given to asrRecCtxActivate.
struct ContextEntry {
    std::int32_t context = 0;
    char text[100] = {};
};

// The record ASRM_RESULT points to: `count` entries, best first. `texts` holds the NUL-terminated
// texts one after another ("phrase" or "phrase<action>", "###" when nothing of the active grammars
// was heard); `contexts` and `scores` hold one value per entry. Scores run from 0 to 10000.
struct ASRResult {
    std::uint16_t count = 0;
    const std::int32_t* contexts = nullptr;
    const char* texts = nullptr;
    const std::uint16_t* scores = nullptr;
};

inline constexpr std::uint32_t kWmUser = 0x400;
inline constexpr std::uint32_t ASRM_ERROR = kWmUser;        // wParam handle, lParam (code << 16) | detail
inline constexpr std::uint32_t ASRM_STATE = kWmUser + 1;    // lParam (parameter << 16) | state
inline constexpr std::uint32_t ASRM_RESULT = kWmUser + 2;   // lParam: const ASRResult*
inline constexpr std::uint32_t ASRM_PROGRESS = kWmUser + 3; // wParam percentage, lParam: const char*

// One message for the recognizer's window. lParam may point into `payload` (the result record, the
// progress text): whoever delivers the message keeps `payload` alive until the window's handler
// has returned, then drops it.
struct EngineMessage {
    WindowHandle window = 0;
    std::uint32_t message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
    std::shared_ptr<const void> payload;
};

// Posts a message to a window. Engines call it from any of their threads (the caller's, the
// recognizer's worker, the capture thread) and sometimes while holding their own lock, so it must
// only queue the message and return: it must never call back into the engine.
using MessageSink = std::function<void(EngineMessage&&)>;

inline std::intptr_t makeLParam(std::uint16_t high, std::uint16_t low) {
    return static_cast<std::intptr_t>((static_cast<std::uint32_t>(high) << 16) | low);
}

} // namespace platform::speech
