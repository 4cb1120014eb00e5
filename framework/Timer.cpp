#include "framework/Timer.h"

#include <atomic>
#include <map>
#include <mutex>

#include "framework/MultimediaTimer.h"
#include "platform/core/Log.h"

namespace {

// The timer map: guarded by its lock, which the timer thread holds while it posts.
std::mutex& timerMapLock() {
    static std::mutex m;
    return m;
}
std::map<std::uint32_t, TTimer*>& timerMap() {
    static std::map<std::uint32_t, TTimer*> m;
    return m;
}
// Guarded by the timer map's lock as well.
framework::TimerMessagePoster& poster() {
    static framework::TimerMessagePoster p;
    return p;
}

std::atomic<std::uint32_t> g_nextTimerId{0};

// The periodic timers' map. A tick is looked up under it and runs after it is released: the tick
// takes the sound list's and the sounds' locks, which the user-interface thread may hold while it
// starts or stops a periodic timer. Stopping still waits for a running tick (KillTimerEvent does).
std::mutex& periodicLock() {
    static std::mutex m;
    return m;
}
std::map<std::uint32_t, PeriodicTimer*>& periodicMap() {
    static std::map<std::uint32_t, PeriodicTimer*> m;
    return m;
}

} // namespace

namespace framework {
void SetTimerMessagePoster(TimerMessagePoster p) {
    std::lock_guard lock(timerMapLock());
    poster() = std::move(p);
}
} // namespace framework

TTimer::TTimer(std::uint32_t delayMs, bool periodic)
    : m_wTimerID(++g_nextTimerId), m_bPeriodic(periodic), m_dwDelay(delayMs) {}

TTimer::~TTimer() { StopTimer(); }

void TTimer::SetListener(const TCallback* callback) { m_pListener = callback ? callback->Clone() : nullptr; }

bool TTimer::StartTimer() {
    if (m_handle) framework::KillTimerEvent(m_handle);
    {
        std::lock_guard lock(timerMapLock());
        timerMap()[m_wTimerID] = this;
        m_bHandled = true;
    }
    // The event carries the timer's id, not a pointer: a stopped or destroyed timer is simply not found.
    const std::uint32_t id = m_wTimerID;
    m_handle = framework::SetTimerEvent(m_dwDelay, m_bPeriodic, [id](std::uint32_t) { OnTimerEvent(id); });
    LogInfo("StartTimer, m_wTimerID = %u, m_handle = %u", m_wTimerID, m_handle);
    if (m_handle == 0) {
        // The event was refused (a delay of 0, or no timer thread): the timer never fires, and its
        // owner is told so that it can do the work another way.
        LogError("StartTimer, m_wTimerID = %u: the timer event was refused", m_wTimerID);
        std::lock_guard lock(timerMapLock());
        timerMap().erase(m_wTimerID);
        m_bRunning = false;
        return false;
    }
    m_bRunning = true;
    ++m_nStarts;
    return true;
}

int TTimer::StopTimer() {
    if (m_bRunning || m_handle) LogInfo("StopTimer, m_wTimerID = %u, m_handle = %u", m_wTimerID, m_handle);
    if (m_handle) framework::KillTimerEvent(m_handle);
    m_handle = 0;
    {
        std::lock_guard lock(timerMapLock());
        timerMap().erase(m_wTimerID);
    }
    m_bRunning = false;
    return 0;
}

void TTimer::Fire() {
    if (!m_pListener || !m_bRunning) return;
    TimerEvent event{this, m_wTimerID};
    m_pListener->Invoke(&event);
}

void OnTimerEvent(std::uint32_t timerId) {
    std::lock_guard lock(timerMapLock());
    if (!poster()) return;
    const auto it = timerMap().find(timerId);
    if (it == timerMap().end()) return;
    TTimer* timer = it->second;
    if (timer->m_bPeriodic && !timer->m_bHandled) return; // one waiting message per periodic timer
    if (poster()(timerId)) timer->m_bHandled = false;
}

void OnTimerMessage(std::uint32_t timerId) {
    TTimer* timer = nullptr;
    {
        std::lock_guard lock(timerMapLock());
        const auto it = timerMap().find(timerId);
        if (it == timerMap().end()) return;
        timer = it->second;
        timer->m_bHandled = true;
    }
    // The listener may stop or delete this timer, so nothing touches it afterwards.
    if (timer->m_bPeriodic) {
        timer->Fire();
        return;
    }
    const std::uint32_t starts = timer->m_nStarts;
    timer->Fire();
    // A one-shot timer has run out, unless its listener restarted, stopped or deleted it (a deleted
    // timer has left the map; ids are never reused).
    std::lock_guard lock(timerMapLock());
    const auto it = timerMap().find(timerId);
    if (it != timerMap().end() && it->second->m_nStarts == starts) it->second->m_bRunning = false;
}

PeriodicTimer::~PeriodicTimer() {
    if (m_bRunning) Stop();
}

bool PeriodicTimer::Start(std::uint32_t delayMs, Function function, std::uintptr_t userValue) {
    if (m_bRunning) return false;
    m_function = function;
    m_userValue = userValue;
    const std::uint32_t id = framework::SetTimerEvent(delayMs, true, [](std::uint32_t eventId) {
        PeriodicTimer* timer = nullptr;
        {
            std::lock_guard lock(periodicLock());
            const auto it = periodicMap().find(eventId);
            if (it != periodicMap().end()) timer = it->second;
        }
        // Alive until this call returns: Stop, and so the destructor, waits for a running tick.
        if (timer) timer->OnTick();
    });
    if (id == 0) return false;
    std::lock_guard lock(periodicLock());
    periodicMap()[id] = this;
    m_eventId = id;
    m_bRunning = true;
    return true;
}

bool PeriodicTimer::Stop() {
    if (!m_bRunning) return true;
    const std::uint32_t eventId = m_eventId;
    {
        std::lock_guard lock(periodicLock());
        periodicMap().erase(eventId);
    }
    const bool killed = framework::KillTimerEvent(eventId);
    m_eventId = 0;
    // Last: a Start that sees "not running" may write the event id at once.
    m_bRunning = false;
    return killed;
}

void PeriodicTimer::OnTick() {
    if (m_function) m_function(m_userValue);
}
