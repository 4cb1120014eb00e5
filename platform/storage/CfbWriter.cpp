// Writing a compound file, version 3 (512-byte sectors), from the element tree. The layout is
// planned completely before the first byte is written: FAT, DIFAT, directory, mini FAT, mini stream,
// then every large stream in one run of sectors each. The file goes to a temporary name beside the
// target and is renamed over it only after it has been written and synced in full (ReplacementFile).

#include "platform/storage/CfbModel.h"
#include "platform/storage/ElementName.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/FileOps.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::storage::detail {

namespace {

// Layout arithmetic, table sizes and padding of large streams use this value. The header states it
// separately as the shift 9 (1 << 9 = 512), so the two have to change together.
constexpr std::uint32_t kSectorSize = 512;
constexpr std::uint32_t kEntriesPerSector = kSectorSize / 4;

// Rounds up to whole units: 513 bytes in 512-byte units give 2, and 0 bytes give 0. The sum must
// not overflow, which is why planLayout checks a stream's size against the limit before passing it
// here.
std::uint64_t unitsFor(std::uint64_t bytes, std::uint64_t unit) {
    return (bytes + unit - 1) / unit;
}

// This and the two helpers below store the low byte first by shifting, so the result does not
// depend on the host's byte order or on the alignment of p.
void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}
void put64(std::uint8_t* p, std::uint64_t v) {
    put32(p, static_cast<std::uint32_t>(v));
    put32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

// An element's index in the entries vector is its directory number, and left, right and child hold
// such numbers. The node pointer is borrowed, so the element tree has to outlive the entries. The
// defaults describe an element with no siblings, no child and no sectors.
struct Entry {
    const Node* node = nullptr;
    std::uint32_t left = kNoStream;
    std::uint32_t right = kNoStream;
    std::uint32_t child = kNoStream;
    bool black = true;
    std::uint32_t start = kEndOfChain;
    std::uint64_t size = 0;
};

// Lays the sorted children [lo, hi) out as a balanced binary tree. Levels above the last full one
// are black and the rest red, which keeps every red-black rule for readers that check them.
std::uint32_t buildTree(const std::vector<std::uint32_t>& ids, std::size_t lo, std::size_t hi, int depth,
                        int fullLevels, std::vector<Entry>& entries) {
    if (lo >= hi) {
        return kNoStream;
    }
    // Halving around the middle keeps the two sides within one node of each other, so gaps appear
    // in the last level alone. With 4 ids the root is index 2 and fullLevels is 2, so the single
    // node at depth 2 is red and the other three are black.
    const std::size_t mid = lo + (hi - lo) / 2;
    // The reference stays valid through the recursion because entries is already at its final size
    // for this storage; buildTree changes elements but adds none.
    Entry& entry = entries[ids[mid]];
    entry.black = depth < fullLevels;
    const std::uint32_t left = buildTree(ids, lo, mid, depth + 1, fullLevels, entries);
    const std::uint32_t right = buildTree(ids, mid + 1, hi, depth + 1, fullLevels, entries);
    entries[ids[mid]].left = left;
    entries[ids[mid]].right = right;
    return ids[mid];
}

// Buffered sequential writes to the temporary file.
class Output {
public:
    // The descriptor is borrowed and is not closed here. There is no flush on destruction either,
    // so whoever writes last must call flush() or lose the tail of the buffer.
    explicit Output(int fd) : fd_(fd) { buffer_.reserve(kBufferSize); }
    Status put(const void* data, std::size_t count) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        while (count > 0) {
            const std::size_t take = std::min(count, kBufferSize - buffer_.size());
            buffer_.insert(buffer_.end(), bytes, bytes + take);
            bytes += take;
            count -= take;
            // Flushing as soon as the buffer is full leaves room for the next round, so take is
            // above zero and the loop makes progress. Input larger than the buffer goes out in
            // several rounds.
            if (buffer_.size() == kBufferSize) {
                if (const Status status = flush(); status != Status::Ok) {
                    return status;
                }
            }
        }
        return Status::Ok;
    }
    Status zeros(std::size_t count) {
        static const std::uint8_t kZeros[kSectorSize] = {};
        while (count > 0) {
            const std::size_t take = std::min<std::size_t>(count, sizeof(kZeros));
            if (const Status status = put(kZeros, take); status != Status::Ok) {
                return status;
            }
            count -= take;
        }
        return Status::Ok;
    }
    Status flush() {
        // A failed write keeps the buffer as it was, although part of it may have reached the
        // file. Callers therefore stop at the first bad status instead of trying again.
        if (!platform::writeAll(fd_, buffer_.data(), buffer_.size())) {
            // Kept because later calls may change errno before writeAll turns it into a message.
            // Zero means no write has failed.
            error_ = errno;
            return statusFromErrno(errno);
        }
        buffer_.clear();
        return Status::Ok;
    }
    int error() const { return error_; }

private:
    static constexpr std::size_t kBufferSize = 1 << 20;
    int fd_;
    int error_ = 0;
    std::vector<std::uint8_t> buffer_;
};

