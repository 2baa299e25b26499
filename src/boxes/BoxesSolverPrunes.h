#pragma once
// Facts that hold for every clearing sequence, as tests of a position: the
// prover never searches a position one of them rules out. Inline, as the
// board is: they run on every position the searches make.
#include "boxes/BoxesBitBoard.h"

#include <array>
#include <bit>
#include <cstdint>

namespace tivaro::solver {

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
inline bool OrderCycle(const Position& p)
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
inline bool CannotBeCleared(const Position& p) { return p.HasLoneBlock() || OrderCycle(p); }

} // namespace tivaro::solver
