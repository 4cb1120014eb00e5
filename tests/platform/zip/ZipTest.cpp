// Archives made by python's zipfile: unpacked byte for byte; damaged, truncated and unsafe ones
// refused with nothing written anywhere.
#include "framework/Unzip.h"
#include "platform/zip/ZipArchive.h"
#include "tests/support/ShellQuote.h"
#include "tests/support/TreeSnapshot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>

namespace fs = std::filesystem;
namespace zip = platform::zip;

namespace {

using testsupport::shellQuote;

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file, so a shorter text leaves no tail of the old one.
void writeAll(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Gives each test a folder named after it, with an empty "out" inside as the usual target. The
// archives lie beside "out", so a snapshot of root_ also shows anything written next to the
// target.
class ZipTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::path(PARLAVO_TEST_TMP) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The folder is cleared before a test and not after it, so the output of the last run
        // stays on disk until the next.
        fs::remove_all(root_);
        fs::create_directories(root_ / "out");
    }

    // Runs the python script with one quoted argument per entry, in archive order. An entry is
    // "name=content"; a prefix such as "store:", "random:" (the content is then a size in bytes),
    // "folder:", "link:" or "device:" asks for another kind. EXPECT is used because ASSERT cannot
    // return from a function that has a result.
    fs::path make(const std::string& name, const std::vector<std::string>& entries) {
        const fs::path file = root_ / name;
        std::string command = "/usr/bin/python3 " + shellQuote(MAKEZIP) + " " + shellQuote(file.string());
        for (const auto& e : entries) command += " " + shellQuote(e);
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return file;
    }

    fs::path root_;
};

TEST_F(ZipTest, GoodArchiveUnpacksByteForByte) {
    const fs::path archive =
        make("good.zip", {"a.txt=hello", "store:stored.bin=plain", "random:big.bin=300000", "folder:empty/",
                          "sub\\inner.txt=from a backslash name", "./dot/./x.txt=dots", "..hidden=not a parent"});
    TUnzip unzip;
    EXPECT_EQ(unzip.TestArchive(archive.string()), 1);
    unzip.m_strTargetFolder = (root_ / "out").string();
    ASSERT_EQ(unzip.ExtractAll(archive.string(), 1), 1);

    const auto tree = testsupport::snapshotTree(root_ / "out");
    EXPECT_EQ(tree.at("a.txt").bytes, "hello");
    EXPECT_EQ(tree.at("stored.bin").bytes, "plain");
    EXPECT_EQ(tree.at("big.bin").bytes.size(), 300000u);
    EXPECT_EQ(tree.at("sub/inner.txt").bytes, "from a backslash name");
    EXPECT_EQ(tree.at("dot/x.txt").bytes, "dots");
    EXPECT_EQ(tree.at("..hidden").bytes, "not a parent");
    EXPECT_EQ(tree.at("empty").kind, 'd');
    // No temporary file is left beside the unpacked ones.
    EXPECT_EQ(tree.size(), 9u) << testsupport::treeDifferences({}, tree);

    // The random file matches what python wrote into the archive.
    const std::string check = "/usr/bin/python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); "
                              "sys.exit(0 if z.read('big.bin')==open(sys.argv[2],'rb').read() else 1)\" " +
                              shellQuote(archive.string()) + " " + shellQuote((root_ / "out" / "big.bin").string());
    // Python exits with 0 only if both byte strings are equal, which the size check above cannot
    // tell.
    EXPECT_EQ(std::system(check.c_str()), 0);
}

TEST_F(ZipTest, OptionOneReplacesExistingFilesOtherOptionsKeepThem) {
    const fs::path archive = make("replace.zip", {"a.txt=new"});
    TUnzip unzip;
    unzip.m_strTargetFolder = (root_ / "out").string();
    writeAll(root_ / "out" / "a.txt", "old");
    // Keeping the existing file still counts as success, so the result 1 does not say that
    // something was written. This call has to come before the one with option 1, which replaces
    // the old text.
    ASSERT_EQ(unzip.ExtractAll(archive.string(), 0), 1);
    EXPECT_EQ(readAll(root_ / "out" / "a.txt"), "old");
    ASSERT_EQ(unzip.ExtractAll(archive.string(), 1), 1);
    EXPECT_EQ(readAll(root_ / "out" / "a.txt"), "new");
}