// Copies one stream and pads it with zeros to a multiple of padTo: 100 bytes padded to 64 get 28
// zeros. The content must still have the size planLayout saw, or everything after it would land in
// sectors other than the planned ones. An empty stream writes nothing.
Status copyStream(const StreamContent& content, Output& out, std::uint64_t padTo) {
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(std::min<std::uint64_t>(content.size(), 1 << 20)));
    std::uint64_t offset = 0;
    while (offset < content.size()) {
        std::size_t done = 0;
        if (const Status status = content.readAt(offset, chunk.data(), chunk.size(), done); status != Status::Ok) {
            return status;
        }
        // A read that succeeds but delivers nothing before the end would repeat forever, so it
        // counts as an error. Short reads are fine, since the loop goes on from the new offset.
        if (done == 0) {
            return Status::IoError;
        }
        if (const Status status = out.put(chunk.data(), done); status != Status::Ok) {
            return status;
        }
        offset += done;
    }
    return out.zeros(static_cast<std::size_t>(unitsFor(offset, padTo) * padTo - offset));
}

// Appends a chain of `count` sectors starting at `first` to an allocation table.
void chainInto(std::vector<std::uint32_t>& table, std::uint32_t first, std::uint64_t count) {
    // The table must already be large enough, as slots are overwritten and not added. With first 5
    // and count 3, slot 5 holds 6, slot 6 holds 7 and slot 7 holds the end mark. A count of 0
    // changes nothing.
    for (std::uint64_t i = 0; i < count; ++i) {
        table[first + i] = (i + 1 == count) ? kEndOfChain : static_cast<std::uint32_t>(first + i + 1);
    }
}

// Directory entries: the root, then every element, storages' children together, each storage's
// children as a balanced tree.
std::vector<Entry> directoryEntries(const Node& root) {
    std::vector<Entry> entries;
    entries.push_back(Entry{&root});
    // The vector is both result and work queue: children are appended while it is walked, which
    // visits the tree level by level. Going by index matters, because push_back may move the
    // elements and would invalidate iterators or references.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Node* node = entries[i].node;
        if (node->type == ElementType::Stream) {
            continue;
        }
        std::vector<std::uint32_t> ids;
        for (const auto& child : node->children()) {
            ids.push_back(static_cast<std::uint32_t>(entries.size()));
            entries.push_back(Entry{child.get()});
        }
        int fullLevels = 0;
        // (2 << n) - 1 is the number of nodes in n + 1 full levels. Five children fill levels of 1
        // and 2 nodes but not the 7 needed for a third, giving 2. No children give 0, and
        // buildTree then returns kNoStream.
        while ((std::size_t{2} << fullLevels) - 1 <= ids.size()) {
            ++fullLevels;
        }
        entries[i].child = buildTree(ids, 0, ids.size(), 0, fullLevels, entries);
    }
    return entries;
}

// Where everything goes: the number of sectors of each part, in the order they are written after
// the header, and the allocation tables that chain them.
struct Layout {
    std::uint64_t fatSectors = 0;
    std::uint64_t difatSectors = 0;
    std::uint64_t dirSectors = 0;
    std::uint64_t miniFatSectors = 0;
    std::uint64_t miniStreamSectors = 0;
    std::uint64_t miniStreamBytes = 0;
    std::uint32_t firstDifat = 0;
    std::uint32_t firstDir = 0;
    std::uint32_t firstMiniFat = 0;
    std::uint32_t firstMiniStream = 0;
    std::vector<std::uint32_t> fat;
    std::vector<std::uint32_t> miniFat;
};

