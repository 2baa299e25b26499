#include "BoxesSolver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace tivaro {

namespace {

// Zeroed pages straight from the system, each block given back whole when
// freed: a table once freed does not linger in the heap.
void* AllocatePages(size_t bytes)
{
#ifdef _WIN32
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#else
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return pages == MAP_FAILED ? nullptr : pages;
#endif
}

void FreePages(void* pages, size_t bytes)
{
    if (pages == nullptr)
        return;
#ifdef _WIN32
    (void)bytes;
    VirtualFree(pages, 0, MEM_RELEASE);
#else
    munmap(pages, bytes);
#endif
}

constexpr int32_t Cols = BoxesGame::Cols;
constexpr int32_t Rows = BoxesGame::Rows;
static_assert(Rows == 16 && Cols <= 12, "a column is 16 bits, four to a word of a three-word bit board");
// Disjoint groups of two or more: at most this many moves in a position, and
// at most this many moves in a clearing sequence.
constexpr int32_t MaxMoves = Cols * Rows / 2;

// A population count that needs no POPCNT instruction and no call.
constexpr int32_t Ones(uint64_t x)
{
    x -= (x >> 1) & 0x5555555555555555u;
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<int32_t>((x * 0x0101010101010101u) >> 56);
}

// Cells as bits: column c (0 = the left one) holds bits 16c..16c+15 of the
// three words, its bottom cell first.
struct Bits {
    std::array<uint64_t, 3> W{};

    friend bool operator==(const Bits&, const Bits&) = default;
    bool Any() const { return (W[0] | W[1] | W[2]) != 0; }
    int32_t Count() const
    {
        // Ones of the three words, summed before the last step.
        auto bytes = [](uint64_t x) {
            x -= (x >> 1) & 0x5555555555555555u;
            x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
            return (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
        };
        return static_cast<int32_t>(((bytes(W[0]) + bytes(W[1]) + bytes(W[2])) * 0x0101010101010101u) >> 56);
    }
    Bits operator&(const Bits& o) const { return {{W[0] & o.W[0], W[1] & o.W[1], W[2] & o.W[2]}}; }
    Bits operator|(const Bits& o) const { return {{W[0] | o.W[0], W[1] | o.W[1], W[2] | o.W[2]}}; }
    Bits AndNot(const Bits& o) const { return {{W[0] & ~o.W[0], W[1] & ~o.W[1], W[2] & ~o.W[2]}}; }
    // Index of the first set bit; Any() must hold.
    int32_t First() const
    {
        for (int32_t w = 0;; ++w)
            if (W[w] != 0)
                return 64 * w + std::countr_zero(W[w]);
    }
    // Index of the last set bit; Any() must hold.
    int32_t Last() const
    {
        for (int32_t w = 2;; --w)
            if (W[w] != 0)
                return 64 * w + 63 - std::countl_zero(W[w]);
    }
    Bits Lowest() const
    {
        for (int32_t w = 0; w < 3; ++w)
            if (W[w] != 0) {
                Bits b;
                b.W[w] = W[w] & (~W[w] + 1);
                return b;
            }
        return {};
    }
    uint32_t Chunk(int32_t c) const { return static_cast<uint32_t>(W[c >> 2] >> (16 * (c & 3))) & 0xFFFFu; }
    void SetChunk(int32_t c, uint32_t v)
    {
        const int32_t s = 16 * (c & 3);
        W[c >> 2] = (W[c >> 2] & ~(uint64_t{0xFFFF} << s)) | (uint64_t{v} << s);
    }
};

constexpr uint64_t Bottoms = 0x0001000100010001u;
constexpr uint64_t Tops = 0x8000800080008000u;

// Each cell's bit moved to the cell above, below, right or left of it.
Bits Up(const Bits& x) { return {{(x.W[0] << 1) & ~Bottoms, (x.W[1] << 1) & ~Bottoms, (x.W[2] << 1) & ~Bottoms}}; }
Bits Down(const Bits& x) { return {{(x.W[0] >> 1) & ~Tops, (x.W[1] >> 1) & ~Tops, (x.W[2] >> 1) & ~Tops}}; }
Bits Right(const Bits& x)
{
    return {{x.W[0] << 16, (x.W[1] << 16) | (x.W[0] >> 48), (x.W[2] << 16) | (x.W[1] >> 48)}};
}
Bits Left(const Bits& x)
{
    return {{(x.W[0] >> 16) | (x.W[1] << 48), (x.W[1] >> 16) | (x.W[2] << 48), x.W[2] >> 16}};
}
Bits Neighbours(const Bits& x) { return Up(x) | Down(x) | Left(x) | Right(x); }

// The cells of `within` connected to `seed`.
Bits Flood(Bits seed, const Bits& within)
{
    for (;;) {
        const Bits grown = (seed | Neighbours(seed)) & within;
        if (grown == seed)
            return seed;
        seed = grown;
    }
}

// Bits of `v` where `keep` is set, packed to the bottom (a software PEXT,
// a byte at a time), and each bit of a byte spread to a nibble.
struct ByteTables {
    std::array<std::array<uint8_t, 256>, 256> Compress{};
    std::array<uint32_t, 256> Spread{};
};
constexpr ByteTables MakeByteTables()
{
    ByteTables t;
    // Keep's lowest bit decides about v's; the rest is a smaller keep's entry.
    for (uint32_t keep = 1; keep < 256; ++keep)
        for (uint32_t v = 0; v < 256; ++v) {
            const uint32_t rest = t.Compress[keep >> 1][v >> 1];
            t.Compress[keep][v] = static_cast<uint8_t>(keep & 1u ? (v & 1u) | rest << 1 : rest);
        }
    for (uint32_t v = 1; v < 256; ++v)
        t.Spread[v] = (v & 1u) | t.Spread[v >> 1] << 4;
    return t;
}
constexpr ByteTables Tables = MakeByteTables();

uint32_t Compress16(uint32_t v, uint32_t keep)
{
    const uint32_t low = keep & 0xFFu;
    return Tables.Compress[low][v & 0xFFu] |
           static_cast<uint32_t>(Tables.Compress[keep >> 8][v >> 8 & 0xFFu]) << Ones(low);
}
uint64_t Spread16(uint32_t v) { return Tables.Spread[v & 0xFFu] | uint64_t{Tables.Spread[v >> 8 & 0xFFu]} << 32; }

// Bits of the columns from `c` on moved one column left, over column c.
void DeleteColumn(Bits& b, int32_t c)
{
    const Bits shifted = Left(b);
    const int32_t cut = 16 * c;
    for (int32_t w = 0; w < 3; ++w) {
        const int32_t below = std::clamp(cut - 64 * w, 0, 64);
        const uint64_t low = below == 64 ? ~uint64_t{0} : (uint64_t{1} << below) - 1;
        b.W[w] = (b.W[w] & low) | (shifted.W[w] & ~low);
    }
}

// A settled board: blocks per colour, counted.
struct Position {
    std::array<Bits, MaxColours + 1> Colour{}; // [0]: every block
    std::array<uint8_t, MaxColours + 1> Count{};
    uint16_t Present = 0; // bit k: colour k has blocks
    int32_t Columns = 0;  // columns holding blocks, from the left

