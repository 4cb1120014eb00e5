#pragma once
// The playback history of the basic simulation: one record per answer (keys, the answer, counters,
// the line that followed it) and the learner's recorded voice of each step in "sim%3d.wav". It lets
// the screen step through the steps, resume from one, and replay the last conversation.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sims/SimsTypes.h"

struct SimsPlaybackRec {
    std::int32_t m_nAnswerSlot = -1; // response slot of the answer, -1 none
    std::int32_t m_nAnswerMode = 900; // 900 spoken, 901 clicked
    std::array<std::int32_t, 10> m_aiKeys{};
    SRCodeStruct m_stSRCode;
    std::int32_t m_nTotalAnswers = 0;
    std::uint32_t m_wScore = 0; // the score sum; 32 bits so that it never wraps
    std::string m_strText;
    std::string m_strTrans;
    std::string m_strSpare;
};

class SimsStateList {
public:
    SimsStateList();

    static std::string FormatWaveName(int index);

    bool GetPlayBackMode() const { return m_bPlayBack != 0; }
    void SetPlayBackMode(bool playback) { m_bPlayBack = playback ? 1 : 0; }
    int GetPlayIndex() const { return m_nPlayIndex; }
    void SetPlayIndex(int index) { m_nPlayIndex = static_cast<std::int16_t>(index); }
    int GetSize() const { return static_cast<int>(m_aRecords.size()); }
    const SimsPlaybackRec& GetAt(int index) const { return m_aRecords.at(static_cast<std::size_t>(index)); }
    SimsPlaybackRec& GetAt(int index) { return m_aRecords.at(static_cast<std::size_t>(index)); }
    // Clears the playback mode once the play index has reached the end of the records.
    void EndPlayBackAtEnd() {
        if (m_nPlayIndex >= GetSize()) m_bPlayBack = 0;
    }

    // Playback: gives back the record at the play index (answer and slot) and steps on. Recording:
    // drops the records after the play index with their recordings and appends this one.
    void RecordStep(const std::array<std::int32_t, 10>& keys, SRCodeStruct& result, int answerMode, int& answerSlot,
                    int totalAnswers, std::uint32_t score);
    // The latest answer gets the line that follows it (recording only, at the end of the history).
    void SetLastTexts(const std::string& text, const std::string& trans);
    // The answer slot of the record at the play index (-1 outside the history).
    int GetCurrentAnswer() const;
    // Deletes the recordings (entries 1 and up that exist) and empties the history.
    void ClearHistory();
    // The first entry of a live start: action "restart", zero keys and counters.
    void AddRestartEntry();

    std::int32_t m_nSimNumber = 0;

private:
    std::int32_t m_bPlayBack = 0;
    std::int16_t m_nPlayIndex = 0;
    std::vector<SimsPlaybackRec> m_aRecords;
};

namespace sims {
// Whether the recording file exists (in the learner's copy or the course), and its deletion.
bool WaveFileExists(const std::string& name);
void DeleteWaveFile(const std::string& name);
} // namespace sims
