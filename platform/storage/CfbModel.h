#pragma once
// Internal model shared by the reader, the writer and the handles: the parsed allocation tables of a
// file on disk (Layout), the element tree (Node) and the bytes of one stream (StreamContent).

#include "platform/core/PrefaultedStore.h"
#include "platform/storage/ElementInfo.h"
#include "platform/storage/SourceFile.h"
#include "platform/storage/Status.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::storage::detail {

inline constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
inline constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFA;
inline constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
inline constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
inline constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
inline constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
inline constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
inline constexpr std::uint32_t kMiniStreamCutoff = 4096;
inline constexpr std::uint32_t kMiniSectorSize = 64;
inline constexpr std::uint32_t kDirEntrySize = 128;
inline constexpr std::uint32_t kHeaderDifatEntries = 109;
// Our writer keeps every stream below 4 GiB, which version 3 files can describe.
inline constexpr std::uint64_t kMaxStreamSize = 0xFFFFFFFFULL;
// Storages nest no deeper than this; real files stay far below, and it bounds every recursion.
inline constexpr std::uint32_t kMaxDepth = 256;

// An allocation table or the directory as read from the file: read straight into a store that is
// not cleared first.
using SectorTable = std::vector<std::uint32_t, platform::LargeStoreAllocator<std::uint32_t>>;
using DirectoryBytes = std::vector<std::uint8_t, platform::LargeStoreAllocator<std::uint8_t>>;

// The allocation tables of one compound file on disk; immutable once parsed, so any number of
// threads may follow chains and read through it.
struct Layout {
    std::shared_ptr<SourceFile> file;
    std::uint32_t sectorShift = 9;
    std::uint32_t sectorSize = 512;
    std::uint32_t sectorCount = 0; // sectors that start inside the file
    SectorTable fat;
    SectorTable miniFat;
    std::vector<std::uint32_t> miniStreamChain;
    std::uint64_t miniStreamSize = 0;
    // The directory's entries as read, checked whole at open; a storage's children are made from
    // them when first asked for.
    DirectoryBytes directory;
    bool version3 = false;

    std::uint64_t sectorOffset(std::uint32_t sector) const {
        return (static_cast<std::uint64_t>(sector) + 1) << sectorShift;
    }
    // The first `count` links of a chain in `table` starting at `start`; every link must be below
    // `limit` and none may repeat.
    static Status follow(const SectorTable& table, std::uint32_t start, std::uint64_t count,
                         std::uint32_t limit, std::vector<std::uint32_t>& out, std::string* detail);
    // A whole chain up to its end mark, for the structures whose length the header does not give.
    static Status followToEnd(const SectorTable& table, std::uint32_t start, std::uint32_t limit,
                              std::vector<std::uint32_t>& out, std::string* detail);
    // Bytes [offset, offset+count) of a stream held in regular (mini == false) or mini sectors.
    Status read(bool mini, const std::vector<std::uint32_t>& chain, std::uint64_t offset, void* buffer,
                std::size_t count) const;
};

// The bytes of one stream: still on disk (a chain in a Layout, found on first use) or in memory
// once written to. Shared by the tree node and every open handle, so clones see one content.
class StreamContent {
public:
    StreamContent() : inMemory_(true) {}
    StreamContent(std::shared_ptr<const Layout> layout, std::uint32_t start, std::uint64_t size)
        : layout_(std::move(layout)), start_(start), size_(size) {}

    std::uint64_t size() const { return inMemory_ ? memory_.size() : size_; }
    bool inMemory() const { return inMemory_; }
    // Reads up to `count` bytes at `offset`; `done` is what was read (less at the end or on error).
    Status readAt(std::uint64_t offset, void* buffer, std::size_t count, std::size_t& done) const;
    Status writeAt(std::uint64_t offset, const void* buffer, std::size_t count);
    Status setSize(std::uint64_t size);
    // The on-disk chain, built once (thread-safe); checks the chain against the stream's size.
    Status chain(const std::vector<std::uint32_t>*& out) const;

private:
    Status loadIntoMemory();

    std::shared_ptr<const Layout> layout_;
    std::uint32_t start_ = kEndOfChain;
    std::uint64_t size_ = 0;
    bool inMemory_ = false;
    std::vector<std::uint8_t> memory_;
    mutable std::once_flag chainOnce_;
    mutable Status chainStatus_ = Status::Ok;
    mutable std::vector<std::uint32_t> chain_;
};

struct Node {
    Node() = default;
    // A storage of a file on disk whose children are made from the entries under `childTop`, the
    // top of its sibling tree, when first needed.
    Node(std::shared_ptr<const Layout> source, std::uint32_t childTop)
        : source_(std::move(source)), childTop_(childTop) {}

    std::u16string name;
    ElementType type = ElementType::Stream;
    std::array<std::uint8_t, 16> clsid{};
    std::uint32_t stateBits = 0;
    std::uint64_t creationTime = 0;
    std::uint64_t modificationTime = 0;
    std::shared_ptr<StreamContent> content;      // streams only
    bool removed = false;                        // deleted from its parent while a handle held it
    std::uint32_t depth = 0;                     // 0 for the root

    // Storages only, kept in the format's name order; made on first use (safe from several
    // threads at once, as reading is).
    std::vector<std::shared_ptr<Node>>& children() {
        load();
        return children_;
    }
    const std::vector<std::shared_ptr<Node>>& children() const {
        load();
        return children_;
    }
    // Index of the child named `name`, or -1.
    std::ptrdiff_t find(std::u16string_view childName) const;
    void insert(std::shared_ptr<Node> child);
    ElementInfo info() const;

private:
    void load() const;

    mutable std::vector<std::shared_ptr<Node>> children_;
    mutable std::once_flag loadOnce_;
    std::shared_ptr<const Layout> source_;
    std::uint32_t childTop_ = kNoStream;
};

enum class FileMode { Read, Update };

struct FileImpl {
    std::filesystem::path path;   // read from
    std::filesystem::path target; // written by commit: the same file, or a copy elsewhere
    FileMode mode = FileMode::Read;
    std::shared_ptr<Layout> layout; // none for a file created new
    std::shared_ptr<Node> root;
};

// Reads header, tables and directory of `file`; lazily nothing else.
Status parseCompoundFile(std::shared_ptr<SourceFile> file, std::shared_ptr<Layout>& layout,
                         std::shared_ptr<Node>& root, std::string* detail);

// Writes the tree as a complete version 3 file at `target`, through a temporary file beside it
// that is synced and renamed over it; the previous file is untouched on any failure.
Status writeCompoundFile(const Node& root, const std::filesystem::path& target, std::string* detail);

} // namespace platform::storage::detail
