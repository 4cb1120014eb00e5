/*
 * Checks the timecode, number and line break helpers and the choice of layout mode against fixed
 * inputs, mainly at their limits, and prints the input of a failing table row.
 */
#include <gtest/gtest.h>

#include "framework/Utility.h"

namespace {

TEST(Timecode, ParsesAndFormatsRoundTrip) {
    // The three fields weigh 1800, 30 and 1, so the sum is 1800 + 60 + 3 = 1863. The second
    // argument multiplies that total.
    EXPECT_EQ(ParseTimecode("01-02-03", 1), 1863);
    EXPECT_EQ(FormatTimecode(1863, 1), "01-02-03");
    EXPECT_EQ(ParseTimecode("01-02-03", 20), 1863 * 20);
    EXPECT_EQ(FormatTimecode(1863 * 20, 20), "01-02-03");
    EXPECT_EQ(FormatTimecode(0, 1), "00-00-00");
    // A scale of 0 cannot be divided by and gives zeros.
    EXPECT_EQ(FormatTimecode(1863, 0), "00-00-00");
    EXPECT_EQ(ParseTimecode("", 5), 0);
    EXPECT_EQ(ParseTimecode("02", 1), 3600); // a short text reads what is there
    // These values lie on both sides of each carry: 29 and 30, 1799 and 1800, up to 59-59-29.
    for (int units : {1, 29, 30, 1799, 1800, 54321, 107999}) {
        EXPECT_EQ(ParseTimecode(FormatTimecode(units, 1), 1), units) << units;
    }
}

TEST(StringToInt, ReadsTheLeadingDecimalNumber) {
    // A sign counts only directly before a digit, so "- 5" gives 0.
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"42", 42}, {" \t12abc", 12}, {"-7", -7}, {"+3", 3}, {"abc", 0}, {"", 0}, {"- 5", 0}, {"007", 7},
    };
    for (const auto& c : cases) EXPECT_EQ(StringToInt(c.text), c.value) << c.text;
}

TEST(ConvertLineBreaks, Cases) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"A\\nB/nC", "A\nB\nC"},
        {"\\nA", "\\nA"},          // an escape at the start counts as none
        {"AB\\n  ", "AB/n"},      // nothing but blanks after the only escape
        {"plain", "plain"},
        {"A/nB", "A\nB"},
        {"A\\nB\\n", "A\nB"},      // an empty rest adds no line
        {"A/nB\\nC/nD", "A/nB\nC\nD"}, // a backslash escape is looked for first
    };
    for (const auto& c : cases) EXPECT_EQ(ConvertLineBreaks(c.in), c.out) << c.in;
}

TEST(LayoutMode, FollowsWidthCommandLineAndShift) {
    // Widths above 800 give 2, 641 to 800 give 1 and smaller ones 0. Shift or /640Debug, in
    // exactly that case, forces 0.
    struct Case {
        const char* commandLine;
        bool shift;
        int width;
        int mode;
    } cases[] = {
        {"", false, 1024, 2}, {"", false, 801, 2}, {"", false, 800, 1}, {"", false, 641, 1},
        {"", false, 640, 0},  {"", false, 320, 0}, {"x /640Debug y", false, 1280, 0},
        {"/640debug", false, 1280, 2}, {"", true, 1280, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(framework::ChooseLayoutMode(c.commandLine, c.shift, c.width), c.mode) << c.commandLine << c.width;
}

} // namespace
