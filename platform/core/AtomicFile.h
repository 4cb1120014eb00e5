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

// Removes the temporary files of our pattern for `target` that no writer holds any more.
void removeStaleTemporaryFiles(const std::filesystem::path& target);

} // namespace platform
