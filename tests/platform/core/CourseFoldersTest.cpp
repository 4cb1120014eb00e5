// The learner's writable copy of the course: where each use of a course path lands.
#include "platform/core/CourseFolders.h"
#include "platform/core/Log.h"

#include "tests/support/FileFaults.h"
#include "tests/support/TreeSnapshot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using testsupport::FileFaults;

namespace {

std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct CapturedLog : platform::LogSink {
    void write(std::string_view piece) override {
        std::lock_guard lock(mutex);
        text += piece;
    }
    std::mutex mutex;
    std::string text;
};

// A course folder (read-only to the program) and a writable copy beside it; the working directory
// is the course folder, as when the program runs.
class CourseFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(PARLAVO_TEST_TMP) / ("CourseFolders." + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        course_ = dir_ / "Course";
        copy_ = dir_ / "home" / "copy";
        put(course_ / "DATA" / "global.plv", "course global");
        put(course_ / "DATA" / "Ann.usr", "course Ann");
        put(course_ / "DATA" / "Chapter Libraries" / "Chap01.trl", "library");
        put(course_ / "Movie" / "intro.mov", "movie");
        fs::current_path(course_);
        previousSink_ = platform::setLogSink(&log_);
        ASSERT_FALSE(platform::openCourseFolders(course_, copy_));
    }
    void TearDown() override {
        platform::closeCourseFolders();
        platform::setLogSink(previousSink_);
        fs::current_path(fs::temp_directory_path());
    }
    static void put(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    fs::path dir_, course_, copy_;
    CapturedLog log_;
    platform::LogSink* previousSink_ = nullptr;
};

} // namespace

TEST_F(CourseFoldersTest, ReadsTheCopyFirstAndTheCourseFolderOtherwiseWithoutRegardToCase) {
    put(copy_ / "data" / "ann.USR", "copy Ann");
    struct Case {
        const char* path;
        fs::path expected;
    };
    const Case cases[] = {
        {".\\DATA\\Ann.usr", copy_ / "data/ann.USR"},              // in both: the copy's
        {"data\\ANN.USR", copy_ / "data/ann.USR"},                 // any spelling
        {"DATA\\GLOBAL.PLV", course_ / "DATA/global.plv"},         // only the course has it
        {"DATA\\chapter libraries\\chap01.trl", course_ / "DATA/Chapter Libraries/Chap01.trl"},
        {"Movie\\..\\DATA\\global.plv", course_ / "DATA/global.plv"},
        {"DATA\\Nobody.usr", course_ / "DATA/Nobody.usr"},         // missing: where the course would have it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::readPath(c.path), c.expected) << c.path;
    }
    // The same file named by an absolute path, as the data folder is.
    EXPECT_EQ(platform::readPath(course_.string() + "\\DATA\\Ann.usr"), copy_ / "data/ann.USR");
    // Outside the course folder nothing is mapped.
    EXPECT_EQ(platform::readPath(dir_.string() + "/elsewhere.txt"), dir_ / "elsewhere.txt");
}

TEST_F(CourseFoldersTest, WritesGoToTheCopyOnlyAndMakeTheCoursesFolders) {
    const auto before = testsupport::snapshotTree(course_);
    fs::path out;
    std::error_code error;
    ASSERT_TRUE(platform::writePath(".\\DATA\\Bob.usr", out, error)) << error.message();
    EXPECT_EQ(out, copy_ / "DATA/Bob.usr");
    EXPECT_TRUE(fs::is_directory(copy_ / "DATA")) << "the course's folder is made in the copy";
    ASSERT_TRUE(platform::writePath("data\\chapter libraries\\Chap51.trl", out, error));
    EXPECT_EQ(out, copy_ / "DATA/Chapter Libraries/Chap51.trl") << "new entries take the course's spelling";
    ASSERT_TRUE(platform::writePath("DATA\\global.plv", out, error));
    EXPECT_EQ(out, copy_ / "DATA/global.plv");
    // A folder neither has is not made: the write then fails as it would in the course folder.
    ASSERT_TRUE(platform::writePath("NoSuchFolder\\x.usr", out, error));
    EXPECT_FALSE(fs::exists(copy_ / "NoSuchFolder"));
    // Outside the course folder, in place.
    ASSERT_TRUE(platform::writePath(dir_.string() + "/out.txt", out, error));
    EXPECT_EQ(out, dir_ / "out.txt");
    EXPECT_EQ(testsupport::snapshotTree(course_), before);
}

