// The real program started on the built course: chapter 51, the simulations' chapter, is installed
// in the course's data folder (not a package), and as its id is one the program counts as
// downloaded, the first start records it in the Netpacks list of the learner's copy of global.plv;
// a second start finds it recorded and adds nothing.

#include "data/GlobalRecords.h"
#include "data/InfoManager.h"
#include "tests/app/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class InstalledChapterRun : public apptest::ProgramRun {
protected:
    // The Netpacks records of the learner's copy of global.plv, by chapter id.
    std::vector<std::string> recordedChapters() {
        std::vector<std::string> ids;
        for (const auto& entry : fs::recursive_directory_iterator(dir_ / "data")) {
            if (entry.path().filename() != "global.plv") continue;
            InfoManager info{""};
            info.m_strGlobalPath = entry.path().string();
            EXPECT_TRUE(info.m_GlobalDataManager.LoadAll());
            for (CDATABase* record : *info.m_GlobalDataManager.m_dlNetpacks.GetList()) {
                ids.push_back(static_cast<CDATANetpacks*>(record)->m_strChapter);
            }
        }
        return ids;
    }
};

TEST_F(InstalledChapterRun, ChapterFiftyOneIsInstalledAndRecordedOnce) {
    ASSERT_TRUE(fs::exists(apptest::kCourse / "DATA" / "CHAPTER51.PLV"));
    ASSERT_TRUE(fs::exists(apptest::kCourse / "DATA" / "Chapter Libraries" / "Chap51.trl"));
    EXPECT_FALSE(fs::exists(apptest::kCourse / "Netpacks" / "51"));
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        ASSERT_EQ(run("--exit-after-start"), 0) << log();
        EXPECT_EQ(recordedChapters(), std::vector<std::string>{"51"});
    }
}

} // namespace
