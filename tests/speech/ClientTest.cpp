// Speech clients: contexts, activation, the routing of results and states, the n-best walk.
#include "SpeechTestSupport.h"

using namespace speechtest;
namespace speech = platform::speech;
using Entry = ScriptedEngine::Entry;

namespace {

class Clients : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        ASSERT_EQ(start(), (std::vector<int>{10, 10, 0}));
    }

    // The handle of the open context named `context`, as the engine describes its contexts.
    speech::AsrHandle handleOf(const std::string& context) {
        std::uint32_t size = 0;
        for (speech::AsrHandle h = speech::kFirstHandle; h < speech::kFirstHandle + 200; ++h) {
            size = 0;
            // The first call passes no buffer and only fetches the size; an error means that no
            // context has this handle.
            if (engine->asrCtxGetInfo(server->GetRecognizer(), h, 0, nullptr, &size) != 0) continue;
            std::string texts(size, '\0');
            engine->asrCtxGetInfo(server->GetRecognizer(), h, 0, texts.data(), &size);
            // c_str() ends at the first zero, while the string itself keeps the full size the
            // engine gave, zeros included, and would not compare equal.
            if (texts.c_str() == context) return h;
        }
        return 0;
    }

    // A result of the engine, delivered through the window.
    void result(std::vector<Entry> entries) {
        engine->queueResult(std::move(entries));
        speak();
    }
};

} // namespace

TEST_F(Clients, ResultsGoToTheClientOfTheirContextAndNothingOfTheGrammarToTheDefaultClient) {
    Listener a, b, fallback;
    auto first = listening(a, "Greetings");
    auto second = listening(b, "Travel");
    ASSERT_EQ(first->MicOn(false), 0);
    const speech::AsrHandle greetings = handleOf("Greetings");
    const speech::AsrHandle travel = handleOf("Travel");
    ASSERT_NE(greetings, 0);

    result({{"where is the station?", 8000, travel}});
    result({{"good morning<1>", 8000, greetings}});
    // No default client yet: "###" goes by its context like any result.
    result({{"###", 0, travel}});
    // Both the station phrase and the "###" came here, as both carried the handle of Travel.
    ASSERT_EQ(b.results.size(), 2u);
    EXPECT_EQ(b.results[1]->phrase, "###");

    auto def = fallback.make(true);
    result({{"###", 0, travel}});
    // With a default client present, "###" goes to it whether its handle is known, as in the line
    // before, or matches no context at all.
    result({{"###", 0, 4242}});
    result({{"goodbye", 9000, 4242}}); // matches no context: dropped
    ASSERT_EQ(a.results.size(), 1u);
    EXPECT_EQ(a.results[0]->phrase, "good morning");
    EXPECT_EQ(a.results[0]->action, "1");
    // Still two: the "###" sent with Travel's handle after the default client appeared did not
    // come here.
    EXPECT_EQ(b.results.size(), 2u);
    EXPECT_EQ(fallback.results.size(), 2u);

    // The default client stops being it when it goes (and its going leaves the engine deaf until
    // the next launch).
    def.reset();
    EXPECT_EQ(first->Launch(), 0);
    result({{"###", 0, travel}});
    // With the default client gone, "###" is routed by its context again, and this is the third.
    EXPECT_EQ(b.results.size(), 3u);
    EXPECT_EQ(first->MicOff(), 0);
}

TEST_F(Clients, TheLastClientInRegistryOrderWinsASharedContextAndStatesReachOnlyLaunchedClients) {
    // Both clients open the same context, so its handle alone cannot tell them apart and their
    // order has to decide.
    engine->setSharedContexts(true);
    Listener a, b, idle;
    auto first = listening(a, "Command");
    auto second = listening(b, "Command");
    auto third = idle.make();
    ASSERT_EQ(third->OpenContext("Other", 0), 0); // open, never activated
    ASSERT_EQ(first->MicOn(false), 0);
    result({{"yes", 8000, 0}});
    EXPECT_TRUE(a.results.empty());
    EXPECT_EQ(b.results.size(), 1u);
    // Unlike results, states go to both launched clients, including the one that lost the result.
    EXPECT_FALSE(a.states.empty());
    EXPECT_FALSE(b.states.empty());
    EXPECT_TRUE(idle.states.empty());
    EXPECT_EQ(first->MicOff(), 0);

    // With no launched client a state only reaches the log.
    first.reset();
    second.reset();
    // Without this, "Received State" lines from the earlier part would spoil the check that none
    // is written now.
    log.clear();
    engine->postState(server->GetRecognizer(), speech::kStateEmpty);
    desk.pumpPending();
    EXPECT_TRUE(log.has("KWSS: State is 2 - Emtpy"));
    EXPECT_FALSE(log.has("Received State"));
    EXPECT_TRUE(idle.states.empty());
}

