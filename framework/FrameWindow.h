#pragma once
// The main frame: the top-level window that shows one screen at a time, the registry of screens by
// id (created on first use, kept in a cache of "CANVAS_CACHE_COUNT" live screens), the switch between
// screens, and the delivery of framework timer messages.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/Canvas.h"
#include "framework/FrameworkApp.h"
#include "framework/QuickTimeWin.h"
#include "framework/Timer.h"
#include "platform/ui/ReceivedMessages.h"

class TSound;
class InfoManager;
struct NavRecord;

struct CanvasEntry {
    using Factory = std::function<std::unique_ptr<TCanvas>()>;
    std::uint16_t id = 0;
    Factory factory;           // the screen's class: makes a new object
    std::string className;
    std::unique_ptr<TCanvas> screen;
    std::uint32_t flags = 0;
    std::string name;
    std::string backdrop;
};

inline constexpr unsigned MSG_SR_MIC_ON = 0x8006;
// Opens the sound device that start-up left waiting for the first frame.
inline constexpr unsigned MSG_OPEN_SOUND_DEVICE = 0x80F0;
// Runs the screen check (framework/ScreenCheck.h) once what the activation or the dialog caused is done.
inline constexpr unsigned MSG_SCREEN_CHECK = 0x80F1;

// What the frame receives (platform/ui/ReceivedMessages.h).
inline constexpr std::array kFrameWindowMessages =
    std::array{PARLAVO_RECEIVED(MSG_TIMER), PARLAVO_RECEIVED(MSG_SR_MIC_ON), PARLAVO_RECEIVED(MSG_OPEN_SOUND_DEVICE), PARLAVO_RECEIVED(MSG_SCREEN_CHECK),
               PARLAVO_RECEIVED(MSG_MOVIE_STARTED)};
static_assert(platform::ui::firstRepeatedNumber(kFrameWindowMessages) == nullptr);

// One navigation state, where "back" returns: the screen, the chapter and both bars' current bars.
struct NavRecord {
    std::string text; // stays empty
    int screenId = 0;
    std::string chapter;
    int lessonBarId = 0;
    int globalBarId = 0;
};

// What GetCreateParams fills in before the frame window is made.
struct FrameCreateParams {
    std::string title;
    platform::ui::DWORD style = platform::ui::WS_OVERLAPPEDWINDOW;
    platform::ui::DWORD exStyle = 0;
    platform::ui::Rect rect; // where the frame goes; empty: FramePlacement for the screen
};

class TFrameWindow : public TWnd, public IMediaEvents {
public:
    TFrameWindow();
    ~TFrameWindow() override;

    // The top-level window of class "CorvaneFrameWindow" with the title, styles and place of
    // GetCreateParams, which it has from the start (WM_CREATE sees them): by default 1032x776 centred
    // on a screen at least 1024 wide, else at (0, 0) in the capped screen size. Also where MSG_TIMER
    // is posted.
    bool CreateFrame(int helpId = 0);
    bool CreateFrame(const Rect& rect, const std::string& title = {},
                     platform::ui::DWORD style = platform::ui::WS_OVERLAPPEDWINDOW, platform::ui::DWORD exStyle = 0);
    virtual void GetCreateParams(FrameCreateParams& params) {}
    // The icon of the frame's window class: the program's icon 167 (null when it has none).
    virtual std::shared_ptr<const platform::ui::Bitmap> GetFrameIcon();
    // Where CreateFrame (help id) puts the frame on a screen of this size.
    static Rect FramePlacement(int screenWidth, int screenHeight);
    // The frame keeps only the bottom edge draggable: the other sizing answers become "nowhere".
    static LRESULT FilterSizingHit(LRESULT hit);

    bool RegisterCanvas(const std::string& className, CanvasEntry::Factory factory, std::uint16_t id,
                        std::uint32_t flags, const std::string& backdrop);
    template <class T>
    bool RegisterCanvas(const std::string& className, std::uint16_t id, std::uint32_t flags,
                        const std::string& backdrop) {
        return RegisterCanvas(className, [] { return std::unique_ptr<TCanvas>(new T()); }, id, flags, backdrop);
    }
    CanvasEntry* FindCanvasEntry(std::uint16_t id);
    CanvasEntry* ActivateCanvasById(std::uint16_t id);
    void ShowCanvas(TCanvas* screen);

    virtual void SetCurrentCanvasId(std::uint16_t id) { m_wCurrentCanvasId = id; }
    virtual void OnCanvasActivated(TCanvas* screen) {}
    // The last wait inside a screen's operation has ended (ScreenWait).
    virtual void OnScreenWaitEnd() {}
    virtual bool ReleaseCanvas(TCanvas* screen) { return false; }
    virtual void OpenSpeechDatabase(const std::string& name) {}
    virtual void CloseSpeechDatabase() {}
    // Returns to the recorded screen; nothing here, the program's frame does it.
    virtual void GoBack(const NavRecord* record) {}
    // The course and learner data; the program's frame holds it, the framework's has none.
    virtual InfoManager* GetInfoManager() { return nullptr; }
    // The frame's one prompt sound. Without `noWait` the call runs the idle work until the sound
    // reports its end (bounded by the sound's length, so a sound that never ends cannot hang it).
    virtual TSound* PlayPrompt(const std::string& name, int tag, bool noWait, bool reportMissing);
    // The prompt sound the frame holds now, or null.
    TSound* GetPromptSound() const { return m_pPromptSound; }
    virtual bool StopPrompt();
    // The shared web browser is about to go to `url`: the holding screen's OnBeforeNavigate decides.
    virtual void OnBeforeNavigate2(const std::string& url, bool& cancel);

