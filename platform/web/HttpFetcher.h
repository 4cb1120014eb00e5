#pragma once
// Fetches http addresses on a worker thread of its own, never on the user-interface thread: every
// transfer of one fetcher runs side by side in one libcurl multi handle, with the time-outs of the
// web settings, following redirects within http only. A finished transfer is announced by posting
// `message` (wParam: its id) to the fetcher's window; the window then takes the result.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/TransferLimits.h"
#include "platform/ui/Messages.h"

namespace platform::web {

struct HttpResult {
    std::uint64_t id = 0;
    bool ok = false;          // a complete answer with a status below 400
    long status = 0;          // the last answer's status, 0 without one
    std::string body;
    std::string contentType;
    std::string finalUrl;     // after redirects
    std::string error;        // why it failed, for the error page
};

class HttpFetcher {
public:
    HttpFetcher(ui::HWND window, ui::UINT message);
    // Stops every transfer and waits for the worker, which answers at once.
    ~HttpFetcher();
    HttpFetcher(const HttpFetcher&) = delete;
    HttpFetcher& operator=(const HttpFetcher&) = delete;

    // Starts fetching `url` (already a network URL); answers its id.
    std::uint64_t fetch(const std::string& url);
    // Drops a transfer; its result, when already there, is thrown away.
    void cancel(std::uint64_t id);
    // The result of a finished transfer, once.
    std::optional<HttpResult> take(std::uint64_t id);

private:
    struct Transfer;
    void run();

    ui::HWND window_;
    ui::UINT message_;
    std::thread worker_;
    void* multi_ = nullptr; // CURLM*, created with the worker

    // Guards everything below: requests come from the user-interface thread, results from the worker.
    std::mutex mutex_;
    std::uint64_t nextId_ = 1;
    struct Request {
        std::uint64_t id = 0;
        std::string url;
        net::TransferLimits limits;
        std::size_t maxBytes = 0;
    };
    std::deque<Request> requests_;
    std::vector<std::uint64_t> cancels_;
    std::vector<HttpResult> finished_;
    bool stop_ = false;
};

} // namespace platform::web
