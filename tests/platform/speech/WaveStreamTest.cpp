#include "platform/speech/Endpointer.h"
#include "platform/speech/WaveStream.h"

#include "EngineTestSupport.h"
#include "tests/support/MicrophoneSounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using namespace platform::speech;
using speechtest::riff;
using namespace testsupport::sounds;

std::vector<std::int16_t> tone(std::uint32_t rate, double seconds, double hz, double amplitude = 8000) {
    std::vector<std::int16_t> s(static_cast<std::size_t>(rate * seconds));
    for (std::size_t i = 0; i < s.size(); ++i) {
        s[i] = static_cast<std::int16_t>(amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    }
    return s;
}

WaveFormat pcm16(std::uint32_t rate) {
    WaveFormat f;
    f.nSamplesPerSec = rate;
    f.nAvgBytesPerSec = rate * 2;
    f.nBlockAlign = 2;
    return f;
}

TEST(WaveStream, SniffsAWaveFileAndItsRateInAnyBufferSplit) {
    for (const std::uint32_t rate : {11025u, 16000u, 22050u}) {
        const auto file = riff(tone(rate, 0.5, 300), rate);
        WaveStream stream(pcm16(11025), true);
        WaveStream::Output out;
        std::string detail;
        // Header and samples cut into 7-byte pieces, so sizes and samples are split everywhere.
        for (std::size_t i = 0; i < file.size(); i += 7) {
            ASSERT_EQ(stream.feed(file.data() + i, std::min<std::size_t>(7, file.size() - i), out, detail), kAsrOk) << detail;
        }
        EXPECT_TRUE(out.endOfData) << rate;
        EXPECT_TRUE(stream.isWaveFile());
        EXPECT_NEAR(static_cast<double>(out.samples.size()), 8000.0, 2.0) << rate;
    }
}

TEST(WaveStream, TakesRawSamplesInTheDeclaredFormat) {
    const auto samples = tone(11025, 0.5, 300);
    std::vector<std::uint8_t> bytes;
    for (const auto s : samples) {
        bytes.push_back(static_cast<std::uint8_t>(s & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
    }
    WaveStream stream(pcm16(11025), true);
    WaveStream::Output out;
    std::string detail;
    ASSERT_EQ(stream.feed(bytes.data(), bytes.size(), out, detail), kAsrOk);
    EXPECT_FALSE(out.endOfData);
    EXPECT_FALSE(stream.isWaveFile());
    EXPECT_NEAR(static_cast<double>(out.samples.size()), 8000.0, 40.0);
}

TEST(WaveStream, MixesStereoDown) {
    const auto file = riff(tone(16000, 0.25, 300), 16000, 16, 2);
    WaveStream stream(pcm16(16000), true);
    WaveStream::Output out;
    std::string detail;
    ASSERT_EQ(stream.feed(file.data(), file.size(), out, detail), kAsrOk);
    ASSERT_EQ(out.samples.size(), 4000u);
    EXPECT_EQ(out.samples[100], tone(16000, 0.25, 300)[100]);
}

TEST(WaveStream, RefusesWhatIsNotSixteenBitPcm) {
    WaveStream::Output out;
    std::string detail;
    const auto eightBit = riff(tone(11025, 0.1, 300), 11025, 8);
    WaveStream a(pcm16(11025), true);
    EXPECT_EQ(a.feed(eightBit.data(), eightBit.size(), out, detail), kAsrFormatUnsupported);
    EXPECT_NE(detail.find("8 bits"), std::string::npos);

    auto notWave = riff(tone(11025, 0.1, 300), 11025);
    std::copy_n("AVI ", 4, notWave.begin() + 8);
    WaveStream b(pcm16(11025), true);
    EXPECT_EQ(b.feed(notWave.data(), notWave.size(), out, detail), kAsrBadWaveData);
    // Once refused, the stream stays refused.
    EXPECT_EQ(b.feed(notWave.data(), 4, out, detail), kAsrBadWaveData);
}

TEST(Endpointer, FindsOneUtteranceBetweenSilences) {
    Endpointer ep({500, 10000});
    std::vector<std::int16_t> audio(16000, 0);
    const auto speech = tone(16000, 0.8, 220);
    audio.insert(audio.end(), speech.begin(), speech.end());
    audio.insert(audio.end(), 16000, 0);
    bool started = false;
    for (std::size_t i = 0; i < audio.size(); i += 320) {
        started = ep.feed(audio.data() + i, std::min<std::size_t>(320, audio.size() - i)) || started;
    }
    EXPECT_TRUE(started);
    ASSERT_TRUE(ep.hasUtterance());
    const auto utterance = ep.takeUtterance();
    // 300 ms before, the speech, the 200 ms of the trailing silence it keeps: about 1.3 s.
    EXPECT_NEAR(static_cast<double>(utterance.size()) / 16000, 1.3, 0.1);
    EXPECT_FALSE(ep.hasUtterance());
}

// The trailing silence counts from where the voice fell 30 dB under its loudest: a fading tail
// below that is silence to the listener, while a softer ending above it is still speech.
TEST(Endpointer, TrailingSilenceStartsWhereTheVoiceFellWellUnderItsPeak) {
    struct Case {
        const char* what;
        double tailSeconds;
        double tailDbPerSecond; // how fast the ending fades after the loud part
        // 300 ms kept before the start (found 50 ms into the voice), the voice, its ending until
        // silence, the 200 ms of the silence that the utterance keeps.
        double expectedSeconds;
    };
    for (const Case& c : {Case{"a fading tail: silence from 30 dB under", 0.6, -100, 0.25 + 0.8 + 0.3 + 0.2},
                          Case{"a softer ending 20 dB under: still speech", 0.4, 0, 0.25 + 0.8 + 0.4 + 0.2}}) {
        SCOPED_TRACE(c.what);
        std::vector<std::int16_t> audio(16000, 0);
        const auto loud = tone(16000, 0.8, 220, 20000);
        audio.insert(audio.end(), loud.begin(), loud.end());
        const auto ending = tone(16000, c.tailSeconds, 220, 20000);
        for (std::size_t i = 0; i < ending.size(); ++i) {
            const double t = static_cast<double>(i) / 16000;
            const double db = c.tailDbPerSecond != 0 ? c.tailDbPerSecond * t : -20.0;
            audio.push_back(static_cast<std::int16_t>(ending[i] * std::pow(10.0, db / 20.0)));
        }
        audio.insert(audio.end(), 24000, 0);
        Endpointer ep({500, 10000});
        for (std::size_t i = 0; i < audio.size(); i += 320) {
            ep.feed(audio.data() + i, std::min<std::size_t>(320, audio.size() - i));
        }
        ASSERT_TRUE(ep.hasUtterance());
        EXPECT_NEAR(static_cast<double>(ep.takeUtterance().size()) / 16000, c.expectedSeconds, 0.03);
        EXPECT_FALSE(ep.hasUtterance());
    }
}

// An answer already under way when listening begins: its first frame is speech, not the noise
// floor. With a pause shorter than the trailing silence it is one utterance from the first sample,
// as it is after a moment of silence.
TEST(Endpointer, AnAnswerUnderWayAsListeningBeginsIsOneUtteranceFromItsStart) {
    struct Case {
        const char* what;
        double leadSeconds;  // silence before the first word
        double onsetSeconds; // a softer start of the first word, 12 dB under its loud part
        double pauseSeconds; // the pause between the two words
        double pauseLevel;   // its amplitude (a room's noise, or none)
    };
    for (const Case& c : {Case{"loud from the first sample, a silent pause", 0, 0, 0.25, 0},
                          Case{"a soft onset, a silent pause", 0, 0.12, 0.2, 0},
                          Case{"a soft onset and a soft ending before a 0.4 s pause", 0, 0.12, 0.4, 0},
                          Case{"loud from the first sample, a pause over a room's noise", 0, 0, 0.2, 30},
                          Case{"after 0.3 s of silence, as before", 0.3, 0, 0.25, 0}}) {
        SCOPED_TRACE(c.what);
        std::vector<std::int16_t> audio(static_cast<std::size_t>(16000 * c.leadSeconds), 0);
        const auto onset = tone(16000, c.onsetSeconds, 220, 5000);
        audio.insert(audio.end(), onset.begin(), onset.end());
        const auto first = tone(16000, 0.35, 220, 20000);
        audio.insert(audio.end(), first.begin(), first.end());
        // A softer ending of the first word, well under its peak (a fading "s").
        const auto ending = tone(16000, c.pauseSeconds > 0.3 ? 0.1 : 0.0, 3000, 600);
        audio.insert(audio.end(), ending.begin(), ending.end());
        const auto pause = tone(16000, c.pauseSeconds - ending.size() / 16000.0, 1000, c.pauseLevel);
        audio.insert(audio.end(), pause.begin(), pause.end());
        const auto second = tone(16000, 0.4, 180, 20000);
        audio.insert(audio.end(), second.begin(), second.end());
        const std::size_t spoken = audio.size();
        audio.insert(audio.end(), 16000, 0);
        Endpointer ep({500, 10000});
        for (std::size_t i = 0; i < audio.size(); i += 3200) { // the pass-through's 0.2 s buffers
            ep.feed(audio.data() + i, std::min<std::size_t>(3200, audio.size() - i));
        }
        ASSERT_TRUE(ep.hasUtterance());
        const auto utterance = ep.takeUtterance();
        EXPECT_FALSE(ep.hasUtterance()) << "the second word was heard as an utterance of its own";
        // From the first sample (or 250 ms before the word), both words, 200 ms of the silence.
        const double from = std::max(0.0, c.leadSeconds - 0.25);
        EXPECT_NEAR(static_cast<double>(utterance.size()) / 16000, static_cast<double>(spoken) / 16000 - from + 0.2, 0.03);
        if (c.leadSeconds == 0) {
            EXPECT_EQ(utterance.front(), audio.front());
            EXPECT_TRUE(std::equal(utterance.begin(), utterance.begin() + 1600, audio.begin()));
        }
    }
}

// Once the speech is over, the utterance's audio is known, before its trailing silence ends: what
// it will be when it ends stands still from there on, in a quiet room and in one whose echo and
// noise stay within the decoder's view of speech. So the recognizer can decode it while the silence
// runs out.
TEST(Endpointer, AnUtterancesAudioIsKnownOnceItsSpeechIsOverInQuietAndInARoom) {
    for (const bool room : {false, true}) {
        SCOPED_TRACE(room ? "in a room" : "in quiet");
        std::vector<std::int16_t> audio(8000, 0);
        const auto voice = tone(16000, 0.8, 220, 20000);
        audio.insert(audio.end(), voice.begin(), voice.end());
        audio.resize(audio.size() + 24000, 0);
        std::uint32_t seed = 1;
        for (std::size_t i = 8000 + voice.size(); room && i < audio.size(); ++i) {
            // The voice's echo falling 60 dB in 0.5 s, over noise 40 dB under the voice.
            const double t = static_cast<double>(i - 8000 - voice.size()) / 16000;
            seed = seed * 1664525u + 1013904223u;
            const double noise = (static_cast<double>(seed >> 8) / 8388608.0 - 1.0) * 240;
            audio[i] = static_cast<std::int16_t>(6000 * std::pow(10.0, -6 * t) * std::sin(1380 * t) + noise);
        }
        for (std::size_t i = 0; room && i < 8000; ++i) {
            seed = seed * 1664525u + 1013904223u;
            audio[i] = static_cast<std::int16_t>((static_cast<double>(seed >> 8) / 8388608.0 - 1.0) * 240);
        }
        Endpointer ep({500, 10000});
        std::vector<std::int16_t> known;
        std::size_t knownAt = 0;
        std::size_t endedAt = 0;
        for (std::size_t i = 0; i < audio.size() && endedAt == 0; i += 3200) {
            ep.feed(audio.data() + i, std::min<std::size_t>(3200, audio.size() - i));
            if (ep.hasUtterance()) {
                endedAt = i;
            } else if (known.empty() && ep.speechPaused()) {
                known = ep.utteranceSoFar();
                knownAt = i;
            } else if (!known.empty()) {
                EXPECT_EQ(ep.utteranceSoFar(), known) << "at " << i;
            }
        }
        ASSERT_NE(endedAt, 0u);
        ASSERT_FALSE(known.empty());
        EXPECT_EQ(ep.takeUtterance(), known);
        EXPECT_GE(endedAt, knownAt + 3200) << "known at least one buffer before its end";
    }
}

TEST(Endpointer, SteadyNoiseIsNoSpeechAndTimeOutCutsLongSpeech) {
    Endpointer quiet({500, 10000});
    const auto hum = tone(16000, 3.0, 60, 3000);
    EXPECT_FALSE(quiet.feed(hum.data(), hum.size()));
    EXPECT_FALSE(quiet.hasUtterance());

    Endpointer cut({500, 2000});
    std::vector<std::int16_t> audio(8000, 0);
    const auto speech = tone(16000, 5.0, 220);
    audio.insert(audio.end(), speech.begin(), speech.end());
    cut.feed(audio.data(), audio.size());
    ASSERT_TRUE(cut.hasUtterance());
    EXPECT_LE(cut.takeUtterance().size(), 2u * 16000u);
}

// A sound that is there as listening begins and then only fades, followed by nothing but quiet, is
// no utterance: the click of the microphone opening, a burst of noise, its offset settling, the
// echo of the question just asked. In near silence and in a room's noise.
TEST(Endpointer, ASoundAsListeningBeginsThatOnlyFadesIntoQuietIsNoUtterance) {
    struct Sound {
        const char* what;
        std::vector<std::int16_t> samples;
    };
    const Sound sounds[] = {
        {"a click ringing for 100 ms", click()},
        {"a burst of 60 ms", fadingNoise(0.06, 3000, 1000)},
        {"a burst of 150 ms", fadingNoise(0.15, 3000, 400)},
        {"a burst of 300 ms", fadingNoise(0.3, 10000, 200)},
        {"an offset settling in 30 ms", settlingOffset(0.5, 4000, 0.03)},
        {"an offset settling in 100 ms", settlingOffset(1.0, 4000, 0.1)},
        {"an offset settling in 300 ms", settlingOffset(2.0, 12000, 0.3)},
        {"300 ms of an echo dying in 0.5 s", fadingNoise(0.3, 6000, 120)},
        {"300 ms of an echo dying in 0.8 s", fadingNoise(0.3, 6000, 75)},
    };
    std::vector<std::int16_t> nearSilence(32000);
    for (std::size_t i = 0; i < nearSilence.size(); ++i) {
        nearSilence[i] = static_cast<std::int16_t>(static_cast<int>(i % 3) - 1);
    }
    for (const auto& quiet : {nearSilence, fadingNoise(2.0, 150)}) {
        for (const Sound& sound : sounds) {
            SCOPED_TRACE(std::string(sound.what) + (quiet == nearSilence ? ", near silence" : ", a room's noise"));
            const auto audio = mixed(then(sound.samples, quiet), quiet);
            Endpointer ep({500, 10000});
            bool started = false;
            for (std::size_t i = 0; i < audio.size(); i += 3200) { // the pass-through's 0.2 s buffers
                started = ep.feed(audio.data() + i, std::min<std::size_t>(3200, audio.size() - i)) || started;
                EXPECT_FALSE(ep.inSpeech()) << "at " << i;
            }
            EXPECT_FALSE(started);
            EXPECT_FALSE(ep.hasUtterance()) << ep.takeUtterance().size() << " samples";
            EXPECT_FALSE(ep.finishNow());
        }
    }
}

// Around such sounds the answer is heard as it would be alone: after an echo or a burst, however
// short the pause, it begins where it would after silence; over a microphone's steady offset, as over
// none. And a word loud from the first sample, which fades only at its end, is an utterance from its
// start.
TEST(Endpointer, AnAnswerBesideASoundAsListeningBeginsIsHeardAsItIsAlone) {
    const auto twoWords = then(then(tone(16000, 0.35, 220, 20000), std::vector<std::int16_t>(3200, 0)),
                               tone(16000, 0.4, 180, 20000));
    struct Case {
        const char* what;
        std::vector<std::int16_t> before; // what comes before the answer
        std::vector<std::int16_t> answer;
        std::int16_t offset;  // the microphone's steady DC offset under it all
        double fromSeconds;   // where the utterance begins
    };
    const Case cases[] = {
        {"300 ms of an echo, 0.6 s of quiet", then(fadingNoise(0.3, 6000, 120), std::vector<std::int16_t>(9600, 0)), twoWords, 0,
         0.9 - 0.25},
        {"300 ms of an echo, 0.2 s of quiet", then(fadingNoise(0.3, 6000, 120), std::vector<std::int16_t>(3200, 0)), twoWords, 0,
         0.5 - 0.25},
        {"a burst of 150 ms, 0.2 s of quiet", then(fadingNoise(0.15, 3000, 400), std::vector<std::int16_t>(3200, 0)), twoWords,
         0, 0.35 - 0.25},
        {"0.5 s of quiet, the answer soft over a steady offset", std::vector<std::int16_t>(8000, 0),
         tone(16000, 0.6, 220, 6000), 3000, 0.5 - 0.25},
        {"nothing: one word loud from the first sample", {}, tone(16000, 0.3, 220, 20000), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto audio = then(c.before, c.answer);
        const double spokenSeconds = static_cast<double>(audio.size()) / 16000;
        audio.resize(audio.size() + 16000, 0);
        for (auto& s : audio) {
            s = static_cast<std::int16_t>(s + c.offset);
        }
        Endpointer ep({500, 10000});
        for (std::size_t i = 0; i < audio.size(); i += 3200) {
            ep.feed(audio.data() + i, std::min<std::size_t>(3200, audio.size() - i));
        }
        ASSERT_TRUE(ep.hasUtterance());
        const auto utterance = ep.takeUtterance();
        EXPECT_FALSE(ep.hasUtterance());
        EXPECT_NEAR(static_cast<double>(utterance.size()) / 16000, spokenSeconds - c.fromSeconds + 0.2, 0.03);
        const auto from = static_cast<std::ptrdiff_t>(std::lround(c.fromSeconds * 16000));
        EXPECT_TRUE(std::equal(utterance.begin(), utterance.begin() + 160, audio.begin() + from)) << "begins elsewhere";
    }
}

} // namespace
