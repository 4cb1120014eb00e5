// The decoder's pronunciation dictionary, read from the file as it stands: every entry is found
// however the file's lines end, and words it lacks come from the additions.
#include "platform/speech/PhraseDecoder.h"
#include "platform/speech/SpeechDatabase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace platform::speech;

fs::path dictionaryFile(const std::string& name, const std::string& text) {
    const fs::path dir = fs::path(PARLAVO_TEST_TMP) / "pronunciation-dictionary";
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << text;
    return dir / name;
}

std::unique_ptr<PhraseDecoder> decoderWith(const fs::path& dictionary, std::string& error,
                                           std::vector<std::pair<std::string, std::string>> additions = {}) {
    DecoderConfig config;
    config.modelFolder = kSystemModel;
    config.dictionary = dictionary.string();
    config.additions = std::move(additions);
    return PhraseDecoder::create(config, error);
}

TEST(PronunciationDictionary, FindsEveryEntryHoweverItsLinesEnd) {
    // Out of order, a second pronunciation, a line without phones, blank lines, CR LF endings and
    // a last line without its end.
    const std::string text = "station S T EY SH AH N\r\n"
                             "\n"
                             "Hello HH AH L OW\r\n"
                             "orphan\n"
                             "hello(2) HH EH L OW\n"
                             "where W EH R\t\n"
                             "coffee K AA F IY";
    std::string error;
    auto decoder = decoderWith(dictionaryFile("mixed.dict", text), error, {{"Bonjour", "B AO N ZH UH R"}});
    ASSERT_TRUE(decoder) << error;
    for (const char* word : {"station", "hello", "HELLO", "where", "coffee", "bonjour"}) {
        EXPECT_TRUE(decoder->knowsWord(word)) << word;
    }
    for (const char* word : {"orphan", "statio", "coffees", "", "xqzzv"}) {
        EXPECT_FALSE(decoder->knowsWord(word)) << word;
    }
    EXPECT_TRUE(decoder->setPhrases({{"where", "coffee"}, {"hello", "station"}, {"bonjour"}}, error)) << error;
}

TEST(PronunciationDictionary, AnEmptyDictionaryLeavesTheAdditions) {
    std::string error;
    auto decoder = decoderWith(dictionaryFile("empty.dict", ""), error, {{"hello", "HH AH L OW"}});
    ASSERT_TRUE(decoder) << error;
    EXPECT_TRUE(decoder->knowsWord("hello"));
    EXPECT_FALSE(decoder->knowsWord("station"));
}

} // namespace
