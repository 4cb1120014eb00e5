/*
 * Runs installing and removing downloaded chapters against real files in a scratch folder. The
 * fixture saves a global file holding one word, the tests add chapter files beside it, and the
 * manager merges those into the global file or takes them out again. Results are then read back
 * through a newly loaded manager, or compared byte for byte with a copy taken beforehand. Injected
 * file faults and blocked paths check that a failed step leaves the old global file in use. Paths
 * are relative, so the fixture has to change the working directory before anything is saved or
 * loaded.
 */
#include "TestSupport.h"

#include "data/ChapterRecords.h"
#include "data/DictionaryRecords.h"
#include "data/GlobalRecords.h"
#include "data/InfoManager.h"

#include "tests/support/FileFaults.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty result, not an error, so a comparison with bytes
// read earlier also catches a global file that has vanished.
Bytes packBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A course folder with a global file holding one word of the installed course, and chapter files
// made by the chapter manager.
class Netpacks : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::path(PARLAVO_TEST_TMP) / (std::string("Netpacks.") + info->name());
        // Chapter files left from an earlier run would be found by the install and change its
        // count, so the folder starts empty.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "DATA");
        // The working directory belongs to the whole process. It is set before the manager saves,
        // because ".\\DATA\\global.plv" is resolved against it.
        fs::current_path(m_dir);
        m_im = makeManager();
        m_im->m_strGlobalPath = ".\\DATA\\global.plv";
        auto word = std::make_unique<CDATAGDictionary>();
        word->m_nID = 1;
        word->m_strWord1 = "house";
        word->m_strWord2 = "casa";
        m_im->m_GlobalDataManager.m_dlDictionary.Add(std::move(word));
        ASSERT_TRUE(m_im->m_GlobalDataManager.SaveAll());
    }
    // Steps out of the test folder, so that a SetUp that deletes it, as in a repeated run, does
    // not delete the current directory.
    void TearDown() override { fs::current_path(fs::temp_directory_path()); }

    std::unique_ptr<InfoManager> makeManager() {
        auto im = std::make_unique<InfoManager>("");
        // The callback keeps a pointer to the fixture, so a manager made here must not log after
        // the fixture is gone.
        im->m_onLogMessage = [this](const std::string& text, int) { m_log.push_back(text); };
        return im;
    }

    // A chapter file with its Info texts and the given vocabulary (text2, text4, heading ids) under
    // the headings "(12) Food" (id 1) and "Travel" (id 2).
    void writeChapter(const std::string& fileName, const std::string& name,
                      const std::vector<std::tuple<std::string, std::string, std::string>>& words) {
        // A separate manager writes the chapter and is gone on return, so the install under test
        // can know the chapter through its file alone.
        InfoManager author("");
        author.m_strChapterPath = ".\\DATA\\" + fileName;
        ChapterDataManager& chapter = author.m_ChapterDataManager;
        std::vector<SaveGroupEntry> entries;
        // The Info records below go into the last list this call hands back, so it has to run
        // first and leave at least one entry.
        chapter.GetGroupLists(1, true, entries);
        std::uint32_t id = 1;
        // The install test expects these four texts back in the chapter's record: 6 as the name, 8
        // as the version (the text "3" becomes the number 3), 9 as the category and 10 as
        // m_strText2.
        for (auto [infoId, value] : {std::pair{6, name}, {8, std::string("3")}, {9, std::string("Travel")},
                                     {10, std::string("extra")}}) {
            auto info = std::make_unique<CDATAInfo>();
            info->m_nID = id++;
            info->m_nInfoId = infoId;
            info->m_strValue = value;
            entries.back().m_pList->Add(std::move(info));
        }
        // The number in brackets becomes the topic's id in the global file and is cut from its
        // name, even after a leading blank: " (12) Food" ends as topic 12, "Food". "Travel" has no
        // number and gets the next one, 13.
        for (auto [hid, text] : {std::pair{1u, " (12) Food"}, {2u, "Travel"}}) {
            auto h = std::make_unique<CDATACHeadings>();
            h->m_nID = hid;
            h->m_strText1 = text;
            h->m_strHeading = std::string("heading of ") + text;
            chapter.m_dlHeadings.Add(std::move(h));
        }
        std::uint32_t vid = 10;
        for (auto [text2, text4, headings] : words) {
            auto v = std::make_unique<CDATACVocabulary>();
            v->m_nID = vid++;
            v->m_strText2 = text2;
            v->m_strText4 = text4;
            // Heading ids are kept as comma-separated text, so "1,2 " puts a word under both
            // headings in spite of the trailing blank.
            v->m_strText5 = headings;
            v->m_bInDictionary = 1;
            v->m_nOrder = 3;
            chapter.m_dlVocabulary.Add(std::move(v));
        }
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(chapter.SaveAll());
    }

    // Loads the file into a new manager, so the checks see what reached the disk and not what m_im
    // still holds in memory. The load uses EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    std::unique_ptr<InfoManager> reload() {
        auto im = makeManager();
        im->m_strGlobalPath = ".\\DATA\\global.plv";
        EXPECT_TRUE(im->m_GlobalDataManager.LoadAll());
        return im;
    }

    // Compares with exact case and returns the last match, or null when there is none. The record
    // belongs to the manager, so the pointer is good no longer than the manager is.
    static CDATAGDictionary* findWord(InfoManager& im, const std::string& word1) {
        CDATAGDictionary* found = nullptr;
        im.m_GlobalDataManager.m_dlDictionary.ForEach([&](CDATABase* r) {
            auto* w = static_cast<CDATAGDictionary*>(r);
            if (w->m_strWord1 == word1) {
                found = w;
            }
        });
        return found;
    }

    fs::path m_dir;
    std::unique_ptr<InfoManager> m_im;
    std::vector<std::string> m_log;
};

} // namespace

