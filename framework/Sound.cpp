/*
 * Plays a sound by a clock of its own: length and format give a duration, and the time since the
 * start tells when the sound is over, whether or not the device gave it a buffer. A constructor
 * takes the resource and joins the manager's list; the buffer is made at the first Play and again
 * after each stop, which drops it. From then on the manager's tick drives the sound: Fill tops up
 * the ring or ends the sound, then DispatchEvents hands out what SetStatus queued. The sound's
 * lock guards this state, and the list lock must be taken before it wherever the sound system may
 * restart.
 */
#include "framework/Sound.h"

#include <algorithm>

#include "framework/DirectSound.h"
#include "framework/FrameworkApp.h"
#include "framework/MediaManager.h"
#include "framework/SoundManager.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "resources/TResourceManager.h"
#include "resources/TResourceSound.h"

namespace audio = platform::audio;

namespace {

// Moves only the clock, not the playback: a held sound of 2000 ms starts to sound at once but
// counts as playing for 3500 ms.
constexpr std::uint32_t kHoldMs = 1500;

int EventCode(std::uint16_t status) {
    switch (status) {
    case SOUND_STATUS_PLAYING: return E_SOUND_STARTPLAY;
    case SOUND_STATUS_STOPPED: return E_SOUND_STOPPLAY;
    case SOUND_STATUS_PAUSED: return E_SOUND_PAUSEPLAY;
    default: return 0;
    }
}

const char* PanErrorName(audio::HRESULT hr) {
    switch (hr) {
    case audio::DSERR_OUTOFMEMORY:
    case audio::DSERR_INVALIDPARAM:
    case audio::DSERR_ALLOCATED:
    case audio::DSERR_INVALIDCALL:
    case audio::DSERR_PRIOLEVELNEEDED:
    case audio::DSERR_BUFFERLOST:
    case audio::DSERR_UNINITIALIZED: return audio::soundResultName(hr);
    default: return "Undefined Error!";
    }
}

} // namespace

// When neither name yields a usable sound, the object stays without a resource and outside the
// manager's list: Play then returns false, and Kill deletes the object itself.
TSound::TSound(const std::string& name, std::int32_t purgeClass, std::uint32_t flags) {
    TResourceManager* resources = GetResourceManager();
    TResource* found = nullptr;
    if (resources) {
        found = resources->FindResourceByName(2, name, 1, purgeClass, 0);
        if (!found) found = resources->FindResourceByName(2, "SND_SOUNDMISSING", 1, purgeClass, 0);
    }
    // The cast gives null both for nothing found and for a resource of another type; in the second
    // case the resource must still be released.
    auto* sound = dynamic_cast<TResourceSound*>(found);
    if (!sound || !sound->GetStream()) {
        if (found) resources->ReleaseResource(found);
        LogError("TSound: Could not get sound resource %s", name.c_str());
        return;
    }
    Init(sound, flags);
    m_pSoundManager = GetSoundManager();
    if (m_pSoundManager) m_pSoundManager->AddSound(this);
}

TSound::TSound(SoundManager* soundManager, TResourceSound* resource, bool ownsResource, std::uint32_t flags) {
    if (!resource || !resource->GetStream()) {
        LogError("TSound: Resource is NULL");
        // A resource handed over is still this sound's to give back.
        m_pResource = resource;
        m_bOwnsResource = ownsResource;
        ReleaseResource();
        return;
    }
    m_bOwnsResource = ownsResource;
    Init(resource, flags & ~SOUND_HOLD);
    m_pSoundManager = soundManager;
    if (m_pSoundManager) m_pSoundManager->AddSound(this);
}

// Makes no buffer. Format and length must be set before ComputeDuration, which works from both.
void TSound::Init(TResourceSound* resource, std::uint32_t flags) {
    m_pResource = resource;
    m_dwFlags = flags;
    WaveFormatEx wave;
    if (resource->GetWaveFormat(wave)) {
        m_format = audio::PcmFormat{wave.nChannels, wave.nSamplesPerSec, wave.wBitsPerSample};
        m_wBitsPerSample = wave.wBitsPerSample;
    }
    m_dwDataLength = resource->GetDataLength();
    ComputeDuration();
    m_bInitialized = true;
}

