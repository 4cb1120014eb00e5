// The dictionary window's work over 5000 words against std::sort of the same keys, in one run:
//  - listing every word in order (the sorted insertion and the rows' texts);
//  - the first change to topic mode (the topic links put in order of topic and place);
//  - one keystroke of the search, finding a word near the end of the list.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "data/DataList.h"
#include "data/DictionaryRecords.h"
#include "shell/DictionaryWords.h"

namespace {

constexpr int kWords = 5000;

// Words of 3 to 10 letters, some with an accent or an opening mark, as a course's words are.
std::string word(std::mt19937& random) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz";
    std::string w;
    if (random() % 20 == 0) w += '\xBF';
    const int length = 3 + static_cast<int>(random() % 8);
    for (int i = 0; i < length; ++i) w += random() % 15 == 0 ? '\xE9' : letters[random() % 26];
    return w;
}

struct Dictionary {
    Dictionary() {
        std::mt19937 random(7);
        words.SetMode(DataList::Keyed);
        topics.SetMode(DataList::Keyed);
        links.SetMode(DataList::Ordered);
        for (int i = 1; i <= kWords; ++i) {
            auto r = std::make_unique<CDATAGDictionary>();
            r->m_nID = static_cast<std::uint32_t>(i);
            r->m_strWord1 = word(random);
            r->m_strWord2 = word(random);
            r->m_strText2 = i % 2 ? "el" : "";
            keys.push_back(r->m_strWord2);
            words.Add(std::move(r));
            auto link = std::make_unique<CDATAGDictionaryManager>();
            link->m_nID = static_cast<std::uint32_t>(i);
            link->m_nWord = static_cast<std::uint32_t>(i);
            link->m_nTopic = 1 + random() % 40;
            link->m_nOrder = static_cast<std::int32_t>(random() % 3);
            linkKeys.emplace_back(link->m_nTopic, link->m_nOrder);
            links.Add(std::move(link));
        }
        for (CDATABase* r : *links.GetList()) shuffled.push_back(r);
        rows = dictionary::ListWords(words, topics, links, 0, 0, false);
    }
    DataList words, topics, links;
    std::vector<std::string> keys;
    std::vector<std::pair<std::uint32_t, std::int32_t>> linkKeys;
    std::vector<CDATABase*> shuffled;
    std::vector<dictionary::DictionaryRow> rows;
};

Dictionary& data() {
    static Dictionary d;
    return d;
}

void BM_ListEveryWord(benchmark::State& state) {
    Dictionary& d = data();
    bench::timePair(
        state, [&] { benchmark::DoNotOptimize(dictionary::ListWords(d.words, d.topics, d.links, 0, 0, false)); },
        [&] {
            std::vector<std::string> keys = d.keys;
            std::sort(keys.begin(), keys.end());
            benchmark::DoNotOptimize(keys.data());
        },
        "std_sort");
}

void BM_FirstTopicSort(benchmark::State& state) {
    Dictionary& d = data();
    OwningObList& list = *d.links.GetList();
    bench::timePair(
        state,
        [&] {
            // The links as the file had them, then in order.
            std::size_t i = 0;
            for (POSITION p = list.GetHeadPosition(); p != nullptr; list.GetNext(p)) list.SlotAt(p) = d.shuffled[i++];
            dictionary::SortLinks(d.links);
        },
        [&] {
            auto keys = d.linkKeys;
            std::sort(keys.begin(), keys.end());
            benchmark::DoNotOptimize(keys.data());
        },
        "std_sort");
}

void BM_SearchKeystroke(benchmark::State& state) {
    Dictionary& d = data();
    // A word near the end, searched from the top.
    const std::string wanted = d.keys[d.rows[static_cast<std::size_t>(kWords - 10)].key - 1];
    bench::timePair(
        state, [&] { benchmark::DoNotOptimize(dictionary::FindRow(d.rows, wanted, 0, false)); },
        [&] {
            std::vector<std::string> keys = d.keys;
            std::sort(keys.begin(), keys.end());
            benchmark::DoNotOptimize(keys.data());
        },
        "std_sort");
}

} // namespace

BENCHMARK(BM_ListEveryWord)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstTopicSort)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMicrosecond);
