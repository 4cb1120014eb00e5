/*
 * Defines the stored fields, export import and sort order of a set of chapter records. Each
 * VisitFields fixes the order in which the base class stores a record and, unless ParseRecord is
 * replaced, imports it. Classes with a sort order supply number keys through GetSortKeys, and
 * their Compare asks for exactly that many, so the two counts must change together. Vocabulary
 * differs twice: it parses its columns itself, and it sorts by the places of its headings, which
 * ties it to the index shared by all CDATACHeadings records.
 */
#include "data/ChapterRecords.h"

#include "data/ImportReader.h"

#include "platform/core/CrtParse.h"

#include <cctype>

// Registers the class under its name so that reading a list can create it; the name is part of the
// stored form, so renaming a class affects existing files.
IMPLEMENT_SERIAL(CDATACActivitiesManager, CDATABase, 1)
IMPLEMENT_SERIAL(CDATACGrammarManager, CDATABase, 1)
IMPLEMENT_SERIAL(CDATACHeadings, CDATABase, 1)
IMPLEMENT_SERIAL(CDATACVocabulary, CDATABase, 1)
IMPLEMENT_SERIAL(CDATACHearInContext, CDATABase, 1)
IMPLEMENT_SERIAL(CDATACIntroduction, CDATABase, 1)
IMPLEMENT_SERIAL(CDATACDialogManager, CDATABase, 1)
IMPLEMENT_SERIAL(CDATACVocabWordByWord, CDATABase, 1)

namespace {
// Order 0 means that no order was given, and the id takes its place: order 0 with id 7 sorts as 7,
// after a record with order 5. A negative order keeps its 32 bits, which CompareNumberKeys reads
// as below the small positive ones.
std::uint32_t orderOrId(std::int32_t order, std::uint32_t id) {
    return order != 0 ? static_cast<std::uint32_t>(order) : id;
}
} // namespace

// CDATACActivitiesManager

void CDATACActivitiesManager::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_nActivityType);
    VISIT(m_nCategory);
    VISIT(m_strText1);
    VISIT(m_strText2);
    VISIT(m_nOrder);
    VISIT(m_nValue);
}

int CDATACActivitiesManager::GetSortKeys(CDWordArray* numbers, CStringArray*) const {
    // With no number array the answer is 0 keys, so a comparison by texts finds the wrong count
    // and calls the records equal.
    if (numbers == nullptr) {
        return 0;
    }
    *numbers = {m_nCategory, orderOrId(m_nOrder, m_nID)};
    return 2;
}

int CDATACActivitiesManager::Compare(const CDATABase* other) const { return CompareNumberKeys(*this, *other, 2); }

// CDATACGrammarManager

void CDATACGrammarManager::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_nValue1);
    VISIT(m_nValue2);
}

// CDATACHeadings

void CDATACHeadings::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_strText1);
    VISIT(m_nOrder);
    VISIT(m_strHeading);
}

int CDATACHeadings::GetSortKeys(CDWordArray* numbers, CStringArray*) const {
    if (numbers == nullptr) {
        return 0;
    }
    *numbers = {orderOrId(m_nOrder, m_nID)};
    return 1;
}

int CDATACHeadings::Compare(const CDATABase* other) const { return CompareNumberKeys(*this, *other, 1); }

// CDATACVocabulary

void CDATACVocabulary::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_nKind);
    VISIT(m_nHeadingID);
    VISIT(m_nOrder);
    VISIT(m_strText1);
    VISIT(m_strText2);
    VISIT(m_strText3);
    VISIT(m_strText4);
    VISIT(m_strText5);
    VISIT(m_bInDictionary);
    VISIT_NAME(m_strSound, Sound);
    VISIT_NAME(m_strPicture, Picture);
    VISIT(m_nFlags);
    VISIT(m_strText6);
    VISIT(m_nValue1);
    VISIT(m_nValue2);
}

