#pragma once
// A compound file (structured storage, MS-CFB) on disk, opened for reading (lazily: only the
// header, allocation tables and directory are read at open) or for update. Changes of a file
// opened for update or created are kept in memory until commit(), which writes a complete new
// file beside the old one, syncs it and renames it over, so the old contents survive any failure.

#include "platform/storage/Status.h"
#include "platform/storage/Storage.h"

#include <filesystem>
#include <memory>
#include <string>

namespace platform::storage {

enum class OpenMode { Read, Update };

class CompoundFile {
public:
    CompoundFile() = default;

    // FileNotFound, AccessDenied, ReadOnly (update asked of a file we may not write),
    // NotCompoundFile, Corrupt or IoError; `detail` gets a one-line explanation.
    static Status open(const std::filesystem::path& path, OpenMode mode, CompoundFile& out,
                       std::string* detail = nullptr);
    // Opens `source` for update, with commit() writing the whole file to `target` instead: how a
    // file that may not be written is changed in a copy elsewhere. The read-only check applies to
    // `target` when it exists; `source` is never written.
    static Status openCopy(const std::filesystem::path& source, const std::filesystem::path& target,
                           CompoundFile& out, std::string* detail = nullptr);
    // A new empty file; nothing is written until commit(), which replaces any file at `path`.
    static Status create(const std::filesystem::path& path, CompoundFile& out, std::string* detail = nullptr);
    // Ok when the file starts like a compound file, else FileNotFound, NotCompoundFile or AccessDenied.
    static Status probe(const std::filesystem::path& path);

    bool isOpen() const { return file_ != nullptr; }
    bool isWritable() const;
    const std::filesystem::path& path() const;
    Storage root() const;

    // Writes the whole tree to disk (see above). Handles stay valid afterwards. A commit also
    // removes temporary files that an earlier commit of the same file left when it was cut short.
    Status commit(std::string* detail = nullptr);
    // Drops the handle without committing; open streams and storages keep working until released.
    void close() { file_.reset(); }

private:
    static Status openFrom(const std::filesystem::path& path, OpenMode mode, const std::filesystem::path& target,
                           CompoundFile& out, std::string* detail);

    std::shared_ptr<detail::FileImpl> file_;
};

} // namespace platform::storage
