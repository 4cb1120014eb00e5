/*
 * Generates a set of spoken audio files, recognises each one and turns the answers into hit rates
 * and a printable report. makeSpokenSet supplies the items, one of the two recognise functions
 * fills in what was heard and the score, tally counts the outcomes, and report prints them, so the
 * calls must run in that order. Both recognisers share the items vector between threads without a
 * lock, because each thread touches only its own indices. A part's grammars are loaded on the
 * first item that needs them and reused by that thread for the rest.
 */
#include "SpokenSet.h"

#include "EngineTestSupport.h"

#include "platform/speech/BnfGrammar.h"
#include "platform/speech/SpeechDatabase.h"
#include "platform/speech/SphinxEngine.h"
#include "platform/speech/WaveStream.h"
#include "tests/support/ShellQuote.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace speechtest {
namespace {

std::vector<std::string> split(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    // getline reports no empty field after a final separator: "a\t" gives just "a". The check
    // after the loop adds it back, so a manifest row whose last column is empty still has its full
    // count of fields.
    while (std::getline(in, field, sep)) {
        out.push_back(field);
    }
    if (!line.empty() && line.back() == sep) {
        out.emplace_back();
    }
    return out;
}

// The grammar names of a database folder, sorted.
std::vector<std::string> grammarsOf(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".bnf") {
            names.push_back(entry.path().stem().string());
        }
    }
    // Directory order is unspecified; sorting gives the grammars, and so the phrase numbers built
    // from them, the same order on every run.
    std::sort(names.begin(), names.end());
    return names;
}

// Runs `work(first, step)` on `threads` threads, each taking every step-th item from first.
template <typename Work> void inParallel(unsigned threads, Work work) {
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        // t is captured by value because the loop goes on changing it; the rest can be references
        // since all threads are joined before this returns. With 3 threads and 8 items, thread 0
        // takes 0, 3 and 6, thread 1 takes 1, 4 and 7, thread 2 takes 2 and 5. The count must be
        // at least 1, or no item is visited.
        workers.emplace_back([&, t] { work(t, threads); });
    }
    for (auto& w : workers) {
        w.join();
    }
}

WaveFormat format16k() {
    WaveFormat format;
    format.nSamplesPerSec = 16000;
    // 16000 samples of 2 bytes make 32000 bytes a second; these three values have to change
    // together.
    format.nAvgBytesPerSec = 32000;
    format.nBlockAlign = 2;
    return format;
}

// One part's grammars loaded into a decoder of its own.
struct PartDecoder {
    std::unique_ptr<PhraseDecoder> decoder;
    std::vector<std::string> resultTexts; // per decoder phrase
};

// Can return false with out.decoder already set, for instance when a grammar does not parse, so
// the caller must drop the decoder on failure.
bool loadPart(const std::string& part, PartDecoder& out) {
    const auto folder = databaseOfPart(part);
    DatabaseSettings settings;
    std::string detail;
    if (readDatabaseSettings(folder, settings, detail) != kAsrOk) {
        std::fprintf(stderr, "%s: %s\n", folder.c_str(), detail.c_str());
        return false;
    }
    out.decoder = PhraseDecoder::create(settings.decoder, detail);
    if (!out.decoder) {
        std::fprintf(stderr, "%s: %s\n", folder.c_str(), detail.c_str());
        return false;
    }
    std::vector<std::vector<std::string>> phrases;
    for (const auto& name : grammarsOf(folder)) {
        const auto bytes = readFile(folder / (name + ".bnf"));
        BnfError error;
        const auto grammar = parseBnf(std::string(bytes.begin(), bytes.end()), error);
        if (!grammar) {
            std::fprintf(stderr, "%s.bnf:%d: %s\n", name.c_str(), error.line, error.message.c_str());
            return false;
        }
        for (const auto& phrase : grammar->phrases) {
            // The two lists grow in step across all grammars: the phrase number the decoder
            // answers with is the index of its result text.
            phrases.push_back(PhraseDecoder::wordsOf(phrase.text));
            out.resultTexts.push_back(phrase.resultText());
        }
    }
    return out.decoder->setPhrases(phrases, detail);
}

// The 16 kHz samples of a wave file, read as the engine reads a whole file.
bool samplesOf(const std::string& file, std::vector<std::int16_t>& samples) {
    const auto bytes = readFile(file);
    WaveStream stream(format16k(), true);
    WaveStream::Output out;
    std::string detail;
    if (bytes.empty() || stream.feed(bytes.data(), bytes.size(), out, detail) != kAsrOk) {
        return false;
    }
    samples = std::move(out.samples);
    return true;
}

