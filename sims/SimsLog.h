#pragma once
// The simulations' traces: lines for the debug panel's log and the information log (with the writing
// thread's id), the timing marks "BSIMS: Pos n : ms", and the report of a caught CSimsException.
#include <cstdint>
#include <string>

#include "platform/core/Log.h"
#include "sims/SimsTypes.h"

// The debug panel as the manager and the engine see it (the panel itself belongs to the screens).
class ISimsDebugPanel {
public:
    virtual ~ISimsDebugPanel() = default;
    // Appends a line to the panel's log box.
    virtual void SimsDebugLog(const std::string& line) = 0;
    virtual void ClearLog() = 0;
    // The single-step break before each round of a state change: pauses the simulation, waits for
    // the tester and answers the flags (bit 0: go on to the next state; bit 1: the movie changed).
    virtual int DoDebugStep() = 0;
};

// The process-wide millisecond mark of the timing lines.
extern std::uint32_t g_dwSimsTimeStamp;

namespace sims {

// `printf`-style formatting into a string (the simulations compose many texts they may not write).
std::string Format(const char* format, ...) PARLAVO_PRINTF_FORMAT(1, 2);

// The id the traces print for the current thread.
unsigned ThreadId();

// "BSIMS: Pos n : %d" at error level with the milliseconds since the last mark; restarts the mark.
void TimingLog(int position);

// A trace: the text to the panel's log (when there is a panel) and, after "Thread ID: %x\t", to the
// information log.
void Trace(ISimsDebugPanel* panel, const std::string& text);

// The report of a caught failure: "ERROR: " + "%s Code %x" to the panel and the information log,
// then the text alone to the panel and the error log.
void ReportFailure(ISimsDebugPanel* panel, const CSimsException& e);

// Throws "Returned error code %x from <call>" with the code when it is a failure.
void ThrowIfFailed(HRESULT code, const char* call);

} // namespace sims
