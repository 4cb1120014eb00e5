// Damaged and foreign files: every one must end in a clear status, without a crash, a hang or a
// huge allocation. Each case patches a small valid file whose layout our writer fixes:
//   sector 0 FAT, 1-2 directory, 3 mini FAT, 4 mini stream, 5-14 the stream "Big";
//   entries 0 root, 1 "Big", 2 "Dir", 3 "Tiny", 4 "Dir/In".
#include "StorageTestSupport.h"

#include "platform/storage/CompoundFile.h"

#include <algorithm>
#include <functional>

using namespace platform::storage;
using namespace storage_test;

namespace {

// The header fills the first 512 bytes of the file, so sector n begins at 512 * (n + 1): the FAT
// in sector 0 is at 512, the directory in sector 1 at 1024, the mini FAT in sector 3 at 2048.
constexpr std::size_t kFat = 512;
constexpr std::size_t kDirectory = 1024;
constexpr std::size_t kMiniFat = 2048;

// A directory entry takes 128 bytes, four to a sector. Entry 4 is at 1024 + 512 = 1536, the start
// of the directory's second sector. The plain sum holds only while the two directory sectors lie
// next to each other in the file.
std::size_t entry(std::size_t id) {
    return kDirectory + 128 * id;
}

// Writes the value low byte first, as the format stores its numbers. The offset is not checked, so
// all four bytes must already exist; a case that patches further out has to resize the buffer
// first.
void put32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// The sizes decide where the data goes. 5000 bytes need ten 512-byte sectors of their own, 5 to
// 14, while the 100 and 10 bytes are small enough for the mini stream. Changing a size moves the
// offsets that the cases patch.
const Bytes kBig = pattern(5000, 1);
const Bytes kTiny = pattern(100, 2);
const Bytes kIn = pattern(10, 3);

// Leaves valid.cfb in the folder as well as returning its bytes, so a test can reopen the
// undamaged file. The checks are EXPECT because ASSERT cannot be used in a function that returns a
// value.
Bytes validFile(const fs::path& dir) {
    const fs::path path = dir / "valid.cfb";
    CompoundFile file;
    EXPECT_EQ(CompoundFile::create(path, file), Status::Ok);
    Storage root = file.root();
    Storage folder;
    EXPECT_EQ(root.createStorage("Dir", folder), Status::Ok);
    putStream(root, "Big", kBig);
    putStream(root, "Tiny", kTiny);
    putStream(folder, "In", kIn);
    EXPECT_EQ(file.commit(), Status::Ok);
    return readFile(path);
}

// Opens the file and reads every stream. Ok only when all of it opened and read back exactly.
Status openAndReadAll(const fs::path& path) {
    CompoundFile file;
    if (const Status status = CompoundFile::open(path, OpenMode::Read, file); status != Status::Ok) {
        return status;
    }
    const std::pair<const char*, const Bytes*> streams[] = {{"Big", &kBig}, {"Tiny", &kTiny}, {"Dir/In", &kIn}};
    for (const auto& [name, expected] : streams) {
        Stream stream;
        if (const Status status = openPath(file, name, stream); status != Status::Ok) {
            return status;
        }
        const Bytes got = readAll(stream);
        // readAll hands back bytes only, so damage met while following a stream's chain shows up
        // in the stream's own status. It is looked at before the bytes are compared, since a
        // failed read may be short.
        if (stream.lastStatus() != Status::Ok) {
            return stream.lastStatus();
        }
        // Wrong bytes under an Ok status fail the running test right here, whatever status the
        // caller expects.
        EXPECT_EQ(got, *expected) << name << " read back different bytes";
    }
    return Status::Ok;
}

struct DamageCase {
    const char* name;
    std::function<void(Bytes&)> damage;
    Status expected;
    const char* why; // in the open's explanation, when the open itself fails
};

} // namespace

TEST(CompoundFileBadInput, TheValidFileHasTheLayoutTheCasesAssume) {
    const fs::path dir = scratch();
    const Bytes bytes = validFile(dir);
    // One header block and sectors 0 to 14 make 16 blocks of 512 bytes.
    ASSERT_EQ(bytes.size(), 16u * 512);
    EXPECT_EQ(bytes[entry(1)], 'B');
    EXPECT_EQ(bytes[entry(2)], 'D');
    EXPECT_EQ(bytes[entry(3)], 'T');
    EXPECT_EQ(bytes[entry(4)], 'I');
    EXPECT_EQ(bytes[entry(1) + 116], 5); // first sector of "Big"
    EXPECT_EQ(openAndReadAll(dir / "valid.cfb"), Status::Ok);
}