// Milliseconds from bytes: 441000 bytes at 176400 bytes per second give 2500. The product is taken
// in 64 bits because it outgrows 32 bits from about 4.3 million bytes. A format of zero bytes per
// second gives 0, so the first Fill finds a sound without a hold already over.
void TSound::ComputeDuration() {
    if (!m_pResource) {
        m_dwDuration = 0;
        LogError("TSound: No Resource");
        return;
    }
    const std::uint64_t perSecond = m_format.avgBytesPerSec();
    m_dwDuration = perSecond ? static_cast<std::uint32_t>(std::uint64_t{m_dwDataLength} * 1000 / perSecond) : 0;
}

TSound::~TSound() {
    LogInfo("TSound: %p being deleted", static_cast<void*>(this));
    m_pBuffer.reset();
    m_events.clear();
    // A stream that finished by itself was never killed: its resource goes back here.
    ReleaseResource();
}

// Clearing the pointer lets Kill and the destructor both call this while the resource is given
// back once.
void TSound::ReleaseResource() {
    if (!m_pResource) return;
    if (m_bOwnsResource) {
        delete m_pResource;
    } else if (TResourceManager* resources = GetResourceManager()) {
        resources->ReleaseResource(m_pResource);
    }
    m_pResource = nullptr;
}

std::uint32_t TSound::StartTimeFromNow() const {
    return platform::mmTime() + ((m_dwFlags & SOUND_HOLD) ? kHoldMs : 0);
}

// The signed difference makes a start time still ahead negative: start 11500, now 10000 gives
// -1500, answered as 0. It also holds when the millisecond counter wraps around.
std::uint32_t TSound::Elapsed() const {
    const auto elapsed = static_cast<std::int32_t>(platform::mmTime() - m_dwStartTime);
    return elapsed > 0 ? static_cast<std::uint32_t>(elapsed) : 0;
}

bool TSound::IsPlaying() { return m_wStatus == SOUND_STATUS_PLAYING; }

// Playing a sound that already plays starts it over but queues no second start event, since the
// status does not change.
bool TSound::Play(int) {
    // A sound without a buffer restarts the sound system, which walks the sound list: the list's
    // lock comes first, as everywhere.
    std::lock_guard listLock(SoundManager::ListMutex());
    std::lock_guard lock(m_mutex);
    if (!m_pResource) return false;
    const bool resuming = m_wStatus == SOUND_STATUS_PAUSED;
    // The rewind must come before StartUp, which reads a sound that is not streamed into its
    // buffer from the resource's current place. A paused sound keeps its place.
    if (!resuming) {
        m_pResource->Rewind();
        m_dwBytesRead = 0;
    }
    if (!m_pBuffer) StartUp();
    const bool streaming = (m_dwFlags & SOUND_STREAM) && m_pBuffer;
    if (streaming) {
        StartStream(); // moves the start time itself
    } else {
        // StartUp may have left no buffer; the sound then only gets its start time and status, and
        // FillWithoutBuffer ends it on time.
        if (m_pBuffer) {
            if (!resuming) DS_CHECK(m_pBuffer->setCurrentPosition(0));
            const std::uint32_t flags = (m_dwFlags & SOUND_LOOP) ? audio::DSBPLAY_LOOPING : 0;
            audio::HRESULT hr = m_pBuffer->play(flags);
            if (hr == audio::DSERR_BUFFERLOST) {
                DS_CHECK(m_pBuffer->restore());
                hr = m_pBuffer->play(flags);
            }
            DS_CHECK(hr);
        }
        if (resuming) {
            // Shifts the start by the length of the pause: started at 1000, paused at 3000,
            // resumed at 8000 gives 6000, so 2000 ms have elapsed, as before the pause.
            m_dwStartTime += platform::mmTime() - m_dwPausedAt;
            m_dwPausedAt = 0;
        } else {
            m_dwStartTime = StartTimeFromNow();
        }
    }
    SetStatus(SOUND_STATUS_PLAYING);
    return true;
}

// Relies on the status still being the old one: paused means continue, anything else means start
// over. Play therefore sets the status only after this call.
bool TSound::StartStream() {
    std::lock_guard lock(m_mutex);
    if (!m_bInitialized || !m_pBuffer) return false;
    if (m_wStatus == SOUND_STATUS_PAUSED) {
        m_dwStartTime += platform::mmTime() - m_dwPausedAt;
        m_dwPausedAt = 0;
    } else {
        DS_CHECK(m_pBuffer->setCurrentPosition(0));
        m_dwWritePos = 0;
        // The ring is filled whole before it plays, which brings the write position back to 0.
        if (WriteWaveData(m_dwBufferSize)) m_dwBytesRead += m_dwBufferSize;
        m_dwStartTime = StartTimeFromNow();
    }
    // The ring loops even for a sound that plays once; Fill ends it by the clock.
    audio::HRESULT hr = m_pBuffer->play(audio::DSBPLAY_LOOPING);
    if (hr == audio::DSERR_BUFFERLOST) {
        DS_CHECK(m_pBuffer->restore());
        hr = m_pBuffer->play(audio::DSBPLAY_LOOPING);
    }
    DS_CHECK(hr);
    SetStatus(SOUND_STATUS_PLAYING);
    return true;
}

