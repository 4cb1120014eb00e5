#include "platform/speech/PhraseDecoder.h"

#include "platform/speech/AccentVariants.h"

#include <fcntl.h>
#include <pocketsphinx.h>
#include <sphinxbase/ckd_alloc.h>
#include <sphinxbase/err.h>
#include <sphinxbase/fsg_model.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string_view>
#include <thread>

// How a score is made
// -------------------
// PocketSphinx under a grammar always answers with some phrase of it, and its own confidence
// (ps_get_prob, word posteriors) is always 1.0 there, so the score is built from three passes over
// the utterance. Each utterance is judged alone: the whole utterance is decoded at once, so the
// cepstral mean is that of this utterance only, and PocketSphinx's own noise estimate and silence
// removal (-remove_noise, -remove_silence), which carry from one utterance to the next, are off.
//
// 0. Preparation. The utterance is cut to its speech with 0.3 s before and 0.2 s after it (frames
//    within 45 dB of the loudest), and a faint noise floor 45 dB under the loudest frames (at least one
//    bit) is laid over it. Long or digital silence otherwise dominates the cepstral mean: clean
//    recordings with a second of silence ahead lost their phrase, or the grammar found no path
//    at all, while the same speech with room noise was heard. Once the audio runs past the cut's
//    end, more quiet audio changes nothing of what is decoded: the engine decodes then, while the
//    learner is still silent, and the result of the same prepared audio is kept for the end.
// 1. Phrases. A finite-state grammar of all phrases of the active contexts finds the phrase that
//    fits best; no phrase at all (an empty hypothesis: silence, noise) gives "###". Beside each
//    word of one vowel the grammar offers its other accents' pronunciations (AccentVariants.h:
//    without the r after a vowel, open vowels, stopped th), each a dictionary word of its own
//    ("thank~1") that costs kAccentPenalty to take; the decoy pass keeps the one the path took.
// 2. Decoys. The winning phrase is decoded again against likely wrong answers: the same phrase with
//    any one word replaced by a free loop of phones, with a loop of phones inserted before, between
//    or after its words, and a phone loop in place of the whole utterance. Each phone of a loop
//    pays a penalty. Speech that differs from the phrase in a word ("where is the hotel" against
//    "where is the station"), has a word more, or differs in everything fits a decoy better, and
//    the answer is then "###". A phrase that was really said keeps its words, because its own
//    words fit at least as well as any phone sequence and pay no penalty. A decoy that keeps every
//    word and only adds stretches 15 dB or more under the words (babble or noise around the speech,
//    about 20 dB under it at the noise levels measured) does not count: a word the speaker adds is
//    as loud as the others, while a swapped word's remains (a stop's burst) lie within 12-14 dB.
// 3. Fit. The acoustic score of the phrase's path is compared with the best path of an
//    unconstrained loop of context-independent phones (PocketSphinx's allphone search) over the
//    same audio. The phrase's path is taken from the decoy pass, not the first one: PocketSphinx
//    scores each frame against the best of the models it is evaluating, and in the first pass
//    those are the phrases' alone, so a word stretched over speech it does not fit, or silence
//    laid over an added word, looked as good as the loop there. The decoy pass keeps the loop's
//    phones in play, so both are measured from nearly the same per-frame best. The loop needs nothing of the other passes, so it runs beside them on a second
//    decoder. The loop is an upper bound, so the difference per frame of the phrase's words (the
//    "word gap", in the decoder's scaled log units, silences left out so that pauses do not dilute
//    it) is near 0 for a clean fit and grows as the audio departs from the phrase's phones. The
//    same difference over the span of each word and silence of the path, per frame (the worst of
//    them: the "worst gap", stretches of 8 frames or more), catches one wrong word in an otherwise
//    fitting phrase, and speech where the path has silence. The score is a falling line
//    (scoreForGap) of the larger of the word gap and the worst gap less 25.
// 4. Pauses. A word the speaker adds inside the phrase often lies under the path's silence between
//    two words rather than under a decoy (silence costs nothing in the grammar, a loop pays per
//    phone). A pause of 8 frames or more between two words that is within 6 dB of the words' mean
//    level and fits the free phones 35 or more per frame better than silence is speech the phrase
//    does not account for: the answer is "###", as when a decoy wins. A real pause is far quieter
//    than the words (its noise 15 dB or more under them) or fits silence.
//
// Calibration, on the development part of the evaluation set (tests/platform/speech, speech-eval:
// espeak-ng voices of US English and of other accents, MBROLA US voices; several speeds, levels,
// sampling rates and lengths of leading silence; clean and with white, pink, brown, babble or hum
// noise; near misses that change, drop or add one word), a fifth or a third of it per trial:
// - phone penalty 0.006: 0.004 kept one right phrase more in 200 and let 4 % more near misses
//   through; a loop entered between words (0.01) stopped most near misses that add a word.
// - cut and floor at 45 dB: right phrases of clean files from 75 % to 87 %, empty hypotheses of
//   clean files from 12 to 6 in 200.
// - ignoring quiet insertions (15 dB): right phrases of noisy files from 84.7 % to 88.1 %, near
//   misses unchanged (10 dB let swapped words through on their stops' bursts).
// - the path of the decoy pass: at the same share of right phrases, near misses accepted from 15 %
//   to 12.8 % and other speech from 1.4 % to 0; computing every senone in every frame
//   (-compallsen) did about as well at 1.65 times the decoding time.
// - the right phrases that passed the decoys had word gaps from 2 to 56 (median 17, nine in ten
//   under 31) and worst gaps from 5 to 86 (median 31); near misses that passed them had medians
//   of 31 and 51. The line puts an effective gap of 15 or less at 9500, 40 at 3250 and 43 at 2500:
//   clear speech of a phrase scores far above the exercises' acceptance (3100), most near misses
//   fall below the 2500 that makes a result valid.
// - a loop in place of a word that pays more per phone of the word (a margin growing with the
//   word's length) kept 3 right phrases more in 100 and let as many near misses more through.
// - speech in a pause (4), on the whole development part: near misses accepted from 9.2 % to
//   6.7 %, right phrases from 88.5 % to 88.2 %. Replayed on the recorded paths, within 10 or 15 dB,
//   or from 3 frames, it cost 1 to 9 right phrases in 100 for at most 1.5 near misses more.
// - the line after it: moving it or the worst gap's allowance trades one for the other; 5 % of
//   near misses would cost right phrases from 88.2 % to 82.4 %.
// - accent pronunciations (1), on the development part: right phrases from 88.2 % to 89.8 %
//   (other accents 75.3 % to 79.8 %), near misses from 6.7 % to 7.1 %, other speech from 0.3 %
//   to 0.7 %. For every word, not only those of one vowel: right phrases 90.2 % but other speech
//   3.1 %, as the variants of longer words fitted other words ("I have two sisters" heard as
//   "I don't understand"); without the r rule alone 88.8 % and 2.0 %. The cost 0.1 against none:
//   near misses 7.1 % against 8.6 % for the same right phrases; 0.01 lost 0.4 % of them.
// Measured and left out:
// - a per-word check, each word's gap against the loop over its span alone: at any threshold it
//   cost more right phrases than it stopped near misses (replayed: near misses 6.5 % to 5.6 % for
//   right phrases 88.3 % to 82.8 %, a word's gap 35 per frame over the rest of its phrase's); the same
//   with the gap less a share per frame, scaled by the root of the word's length, or for short
//   words alone did no better. A swapped word's fit is often as good as a right word's here.
// - the loop with context-dependent phones (-allphone_ci no): over five times the loop's time.
// - AH as AO in the accent variants ("of", "much"): right phrases 89.8 % to 90.1 %, near misses
//   7.1 % to 8.3 %. A narrower beam (1e-40) for the decoy pass: right phrases 90.9 %, near misses
//   7.8 %, other speech 1.4 %.
// - speech before the first word or after the last under the path's silence (8 frames in a row
//   within 6 or 10 dB of the words): 2 or 3 right phrases lost in 1056 for 1 or 2 near misses.
// - wider beams (1e-60 and 1e-80) for the 68 phrases where the grammar search found no path
//   (mostly other accents): it found one for 39 and 52 of them, but only 3 scored above 3100, the
//   rest lost to the decoys; at 2.2 and 8.2 times the decoding time.
// - the decoys in two halves on the two decoders at once (swaps, and insertions after the loop):
//   no faster with every core busy, and the fit, measured from each search's own per-frame best,
//   moved with it (scores of right phrases rose, near misses with them).
// - one loop after each word serving the insertion there, the next word's swap and the whole
//   utterance (they cost the same to enter, so the same paths): the same results and no faster,
//   the acoustic scores all loops share being most of the decoy pass's time.
// - short words out of the decoy competition (most right phrases lost to a decoy lose a short
//   word): no swap loop for words of at most 2 or 3 phones took right phrases from 90.1 % to 90.2
//   and 90.5 % but near misses from 7.2 % to 9.0 and 10.7 % and other speech from 0.7 % to 1.7 %;
//   that loop at a tenth of the cost for words of 3 phones or fewer: 90.3 %, 8.6 %, 1.7 %. The
//   decoy on a short word is what catches most dropped and added words.
// - the worst gap of a short word taken over at least 12 to 20 frames (replayed): right phrases
//   90.3-90.4 %, near misses 7.7-8.1 %.
// - silence in the decoy pass at a cost (0.1, 0.01 a stretch): right phrases 90.1 and 89.9 %,
//   near misses 8.3 and 7.8 %, other speech 1.0 %.
// - a dropped h as a fourth accent variant ("how", "have", "help"): right phrases 90.2 %
//   (accents 80.4 -> 80.7 %), near misses 7.5 %, other speech 2.7 %.
// - vocal tract length normalisation (the front end's inverse-linear warp of the filter bank):
//   one warp for every voice, 0.92: right phrases 89.6 %; the warp whose phone loop fits each
//   utterance best among 0.92, 1 and 1.08: 90.1 % (accents 80.4 -> 81.2 %, MBROLA 93.2 -> 91.5 %),
//   near misses 8.1 %, other speech 1.4 %, at 1.6 times the decoding time; among five warps from
//   0.88 to 1.12: 89.3 %; leaving the neutral warp only for a margin: at best 90.2 %. Even the
//   best warp for each recording, known beforehand, reached only 91.6 %, with near misses 10 %
//   if the best is taken as the accepted one: the warp picked follows the loop's noise, not the
//   voice, and these voices differ from the model in their phones more than in their formants.
//   (The library's warp parameters are process-wide, so front ends with different warps must be
//   made one at a time; and the decoder normalises cepstra handed to it in place, so each pass
//   needs its own copy.)
//
// "Rejection" moves the line: 35 (the learner's medium sensitivity) is neutral, every point above
// takes 40 off the score and every point below adds 40 (25 = low sensitivity: +400, 45 = high:
// -400). Values outside 0..100 belong to another scale (the settings file's 150) and count as
// neutral.

