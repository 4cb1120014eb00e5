/*
 * Defines the stored fields of the learner's progress, statistics and preferences records and of
 * the Info records. Preferences alone have their own Reset and Serialize here, because their
 * layout depends on a version number kept at the front of the record.
 */
#include "data/UserRecords.h"

IMPLEMENT_SERIAL(CDATAUsrProgress, CDATABase, 1)
IMPLEMENT_SERIAL(CDATAUsrStatistics, CDATABase, 1)
IMPLEMENT_SERIAL(CDATAUsrPreferences, CDATABase, 1)
IMPLEMENT_SERIAL(CDATAInfo, CDATABase, 1)

// The learner's records are made by the program, never imported.

void CDATAUsrProgress::VisitFields(FieldVisitor& visitor) {
    VISIT(m_strLesson);
    VISIT(m_nSection);
    VISIT(m_nActivity);
    VISIT(m_strDateTime);
    VISIT(m_nItem);
    VISIT(m_nScore);
    VISIT(m_nCourse);
}

void CDATAUsrStatistics::VisitFields(FieldVisitor& visitor) {
    VISIT(m_strCode);
    VISIT(m_nAppValue);
    VISIT(m_nValue1);
    VISIT(m_nValue2);
    VISIT(m_nValue3);
    VISIT(m_strTime);
    VISIT(m_strText);
}

// m_nVersion goes back to 0, which stands until Serialize reads a version or sets the one it
// writes.
void CDATAUsrPreferences::Reset() {
    CDATABase::Reset();
    m_nVersion = 0;
    m_nSetting1 = 5;
    m_nSpeechLevel = 0;
    m_nSetting2 = 0;
    m_nCourse = 0;
    m_nSetting3 = 1;
    m_nIntroPrompts = 1;
    m_strSignInName.clear();
    m_strCourseName.clear();
}

// Follows the field order of Serialize but leaves out m_nVersion, which belongs to the stored
// layout.
void CDATAUsrPreferences::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nSetting1);
    VISIT(m_nSpeechLevel);
    VISIT(m_nSetting2);
    VISIT(m_nSetting3);
    VISIT(m_nIntroPrompts);
    VISIT(m_strSignInName);
    VISIT(m_nCourse);
    VISIT(m_strCourseName);
}

// One routine for both directions, so the order of the calls is the file layout and must not
// change for existing files.
void CDATAUsrPreferences::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // Set before the first field goes out: a record loaded as version 1 is written as version
        // 2, course name included.
        m_nVersion = 2;
    }
    SerializeField(ar, m_nVersion);
    SerializeField(ar, m_nSetting1);
    SerializeField(ar, m_nSpeechLevel);
    SerializeField(ar, m_nSetting2);
    SerializeField(ar, m_nSetting3);
    SerializeField(ar, m_nIntroPrompts);
    SerializeField(ar, m_strSignInName);
    SerializeField(ar, m_nCourse);
    // In a version 1 record nothing follows m_nCourse, and reading on would take bytes of whatever
    // comes next. m_strCourseName then keeps the value it had before loading.
    if (ar.IsStoring() || m_nVersion >= 2) {
        SerializeField(ar, m_strCourseName);
    }
}

// CDATAInfo

void CDATAInfo::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_strName);
    VISIT(m_strValue);
    VISIT(m_nInfoId);
}
