/*
 * Starts, ends and times out the listening turns, movie segments and sounds of a simulation. The
 * Make functions pack a request with its start, ready, done and time-out functions; a start clears
 * the ready and done events, runs the screen's hook and sets the wait event of its kind. Whoever
 * takes that wait event first, be it a client's callback, the time-out or a start that found
 * nothing to play, sets the done event and posts MSG_SIM_EVENT, so an end is reported once.
 * InitQueue must run before an item starts, as it creates the speech clients and the movie window.
 */
#include "sims/SimsQueue.h"

#include "framework/Callback.h"
#include "framework/FrameworkApp.h"
#include "framework/LayoutAnchor.h"
#include "framework/QuickTimeWin.h"
#include "framework/Sound.h"
#include "framework/SoundManager.h"
#include "platform/core/Clock.h"
#include "platform/core/CourseFolders.h"
#include "platform/core/Log.h"
#include "platform/core/TextCase.h"
#include "platform/core/WindowsPath.h"
#include "platform/ui/WindowSystem.h"
#include "resources/TResourceManager.h"
#include "resources/TResourceSound.h"
#include "resources/TStreamFile.h"
#include "speech/KWSpeechClient.h"
#include "speech/SpeechBox.h"

namespace ui = platform::ui;

namespace {

// The time-outs are in milliseconds: 10 seconds for a listening turn, 30 for a movie or a sound.
constexpr int kListenTimeoutMs = 10000;
constexpr int kMediaTimeoutMs = 30000;
constexpr std::uint32_t kSoundFlags = 20;
constexpr int kSoundPurgeClass = 3;

void StopMediaOfApp(int kind) {
    if (TFrameworkApp* app = GetFrameworkApp()) app->StopMedia(kind);
}

} // namespace

CSimsQueue::CSimsQueue(SimsVariant variant) : m_eVariant(variant) {}

// Counts the speech calls in progress, nested ones included. Boxes held meanwhile are released
// when the outermost call ends, so a StopListening inside another speech call does not let them go
// early.
CSimsQueue::SpeechCall::SpeechCall(CSimsQueue& queue) : m_queue(queue) { ++m_queue.m_nSpeechCalls; }

CSimsQueue::SpeechCall::~SpeechCall() {
    if (--m_queue.m_nSpeechCalls == 0) m_queue.m_pBoxesHeld.reset();
}

// Does nothing outside a speech call, because no SpeechCall destructor would then follow to
// release the hold. A second request during the same call keeps the hold already made.
void CSimsQueue::HoldBoxesOfSpeechUnderWay() {
    if (m_nSpeechCalls > 0 && !m_pBoxesHeld) m_pBoxesHeld = std::make_unique<SpeechBoxesHeld>();
}

CSimsQueue::~CSimsQueue() {
    // Our own shutdown step first, while the members it stops are still here.
    Shutdown();
}

// May run again for a new owner: owner, hooks and anchor parent are replaced, while speech clients
// and a movie window that still exist are kept.
void CSimsQueue::InitQueue(TWnd* owner, Hooks hooks, const IAnchorParent* anchorParent) {
    LogInfo("%sInitQueue", Prefix());
    m_eSRState = 200;
    m_pOwnerScreen = owner;
    // The handle is stored apart from the screen pointer so that PostEvent, which also runs on the
    // sound timer thread, can post without touching the screen object.
    m_hOwnerWnd = owner != nullptr ? owner->GetSafeHwnd().value : 0;
    m_hooks = std::move(hooks);
    m_pAnchorParent = anchorParent;
    Arm(this, [this] { OnShutdown(); }, owner != nullptr ? owner->GetSafeHwnd() : ui::HWND{});
    if (!m_pCommandClient) {
        m_pCommandClient = std::make_unique<CKWSpeechClient>(true, &CSimsQueue::CommandNotifyCallback,
                                                             &CSimsQueue::ConvStateCallback, this);
        m_pCommandClient->OpenContext("Command", 0);
        m_pCommandClient->SetActivate(1, false);
    }
    if (!m_pConvClient)
        m_pConvClient = std::make_unique<CKWSpeechClient>(true, &CSimsQueue::ConvNotifyCallback,
                                                          &CSimsQueue::ConvStateCallback, this);
    if (!m_pMovieWnd) {
        m_pMovieWnd = std::make_unique<TQuickTimeWin>();
        const auto listener = MakeCallback(this, &CSimsQueue::MovieSegmentDone);
        m_pMovieWnd->SetEndListener(&listener);
        // The conversation gets its movie window at once, as a small placeholder that
        // InternalStart moves to the movie's real rectangle. The basic variant's window is first
        // created when a movie opens.
        if (m_eVariant == SimsVariant::Conversation && owner != nullptr) {
            framework::Rect rect{1, 1, 10, 10};
            m_pMovieWnd->CreateMovieWindow(rect, owner, kMovieWindowId, false, true, false);
            if (m_pMovieWnd->HasWindow()) {
                ui::desktop().setStyle(m_pMovieWnd->GetSafeHwnd(),
                                       ui::getStyle(m_pMovieWnd->GetSafeHwnd()) | ui::WS_VISIBLE | ui::WS_CLIPSIBLINGS);
                ui::showWindow(m_pMovieWnd->GetSafeHwnd(), ui::SW_SHOW);
            }
        }
    }
}

