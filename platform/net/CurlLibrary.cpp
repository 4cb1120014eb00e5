#include "platform/net/CurlLibrary.h"

#include "platform/core/LoadableModule.h"

namespace platform::net {
namespace {

bool loadCurlLibrary(const char* name, CurlLibrary& f, std::string& e) {
    // Kept for the life of the process: curl's global state is never torn down.
    void* handle = openLibrary(name, e);
    if (!handle) return false;
    decltype(&::curl_global_init) globalInit = nullptr;
    const bool all = findFunction(handle, name, "curl_global_init", globalInit, e) &&
                     findFunction(handle, name, "curl_easy_init", f.easy_init, e) &&
                     findFunction(handle, name, "curl_easy_setopt", f.easy_setopt, e) &&
                     findFunction(handle, name, "curl_easy_perform", f.easy_perform, e) &&
                     findFunction(handle, name, "curl_easy_getinfo", f.easy_getinfo, e) &&
                     findFunction(handle, name, "curl_easy_strerror", f.easy_strerror, e) &&
                     findFunction(handle, name, "curl_easy_cleanup", f.easy_cleanup, e) &&
                     findFunction(handle, name, "curl_slist_append", f.slist_append, e) &&
                     findFunction(handle, name, "curl_slist_free_all", f.slist_free_all, e) &&
                     findFunction(handle, name, "curl_multi_init", f.multi_init, e) &&
                     findFunction(handle, name, "curl_multi_add_handle", f.multi_add_handle, e) &&
                     findFunction(handle, name, "curl_multi_remove_handle", f.multi_remove_handle, e) &&
                     findFunction(handle, name, "curl_multi_perform", f.multi_perform, e) &&
                     findFunction(handle, name, "curl_multi_info_read", f.multi_info_read, e) &&
                     findFunction(handle, name, "curl_multi_poll", f.multi_poll, e) &&
                     findFunction(handle, name, "curl_multi_wakeup", f.multi_wakeup, e) &&
                     findFunction(handle, name, "curl_multi_cleanup", f.multi_cleanup, e);
    if (!all) return false;
    if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        e = std::string(name) + " did not initialise";
        return false;
    }
    return true;
}

} // namespace

const CurlLibrary* curlLibrary(std::string* error) {
    return loadedLibrary<CurlLibrary, loadCurlLibrary>(PARLAVO_CURL_LIBRARY, error);
}

} // namespace platform::net
