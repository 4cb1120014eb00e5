#pragma once
// Whole-file writes that a crash cannot tear: the bytes go to a temporary file ".NAME.N.tmp" beside
// the target, are synced to the disk, and the temporary file is then renamed over the target, so a
// reader sees either the old file or the new one, never a part. Every call goes through fileOps(),
// so tests can fail any one of them.
//
// A crash can leave a temporary file behind. Each writer holds a lock on its temporary file while
// it works, so the next commit of the same target knows the unlocked ones of that pattern are stale
// and removes them.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <sys/types.h>

namespace platform {

// One new version of a file on its way in.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    // An uncommitted temporary file is removed.
    ~ReplacementFile();

    // Creates the temporary file beside `target` after removing stale ones of the same target.
    // The target's folder must exist.
    bool begin(const std::filesystem::path& target, std::error_code& error);
    int descriptor() const { return fd_; }
    bool write(const void* bytes, std::size_t count, std::error_code& error);
    // Gives the new file `mode` (default: the permissions of the file it replaces, or the user's
    // default for a new file), syncs it, renames it over the target and syncs the folder. A failure
    // of any step, the folder's sync included, is reported; failedStep() names the step. Until the
    // rename the target is untouched; after it the target is the new file.
    bool commit(std::error_code& error, std::optional<mode_t> mode = std::nullopt);
    const char* failedStep() const { return failedStep_; }

private:
    void discard();

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    const char* failedStep_ = "";
};

// Creates missing parent folders. On failure the target is unchanged, no temporary file is left,
// and `error` says why.
bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes, std::error_code& error);

// Copies `source` to `target` the same way (the target's folder must exist). The copy gets `mode`,
// or the source's permissions when none is given.
bool copyFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target,
                        std::error_code& error, std::optional<mode_t> mode = std::nullopt);

// The lock that tells a file at work from a crash's leftover. A writer makes its file with
// createHeldFile and keeps the descriptor open for as long as the file is its own; a clean-up opens a
// candidate with openUnheldFile, which answers a descriptor (holding the lock) only when nobody else
// holds the file, and removes the file while it holds it. Where the file system has no locks, files
// are made all the same and nothing is ever taken for a leftover.
//
// A new file at `path`, open for reading and writing and locked: its descriptor, or -1 with errno
// set (EEXIST: the name is taken; EAGAIN: a clean-up took the new file before it was locked).
int createHeldFile(const std::filesystem::path& path, mode_t mode);
// The plain file at `path` (no link), locked, when nobody holds it; -1 otherwise.
int openUnheldFile(const std::filesystem::path& path);

// Removes the temporary files of our pattern for `target` that no writer holds any more.
void removeStaleTemporaryFiles(const std::filesystem::path& target);
// The same for every target in `folder`: what runs stopped on the way left there.
void removeStaleTemporaryFilesIn(const std::filesystem::path& folder);

// A new temporary file ".NAME.N.tmp" beside `target`, open for reading and writing and locked, after
// the stale ones of that target are removed: its descriptor, or -1 with `error` set. The caller
// keeps it open until the file is renamed over the target or removed, so that no clean-up takes it
// for a crash's leftover meanwhile.
int openTemporaryFileBeside(const std::filesystem::path& target, std::filesystem::path& temporary,
                            std::error_code& error);

} // namespace platform