// Plans every sector, and gives each stream's entry its size and first sector; TooLarge when the
// file would pass the format's limits.
Status planLayout(std::vector<Entry>& entries, Layout& plan) {
    std::uint64_t miniSectors = 0;
    std::uint64_t regularSectors = 0;
    for (Entry& entry : entries) {
        if (entry.node->type != ElementType::Stream) {
            continue;
        }
        entry.size = entry.node->content->size();
        if (entry.size > kMaxStreamSize) {
            return Status::TooLarge;
        }
        // The cutoff decides where a stream lives, and the same comparison is made again when
        // sectors are given out and when data is written. All of them must agree.
        if (entry.size < kMiniStreamCutoff) {
            miniSectors += unitsFor(entry.size, kMiniSectorSize);
        } else {
            regularSectors += unitsFor(entry.size, kSectorSize);
        }
    }
    // Counted in whole mini sectors, so the padding after each small stream is included. This
    // makes it the exact number of bytes the small streams take up when written.
    plan.miniStreamBytes = miniSectors * kMiniSectorSize;
    plan.miniStreamSectors = unitsFor(plan.miniStreamBytes, kSectorSize);
    plan.miniFatSectors = unitsFor(miniSectors * 4, kSectorSize);
    plan.dirSectors = unitsFor(entries.size() * kDirEntrySize, kSectorSize);
    const std::uint64_t base = plan.dirSectors + plan.miniFatSectors + plan.miniStreamSectors + regularSectors;
    // The FAT covers itself and the DIFAT sectors that list it: grow both until they stand.
    for (;;) {
        // Both counts start at 0 and can only rise, as a larger total never needs fewer table
        // sectors. With a base of 128 the first pass gives 1 FAT sector, the second gives 2 for
        // 129 sectors, and the third confirms 2 for 130.
        const std::uint64_t fat = unitsFor(base + plan.fatSectors + plan.difatSectors, kEntriesPerSector);
        const std::uint64_t difat = fat > kHeaderDifatEntries ? unitsFor(fat - kHeaderDifatEntries, kEntriesPerSector - 1) : 0;
        if (fat == plan.fatSectors && difat == plan.difatSectors) {
            break;
        }
        plan.fatSectors = fat;
        plan.difatSectors = difat;
    }
    const std::uint64_t total = base + plan.fatSectors + plan.difatSectors;
    // The 32-bit casts below depend on this check: past it, sector numbers and counts fit and stay
    // clear of the format's reserved marker values.
    if (total >= kMaxRegularSector || plan.miniStreamBytes > kMaxStreamSize) {
        return Status::TooLarge;
    }
    plan.firstDifat = static_cast<std::uint32_t>(plan.fatSectors);
    plan.firstDir = static_cast<std::uint32_t>(plan.firstDifat + plan.difatSectors);
    plan.firstMiniFat = static_cast<std::uint32_t>(plan.firstDir + plan.dirSectors);
    plan.firstMiniStream = static_cast<std::uint32_t>(plan.firstMiniFat + plan.miniFatSectors);
    auto nextRegular = static_cast<std::uint32_t>(plan.firstMiniStream + plan.miniStreamSectors);

    // The table fills whole sectors, so slots past the last used sector exist too and stay marked
    // free.
    plan.fat.assign(static_cast<std::size_t>(plan.fatSectors * kEntriesPerSector), kFreeSector);
    // The FAT occupies sectors 0 to fatSectors - 1. These sectors and the DIFAT's carry a marker
    // instead of a chain, since they are found through the header and the DIFAT.
    for (std::uint32_t i = 0; i < plan.fatSectors; ++i) {
        plan.fat[i] = kFatSector;
    }
    for (std::uint32_t i = 0; i < plan.difatSectors; ++i) {
        plan.fat[plan.firstDifat + i] = kDifatSector;
    }
    chainInto(plan.fat, plan.firstDir, plan.dirSectors);
    chainInto(plan.fat, plan.firstMiniFat, plan.miniFatSectors);
    chainInto(plan.fat, plan.firstMiniStream, plan.miniStreamSectors);
    plan.miniFat.assign(static_cast<std::size_t>(plan.miniFatSectors * kEntriesPerSector), kFreeSector);
    std::uint32_t nextMini = 0;
    for (Entry& entry : entries) {
        // An empty stream owns no sector and keeps its default start, the end-of-chain mark.
        if (entry.node->type != ElementType::Stream || entry.size == 0) {
            continue;
        }
        if (entry.size < kMiniStreamCutoff) {
            const std::uint64_t count = unitsFor(entry.size, kMiniSectorSize);
            // Start numbers of small streams count mini sectors inside the mini stream, not
            // sectors of the file, and are chained in the mini FAT.
            entry.start = nextMini;
            chainInto(plan.miniFat, nextMini, count);
            nextMini += static_cast<std::uint32_t>(count);
        } else {
            const std::uint64_t count = unitsFor(entry.size, kSectorSize);
            entry.start = nextRegular;
            chainInto(plan.fat, nextRegular, count);
            nextRegular += static_cast<std::uint32_t>(count);
        }
    }
    // Entry 0 is the root, which directoryEntries puts first. Its start and size fields describe
    // the mini stream, the way readers find the data of small streams.
    entries[0].start = plan.miniStreamBytes > 0 ? plan.firstMiniStream : kEndOfChain;
    entries[0].size = plan.miniStreamBytes;
    return Status::Ok;
}