    // Returns to a saved navigation state (none: the one the frame keeps); a navigation bar's title
    // item without a screen to go to asks for it. Nothing here: the program's frame does it.
    virtual void RestoreNavigation(const NavRecord* record) {}

    // The bars stacked below the top strip, in order of creation (tool bars add themselves).
    void AddBar(TWnd* bar) { m_bars.push_back(bar); }
    const std::vector<TWnd*>& GetBars() const { return m_bars; }
    void RemoveBar(TWnd* bar);
    // Stacks the visible bars from y = 20 at the full client width; the current screen fills the rest.
    void RecalcBars();
    // The rest below the top strip and the visible bars: where a screen is made and shown.
    Rect GetCanvasArea() const;
    // The area of the client rectangle `client` below height `y`.
    static Rect CanvasAreaBelow(const Rect& client, int y);
    // The derived frame's own controls in the top strip (client coordinates), index 0 or 1.
    void SetHotRect(int index, const Rect& rect);
    // The smallest and largest size the frame can be dragged to.
    platform::ui::Size GetMinTrackSize() const { return m_minTrack; }
    platform::ui::Size GetMaxTrackSize() const { return m_maxTrack; }

    TCanvas* GetCurrentCanvas() const { return m_pCurrentCanvas; }
    TCanvas* GetPreviousCanvas() const { return m_pPreviousCanvas; }
    std::uint16_t GetCurrentCanvasId() const { return m_wCurrentCanvasId; }
    const std::string& GetCurrentChapterId() const { return m_strChapterId; }
    void SetCurrentChapterId(std::string id) { m_strChapterId = std::move(id); }
    virtual std::string GetChapterLibraryName() { return m_strChapterLibrary; }
    void SetChapterLibraryName(std::string name) { m_strChapterLibrary = std::move(name); }
    bool IsBusy() const { return m_bBusy; }
    // A loop that waits inside an operation of the current screen (the speech server waiting for the
    // engine) holds screen changes until it ends: the screen goes on using what leaving it would
    // destroy. One held back is run by the program's frame when the last such wait ends.
    class ScreenWait {
    public:
        ScreenWait();
        ~ScreenWait();
        ScreenWait(const ScreenWait&) = delete;
        ScreenWait& operator=(const ScreenWait&) = delete;

    private:
        TFrameWindow* m_pFrame;
    };
    bool InScreenWait() const { return m_nScreenWaits > 0; }
    // The screen check of what the frame shows now, its lines naming the current screen by its id
    // and name (framework/ScreenCheck.h).
    std::vector<std::string> CheckScreen();
    // Asks for the check once what waits in the queue is done, when the check is on.
    void RequestScreenCheck();

    // The live screens, most recently created first (screens enter and leave it themselves).
    const std::vector<TCanvas*>& GetCanvasList() const { return m_canvasList; }
    void AddToCanvasList(TCanvas* screen);
    void RemoveFromCanvasList(TCanvas* screen);

    // The one main frame of the run, or null.
    static TFrameWindow* GetMain();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void ActivateCanvas(TCanvas* screen);
    void TrimCache(std::uint16_t shownId);
    LRESULT OnNcHitTest(LPARAM lParam);
    bool OnEraseBackground(platform::ui::DeviceContext* dc);
    LRESULT OnQueryNewPalette();

    std::map<std::uint16_t, std::unique_ptr<CanvasEntry>> m_registry;
    std::vector<TCanvas*> m_canvasList;
    CanvasEntry* m_pCurrentEntry = nullptr;
    TCanvas* m_pCurrentCanvas = nullptr;
    TCanvas* m_pPreviousCanvas = nullptr;
    std::string m_strPreviousName;
    std::uint16_t m_wCurrentCanvasId = 0;
    std::string m_strChapterId;
    std::string m_strChapterLibrary;
    // Where the lesson bar's back item returns when it has no fixed screen (the screen left).
    NavRecord m_navBack;
    bool m_bBusy = false;
    int m_nScreenWaits = 0;
    bool m_bFrameFill = false;
    Rect m_rcHot[2];
    std::vector<TWnd*> m_bars; // not owned
    platform::ui::Size m_minTrack;
    platform::ui::Size m_maxTrack;
    int m_cxEdge = 0;
    int m_cyEdge = 0;
    int m_nHelpId = 0;

    // The prompt: 0 starting, 1 playing, 2 ended or stopped; its listener runs on the timer thread.
    void OnPromptSoundEvent(void* event);
    // Runs the idle work until the prompt has ended (or a bound past its length has passed).
    void WaitForPromptEnd(std::uint32_t durationMs);
    TSound* m_pPromptSound = nullptr;
    std::string m_strPromptName;
    int m_nPromptTag = 0;
    std::atomic<int> m_nPromptState{2};
    // The prompt's stop wakes the waiting user-interface thread; a leaf lock.
    std::mutex m_promptMutex;
    std::condition_variable m_promptEnded;
};

// The calling thread's main window: the main frame on the user-interface thread, null on every other
// thread.
TFrameWindow* GetFrameWindow();
std::string GetCurrentChapterId();
