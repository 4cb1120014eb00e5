/*
 * Passes audio from the caller or from the engine's own capture through a queue to one worker
 * thread, which gathers it into utterances, decodes them and posts progress, results and errors.
 * m_lock guards the queue, the states and the active contexts, and is released while the decoder
 * runs. Calls that break off or restart listening raise m_generation; work tagged with an older
 * number is dropped, in the queue as well as after a decode. The decoder belongs to the database
 * and may be shared, so its loaded grammar is checked before each use.
 */
#include "platform/speech/SphinxRecognizer.h"

#include "platform/audio/Microphone.h"

#include <algorithm>
#include <cstring>

namespace platform::speech {
namespace {

struct TextPayload {
    std::string text;
};

// In these modes the end of an utterance is set by the caller's stop, not found in the audio, so
// the worker collects samples instead of using the endpointer.
bool isPushToTalk(std::int32_t mode) {
    return mode == kModePushToTalk || mode == kModeTraining;
}

} // namespace

SphinxEngine::Recognizer::Recognizer(AsrHandle handle, std::shared_ptr<Database> database, WindowHandle window,
                                     MessageSink sink, std::optional<audio::CaptureOptions> microphone)
    : m_handle(handle), m_database(std::move(database)), m_microphone(std::move(microphone)),
      m_states(handle, window, std::move(sink)) {
    // Started in the body, after the members in the initializer list are set, because the worker
    // uses them straight away.
    m_worker = std::thread([this] { work(); });
}

SphinxEngine::Recognizer::~Recognizer() {
    close();
}

// Ends the capture first so no more audio arrives, then wakes and joins the worker. The join must
// be outside m_lock, which the worker needs to see m_quit. A repeated call finds nothing to join,
// so the destructor may follow an explicit close.
void SphinxEngine::Recognizer::close() {
    acqClose();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_quit = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

// Needs m_lock held. Raising the generation also reaches a decode already running without the
// lock: it compares numbers when it returns and posts no result.
void SphinxEngine::Recognizer::abandonUtterance() {
    ++m_generation;
    m_queue.clear();
    m_workerBusy = false;
}

// The message carries a raw pointer into the payload's string, so the payload is handed to post
// along with it. The pointer must be taken before the payload is moved from.
void SphinxEngine::Recognizer::postProgress(std::uintptr_t percent, const char* text) {
    auto payload = std::make_shared<TextPayload>(TextPayload{text});
    const auto lParam = reinterpret_cast<std::intptr_t>(payload->text.c_str());
    m_states.post(ASRM_PROGRESS, percent, lParam, std::move(payload));
}

// Needs m_lock held. Stamps the item with the current generation, which replaces the 0 callers put
// there.
void SphinxEngine::Recognizer::push(Item item) {
    item.generation = m_generation;
    m_queue.push_back(std::move(item));
    m_wake.notify_all();
}

std::int32_t SphinxEngine::Recognizer::setMode(std::int32_t mode) {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_states.setMode(mode);
}

std::int32_t SphinxEngine::Recognizer::mode() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_states.mode();
}

// A new value is not applied to an utterance in progress in every case: rejection is read at each
// decode, but reaction and time-out are read when the next endpointer is created.
std::int32_t SphinxEngine::Recognizer::setParameter(std::int32_t id, std::int32_t value) {
    if (const std::int32_t code = RecognizerStates::checkParameter(id, &value, sizeof value); code != kAsrOk) {
        return code;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_parameters[id] = value;
    return kAsrOk;
}

std::int32_t SphinxEngine::Recognizer::activate(std::vector<std::shared_ptr<Context>> contexts) {
    std::lock_guard<std::mutex> lock(m_lock);
    // A new grammar set starts listening afresh: an utterance half heard under the old one is dropped.
    abandonUtterance();
    m_active = std::move(contexts);
    // The new version tells runDecoder that the grammar loaded in the decoder no longer fits.
    ++m_activeVersion;
    m_states.setContexts(!m_active.empty());
    return kAsrOk;
}

void SphinxEngine::Recognizer::forgetContext(AsrHandle context) {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto before = m_active.size();
    std::erase_if(m_active, [&](const auto& c) { return c->handle == context; });
    // Closing a context that was not active here must not disturb the utterance being heard.
    if (m_active.size() != before) {
        abandonUtterance();
        ++m_activeVersion;
        m_states.setContexts(!m_active.empty());
    }
}

// The arguments are checked before the old acquisition is closed, so a refused format or source
// leaves it running. If the capture then fails to start, the old one is already gone.
std::int32_t SphinxEngine::Recognizer::acqOpen(const WaveFormat* format, std::int32_t source, std::string& detail) {
    if (const std::int32_t code = RecognizerStates::checkAcquisition(format, source, detail); code != kAsrOk) {
        return code;
    }
    // A second open replaces the first, as a forced microphone start expects.
    acqClose();
    std::unique_ptr<EngineCapture> capture;
    if (source == kSourceEngineCapture) {
        const audio::CaptureOptions options = m_microphone ? *m_microphone : audio::microphoneOptions();
        // Started without m_lock, because captured takes that lock on delivery. Samples that
        // arrive before m_capture is set below are dropped there.
        const std::int32_t code = EngineCapture::start(
            options, [this](const std::int16_t* samples, std::size_t count) { captured(samples, count); }, capture,
            detail);
        if (code != kAsrOk) {
            return code;
        }
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_capture = std::move(capture);
    m_states.openAcquisition(format, source);
    return kAsrOk;
}

std::int32_t SphinxEngine::Recognizer::start() {
    std::lock_guard<std::mutex> lock(m_lock);
    abandonUtterance();
    return m_states.start();
}

// Queues the samples for the worker and returns without waiting for a decode. With no active
// context the buffer is still taken by the states, but nothing is queued.
std::int32_t SphinxEngine::Recognizer::waveBuffer(const std::uint8_t* bytes, std::uint32_t count, std::string& detail) {
    std::lock_guard<std::mutex> lock(m_lock);
    WaveStream::Output out;
    if (const std::int32_t code = m_states.takeWaveBuffer(bytes, count, out, detail); code != kAsrOk) {
        return code;
    }
    if (m_active.empty()) {
        return kAsrOk; // nothing to listen for
    }
    const bool wholeFile = m_states.stream() != nullptr && m_states.stream()->isWaveFile();
    if (!out.samples.empty()) {
        push(Item{Item::Kind::Audio, std::move(out.samples), wholeFile, 0});
    }
    // Queued after the samples of the same buffer, so the worker has the whole file before it
    // decodes.
    if (out.endOfData) {
        push(Item{Item::Kind::EndOfFile, {}, true, 0});
    }
    return kAsrOk;
}

void SphinxEngine::Recognizer::captured(const std::int16_t* samples, std::size_t count) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_states.listening() || m_active.empty() || !m_capture) {
        return;
    }
    push(Item{Item::Kind::Audio, std::vector<std::int16_t>(samples, samples + count), false, 0});
}

std::int32_t SphinxEngine::Recognizer::breakListening() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_states.acquisitionOpen()) {
        abandonUtterance();
    }
    return m_states.breakOff();
}

