/*
 * Moves items from a waiting list into a single current slot and sees that each one ends.
 * AddObject fills the list and keeps a wake timer going while something waits; its posted message
 * brings the screen to call Service, which starts the next item once the current one is done.
 * OnTimer and EmptyQueue both end the current item through CancelCurrentOperation. Arm has to come
 * before use, and Shutdown undoes it, after which the queue can be armed again.
 */
#include "sims/PLVQueueBase.h"

#include "platform/core/Log.h"
#include "platform/ui/WindowSystem.h"

namespace ui = platform::ui;

CPLVQueueBase::CPLVQueueBase() { LogInfo("CQUE: CPLVQueueBase"); }

// Does nothing if a derived destructor has already shut the queue down, because the owner is null
// by then.
CPLVQueueBase::~CPLVQueueBase() { CPLVQueueBase::Shutdown(); }

void CPLVQueueBase::Arm(void* owner, std::function<void()> onShutdown, ui::HWND wakeWindow) {
    m_pOwner = owner;
    m_mfnOnShutdown = std::move(onShutdown);
    m_hWakeWnd = wakeWindow;
    *m_alive = true;
    // A set event means unlocked: the first try takes it and resets it, and further tries fail
    // until it is set again.
    m_evListLock.set();
    m_evItemLock.set();
}

void CPLVQueueBase::Append(std::unique_ptr<SimsQueueItem> item, bool& added) {
    // With 30 items waiting the next one is refused. The current item and the parked ones are not
    // counted.
    if (m_lstItems.size() >= kMaxWaiting) {
        LogInfo("CQUE: AddObject: the queue is full (%d items), the item is dropped", static_cast<int>(m_lstItems.size()));
        added = false;
        return;
    }
    m_lstItems.push_back(std::move(item));
    added = true;
}

int CPLVQueueBase::AddObject(std::unique_ptr<SimsQueueItem> item) {
    LogInfo("CQUE: AddObject");
    if (!item) return 0;
    if (!TryLockList()) {
        m_parked.push_back(std::move(item));
        return 1;
    }
    bool added = false;
    Append(std::move(item), added);
    UnlockList();
    ReleasePending();
    UpdateWake();
    return added ? 1 : 0;
}

void CPLVQueueBase::ReleasePending() {
    // The pending empty comes first, so it clears the waiting list but not the parked items, which
    // are appended after it. EmptyQueue resets its flag before it calls back here, which ends the
    // recursion.
    if (m_bEmptyPending != 0) EmptyQueue();
    while (!m_parked.empty()) {
        if (!TryLockList()) return; // the holder takes them when it releases
        std::unique_ptr<SimsQueueItem> item = std::move(m_parked.front());
        m_parked.pop_front();
        bool added = false;
        Append(std::move(item), added);
        UnlockList();
        if (m_bEmptyPending != 0) EmptyQueue();
    }
}

void CPLVQueueBase::KillTimer() {
    if (m_nTimerId == 0) return;
    if (ui::Desktop::current() != nullptr) ui::killTimer({}, m_nTimerId);
    m_nTimerId = 0;
}

void CPLVQueueBase::UpdateWake() {
    if (ui::Desktop::current() == nullptr) return;
    const bool waiting = !m_lstItems.empty() && m_hWakeWnd && m_pOwner != nullptr;
    if (waiting && m_nWakeTimerId == 0) {
        // The timer procedure holds only a weak reference, so a late tick finds out that the queue
        // is gone before it touches any member.
        std::weak_ptr<bool> alive = m_alive;
        m_nWakeTimerId = ui::setTimer({}, 0, kWakePeriodMs, [this, alive](ui::HWND, ui::UINT, ui::UINT_PTR, ui::DWORD) {
            const auto live = alive.lock();
            if (!live || !*live || m_bWakePosted) return;
            // At most one wake-up is on its way: further ticks do nothing until Service or
            // SkipService clears the flag.
            m_bWakePosted = true;
            ui::postMessage(m_hWakeWnd, MSG_SIM_WAKE, 0, 0);
        });
    } else if (!waiting && m_nWakeTimerId != 0) {
        ui::killTimer({}, m_nWakeTimerId);
        m_nWakeTimerId = 0;
    }
}

