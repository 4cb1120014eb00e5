#include "platform/archive/List.h"
#include "platform/archive/Map.h"
#include "platform/archive/MemFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

template <class K, class V>
std::vector<K> walk(const CMap<K, V>& map) {
    std::vector<K> keys;
    POSITION pos = map.GetStartPosition();
    while (pos != nullptr) {
        K key{};
        V value{};
        map.GetNextAssoc(pos, key, value);
        keys.push_back(key);
    }
    return keys;
}

} // namespace

TEST(Map, IteratesBucketsInOrderWithNewestFirstInEachChain) {
    // Buckets: (key >> 4) % 17. 1 and 272 share bucket 0, 16 and 17 bucket 1, 33 is in bucket 2.
    CMap<std::uint32_t, std::uint32_t> map;
    for (std::uint32_t key : {1u, 16u, 17u, 272u, 33u}) {
        map[key] = key * 10;
    }
    EXPECT_EQ(walk(map), (std::vector<std::uint32_t>{272, 1, 17, 16, 33}));
    EXPECT_EQ(map.GetCount(), 5);

    // Replacing a value keeps the entry's place; removing and re-adding moves it to its chain's head.
    map[1] = 5;
    EXPECT_EQ(walk(map), (std::vector<std::uint32_t>{272, 1, 17, 16, 33}));
    EXPECT_TRUE(map.RemoveKey(272));
    EXPECT_FALSE(map.RemoveKey(272));
    map[272] = 0;
    map[16] = 0;
    EXPECT_EQ(walk(map), (std::vector<std::uint32_t>{272, 1, 17, 16, 33}));
    EXPECT_TRUE(map.RemoveKey(1));
    map[1] = 0;
    EXPECT_EQ(walk(map), (std::vector<std::uint32_t>{1, 272, 17, 16, 33}));

    std::uint32_t value = 0;
    EXPECT_TRUE(map.Lookup(33, value));
    EXPECT_EQ(value, 330u);
    EXPECT_FALSE(map.Lookup(34, value));
}

TEST(Map, StoredFormIsCountThenPairsInIterationOrder) {
    CMap<std::uint32_t, std::uint32_t> map;
    map[0x20] = 1; // bucket 2
    map[0x05] = 2; // bucket 0
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        map.Serialize(ar);
    }
    const std::vector<std::uint8_t> expected = {0x02, 0x00, 0x05, 0, 0, 0, 0x02, 0, 0, 0,
                                                0x20, 0, 0, 0, 0x01, 0, 0, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(file.Bytes().begin(), file.Bytes().end()), expected);

    file.SeekToBegin();
    CMap<std::uint32_t, std::uint32_t> back;
    CArchive ar(&file, CArchive::load);
    back.Serialize(ar);
    EXPECT_EQ(walk(back), (std::vector<std::uint32_t>{0x05, 0x20}));
}

TEST(Map, LargeMapsKeepTheWalkOrderWhileKeysAreFoundFast) {
    // Thousands of keys (chains hundreds long): lookups, replacements, removals and re-adds must
    // agree with a model of the buckets, newest first in each chain.
    CMap<std::uint32_t, std::uint32_t> map;
    std::vector<std::vector<std::uint32_t>> model(17);
    auto add = [&](std::uint32_t key) {
        map[key] = key + 1;
        auto& chain = model[(key >> 4) % 17];
        if (std::find(chain.begin(), chain.end(), key) == chain.end()) chain.insert(chain.begin(), key);
    };
    auto remove = [&](std::uint32_t key) {
        auto& chain = model[(key >> 4) % 17];
        const bool present = std::find(chain.begin(), chain.end(), key) != chain.end();
        EXPECT_EQ(map.RemoveKey(key), present) << key;
        std::erase(chain, key);
    };
    auto modelWalk = [&] {
        std::vector<std::uint32_t> keys;
        for (const auto& chain : model) keys.insert(keys.end(), chain.begin(), chain.end());
        return keys;
    };
    for (std::uint32_t i = 0; i < 6000; ++i) add((i * 7919u) % 50000u);
    for (std::uint32_t i = 0; i < 6000; i += 3) remove((i * 7919u) % 50000u);
    for (std::uint32_t i = 0; i < 3000; i += 2) add((i * 7919u) % 50000u);
    for (std::uint32_t i = 0; i < 200; ++i) remove(i * 13);
    EXPECT_EQ(walk(map), modelWalk());
    EXPECT_EQ(map.GetCount(), static_cast<int>(modelWalk().size()));
    for (std::uint32_t key = 0; key < 50000; key += 7) {
        const auto& chain = model[(key >> 4) % 17];
        const bool present = std::find(chain.begin(), chain.end(), key) != chain.end();
        std::uint32_t value = 0;
        ASSERT_EQ(map.Lookup(key, value), present) << key;
        if (present) {
            ASSERT_EQ(value, key + 1);
        }
    }
    // Emptied by removals and by RemoveAll, the map starts over as a small one.
    for (std::uint32_t key : modelWalk()) remove(key);
    EXPECT_TRUE(map.IsEmpty());
    add(5);
    std::uint32_t value = 0;
    EXPECT_TRUE(map.Lookup(5, value));
    EXPECT_FALSE(map.Lookup(7919, value));
}

TEST(Map, EmptyMapHasNoStartPosition) {
    CMap<std::uint32_t, int> map;
    EXPECT_EQ(map.GetStartPosition(), nullptr);
    map[3] = 1;
    EXPECT_EQ(map.GetStartPosition(), BEFORE_START_POSITION);
    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetStartPosition(), nullptr);
}

TEST(List, KeepsOrderAndPositions) {
    CStringList list;
    list.AddTail("b");
    list.AddHead("a");
    const POSITION c = list.AddTail("d");
    list.InsertBefore(c, "c");
    std::vector<std::string> seen;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        seen.push_back(list.GetNext(pos));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(list.RemoveTail(), "d");
    list.RemoveAt(list.Find("b"));
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetAt(list.FindIndex(1)), "c");
    seen.clear();
    for (const auto& s : list) {
        seen.push_back(s);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "c"}));
    for (POSITION pos = list.GetTailPosition(); pos != nullptr;) {
        list.GetPrev(pos);
    }
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
}