TEST_F(CourseFoldersTest, UpdatingACourseFileCopiesItWholeFirst) {
    fs::permissions(course_ / "DATA/global.plv", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const auto before = testsupport::snapshotTree(course_);
    EXPECT_FALSE(platform::hasReadOnlyAttribute("DATA\\global.plv")) << "writing it goes to the copy";
    fs::path out;
    std::error_code error;
    ASSERT_TRUE(platform::updatePath("DATA\\GLOBAL.PLV", out, error)) << error.message();
    EXPECT_EQ(out, copy_ / "DATA/global.plv");
    EXPECT_EQ(fileText(out), "course global");
    EXPECT_NE(fs::status(out).permissions() & fs::perms::owner_write, fs::perms::none);
    std::ofstream(out, std::ios::app) << " changed";
    ASSERT_TRUE(platform::updatePath("DATA\\global.plv", out, error));
    EXPECT_EQ(fileText(out), "course global changed") << "the copy is not made again";
    EXPECT_EQ(testsupport::snapshotTree(course_), before);

    // The copy's own read-only attribute is kept and can be set.
    EXPECT_TRUE(platform::setReadOnlyAttribute("DATA\\global.plv", true));
    EXPECT_TRUE(platform::hasReadOnlyAttribute("DATA\\global.plv"));
}

TEST_F(CourseFoldersTest, ACopyCutShortByACrashLeavesTheCourseFileInUse) {
    for (int n = 0;; ++n) {
        fs::remove_all(copy_ / "DATA");
        std::optional<FileFaults> faults;
        faults.emplace(n, FileFaults::Mode::Crash);
        fs::path out;
        std::error_code error;
        platform::updatePath("DATA\\Ann.usr", out, error);
        const bool fired = faults->fired();
        faults.reset();
        const fs::path read = platform::readPath("DATA\\Ann.usr");
        EXPECT_EQ(fileText(read), "course Ann") << "crash at call " << n << ": " << read;
        if (!fired) {
            EXPECT_EQ(read, copy_ / "DATA/Ann.usr");
            break;
        }
    }
}

TEST_F(CourseFoldersTest, AListingIsTheUnionWithTheCopysEntriesWinning) {
    put(copy_ / "DATA" / "ANN.USR", "copy Ann");
    put(copy_ / "DATA" / "Cid.usr", "copy Cid");
    put(course_ / "DATA" / "Bea.usr", "course Bea");
    const auto entries = platform::listPath(".\\DATA\\*.usr");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "ANN.USR");
    EXPECT_EQ(entries[0].path, copy_ / "DATA/ANN.USR");
    EXPECT_EQ(entries[1].name, "Bea.usr");
    EXPECT_EQ(entries[1].path, course_ / "DATA/Bea.usr");
    EXPECT_EQ(entries[2].name, "Cid.usr");
    EXPECT_EQ(platform::listPath("DATA\\*.*").size(), 5u) << "global.plv, the three learners, Chapter Libraries";
}

