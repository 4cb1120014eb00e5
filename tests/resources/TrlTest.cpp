#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

std::string trl() {
    return testsupport::shellQuote(PARLAVO_BINARY_DIR "/tools/trl/trl");
}

// Runs a command and returns its standard output and errors, and its exit status.
std::pair<std::string, int> capture(const std::string& command) {
    const testsupport::Outcome run = testsupport::runCapturing(command + " 2>&1");
    return {run.output, run.status};
}

} // namespace

TEST(Trl, ListsExtractsAndChecksALibrary) {
    const auto dir = testsupport::scratch("trl");
    testsupport::writeSampleLibrary(dir / "lib");
    ASSERT_EQ(resources::packCompound(dir / "lib", dir / "lib.trl"), "");
    for (const std::string& lib : {(dir / "lib").string(), (dir / "lib.trl").string()}) {
        const auto [listing, listed] = capture(trl() + " list '" + lib + "'");
        EXPECT_EQ(listed, 0);
        EXPECT_NE(listing.find("ANI_WALK\t12\tAnimation\tWalk\n"), std::string::npos) << listing;
        EXPECT_NE(listing.find("SND_HELLO\t40\tSound\tHello\n"), std::string::npos) << listing;
        const auto [report, checked] = capture(trl() + " check '" + lib + "'");
        EXPECT_EQ(checked, 0) << report;
        EXPECT_NE(report.find("8 resources, 0 errors"), std::string::npos) << report;
        EXPECT_EQ(capture(trl() + " text '" + lib + "' txt_title").first, "Hello, world\n");
    }
    const auto frames = dir / "frames";
    EXPECT_EQ(capture(trl() + " frames '" + (dir / "lib").string() + "' ANI_WALK '" + frames.string() + "'").second, 0);
    const auto png = testsupport::readFile(frames / "frame0001.png");
    ASSERT_GT(png.size(), 8U);
    EXPECT_EQ(png[1], 'P');
    const auto wav = dir / "hello.wav";
    EXPECT_EQ(capture(trl() + " sound '" + (dir / "lib").string() + "' SND_HELLO '" + wav.string() + "'").second, 0);
    EXPECT_EQ(testsupport::readFile(wav).size(), 44U + 2000U);

    // A damaged TAF and a missing sound file are reported, and the check fails.
    auto taf = testsupport::readFile(dir / "lib" / "Animation" / "Walk" / "Walk.taf");
    taf[0] = 0;
    testsupport::writeFile(dir / "lib" / "Animation" / "Walk" / "Walk.taf", taf);
    std::filesystem::remove(dir / "lib" / "Sound" / "Hello" / "Hello.wav");
    const auto [report, checked] = capture(trl() + " check '" + (dir / "lib").string() + "'");
    EXPECT_EQ(checked, 1);
    EXPECT_NE(report.find("ANI_WALK: Invalid TAF Header -- For ResID: [12]"), std::string::npos) << report;
    EXPECT_NE(report.find("SND_HELLO: no .wav file"), std::string::npos) << report;
    EXPECT_EQ(capture(trl() + " list '" + (dir / "missing").string() + "'").second, 1);
    EXPECT_EQ(capture(trl() + " bogus").second, 2);
}

// What is not a whole library is said to be so, never counted as one with no resources.
TEST(Trl, RefusesWhatIsNotALibrary) {
    const auto dir = testsupport::scratch("trl-bad");
    testsupport::writeSampleLibrary(dir / "lib");
    ASSERT_EQ(resources::packCompound(dir / "lib", dir / "lib.trl"), "");
    const auto whole = testsupport::readFile(dir / "lib.trl");
    testsupport::writeFile(dir / "empty.trl", std::string_view());
    testsupport::writeFile(dir / "text.trl", std::string_view("ANI_WALK 12\n"));
    testsupport::writeFile(dir / "zeroed.trl", std::vector<std::uint8_t>(whole.size(), 0));
    testsupport::writeFile(dir / "truncated.trl", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 700));
    std::filesystem::create_directories(dir / "folder-without-index");
    for (const char* name : {"empty.trl", "text.trl", "zeroed.trl", "truncated.trl", "folder-without-index"}) {
        for (const char* command : {"list", "check"}) {
            const auto [output, status] = capture(trl() + " " + command + " '" + (dir / name).string() + "'");
            EXPECT_EQ(status, 1) << command << " " << name << "\n" << output;
            EXPECT_EQ(output.find("0 resources, 0 errors"), std::string::npos) << command << " " << name;
            EXPECT_NE(output.find(name), std::string::npos) << command << " " << name << "\n" << output;
        }
    }

    // An OUTDIR that is a file, or cannot be made, is an error, not an abort.
    testsupport::writeFile(dir / "a-file", std::string_view("x"));
    for (const auto& outDir : {dir / "a-file", dir / "a-file" / "below"}) {
        const auto [output, status] =
            capture(trl() + " frames '" + (dir / "lib").string() + "' ANI_WALK '" + outDir.string() + "'");
        EXPECT_EQ(status, 1) << output;
        EXPECT_NE(output.find("cannot make the folder"), std::string::npos) << output;
    }
}

TEST(Trl, PackingTakesOnlyFoldersAndRegularFiles) {
    const auto dir = testsupport::scratch("pack-bad");
    testsupport::writeFile(dir / "not-a-folder", std::string_view("x"));
    EXPECT_NE(resources::packCompound(dir / "not-a-folder", dir / "a.trl").find("cannot list"), std::string::npos);
    std::filesystem::create_directories(dir / "lib");
    ASSERT_EQ(::mkfifo((dir / "lib" / "pipe").c_str(), 0600), 0);
    const std::string failure = resources::packCompound(dir / "lib", dir / "b.trl");
    EXPECT_NE(failure.find("pipe is not a regular file"), std::string::npos) << failure;
    EXPECT_FALSE(std::filesystem::exists(dir / "b.trl"));
}
