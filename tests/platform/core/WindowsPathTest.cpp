/*
 * Checks how Windows-style names become paths on a disk that tells upper from lower case:
 * resolving, joining, wildcard matching, listing, confinement to a root and following links. Tests
 * that need files share a fixture, which gives each an emptied folder to fill before it calls the
 * code; the joining and wildcard tables need no files. The cost of a lookup is pinned too, by
 * reading running disk counters before and after it. One test changes the working folder of the
 * whole process and has to put it back.
 */
#include "platform/core/WindowsPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using platform::confinePath;
using platform::listFolder;
using platform::matchWildcard;
using platform::resolvePath;

namespace {

class WindowsPathTest : public ::testing::Test {
protected:
    // The folder is named after the running test and emptied first, so files left by an earlier
    // run cannot satisfy a lookup. Nothing removes it afterwards.
    void SetUp() override {
        root_ = fs::path(PARLAVO_TEST_TMP) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    // Parent folders are made first, since an ofstream does not create them. The spelling given
    // here is the one on disk, which the expected paths repeat.
    void touch(const fs::path& relative, const std::string& content = "x") {
        fs::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative) << content;
    }
    fs::path root_;
};

TEST_F(WindowsPathTest, OpensWindowsNameWhateverTheCaseOnDisk) {
    touch("data/chapter libraries/Chap01.trl", "library");
    const fs::path found = resolvePath("DATA\\Chapter Libraries\\CHAP01.TRL", root_);
    EXPECT_EQ(found, root_ / "data/chapter libraries/Chap01.trl");
    // Reading with >> stops at white space, so the content written above has to stay a single
    // word.
    std::ifstream in(found);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "library");
}

TEST_F(WindowsPathTest, ResolvesTable) {
    touch("Data/App.plv");
    touch("Data/Espa\xC3\xB1ol.usr"); // "Español" on disk, in UTF-8
    touch("Movie/x.mov");
    struct Case {
        const char* windows;
        const char* onDisk;
    };
    // A hex escape swallows every hex digit that follows it, so \xD1 can stand directly before O
    // but could not before a letter from A to F.
    const Case cases[] = {
        {".\\data\\APP.PLV", "Data/App.plv"},
        {"DATA/app.plv", "Data/App.plv"},
        {"Data\\\\App.plv", "Data/App.plv"},
        {"data\\ESPA\xD1OL.USR", "Data/Espa\xC3\xB1ol.usr"},  // cp1252 Ñ matches ñ on disk
        {"data\\new\\File.txt", "Data/new/File.txt"},        // missing parts stay as written
        {"MOVIE\\..\\DATA\\app.plv", "Movie/../Data/App.plv"},
    };
    for (const auto& c : cases) {
        // Path equality goes component by component and does not fold "..", so the MOVIE\.. row
        // shows that the lookup keeps it and still corrects the spelling of what follows.
        EXPECT_EQ(resolvePath(c.windows, root_), (root_ / c.onDisk)) << c.windows;
    }
    EXPECT_EQ(resolvePath("", root_), root_);
    EXPECT_EQ(resolvePath(".\\", ""), fs::path("."));
    // Separators and encoding change, the case does not: cp1252 byte F1 becomes the UTF-8 pair C3
    // B1, while DATA stays DATA.
    EXPECT_EQ(platform::toPosixPath("\\DATA\\Espa\xF1ol"), "/DATA/Espa\xC3\xB1ol");
}

// Needs a case-sensitive disk, where both folders can exist. "Data" matches neither exactly, and
// DATA sorts before data because D is 44 and d is 64 in hex.
TEST_F(WindowsPathTest, ExactSpellingWinsOverOtherCases) {
    touch("data/a.txt");
    touch("DATA/b.txt");
    EXPECT_EQ(resolvePath("DATA\\B.TXT", root_), root_ / "DATA/b.txt");
    EXPECT_EQ(resolvePath("data\\A.TXT", root_), root_ / "data/a.txt");
    EXPECT_EQ(resolvePath("Data\\b.txt", root_), root_ / "DATA/b.txt"); // first in byte order
}

