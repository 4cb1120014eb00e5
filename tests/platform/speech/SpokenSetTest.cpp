// The recognizer on the routine slice of the evaluation set (make-eval-set.py --slice routine): one
// item in 23, spread over every part, voice group, condition and kind, recognised through
// the engine with all grammars of the part active, as a screen with several listening clients has
// them. The full set is the speech-eval tool's, run by hand.
#include "SpokenSet.h"

#include "EngineTestSupport.h"

#include "platform/speech/PhraseDecoder.h"
#include "platform/speech/SpeechDatabase.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

namespace {

using namespace platform::speech;
using namespace speechtest;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

TEST(SpokenSetAccuracy, RecognisesPhrasesAndRejectsNearMissesAndOtherSounds) {
    std::vector<SpokenItem> items;
    if (kSanitized) {
        // Under the sanitizers decoding is several times slower: a few files check the engine's
        // threads and memory; the rates are the optimised build's to assert.
        for (const char* phrase : {"good morning", "where is the station?", "I would like a tea"}) {
            SpokenItem item;
            item.file = spoken(phrase, "en-us+f1").string();
            item.part = "dev";
            items.push_back(item);
        }
    } else {
        items = makeSpokenSet(std::filesystem::path(PARLAVO_TEST_TMP) / "eval-set", true);
        ASSERT_GE(items.size(), 150u) << "espeak-ng, MBROLA or sox failed";
    }
    recogniseThroughEngine(items, std::max(2u, std::min(4u, std::thread::hardware_concurrency())));
    for (const auto& s : items) {
        ASSERT_FALSE(s.failed) << s.file;
    }
    if (kSanitized) {
        EXPECT_EQ(items[0].heard, "good morning<1>");
        EXPECT_EQ(items[1].heard, "where is the station?");
        EXPECT_TRUE(items[2].heard == "###" || items[2].score < 2500) << items[2].heard << " " << items[2].score;
        return;
    }
    const SpokenFigures figures = tally(items);
    std::fputs(report(items, figures, true).c_str(), stdout);
    // Floors under what the slice measured, with room for its few files per part, so that a change
    // that loses ground fails (the full set: 88 and 81 % right, 7 and 8 % near misses accepted).
    for (const char* part : {"dev", "held"}) {
        const std::string p = part;
        EXPECT_GE(figures.find(figures.right, p + "/all/all").percent(), 70.0) << part;
        EXPECT_GE(figures.find(figures.right, p + "/us/all").percent(), 82.0) << part;
        EXPECT_LE(figures.find(figures.near, p + "/all/all").percent(), 20.0) << part;
        EXPECT_LE(figures.find(figures.other, p + "/all/all").percent(), 4.0) << part;
        EXPECT_EQ(figures.find(figures.other, p + "/kind/sounds").hits, 0) << part;
    }
}

// A decoder of the test database's model listening for a few phrases.
std::unique_ptr<PhraseDecoder> decoderFor(const std::vector<const char*>& texts) {
    DatabaseSettings settings;
    std::string detail;
    EXPECT_EQ(readDatabaseSettings(testDatabase(), settings, detail), kAsrOk) << detail;
    auto decoder = PhraseDecoder::create(settings.decoder, detail);
    EXPECT_TRUE(decoder) << detail;
    std::vector<std::vector<std::string>> phrases;
    for (const char* p : texts) {
        phrases.push_back(PhraseDecoder::wordsOf(p));
    }
    EXPECT_TRUE(decoder && decoder->setPhrases(phrases, detail)) << detail;
    return decoder;
}

// Each utterance is judged alone: the front end keeps no noise estimate or silence state from the
// one before, so a file scores the same whatever was decoded first.
TEST(SpokenSet, AnUtteranceScoresTheSameWhateverCameBefore) {
    auto decoder = decoderFor({"where is the station", "I would like a coffee", "good morning", "good night"});
    ASSERT_TRUE(decoder);
    std::vector<std::vector<std::int16_t>> files = {
        samplesAt(spoken("where is the station", "en-us+f2"), 16000),
        samplesAt(spoken("I would like a coffee", "en-gb"), 16000),
        samplesAt(spoken("good morning", "en-029"), 16000),
    };
    std::vector<std::int16_t> loudNoise(32000);
    std::uint32_t seed = 7;
    for (auto& s : loudNoise) {
        seed = seed * 1664525u + 1013904223u;
        s = static_cast<std::int16_t>(static_cast<std::int32_t>(seed >> 16) - 32768);
    }
    auto decode = [&](const std::vector<std::int16_t>& samples) {
        DecodeDiagnostics diag; // asked for, so that every call decodes (the last answer is not reused)
        const auto r = decoder->decode(samples.data(), samples.size(), 35, &diag);
        return std::to_string(r.front().phrase) + "/" + std::to_string(r.front().score);
    };
    std::vector<std::string> alone;
    for (const auto& f : files) {
        alone.push_back(decode(f));
    }
    // After loud noise, after silence, after each other in the opposite order.
    for (std::size_t i = 0; i < files.size(); ++i) {
        decode(loudNoise);
        EXPECT_EQ(decode(files[i]), alone[i]) << "after noise, file " << i;
        decode(std::vector<std::int16_t>(48000, 0));
        EXPECT_EQ(decode(files[i]), alone[i]) << "after silence, file " << i;
    }
    for (std::size_t i = files.size(); i-- > 0;) {
        EXPECT_EQ(decode(files[i]), alone[i]) << "in reverse order, file " << i;
    }
}

// Decoding ahead: once the audio runs past its speech and the margin after it, more quiet audio
// changes nothing, and the decode at the end takes the early decode's answer, which is what the
// whole utterance gives alone. Audio that changes what is decoded (more speech, another setting)
// is decoded afresh.
TEST(SpokenSet, AnEarlyDecodeGivesTheWholeUtterancesAnswer) {
    const std::vector<const char*> texts = {"where is the station", "good morning", "good night"};
    auto early = decoderFor(texts);
    auto alone = decoderFor(texts);
    ASSERT_TRUE(early && alone);
    const auto quietAfter = [](std::vector<std::int16_t> s, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            s.push_back(static_cast<std::int16_t>(static_cast<int>(i % 3) - 1)); // a live input is never digital zero
        }
        return s;
    };
    const auto answer = [](PhraseDecoder& d, const std::vector<std::int16_t>& s, int rejection) {
        const auto r = d.decode(s.data(), s.size(), rejection);
        return std::to_string(r.front().phrase) + "/" + std::to_string(r.front().score);
    };
    const auto whole = quietAfter(samplesAt(spoken("good morning", "en-us+f2"), 16000), 16000);
    // The shortest run of 20 ms buffers after which the speech is over.
    std::size_t over = 320;
    while (over < whole.size() && !PhraseDecoder::speechOver(whole.data(), over)) {
        over += 320;
    }
    ASSERT_LT(over + 3200, whole.size());
    const std::vector<std::int16_t> ahead(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(over));
    EXPECT_TRUE(PhraseDecoder::speechOver(whole.data(), whole.size()));

