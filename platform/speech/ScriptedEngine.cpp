/*
 * Plays a speech engine from a script: results, failures, language and formats are set beforehand,
 * and what the audio says has no influence on the answer. The API calls other than asrRecGetState
 * and asrGetErrorText first pass through scripted, which logs them and may return a queued failure
 * before any argument is checked. Recognizers and contexts belong to a database and disappear with
 * it. An utterance is triggered by speak, by the end of wave data or by asrRecStop, and deliver
 * turns it into state messages and one result. One mutex guards all of this; the private helpers
 * expect it to be held and must not lock it again.
 */
#include "platform/speech/ScriptedEngine.h"
#include "platform/speech/AsrInfoBuffer.h"

#include "platform/speech/RecognizerStates.h"

#include <algorithm>
#include <cstring>

namespace platform::speech {

// A recognizer with the database it was opened on, which asrDbClose uses to find it.
struct ScriptedEngine::Recognizer {
    Recognizer(AsrHandle handle, AsrHandle db, WindowHandle window, MessageSink sink)
        : database(db), states(handle, window, std::move(sink)) {}
    AsrHandle database;
    RecognizerStates states;
    // Active contexts in the order given, without duplicates. The first one receives results that
    // name no context. Whoever changes the list must also call setContexts, or the state no longer
    // matches it.
    std::vector<AsrHandle> active;
    // Whether samples arrived since the last start or result; asrRecStop decides by it if there is
    // something to decode.
    bool heardAudio = false;
};

ScriptedEngine::ScriptedEngine(MessageSink sink) : m_sink(std::move(sink)), m_formats{pcm16Format(16000)} {}
ScriptedEngine::~ScriptedEngine() = default;

// One list is one utterance's answer, and the lists are used up first in, first out. An empty list
// still takes its turn and produces the "###" entry.
void ScriptedEngine::queueResult(std::vector<Entry> entries) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_results.push_back(std::move(entries));
}

// `operation` is the bare function name, such as "asrRecStart". Codes queue up per name, one for
// each call, and a queued kAsrOk lets a call through: kAsrOk followed by an error makes the second
// call fail.
void ScriptedEngine::failNext(const std::string& operation, std::int32_t code) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_failures[operation].push_back(code);
}

void ScriptedEngine::setLanguage(std::string language) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_language = std::move(language);
}

void ScriptedEngine::setFormats(std::vector<WaveFormat> formats) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_formats = std::move(formats);
}

void ScriptedEngine::setSharedContexts(bool shared) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_sharedContexts = shared;
}

std::vector<std::string> ScriptedEngine::calls() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_calls;
}

// If several contexts carry the name, the last one visited wins; 0 means none has it.
AsrHandle ScriptedEngine::contextHandle(const std::string& name) const {
    std::lock_guard<std::mutex> lock(m_lock);
    AsrHandle found = 0;
    for (const auto& [handle, context] : m_contexts)
        if (context.second == name) found = handle;
    return found;
}

std::vector<std::string> ScriptedEngine::contextNames() const {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<std::string> names;
    for (const auto& [handle, context] : m_contexts) {
        names.push_back(context.second);
    }
    return names;
}

std::size_t ScriptedEngine::openDatabases() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_databases.size();
}

std::size_t ScriptedEngine::openRecognizers() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_recognizers.size();
}

// Logs the call even when it is about to fail. The failure is looked up by the text before the
// bracket, so "asrRecSetMode(3,1)" uses the queue of "asrRecSetMode".
std::int32_t ScriptedEngine::scripted(const std::string& call) {
    m_calls.push_back(call);
    const auto name = call.substr(0, call.find('('));
    auto it = m_failures.find(name);
    if (it == m_failures.end() || it->second.empty()) {
        return kAsrOk;
    }
    const std::int32_t code = it->second.front();
    it->second.pop_front();
    return code;
}

// The pointer is good only while the lock is held, since closing the recognizer or its database
// destroys the object.
ScriptedEngine::Recognizer* ScriptedEngine::find(AsrHandle handle) {
    const auto it = m_recognizers.find(handle);
    return it == m_recognizers.end() ? nullptr : it->second.get();
}

