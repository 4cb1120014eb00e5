#include "StorageTestSupport.h"

#include "platform/storage/CompoundFile.h"

#include <sys/stat.h>

#include <atomic>
#include <thread>

using namespace platform::storage;
using namespace storage_test;

namespace {

struct SizeCase {
    const char* name;
    std::size_t size;
};

// The edges of the mini stream (64-byte mini sectors below 4096 bytes) and of the FAT: a stream over
// 8 MB needs more FAT sectors than the header can list, so the DIFAT is written and read too.
const SizeCase kSizes[] = {
    {"empty", 0},     {"one", 1},          {"mini63", 63},      {"mini64", 64},
    {"mini65", 65},   {"below4096", 4095}, {"exactly4096", 4096}, {"above4096", 4097},
    {"sector513", 513 * 9}, {"over8MB", 8 * 1024 * 1024 + 3},
};

CompoundFile openRead(const fs::path& path) {
    CompoundFile file;
    std::string detail;
    EXPECT_EQ(CompoundFile::open(path, OpenMode::Read, file, &detail), Status::Ok) << detail;
    return file;
}

} // namespace

TEST(CompoundFile, RoundTripKeepsEverySizeNestedStoragesAndNames) {
    const fs::path path = scratch() / "sizes.cfb";
    {
        CompoundFile file;
        ASSERT_EQ(CompoundFile::create(path, file), Status::Ok);
        Storage root = file.root();
        std::uint32_t seed = 1;
        for (const SizeCase& c : kSizes) {
            putStream(root, c.name, pattern(c.size, seed++));
        }
        Storage outer, inner;
        ASSERT_EQ(root.createStorage("Äußere Ebene", outer), Status::Ok);
        ASSERT_EQ(outer.createStorage("内側", inner), Status::Ok);
        putStream(inner, "Fichier élevé", pattern(5000, 99));
        putStream(inner, "tiny", pattern(10, 98));
        ASSERT_EQ(file.commit(), Status::Ok);
    }
    CompoundFile file = openRead(path);
    std::uint32_t seed = 1;
    for (const SizeCase& c : kSizes) {
        Stream stream;
        ASSERT_EQ(file.root().openStream(c.name, stream), Status::Ok) << c.name;
        EXPECT_EQ(stream.size(), c.size) << c.name;
        EXPECT_EQ(readAll(stream), pattern(c.size, seed++)) << c.name;
    }
    Stream nested;
    ASSERT_EQ(openPath(file, "Äußere Ebene/内側/Fichier élevé", nested), Status::Ok);
    EXPECT_EQ(readAll(nested), pattern(5000, 99));
    ASSERT_EQ(openPath(file, "Äußere Ebene/内側/tiny", nested), Status::Ok);
    EXPECT_EQ(readAll(nested), pattern(10, 98));

    ElementInfo info;
    ASSERT_EQ(file.root().find("Äußere Ebene", &info), Status::Ok);
    EXPECT_EQ(info.type, ElementType::Storage);
    EXPECT_GT(info.creationTime, unixSecondsToFileTime(1600000000));
    EXPECT_GE(info.modificationTime, info.creationTime); // adding children touches it
}

// A directory of more than 64 KB (a store of the zeroed kind, read in without being cleared), opened
// twice so that the second read lands on the block the first gave back: every entry reads as written.
TEST(CompoundFile, ALargeDirectoryReadsWholeOnEveryOpen) {
    const fs::path path = scratch() / "large-directory.cfb";
    constexpr int kStreams = 600; // 601 entries of 128 bytes
    const auto name = [](int i) { return "stream " + std::to_string(i); };
    {
        CompoundFile file;
        ASSERT_EQ(CompoundFile::create(path, file), Status::Ok);
        Storage root = file.root();
        for (int i = 0; i < kStreams; ++i) putStream(root, name(i), pattern(static_cast<std::size_t>(i % 7), static_cast<std::uint32_t>(i)));
        ASSERT_EQ(file.commit(), Status::Ok);
    }
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open);
        CompoundFile file = openRead(path);
        for (int i = 0; i < kStreams; ++i) {
            Stream stream;
            ASSERT_EQ(file.root().openStream(name(i), stream), Status::Ok) << name(i);
            EXPECT_EQ(readAll(stream), pattern(static_cast<std::size_t>(i % 7), static_cast<std::uint32_t>(i))) << name(i);
        }
    }
}