namespace platform::speech {
namespace {

// The context-independent phones of the US-English model, the alphabet of the decoy loops.
constexpr std::array<const char*, 39> kPhones = {
    "AA", "AE", "AH", "AO", "AW", "AY", "B", "CH", "D", "DH", "EH", "ER", "EY", "F",  "G",  "HH", "IH", "IY", "JH", "K",
    "L",  "M",  "N",  "NG", "OW", "OY", "P", "R",  "S", "SH", "T",  "TH", "UH", "UW", "V", "W",  "Y",  "Z",  "ZH"};
constexpr const char* kDecoyPrefix = "+decoy+";
constexpr float kLanguageWeight = 6.5f;
constexpr double kPhonePenalty = 0.006;  // probability of each phone in a decoy loop
constexpr double kDecoyEntry = 0.01;     // and of entering a loop
constexpr const char* kGrammarSearch = "phrases";
constexpr const char* kPhoneSearch = "phones";
constexpr const char* kCheckSearch = "check";
// Accent variants of a word are dictionary words of their own, "word~N", and cost this much to
// take in place of the word.
constexpr char kAccentMark = '~';
constexpr double kAccentPenalty = 0.1;

// Below this many samples (0.15 s) nothing can have been said.
constexpr std::size_t kMinSamples = 2400;

// The score line: (gap, score) at both ends, straight in between, flat outside.
constexpr double kGapBest = 15.0;
constexpr double kScoreBest = 9500.0;
constexpr double kPointsPerGap = 250.0;
constexpr double kWorstGapAllowance = 25.0; // a word may fit this much worse than the whole phrase
constexpr int kMinGapFrames = 8;            // shorter stretches are too noisy to judge alone
constexpr double kInsertEntry = 0.01;       // probability of entering a loop inserted between words
// An inserted stretch this many dB under the phrase's words is background (noise, other voices),
// not a word the speaker added: an added word is spoken as loud as the others.
constexpr double kBackgroundDb = 15.0;
// A pause of the path between two words is speech when it lasts this many frames, lies within this
// many dB of the words' mean level and fits the free phones this much better per frame than silence.
constexpr int kMinPauseFrames = 8;
constexpr double kPauseSpeechDb = 6.0;
constexpr double kPauseSpeechGap = 35.0;

// Preparation: speech is what lies within this many dB of the loudest 10 ms frame; the cut keeps
// this many frames before and after it; the noise floor lies this many dB under the loudest frame.
// After the speech, 0.2 s did as well as 0.3 s (development part: right phrases 87.8 -> 88.1 %,
// near misses 4.9 -> 4.4 % on a third of it) and lets an early decode start sooner.
constexpr double kSpeechRangeDb = 45.0;
constexpr std::size_t kMarginFrames = 30;
constexpr std::size_t kTrailFrames = 20;
constexpr double kFloorDb = 45.0;
constexpr std::size_t kFrameSamples = 160;
constexpr int kNeutralRejection = 35;
constexpr double kPointsPerRejection = 40.0;

// PocketSphinx logs through one process-wide stream; "-logfn" would make every decoder reopen it,
// which races when two decoders start at once. Switch it off once instead.
void silenceSphinxLog() {
    static std::once_flag once;
    std::call_once(once, [] { err_set_logfp(nullptr); });
}

bool fileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// One stretch of a best path: a word, a filler or silence, or a phone of the loop.
struct Segment {
    std::string word;
    int first = 0;
    int last = 0;
    std::int64_t ascr = 0;
    // Not a filler, silence, decoy phone or the grammar's null step between states ("(NULL)").
    bool isWord() const { return !word.empty() && word[0] != '<' && word[0] != '[' && word[0] != '+' && word[0] != '('; }
};

// One PocketSphinx decoder with its settings.
struct Sphinx {
    ps_decoder_t* ps = nullptr;
    cmd_ln_t* config = nullptr;

