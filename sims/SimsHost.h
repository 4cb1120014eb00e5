#pragma once
// What a simulation screen gives its sims manager: the screen's window and the screen operations the
// manager calls. The basic and the conversation screens implement it; tests stub it.
#include <memory>
#include <string>

#include "framework/FrameworkTypes.h"

class DataList;
class TWnd;
class IAnchorParent;
class ISimsDebugPanel;

// The five simulation lists of the open chapter.
struct SimsDataLists {
    DataList* m_pdlSimAOAct = nullptr;
    DataList* m_pdlSimAOSrc = nullptr;
    DataList* m_pdlState = nullptr;
    DataList* m_pdlTrans = nullptr;
    DataList* m_pdlUtter = nullptr;
};

class ISimsHost {
public:
    virtual ~ISimsHost() = default;

    // The screen's window: it receives MSG_SIM_EVENT and the queue's wake-ups, parents the movie and
    // holds the answer timer (window timer 1).
    virtual TWnd* GetSimsWnd() = 0;
    // The window the animated objects stand in, their places counted from its top-left corner.
    virtual TWnd* GetAOParent() { return GetSimsWnd(); }
    // The chapter's simulation lists; false when there is no InfoManager.
    virtual bool GetDataLists(SimsDataLists& lists) = 0;
    // What the movie rectangles are scaled against (basic); null: unscaled.
    virtual const IAnchorParent* GetAnchorParent() { return nullptr; }
    // The panel for "/SimsDebug" (null when the screen has none).
    virtual std::unique_ptr<ISimsDebugPanel> CreateDebugPanel() { return nullptr; }

    // Whether the screen still shows the run (SimsRunShown): the queue's start hooks and the
    // recognizer's state reports reach the manager only while it does.
    virtual bool ShowsRun() { return true; }

    virtual void SetStateButtons() = 0;
    virtual void SetMovieBackGround(const std::string& name) = 0;
    virtual void OnSimEnd() = 0;
    virtual bool OpenLibrary(int kind) { return kind >= 0; }

    // ---- the basic screen ----
    virtual void SetupPanels(int layout, bool redraw) {}
    virtual void PauseSims() {}
    // Response button `slot` (0 to 2) shows `text` and is invalidated.
    virtual void SetResponseText(int slot, const std::string& text) {}
    // The text button shows `text` and is invalidated.
    virtual void SetTextButtonText(const std::string& text) {}
    virtual void ShowBackgroundPicture() {}
    // The animated objects still on show are redrawn.
    virtual void InvalidateAOs() {}
    // The whole screen window redrawn at once (invalidate, erase, update now).
    virtual void RedrawNow() {}
    virtual void Beep() {}

    // ---- the conversation screen ----
    virtual void CheckPlayMode() {}
    virtual void RefreshMovieBackGround() {}
    // The listening timer (50 ms, SRTimerUpdate): started anew at each listening turn, deleted at
    // its result.
    virtual void StartListeningTimer() {}
    virtual void StopListeningTimer() {}
    // The simulation's data cannot be followed (a state, its utterance or its way on is missing).
    virtual void OnSimDataFailure() {}
    // Where course positions are counted from: the layout origin plus the left and top of the 640
    // rectangle of layout string 61228.
    virtual platform::ui::Point GetLayoutOrigin() { return {}; }
};
