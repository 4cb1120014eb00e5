#pragma once
// The main frame: the top-level window that shows one screen at a time, the registry of screens by
// id (created on first use, kept in a cache of "CANVAS_CACHE_COUNT" live screens), the switch between
// screens, and the delivery of framework timer messages.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/Canvas.h"
#include "framework/FrameworkApp.h"

class TSound;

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

class TFrameWindow : public TWnd, public IMediaEvents {
public:
    TFrameWindow();
    ~TFrameWindow() override;

    // The top-level window of class "CorvaneFrameWindow"; also where MSG_TIMER is posted.
    bool CreateFrame(const Rect& rect, const std::string& title = {});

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
    virtual bool ReleaseCanvas(TCanvas* screen) { return false; }
    virtual void OpenSpeechDatabase(const std::string& name) {}
    virtual void CloseSpeechDatabase() {}
    // The frame's one prompt sound. Without `noWait` the call runs the idle work until the sound
    // reports its end (bounded by the sound's length, so a sound that never ends cannot hang it).
    virtual TSound* PlayPrompt(const std::string& name, int tag, bool noWait, bool reportMissing);
    virtual bool StopPrompt();

    TCanvas* GetCurrentCanvas() const { return m_pCurrentCanvas; }
    TCanvas* GetPreviousCanvas() const { return m_pPreviousCanvas; }
    std::uint16_t GetCurrentCanvasId() const { return m_wCurrentCanvasId; }
    const std::string& GetCurrentChapterId() const { return m_strChapterId; }
    void SetCurrentChapterId(std::string id) { m_strChapterId = std::move(id); }
    virtual std::string GetChapterLibraryName() { return {}; }
    bool IsBusy() const { return m_bBusy; }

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

    std::map<std::uint16_t, std::unique_ptr<CanvasEntry>> m_registry;
    std::vector<TCanvas*> m_canvasList;
    CanvasEntry* m_pCurrentEntry = nullptr;
    TCanvas* m_pCurrentCanvas = nullptr;
    TCanvas* m_pPreviousCanvas = nullptr;
    std::string m_strPreviousName;
    std::uint16_t m_wCurrentCanvasId = 0;
    std::string m_strChapterId;
    bool m_bBusy = false;

    // The prompt: 0 starting, 1 playing, 2 ended or stopped; its listener runs on the timer thread.
    void OnPromptSoundEvent(void* event);
    TSound* m_pPromptSound = nullptr;
    std::string m_strPromptName;
    int m_nPromptTag = 0;
    std::atomic<int> m_nPromptState{2};
};

TFrameWindow* GetFrameWindow();
std::string GetCurrentChapterId();