// Expects a zeroed buffer, since fields not set here must read as zero, among them the directory
// sector count, which version 3 does not use.
void fillHeader(const Layout& plan, std::uint8_t (&header)[kSectorSize]) {
    std::memcpy(header, kSignature, sizeof(kSignature));
    put16(header + 24, 0x3E);
    put16(header + 26, 3);
    put16(header + 28, 0xFFFE);
    put16(header + 30, 9);
    put16(header + 32, 6);
    put32(header + 44, static_cast<std::uint32_t>(plan.fatSectors));
    put32(header + 48, plan.firstDir);
    put32(header + 56, kMiniStreamCutoff);
    // Without a mini FAT, firstMiniFat would be the number of whatever part follows, so the end
    // mark is stored instead. The DIFAT start below is handled the same way.
    put32(header + 60, plan.miniFatSectors ? plan.firstMiniFat : kEndOfChain);
    put32(header + 64, static_cast<std::uint32_t>(plan.miniFatSectors));
    put32(header + 68, plan.difatSectors ? plan.firstDifat : kEndOfChain);
    put32(header + 72, static_cast<std::uint32_t>(plan.difatSectors));
    for (std::uint32_t i = 0; i < kHeaderDifatEntries; ++i) {
        // Because the FAT is written first, FAT sector i is file sector i, and the index can be
        // stored as the location. difatTable relies on this too.
        put32(header + 76 + 4 * i, i < plan.fatSectors ? i : kFreeSector);
    }
}

// DIFAT sectors: FAT sector numbers past the 109 of the header, 127 per sector plus a link.
std::vector<std::uint32_t> difatTable(const Layout& plan) {
    std::vector<std::uint32_t> difat(static_cast<std::size_t>(plan.difatSectors * kEntriesPerSector), kFreeSector);
    for (std::uint64_t d = 0; d < plan.difatSectors; ++d) {
        for (std::uint64_t k = 0; k + 1 < kEntriesPerSector; ++k) {
            // The first slot of DIFAT sector 0 is FAT sector 109, and that of sector 1 is 109 +
            // 127 = 236. Slots beyond the last FAT sector stay free.
            const std::uint64_t fatIndex = kHeaderDifatEntries + d * (kEntriesPerSector - 1) + k;
            if (fatIndex < plan.fatSectors) {
                difat[d * kEntriesPerSector + k] = static_cast<std::uint32_t>(fatIndex);
            }
        }
        difat[d * kEntriesPerSector + kEntriesPerSector - 1] =
            d + 1 < plan.difatSectors ? static_cast<std::uint32_t>(plan.firstDifat + d + 1) : kEndOfChain;
    }
    return difat;
}

// One directory entry as stored; an unused one (null `entry`) has no siblings and no child.
void fillDirectoryEntry(const Entry* entry, std::uint8_t (&raw)[kDirEntrySize]) {
    if (!entry) {
        put32(raw + 68, kNoStream);
        put32(raw + 72, kNoStream);
        put32(raw + 76, kNoStream);
        return;
    }
    const Node& node = *entry->node;
    const std::u16string name = node.type == ElementType::Root && node.name.empty() ? u"Root Entry" : node.name;
    const std::size_t length = std::min(name.size(), kMaxElementNameLength);
    for (std::size_t k = 0; k < length; ++k) {
        put16(raw + 2 * k, static_cast<std::uint16_t>(name[k]));
    }
    // The length is in bytes and includes the terminating zero, so "Root Entry" with 10 units
    // gives 22.
    put16(raw + 64, static_cast<std::uint16_t>((length + 1) * 2));
    raw[66] = static_cast<std::uint8_t>(node.type);
    raw[67] = entry->black ? 1 : 0;
    put32(raw + 68, entry->left);
    put32(raw + 72, entry->right);
    put32(raw + 76, entry->child);
    if (node.type != ElementType::Stream) {
        std::memcpy(raw + 80, node.clsid.data(), 16);
        put64(raw + 108, node.modificationTime);
        if (node.type == ElementType::Storage) {
            put64(raw + 100, node.creationTime);
        }
    }
    put32(raw + 96, node.stateBits);
    put32(raw + 116, entry->start);
    put64(raw + 120, entry->size);
}

