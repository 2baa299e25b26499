#pragma once
// The block-clearing game as plain data and procedures: a 10 x 16 board dealt
// full of coloured blocks; groups of two or more are removed and the board
// settles. Arrays are 1-based; index 0 is unused.
#include "common/Board.h"
#include "common/Random.h"

#include <array>
#include <cstdint>

namespace tivaro {

class BoxesGame {
public:
    static constexpr int32_t Cols = 10;
    static constexpr int32_t Rows = 16;
    static constexpr int32_t BagSlots = 255;

    explicit BoxesGame(RandomSource& random);

    // Colour index per cell, [column][row]; 0 is an empty cell.
    std::array<std::array<int32_t, Rows + 1>, Cols + 1> BlockBoard{};
    const ::tivaro::BoardSize BoardSize{Cols, Rows};
    int32_t ColourCount = 5;
    // The group found last: entry 1 is where the search started.
    std::array<CellPos, 257> GroupCells{};
    int32_t GroupSize = 0;

    // Fills every cell with a colour in 1..ColourCount: each colour twice,
    // the rest random, shuffled into the board column by column.
    void DealBlockBoard();
    // The size (>= 1) of the group holding pos, listed in GroupCells in
    // breadth-first order (left, up, right, down). A cell off the board
    // counts as a group of one and nothing is read for it.
    int32_t FindGroup(CellPos pos);
    // True when no group of two or more is left. Leaves GroupCells holding
    // the first such group in column-major order, or the search from the
    // bottom-right cell.
    bool NoGroupLeft();
    // True when the board holds no block (valid on a settled board).
    bool BoardCleared() const;
    // Empties GroupCells[1..GroupSize], lets blocks fall and closes empty
    // columns to the left.
    void RemoveGroup();

    int32_t At(CellPos p) const { return BlockBoard[p.Col][p.Row]; }

private:
    RandomSource& Random;
    // Marks of the cells listed by the current search; a new generation
    // number clears them all at once.
    std::array<std::array<uint32_t, Rows + 1>, Cols + 1> ListedMark{};
    uint32_t Generation = 0;
};

// A board as BoxesGame holds it: colour per cell, [column][row], 1-based.
using BlockBoardCells = decltype(BoxesGame::BlockBoard);

} // namespace tivaro
