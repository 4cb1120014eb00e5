#include "platform/core/WindowsPath.h"

#include "platform/core/Cp1252.h"
#include "platform/core/TextCase.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>

#include <cstdlib>

#include <dirent.h>

namespace fs = std::filesystem;

namespace platform {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

std::string_view fileNameOf(const fs::path& path) {
    const std::string& full = path.native();
    const std::size_t slash = full.rfind('/');
    return slash == std::string::npos ? std::string_view(full) : std::string_view(full).substr(slash + 1);
}

bool isAscii(std::string_view s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// The cp1252 form of a name on disk, or nothing when the name is not a cp1252 text (such a name can
// never equal a name the program asks for).
std::optional<std::string> diskNameToCp1252(std::string_view utf8) {
    if (isAscii(utf8)) {
        return std::string(utf8);
    }
    std::string text = cp1252::fromUtf8(utf8);
    if (cp1252::toUtf8(text) != utf8) {
        return std::nullopt;
    }
    return text;
}

// Whether a name on disk (UTF-8) equals a name the program asks for (cp1252) without regard to case.
bool sameName(std::string_view onDisk, std::string_view wanted) {
    if (isAscii(onDisk)) {
        return cp1252::equalNoCase(onDisk, wanted); // the common case, without conversions
    }
    const auto name = diskNameToCp1252(onDisk);
    return name && cp1252::equalNoCase(*name, wanted);
}

std::atomic<std::uint64_t> g_entryQuestions{0};
std::atomic<std::uint64_t> g_listings{0};

struct OnDisk {
    std::optional<std::string> name; // the spelling on disk, when there is one
    bool byName = false;             // found by looking the name up itself
    bool listedWhole = false;        // not found, and the folder's listing was read to its end
};

// The spelling on disk of `component` inside `folder`.
OnDisk findOnDisk(const fs::path& folder, std::string_view component) {
    std::string exact = cp1252::toUtf8(component);
    const fs::path searchIn = folder.empty() ? fs::path(".") : folder;
    if (entryExists(searchIn / exact)) {
        return OnDisk{std::move(exact), true, false};
    }
    // readdir directly: this scan runs for every component spelt differently on disk.
    g_listings.fetch_add(1, std::memory_order_relaxed);
    DIR* dir = ::opendir(searchIn.c_str());
    if (dir == nullptr) {
        return {};
    }
    OnDisk out;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view onDisk = entry->d_name;
        if (onDisk != "." && onDisk != ".." && sameName(onDisk, component) && (!out.name || onDisk < *out.name)) {
            out.name = std::string(onDisk);
        }
    }
    out.listedWhole = !out.name && errno == 0;
    ::closedir(dir);
    return out;
}

} // namespace

std::vector<std::string_view> splitWindowsPath(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || isSeparator(path[i])) {
            if (i > start) {
                parts.push_back(path.substr(start, i - start));
            }
            start = i + 1;
        }
    }
    return parts;
}

bool isAbsoluteWindowsPath(std::string_view path) {
    return !path.empty() && isSeparator(path.front());
}

std::string joinWindowsPath(std::string_view base, std::string_view relative) {
    while (!relative.empty() && isSeparator(relative.front())) relative.remove_prefix(1);
    if (base.empty()) return std::string(relative);
    while (base.size() > 1 && isSeparator(base.back())) base.remove_suffix(1);
    std::string out(base);
    if (!isSeparator(out.back())) out += '\\';
    return out += relative;
}

