// The pass-through capture: what reaches the record file, and what is left open when it fails.
#include "SpeechTestSupport.h"

#include "platform/audio/Microphone.h"
#include "platform/core/Clock.h"
#include "tests/support/TestFiles.h"

#include <cstdio>
#include <cstring>

using namespace speechtest;
namespace speech = platform::speech;

namespace {

// The expected texts further down spell this rate out as "11025", so a change here has to be made
// there too.
constexpr std::uint32_t kRate = 11025;

// Reads four bytes, lowest first, as wave headers store them. The top byte is cast before the
// shift because a byte is promoted to a signed int: 0x80 << 24 would be 2^31, one more than an int
// can hold.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}


class Capture : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        makeServer();
        engine->setFormats({speech::pcm16Format(kRate)});
        ASSERT_EQ(start(), (std::vector<int>{10, 10, 0}));
        client = listening(listener, "Command");
        record = (dir / "UsrVoice.wav").string();
    }
    void TearDown() override {
        // The client goes first, while the fixture it was made in still stands.
        client.reset();
        ServerFixture::TearDown();
    }

    // The microphone speaks `samples`: in real time on the test's clock (all of it at the first
    // move of the clock), or as fast as the capture takes them, dropping none.
    void speakInto(const std::vector<std::int16_t>& samples, bool realTime = true) {
        platform::audio::CaptureOptions microphone;
        microphone.waveFile = writeWave(dir / "spoken.wav", samples, kRate);
        microphone.clock = &clock;
        microphone.realTime = realTime;
        // Without added silence the file can be compared with the spoken samples to the exact
        // length.
        microphone.silenceAfterEnd = false;
        platform::audio::setMicrophoneOptions(microphone);
    }

    // Moves the clock until the recognizer has been handed `bytes`.
    bool recordUntil(std::size_t bytes) {
        return pumpUntil([&] {
            // A million milliseconds is far more than the longest speech here, 132000 samples or
            // about 12 seconds, so one step makes all of it due.
            clock.advance(1000000);
            return handed() >= bytes;
        });
    }

    // Checks the 44-byte header against the real length. For 44777 samples the file has 89598
    // bytes, the size at offset 4 is 89590 and the size at offset 40 is 89554.
    void expectRecordFileHolds(const std::vector<std::int16_t>& samples) {
        const auto file = readBytes(record);
        // Must stop the check on a wrong length, since the reads and the compare below would
        // otherwise run past the end of the file.
        ASSERT_EQ(file.size(), 44 + 2 * samples.size());
        EXPECT_EQ(le32(file, 4), file.size() - 8);
        EXPECT_EQ(le32(file, 40), file.size() - 44);
        EXPECT_EQ(std::memcmp(file.data() + 44, samples.data(), 2 * samples.size()), 0);
    }

    // Bytes the recognizer was handed so far.
    std::size_t handed() const {
        std::size_t total = 0;
        // The byte count is the last argument in the engine's note of the call, so it is read from
        // after the last comma, and stoul stops at the bracket. Refused buffers are counted as
        // well.
        for (const auto& c : calls(0, "asrRecAcqWaveBuffer")) total += std::stoul(c.substr(c.rfind(',') + 1));
        return total;
    }

    platform::FakeClock clock;
    Listener listener;
    std::unique_ptr<CKWSpeechClient> client;
    std::string record;
};

// Samples climb by 37 from -30000 and stay below 30000, which fits 16 bits. The pattern repeats
// only after 60000 samples, so a lost or misplaced buffer shows up in the compare.
std::vector<std::int16_t> ramp(std::size_t n) {
    std::vector<std::int16_t> s(n);
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<std::int16_t>((i * 37) % 60000 - 30000);
    return s;
}

} // namespace

TEST_F(Capture, TheRecordFileHoldsEverySampleTailIncludedEvenWhenTheRecognizerRefusesBuffers) {
    // Twenty buffers and a part of one, all spoken at once; a recognizer that is not listening
    // refuses every buffer, which still belongs in the file.
    const auto samples = ramp(20 * 2200 + 777);
    speakInto(samples);
    // Thirty refusals cover the twenty full buffers and the part one, so not a single buffer is
    // accepted.
    for (int i = 0; i < 30; ++i) engine->failNext("asrRecAcqWaveBuffer", speech::kAsrBufferIgnored);
    ASSERT_EQ(client->MicOnPass(record), 0);
    // Waits only for the full buffers, 2200 samples or 4400 bytes each. The last 777 samples must
    // be in the file once MicOffPass has returned.
    ASSERT_TRUE(recordUntil(20 * 4400));
    ASSERT_EQ(client->MicOffPass(), 0);
    EXPECT_FALSE(server->IsCapturing());
    expectRecordFileHolds(samples);
    EXPECT_TRUE(boxes.empty());
    // A second opinion on the header from the soxi tool, which has to be installed where the test
    // runs: -s prints the number of samples and -r the rate.
    EXPECT_EQ(testsupport::outputOf("soxi -s '" + record + "'"), std::to_string(samples.size()));
    EXPECT_EQ(testsupport::outputOf("soxi -r '" + record + "'"), "11025");
}