    // Removes the group (blocks of one colour) and settles as RemoveGroup does.
    void Remove(const Bits& group, int32_t colour)
    {
        const uint16_t had = Present;
        const auto removed = static_cast<uint8_t>(group.Count());
        Count[colour] = static_cast<uint8_t>(Count[colour] - removed);
        Count[0] = static_cast<uint8_t>(Count[0] - removed);
        if (Count[colour] == 0)
            Present = static_cast<uint16_t>(Present & ~(1u << colour));
        bool emptied = false;
        for (int32_t c = 0; c < Columns; ++c) {
            const uint32_t gone = group.Chunk(c);
            if (gone == 0)
                continue;
            const uint32_t keep = Colour[0].Chunk(c) & ~gone;
            for (uint32_t k = had; k != 0; k &= k - 1) {
                Bits& b = Colour[std::countr_zero(k)];
                if (const uint32_t v = b.Chunk(c))
                    b.SetChunk(c, Compress16(v, keep));
            }
            Colour[0].SetChunk(c, (1u << Ones(keep)) - 1);
            emptied |= keep == 0;
        }
        if (!emptied)
            return;
        for (int32_t c = Columns - 1; c >= 0; --c) {
            if (Colour[0].Chunk(c) != 0)
                continue;
            DeleteColumn(Colour[0], c);
            for (uint32_t k = Present; k != 0; k &= k - 1)
                DeleteColumn(Colour[std::countr_zero(k)], c);
            --Columns;
        }
    }

