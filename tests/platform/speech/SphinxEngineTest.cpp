#include "platform/speech/EngineCapture.h"
#include "platform/speech/SphinxEngine.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace platform::speech;
namespace audio = platform::audio;
using namespace speechtest;

std::string errorText(Engine& engine, AsrHandle handle, std::int32_t code) {
    char buffer[512];
    std::uint32_t size = sizeof buffer;
    EXPECT_EQ(engine.asrGetErrorText(handle, 0, code, buffer, &size), kAsrOk);
    return buffer;
}

// One engine with the test database open, as the speech server holds it.
class SphinxEngineTest : public testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<SphinxEngine>(mailbox.sink());
        db = engine->asrDbOpen(testDatabase().c_str());
        ASSERT_GE(db, kFirstHandle) << errorText(*engine, 0, db);
        rec = engine->asrRecOpen(db, "Desktop", 77, 0, 0);
        ASSERT_GE(rec, kFirstHandle);
    }

    AsrHandle open(const char* name) {
        const AsrHandle ctx = engine->asrCtxOpen(db, testDatabase().c_str(), name, 0);
        EXPECT_GE(ctx, kFirstHandle) << errorText(*engine, db, ctx);
        return ctx;
    }

    void activate(std::vector<AsrHandle> contexts) {
        std::vector<ContextEntry> entries(contexts.size());
        for (std::size_t i = 0; i < contexts.size(); ++i) {
            entries[i].context = contexts[i];
        }
        ASSERT_EQ(engine->asrRecCtxActivate(rec, entries.data(), static_cast<std::int32_t>(entries.size()), 0), kAsrOk);
        const std::set<std::int32_t> wanted = contexts.empty() ? std::set<std::int32_t>{0, 1, 2} : std::set<std::int32_t>{3, 4, 5};
        ASSERT_TRUE(waitForStates(*engine, rec, mailbox, wanted, seen)) << "activation wait hung: " << trace(seen);
    }

    // The server's stop sequence: break or stop, wait {4,1}; close, wait {0,3}.
    void stopAndClose(bool pushToTalkStop) {
        ASSERT_EQ(pushToTalkStop ? engine->asrRecStop(rec) : engine->asrRecBreak(rec), kAsrOk);
        ASSERT_TRUE(waitForStates(*engine, rec, mailbox, {4, 1}, seen)) << "stop wait hung: " << trace(seen);
        const std::int32_t closed = engine->asrRecAcqClose(rec);
        ASSERT_TRUE(closed == kAsrOk || closed == kAsrAcquisitionClosed);
        ASSERT_TRUE(waitForStates(*engine, rec, mailbox, {0, 3}, seen)) << "close wait hung: " << trace(seen);
        // What the waits left queued, the application's loop delivers afterwards.
        EngineMessage m;
        while (mailbox.take(m, std::chrono::milliseconds(0))) {
            seen.push_back(std::move(m));
        }
    }

    // Scores a whole file in push-to-talk against the active context `ctx`, "Restaurant".
    void expectCoffee(AsrHandle ctx) {
        ASSERT_EQ(engine->asrRecSetMode(rec, kModePushToTalk), kAsrOk);
        // File scoring: the fixed 11025 Hz format, then the whole file with its header, in the
        // server's 16280-byte chunks and the (here empty) remainder.
        const auto file = riff(samplesAt(spoken("I would like a coffee"), 11025), 11025);
        const WaveFormat format = pcm16Format(11025);
        ASSERT_EQ(engine->asrRecAcqOpen(rec, &format, kSourceProgramBuffers), kAsrOk);
        ASSERT_EQ(engine->asrRecStart(rec, 77, 0), kAsrOk);
        std::size_t pos = 0;
        for (; pos + 16280 <= file.size(); pos += 16280) {
            ASSERT_EQ(engine->asrRecAcqWaveBuffer(rec, file.data() + pos, 16280), kAsrOk);
        }
        ASSERT_EQ(engine->asrRecAcqWaveBuffer(rec, file.data() + pos, static_cast<std::uint32_t>(file.size() - pos)), kAsrOk);
        ASSERT_EQ(engine->asrRecAcqWaveBuffer(rec, file.data(), 0), kAsrOk); // an empty remainder is fine
        stopAndClose(true);
        const EngineMessage* r = result();
        ASSERT_NE(r, nullptr) << trace(seen);
        const auto entries = entriesOf(*r);
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries[0].text, "I would like a coffee<12 K3=2 K9=5>");
        EXPECT_EQ(entries[0].context, ctx);
        EXPECT_GT(entries[0].score, 3100);
        // The result came before Idle, so a push-to-talk score is never lost.
        const std::string t = trace(seen);
        EXPECT_LT(t.find('R'), t.rfind('4')) << t;
    }

    const EngineMessage* result() const {
        for (const auto& m : seen) {
            if (m.message == ASRM_RESULT) {
                return &m;
            }
        }
        return nullptr;
    }

    Mailbox mailbox;
    std::unique_ptr<SphinxEngine> engine;
    AsrHandle db = 0;
    AsrHandle rec = 0;
    std::vector<EngineMessage> seen;
};

