// Whole block games played through calls, as the press handler plays them,
// with the board's invariants checked after every move.
#include "BoardPictures.h"
#include "boxes/BoxesGame.h"

#include <gtest/gtest.h>

#include <random>

using namespace tivaro;

namespace {

using Counts = std::array<int32_t, MaxColours + 1>;

// Index 0 counts the empty cells, so the counts add up to 160 on every board.
Counts CountColours(const BoxesGame& game)
{
    Counts counts{};
    for (int32_t c = 1; c <= BoxesGame::Cols; ++c)
        for (int32_t r = 1; r <= BoxesGame::Rows; ++r)
            ++counts[game.BlockBoard[c][r]];
    return counts;
}

::testing::AssertionResult Settled(const BoxesGame& game)
{
    // Stays true once a column with an empty bottom cell has been passed: bottoms of 3, 0, 5 fail
    // at the third column. Looking at the bottom cell is enough, because a block higher up in such
    // a column fails the gap check below.
    bool columnEmpty = false;
    for (int32_t c = 1; c <= BoxesGame::Cols; ++c) {
        const bool empty = game.BlockBoard[c][BoxesGame::Rows] == 0;
        if (columnEmpty && !empty)
            return ::testing::AssertionFailure() << "column " << c << " right of an empty column";
        columnEmpty = columnEmpty || empty;
        for (int32_t r = 2; r <= BoxesGame::Rows; ++r)
            if (game.BlockBoard[c][r - 1] != 0 && game.BlockBoard[c][r] == 0)
                return ::testing::AssertionFailure() << "gap under (" << c << "," << r - 1 << ")";
    }
    return ::testing::AssertionSuccess();
}

// Row 0 and column 0 exist in the array but are not part of the board. A fall or a shift that goes
// one step too far would leave a block there.
bool PaddingUntouched(const BoxesGame& game)
{
    for (int32_t r = 0; r <= BoxesGame::Rows; ++r)
        if (game.BlockBoard[0][r] != 0)
            return false;
    for (int32_t c = 0; c <= BoxesGame::Cols; ++c)
        if (game.BlockBoard[c][0] != 0)
            return false;
    return true;
}

} // namespace

TEST(BoxesPlay, RandomGamesEndInAWinOrALossWithTheBoardAlwaysSettled)
{
    std::mt19937 engine(2024);
    ScriptedRandom random({}, 99);
    // Otherwise the list of bounds would grow with each draw of 400 deals.
    random.RecordBounds = false;
    BoxesGame game(random);
    int wins = 0, losses = 0;
    for (int round = 0; round < 400; ++round) {
        game.ColourCount = 2 + round % 8;
        game.DealBlockBoard();
        game.GroupSize = 0;
        ASSERT_TRUE(Settled(game));
        int removals = 0;
        for (int presses = 0; !game.NoGroupLeft(); ++presses) {
            ASSERT_LT(presses, 100000) << "game does not end";
            // Mostly on the image, sometimes beyond its edges.
            const int32_t x = static_cast<int32_t>(engine() % 300) - 45;
            // The cast comes before the subtraction, since unsigned arithmetic would wrap instead
            // of going negative. y runs from -42 to 377 on a picture 336 high.
            const int32_t y = static_cast<int32_t>(engine() % 420) - 42;
            const auto cell = CellAt(game.BoardSize, 210, 336, x, y);
            if (!cell || game.FindGroup(*cell) < 2)
                continue;
            // Colour and size are read before the removal, after which another block may have
            // moved into the pressed cell. The colour is not 0, as an empty cell is a group of one
            // and was skipped above.
            const int32_t colour = game.At(*cell);
            const int32_t removed = game.GroupSize;
            Counts expected = CountColours(game);
            expected[colour] -= removed;
            expected[0] += removed;
            game.RemoveGroup();
            ++removals;
            ASSERT_TRUE(Settled(game));
            ASSERT_EQ(CountColours(game), expected);
            ASSERT_TRUE(PaddingUntouched(game));
        }
        EXPECT_GT(removals, 0);
        // Counts the whole board, as an independent check on BoardCleared.
        const bool empty = CountColours(game)[0] == 160;
        EXPECT_EQ(game.BoardCleared(), empty);
        ++(empty ? wins : losses);
    }
    // Both endings must have been reached for the run to prove anything.
    EXPECT_GT(wins, 0);
    EXPECT_GT(losses, 0);
}