    bool HasLoneBlock() const
    {
        for (int32_t k = 1; k <= MaxColours; ++k)
            if (Count[k] == 1)
                return true;
        return false;
    }
};

bool FromCells(const BlockBoardCells& cells, Position& p)
{
    bool columnsEnded = false;
    for (int32_t c = 1; c <= Cols; ++c) {
        int32_t height = 0;
        for (int32_t r = Rows; r >= 1; --r) {
            const int32_t v = cells[c][r];
            if (v < 0 || v > MaxColours)
                return false;
            if (v == 0)
                continue;
            if (height != Rows - r || columnsEnded)
                return false; // a block above a gap, or right of an empty column
            Bits bit;
            bit.SetChunk(c - 1, 1u << height);
            p.Colour[v] = p.Colour[v] | bit;
            p.Colour[0] = p.Colour[0] | bit;
            ++p.Count[v];
            ++p.Count[0];
            p.Present = static_cast<uint16_t>(p.Present | 1u << v);
            ++height;
        }
        if (height == 0)
            columnsEnded = true;
        else
            p.Columns = c;
    }
    return true;
}

// A cell of the group, as BoxesGame names it.
CellPos PressOf(const Bits& group)
{
    const int32_t bit = group.First();
    return {bit / 16 + 1, Rows - bit % 16};
}

// The group holding the cell, removed.
void PressAt(Position& p, CellPos cell)
{
    Bits bit;
    bit.SetChunk(cell.Col - 1, 1u << (Rows - cell.Row));
    for (uint32_t k = p.Present; k != 0; k &= k - 1) {
        const int32_t colour = std::countr_zero(k);
        if ((p.Colour[colour] & bit).Any()) {
            p.Remove(Flood(bit, p.Colour[colour]), colour);
            return;
        }
    }
}

// A necessary condition for clearing. A colour with two or three blocks
// goes in one group (a part of one would be left alone). When it goes, its
// blocks are connected: two in one column are next to each other, so every
// block between them has gone before; and its columns are side by side, so
// every column between them that holds none of its blocks has emptied. And
// when one of its columns holds a single block of it at the bottom, that
// block stays at the bottom and the group holds no other block of its column:
// the group's blocks in the next column touch it from the side, so they
// reach the bottom too, and so do those of a third column (three blocks in
// three columns lie in one row). So every block below the colour's lowest
// block in each of its columns has gone before. Each such block of another
// colour of two or three blocks means that colour goes first; a cycle of
// "goes first" cannot be met.
bool OrderCycle(const Position& p)
{
    uint32_t once = 0;
    for (uint32_t k = p.Present; k != 0; k &= k - 1) {
        const int32_t colour = std::countr_zero(k);
        if (p.Count[colour] <= 3)
            once |= 1u << colour;
    }
    if (Ones(once) < 2)
        return false;
    std::array<uint32_t, MaxColours + 1> first{}; // colours that go before each
    for (uint32_t k = once; k != 0; k &= k - 1) {
        const int32_t colour = std::countr_zero(k);
        const Bits& own = p.Colour[colour];
        Bits between;
        uint32_t holding = 0;
        bool bottomSingle = false; // a column holds one block of it, at the bottom
        for (int32_t c = 0; c < p.Columns; ++c) {
            const uint32_t v = own.Chunk(c);
            if (v == 0)
                continue;
            holding |= 1u << c;
            bottomSingle |= v == 1u;
            if (Ones(v) >= 2) {
                const int32_t low = std::countr_zero(v);
                const int32_t high = 31 - std::countl_zero(v);
                const uint32_t span = ((1u << high) - 1) & ~((2u << low) - 1);
                between.SetChunk(c, p.Colour[0].Chunk(c) & span & ~v);
            }
        }
        const int32_t left = std::countr_zero(holding);
        const int32_t right = 31 - std::countl_zero(holding);
        for (int32_t c = left + 1; c < right; ++c)
            if (!(holding >> c & 1u))
                between.SetChunk(c, p.Colour[0].Chunk(c));
        if (bottomSingle && (holding & (holding - 1)) != 0)
            for (uint32_t h = holding; h != 0; h &= h - 1) {
                const int32_t c = std::countr_zero(h);
                const uint32_t below = (own.Chunk(c) & (~own.Chunk(c) + 1)) - 1;
                between.SetChunk(c, between.Chunk(c) | (p.Colour[0].Chunk(c) & below));
            }
        if (!between.Any())
            continue;
        for (uint32_t m = once & ~(1u << colour); m != 0; m &= m - 1)
            if ((p.Colour[std::countr_zero(m)] & between).Any())
                first[colour] |= m & (~m + 1);
    }
    // Take away colours with nothing left to wait for; a cycle stays.
    uint32_t left = once;
    for (bool progress = true; progress && left != 0;) {
        progress = false;
        for (uint32_t k = left; k != 0; k &= k - 1) {
            const int32_t colour = std::countr_zero(k);
            if ((first[colour] & left) == 0) {
                left &= ~(1u << colour);
                progress = true;
            }
        }
    }
    return left != 0;
}

// Never worth a search: a colour with one block, or colours that must each
// go before the other.
bool CannotBeCleared(const Position& p) { return p.HasLoneBlock() || OrderCycle(p); }

// Calls visit(group, colour) for each group of two or more blocks, until it
// returns false; then returns false itself.
template <class Visit>
bool ForEachGroup(const Position& p, Visit&& visit)
{
    for (uint32_t k = p.Present; k != 0; k &= k - 1) {
        const int32_t colour = std::countr_zero(k);
        const Bits& own = p.Colour[colour];
        Bits paired = own & Neighbours(own);
        while (paired.Any()) {
            const Bits group = Flood(paired.Lowest(), own);
            paired = paired.AndNot(group);
            if (!visit(group, colour))
                return false;
        }
    }
    return true;
}

// How scattered the colours are, lower is better: groups (counted as
// blocks less pairs of touching same-coloured blocks plus 2x2 squares of
// one colour, exact but for rings) and, four times over, lone blocks.
int32_t Scatter(const Position& p)
{
    // Cells of different colours are different cells: each kind is gathered
    // over the colours first and counted once.
    Bits below, beside, corner, alone;
    for (uint32_t k = p.Present; k != 0; k &= k - 1) {
        const Bits& b = p.Colour[std::countr_zero(k)];
        const Bits vertical = b & Up(b);
        below = below | vertical;
        beside = beside | (b & Right(b));
        corner = corner | (vertical & Right(vertical));
        alone = alone | b.AndNot(Neighbours(b));
    }
    const int32_t groups = p.Count[0] - below.Count() - beside.Count() + corner.Count();
    return groups + 4 * alone.Count();
}

// A position with colours renumbered in order of first appearance (columns
// from the left, each from its bottom): positions that differ only in the
// colours' names are the same to the search.
struct Key {
    std::array<uint64_t, Cols> Column{};
    friend bool operator==(const Key&, const Key&) = default;
};

// Every column that holds a block has a nonzero word.
uint64_t HashOf(const Key& key)
{
    uint64_t h = 0x243F6A8885A308D3u;
    for (int32_t c = 0; c < Cols && key.Column[c] != 0; ++c) {
        h = (h ^ key.Column[c]) * 0x9E3779B97F4A7C15u;
        h ^= h >> 29;
    }
    return h ^ h >> 32;
}

// Fills `key` and returns its hash.
uint64_t MakeKey(const Position& p, Key& key)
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
    explicit DeadTable(size_t maxBytes)
    {
        size_t first = std::max<size_t>(maxBytes / sizeof(Entry), 4096);
        int32_t doublings = 0;
        for (; first >= 2 * 4096; first /= 2)
            ++doublings;
        FirstEntries = first / BucketSize * BucketSize;
        MaxEntries = FirstEntries << doublings;
    }
    ~DeadTable()
    {
        FreePages(Slots, SlotBytes());
        FreePages(Spare, SpareBytes);
    }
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

