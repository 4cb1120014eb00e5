#pragma once
// The recognizer proper: PocketSphinx with the US-English acoustic model, listening for the phrases
// of the active grammars and scoring what it heard on a 0..10000 scale (PhraseDecoder.cpp tells how
// the score is made and how it was calibrated). Not thread-safe: one caller at a time (a decode runs
// its phone-loop pass on a second thread of its own).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::speech {

struct DecoderConfig {
    std::string modelFolder;  // the acoustic model (mdef, means, variances, ...)
    std::string dictionary;   // the pronunciation dictionary
    std::vector<std::pair<std::string, std::string>> additions; // word, phones
    // The phone-loop pass on a second thread, beside the other two; false runs it after them on the
    // caller's thread (the benchmark's peer).
    bool phoneLoopBeside = true;

    bool operator==(const DecoderConfig&) const = default;
};

// One answer: an index into the phrases given to setPhrases, or -1 for "nothing of the grammars".
struct ScoredPhrase {
    int phrase = -1;
    std::uint16_t score = 0;
};

// What the score was made from, for the probe tool and the calibration.
struct DecodeDiagnostics {
    std::string hypothesis; // the decoder's words, decoys included
    bool decoyWon = false;
    double gap = 0.0;       // per-frame acoustic distance to the free phone loop
    double wordGap = 0.0;   // the same per frame of the phrase's words
    double worstWordGap = 0.0; // the largest gap of one word or silence of the path, per frame
    std::string segments;      // the phrase's path: word:frames:gap:dB ...
    int frames = 0;
    double milliseconds = 0.0;
    double plainMs = 0.0, checkMs = 0.0;
};

class PhraseDecoder {
public:
    static std::unique_ptr<PhraseDecoder> create(const DecoderConfig& config, std::string& error);
    ~PhraseDecoder();
    PhraseDecoder(const PhraseDecoder&) = delete;
    PhraseDecoder& operator=(const PhraseDecoder&) = delete;

    // The words the recognizer hears in a phrase as written: lower case, punctuation dropped,
    // hyphens split; apostrophes inside words stay ("o'clock").
    static std::vector<std::string> wordsOf(std::string_view text);
    bool knowsWord(const std::string& word) const;

    // The phrases to listen for, each as its words; several phrases may share the same words (the
    // same answer in two grammars), and all of them are then reported.
    bool setPhrases(const std::vector<std::vector<std::string>>& phrases, std::string& error);

    // Decodes one utterance of 16 kHz samples. Best first; a single entry with phrase -1 when
    // nothing of the phrases was heard. `rejection` is the recognizer's setting (35 neutral).
    // Audio that prepares to the same as the last decode's, at the same setting and without
    // diagnostics asked for, gets the last answer again without decoding.
    std::vector<ScoredPhrase> decode(const std::int16_t* samples, std::size_t count, int rejection,
                                     DecodeDiagnostics* diagnostics = nullptr);

    // True when the audio runs past the end of what decode keeps of it (the speech and a margin
    // after it): more audio no louder than the margin changes nothing of the result, so a decode
    // now gives the answer of the whole utterance early, and decode keeps it for that utterance.
    static bool speechOver(const std::int16_t* samples, std::size_t count);

    // Score for a per-frame gap at the given rejection setting (exposed for tests of the curve).
    static std::uint16_t scoreForGap(double gap, int rejection);

private:
    struct Impl;
    explicit PhraseDecoder(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform::speech
