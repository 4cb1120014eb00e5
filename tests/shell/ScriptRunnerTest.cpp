// The script's lines: which words each command takes.
#include <gtest/gtest.h>

#include "shell/ScriptRunner.h"

// The last word is split off as seconds when it is a number in range and text is left before it.
// In "context 1500 shows\t2.5" the 1500 stays in the text because it is not last, and the tab
// parts the words just as a blank does.
TEST(ScriptLines, WaitLogTakesItsTextAndAnOptionalNumberOfSeconds) {
    struct Case {
        const char* line;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"wait-log the dictionary is not built yet", {"the dictionary is not built yet"}},
        {"wait-log is back from its icon 120", {"is back from its icon", "120"}},
        {"wait-log context 1500 shows\t2.5", {"context 1500 shows", "2.5"}},
        {"wait-log 42", {"42"}},          // a number alone is the text
        {"wait-log line 7200000", {"line 7200000"}}, // more than an hour is no time allowed: text
        {"type two  words 3", {"two  words 3"}},
        {"click-control Nuevo alumno", {"Nuevo alumno"}}, // a caption keeps its blanks
        {"click-control 322", {"322"}},
        {"hover 10 20", {"10", "20"}},
        {"hover-control Nuevo alumno", {"Nuevo alumno"}},
        {"wait-file /tmp/walk/looked", {"/tmp/walk/looked"}},
        {"wait-file /tmp/walk/looked 90", {"/tmp/walk/looked", "90"}},
    };
    // A new runner for each line, so one case's commands or error cannot show up in the next.
    for (const Case& c : cases) {
        ScriptRunner script;
        ASSERT_TRUE(script.LoadText(c.line)) << c.line << ": " << script.Error();
        // Checked with ASSERT because the next line indexes element 0.
        ASSERT_EQ(script.Commands().size(), 1u);
        EXPECT_EQ(script.Commands()[0].args, c.args) << c.line;
    }
}

TEST(ScriptLines, CommandsWithTheWrongWordsAreRefusedWithTheirLine) {
    // Too few and too many words are both refused: hover needs exactly two, while wait-file takes
    // one or two.
    for (const char* line : {"hover 10", "hover 1 2 3", "click-control", "hover-control", "wait-file", "wait-file a 1 2"}) {
        ScriptRunner script;
        EXPECT_FALSE(script.LoadText(std::string("log first\n") + line, "s")) << line;
        EXPECT_NE(script.Error().find("line 2: "), std::string::npos) << script.Error();
    }
}