// One item counts once under each key; a key seen for the first time starts at 0 of 0.
void keep(std::map<std::string, Rate>& table, const std::vector<std::string>& keys, bool hit) {
    for (const auto& key : keys) {
        Rate& r = table[key];
        r.total += 1;
        r.hits += hit ? 1 : 0;
    }
}

std::vector<std::pair<std::string, Rate>> ordered(const std::map<std::string, Rate>& table) {
    return {table.begin(), table.end()};
}

} // namespace

std::filesystem::path databaseOfPart(const std::string& part) {
    const auto here = std::filesystem::path(PARLAVO_SOURCE_DIR) / "tests/platform/speech";
    return part == "held" ? here / "held" : here / "db";
}

std::vector<SpokenItem> makeSpokenSet(const std::filesystem::path& dir, bool routine) {
    const std::string script = testsupport::shellQuote(PARLAVO_SOURCE_DIR "/tests/platform/speech/make-eval-set.py");
    const std::string command = "/usr/bin/python3 " + script + " '" + dir.string() + "' --slice " + (routine ? "routine" : "full");
    // The call waits for the generator to end, so the manifest is read only after a successful
    // run.
    if (std::system(command.c_str()) != 0) {
        return {};
    }
    std::vector<SpokenItem> items;
    std::ifstream manifest(dir / "manifest.tsv");
    std::string line;
    while (std::getline(manifest, line)) {
        const auto f = split(line, '\t');
        // One short row discards the whole set, so rates are never worked out from part of a
        // manifest.
        if (f.size() < 8) {
            return {};
        }
        SpokenItem item;
        item.file = (dir / f[0]).string();
        item.expected = f[1];
        item.part = f[2];
        item.group = f[3];
        item.condition = f[4];
        item.kind = f[5];
        item.detail = f[6];
        item.text = f[7];
        items.push_back(std::move(item));
    }
    return items;
}

void recogniseDirect(std::vector<SpokenItem>& items, unsigned threads) {
    inParallel(threads, [&](unsigned first, unsigned step) {
        std::map<std::string, PartDecoder> parts;
        for (std::size_t i = first; i < items.size(); i += step) {
            SpokenItem& item = items[i];
            auto found = parts.find(item.part);
            if (found == parts.end()) {
                found = parts.emplace(item.part, PartDecoder{}).first;
                if (!loadPart(item.part, found->second)) {
                    // The entry stays in the map with no decoder, so later items of this part fail
                    // at once instead of loading, and reporting the error, again.
                    found->second.decoder.reset();
                }
            }
            std::vector<std::int16_t> samples;
            if (!found->second.decoder || !samplesOf(item.file, samples)) {
                item.failed = true;
                continue;
            }
            const auto scored = found->second.decoder->decode(samples.data(), samples.size(), 35, &item.diagnostics);
            const int phrase = scored.front().phrase;
            // "###" is the text accepted() tests for, so an utterance that matched no phrase is
            // not counted as accepted, whatever its score.
            item.heard = phrase < 0 ? "###" : found->second.resultTexts[static_cast<std::size_t>(phrase)];
            item.score = scored.front().score;
        }
    });
}

void recogniseThroughEngine(std::vector<SpokenItem>& items, unsigned threads) {
    inParallel(threads, [&](unsigned first, unsigned step) {
        Mailbox mailbox;
        // The engine delivers into the mailbox, which is declared first so that it is destroyed
        // after the engine.
        SphinxEngine engine(mailbox.sink());
        struct Open {
            AsrHandle rec = 0;
        };
        std::map<std::string, Open> parts;
        const WaveFormat format = format16k();
        for (std::size_t i = first; i < items.size(); i += step) {
            SpokenItem& item = items[i];
            auto found = parts.find(item.part);
            if (found == parts.end()) {
                const auto folder = databaseOfPart(item.part);
                const AsrHandle db = engine.asrDbOpen(folder.c_str());
                const AsrHandle rec = engine.asrRecOpen(db, "Desktop", 1, 0, 0);
                std::vector<ContextEntry> active;
                // All grammars of the part are activated together, so each phrase competes with
                // every other phrase of the part.
                for (const auto& name : grammarsOf(folder)) {
                    ContextEntry e;
                    e.context = engine.asrCtxOpen(db, "", name.c_str(), 0);
                    active.push_back(e);
                }
                const bool ok = db >= kFirstHandle && rec >= kFirstHandle &&
                                engine.asrRecSetMode(rec, kModePushToTalk) == kAsrOk &&
                                engine.asrRecCtxActivate(rec, active.data(), static_cast<std::int32_t>(active.size()),
                                                         0) == kAsrOk;
                // A rec of 0 records that the part could not be set up; its items then fail in the
                // check below without another attempt.
                found = parts.emplace(item.part, Open{ok ? rec : 0}).first;
            }
            const AsrHandle rec = found->second.rec;
            const auto bytes = readFile(item.file);
            std::vector<EngineMessage> seen;
            // The order matters: the input is opened with its format, recognition is started, then
            // the whole file goes in as one buffer. The first step that fails ends the chain and
            // marks the item failed; the wait for a result is limited to two minutes.
            if (rec == 0 || engine.asrRecAcqOpen(rec, &format, kSourceProgramBuffers) != kAsrOk ||
                engine.asrRecStart(rec, 1, 0) != kAsrOk ||
                engine.asrRecAcqWaveBuffer(rec, bytes.data(), static_cast<std::uint32_t>(bytes.size())) != kAsrOk ||
                !waitForResult(mailbox, seen, std::chrono::milliseconds(120000))) {
                item.failed = true;
                continue;
            }
            const auto entries = entriesOf(seen.back());
            item.heard = entries[0].text;
            item.score = entries[0].score;
            engine.asrRecStop(rec);
            engine.asrRecAcqClose(rec);
            EngineMessage m;
            // The mailbox serves every item of this thread, so messages left over from this one
            // are thrown away before the next item could take them for its own.
            while (mailbox.take(m, std::chrono::milliseconds(0))) {
            }
        }
    });
}

