// Loading a global data file of 5000 dictionary words and 10000 topic links (and freeing it again),
// against reading the same file's bytes, timed in the same iterations with the thread's CPU clock
// (bench/BenchSupport.h): the ratio is the cost of decoding records over the cost of the read.
#include "bench/BenchSupport.h"
#include "data/DictionaryRecords.h"
#include "data/InfoManager.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

const std::filesystem::path& dataFile() {
    static const std::filesystem::path path = [] {
        const auto folder = std::filesystem::temp_directory_path() / "parlavo-bench-data";
        std::filesystem::create_directories(folder);
        const auto file = folder / "global.plv";
        InfoManager im("");
        im.m_strGlobalPath = file.string();
        GlobalDataManager& g = im.m_GlobalDataManager;
        for (std::uint32_t i = 1; i <= 5000; ++i) {
            auto word = std::make_unique<CDATAGDictionary>();
            word->m_nID = i;
            word->m_strText1 = "el";
            word->m_strWord1 = "word number " + std::to_string(i);
            word->m_strText2 = "the";
            word->m_strWord2 = "palabra numero " + std::to_string(i);
            word->m_strSound = "SND_VS_EN00S" + std::to_string(i);
            g.m_dlDictionary.Add(std::move(word));
        }
        for (std::uint32_t i = 1; i <= 40; ++i) {
            auto topic = std::make_unique<CDATAGDictionaryTopics>();
            topic->m_nID = i;
            topic->m_strName = "topic " + std::to_string(i);
            g.m_dlDictionaryTopics.Add(std::move(topic));
        }
        for (std::uint32_t i = 1; i <= 10000; ++i) {
            auto link = std::make_unique<CDATAGDictionaryManager>();
            link->m_nID = i;
            link->m_nWord = (i * 7) % 5000 + 1;
            link->m_nTopic = i % 40 + 1;
            g.m_dlDictionaryManager.Add(std::move(link));
        }
        g.m_dlDictionary.Sort();
        g.m_dlDictionaryTopics.Sort();
        g.SaveAll();
        return file;
    }();
    return path;
}

void BM_LoadGlobalDataFile(benchmark::State& state) {
    const auto& file = dataFile();
    bench::timePair(
        state,
        [&] {
            InfoManager im("");
            im.m_onLogMessage = [](const std::string&, int) {};
            im.m_strGlobalPath = file.string();
            benchmark::DoNotOptimize(im.m_GlobalDataManager.LoadAll());
        },
        [&] {
            std::ifstream in(file, std::ios::binary);
            std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            benchmark::DoNotOptimize(bytes.data());
        },
        "read");
}
BENCHMARK(BM_LoadGlobalDataFile)->Unit(benchmark::kMillisecond);

} // namespace
