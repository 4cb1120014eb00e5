/*
 * Writes the simulations' traces: they go to the debug panel when there is one and to the program
 * log in any case. Format builds the texts, ThrowIfFailed turns a failure code into a
 * CSimsException, and ReportFailure writes such an exception out once it is caught. TimingLog
 * measures from g_dwSimsTimeStamp, a mark shared by all its callers.
 */
#include "sims/SimsLog.h"

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "platform/core/Clock.h"

std::uint32_t g_dwSimsTimeStamp = 0;

namespace sims {

std::string Format(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    // The first pass only measures the text and uses up its argument list, so the second pass
    // needs one of its own. An empty text or a formatting error gives an empty string.
    std::va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        out.assign(buffer.data(), static_cast<std::size_t>(n));
    }
    va_end(args);
    return out;
}

unsigned ThreadId() { return static_cast<unsigned>(std::hash<std::thread::id>{}(std::this_thread::get_id())); }

void TimingLog(int position) {
    const std::uint32_t now = platform::mmTime();
    LogError("BSIMS: Pos %d : %d", position, static_cast<int>(now - g_dwSimsTimeStamp));
    g_dwSimsTimeStamp = now;
}

void Trace(ISimsDebugPanel* panel, const std::string& text) {
    if (panel != nullptr) panel->SimsDebugLog(text);
    LogInfo("Thread ID: %x\t%s", ThreadId(), text.c_str());
}

void ReportFailure(ISimsDebugPanel* panel, const CSimsException& e) {
    const std::string x = Format("%s Code %x", e.GetMessage().c_str(), static_cast<unsigned>(e.GetCode()));
    if (panel != nullptr) panel->SimsDebugLog("ERROR: " + x);
    LogInfo("Thread ID: %x\tERROR: %s", ThreadId(), x.c_str());
    if (panel != nullptr) panel->SimsDebugLog(x);
    LogError("Thread ID: %x\t%s", ThreadId(), x.c_str());
}

void ThrowIfFailed(HRESULT code, const char* call) {
    if (Failed(code)) throw CSimsException(Format("Returned error code %x from %s", static_cast<unsigned>(code), call), code);
}

} // namespace sims
