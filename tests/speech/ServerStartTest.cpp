// The speech server's start phases, settings, database changes and teardown.
#include "SpeechTestSupport.h"

#include "platform/core/PrivateProfile.h"

#include <thread>

using namespace speechtest;
namespace speech = platform::speech;

namespace {

using ServerStart = ServerFixture;

} // namespace

// The three results belong to three Initialize calls: the first opens the database, the second
// makes the window, and the third opens the recognizer and sends its settings. 10 means that
// another call is needed, 0 that the server is ready.
TEST_F(ServerStart, StartsInTwoPhasesAndSendsTheSettingsInOrder) {
    EXPECT_EQ(start(), (std::vector<int>{10, 10, 0}));
    EXPECT_TRUE(server->IsReady());
    EXPECT_TRUE(ui::isWindow(server->GetWindow()));
    EXPECT_EQ(ui::getWindowText(server->GetWindow()), "SRWin");
    const std::string rec = std::to_string(server->GetRecognizer());
    // The whole list is compared, so the order counts as well as the values: parameter 5 goes out
    // before parameter 4. The handle is part of the logged text and is therefore asked from the
    // server.
    EXPECT_EQ(calls(0, "asrRecSetParameter"),
              (std::vector<std::string>{"asrRecSetParameter(" + rec + ",0,300)", "asrRecSetParameter(" + rec + ",1,0)",
                                        "asrRecSetParameter(" + rec + ",2,150)", "asrRecSetParameter(" + rec + ",3,75)",
                                        "asrRecSetParameter(" + rec + ",5,5)", "asrRecSetParameter(" + rec + ",4,500)",
                                        "asrRecSetParameter(" + rec + ",6,1600)"}));
    EXPECT_EQ(calls(0, "asrRecSetMode"), (std::vector<std::string>{"asrRecSetMode(" + rec + ",3)"}));
    for (const char* line : {"KWSS: SpeechServer Instantiated", "SRServer Initialize: General Initialization Completed",
                             "KWSS: Language in database American English GI", "KWSS: Isolated Syntax Name Isolated Words",
                             "KWSS: ASRAPI Mode Set: <Continuous>", "SRWN: SR Window Created",
                             "SRServer Initialize: Primary thread's Initialization Completed"})
        EXPECT_TRUE(log.has(line)) << line;
    // Started: further calls change nothing.
    const auto before = engine->calls().size();
    EXPECT_EQ(server->Initialize("Speech", "Speech", 3), 0);
    EXPECT_EQ(engine->calls().size(), before);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ServerStart, AFailedPhaseIsFinal) {
    // `results` holds what the three calls of start() return, and a null `box` means the case
    // makes no claim about message boxes.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::vector<int> results;
        const char* box;
    };
    const std::vector<Case> cases = {
        {"database cannot be opened", [this] { engine->failNext("asrDbOpen", speech::kAsrDatabaseNotFound); },
         {2, 2, 2}, "OpenDatabase"},
        {"recognizer refused", [this] { engine->failNext("asrRecOpen", speech::kAsrModelLoad); }, {10, 10, 3},
         "ServerInitialize"},
        {"language unreadable", [this] { engine->failNext("asrDbGetInfo", speech::kAsrUnknownItem); }, {10, 10, 2},
         nullptr},
    };
    for (const Case& c : cases) {
        boxes.clear();
        makeServer();
        // Arranged after makeServer, because the failure has to be planted in the engine of the
        // new server, and before start(), which runs into it.
        c.arrange();
        std::vector<int> results = start();
        results.push_back(server->Initialize("Speech", "Speech", 3));
        // The fourth call must repeat the third result: a refused recognizer gives 10, 10, 3 and
        // then 3 again, without a new attempt.
        EXPECT_EQ(results, (std::vector<int>{c.results[0], c.results[1], c.results[2], c.results[2]})) << c.what;
        EXPECT_EQ(calls(0, "asrDbOpen").size(), 1u) << c.what << ": a failed start is never tried again";
        EXPECT_FALSE(server->IsReady());
        if (c.box) {
            ASSERT_EQ(boxes.size(), 1u) << c.what;
            EXPECT_EQ(boxes[0].caption, c.box);
        }
        dropServer();
    }
}

