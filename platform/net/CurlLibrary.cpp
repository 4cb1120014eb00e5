/*
 * Opens libcurl at run time, fills the table of its functions and initialises it before any caller
 * gets the table; one function not found fails the whole load.
 */
#include "platform/net/CurlLibrary.h"

#include "platform/core/LoadableModule.h"

namespace platform::net {
namespace {

bool loadCurlLibrary(CurlLibrary& table, std::string& error) {
    const char* name = PARLAVO_CURL_LIBRARY;
    // Kept for the life of the process: curl's global state is never torn down.
    void* handle = openLibrary(name, error);
    if (!handle) return false;
    decltype(&::curl_global_init) globalInit = nullptr;
// Each expansion starts with &&, so the list continues the condition below as one chain, which
// stops at the first function not found.
#define PARLAVO_LIBCURL_FIND(call) &&findFunction(handle, name, "curl_" #call, table.call, error)
    if (!(findFunction(handle, name, "curl_global_init", globalInit, error) PARLAVO_LIBCURL_FUNCTIONS(PARLAVO_LIBCURL_FIND)))
        return false;
#undef PARLAVO_LIBCURL_FIND
    // Looked up apart from the table because only this loader calls it.
    if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        error = std::string(name) + " did not initialise";
        return false;
    }
    return true;
}

} // namespace

const CurlLibrary* curlLibrary(std::string* error) { return loadedOnFirstUse<CurlLibrary, loadCurlLibrary>(error); }

void applyTransferLimits(const CurlLibrary& library, CURL* transfer, const TransferLimits& limits) {
    library.easy_setopt(transfer, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    // Works together with the next option: a transfer that stays below this rate for that many
    // seconds is given up.
    library.easy_setopt(transfer, CURLOPT_LOW_SPEED_LIMIT, limits.stallBytesPerSecond);
    library.easy_setopt(transfer, CURLOPT_LOW_SPEED_TIME, limits.stallSeconds);
    library.easy_setopt(transfer, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
}

} // namespace platform::net
