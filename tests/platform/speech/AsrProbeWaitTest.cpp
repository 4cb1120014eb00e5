// asr-probe's wait for a result after stop: a result that arrived together with the Idle state is
// still read, and a recognizer that stops without one ends the wait at once.
#include "tools/asr-probe/ResultWait.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

using namespace platform::speech;

struct FakeRecognizer {
    std::deque<EngineMessage> mailbox;
    std::int32_t state = kStateProcessing;
    std::deque<EngineMessage> arriveAtFirstTimeout; // posted while the probe was not looking
    int timeouts = 0;

    bool take(EngineMessage& m, std::chrono::milliseconds) {
        if (mailbox.empty()) {
            ++timeouts;
            if (timeouts == 1) {
                mailbox = std::move(arriveAtFirstTimeout);
                state = kStateIdle;
            }
            return false;
        }
        m = std::move(mailbox.front());
        mailbox.pop_front();
        return true;
    }
};

EngineMessage message(std::uint32_t id) {
    EngineMessage m;
    m.message = id;
    return m;
}

TEST(AsrProbeWait, ReadsAResultThatCameWithTheIdleState) {
    struct Case {
        const char* name;
        std::deque<EngineMessage> late;
        bool result;
        int timeouts; // polls the probe spent
    };
    const Case cases[] = {
        {"result and Idle together", {message(ASRM_STATE), message(ASRM_PROGRESS), message(ASRM_RESULT), message(ASRM_STATE)}, true, 1},
        {"Idle without a result", {message(ASRM_STATE)}, false, 2},
        {"nothing at all", {}, false, 2},
    };
    for (const auto& c : cases) {
        FakeRecognizer rec;
        rec.arriveAtFirstTimeout = c.late;
        EngineMessage got;
        const bool found = asrprobe::waitForResult([&](EngineMessage& m, std::chrono::milliseconds t) { return rec.take(m, t); },
                                                   [&] { return rec.state; }, got, std::chrono::seconds(30),
                                                   std::chrono::milliseconds(0));
        EXPECT_EQ(found, c.result) << c.name;
        EXPECT_EQ(rec.timeouts, c.timeouts) << c.name;
        if (found) {
            EXPECT_EQ(got.message, ASRM_RESULT) << c.name;
        }
    }
}

} // namespace
