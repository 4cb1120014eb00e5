#include "platform/speech/AccentVariants.h"

#include <gtest/gtest.h>

namespace {

using platform::speech::accentVariants;

TEST(AccentVariants, OneVowelWordsGetTheOtherAccentsPronunciations) {
    struct Case {
        const char* phones;
        std::vector<std::string> variants;
    };
    const Case cases[] = {
        // the r after a vowel: dropped after an open vowel, a glide after a close one
        {"K AA R", {"K AA", "K AO"}},
        {"W EH R", {"W EH AH"}},
        {"HH ER", {"HH AH"}},
        {"T ER N", {"T AH N"}},
        // an r before a vowel stays; the open vowels alone
        {"G L AE S", {"G L AA S"}},
        {"N AA T", {"N AO T"}},
        // th stopped, after the other rules
        {"TH AE NG K", {"TH AA NG K", "T AA NG K"}},
        {"DH AE T", {"DH AA T", "D AA T"}},
        // nothing to change: no variants, none equal to the word
        {"M IY", {}},
        {"S IY", {}},
        // words of more than one vowel keep the dictionary's pronunciation alone
        {"AH N D ER S T AE N D", {}},
        {"W AO T ER", {}},
        {"B AE TH R UW M", {}},
        // no vowel at all, or nothing
        {"HH M", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(accentVariants(c.phones), c.variants) << c.phones;
    }
}

} // namespace