TEST(WindowsPathJoin, AnEmptyBaseLeavesThePathRelative) {
    // One separator ends up between the parts: "/media/cd/" loses its last slash and gains a
    // backslash, giving "/media/cd\Movie". A base of "/" is kept as it is, and an empty base drops
    // the backslash that opens the relative part.
    const struct {
        const char* base;
        const char* relative;
        const char* joined;
    } cases[] = {
        {"", "Movie\\A.MOV", "Movie\\A.MOV"},
        {"", "\\Movie\\A.MOV", "Movie\\A.MOV"},
        {"/media/cd", "Movie\\A.MOV", "/media/cd\\Movie\\A.MOV"},
        {"/media/cd/", "Movie", "/media/cd\\Movie"},
        {"D:\\", "\\Movie", "D:\\Movie"},
        {"/", "Movie", "/Movie"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.relative);
        EXPECT_EQ(platform::joinWindowsPath(c.base, c.relative), c.joined);
    }
    // A separator put after the empty base would make the path absolute, to be looked up from the
    // top of the disk.
    EXPECT_TRUE(platform::resolvePath(platform::joinWindowsPath("", "Movie\\A.MOV")).is_relative());
}

TEST(WindowsWildcard, MatchesTable) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*.plv", "CHAPTER05.PLV", true}, {"*.plv", "global.plv", true},  {"*.plv", "plv", false},
        {"*.plv", "a.plvx", false},       {"*.*", "noext", true},         {"*", "", true},
        {"Chapter??.plv", "chapter51.PLV", true}, {"Chapter??.plv", "Chapter5.plv", true},
        {"Chapter??.plv", "Chapter512.plv", false}, {"a?c", "a.c", false}, {"*.", "noext", true},
        {"*.", "a.b", false},             {"data.*", "data", true},       {"*.txt", "a.txt.txt", true},
        {"*.*", "a.b.c", true},           {"?", "", true},                {"x?", "x", true},
        {"*a*b", "xaxxb", true},          {"*a*b", "xaxxbc", false},      {"\xC9*", "\xE9t\xE9", true},
        {"a?c", "abc", true},             {"abc", "abd", false},          {"**.usr", "x.usr", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(matchWildcard(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
    }
}

TEST_F(WindowsPathTest, ListsFolderByPattern) {
    touch("Data/App.plv");
    touch("Data/global.PLV");
    touch("Data/CHAPTER05.PLV");
    touch("Data/readme.txt");
    // A folder whose name fits the pattern is listed beside the files, told apart by isDirectory.
    fs::create_directories(root_ / "Data/sub.plv");
    const auto entries = listFolder(".\\DATA\\*.plv", root_);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, "App.plv");
    EXPECT_EQ(entries[1].name, "CHAPTER05.PLV");
    EXPECT_EQ(entries[2].name, "global.PLV");
    EXPECT_EQ(entries[3].name, "sub.plv");
    EXPECT_TRUE(entries[3].isDirectory);
    EXPECT_EQ(entries[1].path, root_ / "Data/CHAPTER05.PLV");
    EXPECT_TRUE(listFolder("nowhere\\*.*", root_).empty());
}

TEST_F(WindowsPathTest, ConfinementRefusesEscapes) {
    touch("root/Data/App.plv");
    touch("outside/secret.txt");
    // The confined root lies one level below the test folder, so "outside" is a real neighbour
    // that an escape could reach.
    const fs::path root = root_ / "root";
    fs::create_directory_symlink(root_ / "outside", root / "Data/escape");
    fs::create_directory_symlink(root / "Data", root / "inner");
    fs::create_symlink(root_ / "outside/not-yet", root / "dangling");
    struct Case {
        std::string name;
        bool allowed;
    };
    // Data\..\..\x goes one step down and two up, ending above the root. The zero-byte name needs
    // its length of 3: built from a plain C string it would end after "a".
    const Case cases[] = {
        {"DATA\\APP.PLV", true},
        {"Data\\new.usr", true},
        {"inner\\app.plv", true},          // a link that stays inside
        {"..\\x", false},
        {"Data\\..\\..\\x", false},
        {"\\etc\\passwd", false},
        {"/etc/passwd", false},
        {"C:\\x", false},
        {"c:x", false},
        {"\\\\server\\share", false},
        {"", false},
        {std::string("a\0b", 3), false},
        {"Data\\escape\\secret.txt", false}, // a link that leads out
        {"data\\ESCAPE\\new.txt", false},
        {"dangling", false},               // writing through it would create a file outside
    };
    for (const auto& c : cases) {
        EXPECT_EQ(confinePath(root, c.name).has_value(), c.allowed) << c.name;
    }
    EXPECT_EQ(*confinePath(root, "DATA\\APP.PLV"), root / "Data/App.plv");
}

// The questions a lookup asks the disk, counted from here on.
struct Questions {
    // Read when the object is made. The counters are not reset, so the methods give the difference
    // from this point.
    platform::DiskQuestions start = platform::diskQuestions();
    std::uint64_t entries() const { return platform::diskQuestions().entries - start.entries; }
    std::uint64_t listings() const { return platform::diskQuestions().listings - start.listings; }
};

