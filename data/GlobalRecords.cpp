#include "data/GlobalRecords.h"

#include "data/ImportReader.h"

#include "platform/core/CrtParse.h"

IMPLEMENT_SERIAL(CDATAGCourse, CDATABase, 1)
IMPLEMENT_SERIAL(CDATAGCourseItems, CDATABase, 1)
IMPLEMENT_SERIAL(CDATANetpacks, CDATABase, 1)
IMPLEMENT_SERIAL(CDATAGCulturalNotes, CDATABase, 1)
IMPLEMENT_SERIAL(CDATAGLearningTips, CDATABase, 1)
IMPLEMENT_SERIAL(CDATAGCulturalMovies, CDATABase, 1)
IMPLEMENT_SERIAL(CDATAGCulturalMovieNotes, CDATABase, 1)
IMPLEMENT_SERIAL(CDATAGCrossword, CDATABase, 1)
IMPLEMENT_SERIAL(CDATAGActivitiesManager, CDATABase, 1)
IMPLEMENT_SERIAL(CDATAGGenericNotes, CDATABase, 1)
IMPLEMENT_SERIAL(CDATAGForeignAlphabet, CDATABase, 1)
IMPLEMENT_SERIAL(CDATAGNativeAlphabet, CDATABase, 1)
IMPLEMENT_SERIAL(CDATAGTalents, CDATABase, 1)
IMPLEMENT_SERIAL(CDATAGGlobalSounds, CDATABase, 1)
IMPLEMENT_SERIAL(CDATAGActivitiesImplementation, CDATABase, 1)
IMPLEMENT_SERIAL(CDATAGActivityCategory, CDATABase, 1)
IMPLEMENT_SERIAL(CDATAGAllChaptersActivities, CDATABase, 1)

// CDATAGCourse

void CDATAGCourse::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_strTitle);
    VISIT(m_nValue1);
    VISIT(m_strText1);
    VISIT(m_strText2);
}

// The export carries three unused columns after the stored fields.
std::uint32_t CDATAGCourse::ParseRecord(std::span<const std::uint8_t> buffer) {
    return ImportInStoredOrder(buffer, 3);
}

// CDATAGCourseItems

void CDATAGCourseItems::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_nCourse);
    VISIT(m_strChapter);
    VISIT(m_nOrder);
    VISIT(m_nValue1);
    VISIT(m_strTitle);
}

void CDATAGCourseItems::Serialize(CArchive& ar) {
    std::uint32_t version = 1;
    SerializeField(ar, version);
    SerializeField(ar, m_nID);
    SerializeField(ar, m_nCourse);
    SerializeField(ar, m_strChapter);
    if (ar.IsStoring()) {
        m_nChapter = platform::crtAtoi(m_strChapter);
    }
    SerializeField(ar, m_nOrder);
    SerializeField(ar, m_nValue1);
    SerializeField(ar, m_strTitle);
}

// The export gives the title before m_nValue1, two unused columns last, and the chapter text sets
// the unstored m_nChapter.
std::uint32_t CDATAGCourseItems::ParseRecord(std::span<const std::uint8_t> buffer) {
    ImportReader r(buffer, *this);
    r.Unsigned(m_nID);
    r.Signed(m_nCourse);
    r.Text(m_strChapter);
    m_nChapter = platform::crtAtoi(m_strChapter);
    r.Signed(m_nOrder);
    r.Text(m_strTitle);
    r.Signed(m_nValue1);
    r.Skip();
    r.Skip();
    return r.Finish(*this, m_nID);
}

int CDATAGCourseItems::GetSortKeys(CDWordArray* numbers, CStringArray*) const {
    if (numbers == nullptr) {
        return 0;
    }
    *numbers = {static_cast<std::uint32_t>(m_nOrder)};
    return 1;
}

int CDATAGCourseItems::Compare(const CDATABase* other) const { return CompareNumberKeys(*this, *other, 1); }

// CDATANetpacks: installed by the program, never imported.

void CDATANetpacks::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_strName);
    VISIT(m_strChapter);
    VISIT(m_nValue1);
    VISIT(m_nValue2);
    VISIT(m_nChapterVersion);
    VISIT(m_strCategory);
    VISIT(m_strText2);
}

int CDATANetpacks::GetSortKeys(CDWordArray*, CStringArray* texts) const {
    if (texts == nullptr) {
        return 0;
    }
    *texts = {m_strCategory, m_strText2, CharacterKey(m_nValue1)};
    return 3;
}

int CDATANetpacks::Compare(const CDATABase* other) const {
    return CompareTextKeys(*this, *other, 3, LaterTextKeys::CaseInsensitive);
}

// CDATAGCulturalNotes and CDATAGLearningTips: one shape, two import orders.

void CDATAGCulturalNotes::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_strChapter);
    VISIT(m_strText1);
    VISIT(m_strText2);
}

