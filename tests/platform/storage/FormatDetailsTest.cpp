// Details of the on-disk format that peers rely on but that a round trip through our own reader
// would not show: the shape of the written directory tree, and files with 4096-byte sectors.
#include "StorageTestSupport.h"

#include "platform/storage/CompoundFile.h"
#include "platform/storage/ElementName.h"

#include <cstring>

using namespace platform::storage;
using namespace storage_test;

namespace {

std::uint32_t le32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

void poke32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

struct RawEntry {
    std::u16string name;
    std::uint8_t type = 0;
    bool black = false;
    std::uint32_t left = 0, right = 0, child = 0;
};

// The directory of a version 3 file with fewer than 110 FAT sectors, read without our reader.
std::vector<RawEntry> rawDirectory(const Bytes& file) {
    std::vector<std::uint32_t> fat;
    for (std::uint32_t i = 0; i < le32(file, 44); ++i) {
        const std::size_t sector = 512 + 512 * static_cast<std::size_t>(le32(file, 76 + 4 * i));
        for (std::size_t k = 0; k < 128; ++k) {
            fat.push_back(le32(file, sector + 4 * k));
        }
    }
    std::vector<RawEntry> entries;
    for (std::uint32_t s = le32(file, 48); s != 0xFFFFFFFE; s = fat.at(s)) {
        for (std::size_t k = 0; k < 4; ++k) {
            const std::size_t at = 512 + 512 * static_cast<std::size_t>(s) + 128 * k;
            RawEntry e;
            for (std::size_t c = 0; c + 1 < (file[at + 64] | (file[at + 65] << 8)) / 2u; ++c) {
                e.name.push_back(static_cast<char16_t>(file[at + 2 * c] | (file[at + 2 * c + 1] << 8)));
            }
            e.type = file[at + 66];
            e.black = file[at + 67] == 1;
            e.left = le32(file, at + 68);
            e.right = le32(file, at + 72);
            e.child = le32(file, at + 76);
            entries.push_back(e);
        }
    }
    return entries;
}

// Checks the red-black rules below `id`, appends the names in order; returns the black height.
int checkTree(const std::vector<RawEntry>& entries, std::uint32_t id, std::vector<std::u16string>& names) {
    if (id == 0xFFFFFFFF) {
        return 1;
    }
    const RawEntry& e = entries.at(id);
    if (!e.black) {
        for (const std::uint32_t child : {e.left, e.right}) {
            EXPECT_TRUE(child == 0xFFFFFFFF || entries.at(child).black) << "red node with a red child";
        }
    }
    const int left = checkTree(entries, e.left, names);
    names.push_back(e.name);
    const int right = checkTree(entries, e.right, names);
    EXPECT_EQ(left, right) << "black heights differ";
    return left + (e.black ? 1 : 0);
}

} // namespace

TEST(CompoundFileFormat, WrittenDirectoryIsAValidRedBlackTreeInNameOrder) {
    const fs::path dir = scratch();
    for (const int count : {1, 2, 3, 4, 5, 6, 7, 8, 15, 16, 17, 100, 500}) {
        const fs::path path = dir / ("tree" + std::to_string(count) + ".cfb");
        CompoundFile file;
        ASSERT_EQ(CompoundFile::create(path, file), Status::Ok);
        Storage root = file.root();
        for (int i = 0; i < count; ++i) {
            // Mixed lengths and cases, so order by length and by upper case both matter.
            putStream(root, (i % 3 ? "s" : "Ss") + std::to_string(i * 7919 % 1000), pattern(3, 1));
        }
        ASSERT_EQ(file.commit(), Status::Ok);
        const std::vector<RawEntry> entries = rawDirectory(readFile(path));
        ASSERT_EQ(entries.at(0).type, 5);
        const std::uint32_t top = entries[0].child;
        ASSERT_NE(top, 0xFFFFFFFFu);
        EXPECT_TRUE(entries.at(top).black) << count;
        std::vector<std::u16string> names;
        checkTree(entries, top, names);
        ASSERT_EQ(names.size(), static_cast<std::size_t>(file.root().elements().size())) << count;
        for (std::size_t i = 1; i < names.size(); ++i) {
            EXPECT_LT(compareElementNames(names[i - 1], names[i]), 0) << count;
        }
        for (std::size_t i = 1 + names.size(); i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].type, 0); // padding entries are unused
            EXPECT_EQ(entries[i].left, 0xFFFFFFFFu);
        }
    }
}

