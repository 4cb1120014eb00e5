#include "resources/TCacheManager.h"

#include "platform/core/WholeFile.h"
#include "resources/ResourceMessageBox.h"

#include <sstream>
#include <string>

IMPLEMENT_DYNCREATE(TCacheManager, CObject)

namespace {

// The memory load in percent and the available physical bytes, from the kernel's account.
bool readMemoryStatus(std::uint32_t& loadPercent, std::uint64_t& available) {
    std::string text;
    if (platform::readWholeFile("/proc/meminfo", text)) text.clear();
    std::istringstream in(text);
    std::string line;
    std::uint64_t total = 0;
    available = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        std::uint64_t kb = 0;
        fields >> name >> kb;
        if (name == "MemTotal:") {
            total = kb * 1024;
        } else if (name == "MemAvailable:") {
            available = kb * 1024;
        }
    }
    if (total == 0) {
        return false;
    }
    loadPercent = static_cast<std::uint32_t>(100 - available * 100 / total);
    return true;
}

} // namespace

TCacheManager::TCacheManager(std::uint32_t limitKb, std::uint32_t memoryLoadLimit)
    : m_nBudget(limitKb * 1024U) {
    std::uint32_t load = 0;
    std::uint64_t available = 0;
    if (readMemoryStatus(load, available) && (load > memoryLoadLimit || available < m_nBudget)) {
        m_nStatus = RESERR_LOWRESOURCES;
    }
}

TCacheManager::~TCacheManager() = default;

std::uint64_t TCacheManager::MakeKey(std::int32_t id, std::int32_t type, std::uint8_t library, std::uint16_t instance) {
    return static_cast<std::uint32_t>(id) | (static_cast<std::uint64_t>(static_cast<std::uint8_t>(type)) << 32) |
           (static_cast<std::uint64_t>(library) << 40) | (static_cast<std::uint64_t>(instance) << 48);
}

std::size_t TCacheManager::BucketOf(std::uint64_t key) {
    return (static_cast<std::uint32_t>(key) >> 4) % 17;
}

TCacheManager::Entry* TCacheManager::Lookup(std::uint64_t key) {
    for (Entry& e : m_table[BucketOf(key)]) {
        if (e.key == key) {
            return &e;
        }
    }
    return nullptr;
}

std::size_t TCacheManager::GetCount() const {
    std::size_t n = 0;
    for (const auto& bucket : m_table) {
        n += bucket.size();
    }
    return n;
}

std::uint32_t TCacheManager::RecomputeTotal() {
    std::uint64_t total = 0;
    for (const auto& bucket : m_table) {
        for (const Entry& e : bucket) {
            total += e.resource->GetSize();
        }
    }
    m_nTotal = static_cast<std::uint32_t>(std::min<std::uint64_t>(total, 0xFFFFFFFFU));
    return m_nTotal;
}

TResource* TCacheManager::Find(std::int32_t id, std::int32_t type, std::uint8_t library, int exclusive) {
    for (std::uint32_t instance = 0; instance <= 0xFFFF; ++instance) {
        Entry* e = Lookup(MakeKey(id, type, library, static_cast<std::uint16_t>(instance)));
        if (e == nullptr) {
            return nullptr;
        }
        if (exclusive != 0 && e->resource->GetRefCount() > 0) {
            continue;
        }
        RecomputeTotal();
        e->resource->SetLastUse(resources::multimediaTime());
        e->resource->AddReference(1);
        return e->resource.get();
    }
    return nullptr;
}

int TCacheManager::Add(TResource* resource, std::int32_t id, std::int32_t type, std::uint8_t library,
                       std::int32_t purgeClass) {
    if (resource == nullptr || id == 0) {
        return 0;
    }
    std::uint32_t instance = 0;
    while (instance < 0xFFFF && Lookup(MakeKey(id, type, library, static_cast<std::uint16_t>(instance))) != nullptr) {
        ++instance;
    }
    const std::uint64_t key = MakeKey(id, type, library, static_cast<std::uint16_t>(instance));
    if (Lookup(key) != nullptr) {
        return 0; // every instance number is taken
    }
    resource->SetPurgeClass(purgeClass);
    resource->SetId(id);
    RecomputeTotal();
    resource->SetLastUse(resources::multimediaTime());
    resource->AddReference(1);
    resource->SetCacheKey(key);
    auto& bucket = m_table[BucketOf(key)];
    bucket.insert(bucket.begin(), Entry{key, std::unique_ptr<TResource>(resource)});
    EnforceBudget();
    return 1;
}

void TCacheManager::Release(TResource* resource) {
    RecomputeTotal();
    if (resource == nullptr) {
        return;
    }
    resource->AddReference(0);
    if (resource->GetPurgeClass() == 3 && resource->GetRefCount() == 0) {
        Remove(resource->GetCacheKey(), resource);
        return;
    }
    EnforceBudget();
}

void TCacheManager::Remove(std::uint64_t key, TResource* resource) {
    auto& bucket = m_table[BucketOf(key)];
    for (auto it = bucket.begin(); it != bucket.end(); ++it) {
        if (it->key == key && it->resource.get() == resource) {
            bucket.erase(it); // deletes the resource
            RecomputeTotal();
            return;
        }
    }
    // Not in the table (an id-0 resource): the cache's rule still deletes it.
    delete resource;
    RecomputeTotal();
}

void TCacheManager::PurgeLibrary(std::uint8_t library) {
    for (auto& bucket : m_table) {
        std::erase_if(bucket, [library](const Entry& e) {
            return static_cast<std::uint8_t>(e.key >> 40) == library && e.resource->GetRefCount() < 1;
        });
    }
    RecomputeTotal();
}

void TCacheManager::FullPurge(std::int32_t purgeClass) {
    for (auto& bucket : m_table) {
        std::erase_if(bucket, [purgeClass](const Entry& e) {
            return e.resource->GetRefCount() < 1 && e.resource->GetPurgeClass() == purgeClass;
        });
    }
    RecomputeTotal();
}

void TCacheManager::IncrementalPurge(std::int32_t purgeClass) {
    std::int64_t toFree = static_cast<std::int64_t>(m_nTotal) - m_nBudget + 1024;
    while (toFree > 0) {
        Entry* victim = nullptr;
        for (auto& bucket : m_table) {
            for (Entry& e : bucket) {
                if (e.resource->GetRefCount() < 1 && e.resource->GetPurgeClass() == purgeClass &&
                    e.resource->GetLastUse() != 0) {
                    victim = &e;
                }
            }
        }
        if (victim == nullptr) {
            return;
        }
        const std::uint32_t size = victim->resource->GetSize();
        Remove(victim->key, victim->resource.get());
        toFree -= size;
    }
}

void TCacheManager::EnforceBudget() {
    if (WithinBudget()) {
        return;
    }
    IncrementalPurge(2);
    if (WithinBudget()) {
        return;
    }
    FullPurge(2);
    if (WithinBudget()) {
        return;
    }
    IncrementalPurge(1);
    if (WithinBudget()) {
        return;
    }
    FullPurge(1);
}
