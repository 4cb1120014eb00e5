// The speech server's demonstration tool on the built course's speech database.
#include "EngineTestSupport.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using testsupport::Outcome;

// sr-demo with `arguments`, its work folder inside the test's own; standard output and error.
// Under the address sanitizer the recognizer library's own leaks are set aside, as in the test
// binaries (EngineTestSupport.cpp), and nothing of ours.
Outcome srDemo(const std::filesystem::path& work, const std::string& arguments) {
    const auto suppressions = work / "lsan.supp";
    std::ofstream(suppressions) << "leak:libpocketsphinx.so\nleak:libsphinxbase.so\n";
    const std::string command = "TMPDIR='" + work.string() + "' LSAN_OPTIONS='suppressions=" + suppressions.string() +
                                "' " + testsupport::shellQuote(SR_DEMO) + " " + arguments + " 2>&1";
    return testsupport::runCapturing(command);
}

TEST(SrDemo, RecordsThroughTheServerAndScoresTheRecordingOnTheCoursesDatabase) {
    const auto work = speechtest::scratch("sr-demo");
    const std::string database = testsupport::shellQuote(PARLAVO_SOURCE_DIR "/course/built/Speech");
    const std::string phrase = "'" + speechtest::spoken("how much is it").string() + "'";

    const Outcome good = srDemo(work, "--speed 4 " + database + " EN01HSBN01 " + phrase);
    EXPECT_EQ(good.status, 0) << good.output;
    EXPECT_NE(good.output.find("heard while recording: how much is it"), std::string::npos) << good.output;
    EXPECT_NE(good.output.find("score: how much is it"), std::string::npos) << good.output;
    EXPECT_NE(good.output.find("KWSS: ServerSetMicOnPass"), std::string::npos) << "the log goes with it";
    // The run's own folder is gone with it; no folder shared by every run was used.
    for (const auto& entry : std::filesystem::directory_iterator(work))
        EXPECT_EQ(entry.path().filename().string().rfind("sr-demo", 0), std::string::npos) << entry.path();

    struct Case {
        std::string arguments;
        const char* says;
    };
    for (const Case& c : {Case{"", "usage: sr-demo"},
                          Case{"'" + (work / "nowhere").string() + "' EN01HSBN01 " + phrase, "did not start"},
                          Case{database + " NoSuchGrammar " + phrase, "NoSuchGrammar did not open"},
                          Case{database + " EN01HSBN01 '" + work.string() + "'", "is a directory"}}) {
        const Outcome bad = srDemo(work, c.arguments);
        EXPECT_NE(bad.status, 0) << c.arguments << "\n" << bad.output;
        EXPECT_NE(bad.output.find(c.says), std::string::npos) << c.arguments << "\n" << bad.output;
    }
}

} // namespace