// The functions capture this queue, so an item must not outlive it. Only the start differs by
// kind; the others are shared, and the time-out tells the kinds apart by m_eType.
std::unique_ptr<SimsQueueItem> CSimsQueue::MakeItem(std::unique_ptr<SimsQueueRequest> request, int timeout,
                                                    int (CSimsQueue::*start)(SimsQueueRequest*)) {
    auto item = std::make_unique<SimsQueueItem>();
    item->m_nTimeout = timeout;
    item->m_pPayload = std::move(request);
    item->m_mfnStart = [this, start](SimsQueueRequest* r) { return (this->*start)(r); };
    item->m_mfnTimedOut = [this](SimsQueueRequest* r) { return InternalTimedOut(r); };
    item->m_mfnIsDone = [this](SimsQueueRequest* r) { return InternalIsDone(r); };
    item->m_mfnIsReady = [this](SimsQueueRequest* r) { return InternalIsReady(r); };
    return item;
}

// Type 0. In the basic variant m_strFile is the recording to recognise when m_nArg1 is 1, and
// otherwise the name passed to MicOnPass for a live turn. The conversation uses neither argument.
std::unique_ptr<SimsQueueItem> CSimsQueue::MakeListenItem(const std::string& context, const std::string& file,
                                                          bool fromFile) {
    auto request = std::make_unique<SimsQueueRequest>();
    request->m_eType = 0;
    request->m_strName = context;
    if (m_eVariant == SimsVariant::Basic) {
        request->m_strFile = file;
        request->m_nArg1 = fromFile ? 1 : 0;
    }
    return MakeItem(std::move(request), kListenTimeoutMs, &CSimsQueue::InternalStartSR);
}

std::unique_ptr<SimsQueueItem> CSimsQueue::MakeMovieItem(const std::string& name, int start, int length, int x, int y) {
    auto request = std::make_unique<SimsQueueRequest>();
    request->m_eType = 1;
    request->m_strName = name;
    request->m_nArg1 = start;
    request->m_nArg2 = length;
    request->m_nArg3 = x;
    request->m_nArg4 = y;
    return MakeItem(std::move(request), kMediaTimeoutMs, &CSimsQueue::InternalStart);
}

std::unique_ptr<SimsQueueItem> CSimsQueue::MakeSoundItem(const std::string& name, const std::string& text, int source,
                                                         int endCode, std::unique_ptr<SimsSREvent> answer) {
    auto request = std::make_unique<SimsQueueRequest>();
    request->m_eType = 2;
    request->m_strName = name;
    request->m_strFile = text;
    request->m_nArg1 = source;
    request->m_nArg2 = endCode;
    // The token rises with each sound item, so ClaimSoundEnd can tell whether an end belongs to
    // the sound that is current or to an earlier one.
    request->m_nArg3 = ++m_nSoundToken;
    request->m_pAnswer = std::move(answer);
    return MakeItem(std::move(request), kMediaTimeoutMs, &CSimsQueue::InternalStartSound);
}

// The raw pointer travels as lParam, and the shared pointer goes with the message to keep the
// record alive until it is handled. Without an owner window or a current desktop nothing is posted
// and the record is dropped.
void CSimsQueue::PostEvent(int code, std::shared_ptr<void> record, void* raw) {
    const ui::HWND owner{m_hOwnerWnd.load()};
    if (!owner || ui::Desktop::current() == nullptr) return;
    ui::postMessage(owner, MSG_SIM_EVENT, static_cast<ui::WPARAM>(code), reinterpret_cast<ui::LPARAM>(raw),
                    std::move(record));
}

