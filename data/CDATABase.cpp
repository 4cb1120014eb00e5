/*
 * Gives records their shared storage, import and ordering from one list of fields. A record's
 * VisitFields is walked by a visitor: one kind moves the fields to or from an archive, the other
 * fills them from export columns and remembers the key. Changing a VisitFields order therefore
 * changes the archive form and the stored-order import together. Ordering rests on the keys from
 * GetSortKeys, and PositionIndex turns a key into its place after a sort.
 */
#include "data/CDATABase.h"

#include "data/ImportReader.h"

#include "platform/core/TextCase.h"

IMPLEMENT_DYNAMIC(CDATABase, CObject)

namespace {

// Number and Text are enough here: signed numbers and resource names reach them through
// FieldVisitor's defaults, as the same 32 bits and as plain text.
class ArchiveVisitor : public FieldVisitor {
public:
    explicit ArchiveVisitor(CArchive& ar) : m_ar(ar) {}
    void Number(const char*, std::uint32_t& value) override { SerializeField(m_ar, value); }
    void Text(const char*, std::string& value) override { SerializeField(m_ar, value); }

private:
    CArchive& m_ar;
};

// Reads each stored field from the next export column and keeps the first as the record's key.
class ImportVisitor : public FieldVisitor {
public:
    explicit ImportVisitor(ImportReader& reader) : m_reader(reader) {}
    void Number(const char*, std::uint32_t& value) override {
        m_reader.Unsigned(value);
        read(value);
    }
    void SignedNumber(const char*, std::int32_t& value) override {
        m_reader.Signed(value);
        read(static_cast<std::uint32_t>(value));
    }
    void Text(const char*, std::string& value) override {
        m_reader.Text(value);
        read(0);
    }
    void ResourceName(const char*, std::string& value, ResourceKind kind, bool secondPrefix) override {
        // The name is built from the key, so a record must visit its id before any resource name;
        // until then m_nKey is 0.
        m_reader.Name(value, kind, m_nKey, secondPrefix);
        read(0);
    }
    std::uint32_t Key() const { return m_nKey; }

private:
    void read(std::uint32_t value) {
        if (m_nFields++ == 0) {
            m_nKey = value;
        }
    }

    ImportReader& m_reader;
    std::uint32_t m_nKey = 0;
    int m_nFields = 0;
};

} // namespace

void SerializeField(CArchive& ar, std::uint32_t& value) {
    if (ar.IsStoring()) {
        ar << value;
    } else {
        ar >> value;
    }
}

void SerializeField(CArchive& ar, std::int32_t& value) {
    if (ar.IsStoring()) {
        ar << value;
    } else {
        ar >> value;
    }
}

void SerializeField(CArchive& ar, std::string& value) {
    if (ar.IsStoring()) {
        ar << value;
    } else {
        ar >> value;
    }
}

void CDATABase::Serialize(CArchive& ar) {
    // When loading, the stored version replaces this value but selects nothing: the same fields
    // are read whatever it says.
    std::uint32_t version = StoredVersion();
    SerializeField(ar, version);
    ArchiveVisitor visitor(ar);
    VisitFields(visitor);
}

std::uint32_t CDATABase::ParseRecord(std::span<const std::uint8_t> buffer) { return ImportInStoredOrder(buffer); }

std::uint32_t CDATABase::ImportInStoredOrder(std::span<const std::uint8_t> buffer, int unusedColumns) {
    ImportReader reader(buffer, *this);
    ImportVisitor visitor(reader);
    VisitFields(visitor);
    for (int i = 0; i < unusedColumns; ++i) {
        reader.Skip();
    }
    return reader.Finish(*this, visitor.Key());
}

int CDATABase::Compare(const CDATABase*) const { return 0; }
int CDATABase::LookupIndex(std::uint32_t, std::uint32_t) const { return 0; }
int CDATABase::GetSortKeys(CDWordArray*, CStringArray*) const { return 0; }
void CDATABase::SetIndexEntry(std::uint32_t, std::uint32_t) {}
void CDATABase::ClearIndex() {}

void CDATABase::Reset() {
    m_nKey = 0;
    m_strPrefix.clear();
    m_strExtra.clear();
}

int PositionIndex::Lookup(std::uint32_t key1, std::uint32_t key2) const {
    std::uint32_t p1 = 0;
    if (m_map.IsEmpty() || !m_map.Lookup(key1, p1)) {
        return 0;
    }
    std::uint32_t p2 = 0;
    m_map.Lookup(key2, p2);
    // The unsigned difference wraps and the cast restores its sign: positions 2 and 5 give
    // 0xFFFFFFFD, which is -3.
    return static_cast<int>(p1 - p2);
}

std::uint32_t PositionIndex::Get(std::uint32_t key) const {
    std::uint32_t position = 0;
    m_map.Lookup(key, position);
    // 0 is also the place of the first record, so the result alone does not tell "first" from
    // "missing".
    return position;
}

int CompareNumberKeys(const CDATABase& self, const CDATABase& other, int count) {
    CDWordArray theirs;
    CDWordArray mine;
    // A record with another number of keys ties with this one, and the loop below can index both
    // arrays up to `count`.
    if (other.GetSortKeys(&theirs, nullptr) != count || self.GetSortKeys(&mine, nullptr) != count) {
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        // Keys 0xFFFFFFFF and 1 give -2, so a negative number kept as 32 bits sorts below a small
        // positive one.
        const auto d = static_cast<std::int32_t>(mine[i] - theirs[i]);
        if (d != 0) {
            return d;
        }
    }
    return 0;
}

int CompareTextKeys(const CDATABase& self, const CDATABase& other, int count, LaterTextKeys later) {
    CStringArray theirs;
    CStringArray mine;
    if (other.GetSortKeys(nullptr, &theirs) != count || self.GetSortKeys(nullptr, &mine) != count) {
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        const bool noCase = i == 0 || later == LaterTextKeys::CaseInsensitive;
        const int d = noCase ? platform::cp1252::compareNoCase(mine[i], theirs[i])
                             : platform::cp1252::compare(mine[i], theirs[i]);
        if (d != 0) {
            return d;
        }
    }
    return 0;
}

std::string CharacterKey(std::uint32_t value) {
    const char c = static_cast<char>(value & 0xFF);
    // 0x141 gives "A" (0x41); 0x100 gives the empty text and not a one-character text holding NUL.
    return c == 0 ? std::string() : std::string(1, c);
}
