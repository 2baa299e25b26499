#pragma once
// Facts that hold for every clearing sequence, as tests of a position: the
// prover never searches a position one of them rules out. Inline, as the
// board is: they run on every position the searches make.
#include "boxes/BoxesBitBoard.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace tivaro::solver {

// Blocks that go before a colour of two or three blocks does. It goes in one
// group (a part of one would be left alone). When it goes, its blocks are
// connected: two in one column are next to each other, so every block
// between them has gone before; and its columns are side by side, so every
// column between them that holds none of its blocks has emptied. And when
// one of its columns holds a single block of it at the bottom, that block
// stays at the bottom and the group holds no other block of its column: the
// group's blocks in the next column touch it from the side, so they reach
// the bottom too, and so do those of a third column (three blocks in three
// columns lie in one row). So every block below the colour's lowest block in
// each of its columns has gone before.
inline Bits OnePressFirst(const Position& p, int32_t colour)
{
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
    return between;
}

// The cells of columns lo..hi.
inline Bits ColumnCells(int32_t lo, int32_t hi)
{
    Bits b;
    for (int32_t w = 0; w < 3; ++w) {
        const int32_t from = std::clamp(16 * lo - 64 * w, 0, 64);
        const int32_t to = std::clamp(16 * (hi + 1) - 64 * w, 0, 64);
        if (to > from)
            b.W[w] = (to - from == 64 ? ~uint64_t{0} : (uint64_t{1} << (to - from)) - 1) << from;
    }
    return b;
}

// The ways by which the block at height h of column c, of `colour`, with
// none of its colour beside it, can come to touch another of its colour, as
// the blocks each needs gone first. It goes in a group, so by one of them;
// and blocks only fall and columns only close, keeping their order. To touch
// the next one above or below it in its column, every block between them
// goes first. To touch one in another column, every block of the columns
// between goes (they close), and when either of the two is at the bottom,
// every block below the other (they meet in one row). One way a side, with
// what every block of the colour that side needs: past the nearest column
// of the colour, all of that column goes.
// `holding`: the colour's columns; `bottoms`: those where its only block is
// at the bottom. Returns how many ways there are.
inline int32_t PartnerWays(const Position& p, int32_t colour, uint32_t holding, uint32_t bottoms, int32_t c, int32_t h,
                           std::array<Bits, 4>& ways)
{
    const Bits& own = p.Colour[colour];
    const uint32_t column = own.Chunk(c);
    const uint32_t under = (1u << h) - 1;
    const uint32_t above = column & ~((2u << h) - 1);
    const uint32_t below = column & under;
    int32_t n = 0;
    if (above != 0)
        ways[n++].SetChunk(c, ((1u << std::countr_zero(above)) - 1) & ~((2u << h) - 1));
    if (below != 0)
        ways[n++].SetChunk(c, under & ~((2u << (31 - std::countl_zero(below))) - 1));
    auto side = [&](uint32_t columns, int32_t next, int32_t lo, int32_t hi) {
        Bits& way = ways[n++];
        way = ColumnCells(lo, hi) & p.Colour[0];
        if (h == 0)
            way.SetChunk(next, (own.Chunk(next) & (~own.Chunk(next) + 1)) - 1);
        if ((columns & ~bottoms) == 0)
            way.SetChunk(c, under);
    };
    if (const uint32_t right = holding & ~((2u << c) - 1); right != 0) {
        const int32_t next = std::countr_zero(right);
        side(right, next, c + 1, next - 1);
    }
    if (const uint32_t left = holding & ((1u << c) - 1); left != 0) {
        const int32_t next = 31 - std::countl_zero(left);
        side(left, next, next + 1, c - 1);
    }
    return n;
}

// Bit c: column c holds a block of `b`.
inline uint32_t ColumnsOf(const Bits& b)
{
    uint32_t columns = 0;
    for (int32_t w = 0; w < 3; ++w) {
        uint64_t x = b.W[w];
        x |= x >> 8;
        x |= x >> 4;
        x |= x >> 2;
        x |= x >> 1;
        // Bits 0, 16, 32 and 48 to 45..48, by products that never overlap.
        columns |= static_cast<uint32_t>(((x & Bottoms) * 0x0000200040008001u) >> 45 & 0xFu) << 4 * w;
    }
    return columns;
}

// Whether "goes before" among the members has a cycle: members with nothing
// left to wait for are taken away until none is; a cycle stays.
// after[i]: the members that go before member i.
template <class Mask, size_t N>
bool HasCycle(Mask members, const std::array<Mask, N>& after)
{
    Mask left = members;
    for (bool progress = true; progress && left != 0;) {
        progress = false;
        for (Mask m = left; m != 0; m &= m - 1) {
            const int32_t i = std::countr_zero(m);
            if ((after[i] & left) == 0) {
                left &= ~(Mask{1} << i);
                progress = true;
            }
        }
    }
    return left != 0;
}