TEST(CompoundFileFormat, ReadsFilesWithLargeSectors) {
    // Version 4: a 4096-byte header sector, then FAT, directory, mini FAT, mini stream and two
    // sectors of a 5000-byte stream.
    constexpr std::size_t kSector = 4096;
    Bytes file(kSector * 7, 0);
    const std::uint8_t signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(file.data(), signature, sizeof(signature));
    file[24] = 0x3E;
    file[26] = 4;
    file[28] = 0xFE;
    file[29] = 0xFF;
    file[30] = 12;
    file[32] = 6;
    poke32(file, 40, 1);          // directory sectors
    poke32(file, 44, 1);          // FAT sectors
    poke32(file, 48, 1);          // first directory sector
    poke32(file, 56, 4096);       // mini stream cutoff
    poke32(file, 60, 2);          // first mini FAT sector
    poke32(file, 64, 1);
    poke32(file, 68, 0xFFFFFFFE); // no DIFAT
    poke32(file, 76, 0);
    for (std::size_t i = 1; i < 109; ++i) {
        poke32(file, 76 + 4 * i, 0xFFFFFFFF);
    }
    auto sector = [&](std::size_t s) { return kSector * (s + 1); };
    const std::uint32_t fat[] = {0xFFFFFFFD, 0xFFFFFFFE, 0xFFFFFFFE, 0xFFFFFFFE, 5, 0xFFFFFFFE};
    for (std::size_t i = 0; i < 1024; ++i) {
        poke32(file, sector(0) + 4 * i, i < 6 ? fat[i] : 0xFFFFFFFF);
    }
    auto entry = [&](std::size_t id, const std::u16string& name, std::uint8_t type, std::uint32_t right,
                     std::uint32_t child, std::uint32_t start, std::uint32_t size) {
        const std::size_t at = sector(1) + 128 * id;
        for (std::size_t c = 0; c < name.size(); ++c) {
            file[at + 2 * c] = static_cast<std::uint8_t>(name[c]);
        }
        file[at + 64] = static_cast<std::uint8_t>((name.size() + 1) * 2);
        file[at + 66] = type;
        file[at + 67] = 1;
        poke32(file, at + 68, 0xFFFFFFFF);
        poke32(file, at + 72, right);
        poke32(file, at + 76, child);
        poke32(file, at + 116, start);
        poke32(file, at + 120, size);
    };
    for (std::size_t id = 3; id < kSector / 128; ++id) {
        poke32(file, sector(1) + 128 * id + 68, 0xFFFFFFFF);
        poke32(file, sector(1) + 128 * id + 72, 0xFFFFFFFF);
        poke32(file, sector(1) + 128 * id + 76, 0xFFFFFFFF);
    }
    entry(0, u"Root Entry", 5, 0xFFFFFFFF, 1, 3, 128);
    entry(1, u"Big", 2, 2, 0xFFFFFFFF, 4, 5000);
    entry(2, u"Small", 2, 0xFFFFFFFF, 0xFFFFFFFF, 0, 100);
    poke32(file, sector(2), 1);
    poke32(file, sector(2) + 4, 0xFFFFFFFE);
    for (std::size_t i = 2; i < 1024; ++i) {
        poke32(file, sector(2) + 4 * i, 0xFFFFFFFF);
    }
    const Bytes small = pattern(100, 1);
    const Bytes big = pattern(5000, 2);
    std::memcpy(file.data() + sector(3), small.data(), small.size());
    std::memcpy(file.data() + sector(4), big.data(), big.size());

    const fs::path path = scratch() / "v4.cfb";
    writeFile(path, file);
    CompoundFile cf;
    std::string detail;
    ASSERT_EQ(CompoundFile::open(path, OpenMode::Read, cf, &detail), Status::Ok) << detail;
    Stream stream;
    ASSERT_EQ(cf.root().openStream("Big", stream), Status::Ok);
    EXPECT_EQ(readAll(stream), big);
    ASSERT_EQ(cf.root().openStream("small", stream), Status::Ok);
    EXPECT_EQ(readAll(stream), small);

    // Rewritten by us it becomes a version 3 file with the same contents.
    ASSERT_EQ(CompoundFile::open(path, OpenMode::Update, cf, &detail), Status::Ok) << detail;
    ASSERT_EQ(cf.commit(), Status::Ok);
    EXPECT_EQ(readFile(path)[26], 3);
    ASSERT_EQ(CompoundFile::open(path, OpenMode::Read, cf, &detail), Status::Ok) << detail;
    ASSERT_EQ(cf.root().openStream("Big", stream), Status::Ok);
    EXPECT_EQ(readAll(stream), big);
}
