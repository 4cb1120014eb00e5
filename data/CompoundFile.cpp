/*
 * Keeps one storage file open at a time and moves lists between it and memory. A file opened for
 * reading has its streams collected in m_streams at once, while one opened for writing starts with
 * an empty map that OpenStream fills. SerializeList then runs an archive over the named stream,
 * and Close commits what was written. Archive errors do not leave SerializeList as exceptions:
 * they become false, with the text kept in a member for the caller to fetch.
 */
#include "data/CompoundFile.h"

#include "data/DataList.h"

#include "platform/archive/Archive.h"
#include "platform/core/CourseFolders.h"
#include "platform/storage/Storage.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace {

namespace storage = platform::storage;

// An archive's view of a compound-file stream.
class StreamFile : public CFile {
public:
    StreamFile(storage::Stream& stream, std::string name) : m_stream(stream), m_name(std::move(name)) {}

    // A short read with an Ok status is the end of the data and is returned as such; a failed
    // status becomes an exception, so that damage is not mistaken for the end.
    std::size_t Read(void* buffer, std::size_t count) override {
        const std::size_t n = m_stream.read(buffer, count);
        if (n < count && m_stream.lastStatus() != storage::Status::Ok) {
            throw CFileException(CFileException::hardIO, 0, m_name,
                                 std::string(storage::statusText(m_stream.lastStatus())));
        }
        return n;
    }
    // A short write is an error whatever the status says; it is thrown as diskFull, with the
    // storage layer's own text beside it.
    void Write(const void* buffer, std::size_t count) override {
        if (m_stream.write(buffer, count) != count) {
            throw CFileException(CFileException::diskFull, 0, m_name,
                                 std::string(storage::statusText(m_stream.lastStatus())));
        }
    }
    std::uint64_t Seek(std::int64_t offset, SeekPosition from) override {
        const auto origin = from == begin     ? storage::SeekOrigin::Begin
                            : from == current ? storage::SeekOrigin::Current
                                              : storage::SeekOrigin::End;
        std::uint64_t position = 0;
        if (m_stream.seek(offset, origin, &position) != storage::Status::Ok) {
            throw CFileException(CFileException::badSeek, 0, m_name);
        }
        return position;
    }
    std::uint64_t GetPosition() const override { return m_stream.position(); }
    std::uint64_t GetLength() const override { return m_stream.size(); }
    std::string GetFilePath() const override { return m_name; }

private:
    storage::Stream& m_stream;
    std::string m_name;
};

} // namespace

bool CompoundFile::Open(const std::string& path, std::uint32_t mode, bool create) {
    // Commits a file still open for writing before this one takes its place, and clears the last
    // commit error.
    Close();
    m_strPath = path;
    m_strOpenDetail.clear();
    m_damagedStreams.clear();
    // Reading takes the learner's copy of a course file when there is one; writing always goes to
    // the learner's copy, whatever the course folder holds.
    const platform::PathPlace place = platform::locatePath(path);
    const std::filesystem::path& file = place.read;
    std::error_code ec;
    const bool exists = std::filesystem::exists(file, ec);
    if (exists && mode != kModeRead && platform::hasReadOnlyAttribute(path)) {
        m_nLastError = ERROR_FILE_READ_ONLY;
        return false;
    }
    if (!exists && !create) {
        m_nLastError = ERROR_FILE_MISSING;
        return false;
    }
    std::filesystem::path target;
    if (mode != kModeRead && !platform::writePath(path, target, ec)) {
        m_nLastError = static_cast<std::uint32_t>(ec.value());
        m_strOpenDetail = ec.message();
        return false;
    }
    storage::Status status = storage::Status::Ok;
    if (exists) {
        if (storage::CompoundFile::probe(file) == storage::Status::NotCompoundFile) {
            m_nLastError = ERROR_NOT_COMPOUND_FILE;
            return false;
        }
        if (mode == kModeRead) {
            status = storage::CompoundFile::open(file, storage::OpenMode::Read, m_root, &m_strOpenDetail);
        } else if (target == file) {
            status = storage::CompoundFile::open(file, storage::OpenMode::Update, m_root, &m_strOpenDetail);
        } else {
            // The file read and the file written differ, as on the first save of a course file
            // that has no learner's copy yet: the content comes from file, the writing goes to
            // target.
            status = storage::CompoundFile::openCopy(file, target, m_root, &m_strOpenDetail);
        }
    } else {
        status = storage::CompoundFile::create(target, m_root, &m_strOpenDetail);
    }
    if (status != storage::Status::Ok) {
        m_nLastError = status == storage::Status::NotCompoundFile || status == storage::Status::Corrupt
                           ? ERROR_NOT_COMPOUND_FILE
                       : status == storage::Status::FileNotFound ? ERROR_FILE_MISSING
                       : status == storage::Status::ReadOnly     ? ERROR_FILE_READ_ONLY
                       : status == storage::Status::NoSpace      ? static_cast<std::uint32_t>(ENOSPC)
                       : status == storage::Status::AccessDenied ? static_cast<std::uint32_t>(EACCES)
                                                                 : static_cast<std::uint32_t>(EIO);
        m_root.close();
        return false;
    }
    m_nOpenMode = mode;
    // kModeRead is 0, so the low four bits are 0 and the streams are opened; kModeWrite is 0x11,
    // whose low bits give 1, so they are skipped and m_streams stays empty.
    if ((mode & 0xF) == 0) {
        const storage::Storage root = m_root.root();
        for (const auto& element : root.elements()) {
            if (element.type == storage::ElementType::Stream) {
                storage::Stream stream;
                const storage::Status opened = root.openStream(element.name, stream);
                if (opened == storage::Status::Ok) {
                    m_streams.emplace(element.name, std::move(stream));
                } else {
                    // Present but unreadable: not to be taken for a stream that was never written.
                    m_damagedStreams.emplace(element.name, std::string(storage::statusText(opened)));
                }
            }
        }
    }
    return true;
}

