/*
 * Runs http transfers on one worker thread and hands their results to a window's thread. fetch and
 * cancel queue their orders under the mutex and wake the worker; run swaps the queues out, drives
 * the libcurl multi handle and stores a finished transfer's result before it posts the message, so
 * that take finds it. The worker and the multi handle are made by the first fetch that finds
 * libcurl, and the destructor joins the worker before it frees the handle. fetch, cancel and the
 * destructor use worker_ and multi_ without the lock, so they belong on one thread.
 */
#include "platform/web/HttpFetcher.h"

#include <algorithm>
#include <map>
#include <memory>

#include "platform/net/CurlLibrary.h"
#include "platform/ui/WindowSystem.h"
#include "platform/web/WebSettings.h"

namespace platform::web {

namespace {

// Loaded by the first fetch, before the worker starts: everything after it finds the library there.
const net::CurlLibrary& curl() { return *net::curlLibrary(); }

constexpr long kMaxRedirects = 5;

} // namespace

// One transfer's state, owned by the map in run. libcurl keeps plain pointers to it and to its
// error buffer, so it has to stay at one address until the easy handle is gone.
struct HttpFetcher::Transfer {
    std::uint64_t id = 0;
    CURL* easy = nullptr;
    std::string body;
    std::size_t maxBytes = 0;
    bool tooLarge = false;
    char error[CURL_ERROR_SIZE] = {};