// Plans first, then writes header, FAT, DIFAT, directory, mini FAT, small streams and large
// streams. After a failure the remaining steps are skipped by testing status, and the first error
// is returned. When planning fails nothing has been written and detail is left alone.
Status writeAll(const Node& root, int fd, std::string* detail) {
    std::vector<Entry> entries = directoryEntries(root);
    if (entries.size() >= kMaxRegularSector) {
        return Status::TooLarge;
    }
    Layout plan;
    if (const Status planned = planLayout(entries, plan); planned != Status::Ok) {
        return planned;
    }

    Output out(fd);
    std::uint8_t header[kSectorSize] = {};
    fillHeader(plan, header);
    Status status = out.put(header, sizeof(header));
    std::vector<std::uint8_t> block(kSectorSize);
    auto putTable = [&](const std::vector<std::uint32_t>& table) {
        // Tables come in whole sectors, so reading kEntriesPerSector values from i stays in
        // bounds. An empty table writes nothing.
        for (std::size_t i = 0; i < table.size() && status == Status::Ok; i += kEntriesPerSector) {
            for (std::uint32_t k = 0; k < kEntriesPerSector; ++k) {
                put32(block.data() + 4 * k, table[i + k]);
            }
            status = out.put(block.data(), block.size());
        }
    };
    putTable(plan.fat);
    putTable(difatTable(plan));
    // Runs over all slots of the directory sectors, not just the elements: 5 elements need 2
    // sectors of 4 slots, and the last 3 are written as unused entries.
    for (std::size_t i = 0; i < plan.dirSectors * (kSectorSize / kDirEntrySize) && status == Status::Ok; ++i) {
        std::uint8_t raw[kDirEntrySize] = {};
        fillDirectoryEntry(i < entries.size() ? &entries[i] : nullptr, raw);
        status = out.put(raw, sizeof(raw));
    }
    putTable(plan.miniFat);

    // Mini stream, then the large streams, in the order their sectors were given out.
    for (const Entry& entry : entries) {
        if (status == Status::Ok && entry.node->type == ElementType::Stream && entry.size < kMiniStreamCutoff) {
            status = copyStream(*entry.node->content, out, kMiniSectorSize);
        }
    }
    if (status == Status::Ok) {
        // Small streams end on a mini sector boundary, and this fills up the last full sector.
        // Three mini sectors of 64 bytes leave 192 bytes used and 320 zeros to add.
        status = out.zeros(static_cast<std::size_t>(plan.miniStreamSectors * kSectorSize - plan.miniStreamBytes));
    }
    for (const Entry& entry : entries) {
        if (status == Status::Ok && entry.node->type == ElementType::Stream && entry.size >= kMiniStreamCutoff) {
            status = copyStream(*entry.node->content, out, kSectorSize);
        }
    }
    if (status == Status::Ok) {
        // Sends what is still buffered; without it the end of the file would be missing at commit.
        status = out.flush();
    }
    // A stored errno means that writing failed. If there is none, the bad status can only have
    // come from reading a stream's content.
    if (status != Status::Ok && detail) {
        *detail = out.error() ? std::strerror(out.error()) : "reading the previous contents failed";
    }
    return status;
}

} // namespace

// Failures of begin and commit are reported through the lambda, which captures by reference and so
// sees the step and error as they are when it is called. Failures in between get their text from
// writeAll.
Status writeCompoundFile(const Node& root, const std::filesystem::path& target, std::string* detail) {
    platform::ReplacementFile file;
    std::error_code error;
    const auto failed = [&] {
        if (detail) {
            *detail = target.string() + ": " + file.failedStep() + ": " + error.message();
        }
        return statusFromErrno(error.value());
    };
    if (!file.begin(target, error)) {
        return failed();
    }
    // On failure the replacement's destructor removes the temporary file; the target is untouched.
    if (const Status status = writeAll(root, file.descriptor(), detail); status != Status::Ok) {
        return status;
    }
    // Must come last, after writeAll has flushed its buffer, because this step puts the new file
    // in place of the target.
    return file.commit(error) ? Status::Ok : failed();
}

} // namespace platform::storage::detail
