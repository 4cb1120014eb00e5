// The command-line tools given what they cannot use: each says what and ends with a failing status.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/WaveFile.h"
#include "tests/support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

// Builds damaged or odd inputs in a folder from tempDir, runs the command-line tools on them
// through the shell and compares exit status and printed text. The commands end in 2>&1, so that
// messages on standard error land in the output that is searched. One test walks a table of
// refusals; the other packs a tree and then lists the archive, so its second command depends on
// the first.
void writeBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(ToolInputs, EachToolRefusesWhatItCannotUse) {
    const fs::path dir = testsupport::tempDir();
    const std::string speech = testsupport::shellQuote(PARLAVO_SOURCE_DIR "/course/built/Speech");
    // Bytes that are no wave file, and a wave file whose data chunk claims a second but holds 100 bytes.
    std::vector<std::uint8_t> noise(4000);
    // The product is shifted and then cut to its low eight bits, which gives the same bytes on
    // every run. They begin 0, 221, 187, 153, so the file cannot pass for one that starts with
    // RIFF.
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 7919 >> 3);
    writeBytes(dir / "noise.wav", noise);
    std::vector<std::uint8_t> cut = platform::audio::makeWave({1, 16000, 16}, std::vector<std::uint8_t>(32000));
    // 44 bytes of header stay, still claiming the full 32000 bytes of sound, with 100 bytes of
    // sound behind them.
    cut.resize(44 + 100);
    writeBytes(dir / "cut.wav", cut);
    const std::string noiseWav = "'" + (dir / "noise.wav").string() + "'";
    const std::string cutWav = "'" + (dir / "cut.wav").string() + "'";
    // This is the wording of readWholeWave, so a change to that message must be made here too.
    const std::string claims = "the data chunk claims 32000 bytes, the file holds 100";
    const std::string srDemo = testsupport::shellQuote(SR_DEMO), asrProbe = testsupport::shellQuote(ASR_PROBE);

    struct Case {
        std::string command;
        int status;
        std::string says;
    };
    // Status 2 stands for a bad option and 1 for a bad input file. The --speed rows also name the
    // cut wave, so their status 2 requires the option to be judged before the file.
    const Case cases[] = {
        {srDemo + " --speed 2147483647 " + speech + " EN00VCBN " + cutWav, 2, "--speed takes a whole number from 1 to 64, not \"2147483647\""},
        {srDemo + " --speed 4x " + speech + " EN00VCBN " + cutWav, 2, "not \"4x\""},
        {srDemo + " --speed 0 " + speech + " EN00VCBN " + cutWav, 2, "not \"0\""},
        {srDemo + " --speed 1.5 " + speech + " EN00VCBN " + cutWav, 2, "not \"1.5\""},
        {srDemo + " " + speech + " EN00VCBN " + noiseWav, 1, "not a RIFF WAVE file"},
        {srDemo + " " + speech + " EN00VCBN " + cutWav, 1, claims},
        {asrProbe + " " + speech + " EN00VCBN " + noiseWav, 1, "noise.wav\terror: not a RIFF WAVE file"},
        {asrProbe + " " + speech + " EN00VCBN " + cutWav, 1, claims},
        {testsupport::shellQuote(SMKWRITE) + " '" + (dir / "out.smk").string() + "' 10 --wav " + cutWav, 1, claims},
    };
    for (const Case& c : cases) {
        const testsupport::Outcome run = testsupport::runCapturing(c.command + " 2>&1");
        EXPECT_EQ(run.status, c.status) << c.command << "\n" << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.command << "\n" << run.output;
    }
    // A refused wave must not leave an output file behind.
    EXPECT_FALSE(fs::exists(dir / "out.smk"));
}

TEST(ToolInputs, PackingSaysWhatItSkips) {
    const fs::path dir = testsupport::tempDir();
    fs::create_directories(dir / "tree" / "sub");
    std::ofstream(dir / "tree" / "sub" / "a.txt") << "a";
    // Opening a pipe that has no writer for reading normally blocks, so a packer that tried to
    // read this one could hang.
    ASSERT_EQ(::mkfifo((dir / "tree" / "pipe").c_str(), 0600), 0);
    fs::create_symlink("/etc/passwd", dir / "tree" / "link");
    const testsupport::Outcome run =
        testsupport::runCapturing(testsupport::shellQuote(CFB) + " pack '" + (dir / "tree").string() + "' '" + (dir / "t.cfb").string() + "' 2>&1");
    // Skipping an entry is reported but is no failure: the status stays 0.
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("skipped " + (dir / "tree" / "pipe").string() + ": neither a file nor a folder"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("skipped " + (dir / "tree" / "link").string() + ": a link"), std::string::npos) << run.output;
    // Reading the archive back checks what was stored, not just what was said: the nested a.txt is
    // in it, the pipe is not.
    const testsupport::Outcome list = testsupport::runCapturing(testsupport::shellQuote(CFB) + " list '" + (dir / "t.cfb").string() + "' 2>&1");
    EXPECT_NE(list.output.find("a.txt"), std::string::npos) << list.output;
    EXPECT_EQ(list.output.find("pipe"), std::string::npos) << list.output;
}

} // namespace
