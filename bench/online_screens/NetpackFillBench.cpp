// The downloaded-chapters list's lines built from 2,000 Netpacks records in 20 categories, the
// records of each category spread over the whole list, against std::stable_sort of the records by
// their category (the plainest way to group them keeping record order). The log lines the grouping
// writes for each line go to a sink that drops them, as a program without a log viewer would.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "bench/BenchSupport.h"
#include "online/screens/NetpackEntries.h"
#include "platform/core/Log.h"

namespace {

constexpr int kRecords = 2000;
constexpr int kCategories = 20;

std::vector<NetpackSource> records() {
    std::vector<NetpackSource> out;
    for (int i = 0; i < kRecords; ++i) {
        const std::string id = std::string(1, static_cast<char>('A' + i / 100 % 26)) + std::to_string(i);
        out.push_back({id, "Lesson " + std::to_string(i), "Category " + std::to_string(i * 7 % kCategories)});
    }
    return out;
}

class DropLog : public platform::LogSink {
public:
    void write(std::string_view) override {}
};

void BM_NetpackFill(benchmark::State& state) {
    const std::vector<NetpackSource> source = records();
    DropLog drop;
    platform::LogSink* previous = platform::setLogSink(&drop);
    std::size_t lines = 0;
    bench::timePair(
        state,
        [&] {
            const auto entries = BuildNetpackEntries(source, true, "General", "None");
            lines = entries.size();
            benchmark::DoNotOptimize(entries.data());
        },
        [&] {
            std::vector<const NetpackSource*> sorted;
            sorted.reserve(source.size());
            for (const NetpackSource& r : source) sorted.push_back(&r);
            std::stable_sort(sorted.begin(), sorted.end(),
                             [](const NetpackSource* a, const NetpackSource* b) { return a->category < b->category; });
            benchmark::DoNotOptimize(sorted.data());
        },
        "stable_sort");
    platform::setLogSink(previous);
    if (lines != kRecords + kCategories) state.SkipWithError("the list does not hold every chapter under its heading");
}
BENCHMARK(BM_NetpackFill)->Unit(benchmark::kMillisecond);

} // namespace