TEST_F(SphinxEngineTest, ScoresAWholeFileInPushToTalkBeforeGoingIdle) {
    const AsrHandle ctx = open("Restaurant");
    activate({ctx});
    expectCoffee(ctx);
}

// However a recording reaches the recognizer it scores the same: whole, or in 20 ms buffers as a
// live source hands them over (the recognizer then decodes ahead once the speech is over).
TEST_F(SphinxEngineTest, ARecordingScoresTheSameWholeOrInCaptureBuffers) {
    activate({open("Greetings")});
    ASSERT_EQ(engine->asrRecSetMode(rec, kModePushToTalk), kAsrOk);
    const auto recording = [](const char* text) {
        auto audio = samplesAt(spoken(text), 16000);
        audio.insert(audio.end(), 8000, 0);
        for (std::size_t i = 0; i < audio.size(); ++i) {
            audio[i] = static_cast<std::int16_t>(audio[i] + static_cast<int>(i % 3) - 1);
        }
        return audio;
    };
    const WaveFormat format = pcm16Format(16000);
    const auto heard = [&](const std::vector<std::int16_t>& audio, std::size_t buffer) -> std::string {
        seen.clear();
        EXPECT_EQ(engine->asrRecAcqOpen(rec, &format, kSourceProgramBuffers), kAsrOk);
        EXPECT_EQ(engine->asrRecStart(rec, 77, 0), kAsrOk);
        for (std::size_t i = 0; i < audio.size(); i += buffer) {
            const std::size_t n = std::min(buffer, audio.size() - i);
            EXPECT_EQ(engine->asrRecAcqWaveBuffer(rec, audio.data() + i, static_cast<std::uint32_t>(2 * n)), kAsrOk);
        }
        stopAndClose(true);
        const EngineMessage* r = result();
        if (r == nullptr || entriesOf(*r).empty()) {
            return "no result: " + trace(seen);
        }
        const auto entries = entriesOf(*r);
        return entries[0].text + " " + std::to_string(entries[0].score);
    };
    const auto morning = recording("good morning");
    const std::string inBuffers = heard(morning, 320);
    heard(recording("good night"), 320); // another utterance in between: nothing of the first is kept
    const std::string whole = heard(morning, morning.size());
    EXPECT_EQ(inBuffers.rfind("good morning", 0), 0u) << inBuffers;
    EXPECT_EQ(whole, inBuffers);
}

TEST_F(SphinxEngineTest, ContinuousWaveFileRoutesByContextAndKeepsListening) {
    const AsrHandle greetings = open("Greetings");
    const AsrHandle travel = open("Travel");
    activate({greetings, travel});
    const auto file = readFile(spoken("where is the station?"));
    const WaveFormat format = pcm16Format(16000);
    ASSERT_EQ(engine->asrRecAcqOpen(rec, &format, kSourceProgramBuffers), kAsrOk);
    ASSERT_EQ(engine->asrRecStart(rec, 77, 0), kAsrOk);
    ASSERT_EQ(engine->asrRecAcqWaveBuffer(rec, file.data(), static_cast<std::uint32_t>(file.size())), kAsrOk);
    ASSERT_TRUE(waitForResult(mailbox, seen)) << trace(seen);
    ASSERT_TRUE(waitForStates(*engine, rec, mailbox, {5}, seen)) << trace(seen);
    const auto entries = entriesOf(*result());
    EXPECT_EQ(entries[0].text, "where is the station?");
    EXPECT_EQ(entries[0].context, travel);
    EXPECT_NE(trace(seen).find("69R"), std::string::npos) << trace(seen);
    stopAndClose(false);
    activate({});
}

