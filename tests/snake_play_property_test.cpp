// Whole snake games played through calls, with the invariants checked after
// every step.
#include "SnakeAutopilot.h"
#include "snake/SnakeGame.h"

#include <gtest/gtest.h>

#include <random>

using namespace tivaro;
using namespace tivaro::testing;

namespace {

::testing::AssertionResult SnakeValid(const SnakeGame& game)
{
    // 17 each way so that columns and rows 1 to 16 index it directly; index 0 stays unused.
    std::array<std::array<bool, 17>, 17> seen{};
    if (game.SnakeLength < 3 || game.SnakeLength > 256)
        return ::testing::AssertionFailure() << "length " << game.SnakeLength;
    for (int32_t k = 1; k <= game.SnakeLength; ++k) {
        const CellPos p = game.SnakeBody[k];
        // Has to come before the lookup in seen, which a cell off the board could overrun.
        if (!game.BoardSize.Contains(p))
            return ::testing::AssertionFailure() << "cell " << k << " off the board";
        if (seen[p.Col][p.Row])
            return ::testing::AssertionFailure() << "cell " << k << " twice";
        seen[p.Col][p.Row] = true;
        if (k > 1) {
            const CellPos q = game.SnakeBody[k - 1];
            // Exactly 1 means sharing a side: a diagonal neighbour gives 2, a repeated cell 0.
            if (std::abs(p.Col - q.Col) + std::abs(p.Row - q.Row) != 1)
                return ::testing::AssertionFailure() << "cell " << k << " not next to " << k - 1;
        }
    }
    if (!game.BoardSize.Contains(game.FoodCell) || !game.FoodCellFree())
        return ::testing::AssertionFailure() << "food on the snake or off the board";
    return ::testing::AssertionSuccess();
}

bool InLineOfTravel(CellPos cell, CellPos head, int32_t direction)
{
    // Covers the whole row or column, behind the head as well as ahead.
    return (direction == HeadLeft || direction == HeadRight) ? cell.Row == head.Row : cell.Col == head.Col;
}

} // namespace

TEST(SnakePlay, RandomGamesKeepTheSnakeAndFoodValidUntilDeath)
{
    std::mt19937 engine(11);
    ClockRandom random;
    SnakeGame game(random);
    const ArrowKey keys[] = {ArrowKey::Left, ArrowKey::Up, ArrowKey::Right, ArrowKey::Down};
    for (int round = 0; round < 2000; ++round) {
        // Read before the new game resets it: food is placed while the old heading still holds.
        // After a game that ended heading up, column 8 is barred and row 9 allowed.
        const int32_t headingBefore = game.Direction;
        game.NewSnakeGame();
        ASSERT_TRUE(SnakeValid(game));
        ASSERT_FALSE(InLineOfTravel(game.FoodCell, game.SnakeBody[1], headingBefore));
        for (int steps = 0;; ++steps) {
            // Turns a game that never ends into a failure instead of a hang.
            ASSERT_LT(steps, 100000);
            // None, one or two keys a step; two can turn the snake back into its neck, as up then
            // left does when heading right.
            for (auto n = engine() % 3; n > 0; --n)
                game.ArrowKeyDown(keys[engine() % 4]);
            const auto before = game;
            const bool alive = game.StepSnake();
            if (!alive) {
                ASSERT_EQ(game.SnakeBody, before.SnakeBody);
                ASSERT_EQ(game.SnakeLength, before.SnakeLength);
                ASSERT_EQ(game.FoodCell, before.FoodCell);
                break;
            }
            ASSERT_TRUE(SnakeValid(game));
            const bool ate = game.SnakeLength == before.SnakeLength + 1;
            ASSERT_TRUE(ate || game.SnakeLength == before.SnakeLength);
            if (ate) {
                // Checked only on the step that ate, since a later turn may well bring the food
                // into line.
                ASSERT_FALSE(InLineOfTravel(game.FoodCell, game.SnakeBody[1], game.Direction));
            }
        }
    }
}

TEST(SnakePlay, AutopilotFillsTheBoardAndTheGameEndsWhenFoodHasNoRoom)
{
    ClockRandom random;
    SnakeGame game(random);
    game.NewSnakeGame();
    int64_t steps = 0;
    while (true) {
        ASSERT_LT(++steps, 1000000);
        game.ArrowKeyDown(KeyTowards(game.SnakeBody[1], NextOnCycle(game.SnakeBody[1])));
        if (!game.StepSnake())
            break;
        ASSERT_TRUE(SnakeValid(game));
    }
    // The cycle never runs into itself: only food without room ends it.
    EXPECT_GE(game.SnakeLength, 240);
    // The last step was a meal, refused because the next food had no cell, so the old food still
    // lies ahead. That needs all free cells in the head's row or column, which has 15 besides the
    // head: 256 - (length + 1) is at most 15, so length is at least 240.
    EXPECT_EQ(NextOnCycle(game.SnakeBody[1]), game.FoodCell);
}