// Plays one utterance: Run, Processing, the result, then the resting state. The callers make sure
// that the recognizer is listening and has active contexts, so it settles in Sleep, or in Idle
// with `stopAfter`.
void ScriptedEngine::deliver(Recognizer& rec, bool stopAfter) {
    rec.states.enter(kStateRun);
    rec.states.enter(kStateProcessing);
    std::vector<Entry> entries;
    if (!m_results.empty()) {
        entries = std::move(m_results.front());
        m_results.pop_front();
    }
    // A drained queue and a queued empty list both end up here, so the result message has at least
    // one entry.
    if (entries.empty()) {
        entries.push_back({"###", 0, 0});
    }
    auto payload = std::make_shared<ResultPayload>();
    for (const auto& e : entries) {
        // Context 0 in a scripted entry stands for the first active context, which lets a script
        // be written before the handles are known.
        payload->add(e.context != 0 ? e.context : (rec.active.empty() ? 0 : rec.active.front()), e.text, e.score);
    }
    // lParam is a bare pointer into the payload. Passing the payload along with it keeps the
    // record alive after this function returns.
    const auto lParam = reinterpret_cast<std::intptr_t>(payload->finish());
    rec.states.post(ASRM_RESULT, static_cast<std::uintptr_t>(rec.states.handle()), lParam, payload);
    rec.heardAudio = false;
    if (stopAfter) {
        // Has to come before settle: with the listening flag still set, the state would return to
        // Sleep instead of Idle.
        rec.states.endListening();
    }
    rec.states.settle();
}

// Triggers an utterance without any audio. When it returns false nothing is posted and the queued
// result stays for the next one.
bool ScriptedEngine::speak(AsrHandle recognizer) {
    std::lock_guard<std::mutex> lock(m_lock);
    Recognizer* rec = find(recognizer);
    if (rec == nullptr || !rec->states.listening() || rec->active.empty()) {
        return false;
    }
    deliver(*rec, rec->states.mode() == kModeAutomaticStop);
    return true;
}

// Only posts the message: the recognizer keeps its state and goes on listening. The code is cut to
// 16 bits to fit into lParam, and an unknown handle is ignored.
void ScriptedEngine::postError(AsrHandle recognizer, std::int32_t code, std::uint16_t detail) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (Recognizer* rec = find(recognizer)) {
        rec->states.post(ASRM_ERROR, static_cast<std::uintptr_t>(recognizer),
                         makeLParam(static_cast<std::uint16_t>(code), detail));
    }
}

void ScriptedEngine::postState(AsrHandle recognizer, std::int32_t state, std::uint16_t parameter) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (Recognizer* rec = find(recognizer)) {
        rec->states.force(state, parameter);
    }
}

// The return value is either the new handle or an error code. A null path is logged as an empty
// one and refused only after a scripted failure had its chance.
AsrHandle ScriptedEngine::asrDbOpen(const char* path) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (const auto code = scripted("asrDbOpen(" + std::string(path ? path : "") + ")"); code != kAsrOk) {
        return code;
    }
    if (path == nullptr) {
        return kAsrInvalidArgument;
    }
    // Databases, recognizers and contexts draw from the same counter, so a number handed out for
    // one kind is not reused for another.
    const AsrHandle h = m_next++;
    m_databases[h] = path;
    return h;
}

std::int32_t ScriptedEngine::asrDbClose(AsrHandle database) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (const auto code = scripted("asrDbClose(" + std::to_string(database) + ")"); code != kAsrOk) {
        return code;
    }
    // An unknown or already closed handle stops here, before any recognizer or context is removed.
    if (m_databases.erase(database) == 0) {
        return kAsrInvalidHandle;
    }
    // What was opened on the database goes with it.
    std::erase_if(m_recognizers, [&](const auto& e) { return e.second->database == database; });
    std::erase_if(m_contexts, [&](const auto& e) { return e.second.first == database; });
    return kAsrOk;
}

std::int32_t ScriptedEngine::asrDbGetInfo(AsrHandle database, std::int32_t item, void* buffer, std::uint32_t* size) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (const auto code = scripted("asrDbGetInfo(" + std::to_string(database) + "," + std::to_string(item) + ")");
        code != kAsrOk) {
        return code;
    }
    if (m_databases.count(database) == 0) {
        return kAsrInvalidHandle;
    }
    static const char environment[] = "Desktop";
    const auto count = static_cast<std::uint32_t>(m_formats.size());
    switch (item) {
    // The size counts the terminating zero, so the caller receives a complete C string.
    case kDbItemLanguage: return giveBytes(m_language.c_str(), m_language.size() + 1, buffer, size);
    case kDbItemEnvironment: return giveBytes(environment, sizeof environment, buffer, size);
    case kDbItemFormats: return giveBytes(m_formats.data(), m_formats.size() * sizeof(WaveFormat), buffer, size);
    // The number of formats, from which a caller can work out the buffer for kDbItemFormats: the
    // count times sizeof(WaveFormat).
    case kDbItemFormatCount: return giveBytes(&count, sizeof count, buffer, size);
    default: return kAsrUnknownItem;
    }
}