TEST(CompoundFileBadInput, DamagedStructuresGiveAClearStatus) {
    const fs::path dir = scratch();
    const Bytes valid = validFile(dir);
    // FAT entry n is at kFat + 4 * n and names the sector that follows sector n. Pointing 7 at 6
    // makes "Big" run 5, 6, 7, 6 and so on; ending the chain at 8 leaves four sectors, 2048 of the
    // 5000 bytes. Offsets below 512 are header fields, and those added to entry() are fields of
    // one directory entry.
    const DamageCase cases[] = {
        {"FAT chain loops onto itself", [](Bytes& b) { put32(b, kFat + 4 * 7, 6); }, Status::Corrupt, ""},
        {"FAT chain points outside the file", [](Bytes& b) { put32(b, kFat + 4 * 5, 4000); }, Status::Corrupt, ""},
        {"FAT chain ends early", [](Bytes& b) { put32(b, kFat + 4 * 8, 0xFFFFFFFE); }, Status::Corrupt, ""},
        {"directory chain loops", [](Bytes& b) { put32(b, kFat + 4 * 2, 1); }, Status::Corrupt, "sector chain loops"},
        {"first directory sector outside the file", [](Bytes& b) { put32(b, 48, 70000); }, Status::Corrupt, "outside the file"},
        {"sibling link back to an ancestor", [](Bytes& b) { put32(b, entry(1) + 68, 2); }, Status::Corrupt, "directory entries loop"},
        {"child link back to the root", [](Bytes& b) { put32(b, entry(2) + 76, 0); }, Status::Corrupt, "directory entries loop"},
        {"sibling link outside the directory", [](Bytes& b) { put32(b, entry(3) + 72, 99999); }, Status::Corrupt, "directory link outside"},
        {"link to an unused entry", [](Bytes& b) { put32(b, entry(3) + 72, 6); }, Status::Corrupt, "unused entry"},
        {"unused entry's own links are not followed",
         [](Bytes& b) {
             // Entry 3 leads to the unused entry 6, whose own link goes back to entry 1. The
             // expected text names the unused entry and not a loop, which shows that the reader
             // stops at 6 before it follows anything from there.
             put32(b, entry(3) + 72, 6);
             put32(b, entry(6) + 68, 1);
         },
         Status::Corrupt, "unused entry"},
        {"unused entry's name length is not looked at", [](Bytes& b) { b[entry(6) + 64] = 200; }, Status::Ok, ""},
        {"directory sectors in the file in another order",
         [](Bytes& b) {
             // The directory's second sector first: its chain runs 2, 1.
             std::swap_ranges(b.begin() + kDirectory, b.begin() + kDirectory + 512, b.begin() + kDirectory + 512);
             // After the swap, sector 2 holds entries 0 to 3 and sector 1 holds 4 to 7. The header
             // must start at 2, and the FAT must lead from 2 to 1 and end there, so that the ids
             // counted along the chain stay the same and the root is still entry 0.
             put32(b, 48, 2);
             put32(b, kFat + 4 * 2, 1);
             put32(b, kFat + 4 * 1, 0xFFFFFFFE);
         },
         Status::Ok, ""},
        {"stream larger than the file", [](Bytes& b) { put32(b, entry(1) + 120, 0x7FFFFFFF); }, Status::Corrupt, ""},
        {"mini stream larger than the file", [](Bytes& b) { put32(b, entry(0) + 120, 0xFFFFFF00); },
         Status::Corrupt, "larger than the file"},
        {"mini chain outside the mini stream", [](Bytes& b) { put32(b, kMiniFat, 500); }, Status::Corrupt, ""},
        {"mini chain loops", [](Bytes& b) { put32(b, kMiniFat, 0); }, Status::Corrupt, ""},
        {"FAT sector count beyond the file", [](Bytes& b) { put32(b, 44, 0xFFFFFFFF); }, Status::Corrupt, "more FAT sectors"},
        {"FAT sector outside the file", [](Bytes& b) { put32(b, 76, 0x00FFFFFF); }, Status::Corrupt, "FAT sector outside"},
        {"DIFAT chain loops",
         [](Bytes& b) {
             // Enough sectors that 364 FAT sectors are plausible, listed through two DIFAT
             // sectors, the first of which links to itself.
             b.resize(420 * 512);
             // All 109 slots in the header name sector 0, which exists, so no slot is refused for
             // lying outside the file before the loop is reached.
             for (int i = 0; i < 109; ++i) {
                 put32(b, 76 + 4 * i, 0);
             }
             // 109 + 254 + 1 = 364 FAT sectors, fewer than the 419 sectors in the enlarged file,
             // so the count itself passes. The header lists 109 and a DIFAT sector 127 more, so
             // the last one needs a third DIFAT sector, hence the 3 below.
             put32(b, 44, 109 + 127 * 2 + 1);
             put32(b, 68, 30);
             put32(b, 72, 3);
             // Sector 30 begins at 512 * 31, and its last four bytes, at 508, are the link to the
             // next DIFAT sector.
             put32(b, 512 * 31 + 508, 30);
         },
         Status::Corrupt, "DIFAT chain loops"},
        {"root entry is not a root", [](Bytes& b) { b[entry(0) + 66] = 1; }, Status::Corrupt, "not the root"},
        {"name length past the field", [](Bytes& b) { b[entry(1) + 64] = 200; }, Status::Corrupt, "bad name length"},
        {"unknown sector size", [](Bytes& b) { b[30] = 10; }, Status::Corrupt, "unsupported"},
        {"wrong byte order mark", [](Bytes& b) { b[28] = 0; }, Status::Corrupt, "unsupported"},
        {"signature damaged", [](Bytes& b) { b[3] = 0; }, Status::NotCompoundFile, "not a compound file"},
    };
    for (const DamageCase& c : cases) {
        // A fresh copy for each case, so that damage never adds up.
        Bytes bytes = valid;
        c.damage(bytes);
        const fs::path path = dir / "damaged.cfb";
        writeFile(path, bytes);
        EXPECT_EQ(openAndReadAll(path), c.expected) << c.name;
        CompoundFile file;
        std::string detail;
        // Opened a second time only for the explanation, which openAndReadAll does not pass on;
        // the status has been checked already.
        CompoundFile::open(path, OpenMode::Read, file, &detail);
        EXPECT_NE(detail.find(c.why), std::string::npos) << c.name << ": " << detail;
    }
}