bool TSound::Stop(int) {
    std::lock_guard lock(m_mutex);
    MyStop();
    return true;
}

bool TSound::Cancel(int n) { return Stop(n); }

// A sound running without a buffer cannot be paused and answers false; one that is not playing is
// left as it is and answers true.
bool TSound::Pause() {
    std::lock_guard lock(m_mutex);
    LogInfo("TSound: %p Pause  Buffer: %p  Init: %d", static_cast<void*>(this), static_cast<void*>(m_pBuffer.get()),
            static_cast<int>(m_bInitialized.load()));
    if (!m_bInitialized || !m_pBuffer) return false;
    if (m_wStatus == SOUND_STATUS_PLAYING) {
        DS_CHECK(m_pBuffer->stop());
        m_dwPausedAt = platform::mmTime();
        SetStatus(SOUND_STATUS_PAUSED);
    }
    return true;
}

bool TSound::Resume() {
    if (m_wStatus == SOUND_STATUS_PAUSED) return Play(1);
    return true;
}

// Called with the sound's lock held. The resource is kept and rewound, so a later Play can build a
// new buffer and start from the beginning.
bool TSound::MyStop() {
    LogInfo("TSound: %p MyStop  Buffer: %p  Init: %d", static_cast<void*>(this), static_cast<void*>(m_pBuffer.get()),
            static_cast<int>(m_bInitialized.load()));
    const bool hadBuffer = m_bInitialized && m_pBuffer;
    if (m_pBuffer) {
        DS_CHECK(m_pBuffer->stop());
        m_pBuffer.reset();
    }
    if (m_pResource) m_pResource->Rewind();
    m_dwBytesRead = 0;
    m_dwWritePos = 0;
    // A sound that played without a buffer stops too: its listeners wait for this event.
    SetStatus(SOUND_STATUS_STOPPED);
    return hadBuffer;
}

// Only queues the event; listeners hear of it when DispatchEvents next runs. User data and name
// are copied now, so later changes do not reach events already waiting.
void TSound::SetStatus(std::uint16_t status) {
    if (m_wStatus == status) return;
    LogInfo("TSound: %p Setting Status to :%d", static_cast<void*>(this), status);
    m_wStatus = status;
    auto event = std::make_unique<SoundEvent>();
    event->sound = this;
    event->code = EventCode(status);
    event->user1 = m_nUser1;
    event->user2 = m_nUser2;
    event->name = m_strName;
    event->queued = GetManager() != nullptr;
    m_events.push_back(std::move(event));
}