    const std::string heard = answer(*early, ahead, 35);
    EXPECT_EQ(heard.rfind("1/", 0), 0u) << heard;
    EXPECT_EQ(answer(*early, whole, 35), heard);
    EXPECT_EQ(answer(*alone, whole, 35), heard);
    // Another setting after the early decode.
    answer(*early, ahead, 35);
    EXPECT_EQ(answer(*early, whole, 45), answer(*alone, whole, 45));
    // The learner speaks on after the early decode.
    auto more = ahead;
    const auto night = samplesAt(spoken("good night", "en-us+f2"), 16000);
    more.insert(more.end(), night.begin(), night.end());
    answer(*early, ahead, 35);
    EXPECT_EQ(answer(*early, more, 35), answer(*alone, more, 35));
    // Nothing is over before anything was said.
    const std::vector<std::int16_t> silence(16000, 0);
    EXPECT_FALSE(PhraseDecoder::speechOver(silence.data(), silence.size()));
    EXPECT_FALSE(PhraseDecoder::speechOver(whole.data(), 1600));
}

// A word after the phrase, spoken as loud as the phrase, is the learner's own (the answer is
// wrong); the same word 20 dB under the phrase is someone else in the room (the answer stands).
TEST(SpokenSet, AWordAddedAfterThePhraseCountsOnlyWhenSpokenAsLoud) {
    auto decoder = decoderFor({"where is the station", "I would like a coffee", "good morning", "good night"});
    ASSERT_TRUE(decoder);
    const auto phrase = samplesAt(spoken("where is the station", "en-us+f2"), 16000);
    const auto added = samplesAt(spoken("tomorrow", "en-us+m3"), 16000);
    for (const double gain : {1.0, 0.1}) {
        std::vector<std::int16_t> samples = phrase;
        samples.insert(samples.end(), 3200, 0);
        for (const std::int16_t s : added) {
            samples.push_back(static_cast<std::int16_t>(s * gain));
        }
        DecodeDiagnostics diag;
        const auto r = decoder->decode(samples.data(), samples.size(), 35, &diag);
        if (gain == 1.0) {
            EXPECT_TRUE(r.front().phrase < 0 || r.front().score < 2500) << diag.hypothesis << " " << r.front().score;
        } else {
            EXPECT_EQ(r.front().phrase, 0) << diag.hypothesis;
            EXPECT_GT(r.front().score, 3100) << diag.hypothesis;
        }
    }
}