    void Insert(const Key& key, uint64_t hash, uint64_t work, const std::atomic<bool>* cancel)
    {
        if ((Used + 1) * 4 > Capacity * 3 && Capacity < MaxEntries)
            Grow(cancel);
        if (Slots == nullptr)
            return;
        Put(Slots, Capacity, key, hash, static_cast<uint32_t>(std::min<uint64_t>(work, UINT32_MAX)));
    }

    // The board now searched holds this many blocks: entries of as many or
    // more are given up before any other. They stay until then, as a search
    // of an earlier position (more blocks) may meet them again.
    void Age(int32_t blocks) { Reachable = blocks; }

    void Clear()
    {
        FreePages(Slots, SlotBytes());
        FreePages(Spare, SpareBytes);
        Slots = Spare = nullptr;
        Capacity = Used = 0;
    }

    size_t Bytes() const { return SlotBytes() + (Spare != nullptr ? SpareBytes : 0); }
    // The most bytes held at once (the old and the new table while growing).
    size_t PeakBytes = 0;

private:
    size_t SlotBytes() const { return Capacity * sizeof(Entry); }

    static size_t BucketOf(uint64_t hash, size_t capacity)
    {
        return static_cast<size_t>(((hash & 0xFFFFFFFFu) * (capacity / BucketSize)) >> 32) * BucketSize;
    }

