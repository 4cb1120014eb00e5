// Reading a compound file: header, sector and mini-sector allocation tables, directory tree. Every
// count and index from the file is checked against the file's real size before it is used, so a
// damaged file gives Corrupt instead of a crash, a hang or a huge allocation.

#include "platform/storage/CfbModel.h"
#include "platform/storage/ElementName.h"

#include "platform/core/PrefaultedStore.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace platform::storage::detail {

namespace {

std::uint16_t le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t le64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(le32(p)) | (static_cast<std::uint64_t>(le32(p + 4)) << 32);
}

Status corrupt(std::string* detail, const std::string& why) {
    if (detail) {
        *detail = why;
    }
    return Status::Corrupt;
}

std::uint64_t unitsFor(std::uint64_t bytes, std::uint32_t unit) {
    return (bytes + unit - 1) / unit;
}

} // namespace

Status Layout::follow(const SectorTable& table, std::uint32_t start, std::uint64_t count,
                      std::uint32_t limit, std::vector<std::uint32_t>& out, std::string* detail) {
    out.clear();
    if (count == 0) {
        return Status::Ok;
    }
    // A chain never repeats a sector, so it cannot be longer than the sectors there are.
    if (count > limit) {
        return corrupt(detail, "stream size larger than the file");
    }
    out.reserve(static_cast<std::size_t>(count));
    std::uint32_t sector = start;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (sector >= limit) {
            return corrupt(detail, sector == kEndOfChain ? "sector chain shorter than its stream"
                                                         : "sector chain points outside the file");
        }
        out.push_back(sector);
        if (i + 1 < count) {
            if (sector >= table.size()) {
                return corrupt(detail, "sector chain runs past its allocation table");
            }
            sector = table[sector];
        }
    }
    // The walk is bounded by `count`, so a loop cannot hang it; it shows as a repeated sector.
    // Sorting a copy costs in proportion to the stream, not to the file as a bitmap would; most
    // chains run forward and need no copy at all.
    if (std::adjacent_find(out.begin(), out.end(), [](std::uint32_t a, std::uint32_t b) { return a >= b; }) ==
        out.end()) {
        return Status::Ok;
    }
    std::vector<std::uint32_t> sorted = out;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
        return corrupt(detail, "sector chain loops");
    }
    return Status::Ok;
}

Status Layout::followToEnd(const SectorTable& table, std::uint32_t start, std::uint32_t limit,
                           std::vector<std::uint32_t>& out, std::string* detail) {
    out.clear();
    std::vector<bool> seen(limit, false);
    std::uint32_t sector = start;
    while (sector != kEndOfChain) {
        if (sector >= limit) {
            return corrupt(detail, "sector chain points outside the file");
        }
        if (seen[sector]) {
            return corrupt(detail, "sector chain loops");
        }
        seen[sector] = true;
        out.push_back(sector);
        if (sector >= table.size()) {
            return corrupt(detail, "sector chain runs past its allocation table");
        }
        sector = table[sector];
    }
    return Status::Ok;
}

Status Layout::read(bool mini, const std::vector<std::uint32_t>& chain, std::uint64_t offset, void* buffer,
                    std::size_t count) const {
    const std::uint32_t unit = mini ? kMiniSectorSize : sectorSize;
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (count > 0) {
        const std::uint64_t index = offset / unit;
        const std::uint32_t within = static_cast<std::uint32_t>(offset % unit);
        if (index >= chain.size()) {
            return Status::Corrupt;
        }
        // Neighbouring sectors that follow each other in the file are read in one call.
        std::uint64_t run = 1;
        while (index + run < chain.size() && chain[index + run] == chain[index] + run &&
               run * unit - within < count) {
            ++run;
        }
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(count, run * unit - within));
        Status status;
        if (mini) {
            const std::uint64_t streamOffset = static_cast<std::uint64_t>(chain[index]) * kMiniSectorSize + within;
            if (streamOffset + take > miniStreamSize) {
                return Status::Corrupt;
            }
            status = read(false, miniStreamChain, streamOffset, out, take);
        } else {
            status = file->readAt(sectorOffset(chain[index]) + within, out, take);
        }
        if (status != Status::Ok) {
            return status;
        }
        out += take;
        offset += take;
        count -= take;
    }
    return Status::Ok;
}

