#include "data/DictionaryRecords.h"

#include "data/ImportReader.h"

IMPLEMENT_SERIAL(CDATAGDictionary, CDATABase, 1)
IMPLEMENT_SERIAL(CDATAGDictionaryTopics, CDATABase, 1)
IMPLEMENT_SERIAL(CDATAGDictionaryManager, CDATABase, 1)
IMPLEMENT_SERIAL(CDATAGGrammar, CDATABase, 1)
IMPLEMENT_SERIAL(CDATAGGrammarCategories, CDATABase, 1)

// CDATAGDictionary

void CDATAGDictionary::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_strText1);
    VISIT(m_strWord1);
    VISIT(m_strText2);
    VISIT(m_strWord2);
    VISIT(m_strSound);
    VISIT(m_strChapters);
}

void CDATAGDictionary::Serialize(CArchive& ar) {
    std::uint32_t version = 2;
    SerializeField(ar, version);
    SerializeField(ar, m_nID);
    SerializeField(ar, m_strText1);
    SerializeField(ar, m_strWord1);
    SerializeField(ar, m_strText2);
    SerializeField(ar, m_strWord2);
    SerializeField(ar, m_strSound);
    if (ar.IsStoring() || version >= 2) {
        SerializeField(ar, m_strChapters);
    }
}

// The export gives the one stored sound name as a built-name flag, an own-name flag and a text.
std::uint32_t CDATAGDictionary::ParseRecord(std::span<const std::uint8_t> buffer) {
    ImportReader r(buffer, *this);
    r.Unsigned(m_nID);
    r.Text(m_strText1);
    r.Text(m_strWord1);
    r.Text(m_strText2);
    r.Text(m_strWord2);
    const std::int32_t builtName = r.Flag();
    const std::int32_t explicitName = r.Flag();
    const std::string soundText = r.Text();
    m_strSound.clear();
    if (builtName != 0) {
        m_strSound = BuildResourceName(*this, ResourceKind::Sound, m_nID, false, 'S');
    }
    if (explicitName != 0) {
        m_strSound = soundText;
    }
    return r.Finish(*this, m_nID);
}

int CDATAGDictionary::GetSortKeys(CDWordArray*, CStringArray* texts) const {
    if (texts == nullptr) {
        return 0;
    }
    *texts = {m_strWord1};
    return 1;
}

int CDATAGDictionary::Compare(const CDATABase* other) const {
    return CompareTextKeys(*this, *other, 1, LaterTextKeys::CaseInsensitive);
}

// CDATAGDictionaryTopics

void CDATAGDictionaryTopics::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_strName);
    VISIT(m_strText2);
}

int CDATAGDictionaryTopics::GetSortKeys(CDWordArray*, CStringArray* texts) const {
    if (texts == nullptr) {
        return 0;
    }
    *texts = {m_strName};
    return 1;
}

int CDATAGDictionaryTopics::Compare(const CDATABase* other) const {
    return CompareTextKeys(*this, *other, 1, LaterTextKeys::CaseInsensitive);
}

// CDATAGDictionaryManager

void CDATAGDictionaryManager::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_nWord);
    VISIT(m_nTopic);
    VISIT(m_nOrder);
}

int CDATAGDictionaryManager::GetSortKeys(CDWordArray* numbers, CStringArray*) const {
    if (numbers == nullptr) {
        return 0;
    }
    *numbers = {m_nTopic, m_nOrder != 0 ? static_cast<std::uint32_t>(m_nOrder) : m_nWord};
    return 2;
}

int CDATAGDictionaryManager::Compare(const CDATABase* otherBase) const {
    CDWordArray theirs;
    CDWordArray mine;
    if (otherBase->GetSortKeys(&theirs, nullptr) != 2 || GetSortKeys(&mine, nullptr) != 2) {
        return 0;
    }
    const auto d = static_cast<std::int32_t>(CDATAGDictionaryTopics::GetIndex(mine[0]) -
                                             CDATAGDictionaryTopics::GetIndex(theirs[0]));
    if (d != 0) {
        return d;
    }
    if (m_nOrder != 0) {
        return static_cast<std::int32_t>(mine[1] - theirs[1]);
    }
    return static_cast<std::int32_t>(CDATAGDictionary::GetIndex(mine[1]) - CDATAGDictionary::GetIndex(theirs[1]));
}

// CDATAGGrammar

void CDATAGGrammar::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_nValue1);
    VISIT(m_strChapter);
    VISIT(m_strText1);
    VISIT(m_strText2);
    VISIT(m_strPage);
    VISIT(m_strText3);
    VISIT(m_nValue2);
}

// CDATAGGrammarCategories

void CDATAGGrammarCategories::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_strName);
}
