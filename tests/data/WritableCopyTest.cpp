// The data managers on a read-only course folder: everything they write lands in the learner's
// writable copy, and the course folder stays as it was, byte for byte.
#include "TestSupport.h"

#include "data/ChapterRecords.h"
#include "data/DictionaryRecords.h"
#include "data/GlobalRecords.h"
#include "data/InfoManager.h"
#include "data/LeftoverFiles.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/CourseFolders.h"
#include "platform/core/Log.h"

#include "tests/support/DamagedFiles.h"
#include "tests/support/FileFaults.h"
#include "tests/support/TreeSnapshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <tuple>

namespace fs = std::filesystem;
using testsupport::FileFaults;

namespace {

struct CapturedLog : platform::LogSink {
    void write(std::string_view piece) override {
        std::lock_guard lock(mutex);
        text += piece;
    }
    std::mutex mutex;
    std::string text;
};

ProgressResult progress(const std::string& lesson, std::uint32_t score) {
    ProgressResult r;
    r.m_strLesson = lesson;
    r.m_nScore = score;
    r.m_bForce = true;
    return r;
}

void setWritable(const fs::path& root, bool writable) {
    const auto perms = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    const auto how = writable ? fs::perm_options::add : fs::perm_options::remove;
    std::error_code ec;
    fs::permissions(root, writable ? fs::perms::owner_write : perms, how, ec);
    for (const auto& entry : fs::recursive_directory_iterator(root, ec)) {
        fs::permissions(entry.path(), writable ? fs::perms::owner_write : perms, how, ec);
    }
}

// A course folder with a global data file (one word of the installed course), a learner "Ann" with
// one result and, when asked, a downloaded chapter shipped with the course; then made read-only
// (`chmod -R a-w`). The learner's writable copy lies beside it.
class WritableCopy : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousSink = platform::setLogSink(&m_log);
        prepare(false);
    }
    void TearDown() override {
        platform::closeCourseFolders();
        platform::setLogSink(m_previousSink);
        setWritable(m_course, true);
        fs::current_path(fs::temp_directory_path());
    }

    void prepare(bool courseChapter) {
        platform::closeCourseFolders();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::path(PARLAVO_TEST_TMP) / (std::string("WritableCopy.") + info->name());
        m_course = m_dir / "Course";
        m_copy = m_dir / "home" / "copy";
        if (fs::exists(m_course)) {
            setWritable(m_course, true);
        }
        fs::remove_all(m_dir);
        fs::create_directories(m_course / "DATA");
        fs::current_path(m_course);
        {
            InfoManager author("");
            author.m_strGlobalPath = kGlobal;
            auto word = std::make_unique<CDATAGDictionary>();
            word->m_nID = 1;
            word->m_strWord1 = "house";
            word->m_strWord2 = "casa";
            author.m_GlobalDataManager.m_dlDictionary.Add(std::move(word));
            ASSERT_TRUE(author.m_GlobalDataManager.SaveAll());
            author.m_strUserPath = author.GetUserFilePath("Ann.usr");
            author.m_UserDataManager.AddProgress(progress("course", 10));
        }
        if (courseChapter) {
            writeChapter("ChapterA1.plv", "boat", "barco");
        }
        setWritable(m_course, false);
        m_before = testsupport::snapshotTree(m_course);
        ASSERT_FALSE(platform::openCourseFolders(m_course, m_copy));
        m_im = manager();
    }

    std::unique_ptr<InfoManager> manager() {
        auto im = std::make_unique<InfoManager>("");
        im->m_strGlobalPath = kGlobal;
        im->m_onLogMessage = [this](const std::string& text, int) { m_dataLog += text + "\n"; };
        return im;
    }

    // A chapter file with its name (Info 6) and one dictionary word under one heading.
    static void writeChapter(const std::string& fileName, const std::string& word1, const std::string& word2) {
        InfoManager author("");
        author.m_strChapterPath = ".\\DATA\\" + fileName;
        ChapterDataManager& chapter = author.m_ChapterDataManager;
        std::vector<SaveGroupEntry> entries;
        chapter.GetGroupLists(1, true, entries);
        auto name = std::make_unique<CDATAInfo>();
        name->m_nID = 1;
        name->m_nInfoId = 6;
        name->m_strValue = "Chapter " + fileName;
        entries.back().m_pList->Add(std::move(name));
        auto heading = std::make_unique<CDATACHeadings>();
        heading->m_nID = 1;
        heading->m_strText1 = "Travel";
        chapter.m_dlHeadings.Add(std::move(heading));
        auto v = std::make_unique<CDATACVocabulary>();
        v->m_nID = 10;
        v->m_strText2 = word1;
        v->m_strText4 = word2;
        v->m_strText5 = "1";
        v->m_bInDictionary = 1;
        chapter.m_dlVocabulary.Add(std::move(v));
        ASSERT_TRUE(chapter.SaveAll());
    }

    // The global data as a fresh start reads it.
    std::unique_ptr<InfoManager> reloadGlobal() {
        auto im = manager();
        EXPECT_TRUE(im->m_GlobalDataManager.LoadAll()) << m_dataLog;
        return im;
    }

    static bool hasWord(InfoManager& im, const std::string& word1) {
        bool found = false;
        im.m_GlobalDataManager.m_dlDictionary.ForEach(
            [&](CDATABase* r) { found = found || static_cast<CDATAGDictionary*>(r)->m_strWord1 == word1; });
        return found;
    }

    int storedProgress(const std::string& learner) {
        InfoManager im("");
        im.m_strUserPath = im.GetUserFilePath(learner);
        im.m_UserDataManager.LoadAll();
        return im.m_UserDataManager.m_dlProgress.GetCount();
    }

    // The hidden files anywhere in the writable copy: what a stopped save or install leaves.
    std::vector<std::string> hiddenFilesInCopy() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(m_copy)) {
            if (entry.path().filename().string().starts_with(".")) names.push_back(fs::relative(entry.path(), m_copy).string());
        }
        return names;
    }

    void expectCourseUnchanged(const std::string& what) {
        const auto now = testsupport::snapshotTree(m_course);
        EXPECT_EQ(now, m_before) << what << ":" << testsupport::treeDifferences(m_before, now);
    }

    static constexpr const char* kGlobal = ".\\DATA\\global.plv";
    fs::path m_dir, m_course, m_copy;
    testsupport::TreeSnapshot m_before;
    std::unique_ptr<InfoManager> m_im;
    std::string m_dataLog;
    CapturedLog m_log;
    platform::LogSink* m_previousSink = nullptr;
};

} // namespace