TEST_F(ServerStart, TheFirstPhaseMayRunElsewhereTheSecondOnlyOnTheUserInterfaceThread) {
    makeServer();
    int first = -1;
    // Joined at once, so the calls do not overlap and the result can be read without a lock. The
    // starting value of -1 is none of the expected results, so it would show that nothing was
    // stored.
    std::thread([&] { first = server->Initialize("Speech", "Speech", 3); }).join();
    EXPECT_EQ(first, 10);
    int second = -1;
    std::thread([&] { second = server->Initialize("Speech", "Speech", 3); }).join();
    EXPECT_EQ(second, 12);
    // The refusal on the wrong thread is final: even the user interface thread gets 12 afterwards,
    // and no recognizer is opened.
    EXPECT_EQ(server->Initialize("Speech", "Speech", 3), 12);
    EXPECT_FALSE(server->IsReady());
    EXPECT_EQ(server->GetRecognizer(), 0);
}

TEST_F(ServerStart, AWindowThatCannotBeMadeIsTriedAgainAtTheNextCall) {
    // A class of that name that refuses its windows stands in for a window system that cannot make one.
    ASSERT_TRUE(ui::registerClass({"SRWin", 0,
                                   [](ui::HWND h, ui::UINT m, ui::WPARAM w, ui::LPARAM l) -> ui::LRESULT {
                                       // Returning -1 to WM_CREATE makes the window's creation
                                       // fail; other messages get the default handling.
                                       return m == ui::WM_CREATE ? -1 : ui::defWindowProc(h, m, w, l);
                                   },
                                   {}, std::nullopt}));
    makeServer();
    EXPECT_EQ(server->Initialize("Speech", "Speech", 3), 10);
    // The database phase has passed, so this call tries the window. It fails but still returns 10
    // and not a final error, which is what allows another attempt.
    EXPECT_EQ(server->Initialize("Speech", "Speech", 3), 10);
    EXPECT_TRUE(log.has("Can not create speech recognition window class"));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "Speech Server");
    EXPECT_EQ(boxes[1].caption, "KWSS: Initialize");
    EXPECT_EQ(boxes[1].text, "Unable to create speech recognition window");
    // Frees the name, so that the server can register its own class. The next call then gets
    // through the window phase and the one after it completes the start.
    ASSERT_TRUE(ui::unregisterClass("SRWin"));
    EXPECT_EQ(server->Initialize("Speech", "Speech", 3), 10);
    EXPECT_EQ(server->Initialize("Speech", "Speech", 3), 0);
}

TEST_F(ServerStart, AutomaticGainIsDetectedOnceAndOnlyYesTurnsItOn) {
    struct Case {
        const char* ini;
        const char* written;
        bool gain;
    };
    // A missing value and "None" are both replaced by "No" in the file, while the other values
    // stay as written. The comparison minds case: "yes" is kept but leaves the gain off.
    for (const Case c : {Case{"", "No", false}, Case{"[Init]\nAGCSupport=None\n", "No", false},
                         Case{"[Init]\nAGCSupport=No\n", "No", false}, Case{"[Init]\nAGCSupport=yes\n", "yes", false},
                         Case{"[Init]\nAGCSupport=Yes\n", "Yes", true}}) {
        // The server writes to this file, so without the removal a case would start with the value
        // left by the one before.
        std::filesystem::remove(ini);
        if (*c.ini) writeIni(c.ini);
        makeServer();
        // One call is enough, since the gain is settled in the first phase.
        EXPECT_EQ(server->Initialize("Speech", "Speech", 3), 10);
        // The default "absent" differs from each expected value, so a key that was not written
        // fails the check.
        EXPECT_EQ(platform::getPrivateProfileString(ini, "Init", "AGCSupport", "absent"), c.written) << c.ini;
        EXPECT_EQ(server->GetAutomaticGain(), c.gain) << c.ini;
        dropServer();
    }
}