    ~Sphinx() {
        if (ps != nullptr) {
            ps_free(ps);
        }
        if (config != nullptr) {
            cmd_ln_free_r(config);
        }
    }

    // `dictionary`: the words the decoder knows (the phone loop needs none).
    bool init(const DecoderConfig& config, const std::string& dictionary, std::string& error) {
        // Without PocketSphinx's noise estimate and silence removal: they carry from one utterance
        // to the next, so the same recording scored differently after another.
        this->config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", config.modelFolder.c_str(), "-dict",
                                   dictionary.c_str(), "-allphone_ci", "yes", "-remove_noise", "no",
                                   "-remove_silence", "no", nullptr);
        if (this->config == nullptr) {
            error = "the decoder settings were refused";
            return false;
        }
        ps = ps_init(this->config);
        if (ps == nullptr) {
            error = "the acoustic model in " + config.modelFolder + " could not be loaded";
            return false;
        }
        return true;
    }

    // Runs one search over the whole utterance; false when the decoder refused it.
    bool run(const char* search, const std::int16_t* samples, std::size_t count) {
        if (ps_set_search(ps, search) < 0 || ps_start_utt(ps) < 0) {
            return false;
        }
        const int processed = ps_process_raw(ps, samples, count, FALSE, TRUE);
        return ps_end_utt(ps) >= 0 && processed >= 0;
    }

    // The best path of the last search, stretch by stretch.
    std::vector<Segment> segments() {
        std::vector<Segment> out;
        for (ps_seg_t* seg = ps_seg_iter(ps); seg != nullptr; seg = ps_seg_next(seg)) {
            Segment s;
            int32 ascr = 0;
            int32 lscr = 0;
            int32 lback = 0;
            ps_seg_prob(seg, &ascr, &lscr, &lback);
            s.ascr = ascr;
            const char* word = ps_seg_word(seg);
            s.word = word != nullptr ? word : "";
            ps_seg_frames(seg, &s.first, &s.last);
            out.push_back(std::move(s));
        }
        return out;
    }
};

// The pronunciation dictionary as its text and an index sorted by word. The decoder is given
// only the words its grammars use, from here: PocketSphinx's own copy of every word of the system
// dictionary (some 135,000) took over 20 MB. The text is the file mapped read-only, handed back to
// the page cache once indexed, so that only the pages of the words looked up stay resident.
class Lexicon {
public:
    Lexicon() = default;
    Lexicon(const Lexicon&) = delete;
    Lexicon& operator=(const Lexicon&) = delete;
    ~Lexicon() {
        if (mapped_ != nullptr) {
            munmap(mapped_, text_.size());
        }
    }