AsrHandle ScriptedEngine::asrRecOpen(AsrHandle database, const char*, WindowHandle window, std::int32_t, std::int32_t) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (const auto code = scripted("asrRecOpen(" + std::to_string(database) + ")"); code != kAsrOk) {
        return code;
    }
    if (m_databases.count(database) == 0) {
        return kAsrInvalidHandle;
    }
    const AsrHandle h = m_next++;
    // A new recognizer begins in Boot, and no state message is posted for that.
    m_recognizers[h] = std::make_unique<Recognizer>(h, database, window, m_sink);
    return h;
}

std::int32_t ScriptedEngine::asrRecClose(AsrHandle recognizer) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (const auto code = scripted("asrRecClose(" + std::to_string(recognizer) + ")"); code != kAsrOk) {
        return code;
    }
    // The contexts it had active stay open, because they belong to the database.
    return m_recognizers.erase(recognizer) == 0 ? kAsrInvalidHandle : kAsrOk;
}

std::int32_t ScriptedEngine::asrRecSetMode(AsrHandle recognizer, std::int32_t mode) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (const auto code = scripted("asrRecSetMode(" + std::to_string(recognizer) + "," + std::to_string(mode) + ")");
        code != kAsrOk) {
        return code;
    }
    Recognizer* rec = find(recognizer);
    if (rec == nullptr) {
        return kAsrInvalidHandle;
    }
    return rec->states.setMode(mode);
}

std::int32_t ScriptedEngine::asrRecGetMode(AsrHandle recognizer, std::int32_t* mode) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (const auto code = scripted("asrRecGetMode(" + std::to_string(recognizer) + ")"); code != kAsrOk) {
        return code;
    }
    Recognizer* rec = find(recognizer);
    if (rec == nullptr || mode == nullptr) {
        // With both arguments bad, the handle is the one reported.
        return rec == nullptr ? kAsrInvalidHandle : kAsrInvalidArgument;
    }
    *mode = rec->states.mode();
    return kAsrOk;
}

std::int32_t ScriptedEngine::asrRecSetParameter(AsrHandle recognizer, std::int32_t id, const void* value, std::uint32_t size) {
    std::lock_guard<std::mutex> lock(m_lock);
    std::int32_t v = 0;
    // Read ahead of the scripted call so that the log can show the number. A null pointer or
    // another size is logged as 0 and refused by checkParameter below. The value is not stored.
    if (value != nullptr && size == sizeof v) {
        std::memcpy(&v, value, sizeof v);
    }
    if (const auto code = scripted("asrRecSetParameter(" + std::to_string(recognizer) + "," + std::to_string(id) + "," +
                                   std::to_string(v) + ")");
        code != kAsrOk) {
        return code;
    }
    if (find(recognizer) == nullptr) {
        return kAsrInvalidHandle;
    }
    return RecognizerStates::checkParameter(id, value, size);
}

AsrHandle ScriptedEngine::asrCtxOpen(AsrHandle database, const char*, const char* contextName, std::int32_t) {
    std::lock_guard<std::mutex> lock(m_lock);
    const std::string name = contextName != nullptr ? contextName : "";
    if (const auto code = scripted("asrCtxOpen(" + std::to_string(database) + "," + name + ")"); code != kAsrOk) {
        return code;
    }
    if (m_databases.count(database) == 0) {
        return kAsrInvalidHandle;
    }
    if (name.empty()) {
        return kAsrInvalidArgument;
    }
    // With sharing on, a name already open on this database gives back its existing handle. No
    // count of the openings is kept, so a single asrCtxClose ends it for all who hold it.
    if (m_sharedContexts) {
        for (const auto& [handle, context] : m_contexts)
            if (context.first == database && context.second == name) return handle;
    }
    const AsrHandle h = m_next++;
    m_contexts[h] = {database, name};
    return h;
}