TEST_F(ServerStart, SettingsComeFromTheProfileAndTheSyntaxNameFromTheLanguage) {
    writeIni("[Init]\nAccuracy=310\nRejection=120\nTimeOut=9\n");
    struct Case {
        std::string language;
        std::string syntax;
    };
    // The literals are split after \xE7 and \xC7 because a hex escape would swallow the following
    // "a" as another digit. The names are matched by their bytes: \xE7 finds the French syntax,
    // \xC7 does not. An unknown language gives an empty syntax name but does not stop the start.
    for (const Case& c : {Case{"American English GI", "Isolated Words"}, Case{"Fran\xE7" "ais GI", "Mots Isol\xE9s"},
                          Case{"Espa\xF1ol GI", "Palabras Aislados"}, Case{"Deutsch GI", "Isolierte W\xF6rter"},
                          Case{"Italiano", "Riconoscimento Di Parole Isolate"}, Case{"Fran\xC7" "ais GI", ""},
                          Case{"Klingon", ""}}) {
        makeServer();
        // Set between makeServer and start, because the language is read from the engine during
        // the start.
        engine->setLanguage(c.language);
        ASSERT_EQ(start(), (std::vector<int>{10, 10, 0}));
        EXPECT_EQ(server->GetSyntaxName(), c.syntax) << c.language;
        dropServer();
    }
    makeServer();
    start();
    const auto sent = calls(0, "asrRecSetParameter");
    // Fatal, because the lines below index into the list. Positions follow the sending order 0, 1,
    // 2, 3, 5, 4, 6, so the time-out, parameter 5, is at index 4.
    ASSERT_EQ(sent.size(), 7u);
    EXPECT_NE(sent[0].find(",0,310)"), std::string::npos);
    EXPECT_NE(sent[2].find(",2,120)"), std::string::npos);
    EXPECT_NE(sent[4].find(",5,9)"), std::string::npos);
}

TEST_F(ServerStart, ChangeDatabaseReopensAtItsFirstCallThenOnlyForAnotherPathWithoutLeaks) {
    ASSERT_EQ(start(), (std::vector<int>{10, 10, 0}));
    Listener listener;
    auto client = listening(listener, "Command");
    // The engine's log only grows, so a mark taken before a step lets calls() count just what that
    // step caused.
    std::size_t mark = engine->calls().size();
    server->ChangeDatabase("Speech"); // the same path, but the first call always reopens
    EXPECT_EQ(calls(mark, "asrDbOpen").size(), 1u);
    EXPECT_EQ(calls(mark, "asrRecClose").size(), 1u);
    EXPECT_TRUE(server->IsReady());
    mark = engine->calls().size();
    server->ChangeDatabase("Speech");
    EXPECT_EQ(engine->calls().size(), mark);
    // Each path differs from the one open at that moment, beginning with "Speech", so all four
    // calls reopen. The open counts of one below show that each change closed what it replaced.
    for (const char* path : {"Other", "Speech", "Other", "Speech"}) server->ChangeDatabase(path);
    EXPECT_EQ(calls(mark, "asrDbOpen").size(), 4u);
    EXPECT_EQ(engine->openDatabases(), 1u);
    EXPECT_EQ(engine->openRecognizers(), 1u);
    EXPECT_EQ(engine->contextNames(), (std::vector<std::string>{"Command"}));

    engine->failNext("asrDbOpen", speech::kAsrDatabaseNotFound);
    // The old database is closed before the new one is tried, so a failure leaves nothing open and
    // the server not ready.
    server->ChangeDatabase("Missing");
    EXPECT_FALSE(server->IsReady());
    EXPECT_EQ(engine->openDatabases(), 0u);
    EXPECT_EQ(engine->openRecognizers(), 0u);
}

