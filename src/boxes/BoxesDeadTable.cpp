#include "BoxesDeadTable.h"

#include "common/System.h"

#include <algorithm>

namespace tivaro::solver {

namespace {

// Blocks of a keyed position: its nonzero nibbles.
int32_t BlocksOf(const Key& key)
{
    int32_t blocks = 0;
    for (const uint64_t column : key.Column) {
        const uint64_t any = column | column >> 1 | column >> 2 | column >> 3;
        blocks += Ones(any & 0x1111111111111111u);
    }
    return blocks;
}

} // namespace

DeadTable::DeadTable(size_t maxBytes)
{
    size_t first = std::max<size_t>(maxBytes / sizeof(Entry), 4096);
    int32_t doublings = 0;
    for (; first >= 2 * 4096; first /= 2)
        ++doublings;
    FirstEntries = first / BucketSize * BucketSize;
    MaxEntries = FirstEntries << doublings;
}

DeadTable::~DeadTable()
{
    FreePages(Slots, SlotBytes());
    FreePages(Spare, SpareBytes);
}

void DeadTable::Insert(const Key& key, uint64_t hash, uint64_t work, const std::atomic<bool>* cancel)
{
    if ((Used + 1) * 4 > Capacity * 3 && Capacity < MaxEntries)
        Grow(cancel);
    if (Slots == nullptr)
        return;
    Put(Slots, Capacity, key, hash, static_cast<uint32_t>(std::min<uint64_t>(work, UINT32_MAX)));
}

void DeadTable::Clear()
{
    FreePages(Slots, SlotBytes());
    FreePages(Spare, SpareBytes);
    Slots = Spare = nullptr;
    Capacity = Used = 0;
}

void DeadTable::Put(Entry* slots, size_t capacity, const Key& key, uint64_t hash, uint32_t work)
{
    Entry* bucket = slots + BucketOf(hash, capacity);
    const auto check = static_cast<uint32_t>(hash >> 32);
    // Empty slots first, then the unreachable, then the least work.
    auto worth = [&](const Entry& e) {
        if (e.Work == 0)
            return uint64_t{0};
        return (BlocksOf(e.Board) >= Reachable ? uint64_t{1} : uint64_t{1} << 33) + e.Work;
    };
    Entry* weakest = bucket;
    uint64_t weakestWorth = worth(*bucket);
    for (size_t i = 0; i < BucketSize; ++i) {
        Entry& e = bucket[i];
        if (e.Work != 0 && e.Check == check && e.Board == key) {
            e.Work = std::max(e.Work, work);
            return;
        }
        if (const uint64_t w = worth(e); w < weakestWorth) {
            weakest = &e;
            weakestWorth = w;
        }
    }
    if (weakest->Work == 0)
        ++Used;
    *weakest = {key, check, work};
}

void DeadTable::Grow(const std::atomic<bool>* cancel)
{
    FreePages(Spare, SpareBytes);
    Spare = nullptr;
    const size_t capacity = Capacity == 0 ? FirstEntries : Capacity * 2;
    // Fresh pages cost nothing until an entry lands in them.
    auto* slots = static_cast<Entry*>(AllocatePages(capacity * sizeof(Entry)));
    if (slots == nullptr) {
        MaxEntries = Capacity; // no more memory to be had: work within what there is
        return;
    }
    const size_t used = Used;
    Used = 0;
    // Each entry may land on a fresh page (a fault that zeroes it): the
    // flag is read often enough that a cancel waits a fraction of a millisecond.
    for (size_t i = 0; i < Capacity; ++i) {
        if ((i & 63) == 0 && cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
            // The old table stays (it is only a cache of proofs); the new
            // one is given back later, not while the caller waits.
            Spare = slots;
            SpareBytes = capacity * sizeof(Entry);
            PeakBytes = std::max(PeakBytes, Bytes());
            Used = used;
            return;
        }
        const Entry& e = Slots[i];
        if (e.Work != 0)
            Put(slots, capacity, e.Board, HashOf(e.Board), e.Work);
    }
    PeakBytes = std::max(PeakBytes, (Capacity + capacity) * sizeof(Entry));
    FreePages(Slots, SlotBytes());
    Slots = slots;
    Capacity = capacity;
}

} // namespace tivaro::solver