// ---- listening ----

int CSimsQueue::InternalStartSR(SimsQueueRequest* request) {
    LogInfo("%sInternalStartSR", Prefix());
    if (request == nullptr) return 0;
    // Cleared before anything starts, so that a signal left by the previous item is not taken for
    // this one's, and one raised during this start is not lost.
    m_evReady.reset();
    m_evDone.reset();
    if (m_hooks.onStartSR) m_hooks.onStartSR();
    if (!m_pConvClient) return 0;
    const SpeechCall call(*this);
    // Zero means success for these client calls. A failed open does not return here: the wait
    // event is still set, and the conversation or a turn from a file then returns 0 without
    // switching on the microphone.
    const bool opened = m_pConvClient->OpenContext(request->m_strName, 0) == 0;
    m_pConvClient->SetActivate(1, true);
    StopMediaOfApp(3);
    // Set before the microphone goes on, because a result can arrive during the calls below, and
    // OnResult discards one that finds this event clear.
    m_evSRWait.set();
    if (m_eVariant == SimsVariant::Conversation) return opened && m_pConvClient->MicOn(true) == 0 ? 1 : 0;
    if (request->m_nArg1 != 0) {
        m_eSRState = 202;
        return opened && m_pConvClient->MicOnWave() == 0 && m_pConvClient->RecognizeFile(request->m_strFile) == 0 ? 1 : 0;
    }
    m_eSRState = 201;
    // The message loop between the tries can run any handler of the program, so nothing checked
    // before it still holds after it: the cancel is tested again before each try and the client
    // after each round of messages.
    for (int attempt = 0; attempt < kMicOnAttempts; ++attempt) {
        // An empty or a time-out handled between the tries ends this turn when the start returns.
        if (IsCancelPending()) return 0;
        if (m_pConvClient->MicOnPass(request->m_strFile) == 0) return 1;
        if (ui::Desktop::current() == nullptr) continue;
        ui::MSG m;
        while (ui::peekMessage(m, {}, 0, 0, ui::PM_REMOVE)) {
            // Taking WM_QUIT out here would hide it from the program's main loop, so it is posted
            // again and the turn is given up.
            if (m.message == ui::WM_QUIT) {
                ui::postQuitMessage(static_cast<int>(m.wParam));
                return 0;
            }
            ui::translateMessage(m);
            ui::dispatchMessage(m);
        }
        // A dispatched message may have shut the queue down, and OnShutdown frees the client.
        if (!m_pConvClient) return 0;
    }
    return 0;
}

// Undoes what m_eSRState says was started: 201 is a live turn, 202 recognition from a file, 200
// nothing. It ends at 200, so a second call, as when a shutdown follows a result, leaves the
// client alone.
void CSimsQueue::StopSR() {
    if (m_pConvClient) {
        switch (m_eSRState) {
        case 201:
            m_pConvClient->MicOffPass();
            m_pConvClient->MicOffWave();
            m_pConvClient->MicOff();
            break;
        case 202:
            m_pConvClient->MicOffWave();
            m_pConvClient->MicOff();
            break;
        case 203: m_pConvClient->MicOff(); break;
        default: break;
        }
    }
    m_eSRState = 200;
}

// The conversation's start returns before m_eSRState is set, so StopSR would find 200 and do
// nothing; its microphone is therefore switched off directly.
void CSimsQueue::StopListening() {
    const SpeechCall call(*this);
    if (m_eVariant == SimsVariant::Basic)
        StopSR();
    else if (m_pConvClient)
        m_pConvClient->MicOff();
}

int CSimsQueue::OnResult(SRResultRecord* result, int context, const char* name) {
    LogInfo("%s%s", Prefix(), name);
    // Taking the wait event decides who ends the turn. A second result, or one that comes after
    // the time-out has ended the turn, finds it clear and is ignored.
    if (!m_evSRWait.tryWait()) return 1;
    if (m_eVariant == SimsVariant::Basic) LogInfo("%s%s m_evSRWait unlocked", Prefix(), name);
    StopListening();
    m_evDone.set();
    auto record = std::make_shared<SimsSREvent>();
    record->m_eContext = context;
    // The record gets its own copy because it is handled later, from the message queue, when the
    // client's result may be gone. A null result leaves m_pResult empty, as the time-out does.
    if (result != nullptr) record->m_pResult = std::make_unique<SRResultRecord>(*result);
    PostEvent(SIM_EVENT_SR, record, record.get());
    return 1;
}

