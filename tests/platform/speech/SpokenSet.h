#pragma once
// The recognizer's evaluation set (make-eval-set.py): reading its manifest, recognising every file
// with the grammars of its part, and the figures per part, voice group and condition that the
// routine test asserts and the speech-eval tool prints.

#include "platform/speech/PhraseDecoder.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace speechtest {

struct SpokenItem {
    std::string file;      // full path
    std::string expected;  // the result text of the phrase said, empty for anything else
    std::string part;      // "dev" or "held"
    std::string group;     // "us", "accent", "mbrola", "none"
    std::string condition; // "clean" or "noisy"
    std::string kind;      // "in", "near" or "other"
    std::string detail;    // what was done to the audio
    std::string text;      // what was spoken
    // Filled in by recognition.
    std::string heard;
    std::uint16_t score = 0;
    platform::speech::DecodeDiagnostics diagnostics;
    bool failed = false;

    bool right() const { return heard == expected && score > 3100; }
    bool accepted() const { return heard != "###" && score >= 2500; }
};

// Generates the set (full or the routine slice) into `dir` and reads its manifest; empty on failure.
std::vector<SpokenItem> makeSpokenSet(const std::filesystem::path& dir, bool routine);

// The grammar database of a part.
std::filesystem::path databaseOfPart(const std::string& part);

// Recognises every item with a decoder of its own per thread, straight through the phrase decoder
// (the diagnostics filled in), reading files as the engine does.
void recogniseDirect(std::vector<SpokenItem>& items, unsigned threads);
// The same through the engine interface, as the speech server drives it.
void recogniseThroughEngine(std::vector<SpokenItem>& items, unsigned threads);

struct Rate {
    int hits = 0;
    int total = 0;
    double percent() const { return total == 0 ? 0.0 : 100.0 * hits / total; }
};

struct SpokenFigures {
    // Keyed "part/group/condition"; "part/all/all" for the whole part.
    std::vector<std::pair<std::string, Rate>> right;    // in-grammar: right phrase above 3100
    std::vector<std::pair<std::string, Rate>> near;     // near misses at 2500 or more
    std::vector<std::pair<std::string, Rate>> other;    // other speech and sounds at 2500 or more
    Rate find(const std::vector<std::pair<std::string, Rate>>& table, const std::string& key) const;
};

SpokenFigures tally(const std::vector<SpokenItem>& items);
// The tables, and the misses and false accepts one per line when `listFaults`.
std::string report(const std::vector<SpokenItem>& items, const SpokenFigures& figures, bool listFaults);

} // namespace speechtest
