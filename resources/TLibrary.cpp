#include "resources/TLibrary.h"

#include "resources/ResourceNames.h"

#include <algorithm>
#include <bit>
#include <functional>

IMPLEMENT_DYNAMIC(TLibrary, CObject)

TLibrary::TLibrary(const std::string& path, std::uint8_t number) : m_strName(path), m_nNumber(number) {}

TLibrary::~TLibrary() = default;

namespace {

std::size_t hashOf(std::string_view name) {
    return std::hash<std::string_view>{}(name);
}

std::size_t hashOf(std::int32_t id) {
    auto h = static_cast<std::uint32_t>(id);
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

// The slot of `table` holding the line `matches` accepts, or the free slot where it would go.
template <typename Matches>
std::size_t slotOf(const std::vector<std::uint32_t>& table, std::size_t hash, Matches matches) {
    const std::size_t mask = table.size() - 1;
    std::size_t slot = hash & mask;
    while (table[slot] != 0 && !matches(table[slot] - 1)) {
        slot = (slot + 1) & mask;
    }
    return slot;
}

} // namespace

void TLibrary::ParseResourceNames() {
    m_strIndex.clear();
    m_indexLines.clear();
    m_byName.clear();
    m_byId.clear();
    m_nNameCount = 0;
    {
        const std::lock_guard lock(m_namesMutex);
        m_pNames.reset();
    }
    std::unique_ptr<TStream> index = OpenStream("ResourceNames.h", 1);
    if (!index) {
        return;
    }
    m_strIndex.resize(index->GetLength());
    m_strIndex.resize(m_strIndex.empty() ? 0 : index->Read(m_strIndex.data(), static_cast<std::uint32_t>(m_strIndex.size())));
    index.reset();
    const char* base = m_strIndex.data();
    m_indexLines.reserve(static_cast<std::size_t>(std::count(m_strIndex.begin(), m_strIndex.end(), '\n')) + 1);
    resources::scanResourceNames(m_strIndex, [&](const resources::ResourceNameView& e) {
        m_indexLines.push_back(IndexLine{static_cast<std::uint32_t>(e.name.data() - base),
                                         static_cast<std::uint32_t>(e.folder.data() - base),
                                         static_cast<std::uint8_t>(e.name.size()),
                                         static_cast<std::uint8_t>(e.folder.size()), e.id});
    });
    if (m_indexLines.empty()) {
        return;
    }
    // At most half full, so every probe ends soon.
    const std::size_t slots = std::bit_ceil(m_indexLines.size() * 2);
    m_byName.assign(slots, 0);
    m_byId.assign(slots, 0);
    for (std::uint32_t i = 0; i < m_indexLines.size(); ++i) {
        const IndexLine& line = m_indexLines[i];
        const std::string_view name = NameOf(line);
        std::uint32_t& named =
            m_byName[slotOf(m_byName, hashOf(name), [&](std::uint32_t other) { return NameOf(m_indexLines[other]) == name; })];
        m_nNameCount += named == 0 ? 1 : 0;
        named = i + 1;
        m_byId[slotOf(m_byId, hashOf(line.id), [&](std::uint32_t other) { return m_indexLines[other].id == line.id; })] =
            i + 1;
    }
}

const TLibrary::IndexLine* TLibrary::LineNamed(std::string_view name) const {
    if (m_byName.empty()) {
        return nullptr;
    }
    const std::uint32_t found =
        m_byName[slotOf(m_byName, hashOf(name), [&](std::uint32_t line) { return NameOf(m_indexLines[line]) == name; })];
    return found == 0 ? nullptr : &m_indexLines[found - 1];
}

const TLibrary::IndexLine* TLibrary::LineWithId(std::int32_t id) const {
    if (m_byId.empty()) {
        return nullptr;
    }
    const std::uint32_t found =
        m_byId[slotOf(m_byId, hashOf(id), [&](std::uint32_t line) { return m_indexLines[line].id == id; })];
    return found == 0 ? nullptr : &m_indexLines[found - 1];
}

const std::map<std::string, TNameRecord>& TLibrary::GetNames() const {
    const std::lock_guard lock(m_namesMutex);
    if (!m_pNames) {
        m_pNames = std::make_unique<std::map<std::string, TNameRecord>>();
        for (const IndexLine& line : m_indexLines) {
            (*m_pNames)[std::string(NameOf(line))] = TNameRecord{std::string(FolderOf(line)), line.id};
        }
    }
    return *m_pNames;
}

int TLibrary::FindName(const std::string& name, std::int32_t& id) const {
    const IndexLine* line = LineNamed(name);
    id = line ? line->id : 0;
    return line ? 1 : 0;
}

bool TLibrary::FindFolder(std::int32_t id, std::string& folder) const {
    const IndexLine* line = LineWithId(id);
    if (!line) {
        return false;
    }
    folder = FolderOf(*line);
    return true;
}

std::unique_ptr<TStream> TLibrary::OpenResourceStream(const std::string& typeFolder, std::int32_t id, int swap,
                                                      const std::string& fileName) {
    std::string folder;
    if (!FindFolder(id, folder)) {
        return nullptr;
    }
    std::string path;
    if (fileName.empty()) {
        path = typeFolder + "\\" + folder;
    } else if (swap != 0) {
        path = typeFolder + "\\" + fileName + "\\" + folder;
    } else {
        path = typeFolder + "\\" + folder + "\\" + fileName;
    }
    return OpenStream(path, 1);
}
