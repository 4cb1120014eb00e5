// The recognizer's module, which the program loads the first time a decoder is made.
#include <gtest/gtest.h>

#include "platform/speech/DecoderModule.h"
#include "platform/speech/SpeechDatabase.h"

#include <dlfcn.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace platform::speech;

namespace {

// Checks how the recognizer's shared library is loaded and used. The first test hands
// loadDecoderModule lists of candidates that must fail and looks for the reason in the error text.
// The second obtains the module through decoderModule, then calls PhraseDecoder from splitting
// words to decoding, so the answers and an error text are seen to pass through unchanged.
TEST(DecoderModule, ACandidateThatCannotServeSaysWhy) {
    const fs::path dir = fs::path(PARLAVO_TEST_TMP) / "decoder-module";
    fs::create_directories(dir);
    std::ofstream(dir / "not-a-module.so") << "text, not a library\n";
    Dl_info mathLibrary{};
    // dladdr gives the path of the library that holds cos, a genuine library that loads but lacks
    // the entry symbol, so the third case gets past loading and fails at the lookup. The cast
    // picks the double overload of std::cos, and a result of 0 would mean failure.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(static_cast<double (*)(double)>(&std::cos)), &mathLibrary), 0);
    struct Case {
        std::vector<fs::path> candidates;
        std::string said;
    };
    const Case cases[] = {
        {{dir / "nowhere.so", dir / "gone.so"},
         "the speech recognizer nowhere.so is missing (looked for " + (dir / "nowhere.so").string() + ", " + (dir / "gone.so").string()},
        {{dir / "nowhere.so", dir / "not-a-module.so"}, (dir / "not-a-module.so").string() + " cannot be loaded: "},
        {{mathLibrary.dli_fname}, "the speech recognizer " + std::string(mathLibrary.dli_fname) + " has no parlavoSpeechDecoderApi"},
    };
    for (const Case& c : cases) {
        DecoderModuleApi table;
        std::string error;
        EXPECT_FALSE(loadDecoderModule(c.candidates, table, error)) << c.said;
        // A substring is enough: the second expected text stops where the loader's own wording
        // begins.
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
    }
}

// The program's decoder goes through the module: the module's answers and errors come back whole.
TEST(DecoderModule, TheProgramsDecoderAnswersThroughTheModule) {
    std::string why;
    ASSERT_NE(decoderModule(&why), nullptr) << why;
    EXPECT_EQ(PhraseDecoder::wordsOf("Good-bye, O'Clock!"), (std::vector<std::string>{"good", "bye", "o'clock"}));
    const std::vector<std::int16_t> silence(16000, 0);
    EXPECT_FALSE(PhraseDecoder::speechOver(silence.data(), silence.size()));

    DecoderConfig config;
    config.modelFolder = (fs::path(PARLAVO_TEST_TMP) / "no-model").string();
    config.dictionary = kSystemDictionary;
    std::string error;
    EXPECT_EQ(PhraseDecoder::create(config, error), nullptr);
    EXPECT_EQ(error, "missing " + config.modelFolder + "/mdef");

    config.modelFolder = kSystemModel;
    auto decoder = PhraseDecoder::create(config, error);
    ASSERT_TRUE(decoder) << error;
    EXPECT_TRUE(decoder->knowsWord("hello"));
    EXPECT_FALSE(decoder->knowsWord("xqzzv"));
    ASSERT_TRUE(decoder->setPhrases({{"hello"}, {"good", "bye"}}, error)) << error;
    const auto heard = decoder->decode(silence.data(), silence.size(), 35);
    ASSERT_FALSE(heard.empty());
    // The phrases set above have indexes 0 and 1, so -1 says that silence matched neither.
    EXPECT_EQ(heard.front().phrase, -1);
}

} // namespace
