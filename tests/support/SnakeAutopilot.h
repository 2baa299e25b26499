#pragma once
// An autopilot for the snake: it follows a cycle through all 256 cells (row 1
// rightwards, then columns 2..16 in a serpentine down to row 16, and back up
// column 1), so it never runs into itself and grows until the board is full.
#include "snake/SnakeGame.h"

#include <algorithm>
#include <array>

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

// Steps along the cycle from one cell to another, 0..255.
inline int CycleSteps(CellPos from, CellPos to)
{
    static const auto place = [] {
        std::array<std::array<int, 17>, 17> table{};
        CellPos p{1, 1};
        for (int i = 0; i < 256; ++i, p = NextOnCycle(p))
            table[p.Col][p.Row] = i;
        return table;
    }();
    return (place[to.Col][to.Row] - place[from.Col][from.Row] + 256) % 256;
}

// The same cycle played about twice as fast: while the snake covers at most
// half the board, the head cuts across to a neighbour further along the
// cycle, never past the food and at least three cells short of the tail. The
// body then still lies in cycle order from tail to head with nothing but free
// cells ahead of the head up to the tail, so the snake cannot trap itself and
// the game still ends on a full board. A new game's snake lies on the cycle.
inline CellPos NextWithShortcuts(const SnakeGame& game)
{
    const CellPos head = game.SnakeBody[1];
    CellPos best = NextOnCycle(head);
    if (game.SnakeLength > 128)
        return best;
    const int reach = std::min(CycleSteps(head, game.SnakeBody[game.SnakeLength]) - 3, CycleSteps(head, game.FoodCell));
    int bestSteps = 1;
    for (const CellPos next : {CellPos{head.Col - 1, head.Row}, CellPos{head.Col + 1, head.Row},
                               CellPos{head.Col, head.Row - 1}, CellPos{head.Col, head.Row + 1}}) {
        if (!game.BoardSize.Contains(next))
            continue;
        const int steps = CycleSteps(head, next);
        if (steps > bestSteps && steps <= reach) {
            best = next;
            bestSteps = steps;
        }
    }
    return best;
}

// The arrow that heads from a cell to its neighbour.
inline ArrowKey KeyTowards(CellPos from, CellPos to)
{
    if (to.Col != from.Col)
        return to.Col < from.Col ? ArrowKey::Left : ArrowKey::Right;
    return to.Row < from.Row ? ArrowKey::Up : ArrowKey::Down;
}

} // namespace tivaro::testing
