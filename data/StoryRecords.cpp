/*
 * Defines the five record types declared in the header: which members are visited as stored
 * fields, and, for three of them, how an exported record is read into them. ParseRecord walks the
 * buffer with an ImportReader, one read per column, so the reads must stay in the export's column
 * order; VisitFields has its own list and may leave imported members out. The movie segments also
 * turn their time texts into frame numbers and supply the sort keys that Compare works on.
 */
#include "data/StoryRecords.h"

#include "data/ChapterRecords.h"
#include "data/ImportReader.h"

#include "platform/core/CrtParse.h"

IMPLEMENT_SERIAL(CDATACStoryAndActionCharacters, CDATABase, 1)
IMPLEMENT_SERIAL(CDATACStoryAndAction, CDATABase, 1)
IMPLEMENT_SERIAL(CDATACWordByWord, CDATABase, 1)
IMPLEMENT_SERIAL(CDATACHowDoYouSay, CDATABase, 1)
IMPLEMENT_SERIAL(CDATACFeedBack, CDATABase, 1)

// CDATACStoryAndActionCharacters

void CDATACStoryAndActionCharacters::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_strText1);
    VISIT(m_nValue);
    VISIT_NAME(m_strPicture, Picture);
}

// The export's last column fills m_nValue2, which is not stored.
std::uint32_t CDATACStoryAndActionCharacters::ParseRecord(std::span<const std::uint8_t> buffer) {
    // The reader is consumed from front to back: moving, adding or dropping a read shifts the
    // columns that follow it. The id comes first because the picture name and Finish are given it.
    ImportReader r(buffer, *this);
    r.Unsigned(m_nID);
    r.Text(m_strText1);
    r.Unsigned(m_nValue);
    r.Name(m_strPicture, ResourceKind::Picture, m_nID);
    r.Unsigned(m_nValue2);
    return r.Finish(*this, m_nID);
}

// CDATACStoryAndAction

std::uint32_t CDATACStoryAndAction::ParseFrames(std::string_view timeCode) {
    // The last piece starts at position 6 and needs two characters, so 8 is the shortest text that
    // holds it.
    if (timeCode.size() < 8) {
        return 0;
    }
    // Takes two characters at a fixed position; the separators at positions 2 and 5 are skipped
    // without being checked.
    const auto piece = [&](std::size_t at) {
        return static_cast<std::uint32_t>(platform::crtStrtol(timeCode.substr(at, 2)));
    };
    // "01:02:15" gives (1 * 60 + 2) * 30 + 15 = 1875.
    return (piece(0) * 60 + piece(3)) * 30 + piece(6);
}

void CDATACStoryAndAction::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_nActivityID);
    VISIT(m_strText);
    VISIT(m_strText2);
    VISIT(m_strStartTime);
    VISIT(m_strEndTime);
    VISIT(m_nStartFrame);
    VISIT(m_nEndFrame);
    VISIT(m_nValue);
    VISIT(m_nOrder);
}

// The export has no frame numbers: they are computed from the time texts.
std::uint32_t CDATACStoryAndAction::ParseRecord(std::span<const std::uint8_t> buffer) {
    ImportReader r(buffer, *this);
    r.Unsigned(m_nID);
    r.Unsigned(m_nActivityID);
    r.Text(m_strText);
    r.Text(m_strText2);
    r.Text(m_strStartTime);
    r.Text(m_strEndTime);
    // Both time texts have to be read before this point; a text that is too short leaves its frame
    // number at 0.
    m_nStartFrame = ParseFrames(m_strStartTime);
    m_nEndFrame = ParseFrames(m_strEndTime);
    r.Unsigned(m_nValue);
    r.Signed(m_nOrder);
    return r.Finish(*this, m_nID);
}

// Answers how many keys were written, or 0 when there is no array to fill. With order 0 the
// record's id stands in: id 40 and order 0 give the second key 40.
int CDATACStoryAndAction::GetSortKeys(CDWordArray* numbers, CStringArray*) const {
    if (numbers == nullptr) {
        return 0;
    }
    *numbers = {m_nActivityID, m_nOrder != 0 ? static_cast<std::uint32_t>(m_nOrder) : m_nID};
    return 2;
}

// Negative when this record comes first, positive when the other does. A record that does not
// supply exactly two keys compares as equal.
int CDATACStoryAndAction::Compare(const CDATABase* other) const {
    CDWordArray theirs;
    CDWordArray mine;
    if (other->GetSortKeys(&theirs, nullptr) != 2 || GetSortKeys(&mine, nullptr) != 2) {
        return 0;
    }
    // Activities are compared by their index, not by their id, so segments follow the order in
    // which the activities are sorted.
    const auto d = static_cast<std::int32_t>(CDATACActivitiesManager::GetIndex(mine[0]) -
                                             CDATACActivitiesManager::GetIndex(theirs[0]));
    if (d != 0) {
        return d;
    }
    // The unsigned difference wraps and is read back as signed: 3 - 5 becomes -2. This holds while
    // the keys lie less than 2^31 apart.
    return static_cast<std::int32_t>(mine[1] - theirs[1]);
}

// CDATACWordByWord

void CDATACWordByWord::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_nSegmentID);
    VISIT(m_strText1);
    VISIT(m_strWord);
    VISIT(m_strGloss);
}

// CDATACHowDoYouSay

void CDATACHowDoYouSay::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_strPhrase1);
    VISIT(m_strPhrase2);
    VISIT_NAME(m_strPicture, Picture);
    VISIT_NAME(m_strSound, Sound);
    VISIT(m_strText);
    VISIT(m_strAnswer);
    VISIT_SECOND_NAME(m_strSound2, Sound);
}

// The export gives an answer file name (m_strAnswerFile), which is not stored.
std::uint32_t CDATACHowDoYouSay::ParseRecord(std::span<const std::uint8_t> buffer) {
    ImportReader r(buffer, *this);
    r.Unsigned(m_nID);
    r.Text(m_strPhrase1);
    r.Text(m_strPhrase2);
    r.Name(m_strPicture, ResourceKind::Picture, m_nID);
    r.Name(m_strSound, ResourceKind::Sound, m_nID);
    r.Text(m_strText);
    // Read although it is not stored, because the answer column comes after it.
    r.Text(m_strAnswerFile);
    r.Text(m_strAnswer);
    // The last argument sets this sound apart from m_strSound, as VISIT_SECOND_NAME does in
    // VisitFields.
    r.Name(m_strSound2, ResourceKind::Sound, m_nID, true);
    return r.Finish(*this, m_nID);
}

// CDATACFeedBack

void CDATACFeedBack::VisitFields(FieldVisitor& visitor) {
    VISIT(m_nID);
    VISIT(m_strText1);
    VISIT(m_strText2);
}