    bool load(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        struct stat info {};
        const bool sized = fstat(fd, &info) == 0 && info.st_size >= 0 &&
                           static_cast<std::uint64_t>(info.st_size) < std::numeric_limits<std::uint32_t>::max();
        void* mapped = sized && info.st_size > 0 ? mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0)
                                                 : MAP_FAILED;
        ::close(fd);
        if (!sized) {
            return false;
        }
        if (info.st_size == 0) {
            return true; // an empty dictionary: every word comes from the additions
        }
        if (mapped == MAP_FAILED) {
            return false;
        }
        mapped_ = mapped;
        text_ = std::string_view(static_cast<const char*>(mapped), static_cast<std::size_t>(info.st_size));
        // Each entry's name, found once: the sort compares names alone. A dictionary in order
        // (as the system's is, nearly) is not sorted again.
        struct Name {
            std::uint32_t at;
            std::uint32_t size;
        };
        std::vector<Name> names;
        for (std::size_t at = 0; at < text_.size();) {
            const std::size_t end = std::min(text_.find('\n', at), text_.size());
            const Entry entry = entryOf(text_.substr(at, end - at));
            if (!entry.phones.empty()) {
                names.push_back({static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(entry.name.size())});
            }
            at = end + 1;
        }
        const auto before = [this](const Name& a, const Name& b) {
            return lessFolded(text_.substr(a.at, a.size), text_.substr(b.at, b.size));
        };
        if (!std::is_sorted(names.begin(), names.end(), before)) {
            std::stable_sort(names.begin(), names.end(), before);
        }
        lines_.reserve(names.size());
        for (const Name& name : names) {
            lines_.push_back(name.at);
        }
        // Unwritten pages of a private mapping come back from the file when next read.
        madvise(mapped_, text_.size(), MADV_DONTNEED);
        return true;
    }
    // The phones of the entry `name` ("word", or "word(2)" for its second pronunciation).
    std::optional<std::string_view> phones(std::string_view name) const {
        const auto it = std::lower_bound(lines_.begin(), lines_.end(), name, [this](std::uint32_t line, std::string_view n) {
            return lessFolded(entryAt(line).name, n);
        });
        if (it == lines_.end() || lessFolded(name, entryAt(*it).name)) {
            return std::nullopt;
        }
        return entryAt(*it).phones;
    }

private:
    struct Entry {
        std::string_view name;
        std::string_view phones; // empty on a line that is no entry
    };
    // The line starting at `at`: its name, up to the first blank, and its phones, trimmed.
    Entry entryAt(std::uint32_t at) const {
        const std::string_view line = text_.substr(at);
        return entryOf(line.substr(0, line.find('\n')));
    }
    static Entry entryOf(std::string_view line) {
        const std::size_t nameEnd = line.find_first_of(" \t");
        if (nameEnd == std::string_view::npos || nameEnd == 0) {
            return {};
        }
        const std::string_view rest = line.substr(nameEnd);
        const std::size_t first = rest.find_first_not_of(" \t\r");
        if (first == std::string_view::npos) {
            return {};
        }
        const std::size_t last = rest.find_last_not_of(" \t\r");
        return {line.substr(0, nameEnd), rest.substr(first, last - first + 1)};
    }
    // Names compare as the decoder's dictionary finds them, without regard to ASCII case.
    static bool lessFolded(std::string_view a, std::string_view b) {
        const auto fold = [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u;
        };
        const std::size_t n = std::min(a.size(), b.size());
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned x = fold(a[i]);
            const unsigned y = fold(b[i]);
            if (x != y) {
                return x < y;
            }
        }
        return a.size() < b.size();
    }
    void* mapped_ = nullptr;
    std::string_view text_;            // the mapped file
    std::vector<std::uint32_t> lines_; // the start of each entry's line, sorted by name
};

} // namespace

struct PhraseDecoder::Impl {
    Lexicon lexicon; // the words the decoder may be given
    DecoderConfig config;
    Sphinx main;  // the grammar and its decoys
    // The free phone loop, run beside the grammar on its own decoder, which holds a second copy of
    // the acoustic model: made by the first decode that needs it, on the pass's own thread, while
    // the grammar pass runs.
    std::optional<Sphinx> loop;
    std::string loopError;
    bool loopBeside = true;

    // The phone loop's decoder, made on first use; false (with the reason kept) when it cannot be.
    bool ensurePhoneLoop() {
        if (loop) {
            return true;
        }
        if (!loopError.empty()) {
            return false;
        }
        // It searches phones, not words: no dictionary.
        if (!loop.emplace().init(config, "/dev/null", loopError) || ps_set_allphone_file(loop->ps, kPhoneSearch, nullptr) < 0) {
            if (loopError.empty()) {
                loopError = "the phone loop could not be built";
            }
            loop.reset();
            return false;
        }
        return true;
    }
    std::map<std::string, std::vector<int>> phraseByWords; // joined words -> phrase indices
    std::vector<std::vector<std::string>> distinct;       // the different word sequences
    std::map<std::string, std::vector<std::string>> accents; // word -> its accent variants' entries
    bool hasGrammar = false;
    // The last decode's prepared audio, setting and answer: the engine decodes once the speech is
    // over, and the decode at the end of the utterance, of the same prepared audio, takes it.
    struct Kept {
        std::vector<std::int16_t> audio;
        int rejection = 0;
        std::vector<ScoredPhrase> result;
    };
    std::optional<Kept> kept;
};