int CSimsQueue::ConvNotifyCallback(SRResultRecord* result, void* user) {
    if (user == nullptr) return 1;
    return static_cast<CSimsQueue*>(user)->OnResult(result, 0, "ConvNotifyCallback");
}

// Context 1 marks a result of the command client; those of the conversation client carry 0. Either
// one ends the turn.
int CSimsQueue::CommandNotifyCallback(SRResultRecord* result, void* user) {
    if (user == nullptr) return 1;
    return static_cast<CSimsQueue*>(user)->OnResult(result, 1, "CommandNotifyCallback");
}

// Serves both clients. It passes states 6 and 7 to the screen's hook and leaves the wait event
// alone, so a state change does not end the turn.
void CSimsQueue::ConvStateCallback(int state, int, void* user) {
    auto* self = static_cast<CSimsQueue*>(user);
    if (self == nullptr) return;
    LogInfo("%sConvStateCallback", self->Prefix());
    if ((state == 6 || state == 7) && self->m_hooks.onEngineState) self->m_hooks.onEngineState(state);
}

// ---- movies ----

std::string CSimsQueue::MoviePath(const std::string& name) const {
    std::string cd = GetFrameworkApp() != nullptr ? GetFrameworkApp()->GetCDPath() : std::string();
    const std::filesystem::path root = platform::resolvePath(platform::joinWindowsPath(cd, "Movie"));
    const auto confined = platform::confinePath(root, name);
    if (!confined) {
        LogError("%sthe movie name %s leaves the movie folder; it is not played", Prefix(), name.c_str());
        // InternalStart treats an empty path like a movie that failed to open.
        return {};
    }
    return confined->string();
}

// Arguments 3 and 4 are the top left corner: 20 and 30 with a movie of 320 by 240 give the
// rectangle 20, 30, 340, 270. In the basic variant these are positions in a layout of 632 by 426,
// which the anchor then adapts to the parent.
framework::Rect CSimsQueue::MovieRect(const SimsQueueRequest& request, int width, int height) const {
    framework::Rect rect{request.m_nArg3, request.m_nArg4, request.m_nArg3 + width, request.m_nArg4 + height};
    if (m_eVariant == SimsVariant::Basic && m_pAnchorParent != nullptr) {
        LayoutAnchor anchor(m_pAnchorParent);
        anchor.SetReference(framework::Rect{0, 0, 632, 426}, rect);
        anchor.Apply(rect);
    }
    return rect;
}