std::int32_t ScriptedEngine::asrCtxClose(AsrHandle context, std::int32_t) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (const auto code = scripted("asrCtxClose(" + std::to_string(context) + ")"); code != kAsrOk) {
        return code;
    }
    if (m_contexts.erase(context) == 0) {
        return kAsrInvalidHandle;
    }
    // A closed context must not stay in any active list. If it was the last one of a listening
    // recognizer, the state drops from Sleep to Empty; resting recognizers that did not use it
    // post nothing.
    for (auto& [handle, rec] : m_recognizers) {
        std::erase(rec->active, context);
        rec->states.setContexts(!rec->active.empty());
    }
    return kAsrOk;
}

std::int32_t ScriptedEngine::asrRecCtxActivate(AsrHandle recognizer, const ContextEntry* entries, std::int32_t count, std::int32_t) {
    std::lock_guard<std::mutex> lock(m_lock);
    std::string list;
    // The log gets the handles as passed, duplicates and unknown ones included, because it is
    // written before they are checked. A null array adds none.
    for (std::int32_t i = 0; entries != nullptr && i < count; ++i) {
        list += "," + std::to_string(entries[i].context);
    }
    if (const auto code = scripted("asrRecCtxActivate(" + std::to_string(recognizer) + list + ")"); code != kAsrOk) {
        return code;
    }
    Recognizer* rec = find(recognizer);
    if (rec == nullptr) {
        return kAsrInvalidHandle;
    }
    if (count < 0 || (count > 0 && entries == nullptr)) {
        return kAsrInvalidArgument;
    }
    // The list is built aside and swapped in at the end, so an unknown context halfway leaves the
    // previous activation in force. Handles 4, 5, 4 become 4, 5, and a count of 0 deactivates
    // everything.
    std::vector<AsrHandle> active;
    for (std::int32_t i = 0; i < count; ++i) {
        if (m_contexts.count(entries[i].context) == 0) {
            return kAsrInvalidHandle;
        }
        if (std::find(active.begin(), active.end(), entries[i].context) == active.end()) {
            active.push_back(entries[i].context);
        }
    }
    rec->active = std::move(active);
    rec->states.setContexts(!rec->active.empty());
    return kAsrOk;
}

std::int32_t ScriptedEngine::asrCtxGetInfo(AsrHandle recognizer, AsrHandle context, std::int32_t, void* buffer, std::uint32_t* size) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (const auto code = scripted("asrCtxGetInfo(" + std::to_string(recognizer) + "," + std::to_string(context) + ")");
        code != kAsrOk) {
        return code;
    }
    const auto it = m_contexts.find(context);
    if (it == m_contexts.end()) {
        return kAsrInvalidHandle;
    }
    // The answer is a list of strings closed by an empty one. For the name "yes" the string holds
    // yes\0, 4 bytes, and the size + 1 adds the terminator that std::string keeps behind its data:
    // 5 bytes in all.
    std::string texts = it->second.second;
    texts += '\0';
    return giveBytes(texts.data(), texts.size() + 1, buffer, size);
}

std::int32_t ScriptedEngine::asrRecAcqOpen(AsrHandle recognizer, const WaveFormat* format, std::int32_t source) {
    std::lock_guard<std::mutex> lock(m_lock);
    // The log shows the sample rate, or -1 when no format was passed.
    if (const auto code = scripted("asrRecAcqOpen(" + std::to_string(recognizer) + "," +
                                   std::to_string(format != nullptr ? static_cast<long>(format->nSamplesPerSec) : -1L) +
                                   "," + std::to_string(source) + ")");
        code != kAsrOk) {
        return code;
    }
    Recognizer* rec = find(recognizer);
    if (rec == nullptr) {
        return kAsrInvalidHandle;
    }
    std::string detail;
    // Checked before the state is touched, so a refused open leaves an acquisition that is already
    // open as it was. The detail text is not used here.
    if (const auto code = RecognizerStates::checkAcquisition(format, source, detail); code != kAsrOk) {
        return code;
    }
    rec->states.openAcquisition(format, source);
    return kAsrOk;
}