PhraseDecoder::PhraseDecoder(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
PhraseDecoder::~PhraseDecoder() = default;

std::unique_ptr<PhraseDecoder> PhraseDecoder::create(const DecoderConfig& config, std::string& error) {
    silenceSphinxLog();
    // PocketSphinx ends the process on some missing model files, so look before loading.
    for (const char* part : {"mdef", "means", "variances", "transition_matrices"}) {
        const std::string file = config.modelFolder + "/" + part;
        if (!fileExists(file)) {
            error = "missing " + file;
            return nullptr;
        }
    }
    if (!fileExists(config.dictionary)) {
        error = "missing " + config.dictionary;
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    if (!impl->lexicon.load(config.dictionary)) {
        error = "cannot read " + config.dictionary;
        return nullptr;
    }
    // The grammar's decoder starts with no words: it is given the words its grammars use
    // (ensureWords).
    if (!impl->main.init(config, "/dev/null", error)) {
        return nullptr;
    }
    impl->config = config;
    impl->loopBeside = config.phoneLoopBeside;
    ps_decoder_t* ps = impl->main.ps;
    for (std::size_t i = 0; i < kPhones.size(); ++i) {
        std::string word = std::string(kDecoyPrefix) + kPhones[i];
        ps_add_word(ps, word.c_str(), kPhones[i], FALSE);
    }
    for (std::size_t i = 0; i < config.additions.size(); ++i) {
        const auto& [word, phones] = config.additions[i];
        std::string lower;
        for (const char c : word) {
            lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
        // A word the dictionary has cannot be added again (PocketSphinx refuses it).
        if (impl->lexicon.phones(lower) || ps_add_word(ps, lower.c_str(), phones.c_str(), FALSE) < 0) {
            error = "the dictionary addition \"" + word + "\" has unknown phones: " + phones;
            return nullptr;
        }
    }
    return std::unique_ptr<PhraseDecoder>(new PhraseDecoder(std::move(impl)));
}

std::vector<std::string> PhraseDecoder::wordsOf(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    auto finish = [&] {
        while (!word.empty() && word.back() == '\'') {
            word.pop_back();
        }
        const auto first = word.find_first_not_of('\'');
        if (first != std::string::npos) {
            words.push_back(word.substr(first));
        }
        word.clear();
    };
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 'A' && c <= 'Z') {
            word += static_cast<char>(c - 'A' + 'a');
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '\'' || c >= 0xC0) {
            word += static_cast<char>(c);
        } else if (c == 0x92) {
            word += '\''; // the typographic apostrophe of cp1252
        } else {
            finish();
        }
    }
    finish();
    return words;
}

bool PhraseDecoder::knowsWord(const std::string& word) const {
    if (m_impl->lexicon.phones(word)) {
        return true;
    }
    char* phones = ps_lookup_word(m_impl->main.ps, word.c_str());
    const bool known = phones != nullptr;
    ckd_free(phones);
    return known;
}

// Gives the decoder every pronunciation the dictionary has of `word` ("word", "word(2)", ...),
// unless it has the word already (from the dictionary or an addition).
static void ensureWord(ps_decoder_t* ps, const Lexicon& lexicon, const std::string& word) {
    if (char* known = ps_lookup_word(ps, word.c_str())) {
        ckd_free(known);
        return;
    }
    for (int n = 1;; ++n) {
        const std::string name = n == 1 ? word : word + "(" + std::to_string(n) + ")";
        const auto phones = lexicon.phones(name);
        if (!phones) {
            return;
        }
        ps_add_word(ps, name.c_str(), std::string(*phones).c_str(), FALSE);
    }
}

// Builds the finite-state grammar of `phrases`; with decoys, each phrase also with any one word
// replaced by a phone loop, with a phone loop inserted before, between or after its words, and a
// phone loop in place of the whole utterance.
static fsg_model_t* buildGrammar(ps_decoder_t* ps, const char* name,
                                 const std::vector<const std::vector<std::string>*>& phrases, bool decoys,
                                 const std::map<std::string, std::vector<std::string>>& accents = {}) {
    std::size_t states = 2 + (decoys ? 1 : 0);
    for (const auto* words : phrases) {
        states += (words->size() - 1) + (decoys && words->size() > 1 ? words->size() : 0);
        states += decoys ? words->size() + 1 : 0; // the inserted loops
    }
    logmath_t* lmath = ps_get_logmath(ps);
    fsg_model_t* fsg = fsg_model_init(name, lmath, kLanguageWeight, static_cast<int32>(states));
    fsg->start_state = 0;
    fsg->final_state = 1;
    const auto phoneLog = static_cast<int32>(logmath_log(lmath, kPhonePenalty) * kLanguageWeight);
    const auto entryLog = static_cast<int32>(logmath_log(lmath, kDecoyEntry) * kLanguageWeight);
    std::vector<int32> phoneWords;
    if (decoys) {
        for (const char* phone : kPhones) {
            phoneWords.push_back(fsg_model_word_add(fsg, (std::string(kDecoyPrefix) + phone).c_str()));
        }
    }
    int32 next = 2;
    const auto insertLog = static_cast<int32>(logmath_log(lmath, kInsertEntry) * kLanguageWeight);
    const auto accentLog = static_cast<int32>(logmath_log(lmath, kAccentPenalty) * kLanguageWeight);
    auto addDecoyLoop = [&](int32 from, int32 to) {
        const int32 loop = next++;
        for (const int32 w : phoneWords) {
            fsg_model_trans_add(fsg, from, loop, phoneLog + (from == to ? insertLog : entryLog), w);
            fsg_model_trans_add(fsg, loop, loop, phoneLog, w);
        }
        fsg_model_null_trans_add(fsg, loop, to, 0);
    };
    for (const auto* words : phrases) {
        std::vector<int32> chain{0};
        for (std::size_t i = 0; i < words->size(); ++i) {
            const int32 to = i + 1 == words->size() ? 1 : next++;
            const std::string& word = (*words)[i];
            const bool accent = word.find(kAccentMark) != std::string::npos;
            fsg_model_trans_add(fsg, chain.back(), to, accent ? accentLog : 0, fsg_model_word_add(fsg, word.c_str()));
            if (const auto found = accents.find(word); found != accents.end()) {
                for (const auto& variant : found->second) {
                    fsg_model_trans_add(fsg, chain.back(), to, accentLog, fsg_model_word_add(fsg, variant.c_str()));
                }
            }
            chain.push_back(to);
        }
        if (decoys && words->size() > 1) {
            for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
                addDecoyLoop(chain[i], chain[i + 1]);
            }
        }
        if (decoys) {
            for (const int32 state : chain) {
                addDecoyLoop(state, state);
            }
        }
    }
    if (decoys) {
        addDecoyLoop(0, 1);
    }
    fsg_model_add_silence(fsg, "<sil>", -1, 1.0f);
    return fsg;
}

// The word a dictionary entry spells: an accent variant "where~2" is the word "where".
static std::string wordOf(const std::string& entry) {
    return entry.substr(0, entry.find(kAccentMark));
}

