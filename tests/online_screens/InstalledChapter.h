#pragma once
// Chapter A1 of the sample course put into the learner's writable copy as a finished download
// leaves it (its data file and library), and recorded in the course data.
#include <gtest/gtest.h>

#include <filesystem>

#include "data/InfoManager.h"
#include "platform/core/CourseFolders.h"
#include "platform/zip/ZipArchive.h"
#include "tests/shell/ProgramFixture.h"

namespace onlinetest {

// The folder of the writable copy's data; empty when there is none.
inline std::filesystem::path InstallChapterA1(InfoManager& info, const std::filesystem::path& scratch) {
    namespace fs = std::filesystem;
    const auto folders = platform::courseFolders();
    if (!folders) return {};
    const fs::path unpacked = scratch / "A1";
    fs::create_directories(unpacked);
    EXPECT_TRUE(platform::zip::extractArchive(shelltest::kCourse / "Netpacks" / "A1" / "ChapterA1.zip", unpacked, true));
    const fs::path data = folders->writable / "DATA";
    fs::create_directories(data / "Chapter Libraries");
    fs::copy_file(unpacked / "ChapterA1.plv", data / "ChapterA1.plv", fs::copy_options::overwrite_existing);
    fs::copy_file(unpacked / "ChapA1.trl", data / "Chapter Libraries" / "ChapA1.trl", fs::copy_options::overwrite_existing);
    EXPECT_EQ(info.InstallNetpacks(), 1);
    return data;
}

} // namespace onlinetest
