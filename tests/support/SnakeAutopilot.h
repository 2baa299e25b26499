#pragma once
// An autopilot for the snake: it follows a cycle through all 256 cells (row 1
// rightwards, then columns 2..16 in a serpentine down to row 16, and back up
// column 1), so it never runs into itself and grows until the board is full.
#include "snake/SnakeGame.h"

namespace tivaro::testing {

inline CellPos NextOnCycle(CellPos p)
{
    if (p.Col == 1)
        return p.Row > 1 ? CellPos{1, p.Row - 1} : CellPos{2, 1};
    if (p.Row == 1 || p.Row % 2 == 1)
        return p.Col < 16 ? CellPos{p.Col + 1, p.Row} : CellPos{16, p.Row + 1};
    if (p.Col > 2 || p.Row == 16)
        return {p.Col - 1, p.Row};
    return {2, p.Row + 1};
}

// The arrow that heads from a cell to its neighbour.
inline ArrowKey KeyTowards(CellPos from, CellPos to)
{
    if (to.Col != from.Col)
        return to.Col < from.Col ? ArrowKey::Left : ArrowKey::Right;
    return to.Row < from.Row ? ArrowKey::Up : ArrowKey::Down;
}

} // namespace tivaro::testing