// Adds the accent variants of every pronunciation of `word` to the decoder's dictionary, as words
// of their own ("where~1") that the grammars offer beside it at a cost; returns their names.
static std::vector<std::string> addAccentVariants(ps_decoder_t* ps, const std::string& word) {
    std::vector<std::string> prons;
    for (int n = 1;; ++n) {
        const std::string name = n == 1 ? word : word + "(" + std::to_string(n) + ")";
        char* phones = ps_lookup_word(ps, name.c_str());
        if (phones == nullptr) {
            break;
        }
        prons.emplace_back(phones);
        ckd_free(phones);
    }
    std::vector<std::string> names;
    const std::size_t known = prons.size();
    for (std::size_t i = 0; i < known; ++i) {
        for (auto& variant : accentVariants(prons[i])) {
            if (std::find(prons.begin(), prons.end(), variant) != prons.end()) {
                continue;
            }
            std::string name = word + kAccentMark + std::to_string(names.size() + 1);
            if (ps_add_word(ps, name.c_str(), variant.c_str(), FALSE) >= 0) {
                prons.push_back(std::move(variant));
                names.push_back(std::move(name));
            }
        }
    }
    return names;
}

// Hands the grammar to the decoder under `name`; the decoder keeps its own reference.
static bool installGrammar(ps_decoder_t* ps, const char* name, fsg_model_t* fsg) {
    const bool ok = ps_set_fsg(ps, name, fsg) >= 0;
    fsg_model_free(fsg);
    return ok;
}

bool PhraseDecoder::setPhrases(const std::vector<std::vector<std::string>>& phrases, std::string& error) {
    Impl& d = *m_impl;
    d.phraseByWords.clear();
    d.distinct.clear();
    d.hasGrammar = false;
    d.kept.reset();
    for (std::size_t i = 0; i < phrases.size(); ++i) {
        if (phrases[i].empty()) {
            continue;
        }
        std::string joined;
        for (const auto& w : phrases[i]) {
            joined += (joined.empty() ? "" : " ") + w;
        }
        auto& ids = d.phraseByWords[joined];
        if (ids.empty()) {
            d.distinct.push_back(phrases[i]);
        }
        ids.push_back(static_cast<int>(i));
    }
    if (d.distinct.empty()) {
        return true;
    }
    std::vector<const std::vector<std::string>*> all;
    for (const auto& words : d.distinct) {
        all.push_back(&words);
        for (const auto& w : words) {
            if (!d.accents.contains(w)) {
                ensureWord(d.main.ps, d.lexicon, w);
                d.accents[w] = addAccentVariants(d.main.ps, w);
            }
        }
    }
    if (!installGrammar(d.main.ps, kGrammarSearch, buildGrammar(d.main.ps, kGrammarSearch, all, false, d.accents))) {
        error = "the decoder refused the grammar";
        return false;
    }
    d.hasGrammar = true;
    return true;
}

std::uint16_t PhraseDecoder::scoreForGap(double gap, int rejection) {
    if (rejection < 0 || rejection > 100) {
        rejection = kNeutralRejection;
    }
    double score = kScoreBest - std::max(0.0, gap - kGapBest) * kPointsPerGap;
    score -= (rejection - kNeutralRejection) * kPointsPerRejection;
    return static_cast<std::uint16_t>(std::clamp(score, 0.0, 10000.0));
}

namespace {

// Where the preparation cuts the audio, and its loudest frame's power.
struct Cut {
    std::size_t first = 0;
    std::size_t last = 0;
    double peak = 0.0;
};

Cut cutOf(const std::int16_t* samples, std::size_t count) {
    const std::size_t frames = count / kFrameSamples;
    std::vector<double> energy(frames);
    Cut cut;
    cut.last = count;
    for (std::size_t f = 0; f < frames; ++f) {
        double sum = 0.0;
        for (std::size_t i = 0; i < kFrameSamples; ++i) {
            const double v = samples[f * kFrameSamples + i];
            sum += v * v;
        }
        energy[f] = sum / kFrameSamples;
        cut.peak = std::max(cut.peak, energy[f]);
    }
    if (cut.peak > 0) {
        const double threshold = cut.peak * std::pow(10.0, -kSpeechRangeDb / 10.0);
        std::size_t speechFirst = frames;
        std::size_t speechEnd = 0;
        for (std::size_t f = 0; f < frames; ++f) {
            if (energy[f] >= threshold) {
                speechFirst = std::min(speechFirst, f);
                speechEnd = f + 1;
            }
        }
        if (speechFirst < speechEnd) {
            cut.first = (speechFirst > kMarginFrames ? speechFirst - kMarginFrames : 0) * kFrameSamples;
            cut.last = std::min(count, (speechEnd + kTrailFrames) * kFrameSamples);
        }
    }
    return cut;
}

} // namespace

bool PhraseDecoder::speechOver(const std::int16_t* samples, std::size_t count) {
    return count >= kMinSamples && cutOf(samples, count).last < count;
}

// Makes the audio fit for the front end (see "How a score is made", 0): the speech and a margin
// around it, over a faint floor of noise. The same audio always gives the same result.
static std::vector<std::int16_t> prepare(const std::int16_t* samples, std::size_t count) {
    const Cut cut = cutOf(samples, count);
    const double peak = cut.peak;
    const std::size_t first = cut.first;
    const std::size_t last = cut.last;
    std::vector<std::int16_t> out(samples + first, samples + last);
    const double amplitude = std::max(1.0, std::sqrt(peak) * std::pow(10.0, -kFloorDb / 20.0));
    std::uint32_t seed = 12345;
    for (auto& s : out) {
        // A sum of two uniform numbers: triangular noise of the floor's amplitude.
        seed = seed * 1664525u + 1013904223u;
        const double u1 = (seed >> 8) / 16777216.0;
        seed = seed * 1664525u + 1013904223u;
        const double u2 = (seed >> 8) / 16777216.0;
        const double noise = (u1 + u2 - 1.0) * amplitude * 1.7;
        s = static_cast<std::int16_t>(std::clamp(std::lround(s + noise), -32768L, 32767L));
    }
    return out;
}

