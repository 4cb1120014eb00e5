#pragma once
// The speech server of the program over the scripted engine, started the way the program starts
// it, a fake clock for the gauge, and the log the cycle writes, for the listening activities.
#include <gtest/gtest.h>

#include <memory>

#include "ExerciseFixture.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/speech/ScriptedEngine.h"
#include "speech/KWSpeechServer.h"
#include "tests/support/LogLines.h"

namespace exercise_test {

// The texts and colours of the see-it-say-it and multiple-choice activities.
inline const std::string kItemActivityVariables = R"(NEXT = "Next"
RESTART = "Restart"
RECORD = "Record"
OF = "of"
PretestScore = "Score"
UNRECOGNIZABLE = "Say it again"
RED = RGB(255, 0, 0)
GREEN_HIGHLIGHT = RGB(0, 255, 0)
YELLOW_FLYOVER_TEXT = RGB(255, 255, 0)
BLACK_TEXT = RGB(0, 0, 0)
WHITE_TEXT = RGB(255, 255, 255)
WHITE_BACKGROUND = RGB(255, 255, 255)
)";

class SpeechExerciseTest : public ExerciseTest {
protected:
    using ExerciseTest::ExerciseTest;
    void SetUp() override {
        ExerciseTest::SetUp();
        previousClock = platform::setClock(&clock);
        platform::setLogSink(&log);
        CKWSpeechServer::SetEngineFactory([this](platform::speech::MessageSink sink) {
            auto scripted = std::make_unique<platform::speech::ScriptedEngine>(std::move(sink));
            engine = scripted.get();
            return std::unique_ptr<platform::speech::Engine>(std::move(scripted));
        });
        server = std::make_unique<CKWSpeechServer>(dir / "Parlavo.ini");
        for (int i = 0; i < 3; ++i) server->Initialize("Speech", "Speech", 3);
        ASSERT_TRUE(server->IsReady());
    }
    void TearDown() override {
        EXPECT_FALSE(log.has("KWSS: Wait failed")) << "a wait of the server reached its limit";
        ExerciseTest::TearDown();
        server.reset();
        ui::MSG m;
        ui::peekMessage(m, {}, ui::WM_QUIT, ui::WM_QUIT, ui::PM_REMOVE);
        CKWSpeechServer::SetEngineFactory({});
        platform::setLogSink(nullptr);
        platform::setClock(previousClock);
    }
    // The learner says something: the engine's next result is `entries` (best first).
    void Say(std::vector<platform::speech::ScriptedEngine::Entry> entries) {
        engine->queueResult(std::move(entries));
        ASSERT_TRUE(engine->speak(server->GetRecognizer()));
        desk.pumpPending();
    }

    platform::FakeClock clock{1000};
    platform::Clock* previousClock = nullptr;
    testsupport::LogLines log;
    std::unique_ptr<CKWSpeechServer> server;
    platform::speech::ScriptedEngine* engine = nullptr;
};

} // namespace exercise_test
