// The recognizer's command-line probe on files that are not wave files.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

TEST(AsrProbe, AFolderOrAMissingFileIsAnErrorLine) {
    const auto dir = speechtest::scratch("asr-probe");
    std::filesystem::create_directories(dir / "folder.wav");
    const std::string command = std::string(ASR_PROBE) + " '" + speechtest::testDatabase().string() + "' Greetings '" +
                                (dir / "folder.wav").string() + "' '" + (dir / "missing.wav").string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
        output += buffer.data();
    }
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << output;
    EXPECT_NE(output.find("folder.wav\terror: the file is a directory"), std::string::npos) << output;
    EXPECT_NE(output.find("missing.wav\terror: the file does not exist"), std::string::npos) << output;
}

} // namespace