    void Put(Entry* slots, size_t capacity, const Key& key, uint64_t hash, uint32_t work)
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

    void Grow(const std::atomic<bool>* cancel)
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

    Entry* Slots = nullptr;
    size_t Capacity = 0;
    size_t Used = 0;
    Entry* Spare = nullptr; // a bigger table left half-filled by a cancel
    size_t SpareBytes = 0;
    size_t FirstEntries = 0;
    size_t MaxEntries = 0;
    int32_t Reachable = INT32_MAX; // entries of fewer blocks may be met again
};

class NoRandom final : public RandomSource {
public:
    int32_t Uniform(int32_t) override { return 0; }
    void Reseed() override {}
};

} // namespace

bool ReplayClears(const BlockBoardCells& board, const std::vector<CellPos>& presses)
{
    NoRandom random;
    BoxesGame game(random);
    game.BlockBoard = board;
    for (const CellPos press : presses) {
        if (!game.BoardSize.Contains(press) || game.At(press) == 0 || game.FindGroup(press) < 2)
            return false;
        game.RemoveGroup();
    }
    for (int32_t c = 1; c <= Cols; ++c)
        for (int32_t r = 1; r <= Rows; ++r)
            if (game.BlockBoard[c][r] != 0)
                return false;
    return true;
}

// Two searches take turns:
// - Prove: depth-first over every move, best first by Scatter, which proves
//   a position dead once all its moves lead to dead positions (kept in the
//   table), trying moves that commute with a sibling found dead in one
//   order only (see Sleep). It starts again after a number of positions
//   that grows by half each round, with noise in its order, keeping the
//   table: a round at last runs to the end.
// - Nested: from the root, each of the few best moves is tried with a dive
//   (greedy by Scatter, with noise) and the first move of the best line
//   found so far, the one that leaves fewest blocks, is played; and so on.
//   It finds clearing sequences far sooner on full boards, proves nothing,
//   and gets NestedShare times the positions of each round of Prove.
class BoxesSolver::Search {
public:
    explicit Search(size_t memoryLimit)
        : Table(memoryLimit > sizeof(Search) + FramesMaxBytes
                    ? (memoryLimit - sizeof(Search) - FramesMaxBytes) * 2 / 3
                    : 0)
    {
    }

    SolverResult Run(const BlockBoardCells& cells, SolverBudget budget, const std::atomic<bool>* cancel);

    void Reset()
    {
        Table.Clear();
        Frames.clear();
        Frames.shrink_to_fit();
    }

    size_t MemoryInUse() const { return sizeof(Search) + Frames.size() * sizeof(Frame) + Table.Bytes(); }
    size_t PeakMemory() const { return Peak; }

private:
    enum class Outcome { Clear, Dead, Stopped };

    // A group pressed, with the first and last of its columns.
    struct Move {
        Bits Group;
        int32_t Low = 0, High = 0;
    };
    struct Child {
        Position Board;
        CellPos Press;
        int32_t Score = 0;
        Move Pressed;
    };
    struct Frame {
        std::array<Child, MaxMoves> Children;
        std::array<uint8_t, MaxMoves> Order;
        // Groups of this position known to lead to dead positions (set by
        // the caller), and those of its own moves found so: see Prove.
        std::array<Move, MaxMoves> Sleeping;
        int32_t SleepingCount = 0;
        std::array<Move, MaxMoves> Done;
        int32_t DoneCount = 0;
    };
    // A frame is tens of KB: from the heap, the worker thread's arena would
    // keep them after a reset.
    static_assert(std::is_trivially_destructible_v<Frame>);
    struct FreeFrame {
        void operator()(Frame* frame) const { FreePages(frame, sizeof(Frame)); }
    };
    static constexpr size_t FramesMaxBytes = (MaxMoves + 1) * sizeof(Frame);
    // Moves the nested search tries at each step.
    static constexpr int32_t NestedWidth = 12;
    // Positions the nested search gets for each one of a round of Prove: it
    // finds nearly all the sequences on full boards (wider, noisier and with
    // more of the budget, it settled more boards of 5 and 6 colours in the
    // bench), while Prove still settles the small boards and the dead ones.
    static constexpr int64_t NestedShare = 8;
    // Noise in the order: up to 3 groups' worth of Scatter.
    static constexpr uint32_t NoiseRange = 12 * 64;

