#include "resources/TLibraryFile.h"

#include "resources/DiskFile.h"
#include "resources/ResourceMessageBox.h"
#include "resources/TStreamFile.h"

#include "platform/core/CourseFolders.h"
#include "platform/core/TextCase.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

IMPLEMENT_DYNAMIC(TLibraryFile, TLibrary)

namespace {

bool hidden(const std::filesystem::path& p) {
    const std::string name = p.filename().string();
    return !name.empty() && name[0] == '.';
}

std::string withBackslash(std::string path) {
    if (!path.empty() && path.back() != '\\' && path.back() != '/') {
        path += '\\';
    }
    return path;
}

} // namespace

TLibraryFile::TLibraryFile(const std::string& path, std::uint8_t number) : TLibrary(path, number) {
    m_nKind = kKindFile;
    ParseResourceNames();
}

std::string TLibraryFile::FullPath(const std::string& path, int relative) const {
    if (relative == 0) {
        return path;
    }
    // An empty relative path is the library's own folder.
    if (path.empty()) {
        return m_strName;
    }
    const std::filesystem::path root = platform::resolvePath(m_strName);
    if (!platform::confinePath(root, path)) {
        return {};
    }
    return m_strName + "\\" + path;
}

std::unique_ptr<TStream> TLibraryFile::OpenWith(const std::string& path, int relative, std::uint32_t flags) {
    const std::string full = FullPath(path, relative);
    if (full.empty()) {
        return nullptr;
    }
    auto stream = std::make_unique<TStreamFile>();
    if (stream->Open(full, flags) == 0) {
        return nullptr;
    }
    return stream;
}

std::unique_ptr<TStream> TLibraryFile::OpenStream(const std::string& path, int relative) {
    return OpenWith(path, relative, static_cast<std::uint32_t>(m_nOpenMode));
}

std::unique_ptr<TStream> TLibraryFile::CreateStream(const std::string& path, int relative) {
    return OpenWith(path, relative, 0x1012);
}

int TLibraryFile::HasChildren(const TLibraryEntry& entry) {
    for (const platform::FolderEntry& child : platform::listPath(withBackslash(entry.m_status.m_szFullName) + "*.*")) {
        if (!hidden(child.path)) {
            return 1;
        }
    }
    return 0;
}

int TLibraryFile::Enumerate(const std::string& path, int depth, std::vector<std::string>* list, int relative) {
    if (depth == 0) {
        return 0;
    }
    const std::string full = FullPath(path, relative);
    if (full.empty()) {
        return 0;
    }
    const std::string relativeBase = relative != 0 && !path.empty() ? withBackslash(path) : std::string();
    int produced = 0;
    for (const platform::FolderEntry& child : platform::listPath(withBackslash(full) + "*.*")) {
        if (hidden(child.path)) {
            continue;
        }
        const std::string key = relativeBase + child.name;
        DiskFile::Status disk;
        DiskFile::GetStatus(withBackslash(full) + child.name, disk);
        TLibraryEntry entry;
        entry.m_status.m_ctime = disk.creation;
        entry.m_status.m_mtime = disk.modification;
        entry.m_status.m_atime = disk.access;
        entry.m_status.m_size = static_cast<std::uint32_t>(disk.size);
        entry.m_nSizeHigh = static_cast<std::uint32_t>(disk.size >> 32);
        entry.m_status.m_attribute = disk.attribute;
        entry.m_status.m_szFullName = (withBackslash(full) + child.name).substr(0, 260);
        m_mapEntries[key] = entry;
        if (list != nullptr) {
            list->push_back(key);
        }
        produced = 1;
        if (child.isDirectory) {
            Enumerate(key, depth - 1, list, 1);
        }
    }
    return produced;
}

std::uint32_t TLibraryFile::CountEntries(const std::string& path, int kinds, const char* pattern) {
    std::string lower;
    std::string upper;
    if (pattern != nullptr) {
        const std::string cut = std::string(pattern).substr(0, 32);
        lower = platform::cp1252::toLower(cut);
        upper = platform::cp1252::toUpper(cut);
    }
    std::uint32_t count = 0;
    const std::function<void(const std::string&)> walk = [&](const std::string& folder) {
        for (const platform::FolderEntry& child : platform::listPath(withBackslash(folder) + "*.*")) {
            if (hidden(child.path)) {
                continue;
            }
            const bool matches = pattern == nullptr || child.name.find(lower) != std::string::npos ||
                                 child.name.find(upper) != std::string::npos;
            if (matches && ((child.isDirectory && (kinds & 2)) || (!child.isDirectory && (kinds & 1)))) {
                ++count;
            }
            if (child.isDirectory) {
                walk(withBackslash(folder) + child.name);
            }
        }
    };
    const std::string root = path.empty() ? m_strName : FullPath(path, 1);
    if (!root.empty()) {
        walk(root);
    }
    return count;
}

bool TLibraryFile::AskRetry(int error, const std::string& path, bool removeDir) {
    std::string text = "Error: " + std::string(std::strerror(error)) + "\r\nFile: " + path;
    text += removeDir ? "\r\nWould you Like to try again?" : "\r\nWould you Like to try again";
    return resources::showMessageBox(text, resources::MessageIcon::Question, resources::MessageButtons::OkCancel) ==
           resources::MessageAnswer::Ok;
}

// The folder's writes go to the learner's copy of the course when the library lies in the course
// folder (the path layer decides); each failure offers the retry box.
int TLibraryFile::MakeDir(const std::string& path, int relative, int failIfExists) {
    const std::string full = FullPath(path, relative);
    if (full.empty()) {
        return 0;
    }
    const platform::PathPlace place = platform::locatePath(full);
    if (place.inCourse || place.inWritableCopy || std::filesystem::exists(place.read)) {
        return failIfExists != 0 ? 0 : 1;
    }
    std::error_code error;
    while (!platform::makeFolder(full, error)) {
        if (!AskRetry(error.value(), full, false)) {
            return 0;
        }
    }
    return 1;
}

int TLibraryFile::DeleteFile(const std::string& path, int relative) {
    if (relative != 0) {
        m_mapEntries.erase(path);
    }
    const std::string full = FullPath(path, relative);
    if (full.empty()) {
        return 0;
    }
    const platform::PathPlace place = platform::locatePath(full);
    std::error_code ec;
    if (!place.inCourse && !place.inWritableCopy && !std::filesystem::exists(std::filesystem::symlink_status(place.read, ec))) {
        return 1;
    }
    std::error_code error;
    while (!platform::removeFile(full, error)) {
        if (!AskRetry(error.value(), full, false)) {
            return 0;
        }
    }
    return 1;
}

int TLibraryFile::RemoveDir(const std::string& path, int relative) {
    const std::string full = FullPath(path, relative);
    if (full.empty()) {
        return 0;
    }
    std::error_code error;
    while (!platform::removeFolder(full, error)) {
        if (!AskRetry(error.value(), full, true)) {
            return 0;
        }
    }
    return 1;
}

int TLibraryFile::Rename(const std::string& from, const std::string& to, int relative) {
    const std::string fullFrom = FullPath(from, relative);
    const std::string fullTo = FullPath(to, relative);
    if (fullFrom.empty() || fullTo.empty()) {
        return 0;
    }
    std::error_code error;
    while (!platform::renameFile(fullFrom, fullTo, error)) {
        if (!AskRetry(error.value(), fullFrom, false)) {
            return 0;
        }
    }
    return 1;
}