bool CompoundFile::Create(const std::string& path) {
    Close();
    m_strPath = path;
    m_strOpenDetail.clear();
    m_damagedStreams.clear();
    std::filesystem::path target;
    std::error_code ec;
    if (!platform::writePath(path, target, ec)) {
        m_nLastError = static_cast<std::uint32_t>(ec.value());
        m_strOpenDetail = ec.message();
        return false;
    }
    storage::CompoundFile::create(target, m_root, &m_strOpenDetail);
    m_nOpenMode = kModeWrite;
    return true;
}

std::string CompoundFile::StreamDamage(const std::string& name) const {
    const auto it = m_damagedStreams.find(name);
    return it != m_damagedStreams.end() ? it->second : std::string();
}

bool CompoundFile::Close() {
    m_streams.clear();
    m_damagedStreams.clear();
    bool ok = true;
    // Commit error and status last until the next Close, which Open and Create also call, so a
    // caller must read them before opening again.
    m_strCommitError.clear();
    m_commitStatus = storage::Status::Ok;
    // A file opened for reading is not writable: nothing is committed and the result stays true.
    if (m_root.isOpen() && m_root.isWritable()) {
        std::string detail;
        const storage::Status status = m_root.commit(&detail);
        m_commitStatus = status;
        if (status != storage::Status::Ok) {
            ok = false;
            m_strCommitError = m_strPath + " - could not be written: " +
                               (detail.empty() ? std::string(storage::statusText(status)) : detail);
        }
    }
    m_root.close();
    m_nOpenMode = 0;
    return ok;
}

// Unlike Close, it leaves the last commit error and status as they were.
void CompoundFile::Discard() {
    m_streams.clear();
    m_damagedStreams.clear();
    m_root.close();
    m_nOpenMode = 0;
}

// Without create, a stream already in the map is kept, so the next list of a group goes on in it;
// with create it is made again and replaces the old one. A missing stream is created in either
// case, provided the file is open.
bool CompoundFile::OpenStream(const std::string& name, bool create) {
    const bool present = HasStream(name);
    if (present && !create) {
        return true;
    }
    if (!m_root.isOpen()) {
        return present;
    }
    storage::Storage root = m_root.root();
    storage::Stream stream;
    if (root.createStream(name, stream) != storage::Status::Ok) {
        return present;
    }
    m_streams[name] = std::move(stream);
    return true;
}

bool CompoundFile::SerializeList(const SaveGroupEntry& entry, bool loading) {
    m_strSerializeError.clear();
    const auto it = m_streams.find(entry.m_strName);
    // A missing stream or list gives false with an empty error text.
    if (it == m_streams.end() || entry.m_pList == nullptr) {
        return false;
    }
    // The stream is not rewound, so lists that share it must be read in the order they were
    // written.
    StreamFile file(it->second, m_strPath + ":" + entry.m_strName);
    try {
        // The flag goes with storing only: it keeps the archive's destructor from flushing after
        // an exception.
        CArchive ar(&file, loading ? CArchive::load : CArchive::store | CArchive::bNoFlushOnDelete, 4096);
        entry.m_pList->Serialize(ar);
        // Closed inside the try, so that an error while the rest of the buffer is written still
        // reaches the catch.
        ar.Close();
    } catch (const std::exception& e) {
        m_strSerializeError = e.what();
        return false;
    }
    return true;
}
