#include "resources/TResourceManager.h"

#include "resources/DiskFile.h"
#include "resources/ResourceMessageBox.h"
#include "resources/TLibraryCompound.h"
#include "resources/TLibraryFile.h"
#include "resources/TResourceAnimation.h"
#include "resources/TResourceCtrlInfo.h"
#include "resources/TResourceLipSync.h"
#include "resources/TResourceSound.h"
#include "resources/TResourceSoundMIDI.h"
#include "resources/TResourceString.h"

#include "platform/core/TextCase.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <cstdio>

IMPLEMENT_DYNCREATE(TResourceManager, CObject)

namespace {
// What one look at a Windows path saw on disk.
struct DiskLook {
    bool exists = false;
    bool isFolder = false;
    std::filesystem::path onDisk; // where it is read from
};

DiskLook lookOnDisk(const std::string& path) {
    DiskLook look;
    DiskFile::Status status;
    if (!path.empty() && DiskFile::GetStatus(path, status, &look.onDisk)) {
        look.exists = true;
        look.isFolder = (status.attribute & 0x10) != 0;
    }
    return look;
}

// The path as NormalizePath gives it, and the look at it when that was taken on the way: the
// path is then there as given and needs no second look (nor a second normalising, which leaves a
// path that is there unchanged).
std::optional<DiskLook> normalize(std::string& path, const std::string& alternate, const std::string& base) {
    std::optional<DiskLook> seen;
    if (DiskLook look = lookOnDisk(path); look.exists) {
        seen = std::move(look);
    } else if (!alternate.empty() && (look = lookOnDisk(alternate + path)).exists) {
        path = alternate + path;
        seen = std::move(look);
    } else if (!base.empty()) {
        path = base + path;
    }
    // Lower case makes one key per library; files are still found on disk without regard to case.
    std::string lower = platform::cp1252::toLower(path);
    if (lower != path) {
        seen.reset(); // another spelling may name another file
    }
    path = std::move(lower);
    return seen;
}

TLibrary* findByKey(const std::vector<std::pair<std::string, std::unique_ptr<TLibrary>>>& libraries,
                    const std::string& key) {
    for (const auto& e : libraries) {
        if (e.first == key) {
            return e.second.get();
        }
    }
    return nullptr;
}
} // namespace

TResourceManager::TResourceManager(std::uint32_t cacheKb, std::uint32_t memoryLoadLimit) {
    m_pCache = std::make_unique<TCacheManager>(cacheKb, memoryLoadLimit);
    m_nStatus = m_pCache->GetStatus();
}

TResourceManager::~TResourceManager() {
    m_pCache.reset();
    m_searchList.clear();
    m_libraries.clear();
    m_nLibraryCounter = 0;
    m_pCurrentLibrary = nullptr;
    m_pGlobalLibrary = nullptr;
    m_strCurrentPath.clear();
    m_strGlobalPath.clear();
}

void TResourceManager::ShowError(const std::string& text) const {
    if (m_bShowErrors != 0) {
        resources::showMessageBox(text, resources::MessageIcon::Error);
    }
}

void TResourceManager::SetBasePath(const std::string& path) {
    m_strBasePath = path;
    if (!m_strBasePath.empty() && m_strBasePath.back() != '\\') {
        m_strBasePath += '\\';
    }
}

void TResourceManager::NormalizePath(std::string& path) const { normalize(path, m_strAlternatePath, m_strBasePath); }