TEST_F(Clients, TheThresholdNullsWeakResultsButNeverNothingOfTheGrammar) {
    Listener l;
    auto client = listening(l, "Command");
    ASSERT_EQ(client->MicOn(false), 0);
    struct Case {
        std::string text;
        std::uint16_t score;
        bool delivered;
    };
    // The limit itself passes: 2500 is delivered and 2499 is not. "###" passes even with a score
    // of 0, but only when it is the exact text; with a space behind it, it is judged by its score
    // like any phrase.
    for (const Case& c : {Case{"yes", 2499, false}, Case{"yes", 2500, true}, Case{"###", 0, true},
                          Case{"### ", 0, false}}) {
        l.results.clear();
        result({{c.text, c.score, 0}});
        // A weak result still reaches the callback, only without a record, so a listener has to
        // expect an empty one.
        ASSERT_EQ(l.results.size(), 1u) << c.text << " " << c.score;
        EXPECT_EQ(l.results[0].has_value(), c.delivered) << c.text << " " << c.score;
    }
    EXPECT_EQ(client->MicOff(), 0);
}

TEST_F(Clients, ResultTextsParseIntoPhraseAndAction) {
    struct Case {
        std::string text, phrase, action;
    };
    const std::string longPhrase(300, 'a');
    const std::string longAction(60, 'k');
    // The first '<' ends the phrase and the next '>' ends the action; later text is ignored, and
    // an action that is never closed runs to the end. Lengths are capped: 300 letters are cut to
    // 255 and an action of 60 to 39.
    for (const Case& c : {Case{"good morning<1>", "good morning", "1"}, Case{"I would like<12 K3=2 K9=5>", "I would like", "12 K3=2 K9=5"},
                          Case{"open<never closed", "open", "never closed"}, Case{"plain words", "plain words", ""},
                          Case{"a<b>ignored<c>", "a", "b"}, Case{"<only action>", "", "only action"}, Case{"", "", ""},
                          Case{longPhrase + "<" + longAction + ">", longPhrase.substr(0, 255), longAction.substr(0, 39)}}) {
        SRResultRecord r;
        // Needs neither a client nor a server. The score is simply passed through, not read from
        // the text.
        CKWSpeechClient::ParseResultText(c.text.c_str(), 4321, r);
        EXPECT_EQ(r.phrase, c.phrase) << c.text;
        EXPECT_EQ(r.action, c.action) << c.text;
        EXPECT_EQ(r.score, 4321);
    }
}

TEST_F(Clients, TheNBestListIsWalkedInsideTheCallbackOnly) {
    Listener l;
    std::vector<std::string> walked;
    int pastTheEnd = -1;
    SRResultRecord kept;
    // The callback is written before the client exists. It holds this pointer by reference, so it
    // is enough to set it before the microphone goes on.
    CKWSpeechClient* self = nullptr;
    l.onResult = [&](SRResultRecord*) {
        SRResultRecord r;
        for (int code = self->GetFirstResult(r); code == 0; code = self->GetNextResult(r))
            walked.push_back(r.phrase + "/" + std::to_string(r.score));
        // The step that ended the loop failed, so this is still the last entry, "no".
        kept = r;
        // A step beyond the end may be repeated: it fails again with 1 and does not start over.
        pastTheEnd = self->GetNextResult(r);
        EXPECT_EQ(r.phrase, kept.phrase) << "a failed step leaves the record as it was";
    };
    auto client = listening(l, "Command");
    self = client.get();
    ASSERT_EQ(client->MicOn(false), 0);
    result({{"yes", 9000, 0}, {"yes please<2>", 4000, 0}, {"no", 100, 0}});
    // The walk shows the weak entries too: "no" with 100 is listed, though a result that weak
    // would not be delivered by itself. Actions are already split off, so "yes please<2>" appears
    // without its number.
    EXPECT_EQ(walked, (std::vector<std::string>{"yes/9000", "yes please/4000", "no/100"}));
    EXPECT_EQ(pastTheEnd, 1);
    // After its message the engine's record is gone: nothing more to walk.
    SRResultRecord after;
    // The walk reads the record of the message being handled, so a listener that needs the list
    // later must copy it inside the callback.
    EXPECT_EQ(client->GetFirstResult(after), 1);
    EXPECT_EQ(client->GetNextResult(after), 1);
    EXPECT_EQ(client->MicOff(), 0);
}

