// Fetching a 50 MB file over the loopback from one FTP server (the tests' server, serving from
// memory in large pieces): `curl` first, then our client, each in passive and in active mode, each
// writing the file to the same place. Our runs report their time as a ratio to curl's in the same
// mode ("vs_curl": below 1 means we are faster).
#include "online/FtpClient.h"
#include "tests/online/FakeFtpServer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBytes = 50u << 20;

struct Fixture {
    std::unique_ptr<testsupport::FakeFtpServer> server;
    fs::path out;
};

Fixture& fixture() {
    static Fixture f = [] {
        Fixture made;
        made.server = std::make_unique<testsupport::FakeFtpServer>();
        std::string bytes(kBytes, '\0');
        std::uint32_t x = 12345;
        for (char& c : bytes) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
        made.server->addFile("big.bin", std::move(bytes));
        made.server->chunk = 256 << 10;
        // EPSV and EPRT are not offered: both clients speak PASV and PORT.
        made.out = fs::temp_directory_path() / ("parlavo-bench-fetch-" + std::to_string(::getpid()) + ".bin");
        return made;
    }();
    return f;
}

double gCurlSeconds[2] = {0, 0}; // passive, active

template <typename Fetch>
double timed(benchmark::State& state, Fetch fetch) {
    double seconds = 0;
    for (auto _ : state) {
        std::error_code ec;
        fs::remove(fixture().out, ec);
        const auto start = std::chrono::steady_clock::now();
        const bool ok = fetch();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ok || fs::file_size(fixture().out, ec) != kBytes) {
            state.SkipWithError("the file did not arrive whole");
            return 0;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
    return seconds / static_cast<double>(state.iterations());
}

void BM_Curl(benchmark::State& state) {
    const bool active = state.range(0) != 0;
    const std::string command = "curl -s --disable-epsv --disable-eprt " + std::string(active ? "-P 127.0.0.1 " : "") +
                                "-o '" + fixture().out.string() + "' ftp://127.0.0.1:" +
                                std::to_string(fixture().server->port()) + "/big.bin";
    gCurlSeconds[active] = timed(state, [&] { return std::system(command.c_str()) == 0; });
}

void BM_FtpClient(benchmark::State& state) {
    const bool active = state.range(0) != 0;
    const double ours = timed(state, [&] {
        FtpClient client;
        FtpTimings timings;
        timings.controlPort = fixture().server->port();
        client.SetTimings(timings);
        client.SetPassive(!active);
        return client.Login("127.0.0.1", "anonymous", "bench@example.org", "") == 0 &&
               client.Retrieve("big.bin", fixture().out.string()) == 0;
    });
    if (gCurlSeconds[active] > 0) state.counters["vs_curl"] = ours / gCurlSeconds[active];
}

} // namespace

BENCHMARK(BM_Curl)->ArgName("active")->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FtpClient)->ArgName("active")->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
