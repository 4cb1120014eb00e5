#pragma once
// The class library's archive: objects and values to and from a CFile in its byte format.
// Numbers are little-endian. Texts are counted strings: a 1-byte length below 255, else 0xFF and a
// 16-bit length below 0xFFFE, else 0xFF 0xFFFF and a 32-bit length; then the bytes (cp1252), no
// terminator. Objects are preceded by a tag: 0xFFFF + schema + class name for a class met for the
// first time, 0x8000|index for a class met before, index for an object met before, 0 for none;
// indexes of 0x7FFF and above take the tag 0x7FFF and a 32-bit value. Classes and objects are
// numbered together from 1 in the order they first appear.
//
// Reads go through a buffer; Close (or Flush) on a loading archive seeks the file back over the
// bytes read ahead, so the next reader of the file starts right after what this archive consumed.
// Every failure raises CArchiveException (or the file's CFileException).

#include "platform/archive/Exceptions.h"
#include "platform/archive/File.h"
#include "platform/archive/Object.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CArchive {
public:
    enum Mode : unsigned { store = 0, load = 1, bNoFlushOnDelete = 2 };

    // Data files are read and written through 4096 bytes; resource streams ask for 16384.
    static constexpr std::size_t kDefaultBufferSize = 4096;

    // `file` is borrowed and must outlive the archive (or its Close).
    CArchive(CFile* file, unsigned mode, std::size_t bufferSize = kDefaultBufferSize);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;
    // Closes (writing out the buffer, or seeking back over read-ahead) unless bNoFlushOnDelete was
    // given; errors at this point are swallowed, so call Close to see them.
    ~CArchive();

    bool IsLoading() const { return (m_nMode & load) != 0; }
    bool IsStoring() const { return !IsLoading(); }
    CFile* GetFile() const { return m_pFile; }

    void Close();
    // Detaches from the file without writing out the buffer or seeking back.
    void Abort();
    void Flush();

    // Raw bytes. Read returns fewer than asked at the end of the data.
    std::size_t Read(void* buffer, std::size_t count);
    void Write(const void* buffer, std::size_t count);

    CArchive& operator<<(std::uint8_t v) { return putLE(v, 1); }
    CArchive& operator<<(std::int8_t v) { return putLE(static_cast<std::uint8_t>(v), 1); }
    CArchive& operator<<(char v) { return putLE(static_cast<std::uint8_t>(v), 1); }
    CArchive& operator<<(std::uint16_t v) { return putLE(v, 2); }
    CArchive& operator<<(std::int16_t v) { return putLE(static_cast<std::uint16_t>(v), 2); }
    CArchive& operator<<(std::uint32_t v) { return putLE(v, 4); }
    CArchive& operator<<(std::int32_t v) { return putLE(static_cast<std::uint32_t>(v), 4); }
    CArchive& operator<<(std::uint64_t v) { return putLE(v, 8); }
    CArchive& operator<<(std::int64_t v) { return putLE(static_cast<std::uint64_t>(v), 8); }
    CArchive& operator<<(float v);
    CArchive& operator<<(double v);
    CArchive& operator<<(const std::string& text); // counted string

    CArchive& operator>>(std::uint8_t& v) { v = static_cast<std::uint8_t>(getLE(1, "a byte")); return *this; }
    CArchive& operator>>(std::int8_t& v) { v = static_cast<std::int8_t>(getLE(1, "a byte")); return *this; }
    CArchive& operator>>(char& v) { v = static_cast<char>(getLE(1, "a byte")); return *this; }
    CArchive& operator>>(std::uint16_t& v) { v = static_cast<std::uint16_t>(getLE(2, "a 16-bit number")); return *this; }
    CArchive& operator>>(std::int16_t& v) { v = static_cast<std::int16_t>(getLE(2, "a 16-bit number")); return *this; }
    CArchive& operator>>(std::uint32_t& v) { v = static_cast<std::uint32_t>(getLE(4, "a 32-bit number")); return *this; }
    CArchive& operator>>(std::int32_t& v) { v = static_cast<std::int32_t>(getLE(4, "a 32-bit number")); return *this; }
    CArchive& operator>>(std::uint64_t& v) { v = getLE(8, "a 64-bit number"); return *this; }
    CArchive& operator>>(std::int64_t& v) { v = static_cast<std::int64_t>(getLE(8, "a 64-bit number")); return *this; }
    CArchive& operator>>(float& v);
    CArchive& operator>>(double& v);
    // A counted string; one carrying the Unicode mark (0xFF 0xFFFE) is converted to cp1252.
    CArchive& operator>>(std::string& text);

    // A count: 16 bits below 0xFFFF, else 0xFFFF and 32 bits.
    void WriteCount(std::uint64_t count);
    std::uint64_t ReadCount();

    // Writes `object` with its tag, then its Serialize; null writes the null tag. An object written
    // before is written as a reference to it. The object is not changed by storing.
    void WriteObject(const CObject* object);
    // Reads one object created by its stored class name; null for the null tag. Raises
    // CArchiveException::badClass when the class is unknown, cannot be created or is not derived
    // from `requested` (when given), badSchema when its stored schema differs. Objects read here
    // have one owner, the caller, so a reference back to an object read earlier is refused (badIndex).
    std::unique_ptr<CObject> ReadObject(const CRuntimeClass* requested);
    template <class T>
    std::unique_ptr<T> ReadObjectOf() {
        return std::unique_ptr<T>(static_cast<T*>(ReadObject(RUNTIME_CLASS(T)).release()));
    }

    void WriteClass(const CRuntimeClass* runtimeClass);
    // Reads a class tag. When the tag is an object reference instead, returns null and stores the
    // index in *objectTag (or raises badIndex when objectTag is null).
    const CRuntimeClass* ReadClass(const CRuntimeClass* requested = nullptr, std::uint32_t* schema = nullptr,
                                   std::uint32_t* objectTag = nullptr);

    // The stored schema of the object being read (for classes with VERSIONABLE_SCHEMA).
    std::uint32_t GetObjectSchema() const { return m_nObjectSchema; }

    // Bytes read or written through this archive so far.
    std::uint64_t GetBytesDone() const { return m_nBytesDone; }

    // Used in error messages: the file's path when the archive was made.
    std::string m_strFileName;