// A necessary condition for clearing: no cycle of "goes before". Its members
// are the colours of two or three blocks, each of which goes at one press,
// after what OnePressFirst gives; and single blocks with none of their
// colour beside them, of colours of up to `singlesUpTo` blocks. A block with
// none of its colour beside it goes after every member that each of its
// PartnerWays needs (a member goes whole: a colour at one press), and so
// does its colour when that is a member.
inline bool OrderCycle(const Position& p, int32_t singlesUpTo)
{
    // Members of one colour never wait for each other (what a block's way
    // needs is of other colours): a cycle needs two colours.
    int32_t few = 0;
    for (uint32_t k = p.Present; k != 0; k &= k - 1)
        few += p.Count[std::countr_zero(k)] <= singlesUpTo;
    if (few < 2)
        return false;
    // Members 1..MaxColours are the colours, the rest single blocks.
    constexpr int32_t MaxMembers = 64;
    std::array<uint8_t, Cols * Rows> memberAt; // of the single blocks' cells
    uint32_t colours = 0;
    uint64_t members = 0;
    Bits singles;
    int32_t next = MaxColours + 1;
    for (uint32_t k = p.Present; k != 0; k &= k - 1) {
        const int32_t colour = std::countr_zero(k);
        if (p.Count[colour] <= 3) {
            colours |= 1u << colour;
            continue;
        }
        if (p.Count[colour] > singlesUpTo)
            continue;
        const Bits& own = p.Colour[colour];
        for (Bits alone = own.AndNot(Neighbours(own)); alone.Any() && next < MaxMembers;
             alone = alone.AndNot(alone.Lowest())) {
            memberAt[alone.First()] = static_cast<uint8_t>(next);
            singles = singles | alone.Lowest();
            members |= uint64_t{1} << next++;
        }
    }
    members |= colours;
    if (Ones(members) < 2)
        return false;
    auto membersIn = [&](const Bits& cells) {
        uint64_t in = 0;
        for (uint32_t k = colours; k != 0; k &= k - 1)
            if ((p.Colour[std::countr_zero(k)] & cells).Any())
                in |= uint64_t{k & (~k + 1)};
        for (Bits b = cells & singles; b.Any(); b = b.AndNot(b.Lowest()))
            in |= uint64_t{1} << memberAt[b.First()];
        return in;
    };
    std::array<uint64_t, MaxMembers> after; // members that go before each; set for the members
    const Bits bottomRow{{Bottoms, Bottoms, Bottoms}};
    std::array<Bits, 4> ways;
    // What every way of the block needs.
    auto needed = [&](int32_t colour, uint32_t holding, uint32_t bottoms, int32_t cell) {
        ways = {};
        const int32_t n = PartnerWays(p, colour, holding, bottoms, cell / 16, cell % 16, ways);
        uint64_t all = n > 0 ? membersIn(ways[0]) : 0;
        for (int32_t i = 1; i < n && all != 0; ++i)
            all &= membersIn(ways[i]);
        return all;
    };
    for (uint32_t k = p.Present; k != 0; k &= k - 1) {
        const int32_t colour = std::countr_zero(k);
        const bool once = (colours >> colour & 1u) != 0;
        if (!once && p.Count[colour] > singlesUpTo)
            continue;
        const Bits& own = p.Colour[colour];
        const uint32_t holding = ColumnsOf(own);
        const uint32_t bottoms = holding & ~ColumnsOf(own.AndNot(bottomRow));
        if (once) {
            uint64_t before = membersIn(OnePressFirst(p, colour));
            for (Bits alone = own.AndNot(Neighbours(own)); alone.Any(); alone = alone.AndNot(alone.Lowest()))
                before |= needed(colour, holding, bottoms, alone.First());
            after[colour] = before;
        } else {
            for (Bits b = own & singles; b.Any(); b = b.AndNot(b.Lowest())) {
                const int32_t cell = b.First();
                after[memberAt[cell]] = needed(colour, holding, bottoms, cell);
            }
        }
    }
    return HasCycle(members, after);
}

// Colours of two or three blocks that must each go before another, by
// OnePressFirst alone: a tenth of OrderCycle's time, for the dives, which
// only steer.
inline bool OnePressCycle(const Position& p)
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
        const Bits between = OnePressFirst(p, colour);
        if (!between.Any())
            continue;
        for (uint32_t m = once & ~(1u << colour); m != 0; m &= m - 1)
            if ((p.Colour[std::countr_zero(m)] & between).Any())
                first[colour] |= m & (~m + 1);
    }
    return HasCycle(once, first);
}

// Never worth a search: a colour with one block, or a cycle of "goes before".
// Single blocks are members of OrderCycle's cycles only for colours of up to
// six blocks: those of more rarely need anything first, and cost the time.
inline bool CannotBeCleared(const Position& p) { return p.HasLoneBlock() || OrderCycle(p, 6); }
inline bool QuicklyCannotBeCleared(const Position& p) { return p.HasLoneBlock() || OnePressCycle(p); }

} // namespace tivaro::solver