Status StreamContent::chain(const std::vector<std::uint32_t>*& out) const {
    std::call_once(chainOnce_, [this] {
        const Layout& layout = *layout_;
        if (size_ < kMiniStreamCutoff) {
            const auto miniSectors = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(layout.miniFat.size(), unitsFor(layout.miniStreamSize, kMiniSectorSize)));
            chainStatus_ = Layout::follow(layout.miniFat, start_, unitsFor(size_, kMiniSectorSize), miniSectors,
                                          chain_, nullptr);
        } else {
            chainStatus_ = Layout::follow(layout.fat, start_, unitsFor(size_, layout.sectorSize),
                                          layout.sectorCount, chain_, nullptr);
        }
    });
    out = &chain_;
    return chainStatus_;
}

Status StreamContent::readAt(std::uint64_t offset, void* buffer, std::size_t count, std::size_t& done) const {
    done = 0;
    const std::uint64_t total = size();
    if (offset >= total || count == 0) {
        return Status::Ok;
    }
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, total - offset));
    if (inMemory_) {
        std::memcpy(buffer, memory_.data() + offset, n);
        done = n;
        return Status::Ok;
    }
    const std::vector<std::uint32_t>* sectors = nullptr;
    if (const Status status = chain(sectors); status != Status::Ok) {
        return status;
    }
    if (const Status status = layout_->read(size_ < kMiniStreamCutoff, *sectors, offset, buffer, n);
        status != Status::Ok) {
        return status;
    }
    done = n;
    return Status::Ok;
}

Status StreamContent::loadIntoMemory() {
    if (inMemory_) {
        return Status::Ok;
    }
    // The chain check first: it proves the size fits in the file before we allocate for it.
    const std::vector<std::uint32_t>* sectors = nullptr;
    if (const Status status = chain(sectors); status != Status::Ok) {
        return status;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size_));
    std::size_t done = 0;
    if (const Status status = readAt(0, bytes.data(), bytes.size(), done); status != Status::Ok) {
        return status;
    }
    memory_ = std::move(bytes);
    inMemory_ = true;
    layout_.reset();
    return Status::Ok;
}

Status StreamContent::writeAt(std::uint64_t offset, const void* buffer, std::size_t count) {
    if (count == 0) {
        return Status::Ok;
    }
    if (offset > kMaxStreamSize || count > kMaxStreamSize - offset) {
        return Status::TooLarge;
    }
    if (const Status status = loadIntoMemory(); status != Status::Ok) {
        return status;
    }
    if (offset + count > memory_.size()) {
        memory_.resize(static_cast<std::size_t>(offset + count));
    }
    std::memcpy(memory_.data() + offset, buffer, count);
    return Status::Ok;
}

Status StreamContent::setSize(std::uint64_t size) {
    if (size > kMaxStreamSize) {
        return Status::TooLarge;
    }
    if (!inMemory_ && size == 0) {
        inMemory_ = true;
        layout_.reset();
    }
    if (const Status status = loadIntoMemory(); status != Status::Ok) {
        return status;
    }
    memory_.resize(static_cast<std::size_t>(size));
    return Status::Ok;
}

namespace {

// The directory as read from the file, its entries looked at where they lie: nothing is copied
// out of them but what the tree keeps. An unused entry (type 0) links nowhere.
class Directory {
public:
    explicit Directory(const Layout& layout) : bytes_(layout.directory), version3_(layout.version3) {}

    std::size_t size() const { return bytes_.size() / kDirEntrySize; }
    std::uint8_t type(std::size_t i) const { return at(i)[66]; }
    std::uint32_t left(std::size_t i) const { return link(i, 68); }
    std::uint32_t right(std::size_t i) const { return link(i, 72); }
    std::uint32_t child(std::size_t i) const { return link(i, 76); }
    std::uint32_t start(std::size_t i) const { return type(i) == 0 ? kEndOfChain : le32(at(i) + 116); }
    std::uint64_t streamSize(std::size_t i) const {
        if (type(i) == 0) {
            return 0;
        }
        // Old writers left garbage in the high half; version 3 sizes are 32-bit.
        const std::uint64_t size = le64(at(i) + 120);
        return version3_ ? size & 0xFFFFFFFFULL : size;
    }
    // Every used entry's name length is one the format allows.
    Status check(std::string* detail) const {
        for (std::size_t i = 0; i < size(); ++i) {
            const std::uint16_t nameBytes = le16(at(i) + 64);
            if (type(i) != 0 && (nameBytes > 64 || nameBytes % 2 != 0)) {
                return corrupt(detail, "directory entry with a bad name length");
            }
        }
        return Status::Ok;
    }
    // The entry's name and attributes copied into `node`.
    void describe(std::size_t i, Node& node) const {
        const std::uint8_t* p = at(i);
        if (type(i) == 0) {
            return;
        }
        const std::size_t nameChars = le16(p + 64) / 2u;
        char16_t name[32];
        std::size_t length = 0;
        while (length + 1 < nameChars && (name[length] = static_cast<char16_t>(le16(p + 2 * length))) != 0) {
            ++length;
        }
        node.name.assign(name, length);
        std::memcpy(node.clsid.data(), p + 80, 16);
        node.stateBits = le32(p + 96);
        node.creationTime = le64(p + 100);
        node.modificationTime = le64(p + 108);
    }

private:
    const std::uint8_t* at(std::size_t i) const { return bytes_.data() + i * kDirEntrySize; }
    std::uint32_t link(std::size_t i, std::size_t offset) const {
        return type(i) == 0 ? kNoStream : le32(at(i) + offset);
    }