// The export gives the four bits of m_nFlags as four flags and an unused last column.
std::uint32_t CDATACVocabulary::ParseRecord(std::span<const std::uint8_t> buffer) {
    // The reads follow the export's columns one by one, so their order must not change. The id
    // comes first because both resource names are built from it.
    ImportReader r(buffer, *this);
    r.Unsigned(m_nID);
    r.Unsigned(m_nKind);
    r.Unsigned(m_nHeadingID);
    r.Signed(m_nOrder);
    r.Text(m_strText1);
    r.Text(m_strText2);
    r.Text(m_strText3);
    r.Text(m_strText4);
    r.Text(m_strText5);
    r.Signed(m_bInDictionary);
    r.Name(m_strSound, ResourceKind::Sound, m_nID);
    r.Name(m_strPicture, ResourceKind::Picture, m_nID);
    for (int bit = 0; bit < 4; ++bit) {
        if (r.Flag() != 0) {
            // Bits are only ever set here, so m_nFlags must be 0 on entry. Flags 1, 0, 1, 1 give 1
            // + 4 + 8 = 13.
            m_nFlags |= 1u << bit;
        }
    }
    r.Text(m_strText6);
    r.Unsigned(m_nValue1);
    r.Unsigned(m_nValue2);
    r.Skip();
    // Pictures of kinds 2 and 4 whose chapter digits are not a chapter of the installed course
    // (above 30, or not a number) name their picture with a "P" at position 13.
    if (!m_strPicture.empty() && (m_nKind == 2 || m_nKind == 4) && m_strPicture.size() > 13) {
        const std::string digits = m_strPicture.substr(9, 2);
        // Digits "31" get the "P" and "30" do not. Letters parse as 0, which passes the limit, so
        // the first character is tested as well; the cast is needed because isdigit is undefined
        // for negative char values.
        if (platform::crtAtoi(digits) > 30 || !std::isdigit(static_cast<unsigned char>(digits[0]))) {
            m_strPicture[13] = 'P';
        }
    }
    return r.Finish(*this, m_nID);
}

int CDATACVocabulary::GetSortKeys(CDWordArray* numbers, CStringArray*) const {
    if (numbers == nullptr) {
        return 0;
    }
    *numbers = {m_nHeadingID, static_cast<std::uint32_t>(m_nOrder), m_nID};
    return 3;
}

// CompareNumberKeys would order by heading id; this orders by where the heading stands after its
// own sort, so the headings must be sorted before the vocabulary. If heading 9 is at place 0 and
// heading 4 at place 1, the first key gives -1 and the words of heading 9 come first.
int CDATACVocabulary::Compare(const CDATABase* other) const {
    CDWordArray theirs;
    CDWordArray mine;
    if (other->GetSortKeys(&theirs, nullptr) != 3 || GetSortKeys(&mine, nullptr) != 3) {
        return 0;
    }
    const auto headingPosition = [](std::uint32_t heading) {
        // Heading 0 shares place 0 with the first heading and with headings missing from the
        // index; m_nOrder and then the id decide among them.
        return heading == 0 ? 0u : CDATACHeadings::GetIndex(heading);
    };
    for (int i = 0; i < 3; ++i) {
        const std::uint32_t a = i == 0 ? headingPosition(mine[0]) : mine[i];
        const std::uint32_t b = i == 0 ? headingPosition(theirs[0]) : theirs[i];
        const auto d = static_cast<std::int32_t>(a - b);
        if (d != 0) {
            return d;
        }
    }
    return 0;
}

// CDATACHearInContext

void CDATACHearInContext::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_nVocabularyID);
    VISIT(m_nSegmentID);
}

// CDATACIntroduction

void CDATACIntroduction::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_strCaption);
    VISIT(m_nValue);
    VISIT(m_strText1);
    VISIT(m_strText2);
    VISIT(m_strText3);
    VISIT_NAME(m_strSound, Sound);
}

// The export carries three unused columns after the stored fields.
std::uint32_t CDATACIntroduction::ParseRecord(std::span<const std::uint8_t> buffer) {
    // The columns have to be passed over, not ignored, because the returned byte count must reach
    // the end of the record.
    return ImportInStoredOrder(buffer, 3);
}

// CDATACDialogManager

void CDATACDialogManager::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_nActivityID);
    VISIT(m_nQuestionID);
    VISIT(m_nAnswerID);
    VISIT(m_nAnswerID2);
    VISIT(m_bFlag);
    VISIT_NAME(m_strSound, Sound);
    VISIT_NAME(m_strPicture, Picture);
    VISIT(m_strText1);
    VISIT(m_strText2);
    VISIT(m_nValue5);
    VISIT(m_nValue6);
}

// The export carries three unused columns after the stored fields.
std::uint32_t CDATACDialogManager::ParseRecord(std::span<const std::uint8_t> buffer) {
    return ImportInStoredOrder(buffer, 3);
}

int CDATACDialogManager::GetSortKeys(CDWordArray* numbers, CStringArray*) const {
    if (numbers == nullptr) {
        return 0;
    }
    *numbers = {m_nActivityID, m_nQuestionID, m_nAnswerID};
    return 3;
}

int CDATACDialogManager::Compare(const CDATABase* other) const { return CompareNumberKeys(*this, *other, 3); }

// CDATACVocabWordByWord

void CDATACVocabWordByWord::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_nValue);
    VISIT(m_strText1);
    VISIT(m_strText2);
    VISIT(m_strText3);
    VISIT_NAME(m_strSound, Sound);
    // Both sounds are built from the same id; the second prefix is what tells this name from the
    // one before it.
    VISIT_SECOND_NAME(m_strSound2, Sound);
}

// The export carries three unused columns after the stored fields.
std::uint32_t CDATACVocabWordByWord::ParseRecord(std::span<const std::uint8_t> buffer) {
    return ImportInStoredOrder(buffer, 3);
}
