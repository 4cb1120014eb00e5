// Files made by outside peers read exactly by our reader, files made by our writer read exactly by
// outside peers: gsf (libgsf) writes, python3-olefile reads strictly, and the cfb tool round-trips.
#include "StorageTestSupport.h"

#include "platform/storage/CompoundFile.h"
#include "tests/support/ShellQuote.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <set>

using namespace platform::storage;
using namespace storage_test;

namespace {

std::uint32_t crc32(const Bytes& bytes) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) {
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
            }
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const std::uint8_t b : bytes) {
        crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

std::string quote(const fs::path& path) { return testsupport::shellQuote(path.string()); }

// Runs a shell command; returns its standard output and sets `status` to its exit code.
std::string run(const std::string& command, int& status) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        status = -1;
        return out;
    }
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
        out.append(buffer, n);
    }
    status = ::pclose(pipe);
    return out;
}

// The tree both directions use: every size edge, 500 elements in one storage, nesting, names
// beyond ASCII. Keys are slash-separated paths; a storage has no bytes.
struct Tree {
    std::map<std::string, Bytes> streams;
    std::set<std::string> storages;
};

Tree sampleTree() {
    Tree tree;
    std::uint32_t seed = 1;
    for (const std::size_t size : {0, 1, 4095, 4096, 4097}) {
        tree.streams["size" + std::to_string(size)] = pattern(size, seed++);
    }
    tree.streams["large"] = pattern(8 * 1024 * 1024 + 1000, seed++);
    tree.storages.insert("many");
    for (int i = 0; i < 500; ++i) {
        tree.streams["many/item" + std::to_string(i)] = pattern(static_cast<std::size_t>(i * 13 % 700), seed++);
    }
    for (const char* storage : {"Grüße", "Grüße/日本語", "Grüße/日本語/Ελληνικά"}) {
        tree.storages.insert(storage);
    }
    tree.streams["Grüße/日本語/Ελληνικά/naïve café"] = pattern(5000, seed++);
    tree.streams["Grüße/Ñandú"] = pattern(77, seed++);
    return tree;
}

// Every stream of the file read back through our reader, as "path -> bytes", plus its storages.
Tree readBack(const fs::path& path) {
    Tree tree;
    CompoundFile file;
    std::string detail;
    EXPECT_EQ(CompoundFile::open(path, OpenMode::Read, file, &detail), Status::Ok) << detail;
    std::vector<std::pair<std::string, Storage>> pending{{"", file.root()}};
    while (!pending.empty()) {
        auto [prefix, storage] = pending.back();
        pending.pop_back();
        for (const ElementInfo& info : storage.elements()) {
            const std::string name = prefix + info.name;
            if (info.type == ElementType::Storage) {
                tree.storages.insert(name);
                Storage child;
                EXPECT_EQ(storage.openStorage(info.name, child), Status::Ok);
                pending.emplace_back(name + "/", child);
            } else {
                Stream stream;
                EXPECT_EQ(storage.openStream(info.name, stream), Status::Ok) << name;
                tree.streams[name] = readAll(stream);
                EXPECT_EQ(stream.lastStatus(), Status::Ok) << name;
            }
        }
    }
    return tree;
}

void writeFolder(const Tree& tree, const fs::path& dir) {
    for (const std::string& storage : tree.storages) {
        fs::create_directories(dir / fs::u8path(storage));
    }
    for (const auto& [name, bytes] : tree.streams) {
        writeFile(dir / fs::u8path(name), bytes);
    }
}

void expectSameTree(const Tree& got, const Tree& expected) {
    EXPECT_EQ(got.storages, expected.storages);
    ASSERT_EQ(got.streams.size(), expected.streams.size());
    for (const auto& [name, bytes] : expected.streams) {
        const auto it = got.streams.find(name);
        ASSERT_NE(it, got.streams.end()) << name;
        EXPECT_TRUE(it->second == bytes) << name << ": " << it->second.size() << " bytes, expected " << bytes.size();
    }
}

} // namespace