TEST_F(Netpacks, NoDownloadedChapterChangesNothing) {
    // Both files are valid chapters with a word the dictionary lacks, so their numbers alone keep
    // them out. The other tests install 51 and up, which makes 50 the highest number left alone
    // here.
    writeChapter("Chapter05.plv", "Course chapter", {{"bread", "pan", "1"}});
    writeChapter("Chapter50.plv", "Course chapter", {{"bread", "pan", "1"}});
    const Bytes before = packBytes("DATA/global.plv");
    {
        // Not even a working copy of the global file is written.
        testsupport::FileFaults writes(-1, testsupport::FileFaults::Mode::Once, EIO, testsupport::FileFaults::Op::Write);
        EXPECT_EQ(m_im->InstallNetpacks(), 0);
        // The fault object serves as a counter here: the later tests count calls from 0, so index
        // -1 picks none to fail.
        EXPECT_EQ(writes.calls(), 0);
    }
    EXPECT_EQ(packBytes("DATA/global.plv"), before);
    EXPECT_FALSE(fs::exists("DATA/global.plv.new"));
    EXPECT_FALSE(fs::exists("DATA/global.plv.bak"));
    EXPECT_EQ(m_im->m_strGlobalPath, ".\\DATA\\global.plv");
}

TEST_F(Netpacks, InstallsDownloadedChaptersOnceAndRemovesThemAgain) {
    writeChapter("Chapter51.plv", "Market", {{"bread", "pan", "1,2 "}, {"house", "casa", "2"}});
    // "Bread" and "PAN" differ from chapter 51's word in case alone and must join it, not make a
    // second entry.
    writeChapter("ChapterA1.plv", "Harbour", {{"Bread", "PAN", "1"}, {"boat", "barco", "2"}});
    // An unreadable chapter is passed over without stopping the others, which is why the count
    // below is 2 and not 0.
    std::ofstream("DATA/ChapterB2.plv") << "not a compound file";
    const Bytes before = packBytes("DATA/global.plv");

    EXPECT_EQ(m_im->InstallNetpacks(), 2);
    EXPECT_EQ(packBytes("DATA/global.plv.bak"), before);
    EXPECT_FALSE(fs::exists("DATA/global.plv.new"));
    {
        auto im = reload();
        GlobalDataManager& g = im->m_GlobalDataManager;
        ASSERT_EQ(g.m_dlNetpacks.GetCount(), 2);
        // Records stand in the order of installation, 51 before A1.
        auto* first = static_cast<CDATANetpacks*>(g.m_dlNetpacks.GetList()->GetHead());
        EXPECT_EQ(first->m_strChapter, "51");
        EXPECT_EQ(first->m_strName, "Market");
        EXPECT_EQ(first->m_nChapterVersion, 3u);
        EXPECT_EQ(first->m_strCategory, "Travel");
        EXPECT_EQ(first->m_strText2, "extra");
        // The tag lists the chapters that brought the word, each id between bars. Removal relies
        // on it to tell whether a word is still needed.
        EXPECT_EQ(findWord(*im, "bread")->m_strChapters, "|51|A1|");
        EXPECT_EQ(findWord(*im, "house")->m_strChapters, "") << "a word of the installed course gets no tag";
        EXPECT_EQ(findWord(*im, "boat")->m_strChapters, "|A1|");
        auto* food = static_cast<CDATAGDictionaryTopics*>(g.m_dlDictionaryTopics.GetMap()->Lookup(12));
        ASSERT_NE(food, nullptr);
        EXPECT_EQ(food->m_strName, "Food");
        // Both chapters carry both headings, yet the second one reuses the topics the first one
        // made.
        EXPECT_EQ(g.m_dlDictionaryTopics.GetCount(), 2) << "Food (12) and Travel (13)";
        // bread (walked first) under the new Food and Travel topics, boat under Travel; house is an
        // existing word under an existing topic by then and gets no link.
        EXPECT_EQ(g.m_dlDictionaryManager.GetCount(), 3);
    }
    EXPECT_EQ(m_im->InstallNetpacks(), 0) << "a second start installs nothing";

    EXPECT_TRUE(m_im->UninstallNetpack("51"));
    EXPECT_FALSE(fs::exists("DATA/Chapter51.plv"));
    {
        auto im = reload();
        // Removing 51 takes out its own id, and the word stays because A1 still uses it.
        EXPECT_EQ(findWord(*im, "bread")->m_strChapters, "|A1|");
        EXPECT_EQ(im->m_GlobalDataManager.m_dlNetpacks.GetCount(), 1);
    }
    // The id matches whatever its case: "a1" removes the chapter installed as A1.
    EXPECT_TRUE(m_im->UninstallNetpack("a1"));
    {
        auto im = reload();
        // With A1 gone the tag has no id left, so the word goes too. "house" never had a tag and
        // must survive.
        EXPECT_EQ(findWord(*im, "bread"), nullptr);
        EXPECT_EQ(findWord(*im, "boat"), nullptr);
        EXPECT_NE(findWord(*im, "house"), nullptr);
        EXPECT_EQ(im->m_GlobalDataManager.m_dlDictionaryManager.GetCount(), 0);
        EXPECT_EQ(im->m_GlobalDataManager.m_dlDictionaryTopics.GetCount(), 2) << "topics are not removed";
    }
    EXPECT_FALSE(m_im->UninstallNetpack("51")) << "no record left";
    EXPECT_FALSE(m_im->UninstallNetpack("..\\..\\x")) << "an id that is not plain deletes nothing";
}