int CSimsQueue::InternalStart(SimsQueueRequest* request) {
    LogInfo("%sInternalStart", Prefix());
    if (request == nullptr || !m_pMovieWnd) return 0;
    m_evReady.reset();
    m_evDone.reset();
    TQuickTimeWin& movie = *m_pMovieWnd;
    // m_strMovie names the movie that is open. The same name, in whatever case, skips the closing
    // and opening, so successive segments of one movie reuse it.
    if (platform::cp1252::compareNoCase(request->m_strName, m_strMovie) != 0) {
        if (movie.HasWindow()) ui::showWindow(movie.GetSafeHwnd(), ui::SW_HIDE);
        m_strMovie = request->m_strName;
        movie.CloseMovie();
        const std::string path = MoviePath(request->m_strName);
        if (!path.empty() && movie.OpenMovie(path)) {
            int width = 0;
            int height = 0;
            movie.GetMovieSize(width, height);
            framework::Rect rect = MovieRect(*request, width, height);
            movie.CreateMovieWindow(rect, m_pOwnerScreen, kMovieWindowId, false, true, false);
            if (movie.HasWindow()) ui::moveWindow(movie.GetSafeHwnd(), rect, true);
        } else {
            // Not remembered: the next item of this movie tries it again.
            m_strMovie.clear();
        }
    } else if (m_eVariant == SimsVariant::Basic && movie.HasWindow()) {
        // The same movie: each segment still plays where its utterance places it.
        int width = 0;
        int height = 0;
        movie.GetMovieSize(width, height);
        const framework::Rect rect = MovieRect(*request, width, height);
        const ui::HWND parent = ui::getParent(movie.GetSafeHwnd());
        const ui::Rect now = ui::getWindowRect(movie.GetSafeHwnd());
        // The window's rectangle is in screen coordinates and the wanted one in the parent's, so
        // the corner is converted before the comparison. The window is moved only if the corner
        // differs.
        const ui::Point at = ui::screenToClient(parent, now.topLeft());
        if (at.x != rect.left || at.y != rect.top) ui::moveWindow(movie.GetSafeHwnd(), rect, true);
    }
    if (m_hooks.onStartMovie) m_hooks.onStartMovie();
    // The second argument is the end, not the length: start 1200 and length 600 play from 1200 to
    // 1800, in the movie's own time units.
    movie.PlaySegment(request->m_nArg1, request->m_nArg1 + request->m_nArg2, "Play");
    StopMediaOfApp(2);
    // Set before Play, so that an end reported at once is not ignored, and before the check below,
    // because EndUnplayableMovie posts only when it can take this event.
    m_evMovieWait.set();
    // A movie that did not open (missing, cut short, not a movie) or that ends before the segment
    // starts has nothing to play: waiting for its time-out would leave the learner half a minute
    // before an empty stage.
    if (movie.GetState() == TQuickTimeWin::None || request->m_nArg1 >= movie.GetDuration()) {
        EndUnplayableMovie(*request);
        return 0;
    }
    if (movie.HasWindow()) ui::showWindow(movie.GetSafeHwnd(), ui::SW_SHOW);
    bool played = false;
    if (m_eVariant == SimsVariant::Conversation) {
        played = movie.Play();
    } else {
        LogInfo("Calling Movie Start");
        const std::uint32_t start = platform::tickCount();
        played = movie.Play();
        LogInfo("Movie Start Call returned. Total Time = %d", static_cast<int>(platform::ticksSince(start)));
    }
    // A refused Play is ended at once as well; otherwise the item would wait for its time-out of
    // 30 seconds.
    if (!played) EndUnplayableMovie(*request);
    return played ? 1 : 0;
}

// Stands in for the end the movie cannot report, so that the simulation goes on without it. If the
// wait event has already been taken, the end was told elsewhere and only the window is hidden.
void CSimsQueue::EndUnplayableMovie(const SimsQueueRequest& request) {
    LogError("%sthe movie %s has no segment from %d to play: the segment ends at once", Prefix(),
             request.m_strName.c_str(), request.m_nArg1);
    if (m_pMovieWnd && m_pMovieWnd->HasWindow()) ui::showWindow(m_pMovieWnd->GetSafeHwnd(), ui::SW_HIDE);
    if (!m_evMovieWait.tryWait()) return;
    m_evDone.set();
    // Without a status, as an end by the time-out is told.
    auto record = std::make_shared<SimsMovieEvent>();
    PostEvent(SIM_EVENT_MOVIE, record, record.get());
}

void CSimsQueue::MovieSegmentDone(void* event) {
    LogInfo("%sMovieSegmentDone", Prefix());
    if (!m_evMovieWait.tryWait()) return;
    auto record = std::make_shared<SimsMovieEvent>();
    if (m_pMovieWnd) {
        // Read before the stop, so that the record tells where the movie stood when its segment
        // ended.
        record->m_nMovieTime = m_pMovieWnd->GetMovieTime();
        if (m_eVariant == SimsVariant::Basic) LogInfo("Stopping Movie, movie done");
        m_pMovieWnd->Stop();
    }
    // A status marks an end reported by the movie window itself; the records of a time-out or an
    // unplayable movie have none.
    record->m_pStatus = std::make_unique<SimsMovieStatus>();
    if (const auto* e = static_cast<const MovieEvent*>(event)) {
        record->m_pStatus->m_nWords[0] = 1;
        record->m_pStatus->m_nWords[1] = static_cast<std::uint32_t>(e->value);
    }
    m_evDone.set();
    PostEvent(SIM_EVENT_MOVIE, record, record.get());
}

// Stops and hides but does not close: m_strMovie stays, so the next item of the same movie need
// not open it again. No end is posted from here.
void CSimsQueue::HideClients() {
    LogInfo("CQUE: HideClients");
    if (!m_pMovieWnd) return;
    m_pMovieWnd->Stop();
    if (m_pMovieWnd->HasWindow()) ui::showWindow(m_pMovieWnd->GetSafeHwnd(), ui::SW_HIDE);
}

// ---- sounds ----

