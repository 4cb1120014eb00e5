#pragma once
// Timing of a pair (our code and its peer doing the same work) inside one benchmark: each iteration
// runs both, in alternating order so neither always meets the caches the other left, and times each
// with the thread's CPU clock so other load on the machine does not count. The counters give the
// mean time of each side and their ratio (ours / peer; below 1 means ours is faster).
// For stable ratios pin the run to one core: taskset -c N bench_x --benchmark_repetitions=3.

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <string>

namespace bench {

inline double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Runs `f` `times` times and answers the thread CPU seconds taken.
template <class F>
double timeBatch(F& f, int times) {
    const double start = threadCpuSeconds();
    for (int i = 0; i < times; ++i) {
        f();
        benchmark::ClobberMemory();
    }
    return threadCpuSeconds() - start;
}

// `ours` and `peer` are callables doing one unit of work each; the counters are in microseconds per
// unit. Short work is repeated in batches of at least 100 us so the clock's own cost does not count.
template <class Ours, class Peer>
void timePair(benchmark::State& state, Ours&& ours, Peer&& peer, const std::string& peerName) {
    int batch = 1;
    for (double t = 0; batch < (1 << 20); batch *= 2) {
        t = std::min(timeBatch(ours, batch), timeBatch(peer, batch));
        if (t >= 100e-6) {
            break;
        }
    }
    double oursTotal = 0;
    double peerTotal = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        if (oursFirst) {
            oursTotal += timeBatch(ours, batch);
            peerTotal += timeBatch(peer, batch);
        } else {
            peerTotal += timeBatch(peer, batch);
            oursTotal += timeBatch(ours, batch);
        }
        oursFirst = !oursFirst;
    }
    const double n = static_cast<double>(state.iterations()) * batch;
    state.counters["ours_us"] = oursTotal / n * 1e6;
    state.counters[peerName + "_us"] = peerTotal / n * 1e6;
    state.counters["ratio"] = peerTotal > 0 ? oursTotal / peerTotal : 0;
}

} // namespace bench