// If audio is queued or still undecoded, a Stop item goes behind it and the worker finishes the
// job. Otherwise there is nothing to decode and listening is broken off at once.
std::int32_t SphinxEngine::Recognizer::stop() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_states.listening() && !m_active.empty() && (m_workerBusy || !m_queue.empty())) {
        // What was heard so far is decoded and its result posted before the state reaches Idle.
        m_states.endListening();
        m_states.enter(kStateProcessing);
        push(Item{Item::Kind::Stop, {}, false, 0});
        return kAsrOk;
    }
    if (m_states.listening()) {
        abandonUtterance();
    }
    return m_states.breakOff();
}

// Also called by acqOpen and close when nothing may be open, so the utterance is abandoned only if
// an acquisition is.
std::int32_t SphinxEngine::Recognizer::acqClose() {
    std::unique_ptr<EngineCapture> capture;
    std::int32_t code = kAsrOk;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_states.acquisitionOpen()) {
            abandonUtterance();
        }
        code = m_states.closeAcquisition();
        capture = std::move(m_capture);
    }
    capture.reset(); // outside the lock: its delivery may be waiting for it
    return code;
}

std::int32_t SphinxEngine::Recognizer::state() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_states.state();
}

void SphinxEngine::Recognizer::work() {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        // The wait releases m_lock, and the condition is tested again after each wake-up, so an
        // item queued beforehand is not missed.
        m_wake.wait(lock, [this] { return m_quit || !m_queue.empty(); });
        if (m_quit) {
            return;
        }
        Item item = std::move(m_queue.front());
        m_queue.pop_front();
        // The item was taken out under the lock, but its number is compared anyway so that
        // outdated audio never reaches the buffer or the endpointer.
        if (item.generation != m_generation) {
            continue;
        }
        if (item.generation != m_workerGeneration) {
            // A break, a new start or a new grammar set came in between: start afresh.
            m_workerGeneration = item.generation;
            m_buffer.clear();
            m_endpointer.reset();
        }
        const std::int32_t mode = m_states.mode();
        switch (item.kind) {
        case Item::Kind::Audio:
            // Whole files and push-to-talk audio pile up in m_buffer until an EndOfFile or Stop
            // item decodes them in one piece.
            if (item.wholeFile || isPushToTalk(mode)) {
                if (m_buffer.empty() && item.wholeFile && !isPushToTalk(mode) && m_states.listening()) {
                    m_states.enter(kStateRun);
                }
                m_buffer.insert(m_buffer.end(), item.samples.begin(), item.samples.end());
                // Busy here means that undecoded samples are held, not just that a decode is
                // running; stop relies on this to let them be finished.
                m_workerBusy = true;
                if (PhraseDecoder::speechOver(m_buffer.data(), m_buffer.size())) {
                    decodeAhead(lock, m_buffer, item.generation);
                }
                break;
            }
            if (!m_endpointer) {
                Endpointer::Settings settings;
                // Values outside the range are moved to its edge: a reaction of 100 becomes 200 ms
                // and one of 5000 becomes 3000 ms. The time-out is in seconds, so 40 becomes 30
                // and then 30000 ms.
                settings.trailingSilenceMs = std::clamp(m_parameters[kParamReaction], 200, 3000);
                settings.maxUtteranceMs = std::clamp(m_parameters[kParamTimeOut], 2, 30) * 1000;
                m_endpointer = std::make_unique<Endpointer>(settings);
            }
            if (m_endpointer->feed(item.samples.data(), item.samples.size()) && m_states.listening()) {
                m_states.enter(kStateRun);
            }
            m_workerBusy = m_endpointer->inSpeech();
            // One block of audio can complete more than one utterance. decodeAndPost gives up the
            // lock meanwhile, so the generation is compared again after each.
            while (m_endpointer->hasUtterance()) {
                const bool stopAfter = mode == kModeAutomaticStop;
                decodeAndPost(lock, m_endpointer->takeUtterance(), item.generation, false);
                if (stopAfter && item.generation == m_generation && m_states.listening()) {
                    // Automatic stop: one utterance, then the recognizer stops listening.
                    abandonUtterance();
                    m_states.breakOff();
                }
                if (item.generation != m_generation) {
                    break;
                }
            }
            if (m_endpointer->speechPaused()) {
                decodeAhead(lock, m_endpointer->utteranceSoFar(), item.generation);
            }
            break;
        case Item::Kind::EndOfFile: {
            std::vector<std::int16_t> samples;
            samples.swap(m_buffer);
            decodeAndPost(lock, std::move(samples), item.generation, false);
            break;
        }
        case Item::Kind::Stop: {
            std::vector<std::int16_t> samples;
            samples.swap(m_buffer);
            // Collected samples come first; only without them is the endpointer asked to end the
            // utterance it is in the middle of.
            if (samples.empty() && m_endpointer && m_endpointer->finishNow()) {
                samples = m_endpointer->takeUtterance();
            }
            if (!samples.empty()) {
                decodeAndPost(lock, std::move(samples), item.generation, true);
            }
            m_workerBusy = false;
            // If a new start or a break came during the decode, the state belongs to that call and
            // is left alone.
            if (item.generation == m_generation) {
                m_states.settle();
            }
            break;
        }
        }
    }
}

