/*
 * Stores and loads values, texts and object trees as a byte stream over a CFile, through one
 * buffer that serves either reading or writing, as the mode says. Numbers go low byte first
 * through Write and Read; texts and counts start with a length whose field widens as needed.
 * Classes and objects are numbered in the order they appear, and storing and loading must number
 * them in the same order, or later references point at the wrong entry. Errors are thrown as
 * exceptions carrying the file name.
 */
#include "platform/archive/Archive.h"

#include "platform/core/Cp1252.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// An object starts with a 16-bit tag. 0 is a null pointer, 0xFFFF says a class description
// follows, the top bit marks a class met before, and other values name an object met before.
// 0x7FFF says that the number did not fit and a 32-bit tag follows, with its own top bit as the
// class mark. Number 5 is thus 0x8005 for a class and 0x0005 for an object.
constexpr std::uint16_t wNullTag = 0;
constexpr std::uint16_t wNewClassTag = 0xFFFF;
constexpr std::uint16_t wClassTag = 0x8000;
constexpr std::uint32_t dwBigClassTag = 0x80000000u;
constexpr std::uint16_t wBigObjectTag = 0x7FFF;
// Stays below 0x80000000, so a number never touches the class mark of a 32-bit tag.
constexpr std::uint32_t nMaxMapCount = 0x3FFFFFFE;

// Long texts are read in pieces so that a stored length beyond the data never allocates it all.
constexpr std::size_t kStringChunk = 64 * 1024;

// Objects that read objects nest the call stack; input must not be able to exhaust it.
constexpr int kMaxObjectDepth = 256;

std::string describeLength(std::uint64_t length, bool unicode) {
    return "reading a " + std::string(unicode ? "Unicode " : "") + "string of " + std::to_string(length) +
           (unicode ? " characters" : " bytes");
}

} // namespace

// The buffer has at least 16 bytes whatever is asked for, so a value of up to 8 bytes always fits
// into an empty one.
CArchive::CArchive(CFile* file, unsigned mode, std::size_t bufferSize)
    : m_pFile(file), m_nMode(mode), m_bufSize(std::max<std::size_t>(bufferSize, 16)),
      m_buffer(std::make_unique_for_overwrite<std::uint8_t[]>(m_bufSize)) {
    if (m_pFile != nullptr) {
        m_strFileName = m_pFile->GetFilePath();
    }
    // Slot 0 is taken at once, so the first class read gets number 1 and 0 stays free for the null
    // tag.
    m_loadArray.push_back({nullptr, nullptr});
}

CArchive::~CArchive() {
    if (m_pFile == nullptr) {
        return;
    }
    if ((m_nMode & bNoFlushOnDelete) != 0) {
        // In this mode bytes still in the buffer are dropped, not written.
        Abort();
        return;
    }
    try {
        Close();
    } catch (...) {
        // A destructor cannot report; callers that care call Close themselves.
        m_pFile = nullptr;
    }
}

// Only the link to the file is dropped; the CFile itself is not closed here. When Flush throws,
// the archive stays open. Closing twice does nothing the second time.
void CArchive::Close() {
    if (m_pFile == nullptr) {
        return;
    }
    Flush();
    m_pFile = nullptr;
}

void CArchive::Abort() { m_pFile = nullptr; }

void CArchive::Flush() {
    requireOpen();
    if (IsLoading()) {
        // The file is ahead of the reader by what is still in the buffer. With 4096 bytes buffered
        // and 100 used, it is moved back 3996, so the next user of the file starts where the
        // archive stopped.
        if (m_bufMax != m_bufCur) {
            m_pFile->Seek(-static_cast<std::int64_t>(m_bufMax - m_bufCur), CFile::current);
        }
        m_bufCur = m_bufMax = 0;
    } else {
        if (m_bufCur != 0) {
            const std::size_t n = m_bufCur;
            // Emptied before the write, so that if Write throws, a second Flush, such as the
            // destructor's, does not write the same bytes again.
            m_bufCur = 0;
            m_pFile->Write(m_buffer.get(), n);
        }
    }
}

void CArchive::requireOpen() const {
    if (m_pFile == nullptr) {
        fail(CArchiveException::genericException, "the archive is closed");
    }
}

void CArchive::requireLoading(const char* what) const {
    requireOpen();
    if (!IsLoading()) {
        fail(CArchiveException::writeOnly, what);
    }
}