// Storages nested deeper than the reader allows are refused at open, even where nothing below
// the root is ever listed.
TEST(CompoundFileBadInput, StoragesNestedTooDeepAreRefusedAtOpen) {
    const fs::path path = scratch() / "deep.cfb";
    {
        CompoundFile file;
        ASSERT_EQ(CompoundFile::create(path, file), Status::Ok);
        Storage storage = file.root();
        // 256 levels are the deepest the reader accepts: the unpatched file must open below, and
        // one level more must be refused.
        for (int depth = 1; depth <= 256; ++depth) {
            Storage next;
            ASSERT_EQ(storage.createStorage("D", next), Status::Ok) << depth;
            storage = next;
        }
        putStream(storage, "s", {});
        ASSERT_EQ(file.commit(), Status::Ok);
    }
    CompoundFile file;
    ASSERT_EQ(CompoundFile::open(path, OpenMode::Read, file), Status::Ok);
    file.close();
    // The empty stream at the deepest level becomes a storage one level deeper.
    Bytes bytes = readFile(path);
    std::size_t patched = 0;
    // Entries are aligned to 128 bytes in every sector, so stepping through the whole file finds
    // the entry without following the directory chain. The match wants the two-byte character "s",
    // a name length of 4 with its terminator, and the type of a stream.
    for (std::size_t at = 512; at + 128 <= bytes.size(); at += 128) {
        if (bytes[at] == 's' && bytes[at + 1] == 0 && bytes[at + 2] == 0 && bytes[at + 64] == 4 && bytes[at + 66] == 2) {
            bytes[at + 66] = 1;
            ++patched;
        }
    }
    // Exactly one match shows that the entry was found and that no other bytes were changed by
    // chance.
    ASSERT_EQ(patched, 1u);
    writeFile(path, bytes);
    std::string detail;
    EXPECT_EQ(CompoundFile::open(path, OpenMode::Read, file, &detail), Status::Corrupt);
    EXPECT_NE(detail.find("nested too deep"), std::string::npos) << detail;
}

TEST(CompoundFileBadInput, TruncatedFilesNeverReadWrongBytes) {
    const fs::path dir = scratch();
    const Bytes valid = validFile(dir);
    const fs::path path = dir / "cut.cfb";
    // 61 shares no factor with 512, so the cuts fall at changing places inside the sectors, from
    // the empty file up to 8174 of 8192 bytes.
    for (std::size_t length = 0; length < valid.size(); length += 61) {
        writeFile(path, Bytes(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(length)));
        const Status status = openAndReadAll(path);
        // Either the missing part was not needed, or the loss is reported as such.
        EXPECT_TRUE(status == Status::Ok || status == Status::Corrupt || status == Status::NotCompoundFile)
            << length << ": " << statusText(status);
        // "Big" begins at 3072 and runs on past 4096, so a shorter file has surely lost some of
        // it. Its last byte is just before 8072; a cut after that, such as 8113, takes only
        // padding and may still read as Ok.
        if (length < 8 * 512) {
            EXPECT_NE(status, Status::Ok) << length;
        }
    }
}

TEST(CompoundFileBadInput, ForeignFilesAreNotCompoundFiles) {
    const fs::path dir = scratch();
    const std::string text = "This is a plain text file, no structured storage at all.\n";
    // Text, zeros long enough to fill a header, and a file that ends after the first two bytes of
    // the signature.
    const Bytes cases[] = {Bytes(text.begin(), text.end()), Bytes(5000, 0), Bytes{0xD0, 0xCF}};
    for (const Bytes& bytes : cases) {
        writeFile(dir / "foreign", bytes);
        std::string detail;
        CompoundFile file;
        EXPECT_EQ(CompoundFile::open(dir / "foreign", OpenMode::Read, file, &detail), Status::NotCompoundFile);
        EXPECT_NE(detail.find("not a compound file"), std::string::npos) << detail;
    }
}
