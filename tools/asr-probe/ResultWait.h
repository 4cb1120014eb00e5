#pragma once
// How asr-probe waits for the result of a stopped recognition: messages until a result comes, for
// at most `limit`. An Idle state with no result means none will come, but the result may already
// sit in the mailbox behind it, so the mailbox is drained before giving up.

#include "platform/speech/AsrTypes.h"
#include "platform/speech/Engine.h"

#include <chrono>
#include <cstdint>

namespace asrprobe {

// `take(message, timeout)` reads the next message (false when none came in time); `state()` asks the
// recognizer's state. True with `result` set to the result message; false when none came.
template <typename Take, typename State>
bool waitForResult(Take take, State state, platform::speech::EngineMessage& result, std::chrono::milliseconds limit,
                   std::chrono::milliseconds poll = std::chrono::milliseconds(100)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool idle = false;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!take(result, idle ? std::chrono::milliseconds(0) : poll)) {
            if (idle) {
                return false; // stopped without a result
            }
            idle = state() == platform::speech::kStateIdle;
            continue;
        }
        if (result.message == platform::speech::ASRM_RESULT) {
            return true;
        }
    }
    return false;
}

} // namespace asrprobe