std::int32_t ScriptedEngine::asrRecStart(AsrHandle recognizer, WindowHandle, std::int32_t) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (const auto code = scripted("asrRecStart(" + std::to_string(recognizer) + ")"); code != kAsrOk) {
        return code;
    }
    Recognizer* rec = find(recognizer);
    if (rec == nullptr) {
        return kAsrInvalidHandle;
    }
    // Each turn begins without audio; otherwise a stop right after the start could deliver a
    // result for sound from the turn before.
    rec->heardAudio = false;
    return rec->states.start();
}

std::int32_t ScriptedEngine::asrRecAcqWaveBuffer(AsrHandle recognizer, const void* bytes, std::uint32_t count) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (const auto code = scripted("asrRecAcqWaveBuffer(" + std::to_string(recognizer) + "," + std::to_string(count) + ")");
        code != kAsrOk) {
        return code;
    }
    Recognizer* rec = find(recognizer);
    if (rec == nullptr) {
        return kAsrInvalidHandle;
    }
    WaveStream::Output out;
    std::string detail;
    if (const auto code = rec->states.takeWaveBuffer(bytes, count, out, detail); code != kAsrOk) {
        return code;
    }
    // The samples themselves are dropped; all that is remembered is that there were some.
    rec->heardAudio = rec->heardAudio || !out.samples.empty();
    // The end of the wave data finishes the utterance at once, in whatever mode. With no active
    // context, no queued result is used up.
    if (out.endOfData && !rec->active.empty()) {
        deliver(*rec, rec->states.mode() == kModeAutomaticStop);
    }
    return kAsrOk;
}

std::int32_t ScriptedEngine::asrRecBreak(AsrHandle recognizer) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (const auto code = scripted("asrRecBreak(" + std::to_string(recognizer) + ")"); code != kAsrOk) {
        return code;
    }
    Recognizer* rec = find(recognizer);
    return rec == nullptr ? kAsrInvalidHandle : rec->states.breakOff();
}

std::int32_t ScriptedEngine::asrRecStop(AsrHandle recognizer) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (const auto code = scripted("asrRecStop(" + std::to_string(recognizer) + ")"); code != kAsrOk) {
        return code;
    }
    Recognizer* rec = find(recognizer);
    if (rec == nullptr) {
        return kAsrInvalidHandle;
    }
    const std::int32_t mode = rec->states.mode();
    // In push-to-talk and training mode the stop marks the end of the utterance. In the other
    // modes, or when nothing was heard, it works like a break and produces no result.
    if (rec->states.listening() && rec->heardAudio && !rec->active.empty() &&
        (mode == kModePushToTalk || mode == kModeTraining)) {
        // What was heard is decoded and its result posted before the state reaches Idle.
        deliver(*rec, true);
        return kAsrOk;
    }
    return rec->states.breakOff();
}

std::int32_t ScriptedEngine::asrRecAcqClose(AsrHandle recognizer) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (const auto code = scripted("asrRecAcqClose(" + std::to_string(recognizer) + ")"); code != kAsrOk) {
        return code;
    }
    Recognizer* rec = find(recognizer);
    return rec == nullptr ? kAsrInvalidHandle : rec->states.closeAcquisition();
}

// Neither logged nor open to scripted failures, so polling the state leaves no trace in calls().
std::int32_t ScriptedEngine::asrRecGetState(AsrHandle recognizer, std::int32_t* state) {
    std::lock_guard<std::mutex> lock(m_lock);
    Recognizer* rec = find(recognizer);
    if (rec == nullptr || state == nullptr) {
        return rec == nullptr ? kAsrInvalidHandle : kAsrInvalidArgument;
    }
    *state = rec->states.state();
    return kAsrOk;
}

// Uses no member of the engine and therefore takes no lock.
std::int32_t ScriptedEngine::asrGetErrorText(AsrHandle, std::int32_t, std::int32_t code, char* buffer, std::uint32_t* size) {
    if (size == nullptr) {
        return kAsrInvalidArgument;
    }
    const std::string text = asrErrorText(code);
    const auto needed = static_cast<std::uint32_t>(text.size() + 1);
    if (buffer != nullptr && *size > 0) {
        // Cuts the text to fit and leaves room for the zero: 7 characters into a buffer of 5 copy
        // 4. The call still succeeds, and `size` comes back as 8, the full need, by which the
        // caller can notice the cut. A null buffer just asks for that size.
        const std::size_t n = std::min<std::size_t>(text.size(), *size - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    *size = needed;
    return kAsrOk;
}

} // namespace platform::speech