// Damage in the middle of the data (a CRC or inflate error), or an archive cut short.
TEST_F(ZipTest, DamagedAndTruncatedArchivesWriteNothing) {
    const fs::path good = make("good.zip", {"first.txt=whole", "random:second.bin=50000", "third.txt=end"});
    const std::string bytes = readAll(good);
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string flipped = bytes;
    // The 50000 random bytes make up nearly all of the archive, so its middle falls in their data
    // and not in a header. The exclusive-or with a value other than zero is sure to change the
    // byte.
    flipped[bytes.size() / 2] ^= 0x55; // inside second.bin's stored data
    // Losing the last 30 bytes breaks the end record, which takes at least 22, while the entries'
    // data stays whole. Half the file loses the directory and part of the data as well.
    std::vector<Case> cases = {
        {"flipped", flipped},
        {"truncated", bytes.substr(0, bytes.size() - 30)},
        {"half", bytes.substr(0, bytes.size() / 2)},
        {"empty", ""},
        {"not a zip", "PK\x03\x04 this is not an archive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = root_ / "damaged.zip";
        writeAll(file, c.bytes);
        // Taken after the damaged archive is written, so a difference can only come from the
        // TUnzip calls. As first.txt is sound and comes first, an extractor that wrote entries as
        // it read them would show up here.
        const auto before = testsupport::snapshotTree(root_);
        TUnzip unzip;
        unzip.m_strTargetFolder = (root_ / "out").string();
        EXPECT_EQ(unzip.TestArchive(file.string()), 0);
        EXPECT_EQ(unzip.ExtractAll(file.string(), 1), 0);
        const auto after = testsupport::snapshotTree(root_);
        EXPECT_EQ(before, after) << testsupport::treeDifferences(before, after);
    }
}

// One unsafe entry refuses the whole archive, before any of its good entries is written.
TEST_F(ZipTest, UnsafeEntriesRefuseTheWholeArchive) {
    struct Case {
        std::string entry;
        zip::ZipStatus status;
    };
    const std::vector<Case> cases = {
        {"../x=up", zip::ZipStatus::UnsafeName},
        {"/x=absolute", zip::ZipStatus::UnsafeName},
        {"C:\\x=drive", zip::ZipStatus::UnsafeName},
        {"c:x=drive relative", zip::ZipStatus::UnsafeName},
        {"a\\..\\..\\x=backslashes up", zip::ZipStatus::UnsafeName},
        {"a/../../x=slashes up", zip::ZipStatus::UnsafeName},
        {"\\x=backslash absolute", zip::ZipStatus::UnsafeName},
        {"link:evil=/etc/passwd", zip::ZipStatus::UnsafeEntry},
        {"link:inside=a.txt", zip::ZipStatus::UnsafeEntry},
        {"device:dev", zip::ZipStatus::UnsafeEntry},
    };
    // Made once for all cases: no case may write anything, so the target has to stay empty
    // throughout.
    fs::create_directories(root_ / "out" / "a");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        // The bad entry stands between two good ones, so a check made entry by entry during
        // unpacking would already have written good-before.txt. The links are refused wherever
        // they point, even at a name inside the folder.
        const fs::path archive = make("unsafe.zip", {"good-before.txt=1", c.entry, "good-after.txt=2"});
        // The target is two levels down, so every escape tried lands inside root_ (or at "/x").
        const auto before = testsupport::snapshotTree(root_);
        // The zip functions tell which rule was broken; TUnzip, tried below on the same archive,
        // answers only 0.
        zip::ZipResult result = zip::extractArchive(archive, root_ / "out" / "a", true);
        EXPECT_EQ(result.status, c.status) << result.detail;
        EXPECT_EQ(zip::testArchive(archive).status, c.status);
        TUnzip unzip;
        unzip.m_strTargetFolder = (root_ / "out" / "a").string();
        EXPECT_EQ(unzip.ExtractAll(archive.string(), 1), 0);
        EXPECT_EQ(unzip.TestArchive(archive.string()), 0);
        const auto after = testsupport::snapshotTree(root_);
        EXPECT_EQ(before, after) << testsupport::treeDifferences(before, after);
        // The absolute names would land outside root_, where the snapshots cannot see them.
        EXPECT_FALSE(fs::exists("/x"));
    }
}

TEST_F(ZipTest, MissingTargetFolderGivesZero) {
    const fs::path archive = make("good.zip", {"a.txt=hello"});
    TUnzip unzip;
    unzip.m_strTargetFolder = (root_ / "nowhere").string();
    EXPECT_EQ(unzip.ExtractAll(archive.string(), 1), 0);
    // The target folder must exist beforehand: extraction fails and does not create it.
    EXPECT_FALSE(fs::exists(root_ / "nowhere"));
    EXPECT_EQ(unzip.TestArchive((root_ / "missing.zip").string()), 0);
}