    // The easy handle must already be out of the multi handle: run calls multi_remove_handle
    // before it lets an active Transfer go.
    ~Transfer() {
        if (easy) curl().easy_cleanup(easy);
    }
    static std::size_t write(char* data, std::size_t size, std::size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const std::size_t n = size * count;
        // The limit is checked before the piece is stored: with a limit of 1000 and 900 bytes
        // held, a piece of 100 is kept and one of 101 ends the transfer.
        if (t->body.size() + n > t->maxBytes) {
            t->tooLarge = true;
            return 0; // ends the transfer
        }
        t->body.append(data, n);
        return n;
    }
};

HttpFetcher::HttpFetcher(ui::HWND window, ui::UINT message) : window_(window), message_(message) {}

// Without a worker there is no multi handle to free either. Otherwise stop_ is set before the
// wake-up; the other way round the worker could miss it and wait in multi_poll for up to a second.
HttpFetcher::~HttpFetcher() {
    if (!worker_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    curl().multi_wakeup(static_cast<CURLM*>(multi_));
    worker_.join();
    curl().multi_cleanup(static_cast<CURLM*>(multi_));
}

std::uint64_t HttpFetcher::fetch(const std::string& url) {
    const WebSettings settings = webSettings();
    std::uint64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        id = nextId_++;
        // The limits are copied into the request, so a later change of the settings does not touch
        // it.
        requests_.push_back({id, url, settings.limits, settings.maxResourceBytes});
    }
    if (!worker_.joinable()) {
        std::string why;
        if (!net::curlLibrary(&why)) {
            // Without the library no page comes: the request ends at once, as a failed one does.
            std::lock_guard lock(mutex_);
            // No worker is running to empty the queue, so the entry at the back is the one just
            // pushed.
            requests_.pop_back();
            HttpResult failed;
            failed.id = id;
            failed.error = "No page can be fetched: " + why;
            finished_.push_back(std::move(failed));
            // Posted like any other result, so the caller has the id before its window handles the
            // message.
            ui::postMessage(window_, message_, static_cast<ui::WPARAM>(id), 0);
            return id;
        }
        multi_ = curl().multi_init();
        worker_ = std::thread([this] { run(); });
    } else {
        curl().multi_wakeup(static_cast<CURLM*>(multi_));
    }
    return id;
}

void HttpFetcher::cancel(std::uint64_t id) {
    {
        std::lock_guard lock(mutex_);
        // A result may be waiting while its message is still in the window's queue; take then
        // answers nullopt for it.
        std::erase_if(finished_, [&](const HttpResult& r) { return r.id == id; });
        cancels_.push_back(id);
    }
    if (worker_.joinable()) curl().multi_wakeup(static_cast<CURLM*>(multi_));
}

std::optional<HttpResult> HttpFetcher::take(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(finished_.begin(), finished_.end(), [&](const HttpResult& r) { return r.id == id; });
    if (it == finished_.end()) return std::nullopt;
    HttpResult r = std::move(*it);
    finished_.erase(it);
    return r;
}

void HttpFetcher::run() {
    CURLM* multi = static_cast<CURLM*>(multi_);
    std::map<std::uint64_t, std::unique_ptr<Transfer>> active;
    // Ids that are not active are ignored, since a cancel may arrive after its transfer has ended.
    auto drop = [&](std::uint64_t id) {
        const auto it = active.find(id);
        if (it == active.end()) return;
        curl().multi_remove_handle(multi, it->second->easy);
        active.erase(it);
    };
    for (;;) {
        std::deque<Request> requests;
        std::vector<std::uint64_t> cancels;
        {
            std::lock_guard lock(mutex_);
            if (stop_) break;
            // The queues are swapped out under the lock and worked off without it, so the other
            // thread does not wait for libcurl.
            requests.swap(requests_);
            cancels.swap(cancels_);
        }
        for (Request& r : requests) {
            auto t = std::make_unique<Transfer>();
            t->id = r.id;
            t->maxBytes = r.maxBytes;
            t->easy = curl().easy_init();
            if (!t->easy) continue;
            CURL* e = t->easy;
            curl().easy_setopt(e, CURLOPT_URL, r.url.c_str());
            // Pages come over http only, and a redirect may not lead anywhere else (file:, ftp:, ...).
            curl().easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http");
            curl().easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http");
            curl().easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
            curl().easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
            net::applyTransferLimits(curl(), e, r.limits);
            curl().easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
            curl().easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
            curl().easy_setopt(e, CURLOPT_USERAGENT, "Parlavo");
            curl().easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::write);
            curl().easy_setopt(e, CURLOPT_WRITEDATA, t.get());
            curl().easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
            // Lets the loop below get from a finished easy handle back to its Transfer.
            curl().easy_setopt(e, CURLOPT_PRIVATE, t.get());
            curl().multi_add_handle(multi, e);
            active[r.id] = std::move(t);
        }
        // Comes after the new requests, so that a fetch and its cancel picked up in the same round
        // leave nothing running.
        for (std::uint64_t id : cancels) drop(id);

        int running = 0;
        curl().multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* m = curl().multi_info_read(multi, &left)) {
            if (m->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl().easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
            if (!t) continue;
            HttpResult r;
            r.id = t->id;
            curl().easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &r.status);
            if (const char* type = nullptr; curl().easy_getinfo(t->easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
                r.contentType = type;
            if (const char* url = nullptr; curl().easy_getinfo(t->easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url)
                r.finalUrl = url;
            // The message belongs to libcurl and ends with the handle's removal, so its code is
            // read before drop.
            const CURLcode code = m->data.result;
            if (code == CURLE_OK && r.status < 400) {
                r.ok = true;
                r.body = std::move(t->body);
            } else if (code == CURLE_OK) {
                r.error = "The server answered with status " + std::to_string(r.status) + ".";
            } else if (t->tooLarge) {
                // The 0 returned by write reaches this point as a write error, so the flag is
                // looked at before the general text.
                r.error = "The page is too large to show.";
            } else if (code == CURLE_OPERATION_TIMEDOUT) {
                r.error = "The server did not answer in time.";
            } else {
                r.error = t->error[0] ? std::string(t->error) : std::string(curl().easy_strerror(code));
            }
            // drop destroys t, so the id is kept for the message.
            const std::uint64_t id = t->id;
            drop(id);
            {
                std::lock_guard lock(mutex_);
                finished_.push_back(std::move(r));
            }
            ui::postMessage(window_, message_, static_cast<ui::WPARAM>(id), 0);
        }
        // Waits up to 1000 ms for network activity. A wake-up sent while the worker was busy is
        // remembered and makes this return at once.
        curl().multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // The easy handles leave the multi handle here, before the end of the map cleans them up.
    for (auto& [id, t] : active) curl().multi_remove_handle(multi, t->easy);
}

} // namespace platform::web
