/*
 * Declares record types that each hold the fields of one stored item and are handled through
 * virtual calls on CDATABase. Where a type overrides GetKey, its m_nID is the key. Compare and
 * GetSortKeys are overridden together, in the types with an order of their own, so a change to one
 * calls for a look at the other. Types that override ParseRecord take over the reading of their
 * bytes from the base class.
 */
#pragma once
// Records of a chapter's data file: its activities, grammar pages, vocabulary with its headings and
// its links into the story movies, the word-by-word items, the introduction and the dialog answers.

#include "data/CDATABase.h"

// Supplies its key and order but no ParseRecord, so its bytes are read the base class's way.
class CDATACActivitiesManager : public CDATABase {
    DECLARE_RECORD(CDATACActivitiesManager)
    DECLARE_POSITION_INDEX()
public:
    std::uint32_t GetKey() const override { return m_nID; }
    int Compare(const CDATABase* other) const override;
    int GetSortKeys(CDWordArray* numbers, CStringArray* texts) const override;

    std::uint32_t m_nID = 0;
    std::uint32_t m_nActivityType = 0;
    std::uint32_t m_nCategory = 0;
    std::string m_strText1;
    std::string m_strText2;
    std::int32_t m_nOrder = 0;
    std::int32_t m_nValue = 0;
};

// Overrides none of GetKey, Compare or ParseRecord: although it has an m_nID, these are left to
// the base class.
class CDATACGrammarManager : public CDATABase {
    DECLARE_RECORD(CDATACGrammarManager)
public:
    std::uint32_t m_nID = 0;
    std::uint32_t m_nValue1 = 0;
    std::uint32_t m_nValue2 = 0;
};

// Words follow the sorted order of these records, so a change to Compare here moves the vocabulary
// too.
class CDATACHeadings : public CDATABase {
    DECLARE_RECORD(CDATACHeadings)
    DECLARE_POSITION_INDEX()
public:
    std::uint32_t GetKey() const override { return m_nID; }
    int Compare(const CDATABase* other) const override;
    int GetSortKeys(CDWordArray* numbers, CStringArray* texts) const override;

    std::uint32_t m_nID = 0;
    std::string m_strText1;
    std::int32_t m_nOrder = 0;
    std::string m_strHeading;
};

class CDATACVocabulary : public CDATABase {
    DECLARE_RECORD(CDATACVocabulary)
public:
    std::uint32_t ParseRecord(std::span<const std::uint8_t> buffer) override;
    std::uint32_t GetKey() const override { return m_nID; }
    // By the headings' sorted order, then by order, then by id.
    int Compare(const CDATABase* other) const override;
    int GetSortKeys(CDWordArray* numbers, CStringArray* texts) const override;

    std::uint32_t m_nID = 0;
    std::uint32_t m_nKind = 0;
    // Compare sorts by the place of this heading, not by this number: a word under heading 9 comes
    // before one under heading 4 when heading 9 is sorted first.
    std::uint32_t m_nHeadingID = 0;
    std::int32_t m_nOrder = 0;
    std::string m_strText1;
    std::string m_strText2;
    std::string m_strText3;
    std::string m_strText4;
    std::string m_strText5;
    std::int32_t m_bInDictionary = 0;
    std::string m_strSound;
    std::string m_strPicture;
    std::uint32_t m_nFlags = 0;
    std::string m_strText6;
    std::uint32_t m_nValue1 = 0;
    std::uint32_t m_nValue2 = 0;

    // The first four texts of a word: its foreign article and word, its native article and word.
    const std::string& m_strArticle() const { return m_strText1; }
    // A call in spite of its m_ name. It hands out a reference into the record, so nothing is
    // copied and the reference must not outlive the record.
    const std::string& m_strWord() const { return m_strText2; }
    const std::string& m_strNativeArticle() const { return m_strText3; }
    const std::string& m_strNativeWord() const { return m_strText4; }
};

// Links by ids alone, one pair to a record, so a word linked to three segments needs three
// records.
class CDATACHearInContext : public CDATABase {
    DECLARE_RECORD(CDATACHearInContext)
public:
    std::uint32_t m_nID = 0;
    std::uint32_t m_nVocabularyID = 0;
    std::uint32_t m_nSegmentID = 0;
};

// m_nID is not made the key here, since GetKey is not overridden.
class CDATACIntroduction : public CDATABase {
    DECLARE_RECORD(CDATACIntroduction)
public:
    std::uint32_t ParseRecord(std::span<const std::uint8_t> buffer) override;
    std::uint32_t m_nID = 0;
    std::string m_strCaption;
    std::int32_t m_nValue = 0;
    std::string m_strText1;
    std::string m_strText2;
    std::string m_strText3;
    std::string m_strSound;
};

class CDATACDialogManager : public CDATABase {
    DECLARE_RECORD(CDATACDialogManager)
    DECLARE_POSITION_INDEX()
public:
    std::uint32_t ParseRecord(std::span<const std::uint8_t> buffer) override;
    std::uint32_t GetKey() const override { return m_nID; }
    int Compare(const CDATABase* other) const override;
    int GetSortKeys(CDWordArray* numbers, CStringArray* texts) const override;

    std::uint32_t m_nID = 0;
    std::uint32_t m_nActivityID = 0;
    std::uint32_t m_nQuestionID = 0;
    std::uint32_t m_nAnswerID = 0;
    std::uint32_t m_nAnswerID2 = 0;
    std::int32_t m_bFlag = 0;
    std::string m_strSound;
    std::string m_strPicture;
    std::string m_strText1;
    std::string m_strText2;
    std::int32_t m_nValue5 = 0;
    std::int32_t m_nValue6 = 0;
};

class CDATACVocabWordByWord : public CDATABase {
    DECLARE_RECORD(CDATACVocabWordByWord)
public:
    std::uint32_t ParseRecord(std::span<const std::uint8_t> buffer) override;
    std::uint32_t m_nID = 0;
    std::uint32_t m_nValue = 0;
    std::string m_strText1;
    std::string m_strText2;
    std::string m_strText3;
    std::string m_strSound;
    std::string m_strSound2;
};
