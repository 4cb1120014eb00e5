// The progress export of a learner with 10,000 results, over the loopback to one local service that
// reads every export to its end and answers one line: ours builds the text from the records and sends
// it through the export's connection (host lookup, connect, whole write, reply read to its line end);
// the peer is a plain blocking socket that connects, writes the same bytes already built and reads
// the reply. Wall time per export; "ratio" below 1 means ours is faster.
#include "data/UserRecords.h"
#include "online/screens/PLVOnlineExport.h"
#include "online/screens/PLVSocket.h"
#include "tests/online_screens/ExportPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kResults = 10000;

// Takes any number of exports, one connection at a time.
class Service {
public:
    Service() {
        listener_ = testsupport::bindLoopback(port_);
        ::listen(listener_, 8);
        thread_ = std::thread([this] { Serve(); });
    }
    ~Service() {
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    int port() const { return port_; }

private:
    void Serve() {
        std::vector<char> buffer(1 << 16);
        while (!stop_) {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) return;
            std::string tail;
            for (;;) {
                const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
                if (n <= 0) break;
                tail.append(buffer.data(), static_cast<std::size_t>(n));
                if (tail.size() > 16) tail.erase(0, tail.size() - 16);
                if (tail.ends_with("[END]\r\n\r\n")) break;
            }
            const char reply[] = "OK;STUDYPLAN=YES;COURSENAME=Bench\r\n";
            ::send(fd, reply, sizeof reply - 1, MSG_NOSIGNAL);
            ::close(fd);
        }
    }
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

struct Scene {
    Service service;
    std::vector<std::unique_ptr<CDATAUsrProgress>> records;
    std::vector<const CDATAUsrProgress*> results;
    CPLVOnlineExport::Identity identity{"Ana", "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0", "EN", "12/16/2026 08:00"};
    std::string bytes;
};

Scene& scene() {
    static Scene s;
    static const bool built = [] {
        Scene& made = s;
        for (int i = 0; i < kResults; ++i) {
            auto r = std::make_unique<CDATAUsrProgress>();
            r->m_strLesson = i % 7 == 0 ? "A1" : std::to_string(1 + i % 50);
            r->m_nSection = static_cast<std::uint32_t>(2 + i % 7);
            r->m_nActivity = static_cast<std::uint32_t>(i % 31);
            r->m_nScore = static_cast<std::uint32_t>(i % 101);
            r->m_nCourse = static_cast<std::uint32_t>(i % 5);
            r->m_strDateTime = i % 10 == 0 ? "" : "12/15/26 09:30";
            made.results.push_back(r.get());
            made.records.push_back(std::move(r));
        }
        made.bytes = CPLVOnlineExport::BuildExportText(made.identity, made.results);
        return true;
    }();
    (void)built;
    return s;
}

bool ours() {
    Scene& s = scene();
    const std::string text = CPLVOnlineExport::BuildExportText(s.identity, s.results);
    CPLVSocket socket;
    if (socket.Open("127.0.0.1", s.service.port()) != CPLVSocket::OpenResult::Connected || !socket.Write(text))
        return false;
    std::string raw;
    return socket.Read(raw) == CPLVSocket::ReadResult::Reply;
}

bool plain() {
    Scene& s = scene();
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    at.sin_port = htons(static_cast<std::uint16_t>(s.service.port()));
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    for (std::size_t sent = 0; ok && sent < s.bytes.size();) {
        const ssize_t n = ::send(fd, s.bytes.data() + sent, s.bytes.size() - sent, MSG_NOSIGNAL);
        ok = n > 0;
        sent += ok ? static_cast<std::size_t>(n) : 0;
    }
    char reply[4096];
    ok = ok && ::recv(fd, reply, sizeof reply, 0) > 0;
    ::close(fd);
    return ok;
}

double seconds(bool (*f)(), bool& ok) {
    const auto start = std::chrono::steady_clock::now();
    ok = f() && ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Export10000(benchmark::State& state) {
    double oursTotal = 0, plainTotal = 0;
    bool ok = true, oursFirst = true;
    for (auto _ : state) {
        // Alternating, so neither side always meets what the other left behind.
        if (oursFirst) {
            oursTotal += seconds(ours, ok);
            plainTotal += seconds(plain, ok);
        } else {
            plainTotal += seconds(plain, ok);
            oursTotal += seconds(ours, ok);
        }
        oursFirst = !oursFirst;
    }
    if (!ok) state.SkipWithError("an export did not go through");
    const double n = static_cast<double>(state.iterations());
    state.counters["bytes"] = static_cast<double>(scene().bytes.size());
    state.counters["ours_us"] = oursTotal / n * 1e6;
    state.counters["plain_us"] = plainTotal / n * 1e6;
    state.counters["ratio"] = plainTotal > 0 ? oursTotal / plainTotal : 0;
}
BENCHMARK(BM_Export10000)->Unit(benchmark::kMillisecond);

} // namespace
