#pragma once
// Records of the global data file "global.plv" that describe the course as a whole: courses and
// their chapters, installed downloaded chapters, cultural notes and movies, crossword words, tips,
// the table of contents, notes, alphabets, talents, sounds and the activity catalogues.

#include "data/CDATABase.h"

class CDATAGCourse : public CDATABase {
    DECLARE_RECORD(CDATAGCourse)
public:
    std::uint32_t ParseRecord(std::span<const std::uint8_t> buffer) override;
    std::uint32_t m_nID = 0;
    std::string m_strTitle;
    std::int32_t m_nValue1 = 0;
    std::string m_strText1;
    std::string m_strText2;
};

class CDATAGCourseItems : public CDATABase {
    DECLARE_RECORD(CDATAGCourseItems)
    DECLARE_POSITION_INDEX()
public:
    std::uint32_t ParseRecord(std::span<const std::uint8_t> buffer) override;
    void Serialize(CArchive& ar) override;
    std::uint32_t GetKey() const override { return m_nID; }
    int Compare(const CDATABase* other) const override;
    int GetSortKeys(CDWordArray* numbers, CStringArray* texts) const override;

    std::uint32_t m_nID = 0;
    std::int32_t m_nCourse = 0;
    // Not stored: the decimal value of m_strChapter, set at import and whenever the record is written.
    std::int32_t m_nChapter = 0;
    std::int32_t m_nOrder = 0;
    std::int32_t m_nValue1 = 0;
    std::string m_strChapter;
    std::string m_strTitle;
};

class CDATANetpacks : public CDATABase {
    DECLARE_RECORD(CDATANetpacks)
    DECLARE_POSITION_INDEX()
public:
    // Made by the program, never imported.
    std::uint32_t ParseRecord(std::span<const std::uint8_t>) override { return 0; }
    std::uint32_t GetKey() const override { return m_nID; }
    int Compare(const CDATABase* other) const override;
    int GetSortKeys(CDWordArray* numbers, CStringArray* texts) const override;

    std::uint32_t m_nID = 0;
    std::string m_strChapter;
    std::uint32_t m_nValue1 = 0;
    std::uint32_t m_nValue2 = 0;
    std::uint32_t m_nChapterVersion = 0;
    std::string m_strName;
    std::string m_strCategory;
    std::string m_strText2;
};

class CDATAGCulturalNotes : public CDATABase {
    DECLARE_RECORD(CDATAGCulturalNotes)
public:
    std::uint32_t ParseRecord(std::span<const std::uint8_t> buffer) override;
    std::uint32_t m_nID = 0;
    std::string m_strChapter;
    std::string m_strText1;
    std::string m_strText2;
};

class CDATAGLearningTips : public CDATABase {
    DECLARE_RECORD(CDATAGLearningTips)
public:
    std::uint32_t m_nID = 0;
    std::string m_strChapter;
    std::string m_strText1;
    std::string m_strText2;
};

class CDATAGCulturalMovies : public CDATABase {
    DECLARE_RECORD(CDATAGCulturalMovies)
public:
    std::uint32_t m_nID = 0;
    std::string m_strText1;
    std::string m_strTitle;
};

class CDATAGCulturalMovieNotes : public CDATABase {
    DECLARE_RECORD(CDATAGCulturalMovieNotes)
public:
    std::uint32_t ParseRecord(std::span<const std::uint8_t> buffer) override;
    // A time text "aa:bb:cc" (minutes, seconds, frames at 30 per second) in units of 1/600 s; 0 for
    // a text shorter than 8 characters.
    static std::uint32_t ParseNoteTime(std::string_view text);

    std::uint32_t m_nID = 0;
    std::uint32_t m_nMovie = 0;
    std::string m_strText1;
    std::string m_strText2;
    std::uint32_t m_nTime1 = 0;
    std::uint32_t m_nTime2 = 0;
    std::uint32_t m_nTime3 = 0;
    std::uint32_t m_nTime4 = 0;
};

class CDATAGCrossword : public CDATABase {
    DECLARE_RECORD(CDATAGCrossword)
public:
    std::uint32_t m_nID = 0;
    std::string m_strChapter;
    std::string m_strForeignWord;
    std::string m_strNativeWord;
};

class CDATAGActivitiesManager : public CDATABase {
    DECLARE_RECORD(CDATAGActivitiesManager)
public:
    std::uint32_t m_nID = 0;
    std::string m_strText1;
    std::string m_strText2;
    std::string m_strText3;
    std::string m_strText4;
    std::string m_strText5;
    std::uint32_t m_nValue1 = 0;
    std::uint32_t m_nMovie1 = 0;
    std::uint32_t m_nMovie2 = 0;
};

class CDATAGGenericNotes : public CDATABase {
    DECLARE_RECORD(CDATAGGenericNotes)
public:
    std::uint32_t GetKey() const override { return m_nID; }
    int Compare(const CDATABase* other) const override;
    int GetSortKeys(CDWordArray* numbers, CStringArray* texts) const override;

    std::uint32_t m_nID = 0;
    std::string m_strText1;
    std::string m_strText2;
};

class CDATAGForeignAlphabet : public CDATABase {
    DECLARE_RECORD(CDATAGForeignAlphabet)
public:
    std::uint32_t m_nID = 0;
    std::string m_strText1;
};

class CDATAGNativeAlphabet : public CDATABase {
    DECLARE_RECORD(CDATAGNativeAlphabet)
public:
    std::uint32_t m_nID = 0;
    std::string m_strText1;
};

class CDATAGTalents : public CDATABase {
    DECLARE_RECORD(CDATAGTalents)
public:
    std::uint32_t m_nID = 0;
    std::string m_strText1;
};

class CDATAGGlobalSounds : public CDATABase {
    DECLARE_RECORD(CDATAGGlobalSounds)
public:
    std::uint32_t m_nID = 0;
    std::string m_strText1;
    std::string m_strSound;
};

class CDATAGActivitiesImplementation : public CDATABase {
    DECLARE_RECORD(CDATAGActivitiesImplementation)
public:
    std::uint32_t m_nID = 0;
    std::string m_strText1;
    std::string m_strText2;
    std::string m_strText3;
};

class CDATAGActivityCategory : public CDATABase {
    DECLARE_RECORD(CDATAGActivityCategory)
public:
    std::uint32_t m_nID = 0;
    std::string m_strCategory;
    std::string m_strText2;
    std::string m_strText3;
    std::string m_strText4;
};

class CDATAGAllChaptersActivities : public CDATABase {
    DECLARE_RECORD(CDATAGAllChaptersActivities)
    DECLARE_POSITION_INDEX()
public:
    std::uint32_t GetKey() const override { return m_nID; }
    int Compare(const CDATABase* other) const override;
    int GetSortKeys(CDWordArray* numbers, CStringArray* texts) const override;

    std::uint32_t m_nID = 0;
    std::uint32_t m_nActivityType = 0;
    std::uint32_t m_nCategory = 0;
    std::string m_strChapter;
    std::string m_strText2;
    std::string m_strText3;
    std::int32_t m_nOrder = 0;
    std::int32_t m_nValue1 = 0;
};