TEST_F(Capture, RefusedBuffersGoBackToTheDeviceSoTheCaptureNeverStalls) {
    // More buffers than the capture has: each refused one must be queued again.
    const auto samples = ramp(60 * 2200);
    speakInto(samples, false);
    // Ten more refusals than there are buffers, so each of the sixty is refused.
    for (int i = 0; i < 70; ++i) engine->failNext("asrRecAcqWaveBuffer", speech::kAsrBufferIgnored);
    ASSERT_EQ(client->MicOnPass(record), 0);
    // A buffer that was not queued again would leave the count short of 264000 bytes, and the wait
    // would fail here.
    ASSERT_TRUE(recordUntil(60 * 4400)) << "the capture stalled after " << handed() << " bytes";
    ASSERT_EQ(client->MicOffPass(), 0);
    expectRecordFileHolds(samples);
}

TEST_F(Capture, ResumingAPausedRecordingStartsTheFileAfresh) {
    speakInto(ramp(2 * 2200));
    ASSERT_EQ(client->MicOnPass(record), 0);
    ASSERT_TRUE(recordUntil(2 * 4400));
    ASSERT_EQ(client->PauseMic(), 0);
    EXPECT_EQ(server->GetMicState(), KWMic_PausedWasLiveOn);
    // Everything recorded is already on disk while paused: 44 + 8800 = 8844 bytes.
    EXPECT_EQ(readBytes(record).size(), 44u + 2 * 4400u);
    ASSERT_EQ(client->ResumeMic(), 0);
    EXPECT_EQ(server->GetMicState(), KWMic_PassLive);
    // Only the header is left, so the earlier samples went when recording resumed, not when it
    // stopped.
    EXPECT_EQ(readBytes(record).size(), 44u) << "the resumed recording replaces the earlier one";
    ASSERT_EQ(client->MicOffPass(), 0);
    const auto file = readBytes(record);
    EXPECT_EQ(le32(file, 4), file.size() - 8);
    EXPECT_EQ(le32(file, 40), file.size() - 44);
}

TEST_F(Capture, AStartWhilePausedKeepsItsFileForTheResume) {
    speakInto(ramp(100));
    // The pause comes before any recording. The start that follows reports success but only
    // remembers the file name, and the resume makes the file.
    ASSERT_EQ(client->PauseMic(), 0);
    ASSERT_EQ(client->MicOnPass(record), 0);
    EXPECT_EQ(server->GetMicState(), KWMic_PausedWasLiveOn);
    EXPECT_FALSE(std::filesystem::exists(record));
    ASSERT_EQ(client->ResumeMic(), 0);
    EXPECT_TRUE(std::filesystem::exists(record));
    EXPECT_EQ(client->MicOffPass(), 0);
}

TEST_F(Capture, FailedStartsLeaveNothingOpen) {
    speakInto(ramp(100));
    struct Case {
        // Also picks out the case with extra checks below, so this text and the one compared there
        // must stay the same.
        const char* what;
        std::function<void()> arrange;
        std::string file;
        // Caption of the message box expected, or null when the failure must show none.
        const char* box;
    };
    const std::vector<Case> cases = {
        {"a device refusing every format",
         [this] {
             speech::WaveFormat low = speech::pcm16Format(4000), high = speech::pcm16Format(96000);
             engine->setFormats({low, high});
         },
         record, nullptr},
        {"a record file that cannot be made", [] {}, (dir / "no such folder" / "UsrVoice.wav").string(), nullptr},
        {"a recognizer that will not start", [this] { engine->failNext("asrRecStart", speech::kAsrDecoder); }, record,
         "ServerSetMicOnPass"},
    };
    for (const Case& c : cases) {
        boxes.clear();
        std::filesystem::remove(record);
        // Undoes the formats of the case before. It has to come ahead of arrange(), or it would
        // wipe out the failure being set up.
        engine->setFormats({speech::pcm16Format(kRate)});
        c.arrange();
        // Later searches start here, so calls made by earlier cases cannot satisfy them.
        const std::size_t mark = engine->calls().size();
        EXPECT_EQ(client->MicOnPass(c.file), 1) << c.what;
        EXPECT_EQ(server->GetMicState(), KWMic_Off) << c.what;
        EXPECT_FALSE(server->IsCapturing()) << c.what;
        EXPECT_EQ(boxes.size(), c.box ? 1u : 0u) << c.what;
        // The size check above does not stop the test, so an empty list must be kept from being
        // indexed.
        if (c.box && !boxes.empty()) {
            EXPECT_EQ(boxes[0].caption, c.box);
        }
        // The database's list is dropped: a wave-buffer start falls back to the fixed format.
        if (std::string(c.what) == "a device refusing every format") {
            EXPECT_FALSE(std::filesystem::exists(record));
            // The device is tried before anything else is opened: with no usable format there is
            // neither a file nor a call to the recognizer.
            EXPECT_TRUE(calls(mark, "asrRecAcqOpen").empty());
            ASSERT_EQ(client->MicOnWave(), 0);
            EXPECT_EQ(calls(mark, "asrRecAcqOpen").back(),
                      "asrRecAcqOpen(" + std::to_string(server->GetRecognizer()) + ",11025,0)");
            // Switches the input off again, so the next case starts from a microphone that is off.
            ASSERT_EQ(client->MicOffWave(), 0);
        }
    }
    EXPECT_TRUE(log.has("waveInOpen Err :WAVERR_BADFORMAT"));
}