TEST_F(Clients, ClosingOrUnregisteringChangesWhatTheEngineListensTo) {
    Listener a, b;
    auto first = listening(a, "Greetings");
    auto second = listening(b, "Travel");
    const std::string rec = std::to_string(server->GetRecognizer());
    // The expected call names the recognizer and then the handles in the order the clients were
    // registered.
    const std::string both = "asrRecCtxActivate(" + rec + "," + std::to_string(handleOf("Greetings")) + "," +
                             std::to_string(handleOf("Travel")) + ")";
    EXPECT_EQ(calls(0, "asrRecCtxActivate").back(), both);
    // Closing an active context relaunches the others.
    std::size_t mark = engine->calls().size();
    second->CloseContext(0);
    EXPECT_EQ(calls(mark, "asrRecCtxActivate").back(),
              "asrRecCtxActivate(" + rec + "," + std::to_string(handleOf("Greetings")) + ")");
    EXPECT_EQ(second->GetContextState(), 0);
    EXPECT_EQ(engine->contextNames(), (std::vector<std::string>{"Greetings"}));
    // Unregistering any client leaves the engine with no context until the next launch.
    mark = engine->calls().size();
    EXPECT_EQ(second->Unregister(), 0);
    // Exactly one call, with no context handle in it: the engine is told to listen to nothing,
    // although the first client is still active.
    EXPECT_EQ(calls(mark, "asrRecCtxActivate"), (std::vector<std::string>{"asrRecCtxActivate(" + rec + ")"}));
    // Unregistering twice, like registering again twice below, does nothing the second time and
    // answers 1.
    EXPECT_EQ(second->Unregister(), 1);
    EXPECT_EQ(second->Reregister(), 0);
    EXPECT_EQ(second->Reregister(), 1);
    EXPECT_EQ(first->Launch(), 0);
    // The second client is registered again, but its context was closed earlier, so the launch
    // names only Greetings.
    EXPECT_EQ(calls(mark, "asrRecCtxActivate").back(),
              "asrRecCtxActivate(" + rec + "," + std::to_string(handleOf("Greetings")) + ")");
}

TEST_F(Clients, MoreThanTwentyContextsCanBeActiveAtOnce) {
    // Sized once and declared before the clients, so the listeners neither move nor go away while
    // a client may still call them.
    std::vector<Listener> listeners(25);
    std::vector<std::unique_ptr<CKWSpeechClient>> clients;
    for (std::size_t i = 0; i < listeners.size(); ++i) {
        clients.push_back(listeners[i].make());
        ASSERT_EQ(clients.back()->OpenContext("Context" + std::to_string(i), 0), 0);
        ASSERT_EQ(clients.back()->SetActivate(1, false), 0);
    }
    // One launch by one client takes in the contexts of all 25.
    EXPECT_EQ(clients.front()->Launch(), 0);
    EXPECT_EQ(server->GetActiveContextCount(), 25u);
    ASSERT_EQ(clients.front()->MicOn(false), 0);
    // Names count from 0, so Context24 is the twenty-fifth, the last one a fixed table of twenty
    // would have lost.
    result({{"twenty-fifth", 9000, handleOf("Context24")}});
    EXPECT_EQ(listeners[24].results.size(), 1u);
    EXPECT_EQ(clients.front()->MicOff(), 0);
}

TEST_F(Clients, ACallbackMayDeleteItsOwnClient) {
    Listener l;
    std::unique_ptr<CKWSpeechClient> client;
    // The client is destroyed while its own result is being delivered, so once the callback
    // returns, nothing on the way back may touch it.
    l.onResult = [&](SRResultRecord*) { client.reset(); }; // a screen replacing its client for the next phrase
    client = listening(l, "Command");
    ASSERT_EQ(client->MicOn(false), 0);
    result({{"yes", 9000, 0}});
    EXPECT_EQ(client, nullptr);
    EXPECT_TRUE(server->GetClientIds().empty());
    // The client that switched the microphone on is gone, so it has to be switched off at the
    // server.
    EXPECT_EQ(server->ServerSetMicOff(), 0);
}

