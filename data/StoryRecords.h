#pragma once
// Records of a chapter's story-and-action movies: characters, movie segments, word glosses, the
// how-do-you-say items and the fill-in-the-blank feedback texts.

#include "data/CDATABase.h"

class CDATACStoryAndActionCharacters : public CDATABase {
    DECLARE_RECORD(CDATACStoryAndActionCharacters)
public:
    std::uint32_t ParseRecord(std::span<const std::uint8_t> buffer) override;
    std::uint32_t m_nID = 0;
    std::string m_strText1;
    std::uint32_t m_nValue = 0;
    std::string m_strPicture;
    // Imported, not stored: 0 in a record read from a file.
    std::uint32_t m_nValue2 = 0;
};

class CDATACStoryAndAction : public CDATABase {
    DECLARE_RECORD(CDATACStoryAndAction)
public:
    std::uint32_t ParseRecord(std::span<const std::uint8_t> buffer) override;
    std::uint32_t GetKey() const override { return m_nID; }
    // By the activities' sorted order, then by order (id when 0).
    int Compare(const CDATABase* other) const override;
    int GetSortKeys(CDWordArray* numbers, CStringArray* texts) const override;

    // A time code "MM:SS:FF" as thirtieths of a second; 0 for a text shorter than 8 characters.
    static std::uint32_t ParseFrames(std::string_view timeCode);

    std::uint32_t m_nID = 0;
    std::uint32_t m_nActivityID = 0;
    std::string m_strText;
    std::string m_strText2;
    std::string m_strStartTime;
    std::string m_strEndTime;
    std::uint32_t m_nStartFrame = 0;
    std::uint32_t m_nEndFrame = 0;
    std::uint32_t m_nValue = 0;
    std::int32_t m_nOrder = 0;
};

class CDATACWordByWord : public CDATABase {
    DECLARE_RECORD(CDATACWordByWord)
public:
    std::uint32_t m_nID = 0;
    std::uint32_t m_nSegmentID = 0;
    std::string m_strText1;
    std::string m_strWord;
    std::string m_strGloss;
};

class CDATACHowDoYouSay : public CDATABase {
    DECLARE_RECORD(CDATACHowDoYouSay)
public:
    std::uint32_t ParseRecord(std::span<const std::uint8_t> buffer) override;
    std::uint32_t m_nID = 0;
    std::string m_strPhrase1;
    std::string m_strPhrase2;
    std::string m_strPicture;
    std::string m_strSound;
    std::string m_strText;
    // Imported, not stored: names the answer-text file of the authoring tools.
    std::string m_strAnswerFile;
    std::string m_strAnswer;
    std::string m_strSound2;
};

class CDATACFeedBack : public CDATABase {
    DECLARE_RECORD(CDATACFeedBack)
public:
    std::uint32_t m_nID = 0;
    std::string m_strText1;
    std::string m_strText2;
};
