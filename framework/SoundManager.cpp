#include "framework/SoundManager.h"

#include <algorithm>

#include "framework/DirectSound.h"
#include "framework/Sound.h"
#include "platform/core/Log.h"

std::recursive_mutex& SoundManager::ListMutex() {
    // Recursive: a listener that runs under it may create, stop or kill sounds.
    static std::recursive_mutex m;
    return m;
}

SoundManager::SoundManager(TDirectSound* device, bool useTimer) : m_pDirectSound(device), m_bUseTimer(useTimer) {}

SoundManager::~SoundManager() {
    {
        std::lock_guard lock(ListMutex());
        for (TSound* s : m_sounds) s->Stop(1);
        for (TSound* s : m_sounds)
            if (s->GetFlags() & SOUND_KEEP) s->m_pSoundManager = nullptr;
    }
    // Outside the list lock: stopping waits for a running fill, which takes that lock.
    m_timer.Stop();
    std::lock_guard lock(ListMutex());
    for (TSound* s : m_sounds) {
        s->Stop(1);
        if (s->IsFinished()) {
            s->m_listeners.clear();
            delete s;
        } else {
            // Its owner still holds it and kills it later; the sound then deletes itself.
            s->m_pSoundManager = nullptr;
        }
    }
    m_sounds.clear();
}

int SoundManager::FillAllTick(std::uintptr_t self) {
    reinterpret_cast<SoundManager*>(self)->FillAll();
    return 1;
}

void SoundManager::Start() {
    if (m_bUseTimer) m_timer.Start(50, &SoundManager::FillAllTick, reinterpret_cast<std::uintptr_t>(this));
}

void SoundManager::AddSound(TSound* sound) {
    if (!sound) return;
    std::lock_guard lock(ListMutex());
    m_sounds.push_front(sound);
}

bool SoundManager::FillAll() {
    std::lock_guard lock(ListMutex());
    // A listener may add sounds at the head while this runs; list iterators stay valid.
    for (TSound* s : m_sounds) s->Fill();
    for (TSound* s : m_sounds) s->DispatchEvents();
    return true;
}

void SoundManager::PurgeFinished() {
    std::lock_guard lock(ListMutex());
    for (auto it = m_sounds.begin(); it != m_sounds.end();) {
        TSound* s = *it;
        if (!s->IsFinished()) {
            ++it;
            continue;
        }
        s->Stop(1);
        {
            std::lock_guard soundLock(s->m_mutex);
            s->m_listeners.clear();
        }
        it = m_sounds.erase(it);
        delete s;
    }
}

void SoundManager::OnIdle() {
    std::lock_guard lock(ListMutex());
    for (TSound* s : m_sounds) s->OnIdle();
}

void SoundManager::ShutDown() {
    LogInfo("SoundManager Shutting Down");
    // Outside the list lock: stopping waits for a running fill, which takes that lock.
    m_timer.Stop();
    std::lock_guard lock(ListMutex());
    m_bWaitingToOpen = false;
    for (TSound* s : m_sounds) s->ShutDown();
    if (m_pDirectSound) m_pDirectSound->Release();
    LogInfo("SoundManager ShutDown");
}

void SoundManager::StartUp() {
    std::lock_guard lock(ListMutex());
    if (m_bStartingUp) return;
    m_bStartingUp = true;
    m_bWaitingToOpen = false;
    if (m_pDirectSound) m_pDirectSound->Initialize({});
    LogInfo("SoundManager Starting Up");
    // The sounds get their buffers before the fill timer runs again, so the timer thread never
    // sees a sound half started.
    for (TSound* s : m_sounds) s->StartUp();
    Start();
    LogInfo("SoundManager Started");
    m_bStartingUp = false;
}

void SoundManager::WaitToOpen() {
    std::lock_guard lock(ListMutex());
    m_bWaitingToOpen = true;
}

bool SoundManager::OpenWaiting() {
    std::lock_guard lock(ListMutex());
    if (!m_bWaitingToOpen) return false;
    m_bWaitingToOpen = false;
    // As a start-up that opens the device at once: a device that does not open leaves the timer off
    // until a sound asks for the device again.
    if (!m_pDirectSound || !m_pDirectSound->Initialize({})) return false;
    Start();
    return true;
}

bool SoundManager::IsWaitingToOpen() {
    std::lock_guard lock(ListMutex());
    return m_bWaitingToOpen;
}

std::size_t SoundManager::GetSoundCount() {
    std::lock_guard lock(ListMutex());
    return m_sounds.size();
}

bool SoundManager::Contains(const TSound* sound) {
    std::lock_guard lock(ListMutex());
    return std::find(m_sounds.begin(), m_sounds.end(), sound) != m_sounds.end();
}
