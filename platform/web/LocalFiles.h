#pragma once
// Local files a page may read: only below the course folder and the learner's writable copy (or the
// folders of the web settings), whatever the path says ("..", links pointing elsewhere). Paths are
// mapped by the path layer: backslashes, each component without regard to case, and a course file
// read from the writable copy when that has it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform::web {

struct LocalFile {
    std::string bytes;
    std::string error; // empty when the file was read
};

// The file on disk that `cp1252Path` names, when a page may read it.
std::optional<std::filesystem::path> allowedLocalPath(std::string_view cp1252Path, std::string* why = nullptr);

LocalFile readLocalFile(std::string_view cp1252Path);

} // namespace platform::web
