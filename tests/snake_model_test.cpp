#include "snake/SnakeGame.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tivaro;

namespace {

std::vector<CellPos> Body(const SnakeGame& game)
{
    return {game.SnakeBody.begin() + 1, game.SnakeBody.begin() + 1 + game.SnakeLength};
}

void SetSnake(SnakeGame& game, const std::vector<CellPos>& body, int32_t direction, CellPos food)
{
    for (size_t i = 0; i < body.size(); ++i)
        game.SnakeBody[i + 1] = body[i];
    game.SnakeLength = static_cast<int32_t>(body.size());
    game.Direction = direction;
    game.FoodCell = food;
}

// A path through all 256 cells: odd rows left to right, even rows back.
std::vector<CellPos> Serpentine()
{
    std::vector<CellPos> path;
    for (int32_t r = 1; r <= 16; ++r)
        for (int32_t i = 1; i <= 16; ++i)
            path.push_back({r % 2 == 1 ? i : 17 - i, r});
    return path;
}

// The snake made of path[0..last], head at path[last].
std::vector<CellPos> AlongPath(const std::vector<CellPos>& path, size_t last)
{
    return {path.rend() - static_cast<ptrdiff_t>(last) - 1, path.rend()};
}

} // namespace

TEST(NewSnakeGame, StartsInRowNineAndStepsRight)
{
    // Food: column 3 (draw 2), row 12 (draw 11).
    ScriptedRandom random({2, 11});
    SnakeGame game(random);
    game.NewSnakeGame();
    EXPECT_EQ(Body(game), (std::vector<CellPos>{{8, 9}, {7, 9}, {6, 9}}));
    EXPECT_EQ(game.Direction, HeadRight);
    EXPECT_EQ(game.FoodCell, (CellPos{3, 12}));

    EXPECT_TRUE(game.StepSnake());
    EXPECT_EQ(Body(game), (std::vector<CellPos>{{9, 9}, {8, 9}, {7, 9}}));
}

TEST(NewSnakeGame, ReplacesARunningGameAndPlacesFoodWithTheOldHeading)
{
    // The last game ended heading up: column 8 is refused (draw 7), row 9
    // straight ahead of the new snake is allowed.
    ScriptedRandom random({7, 9, 8});
    SnakeGame game(random);
    SetSnake(game, {{4, 2}, {4, 3}, {4, 4}, {4, 5}, {4, 6}}, HeadUp, {1, 1});
    game.NewSnakeGame();
    EXPECT_EQ(Body(game), (std::vector<CellPos>{{8, 9}, {7, 9}, {6, 9}}));
    EXPECT_EQ(game.FoodCell, (CellPos{10, 9}));
    EXPECT_EQ(game.Direction, HeadRight);
    EXPECT_EQ(random.Draws, 3);
}

TEST(StepSnake, EatingGrowsAtTheHeadAndPlacesFoodInTheSameStep)
{
    ScriptedRandom random({0, 0});
    SnakeGame game(random);
    SetSnake(game, {{8, 9}, {7, 9}, {6, 9}}, HeadRight, {9, 9});
    EXPECT_TRUE(game.StepSnake());
    EXPECT_EQ(Body(game), (std::vector<CellPos>{{9, 9}, {8, 9}, {7, 9}, {6, 9}}));
    EXPECT_EQ(game.SnakeLength, 4);
    EXPECT_EQ(game.FoodCell, (CellPos{1, 1}));
}

TEST(StepSnake, FailedStepsChangeNothing)
{
    struct Case {
        const char* Name;
        std::vector<CellPos> Body;
        int32_t Direction;
    };
    const Case cases[] = {
        {"right wall", {{16, 4}, {15, 4}, {14, 4}}, HeadRight},
        {"left wall", {{1, 4}, {2, 4}, {3, 4}}, HeadLeft},
        {"top wall", {{5, 1}, {5, 2}, {5, 3}}, HeadUp},
        {"bottom wall", {{5, 16}, {5, 15}, {5, 14}}, HeadDown},
        // The tail would leave its cell in this step, yet it still counts.
        {"tail", {{5, 5}, {6, 5}, {6, 6}, {5, 6}}, HeadDown},
        {"reversal into the neck", {{5, 5}, {4, 5}, {3, 5}}, HeadLeft},
    };
    for (const Case& c : cases) {
        ScriptedRandom random;
        SnakeGame game(random);
        SetSnake(game, c.Body, c.Direction, {10, 10});
        EXPECT_FALSE(game.StepSnake()) << c.Name;
        EXPECT_EQ(Body(game), c.Body) << c.Name;
        EXPECT_EQ(game.FoodCell, (CellPos{10, 10})) << c.Name;
        EXPECT_EQ(random.Draws, 0) << c.Name;
    }
}

