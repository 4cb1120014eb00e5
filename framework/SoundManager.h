#pragma once
// The live sounds of the program: refilled and their events delivered every 50 ms on the timer
// thread, deleted in the user-interface thread's idle work once finished, shut down with the
// device for the microphone and started up again for the next sound.
#include <atomic>
#include <list>
#include <mutex>

#include "framework/Timer.h"

class TSound;
class TDirectSound;

class SoundManager {
public:
    // `useTimer` false: nothing fills on its own (tests call FillAll by hand on a fake clock).
    explicit SoundManager(TDirectSound* device, bool useTimer = true);
    virtual ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    void Start();
    void AddSound(TSound* sound);
    // Timer thread: one refill of every sound, then every sound's events.
    bool FillAll();
    // User-interface thread, before every idle step.
    void PurgeFinished();
    void OnIdle();
    void ShutDown();
    void StartUp();
    // Start-up: the device stays closed until OpenWaiting, or until a sound asks for it first.
    void WaitToOpen();
    // Opens the device and starts the fill timer, unless nothing waits (a sound already opened
    // the device, or a shut-down released it for the microphone since). Answers whether it opened.
    bool OpenWaiting();
    bool IsWaitingToOpen();

    TDirectSound* GetDirectSound() const { return m_pDirectSound; }
    bool IsRunning() const { return m_timer.IsRunning(); }
    std::size_t GetSoundCount();
    bool Contains(const TSound* sound);

    // The lock rule of the sound system. Two locks, always taken in this order:
    //  1. ListMutex, process-wide and recursive, over every manager's sound list (and a manager's
    //     start-up state);
    //  2. a sound's own lock (TSound::m_mutex), over its buffer, positions, listeners and events.
    // The timer thread's fill holds both while it refills and while listeners run, so a listener may
    // play, stop or kill sounds. A thread that holds a sound's lock never asks for ListMutex unless
    // it holds that already: TSound operations that may restart the sound system take ListMutex
    // first. Stopping the fill timer waits for a running fill, so it is never asked for while either
    // lock is held (except on the timer thread itself, where the stop does not wait). The timers'
    // own map locks (Timer.cpp) are leaves: nothing else is taken while they are held.
    static std::recursive_mutex& ListMutex();

private:
    static int FillAllTick(std::uintptr_t self);

    TDirectSound* m_pDirectSound;
    bool m_bUseTimer;
    std::list<TSound*> m_sounds; // newest first
    PeriodicTimer m_timer;
    // A start-up in progress: a sound that asks for the device while the device is being restarted
    // must not restart it again. Guarded by ListMutex.
    bool m_bStartingUp = false;
    // The device waits for OpenWaiting (see WaitToOpen). Guarded by ListMutex.
    bool m_bWaitingToOpen = false;
};
