#pragma once
// One data file: a compound file whose root holds one stream per save group. Opened for reading,
// every stream is opened at once; opened for writing, streams are created as groups are saved and
// the whole file is committed at Close (written beside the old one and renamed over it, so a
// failed save leaves the previous file as it was).

#include "platform/storage/CompoundFile.h"
#include "platform/storage/Stream.h"

#include <cstdint>
#include <map>
#include <string>

class DataList;

// Why the last Open failed.
inline constexpr std::uint32_t ERROR_NOT_COMPOUND_FILE = 0x20000001;
inline constexpr std::uint32_t ERROR_FILE_READ_ONLY = 0x20000002;
inline constexpr std::uint32_t ERROR_FILE_MISSING = 0x20000003;

struct SaveGroupEntry {
    DataList* m_pList = nullptr;
    std::string m_strName;
};

class CompoundFile {
public:
    static constexpr std::uint32_t kModeRead = 0;
    static constexpr std::uint32_t kModeWrite = 0x11;

    CompoundFile() = default;
    CompoundFile(const CompoundFile&) = delete;
    CompoundFile& operator=(const CompoundFile&) = delete;
    ~CompoundFile() { Close(); }

    // `path` is a Windows-style path (".\DATA\global.plv"), resolved without regard to case. A
    // file below the course folder is read from the learner's writable copy when it has one and
    // always written there (the course folder's file is never changed).
    bool Open(const std::string& path, std::uint32_t mode, bool create);
    // A new empty file for writing that replaces the one at `path` when committed: for writing a
    // damaged file whole again, without its unreadable streams.
    bool Create(const std::string& path);
    // Commits a file opened for writing and releases everything; false when the commit failed
    // (the file on disk is then unchanged). Harmless when nothing is open.
    bool Close();
    // Releases everything without committing: the file on disk stays as it was.
    void Discard();
    bool OpenStream(const std::string& name, bool create);
    bool HasStream(const std::string& name) const { return m_streams.count(name) != 0; }
    // Why a stream that the file lists could not be opened for reading; empty when it opened or
    // is not there at all.
    std::string StreamDamage(const std::string& name) const;
    // Reads or writes one list through its own archive (4096-byte buffer) on the entry's stream.
    // An archive error ends it with false; its text is kept in LastSerializeError().
    bool SerializeList(const SaveGroupEntry& entry, bool loading);

    bool IsOpen() const { return m_root.isOpen(); }
    std::uint32_t GetOpenMode() const { return m_nOpenMode; }
    // The error of the last failed Open: one of the ERROR_ codes or an errno value.
    std::uint32_t GetLastError() const { return m_nLastError; }
    // What the storage layer said about the last failed Open, when it said something.
    const std::string& LastOpenDetail() const { return m_strOpenDetail; }
    const std::string& LastSerializeError() const { return m_strSerializeError; }
    const std::string& LastCommitError() const { return m_strCommitError; }
    // The storage layer's status of the last failed commit (Ok when it succeeded).
    platform::storage::Status LastCommitStatus() const { return m_commitStatus; }

private:
    platform::storage::CompoundFile m_root;
    std::uint32_t m_nOpenMode = 0;
    std::uint32_t m_nLastError = 0;
    std::string m_strPath;
    std::map<std::string, platform::storage::Stream> m_streams;
    std::map<std::string, std::string> m_damagedStreams;
    std::string m_strOpenDetail;
    std::string m_strSerializeError;
    std::string m_strCommitError;
    platform::storage::Status m_commitStatus = platform::storage::Status::Ok;
};
