/*
 * Keeps the answer records and the numbered recordings in step around one play index. RecordStep
 * reads at that index in playback; when recording, it cuts the history there and appends, and
 * SetLastTexts then completes the new record.
 */
#include "sims/SimsStateList.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/core/CourseFolders.h"
#include "platform/core/Log.h"

SimsStateList::SimsStateList() { m_aRecords.reserve(20); }

// The number is padded with blanks, not zeros: 7 gives "sim  7.wav".
std::string SimsStateList::FormatWaveName(int index) {
    char name[32];
    std::snprintf(name, sizeof name, "sim%3d.wav", index);
    return name;
}

void SimsStateList::RecordStep(const std::array<std::int32_t, 10>& keys, SRCodeStruct& result, int answerMode,
                               int& answerSlot, int totalAnswers, std::uint32_t score) {
    if (m_bPlayBack != 0) {
        if (m_nPlayIndex >= 0 && m_nPlayIndex < GetSize()) {
            const SimsPlaybackRec& rec = GetAt(m_nPlayIndex);
            answerSlot = rec.m_nAnswerSlot;
            result = rec.m_stSRCode;
        }
        ++m_nPlayIndex;
        return;
    }
    // Must run before the records are cut, since their count is the upper bound. With 5 records
    // and play index 2, recordings 5 to 3 go, records 0 and 1 stay, and the new record leaves the
    // index at 3.
    for (int i = GetSize(); i >= m_nPlayIndex + 1; --i) sims::DeleteWaveFile(FormatWaveName(i));
    if (m_nPlayIndex >= 0 && m_nPlayIndex < GetSize()) m_aRecords.resize(static_cast<std::size_t>(m_nPlayIndex));
    SimsPlaybackRec rec;
    rec.m_nAnswerSlot = answerSlot;
    rec.m_nAnswerMode = answerMode;
    rec.m_aiKeys = keys;
    rec.m_stSRCode = result;
    rec.m_nTotalAnswers = totalAnswers;
    rec.m_wScore = score;
    m_aRecords.push_back(rec);
    m_nPlayIndex = static_cast<std::int16_t>(GetSize());
}

void SimsStateList::SetLastTexts(const std::string& text, const std::string& trans) {
    // Away from the end of the history the last record is not the answer just given.
    if (m_bPlayBack != 0 || m_nPlayIndex != GetSize() || m_nPlayIndex <= 0) return;
    SimsPlaybackRec& last = m_aRecords.back();
    last.m_strText = text;
    last.m_strTrans = trans;
}

int SimsStateList::GetCurrentAnswer() const {
    if (m_nPlayIndex < 0 || m_nPlayIndex >= GetSize()) return -1;
    return GetAt(m_nPlayIndex).m_nAnswerSlot;
}

// The play index stays as it was; AddRestartEntry sets it to 1 on the emptied list.
void SimsStateList::ClearHistory() {
    for (int i = GetSize() - 1; i >= 1; --i) sims::DeleteWaveFile(FormatWaveName(i));
    m_aRecords.clear();
}

void SimsStateList::AddRestartEntry() {
    SimsPlaybackRec rec;
    std::strcpy(rec.m_stSRCode.m_szAction, "restart");
    m_aRecords.push_back(rec);
    m_nPlayIndex = static_cast<std::int16_t>(GetSize());
}

namespace sims {

bool WaveFileExists(const std::string& name) {
    std::error_code error;
    return std::filesystem::is_regular_file(platform::readPath(name), error);
}

void DeleteWaveFile(const std::string& name) {
    if (!WaveFileExists(name)) return;
    std::error_code error;
    if (!platform::removeFile(name, error)) LogInfo("CBSIMS: cannot delete %s: %s", name.c_str(), error.message().c_str());
}

} // namespace sims