TEST_F(ServerStart, ChangeDatabaseKeepsTheLearnersSensitivityAndTheClientsListening) {
    ASSERT_EQ(start(), (std::vector<int>{10, 10, 0}));
    Listener listener;
    auto client = listening(listener, "Command");
    EXPECT_EQ(server->SetParameter(speech::kParamRejection, 45), 0); // the learner's "high" sensitivity
    const std::size_t mark = engine->calls().size();
    // The first call reopens even for the same path, which is enough to replace the recognizer.
    server->ChangeDatabase("Speech");
    // Asked again after the change, since the expected text needs the handle of the new
    // recognizer.
    const std::string rec = std::to_string(server->GetRecognizer());
    const auto sent = calls(mark, "asrRecSetParameter(" + rec + ",2,");
    // Exactly one call carries the rejection, so the learner's 45 is sent directly and not after
    // the 150 of the settings.
    EXPECT_EQ(sent, (std::vector<std::string>{"asrRecSetParameter(" + rec + ",2,45)"}));
    // The client's context was opened again by name and listened to again.
    EXPECT_EQ(calls(mark, "asrCtxOpen").size(), 1u);
    EXPECT_TRUE(client->IsActive());
    EXPECT_EQ(server->GetActiveContextCount(), 1u);
    // An active flag alone would not prove much, so a phrase is spoken and has to reach the
    // listener through the reopened context.
    engine->queueResult({{"yes", 9000, 0}});
    ASSERT_EQ(client->MicOn(true), 0);
    speak();
    ASSERT_EQ(listener.results.size(), 1u);
    ASSERT_TRUE(listener.results[0]);
    EXPECT_EQ(listener.results[0]->phrase, "yes");
    EXPECT_EQ(client->MicOff(), 0);
}

TEST_F(ServerStart, TeardownCutsOffTheClientsAndRemovesTheWindow) {
    ASSERT_EQ(start(), (std::vector<int>{10, 10, 0}));
    Listener listener;
    auto client = listening(listener, "Command");
    // Kept in a local because the server can no longer be asked once it is gone.
    const ui::HWND window = server->GetWindow();
    // The server goes while the client still exists, so it has to detach the client itself. The
    // client object stays with the test, and its id and state of 0 show that it was cut off.
    server.reset();
    EXPECT_EQ(CKWSpeechServer::GetInstance(), nullptr);
    EXPECT_FALSE(ui::isWindow(window));
    EXPECT_FALSE(log.has("SRWN: SR Window Class Still Registered"));
    EXPECT_TRUE(ui::registerClass({"SRWin", 0, nullptr, {}, std::nullopt})) << "the class went with the window";
    EXPECT_EQ(client->GetClientId(), 0);
    EXPECT_EQ(client->GetContextState(), 0);
    EXPECT_TRUE(log.has("KWSS: Having to delete client 1 <Command>"));
    EXPECT_TRUE(log.has("SRWN: Got WM_DESTROY"));
    EXPECT_TRUE(log.has("KWSS: SpeechServer Destroyed"));
    EXPECT_TRUE(boxes.empty());
    client.reset(); // the screen that owns it still deletes it, harmlessly
}

TEST_F(ServerStart, WithoutARecognizerTheMicrophoneFailsAtOnce) {
    expectWaitFailure = true;
    makeServer();
    engine->failNext("asrRecOpen", speech::kAsrModelLoad);
    ASSERT_EQ(start(), (std::vector<int>{10, 10, 3}));
    Listener listener;
    auto client = listener.make();
    // The failed start put up a box of its own; clearing it leaves only the one MicOn causes.
    boxes.clear();
    EXPECT_EQ(client->MicOn(false), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ServerSetMicOn");
    EXPECT_EQ(server->GetMicState(), KWMic_On); // as a failed start leaves it
    EXPECT_EQ(client->MicOff(), 1);             // no state to wait for: no wait
    // The state becomes off although MicOff returned 1, so the failed MicOn does not leave the
    // microphone marked as on.
    EXPECT_EQ(server->GetMicState(), KWMic_Off);
    EXPECT_TRUE(log.has("KWSS: Wait failed at once"));
}