TEST_F(CourseFoldersTest, DeletesAndRenamesTouchTheCopyOnly) {
    put(copy_ / "DATA" / "Cid.usr", "copy Cid");
    put(copy_ / "DATA" / "Ann.usr", "copy Ann");
    const auto before = testsupport::snapshotTree(course_);
    std::error_code error;
    EXPECT_FALSE(platform::removeFile("DATA\\global.plv", error));
    EXPECT_EQ(error, std::errc::operation_not_permitted);
    EXPECT_NE(log_.text.find("DATA\\global.plv belongs to the course folder"), std::string::npos) << log_.text;
    EXPECT_FALSE(platform::renameFile("DATA\\global.plv", "DATA\\g.plv", error));
    EXPECT_FALSE(platform::removeFolder("Movie", error));

    EXPECT_TRUE(platform::renameFile("DATA\\cid.usr", "DATA\\Cid.dat", error)) << error.message();
    EXPECT_EQ(fileText(copy_ / "DATA/Cid.dat"), "copy Cid");
    EXPECT_TRUE(platform::removeFile("DATA\\Cid.dat", error));
    EXPECT_FALSE(platform::removeFile("DATA\\Cid.dat", error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    // A file in both places: the copy's goes, and the course's is read again.
    EXPECT_TRUE(platform::removeFile("DATA\\Ann.usr", error));
    EXPECT_EQ(fileText(platform::readPath("DATA\\Ann.usr")), "course Ann");

    EXPECT_TRUE(platform::makeFolder("DATA\\Downloads", error)) << error.message();
    EXPECT_TRUE(fs::is_directory(copy_ / "DATA/Downloads"));
    EXPECT_FALSE(platform::makeFolder("DATA\\downloads", error));
    EXPECT_EQ(error, std::errc::file_exists);
    EXPECT_TRUE(platform::removeFolder("DATA\\Downloads", error));
    EXPECT_EQ(testsupport::snapshotTree(course_), before);
}

TEST_F(CourseFoldersTest, WithoutAWritableCopyNothingIsWrittenAnywhere) {
    // A file where the copy's folder should be: it cannot be made.
    platform::closeCourseFolders();
    put(dir_ / "blocked", "a file");
    const std::error_code problem = platform::openCourseFolders(course_, dir_ / "blocked" / "copy");
    EXPECT_TRUE(problem);
    const auto before = testsupport::snapshotTree(course_);
    fs::path out;
    std::error_code error;
    EXPECT_FALSE(platform::writePath("DATA\\Bob.usr", out, error));
    EXPECT_EQ(error, problem);
    EXPECT_FALSE(platform::updatePath("DATA\\Ann.usr", out, error));
    EXPECT_FALSE(platform::copyFile("DATA\\Ann.usr", "DATA\\Ann.bak", error));
    EXPECT_EQ(fileText(platform::readPath("DATA\\Ann.usr")), "course Ann") << "reading goes on";
    EXPECT_EQ(testsupport::snapshotTree(course_), before);

    // A full disk shows when the check's file is written.
    platform::closeCourseFolders();
    FileFaults full(0, FileFaults::Mode::Once, ENOSPC, FileFaults::Op::Write);
    EXPECT_EQ(platform::openCourseFolders(course_, copy_), std::errc::no_space_on_device);
    EXPECT_FALSE(platform::writePath("DATA\\Bob.usr", out, error));
    EXPECT_TRUE(fs::is_empty(copy_)) << "the check leaves nothing behind";

    // Inside the course folder it would hide the course itself.
    platform::closeCourseFolders();
    EXPECT_TRUE(platform::openCourseFolders(course_, course_ / "DATA" / "copy"));
}

TEST_F(CourseFoldersTest, EachCourseHasItsOwnWritableCopy) {
    const char* saved[] = {std::getenv("PARLAVO_DATA_HOME"), std::getenv("XDG_DATA_HOME"), std::getenv("HOME")};
    const std::string savedText[] = {saved[0] ? saved[0] : "", saved[1] ? saved[1] : "", saved[2] ? saved[2] : ""};
    ::unsetenv("PARLAVO_DATA_HOME");
    ::setenv("XDG_DATA_HOME", (dir_ / "xdg").c_str(), 1);
    const fs::path root = platform::writableRootFor(course_);
    EXPECT_EQ(root.parent_path(), dir_ / "xdg" / "parlavo");
    EXPECT_EQ(root.filename().string().rfind("Course-", 0), 0u) << root;
    EXPECT_EQ(platform::writableRootFor("."), root) << "the same course, however it is named";
    fs::create_directories(dir_ / "other" / "Course");
    EXPECT_NE(platform::writableRootFor(dir_ / "other" / "Course"), root) << "a course of the same name elsewhere";

    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    ::setenv("HOME", (dir_ / "home").c_str(), 1);
    EXPECT_EQ(platform::writableRootFor(course_).parent_path(), dir_ / "home" / ".local" / "share" / "parlavo");
    ::setenv("PARLAVO_DATA_HOME", (dir_ / "own").c_str(), 1);
    EXPECT_EQ(platform::writableRootFor(course_).parent_path(), dir_ / "own");

    const char* names[] = {"PARLAVO_DATA_HOME", "XDG_DATA_HOME", "HOME"};
    for (int i = 0; i < 3; ++i) {
        if (saved[i]) ::setenv(names[i], savedText[i].c_str(), 1);
        else ::unsetenv(names[i]);
    }
}

TEST_F(CourseFoldersTest, EachPlaceIsFoundAskingTheDiskNoQuestionTwice) {
    put(copy_ / "data" / "ann.USR", "copy Ann");
    struct Case {
        const char* path;
        fs::path read, write;
        bool inCourse, inCopy;
    };
    const fs::path chapter = "DATA/Chapter Libraries/Chap01.trl";
    const Case cases[] = {
        {"DATA\\global.plv", course_ / "DATA/global.plv", copy_ / "data/global.plv", true, false},
        {"data\\chapter libraries\\CHAP01.TRL", course_ / chapter, copy_ / "data/Chapter Libraries/Chap01.trl", true, false},
        {"DATA\\Ann.usr", copy_ / "data/ann.USR", copy_ / "data/ann.USR", true, true},
        {"DATA\\Nobody.usr", course_ / "DATA/Nobody.usr", copy_ / "data/Nobody.usr", false, false},
        {"Movie\\intro.mov", course_ / "Movie/intro.mov", copy_ / "Movie/intro.mov", true, false},
        {"movie\\INTRO.MOV", course_ / "Movie/intro.mov", copy_ / "Movie/intro.mov", true, false},
        {"MOVIE\\new\\x.mov", course_ / "Movie/new/x.mov", copy_ / "Movie/new/x.mov", false, false},
        {"Nothing\\x.txt", course_ / "Nothing/x.txt", copy_ / "Nothing/x.txt", false, false},
    };
    for (const Case& c : cases) {
        const platform::PathPlace place = platform::locatePath(c.path);
        EXPECT_EQ(place.read, c.read) << c.path;
        EXPECT_EQ(place.write, c.write) << c.path;
        EXPECT_EQ(place.inCourse, c.inCourse) << c.path;
        EXPECT_EQ(place.inWritableCopy, c.inCopy) << c.path;
        EXPECT_TRUE(place.belowCourse) << c.path;
    }
    // A course file the copy lacks, spelt otherwise: each folder is listed once (the course's two,
    // the copy's one), and only the course's file is looked at again, having been seen in a listing.
    const platform::DiskQuestions before = platform::diskQuestions();
    EXPECT_EQ(platform::locatePath("movie\\INTRO.MOV").write, copy_ / "Movie/intro.mov");
    const platform::DiskQuestions after = platform::diskQuestions();
    EXPECT_EQ(after.listings - before.listings, 3u);
    EXPECT_EQ(after.entries - before.entries, 4u);
}

TEST_F(CourseFoldersTest, ALookupSeesWhatChangedOnDiskSinceTheLastOne) {
    EXPECT_FALSE(platform::locatePath("movie\\NOTES.TXT").inWritableCopy);
    put(copy_ / "MOVIE" / "notes.txt", "copy notes"); // made by another program, in its own spelling
    platform::PathPlace place = platform::locatePath("movie\\NOTES.TXT");
    EXPECT_TRUE(place.inWritableCopy);
    EXPECT_EQ(place.read, copy_ / "MOVIE/notes.txt");

    fs::rename(copy_ / "MOVIE" / "notes.txt", copy_ / "MOVIE" / "Notes2.txt");
    place = platform::locatePath("movie\\NOTES.TXT");
    EXPECT_FALSE(place.inWritableCopy);
    EXPECT_EQ(place.read, course_ / "Movie/NOTES.TXT");
    EXPECT_EQ(place.write, copy_ / "MOVIE/NOTES.TXT") << "the copy's folder, whatever its spelling";
    EXPECT_EQ(platform::readPath("MOVIE\\notes2.TXT"), copy_ / "MOVIE/Notes2.txt");

    EXPECT_FALSE(platform::locatePath("DATA\\late.plv").inCourse);
    put(course_ / "DATA" / "Late.plv", "late");
    EXPECT_EQ(platform::readPath("DATA\\late.plv"), course_ / "DATA/Late.plv");
}