int CPLVQueueBase::Service() {
    m_bWakePosted = false;
    SimsQueueItem* current = m_pCurrentItem.get();
    const bool done = current == nullptr || !current->m_mfnIsDone || current->m_mfnIsDone(current->m_pPayload.get()) != 0;
    if (!done || m_bPaused != 0) return 0;
    // The current item is done, so its time-out must not fire any more, even when nothing follows
    // it.
    KillTimer();
    int result = 0;
    if (TryLockList()) {
        if (m_lstItems.empty()) {
            UnlockList();
        } else if (!m_evItemLock.tryWait()) {
            UnlockList();
        } else {
            SimsQueueItem* first = m_lstItems.front().get();
            // An item that is not ready stays at the front and holds back those behind it; it is
            // asked again at the next service.
            if (first->m_mfnIsReady && first->m_mfnIsReady(first->m_pPayload.get()) == 0) {
                m_evItemLock.set();
                UnlockList();
            } else {
                // The finished item is freed here and not earlier, so GetCurrentItem goes on
                // returning it until a successor starts.
                m_pCurrentItem = std::move(m_lstItems.front());
                m_lstItems.pop_front();
                m_nCancelPending = -1;
                // The list is released before the start runs, so items added during the start go
                // straight into the list. The item lock stays held, which makes a cancel wait.
                UnlockList();
                SimsQueueItem* item = m_pCurrentItem.get();
                if (item->m_mfnStart) {
                    if (item->m_mfnTimedOut) {
                        LogInfo("CQUE: CreateTimer");
                        // The timer is set before the start is called, so a start that handles
                        // messages while it tries can itself time out.
                        KillTimer();
                        std::weak_ptr<bool> alive = m_alive;
                        if (ui::Desktop::current() != nullptr)
                            m_nTimerId = ui::setTimer({}, 0, static_cast<ui::UINT>(item->m_nTimeout == 0 ? 10000 : item->m_nTimeout),
                                                      [this, alive](ui::HWND, ui::UINT, ui::UINT_PTR, ui::DWORD) {
                                                          const auto live = alive.lock();
                                                          if (live && *live) OnTimer();
                                                      });
                    }
                    result = item->m_mfnStart(item->m_pPayload.get());
                }
                m_evItemLock.set();
                // An empty or a time-out during the start (which handles messages between its
                // tries) found the item locked: it ends now, or the item would never end.
                if (m_nCancelPending >= 0 && m_pCurrentItem.get() == item) CancelCurrentOperation(m_nCancelPending);
            }
        }
    }
    ReleasePending();
    UpdateWake();
    return result;
}

void CPLVQueueBase::OnTimer() {
    if (m_pOwner == nullptr) return;
    LogInfo("CQUE: OnTimer");
    if (m_bPaused != 0) return; // the timer fires again after the same interval
    KillTimer();
    CancelCurrentOperation(1);
}

void CPLVQueueBase::CancelCurrentOperation(int status) {
    LogInfo("CQUE: CancelCurrentOperation");
    SimsQueueItem* current = m_pCurrentItem.get();
    if (current == nullptr) return;
    // The item is locked, so the end is only noted. A noted time-out (1) can still become a cancel
    // (0), but a noted cancel stays.
    if (!m_evItemLock.tryWait()) {
        // A cancel outranks a time-out: emptying never posts an event.
        if (m_nCancelPending != 0) m_nCancelPending = status;
        return;
    }
    m_nCancelPending = -1;
    // The item is told its status but stays in the slot; Service replaces it when its done test
    // agrees. An item without this callback is left to run on.
    if (current->m_mfnTimedOut) {
        current->m_pPayload->m_nStatus = status;
        current->m_mfnTimedOut(current->m_pPayload.get());
    }
    m_evItemLock.set();
}

int CPLVQueueBase::EmptyQueue() {
    LogInfo("CQUE: EmptyQueue");
    KillTimer();
    m_bEmptyPending = 0;
    // The caller is told 1 in both cases, even when the emptying itself waits for the lock's
    // holder.
    if (!TryLockList()) {
        m_bEmptyPending = 1;
        return 1;
    }
    m_lstItems.clear();
    UnlockList();
    ReleasePending();
    UpdateWake();
    // Comes last, when the list is empty and unlocked, so that the callback may add new items.
    CancelCurrentOperation(0);
    return 1;
}

void CPLVQueueBase::Shutdown() {
    LogInfo("CQUE: Shutdown");
    if (m_pOwner == nullptr) return;
    // Runs while the locks still work, so the current item gets its cancel callback before it is
    // freed.
    EmptyQueue();
    *m_alive = false;
    // Reset events make every later try-lock fail until Arm sets them again.
    m_evListLock.reset();
    m_evItemLock.reset();
    m_parked.clear();
    m_pCurrentItem.reset();
    m_lstItems.clear();
    if (m_nWakeTimerId != 0 && ui::Desktop::current() != nullptr) ui::killTimer({}, m_nWakeTimerId);
    m_nWakeTimerId = 0;
    // The owner's step runs after the items are gone but before the owner and the function itself
    // are cleared.
    if (m_mfnOnShutdown) m_mfnOnShutdown();
    m_bPaused = 0;
    m_bEmptyPending = 0;
    m_nCancelPending = -1;
    m_nTimerId = 0;
    m_pOwner = nullptr;
    m_mfnOnShutdown = nullptr;
    m_hWakeWnd = {};
}