TEST_F(SphinxEngineTest, PassThroughBuffersAreCutIntoUtterances) {
    activate({open("Greetings")});
    std::vector<std::int16_t> audio(8000, 0); // half a second of silence before
    const auto speech = samplesAt(spoken("good morning"), 16000);
    audio.insert(audio.end(), speech.begin(), speech.end());
    audio.insert(audio.end(), 24000, 0); // and after
    for (std::size_t i = 0; i < audio.size(); ++i) {
        audio[i] = static_cast<std::int16_t>(audio[i] + static_cast<int>(i % 3) - 1); // a live input is never digital zero
    }
    const WaveFormat format = pcm16Format(16000);
    ASSERT_EQ(engine->asrRecAcqOpen(rec, &format, kSourcePassThrough), kAsrOk);
    ASSERT_EQ(engine->asrRecStart(rec, 77, 0), kAsrOk);
    for (std::size_t i = 0; i < audio.size(); i += 2200) { // the server's 4400-byte capture buffers
        const std::size_t n = std::min<std::size_t>(2200, audio.size() - i);
        ASSERT_EQ(engine->asrRecAcqWaveBuffer(rec, audio.data() + i, static_cast<std::uint32_t>(2 * n)), kAsrOk);
    }
    ASSERT_TRUE(waitForResult(mailbox, seen)) << trace(seen);
    EXPECT_EQ(entriesOf(*result())[0].text, "good morning<1>");
    stopAndClose(false);
    // Buffers after the stop are the normal race of a pass-through stop: ignored quietly.
    EXPECT_EQ(engine->asrRecAcqWaveBuffer(rec, audio.data(), 4400), kAsrAcquisitionClosed);
}

TEST_F(SphinxEngineTest, NoiseGivesNothingOfTheGrammar) {
    activate({open("Greetings")});
    std::vector<std::int16_t> noise(32000);
    std::uint32_t seed = 1;
    for (auto& s : noise) {
        seed = seed * 1103515245u + 12345u;
        s = static_cast<std::int16_t>(static_cast<int>((seed >> 16) % 8000) - 4000);
    }
    const auto file = riff(noise, 16000);
    const WaveFormat format = pcm16Format(16000);
    ASSERT_EQ(engine->asrRecSetMode(rec, kModePushToTalk), kAsrOk);
    ASSERT_EQ(engine->asrRecAcqOpen(rec, &format, kSourceProgramBuffers), kAsrOk);
    ASSERT_EQ(engine->asrRecStart(rec, 77, 0), kAsrOk);
    ASSERT_EQ(engine->asrRecAcqWaveBuffer(rec, file.data(), static_cast<std::uint32_t>(file.size())), kAsrOk);
    ASSERT_TRUE(waitForResult(mailbox, seen)) << trace(seen);
    const auto entries = entriesOf(*result());
    EXPECT_TRUE(entries[0].text == "###" || entries[0].score < 2500) << entries[0].text;
    stopAndClose(true);
}

