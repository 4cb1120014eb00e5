#pragma once
// Whole-file writes that a crash cannot tear: the bytes go to a temporary file beside the target,
// are flushed to the disk, and the temporary file is then renamed over the target, so a reader sees
// either the old file or the new one, never a part.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

// Creates missing parent folders. On failure the target is unchanged, no temporary file is left,
// and `error` says why.
bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes, std::error_code& error);

} // namespace platform
