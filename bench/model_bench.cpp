// Time per operation of the game models.
#include "boxes/BoxesGame.h"
#include "snake/SnakeGame.h"

#include <benchmark/benchmark.h>

using namespace tivaro;

namespace {

void Fill(BoxesGame& game, int32_t colour)
{
    for (int32_t c = 1; c <= BoxesGame::Cols; ++c)
        for (int32_t r = 1; r <= BoxesGame::Rows; ++r)
            game.BlockBoard[c][r] = colour;
}

void FindGroupOneColour(benchmark::State& state)
{
    ClockRandom random;
    BoxesGame game(random);
    Fill(game, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(game.FindGroup({5, 8}));
}
BENCHMARK(FindGroupOneColour);

void NoGroupLeftCheckerboard(benchmark::State& state)
{
    ClockRandom random;
    BoxesGame game(random);
    for (int32_t c = 1; c <= BoxesGame::Cols; ++c)
        for (int32_t r = 1; r <= BoxesGame::Rows; ++r)
            game.BlockBoard[c][r] = (c + r) % 2 + 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(game.NoGroupLeft());
}
BENCHMARK(NoGroupLeftCheckerboard);

// A pointer move: the end test, then the search under the pointer.
void HoverDealtBoard(benchmark::State& state)
{
    ClockRandom random;
    BoxesGame game(random);
    game.ColourCount = 5;
    game.DealBlockBoard();
    int32_t i = 0;
    for (auto _ : state) {
        const CellPos cell{i % 10 + 1, i % 16 + 1};
        ++i;
        if (!game.NoGroupLeft())
            benchmark::DoNotOptimize(game.FindGroup(cell));
    }
}
BENCHMARK(HoverDealtBoard);

// The worst hover: the end test finds a whole-board group, then the pointer's
// search walks it again.
void HoverOneColourWorstCase(benchmark::State& state)
{
    ClockRandom random;
    BoxesGame game(random);
    Fill(game, 1);
    for (auto _ : state) {
        if (!game.NoGroupLeft())
            benchmark::DoNotOptimize(game.FindGroup({10, 16}));
    }
}
BENCHMARK(HoverOneColourWorstCase);

void Deal(benchmark::State& state)
{
    ClockRandom random;
    BoxesGame game(random);
    game.ColourCount = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        game.DealBlockBoard();
        benchmark::DoNotOptimize(game.BlockBoard);
    }
}
BENCHMARK(Deal)->Arg(2)->Arg(9);

void RemoveLargeGroup(benchmark::State& state)
{
    ClockRandom random;
    BoxesGame game(random);
    for (auto _ : state) {
        state.PauseTiming();
        Fill(game, 1);
        game.BlockBoard[1][16] = 2; // keep one block so the board is not trivially empty
        game.FindGroup({5, 5});
        state.ResumeTiming();
        game.RemoveGroup();
        benchmark::DoNotOptimize(game.BlockBoard);
    }
}
BENCHMARK(RemoveLargeGroup);

// A step that eats on a long snake: the body shift, the self test and the
// food placement all run at their largest.
void StepSnakeEating(benchmark::State& state)
{
    ClockRandom random;
    SnakeGame game(random);
    for (auto _ : state) {
        state.PauseTiming();
        // A serpentine of 200 cells, head at the end of row 13 heading right.
        int32_t k = 200;
        for (int32_t r = 1; r <= 13 && k >= 1; ++r)
            for (int32_t i = 1; i <= 16 && k >= 1; ++i)
                game.SnakeBody[k--] = {r % 2 == 1 ? i : 17 - i, r};
        game.SnakeLength = 200;
        const CellPos head = game.SnakeBody[1];
        game.Direction = head.Row % 2 == 1 ? HeadRight : HeadLeft;
        game.FoodCell = {head.Col + (game.Direction == HeadRight ? 1 : -1), head.Row};
        state.ResumeTiming();
        benchmark::DoNotOptimize(game.StepSnake());
    }
}
BENCHMARK(StepSnakeEating);

} // namespace
