#include "platform/net/CurlLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace platform::net {
namespace {

struct Loaded {
    CurlLibrary functions{};
    bool ok = false;
    std::string error;
};

template <class Function>
bool find(void* handle, const char* name, Function& out, std::string& error) {
    out = reinterpret_cast<Function>(dlsym(handle, name));
    if (!out && error.empty()) error = std::string(PARLAVO_CURL_LIBRARY " has no ") + name;
    return out != nullptr;
}

const Loaded& loaded() {
    static Loaded library;
    static std::once_flag once;
    std::call_once(once, [] {
        // Kept for the life of the process: curl's global state is never torn down.
        void* handle = dlopen(PARLAVO_CURL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            library.error = std::string(PARLAVO_CURL_LIBRARY " cannot be loaded: ") + (why ? why : "unknown error");
            return;
        }
        CurlLibrary& f = library.functions;
        std::string& e = library.error;
        decltype(&::curl_global_init) globalInit = nullptr;
        const bool all = find(handle, "curl_global_init", globalInit, e) && find(handle, "curl_easy_init", f.easy_init, e) &&
                         find(handle, "curl_easy_setopt", f.easy_setopt, e) &&
                         find(handle, "curl_easy_perform", f.easy_perform, e) &&
                         find(handle, "curl_easy_getinfo", f.easy_getinfo, e) &&
                         find(handle, "curl_easy_strerror", f.easy_strerror, e) &&
                         find(handle, "curl_easy_cleanup", f.easy_cleanup, e) &&
                         find(handle, "curl_slist_append", f.slist_append, e) &&
                         find(handle, "curl_slist_free_all", f.slist_free_all, e) &&
                         find(handle, "curl_multi_init", f.multi_init, e) &&
                         find(handle, "curl_multi_add_handle", f.multi_add_handle, e) &&
                         find(handle, "curl_multi_remove_handle", f.multi_remove_handle, e) &&
                         find(handle, "curl_multi_perform", f.multi_perform, e) &&
                         find(handle, "curl_multi_info_read", f.multi_info_read, e) &&
                         find(handle, "curl_multi_poll", f.multi_poll, e) &&
                         find(handle, "curl_multi_wakeup", f.multi_wakeup, e) &&
                         find(handle, "curl_multi_cleanup", f.multi_cleanup, e);
        if (!all) return;
        if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            e = PARLAVO_CURL_LIBRARY " did not initialise";
            return;
        }
        library.ok = true;
    });
    return library;
}

} // namespace

const CurlLibrary* curlLibrary(std::string* error) {
    const Loaded& library = loaded();
    if (!library.ok && error) *error = library.error;
    return library.ok ? &library.functions : nullptr;
}

} // namespace platform::net
