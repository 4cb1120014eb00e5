#include "platform/speech/ScriptedEngine.h"

#include "platform/speech/WaveStream.h"

#include <algorithm>
#include <cstring>

namespace platform::speech {
namespace {

struct ResultPayload {
    ASRResult record;
    std::vector<std::int32_t> contexts;
    std::string texts;
    std::vector<std::uint16_t> scores;
};

std::int32_t giveBytes(const void* bytes, std::size_t length, void* buffer, std::uint32_t* size) {
    if (size == nullptr) {
        return kAsrInvalidArgument;
    }
    const auto needed = static_cast<std::uint32_t>(length);
    if (buffer != nullptr) {
        if (*size < needed) {
            *size = needed;
            return kAsrBufferTooSmall;
        }
        std::memcpy(buffer, bytes, length);
    }
    *size = needed;
    return kAsrOk;
}

} // namespace

struct ScriptedEngine::Recognizer {
    AsrHandle handle = 0;
    AsrHandle database = 0;
    WindowHandle window = 0;
    std::int32_t state = kStateBoot;
    std::int32_t mode = kModeContinuous;
    std::vector<AsrHandle> active;
    bool acqOpen = false;
    bool listening = false;
    bool heardAudio = false;
    WaveFormat format;
    std::int32_t source = 0;
    std::unique_ptr<WaveStream> stream;
};

ScriptedEngine::ScriptedEngine(MessageSink sink) : m_sink(std::move(sink)) {}
ScriptedEngine::~ScriptedEngine() = default;

void ScriptedEngine::queueResult(std::vector<Entry> entries) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_results.push_back(std::move(entries));
}

void ScriptedEngine::failNext(const std::string& operation, std::int32_t code) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_failures[operation].push_back(code);
}

std::vector<std::string> ScriptedEngine::calls() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_calls;
}

std::vector<std::string> ScriptedEngine::contextNames() const {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<std::string> names;
    for (const auto& [handle, name] : m_contexts) {
        names.push_back(name);
    }
    return names;
}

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

ScriptedEngine::Recognizer* ScriptedEngine::find(AsrHandle handle) {
    const auto it = m_recognizers.find(handle);
    return it == m_recognizers.end() ? nullptr : it->second.get();
}

ScriptedEngine::Recognizer* ScriptedEngine::openAcquisition(const std::string& call, AsrHandle recognizer,
                                                          std::int32_t& status) {
    status = scripted(call);
    if (status != kAsrOk) {
        return nullptr;
    }
    Recognizer* rec = find(recognizer);
    if (rec == nullptr) {
        status = kAsrInvalidHandle;
    } else if (!rec->acqOpen) {
        status = kAsrAcquisitionClosed;
        rec = nullptr;
    }
    return rec;
}

std::int32_t ScriptedEngine::idleState(const Recognizer& rec) const {
    const bool contexts = !rec.active.empty();
    if (!rec.acqOpen) {
        return contexts ? kStateMute : kStateBoot;
    }
    if (!rec.listening) {
        return contexts ? kStateIdle : kStateEmptyIdle;
    }
    return contexts ? kStateSleep : kStateEmpty;
}

void ScriptedEngine::setState(Recognizer& rec, std::int32_t state) {
    if (rec.state == state) {
        return;
    }
    rec.state = state;
    if (m_sink) {
        m_sink(EngineMessage{rec.window, ASRM_STATE, static_cast<std::uintptr_t>(rec.handle),
                             makeLParam(0, static_cast<std::uint16_t>(state)), {}});
    }
}

void ScriptedEngine::deliver(Recognizer& rec, bool stopAfter) {
    setState(rec, kStateRun);
    setState(rec, kStateProcessing);
    std::vector<Entry> entries;
    if (!m_results.empty()) {
        entries = std::move(m_results.front());
        m_results.pop_front();
    }
    if (entries.empty()) {
        entries.push_back({"###", 0, 0});
    }
    auto payload = std::make_shared<ResultPayload>();
    for (const auto& e : entries) {
        payload->contexts.push_back(e.context != 0 ? e.context : (rec.active.empty() ? 0 : rec.active.front()));
        payload->texts += e.text;
        payload->texts += '\0';
        payload->scores.push_back(e.score);
    }
    payload->record = {static_cast<std::uint16_t>(entries.size()), payload->contexts.data(), payload->texts.data(),
                       payload->scores.data()};
    const auto lParam = reinterpret_cast<std::intptr_t>(&payload->record);
    if (m_sink) {
        m_sink(EngineMessage{rec.window, ASRM_RESULT, static_cast<std::uintptr_t>(rec.handle), lParam, payload});
    }
    rec.heardAudio = false;
    if (stopAfter) {
        rec.listening = false;
    }
    setState(rec, idleState(rec));
}

bool ScriptedEngine::speak(AsrHandle recognizer) {
    std::lock_guard<std::mutex> lock(m_lock);
    Recognizer* rec = find(recognizer);
    if (rec == nullptr || !rec->listening || rec->active.empty()) {
        return false;
    }
    deliver(*rec, rec->mode == kModeAutomaticStop);
    return true;
}