TLibrary* TResourceManager::OpenLibrary(const std::string& path, int isGlobal, std::int32_t openMode, int makeActive) {
    if (path.empty()) {
        return nullptr;
    }
    std::string normal = path;
    std::optional<DiskLook> look = normalize(normal, m_strAlternatePath, m_strBasePath);
    if (!look) {
        look = lookOnDisk(normal);
    }
    if (!look->exists) {
        char text[1024];
        std::snprintf(text, sizeof text, "Can't open library: [%s]", normal.c_str());
        ShowError(text);
        return nullptr;
    }
    TLibrary* library = findByKey(m_libraries, normal); // as FindLibrary: normalising it again changes nothing
    if (library == nullptr) {
        // The number must not be one a live library still has: the counter wraps after 255.
        std::uint8_t number = m_nLibraryCounter;
        for (int tries = 0; tries < 256; ++tries) {
            ++number;
            const bool taken = std::any_of(m_libraries.begin(), m_libraries.end(),
                                           [number](const auto& e) { return e.second->GetNumber() == number; });
            if (!taken) {
                break;
            }
        }
        m_nLibraryCounter = number;
        std::unique_ptr<TLibrary> made;
        if (look->isFolder) {
            made = std::make_unique<TLibraryFile>(normal, number);
        } else {
            made = std::make_unique<TLibraryCompound>(normal, number, look->onDisk);
        }
        library = made.get();
        m_libraries.emplace_back(normal, std::move(made));
    }
    library->SetOpenMode(openMode);
    if (makeActive != 0) {
        if (isGlobal != 0) {
            m_pGlobalLibrary = library;
            m_strGlobalPath = normal;
        } else {
            m_pCurrentLibrary = library;
            m_strCurrentPath = normal;
        }
    }
    return library;
}

int TResourceManager::CloseLibrary(const std::string& path, int normalise) {
    std::string key = path;
    if (normalise != 0) {
        NormalizePath(key);
    }
    int closed = 0;
    const auto found = std::find_if(m_libraries.begin(), m_libraries.end(), [&](const auto& e) { return e.first == key; });
    if (found != m_libraries.end()) {
        std::unique_ptr<TLibrary> library = std::move(found->second);
        m_libraries.erase(found);
        if (m_pCache) {
            m_pCache->PurgeLibrary(library->GetNumber());
        }
        if (library.get() == m_pCurrentLibrary) {
            m_pCurrentLibrary = nullptr;
            m_strCurrentPath.clear();
            if (!m_libraries.empty()) {
                m_pCurrentLibrary = m_libraries.front().second.get();
                m_strCurrentPath = m_pCurrentLibrary->GetName();
            }
        }
        if (library.get() == m_pGlobalLibrary) {
            m_pGlobalLibrary = nullptr;
            m_strGlobalPath.clear();
        }
        closed = 1;
    }
    m_searchList.remove(key);
    return closed;
}

int TResourceManager::SetCurrentLibrary(const std::string& path, std::int32_t openMode) {
    std::string key = path;
    const bool there = normalize(key, m_strAlternatePath, m_strBasePath).has_value();
    TLibrary* library = there ? findByKey(m_libraries, key) : FindLibrary(key);
    if (library == nullptr) {
        m_pCurrentLibrary = nullptr;
        m_strCurrentPath.clear();
        return 0;
    }
    m_pCurrentLibrary = library;
    library->SetOpenMode(openMode);
    m_strCurrentPath = key;
    return 1;
}

TLibrary* TResourceManager::FindLibrary(const std::string& path) const {
    if (path.empty() || m_libraries.empty()) {
        return nullptr;
    }
    std::string key = path;
    NormalizePath(key);
    return findByKey(m_libraries, key);
}

void TResourceManager::RemoveSearchPath(const std::string& path, int close) {
    std::string key = path;
    NormalizePath(key);
    m_searchList.remove(key);
    if (close != 0) {
        CloseLibrary(path, 1);
    }
}

TLibrary* TResourceManager::LookupName(const std::string& name, std::int32_t& id) const {
    const std::string upper = platform::cp1252::toUpper(name);
    if (m_pCurrentLibrary != nullptr && m_pCurrentLibrary->FindName(upper, id)) {
        return m_pCurrentLibrary;
    }
    if (m_pGlobalLibrary != nullptr && m_pGlobalLibrary->FindName(upper, id)) {
        return m_pGlobalLibrary;
    }
    for (const std::string& path : m_searchList) {
        TLibrary* library = FindLibrary(path);
        if (library != nullptr && library->FindName(upper, id)) {
            return library;
        }
    }
    return nullptr;
}

