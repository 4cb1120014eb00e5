#pragma once
// Records of a chapter's exercises: fill-in-the-blank blanks, questions and reading texts, grammar
// actions, drag-and-match exercises with their prompts and pairs, and match-it items.

#include "data/CDATABase.h"

class CDATACBlanks : public CDATABase {
    DECLARE_RECORD(CDATACBlanks)
public:
    std::uint32_t m_nID = 0;
    std::uint32_t m_nValue1 = 0;
    std::uint32_t m_nValue2 = 0;
    std::string m_strText;
    std::int32_t m_nValue3 = 0;
};

class CDATACQuestions : public CDATABase {
    DECLARE_RECORD(CDATACQuestions)
public:
    std::uint32_t ParseRecord(std::span<const std::uint8_t> buffer) override;
    std::uint32_t GetKey() const override { return m_nID; }
    // -1 or 0 at random (the C library's rand), so sorting the list shuffles it.
    int Compare(const CDATABase* other) const override;

    std::uint32_t m_nID = 0;
    std::uint32_t m_nGroup = 0;
    std::string m_strSound;
    std::string m_strText1;
    std::string m_strText2;
    std::string m_strText3;
    std::string m_strSound2;
};

class CDATACReadingActivities : public CDATABase {
    DECLARE_RECORD(CDATACReadingActivities)
public:
    std::uint32_t ParseRecord(std::span<const std::uint8_t> buffer) override;
    std::uint32_t GetKey() const override { return m_nID; }
    int Compare(const CDATABase* other) const override;
    int GetSortKeys(CDWordArray* numbers, CStringArray* texts) const override;

    std::uint32_t m_nID = 0;
    std::int32_t m_nOrder = 0;
    std::string m_strText1;
    std::string m_strText2;
};

class CDATACGrammarAction : public CDATABase {
    DECLARE_RECORD(CDATACGrammarAction)
    DECLARE_POSITION_INDEX()
public:
    std::uint32_t GetKey() const override { return m_nID; }
    int Compare(const CDATABase* other) const override;
    int GetSortKeys(CDWordArray* numbers, CStringArray* texts) const override;

    std::uint32_t m_nID = 0;
    std::uint32_t m_nItem = 0;
    std::uint32_t m_nValue = 0;
    std::string m_strText1;
    std::int32_t m_bFlag1 = 0;
    std::int32_t m_bFlag2 = 0;
    std::string m_strText2;
    std::int32_t m_bFlag3 = 0;
    std::int32_t m_bFlag4 = 0;
    std::string m_strText3;
    std::string m_strText4;
    std::int32_t m_bFlag5 = 0;
    std::string m_strSentence;
    std::int32_t m_bFlag6 = 0;
    std::string m_strText5;
    std::string m_strText6;
    std::int32_t m_bFlag7 = 0;
};

class CDATACDragAndMatch : public CDATABase {
    DECLARE_RECORD(CDATACDragAndMatch)
public:
    std::uint32_t m_nID = 0;
    std::uint32_t m_nActivityID = 0;
    std::string m_strSound;
    std::string m_strText;
};

class CDATACStaticPrompts : public CDATABase {
    DECLARE_RECORD(CDATACStaticPrompts)
public:
    std::uint32_t m_nID = 0;
    std::uint32_t m_nExerciseID = 0;
    std::string m_strText1;
    std::string m_strSound;
    std::string m_strPicture;
    std::string m_strText2;
    // Neither imported nor stored; the drag-and-match exercise uses it.
    std::uint32_t m_nState = 0;
};

class CDATACDraggablePrompts : public CDATABase {
    DECLARE_RECORD(CDATACDraggablePrompts)
public:
    std::uint32_t m_nID = 0;
    std::uint32_t m_nExerciseID = 0;
    std::string m_strText1;
    std::string m_strPicture;
    std::string m_strText2;
    // Neither imported nor stored; the drag-and-match exercise uses it.
    std::uint32_t m_nState = 0;
};

class CDATACDragManager : public CDATABase {
    DECLARE_RECORD(CDATACDragManager)
public:
    std::uint32_t ParseRecord(std::span<const std::uint8_t> buffer) override;
    std::uint32_t m_nID = 0;
    std::uint32_t m_nStaticPromptID = 0;
    std::uint32_t m_nDraggablePromptID = 0;
    std::string m_strText;
    std::string m_strSound;
};

class CDATACMatchItExersizes : public CDATABase {
    DECLARE_RECORD(CDATACMatchItExersizes)
public:
    std::uint32_t ParseRecord(std::span<const std::uint8_t> buffer) override;
    std::uint32_t m_nID = 0;
    std::uint32_t m_nValue1 = 0;
    std::string m_strSound;
    std::string m_strText1;
    std::string m_strText2;
    std::string m_strPicture;
    std::string m_strText3;
    std::int32_t m_nValue2 = 0;
    std::string m_strText4;
    std::string m_strText5;
    std::int32_t m_nValue3 = 0;
    std::string m_strSound2;
    std::string m_strText6;
    std::string m_strText7;
    std::string m_strPicture2;
    std::string m_strText8;
    std::string m_strText9;
    std::string m_strText10;
};
