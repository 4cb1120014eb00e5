#pragma once
// The learner's records (progress results, sign-in statistics, preferences) and the Info records
// that name and describe a data file.

#include "data/CDATABase.h"

class CDATAUsrProgress : public CDATABase {
    DECLARE_RECORD(CDATAUsrProgress)
public:
    // Made by the program, never imported.
    std::uint32_t ParseRecord(std::span<const std::uint8_t>) override { return 0; }
    std::uint32_t StoredVersion() const override { return 2; }

    std::uint32_t m_nItem = 0;
    std::uint32_t m_nScore = 0;
    std::uint32_t m_nCourse = 0;
    std::string m_strDateTime;
    std::string m_strLesson;
    std::uint32_t m_nSection = 0;
    std::uint32_t m_nActivity = 0;
};

class CDATAUsrStatistics : public CDATABase {
    DECLARE_RECORD(CDATAUsrStatistics)
public:
    // Made by the program, never imported.
    std::uint32_t ParseRecord(std::span<const std::uint8_t>) override { return 0; }
    std::uint32_t StoredVersion() const override { return 2; }

    std::uint32_t m_nAppValue = 0;
    std::uint32_t m_nValue3 = 0;
    std::uint32_t m_nValue1 = 0;
    std::uint32_t m_nValue2 = 0;
    std::string m_strTime;
    std::string m_strText;
    std::string m_strCode;
};

class CDATAUsrPreferences : public CDATABase {
    DECLARE_SERIAL(CDATAUsrPreferences)
public:
    // Reset's defaults differ from the constructor's in m_nSetting3 (1) and m_strSignInName (empty).
    void Reset() override;
    // Keeps the stored version in m_nVersion; m_strCourseName only from version 2; writes version 2.
    void Serialize(CArchive& ar) override;
    // Made by the program, never imported.
    std::uint32_t ParseRecord(std::span<const std::uint8_t>) override { return 0; }
    void VisitFields(FieldVisitor& visitor) override;
    std::uint32_t StoredVersion() const override { return 2; }

    std::uint32_t m_nVersion = 0;
    std::uint32_t m_nSetting1 = 5;
    std::uint32_t m_nSpeechLevel = 0;
    std::uint32_t m_nSetting2 = 0;
    std::uint32_t m_nCourse = 0;
    std::uint32_t m_nSetting3 = 0;
    std::uint32_t m_nIntroPrompts = 1;
    std::string m_strSignInName = "Test";
    std::string m_strCourseName;
};

class CDATAInfo : public CDATABase {
    DECLARE_RECORD(CDATAInfo)
public:
    std::uint32_t m_nID = 0;
    std::string m_strName;
    std::string m_strValue;
    std::int32_t m_nInfoId = 0;
};
