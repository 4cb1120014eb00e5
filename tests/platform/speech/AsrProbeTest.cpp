// The recognizer's command-line probe on files that are not wave files.
#include "EngineTestSupport.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using testsupport::shellQuote;

TEST(AsrProbe, AFolderOrAMissingFileIsAnErrorLine) {
    const auto dir = speechtest::scratch("asr-probe");
    std::filesystem::create_directories(dir / "folder.wav");
    const testsupport::Outcome run = testsupport::runCapturing(
        shellQuote(ASR_PROBE) + " " + shellQuote(speechtest::testDatabase().string()) + " Greetings " +
        shellQuote((dir / "folder.wav").string()) + " " + shellQuote((dir / "missing.wav").string()) + " 2>&1");
    const std::string& output = run.output;
    EXPECT_EQ(run.status, 1) << output;
    EXPECT_NE(output.find("folder.wav\terror: the file is a directory"), std::string::npos) << output;
    EXPECT_NE(output.find("missing.wav\terror: the file does not exist"), std::string::npos) << output;
}

} // namespace
