#pragma once
// The simulation queue's base: a list of items started one after another from the screen's window
// procedure, each guarded by a time-out. Two try-locks (auto-reset events that are never waited
// for) keep the list and the current item apart from the re-entrant calls of the user-interface
// thread: an item added while the list is locked is parked and added by the holder on release, an
// empty asked for meanwhile is done then too.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Event.h"
#include "platform/ui/Messages.h"
#include "sims/SimsTypes.h"

// What to play or hear.
struct SimsQueueRequest {
    std::int32_t m_eType = 0;   // 0 listen, 1 movie, 2 sound
    std::int32_t m_nStatus = 0; // set before the time-out callback: 1 time-out, 0 cancel
    std::string m_strName;      // context, movie file or sound name
    std::string m_strFile;      // listen: the recording file; sound: the text its events carry
    std::int32_t m_nArg1 = 0;   // listen: from file; movie: start; sound: source kind
    std::int32_t m_nArg2 = 0;   // movie: length; sound: end code
    std::int32_t m_nArg3 = 0;   // movie: x
    std::int32_t m_nArg4 = 0;   // movie: y
    // Sound: the answer it carries, handed on with its end.
    std::unique_ptr<SimsSREvent> m_pAnswer;
};

struct SimsQueueItem {
    using Callback = std::function<int(SimsQueueRequest*)>;
    int m_nTimeout = 0; // ms; 0 means 10000
    std::unique_ptr<SimsQueueRequest> m_pPayload;
    Callback m_mfnStart;    // starts the operation; its result is Service's
    Callback m_mfnTimedOut; // at the time-out or a cancel; without it the item gets no timer
    Callback m_mfnIsDone;   // has the operation ended? (none: yes)
    Callback m_mfnIsReady;  // may the first waiting item start? (none: yes)
};

class CQueueInterface {
public:
    virtual int Service() = 0;
    virtual int EmptyQueue() = 0;
    virtual void SetPaused(int paused) = 0;
    virtual void Shutdown() = 0;

protected:
    ~CQueueInterface() = default;
};

class CPLVQueueBase : public CQueueInterface {
public:
    static constexpr std::size_t kMaxWaiting = 30;
    static constexpr unsigned kWakePeriodMs = 50;

    CPLVQueueBase();
    // Shuts down. A derived queue whose shutdown step uses its own members shuts down in its own
    // destructor first.
    virtual ~CPLVQueueBase();
    CPLVQueueBase(const CPLVQueueBase&) = delete;
    CPLVQueueBase& operator=(const CPLVQueueBase&) = delete;

    int Service() override;
    // A service the screen chose to skip: the next wake-up is posted as if it had been serviced, so
    // that a waiting item is still offered again 50 ms later.
    void SkipService() { m_bWakePosted = false; }
    int EmptyQueue() override;
    void SetPaused(int paused) override { m_bPaused = paused; }
    void Shutdown() override;

    // FALSE for no item or a full list (the item is then freed: the caller logs and undoes what
    // it counted for it); TRUE when added or parked.
    int AddObject(std::unique_ptr<SimsQueueItem> item);
    // A cancel or time-out asked for while the current item's start (or another end of it) runs
    // is carried out when that returns.
    void CancelCurrentOperation(int status);
    // The time-out timer's procedure.
    void OnTimer();
    // Whether the current item was cancelled or timed out during its start; a start that tries
    // again and again stops trying then.
    bool IsCancelPending() const { return m_nCancelPending >= 0; }

    std::size_t GetWaitingCount() const { return m_lstItems.size(); }
    std::size_t GetParkedCount() const { return m_parked.size(); }
    bool IsPaused() const { return m_bPaused != 0; }
    bool HasTimer() const { return m_nTimerId != 0; }
    const SimsQueueItem* GetCurrentItem() const { return m_pCurrentItem.get(); }
    const std::deque<std::unique_ptr<SimsQueueItem>>& GetWaitingItems() const { return m_lstItems; }

protected:
    // Makes the queue usable: the owner, its shutdown step, the window the wake-ups go to, and both
    // locks set.
    void Arm(void* owner, std::function<void()> onShutdown, platform::ui::HWND wakeWindow);
    SimsQueueItem* CurrentItem() { return m_pCurrentItem.get(); }
    // Taking and giving back the try-locks; nothing ever waits for them.
    bool TryLockList() { return m_evListLock.tryWait(); }
    void UnlockList() { m_evListLock.set(); }

    int m_bPaused = 0;

private:
    void KillTimer();
    // The parked additions and a pending empty, done by whoever released the list lock.
    void ReleasePending();
    void UpdateWake();
    void Append(std::unique_ptr<SimsQueueItem> item, bool& added);

    void* m_pOwner = nullptr;
    std::function<void()> m_mfnOnShutdown;
    platform::Event m_evListLock{platform::Event::Reset::Automatic};
    platform::Event m_evItemLock{platform::Event::Reset::Automatic};
    int m_bEmptyPending = 0;
    // The status (0 cancel, 1 time-out) of an end that found the current item locked; -1 none.
    int m_nCancelPending = -1;
    // Additions that found the list locked, oldest first.
    std::deque<std::unique_ptr<SimsQueueItem>> m_parked;
    std::deque<std::unique_ptr<SimsQueueItem>> m_lstItems;
    std::unique_ptr<SimsQueueItem> m_pCurrentItem;
    platform::ui::UINT_PTR m_nTimerId = 0;
    // While an item waits the screen is woken every 50 ms, so that the queue is serviced even when
    // nothing else reaches it.
    platform::ui::HWND m_hWakeWnd;
    platform::ui::UINT_PTR m_nWakeTimerId = 0;
    bool m_bWakePosted = false;
    // Cleared when the queue shuts down; the timer procedures check it before touching the queue.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
