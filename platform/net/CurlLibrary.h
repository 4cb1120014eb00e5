#pragma once
// libcurl, loaded the first time an HTTP request is made instead of with the program: it brings some
// twenty-five libraries of its own, and most runs make no request, or make it long after start-up.
// Callers use the header's types and constants and call through the table below.
#include <curl/curl.h>

#include <string>

#include "platform/net/TransferLimits.h"

namespace platform::net {

// Every libcurl call made through the table: member `easy_init` is curl_easy_init, and so on.
#define PARLAVO_LIBCURL_FUNCTIONS(X)                                                                                     \
    X(easy_init)                                                                                                         \
    X(easy_setopt)                                                                                                       \
    X(easy_perform)                                                                                                      \
    X(easy_getinfo)                                                                                                      \
    X(easy_strerror)                                                                                                     \
    X(easy_cleanup)                                                                                                      \
    X(slist_append)                                                                                                      \
    X(slist_free_all)                                                                                                    \
    X(multi_init)                                                                                                        \
    X(multi_add_handle)                                                                                                  \
    X(multi_remove_handle)                                                                                               \
    X(multi_perform)                                                                                                     \
    X(multi_info_read)                                                                                                   \
    X(multi_poll)                                                                                                        \
    X(multi_wakeup)                                                                                                      \
    X(multi_cleanup)

struct CurlLibrary {
#define PARLAVO_LIBCURL_MEMBER(call) decltype(&::curl_##call) call = nullptr;
    PARLAVO_LIBCURL_FUNCTIONS(PARLAVO_LIBCURL_MEMBER)
#undef PARLAVO_LIBCURL_MEMBER
};

// The library, loaded and globally initialised once for the life of the process (from any thread,
// platform/core/LoadableModule.h); null when it cannot be loaded, with the reason in `error`.
const CurlLibrary* curlLibrary(std::string* error = nullptr);

// Sets a transfer's connection and stall limits (TransferLimits.h): the one place they are given to
// the library.
void applyTransferLimits(const CurlLibrary& library, CURL* transfer, const TransferLimits& limits);

} // namespace platform::net
