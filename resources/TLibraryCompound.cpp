#include "resources/TLibraryCompound.h"

#include "resources/ResourceMessageBox.h"
#include "resources/TStreamStream.h"

#include "platform/archive/Exceptions.h"
#include "platform/core/Cp1252.h"
#include "platform/core/CourseFolders.h"

IMPLEMENT_DYNAMIC(TLibraryCompound, TLibrary)

namespace storage = platform::storage;

// A chapter's library may have been downloaded into the learner's copy of the course.
TLibraryCompound::TLibraryCompound(const std::string& path, std::uint8_t number)
    : TLibraryCompound(path, number, platform::readPath(path)) {}

TLibraryCompound::TLibraryCompound(const std::string& path, std::uint8_t number, const std::filesystem::path& disk)
    : TLibrary(path, number) {
    m_nKind = kKindCompound;
    m_nOpenMode = 16;
    const storage::Status status = storage::CompoundFile::open(disk, storage::OpenMode::Read, m_file);
    if (status == storage::Status::Ok) {
        m_root = m_file.root();
    } else if (status == storage::Status::NotCompoundFile) {
        resources::showMessageBox("\"" + path + "\" is not a compound file", resources::MessageIcon::Error);
    }
    ParseResourceNames();
}

TLibraryCompound::~TLibraryCompound() {
    m_mapStreams.clear();
    m_mapStorages.clear();
}

storage::Storage* TLibraryCompound::OpenStorage(const std::string& folderPath) {
    std::string path = folderPath;
    if (!path.empty() && path.back() == '\\') {
        path.pop_back();
    }
    if (!m_root.isOpen()) {
        return nullptr;
    }
    if (path.empty()) {
        return &m_root;
    }
    if (const auto found = m_mapStorages.find(path); found != m_mapStorages.end()) {
        return &found->second;
    }
    const std::size_t cut = path.find_last_of('\\');
    storage::Storage* parent = cut == std::string::npos ? &m_root : OpenStorage(path.substr(0, cut));
    if (parent == nullptr) {
        return nullptr;
    }
    storage::Storage opened;
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    if (parent->openStorage(platform::cp1252::toUtf8(name), opened) != storage::Status::Ok) {
        return nullptr;
    }
    return &m_mapStorages.emplace(path, opened).first->second;
}

storage::Stream* TLibraryCompound::FindOpenStream(const std::string& path) {
    const auto found = m_mapStreams.find(path);
    return found == m_mapStreams.end() ? nullptr : &found->second;
}

storage::Stream* TLibraryCompound::KeepOpenStream(const std::string& path, const storage::Stream& stream) {
    return &m_mapStreams.insert_or_assign(path, stream).first->second;
}

std::unique_ptr<TStream> TLibraryCompound::OpenStream(const std::string& path, int) {
    auto stream = std::make_unique<TStreamStream>(this);
    if (stream->Open(path, static_cast<std::uint32_t>(m_nOpenMode)) == 0) {
        return nullptr;
    }
    return stream;
}

int TLibraryCompound::HasChildren(const TLibraryEntry& entry) {
    if ((entry.m_status.m_attribute & kEntryFolder) == 0) {
        return 0;
    }
    storage::Storage* folder = OpenStorage(entry.m_status.m_szFullName);
    return folder != nullptr && !folder->elements().empty() ? 1 : 0;
}

int TLibraryCompound::Enumerate(const std::string& path, int depth, std::vector<std::string>* list, int) {
    if (depth == 0) {
        return 0;
    }
    std::string folder = path;
    if (!folder.empty() && folder.back() == '\\') {
        folder.pop_back();
    }
    storage::Storage* opened = OpenStorage(folder);
    if (opened == nullptr) {
        return 0;
    }
    int produced = 0;
    for (const storage::ElementInfo& element : opened->elements()) {
        const std::string name = platform::cp1252::fromUtf8(element.name);
        const std::string key = folder.empty() ? name : folder + "\\" + name;
        TLibraryEntry entry;
        if (element.creationTime != 0) {
            entry.m_status.m_ctime = storage::fileTimeToUnixSeconds(element.creationTime);
        }
        if (element.modificationTime != 0) {
            entry.m_status.m_mtime = storage::fileTimeToUnixSeconds(element.modificationTime);
            entry.m_status.m_atime = entry.m_status.m_mtime;
        }
        entry.m_status.m_size = static_cast<std::uint32_t>(element.size);
        entry.m_nSizeHigh = static_cast<std::uint32_t>(element.size >> 32);
        const bool isStorage = element.type != storage::ElementType::Stream;
        entry.m_status.m_attribute = isStorage ? kEntryFolder : 0;
        entry.m_status.m_szFullName = key.substr(0, 260);
        m_mapEntries[key] = entry;
        if (list != nullptr) {
            list->push_back(key);
        }
        produced = 1;
        if (isStorage) {
            Enumerate(key, depth - 1, list, 1);
        }
    }
    return produced;
}

std::uint32_t TLibraryCompound::CountEntries(const std::string&, int, const char*) {
    return static_cast<std::uint32_t>(CountNames());
}

std::unique_ptr<TStream> TLibraryCompound::CreateStream(const std::string&, int) {
    throw CNotSupportedException("a compound library is read-only");
}

int TLibraryCompound::MakeDir(const std::string&, int, int) {
    throw CNotSupportedException("a compound library is read-only");
}

int TLibraryCompound::DeleteFile(const std::string&, int) {
    throw CNotSupportedException("a compound library is read-only");
}

int TLibraryCompound::RemoveDir(const std::string&, int) {
    throw CNotSupportedException("a compound library is read-only");
}

int TLibraryCompound::Rename(const std::string&, const std::string&, int) {
    throw CNotSupportedException("a compound library is read-only");
}