    const DirectoryBytes& bytes_;
    bool version3_;
};

bool nameBefore(const std::shared_ptr<Node>& a, const std::shared_ptr<Node>& b) {
    return compareElementNames(a->name, b->name) < 0;
}

} // namespace

// A storage's children are the in-order walk of its sibling tree, which the open has checked:
// every link inside the directory, no entry reached twice, no unused entry, no storage too deep.
void Node::load() const {
    std::call_once(loadOnce_, [this] {
        if (!source_ || childTop_ == kNoStream) {
            return;
        }
        const Directory entries(*source_);
        std::vector<std::uint32_t> path;
        std::uint32_t current = childTop_;
        while (current != kNoStream || !path.empty()) {
            while (current != kNoStream) {
                path.push_back(current);
                current = entries.left(current);
            }
            const std::uint32_t id = path.back();
            path.pop_back();
            std::shared_ptr<Node> node;
            if (entries.type(id) == static_cast<std::uint8_t>(ElementType::Stream)) {
                node = std::make_shared<Node>();
                node->type = ElementType::Stream;
                node->content = std::make_shared<StreamContent>(source_, entries.start(id), entries.streamSize(id));
            } else {
                node = std::make_shared<Node>(source_, entries.child(id));
                node->type = ElementType::Storage;
                node->depth = depth + 1;
            }
            entries.describe(id, *node);
            children_.push_back(std::move(node));
            current = entries.right(id);
        }
        // A sound file's tree is ordered by these names, so its walk comes sorted already.
        if (!std::is_sorted(children_.begin(), children_.end(), nameBefore)) {
            std::stable_sort(children_.begin(), children_.end(), nameBefore);
        }
    });
}

std::ptrdiff_t Node::find(std::u16string_view childName) const {
    const auto& list = children();
    const auto it = std::lower_bound(list.begin(), list.end(), childName,
                                     [](const std::shared_ptr<Node>& child, std::u16string_view name) {
                                         return compareElementNames(child->name, name) < 0;
                                     });
    if (it == list.end() || compareElementNames((*it)->name, childName) != 0) {
        return -1;
    }
    return it - list.begin();
}

void Node::insert(std::shared_ptr<Node> child) {
    auto& list = children();
    list.insert(std::upper_bound(list.begin(), list.end(), child, nameBefore), std::move(child));
}

ElementInfo Node::info() const {
    ElementInfo info;
    info.name = utf16ToUtf8(name);
    info.type = type;
    info.size = content ? content->size() : 0;
    info.creationTime = creationTime;
    info.modificationTime = modificationTime;
    info.clsid = clsid;
    info.stateBits = stateBits;
    return info;
}

