#pragma once
// The class library's hashed map, with its exact iteration order, which stored keyed lists and
// their walks depend on: a key's bucket is HashKey(key) % table size (17 by default, fixed once
// the table exists), a new entry goes to the head of its bucket's chain, and a walk visits the
// buckets from 0 upwards and each chain from its head. Large maps have chains hundreds long, so from
// kIndexFrom entries on a side index finds a key's entry without walking its chain.

#include "platform/archive/Archive.h"
#include "platform/archive/Position.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <new>
#include <utility>
#include <vector>

// The class library's hash of integer and pointer keys.
template <class KEY>
std::uint32_t HashKey(KEY key) {
    if constexpr (std::is_pointer_v<KEY>) {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(key) >> 4);
    } else {
        static_assert(std::is_integral_v<KEY> || std::is_enum_v<KEY>, "CMap keys are integers or pointers");
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(key) >> 4);
    }
}

template <class KEY, class VALUE>
class CMap {
public:
    static constexpr unsigned kDefaultHashTableSize = 17;
    static constexpr int kIndexFrom = 64;

    // Entries are allocated at least `nBlockSize` at a time, as the class library does.
    explicit CMap(int nBlockSize = 10) : m_nBlockSize(nBlockSize > 0 ? nBlockSize : 10) {}
    CMap(const CMap&) = delete;
    CMap& operator=(const CMap&) = delete;
    ~CMap() { RemoveAll(); }

    int GetCount() const { return m_nCount; }
    int GetSize() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }
    unsigned GetHashTableSize() const { return m_nHashTableSize; }

    // Sets the table size for the next allocation of the table (only allowed while it is empty).
    void InitHashTable(unsigned hashSize) {
        if (m_nCount == 0 && hashSize > 0) {
            m_table.clear();
            m_nHashTableSize = hashSize;
        }
    }

    bool Lookup(KEY key, VALUE& rValue) const {
        const Assoc* a = find(key);
        if (a == nullptr) {
            return false;
        }
        rValue = a->value;
        return true;
    }
    VALUE* PLookup(KEY key) {
        Assoc* a = find(key);
        return a != nullptr ? &a->value : nullptr;
    }
    const VALUE* PLookup(KEY key) const {
        const Assoc* a = find(key);
        return a != nullptr ? &a->value : nullptr;
    }

    VALUE& operator[](KEY key) {
        if (Assoc* a = find(key)) {
            return a->value;
        }
        if (m_table.empty()) {
            m_table.assign(m_nHashTableSize, nullptr);
        }
        Assoc*& head = m_table[bucketOf(key)];
        Assoc* assoc = newAssoc(key);
        assoc->next = head;
        head = assoc;
        ++m_nCount;
        if (!m_index.empty()) {
            indexInsert(assoc);
        } else if (m_nCount >= kIndexFrom) {
            rebuildIndex(static_cast<std::size_t>(m_nCount) * 4);
        }
        return assoc->value;
    }
    void SetAt(KEY key, const VALUE& newValue) { (*this)[key] = newValue; }

    bool RemoveKey(KEY key) {
        if (m_table.empty()) {
            return false;
        }
        for (Assoc** link = &m_table[bucketOf(key)]; *link != nullptr; link = &(*link)->next) {
            if ((*link)->key == key) {
                Assoc* gone = *link;
                indexErase(gone);
                *link = gone->next;
                freeAssoc(gone);
                if (--m_nCount == 0) {
                    RemoveAll();
                }
                return true;
            }
        }
        return false;
    }

    // Removes every entry and frees the table.
    void RemoveAll() {
        for (Assoc* head : m_table) {
            for (Assoc* a = head; a != nullptr;) {
                Assoc* next = a->next;
                std::destroy_at(a);
                a = next;
            }
        }
        m_table.clear();
        m_index.clear();
        m_blocks.clear();
        m_free = nullptr;
        m_nCount = 0;
    }

    POSITION GetStartPosition() const { return m_nCount == 0 ? nullptr : BEFORE_START_POSITION; }

    // Gives the entry at `rNextPosition` and moves it to the next one (null after the last).
    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const {
        const Assoc* a = nullptr;
        if (rNextPosition == BEFORE_START_POSITION) {
            a = firstFrom(0);
        } else {
            a = reinterpret_cast<const Assoc*>(rNextPosition);
        }
        if (a == nullptr) {
            rNextPosition = nullptr;
            return;
        }
        const Assoc* next = a->next != nullptr ? a->next : firstFrom(bucketOf(a->key) + 1);
        rNextPosition = reinterpret_cast<POSITION>(const_cast<Assoc*>(next));
        rKey = a->key;
        rValue = a->value;
    }

    // The class library's stored form: a count, then each key and value in iteration order. Loading
    // adds to the map without emptying it first.
    void Serialize(CArchive& ar) {
        if (ar.IsStoring()) {
            ar.WriteCount(static_cast<std::uint64_t>(m_nCount));
            for (const Assoc* head : m_table) {
                for (const Assoc* a = head; a != nullptr; a = a->next) {
                    ar << a->key;
                    ar << a->value;
                }
            }
        } else {
            for (std::uint64_t n = ar.ReadCount(); n > 0; --n) {
                KEY key{};
                VALUE value{};
                ar >> key;
                ar >> value;
                SetAt(key, value);
            }
        }
    }