void CArchive::requireStoring(const char* what) const {
    requireOpen();
    if (IsLoading()) {
        fail(CArchiveException::readOnly, what);
    }
}

// Always throws, and callers rely on it: the code after a failed check runs only when the check
// has passed.
void CArchive::fail(CArchiveException::Cause cause, const std::string& detail) const {
    throw CArchiveException(cause, m_strFileName, detail);
}

// Returns fewer bytes than asked only when the file has no more, and does not throw for that;
// readExact is the variant that does.
std::size_t CArchive::Read(void* buffer, std::size_t count) {
    requireLoading("reading");
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        if (m_bufCur == m_bufMax) {
            const std::size_t want = count - done;
            // Reached only with the buffer used up, so order is kept. With a 4096-byte buffer, 10
            // bytes left in it and 5000 wanted, the 10 are copied first and the other 4990 are
            // read straight into the caller's memory.
            if (want >= m_bufSize) {
                // Large reads go straight to the caller; nothing is left read ahead.
                const std::size_t n = m_pFile->Read(out + done, want);
                done += n;
                if (n == 0) {
                    break;
                }
                continue;
            }
            m_bufCur = 0;
            m_bufMax = m_pFile->Read(m_buffer.get(), m_bufSize);
            if (m_bufMax == 0) {
                break;
            }
        }
        const std::size_t n = std::min(count - done, m_bufMax - m_bufCur);
        std::memcpy(out + done, m_buffer.get() + m_bufCur, n);
        m_bufCur += n;
        done += n;
    }
    m_nBytesDone += done;
    return done;
}

void CArchive::Write(const void* buffer, std::size_t count) {
    requireStoring("writing");
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    m_nBytesDone += count;
    while (count > 0) {
        if (m_bufCur == m_bufSize) {
            Flush();
        }
        // Writing past the buffer is allowed only when it is empty, or these bytes would overtake
        // the waiting ones. With 96 of 4096 bytes in use and 9000 to write, 4000 fill the buffer,
        // it is flushed, and the last 5000 go directly to the file.
        if (m_bufCur == 0 && count >= m_bufSize) {
            m_pFile->Write(in, count);
            return;
        }
        const std::size_t n = std::min(count, m_bufSize - m_bufCur);
        std::memcpy(m_buffer.get() + m_bufCur, in, n);
        m_bufCur += n;
        in += n;
        count -= n;
    }
}

void CArchive::readExact(void* buffer, std::size_t count, const std::string& what) {
    // Taken before the read, because Read also counts the bytes of a short read; the message then
    // names where the value began.
    const std::uint64_t at = m_nBytesDone;
    if (Read(buffer, count) != count) {
        fail(CArchiveException::endOfFile, what + " at byte " + std::to_string(at));
    }
}

