/*
 * Sends queued status reports from one background thread, in the order they were posted. Post
 * appends under the mutex and wakes Run, which takes one report at a time, sends it unlocked and
 * hands the result to the listener. Destruction sets the stop flag, empties the queue and joins
 * the thread.
 */
#include "online/StatusReporter.h"

#include "platform/net/HttpClient.h"

#include <algorithm>
#include <cctype>

// Run starts here and uses the other members at once, so m_thread has to stay the last one
// declared.
StatusReporter::StatusReporter() : m_thread([this] { Run(); }) {}

StatusReporter::~StatusReporter() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    m_thread.join();
}

void StatusReporter::Post(StatusReport report) {
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(report));
    }
    m_wake.notify_all();
}

void StatusReporter::SetListener(std::function<void(const StatusReport&, int)> listener) {
    std::lock_guard lock(m_mutex);
    m_listener = std::move(listener);
}

void StatusReporter::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_stop) return;
        const StatusReport report = std::move(m_queue.front());
        m_queue.pop_front();
        // Unlocked while the network is busy, so Post does not wait for a send.
        lock.unlock();
        const int result = Send(report);
        lock.lock();
        // Runs with m_mutex held: a listener that calls Post or SetListener would deadlock.
        if (m_listener) m_listener(report, result);
    }
}

std::string PercentEncode(const std::string& text) {
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The unsigned char keeps both indexes in 0..15; byte 0xE9 becomes %E9.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string StatusReporter::RequestUrl(const StatusReport& r) {
    return "http://" + r.host + ":" + std::to_string(r.port) + "/Netpacks/downloading.asp?ClientID=" +
           PercentEncode(r.clientId) + "&SignInName=" + PercentEncode(r.signInName) +
           "&LessonPath=" + PercentEncode(r.lessonPath) + "&Status=" + std::to_string(r.status);
}

int StatusReporter::Send(const StatusReport& report) {
    platform::net::HttpRequest request;
    request.url = RequestUrl(report);
    request.headers = {"Accept: text/*", "User-Agent: PLV Client"};
    request.limits.totalTimeoutMs = report.timeoutMs;
    request.limits.connectTimeoutMs = std::min(report.timeoutMs, 5000);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (platform::net::httpGet(request).status == 200) return 1;
    }
    return 0;
}
