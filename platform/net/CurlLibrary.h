#pragma once
// libcurl, loaded the first time an HTTP request is made instead of with the program: it brings some
// twenty-five libraries of its own, and most runs make no request, or make it long after start-up.
// Callers use the header's types and constants and call through the table below.
#include <curl/curl.h>

#include <string>

namespace platform::net {

struct CurlLibrary {
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_perform) easy_perform;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_perform) multi_perform;
    decltype(&::curl_multi_info_read) multi_info_read;
    decltype(&::curl_multi_poll) multi_poll;
    decltype(&::curl_multi_wakeup) multi_wakeup;
    decltype(&::curl_multi_cleanup) multi_cleanup;
};

// The library, loaded and globally initialised once for the life of the process (from any thread);
// null when it cannot be loaded, with the reason in `error`.
const CurlLibrary* curlLibrary(std::string* error = nullptr);

} // namespace platform::net
