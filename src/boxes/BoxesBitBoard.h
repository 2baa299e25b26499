#pragma once
// The solver's picture of a settled board: a bit per cell, one set of bits
// per colour, and the game's rules (groups, removal, settling) as bit
// operations on it. Inline: the searches spend nearly all their time here.
#include "boxes/BoxesGame.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

namespace tivaro::solver {

inline constexpr int32_t Cols = BoxesGame::Cols;
inline constexpr int32_t Rows = BoxesGame::Rows;
static_assert(Rows == 16 && Cols <= 12, "a column is 16 bits, four to a word of a three-word bit board");
// Disjoint groups of two or more: at most this many moves in a position, and
// at most this many moves in a clearing sequence.
inline constexpr int32_t MaxMoves = Cols * Rows / 2;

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

inline constexpr uint64_t Bottoms = 0x0001000100010001u;
inline constexpr uint64_t Tops = 0x8000800080008000u;

// Each cell's bit moved to the cell above, below, right or left of it.
inline Bits Up(const Bits& x)
{
    return {{(x.W[0] << 1) & ~Bottoms, (x.W[1] << 1) & ~Bottoms, (x.W[2] << 1) & ~Bottoms}};
}
inline Bits Down(const Bits& x) { return {{(x.W[0] >> 1) & ~Tops, (x.W[1] >> 1) & ~Tops, (x.W[2] >> 1) & ~Tops}}; }
inline Bits Right(const Bits& x)
{
    return {{x.W[0] << 16, (x.W[1] << 16) | (x.W[0] >> 48), (x.W[2] << 16) | (x.W[1] >> 48)}};
}
inline Bits Left(const Bits& x)
{
    return {{(x.W[0] >> 16) | (x.W[1] << 48), (x.W[1] >> 16) | (x.W[2] << 48), x.W[2] >> 16}};
}
inline Bits Neighbours(const Bits& x) { return Up(x) | Down(x) | Left(x) | Right(x); }

// The cells of `within` connected to `seed`.
inline Bits Flood(Bits seed, const Bits& within)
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
// Not constexpr: a compiler whose constant evaluation stops short of the
// 65,536 entries (clang's step limit) makes them at start-up instead.
inline const ByteTables Tables = MakeByteTables();

inline uint32_t Compress16(uint32_t v, uint32_t keep)
{
    const uint32_t low = keep & 0xFFu;
    return Tables.Compress[low][v & 0xFFu] | static_cast<uint32_t>(Tables.Compress[keep >> 8][v >> 8 & 0xFFu])
                                                 << Ones(low);
}
inline uint64_t Spread16(uint32_t v)
{
    return Tables.Spread[v & 0xFFu] | uint64_t{Tables.Spread[v >> 8 & 0xFFu]} << 32;
}

// Bits of the columns from `c` on moved one column left, over column c.
inline void DeleteColumn(Bits& b, int32_t c)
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

inline bool FromCells(const BlockBoardCells& cells, Position& p)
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
inline CellPos PressOf(const Bits& group)
{
    const int32_t bit = group.First();
    return {bit / 16 + 1, Rows - bit % 16};
}

// The group holding the cell, removed.
inline void PressAt(Position& p, CellPos cell)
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

} // namespace tivaro::solver