namespace {

// The sectors' bytes one after another into `out`, which holds them all.
Status readSectors(const Layout& layout, const std::vector<std::uint32_t>& sectors, std::uint8_t* out,
                   std::string* detail) {
    // Sectors that follow each other in the file are read in one call.
    for (std::size_t i = 0; i < sectors.size();) {
        std::size_t run = 1;
        while (i + run < sectors.size() && sectors[i + run] == sectors[i] + run) {
            ++run;
        }
        const Status status = layout.file->readAt(layout.sectorOffset(sectors[i]), out + i * layout.sectorSize,
                                                  run * layout.sectorSize);
        if (status != Status::Ok) {
            return status == Status::Corrupt ? corrupt(detail, "file truncated") : status;
        }
        i += run;
    }
    return Status::Ok;
}

// The sectors of an allocation table read straight into it: the file's little-endian words are
// the table's on this kind of machine, and are turned on the other kind.
Status readTable(const Layout& layout, const std::vector<std::uint32_t>& sectors, SectorTable& table,
                 std::string* detail) {
    // Overwritten whole from the file, or given up with it.
    platform::resizeForOverwrite(table, sectors.size() * static_cast<std::size_t>(layout.sectorSize) / 4);
    if (const Status status = readSectors(layout, sectors, reinterpret_cast<std::uint8_t*>(table.data()), detail);
        status != Status::Ok) {
        return status;
    }
    if constexpr (std::endian::native == std::endian::big) {
        for (std::uint32_t& word : table) {
            word = le32(reinterpret_cast<const std::uint8_t*>(&word));
        }
    }
    return Status::Ok;
}

// The header, checked: the signature, a version with its sector size, the mini stream cutoff.
Status readHeader(SourceFile& file, std::uint8_t (&header)[512], std::string* detail) {
    const std::uint64_t fileSize = file.size();
    if (fileSize < sizeof(kSignature) || file.readAt(0, header, sizeof(kSignature)) != Status::Ok ||
        std::memcmp(header, kSignature, sizeof(kSignature)) != 0) {
        if (detail) {
            *detail = "not a compound file";
        }
        return Status::NotCompoundFile;
    }
    if (fileSize < sizeof(header)) {
        return corrupt(detail, "file truncated inside the header");
    }
    if (const Status status = file.readAt(0, header, sizeof(header)); status != Status::Ok) {
        return status;
    }
    const std::uint16_t major = le16(header + 26);
    const std::uint16_t sectorShift = le16(header + 30);
    if (le16(header + 28) != 0xFFFE || le16(header + 32) != 6 || !((major == 3 && sectorShift == 9) ||
                                                                    (major == 4 && sectorShift == 12))) {
        return corrupt(detail, "unsupported version or sector size");
    }
    if (le32(header + 56) != kMiniStreamCutoff) {
        return corrupt(detail, "unsupported mini stream cutoff");
    }
    return Status::Ok;
}

// The FAT into `layout.fat`: its sectors are the 109 named in the header, the rest in the DIFAT
// chain.
Status readFat(const std::uint8_t* header, Layout& layout, std::string* detail) {
    const std::uint32_t ss = layout.sectorSize;
    const std::uint32_t sectorCount = layout.sectorCount;
    const std::uint32_t fatSectors = le32(header + 44);
    if (fatSectors > sectorCount) {
        return corrupt(detail, "more FAT sectors than the file holds");
    }
    std::vector<std::uint32_t> fatList;
    fatList.reserve(fatSectors);
    for (std::uint32_t i = 0; i < std::min(fatSectors, kHeaderDifatEntries); ++i) {
        fatList.push_back(le32(header + 76 + 4 * i));
    }
    const std::uint32_t perDifat = ss / 4 - 1;
    std::uint32_t difat = le32(header + 68);
    std::vector<bool> seen(sectorCount, false);
    std::vector<std::uint8_t> block(ss);
    while (fatList.size() < fatSectors) {
        if (difat >= sectorCount) {
            return corrupt(detail, "DIFAT chain points outside the file");
        }
        if (seen[difat]) {
            return corrupt(detail, "DIFAT chain loops");
        }
        seen[difat] = true;
        if (layout.file->readAt(layout.sectorOffset(difat), block.data(), ss) != Status::Ok) {
            return corrupt(detail, "file truncated");
        }
        for (std::uint32_t i = 0; i < perDifat && fatList.size() < fatSectors; ++i) {
            fatList.push_back(le32(block.data() + 4 * i));
        }
        difat = le32(block.data() + 4 * perDifat);
    }
    for (const std::uint32_t sector : fatList) {
        if (sector >= sectorCount) {
            return corrupt(detail, "FAT sector outside the file");
        }
    }
    return readTable(layout, fatList, layout.fat, detail);
}

// The directory's entries into `layout.directory`; the first must be the root.
Status readDirectory(const std::uint8_t* header, Layout& layout, std::string* detail) {
    std::vector<std::uint32_t> chain;
    if (const Status status = Layout::followToEnd(layout.fat, le32(header + 48), layout.sectorCount, chain, detail);
        status != Status::Ok) {
        return status;
    }
    if (chain.empty()) {
        return corrupt(detail, "no directory");
    }
    // Overwritten whole by the read, or given up with the file.
    platform::resizeForOverwrite(layout.directory, chain.size() * static_cast<std::size_t>(layout.sectorSize));
    if (const Status status = readSectors(layout, chain, layout.directory.data(), detail); status != Status::Ok) {
        return status;
    }
    layout.version3 = le16(header + 26) == 3;
    const Directory directory(layout);
    if (const Status status = directory.check(detail); status != Status::Ok) {
        return status;
    }
    if (directory.type(0) != static_cast<std::uint8_t>(ElementType::Root)) {
        return corrupt(detail, "first directory entry is not the root");
    }
    return Status::Ok;
}

// The mini FAT, and the chain of the mini stream the root entry holds.
Status readMiniStream(const std::uint8_t* header, Layout& layout, std::string* detail) {
    const Directory directory(layout);
    const std::uint32_t miniFatStart = le32(header + 60);
    if (miniFatStart != kEndOfChain && miniFatStart != kFreeSector && le32(header + 64) != 0) {
        std::vector<std::uint32_t> chain;
        if (const Status status = Layout::followToEnd(layout.fat, miniFatStart, layout.sectorCount, chain, detail);
            status != Status::Ok) {
            return status;
        }
        if (const Status status = readTable(layout, chain, layout.miniFat, detail); status != Status::Ok) {
            return status;
        }
    }
    layout.miniStreamSize = directory.streamSize(0);
    if (layout.miniStreamSize > 0) {
        return Layout::follow(layout.fat, directory.start(0), unitsFor(layout.miniStreamSize, layout.sectorSize),
                              layout.sectorCount, layout.miniStreamChain, detail);
    }
    return Status::Ok;
}

// The tree, checked whole: each storage's children are the in-order walk of its sibling tree.
// Walked with explicit stacks (a hostile file can make the tree as deep as it is long), every
// entry at most once, so a loop in the links ends the walk with an error. The nodes themselves
// are made later, storage by storage, as they are asked for.
Status checkTree(const Directory& entries, std::string* detail) {
    std::vector<bool> used(entries.size(), false);
    used[0] = true;
    // Each storage still to walk: the top of its children's sibling tree and the children's depth.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> storages{{entries.child(0), 1}};
    std::vector<std::uint32_t> path;
    while (!storages.empty()) {
        const auto [top, depth] = storages.back();
        storages.pop_back();
        std::uint32_t current = top;
        path.clear();
        while (current != kNoStream || !path.empty()) {
            while (current != kNoStream) {
                if (current >= entries.size()) {
                    return corrupt(detail, "directory link outside the directory");
                }
                if (used[current]) {
                    return corrupt(detail, "directory entries loop");
                }
                used[current] = true;
                path.push_back(current);
                current = entries.left(current);
            }
            const std::uint32_t id = path.back();
            path.pop_back();
            const std::uint8_t type = entries.type(id);
            if (type != static_cast<std::uint8_t>(ElementType::Storage) &&
                type != static_cast<std::uint8_t>(ElementType::Stream)) {
                return corrupt(detail, "directory link to an unused entry");
            }
            if (type == static_cast<std::uint8_t>(ElementType::Storage)) {
                if (depth > kMaxDepth) {
                    return corrupt(detail, "storages nested too deep");
                }
                storages.emplace_back(entries.child(id), depth + 1);
            }
            current = entries.right(id);
        }
    }
    return Status::Ok;
}

} // namespace

