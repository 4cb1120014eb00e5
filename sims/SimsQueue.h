#pragma once
// The media and speech queue of a simulation screen: plays the movie segments, sounds (basic) and
// listening turns the sims manager queues, one after another, and posts every end (result, movie
// end, sound end, time-out) to the screen as MSG_SIM_EVENT. Whoever first takes an operation's wait
// event ends it; the later ends find it taken and do nothing. Everything runs on the user-interface
// thread except the sound's listener (sound timer thread), which only copies and posts.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "framework/FrameworkTypes.h"
#include "platform/core/Event.h"
#include "sims/PLVQueueBase.h"

class CKWSpeechClient;
class SpeechBoxesHeld;
class TQuickTimeWin;
class TSound;
class TWnd;
class IAnchorParent;
struct SRResultRecord;

class CSimsQueue : public CPLVQueueBase {
public:
    // The manager's side of the queue.
    struct Hooks {
        std::function<void()> onStartMovie;
        std::function<void()> onStartSound;
        std::function<void()> onStartSR;
        // The recognizer's state (6 Run, 7 Recover) as the listening client reports it.
        std::function<void(int state)> onEngineState;
        // The library the screen's sounds are found in: 0 the chapter's, 1 the screen's own.
        std::function<void(int kind)> openLibrary;
    };

    static constexpr int kMicOnAttempts = 100;
    static constexpr int kMovieWindowId = 1195;

    explicit CSimsQueue(SimsVariant variant);
    ~CSimsQueue() override;

    // Makes the queue usable for `owner` (which receives MSG_SIM_EVENT and the wake-ups): the hooks,
    // both locks, the command client (with "Command" open and active), the conversation client and
    // the movie window. `anchorParent` (basic) scales movie rectangles from the 632 x 426 reference.
    void InitQueue(TWnd* owner, Hooks hooks, const IAnchorParent* anchorParent);
    bool IsInitialized() const { return m_pOwnerScreen != nullptr; }

    // Pauses or resumes the movie, the sound and the microphone; nothing starts and time-outs wait
    // while paused.
    int PauseQueue(int paused);
    void SetPaused(int paused) override { PauseQueue(paused); }

    // The items the manager queues.
    std::unique_ptr<SimsQueueItem> MakeListenItem(const std::string& context, const std::string& file, bool fromFile);
    std::unique_ptr<SimsQueueItem> MakeMovieItem(const std::string& name, int start, int length, int x, int y);
    std::unique_ptr<SimsQueueItem> MakeSoundItem(const std::string& name, const std::string& text, int source,
                                                 int endCode, std::unique_ptr<SimsSREvent> answer);

    int InternalStartSR(SimsQueueRequest* request);
    int InternalStart(SimsQueueRequest* request);
    int InternalStartSound(SimsQueueRequest* request);
    int InternalTimedOut(SimsQueueRequest* request);
    int InternalIsReady(SimsQueueRequest* request);
    int InternalIsDone(SimsQueueRequest*) { return m_evDone.isSet() ? 1 : 0; }
    void SetDone(bool done) { done ? m_evDone.set() : m_evDone.reset(); }
    void StopSR();
    void OnShutdown();

    // The speech clients' callbacks (user value: the queue).
    static int ConvNotifyCallback(SRResultRecord* result, void* user);
    static int CommandNotifyCallback(SRResultRecord* result, void* user);
    static void ConvStateCallback(int state, int parameter, void* user);
    // The movie window's end listener and the sound's listener (sound timer thread).
    void MovieSegmentDone(void* event);
    void SoundSegmentDone(void* event);

    // The 601 handler's first step, on the user-interface thread: the answer the ended sound
    // carried is handed to the record, and the sound is stopped.
    void ClaimSoundEnd(SimsSoundEvent& record);

    // The manager's ready event: set when it has handled the last outcome.
    platform::Event& ReadyEvent() { return m_evReady; }
    CKWSpeechClient* GetConvClient() const { return m_pConvClient.get(); }
    CKWSpeechClient* GetCommandClient() const { return m_pCommandClient.get(); }
    TQuickTimeWin* GetMovieWnd() const { return m_pMovieWnd.get(); }
    const std::string& GetLoadedMovie() const { return m_strMovie; }
    int GetSRState() const { return m_eSRState; }
    // Whether a listening turn runs (its wait event is tested without waiting) or waits in the queue.
    bool SpeechRecInQueue();
    // The screen leaves: the listening, movie and sound wait events are reset.
    void ResetWaitEvents();
    // The screen is left, maybe inside a call of the queue's into the speech server (whose waits for
    // the engine run message loops: a close of the program comes there): what the rest of that call
    // meets is the left screen's, and its boxes are held until the call returns.
    void HoldBoxesOfSpeechUnderWay();
    // The conversation variant hides and closes the movie when its background changes.
    void HideClients();
    SimsVariant GetVariant() const { return m_eVariant; }

private:
    // Counts the queue's calls into the speech server under way (see HoldBoxesOfSpeechUnderWay).
    class SpeechCall {
    public:
        explicit SpeechCall(CSimsQueue& queue);
        ~SpeechCall();
        SpeechCall(const SpeechCall&) = delete;
        SpeechCall& operator=(const SpeechCall&) = delete;

    private:
        CSimsQueue& m_queue;
    };

    const char* Prefix() const { return m_eVariant == SimsVariant::Basic ? "BQUE: " : "CQUE: "; }
    std::unique_ptr<SimsQueueItem> MakeItem(std::unique_ptr<SimsQueueRequest> request, int timeout,
                                            int (CSimsQueue::*start)(SimsQueueRequest*));
    int OnResult(SRResultRecord* result, int context, const char* name);
    void PostEvent(int code, std::shared_ptr<void> record, void* raw);
    void StopListening();
    void ReleaseSound();
    std::string MoviePath(const std::string& name) const;
    // Ends a movie item that has nothing to play, with its log line, as its time-out would.
    void EndUnplayableMovie(const SimsQueueRequest& request);
    // Where a movie segment plays: the request's place with the movie's size (basic: scaled).
    framework::Rect MovieRect(const SimsQueueRequest& request, int width, int height) const;
    void PostSoundEnd(std::unique_ptr<SimsSoundEvent> record);

    SimsVariant m_eVariant;
    int m_eSRState = 200;
    const IAnchorParent* m_pAnchorParent = nullptr;
    platform::Event m_evSRWait{platform::Event::Reset::Automatic};
    platform::Event m_evMovieWait{platform::Event::Reset::Automatic};
    platform::Event m_evSoundWait{platform::Event::Reset::Automatic};
    platform::Event m_evReady{platform::Event::Reset::Manual};
    platform::Event m_evDone{platform::Event::Reset::Manual, true};
    Hooks m_hooks;
    TSound* m_pSound = nullptr;
    int m_nSoundToken = 0;
    std::string m_strMovie;
    TWnd* m_pOwnerScreen = nullptr;
    // Read by the sound's listener on the timer thread.
    std::atomic<std::uint64_t> m_hOwnerWnd{0};
    std::unique_ptr<CKWSpeechClient> m_pCommandClient;
    std::unique_ptr<CKWSpeechClient> m_pConvClient;
    std::unique_ptr<TQuickTimeWin> m_pMovieWnd;
    int m_nSpeechCalls = 0;
    std::unique_ptr<SpeechBoxesHeld> m_pBoxesHeld; // while the calls under way at a leaving return
};