TEST_F(Clients, BadInputGivesTheCodesAndTheBoxes) {
    Listener l;
    auto client = l.make();
    // Closed client: activation only logs.
    EXPECT_EQ(client->SetActivate(1, true), 0);
    EXPECT_TRUE(log.has("SRClient, SetActivate: trying to activate/deactivate closed client, NewState: 1"));
    client->CloseContext(0);
    // A grammar the database lacks.
    engine->failNext("asrCtxOpen", speech::kAsrGrammarNotFound);
    EXPECT_EQ(client->OpenContext("Missing", 0), 6);
    EXPECT_EQ(client->GetContextState(), 0);
    // Closing the client that had no context showed no box, so the only one is from the missing
    // grammar.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ClientOpenContext");
    EXPECT_EQ(boxes[0].text, std::string(speech::asrErrorText(speech::kAsrGrammarNotFound)) + " asrCtxOpen Error Code: 6");
    // An unregistered client cannot open a context.
    EXPECT_EQ(client->Unregister(), 0);
    // The same code as for a missing grammar, so a caller cannot tell the two apart by the code.
    EXPECT_EQ(client->OpenContext("Command", 0), 6);
    EXPECT_EQ(client->Reregister(), 0);
    ASSERT_EQ(client->OpenContext("Command", 0), 0);
    ASSERT_EQ(client->SetActivate(1, true), 0);

    // Files to recognise: missing, a folder, not 16-bit PCM, and a good one.
    boxes.clear();
    ASSERT_EQ(client->MicOnWave(), 0);
    // A file that cannot be read gives 8 and no box, while one in the wrong format gives 1 and a
    // box. That is why a single box is expected after all three.
    EXPECT_EQ(client->RecognizeFile((dir / "nowhere.wav").string()), 8);
    EXPECT_EQ(client->RecognizeFile(dir.string()), 8) << "a folder is no wave file";
    writeWave(dir / "eight.wav", std::vector<std::int16_t>(4000, 1000), 11025, 8);
    EXPECT_EQ(client->RecognizeFile((dir / "eight.wav").string()), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ServerPassWaveBuffer");
    EXPECT_EQ(client->MicOffWave(), 0);
    // Queued before the file is passed in, so that the engine has an answer ready for it.
    engine->queueResult({{"yes", 9000, 0}});
    ASSERT_EQ(client->MicOnWave(), 0);
    EXPECT_EQ(client->RecognizeFile(writeWave(dir / "good.wav", std::vector<std::int16_t>(40000, 1000), 11025).string()), 0);
    EXPECT_EQ(client->MicOffWave(), 0);
    // The result comes as a window message, so the listener hears nothing until the queue is
    // handled.
    desk.pumpPending();
    ASSERT_FALSE(l.results.empty());
    EXPECT_EQ(l.results.back()->phrase, "yes");
}

TEST_F(Clients, EngineErrorsAndProgressReachTheLogAndTheLearner) {
    engine->postError(server->GetRecognizer(), speech::kAsrDecoder, 7);
    // The text travels as a bare pointer and is read only when the message is handled. A string
    // literal lasts as long as the program; a local string might not.
    ui::postMessage(server->GetWindow(), speech::ASRM_PROGRESS, 40, reinterpret_cast<ui::LPARAM>("Processing"));
    // A number past the known messages has to pass without a box, which the count of one below
    // confirms.
    ui::postMessage(server->GetWindow(), speech::ASRM_RESULT + 50, 0, 0);
    desk.pumpPending();
    EXPECT_TRUE(log.has("Error: SRWN: Got ASRM_ERROR"));
    EXPECT_TRUE(log.has("Error: SRWN: Error: <" + std::string(speech::asrErrorText(speech::kAsrDecoder))));
    EXPECT_TRUE(log.has("Error: KWSS: Error (23)"));
    EXPECT_TRUE(log.has("SRWN: Got ASRM_PROGRESS Processing at 40%"));
    // The box belongs to the engine error alone; progress goes only to the log.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Async Error");
    EXPECT_NE(boxes[0].text.find("ASRAPI Error Code: 23"), std::string::npos);
}