TEST(CompoundFile, NamesMatchAsTheFormatComparesThem) {
    const fs::path path = scratch() / "names.cfb";
    CompoundFile file;
    ASSERT_EQ(CompoundFile::create(path, file), Status::Ok);
    Storage root = file.root();
    putStream(root, "Courses", pattern(3, 1));
    putStream(root, "COURSES", pattern(4, 2)); // same element: replaced
    putStream(root, "zz", pattern(1, 3));
    putStream(root, "élan", pattern(1, 4));
    putStream(root, "Progress", pattern(1, 5));
    ASSERT_EQ(file.commit(), Status::Ok);

    CompoundFile read = openRead(path);
    std::vector<std::string> names;
    for (const ElementInfo& e : read.root().elements()) {
        names.push_back(e.name);
    }
    // Shorter names sort first, then by upper case.
    EXPECT_EQ(names, (std::vector<std::string>{"zz", "élan", "COURSES", "Progress"}));
    Stream stream;
    EXPECT_EQ(read.root().openStream("courses", stream), Status::Ok);
    EXPECT_EQ(readAll(stream), pattern(4, 2));
    EXPECT_EQ(read.root().openStream("ÉLAN", stream), Status::Ok);
    EXPECT_EQ(read.root().openStream("Course", stream), Status::NotFound);
}

TEST(CompoundFile, ReplacingOneStreamKeepsEveryOtherStreamIdentical) {
    const fs::path path = scratch() / "replace.cfb";
    const std::vector<std::pair<std::string, std::size_t>> streams = {
        {"Info", 300}, {"Courses", 4096}, {"Dictionary", 70000}, {"Progress", 12}, {"Empty", 0}};
    {
        CompoundFile file;
        ASSERT_EQ(CompoundFile::create(path, file), Status::Ok);
        Storage root = file.root();
        std::uint32_t seed = 10;
        for (const auto& [name, size] : streams) {
            putStream(root, name, pattern(size, seed++));
        }
        ASSERT_EQ(file.commit(), Status::Ok);
    }
    for (int round = 0; round < 2; ++round) {
        CompoundFile file;
        ASSERT_EQ(CompoundFile::open(path, OpenMode::Update, file), Status::Ok);
        Storage root = file.root();
        putStream(root, "Progress", pattern(5000 + round, 77));
        ASSERT_EQ(file.commit(), Status::Ok);
    }
    CompoundFile file = openRead(path);
    std::uint32_t seed = 10;
    for (const auto& [name, size] : streams) {
        Stream stream;
        ASSERT_EQ(file.root().openStream(name, stream), Status::Ok);
        EXPECT_EQ(readAll(stream), name == "Progress" ? pattern(5001, 77) : pattern(size, seed)) << name;
        ++seed;
    }
    EXPECT_EQ(file.root().elements().size(), streams.size());
}

TEST(CompoundFile, CommitTwiceAndKeepUsingHandles) {
    const fs::path path = scratch() / "twice.cfb";
    CompoundFile file;
    ASSERT_EQ(CompoundFile::create(path, file), Status::Ok);
    Storage root = file.root();
    Stream stream;
    ASSERT_EQ(root.createStream("Data", stream), Status::Ok);
    stream.write("abc", 3);
    ASSERT_EQ(file.commit(), Status::Ok);
    stream.write("def", 3);
    ASSERT_EQ(file.commit(), Status::Ok);
    Stream read;
    ASSERT_EQ(openRead(path).root().openStream("Data", read), Status::Ok);
    const Bytes bytes = readAll(read);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abcdef");
}

TEST(CompoundFile, ClonesAndRepeatedOpensHaveTheirOwnPosition) {
    const fs::path path = scratch() / "clones.cfb";
    {
        CompoundFile file;
        ASSERT_EQ(CompoundFile::create(path, file), Status::Ok);
        Storage root = file.root();
        putStream(root, "Sound", pattern(10000, 5));
        ASSERT_EQ(file.commit(), Status::Ok);
    }
    const Bytes expected = pattern(10000, 5);
    CompoundFile file = openRead(path);
    Stream first, second;
    ASSERT_EQ(file.root().openStream("Sound", first), Status::Ok);
    ASSERT_EQ(file.root().openStream("sound", second), Status::Ok);
    Bytes buffer(100);
    ASSERT_EQ(first.read(buffer.data(), 100), 100u);
    Stream clone = first.clone();
    EXPECT_EQ(clone.position(), 100u);
    clone.seek(0, SeekOrigin::Begin);
    ASSERT_EQ(clone.read(buffer.data(), 50), 50u);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 50, expected.begin()));
    EXPECT_EQ(first.position(), 100u);
    EXPECT_EQ(second.position(), 0u);
    ASSERT_EQ(first.read(buffer.data(), 100), 100u);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), expected.begin() + 100));
}