TEST_F(SphinxEngineTest, BadInputGivesCodesAndTexts) {
    const AsrHandle ctx = open("Greetings");
    activate({ctx});
    const auto dir = scratch("bad");
    writeFile(dir / "Broken.bnf", "<a>\n: \"good morning\n;\n");
    writeFile(dir / "Unknown.bnf", "<a> : \"good morning\" | \"xqzzyv\" ;\n");
    const AsrHandle badDb = engine->asrDbOpen(dir.c_str());
    ASSERT_GE(badDb, kFirstHandle);

    EXPECT_EQ(engine->asrCtxOpen(badDb, "", "Missing", 0), kAsrGrammarNotFound);
    EXPECT_NE(errorText(*engine, badDb, kAsrGrammarNotFound).find("Missing.bnf"), std::string::npos);
    EXPECT_EQ(engine->asrCtxOpen(badDb, "", "Broken", 0), kAsrGrammarSyntax);
    EXPECT_NE(errorText(*engine, badDb, kAsrGrammarSyntax).find("line 2"), std::string::npos);
    EXPECT_EQ(engine->asrCtxOpen(badDb, "", "Unknown", 0), kAsrUnknownWord);
    EXPECT_NE(errorText(*engine, badDb, kAsrUnknownWord).find("xqzzyv"), std::string::npos);
    EXPECT_EQ(engine->asrCtxOpen(badDb, "", "../db/Greetings", 0), kAsrInvalidArgument);
    // Folders where files belong are refused, never read.
    std::filesystem::create_directories(dir / "Folder.bnf");
    EXPECT_EQ(engine->asrCtxOpen(badDb, "", "Folder", 0), kAsrGrammarNotFound);
    EXPECT_NE(errorText(*engine, badDb, kAsrGrammarNotFound).find("is a directory"), std::string::npos);
    std::string detail;
    std::unique_ptr<EngineCapture> capture;
    audio::CaptureOptions folderMicrophone;
    folderMicrophone.waveFile = dir;
    EXPECT_EQ(EngineCapture::start(folderMicrophone, [](const std::int16_t*, std::size_t) {}, capture, detail),
              kAsrCaptureDevice);
    EXPECT_NE(detail.find("is a directory"), std::string::npos) << detail;
    const auto folderIni = scratch("folder-ini");
    std::filesystem::create_directories(folderIni / "database.ini");
    EXPECT_EQ(engine->asrDbOpen(folderIni.c_str()), kAsrDatabaseSettings);
    EXPECT_NE(errorText(*engine, 0, kAsrDatabaseSettings).find("is a directory"), std::string::npos);

    EXPECT_EQ(engine->asrDbOpen((dir / "nowhere").c_str()), kAsrDatabaseNotFound);
    writeFile(dir / "database.ini", "[Database]\nModel=no-such-model\n");
    EXPECT_EQ(engine->asrDbOpen(dir.c_str()), kAsrModelLoad);
    EXPECT_NE(errorText(*engine, 0, kAsrModelLoad).find("no-such-model"), std::string::npos);

    WaveFormat eightBit = pcm16Format(11025);
    eightBit.nBlockAlign = 1;
    EXPECT_EQ(engine->asrRecAcqOpen(rec, &eightBit, kSourceProgramBuffers), kAsrFormatUnsupported);
    const WaveFormat format = pcm16Format(11025);
    std::uint8_t byte = 0;
    EXPECT_EQ(engine->asrRecAcqWaveBuffer(rec, &byte, 1), kAsrAcquisitionClosed);
    ASSERT_EQ(engine->asrRecAcqOpen(rec, &format, kSourceProgramBuffers), kAsrOk);
    EXPECT_EQ(engine->asrRecAcqWaveBuffer(rec, &byte, 1), kAsrBufferIgnored); // not started
    ASSERT_EQ(engine->asrRecStart(rec, 77, 0), kAsrOk);
    EXPECT_EQ(engine->asrRecAcqWaveBuffer(rec, &byte, 0), kAsrEmptyBuffer);
    EXPECT_FALSE(errorText(*engine, rec, kAsrEmptyBuffer).empty());
    const auto eight = riff(std::vector<std::int16_t>(4000, 100), 11025, 8);
    EXPECT_EQ(engine->asrRecAcqWaveBuffer(rec, eight.data(), static_cast<std::uint32_t>(eight.size())), kAsrFormatUnsupported);
    EXPECT_NE(errorText(*engine, rec, kAsrFormatUnsupported).find("8 bits"), std::string::npos);

    const std::int32_t value = 1;
    EXPECT_EQ(engine->asrRecSetMode(rec, 9), kAsrBadMode);
    EXPECT_EQ(engine->asrRecSetParameter(rec, 8, &value, 4), kAsrBadParameter);
    EXPECT_EQ(engine->asrRecSetParameter(rec, 2, &value, 2), kAsrBadParameter);
    EXPECT_EQ(engine->asrRecStart(999, 77, 0), kAsrInvalidHandle);
    std::int32_t state = 0;
    EXPECT_EQ(engine->asrRecGetState(12345, &state), kAsrInvalidHandle);
    std::uint32_t size = 0;
    EXPECT_EQ(engine->asrDbGetInfo(db, 5, nullptr, &size), kAsrUnknownItem);
    ContextEntry stranger;
    stranger.context = 4242;
    EXPECT_EQ(engine->asrRecCtxActivate(rec, &stranger, 1, 0), kAsrInvalidHandle);
    EXPECT_EQ(engine->asrDbClose(badDb), kAsrOk);
    stopAndClose(false);
    EXPECT_EQ(engine->asrRecAcqClose(rec), kAsrAcquisitionClosed); // what the server counts as success
}