TEST_F(ZipTest, SizeLimitsRefuseBeforeReading) {
    const fs::path archive = make("sizes.zip", {"random:one.bin=5000", "random:two.bin=5000", "three.txt=x"});
    struct Case {
        const char* name;
        zip::ZipLimits limits;
        zip::ZipStatus status;
    };
    // The limits are the number of entries, the size of one entry and the size of all together.
    // The archive holds 3 entries of 5000 + 5000 + 1 = 10001 bytes, so the first case sits exactly
    // on all three limits and passes, and each other case lowers one of them by 1.
    const std::vector<Case> cases = {
        {"fits", {3, 5000, 10001}, zip::ZipStatus::Ok},
        {"too many entries", {2, 5000, 10001}, zip::ZipStatus::TooLarge},
        {"one entry too big", {3, 4999, 10001}, zip::ZipStatus::TooLarge},
        {"too big in all", {3, 5000, 10000}, zip::ZipStatus::TooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the three.txt unpacked by the first case would still be there and fail the
        // later ones.
        fs::remove_all(root_ / "out");
        fs::create_directories(root_ / "out");
        EXPECT_EQ(zip::extractArchive(archive, root_ / "out", true, c.limits).status, c.status);
        EXPECT_EQ(fs::exists(root_ / "out" / "three.txt"), c.status == zip::ZipStatus::Ok);
    }
}

// A directory that lies about an entry's size (a "zip bomb" in small) is damage, caught while
// reading and before anything is renamed into place.
TEST_F(ZipTest, EntryLongerThanItsDirectorySaysIsDamaged) {
    // a.txt is stored uncompressed, so its ten bytes stand in the archive as they are and only the
    // directory's claim about them is changed.
    const fs::path archive = make("liar.zip", {"store:a.txt=0123456789", "b.txt=fine"});
    std::string bytes = readAll(archive);
    // Patch the central directory's uncompressed size of a.txt from 10 to 4.
    const auto central = bytes.find("PK\x01\x02");
    // The first match is the directory entry of a.txt, since it was added first.
    ASSERT_NE(central, std::string::npos);
    // The uncompressed size is a 4-byte little-endian field at offset 24 of a directory entry. 10
    // fits in its lowest byte, so changing that byte alone makes it 4.
    bytes[central + 24] = 4;
    writeAll(archive, bytes);
    EXPECT_FALSE(zip::testArchive(archive));
    EXPECT_FALSE(zip::extractArchive(archive, root_ / "out", true));
    // b.txt is sound but must not appear either: one damaged entry holds back all of them.
    EXPECT_TRUE(fs::is_empty(root_ / "out"));
}

TEST_F(ZipTest, MemoryArchiveUnpacksToChosenPlaces) {
    // The bytes are a named variable declared before the archive, so they outlive it.
    const std::string bytes = readAll(make("mem.zip", {"keep/a.txt=A", "skip/b.txt=B"}));
    std::unique_ptr<zip::ZipArchive> archive;
    ASSERT_TRUE(zip::ZipArchive::openMemory(
        {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, archive));
    ASSERT_EQ(archive->entries().size(), 2u);
    EXPECT_EQ(archive->entries()[0].name, "keep/a.txt");
    // The callback decides for each entry: no value skips it, and a path is used as the full
    // target, unrelated to the name in the archive. The folders "deep" and "er" do not exist yet,
    // so extract has to make them.
    ASSERT_TRUE(archive->extract(
        [&](const zip::ZipEntry& e) -> std::optional<fs::path> {
            if (e.name.starts_with("skip/")) return std::nullopt;
            return root_ / "out" / "deep" / "er" / fs::path(e.name).filename();
        },
        true));
    EXPECT_EQ(readAll(root_ / "out" / "deep" / "er" / "a.txt"), "A");
    EXPECT_FALSE(fs::exists(root_ / "out" / "skip"));
}

// Backslashes become slashes, and empty and "." parts drop out, as does a trailing slash. A part
// that is exactly ".." refuses the name even where it would stay inside, as in "a/..", while "..a"
// and "b.." are ordinary names. Absolute names, drive letters and names with nothing left, such as
// "./", give no value.
TEST(ZipNames, Mapping) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"a/b.txt", "a/b.txt"},     {"a\\b.txt", "a/b.txt"}, {"./a//b", "a/b"},      {"dir/", "dir"},
        {"..a/b..", "..a/b.."},     {"..", std::nullopt},    {"a/..", std::nullopt}, {"/a", std::nullopt},
        {"\\\\host\\share", std::nullopt}, {"Z:a", std::nullopt}, {"", std::nullopt}, {"./", std::nullopt},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(zip::mapEntryName(in), out) << in;
    }
}

} // namespace