TEST_F(WritableCopy, EveryWriteOfTheDataManagersLandsInTheCopy) {
    struct Case {
        const char* name;
        bool courseChapter;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"a new learner saves progress and is read back", false,
         [&] {
             m_im->m_strUserPath = m_im->GetUserFilePath("Bob.usr");
             m_im->m_UserDataManager.AddProgress(progress("01", 50));
             EXPECT_TRUE(fs::exists(m_copy / "DATA/Bob.usr"));
             EXPECT_EQ(storedProgress("Bob.usr"), 1);
         }},
        {"a learner of the course saves progress and is read back from the copy", false,
         [&] {
             m_im->m_strUserPath = m_im->GetUserFilePath("Ann.usr");
             ASSERT_TRUE(m_im->m_UserDataManager.LoadAll());
             m_im->m_UserDataManager.AddProgress(progress("02", 70));
             EXPECT_EQ(storedProgress("Ann.usr"), 2) << "a learner file in both places reads the copy's";
             EXPECT_TRUE(fs::exists(m_copy / "DATA/Ann.usr"));
         }},
        {"a downloaded chapter is installed and uninstalled", false,
         [&] {
             writeChapter("Chapter51.plv", "bread", "pan");
             EXPECT_TRUE(fs::exists(m_copy / "DATA/Chapter51.plv")) << "a download lands in the copy";
             ASSERT_TRUE(m_im->m_GlobalDataManager.LoadAll());
             EXPECT_EQ(m_im->InstallNetpacks(), 1) << m_dataLog;
             EXPECT_TRUE(hasWord(*reloadGlobal(), "bread"));
             EXPECT_TRUE(fs::exists(m_copy / "DATA/global.plv.bak"));
             EXPECT_FALSE(fs::exists(m_copy / "DATA/global.plv.new"));
             EXPECT_TRUE(m_im->UninstallNetpack("51"));
             EXPECT_FALSE(fs::exists(m_copy / "DATA/Chapter51.plv"));
             auto reread = reloadGlobal();
             EXPECT_FALSE(hasWord(*reread, "bread"));
             EXPECT_EQ(reread->m_GlobalDataManager.m_dlNetpacks.GetCount(), 0);
         }},
        {"a chapter of the course folder and a downloaded one are both found (the union)", true,
         [&] {
             writeChapter("Chapter52.plv", "bread", "pan");
             ASSERT_TRUE(m_im->m_GlobalDataManager.LoadAll());
             EXPECT_EQ(m_im->InstallNetpacks(), 2) << m_dataLog;
             auto reread = reloadGlobal();
             EXPECT_TRUE(hasWord(*reread, "bread"));
             EXPECT_TRUE(hasWord(*reread, "boat"));
         }},
        {"removing a chapter whose file only the course has is refused and logged", true,
         [&] {
             ASSERT_TRUE(m_im->m_GlobalDataManager.LoadAll());
             ASSERT_EQ(m_im->InstallNetpacks(), 1);
             EXPECT_TRUE(m_im->UninstallNetpack("A1")) << "its record still goes";
             EXPECT_NE(m_log.text.find("ChapterA1.plv belongs to the course folder"), std::string::npos) << m_log.text;
             EXPECT_FALSE(hasWord(*reloadGlobal(), "boat"));
         }},
        {"a stream of the global file is written and replaced, the others kept", false,
         [&] {
             GlobalDataManager& global = m_im->m_GlobalDataManager;
             ASSERT_TRUE(global.LoadAll());
             for (const char* title : {"Travel", "Business"}) {
                 global.m_dlCourses.RemoveAll();
                 auto course = std::make_unique<CDATAGCourse>();
                 course->m_nID = course->m_nKey = 2;
                 course->m_strTitle = title;
                 global.m_dlCourses.Add(std::move(course));
                 ASSERT_TRUE(global.Save(2, false)) << m_dataLog;
             }
             auto reread = reloadGlobal();
             ASSERT_EQ(reread->m_GlobalDataManager.m_dlCourses.GetCount(), 1);
             EXPECT_EQ(static_cast<CDATAGCourse*>(reread->m_GlobalDataManager.m_dlCourses.GetMap()->Lookup(2))->m_strTitle,
                       "Business");
             EXPECT_TRUE(hasWord(*reread, "house"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare(c.courseChapter);
        c.run();
        expectCourseUnchanged(c.name);
    }
}

TEST_F(WritableCopy, ALearnerSaveCutShortAtAnyCallLeavesAWholeFile) {
    for (const auto mode : {FileFaults::Mode::Once, FileFaults::Mode::Crash}) {
        for (int n = 0;; ++n) {
            SCOPED_TRACE("call " + std::to_string(n));
            fs::remove_all(m_copy / "DATA");
            m_im = manager();
            m_im->m_strUserPath = m_im->GetUserFilePath("Ann.usr");
            ASSERT_TRUE(m_im->m_UserDataManager.LoadAll());
            std::optional<FileFaults> faults;
            faults.emplace(n, mode, ENOSPC);
            m_im->m_UserDataManager.AddProgress(progress("new", 90));
            const bool saved = !m_im->m_UserDataManager.m_bProgressDirty;
            const bool fired = faults->fired();
            faults.reset();
            const int stored = storedProgress("Ann.usr");
            EXPECT_TRUE(stored == 1 || stored == 2) << "old or new, and whole";
            if (saved) {
                EXPECT_EQ(stored, 2) << "what counts as saved is on the disk";
            }
            expectCourseUnchanged("the course's learner file");
            if (!fired) {
                EXPECT_TRUE(saved);
                break;
            }
        }
    }
}

TEST_F(WritableCopy, ANetpackInstallCutShortAtAnyCallLeavesWholeFiles) {
    for (const auto mode : {FileFaults::Mode::Once, FileFaults::Mode::Crash}) {
        for (int n = 0;; ++n) {
            SCOPED_TRACE("call " + std::to_string(n));
            fs::remove_all(m_copy / "DATA");
            writeChapter("Chapter51.plv", "bread", "pan");
            m_im = manager();
            ASSERT_TRUE(m_im->m_GlobalDataManager.LoadAll());
            std::optional<FileFaults> faults;
            faults.emplace(n, mode, EIO);
            const int installed = m_im->InstallNetpacks();
            const bool fired = faults->fired();
            faults.reset();
            // Every data file of the copy is whole; the global file is the old one or the new one.
            for (const auto& entry : fs::directory_iterator(m_copy / "DATA")) {
                const std::string name = entry.path().filename().string();
                if (name[0] != '.') {
                    InfoManager check("");
                    check.m_strGlobalPath = entry.path().string();
                    EXPECT_TRUE(check.m_GlobalDataManager.LoadAll()) << name;
                }
            }
            auto reread = reloadGlobal();
            const int recorded = reread->m_GlobalDataManager.m_dlNetpacks.GetCount();
            EXPECT_EQ(hasWord(*reread, "bread"), recorded == 1) << "the words and the record go in together";
            if (mode == FileFaults::Mode::Once) {
                EXPECT_EQ(installed, recorded) << "an installation is counted only when it was saved";
            }
            expectCourseUnchanged("the course's global file");
            if (!fired) {
                EXPECT_EQ(installed, 1);
                break;
            }
        }
    }
}

TEST_F(WritableCopy, WithoutAWritableCopyNothingSavedIsReportedAsSaved) {
    platform::closeCourseFolders();
    std::ofstream(m_dir / "blocked") << "a file where the copy's folder should be";
    ASSERT_TRUE(platform::openCourseFolders(m_course, m_dir / "blocked" / "copy"));
    m_im->m_strUserPath = m_im->GetUserFilePath("Ann.usr");
    ASSERT_TRUE(m_im->m_UserDataManager.LoadAll()) << "reading goes on";
    m_im->m_UserDataManager.AddProgress(progress("02", 70));
    EXPECT_TRUE(m_im->m_UserDataManager.m_bProgressDirty) << "not saved, so still to be saved";
    EXPECT_NE(m_dataLog.find("Ann.usr - "), std::string::npos) << m_dataLog;
    auto prefs = std::make_unique<CDATAUsrPreferences>();
    EXPECT_FALSE(m_im->m_UserDataManager.AddPreferences(std::move(prefs)));
    ASSERT_TRUE(m_im->m_GlobalDataManager.LoadAll());
    EXPECT_EQ(m_im->InstallNetpacks(), 0);
    expectCourseUnchanged("a read-only run");
}

// A new learner's first save stopped at any call (the program killed there): the next start leaves
// no temporary file in the copy, and the learner's file is whole or not there.
TEST_F(WritableCopy, AFirstSaveStoppedAtAnyCallLeavesNothingAfterTheNextStart) {
    for (int n = 0;; ++n) {
        SCOPED_TRACE("call " + std::to_string(n));
        fs::remove_all(m_copy / "DATA");
        m_im = manager();
        m_im->m_strUserPath = m_im->GetUserFilePath("Eva.usr");
        std::optional<FileFaults> faults;
        faults.emplace(n, FileFaults::Mode::Crash, EIO);
        m_im->m_UserDataManager.AddProgress(progress("new", 90));
        const bool fired = faults->fired();
        faults.reset();
        m_im.reset();
        RemoveLeftoverFiles(); // the next start
        EXPECT_EQ(hiddenFilesInCopy(), std::vector<std::string>{});
        if (fs::exists(m_copy / "DATA" / "Eva.usr")) {
            EXPECT_EQ(storedProgress("Eva.usr"), 1) << "a learner file that is there is whole";
        }
        expectCourseUnchanged("the start's clean-up");
        if (!fired) {
            EXPECT_EQ(storedProgress("Eva.usr"), 1);
            break;
        }
    }
}

// The start's clean-up removes the temporary files of this program's saves and installs that
// nobody holds, in every folder of the copy; it keeps a file another running copy is writing, any
// other name, and whatever lies behind a link.
TEST_F(WritableCopy, TheStartRemovesOnlyTemporaryFilesNobodyHolds) {
    struct Case {
        const char* path; // below the copy
        bool removed;
    };
    const Case cases[] = {
        {"DATA/.Eva.usr.123456.tmp", true},
        {"DATA/.global.plv.9.tmp", true},
        {"DATA/Chapter Libraries/.ChapA1.trl.55.tmp", true},
        {"SpeechA1/.ENA1VCBNa.bnf.7.tmp", true},
        {".Ann.usr.1.tmp", true},
        {"DATA/Eva.usr", false},
        {"DATA/Eva.usr.lock", false},
        {"DATA/Eva.usr.5.tmp", false},
        {"DATA/.notes.tmp", false},
        {"DATA/.Eva.usr.x1.tmp", false},
        {"DATA/.Eva.usr..tmp", false},
        {"DATA/..5.tmp", false},
        {"DATA/.Eva.usr.5.tmpx", false},
    };
    for (const Case& c : cases) {
        fs::create_directories((m_copy / c.path).parent_path());
        std::ofstream(m_copy / c.path) << "left";
    }
    // A folder of the pattern, and a link to a folder outside the copy holding one of the pattern.
    fs::create_directories(m_copy / "DATA" / ".Folder.usr.3.tmp");
    fs::create_directories(m_dir / "outside");
    std::ofstream(m_dir / "outside" / ".Ann.usr.4.tmp") << "not ours";
    fs::create_directory_symlink(m_dir / "outside", m_copy / "DATA" / "linked");
    // Another copy of the program, saving a learner at this moment.
    platform::ReplacementFile busy;
    std::error_code error;
    ASSERT_TRUE(busy.begin(m_copy / "DATA" / "Bob.usr", error));

    RemoveLeftoverFiles();
    for (const Case& c : cases) EXPECT_EQ(!fs::exists(m_copy / c.path), c.removed) << c.path;
    EXPECT_TRUE(fs::is_directory(m_copy / "DATA" / ".Folder.usr.3.tmp"));
    EXPECT_TRUE(fs::exists(m_dir / "outside" / ".Ann.usr.4.tmp"));
    ASSERT_TRUE(busy.write("Bob", 3, error));
    EXPECT_TRUE(busy.commit(error)) << "the other copy's save goes through: " << error.message();
    expectCourseUnchanged("the start's clean-up");
}

// The copy's global file damaged after installs (cut short or zeroed by a crash or a full disk):
// the whole load keeps it aside and reads the copy's backup when that is whole, else the course's
// own file; the start's install then puts the downloaded chapters back. Only a course file that is
// damaged too, with no whole copy in front of it, fails the load, and the damage named is the
// course's.
TEST_F(WritableCopy, ADamagedGlobalFileOfTheCopyIsRepairedFromItsBackupOrTheCourse) {
    using testsupport::cutInHalf, testsupport::zeroed, testsupport::untouched, testsupport::removed;
    enum Source { Backup, Course, Copy, Fails };
    struct Case {
        const char* name;
        testsupport::FileDamage copy, backup, course;
        Source source;
        const char* said; // in the data log
    };
    const Case cases[] = {
        {"copy cut short, backup whole", cutInHalf, untouched, untouched, Backup, "Repaired the learner's copy DATA/global.plv from its backup DATA/global.plv.bak; the damaged one is kept as global.plv.damaged"},
        {"copy zeroed, backup whole", zeroed, untouched, untouched, Backup, "from its backup DATA/global.plv.bak"},
        {"copy cut short, backup zeroed", cutInHalf, zeroed, untouched, Course, "from the course's own file: its backup DATA/global.plv.bak is damaged too"},
        {"copy zeroed, no backup", zeroed, removed, untouched, Course, "from the course's own file (it has no backup)"},
        {"course damaged, copy whole", untouched, untouched, zeroed, Copy, ""},
        {"course and copy damaged, backup whole", cutInHalf, untouched, zeroed, Backup, "from its backup"},
        {"course, copy and backup damaged", zeroed, cutInHalf, cutInHalf, Fails, "is damaged too"},
        {"course damaged, copy damaged, no backup", cutInHalf, removed, zeroed, Fails, "(it has no backup)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare(false);
        // Two downloaded chapters installed one after the other: the backup holds the first, the
        // copy both.
        for (const auto& [file, word1, word2] : {std::tuple{"Chapter51.plv", "bread", "pan"}, {"Chapter52.plv", "wine", "vino"}}) {
            writeChapter(file, word1, word2);
            m_im = manager();
            ASSERT_TRUE(m_im->m_GlobalDataManager.LoadAll());
            ASSERT_EQ(m_im->InstallNetpacks(), 1) << m_dataLog;
        }
        c.copy(m_copy / "DATA/global.plv");
        c.backup(m_copy / "DATA/global.plv.bak");
        setWritable(m_course, true);
        c.course(m_course / "DATA/global.plv");
        setWritable(m_course, false);
        m_dataLog.clear();

        m_im = manager();
        GlobalDataManager& global = m_im->m_GlobalDataManager;
        const bool loaded = global.LoadAll();
        ASSERT_EQ(loaded, c.source != Fails) << m_dataLog;
        EXPECT_NE(m_dataLog.find(c.said), std::string::npos) << m_dataLog;
        if (c.source == Copy) {
            EXPECT_EQ(m_dataLog.find("Repaired"), std::string::npos) << m_dataLog;
            EXPECT_FALSE(fs::exists(m_copy / "DATA/global.plv.damaged"));
        } else {
            EXPECT_TRUE(fs::exists(m_copy / "DATA/global.plv.damaged")) << "the damaged copy is kept aside";
        }
        if (c.source == Fails) {
            // The damage left is the course's, and it is what the start names.
            EXPECT_NE(global.DamageFound(), "");
            EXPECT_FALSE(fs::exists(m_copy / "DATA/global.plv")) << "no damaged copy stands in front of the course's";
            continue;
        }
        EXPECT_EQ(global.DamageFound(), "");
        EXPECT_TRUE(hasWord(*m_im, "house"));
        EXPECT_EQ(hasWord(*m_im, "bread"), c.source != Course) << "the backup's chapter";
        EXPECT_EQ(hasWord(*m_im, "wine"), c.source == Copy);
        // The rest of the start: what the restored file lacks is installed again.
        EXPECT_EQ(m_im->InstallNetpacks(), c.source == Backup ? 1 : c.source == Course ? 2 : 0) << m_dataLog;
        auto reread = reloadGlobal();
        EXPECT_TRUE(hasWord(*reread, "bread"));
        EXPECT_TRUE(hasWord(*reread, "wine"));
        EXPECT_EQ(reread->m_GlobalDataManager.m_dlNetpacks.GetCount(), 2);
    }
}

// A damaged copy whose folder cannot be written stays as it is: the load fails on it.
TEST_F(WritableCopy, ADamagedGlobalFileOfTheCopyThatCannotBeKeptAsideIsLeftAsItIs) {
    writeChapter("Chapter51.plv", "bread", "pan");
    ASSERT_TRUE(m_im->m_GlobalDataManager.LoadAll());
    ASSERT_EQ(m_im->InstallNetpacks(), 1);
    fs::resize_file(m_copy / "DATA/global.plv", 600);
    const auto size = fs::file_size(m_copy / "DATA/global.plv");
    m_im = manager();
    {
        FileFaults faults(0, FileFaults::Mode::Crash, EROFS, FileFaults::Op::Rename);
        EXPECT_FALSE(m_im->m_GlobalDataManager.LoadAll());
        EXPECT_TRUE(faults.fired());
    }
    EXPECT_NE(m_im->m_GlobalDataManager.DamageFound(), "");
    EXPECT_NE(m_dataLog.find("The learner's copy DATA/global.plv is damaged and could not be kept aside"), std::string::npos)
        << m_dataLog;
    EXPECT_NE(m_dataLog.find((m_copy / "DATA/global.plv").string() + " is damaged: it could not be read whole"), std::string::npos)
        << "the file read is named, not the course's\n" << m_dataLog;
    EXPECT_EQ(fs::file_size(m_copy / "DATA/global.plv"), size);
    EXPECT_FALSE(fs::exists(m_copy / "DATA/global.plv.damaged"));
}
