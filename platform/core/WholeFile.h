#pragma once
// Reading a whole file into memory. Only a regular file is read: a folder, a device or a pipe named
// where a file belongs gives an error (never an exception, and never a wait for a writer).

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace platform {

// The bytes of the regular file at `path`. On failure `bytes` is empty and the error is
// errc::is_a_directory for a folder, errc::invalid_argument for anything else that is not a regular
// file, or the system's error (errc::no_such_file_or_directory for a missing file).
std::error_code readWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes);
std::error_code readWholeFile(const std::filesystem::path& path, std::string& text);

// A short phrase for a failed read, to follow the file's name: "is a directory", "is not a regular
// file", "does not exist", or the system's text.
std::string readErrorText(std::error_code error);

} // namespace platform