void ScriptedEngine::postError(AsrHandle recognizer, std::int32_t code, std::uint16_t detail) {
    std::lock_guard<std::mutex> lock(m_lock);
    Recognizer* rec = find(recognizer);
    if (rec != nullptr && m_sink) {
        m_sink(EngineMessage{rec->window, ASRM_ERROR, static_cast<std::uintptr_t>(recognizer),
                             makeLParam(static_cast<std::uint16_t>(code), detail), {}});
    }
}

void ScriptedEngine::postState(AsrHandle recognizer, std::int32_t state, std::uint16_t parameter) {
    std::lock_guard<std::mutex> lock(m_lock);
    Recognizer* rec = find(recognizer);
    if (rec != nullptr && m_sink) {
        rec->state = state;
        m_sink(EngineMessage{rec->window, ASRM_STATE, static_cast<std::uintptr_t>(recognizer),
                             makeLParam(parameter, static_cast<std::uint16_t>(state)), {}});
    }
}

AsrHandle ScriptedEngine::asrDbOpen(const char* path) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (const auto code = scripted("asrDbOpen(" + std::string(path ? path : "") + ")"); code != kAsrOk) {
        return code;
    }
    if (path == nullptr) {
        return kAsrInvalidArgument;
    }
    const AsrHandle h = m_next++;
    m_databases[h] = path;
    return h;
}

std::int32_t ScriptedEngine::asrDbClose(AsrHandle database) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (const auto code = scripted("asrDbClose(" + std::to_string(database) + ")"); code != kAsrOk) {
        return code;
    }
    if (m_databases.erase(database) == 0) {
        return kAsrInvalidHandle;
    }
    std::erase_if(m_recognizers, [&](const auto& e) { return e.second->database == database; });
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
    static const char language[] = "American English GI";
    static const char environment[] = "Desktop";
    WaveFormat format;
    format.nSamplesPerSec = 16000;
    format.nAvgBytesPerSec = 32000;
    format.nBlockAlign = 2;
    const std::uint32_t count = 1;
    switch (item) {
    case kDbItemLanguage: return giveBytes(language, sizeof language, buffer, size);
    case kDbItemEnvironment: return giveBytes(environment, sizeof environment, buffer, size);
    case kDbItemFormats: return giveBytes(&format, sizeof format, buffer, size);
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
    auto rec = std::make_unique<Recognizer>();
    rec->handle = m_next++;
    rec->database = database;
    rec->window = window;
    const AsrHandle h = rec->handle;
    m_recognizers[h] = std::move(rec);
    return h;
}

std::int32_t ScriptedEngine::asrRecClose(AsrHandle recognizer) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (const auto code = scripted("asrRecClose(" + std::to_string(recognizer) + ")"); code != kAsrOk) {
        return code;
    }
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
    if (mode < kModePushToTalk || mode > kModeTraining) {
        return kAsrBadMode;
    }
    rec->mode = mode;
    return kAsrOk;
}

std::int32_t ScriptedEngine::asrRecGetMode(AsrHandle recognizer, std::int32_t* mode) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (const auto code = scripted("asrRecGetMode(" + std::to_string(recognizer) + ")"); code != kAsrOk) {
        return code;
    }
    Recognizer* rec = find(recognizer);
    if (rec == nullptr || mode == nullptr) {
        return rec == nullptr ? kAsrInvalidHandle : kAsrInvalidArgument;
    }
    *mode = rec->mode;
    return kAsrOk;
}

std::int32_t ScriptedEngine::asrRecSetParameter(AsrHandle recognizer, std::int32_t id, const void* value, std::uint32_t size) {
    std::lock_guard<std::mutex> lock(m_lock);
    std::int32_t v = 0;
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
    return (id < 0 || id >= kParameterCount || value == nullptr || size != sizeof v) ? kAsrBadParameter : kAsrOk;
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
    const AsrHandle h = m_next++;
    m_contexts[h] = name;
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
    for (auto& [handle, rec] : m_recognizers) {
        std::erase(rec->active, context);
        setState(*rec, idleState(*rec));
    }
    return kAsrOk;
}

std::int32_t ScriptedEngine::asrRecCtxActivate(AsrHandle recognizer, const ContextEntry* entries, std::int32_t count, std::int32_t) {
    std::lock_guard<std::mutex> lock(m_lock);
    std::string list;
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
    setState(*rec, idleState(*rec));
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
    std::string texts = it->second;
    texts += '\0';
    return giveBytes(texts.data(), texts.size() + 1, buffer, size);
}