// A word the speaker adds inside the phrase may lie under the path's silence between two words
// rather than under a decoy; silence as loud as the words and unlike silence is such a word (the
// answer is wrong), while the phrase said as written keeps its words.
TEST(SpokenSet, AWordAddedInsideThePhraseIsNotTakenForAPause) {
    auto decoder = decoderFor({"where do you live", "I am lost", "it is raining today", "I would like the chicken"});
    ASSERT_TRUE(decoder);
    struct Case {
        const char* text;
        const char* voice;
        int phrase; // the phrase heard, -1 where the answer is wrong
    };
    const Case cases[] = {
        {"it is not raining today", "en-us-nyc", -1},
        {"I would like the green chicken", "en-us+f1", -1},
        {"it is raining today", "en-us-nyc", 2},
        {"I would like the chicken", "en-us+f1", 3},
    };
    for (const Case& c : cases) {
        const auto samples = samplesAt(spoken(c.text, c.voice), 16000);
        DecodeDiagnostics diag;
        const auto r = decoder->decode(samples.data(), samples.size(), 35, &diag);
        const std::string seen = std::string(c.text) + ": " + diag.hypothesis + " " + std::to_string(r.front().score) +
                                 " " + diag.segments;
        if (c.phrase < 0) {
            EXPECT_TRUE(r.front().phrase < 0 || r.front().score < 2500) << seen;
        } else {
            EXPECT_EQ(r.front().phrase, c.phrase) << seen;
            EXPECT_GT(r.front().score, 3100) << seen;
        }
    }
}

// Other accents' vowels: British and Caribbean speakers' open vowels ("thank", "that") and their
// words without the r ("more") are heard through the words' accent pronunciations, where the US
// ones alone lost them to a decoy; the path names the variant it took.
TEST(SpokenSet, AnOtherAccentsVowelIsHeardThroughItsVariant) {
    const std::vector<const char*> phrases = {"I am fine, thank you", "thank you very much", "that was delicious",
                                              "do you have orange juice", "please speak more slowly"};
    auto decoder = decoderFor(phrases);
    ASSERT_TRUE(decoder);
    const char* voices[] = {"en-029+m1", "en-029+m1", "en-gb+m3", "en-gb-scotland+f2", "en-gb-scotland+f2"};
    for (std::size_t i = 0; i < phrases.size(); ++i) {
        const auto samples = samplesAt(spoken(phrases[i], voices[i]), 16000);
        DecodeDiagnostics diag;
        const auto r = decoder->decode(samples.data(), samples.size(), 35, &diag);
        const std::string seen = diag.hypothesis + " " + std::to_string(r.front().score) + " " + diag.segments;
        EXPECT_EQ(r.front().phrase, static_cast<int>(i)) << seen;
        EXPECT_GT(r.front().score, 3100) << seen;
        EXPECT_NE(diag.segments.find('~'), std::string::npos) << seen;
    }
}

} // namespace
