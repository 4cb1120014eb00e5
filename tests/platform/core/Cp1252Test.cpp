#include "platform/core/Cp1252.h"

#include <gtest/gtest.h>

namespace cp = platform::cp1252;

TEST(Cp1252, RoundTripsEveryByteThroughUtf8) {
    std::string all;
    for (int b = 1; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    EXPECT_EQ(cp::fromUtf8(cp::toUtf8(all)), all);
}

TEST(Cp1252, ConvertsTable) {
    struct Case {
        const char* cp1252;
        const char* utf8;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"Espa\xF1ol", "Español"},
        {"\x80 5", "€ 5"},
        {"\x93quoted\x94", "“quoted”"},
        {"\x8A\x9A\x9F", "ŠšŸ"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp::toUtf8(c.cp1252), c.utf8) << c.cp1252;
        EXPECT_EQ(cp::fromUtf8(c.utf8), c.cp1252) << c.utf8;
    }
}

TEST(Cp1252, BadUtf8AndForeignCharactersBecomeFallback) {
    EXPECT_EQ(cp::fromUtf8("a\xC3"), "a?");          // truncated sequence
    EXPECT_EQ(cp::fromUtf8("\xFF" "b"), "?b");        // invalid lead byte
    EXPECT_EQ(cp::fromUtf8("\xE4\xB8\xAD"), "?");     // a character the code page lacks
    EXPECT_EQ(cp::fromUtf8("\xC3(x"), "?(x");         // bad continuation keeps the next byte
    EXPECT_EQ(cp::fromUtf8("a\xC0\x8A" "b"), "a??b");   // overlong line break: no line break
    EXPECT_EQ(cp::fromUtf8("\xE0\x80\xAF"), "???");    // overlong '/'
    EXPECT_EQ(cp::fromUtf8("\xED\xA0\x80"), "???");    // surrogate
    EXPECT_EQ(cp::fromUtf8("\xF4\x90\x80\x80"), "????"); // past U+10FFFF
}
