// The microphone test program as the settings screen starts it, on a wave file spoken into the
// microphone and SDL's silent output driver; and without a microphone or an output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/audio/WaveFile.h"
#include "tests/support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

using testsupport::Outcome;

// mictest under `environment` (a prefix for env), headless; standard output and error together.
Outcome micTest(const std::string& environment) {
    return testsupport::runCapturing("env -u PARLAVO_MICROPHONE -u DISPLAY PARLAVO_UI=headless " + environment + " " +
                                     testsupport::shellQuote(MICTEST) + " 2>&1");
}

// Half a second of a 440 Hz tone at half of full scale, then nothing: the microphone hears silence.
fs::path toneFile(const fs::path& dir) {
    std::vector<std::int16_t> samples(8000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(16384 * std::sin(2 * M_PI * 440 * static_cast<double>(i) / 16000));
    const auto bytes = platform::audio::makeWave(
        {1, 16000, 16}, {reinterpret_cast<const std::uint8_t*>(samples.data()), samples.size() * 2});
    const fs::path file = dir / "tone.wav";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file;
}

TEST(MicTest, RecordsTheMicrophoneShowingItsLevelAndPlaysItBack) {
    const fs::path tone = toneFile(testsupport::tempDir());
    const Outcome run = micTest("SDL_AUDIODRIVER=dummy PARLAVO_MICROPHONE='" + tone.string() + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    std::smatch highest;
    ASSERT_TRUE(std::regex_search(run.output, highest, std::regex("highest level: ([0-9]+)%"))) << run.output;
    EXPECT_GE(std::stoi(highest[1]), 45) << run.output; // the tone's half of full scale
    EXPECT_LE(std::stoi(highest[1]), 55) << run.output;
    // A level line a tenth of a second for three seconds: the tone, then the silence after it.
    int lines = 0;
    for (auto at = run.output.find("\nlevel: "); at != std::string::npos; at = run.output.find("\nlevel: ", at + 1)) ++lines;
    EXPECT_EQ(lines, 30) << run.output;
    EXPECT_NE(run.output.find("level: 0%"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("played back"), std::string::npos) << run.output;
}

TEST(MicTest, WithoutAMicrophoneOrAnOutputItSaysWhichAndFails) {
    const fs::path tone = toneFile(testsupport::tempDir());
    struct Case {
        std::string environment;
        const char* says;
    };
    for (const Case& c : {Case{"SDL_AUDIODRIVER=nosuch", "mictest: no microphone to record from"},
                          Case{"PARLAVO_MICROPHONE='" + (tone.parent_path() / "gone.wav").string() + "'", "gone.wav"},
                          Case{"SDL_AUDIODRIVER=nosuch PARLAVO_MICROPHONE='" + tone.string() + "'",
                               "mictest: no sound output device"}}) {
        const Outcome run = micTest(c.environment);
        EXPECT_EQ(run.status, 1) << c.environment << "\n" << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.environment << "\n" << run.output;
        EXPECT_EQ(run.output.find("recording 3 seconds"), std::string::npos) << "nothing is recorded without both ends";
    }
}

TEST(MicTest, IsBuiltBesideTheProgramWhereTheSettingsScreenLooksFirst) {
    EXPECT_EQ(fs::path(MICTEST).parent_path(), fs::path(PARLAVO_PROGRAM).parent_path());
    EXPECT_EQ(fs::path(MICTEST).filename(), "mictest"); // the sample course's MICTEST_PATH
}

} // namespace
