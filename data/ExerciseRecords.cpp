#include "data/ExerciseRecords.h"

#include "data/ImportReader.h"

#include "platform/core/CrtRandom.h"

IMPLEMENT_SERIAL(CDATACBlanks, CDATABase, 1)
IMPLEMENT_SERIAL(CDATACQuestions, CDATABase, 1)
IMPLEMENT_SERIAL(CDATACReadingActivities, CDATABase, 1)
IMPLEMENT_SERIAL(CDATACGrammarAction, CDATABase, 1)
IMPLEMENT_SERIAL(CDATACDragAndMatch, CDATABase, 1)
IMPLEMENT_SERIAL(CDATACStaticPrompts, CDATABase, 1)
IMPLEMENT_SERIAL(CDATACDraggablePrompts, CDATABase, 1)
IMPLEMENT_SERIAL(CDATACDragManager, CDATABase, 1)
IMPLEMENT_SERIAL(CDATACMatchItExersizes, CDATABase, 1)

// CDATACBlanks

void CDATACBlanks::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_nValue1);
    VISIT(m_nValue2);
    VISIT(m_strText);
    VISIT(m_nValue3);
}

// CDATACQuestions

void CDATACQuestions::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_nGroup);
    VISIT_NAME(m_strSound, Sound);
    VISIT(m_strText1);
    VISIT(m_strText2);
    VISIT(m_strText3);
    VISIT_SECOND_NAME(m_strSound2, Sound);
}

// An unused column stands between the third text and the second sound.
std::uint32_t CDATACQuestions::ParseRecord(std::span<const std::uint8_t> buffer) {
    ImportReader r(buffer, *this);
    r.Unsigned(m_nID);
    r.Unsigned(m_nGroup);
    r.Name(m_strSound, ResourceKind::Sound, m_nID);
    r.Text(m_strText1);
    r.Text(m_strText2);
    r.Text(m_strText3);
    r.Skip();
    r.Name(m_strSound2, ResourceKind::Sound, m_nID, true);
    return r.Finish(*this, m_nID);
}

int CDATACQuestions::Compare(const CDATABase*) const { return (platform::crtRand() & 1) - 1; }

// CDATACReadingActivities

void CDATACReadingActivities::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_nOrder);
    VISIT(m_strText1);
    VISIT(m_strText2);
}

// The export gives the order after the texts; it is stored before them.
std::uint32_t CDATACReadingActivities::ParseRecord(std::span<const std::uint8_t> buffer) {
    ImportReader r(buffer, *this);
    r.Unsigned(m_nID);
    r.Text(m_strText1);
    r.Text(m_strText2);
    r.Signed(m_nOrder);
    return r.Finish(*this, m_nID);
}

int CDATACReadingActivities::GetSortKeys(CDWordArray* numbers, CStringArray*) const {
    if (numbers == nullptr) {
        return 0;
    }
    *numbers = {m_nOrder != 0 ? static_cast<std::uint32_t>(m_nOrder) : m_nID};
    return 1;
}

int CDATACReadingActivities::Compare(const CDATABase* other) const { return CompareNumberKeys(*this, *other, 1); }

// CDATACGrammarAction

void CDATACGrammarAction::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_nItem);
    VISIT(m_nValue);
    VISIT(m_strText1);
    VISIT(m_bFlag1);
    VISIT(m_bFlag2);
    VISIT(m_strText2);
    VISIT(m_bFlag3);
    VISIT(m_bFlag4);
    VISIT(m_strText3);
    VISIT(m_strText4);
    VISIT(m_bFlag5);
    VISIT(m_strSentence);
    VISIT(m_bFlag6);
    VISIT(m_strText5);
    VISIT(m_strText6);
    VISIT(m_bFlag7);
}

int CDATACGrammarAction::GetSortKeys(CDWordArray*, CStringArray* texts) const {
    if (texts == nullptr) {
        return 0;
    }
    *texts = {CharacterKey(m_nItem), m_strText3};
    return 2;
}

int CDATACGrammarAction::Compare(const CDATABase* other) const {
    return CompareTextKeys(*this, *other, 2, LaterTextKeys::CaseInsensitive);
}

// CDATACDragAndMatch

void CDATACDragAndMatch::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_nActivityID);
    VISIT_NAME(m_strSound, Sound);
    VISIT(m_strText);
}

// CDATACStaticPrompts

void CDATACStaticPrompts::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_nExerciseID);
    VISIT(m_strText1);
    VISIT_NAME(m_strSound, Sound);
    VISIT_NAME(m_strPicture, Picture);
    VISIT(m_strText2);
}

// CDATACDraggablePrompts

void CDATACDraggablePrompts::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_nExerciseID);
    VISIT(m_strText1);
    VISIT_NAME(m_strPicture, Picture);
    VISIT(m_strText2);
}

// CDATACDragManager

void CDATACDragManager::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_nStaticPromptID);
    VISIT(m_nDraggablePromptID);
    VISIT(m_strText);
    VISIT_NAME(m_strSound, Sound);
}

// An unused column follows the id.
std::uint32_t CDATACDragManager::ParseRecord(std::span<const std::uint8_t> buffer) {
    ImportReader r(buffer, *this);
    r.Unsigned(m_nID);
    r.Skip();
    r.Unsigned(m_nStaticPromptID);
    r.Unsigned(m_nDraggablePromptID);
    r.Text(m_strText);
    r.Name(m_strSound, ResourceKind::Sound, m_nID);
    return r.Finish(*this, m_nID);
}

// CDATACMatchItExersizes

void CDATACMatchItExersizes::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_nValue1);
    VISIT_NAME(m_strSound, Sound);
    VISIT(m_strText1);
    VISIT(m_strText2);
    VISIT_NAME(m_strPicture, Picture);
    VISIT(m_strText3);
    VISIT(m_nValue2);
    VISIT(m_strText4);
    VISIT(m_strText5);
    VISIT(m_nValue3);
    VISIT_SECOND_NAME(m_strSound2, Sound);
    VISIT(m_strText6);
    VISIT(m_strText7);
    VISIT_SECOND_NAME(m_strPicture2, Picture);
    VISIT(m_strText8);
    VISIT(m_strText9);
    VISIT(m_strText10);
}

// The export carries three unused columns after the stored fields.
std::uint32_t CDATACMatchItExersizes::ParseRecord(std::span<const std::uint8_t> buffer) {
    return ImportInStoredOrder(buffer, 3);
}