Rate SpokenFigures::find(const std::vector<std::pair<std::string, Rate>>& table, const std::string& key) const {
    for (const auto& [k, r] : table) {
        if (k == key) {
            return r;
        }
    }
    // An unknown key gives 0 of 0, which percent() reports as 0.0; only the total tells it from a
    // real rate of zero.
    return {};
}

// A hit is good in the first table and bad in the other two, where it means something was wrongly
// accepted. Items that failed keep a score of 0, so they still add to the totals but never to the
// hits.
SpokenFigures tally(const std::vector<SpokenItem>& items) {
    std::map<std::string, Rate> right;
    std::map<std::string, Rate> near;
    std::map<std::string, Rate> other;
    for (const auto& s : items) {
        const std::string p = s.part + "/";
        // A noisy "us" item of part "dev" counts under dev/all/all, dev/us/all, dev/all/noisy and
        // dev/us/noisy.
        const std::vector<std::string> keys = {p + "all/all", p + s.group + "/all", p + "all/" + s.condition,
                                               p + s.group + "/" + s.condition};
        if (s.kind == "in") {
            keep(right, keys, s.right());
        } else if (s.kind == "near") {
            keep(near, keys, s.accepted());
        } else {
            // rfind with position 0 tests for a prefix. The group is looked at first, so an item
            // of group "none" is "sounds" whatever its detail says.
            const std::string what = s.group == "none" ? "sounds" : s.detail.rfind("reversed", 0) == 0 ? "reversed" : "speech";
            // This table has kind keys in place of voice group keys, so looking up dev/us/all in
            // it finds nothing.
            keep(other, {p + "all/all", p + "kind/" + what, p + "all/" + s.condition}, s.accepted());
        }
    }
    return {ordered(right), ordered(near), ordered(other)};
}

std::string report(const std::vector<SpokenItem>& items, const SpokenFigures& figures, bool listFaults) {
    std::string out;
    char line[256];
    auto table = [&](const char* title, const std::vector<std::pair<std::string, Rate>>& rows) {
        out += title;
        out += "\n";
        for (const auto& [key, r] : rows) {
            std::snprintf(line, sizeof line, "  %-22s %5d of %5d  %5.1f %%\n", key.c_str(), r.hits, r.total, r.percent());
            out += line;
        }
    };
    table("in-grammar phrases: the right phrase above 3100", figures.right);
    table("near misses: 2500 or more", figures.near);
    table("other speech, noise and silence: 2500 or more", figures.other);
    int failed = 0;
    for (const auto& s : items) {
        // Counted before the skip below, so the closing total is right even when no faults are
        // listed.
        failed += s.failed ? 1 : 0;
        if (!listFaults || s.failed) {
            continue;
        }
        // The two limits differ: at a score of 2800 an in-grammar item with the right text is
        // still listed as missed, while a near miss is listed as accepted.
        const bool fault = s.kind == "in" ? !s.right() : s.accepted();
        if (fault) {
            std::snprintf(line, sizeof line, "  %s %s: \"%s\" %u (%s; %s)\n", s.kind == "in" ? "missed" : "accepted",
                          std::filesystem::path(s.file).filename().c_str(), s.heard.c_str(), s.score, s.text.c_str(),
                          s.detail.c_str());
            out += line;
        }
    }
    if (failed != 0) {
        out += "  " + std::to_string(failed) + " files could not be recognised\n";
    }
    return out;
}

} // namespace speechtest