    Outcome Prove(const Position& p, const Key& key, uint64_t hash, int32_t depth);
    void Sleep(const Frame& frame, const Child& child, int32_t emptied, Frame& next);
    int32_t Dive(Position p);
    bool Nested(const Position& root);
    bool Stop();
    Frame& FrameAt(int32_t depth);
    void NotePeak()
    {
        Peak = std::max(Peak, sizeof(Search) + Frames.size() * sizeof(Frame) + Table.PeakBytes);
    }
    int32_t Scored(const Position& p, bool noisy)
    {
        int32_t score = Scatter(p) * 64;
        if (noisy) {
            NoiseState ^= NoiseState << 13;
            NoiseState ^= NoiseState >> 7;
            NoiseState ^= NoiseState << 17;
            score += static_cast<int32_t>((NoiseState >> 32) % NoiseRange);
        }
        return score;
    }

    DeadTable Table;
    std::vector<std::unique_ptr<Frame, FreeFrame>> Frames; // Prove's moves, one frame per depth
    size_t Peak = sizeof(Search);

    // The sequence found: Prove and Nested write it here.
    std::array<CellPos, MaxMoves> Path{};
    int32_t PathLength = 0;
    // Nested's best line from where it stands, and the last dive.
    std::array<CellPos, MaxMoves> BestLine{};
    int32_t BestLength = 0;
    std::array<CellPos, MaxMoves> DiveLine{};
    int32_t DiveLength = 0;
    std::array<Child, NestedWidth> Tried{};

    // The current call.
    const std::atomic<bool>* Cancel = nullptr;
    int64_t Nodes = 0;        // positions expanded
    int64_t NodeLimit = 0;    // 0: none
    int64_t RoundLimit = 0;   // Prove's current round; 0: none
    std::chrono::steady_clock::time_point Deadline{};
    bool HasDeadline = false;
    bool Halted = false; // budget spent or cancelled: the call ends
    bool Cancelled = false;
    bool Noisy = false;
    uint64_t NoiseState = 1;
};

bool BoxesSolver::Search::Stop()
{
    if (Halted)
        return true;
    if (Cancel != nullptr && Cancel->load(std::memory_order_relaxed)) {
        Cancelled = Halted = true;
        return true;
    }
    if ((NodeLimit != 0 && Nodes > NodeLimit) ||
        (HasDeadline && (Nodes & 63) == 0 && std::chrono::steady_clock::now() >= Deadline))
        return Halted = true;
    return RoundLimit != 0 && Nodes > RoundLimit;
}

BoxesSolver::Search::Frame& BoxesSolver::Search::FrameAt(int32_t depth)
{
    while (static_cast<int32_t>(Frames.size()) <= depth) {
        void* pages = AllocatePages(sizeof(Frame));
        if (pages == nullptr)
            throw std::bad_alloc();
        std::unique_ptr<Frame, FreeFrame> frame(new (pages) Frame);
        Frames.push_back(std::move(frame));
        NotePeak();
    }
    return *Frames[depth];
}

BoxesSolver::Search::Outcome BoxesSolver::Search::Prove(const Position& p, const Key& key, uint64_t hash,
                                                        int32_t depth)
{
    ++Nodes;
    if (Stop())
        return Outcome::Stopped;
    const int64_t began = Nodes;
    Frame& frame = FrameAt(depth);
    frame.DoneCount = 0;
    int32_t n = 0;
    const bool cleared = !ForEachGroup(p, [&](const Bits& group, int32_t colour) {
        for (int32_t i = 0; i < frame.SleepingCount; ++i)
            if (frame.Sleeping[i].Group == group)
                return true;
        Child& child = frame.Children[n];
        child.Board = p;
        child.Board.Remove(group, colour);
        child.Press = PressOf(group);
        child.Pressed = {group, group.First() / 16, group.Last() / 16};
        if (child.Board.Count[0] == 0) {
            Path[depth] = child.Press;
            PathLength = depth + 1;
            return false;
        }
        if (!CannotBeCleared(child.Board)) {
            child.Score = Scored(child.Board, Noisy);
            frame.Order[n] = static_cast<uint8_t>(n);
            ++n;
        } else {
            frame.Done[frame.DoneCount++] = child.Pressed;
        }
        return true;
    });
    if (cleared)
        return Outcome::Clear;
    std::sort(frame.Order.begin(), frame.Order.begin() + n, [&](uint8_t a, uint8_t b) {
        return frame.Children[a].Score < frame.Children[b].Score ||
               (frame.Children[a].Score == frame.Children[b].Score && a < b);
    });
    for (int32_t i = 0; i < n; ++i) {
        const Child& child = frame.Children[frame.Order[i]];
        Key childKey;
        const uint64_t childHash = MakeKey(child.Board, childKey);
        if (Table.Contains(childKey, childHash)) {
            frame.Done[frame.DoneCount++] = child.Pressed;
            continue;
        }
        Sleep(frame, child, p.Columns - child.Board.Columns, FrameAt(depth + 1));
        const Outcome outcome = Prove(child.Board, childKey, childHash, depth + 1);
        if (outcome == Outcome::Clear)
            Path[depth] = child.Press;
        if (outcome != Outcome::Dead)
            return outcome;
        frame.Done[frame.DoneCount++] = child.Pressed;
    }
    Table.Insert(key, hash, static_cast<uint64_t>(Nodes - began + 1), Cancel);
    NotePeak();
    return Outcome::Dead;
}

