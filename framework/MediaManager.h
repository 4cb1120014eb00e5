#pragma once
// The media queue: items played one after another or side by side, started from the
// user-interface thread's idle work. An item's end arrives with its own events on the timer
// thread; the queue takes it in there and acts on it at its next idle step, on the user-interface
// thread, so its lists are only ever touched by that thread.
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/Callback.h"

class TMediaItem;

struct MediaQueueEntry {
    TMediaItem* item = nullptr;
    int id = 0;
    bool waitForEnd = false;
    bool alone = false;
    bool hasNames = false;
    std::string name1;
    std::string name2;
    int number = 0;
};

// Delivered to the queue's listener, then freed.
struct MediaQueueEvent {
    enum Type { ItemStarted = 0, ItemLeft = 1, QueueStarted = 2, QueueStopped = 3 };
    int type = 0;
    TMediaItem* item = nullptr;
    int count1 = 0;
    int count2 = 0;
    int id = 0;
};

class TMediaManager {
public:
    enum State { Running = 0, Stopped = 1, Paused = 2 };

    TMediaManager() = default;
    virtual ~TMediaManager();
    TMediaManager(const TMediaManager&) = delete;
    TMediaManager& operator=(const TMediaManager&) = delete;

    virtual int DispatchEvents();
    virtual void Clear();
    virtual bool Start();
    virtual void Stop(bool notify);
    virtual void Pause();
    virtual void Resume();
    virtual void RemoveListener();
    virtual int AddNamedItem(TMediaItem* item, const std::string& name, bool waitForEnd, bool alone);
    virtual int AddSegmentItem(TMediaItem* item, const std::string& name1, const std::string& name2, int number,
                               bool waitForEnd, bool alone);
    virtual int AddItem(TMediaItem* item, bool waitForEnd, bool alone);
    virtual void RemovePending(TMediaItem* item);
    virtual bool RemovePlaying(TMediaItem* item);
    virtual void PlayNext();

    // The idle step: takes in the ends reported since the last step, then starts what may start.
    void Service();
    // Any thread (the sound manager's event delivery): an item's status event while it was queued.
    void OnItemEvent(TMediaItem* item, int code);
    // The queue owns a clone of the callback.
    void SetListener(const TCallback* callback);

    int GetState() const { return m_nState; }
    bool IsReady() const { return m_bReady; }
    int GetWaitedId() const { return m_nWaitedId; }
    TMediaItem* GetCurrentItem() const { return m_pCurrentItem; }
    std::size_t GetPendingCount() const { return m_pending.size(); }
    std::size_t GetPlayingCount() const { return m_playing.size(); }

private:
    int Add(MediaQueueEntry entry);
    void TakeInItemEnds();
    void ItemEnded(TMediaItem* item, int code);
    void QueueEvent(const MediaQueueEvent& event);

    std::list<MediaQueueEntry> m_pending;
    std::list<MediaQueueEntry> m_playing;
    std::vector<MediaQueueEvent> m_events;
    int m_nState = Stopped;
    int m_nNextId = 1;
    bool m_bReady = true;
    int m_nWaitedId = 0;
    TMediaItem* m_pCurrentItem = nullptr;
    std::unique_ptr<TCallback> m_pListener;

    struct ItemEnd {
        TMediaItem* item;
        int code;
    };
    // Guards m_itemEnds, the only state the timer thread touches.
    std::mutex m_itemEndsMutex;
    std::vector<ItemEnd> m_itemEnds;
};
