#pragma once
// One resource library: an index "ResourceNames.h" mapping names to ids and folders, and below the
// root one folder per resource type holding one folder per resource. Folder trees and compound
// files share this interface.

#include "resources/TStream.h"

#include "platform/archive/Object.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// An entry of a library: the stream status record and the high 32 bits of the size.
struct TLibraryEntry {
    TStreamStatus m_status;
    std::uint32_t m_nSizeHigh = 0;
};

// Attribute bits of entries.
inline constexpr std::uint8_t kEntryReadOnly = 0x01;
inline constexpr std::uint8_t kEntryHidden = 0x02;
inline constexpr std::uint8_t kEntrySystem = 0x04;
inline constexpr std::uint8_t kEntryFolder = 0x10;
inline constexpr std::uint8_t kEntryArchive = 0x20;

struct TNameRecord {
    std::string m_strFolder;
    std::int32_t m_nId = 0;
};

class TLibrary : public CObject {
    DECLARE_DYNAMIC(TLibrary)
public:
    enum Kind : std::uint8_t { kKindFile = 1, kKindCompound = 2 };

    TLibrary(const std::string& path, std::uint8_t number);
    ~TLibrary() override;
    TLibrary(const TLibrary&) = delete;
    TLibrary& operator=(const TLibrary&) = delete;

    void Serialize(CArchive&) override {}

    virtual int HasChildren(const TLibraryEntry& entry) = 0;
    // A stream for reading, owned by the caller; none when the path does not open.
    virtual std::unique_ptr<TStream> OpenStream(const std::string& path, int relative) = 0;
    virtual std::uint32_t CountEntries(const std::string& path, int kinds, const char* pattern) = 0;
    virtual int Enumerate(const std::string& path, int depth, std::vector<std::string>* list, int relative) = 0;
    virtual std::unique_ptr<TStream> CreateStream(const std::string& path, int relative) = 0;
    virtual int MakeDir(const std::string& path, int relative, int failIfExists) = 0;
    virtual int DeleteFile(const std::string& path, int relative) = 0;
    virtual int RemoveDir(const std::string& path, int relative) = 0;
    virtual int Rename(const std::string& from, const std::string& to, int relative) = 0;

    void ParseResourceNames();
    int FindName(const std::string& name, std::int32_t& id) const;
    std::unique_ptr<TStream> OpenResourceStream(const std::string& typeFolder, std::int32_t id, int swap,
                                                const std::string& fileName);
    std::string GetName() const { return m_strName; }

    // The folder the ids table gives for `id`.
    bool FindFolder(std::int32_t id, std::string& folder) const;
    std::uint8_t GetKind() const { return m_nKind; }
    std::uint8_t GetNumber() const { return m_nNumber; }
    std::int32_t GetOpenMode() const { return m_nOpenMode; }
    void SetOpenMode(std::int32_t mode) { m_nOpenMode = mode; }
    // Every name of the index with its record, made when first asked for.
    const std::map<std::string, TNameRecord>& GetNames() const;
    // How many different names the index holds.
    std::size_t CountNames() const { return m_nNameCount; }
    const std::map<std::string, TLibraryEntry>& GetEntries() const { return m_mapEntries; }

protected:
    std::string m_strName;
    std::uint8_t m_nKind = 0;
    std::uint8_t m_nNumber = 0;
    std::map<std::string, TLibraryEntry> m_mapEntries;
    std::int32_t m_nOpenMode = 0x40;

private:
    // One entry line of the index: where its name and folder lie in the index text.
    struct IndexLine {
        std::uint32_t nameAt = 0;
        std::uint32_t folderAt = 0;
        std::uint8_t nameLength = 0;
        std::uint8_t folderLength = 0;
        std::int32_t id = 0;
    };
    std::string_view NameOf(const IndexLine& line) const {
        return std::string_view(m_strIndex).substr(line.nameAt, line.nameLength);
    }
    std::string_view FolderOf(const IndexLine& line) const {
        return std::string_view(m_strIndex).substr(line.folderAt, line.folderLength);
    }
    // The line with `name` (or `id`), the last one in the index where several have it; null if none.
    const IndexLine* LineNamed(std::string_view name) const;
    const IndexLine* LineWithId(std::int32_t id) const;

    // The index text, its entry lines in file order, and two open-addressing tables of line
    // numbers plus one (0 is a free slot) by name and by id.
    std::string m_strIndex;
    std::vector<IndexLine> m_indexLines;
    std::vector<std::uint32_t> m_byName;
    std::vector<std::uint32_t> m_byId;
    std::size_t m_nNameCount = 0;
    mutable std::mutex m_namesMutex;
    mutable std::unique_ptr<std::map<std::string, TNameRecord>> m_pNames;
};
