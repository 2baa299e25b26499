// Time per event of the windows' handlers, headless: a press and a hover in
// TivaroBoxes, a tick in TivaroSnake, and the board drawings.
#include "boxes/BoxesDrawing.h"
#include "programs/Descriptions.h"
#include "qt/BoxesMainFrm.h"
#include "qt/QtPixels.h"
#include "qt/SnakeMainFrm.h"
#include "snake/SnakeDrawing.h"

#include <QApplication>
#include <QKeyEvent>
#include <benchmark/benchmark.h>

using namespace tivaro;

namespace {

// Columns 1..9 one colour, column 10 another: a press removes 144 blocks,
// and a group is still left afterwards, so no message box opens.
void WorstCaseBoard(BoxesGame& game)
{
    for (int32_t c = 1; c <= 10; ++c)
        for (int32_t r = 1; r <= 16; ++r)
            game.BlockBoard[c][r] = c < 10 ? 1 : 2;
}

void BoxesPressWorstCase(benchmark::State& state)
{
    BoxesMainFrm frm(BoxesWindow());
    for (auto _ : state) {
        state.PauseTiming();
        WorstCaseBoard(frm.Game());
        state.ResumeTiming();
        frm.MainImageMouseDown({100, 100}, Qt::LeftButton);
    }
}
BENCHMARK(BoxesPressWorstCase);

void BoxesHoverWorstCase(benchmark::State& state)
{
    BoxesMainFrm frm(BoxesWindow());
    WorstCaseBoard(frm.Game());
    for (auto _ : state)
        frm.MainImageMouseMove({100, 100});
}
BENCHMARK(BoxesHoverWorstCase);

// A key as the window gets it, through the play layer to the painted and
// presented cells: the cursor moved back and forth on a dealt nine-colour
// board, and a group removed with Space on the worst-case board.
void SendKey(QWidget& window, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&window, &press);
}

void BoxesKeyCursorMove(benchmark::State& state)
{
    BoxesMainFrm frm(BoxesWindow());
    frm.Game().ColourCount = 9;
    frm.NewBlockGame();
    SendKey(frm, Qt::Key_Up); // shows the cursor
    bool up = true;
    for (auto _ : state) {
        SendKey(frm, up ? Qt::Key_Up : Qt::Key_Down);
        up = !up;
    }
}
BENCHMARK(BoxesKeyCursorMove);

void BoxesKeyRemovalWorstCase(benchmark::State& state)
{
    BoxesMainFrm frm(BoxesWindow());
    frm.NewBlockGame();
    SendKey(frm, Qt::Key_Up);
    for (auto _ : state) {
        state.PauseTiming();
        WorstCaseBoard(frm.Game());
        state.ResumeTiming();
        SendKey(frm, Qt::Key_Space);
    }
}
BENCHMARK(BoxesKeyRemovalWorstCase);

void DrawBlockBoardDealt(benchmark::State& state)
{
    ClockRandom random;
    BoxesGame game(random);
    game.ColourCount = 9;
    game.DealBlockBoard();
    QImage image(210, 336, QImage::Format_RGB32);
    Canvas canvas(PixelsOf(image));
    for (auto _ : state)
        DrawBlockBoard(canvas, game);
}
BENCHMARK(DrawBlockBoardDealt);

// A tick of a 240-cell snake that eats: the step, the cells that changed
// painted and the caption rewritten.
void SnakeTickLongSnakeEating(benchmark::State& state)
{
    SnakeMainFrm frm(SnakeWindow());
    SnakeGame& game = frm.Game();
    for (auto _ : state) {
        state.PauseTiming();
        // A serpentine over rows 1..15 and the first cells of row 16.
        int32_t k = 240;
        for (int32_t r = 1; r <= 15; ++r)
            for (int32_t i = 1; i <= 16; ++i)
                game.SnakeBody[k--] = {r % 2 == 1 ? i : 17 - i, r};
        game.SnakeLength = 240;
        game.Direction = HeadDown;
        game.FoodCell = {16, 16};
        state.ResumeTiming();
        frm.Timer1Timer();
    }
}
BENCHMARK(SnakeTickLongSnakeEating);

void DrawSnakeBoardLong(benchmark::State& state)
{
    ClockRandom random;
    SnakeGame game(random);
    int32_t k = 256;
    for (int32_t r = 1; r <= 16; ++r)
        for (int32_t i = 1; i <= 16; ++i)
            game.SnakeBody[k--] = {r % 2 == 1 ? i : 17 - i, r};
    game.SnakeLength = 256;
    QImage image(336, 336, QImage::Format_RGB32);
    Canvas canvas(PixelsOf(image));
    for (auto _ : state)
        DrawSnakeBoard(canvas, game);
}
BENCHMARK(DrawSnakeBoardLong);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
