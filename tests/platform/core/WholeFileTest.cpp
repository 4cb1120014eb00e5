// Reading whole files and walking RIFF chunks: the two readers every file format here starts from.
#include "platform/core/RiffChunks.h"
#include "platform/core/WholeFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

fs::path emptyFolder() {
    const fs::path dir = fs::path(PARLAVO_TEST_TMP) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

TEST(WholeFile, ReadsRegularFilesAndRefusesEverythingElse) {
    const fs::path dir = emptyFolder();
    std::ofstream(dir / "text.txt", std::ios::binary) << std::string("two\0lines\n", 10);
    std::ofstream(dir / "empty.txt");
    fs::create_directories(dir / "folder.wav");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink(dir / "text.txt", dir / "link.txt");

    struct Case {
        const char* name;
        fs::path path;
        std::errc error; // errc{} for a read
        std::string bytes;
        const char* text;
    } cases[] = {
        {"regular file", dir / "text.txt", {}, std::string("two\0lines\n", 10), ""},
        {"link to a file", dir / "link.txt", {}, std::string("two\0lines\n", 10), ""},
        {"empty file", dir / "empty.txt", {}, "", ""},
        {"missing", dir / "missing.txt", std::errc::no_such_file_or_directory, "", "does not exist"},
        {"directory", dir / "folder.wav", std::errc::is_a_directory, "", "is a directory"},
        // Opening a pipe with no writer must not wait for one.
        {"named pipe", dir / "pipe", std::errc::invalid_argument, "", "is not a regular file"},
        {"device", "/dev/null", std::errc::invalid_argument, "", "is not a regular file"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes{1, 2, 3};
        const std::error_code error = platform::readWholeFile(c.path, bytes);
        EXPECT_TRUE(c.error == std::errc{} ? !error : error == c.error) << c.name << ": " << error.message();
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes) << c.name;
        std::string text = "old";
        EXPECT_EQ(platform::readWholeFile(c.path, text), error) << c.name;
        EXPECT_EQ(text, c.bytes) << c.name;
        if (error) {
            EXPECT_EQ(platform::readErrorText(error), c.text) << c.name;
        }
    }
}

std::vector<std::uint8_t> riffOf(std::initializer_list<std::pair<std::string, std::string>> chunks) {
    std::vector<std::uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const auto& [id, data] : chunks) {
        out.insert(out.end(), id.begin(), id.end());
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<std::uint8_t>(data.size() >> (8 * i)));
        }
        out.insert(out.end(), data.begin(), data.end());
        if (data.size() % 2 != 0) {
            out.push_back(0);
        }
    }
    return out;
}

TEST(RiffChunks, WalksPaddedChunksAndStopsAtTheEnd) {
    const auto file = riffOf({{"fmt ", "abc"}, {"LIST", ""}, {"data", "12345678"}});
    EXPECT_TRUE(platform::isRiffForm(file, "WAVE"));
    EXPECT_FALSE(platform::isRiffForm(file, "AVI "));
    EXPECT_FALSE(platform::isRiffForm({file.data(), 11}, "WAVE"));

    platform::RiffWalker walker(file);
    auto chunk = walker.next();
    ASSERT_TRUE(chunk && chunk->is("fmt "));
    EXPECT_EQ(chunk->size, 3u);
    EXPECT_EQ(chunk->offset, 20u);
    EXPECT_EQ(chunk->next(), 24u) << "an odd chunk is padded";
    chunk = walker.next();
    ASSERT_TRUE(chunk && chunk->is("LIST"));
    chunk = walker.next();
    ASSERT_TRUE(chunk && chunk->is("data"));
    EXPECT_TRUE(walker.isWhole(*chunk));
    EXPECT_FALSE(walker.next());

    // Cut inside the data chunk: the chunk is found, with the bytes that are there.
    const std::vector<std::uint8_t> cut(file.begin(), file.end() - 3);
    platform::RiffWalker short_(cut);
    short_.next();
    short_.next();
    chunk = short_.next();
    ASSERT_TRUE(chunk);
    EXPECT_FALSE(short_.isWhole(*chunk));
    EXPECT_EQ(short_.data(*chunk).size(), 5u);

    // A chunk header cut short, and a size that points far past the end, both end the walk.
    std::vector<std::uint8_t> huge = riffOf({{"JUNK", ""}});
    huge[16] = huge[17] = huge[18] = huge[19] = 0xFF;
    platform::RiffWalker far(huge);
    ASSERT_TRUE(far.next());
    EXPECT_FALSE(far.next());
    EXPECT_FALSE(platform::RiffWalker({file.data(), 19}).next());
}

TEST(RiffChunks, FindsAHeaderInAWindowOfTheFile) {
    const auto file = riffOf({{"fmt ", "abcd"}, {"data", "xy"}});
    // The window holds the file's bytes from offset 20 on: the data header at 24 is inside it.
    const std::span<const std::uint8_t> window(file.data() + 20, file.size() - 20);
    const auto data = platform::riffChunkAt(window, 24, 20);
    ASSERT_TRUE(data && data->is("data"));
    EXPECT_EQ(data->offset, 32u);
    EXPECT_FALSE(platform::riffChunkAt(window, 12, 20)) << "before the window";
    EXPECT_FALSE(platform::riffChunkAt(window.first(10), 24, 20)) << "header not all there yet";
    EXPECT_FALSE(platform::riffChunkAt(window, 1000, 20));
}

} // namespace
