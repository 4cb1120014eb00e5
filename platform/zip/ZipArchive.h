#pragma once
// Zip archives from outside: testing one (every entry read whole, its CRC checked) and unpacking it.
// An archive is checked as a whole before anything is written: names are mapped ("\" to "/") and must
// stay below the target folder (no absolute name, drive letter or ".."), entries must be plain files
// or folders (no symbolic link, device, pipe or socket), and the sizes must keep to the limits. One
// bad entry refuses the whole archive. Unpacked files are written under temporary names and renamed
// into place only once every entry has been read and checked, so a damaged archive leaves nothing
// behind; the temporary files are those of every file the program commits (AtomicFile.h), held until
// they are renamed, so what an unpack stopped on the way leaves is known to the start-up's clean-up
// and a clean-up never takes one at work. Nothing here ever builds a command line.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform::zip {

enum class ZipStatus {
    Ok,
    CannotOpen,   // missing or unreadable archive file, or no zip library to read it with
    Damaged,      // not a zip archive, truncated, bad CRC, unsupported or encrypted entry
    UnsafeName,   // an absolute name, a drive letter, "..", or an empty name
    UnsafeEntry,  // a symbolic link, device, pipe or socket
    TooLarge,     // too many entries, or an entry or the whole archive too big
    NoFolder,     // the target folder does not exist
    WriteFailed,  // a file or folder could not be written or renamed into place
};

struct ZipResult {
    ZipStatus status = ZipStatus::Ok;
    std::string detail; // the entry or file concerned, and what went wrong
    explicit operator bool() const { return status == ZipStatus::Ok; }
};

const char* describe(ZipStatus status);

// Whether the zip library can be loaded; `why` says why not.
bool libraryAvailable(std::string* why = nullptr);

struct ZipLimits {
    std::uint64_t maxEntries = 20000;
    std::uint64_t maxEntrySize = std::uint64_t(1) << 30; // uncompressed bytes of one entry
    std::uint64_t maxTotalSize = std::uint64_t(4) << 30; // uncompressed bytes of all entries
};

struct ZipEntry {
    std::uint64_t index = 0;
    std::string name; // mapped: "/" between components, no ".", no empty component
    std::uint64_t size = 0;
    bool isFolder = false;
};

// Where an entry goes when an archive is unpacked: a path, or nothing to leave it out.
using ZipDestination = std::function<std::optional<std::filesystem::path>(const ZipEntry&)>;

class ZipArchive {
public:
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Opens and checks the archive's directory (names, kinds, limits); nothing is read yet.
    static ZipResult open(const std::filesystem::path& file, std::unique_ptr<ZipArchive>& out, const ZipLimits& limits = {});
    // The same over bytes in memory, which must outlive the archive (a package verified in memory
    // is unpacked from those very bytes).
    static ZipResult openMemory(std::span<const std::uint8_t> bytes, std::unique_ptr<ZipArchive>& out,
                                const ZipLimits& limits = {});

    const std::vector<ZipEntry>& entries() const { return m_entries; }

    // Reads every entry to its end, checking its CRC and size.
    ZipResult test();
    // Unpacks each entry to where `destination` says (a folder entry makes the folder). Existing
    // files are replaced when `replace` is set, else left as they are. All or nothing: the files are
    // written under temporary names first and renamed only when every entry was read whole.
    ZipResult extract(const ZipDestination& destination, bool replace);
    // Unpacks everything below `folder`, which must exist.
    ZipResult extractAll(const std::filesystem::path& folder, bool replace);

private:
    struct Handle;
    ZipArchive(std::unique_ptr<Handle> handle, ZipLimits limits);
    static ZipResult finishOpen(std::unique_ptr<Handle> handle, std::unique_ptr<ZipArchive>& out, const ZipLimits& limits);
    ZipResult readEntry(const ZipEntry& entry, const std::function<bool(const std::uint8_t*, std::size_t)>& sink);

    std::unique_ptr<Handle> m_handle;
    ZipLimits m_limits;
    std::vector<ZipEntry> m_entries;
};

// The name an archive gives, mapped ("\" to "/", "." and empty components dropped); nothing when it
// would leave the folder it is unpacked into (absolute, drive letter, "..") or names nothing.
std::optional<std::string> mapEntryName(const std::string& name);

// One-call forms of the above for a file.
ZipResult testArchive(const std::filesystem::path& file, const ZipLimits& limits = {});
ZipResult extractArchive(const std::filesystem::path& file, const std::filesystem::path& folder, bool replace,
                         const ZipLimits& limits = {});

} // namespace platform::zip