TEST(CompoundFileInterop, FilesWrittenByGsfReadExactly) {
    const fs::path dir = scratch();
    const Tree tree = sampleTree();
    writeFolder(tree, dir / "src");
    std::string names;
    for (const auto& entry : fs::directory_iterator(dir / "src")) {
        names += " " + quote(entry.path().filename());
    }
    int status = 0;
    const std::string out =
        run("cd " + quote(dir / "src") + " && gsf createole " + quote(dir / "peer.ole") + names + " 2>&1", status);
    ASSERT_EQ(status, 0) << out;
    expectSameTree(readBack(dir / "peer.ole"), tree);
}

TEST(CompoundFileInterop, FilesWrittenByUsAreReadExactlyByOlefile) {
    const fs::path dir = scratch();
    const Tree tree = sampleTree();
    {
        CompoundFile file;
        ASSERT_EQ(CompoundFile::create(dir / "ours.cfb", file), Status::Ok);
        for (const std::string& name : tree.storages) {
            Storage storage = file.root();
            std::size_t start = 0;
            for (std::size_t slash = 0; slash != std::string::npos; start = slash + 1) {
                slash = name.find('/', start);
                Storage next;
                ASSERT_EQ(storage.createStorage(name.substr(start, slash - start), next), Status::Ok) << name;
                storage = next;
            }
        }
        for (const auto& [name, bytes] : tree.streams) {
            const std::size_t slash = name.rfind('/');
            Storage storage = file.root();
            if (slash != std::string::npos) {
                std::size_t start = 0;
                for (std::size_t next = name.find('/'); next != std::string::npos && next <= slash;
                     start = next + 1, next = name.find('/', start)) {
                    Storage child;
                    ASSERT_EQ(storage.openStorage(name.substr(start, next - start), child), Status::Ok);
                    storage = child;
                }
            }
            putStream(storage, name.substr(slash == std::string::npos ? 0 : slash + 1), bytes);
        }
        std::string detail;
        ASSERT_EQ(file.commit(&detail), Status::Ok) << detail;
    }
    std::vector<std::string> expected;
    for (const std::string& storage : tree.storages) {
        expected.push_back(storage + "\tstorage\t0\t0");
    }
    for (const auto& [name, bytes] : tree.streams) {
        char crc[16];
        std::snprintf(crc, sizeof(crc), "%08x", crc32(bytes));
        expected.push_back(name + "\tstream\t" + std::to_string(bytes.size()) + "\t" + crc);
    }
    std::sort(expected.begin(), expected.end());
    std::string joined;
    for (const std::string& line : expected) {
        joined += line + "\n";
    }
    int status = 0;
    const std::string out = run("/usr/bin/python3 " +
                                    quote(fs::path(PARLAVO_SOURCE_DIR) / "tests/platform/storage/olefile_dump.py") +
                                    " " + quote(dir / "ours.cfb") + " 2>&1",
                                status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_TRUE(out == joined) << out.substr(0, 2000);
    // And our own reader agrees.
    expectSameTree(readBack(dir / "ours.cfb"), tree);
}

TEST(CompoundFileInterop, CfbToolPacksListsCatsAndUnpacks) {
    const fs::path dir = scratch();
    Tree tree;
    tree.storages = {"Sound", "Sound/Hello", "Ünïcode"};
    tree.streams = {{"ResourceNames.h", pattern(300, 1)},
                    {"Sound/Hello/Resource.trd", pattern(4097, 2)},
                    {"Sound/Hello/Hello.wav", pattern(20000, 3)},
                    {"Ünïcode/empty", {}}};
    writeFolder(tree, dir / "in");
    const std::string cfb = quote(CFB_TOOL);
    int status = 0;
    std::string out = run(cfb + " pack " + quote(dir / "in") + " " + quote(dir / "lib.trl") + " 2>&1", status);
    ASSERT_EQ(status, 0) << out;
    out = run(cfb + " list " + quote(dir / "lib.trl"), status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "Sound\tstorage\t0\n"
                   "Sound/Hello\tstorage\t0\n"
                   "Sound/Hello/Hello.wav\tstream\t20000\n"
                   "Sound/Hello/Resource.trd\tstream\t4097\n"
                   "Ünïcode\tstorage\t0\n"
                   "Ünïcode/empty\tstream\t0\n"
                   "ResourceNames.h\tstream\t300\n");
    out = run(cfb + " cat " + quote(dir / "lib.trl") + " 'sound\\hello\\hello.wav'", status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(Bytes(out.begin(), out.end()) == tree.streams["Sound/Hello/Hello.wav"]);
    out = run(cfb + " cat " + quote(dir / "lib.trl") + " Sound/Missing 2>&1", status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("no such element"), std::string::npos) << out;

    out = run(cfb + " unpack " + quote(dir / "lib.trl") + " " + quote(dir / "out") + " 2>&1", status);
    ASSERT_EQ(status, 0) << out;
    for (const auto& [name, bytes] : tree.streams) {
        EXPECT_TRUE(readFile(dir / "out" / fs::u8path(name)) == bytes) << name;
    }
    // gsf reads what the tool packed.
    out = run("gsf cat " + quote(dir / "lib.trl") + " Sound/Hello/Hello.wav", status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(Bytes(out.begin(), out.end()) == tree.streams["Sound/Hello/Hello.wav"]);
}

TEST(CompoundFileInterop, UnpackRefusesNamesThatLeaveTheFolder) {
    const fs::path dir = scratch();
    {
        CompoundFile file;
        ASSERT_EQ(CompoundFile::create(dir / "evil.cfb", file), Status::Ok);
        Storage root = file.root();
        Storage up;
        ASSERT_EQ(root.createStorage("..", up), Status::Ok);
        putStream(up, "escaped", pattern(5, 1));
        ASSERT_EQ(file.commit(), Status::Ok);
    }
    int status = 0;
    const std::string out =
        run(quote(CFB_TOOL) + " unpack " + quote(dir / "evil.cfb") + " " + quote(dir / "out/inner") + " 2>&1", status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("invalid element name"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(dir / "out/escaped"));
}

TEST(CompoundFileInterop, FatAndDifatBoundariesAreReadByOlefile) {
    // Stream sizes (in sectors) that fill the 109 FAT sectors the header lists exactly, need one
    // more (the first DIFAT sector), and need a second DIFAT sector.
    struct Case {
        std::uint32_t sectors, fatSectors, difatSectors;
    };
    const Case cases[] = {{13842, 109, 0}, {13843, 110, 1}, {29971, 237, 2}};
    const fs::path dir = scratch();
    for (const Case& c : cases) {
        const fs::path path = dir / ("fat" + std::to_string(c.sectors) + ".cfb");
        const Bytes bytes = pattern(static_cast<std::size_t>(c.sectors) * 512, c.sectors);
        {
            CompoundFile file;
            ASSERT_EQ(CompoundFile::create(path, file), Status::Ok);
            Storage root = file.root();
            putStream(root, "Data", bytes);
            ASSERT_EQ(file.commit(), Status::Ok);
        }
        const Bytes raw = readFile(path);
        const auto le32 = [&](std::size_t at) {
            return raw[at] | (raw[at + 1] << 8) | (raw[at + 2] << 16) | (static_cast<std::uint32_t>(raw[at + 3]) << 24);
        };
        EXPECT_EQ(le32(44), c.fatSectors) << c.sectors;
        EXPECT_EQ(le32(72), c.difatSectors) << c.sectors;
        EXPECT_EQ(raw.size(), 512u * (1 + 1 + c.sectors + c.fatSectors + c.difatSectors));

        int status = 0;
        const std::string out = run("/usr/bin/python3 " +
                                        quote(fs::path(PARLAVO_SOURCE_DIR) / "tests/platform/storage/olefile_dump.py") +
                                        " " + quote(path) + " 2>&1",
                                    status);
        char expected[64];
        std::snprintf(expected, sizeof(expected), "Data\tstream\t%zu\t%08x\n", bytes.size(), crc32(bytes));
        EXPECT_EQ(out, expected) << c.sectors;
        expectSameTree(readBack(path), Tree{{{"Data", bytes}}, {}});
        fs::remove(path); // 7 to 15 MB each: keep the build folder small
    }
}