TEST_F(Netpacks, AReadOnlyGlobalFileStaysReadOnly) {
    writeChapter("Chapter52.plv", "Read only", {{"tree", "arbol", "2"}});
    fs::permissions("DATA/global.plv", fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_EQ(m_im->InstallNetpacks(), 1);
    // The update has to get past the missing write permission and then put it back, so the bit is
    // checked after the install and again after the removal.
    EXPECT_EQ(fs::status("DATA/global.plv").permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_TRUE(m_im->UninstallNetpack("52"));
    EXPECT_EQ(fs::status("DATA/global.plv").permissions() & fs::perms::owner_write, fs::perms::none);
    auto im = reload();
    EXPECT_EQ(im->m_GlobalDataManager.m_dlNetpacks.GetCount(), 0);
}

TEST_F(Netpacks, FailuresLeaveTheGlobalFileAsItWas) {
    writeChapter("Chapter53.plv", "Failing", {{"sun", "sol", "2"}});
    const Bytes before = packBytes("DATA/global.plv");

    // The copy cannot be made: nothing changes.
    fs::create_directories("DATA/global.plv.new/blocker");
    // A folder with something in it stands where the working copy belongs, so the copy cannot be
    // written over it.
    EXPECT_EQ(m_im->InstallNetpacks(), 0);
    EXPECT_EQ(packBytes("DATA/global.plv"), before);
    // The path matters as much as the bytes: a manager left pointing at the working copy would
    // save there next time.
    EXPECT_EQ(m_im->m_strGlobalPath, ".\\DATA\\global.plv");
    fs::remove_all("DATA/global.plv.new");

    // The backup cannot be replaced: the new global file is still put in place, and never missing.
    fs::create_directories("DATA/global.plv.bak/blocker");
    // A missing backup does not count as a failed install, so the chapter is still reported.
    EXPECT_EQ(m_im->InstallNetpacks(), 1);
    EXPECT_TRUE(fs::exists("DATA/global.plv"));
    auto im = reload();
    EXPECT_EQ(im->m_GlobalDataManager.m_dlNetpacks.GetCount(), 1);
}

TEST_F(Netpacks, ARemovalThatCannotBeSavedKeepsTheChapterListedAndItsFile) {
    writeChapter("Chapter51.plv", "Market", {{"bread", "pan", "1"}});
    writeChapter("ChapterA1.plv", "Harbour", {{"boat", "barco", "2"}});
    ASSERT_EQ(m_im->InstallNetpacks(), 2);
    const auto listed = [](InfoManager& im) {
        std::vector<std::string> ids;
        for (CDATABase* r : *im.m_GlobalDataManager.m_dlNetpacks.GetList()) ids.push_back(static_cast<CDATANetpacks*>(r)->m_strChapter);
        return ids;
    };
    const std::vector<std::string> before = listed(*m_im);
    const Bytes file = packBytes("DATA/global.plv");
    {
        // The new global file cannot be put in place.
        testsupport::FileFaults faults(0, testsupport::FileFaults::Mode::Crash, EROFS, testsupport::FileFaults::Op::Rename);
        EXPECT_FALSE(m_im->UninstallNetpack(before.front()));
        // Without this check the false result above could have come from some other cause than the
        // failed rename.
        ASSERT_TRUE(faults.fired());
    }
    // Looks at the manager in memory, not the file: the same object has to be fit for the second
    // attempt below.
    EXPECT_EQ(listed(*m_im), before) << "the records are back in their places";
    EXPECT_EQ(packBytes("DATA/global.plv"), file);
    // The chapter file may be deleted after the new global file is in place, not before, or a
    // listed chapter would have lost its file.
    EXPECT_TRUE(fs::exists("DATA/Chapter" + before.front() + ".plv"));
    // Once it can be saved, the removal goes through.
    EXPECT_TRUE(m_im->UninstallNetpack(before.front()));
    EXPECT_EQ(listed(*reload()), std::vector<std::string>(before.begin() + 1, before.end()));
    EXPECT_FALSE(fs::exists("DATA/Chapter" + before.front() + ".plv"));
}

TEST_F(Netpacks, TooLittleDiskSpaceAsksAndCancelChangesNothing) {
    writeChapter("Chapter54.plv", "Big", {{"moon", "luna", "2"}});
    // A sparse global file far larger than the free space makes the question come up.
    std::error_code ec;
    // 2^43 bytes is 8 TiB. The test is skipped where the file system refuses such a size or has 16
    // TiB or more free, as the question might then not come up.
    fs::resize_file("DATA/global.plv", std::uintmax_t{1} << 43, ec);
    if (ec || fs::space(".").available >= (std::uintmax_t{1} << 44)) {
        GTEST_SKIP() << "no sparse file this large here";
    }
    int asked = 0;
    // Answers Retry first and Cancel second. Two calls therefore prove that Retry measures the
    // space again and asks again.
    m_im->m_onDiskFull = [&] { return ++asked == 1 ? InfoManager::DiskFullChoice::Retry : InfoManager::DiskFullChoice::Cancel; };
    EXPECT_EQ(m_im->InstallNetpacks(), 0);
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(fs::exists("DATA/global.plv.new"));
    // Compares the size alone, since reading 8 TiB back is out of the question.
    EXPECT_EQ(fs::file_size("DATA/global.plv"), std::uintmax_t{1} << 43);
    fs::remove("DATA/global.plv");
}

TEST_F(Netpacks, ACommitFailingInTheMiddleOfAnInstallLeavesTheGlobalFileAsItWas) {
    writeChapter("Chapter51.plv", "Market", {{"bread", "pan", "1"}});
    writeChapter("ChapterA1.plv", "Harbour", {{"boat", "barco", "2"}});
    const Bytes before = packBytes("DATA/global.plv");
    {
        // Renames: the working copy, then each chapter's dictionary and record: the fourth is the
        // second chapter's dictionary.
        testsupport::FileFaults faults(3, testsupport::FileFaults::Mode::Once, ENOSPC, testsupport::FileFaults::Op::Rename);
        // Chapter 51 was already committed to the working copy when A1 failed. The count is still
        // 0, because that copy is thrown away with both chapters' changes.
        EXPECT_EQ(m_im->InstallNetpacks(), 0) << "nothing counts as installed";
        ASSERT_TRUE(faults.fired());
    }
    EXPECT_EQ(packBytes("DATA/global.plv"), before);
    EXPECT_FALSE(fs::exists("DATA/global.plv.new"));
    EXPECT_EQ(m_im->m_strGlobalPath, ".\\DATA\\global.plv");
    // The next start finds both chapters still to install.
    auto im = reload();
    EXPECT_EQ(im->m_GlobalDataManager.m_dlNetpacks.GetCount(), 0);
    // Installing both now shows that the aborted run left no record behind that would make 51 look
    // installed.
    EXPECT_EQ(im->InstallNetpacks(), 2);
}
