/*
 * Turns handle-based speech calls into work on shared database, recognizer and context objects. A
 * caller opens a database, then recognizers and contexts on it, activates contexts on a
 * recognizer, opens an acquisition and starts it; audio then goes to that recognizer, whose own
 * thread does the decoding. The tables under m_lock map handles to shared pointers, so an object
 * returned by a lookup stays alive after the lock is released, even if another call closes its
 * handle meanwhile. Failures with a detail are stored per handle and read back through
 * asrGetErrorText.
 */
#include "platform/speech/SphinxEngine.h"
#include "platform/speech/AsrInfoBuffer.h"

#include "platform/core/WholeFile.h"
#include "platform/core/WindowsPath.h"
#include "platform/speech/SphinxRecognizer.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace platform::speech {
namespace {

// The size passed on counts the terminating zero, so "en" is handed over as 3 bytes.
std::int32_t giveText(const std::string& text, void* buffer, std::uint32_t* size) {
    return giveBytes(text.c_str(), text.size() + 1, buffer, size);
}

} // namespace

SphinxEngine::SphinxEngine(MessageSink sink, std::optional<audio::CaptureOptions> microphone)
    : m_sink(std::move(sink)), m_microphone(std::move(microphone)) {}

// Empties the table under the lock and closes afterwards, because close joins a worker thread and
// may have to wait for a running decode.
SphinxEngine::~SphinxEngine() {
    std::map<AsrHandle, std::shared_ptr<Recognizer>> recognizers;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        recognizers.swap(m_recognizers);
    }
    for (auto& [handle, rec] : recognizers) {
        rec->close();
    }
}

// Takes no lock itself: callers hold m_lock. One counter serves databases, recognizers and
// contexts, so a number never means two things and m_errors can be keyed by the handle alone.
AsrHandle SphinxEngine::newHandle() {
    return m_next++;
}

// Locks m_lock, which is not recursive, so it must not be called with that lock held. A handle
// keeps its latest failure only; failed database opens, which have no handle yet, are stored under
// 0.
std::int32_t SphinxEngine::fail(AsrHandle handle, std::int32_t code, std::string detail) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_errors[handle] = {code, std::move(detail)};
    return code;
}

// Returns null for an unknown handle. The returned pointer shares ownership, so the caller can go
// on using the object without the lock.
std::shared_ptr<SphinxEngine::Database> SphinxEngine::database(AsrHandle handle) {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto it = m_databases.find(handle);
    return it == m_databases.end() ? nullptr : it->second;
}

std::shared_ptr<SphinxEngine::Recognizer> SphinxEngine::recognizer(AsrHandle handle) {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto it = m_recognizers.find(handle);
    return it == m_recognizers.end() ? nullptr : it->second;
}

std::shared_ptr<SphinxEngine::Context> SphinxEngine::context(AsrHandle handle) {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto it = m_contexts.find(handle);
    return it == m_contexts.end() ? nullptr : it->second;
}

// Returns the new handle or, on failure, the error code in its place. The database kept in
// m_lastClosed is taken out here whether or not it can be reused, so it is offered to one open at
// most.
AsrHandle SphinxEngine::asrDbOpen(const char* path) {
    if (path == nullptr) {
        return fail(0, kAsrInvalidArgument, "no database path");
    }
    std::unique_ptr<SpeechDatabase> previous;
    {
        std::shared_ptr<Database> closed;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            closed.swap(m_lastClosed);
        }
        // Only when nothing else holds it: its recognizers' workers have ended.
        if (closed && closed.use_count() == 1) {
            // Moving the data out is possible because this pointer is the sole owner: no
            // recognizer is left that could find the database without its data.
            previous = std::move(closed->data);
        }
    }
    std::unique_ptr<SpeechDatabase> data;
    std::string detail;
    // Opening runs without m_lock, so other calls are not held up while it loads; the entry is
    // published only after it has succeeded.
    if (const std::int32_t code = SpeechDatabase::open(path, data, detail, std::move(previous)); code != kAsrOk) {
        return fail(0, code, detail);
    }
    auto db = std::make_shared<Database>();
    db->data = std::move(data);
    std::lock_guard<std::mutex> lock(m_lock);
    db->handle = newHandle();
    m_databases[db->handle] = db;
    return db->handle;
}

