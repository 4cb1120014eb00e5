/*
 * Plays queued media items from a single idle step, using one list of pending entries and one of
 * playing entries. Service acts on the ends that OnItemEvent collected under a mutex, moves at
 * most one pending entry into the playing list, then hands the collected queue events to the
 * listener. An entry added with waitForEnd closes m_bReady, and the entry's end, Stop or Clear
 * opens it again. Items are borrowed; their pointer back to the manager lets an item being
 * destroyed take itself out.
 */
#include "framework/MediaManager.h"

#include <algorithm>

#include "framework/MediaItem.h"
#include "platform/core/Log.h"

// The pointer is read once because RemovePlaying may set the item's own copy to null, and
// RemovePending must still run to drop pending entries of the same item.
TMediaItem::~TMediaItem() {
    if (TMediaManager* manager = GetManager()) {
        manager->RemovePlaying(this);
        manager->RemovePending(this);
    }
}

TMediaManager::~TMediaManager() {
    // Virtual calls in a destructor reach this class's versions. The QueueStopped event raised
    // here is discarded with m_events below, not delivered.
    Stop(true);
    Clear();
    m_pListener.reset();
    m_events.clear();
}

void TMediaManager::SetListener(const TCallback* callback) { m_pListener = callback ? callback->Clone() : nullptr; }

void TMediaManager::RemoveListener() { m_pListener.reset(); }

void TMediaManager::QueueEvent(const MediaQueueEvent& event) { m_events.push_back(event); }

int TMediaManager::DispatchEvents() {
    std::vector<MediaQueueEvent> events;
    // Swapping first means that an event raised by the listener during the loop waits for the next
    // dispatch and does not disturb the iteration. Without a listener the events are dropped.
    events.swap(m_events);
    for (MediaQueueEvent& e : events)
        if (m_pListener) m_pListener->Invoke(&e);
    return 0;
}

int TMediaManager::Add(MediaQueueEntry entry) {
    if (!entry.item || !entry.item->IsInitialized()) {
        LogError("TMediaManager: Media Can't Be Added");
        return 0;
    }
    entry.item->SetManager(this);
    // Ids count up from 1, which leaves 0 free as the result for a refused item.
    entry.id = m_nNextId++;
    m_pending.push_back(std::move(entry));
    return m_pending.back().id;
}

namespace {

MediaQueueEntry NewEntry(TMediaItem* item, bool waitForEnd, bool alone) {
    MediaQueueEntry e;
    e.item = item;
    e.waitForEnd = waitForEnd;
    e.alone = alone;
    return e;
}

} // namespace

int TMediaManager::AddItem(TMediaItem* item, bool waitForEnd, bool alone) {
    return Add(NewEntry(item, waitForEnd, alone));
}

int TMediaManager::AddNamedItem(TMediaItem* item, const std::string& name, bool waitForEnd, bool alone) {
    MediaQueueEntry e = NewEntry(item, waitForEnd, alone);
    e.hasNames = true;
    e.name1 = name;
    return Add(std::move(e));
}

int TMediaManager::AddSegmentItem(TMediaItem* item, const std::string& name1, const std::string& name2, int number,
                                  bool waitForEnd, bool alone) {
    MediaQueueEntry e = NewEntry(item, waitForEnd, alone);
    e.hasNames = true;
    e.name1 = name1;
    e.name2 = name2;
    e.number = number;
    return Add(std::move(e));
}

// Without a listener the state still becomes Running although the result is false.
bool TMediaManager::Start() {
    if (m_pending.empty()) {
        LogError("MediaManager: Can't start empty queue");
        return false;
    }
    m_nState = Running;
    if (!m_pListener) return false;
    QueueEvent({MediaQueueEvent::QueueStarted, nullptr, static_cast<int>(m_pending.size()), 0, 0});
    return true;
}

void TMediaManager::Stop(bool notify) {
    // Both counts are taken before the loop empties the playing list. Pending entries stay queued,
    // so a later Start goes on with them.
    const int pending = static_cast<int>(m_pending.size());
    const int playing = static_cast<int>(m_playing.size());
    while (!m_playing.empty()) {
        MediaQueueEntry entry = std::move(m_playing.front());
        m_playing.pop_front();
        // The end of a cancelled entry never reaches the queue: waiting for it would hold the
        // queue for good.
        if (entry.id == m_nWaitedId) m_bReady = true;
        entry.item->SetManager(nullptr);
        entry.item->Cancel(1);
    }
    m_nState = Stopped;
    if (notify && m_pListener) QueueEvent({MediaQueueEvent::QueueStopped, nullptr, pending, playing, 0});
}