std::string toPosixPath(std::string_view windowsPath) {
    std::string out = cp1252::toUtf8(windowsPath);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

bool entryExists(const fs::path& path) {
    g_entryQuestions.fetch_add(1, std::memory_order_relaxed);
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

fs::path realPath(const fs::path& path, std::error_code& error) {
    // A path that is there whole is settled by the system's realpath alone; weakly_canonical would
    // first look at each component on the way, and then call it.
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        fs::path out(real);
        std::free(real);
        error.clear();
        return out;
    }
    return fs::weakly_canonical(path, error);
}

DiskQuestions diskQuestions() {
    return DiskQuestions{g_entryQuestions.load(std::memory_order_relaxed), g_listings.load(std::memory_order_relaxed)};
}

PathLookup lookUpPath(std::string_view windowsPath, const fs::path& base) {
    PathLookup out;
    out.path = isAbsoluteWindowsPath(windowsPath) ? fs::path("/") : base;
    const std::vector<std::string_view> components = splitWindowsPath(windowsPath);
    // Most paths are spelt as on disk. When the whole path is there as written, every folder on its
    // way is there under that name too, so one look answers for all of them; it is worth trying
    // first where it saves more than one look when it succeeds.
    const auto named = std::count_if(components.begin(), components.end(),
                                     [](std::string_view c) { return c != "." && c != ".."; });
    if (named >= 3) {
        fs::path whole = out.path;
        std::vector<std::string> names;
        for (std::string_view component : components) {
            if (component != ".") {
                names.push_back(cp1252::toUtf8(component));
                whole /= names.back();
            }
        }
        if (entryExists(whole)) {
            out.path = std::move(whole);
            out.found = names.size();
            out.complete = true;
            out.lastSeenByName = names.back() != "..";
            out.names = std::move(names);
            return out;
        }
    }
    bool onDisk = true;
    for (std::string_view component : components) {
        if (component == ".") {
            continue;
        }
        std::string name;
        bool seenByName = false;
        if (component == ".." || !onDisk) {
            name = cp1252::toUtf8(component);
            onDisk = onDisk && component == "..";
        } else if (OnDisk found = findOnDisk(out.path, component); found.name) {
            name = std::move(*found.name);
            seenByName = found.byName;
        } else {
            onDisk = false;
            out.missingListed = found.listedWhole;
            name = cp1252::toUtf8(component);
        }
        if (onDisk) {
            ++out.found;
        }
        out.lastSeenByName = seenByName;
        out.path /= name;
        out.names.push_back(std::move(name));
    }
    out.complete = onDisk;
    out.lastSeenByName = out.complete && out.lastSeenByName;
    if (out.path.empty()) {
        out.path = ".";
    }
    return out;
}

fs::path resolvePath(std::string_view windowsPath, const fs::path& base) {
    return std::move(lookUpPath(windowsPath, base).path);
}

bool matchWildcard(std::string_view pattern, std::string_view name) {
    // The pattern in the form the file system matches it: '?' may match nothing before a point or
    // at the end, "*." stops at the name's last point, and a point before a wildcard or at the end
    // also matches the end of a name (so "*.*" matches every name and "*." names without a point).
    enum class Kind { Literal, Star, StarToLastDot, QuestionMark, Dot };
    struct Token {
        Kind kind;
        unsigned char c;
    };
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        const bool atEnd = i + 1 == pattern.size();
        if (c == '*') {
            tokens.push_back({next == '.' ? Kind::StarToLastDot : Kind::Star, 0});
        } else if (c == '?') {
            tokens.push_back({Kind::QuestionMark, 0});
        } else if (c == '.' && (atEnd || next == '*' || next == '?')) {
            tokens.push_back({Kind::Dot, 0});
        } else {
            tokens.push_back({Kind::Literal, cp1252::toLower(static_cast<unsigned char>(c))});
        }
    }
    const std::size_t n = name.size();
    const std::size_t lastDot = name.rfind('.');
    // below[j]: tokens from t+1 on match name from j; here[j]: tokens from t on match name from j.
    std::vector<char> below(n + 1, 0);
    std::vector<char> here(n + 1, 0);
    below[n] = 1;
    for (std::size_t t = tokens.size(); t-- > 0;) {
        const Token token = tokens[t];
        for (std::size_t j = n + 1; j-- > 0;) {
            const bool more = j < n;
            bool ok = false;
            switch (token.kind) {
            case Kind::Literal:
                ok = more && cp1252::toLower(static_cast<unsigned char>(name[j])) == token.c && below[j + 1];
                break;
            case Kind::Star: ok = below[j] || (more && here[j + 1]); break;
            case Kind::StarToLastDot: ok = below[j] || (more && j != lastDot && here[j + 1]); break;
            case Kind::QuestionMark:
                ok = (!more || name[j] == '.') ? below[j] != 0 : below[j + 1] != 0;
                break;
            case Kind::Dot: ok = more ? (name[j] == '.' && below[j + 1]) : below[j] != 0; break;
            }
            here[j] = ok ? 1 : 0;
        }
        std::swap(below, here);
    }
    return below[0] != 0;
}

std::vector<FolderEntry> listFolder(std::string_view windowsPattern, const fs::path& base) {
    std::size_t cut = windowsPattern.size();
    while (cut > 0 && !isSeparator(windowsPattern[cut - 1])) {
        --cut;
    }
    const std::string_view pattern = windowsPattern.substr(cut);
    std::string_view folderPart = windowsPattern.substr(0, cut);
    fs::path folder;
    if (folderPart.empty()) {
        folder = base.empty() ? fs::path(".") : base;
    } else if (isAbsoluteWindowsPath(folderPart) && splitWindowsPath(folderPart).empty()) {
        folder = "/";
    } else {
        folder = resolvePath(folderPart, base);
    }

    std::vector<FolderEntry> entries;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        auto name = diskNameToCp1252(fileNameOf(it->path()));
        if (!name || !matchWildcard(pattern, *name)) {
            continue;
        }
        std::error_code typeError;
        const bool isDirectory = it->is_directory(typeError);
        entries.push_back(FolderEntry{std::move(*name), it->path(), isDirectory});
    }
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        const int c = cp1252::compareNoCase(a.name, b.name);
        return c != 0 ? c < 0 : a.name < b.name;
    });
    return entries;
}

std::optional<fs::path> confinePath(const fs::path& root, std::string_view windowsName) {
    if (windowsName.empty() || windowsName.find('\0') != std::string_view::npos || isAbsoluteWindowsPath(windowsName) ||
        (windowsName.size() >= 2 && windowsName[1] == ':')) {
        return std::nullopt;
    }
    for (std::string_view component : splitWindowsPath(windowsName)) {
        if (component == "..") {
            return std::nullopt;
        }
    }
    const fs::path resolved = resolvePath(windowsName, root);
    std::error_code ec;
    const fs::path realRoot = fs::weakly_canonical(root, ec);
    if (ec) {
        return std::nullopt;
    }
    // Follows every link that exists on the way; what does not exist yet is taken as written.
    const fs::path realTarget = fs::weakly_canonical(resolved, ec);
    if (ec) {
        return std::nullopt;
    }
    // The canonical form holds no link among its existing components; a link left in it is one
    // whose target is missing, and creating through it would write wherever it points.
    fs::path prefix;
    for (const fs::path& part : realTarget) {
        prefix /= part;
        if (fs::is_symlink(fs::symlink_status(prefix, ec))) {
            return std::nullopt;
        }
    }
    auto rootIt = realRoot.begin();
    auto targetIt = realTarget.begin();
    for (; rootIt != realRoot.end(); ++rootIt, ++targetIt) {
        if (rootIt->empty() && std::next(rootIt) == realRoot.end()) {
            break; // a trailing separator on the root
        }
        if (targetIt == realTarget.end() || *rootIt != *targetIt) {
            return std::nullopt;
        }
    }
    return resolved;
}

} // namespace platform