std::int32_t ScriptedEngine::asrRecAcqOpen(AsrHandle recognizer, const WaveFormat* format, std::int32_t source) {
    std::lock_guard<std::mutex> lock(m_lock);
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
    if (source < kSourceProgramBuffers || source > kSourceEngineCapture ||
        (source != kSourceEngineCapture && format == nullptr)) {
        return kAsrInvalidArgument;
    }
    rec->acqOpen = true;
    rec->listening = false;
    rec->source = source;
    if (format != nullptr) {
        rec->format = *format;
    }
    setState(*rec, idleState(*rec));
    return kAsrOk;
}

std::int32_t ScriptedEngine::asrRecStart(AsrHandle recognizer, WindowHandle, std::int32_t) {
    std::lock_guard<std::mutex> lock(m_lock);
    std::int32_t status = kAsrOk;
    Recognizer* rec = openAcquisition("asrRecStart(" + std::to_string(recognizer) + ")", recognizer, status);
    if (rec == nullptr) {
        return status;
    }
    rec->listening = true;
    rec->heardAudio = false;
    rec->stream = rec->source == kSourceEngineCapture
                      ? nullptr
                      : std::make_unique<WaveStream>(rec->format, rec->source == kSourceProgramBuffers);
    setState(*rec, idleState(*rec));
    return kAsrOk;
}

std::int32_t ScriptedEngine::asrRecAcqWaveBuffer(AsrHandle recognizer, const void* bytes, std::uint32_t count) {
    std::lock_guard<std::mutex> lock(m_lock);
    std::int32_t status = kAsrOk;
    Recognizer* rec = openAcquisition(
        "asrRecAcqWaveBuffer(" + std::to_string(recognizer) + "," + std::to_string(count) + ")", recognizer, status);
    if (rec == nullptr) {
        return status;
    }
    if (!rec->listening || !rec->stream) {
        return kAsrBufferIgnored;
    }
    if (count == 0) {
        return rec->stream->receivedAudio() ? kAsrOk : kAsrEmptyBuffer;
    }
    if (bytes == nullptr) {
        return kAsrInvalidArgument;
    }
    WaveStream::Output out;
    std::string detail;
    if (const auto code = rec->stream->feed(static_cast<const std::uint8_t*>(bytes), count, out, detail); code != kAsrOk) {
        return code;
    }
    rec->heardAudio = rec->heardAudio || !out.samples.empty();
    if (out.endOfData && !rec->active.empty()) {
        deliver(*rec, rec->mode == kModeAutomaticStop);
    }
    return kAsrOk;
}

std::int32_t ScriptedEngine::asrRecBreak(AsrHandle recognizer) {
    std::lock_guard<std::mutex> lock(m_lock);
    std::int32_t status = kAsrOk;
    Recognizer* rec = openAcquisition("asrRecBreak(" + std::to_string(recognizer) + ")", recognizer, status);
    if (rec == nullptr) {
        return status;
    }
    rec->listening = false;
    setState(*rec, idleState(*rec));
    return kAsrOk;
}

std::int32_t ScriptedEngine::asrRecStop(AsrHandle recognizer) {
    std::lock_guard<std::mutex> lock(m_lock);
    std::int32_t status = kAsrOk;
    Recognizer* rec = openAcquisition("asrRecStop(" + std::to_string(recognizer) + ")", recognizer, status);
    if (rec == nullptr) {
        return status;
    }
    if (rec->listening && rec->heardAudio && !rec->active.empty() &&
        (rec->mode == kModePushToTalk || rec->mode == kModeTraining)) {
        deliver(*rec, true);
        return kAsrOk;
    }
    rec->listening = false;
    setState(*rec, idleState(*rec));
    return kAsrOk;
}

std::int32_t ScriptedEngine::asrRecAcqClose(AsrHandle recognizer) {
    std::lock_guard<std::mutex> lock(m_lock);
    std::int32_t status = kAsrOk;
    Recognizer* rec = openAcquisition("asrRecAcqClose(" + std::to_string(recognizer) + ")", recognizer, status);
    if (rec == nullptr) {
        return status;
    }
    rec->acqOpen = false;
    rec->listening = false;
    rec->stream.reset();
    setState(*rec, idleState(*rec));
    return kAsrOk;
}

std::int32_t ScriptedEngine::asrRecGetState(AsrHandle recognizer, std::int32_t* state) {
    std::lock_guard<std::mutex> lock(m_lock);
    Recognizer* rec = find(recognizer);
    if (rec == nullptr || state == nullptr) {
        return rec == nullptr ? kAsrInvalidHandle : kAsrInvalidArgument;
    }
    *state = rec->state;
    return kAsrOk;
}

std::int32_t ScriptedEngine::asrGetErrorText(AsrHandle, std::int32_t, std::int32_t code, char* buffer, std::uint32_t* size) {
    if (size == nullptr) {
        return kAsrInvalidArgument;
    }
    const std::string text = asrErrorText(code);
    const auto needed = static_cast<std::uint32_t>(text.size() + 1);
    if (buffer != nullptr && *size > 0) {
        const std::size_t n = std::min<std::size_t>(text.size(), *size - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    *size = needed;
    return kAsrOk;
}

} // namespace platform::speech