void CSimsQueue::ReleaseSound() {
    if (m_pSound == nullptr) return;
    // The listeners go first. InternalStartSound has already set the wait event for the new sound
    // when it comes here, and an end raised by killing the old one would be taken for the new
    // one's.
    m_pSound->RemoveListeners(this);
    m_pSound->Kill();
    m_pSound = nullptr;
}

void CSimsQueue::PostSoundEnd(std::unique_ptr<SimsSoundEvent> record) {
    std::shared_ptr<SimsSoundEvent> shared(std::move(record));
    PostEvent(SIM_EVENT_SOUND, shared, shared.get());
}

int CSimsQueue::InternalStartSound(SimsQueueRequest* request) {
    LogInfo("%sInternalStartSound", Prefix());
    if (request == nullptr) return 0;
    m_evReady.reset();
    m_evDone.reset();
    StopMediaOfApp(1);
    m_evSoundWait.set();
    if (m_hooks.onStartSound) m_hooks.onStartSound();
    ReleaseSound();

    SoundManager* sounds = GetSoundManager();
    TResourceSound* resource = nullptr;
    bool owned = false;
    // A recording on disk is opened as a stream and becomes a resource made here, marked as owned.
    // If it cannot be opened, the resource stays null and the sound is treated as missing below.
    if (sounds != nullptr && request->m_nArg1 == SIMS_SOURCE_FILE) {
        try {
            auto stream = std::make_unique<TStreamFile>();
            if (stream->Open(platform::readPath(request->m_strName).string(), kStreamModeRead | kStreamShareDenyNone)) {
                resource = new TResourceSound(std::move(stream), nullptr, RES_SOUND, 0);
                owned = true;
            }
        } catch (const CException& e) {
            LogError("%sthe recording %s cannot be played: %s", Prefix(), request->m_strName.c_str(), e.what());
        }
    } else if (sounds != nullptr && GetResourceManager() != nullptr) {
        // Library 0 is current only during the search. Library 1 is selected again before the
        // outcome is looked at, so a hit and a miss leave the same library behind.
        if (m_hooks.openLibrary) m_hooks.openLibrary(0);
        TResource* found = GetResourceManager()->FindResourceByName(2, request->m_strName, 1, kSoundPurgeClass, 0);
        if (m_hooks.openLibrary) m_hooks.openLibrary(1);
        resource = dynamic_cast<TResourceSound*>(found);
        // A resource of another type cannot be played, but the search still has to be matched by a
        // release.
        if (resource == nullptr && found != nullptr) GetResourceManager()->ReleaseResource(found);
    }
    if (resource != nullptr) m_pSound = new TSound(sounds, resource, owned, kSoundFlags);
    // A sound left without a resource is dropped here, which sends it through the branch for a
    // missing sound.
    if (m_pSound != nullptr && m_pSound->GetResource() == nullptr) ReleaseSound();

    if (m_pSound == nullptr) {
        // No sound to wait for: its end (with the answer it carries) is posted at once instead of
        // after the time-out.
        LogInfo("Sound Resource %s not found.", request->m_strName.c_str());
        // The hook has run since the event was set, so the end may already have been taken; then
        // it is not posted again.
        if (m_evSoundWait.tryWait()) {
            auto record = std::make_unique<SimsSoundEvent>();
            record->m_nCode = E_SOUND_STOPPLAY;
            record->m_nUserCode = request->m_nArg2;
            record->m_nUserToken = request->m_nArg3;
            record->m_strUserText = request->m_strFile;
            record->m_pAnswer = std::move(request->m_pAnswer);
            m_evDone.set();
            PostSoundEnd(std::move(record));
        }
    } else {
        // The end code, the token, the text and the listener must be in place before Play, since a
        // very short sound may end on the timer thread before Play returns.
        m_pSound->SetUserData(request->m_nArg2, request->m_nArg3, request->m_strFile);
        const auto listener = MakeCallback(this, &CSimsQueue::SoundSegmentDone);
        m_pSound->AddListener(&listener);
        m_pSound->Play(0);
    }
    LogInfo("%sSoundStarted", Prefix());
    return 1;
}