// Shifting makes the stored order the same on every machine: 0x1234 in two bytes is 34 12. `size`
// must not exceed 8.
CArchive& CArchive::putLE(std::uint64_t value, int size) {
    std::uint8_t bytes[8];
    for (int i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    Write(bytes, static_cast<std::size_t>(size));
    return *this;
}

std::uint64_t CArchive::getLESlow(int size, const char* what) {
    requireLoading(what);
    std::uint8_t bytes[8];
    readExact(bytes, static_cast<std::size_t>(size), std::string("reading ") + what);
    std::uint64_t value = 0;
    // Goes from the last byte to the first: 34 12 gives 0x12, then 0x1234.
    for (int i = size - 1; i >= 0; --i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

// The bits are stored as they are, with no rounding: 1.0f is 0x3F800000 and goes out as 00 00 80
// 3F.
CArchive& CArchive::operator<<(float v) { return putLE(std::bit_cast<std::uint32_t>(v), 4); }
CArchive& CArchive::operator<<(double v) { return putLE(std::bit_cast<std::uint64_t>(v), 8); }

CArchive& CArchive::operator>>(float& v) {
    v = std::bit_cast<float>(static_cast<std::uint32_t>(getLE(4, "a float")));
    return *this;
}

CArchive& CArchive::operator>>(double& v) {
    v = std::bit_cast<double>(getLE(8, "a double"));
    return *this;
}

// The length takes one byte up to 254, and FF announces a wider field. 254 is stored as FE and 255
// as FF FF 00. 65534 would look like the Unicode mark 0xFFFE, so it already takes the 32-bit form:
// FF, FF FF, FE FF 00 00.
CArchive& CArchive::operator<<(const std::string& text) {
    const std::uint64_t length = text.size();
    if (length < 0xFF) {
        *this << static_cast<std::uint8_t>(length);
    } else if (length < 0xFFFE) {
        *this << static_cast<std::uint8_t>(0xFF) << static_cast<std::uint16_t>(length);
    } else if (length < 0xFFFFFFFFu) {
        *this << static_cast<std::uint8_t>(0xFF) << static_cast<std::uint16_t>(0xFFFF)
              << static_cast<std::uint32_t>(length);
    } else {
        *this << static_cast<std::uint8_t>(0xFF) << static_cast<std::uint16_t>(0xFFFF)
              << static_cast<std::uint32_t>(0xFFFFFFFFu) << length;
    }
    Write(text.data(), text.size());
    return *this;
}

// Undoes the length forms of the storing operator and also knows the Unicode mark, which that
// operator does not write. FF FE FF 03 means three 16-bit characters, so six bytes of text follow.
std::uint64_t CArchive::readStringLength(bool& unicode) {
    unicode = false;
    std::uint8_t b = 0;
    *this >> b;
    if (b < 0xFF) {
        return b;
    }
    std::uint16_t w = 0;
    *this >> w;
    if (w == 0xFFFE) {
        // The Unicode mark; the length follows again, counted in 16-bit characters.
        unicode = true;
        *this >> b;
        if (b < 0xFF) {
            return b;
        }
        *this >> w;
    }
    if (w < 0xFFFF) {
        return w;
    }
    std::uint32_t dw = 0;
    *this >> dw;
    if (dw < 0xFFFFFFFFu) {
        return dw;
    }
    std::uint64_t qw = 0;
    *this >> qw;
    return qw;
}

CArchive& CArchive::operator>>(std::string& text) {
    bool unicode = false;
    const std::uint64_t length = readStringLength(unicode);
    const std::uint64_t bytes = unicode ? length * 2 : length;
    // Doubling such a length would wrap round to a small byte count, so it is refused before
    // `bytes` is used.
    if (unicode && length > (UINT64_MAX / 2)) {
        fail(CArchiveException::endOfFile, describeLength(length, unicode));
    }
    if (!unicode && m_bufMax - m_bufCur >= bytes) {
        // The usual short text, whole in the buffer.
        text.assign(reinterpret_cast<const char*>(m_buffer.get() + m_bufCur), static_cast<std::size_t>(bytes));
        // This path goes past Read, so it has to move the buffer position and the byte count
        // itself.
        m_bufCur += static_cast<std::size_t>(bytes);
        m_nBytesDone += bytes;
        return *this;
    }
    const std::uint64_t start = m_nBytesDone;
    std::string raw;
    // Memory grows only as data arrives: a stored length of 4 GB with 100 bytes behind it costs
    // one 64 KB piece before the failure.
    while (raw.size() < bytes) {
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(kStringChunk, bytes - raw.size()));
        const std::size_t old = raw.size();
        raw.resize(old + piece);
        if (Read(raw.data() + old, piece) != piece) {
            fail(CArchiveException::endOfFile,
                 describeLength(length, unicode) + " starting at byte " + std::to_string(start) +
                     ": the data ends first");
        }
    }
    if (!unicode) {
        // The caller's text is replaced only after everything was read, so a failure leaves it as
        // it was.
        text = std::move(raw);
        return *this;
    }
    text.clear();
    text.reserve(length);
    // Two bytes, low one first, make one unit: 41 00 is "A". Each half of a surrogate pair becomes
    // its own '?', so every unit gives exactly one character, as the reserve above expects.
    for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
        const char32_t unit = static_cast<std::uint8_t>(raw[i]) | (static_cast<std::uint8_t>(raw[i + 1]) << 8);
        const bool surrogate = unit >= 0xD800 && unit <= 0xDFFF;
        text += static_cast<char>(surrogate ? '?' : platform::cp1252::fromCodePoint(unit, '?'));
    }
    return *this;
}

// Up to 65534 a count takes two bytes; 65535 is stored as FF FF and then FF FF 00 00. Unlike in a
// text length, 0xFFFE has no special meaning here.
void CArchive::WriteCount(std::uint64_t count) {
    if (count < 0xFFFF) {
        *this << static_cast<std::uint16_t>(count);
        return;
    }
    *this << static_cast<std::uint16_t>(0xFFFF);
    if (count < 0xFFFFFFFFu) {
        *this << static_cast<std::uint32_t>(count);
        return;
    }
    *this << static_cast<std::uint32_t>(0xFFFFFFFFu) << count;
}

// Goes on to the next wider field only when the narrower one is all ones, the mirror of
// WriteCount.
std::uint64_t CArchive::ReadCount() {
    std::uint16_t w = 0;
    *this >> w;
    if (w != 0xFFFF) {
        return w;
    }
    std::uint32_t dw = 0;
    *this >> dw;
    if (dw != 0xFFFFFFFFu) {
        return dw;
    }
    std::uint64_t qw = 0;
    *this >> qw;
    return qw;
}

void CArchive::checkCount() {
    if (m_nMapCount >= nMaxMapCount) {
        fail(CArchiveException::badIndex, "more than " + std::to_string(nMaxMapCount) + " classes and objects");
    }
}

void CArchive::WriteClass(const CRuntimeClass* runtimeClass) {
    requireStoring("writing a class");
    if (!runtimeClass->IsSerializable()) {
        fail(CArchiveException::badClass,
             std::string("class ") + runtimeClass->m_lpszClassName + " cannot be stored");
    }
    // A class is described in full once; afterwards its number is enough.
    const auto it = m_storeMap.find(runtimeClass);
    if (it != m_storeMap.end()) {
        const std::uint32_t index = it->second;
        // Number 0x7FFF itself must take the long form: joined with the class bit it would read as
        // 0xFFFF, the mark of a new class.
        if (index < wBigObjectTag) {
            *this << static_cast<std::uint16_t>(wClassTag | index);
        } else {
            *this << wBigObjectTag << (dwBigClassTag | index);
        }
        return;
    }
    checkCount();
    *this << wNewClassTag;
    runtimeClass->Store(*this);
    // Numbered after its description is written; ReadClass likewise adds the class to its array
    // after loading it.
    m_storeMap.emplace(runtimeClass, m_nMapCount++);
}

void CArchive::WriteObject(const CObject* object) {
    requireStoring("writing an object");
    if (object == nullptr) {
        *this << wNullTag;
        return;
    }
    // Objects are recognised by address, so they have to stay alive while the archive is storing:
    // another object created at a freed address would be written as a reference to the old one.
    const auto it = m_storeMap.find(object);
    if (it != m_storeMap.end()) {
        const std::uint32_t index = it->second;
        if (index < wBigObjectTag) {
            *this << static_cast<std::uint16_t>(index);
        } else {
            *this << wBigObjectTag << index;
        }
        return;
    }
    // The class comes before the object and takes its number first. In a new archive the first
    // object gets 2 after its class took 1, and the next object of that class gets 3.
    WriteClass(object->GetRuntimeClass());
    checkCount();
    // Numbered before its contents are stored, so that an object reached again from inside itself
    // becomes a reference and does not recurse for ever.
    m_storeMap.emplace(object, m_nMapCount++);
    // Storing reads the object only; the class library's Serialize is one operation for both ways.
    const_cast<CObject*>(object)->Serialize(*this);
}

const CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* requested, std::uint32_t* schema,
                                         std::uint32_t* objectTag) {
    requireLoading("reading a class");
    const std::uint64_t at = m_nBytesDone;
    std::uint16_t wTag = 0;
    *this >> wTag;
    std::uint32_t obTag = 0;
    if (wTag == wBigObjectTag) {
        *this >> obTag;
    } else {
        // Brings the short tag into the 32-bit form by moving the class bit to the top: 0x8005
        // becomes 0x80000005 and 0x0005 stays 5. The new-class tag 0xFFFF also ends up with the
        // class bit set and so passes the next test.
        obTag = (static_cast<std::uint32_t>(wTag & wClassTag) << 16) | (wTag & ~wClassTag);
    }
    // No class here but an object number or null. ReadObject passes `objectTag` and receives the
    // number with a null result; a caller that passes none accepts only a class.
    if ((obTag & dwBigClassTag) == 0) {
        if (objectTag == nullptr) {
            fail(CArchiveException::badIndex,
                 "expected a class tag at byte " + std::to_string(at) + ", found object tag " + std::to_string(obTag));
        }
        *objectTag = obTag;
        return nullptr;
    }

    const CRuntimeClass* runtimeClass = nullptr;
    std::uint32_t storedSchema = 0;
    if (wTag == wNewClassTag) {
        checkCount();
        runtimeClass = CRuntimeClass::Load(*this, &storedSchema);
        const std::uint32_t expected = runtimeClass->m_wSchema & ~VERSIONABLE_SCHEMA;
        if (!runtimeClass->IsSerializable() || runtimeClass->m_pfnCreateObject == nullptr) {
            fail(CArchiveException::badClass,
                 std::string("class ") + runtimeClass->m_lpszClassName + " cannot be created from an archive");
        }
        // A class marked VERSIONABLE_SCHEMA may come with another schema number, which is handed
        // back through `schema`; for other classes the numbers must be equal.
        if (expected != storedSchema && (runtimeClass->m_wSchema & VERSIONABLE_SCHEMA) == 0) {
            fail(CArchiveException::badSchema, std::string("class ") + runtimeClass->m_lpszClassName +
                                                   " stored with schema " + std::to_string(storedSchema) +
                                                   ", expected " + std::to_string(expected));
        }
        m_loadArray.push_back({runtimeClass, nullptr});
        ++m_nMapCount;
    } else {
        const std::uint32_t index = obTag & ~dwBigClassTag;
        // The array holds classes and objects together, so a number can be in range and still name
        // an object; its slot has no runtimeClass and is refused.
        if (index == 0 || index >= m_loadArray.size() || m_loadArray[index].runtimeClass == nullptr) {
            fail(CArchiveException::badIndex,
                 "class reference " + std::to_string(index) + " at byte " + std::to_string(at) +
                     " names no class read before");
        }
        runtimeClass = m_loadArray[index].runtimeClass;
        storedSchema = runtimeClass->m_wSchema & ~VERSIONABLE_SCHEMA;
    }
    // A class derived from the requested one is accepted too, for new and known classes alike.
    if (requested != nullptr && !runtimeClass->IsDerivedFrom(requested)) {
        fail(CArchiveException::badClass, std::string("found class ") + runtimeClass->m_lpszClassName +
                                              " where " + requested->m_lpszClassName + " was expected");
    }
    if (schema != nullptr) {
        *schema = storedSchema;
    }
    return runtimeClass;
}

