#pragma once
// The base of every course and learner record. A record stores a version DWORD and then its fields
// (DWORDs and counted strings) in its class's stored order; it is created by class name when its
// list is read. Records compare through their sort keys, and nine classes keep a class-wide
// position index that list sorting fills.

#include "platform/archive/Archive.h"
#include "platform/archive/Arrays.h"
#include "platform/archive/Map.h"
#include "platform/archive/Object.h"

#include <cstdint>
#include <span>
#include <string>

// The two kinds of resource a record names.
enum class ResourceKind { Sound, Picture };

// Names the fields of a record in stored order, for storing, the record dump, the import of records
// that import in stored order, and the tests.
class FieldVisitor {
public:
    virtual void Number(const char* name, std::uint32_t& value) = 0;
    virtual void Text(const char* name, std::string& value) = 0;
    // A number the import reads as "%d": signed in memory, stored as the same 32 bits.
    virtual void SignedNumber(const char* name, std::int32_t& value) {
        Number(name, reinterpret_cast<std::uint32_t&>(value));
    }
    // A resource name: stored as its text; the import reads a flag and builds the name from it.
    virtual void ResourceName(const char* name, std::string& value, ResourceKind, bool /*secondPrefix*/) {
        Text(name, value);
    }
    void Field(const char* name, std::uint32_t& value) { Number(name, value); }
    void Field(const char* name, std::int32_t& value) { SignedNumber(name, value); }
    void Field(const char* name, std::string& value) { Text(name, value); }

protected:
    ~FieldVisitor() = default;
};

class CDATABase : public CObject {
    DECLARE_DYNAMIC(CDATABase)
public:
    CDATABase() = default;
    CDATABase(const CDATABase&) = default;
    CDATABase& operator=(const CDATABase&) = default;
    ~CDATABase() override = default;

    // The virtual operations in their order: Serialize, AssertValid and Dump come from CObject.
    // Serialize writes or reads StoredVersion() and then VisitFields in order; classes whose stored
    // form depends on the version read override it.
    void Serialize(CArchive& ar) override;
    // Fills the record from one exported record (length-prefixed NUL-terminated fields) and returns
    // the bytes consumed; raises RecordImportException on bad input. Unless a class says otherwise,
    // the export gives the stored fields in stored order (ImportInStoredOrder).
    virtual std::uint32_t ParseRecord(std::span<const std::uint8_t> buffer);
    virtual std::uint32_t GetKey() const { return m_nKey; }
    virtual int Compare(const CDATABase* other) const;
    virtual int LookupIndex(std::uint32_t key1, std::uint32_t key2) const;
    virtual int GetSortKeys(CDWordArray* numbers, CStringArray* texts) const;
    virtual bool HasIndex() const { return false; }
    virtual void SetIndexEntry(std::uint32_t key, std::uint32_t position);
    virtual void ClearIndex();
    virtual void Reset();

    // The stored fields in stored order (those read only from later versions included).
    virtual void VisitFields(FieldVisitor& visitor) = 0;
    // The version DWORD this class writes.
    virtual std::uint32_t StoredVersion() const { return 1; }

    std::string m_strPrefix;
    std::string m_strExtra;
    std::uint32_t m_nKey = 0;

protected:
    // Reads the stored fields from the export in VisitFields' order ("%u" or "%d" numbers, texts,
    // resource-name flags), then `unusedColumns` columns the export carries and the record drops.
    // The first field, a number id in every imported record, is the key and names the resources.
    std::uint32_t ImportInStoredOrder(std::span<const std::uint8_t> buffer, int unusedColumns = 0);
};

// A class-wide position index: record key -> zero-based place after the last sort.
class PositionIndex {
public:
    void SetEntry(std::uint32_t key, std::uint32_t position) { m_map[key] = position; }
    void Clear() { m_map.RemoveAll(); }
    // Position of key1 minus that of key2 (a missing key2 counts 0); 0 when empty or key1 is missing.
    int Lookup(std::uint32_t key1, std::uint32_t key2) const;
    // The position of `key`, 0 when it has none.
    std::uint32_t Get(std::uint32_t key) const;
    bool IsEmpty() const { return m_map.IsEmpty(); }

private:
    CMap<std::uint32_t, std::uint32_t> m_map{10};
};

// How a class's text keys compare after the first one.
enum class LaterTextKeys { CaseSensitive, CaseInsensitive };

// Compare through sort keys: both records must give exactly `count` keys of the class's kind; the
// first difference decides (numbers: this - other as 32-bit signed; texts: first key without regard
// to case, later keys by `later`); otherwise 0.
int CompareNumberKeys(const CDATABase& self, const CDATABase& other, int count);
int CompareTextKeys(const CDATABase& self, const CDATABase& other, int count, LaterTextKeys later);

// The one-character text whose character is the low byte of `value` (a text sort key made from a
// number); a low byte of 0 gives the empty text, as a C string would.
std::string CharacterKey(std::uint32_t value);

// Reads or writes one field of a stored form.
void SerializeField(CArchive& ar, std::uint32_t& value);
void SerializeField(CArchive& ar, std::int32_t& value);
void SerializeField(CArchive& ar, std::string& value);

// Names a field after its member in VisitFields: VISIT(m_nID); VISIT(m_strTitle); ...
#define VISIT(member) visitor.Field(#member, member)
// A resource-name field (kind Sound or Picture), built from the record's first or second prefix.
#define VISIT_NAME(member, kind) visitor.ResourceName(#member, member, ResourceKind::kind, false)
#define VISIT_SECOND_NAME(member, kind) visitor.ResourceName(#member, member, ResourceKind::kind, true)

// Declares the operations every record class defines.
#define DECLARE_RECORD(class_name)                                                                           \
    DECLARE_SERIAL(class_name)                                                                               \
public:                                                                                                      \
    void Reset() override { *this = class_name(); }                                                          \
    void VisitFields(FieldVisitor& visitor) override;

// Declares the class-wide position index operations and the non-virtual GetIndex.
#define DECLARE_POSITION_INDEX()                                                                             \
public:                                                                                                      \
    bool HasIndex() const override { return true; }                                                          \
    void SetIndexEntry(std::uint32_t key, std::uint32_t position) override { Index().SetEntry(key, position); } \
    void ClearIndex() override { Index().Clear(); }                                                          \
    int LookupIndex(std::uint32_t key1, std::uint32_t key2) const override { return Index().Lookup(key1, key2); } \
    static std::uint32_t GetIndex(std::uint32_t key) { return Index().Get(key); }                            \
    static PositionIndex& Index() {                                                                          \
        static PositionIndex index;                                                                          \
        return index;                                                                                        \
    }