TEST(CompoundFile, SeekFollowsTheStreamRules) {
    const fs::path path = scratch() / "seek.cfb";
    CompoundFile file;
    ASSERT_EQ(CompoundFile::create(path, file), Status::Ok);
    Storage root = file.root();
    putStream(root, "Ten", pattern(10, 1));
    Stream stream;
    ASSERT_EQ(root.openStream("Ten", stream), Status::Ok);
    std::uint64_t position = 0;
    EXPECT_EQ(stream.seek(-2, SeekOrigin::End, &position), Status::Ok);
    EXPECT_EQ(position, 8u);
    EXPECT_EQ(stream.seek(-9, SeekOrigin::Current, &position), Status::InvalidArgument);
    EXPECT_EQ(stream.position(), 8u);
    std::uint8_t buffer[8];
    EXPECT_EQ(stream.read(buffer, 8), 2u);
    EXPECT_EQ(stream.seek(15, SeekOrigin::Begin, &position), Status::Ok);
    EXPECT_EQ(stream.read(buffer, 8), 0u);
    // A write past the end fills the gap with zeros.
    EXPECT_EQ(stream.write("x", 1), 1u);
    EXPECT_EQ(stream.size(), 16u);
    EXPECT_EQ(stream.setSize(4), Status::Ok);
    EXPECT_EQ(stream.size(), 4u);
}

TEST(CompoundFile, TwoThreadsReadOneFileAtOnce) {
    const fs::path path = scratch() / "threads.cfb";
    {
        CompoundFile file;
        ASSERT_EQ(CompoundFile::create(path, file), Status::Ok);
        Storage root = file.root();
        putStream(root, "Big", pattern(300000, 7));
        putStream(root, "Small", pattern(3000, 8));
        ASSERT_EQ(file.commit(), Status::Ok);
    }
    CompoundFile file = openRead(path);
    Stream big, small;
    ASSERT_EQ(file.root().openStream("Big", big), Status::Ok);
    ASSERT_EQ(file.root().openStream("Small", small), Status::Ok);
    std::atomic<int> mismatches{0};
    auto reader = [&](Stream stream, std::size_t size, std::uint32_t seed) {
        const Bytes expected = pattern(size, seed);
        Bytes buffer(777);
        for (int i = 0; i < 400; ++i) {
            const std::uint64_t offset = (static_cast<std::uint64_t>(i) * 7919) % size;
            std::size_t done = 0;
            stream.readAt(offset, buffer.data(), buffer.size(), &done);
            if (done != std::min<std::size_t>(buffer.size(), size - offset) ||
                !std::equal(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(done),
                            expected.begin() + static_cast<std::ptrdiff_t>(offset))) {
                ++mismatches;
            }
        }
    };
    std::thread a(reader, big.clone(), 300000, 7);
    std::thread b(reader, big.clone(), 300000, 7);
    std::thread c(reader, small.clone(), 3000, 8);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(mismatches.load(), 0);
}

