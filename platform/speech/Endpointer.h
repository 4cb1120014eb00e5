#pragma once
// Finds utterances in a live 16 kHz stream by energy: speech starts when 10 ms frames stand well
// above the tracked noise floor for 50 ms, and ends after the trailing silence of the "Reaction"
// setting (counted from where the voice fell well under its loudest, its fading tail being silence
// to the listener), or when the utterance reaches the "TimeOut" length. Each utterance keeps 300 ms of the
// audio before its start, so soft first consonants reach the recognizer.
// Listening may begin while the learner is already speaking: the first frame is then no noise floor.
// So the floor also falls during an utterance, to the quietest frame heard (a pause between two
// words), and the audio since listening began is kept with its frames' energies until the first
// utterance ends: whenever the floor falls, those frames are judged again against it, and speech
// that stood above it from earlier on begins the utterance (with its 300 ms before), as it would
// have had the floor been known from the start.
// What is there as listening begins is as often a sound that only fades: the click of a microphone
// opening, its offset settling, the echo of the question just asked. So an utterance found by
// judging the opening again stays tentative (not yet speech to the caller) until it holds its level
// as a voice does. Speech that starts after it, as it would start after silence, begins an
// utterance of its own; a tentative one whose trailing silence runs out first is none. The energy
// is judged without the microphone's DC offset.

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
    // Speech is under way (an utterance that is still tentative is not).
    bool inSpeech() const { return m_inSpeech && !m_tentative; }
    bool hasUtterance() const { return !m_done.empty(); }
    // Whether the utterance in progress has been quiet for the trail it keeps (200 ms): its speech
    // is over unless more comes before the trailing silence ends.
    bool speechPaused() const { return inSpeech() && m_quietRun >= kKeptTrailFrames; }
    // The utterance in progress, as takeUtterance would give it were the trailing silence to end
    // now: an utterance ended by its silence keeps 200 ms of it, so that its audio is known (and
    // can be decoded) as soon as its speech is over, in a room whose noise and echo the decoder
    // would take for more of it as well as in a quiet one.
    std::vector<std::int16_t> utteranceSoFar() const;
    std::vector<std::int16_t> takeUtterance();
    // Ends the utterance in progress now (a stop while speaking); false when there is none (a
    // tentative one is dropped).
    bool finishNow();
    void reset();

private:
    static constexpr int kKeptTrailFrames = 20;

    void frame(const std::int16_t* samples);
    // The frame's energy in dB, of its sound above 60 Hz.
    double frameEnergy(const std::int16_t* samples);
    // Judges the frames kept since listening began against the floor now known: speech among them
    // begins the utterance there, or earlier than it began. False when they hold no speech.
    bool startInOpening();
    void endOpening();
    static bool isLoud(double energy, double floor);
    bool quietFrame(double energy) const;
    // Ends the utterance in progress when its trailing silence or its length says so.
    void endIfOver();
    // Forgets the tentative utterance in progress: it was a sound before quiet, not speech.
    void dropTentative();
    // Speech started after the sound of the tentative utterance in progress: the utterance is that
    // speech alone.
    void beginAfterTheSound();
    // Whether the sound since the utterance's first loud frame holds its level as a voice does.
    bool heldAsAVoice() const;

    Settings m_settings;
    std::vector<std::int16_t> m_partial;    // samples of the frame being filled
    std::deque<std::int16_t> m_preroll;     // recent audio before speech
    std::vector<std::int16_t> m_utterance;  // audio of the utterance in progress
    std::deque<std::vector<std::int16_t>> m_done;
    // Since listening began until the first utterance ends (or TimeOut's length of audio passes
    // without one): the audio up to the utterance's start, each frame's energy, the loudest of
    // those frames, and the frame the utterance begins at.
    bool m_opening = true;
    std::vector<std::int16_t> m_openingAudio;
    std::vector<double> m_openingEnergy;
    double m_openingLoudest = 0.0;
    std::size_t m_utteranceFrom = 0;
    std::size_t m_speechFrom = 0; // the first loud frame of an utterance found in the opening
    double m_floor = 0.0;
    double m_peak = 0.0; // the loudest frame of the utterance in progress
    bool m_floorSet = false;
    bool m_inSpeech = false;
    bool m_tentative = false; // the utterance in progress was found in the opening, no speech since
    // The high-pass before the energy: the last input sample and output.
    bool m_dcPrimed = false;
    double m_dcIn = 0.0;
    double m_dcOut = 0.0;
    int m_loudRun = 0;
    int m_quietRun = 0;
};

} // namespace platform::speech