// Moves that need no trying after the child's move (a sleep set). Two groups
// whose columns have a column of neither between them commute: pressing one
// changes only its own columns, and closes only its own emptied ones, so the
// other's columns and their neighbours, and hence the other group, stay as
// they were, and both orders leave the same board. So when a group g of the
// position is known to lead to a dead position P·g, and the child's move m
// commutes with g, then g is still a group after m and P·m·g = P·g·m, a
// position after P·g, so dead too: the child need not try g, nor need its
// own children while their moves commute with g (the same argument, one
// move further on). A move skipped so always leads to a dead position, so
// "dead" stays a fact about the position alone, and is stored so.
void BoxesSolver::Search::Sleep(const Frame& frame, const Child& child, int32_t emptied, Frame& next)
{
    const Move& m = child.Pressed;
    next.SleepingCount = 0;
    auto carry = [&](const Move& g) {
        if (g.High < m.Low - 1) {
            next.Sleeping[next.SleepingCount++] = g;
        } else if (g.Low > m.High + 1) {
            // Right of the move: moved left over its emptied columns.
            Move moved = g;
            for (int32_t i = 0; i < emptied; ++i)
                moved.Group = Left(moved.Group);
            moved.Low -= emptied;
            moved.High -= emptied;
            next.Sleeping[next.SleepingCount++] = moved;
        }
    };
    for (int32_t i = 0; i < frame.SleepingCount; ++i)
        carry(frame.Sleeping[i]);
    for (int32_t i = 0; i < frame.DoneCount; ++i)
        carry(frame.Done[i]);
}

// Greedy by Scatter, with noise, to the end; the presses go to DiveLine.
// Returns the blocks left, or -1 when stopped.
int32_t BoxesSolver::Search::Dive(Position p)
{
    DiveLength = 0;
    for (;;) {
        ++Nodes;
        if (Stop())
            return -1;
        Bits bestGroup;
        int32_t bestColour = 0;
        int32_t bestScore = INT32_MAX;
        const bool cleared = !ForEachGroup(p, [&](const Bits& group, int32_t colour) {
            Position child = p;
            child.Remove(group, colour);
            if (child.Count[0] == 0) {
                DiveLine[DiveLength++] = PressOf(group);
                return false;
            }
            if (CannotBeCleared(child))
                return true;
            if (const int32_t score = Scored(child, true); score < bestScore) {
                bestScore = score;
                bestGroup = group;
                bestColour = colour;
            }
            return true;
        });
        if (cleared)
            return 0;
        if (bestScore == INT32_MAX)
            return p.Count[0];
        p.Remove(bestGroup, bestColour);
        DiveLine[DiveLength++] = PressOf(bestGroup);
    }
}