TLibrary* TResourceManager::LookupId(std::int32_t id) const {
    std::string folder;
    if (m_pCurrentLibrary != nullptr && m_pCurrentLibrary->FindFolder(id, folder)) {
        return m_pCurrentLibrary;
    }
    if (m_pGlobalLibrary != nullptr && m_pGlobalLibrary->FindFolder(id, folder)) {
        return m_pGlobalLibrary;
    }
    for (const std::string& path : m_searchList) {
        TLibrary* library = FindLibrary(path);
        if (library != nullptr && library->FindFolder(id, folder)) {
            return library;
        }
    }
    return nullptr;
}

TResource* TResourceManager::FindIn(TLibrary* library, std::int32_t type, std::int32_t id, int exclusive,
                                    std::int32_t purgeClass) {
    if (TResource* cached = m_pCache->Find(id, type, library->GetNumber(), exclusive)) {
        return cached;
    }
    TResource* made = CreateResource(library, type, id);
    if (made == nullptr) {
        return nullptr;
    }
    m_pCache->Add(made, id, type, library->GetNumber(), purgeClass);
    return made;
}

TResource* TResourceManager::FindResourceByName(std::int32_t type, const std::string& name, int exclusive,
                                                std::int32_t purgeClass, int) {
    std::int32_t id = 0;
    TLibrary* library = LookupName(name, id);
    if (library == nullptr || !m_pCache) {
        char text[1024];
        std::snprintf(text, sizeof text, "ID: %s Not Found", platform::cp1252::toUpper(name).c_str());
        ShowError(text);
        return nullptr;
    }
    return FindIn(library, type, id, exclusive, purgeClass);
}

TResource* TResourceManager::FindResourceById(std::int32_t type, std::int32_t id, int exclusive,
                                              std::int32_t purgeClass, int) {
    TLibrary* library = LookupId(id);
    if (library == nullptr || !m_pCache) {
        char text[64];
        std::snprintf(text, sizeof text, "ID: %d Not Found", static_cast<int>(id));
        ShowError(text);
        return nullptr;
    }
    return FindIn(library, type, id, exclusive, purgeClass);
}

TResource* TResourceManager::CreateResource(TLibrary* library, std::int32_t type, std::int32_t id) {
    std::unique_ptr<TResource> made;
    const std::string folder = ResourceTypeFolder(type);
    switch (type) {
    case RES_ANIMATION:
    case RES_BACKDROP:
    case RES_CURSOR:
        made = std::make_unique<TResourceAnimation>(library->OpenResourceStream(folder, id, 0, "Resource.trd"), library,
                                                    type, id);
        break;
    case RES_SOUND:
    case RES_MIDI:
    case RES_LIPSYNC:
    case RES_CTRLINFO: {
        std::unique_ptr<TStream> stream = library->OpenResourceStream(folder, id, 0, "Resource.trd");
        if (!stream) {
            return nullptr;
        }
        if (type == RES_SOUND) {
            made = std::make_unique<TResourceSound>(std::move(stream), library, type, id);
        } else if (type == RES_MIDI) {
            made = std::make_unique<TResourceSoundMIDI>(std::move(stream), library, type, id);
        } else if (type == RES_LIPSYNC) {
            made = std::make_unique<TResourceLipSync>(std::move(stream), library, type, id);
        } else {
            made = std::make_unique<TResourceCtrlInfo>(std::move(stream), library, type, id);
        }
        break;
    }
    case RES_STRING: {
        std::unique_ptr<TStream> stream = library->OpenResourceStream(folder, id, 0, "");
        if (!stream) {
            return nullptr;
        }
        made = std::make_unique<TResourceString>(std::move(stream), library, type, id);
        break;
    }
    default: return nullptr;
    }
    made->SetShowErrors(m_bShowErrors);
    made->ReportLastError(m_bShowErrors);
    return made.release(); // the cache takes it over, or the holder's release deletes it
}

void TResourceManager::ReleaseResource(TResource* resource) {
    if (resource == nullptr || !m_pCache) {
        return;
    }
    m_pCache->Release(resource);
}
