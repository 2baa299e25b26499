#include "BoxesGame.h"

#include <algorithm>

namespace tivaro {

BoxesGame::BoxesGame(RandomSource& random) : Random(random) {}

void BoxesGame::DealBlockBoard()
{
    const int32_t cells = BoardSize.Cols * BoardSize.Rows;
    static_assert(Cols * Rows <= BagSlots);
    const int32_t colours = std::clamp(ColourCount, 1, MaxColours);
    const int32_t paired = 2 * colours;

    std::array<int32_t, BagSlots + 1> bag{};
    for (int32_t k = 1; k <= paired; ++k)
        bag[k] = (k - 1) / 2 + 1;
    Random.Reseed();
    for (int32_t k = paired + 1; k <= cells; ++k)
        bag[k] = Random.Uniform(colours) + 1;

    for (int32_t c = 1; c <= BoardSize.Cols; ++c) {
        for (int32_t r = 1; r <= BoardSize.Rows; ++r) {
            int32_t k = 0;
            do {
                k = Random.Uniform(cells) + 1;
            } while (bag[k] == 0);
            BlockBoard[c][r] = bag[k];
            bag[k] = 0;
        }
    }
}

int32_t BoxesGame::FindGroup(CellPos pos)
{
    GroupCells[1] = pos;
    int32_t count = 1;
    if (BoardSize.Contains(pos) && At(pos) != 0) {
        if (++Generation == 0) { // wrapped: old marks could collide
            for (auto& column : ListedMark)
                column.fill(0);
            Generation = 1;
        }
        ListedMark[pos.Col][pos.Row] = Generation;
        const int32_t v = At(pos);
        // A mark stands for "already in GroupCells": same order as a linear
        // search of the list, without its cost.
        auto visit = [&](int32_t c, int32_t r) {
            if (BlockBoard[c][r] == v && ListedMark[c][r] != Generation) {
                ListedMark[c][r] = Generation;
                GroupCells[++count] = {c, r};
            }
        };
        for (int32_t i = 1; i <= count; ++i) {
            const auto [c, r] = GroupCells[i];
            if (c > 1)
                visit(c - 1, r);
            if (r > 1)
                visit(c, r - 1);
            if (c < BoardSize.Cols)
                visit(c + 1, r);
            if (r < BoardSize.Rows)
                visit(c, r + 1);
        }
    }
    GroupSize = count;
    return count;
}

bool BoxesGame::NoGroupLeft()
{
    // A cell's group has two or more cells exactly when the cell holds a
    // block with a neighbour of its colour. So the first such cell in scan
    // order is found by comparisons alone and only it is searched; the
    // searches of the cells before it would each have left a group of one,
    // so GroupCells ends the same as if they had run.
    for (int32_t c = 1; c <= BoardSize.Cols; ++c) {
        for (int32_t r = 1; r <= BoardSize.Rows; ++r) {
            const int32_t v = BlockBoard[c][r];
            if (v == 0)
                continue;
            const bool paired = (c > 1 && BlockBoard[c - 1][r] == v) || (r > 1 && BlockBoard[c][r - 1] == v) ||
                                (c < BoardSize.Cols && BlockBoard[c + 1][r] == v) ||
                                (r < BoardSize.Rows && BlockBoard[c][r + 1] == v);
            if (paired) {
                FindGroup({c, r});
                return false;
            }
        }
    }
    FindGroup({BoardSize.Cols, BoardSize.Rows});
    return true;
}

bool BoxesGame::BoardCleared() const { return BlockBoard[1][BoardSize.Rows] == 0; }

void BoxesGame::RemoveGroup()
{
    const int32_t C = BoardSize.Cols;
    const int32_t R = BoardSize.Rows;
    const int32_t listed = std::clamp(GroupSize, 0, static_cast<int32_t>(GroupCells.size()) - 1);
    for (int32_t i = 1; i <= listed; ++i) {
        if (BoardSize.Contains(GroupCells[i]))
            BlockBoard[GroupCells[i].Col][GroupCells[i].Row] = 0;
    }

    // Fall: scanning from the top, each gap pulls everything above it down.
    for (int32_t c = 1; c <= C; ++c) {
        for (int32_t r = 1; r <= R; ++r) {
            if (BlockBoard[c][r] != 0)
                continue;
            for (int32_t k = r; k >= 2; --k)
                BlockBoard[c][k] = BlockBoard[c][k - 1];
            BlockBoard[c][1] = 0;
        }
    }

    // Close columns, from the right so that runs of empty columns close in
    // one call. After the fall a column is empty exactly when its bottom is.
    for (int32_t c = C - 1; c >= 1; --c) {
        if (BlockBoard[c][R] != 0)
            continue;
        for (int32_t r = 1; r <= R; ++r) {
            for (int32_t k = c; k <= C - 1; ++k)
                BlockBoard[k][r] = BlockBoard[k + 1][r];
            BlockBoard[C][r] = 0;
        }
    }
}

} // namespace tivaro
