#pragma once
// Windows paths as the program writes them ("DATA\Chapter Libraries\CHAP01.TRL", ".\Data\*.plv")
// mapped onto this system: backslashes become slashes, the cp1252 text becomes a UTF-8 file name,
// and each component is matched on disk without regard to case, so data made on Windows opens
// unchanged ("data/chapter libraries/Chap01.trl").

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform {

// Backslash to slash and cp1252 to UTF-8, without looking at the disk.
std::string toPosixPath(std::string_view windowsPath);

// The components between separators (either slash), empty ones dropped: "\a\\b/" gives a, b.
std::vector<std::string_view> splitWindowsPath(std::string_view windowsPath);
// Starts at the root of the file system: a leading slash or backslash.
bool isAbsoluteWindowsPath(std::string_view windowsPath);
// `relative` inside the folder `base` ("base\relative"); with no base, `relative` as it stands, so
// the path starts at the working directory as resolvePath's empty base does, never at the root.
std::string joinWindowsPath(std::string_view base, std::string_view relative);

// The path on disk for `windowsPath`. A relative path starts at `base` (the working directory when
// empty; the result is then relative too). Each existing component is taken with its spelling on
// disk: the exact name when there is one, otherwise the first name in byte order that equals it
// without regard to case. From the first component that does not exist on, the rest is kept as
// written, so the result also names a file that is about to be created.
std::filesystem::path resolvePath(std::string_view windowsPath, const std::filesystem::path& base = {});

// resolvePath with what the lookup saw on the way, for callers that would otherwise ask the disk
// the same questions again.
struct PathLookup {
    std::filesystem::path path;     // as resolvePath gives it
    std::vector<std::string> names; // the components appended to the start (UTF-8), "." left out
    std::size_t found = 0;          // how many leading names were found on disk (".." taken as found)
    bool complete = false;          // every name was found
    bool lastSeenByName = false;    // complete, and the last name was seen by looking it up itself
    // The first missing name was looked for in a whole listing of its folder: the folder holds
    // no spelling of it at all.
    bool missingListed = false;
};
PathLookup lookUpPath(std::string_view windowsPath, const std::filesystem::path& base = {});

// Whether `path` names an entry (a link is taken as itself, not its target).
bool entryExists(const std::filesystem::path& path);

// The real path of `path` (absolute, every link followed, no "." or ".."), as
// std::filesystem::weakly_canonical gives it, in fewer calls when the whole path is there.
std::filesystem::path realPath(const std::filesystem::path& path, std::error_code& error);

// How often the lookups of this layer asked the disk in this process: entries looked up by name,
// and folders listed whole. Lets a caller see that an answer took no repeated questions.
struct DiskQuestions {
    std::uint64_t entries = 0;
    std::uint64_t listings = 0;
};
DiskQuestions diskQuestions();

// True when `name` (cp1252) matches the Windows wildcard `pattern` (cp1252) the way the Windows file
// system matches it: '*' any run of characters, '?' any one character (or none just before a point
// or at the end, so "Chapter??.plv" also matches "Chapter5.plv"), other characters without regard
// to case; "*.*" matches every name, "*." the names without a point, "name.*" also "name".
bool matchWildcard(std::string_view pattern, std::string_view name);

struct FolderEntry {
    std::string name;            // as on disk, in cp1252
    std::filesystem::path path;  // the full path on disk
    bool isDirectory = false;
};

// The entries of the folder that `windowsPattern` names whose names match its last component
// ("\Data\*.plv", ".\DATA\Chapter??.plv"). The folder is resolved as resolvePath does; names that
// cp1252 cannot hold are left out. Sorted without regard to case. A missing folder gives no entries.
std::vector<FolderEntry> listFolder(std::string_view windowsPattern, const std::filesystem::path& base = {});

// The path on disk of `windowsName` inside `root`, or nothing when the name could leave the root:
// an empty name, an absolute name ("\x", "/x", "C:x", "\\server\x"), a ".." component, a zero byte,
// or a symbolic link on the way that points outside the root. Components are resolved as
// resolvePath does.
std::optional<std::filesystem::path> confinePath(const std::filesystem::path& root, std::string_view windowsName);

} // namespace platform