// Called and returns with m_lock held.
std::vector<std::shared_ptr<SphinxEngine::Context>> SphinxEngine::Recognizer::runDecoder(std::unique_lock<std::mutex>& lock,
                                                                          const std::vector<std::int16_t>& samples,
                                                                          std::vector<ScoredPhrase>& scored,
                                                                          std::string& failure) {
    // The copy keeps the contexts alive and their order fixed while the lock is released, even if
    // activate replaces the set.
    auto active = m_active;
    const std::uint64_t version = m_activeVersion;
    const int rejection = m_parameters[kParamRejection];
    // m_lock is given up before the decoder lock is taken, and the decoder lock before m_lock is
    // taken back. The two are never held together, so callers are not blocked by a decode.
    lock.unlock();
    SpeechDatabase& db = *m_database->data;
    std::unique_lock<std::mutex> decoderLock(db.decoderLock());
    // Several recognizers can share one database. The grammar is loaded again if another one used
    // the decoder last or if this one's active set has changed.
    if (m_database->grammarOwner != this || m_database->grammarVersion != version) {
        m_entries.clear();
        std::vector<std::vector<std::string>> phrases;
        for (const auto& context : active) {
            for (std::size_t i = 0; i < context->phrases.size(); ++i) {
                phrases.push_back(context->words[i]);
                // Built in step with phrases, so a phrase number from the decoder finds its
                // context and text. With two phrases in the first context and one in the second,
                // number 2 is the second context's phrase.
                m_entries.emplace_back(context->handle, context->phrases[i].resultText());
            }
        }
        if (db.decoder().setPhrases(phrases, failure)) {
            m_database->grammarOwner = this;
            m_database->grammarVersion = version;
        } else {
            // With no owner recorded, the next call tries the load again instead of decoding with
            // a grammar that did not load.
            m_database->grammarOwner = nullptr;
        }
    }
    if (failure.empty()) {
        scored = db.decoder().decode(samples.data(), samples.size(), rejection);
    }
    decoderLock.unlock();
    lock.lock();
    return active;
}