TEST_F(WindowsPathTest, APathSpeltAsOnDiskTakesOneLookWhateverItsDepth) {
    touch("Data/Chapter Libraries/Chap01.trl");
    touch("Data/chapter libraries/other.trl"); // a second spelling of the folder, never taken here
    struct Case {
        const char* windows;
        const char* onDisk;
        std::uint64_t entries, listings;
    };
    // DATA\Chapter Libraries\Chap01.trl costs one try of the whole path and three of its
    // components, 4 entries, plus one listing to find Data. With New missing the tries are the
    // whole path, Data, Chapter Libraries and New; x.txt is not asked for.
    const Case cases[] = {
        {"Data\\Chapter Libraries\\Chap01.trl", "Data/Chapter Libraries/Chap01.trl", 1, 0},
        {"Data\\chapter libraries\\other.trl", "Data/chapter libraries/other.trl", 1, 0},
        // Spelt otherwise: the whole path is tried, then each component, listing where it differs.
        {"DATA\\Chapter Libraries\\Chap01.trl", "Data/Chapter Libraries/Chap01.trl", 4, 1},
        {"Data\\CHAPTER LIBRARIES\\Chap01.trl", "Data/Chapter Libraries/Chap01.trl", 4, 1},
        {"Data\\Chapter Libraries\\New\\x.txt", "Data/Chapter Libraries/New/x.txt", 4, 1},
        {"Data\\x.txt", "Data/x.txt", 2, 1}, // two components: looked up one by one
    };
    for (const Case& c : cases) {
        // Has to be made before resolvePath runs, and read after it.
        const Questions asked;
        EXPECT_EQ(resolvePath(c.windows, root_), root_ / c.onDisk) << c.windows;
        EXPECT_EQ(asked.entries(), c.entries) << c.windows;
        EXPECT_EQ(asked.listings(), c.listings) << c.windows;
    }
    // What the lookup saw, for callers that would otherwise ask again.
    const platform::PathLookup missing = platform::lookUpPath("data\\NEW\\x.txt", root_);
    EXPECT_FALSE(missing.complete);
    EXPECT_EQ(missing.found, 1u);
    EXPECT_TRUE(missing.missingListed) << "no spelling of NEW is there";
    const platform::PathLookup found = platform::lookUpPath("data\\chapter LIBRARIES\\CHAP01.TRL", root_);
    EXPECT_TRUE(found.complete);
    EXPECT_FALSE(found.lastSeenByName) << "the last name was only seen in a listing";
    // Names come back as spelt on disk. Two folders fit "chapter LIBRARIES", neither exactly, so
    // byte order picks the one with the capital C.
    EXPECT_EQ(found.names, (std::vector<std::string>{"Data", "Chapter Libraries", "Chap01.trl"}));
}

TEST_F(WindowsPathTest, RealPathAgreesWithTheLibrarysCanonicalForm) {
    touch("real/Data/App.plv");
    fs::create_directory_symlink(root_ / "real", root_ / "link");
    fs::create_symlink(root_ / "real/Data/App.plv", root_ / "file-link");
    fs::create_symlink(root_ / "nowhere", root_ / "dangling");
    const fs::path cases[] = {
        root_ / "real/Data/App.plv",
        root_ / "link/Data/App.plv",         // a folder link on the way
        root_ / "link/Data/../Data/App.plv", // ".." after a link goes to the target's parent
        root_ / "file-link",
        root_ / "link/Data/missing/x.txt",   // a missing tail is kept as written
        root_ / "dangling",
        root_ / "real/./Data/",
    };
    for (const fs::path& p : cases) {
        std::error_code ours, theirs;
        // The expected path is not written out but taken from the standard library, and the error
        // codes have to agree as well.
        EXPECT_EQ(platform::realPath(p, ours), fs::weakly_canonical(p, theirs)) << p;
        EXPECT_EQ(ours, theirs) << p;
    }
    // The working folder belongs to the whole process. The check below is an EXPECT, so the folder
    // is put back even when it fails; an ASSERT would return first and leave later tests in this
    // folder.
    const fs::path previous = fs::current_path();
    fs::current_path(root_ / "link");
    std::error_code ec;
    EXPECT_EQ(platform::realPath("Data/App.plv", ec), root_ / "real/Data/App.plv") << "relative to the working folder";
    fs::current_path(previous);
}

} // namespace