TEST(StepSnake, FoodAtTheEdgeIsEatenThenTheWallEndsTheGame)
{
    ScriptedRandom random({0, 0});
    SnakeGame game(random);
    SetSnake(game, {{15, 3}, {14, 3}, {13, 3}}, HeadRight, {16, 3});
    EXPECT_TRUE(game.StepSnake());
    EXPECT_EQ(game.SnakeLength, 4);
    EXPECT_FALSE(game.StepSnake());
}

TEST(PlaceFood, NeverInTheHeadsLineOfTravel)
{
    struct Case {
        int32_t Direction;
        std::vector<int32_t> Script;
        CellPos Expected;
        int64_t Draws;
    };
    // Head at (8, 9). Refused draws come first in each script.
    const Case cases[] = {
        {HeadRight, {7, 8, 2}, {8, 3}, 3},     // row 9 refused, column 8 fine
        {HeadLeft, {0, 8, 15}, {1, 16}, 3},    // row 9 refused
        {HeadUp, {7, 7, 3, 8}, {4, 9}, 4},     // column 8 refused twice, row 9 fine
        {HeadDown, {7, 0, 0}, {1, 1}, 3},      // column 8 refused
    };
    for (const Case& c : cases) {
        ScriptedRandom random(c.Script);
        SnakeGame game(random);
        SetSnake(game, {{8, 9}, {7, 9}, {6, 9}}, c.Direction, {});
        EXPECT_TRUE(game.PlaceFood());
        EXPECT_EQ(game.FoodCell, c.Expected) << "heading " << c.Direction;
        EXPECT_EQ(random.Draws, c.Draws) << "heading " << c.Direction;
    }
}

TEST(PlaceFood, PicksAgainWhileTheFoodLiesOnTheSnake)
{
    // Heading down, so row 9 is allowed: (6, 9) is the tail, (5, 9) is free.
    ScriptedRandom random({5, 8, 4, 8});
    SnakeGame game(random);
    SetSnake(game, {{8, 9}, {7, 9}, {6, 9}}, HeadDown, {});
    EXPECT_TRUE(game.PlaceFood());
    EXPECT_EQ(game.FoodCell, (CellPos{5, 9}));
    EXPECT_EQ(random.Draws, 4);
}

TEST(TurnedDirection, TakesOnlyQuarterTurns)
{
    // Rows: heading before; columns: left, up, right, down.
    const int32_t expected[5][4] = {
        {0, 0, 0, 0},
        {1, 2, 1, 4}, // left
        {1, 2, 3, 2}, // up
        {3, 2, 3, 4}, // right
        {1, 4, 3, 4}, // down
    };
    const ArrowKey keys[] = {ArrowKey::Left, ArrowKey::Up, ArrowKey::Right, ArrowKey::Down};
    for (int32_t heading = 1; heading <= 4; ++heading)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(TurnedDirection(heading, keys[k]), expected[heading][k]) << heading << "," << k;
}

TEST(TurnedDirection, TwoTurnsBetweenStepsAreJudgedOneAfterTheOther)
{
    ScriptedRandom random;
    SnakeGame game(random);
    SetSnake(game, {{8, 9}, {7, 9}, {6, 9}}, HeadRight, {1, 1});
    game.ArrowKeyDown(ArrowKey::Up);
    game.ArrowKeyDown(ArrowKey::Left);
    EXPECT_EQ(game.Direction, HeadLeft);
    EXPECT_FALSE(game.StepSnake()); // into the neck

    game.Direction = HeadRight;
    game.ArrowKeyDown(ArrowKey::Up);
    game.ArrowKeyDown(ArrowKey::Right);
    EXPECT_EQ(game.Direction, HeadRight);
    EXPECT_TRUE(game.StepSnake());
}

TEST(NearlyFullBoard, FoodGoesToTheLastCellsOffTheHeadsLine)
{
    // The snake covers the first 240 cells of the path and eats the 241st,
    // turning down into row 16; the 15 free cells of row 16 are off its column.
    const auto path = Serpentine();
    ScriptedRandom random;
    SnakeGame game(random);
    SetSnake(game, AlongPath(path, 239), HeadDown, path[240]);
    EXPECT_TRUE(game.StepSnake());
    EXPECT_EQ(game.SnakeLength, 241);
    EXPECT_EQ(game.FoodCell.Row, 16);
    EXPECT_TRUE(game.FoodCellFree());
}

TEST(NearlyFullBoard, NoCellForFoodEndsTheGameInsteadOfLooping)
{
    // Eating path[254] leaves one free cell, (1, 16), in the head's row
    // while heading left: no cell qualifies.
    const auto path = Serpentine();
    ScriptedRandom random;
    SnakeGame game(random);
    const auto body = AlongPath(path, 253);
    SetSnake(game, body, HeadLeft, path[254]);
    EXPECT_FALSE(game.StepSnake());
    EXPECT_EQ(Body(game), body);
    EXPECT_EQ(game.FoodCell, path[254]);
    EXPECT_EQ(random.Draws, 0);

    SetSnake(game, AlongPath(path, 255), HeadLeft, {});
    EXPECT_FALSE(game.PlaceFood()); // the whole board is snake
}
