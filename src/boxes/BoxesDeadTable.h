#pragma once
// Positions the solver proved dead, kept whole (never by a hash alone) so
// that a later search, or a later call, need not prove them again.
#include "boxes/BoxesBitBoard.h"

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace tivaro::solver {

// A position with colours renumbered in order of first appearance (columns
// from the left, each from its bottom): positions that differ only in the
// colours' names are the same to the search.
struct Key {
    std::array<uint64_t, Cols> Column{};
    friend bool operator==(const Key&, const Key&) = default;
};

// Every column that holds a block has a nonzero word.
inline uint64_t HashOf(const Key& key)
{
    uint64_t h = 0x243F6A8885A308D3u;
    for (int32_t c = 0; c < Cols && key.Column[c] != 0; ++c) {
        h = (h ^ key.Column[c]) * 0x9E3779B97F4A7C15u;
        h ^= h >> 29;
    }
    return h ^ h >> 32;
}

// Fills `key` and returns its hash.
inline uint64_t MakeKey(const Position& p, Key& key)
{
    std::array<uint32_t, MaxColours> order{};
    int32_t n = 0;
    for (uint32_t k = p.Present; k != 0; k &= k - 1) {
        const auto colour = static_cast<uint32_t>(std::countr_zero(k));
        order[n++] = static_cast<uint32_t>(p.Colour[colour].First()) << 8 | colour;
    }
    // At most MaxColours: sorted by insertion, as std::sort sorts so few
    // (its heap path, never taken here, draws GCC 14's array-bounds warning).
    for (int32_t i = 1; i < n; ++i)
        for (int32_t j = i; j > 0 && order[j - 1] > order[j]; --j)
            std::swap(order[j - 1], order[j]);
    key = {};
    for (int32_t i = 0; i < n; ++i) {
        const Bits& b = p.Colour[order[i] & 0xFFu];
        const auto name = static_cast<uint64_t>(i + 1);
        for (int32_t c = 0; c < p.Columns; ++c)
            if (const uint32_t v = b.Chunk(c))
                key.Column[c] |= Spread16(v) * name;
    }
    return HashOf(key);
}

// Positions proven dead, whole. Buckets of four entries; a full bucket gives
// up first an entry that cannot be met again (blocks only go: a position of
// at least as many blocks as the board last searched), else the one whose
// proof took the least work. Grows by doubling up to its share of the
// memory limit.
class DeadTable {
public:
    static constexpr size_t BucketSize = 4;

    struct Entry {
        Key Board;
        uint32_t Check = 0; // high bits of the hash: most misses end here
        uint32_t Work = 0;  // 0: empty
    };

    // Grows by doubling from at least 4096 entries to at most maxBytes, so
    // that while growing it holds at most 1.5 times maxBytes.
    explicit DeadTable(size_t maxBytes);
    ~DeadTable();
    DeadTable(const DeadTable&) = delete;
    DeadTable& operator=(const DeadTable&) = delete;

    bool Contains(const Key& key, uint64_t hash) const
    {
        if (Slots == nullptr)
            return false;
        const Entry* bucket = Slots + BucketOf(hash, Capacity);
        const auto check = static_cast<uint32_t>(hash >> 32);
        for (size_t i = 0; i < BucketSize; ++i)
            if (bucket[i].Work != 0 && bucket[i].Check == check && bucket[i].Board == key)
                return true;
        return false;
    }

    // `work`: what the proof cost, kept to choose what a full bucket gives
    // up. A grow that `cancel` ends keeps the old table.
    void Insert(const Key& key, uint64_t hash, uint64_t work, const std::atomic<bool>* cancel);

    // The board now searched holds this many blocks: entries of as many or
    // more are given up before any other. They stay until then, as a search
    // of an earlier position (more blocks) may meet them again.
    void Age(int32_t blocks) { Reachable = blocks; }

    void Clear();

    size_t Bytes() const { return SlotBytes() + (Spare != nullptr ? SpareBytes : 0); }
    // The most bytes held at once (the old and the new table while growing).
    size_t PeakBytes = 0;

private:
    size_t SlotBytes() const { return Capacity * sizeof(Entry); }

    static size_t BucketOf(uint64_t hash, size_t capacity)
    {
        return static_cast<size_t>(((hash & 0xFFFFFFFFu) * (capacity / BucketSize)) >> 32) * BucketSize;
    }

    void Put(Entry* slots, size_t capacity, const Key& key, uint64_t hash, uint32_t work);
    void Grow(const std::atomic<bool>* cancel);

    Entry* Slots = nullptr;
    size_t Capacity = 0;
    size_t Used = 0;
    Entry* Spare = nullptr; // a bigger table left half-filled by a cancel
    size_t SpareBytes = 0;
    size_t FirstEntries = 0;
    size_t MaxEntries = 0;
    int32_t Reachable = INT32_MAX; // entries of fewer blocks may be met again
};

} // namespace tivaro::solver