Status parseCompoundFile(std::shared_ptr<SourceFile> file, std::shared_ptr<Layout>& layoutOut,
                         std::shared_ptr<Node>& rootOut, std::string* detail) {
    std::uint8_t header[512] = {};
    if (const Status status = readHeader(*file, header, detail); status != Status::Ok) {
        return status;
    }
    auto layout = std::make_shared<Layout>();
    layout->file = file;
    layout->sectorShift = le16(header + 30);
    layout->sectorSize = 1u << layout->sectorShift;
    const std::uint32_t ss = layout->sectorSize;
    const std::uint64_t fileSize = file->size();
    if (fileSize < ss) {
        return corrupt(detail, "file truncated inside the header");
    }
    layout->sectorCount =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(unitsFor(fileSize - ss, ss), kMaxRegularSector));

    Status status = readFat(header, *layout, detail);
    if (status == Status::Ok) status = readDirectory(header, *layout, detail);
    if (status == Status::Ok) status = readMiniStream(header, *layout, detail);
    if (status == Status::Ok) status = checkTree(Directory(*layout), detail);
    if (status != Status::Ok) {
        return status;
    }
    const Directory entries(*layout);
    auto root = std::make_shared<Node>(layout, entries.child(0));
    root->type = ElementType::Root;
    entries.describe(0, *root);
    layoutOut = std::move(layout);
    rootOut = std::move(root);
    return Status::Ok;
}

} // namespace platform::storage::detail
