#pragma once
// What the speech server tests share: a headless desktop, a server over the scripted engine (or the
// real one) with its settings file in a fresh folder, the log and the message boxes it produces, a
// watchdog that fails a test in which any wait of the server reached its limit, and clients that
// record what they are told.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/speech/ScriptedEngine.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"
#include "speech/KWSpeechClient.h"
#include "speech/KWSpeechServer.h"
#include "tests/support/LogLines.h"

namespace speechtest {

namespace ui = platform::ui;
using platform::speech::ScriptedEngine;

using testsupport::LogLines;

struct Box {
    std::string caption;
    std::string text;
};

// A client that keeps every result (nullopt for a null one) and every state it is given.
struct Listener {
    std::vector<std::optional<SRResultRecord>> results;
    std::vector<int> states;
    std::function<void(SRResultRecord*)> onResult;
    std::function<void(int)> onState;

    std::unique_ptr<CKWSpeechClient> make(bool isDefault = false) {
        return std::make_unique<CKWSpeechClient>(
            isDefault,
            [this](SRResultRecord* r, void*) {
                results.push_back(r ? std::optional<SRResultRecord>(*r) : std::nullopt);
                if (onResult) onResult(r);
                return 1;
            },
            [this](int state, int, void*) {
                states.push_back(state);
                if (onState) onState(state);
            },
            this);
    }
};

enum class EngineKind { Scripted, Sphinx };

class ServerFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the server (the settings file may be written first); the scripted engine is `engine`.
    CKWSpeechServer& makeServer(EngineKind kind = EngineKind::Scripted);
    // Destroys the server; the close of its window posts the quit a real exit expects, dropped here.
    void dropServer();
    // The three Initialize calls of a normal start; each result in order.
    std::vector<int> start(const std::string& database = "Speech");
    // An open, active and launched context on a new client of `listener`.
    std::unique_ptr<CKWSpeechClient> listening(Listener& listener, const std::string& context, bool isDefault = false);
    // The engine calls since `from` (an index into engine->calls()) whose name starts with `prefix`.
    std::vector<std::string> calls(std::size_t from = 0, const std::string& prefix = "") const;
    // Posts a scripted result through the engine's window as the engine would.
    void speak();
    // Handles what is waiting, until `done` holds or the watchdog ends it (real-time tests).
    bool pumpUntil(const std::function<bool()>& done, int watchdogMs = 20000);
    std::string writeIni(const std::string& text);

    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {640, 480}}};
    std::filesystem::path dir;
    std::filesystem::path ini;
    LogLines log;
    std::vector<Box> boxes;
    ScriptedEngine* engine = nullptr;
    std::unique_ptr<CKWSpeechServer> server;
    // A test that makes a wait reach its limit on purpose says so; any other such wait fails it.
    bool expectWaitFailure = false;
};

// 16-bit mono PCM samples in a RIFF WAVE file.
std::filesystem::path writeWave(const std::filesystem::path& file, const std::vector<std::int16_t>& samples,
                                std::uint32_t rate, std::uint16_t bits = 16);
std::vector<std::uint8_t> readBytes(const std::filesystem::path& file);

} // namespace speechtest