bool TSound::Fill() {
    std::lock_guard lock(m_mutex);
    if (m_wStatus != SOUND_STATUS_PLAYING) return false;
    if (!m_pBuffer) return FillWithoutBuffer();
    const std::uint32_t remaining = m_dwDataLength > m_dwBytesRead ? m_dwDataLength - m_dwBytesRead : 0;
    const bool stillPlaying = m_dwDuration > Elapsed();
    if (!(m_dwFlags & SOUND_STREAM)) {
        // The buffer holds the whole sound, so only the clock matters here. A sound that ran out
        // is stopped but not marked finished: it can be played again until its owner kills it.
        if (!stillPlaying && !(m_dwFlags & SOUND_LOOP)) {
            MyStop();
            if (m_pResource) m_pResource->Rewind();
            m_dwBytesRead = 0;
        }
        return true;
    }
    if (stillPlaying) {
        std::uint32_t play = 0;
        if (!DS_CHECK(m_pBuffer->getCurrentPosition(&play, nullptr))) return true;
        // Bytes already played, from the write position round to the play position. In a ring of
        // 1000 with writing at 800, play at 900 frees 100 and play at 300 frees 1000 - 800 + 300 =
        // 500. Equal positions count as 0, a full ring.
        const std::uint32_t free = play >= m_dwWritePos ? play - m_dwWritePos : m_dwBufferSize - m_dwWritePos + play;
        if (free > 0) {
            // Once the data is used up, silence overwrites what was played, or the looping ring
            // would repeat it before the clock runs out. With 500 free and 200 remaining, 200
            // bytes of data and 300 of silence are written.
            if (remaining == 0) {
                if (!WriteSilence(free)) LogError("TSound: WriteSilence failed");
            } else if (remaining >= free) {
                if (!WriteWaveData(free)) LogError("TSound: WriteWaveData failed");
                m_dwBytesRead += free;
            } else {
                if (!WriteWaveData(remaining)) LogError("TSound: WriteWaveData failed");
                m_dwBytesRead += remaining;
                if (!WriteSilence(free - remaining)) LogError("TSound: WriteSilence failed");
            }
        }
        return true;
    }
    // The ring keeps running; only the resource and the clock start over.
    if (m_dwFlags & SOUND_LOOP) {
        if (m_pResource) m_pResource->Rewind();
        m_dwBytesRead = 0;
        m_dwStartTime = StartTimeFromNow();
        return true;
    }
    MyStop();
    if (m_pResource) m_pResource->Rewind();
    m_dwBytesRead = 0;
    // Lets PurgeFinished delete the sound. FillAll delivers the stop event before it gives up the
    // list lock, which the purge needs too.
    if (!(m_dwFlags & SOUND_KEEP)) m_bFinished = true;
    return true;
}

bool TSound::FillWithoutBuffer() {
    if (m_dwDuration > Elapsed()) return true;
    if (m_dwFlags & SOUND_LOOP) {
        m_dwStartTime = StartTimeFromNow();
        return true;
    }
    MyStop();
    if ((m_dwFlags & SOUND_STREAM) && !(m_dwFlags & SOUND_KEEP)) m_bFinished = true;
    return true;
}

bool TSound::WriteWaveData(std::uint32_t bytes) {
    // Refusing zero bytes also keeps the modulo below from dividing by an empty buffer's size.
    if (!m_pBuffer || bytes == 0 || !m_pResource) return false;
    audio::LockedRegions regions;
    if (!DS_CHECK(m_pBuffer->lock(m_dwWritePos, bytes, regions))) {
        LogError("TSound: Error, unable to lock sound buffer");
        return false;
    }
    bool ok = true;
    std::uint32_t read = 0;
    // A range past the ring's end comes in two parts: 500 bytes from 800 in a ring of 1000 are 200
    // at the end and 300 at the start.
    for (const auto& region : {regions.first, regions.second}) {
        if (region.empty()) continue;
        const auto want = static_cast<std::uint32_t>(region.size());
        const std::uint32_t got = m_pResource->Read(region.data(), want);
        read += got;
        if (got < want) {
            LogError("TSound: Error, read failure");
            ok = false;
            break;
        }
    }
    m_dwWritePos = (m_dwWritePos + read) % m_dwBufferSize;
    DS_CHECK(m_pBuffer->unlock(regions));
    return ok;
}

bool TSound::WriteSilence(std::uint32_t bytes) {
    // The write position stays too, so after the rewind the new data follows directly on the last
    // bytes written.
    if (m_dwFlags & SOUND_LOOP) return true;
    audio::LockedRegions regions;
    const audio::HRESULT hr = m_pBuffer->lock(m_dwWritePos, bytes, regions);
    if (!DS_CHECK(hr)) return hr == audio::DSERR_INVALIDCALL;
    // Samples of 8 bits are unsigned with their middle at 0x80; wider ones are signed around 0.
    const std::uint8_t silence = m_wBitsPerSample == 8 ? 0x80 : 0;
    std::fill(regions.first.begin(), regions.first.end(), silence);
    std::fill(regions.second.begin(), regions.second.end(), silence);
    m_dwWritePos = (m_dwWritePos + bytes) % m_dwBufferSize;
    DS_CHECK(m_pBuffer->unlock(regions));
    return true;
}

void TSound::DispatchEvents() {
    // The sound's lock stays held while listeners run, so an owner that removed its listeners is
    // never called afterwards; listeners may call back into this sound on this thread.
    std::lock_guard lock(m_mutex);
    while (!m_events.empty()) {
        // Taken off the queue before the listeners run, since they may change the status and queue
        // more; this same loop delivers those as well.
        std::unique_ptr<SoundEvent> event = std::move(m_events.front());
        m_events.pop_front();
        // Goes by index because a listener may add another, which can move the vector's storage.
        for (std::size_t i = 0; i < m_listeners.size(); ++i) m_listeners[i]->Invoke(event.get());
        if (event->queued) {
            if (TMediaManager* manager = GetManager()) manager->OnItemEvent(this, event->code);
        }
    }
}

