#pragma once
// Small helpers shared by the resource tests: a scratch folder per test and file writing.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/TestFiles.h"

namespace testsupport {

// A fresh folder for `name`, apart for every test, since CTest runs tests side by side.
inline std::filesystem::path scratch(const std::string& name) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string owner = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : "none";
    const std::filesystem::path dir = std::filesystem::path(PARLAVO_TEST_TMP) / owner / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline void writeFile(const std::filesystem::path& path, const void* data, std::size_t size) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline void writeFile(const std::filesystem::path& path, std::string_view text) {
    writeFile(path, text.data(), text.size());
}

inline void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    writeFile(path, bytes.data(), bytes.size());
}

inline std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace testsupport

#include "resources/LibraryWriter.h"
#include "resources/ResourceMessageBox.h"

namespace testsupport {

// Collects the message boxes shown while it lives.
class MessageCatcher {
public:
    MessageCatcher() {
        previous_ = resources::setMessageBoxHandler(
            [this](const std::string& text, resources::MessageIcon, resources::MessageButtons) {
                texts.push_back(text);
                return resources::MessageAnswer::Cancel;
            });
    }
    ~MessageCatcher() { resources::setMessageBoxHandler(previous_); }
    MessageCatcher(const MessageCatcher&) = delete;
    MessageCatcher& operator=(const MessageCatcher&) = delete;
    std::vector<std::string> texts;

private:
    resources::MessageBoxHandler previous_;
};

// A grey-ramp palette with a few named colours.
std::array<resources::Rgb, 256> rampPalette();
// A frame whose pixel (x, y) is (x + 3 * y) % 251, so rows differ.
resources::FrameSource patternFrame(std::int32_t width, std::int32_t height, int seed = 0);
// A library with one resource of every kind, written under `root`:
//   ANI_WALK (id 12, folder Walk): 2-frame animation in LZW; BKG_HOME (20, Home): RLE8 backdrop;
//   CUR_ARROW (30, Arrow): uncompressed cursor; SND_HELLO (40, Hello): PCM sound; TXT_TITLE (50,
//   Title): text; CTL_MAIN (60, Main): control layout; LIP_HELLO (70, HelloLips); MID_TUNE (80, Tune).
void writeSampleLibrary(const std::filesystem::path& root);

} // namespace testsupport
