#pragma once
// The simulations' debug panel, a developer's tool turned on by "/SimsDebug": in step mode every
// state change of the state engine stops in the panel (a break) until Step; its pages show and
// change the pending state, the retry counter, a fall-through, the engine's ten keys and the video
// timing of a state. Its log shows every trace line of its simulation's manager and engine. Each of
// the two simulation screens has its own copy, with its own titles and its own log.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "framework/Dialog.h"
#include "sims/SimsLog.h"
#include "sims/SimsTypes.h"

class CSimsManagerBase;
class CSimsStateEngine;
struct SimsScreenData;
class CDATACSimSTATE;
class CDATACSimUTTER;

class CSimsDebugPanel : public CDialog, public ISimsDebugPanel {
public:
    enum : unsigned {
        kTemplate = 282,
        kIdShowPanel = 1566,
        kIdStepExecute = 1568,
        kIdStep = 1570,
        kIdLog = 1571,
        kIdShowScope = 1572,
        kIdVideo = 1573,
        kIdLogToFile = 1574,
        kIdAO = 1575,
        kIdKeys = 1577,
        kIdState = 1580,
    };

    CSimsDebugPanel(TWnd& owner, CSimsManagerBase& manager, SimsScreenData& data, SimsVariant variant);
    ~CSimsDebugPanel() override;

    // ---- what the manager and the engine call ----
    void SimsDebugLog(const std::string& line) override;
    // Empties the log and goes back to step mode (once the window exists).
    void ClearLog() override;
    int DoDebugStep() override { return Break(); }

    // Makes the hidden window; false when it cannot be made.
    bool CreatePanel();
    // The break: the screen's clients paused and the main window disabled until Step; the change
    // flags (bit 0 the state page changed something, bit 1 the video page).
    int Break();

    // The titles of the variant: during a break and after it.
    const char* ActiveTitle() const;
    const char* IdleTitle() const;
    // Called at each break once the panel is shown, before its loop runs (tests post their clicks
    // there); empty in the program.
    static std::function<void(CSimsDebugPanel&)>& BreakHook();
    // Where the variant's log lines go (null: nowhere).
    static platform::ui::HWND& LogSink(SimsVariant variant);

    // ---- the switches and state, for the tests ----
    bool m_bLogToFile = false;
    bool m_bShowScope = true;
    bool m_bStepExecute = true;
    bool m_bShowPanel = true;
    bool IsInBreak() const { return m_bInBreak; }
    int GetChangeFlags() const { return m_nChangeFlags; }
    // What a page reported (OnPage adds its page's result so).
    void AddChange(int flags) { m_nChangeFlags |= flags; }
    // Runs a page as its button does (the tests drive the pages' dialogs through this too).
    void OnPage(unsigned id);
    void OnStep();
    SimsVariant GetVariant() const { return m_eVariant; }
    CSimsManagerBase& Manager() { return m_manager; }

protected:
    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void UpdateStepMode();
    void UpdateLayout();
    void UpdateChecks(bool fromControls);
    bool RunBreakLoop();

    TWnd& m_owner;
    CSimsManagerBase& m_manager;
    SimsScreenData& m_data;
    SimsVariant m_eVariant;
    int m_nChangeFlags = 0;
    Rect m_rcCheck;
    Rect m_rcLog;
    Rect m_rcDialog;
    bool m_bInBreak = false;
    bool m_bEndLoop = false;
    int m_nLoopResult = 0;
};

// The pages: modal dialogs over the panel.
namespace simsdebug {

// The name of a state type (0 to 10); null outside them.
const char* StateTypeName(std::int32_t type);

// The Video page: the pending (or current) state's first utterance, its movie start and length as
// minutes, seconds and frames; OK writes changed values into the utterance (change result 2).
class CSimsDebugVideoDialog : public CDialog {
public:
    CSimsDebugVideoDialog(CSimsManagerBase& manager, TWnd* parent);
    int GetChange() const { return m_nChange; }
    CDATACSimUTTER* GetUtterance() const { return m_pUtter; }
    bool IsChangePending() const { return m_bPending; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    CSimsManagerBase& m_manager;
    CDATACSimUTTER* m_pUtter = nullptr;
    std::int32_t m_nState = 0;
    bool m_bPending = false;
    int m_nChange = 0;
};

// The AO page: the four actions, for show.
class CSimsDebugAODialog : public CDialog {
public:
    explicit CSimsDebugAODialog(TWnd* parent) : CDialog(284, parent) {}

protected:
    bool OnInitDialog() override;
};

// The Keys page: the engine's ten keys; OK writes them back (no change reported).
class CSimsDebugKeysDialog : public CDialog {
public:
    CSimsDebugKeysDialog(CSimsStateEngine* engine, TWnd* parent);
    static constexpr std::array<unsigned, 10> kEdits{1581, 1582, 1583, 1585, 1587, 1588, 1590, 1592, 1593, 1594};

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    std::int32_t* m_pKeys = nullptr;
    int m_nCount = 0;
};

// The State page: the current and previous states, the retry counter, the pending state and its
// fall-through; OK changes what differs (change result 1) and then checks the three numbers are
// from 0 to 10000.
class CSimsDebugStateDialog : public CDialog {
public:
    CSimsDebugStateDialog(CSimsStateEngine* engine, CSimsManagerBase& manager, TWnd* parent);
    int GetChange() const { return m_nChange; }
    // Looks the state up and makes it the pending one ("State %d not found, set to 0" when missing).
    void SetNextState(std::int32_t state);
    const CDATACSimSTATE* GetNextRecord() const { return m_pNext; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    CSimsManagerBase& m_manager;
    SimsEngineData m_view;
    bool m_bHaveView = false;
    CDATACSimSTATE* m_pNext = nullptr;
    int m_nChange = 0;
};

} // namespace simsdebug