bool BoxesSolver::Search::Nested(const Position& root)
{
    Position p = root;
    int32_t depth = 0;
    int32_t bestLeft = INT32_MAX;
    BestLength = 0;
    for (;;) {
        // The few best moves by Scatter, best first.
        int32_t tried = 0;
        const bool cleared = !ForEachGroup(p, [&](const Bits& group, int32_t colour) {
            Child child{p, PressOf(group), 0, {}};
            child.Board.Remove(group, colour);
            if (child.Board.Count[0] == 0) {
                Path[depth] = child.Press;
                PathLength = depth + 1;
                return false;
            }
            if (CannotBeCleared(child.Board))
                return true;
            child.Score = Scored(child.Board, false);
            if (tried == NestedWidth && child.Score >= Tried[tried - 1].Score)
                return true;
            int32_t at = tried < NestedWidth ? tried++ : tried - 1;
            for (; at > 0 && Tried[at - 1].Score > child.Score; --at)
                Tried[at] = Tried[at - 1];
            Tried[at] = child;
            return true;
        });
        if (cleared)
            return true;
        for (int32_t i = 0; i < tried; ++i) {
            const int32_t left = Dive(Tried[i].Board);
            if (left < 0)
                return false;
            if (left < bestLeft) {
                bestLeft = left;
                BestLine[0] = Tried[i].Press;
                std::copy(DiveLine.begin(), DiveLine.begin() + DiveLength, BestLine.begin() + 1);
                BestLength = DiveLength + 1;
            }
            if (left == 0) {
                std::copy(BestLine.begin(), BestLine.begin() + BestLength, Path.begin() + depth);
                PathLength = depth + BestLength;
                return true;
            }
        }
        if (BestLength == 0)
            return false;
        // Play the first move of the best line found so far; the rest of it
        // stays the line to beat from there.
        PressAt(p, BestLine[0]);
        Path[depth++] = BestLine[0];
        std::copy(BestLine.begin() + 1, BestLine.begin() + BestLength, BestLine.begin());
        --BestLength;
    }
}

SolverResult BoxesSolver::Search::Run(const BlockBoardCells& cells, SolverBudget budget,
                                      const std::atomic<bool>* cancel)
{
    const auto began = std::chrono::steady_clock::now();
    SolverResult result;
    auto finish = [&]() {
        result.Microseconds =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began).count();
        return result;
    };
    Position root;
    if (!FromCells(cells, root))
        return finish();
    if (root.Count[0] == 0) {
        result.Verdict = SolverVerdict::Clearable;
        return finish();
    }
    if (CannotBeCleared(root)) {
        result.Verdict = SolverVerdict::Dead;
        return finish();
    }

    Cancel = cancel;
    Nodes = 0;
    NodeLimit = std::max<int64_t>(budget.Nodes, 0);
    // Zero or less is no limit; a limit past what the clock can hold is none
    // either (adding it would overflow).
    using Clock = std::chrono::steady_clock;
    const auto headroom = std::chrono::duration_cast<std::chrono::microseconds>(Clock::time_point::max() - began);
    HasDeadline = budget.Microseconds > 0 && budget.Microseconds < headroom.count();
    Deadline = HasDeadline ? began + std::chrono::microseconds(budget.Microseconds) : Clock::time_point::max();
    Table.Age(root.Count[0]);
    Halted = Cancelled = false;
    Key key;
    const uint64_t hash = MakeKey(root, key);
    Outcome outcome = Table.Contains(key, hash) ? Outcome::Dead : Outcome::Stopped;
    int64_t roundNodes = 2000;
    uint64_t pass = 0;
    for (uint64_t round = 1; outcome == Outcome::Stopped && !Halted; ++round) {
        NoiseState = 0x9E3779B97F4A7C15u * round;
        Noisy = round > 1;
        const int64_t before = Nodes;
        RoundLimit = Nodes + roundNodes;
        FrameAt(0).SleepingCount = 0;
        outcome = Prove(root, key, hash, 0);
        RoundLimit = 0;
        roundNodes += roundNodes / 2;
        for (const int64_t until = Nodes + NestedShare * (Nodes - before); outcome == Outcome::Stopped && !Halted && Nodes < until;) {
            NoiseState = 0x2545F4914F6CDD1Du * ++pass;
            if (Nested(root))
                outcome = Outcome::Clear;
        }
    }
    result.Nodes = Nodes;
    result.Cancelled = Cancelled;
    if (outcome == Outcome::Dead)
        result.Verdict = SolverVerdict::Dead;
    if (outcome == Outcome::Clear) {
        std::vector<CellPos> presses(Path.begin(), Path.begin() + PathLength);
        // Trusted only once the game's own rules have cleared the board with it.
        if (ReplayClears(cells, presses)) {
            result.Verdict = SolverVerdict::Clearable;
            result.Presses = std::move(presses);
        }
    }
    return finish();
}

BoxesSolver::BoxesSolver(size_t memoryLimit) : Impl(std::make_unique<Search>(memoryLimit)) {}
BoxesSolver::~BoxesSolver() = default;

SolverResult BoxesSolver::Solve(const BlockBoardCells& board, SolverBudget budget, const std::atomic<bool>* cancel)
{
    return Impl->Run(board, budget, cancel);
}

void BoxesSolver::Reset() { Impl->Reset(); }
size_t BoxesSolver::MemoryInUse() const { return Impl->MemoryInUse(); }
size_t BoxesSolver::PeakMemory() const { return Impl->PeakMemory(); }

} // namespace tivaro
