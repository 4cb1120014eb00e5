#pragma once
// A resource library stored as one compound file; read-only.

#include "resources/TLibrary.h"

#include "platform/storage/CompoundFile.h"
#include "platform/storage/Storage.h"
#include "platform/storage/Stream.h"

#include <filesystem>
#include <map>

class TLibraryCompound : public TLibrary {
    DECLARE_DYNAMIC(TLibraryCompound)
public:
    TLibraryCompound(const std::string& path, std::uint8_t number);
    // `onDisk`: where `path` is read from (platform::readPath), when the caller has looked it up.
    TLibraryCompound(const std::string& path, std::uint8_t number, const std::filesystem::path& onDisk);
    ~TLibraryCompound() override;

    // The storage of a folder path ("" is the root); none when it does not open.
    platform::storage::Storage* OpenStorage(const std::string& folderPath);
    // The stored stream of a full path, when one was opened before.
    platform::storage::Stream* FindOpenStream(const std::string& path);
    // Enters a stream this library opened, kept for its whole life.
    platform::storage::Stream* KeepOpenStream(const std::string& path, const platform::storage::Stream& stream);
    bool IsOpen() const { return m_root.isOpen(); }

    int HasChildren(const TLibraryEntry& entry) override;
    std::unique_ptr<TStream> OpenStream(const std::string& path, int relative) override;
    std::uint32_t CountEntries(const std::string& path, int kinds, const char* pattern) override;
    int Enumerate(const std::string& path, int depth, std::vector<std::string>* list, int relative) override;
    std::unique_ptr<TStream> CreateStream(const std::string& path, int relative) override;
    int MakeDir(const std::string& path, int relative, int failIfExists) override;
    int DeleteFile(const std::string& path, int relative) override;
    int RemoveDir(const std::string& path, int relative) override;
    int Rename(const std::string& from, const std::string& to, int relative) override;

private:
    platform::storage::CompoundFile m_file;
    platform::storage::Storage m_root;
    std::map<std::string, platform::storage::Storage> m_mapStorages;
    std::map<std::string, platform::storage::Stream> m_mapStreams;
};
