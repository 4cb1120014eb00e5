#pragma once
// The download's status reports to the web service ("/Netpacks/downloading.asp"), sent one after
// another on a thread of their own so that the user-interface thread never waits for the network.
// Each report is one GET, sent once more when the first answer is not 200. Nobody waits for the
// outcome; the destructor waits only for the report being sent (bounded by its time-out) and drops
// the ones not yet started.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

struct StatusReport {
    std::string host;
    int port = 80;
    int timeoutMs = 15000;
    std::string clientId;
    std::string signInName;
    std::string lessonPath;
    int status = 0;
};

class StatusReporter {
public:
    StatusReporter();
    ~StatusReporter();
    StatusReporter(const StatusReporter&) = delete;
    StatusReporter& operator=(const StatusReporter&) = delete;

    void Post(StatusReport report);
    // Sees each report's outcome (1 when the service answered 200), on the reporter's thread.
    void SetListener(std::function<void(const StatusReport&, int)> listener);

    // The request address of a report, its texts percent-encoded.
    static std::string RequestUrl(const StatusReport& report);
    // One report, on the calling thread: 1 when the service answered 200 (on the first or the
    // second try), else 0.
    static int Send(const StatusReport& report);

private:
    void Run();

    std::mutex m_mutex; // guards m_queue, m_stop and m_listener
    std::condition_variable m_wake;
    std::deque<StatusReport> m_queue;
    bool m_stop = false;
    std::function<void(const StatusReport&, int)> m_listener;
    std::thread m_thread;
};

// Every byte but the unreserved ones (letters, digits, "-", "_", ".", "~") as %XX.
std::string PercentEncode(const std::string& text);
