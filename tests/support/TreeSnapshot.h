#pragma once
// Every entry below a folder with its kind, permissions and bytes: two snapshots compare equal only
// when nothing below the folder was added, removed or changed.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include <sys/stat.h>

namespace testsupport {

struct TreeEntry {
    char kind = 'f'; // f file, d folder, l link, o other
    unsigned mode = 0;
    std::string bytes; // a file's contents, a link's target
    bool operator==(const TreeEntry&) const = default;
};

using TreeSnapshot = std::map<std::string, TreeEntry>;

inline TreeSnapshot snapshotTree(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    TreeSnapshot out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0) continue;
        TreeEntry entry;
        entry.mode = st.st_mode & 07777;
        if (S_ISREG(st.st_mode)) {
            std::ifstream in(it->path(), std::ios::binary);
            entry.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } else if (S_ISDIR(st.st_mode)) {
            entry.kind = 'd';
        } else if (S_ISLNK(st.st_mode)) {
            entry.kind = 'l';
            entry.bytes = fs::read_symlink(it->path(), ec).string();
        } else {
            entry.kind = 'o';
        }
        out[fs::relative(it->path(), root).generic_string()] = entry;
    }
    return out;
}

// The names that differ between two snapshots, for a readable failure message.
inline std::string treeDifferences(const TreeSnapshot& before, const TreeSnapshot& after) {
    std::string out;
    for (const auto& [name, entry] : before) {
        const auto it = after.find(name);
        if (it == after.end()) out += " removed:" + name;
        else if (!(it->second == entry)) out += " changed:" + name;
    }
    for (const auto& [name, entry] : after) {
        if (!before.count(name)) out += " added:" + name;
    }
    return out;
}

} // namespace testsupport