// Takes the database and everything opened on it out of the tables in one locked step, so no later
// lookup finds a recognizer or context whose database is gone. The recognizers are closed after
// that, outside the lock.
std::int32_t SphinxEngine::asrDbClose(AsrHandle database) {
    std::vector<std::shared_ptr<Recognizer>> closing;
    std::shared_ptr<Database> dropped; // the one kept before, freed outside the lock
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto found = m_databases.find(database);
        if (found == m_databases.end()) {
            return kAsrInvalidHandle;
        }
        // The entry is moved, not destroyed: m_lastClosed now holds it for the next open.
        // Recognizers still being closed have their own shared pointer to it.
        dropped = std::exchange(m_lastClosed, std::move(found->second));
        m_databases.erase(found);
        // What was opened on the database goes with it.
        for (auto it = m_recognizers.begin(); it != m_recognizers.end();) {
            if (it->second->databaseHandle() == database) {
                closing.push_back(it->second);
                it = m_recognizers.erase(it);
            } else {
                ++it;
            }
        }
        // This drops the table's share of the contexts. A recognizer that has one active keeps it
        // alive through its own list until it lets go.
        std::erase_if(m_contexts, [&](const auto& entry) { return entry.second->database == database; });
    }
    for (auto& rec : closing) {
        rec->close();
    }
    return kAsrOk;
}

std::int32_t SphinxEngine::asrDbGetInfo(AsrHandle database, std::int32_t item, void* buffer, std::uint32_t* size) {
    const auto db = this->database(database);
    if (!db) {
        return kAsrInvalidHandle;
    }
    const DatabaseSettings& settings = db->data->settings();
    switch (item) {
    case kDbItemLanguage: return giveText(settings.language, buffer, size);
    case kDbItemEnvironment: return giveText(settings.environment, buffer, size);
    case kDbItemFormats:
        return giveBytes(settings.formats.data(), settings.formats.size() * sizeof(WaveFormat), buffer, size);
    case kDbItemFormatCount: {
        // The count is copied to a 32-bit local first, because giveBytes takes an address and the
        // vector's own size may be wider.
        const auto count = static_cast<std::uint32_t>(settings.formats.size());
        return giveBytes(&count, sizeof count, buffer, size);
    }
    default: return fail(database, kAsrUnknownItem, "item " + std::to_string(item));
    }
}

// The recognizer's constructor starts its worker thread at once; it sleeps until audio is queued.
AsrHandle SphinxEngine::asrRecOpen(AsrHandle database, const char*, WindowHandle window, std::int32_t, std::int32_t) {
    const auto db = this->database(database);
    if (!db) {
        return kAsrInvalidHandle;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    const AsrHandle handle = newHandle();
    m_recognizers[handle] = std::make_shared<Recognizer>(handle, db, window, m_sink, m_microphone);
    return handle;
}

// Removing the table entry first makes a second close of the same handle return kAsrInvalidHandle
// instead of closing twice. The local pointer keeps the object alive for the join below.
std::int32_t SphinxEngine::asrRecClose(AsrHandle recognizer) {
    std::shared_ptr<Recognizer> rec;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto it = m_recognizers.find(recognizer);
        if (it == m_recognizers.end()) {
            return kAsrInvalidHandle;
        }
        rec = it->second;
        m_recognizers.erase(it);
    }
    rec->close();
    return kAsrOk;
}

std::int32_t SphinxEngine::asrRecSetMode(AsrHandle recognizer, std::int32_t mode) {
    const auto rec = this->recognizer(recognizer);
    if (!rec) {
        return kAsrInvalidHandle;
    }
    if (const std::int32_t code = rec->setMode(mode); code != kAsrOk) {
        return fail(recognizer, code, "mode " + std::to_string(mode));
    }
    return kAsrOk;
}

std::int32_t SphinxEngine::asrRecGetMode(AsrHandle recognizer, std::int32_t* mode) {
    const auto rec = this->recognizer(recognizer);
    if (!rec) {
        return kAsrInvalidHandle;
    }
    if (mode == nullptr) {
        return kAsrInvalidArgument;
    }
    *mode = rec->mode();
    return kAsrOk;
}

std::int32_t SphinxEngine::asrRecSetParameter(AsrHandle recognizer, std::int32_t id, const void* value, std::uint32_t size) {
    const auto rec = this->recognizer(recognizer);
    if (!rec) {
        return kAsrInvalidHandle;
    }
    // The size must be exactly that of a 32-bit integer; a shorter or longer value is refused
    // rather than cut or padded.
    if (value == nullptr || size != sizeof(std::int32_t)) {
        return fail(recognizer, kAsrBadParameter, "parameter " + std::to_string(id) + " needs a 32-bit value");
    }
    std::int32_t v = 0;
    // Copied byte by byte because the caller's pointer need not be aligned for an integer.
    std::memcpy(&v, value, sizeof v);
    if (const std::int32_t code = rec->setParameter(id, v); code != kAsrOk) {
        return fail(recognizer, code, "parameter " + std::to_string(id));
    }
    return kAsrOk;
}