// Storages never listed before are listed and opened by several threads at once, each seeing
// every element and the same bytes.
TEST(CompoundFile, ThreadsOpenStoragesNoneListedBefore) {
    const fs::path path = scratch() / "lazy-threads.cfb";
    constexpr int kStreams = 40;
    {
        CompoundFile file;
        ASSERT_EQ(CompoundFile::create(path, file), Status::Ok);
        Storage root = file.root();
        Storage outer, inner;
        ASSERT_EQ(root.createStorage("Outer", outer), Status::Ok);
        ASSERT_EQ(outer.createStorage("Inner", inner), Status::Ok);
        for (int i = 0; i < kStreams; ++i) {
            putStream(inner, "S" + std::to_string(i), pattern(100 + 50 * i, i));
        }
        ASSERT_EQ(file.commit(), Status::Ok);
    }
    CompoundFile file = openRead(path);
    std::atomic<int> faults{0};
    auto reader = [&](int first) {
        for (int k = 0; k < kStreams; ++k) {
            const int i = (first + k) % kStreams;
            Stream stream;
            Storage outer, inner;
            if (file.root().openStorage("Outer", outer) != Status::Ok || outer.openStorage("Inner", inner) != Status::Ok ||
                inner.elements().size() != kStreams || inner.openStream("S" + std::to_string(i), stream) != Status::Ok ||
                readAll(stream) != pattern(100 + 50 * i, i)) {
                ++faults;
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back(reader, t * 10);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(faults.load(), 0);
}

// A change made in a file opened for update keeps whatever was not looked at, however deep.
TEST(CompoundFile, UpdateKeepsStoragesNeverOpened) {
    const fs::path path = scratch() / "unopened.cfb";
    {
        CompoundFile file;
        ASSERT_EQ(CompoundFile::create(path, file), Status::Ok);
        Storage root = file.root();
        Storage a, b;
        ASSERT_EQ(root.createStorage("A", a), Status::Ok);
        ASSERT_EQ(a.createStorage("B", b), Status::Ok);
        putStream(b, "Deep", pattern(5000, 1));
        putStream(a, "Mid", pattern(30, 2));
        ASSERT_EQ(file.commit(), Status::Ok);
    }
    {
        CompoundFile file;
        ASSERT_EQ(CompoundFile::open(path, OpenMode::Update, file), Status::Ok);
        Storage root = file.root();
        putStream(root, "Top", pattern(10, 3));
        ASSERT_EQ(file.commit(), Status::Ok);
    }
    CompoundFile file = openRead(path);
    const std::pair<const char*, Bytes> expected[] = {
        {"A/B/Deep", pattern(5000, 1)}, {"A/Mid", pattern(30, 2)}, {"Top", pattern(10, 3)}};
    for (const auto& [name, bytes] : expected) {
        Stream stream;
        ASSERT_EQ(openPath(file, name, stream), Status::Ok) << name;
        EXPECT_EQ(readAll(stream), bytes) << name;
    }
}

TEST(CompoundFile, ElementsAreCreatedReplacedAndRemoved) {
    const fs::path path = scratch() / "edit.cfb";
    CompoundFile file;
    ASSERT_EQ(CompoundFile::create(path, file), Status::Ok);
    Storage root = file.root();
    Storage folder, again;
    ASSERT_EQ(root.createStorage("Sound", folder), Status::Ok);
    putStream(folder, "Hello", pattern(20, 1));
    ASSERT_EQ(root.createStorage("SOUND", again), Status::Ok); // opens the existing one
    EXPECT_EQ(again.elements().size(), 1u);
    putStream(root, "Text", pattern(5, 2));

    Stream stream;
    EXPECT_EQ(root.createStream("Sound", stream), Status::AlreadyExists);
    EXPECT_EQ(root.createStorage("Text", again), Status::AlreadyExists);
    EXPECT_EQ(root.openStream("Sound", stream), Status::NotFound);
    EXPECT_EQ(root.openStorage("Text", again), Status::NotFound);
    for (const char* bad : {"", "a/b", "a\\b", "a:b", "a!b", "0123456789012345678901234567890x"}) {
        EXPECT_EQ(root.createStream(bad, stream), Status::InvalidName) << bad;
    }
    EXPECT_EQ(root.createStream("0123456789012345678901234567890", stream), Status::Ok); // 31 is the limit
    EXPECT_EQ(root.createStream(std::string("\xC3\x28"), stream), Status::InvalidName); // not UTF-8

    EXPECT_EQ(root.remove("sound"), Status::Ok);
    EXPECT_EQ(root.remove("Sound"), Status::NotFound);
    EXPECT_EQ(folder.createStream("Late", stream), Status::ReadOnly); // its storage is gone
    ASSERT_EQ(file.commit(), Status::Ok);

    CompoundFile read = openRead(path);
    EXPECT_EQ(read.root().elements().size(), 2u);
    EXPECT_EQ(read.root().find("Sound"), Status::NotFound);
}

TEST(CompoundFile, ReadOnlyOpensRefuseChanges) {
    const fs::path dir = scratch();
    const fs::path path = dir / "ro.cfb";
    {
        CompoundFile file;
        ASSERT_EQ(CompoundFile::create(path, file), Status::Ok);
        Storage root = file.root();
        putStream(root, "Info", pattern(10, 1));
        ASSERT_EQ(file.commit(), Status::Ok);
    }
    CompoundFile file = openRead(path);
    Storage root = file.root();
    Stream stream;
    EXPECT_EQ(root.createStream("New", stream), Status::ReadOnly);
    EXPECT_EQ(root.remove("Info"), Status::ReadOnly);
    ASSERT_EQ(root.openStream("Info", stream), Status::Ok);
    EXPECT_EQ(stream.write("x", 1), 0u);
    EXPECT_EQ(stream.lastStatus(), Status::ReadOnly);
    EXPECT_EQ(file.commit(), Status::ReadOnly);

    // A file without write permission cannot be opened for update.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    CompoundFile update;
    EXPECT_EQ(CompoundFile::open(path, OpenMode::Update, update), Status::ReadOnly);
    EXPECT_EQ(CompoundFile::open(path, OpenMode::Read, update), Status::Ok);
}

TEST(CompoundFile, OpenTellsMissingFoldersAndForeignFilesApart) {
    const fs::path dir = scratch();
    writeFile(dir / "text.txt", Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
    writeFile(dir / "empty", Bytes{});
    CompoundFile file;
    std::string detail;
    EXPECT_EQ(CompoundFile::open(dir / "missing.cfb", OpenMode::Read, file, &detail), Status::FileNotFound);
    EXPECT_NE(detail.find("missing.cfb"), std::string::npos);
    EXPECT_EQ(CompoundFile::open(dir, OpenMode::Read, file), Status::AccessDenied);
    EXPECT_EQ(CompoundFile::open(dir / "text.txt", OpenMode::Read, file), Status::NotCompoundFile);
    EXPECT_EQ(CompoundFile::open(dir / "empty", OpenMode::Read, file), Status::NotCompoundFile);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(CompoundFile::probe(dir / "missing.cfb"), Status::FileNotFound);
    EXPECT_EQ(CompoundFile::probe(dir / "text.txt"), Status::NotCompoundFile);
    EXPECT_EQ(statusText(Status::NotCompoundFile), "not a compound file");
}

TEST(CompoundFile, FailedCommitLeavesThePreviousFileAlone) {
    const fs::path dir = scratch();
    const fs::path path = dir / "keep.cfb";
    {
        CompoundFile file;
        ASSERT_EQ(CompoundFile::create(path, file), Status::Ok);
        Storage root = file.root();
        putStream(root, "Good", pattern(9000, 1));
        putStream(root, "Bad", pattern(9000, 2));
        ASSERT_EQ(file.commit(), Status::Ok);
    }
    // Point the last FAT link of the "Bad" stream outside the file: the file still opens (streams
    // are read lazily), but the commit cannot copy that stream and must fail cleanly.
    Bytes bytes = readFile(path);
    // Our writer puts the one FAT sector first and the directory second; entry 1 is "Bad" (shorter
    // names sort first).
    const std::size_t fat = 512;
    const std::size_t badEntry = 1024 + 128;
    ASSERT_EQ(bytes[badEntry], 'B');
    const std::uint32_t start = bytes[badEntry + 116] | (bytes[badEntry + 117] << 8);
    bytes[fat + 4 * start] = 0x00;
    bytes[fat + 4 * start + 1] = 0x10; // sector 4096: far past the end
    bytes[fat + 4 * start + 2] = 0x00;
    bytes[fat + 4 * start + 3] = 0x00;
    writeFile(path, bytes);

    CompoundFile file;
    ASSERT_EQ(CompoundFile::open(path, OpenMode::Update, file), Status::Ok);
    Storage root = file.root();
    putStream(root, "New", pattern(100, 3));
    std::string detail;
    EXPECT_EQ(file.commit(&detail), Status::Corrupt);
    EXPECT_EQ(readFile(path), bytes);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) {
        ++files;
    }
    EXPECT_EQ(files, 1u); // no temporary file left behind
}

TEST(CompoundFile, CommitKeepsThePermissionsOfTheReplacedFile) {
    const fs::path path = scratch() / "perm.cfb";
    CompoundFile file;
    ASSERT_EQ(CompoundFile::create(path, file), Status::Ok);
    ASSERT_EQ(file.commit(), Status::Ok);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(file.commit(), Status::Ok);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}