std::unique_ptr<CObject> CArchive::ReadObject(const CRuntimeClass* requested) {
    requireLoading("reading an object");
    const std::uint64_t at = m_nBytesDone;
    std::uint32_t schema = 0;
    std::uint32_t obTag = 0;
    const CRuntimeClass* runtimeClass = ReadClass(requested, &schema, &obTag);
    if (runtimeClass == nullptr) {
        if (obTag == 0) {
            return nullptr;
        }
        // Both branches end in an error, with different messages: the result is a unique_ptr, and
        // an object read earlier already has its owner.
        if (obTag >= m_loadArray.size() || m_loadArray[obTag].object == nullptr) {
            fail(CArchiveException::badIndex,
                 "object reference " + std::to_string(obTag) + " at byte " + std::to_string(at) +
                     " names no object read before");
        }
        fail(CArchiveException::badIndex, "object reference " + std::to_string(obTag) + " at byte " +
                                              std::to_string(at) +
                                              ": an object stored twice cannot be read into one owner");
    }
    std::unique_ptr<CObject> object = runtimeClass->CreateObject();
    if (object == nullptr) {
        throw CMemoryException(std::string("creating an object of class ") + runtimeClass->m_lpszClassName);
    }
    checkCount();
    const std::size_t slot = m_loadArray.size();
    // Takes its slot before the contents are read, so that objects inside it get the later
    // numbers, as they did when stored. The pointer here does not own the object.
    m_loadArray.push_back({nullptr, object.get()});
    ++m_nMapCount;
    // m_nDepth counts the objects whose Serialize is still running, each of which may call this
    // method for its members.
    if (m_nDepth >= kMaxObjectDepth) {
        fail(CArchiveException::genericException,
             "objects nested more than " + std::to_string(kMaxObjectDepth) + " deep at byte " + std::to_string(at));
    }
    // An inner object sets its own schema; restoring the old one lets the outer object go on
    // reading under the schema it was stored with.
    const std::uint32_t savedSchema = m_nObjectSchema;
    m_nObjectSchema = schema;
    ++m_nDepth;
    try {
        object->Serialize(*this);
    } catch (...) {
        // The object is destroyed as the exception leaves, so its slot must not keep the pointer.
        // Schema and depth are put back as on the normal way out.
        m_loadArray[slot].object = nullptr;
        m_nObjectSchema = savedSchema;
        --m_nDepth;
        throw;
    }
    --m_nDepth;
    m_nObjectSchema = savedSchema;
    return object;
}
