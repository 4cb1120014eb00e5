/*
 * Performs one blocking GET through the libcurl table and reduces the outcome to a status or an
 * error text, throwing the body away.
 */
#include "platform/net/HttpClient.h"

#include "platform/net/CurlLibrary.h"
#include "platform/net/Socket.h"

namespace platform::net {
namespace {

// Claims every byte as handled, since a smaller count would make curl abort the transfer; with no
// callback at all, curl would write the body to standard output.
std::size_t discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

} // namespace

HttpAnswer httpGet(const HttpRequest& request) {
    noteNetworkCall();
    HttpAnswer answer;
    const CurlLibrary* lib = curlLibrary(&answer.error);
    if (!lib) return answer;
    CURL* curl = lib->easy_init();
    if (!curl) {
        answer.error = "no HTTP session";
        return answer;
    }
    curl_slist* headers = nullptr;
    for (const auto& header : request.headers) headers = lib->slist_append(headers, header.c_str());
    lib->easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    lib->easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    // A redirection is thus reported as its own status, such as 302.
    lib->easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    lib->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps curl from using signals for its timeouts, which would disturb other threads.
    lib->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    applyTransferLimits(*lib, curl, request.limits);
    lib->easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    lib->easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
    const CURLcode code = lib->easy_perform(curl);
    // Means only that an answer arrived: a 404 also comes this way and lands in status.
    if (code == CURLE_OK) {
        lib->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    } else {
        answer.error = lib->easy_strerror(code);
    }
    // Curl keeps a pointer to this list, not a copy, so it is freed only after the transfer has
    // run.
    lib->slist_free_all(headers);
    lib->easy_cleanup(curl);
    return answer;
}

} // namespace platform::net