private:
    struct Assoc {
        Assoc* next = nullptr;
        KEY key;
        VALUE value;
    };
    // Raw room for one entry; entries live in blocks owned by the map.
    struct alignas(Assoc) Cell {
        unsigned char bytes[sizeof(Assoc)];
    };

    unsigned bucketOf(KEY key) const { return HashKey(key) % m_nHashTableSize; }

    const Assoc* firstFrom(unsigned bucket) const {
        for (unsigned b = bucket; b < m_table.size(); ++b) {
            if (m_table[b] != nullptr) {
                return m_table[b];
            }
        }
        return nullptr;
    }

    Assoc* newAssoc(KEY key) {
        if (m_free == nullptr) {
            // Blocks grow with the map, so a large map takes few allocations.
            const int cells = std::max(m_nBlockSize, std::min(m_nCount / 2, 4096));
            auto block = std::make_unique<Cell[]>(static_cast<std::size_t>(cells));
            // The new cells go on the free list, first cell first.
            for (int i = cells - 1; i >= 0; --i) {
                auto* cell = reinterpret_cast<Assoc**>(&block[static_cast<std::size_t>(i)]);
                *cell = m_free;
                m_free = reinterpret_cast<Assoc*>(cell);
            }
            m_blocks.push_back(std::move(block));
        }
        void* room = m_free;
        m_free = *reinterpret_cast<Assoc**>(room);
        return ::new (room) Assoc{nullptr, key, VALUE()};
    }

    void freeAssoc(Assoc* a) {
        std::destroy_at(a);
        *reinterpret_cast<Assoc**>(static_cast<void*>(a)) = m_free;
        m_free = a;
    }

    // ---- the side index: open addressing over entry pointers, probed linearly -------------------

    std::size_t slotOf(KEY key) const {
        std::uint64_t h = 0;
        if constexpr (std::is_pointer_v<KEY>) {
            h = reinterpret_cast<std::uintptr_t>(key);
        } else {
            h = static_cast<std::uint64_t>(key);
        }
        h *= 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(h >> 32) & (m_index.size() - 1);
    }

    void rebuildIndex(std::size_t capacity) {
        std::size_t size = 16;
        while (size < capacity) {
            size *= 2;
        }
        m_index.assign(size, nullptr);
        for (Assoc* head : m_table) {
            for (Assoc* a = head; a != nullptr; a = a->next) {
                place(a);
            }
        }
    }

    void place(Assoc* a) {
        std::size_t i = slotOf(a->key);
        while (m_index[i] != nullptr) {
            i = (i + 1) & (m_index.size() - 1);
        }
        m_index[i] = a;
    }

    void indexInsert(Assoc* a) {
        // Kept at most half full.
        if (static_cast<std::size_t>(m_nCount) * 2 > m_index.size()) {
            rebuildIndex(m_index.size() * 2);
        } else {
            place(a);
        }
    }

    void indexErase(const Assoc* a) {
        if (m_index.empty()) {
            return;
        }
        const std::size_t mask = m_index.size() - 1;
        std::size_t i = slotOf(a->key);
        while (m_index[i] != a) {
            i = (i + 1) & mask;
        }
        // Moves later entries of the run back so that no search stops early at the hole.
        std::size_t hole = i;
        for (std::size_t j = (i + 1) & mask; m_index[j] != nullptr; j = (j + 1) & mask) {
            const std::size_t home = slotOf(m_index[j]->key);
            if (((j - home) & mask) >= ((j - hole) & mask)) {
                m_index[hole] = m_index[j];
                hole = j;
            }
        }
        m_index[hole] = nullptr;
    }

    Assoc* find(KEY key) const {
        if (m_table.empty()) {
            return nullptr;
        }
        if (!m_index.empty()) {
            const std::size_t mask = m_index.size() - 1;
            for (std::size_t i = slotOf(key); m_index[i] != nullptr; i = (i + 1) & mask) {
                if (m_index[i]->key == key) {
                    return m_index[i];
                }
            }
            return nullptr;
        }
        for (Assoc* a = m_table[bucketOf(key)]; a != nullptr; a = a->next) {
            if (a->key == key) {
                return a;
            }
        }
        return nullptr;
    }

    std::vector<Assoc*> m_table; // chain heads; empty until the first insertion
    std::vector<Assoc*> m_index; // key to its entry, from kIndexFrom entries on (a power of two)
    std::vector<std::unique_ptr<Cell[]>> m_blocks;
    Assoc* m_free = nullptr;      // cells not in use
    int m_nBlockSize;
    unsigned m_nHashTableSize = kDefaultHashTableSize;
    int m_nCount = 0;
};
