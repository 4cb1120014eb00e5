// A screen that listens opens the course's speech database, or a downloaded chapter's, on the speech
// server before it is shown; the learner's sensitivity stays set across the change.
#include "tests/shell/ProgramFixture.h"

#include <algorithm>

#include "platform/speech/ScriptedEngine.h"
#include "shell/ScreenIds.h"
#include "shell/ScreenRegistry.h"
#include "speech/KWSpeechServer.h"

using namespace shelltest;

namespace {

// The speech server of the program over the scripted engine, started as the program starts it.
class ScriptedSpeechApp : public CMainApp {
public:
    CKWSpeechServer* Server() { return m_pSpeechServer.get(); }

protected:
    int StartSpeechPhase(const std::string& database) override {
        return m_pSpeechServer ? m_pSpeechServer->Initialize(database, database, 3) : 1;
    }
    bool IsSpeechReady() override { return m_pSpeechServer && m_pSpeechServer->IsReady(); }
};

class SpeechDatabase : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        CKWSpeechServer::SetEngineFactory([this](platform::speech::MessageSink sink) {
            auto scripted = std::make_unique<platform::speech::ScriptedEngine>(std::move(sink));
            engine = scripted.get();
            return std::unique_ptr<platform::speech::Engine>(std::move(scripted));
        });
        TFrameworkApp::SetSpeechServerFactory([this] { return framework::MakeOwned<CKWSpeechServer>(ini); });
        // A listening screen: the vocabulary's registry entry uses speech.
        shell::RegisterScreenFactory("CCanvasVocabulary", [](std::uint16_t) { return std::make_unique<TCanvas>(); });
    }
    void TearDown() override {
        ShellTest::TearDown();
        shell::UnregisterScreenFactory("CCanvasVocabulary");
        TFrameworkApp::SetSpeechServerFactory({});
        CKWSpeechServer::SetEngineFactory({});
    }
    int DatabaseOpens(const std::string& name) const {
        const auto calls = engine->calls();
        return static_cast<int>(std::count(calls.begin(), calls.end(), "asrDbOpen(" + name + ")"));
    }
    // The rejection the engine's recognizer was given last, since call `from`; -1 for none.
    int LastRejection(std::size_t from) const {
        const auto all = engine->calls();
        const std::vector<std::string> calls(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end());
        for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
            const std::size_t at = it->find(",2,");
            if (it->rfind("asrRecSetParameter(", 0) == 0 && at != std::string::npos) return std::stoi(it->substr(at + 3));
        }
        return -1;
    }
    std::string ini = (fs::path(PARLAVO_TEST_TMP) / "speech-database.ini").string();
    platform::speech::ScriptedEngine* engine = nullptr;
};

} // namespace

TEST_F(SpeechDatabase, ACourseModeAndChapterNameTheDatabaseAListeningScreenOpens) {
    auto& app = Start<ScriptedSpeechApp>();
    const struct {
        int courseMode;
        const char* chapter;
        const char* database;
        int rejection; // the learner's sensitivity, set before the screen is shown
    } cases[] = {{0, "01", "Speech", 37}, {2, "A1", "SpeechA1", 47}, {1, "A1", "Speech", 57}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.database);
        Go(kIdHome);
        app.m_nCourseMode = c.courseMode;
        frame().SetCurrentChapterId(c.chapter);
        CKWSpeechServer* server = app.GetSpeechServer();
        ASSERT_NE(server, nullptr);
        ASSERT_NE(engine, nullptr);
        server->SetParameter(platform::speech::kParamRejection, c.rejection);
        const int opened = DatabaseOpens(c.database);
        const std::size_t from = engine->calls().size();
        Go(kIdVocabulary);
        ASSERT_EQ(frame().GetCurrentId(), kIdVocabulary);
        EXPECT_TRUE(server->IsReady());
        EXPECT_EQ(DatabaseOpens(c.database), opened + 1);
        EXPECT_EQ(LastRejection(from), c.rejection) << "the learner's sensitivity outlives the change";
        // Shown again on the same database: nothing is reopened.
        Go(kIdHome);
        Go(kIdVocabulary);
        EXPECT_EQ(DatabaseOpens(c.database), opened + 1);
    }
}