// The phone loop's acoustic score over any span of frames, its phones' scores spread evenly over
// their frames.
class LoopScores {
public:
    LoopScores(const std::vector<Segment>& loopPath, int frames) : m_upTo(static_cast<std::size_t>(std::max(frames, 0)) + 2, 0.0) {
        std::vector<double> perFrame(m_upTo.size(), 0.0);
        for (const auto& seg : loopPath) {
            const int n = seg.last - seg.first + 1;
            for (int f = std::max(seg.first, 0); f <= seg.last && static_cast<std::size_t>(f) < perFrame.size(); ++f) {
                perFrame[static_cast<std::size_t>(f)] = static_cast<double>(seg.ascr) / n;
            }
        }
        for (std::size_t f = 0; f + 1 < m_upTo.size(); ++f) {
            m_upTo[f + 1] = m_upTo[f] + perFrame[f];
        }
    }
    double over(int first, int last) const {
        const int end = static_cast<int>(m_upTo.size()) - 2;
        first = std::clamp(first, 0, end);
        last = std::clamp(last, first, end);
        return m_upTo[static_cast<std::size_t>(last) + 1] - m_upTo[static_cast<std::size_t>(first)];
    }

private:
    std::vector<double> m_upTo; // the sum of the frames before each frame
};

// The power of the audio over a span of decoder frames (10 ms each).
static double powerOver(const std::int16_t* samples, std::size_t count, int firstFrame, int lastFrame) {
    const std::size_t first = static_cast<std::size_t>(std::max(firstFrame, 0)) * kFrameSamples;
    const std::size_t end = std::min(count, static_cast<std::size_t>(std::max(lastFrame + 1, 0)) * kFrameSamples);
    double sum = 0.0;
    for (std::size_t i = first; i < end; ++i) {
        sum += static_cast<double>(samples[i]) * samples[i];
    }
    return end > first ? sum / static_cast<double>(end - first) : 0.0;
}

// True when a decoy path keeps all the phrase's words and adds only stretches far quieter than
// them: noise or other voices around the speech, not a word the speaker added.
static bool onlyBackgroundAdded(const std::vector<Segment>& decoyPath, const std::vector<std::string>& words,
                                const std::int16_t* samples, std::size_t count) {
    std::vector<std::string> kept;
    double wordEnergy = 0.0;
    int wordFrames = 0;
    std::vector<std::pair<int, int>> added; // spans of consecutive decoy phones
    bool inAdded = false;
    for (const auto& seg : decoyPath) {
        const bool decoy = seg.word.rfind(kDecoyPrefix, 0) == 0;
        if (decoy) {
            if (inAdded) {
                added.back().second = seg.last;
            } else {
                added.emplace_back(seg.first, seg.last);
            }
        } else if (seg.isWord()) {
            kept.push_back(seg.word);
            const int n = seg.last - seg.first + 1;
            wordEnergy += powerOver(samples, count, seg.first, seg.last) * n;
            wordFrames += n;
        }
        inAdded = decoy || (inAdded && !seg.isWord());
    }
    if (kept != words || wordFrames == 0) {
        return false;
    }
    const double limit = wordEnergy / wordFrames * std::pow(10.0, -kBackgroundDb / 10.0);
    return std::all_of(added.begin(), added.end(),
                       [&](const auto& span) { return powerOver(samples, count, span.first, span.second) < limit; });
}

// The level of a span in dB (of the 16-bit sample scale).
static double levelOver(const std::int16_t* samples, std::size_t count, int firstFrame, int lastFrame) {
    return 10.0 * std::log10(powerOver(samples, count, firstFrame, lastFrame) + 1.0);
}

// True when the path lays silence between two of its words over audio as loud as the words that
// fits the free phones clearly better than silence: speech the phrase does not account for, a word
// the speaker added or said in place of a short one (see "How a score is made", 3).
static bool speechInPause(const std::vector<Segment>& path, const LoopScores& loop, const std::int16_t* samples,
                          std::size_t count) {
    double wordLevel = 0.0;
    int wordFrames = 0;
    std::size_t firstWord = path.size();
    std::size_t lastWord = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i].isWord()) {
            const int n = path[i].last - path[i].first + 1;
            wordLevel += levelOver(samples, count, path[i].first, path[i].last) * n;
            wordFrames += n;
            firstWord = std::min(firstWord, i);
            lastWord = i;
        }
    }
    if (wordFrames == 0) {
        return false;
    }
    wordLevel /= wordFrames;
    for (std::size_t i = firstWord + 1; i < lastWord; ++i) {
        const Segment& seg = path[i];
        const int n = seg.last - seg.first + 1;
        if (seg.isWord() || n < kMinPauseFrames) {
            continue;
        }
        const double gap = (loop.over(seg.first, seg.last) - static_cast<double>(seg.ascr)) / n;
        if (levelOver(samples, count, seg.first, seg.last) >= wordLevel - kPauseSpeechDb && gap >= kPauseSpeechGap) {
            return true;
        }
    }
    return false;
}

