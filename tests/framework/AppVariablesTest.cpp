/*
 * Checks how the application's variables file is parsed into a NamedValueTable and how its values
 * are read back. ReadAppVariables takes text and returns the repeated names, while
 * LoadAppVariablesFile takes a path and reports repetitions to the caller, or to the log and
 * message boxes. The values are then read from the table itself or through free functions that go
 * to the current application object, so those answer only while one exists.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/FrameworkApp.h"
#include "framework/NamedValueTable.h"
#include "platform/core/Log.h"
#include "platform/core/RegistryStore.h"
#include "platform/ui/Desktop.h"
#include "tests/support/TestFiles.h"

namespace {

class TestApp : public TFrameworkApp {
public:
    NamedValueTable* GetAppVariables() override { return &table; }
    NamedValueTable table;
};

// One sample covers the three kinds, malformed values, a repeated name and both line endings, so
// several tests can share it.
constexpr const char* kSample =
    "; comment line without an equals sign\n"
    "TITLE = \"Parlavo English\"\n"
    "CANVAS_CACHE_COUNT = 8        ; trailing comment\n"
    "RED = RGB(255, 0, 0)\n"
    "MIX = RGB(1,2,3)\n"
    "SEMI = \"a;b\"   ; a quoted text keeps its semicolon\n"
    "NEG = -12\n"
    "NOTNUM = abc\n"
    "BADRGB = RGB(1, 2)\n"
    "TITLE = \"second\"\r\n"
    "   SPACED   =   7   \r\n";

TEST(AppVariables, ReadsTextsIntegersAndColours) {
    NamedValueTable t;
    const auto duplicates = framework::ReadAppVariables(t, kSample);
    EXPECT_EQ(t.GetString("TITLE"), "Parlavo English");
    EXPECT_EQ(t.GetInt("CANVAS_CACHE_COUNT"), 8);
    // A colour is stored as 0x02BBGGRR, with red in the lowest byte. RGB(1,2,3) therefore becomes
    // 0x02030201.
    EXPECT_EQ(t.GetColor("RED"), 0x020000FFu);
    EXPECT_EQ(t.GetColor("MIX"), 0x02030201u);
    EXPECT_EQ(t.GetString("SEMI"), "a"); // the comment starts at the first ';', quotes or not
    EXPECT_EQ(t.GetInt("NEG"), -12);
    EXPECT_EQ(t.GetInt("NOTNUM"), 0);
    // A missing component counts as 0: red 1, green 2 and blue 0 give 0x02000201.
    EXPECT_EQ(t.GetColor("BADRGB"), 0x02000201u);
    EXPECT_EQ(t.GetInt("SPACED"), 7);
    ASSERT_EQ(duplicates, std::vector<std::string>{"TITLE"});
}

// The file's grammar, line by line, as its readers have always taken it.
TEST(AppVariables, EdgeCasesOfTheGrammar) {
    struct Case {
        const char* line;
        const char* name;
        int type; // -1: the line is skipped
        const char* text;
        int integer;
        framework::COLORREF colour;
    };
    // Anything that is neither a quoted text nor a colour becomes an integer, with 0 for an empty
    // value and even for an empty pair of quotes. Colour components keep their low byte, so 300
    // becomes 300 - 256 = 44. Without the closing parenthesis the value is still a colour, but all
    // its components are 0. Quotes around RGB(...) make it a text.
    const Case cases[] = {
        {"= 5", "", -1, "", 0, 0},
        {"EMPTY =", "EMPTY", AppVariable::Integer, "", 0, 0},
        {"SEMI = ;5", "SEMI", AppVariable::Integer, "", 0, 0},
        {"WORD = \"word\" ; comment", "WORD", AppVariable::Text, "word", 0, 0},
        {"MID = ab\"cd\"", "MID", AppVariable::Text, "ab", 0, 0},
        {"NONE = \"\"", "NONE", AppVariable::Integer, "", 0, 0},
        {"WRAP = RGB(300, 2, 3)", "WRAP", AppVariable::Colour, "", 0, framework::PALETTERGB(44, 2, 3)},
        {"OPEN = RGB(10, 20, 30", "OPEN", AppVariable::Colour, "", 0, 0x02000000},
        {"QUOTED = \"RGB(1,2,3)\"", "QUOTED", AppVariable::Text, "RGB(1,2,3)", 0, 0},
        {"  PAD  =   12  ", "PAD", AppVariable::Integer, "", 12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each line gets its own table, so Count() shows whether that line alone added something.
        NamedValueTable t;
        EXPECT_TRUE(framework::ReadAppVariables(t, c.line).empty());
        const AppVariable* v = t.Find(c.name);
        if (c.type < 0) {
            EXPECT_EQ(t.Count(), 0u);
            continue;
        }
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->type, c.type);
        EXPECT_EQ(v->text, c.text);
        EXPECT_EQ(v->integer, c.integer);
        EXPECT_EQ(v->colour, c.colour);
    }
}

TEST(AppVariables, LookupsAreExactAndNeverMixKinds) {
    NamedValueTable t;
    framework::ReadAppVariables(t, kSample);
    EXPECT_EQ(t.GetString("Title"), "");      // names keep their case
    EXPECT_EQ(t.GetString("MISSING"), "");
    EXPECT_EQ(t.GetInt("MISSING"), 0);
    EXPECT_EQ(t.GetColor("MISSING"), 0u);
    // The name exists, but a value of another kind is treated like a missing one: 0 for numbers
    // and colours, an empty text for strings.
    EXPECT_EQ(t.GetInt("TITLE"), 0);           // a text asked for its integer
    EXPECT_EQ(t.GetString("CANVAS_CACHE_COUNT"), "");
    EXPECT_EQ(t.GetColor("CANVAS_CACHE_COUNT"), 0u);
    // The sample defines neither of these two settings, so both answers are what the table gives
    // by default.
    EXPECT_EQ(t.GetRegistryKey(), "Quillmark");
    EXPECT_TRUE(t.GetIntroPromptSwitch());
}

TEST(AppVariables, FreeAccessorsFollowTheApplicationObject) {
    // With no application object the accessors must still answer, with null, an empty text or 0.
    // The same holds again once the block below has destroyed its application.
    EXPECT_EQ(GetFrameworkApp(), nullptr);
    EXPECT_EQ(GetAppVariables(), nullptr);
    EXPECT_EQ(GetAppString("TITLE"), "");
    EXPECT_EQ(GetAppInt("CANVAS_CACHE_COUNT"), 0);
    EXPECT_EQ(GetLayoutMode(), 0);
    {
        TestApp app;
        framework::ReadAppVariables(app.table, kSample);
        app.SetLayoutModeValue(1);
        EXPECT_EQ(GetFrameworkApp(), &app);
        EXPECT_EQ(GetAppString("TITLE"), "Parlavo English");
        EXPECT_EQ(GetAppColor("RED"), 0x020000FFu);
        EXPECT_EQ(GetLayoutMode(), 1);
    }
    EXPECT_EQ(GetFrameworkApp(), nullptr);
}

TEST(AppVariables, LoadsTheSampleCourseFile) {
    NamedValueTable t;
    std::vector<std::string> duplicates;
    ASSERT_TRUE(framework::LoadAppVariablesFile(t, std::filesystem::path(PARLAVO_SOURCE_DIR) / "course/src/data/App.plv",
                                                &duplicates));
    EXPECT_TRUE(duplicates.empty());
    EXPECT_FALSE(t.GetString("TITLE").empty());
    EXPECT_GT(t.GetInt("CANVAS_CACHE_COUNT"), 0);
    EXPECT_FALSE(framework::LoadAppVariablesFile(t, "/nonexistent/App.plv"));
}

TEST(AppVariables, ProfileValuesLiveUnderTheMakersKey) {
    TestApp app;
    app.SetAppName("Parlavo English");
    platform::RegistryStore store;
    store.setString("Software\\Quillmark\\Parlavo English\\PATH", "CD Path", "F:\\Course");
    app.SetProfileStore(&store);
    EXPECT_EQ(app.GetProfileValueIn("PATH", "CD Path"), "F:\\Course");
    EXPECT_EQ(app.GetProfileValue("Other"), "");
}

// Each repeated name of the file is told in the log and in a message box; the first definition stays.
TEST(AppVariables, ARepeatedNameIsToldOncePerRepetition) {
    // A message may arrive in several pieces, so the sink appends them and the test searches the
    // joined text.
    struct Sink : platform::LogSink {
        void write(std::string_view piece) override { text += piece; }
        std::string text;
    } sink;
    platform::ui::Desktop desk{platform::ui::DesktopOptions{platform::ui::BackendKind::Headless, {640, 480}}};
    std::vector<std::string> boxes;
    desk.setMessageBoxHook([&boxes](const platform::ui::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return platform::ui::IDOK;
    });
    const auto file = testsupport::tempDir() / "App.plv";
    std::ofstream(file) << "ONE = 1\nTWO = 2\nONE = 2\nONE = \"three\"\nTWO = 3\n";
    NamedValueTable t;
    // The sink lives on this test's stack, so the previous one has to be put back before the test
    // ends.
    platform::LogSink* previous = platform::setLogSink(&sink);
    ASSERT_TRUE(framework::LoadAppVariablesFile(t, file));
    platform::setLogSink(previous);
    const std::string told = "The following variable is used more than once in the APP.PLV file:  ";
    // A name is told once for each definition after its first, in file order: ONE is defined three
    // times and gives two boxes, TWO twice and gives one.
    EXPECT_EQ(boxes, (std::vector<std::string>{told + "ONE", told + "ONE", told + "TWO"}));
    EXPECT_NE(sink.text.find(told + "TWO\n"), std::string::npos);
    // The first definition wins even over a later one of another kind: ONE stays the integer 1,
    // although its third line is a text.
    EXPECT_EQ(t.GetInt("ONE"), 1);
    EXPECT_EQ(t.GetInt("TWO"), 2);
}

} // namespace