// Loads the grammar file named after the context, checks every word against the decoder's
// dictionary and publishes the context only when all of that has succeeded. A failure on the way
// leaves the tables as they were, apart from the stored error detail.
AsrHandle SphinxEngine::asrCtxOpen(AsrHandle database, const char* databaseName, const char* contextName, std::int32_t) {
    const auto db = this->database(database);
    if (!db) {
        return kAsrInvalidHandle;
    }
    if (databaseName == nullptr || contextName == nullptr || *contextName == '\0') {
        return fail(database, kAsrInvalidArgument, "no context name");
    }
    const std::string name = contextName;
    // The name comes from course data: it may only name a grammar inside the database folder.
    const auto file = confinePath(db->data->folder(), name + ".bnf");
    if (!file) {
        return fail(database, kAsrInvalidArgument, "context name \"" + name + "\"");
    }
    std::string text;
    if (const std::error_code failed = readWholeFile(*file, text)) {
        return fail(database, kAsrGrammarNotFound, file->string() + " " + readErrorText(failed));
    }
    BnfError error;
    auto grammar = parseBnf(text, error);
    if (!grammar) {
        // The kind of failure is told from the parser's wording. A limit message must keep the
        // words "more than", or it would be reported as a syntax error.
        const std::int32_t code =
            error.message.find("more than") != std::string::npos ? kAsrGrammarTooLarge : kAsrGrammarSyntax;
        return fail(database, code, file->filename().string() + " line " + std::to_string(error.line) + ": " + error.message);
    }
    auto ctx = std::make_shared<Context>();
    ctx->database = database;
    ctx->name = name;
    {
        // The decoder is shared with the recognizers' workers, so the lookups need its lock. The
        // fail call inside takes m_lock as well, which fixes the order: decoder lock first, then
        // m_lock, never the other way round.
        std::lock_guard<std::mutex> decoderLock(db->data->decoderLock());
        for (auto& phrase : grammar->phrases) {
            auto words = PhraseDecoder::wordsOf(phrase.text);
            if (words.empty()) {
                continue; // nothing the recognizer could hear
            }
            for (const auto& word : words) {
                // One unknown word refuses the whole context, even if the other phrases could be
                // recognized.
                if (!db->data->decoder().knowsWord(word)) {
                    return fail(database, kAsrUnknownWord,
                                "\"" + word + "\" in " + file->filename().string() + " (add it to additions.dict)");
                }
            }
            // phrases and words grow together: entry i of one belongs to entry i of the other, and
            // the recognizer relies on that when it loads the grammar. A skipped phrase must be
            // left out of both.
            ctx->phrases.push_back(std::move(phrase));
            ctx->words.push_back(std::move(words));
        }
    }
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_databases.count(database) == 0) {
        return kAsrInvalidHandle; // closed meanwhile
    }
    ctx->handle = newHandle();
    m_contexts[ctx->handle] = ctx;
    return ctx->handle;
}

std::int32_t SphinxEngine::asrCtxClose(AsrHandle context, std::int32_t) {
    std::vector<std::shared_ptr<Recognizer>> recognizers;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_contexts.erase(context) == 0) {
            return kAsrInvalidHandle;
        }
        // Copies the list so that forgetContext, which takes each recognizer's own lock, runs
        // after m_lock is released.
        for (auto& [handle, rec] : m_recognizers) {
            recognizers.push_back(rec);
        }
    }
    // A context closed while active simply leaves the active set.
    for (auto& rec : recognizers) {
        rec->forgetContext(context);
    }
    return kAsrOk;
}

// Replaces the whole active set. The list is checked completely before the recognizer is touched,
// so one bad entry leaves the former set active; a count of 0 clears it.
std::int32_t SphinxEngine::asrRecCtxActivate(AsrHandle recognizer, const ContextEntry* entries, std::int32_t count, std::int32_t) {
    const auto rec = this->recognizer(recognizer);
    if (!rec) {
        return kAsrInvalidHandle;
    }
    if (count < 0 || (count > 0 && entries == nullptr)) {
        return fail(recognizer, kAsrInvalidArgument, "activation list");
    }
    std::vector<std::shared_ptr<Context>> active;
    std::set<AsrHandle> seen;
    for (std::int32_t i = 0; i < count; ++i) {
        const auto ctx = context(entries[i].context);
        // A context opened on another database is refused like an unknown one, since its words
        // were checked against that other database's dictionary.
        if (!ctx || ctx->database != rec->databaseHandle()) {
            return fail(recognizer, kAsrInvalidHandle, "context " + std::to_string(entries[i].context));
        }
        // Repeated handles count once and the first position is kept: the list 205, 206, 205
        // activates 205 and 206.
        if (seen.insert(ctx->handle).second) {
            active.push_back(ctx);
        }
    }
    return rec->activate(std::move(active));
}