TEST_F(SphinxEngineTest, DescribesItsDatabaseAndContexts) {
    char text[100];
    std::uint32_t size = 0;
    ASSERT_EQ(engine->asrDbGetInfo(db, kDbItemLanguage, nullptr, &size), kAsrOk);
    EXPECT_EQ(size, std::strlen("American English GI") + 1);
    size = sizeof text;
    ASSERT_EQ(engine->asrDbGetInfo(db, kDbItemLanguage, text, &size), kAsrOk);
    EXPECT_STREQ(text, "American English GI");
    size = sizeof text;
    ASSERT_EQ(engine->asrDbGetInfo(db, kDbItemEnvironment, text, &size), kAsrOk);
    EXPECT_STREQ(text, "Desktop");
    std::uint32_t count = 0;
    size = sizeof count;
    ASSERT_EQ(engine->asrDbGetInfo(db, kDbItemFormatCount, &count, &size), kAsrOk);
    EXPECT_EQ(count, 3u);
    size = 0;
    ASSERT_EQ(engine->asrDbGetInfo(db, kDbItemFormats, nullptr, &size), kAsrOk);
    ASSERT_EQ(size, 3u * 14u);
    std::vector<WaveFormat> formats(3);
    size = 1;
    EXPECT_EQ(engine->asrDbGetInfo(db, kDbItemFormats, formats.data(), &size), kAsrBufferTooSmall);
    size = 3 * 14;
    ASSERT_EQ(engine->asrDbGetInfo(db, kDbItemFormats, formats.data(), &size), kAsrOk);
    EXPECT_EQ(formats[0].nSamplesPerSec, 16000u);
    EXPECT_EQ(formats[2].nSamplesPerSec, 11025u);
    EXPECT_EQ(formats[2].nBlockAlign, 2);

    const AsrHandle ctx = open("Restaurant");
    size = 0;
    ASSERT_EQ(engine->asrCtxGetInfo(rec, ctx, 0, nullptr, &size), kAsrOk);
    std::vector<char> info(size);
    ASSERT_EQ(engine->asrCtxGetInfo(rec, ctx, 0, info.data(), &size), kAsrOk);
    EXPECT_STREQ(info.data(), "Restaurant");
    EXPECT_STREQ(info.data() + std::strlen("Restaurant") + 1, "I would like a coffee<12 K3=2 K9=5>");
}

TEST_F(SphinxEngineTest, SurvivesReopeningTheDatabase) {
    for (int i = 0; i < 2; ++i) {
        activate({open("Travel")});
        ASSERT_EQ(engine->asrRecClose(rec), kAsrOk);
        ASSERT_EQ(engine->asrDbClose(db), kAsrOk);
        EXPECT_EQ(engine->asrRecClose(rec), kAsrInvalidHandle);
        db = engine->asrDbOpen(testDatabase().c_str());
        ASSERT_GE(db, kFirstHandle);
        rec = engine->asrRecOpen(db, "Desktop", 77, 0, 0);
        ASSERT_GE(rec, kFirstHandle);
    }
    // The database opened again (its decoder kept through the close) listens afresh.
    const AsrHandle ctx = open("Restaurant");
    activate({ctx});
    expectCoffee(ctx);
}

// A database closed and opened again after its dictionary additions changed hears as the files
// now say, both ways.
TEST_F(SphinxEngineTest, AReopenedDatabaseFollowsItsChangedAdditions) {
    const auto dir = scratch("changing");
    writeFile(dir / "Names.bnf", "<a> : \"good morning\" | \"xqzzyv\" ;\n");
    for (const bool added : {false, true, false}) {
        writeFile(dir / "additions.dict", added ? "xqzzyv K S K IY V\n" : "");
        const AsrHandle names = engine->asrDbOpen(dir.c_str());
        ASSERT_GE(names, kFirstHandle) << errorText(*engine, 0, names);
        const AsrHandle ctx = engine->asrCtxOpen(names, "", "Names", 0);
        if (added)
            EXPECT_GE(ctx, kFirstHandle) << errorText(*engine, names, ctx);
        else
            EXPECT_EQ(ctx, kAsrUnknownWord);
        ASSERT_EQ(engine->asrDbClose(names), kAsrOk);
    }
}

} // namespace

// A downloaded chapter's database folder holds its grammars alone: without settings of its own it
// takes the default ones, the system's model among them, as the course's database does, and opens.
TEST_F(SphinxEngineTest, AFolderOfGrammarsAloneOpensOnTheDefaultSettings) {
    const auto chapter = scratch("SpeechA1");
    std::filesystem::copy_file(testDatabase() / "Travel.bnf", chapter / "Travel.bnf");
    const AsrHandle chapterDb = engine->asrDbOpen(chapter.c_str());
    ASSERT_GE(chapterDb, kFirstHandle) << errorText(*engine, 0, chapterDb);
    char text[100];
    std::uint32_t size = sizeof text;
    ASSERT_EQ(engine->asrDbGetInfo(chapterDb, kDbItemLanguage, text, &size), kAsrOk);
    EXPECT_STREQ(text, "American English GI");
    const AsrHandle ctx = engine->asrCtxOpen(chapterDb, chapter.c_str(), "Travel", 0);
    EXPECT_GE(ctx, kFirstHandle) << errorText(*engine, chapterDb, ctx);
    EXPECT_EQ(engine->asrDbClose(chapterDb), kAsrOk);
}
