#pragma once
// Anything the media queue can play. The queue sets the manager and the entry id while it holds the
// item; the item tells the queue to forget it when it is destroyed.
#include <atomic>
#include <string>

class TMediaManager;

class TMediaItem {
public:
    TMediaItem() = default;
    TMediaItem(const TMediaItem&) = delete;
    TMediaItem& operator=(const TMediaItem&) = delete;

    virtual bool IsPlaying() { return false; }
    virtual ~TMediaItem();
    virtual bool Play(int) { return false; }
    virtual bool Stop(int) { return false; }
    // The stop the queue issues when it flushes its playing items.
    virtual bool Cancel(int) { return false; }
    virtual bool Pause() { return false; }
    virtual bool Resume() { return false; }
    virtual void OnHook() {}
    virtual void PrepareToPlay() {}
    virtual void OnQueueDone() {}
    virtual void SetSegment(std::string name1, std::string name2, int number) {}
    // Whether the item plays named segments (sounds do not).
    virtual bool TakesSegments() const { return false; }

    // Read on the timer thread when an event is delivered, written by the queue on the
    // user-interface thread.
    TMediaManager* GetManager() const { return m_pManager.load(); }
    void SetManager(TMediaManager* manager) { m_pManager.store(manager); }
    int GetQueueId() const { return m_nQueueId; }
    void SetQueueId(int id) { m_nQueueId = id; }
    bool IsInitialized() const { return m_bInitialized.load(); }

protected:
    std::atomic<TMediaManager*> m_pManager{nullptr};
    int m_nQueueId = 0;
    std::atomic<bool> m_bInitialized{false};
};