void TMediaManager::Pause() {
    if (m_nState != Running) return;
    m_nState = Paused;
    for (MediaQueueEntry& e : m_playing) e.item->Pause();
}

void TMediaManager::Resume() {
    if (m_nState != Paused) return;
    m_nState = Running;
    for (MediaQueueEntry& e : m_playing) e.item->Resume();
}

// Playing items are only detached here, not cancelled, and m_nState stays as it is. The entry
// being waited for is gone, so the queue must be ready again.
void TMediaManager::Clear() {
    for (MediaQueueEntry& e : m_pending) e.item->SetManager(nullptr);
    for (MediaQueueEntry& e : m_playing) e.item->SetManager(nullptr);
    m_pending.clear();
    m_playing.clear();
    m_bReady = true;
}

void TMediaManager::RemovePending(TMediaItem* item) {
    const auto removed = std::erase_if(m_pending, [item](const MediaQueueEntry& e) { return e.item == item; });
    if (removed) item->SetManager(nullptr);
    // Reported ends go too, since TakeInItemEnds would otherwise use a pointer to an item that may
    // be about to be destroyed.
    std::lock_guard lock(m_itemEndsMutex);
    std::erase_if(m_itemEnds, [item](const ItemEnd& e) { return e.item == item; });
}

// Erases all playing entries of the item and reports the id of the last one. QueueStopped is
// raised when both lists are empty, but m_nState does not change, so a running queue also starts
// entries added later.
bool TMediaManager::RemovePlaying(TMediaItem* item) {
    int lastId = 0;
    bool found = false;
    for (auto it = m_playing.begin(); it != m_playing.end();) {
        if (it->item == item) {
            lastId = it->id;
            found = true;
            it = m_playing.erase(it);
        } else {
            ++it;
        }
    }
    {
        std::lock_guard lock(m_itemEndsMutex);
        std::erase_if(m_itemEnds, [item](const ItemEnd& e) { return e.item == item; });
    }
    if (!found) return false;
    item->SetManager(nullptr);
    if (m_pListener) {
        QueueEvent({MediaQueueEvent::ItemLeft, item, 0, 0, lastId});
        if (m_pending.empty() && m_playing.empty()) QueueEvent({MediaQueueEvent::QueueStopped, nullptr, 0, 0, 0});
    }
    return true;
}

void TMediaManager::OnItemEvent(TMediaItem* item, int code) {
    // Only the item's end counts (1 for a movie, 6 for a sound).
    if (code != 1 && code != 6) return;
    std::lock_guard lock(m_itemEndsMutex);
    m_itemEnds.push_back({item, code});
}

void TMediaManager::ItemEnded(TMediaItem* item, int code) {
    // The item may have left the queue since its event was raised.
    if (item->GetManager() != this) return;
    if (item->GetQueueId() == m_nWaitedId) m_bReady = true;
    item->OnQueueDone();
    RemovePlaying(item);
}

void TMediaManager::TakeInItemEnds() {
    std::vector<ItemEnd> ends;
    {
        // The lock covers the swap only: ItemEnded calls RemovePlaying, which locks the same
        // non-recursive mutex.
        std::lock_guard lock(m_itemEndsMutex);
        ends.swap(m_itemEnds);
    }
    for (const ItemEnd& e : ends) ItemEnded(e.item, e.code);
}

void TMediaManager::PlayNext() {
    if (m_pending.empty()) return;
    MediaQueueEntry entry = std::move(m_pending.front());
    m_pending.pop_front();
    TMediaItem* item = entry.item;
    if (entry.hasNames && item->TakesSegments()) item->SetSegment(entry.name1, entry.name2, entry.number);
    // Set again because an item queued twice loses its manager when its first entry is removed.
    item->SetManager(this);
    item->SetQueueId(entry.id);
    item->PrepareToPlay();
    item->Play(1);
    m_pCurrentItem = item;
    if (m_pListener) QueueEvent({MediaQueueEvent::ItemStarted, item, 0, 0, entry.id});
    m_playing.push_back(std::move(entry));
}

void TMediaManager::Service() {
    TakeInItemEnds();
    // An entry marked alone waits for an empty playing list, but that does not hold back the
    // entries after it. With entry 1 waiting for its end and entry 2 behind it, one step starts 1
    // and sets m_nWaitedId to 1; entry 2 can start in the step that takes in the end of 1.
    if (!m_pending.empty() && !(m_pending.front().alone && !m_playing.empty()) && m_nState == Running && m_bReady) {
        // Read before PlayNext, which takes this entry off the list.
        const bool wait = m_pending.front().waitForEnd;
        const int id = m_pending.front().id;
        PlayNext();
        if (wait) {
            m_bReady = false;
            m_nWaitedId = id;
        }
    }
    DispatchEvents();
}
