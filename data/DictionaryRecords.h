#pragma once
// The course dictionary (words, topics and the words of each topic) and the grammar entries with
// their categories, in the global data file.

#include "data/CDATABase.h"

class CDATAGDictionary : public CDATABase {
    DECLARE_RECORD(CDATAGDictionary)
    DECLARE_POSITION_INDEX()
public:
    std::uint32_t ParseRecord(std::span<const std::uint8_t> buffer) override;
    // Version 2 adds m_strChapters; a version-1 record reads without it and is written as version 2.
    void Serialize(CArchive& ar) override;
    std::uint32_t StoredVersion() const override { return 2; }
    std::uint32_t GetKey() const override { return m_nID; }
    int Compare(const CDATABase* other) const override;
    int GetSortKeys(CDWordArray* numbers, CStringArray* texts) const override;

    std::uint32_t m_nID = 0;
    std::string m_strText1;
    std::string m_strWord1;
    std::string m_strText2;
    std::string m_strWord2;
    std::string m_strSound;
    // The downloaded chapters the word came from: "|51|A1|"; empty for words of the installed course.
    std::string m_strChapters;
};

class CDATAGDictionaryTopics : public CDATABase {
    DECLARE_RECORD(CDATAGDictionaryTopics)
    DECLARE_POSITION_INDEX()
public:
    std::uint32_t GetKey() const override { return m_nID; }
    int Compare(const CDATABase* other) const override;
    int GetSortKeys(CDWordArray* numbers, CStringArray* texts) const override;

    std::uint32_t m_nID = 0;
    std::string m_strName;
    std::string m_strText2;
};

class CDATAGDictionaryManager : public CDATABase {
    DECLARE_RECORD(CDATAGDictionaryManager)
public:
    std::uint32_t GetKey() const override { return m_nID; }
    // By the topics' sorted order, then by the explicit place, else by the sorted dictionary order.
    int Compare(const CDATABase* other) const override;
    int GetSortKeys(CDWordArray* numbers, CStringArray* texts) const override;

    std::uint32_t m_nID = 0;
    std::uint32_t m_nWord = 0;
    std::uint32_t m_nTopic = 0;
    std::int32_t m_nOrder = 0;
};

class CDATAGGrammar : public CDATABase {
    DECLARE_RECORD(CDATAGGrammar)
public:
    std::uint32_t m_nID = 0;
    std::uint32_t m_nValue1 = 0;
    std::string m_strChapter;
    std::string m_strText1;
    std::string m_strText2;
    std::string m_strPage;
    std::string m_strText3;
    std::int32_t m_nValue2 = 0;
};

class CDATAGGrammarCategories : public CDATABase {
    DECLARE_RECORD(CDATAGGrammarCategories)
public:
    std::uint32_t m_nID = 0;
    std::string m_strName;
};