// The export gives the text before the chapter (learning tips, of the same shape, the chapter first).
std::uint32_t CDATAGCulturalNotes::ParseRecord(std::span<const std::uint8_t> buffer) {
    ImportReader r(buffer, *this);
    r.Unsigned(m_nID);
    r.Text(m_strText1);
    r.Text(m_strChapter);
    r.Text(m_strText2);
    return r.Finish(*this, m_nID);
}

void CDATAGLearningTips::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_strChapter);
    VISIT(m_strText1);
    VISIT(m_strText2);
}

// CDATAGCulturalMovies

void CDATAGCulturalMovies::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_strText1);
    VISIT(m_strTitle);
}

// CDATAGCulturalMovieNotes

std::uint32_t CDATAGCulturalMovieNotes::ParseNoteTime(std::string_view text) {
    if (text.size() < 8) {
        return 0;
    }
    const auto pair = [&](std::size_t at) {
        return static_cast<std::uint32_t>(platform::crtAtoi(text.substr(at, 2)));
    };
    return 36000 * pair(0) + 600 * pair(3) + 20 * pair(6);
}

void CDATAGCulturalMovieNotes::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_nMovie);
    VISIT(m_strText1);
    VISIT(m_strText2);
    VISIT(m_nTime1);
    VISIT(m_nTime2);
    VISIT(m_nTime3);
    VISIT(m_nTime4);
}

// The export gives the four times as "mm:ss:ff" texts; they are stored as numbers.
std::uint32_t CDATAGCulturalMovieNotes::ParseRecord(std::span<const std::uint8_t> buffer) {
    ImportReader r(buffer, *this);
    r.Unsigned(m_nID);
    r.Unsigned(m_nMovie);
    r.Text(m_strText1);
    r.Text(m_strText2);
    for (std::uint32_t* time : {&m_nTime1, &m_nTime2, &m_nTime3, &m_nTime4}) {
        *time = 0;
        *time = ParseNoteTime(r.Text());
    }
    return r.Finish(*this, m_nID);
}

// CDATAGCrossword

void CDATAGCrossword::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_strChapter);
    VISIT(m_strForeignWord);
    VISIT(m_strNativeWord);
}

// CDATAGActivitiesManager

void CDATAGActivitiesManager::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_strText1);
    VISIT(m_strText2);
    VISIT(m_strText3);
    VISIT(m_strText4);
    VISIT(m_strText5);
    VISIT(m_nValue1);
    VISIT(m_nMovie1);
    VISIT(m_nMovie2);
}

// CDATAGGenericNotes

void CDATAGGenericNotes::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_strText1);
    VISIT(m_strText2);
}

int CDATAGGenericNotes::GetSortKeys(CDWordArray* numbers, CStringArray*) const {
    if (numbers == nullptr) {
        return 0;
    }
    *numbers = {m_nID};
    return 1;
}

int CDATAGGenericNotes::Compare(const CDATABase* other) const { return CompareNumberKeys(*this, *other, 1); }

// The one-text classes.

#define ID_AND_TEXT_RECORD(class_name)                                                                       \
    void class_name::VisitFields(FieldVisitor& visitor) {                                                    \
        VISIT(m_nID);                                                                                        \
        VISIT(m_strText1);                                                                                   \
    }

ID_AND_TEXT_RECORD(CDATAGForeignAlphabet)
ID_AND_TEXT_RECORD(CDATAGNativeAlphabet)
ID_AND_TEXT_RECORD(CDATAGTalents)

// CDATAGGlobalSounds

void CDATAGGlobalSounds::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_strText1);
    VISIT_NAME(m_strSound, Sound);
}

// CDATAGActivitiesImplementation

void CDATAGActivitiesImplementation::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_strText1);
    VISIT(m_strText2);
    VISIT(m_strText3);
}

// CDATAGActivityCategory

void CDATAGActivityCategory::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_strCategory);
    VISIT(m_strText2);
    VISIT(m_strText3);
    VISIT(m_strText4);
}

// CDATAGAllChaptersActivities

void CDATAGAllChaptersActivities::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_nActivityType);
    VISIT(m_nCategory);
    VISIT(m_strChapter);
    VISIT(m_strText2);
    VISIT(m_strText3);
    VISIT(m_nOrder);
    VISIT(m_nValue1);
}

int CDATAGAllChaptersActivities::GetSortKeys(CDWordArray*, CStringArray* texts) const {
    if (texts == nullptr) {
        return 0;
    }
    *texts = {m_strChapter, CharacterKey(m_nCategory),
              CharacterKey(m_nOrder != 0 ? static_cast<std::uint32_t>(m_nOrder) : m_nID)};
    return 3;
}

int CDATAGAllChaptersActivities::Compare(const CDATABase* other) const {
    return CompareTextKeys(*this, *other, 3, LaterTextKeys::CaseSensitive);
}