private:
    struct LoadEntry {
        const CRuntimeClass* runtimeClass; // set for a class entry
        const CObject* object;             // set for an object entry (null for the null object)
    };

    CArchive& putLE(std::uint64_t value, int size);
    // Numbers are most of what data files hold: they are read straight from the buffer when it holds
    // enough, and only a read that must refill (or fail) goes through the general path.
    std::uint64_t getLE(int size, const char* what) {
        const auto n = static_cast<std::size_t>(size);
        if (m_bufMax - m_bufCur >= n && m_pFile != nullptr && IsLoading()) {
            const std::uint8_t* at = m_buffer.get() + m_bufCur;
            std::uint64_t value = 0;
            for (std::size_t i = n; i-- > 0;) {
                value = (value << 8) | at[i];
            }
            m_bufCur += n;
            m_nBytesDone += n;
            return value;
        }
        return getLESlow(size, what);
    }
    std::uint64_t getLESlow(int size, const char* what);
    void readExact(void* buffer, std::size_t count, const std::string& what);
    std::uint64_t readStringLength(bool& unicode);
    void requireLoading(const char* what) const;
    void requireStoring(const char* what) const;
    void requireOpen() const;
    void checkCount();
    [[noreturn]] void fail(CArchiveException::Cause cause, const std::string& detail) const;

    CFile* m_pFile;
    unsigned m_nMode;
    // Left uninitialised: only bytes read into it (up to m_bufMax) or written to it (up to
    // m_bufCur) are ever used.
    std::size_t m_bufSize;
    std::unique_ptr<std::uint8_t[]> m_buffer;
    std::size_t m_bufCur = 0; // next byte to read, or next free byte when storing
    std::size_t m_bufMax = 0; // end of the valid bytes when loading
    std::uint64_t m_nBytesDone = 0;
    std::uint32_t m_nObjectSchema = 0xFFFFFFFFu;
    std::uint32_t m_nMapCount = 1; // index 0 is the null object
    int m_nDepth = 0;              // objects being read inside one another
    std::unordered_map<const void*, std::uint32_t> m_storeMap;
    std::vector<LoadEntry> m_loadArray;
};