void TSound::AddListener(const TCallback* callback) {
    if (!callback) return;
    std::unique_ptr<TCallback> clone = callback->Clone();
    if (!clone) return;
    std::lock_guard lock(m_mutex);
    m_listeners.push_back(std::move(clone));
}

void TSound::RemoveListeners(const void* owner) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_listeners, [owner](const auto& l) { return l->GetTarget() == owner; });
}

void TSound::Kill() {
    LogInfo("TSound: %p FillBuffer Kill Calling MyStop", static_cast<void*>(this));
    bool orphan = false;
    {
        // This block ends before the deletion below, so the lock is released before the mutex
        // inside the sound is destroyed.
        std::lock_guard lock(m_mutex);
        MyStop();
        m_bFinished = true;
        ReleaseResource();
        orphan = m_pSoundManager == nullptr;
    }
    // No manager will purge a sound it has let go of (at exit): its owner's Kill is the last word.
    if (orphan) delete this;
}

void TSound::SetUserData(int user1, int user2, const std::string& name) {
    std::lock_guard lock(m_mutex);
    m_nUser1 = user1;
    m_nUser2 = user2;
    m_strName = name;
}

bool TSound::SetPan(std::int32_t pan) {
    std::lock_guard lock(m_mutex);
    if (!m_bInitialized || !m_pBuffer || pan < audio::DSBPAN_LEFT || pan > audio::DSBPAN_RIGHT) return false;
    // Kept in the resource because each stop drops the buffer; CreateBuffer sets it again on the
    // next one.
    if (m_pResource) m_pResource->SetPan(pan);
    const audio::HRESULT hr = m_pBuffer->setPan(pan);
    if (audio::FAILED(hr)) {
        LogError("DS Error: %s", PanErrorName(hr));
        return false;
    }
    return true;
}

// Also run by the manager for every listed sound when the system restarts. Both locks are
// recursive, so Play may call this while holding them.
void TSound::StartUp() {
    std::lock_guard listLock(SoundManager::ListMutex());
    std::lock_guard lock(m_mutex);
    LogInfo("TSound: %p Starting Up", static_cast<void*>(this));
    m_bInitialized = true;
    m_dwStartTime = StartTimeFromNow();
    m_dwPausedAt = 0;
    ComputeDuration();
    CreateBuffer();
}

void TSound::ShutDown() {
    LogInfo("TSound: %p Shutting Down", static_cast<void*>(this));
    Stop(1);
    std::lock_guard lock(m_mutex);
    m_pBuffer.reset();
}

void TSound::CreateBuffer() {
    if (!m_pResource) return;
    m_dwWritePos = 0;
    TDirectSound* device = m_pSoundManager ? m_pSoundManager->GetDirectSound() : nullptr;
    if (!device || !device->HasDevice()) {
        // The manager's restart calls StartUp on each listed sound, this one included, and so
        // comes back into this method. Its own start-up flag stops a second restart from there.
        if (m_pSoundManager) m_pSoundManager->StartUp();
        if (!device || !device->HasDevice()) LogInfo("NO DIRECTSOUND ???????????????????");
        if (m_pBuffer) return; // the restart made this sound's buffer
    }
    if (device && device->HasDevice() && !m_pBuffer) {
        const bool stream = (m_dwFlags & SOUND_STREAM) != 0;
        // At 176400 bytes per second the ring has 352800 bytes; a streamed sound of 100000 bytes
        // gets just 100000.
        m_dwBufferSize = stream ? std::min(2 * m_format.avgBytesPerSec(), m_dwDataLength) : m_dwDataLength;
        DS_CHECK(device->GetDevice()->createSoundBuffer(m_format, m_dwBufferSize, m_pBuffer));
    }
    if (!m_pBuffer) {
        // Not final: StartUp sets this again, so the next Play makes another attempt.
        m_bInitialized = false;
        LogError("TSound: Sound buffer is NULL");
        return;
    }
    // A streamed sound is filled by StartStream instead.
    if (!(m_dwFlags & SOUND_STREAM)) WriteWaveData(m_dwBufferSize);
    SetPan(m_pResource->GetPan());
}
