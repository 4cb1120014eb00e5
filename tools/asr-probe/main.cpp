// asr-probe DBDIR CONTEXT FILE.wav...
// Recognises each wave file against the grammar CONTEXT of the speech database DBDIR (several
// contexts may be given as A+B, all active at once) and prints one line per file: the file, the
// best phrase (or ###), its action and its score. With -v it also prints the n-best entries.
//
// asr-probe --check-grammar FILE.bnf...
// Reads each grammar file as the recognizer reads it: it must parse, expand to at most 5000
// phrases and be named (by "!grammar") as its file is, without ".bnf". Prints "FILE\tNAME\tPHRASES"
// for each good file and "FILE:LINE: what" for each fault; exit status 1 when any file is faulty.
#include "platform/core/WholeFile.h"
#include "platform/speech/BnfGrammar.h"
#include "platform/speech/SphinxEngine.h"
#include "tools/ToolMain.h"
#include "tools/WholeWave.h"
#include "tools/asr-probe/ResultWait.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

using namespace platform::speech;

namespace {

// Checks grammar files, or feeds wave files to a speech engine and prints what it recognised. The
// engine hands its messages to a callback that posts them into a mailbox, and the main flow takes
// them out while it waits for a result. The database is opened first, then its contexts and a
// recognizer that has them all active; each file then goes through open, start, feed, stop, wait
// and close on that one recognizer. Faults in single files are counted and the run goes on, ending
// with status 1; wrong usage gives 2.
class Mailbox {
public:
    void post(EngineMessage&& m) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_messages.push_back(std::move(m));
        m_wake.notify_all();
    }
    // Waits until a message is there or the timeout ends; a timeout of zero only looks. The
    // condition is tested before sleeping and after each wake, so a message posted earlier is not
    // missed. On false, `m` is left as it was.
    bool take(EngineMessage& m, std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(m_lock);
        if (!m_wake.wait_for(lock, timeout, [this] { return !m_messages.empty(); })) {
            return false;
        }
        m = std::move(m_messages.front());
        m_messages.pop_front();
        return true;
    }

private:
    std::mutex m_lock; // guards m_messages
    std::condition_variable m_wake;
    std::deque<EngineMessage> m_messages;
};

std::string errorText(Engine& engine, AsrHandle handle, std::int32_t code) {
    char buffer[512];
    std::uint32_t size = sizeof buffer;
    engine.asrGetErrorText(handle, 0, code, buffer, &size);
    return buffer;
}

// The line of a grammar text that names it ("!grammar"), 1 when none does.
int grammarNameLine(const std::string& text) {
    int line = 1;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // Near the end of the text compare looks at fewer than eight characters and simply finds
        // no match. For "x\n!grammar" the newline raises the count first, so the answer is 2.
        if (text.compare(at, 8, "!grammar") == 0) return line;
        if (text[at] == '\n') ++line;
    }
    return 1;
}

int checkGrammars(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: asr-probe --check-grammar FILE.bnf...\n");
        return 2;
    }
    int failures = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string file = argv[i];
        std::vector<std::uint8_t> bytes;
        if (const std::error_code failed = platform::readWholeFile(file, bytes)) {
            std::printf("%s:0: %s\n", file.c_str(), platform::readErrorText(failed).c_str());
            ++failures;
            continue;
        }
        const std::string text(bytes.begin(), bytes.end());
        BnfError error;
        const auto grammar = parseBnf(text, error, kMaxGrammarPhrases);
        if (!grammar) {
            std::printf("%s:%d: %s\n", file.c_str(), error.line, error.message.c_str());
            ++failures;
            continue;
        }
        // Only the last extension is dropped: "a.b.bnf" must hold a grammar named "a.b". The
        // comparison minds upper and lower case.
        const std::string stem = std::filesystem::path(file).stem().string();
        if (grammar->name != stem) {
            std::printf("%s:%d: the grammar is named \"%s\", its file \"%s\"\n", file.c_str(), grammarNameLine(text),
                        grammar->name.c_str(), stem.c_str());
            ++failures;
            continue;
        }
        if (grammar->phrases.empty()) {
            std::printf("%s:1: the grammar holds no phrase\n", file.c_str());
            ++failures;
            continue;
        }
        std::printf("%s\t%s\t%zu\n", file.c_str(), grammar->name.c_str(), grammar->phrases.size());
    }
    return failures == 0 ? 0 : 1;
}

