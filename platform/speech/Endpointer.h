#pragma once
// Finds utterances in a live 16 kHz stream by energy: speech starts when 10 ms frames stand well
// above the tracked noise floor for 50 ms, and ends after the trailing silence of the "Reaction"
// setting (counted from where the voice fell well under its loudest, its fading tail being silence
// to the listener), or when the utterance reaches the "TimeOut" length. Each utterance keeps 300 ms of the
// audio before its start, so soft first consonants reach the recognizer.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace platform::speech {

class Endpointer {
public:
    struct Settings {
        int trailingSilenceMs = 500;
        int maxUtteranceMs = 10000;
    };
    explicit Endpointer(Settings settings);

    // Takes more audio; true when speech started inside it. Finished utterances queue up.
    bool feed(const std::int16_t* samples, std::size_t count);
    bool inSpeech() const { return m_inSpeech; }
    bool hasUtterance() const { return !m_done.empty(); }
    // The utterance in progress, as takeUtterance would give it were it to end now.
    const std::vector<std::int16_t>& utteranceSoFar() const { return m_utterance; }
    std::vector<std::int16_t> takeUtterance();
    // Ends the utterance in progress now (a stop while speaking); false when there is none.
    bool finishNow();
    void reset();

private:
    void frame(const std::int16_t* samples);

    Settings m_settings;
    std::vector<std::int16_t> m_partial;    // samples of the frame being filled
    std::deque<std::int16_t> m_preroll;     // recent audio before speech
    std::vector<std::int16_t> m_utterance;  // audio of the utterance in progress
    std::deque<std::vector<std::int16_t>> m_done;
    double m_floor = 0.0;
    double m_peak = 0.0; // the loudest frame of the utterance in progress
    bool m_floorSet = false;
    bool m_inSpeech = false;
    int m_loudRun = 0;
    int m_quietRun = 0;
};

} // namespace platform::speech