namespace {

// The words of a hypothesis as the phrase table keys them: each accent variant as its word, one
// space apart.
std::string heardWords(const std::string& hypothesis) {
    std::string heard;
    std::istringstream words(hypothesis);
    for (std::string w; words >> w;) {
        heard += (heard.empty() ? "" : " ") + wordOf(w);
    }
    return heard;
}

enum class DecoyCheck { Failed, DecoyWon, Passed };

// The decoys: the phrase that won (`path`) against itself with a word replaced or added, and
// against free speech. When no decoy is in the check's path, `path` becomes that path.
DecoyCheck checkAgainstDecoys(Sphinx& main, std::vector<Segment>& path, const std::int16_t* samples, std::size_t count,
                              DecodeDiagnostics& diag) {
    std::vector<std::string> winner;
    for (const auto& seg : path) {
        if (seg.isWord()) {
            winner.push_back(seg.word);
        }
    }
    if (!installGrammar(main.ps, kCheckSearch, buildGrammar(main.ps, kCheckSearch, {&winner}, true)) ||
        !main.run(kCheckSearch, samples, count)) {
        return DecoyCheck::Failed;
    }
    int32 best = 0;
    const char* check = ps_get_hyp(main.ps, &best);
    std::vector<Segment> checkPath = main.segments();
    const bool decoyInPath = check != nullptr && std::string(check).find(kDecoyPrefix) != std::string::npos;
    const bool decoyWon = check == nullptr || (decoyInPath && !onlyBackgroundAdded(checkPath, winner, samples, count));
    if (!decoyInPath) {
        path = std::move(checkPath);
    }
    if (decoyWon) {
        diag.hypothesis = check != nullptr ? check : "";
        diag.decoyWon = true;
        return DecoyCheck::DecoyWon;
    }
    return DecoyCheck::Passed;
}

// How far the grammar's path scores below the free phone loop's, per frame of the utterance, per
// frame of its words, and for its worst word (with each segment described when `describe`); false
// when the loop hears speech in a pause of the path, which counts as a decoy's win.
bool measureGaps(const std::vector<Segment>& path, const std::vector<Segment>& loopPath, const std::int16_t* samples,
                 std::size_t count, bool describe, DecodeDiagnostics& diag) {
    const LoopScores loop(loopPath, diag.frames);
    std::int64_t grammarScore = 0;
    std::int64_t loopScore = 0;
    int wordFrames = 0;
    for (const auto& seg : path) {
        grammarScore += seg.ascr;
        const int n = seg.last - seg.first + 1;
        const double gap = loop.over(seg.first, seg.last) - static_cast<double>(seg.ascr);
        if (seg.isWord()) {
            wordFrames += n;
        }
        if (n >= kMinGapFrames) {
            diag.worstWordGap = std::max(diag.worstWordGap, gap / n);
        }
        if (describe) {
            diag.segments += seg.word + ":" + std::to_string(n) + ":" + std::to_string(static_cast<int>(gap)) + ":" +
                             std::to_string(std::lround(levelOver(samples, count, seg.first, seg.last))) + " ";
        }
    }
    for (const auto& seg : loopPath) {
        loopScore += seg.ascr;
    }
    if (speechInPause(path, loop, samples, count)) {
        diag.hypothesis += " +speech in a pause+";
        diag.decoyWon = true;
        return false;
    }
    diag.gap = diag.frames > 0 ? static_cast<double>(loopScore - grammarScore) / diag.frames : 0.0;
    diag.wordGap = wordFrames > 0 ? static_cast<double>(loopScore - grammarScore) / wordFrames : 0.0;
    return true;
}

} // namespace

std::vector<ScoredPhrase> PhraseDecoder::decode(const std::int16_t* samples, std::size_t count, int rejection,
                                                DecodeDiagnostics* diagnostics) {
    Impl& d = *m_impl;
    const auto started = std::chrono::steady_clock::now();
    const auto elapsedMs = [&] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    };
    DecodeDiagnostics diag;
    std::vector<ScoredPhrase> result{ScoredPhrase{}};
    // The phone-loop pass, beside the others on its own thread and decoder; joined before anything
    // of it is read and before decode returns, whichever way it returns.
    std::vector<Segment> loopPath;
    bool loopOk = false;
    std::thread loopPass;
    const auto runLoop = [&d, &loopPath, &loopOk](const std::int16_t* audio, std::size_t n) {
        loopOk = d.ensurePhoneLoop() && d.loop->run(kPhoneSearch, audio, n);
        if (loopOk) {
            loopPath = d.loop->segments();
        }
    };
    std::vector<std::int16_t> prepared;
    const auto finish = [&] {
        if (loopPass.joinable()) {
            loopPass.join();
        }
        if (!prepared.empty()) {
            d.kept = Impl::Kept{prepared, rejection, result};
        }
        diag.milliseconds = elapsedMs();
        if (diagnostics != nullptr) {
            *diagnostics = diag;
        }
        return result;
    };
    if (!d.hasGrammar || count < kMinSamples) {
        return finish();
    }
    prepared = prepare(samples, count);
    if (diagnostics == nullptr && d.kept && d.kept->rejection == rejection && d.kept->audio == prepared) {
        result = d.kept->result;
        return finish();
    }
    samples = prepared.data();
    count = prepared.size();
    if (d.loopBeside) {
        loopPass = std::thread(runLoop, samples, count);
    }
    // Should anything below throw, the loop pass still ends before the audio it reads goes.
    struct JoinOnExit {
        std::thread& pass;
        ~JoinOnExit() {
            if (pass.joinable()) {
                pass.join();
            }
        }
    } joinOnExit{loopPass};

    if (!d.main.run(kGrammarSearch, samples, count)) {
        return finish();
    }
    int32 best = 0;
    const char* hyp = ps_get_hyp(d.main.ps, &best);
    diag.hypothesis = hyp != nullptr ? hyp : "";
    diag.frames = ps_get_n_frames(d.main.ps);
    if (diag.hypothesis.empty()) {
        return finish();
    }
    const auto found = d.phraseByWords.find(heardWords(diag.hypothesis));
    if (found == d.phraseByWords.end()) {
        return finish();
    }
    std::vector<Segment> path = d.main.segments();
    diag.plainMs = elapsedMs();
    if (checkAgainstDecoys(d.main, path, samples, count, diag) != DecoyCheck::Passed) {
        return finish();
    }
    diag.checkMs = elapsedMs();
    if (loopPass.joinable()) {
        loopPass.join();
    } else {
        runLoop(samples, count);
    }
    if (!loopOk) {
        if (!d.loopError.empty()) {
            diag.hypothesis += " +" + d.loopError + "+";
        }
        return finish();
    }
    if (!measureGaps(path, loopPath, samples, count, diagnostics != nullptr, diag)) {
        return finish();
    }
    const std::uint16_t score =
        scoreForGap(std::max(diag.wordGap, diag.worstWordGap - kWorstGapAllowance), rejection);
    result.clear();
    for (const int id : found->second) {
        result.push_back({id, score});
    }
    return finish();
}

} // namespace platform::speech