// Reached from the sound with its event, or from InternalTimedOut with null. Events other than the
// stop return before the wait event is touched, so the sound's end is still awaited.
void CSimsQueue::SoundSegmentDone(void* event) {
    LogInfo("%sSoundSegmentDone", Prefix());
    const auto* e = static_cast<const SoundEvent*>(event);
    if (e != nullptr) {
        LogInfo("Sound Callback %d", e->code);
        if (e->code != E_SOUND_STOPPLAY) return;
    } else {
        LogInfo("Sound Callback Timeout");
    }
    if (!m_evSoundWait.tryWait()) return;
    auto record = std::make_unique<SimsSoundEvent>();
    record->m_nCode = E_SOUND_STOPPLAY;
    if (e != nullptr) {
        // The sound timer thread: only the event's own copy; the answer and the stop wait for the
        // user-interface thread (ClaimSoundEnd).
        record->m_pSound = e->sound;
        record->m_nCode = e->code;
        record->m_nUserCode = e->user1;
        record->m_nUserToken = e->user2;
        record->m_strUserText = e->name;
        record->m_bFlag = e->queued;
    } else if (SimsQueueItem* current = CurrentItem(); current != nullptr && current->m_pPayload->m_eType == 2) {
        SimsQueueRequest& request = *current->m_pPayload;
        record->m_pSound = m_pSound;
        record->m_nUserCode = request.m_nArg2;
        record->m_nUserToken = request.m_nArg3;
        record->m_strUserText = request.m_strFile;
        record->m_pAnswer = std::move(request.m_pAnswer);
        if (m_pSound != nullptr) m_pSound->Stop(1);
    }
    m_evDone.set();
    PostSoundEnd(std::move(record));
}

// Does on the user-interface thread what SoundSegmentDone leaves undone on the timer thread. The
// answer is taken only from a current sound item with the same token: a late end with token 7
// leaves the answer of sound 8 in place. A record that already has its answer keeps it.
void CSimsQueue::ClaimSoundEnd(SimsSoundEvent& record) {
    SimsQueueItem* current = CurrentItem();
    if (!record.m_pAnswer && current != nullptr && current->m_pPayload->m_eType == 2 &&
        current->m_pPayload->m_nArg3 == record.m_nUserToken)
        record.m_pAnswer = std::move(current->m_pPayload->m_pAnswer);
    // A record naming an earlier sound must not stop the one now playing. The record's pointer is
    // only compared here, not followed, as that sound may be gone.
    if (m_pSound != nullptr && (record.m_pSound == nullptr || record.m_pSound == m_pSound)) m_pSound->Stop(1);
}

// ---- time-outs, pause, shutdown ----

int CSimsQueue::InternalIsReady(SimsQueueRequest*) {
    LogInfo("%sInternalIsReady", Prefix());
    // The starts only clear this event; it is set from outside through ReadyEvent(), as the
    // manager's SetEngineEvent does.
    return m_evReady.isSet() ? 1 : 0;
}

// With status 0 the item ends silently: movie and microphone are stopped, in the basic variant the
// sound too, and no event is posted. With another status only the item's own kind is ended, and
// its event is posted as the callback would have done.
int CSimsQueue::InternalTimedOut(SimsQueueRequest* request) {
    LogInfo("%sInternalTimedOut", Prefix());
    if (request == nullptr) return 0;
    const bool ended = m_evDone.isSet();
    if (request->m_nStatus == 0) {
        // Cleared before the stops, so that an end they provoke finds no wait event and posts
        // nothing.
        m_evSRWait.reset();
        m_evMovieWait.reset();
        m_evSoundWait.reset();
        if (m_eVariant == SimsVariant::Basic) {
            LogInfo("Stopping Movie, timed out");
            if (m_pMovieWnd) m_pMovieWnd->Stop();
            StopSR();
            if (m_pSound != nullptr) m_pSound->Stop(1);
        } else {
            LogInfo("CQUE: HideClients");
            if (m_pMovieWnd) {
                m_pMovieWnd->Stop();
                if (m_pMovieWnd->HasWindow()) ui::showWindow(m_pMovieWnd->GetSafeHwnd(), ui::SW_HIDE);
                m_pMovieWnd->CloseMovie();
            }
            // The movie was closed, so its name is forgotten too; otherwise the next item of the
            // same name would skip the opening.
            m_strMovie.clear();
            if (m_pConvClient) m_pConvClient->MicOff();
        }
        m_evDone.set();
        return 1;
    }
    // The end has already been signalled by a callback, so there is nothing left to stop or post.
    if (ended) return 1;
    switch (request->m_eType) {
    case 0:
        LogInfo("%sConvNotifyCallback", Prefix());
        if (m_evSRWait.tryWait()) {
            if (m_eVariant == SimsVariant::Basic) LogInfo("BQUE: ConvNotifyCallback m_evSRWait unlocked");
            StopListening();
            m_evDone.set();
            auto record = std::make_shared<SimsSREvent>();
            PostEvent(SIM_EVENT_SR, record, record.get());
        }
        break;
    case 1:
        LogInfo("%sMovieSegmentDone", Prefix());
        if (m_evMovieWait.tryWait()) {
            auto record = std::make_shared<SimsMovieEvent>();
            if (m_pMovieWnd) {
                record->m_nMovieTime = m_pMovieWnd->GetMovieTime();
                if (m_eVariant == SimsVariant::Basic) LogInfo("Stopping Movie, movie done");
                m_pMovieWnd->Stop();
            }
            m_evDone.set();
            PostEvent(SIM_EVENT_MOVIE, record, record.get());
        }
        break;
    case 2:
        if (m_eVariant == SimsVariant::Basic) SoundSegmentDone(nullptr);
        break;
    default: break;
    }
    return 1;
}