// Called and returns with m_lock held; the decoder runs without it. Only while no more audio waits:
// a decode that falls behind the capture would hold up the end of the utterance instead.
void SphinxEngine::Recognizer::decodeAhead(std::unique_lock<std::mutex>& lock, const std::vector<std::int16_t>& samples,
                                           std::uint64_t generation) {
    if (generation != m_generation || !m_queue.empty() || m_active.empty()) {
        return;
    }
    std::vector<ScoredPhrase> scored;
    std::string failure;
    // The scores and any failure are dropped and nothing is posted. A grammar loaded here stays in
    // place for the decode that follows, and a failed load is tried again there and reported.
    runDecoder(lock, samples, scored, failure);
}

// Called and returns with m_lock held; the decoder runs without it.
void SphinxEngine::Recognizer::decodeAndPost(std::unique_lock<std::mutex>& lock, std::vector<std::int16_t> samples,
                                             std::uint64_t generation, bool final) {
    m_workerBusy = true;
    // Stop passes final so that the processing state is entered even if the recognizer no longer
    // listens.
    if (m_states.listening() || final) {
        m_states.enter(kStateProcessing);
    }
    postProgress(0, "Processing");
    std::vector<ScoredPhrase> scored;
    std::string failure;
    const auto active = runDecoder(lock, samples, scored, failure);
    if (generation != m_generation) {
        // Leaves m_workerBusy as it is, since abandonUtterance has already reset it for the new
        // generation.
        return; // broken off meanwhile
    }
    if (!failure.empty()) {
        m_states.post(ASRM_ERROR, static_cast<std::uintptr_t>(m_handle), makeLParam(kAsrDecoder, 0));
    } else {
        auto payload = std::make_shared<ResultPayload>();
        for (const auto& s : scored) {
            // A phrase number outside the table means no known phrase matched. It is reported as
            // "###" under the first active context, or under 0 if there is none.
            if (s.phrase < 0 || static_cast<std::size_t>(s.phrase) >= m_entries.size()) {
                payload->add(active.empty() ? 0 : active.front()->handle, "###", s.score);
            } else {
                const auto& entry = m_entries[static_cast<std::size_t>(s.phrase)];
                payload->add(entry.first, entry.second, s.score);
            }
        }
        const auto* record = payload->finish();
        postProgress(100, "Processed");
        // The record lies inside the payload, which is passed along so that the pointer stays
        // valid with the message.
        m_states.post(ASRM_RESULT, static_cast<std::uintptr_t>(m_handle), reinterpret_cast<std::intptr_t>(record),
                      payload);
    }
    m_workerBusy = false;
    // After a stop the Stop case in work settles the state itself.
    if (m_states.listening()) {
        m_states.settle();
    }
}

} // namespace platform::speech