// Gives the context name and then the result text of each phrase, every one ended by a zero, with
// one more zero to close the list.
std::int32_t SphinxEngine::asrCtxGetInfo(AsrHandle recognizer, AsrHandle context, std::int32_t, void* buffer, std::uint32_t* size) {
    const auto ctx = this->context(context);
    if (!ctx) {
        return kAsrInvalidHandle;
    }
    (void)recognizer;
    std::string texts = ctx->name;
    texts += '\0';
    for (const auto& phrase : ctx->phrases) {
        texts += phrase.resultText();
        texts += '\0';
    }
    // The extra byte is the string's own terminator. Name "menu" with the single text "yes" gives
    // 5 + 4 + 1 = 10 bytes.
    return giveBytes(texts.data(), texts.size() + 1, buffer, size);
}

std::int32_t SphinxEngine::asrRecAcqOpen(AsrHandle recognizer, const WaveFormat* format, std::int32_t source) {
    const auto rec = this->recognizer(recognizer);
    if (!rec) {
        return kAsrInvalidHandle;
    }
    std::string detail;
    if (const std::int32_t code = rec->acqOpen(format, source, detail); code != kAsrOk) {
        return fail(recognizer, code, detail);
    }
    return kAsrOk;
}

std::int32_t SphinxEngine::asrRecStart(AsrHandle recognizer, WindowHandle, std::int32_t) {
    const auto rec = this->recognizer(recognizer);
    if (!rec) {
        return kAsrInvalidHandle;
    }
    return rec->start();
}

std::int32_t SphinxEngine::asrRecAcqWaveBuffer(AsrHandle recognizer, const void* bytes, std::uint32_t count) {
    const auto rec = this->recognizer(recognizer);
    if (!rec) {
        return kAsrInvalidHandle;
    }
    std::string detail;
    const std::int32_t code = rec->waveBuffer(static_cast<const std::uint8_t*>(bytes), count, detail);
    // An ignored buffer is passed back as its own code but stores no detail, so it does not
    // overwrite the last real failure of this recognizer.
    if (code != kAsrOk && code != kAsrBufferIgnored) {
        return fail(recognizer, code, detail);
    }
    return code;
}

std::int32_t SphinxEngine::asrRecBreak(AsrHandle recognizer) {
    const auto rec = this->recognizer(recognizer);
    return rec ? rec->breakListening() : kAsrInvalidHandle;
}

std::int32_t SphinxEngine::asrRecStop(AsrHandle recognizer) {
    const auto rec = this->recognizer(recognizer);
    return rec ? rec->stop() : kAsrInvalidHandle;
}

std::int32_t SphinxEngine::asrRecAcqClose(AsrHandle recognizer) {
    const auto rec = this->recognizer(recognizer);
    return rec ? rec->acqClose() : kAsrInvalidHandle;
}

std::int32_t SphinxEngine::asrRecGetState(AsrHandle recognizer, std::int32_t* state) {
    const auto rec = this->recognizer(recognizer);
    if (!rec) {
        return kAsrInvalidHandle;
    }
    if (state == nullptr) {
        return kAsrInvalidArgument;
    }
    *state = rec->state();
    return kAsrOk;
}

// The handle is not looked up in the object tables, so details can still be read after a close,
// and under 0 after a failed database open.
std::int32_t SphinxEngine::asrGetErrorText(AsrHandle handle, std::int32_t, std::int32_t code, char* buffer, std::uint32_t* size) {
    if (size == nullptr) {
        return kAsrInvalidArgument;
    }
    std::string text = asrErrorText(code);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto it = m_errors.find(handle);
        // The detail is added only if the handle's latest failure had this very code; otherwise
        // the caller gets the general text alone.
        if (it != m_errors.end() && it->second.first == code && !it->second.second.empty()) {
            text += ": " + it->second.second;
        }
    }
    const auto needed = static_cast<std::uint32_t>(text.size() + 1);
    // A null buffer asks for the size only.
    if (buffer == nullptr) {
        *size = needed;
        return kAsrOk;
    }
    if (*size == 0) {
        *size = needed;
        return kAsrBufferTooSmall;
    }
    // Message boxes have fixed buffers: a long text is cut rather than lost.
    const std::size_t n = std::min<std::size_t>(text.size(), *size - 1);
    // With room for 10 bytes and a text of 20 characters, 9 are copied, the zero goes to index 9
    // and the size comes back as 21. The call still returns kAsrOk, so the size is how a caller
    // notices the cut.
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    *size = needed;
    return kAsrOk;
}

} // namespace platform::speech