// The result depends on the direction: pausing returns 1 if the conversation client is active,
// resuming returns what ResumeMic gives, and both return 0 without that client. Sounds are paused
// in the basic variant only.
int CSimsQueue::PauseQueue(int paused) {
    LogInfo("%sPauseQueue", Prefix());
    m_bPaused = paused;
    const bool basic = m_eVariant == SimsVariant::Basic;
    if (paused != 0) {
        if (basic) {
            if (m_pSound != nullptr) m_pSound->Pause();
            LogInfo("Pausing Movie");
        }
        if (m_pMovieWnd) m_pMovieWnd->Pause();
        if (!m_pConvClient) return 0;
        const SpeechCall call(*this);
        m_pConvClient->PauseMic();
        return m_pConvClient->IsActive() ? 1 : 0;
    }
    if (basic) LogInfo("Resuming Movie");
    if (m_pMovieWnd) m_pMovieWnd->Resume();
    if (basic && m_pSound != nullptr) m_pSound->Resume();
    if (!m_pConvClient) return 0;
    const SpeechCall call(*this);
    return m_pConvClient->ResumeMic();
}

void CSimsQueue::OnShutdown() {
    if (m_eVariant == SimsVariant::Conversation) LogInfo("CQUE: OnShutdown");
    // Owner and handle are cleared at the end, so a second run, as from the destructor after the
    // screen has gone, stops here.
    if (m_pOwnerScreen == nullptr && m_hOwnerWnd == 0) return;
    // The screen goes (the program ends): what stopping its listening meets is not shown.
    const SpeechBoxesHeld quiet;
    // The events are cleared before listening stops and the clients go, so that a callback raised
    // on the way finds nothing to take and posts nothing.
    m_evSRWait.reset();
    m_evMovieWait.reset();
    m_evSoundWait.reset();
    m_evReady.reset();
    m_evDone.reset();
    StopListening();
    if (m_eVariant == SimsVariant::Basic) LogInfo("Closing Movie");
    if (m_pMovieWnd) m_pMovieWnd->CloseMovie();
    m_pCommandClient.reset();
    m_pConvClient.reset();
    m_pMovieWnd.reset();
    m_strMovie.clear();
    if (m_eVariant == SimsVariant::Basic) ReleaseSound();
    // From here PostEvent drops what it is given, and with the hooks emptied a late callback
    // cannot reach the screen.
    m_pOwnerScreen = nullptr;
    m_hOwnerWnd = 0;
    m_hooks = {};
}

// True while a listening turn awaits its result or one stands among the waiting items. tryWait
// takes the event, so it is set again at once; left clear, the result of the turn under way would
// be discarded.
bool CSimsQueue::SpeechRecInQueue() {
    LogInfo("BQUE: SpeechRecInQueue");
    if (m_evSRWait.tryWait()) {
        m_evSRWait.set();
        return true;
    }
    for (const auto& item : GetWaitingItems())
        if (item && item->m_pPayload && item->m_pPayload->m_eType == 0) return true;
    return false;
}

// Disowns whatever is still running without stopping it: the later callbacks find no wait event
// and neither post an end nor set the done event.
void CSimsQueue::ResetWaitEvents() {
    m_evSRWait.reset();
    m_evMovieWait.reset();
    m_evSoundWait.reset();
}