int run(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--check-grammar") == 0) {
        return checkGrammars(argc, argv);
    }
    bool verbose = false;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        // The flag may stand anywhere among the arguments; what is left keeps its order: database,
        // contexts, files.
        if (std::strcmp(argv[i], "-v") == 0) {
            verbose = true;
        } else {
            args.emplace_back(argv[i]);
        }
    }
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: asr-probe [-v] DBDIR CONTEXT[+CONTEXT...] FILE.wav...\n");
        return 2;
    }
    Mailbox mailbox;
    // The callback holds a reference to the mailbox, so the mailbox is declared first and outlives
    // the engine.
    SphinxEngine engine([&](EngineMessage&& m) { mailbox.post(std::move(m)); });
    const AsrHandle db = engine.asrDbOpen(args[0].c_str());
    // One return value carries either a handle or an error code: anything below kFirstHandle is
    // the code, which is passed on for its text.
    if (db < kFirstHandle) {
        std::fprintf(stderr, "asr-probe: %s\n", errorText(engine, 0, db).c_str());
        return 1;
    }
    std::vector<ContextEntry> contexts;
    std::stringstream names(args[1]);
    std::string name;
    // "A+B" gives A and B. An empty name between two plus signs is still tried as a context, and
    // one context that fails to open ends the whole run.
    while (std::getline(names, name, '+')) {
        const AsrHandle ctx = engine.asrCtxOpen(db, args[0].c_str(), name.c_str(), 0);
        if (ctx < kFirstHandle) {
            std::fprintf(stderr, "asr-probe: %s\n", errorText(engine, db, ctx).c_str());
            return 1;
        }
        ContextEntry entry;
        entry.context = ctx;
        // A name longer than the field is cut to fit and still ends in a zero byte.
        std::snprintf(entry.text, sizeof entry.text, "%s", name.c_str());
        contexts.push_back(entry);
    }
    const AsrHandle rec = engine.asrRecOpen(db, "", 1, 0, 0);
    engine.asrRecSetMode(rec, kModePushToTalk);
    engine.asrRecCtxActivate(rec, contexts.data(), static_cast<std::int32_t>(contexts.size()), 0);
    WaveFormat format;
    // The three numbers must agree: 16000 samples a second of 2 bytes each make 32000 bytes a
    // second.
    format.nSamplesPerSec = 16000;
    format.nAvgBytesPerSec = 32000;
    format.nBlockAlign = 2;
    int failures = 0;
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string& file = args[i];
        // Only a whole RIFF WAVE file is heard: anything else would be taken for sound.
        std::string why;
        // The parsed wave is dropped, as this call serves only as a check. The engine is given the
        // file's own bytes, header included, which are read again below.
        if (!tools::readWholeWave(file, why)) {
            std::printf("%s\terror: %s\n", file.c_str(), why.c_str());
            ++failures;
            continue;
        }
        std::vector<std::uint8_t> bytes;
        if (const std::error_code failed = platform::readWholeFile(file, bytes)) {
            std::printf("%s\terror: the file %s\n", file.c_str(), platform::readErrorText(failed).c_str());
            ++failures;
            continue;
        }
        engine.asrRecAcqOpen(rec, &format, kSourceProgramBuffers);
        engine.asrRecStart(rec, 1, 0);
        std::int32_t code = engine.asrRecAcqWaveBuffer(rec, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        // Stopping is tried only when the sound was accepted, so `code` keeps the first failure
        // for the error line.
        if (code == kAsrOk) {
            code = engine.asrRecStop(rec);
        }
        bool printed = false;
        if (code == kAsrOk) {
            EngineMessage m;
            const auto take = [&](EngineMessage& out, std::chrono::milliseconds wait) { return mailbox.take(out, wait); };
            const auto state = [&] {
                std::int32_t current = 0;
                engine.asrRecGetState(rec, &current);
                return current;
            };
            // Thirty seconds is the limit for one file; an idle recognizer with an empty mailbox
            // ends the wait sooner.
            if (asrprobe::waitForResult(take, state, m, std::chrono::seconds(30))) {
                const auto* result = reinterpret_cast<const ASRResult*>(m.lParam);
                const char* text = result->texts;
                // The texts lie one behind another, each ended by a zero byte, while the scores
                // are indexed by `n`. Without -v the loop stops after the first, best entry.
                for (std::uint16_t n = 0; n < result->count && (n == 0 || verbose); ++n) {
                    std::string phrase = text;
                    std::string action;
                    // "open door<42>" is split into the phrase "open door" and the action "42".
                    // With no closing bracket the action runs to the end of the text, and with no
                    // opening one it stays empty. The action is copied out before the phrase is
                    // shortened, which would cut it off.
                    if (const auto lt = phrase.find('<'); lt != std::string::npos) {
                        action = phrase.substr(lt + 1, phrase.find('>', lt) == std::string::npos ? std::string::npos
                                                                                                   : phrase.find('>', lt) - lt - 1);
                        phrase.resize(lt);
                    }
                    std::printf("%s%s\t%s\t%s\t%u\n", n == 0 ? "" : "  ", file.c_str(), phrase.c_str(), action.c_str(),
                                static_cast<unsigned>(result->scores[n]));
                    // Steps over the text and its zero byte: from "yes<1>" the next entry is 7
                    // bytes on.
                    text += std::strlen(text) + 1;
                }
                printed = true;
            }
        }
        // With `code` still good, the wait ended without a result, so there is no engine error to
        // look up; otherwise the engine is asked for the text of the code.
        if (!printed && code == kAsrOk) {
            std::printf("%s\terror: the recognizer stopped without a result\n", file.c_str());
            ++failures;
        } else if (!printed) {
            std::printf("%s\terror %d: %s\n", file.c_str(), code, errorText(engine, rec, code).c_str());
            ++failures;
        }
        engine.asrRecAcqClose(rec);
        EngineMessage m;
        // Empties the mailbox without waiting, so that a message left from this file is not taken
        // for the next file's result.
        while (mailbox.take(m, std::chrono::milliseconds(0))) {
        }
    }
    // The recognizer was opened on the database, so it is closed before it.
    engine.asrRecClose(rec);
    engine.asrDbClose(db);
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    // An exception that escapes run also ends in status 1, the same as a faulty file.
    return tools::runTool("asr-probe", [&] { return run(argc, argv); });
}
