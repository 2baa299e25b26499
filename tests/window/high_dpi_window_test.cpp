// Both programs at twice the resolution (Qt: QT_SCALE_FACTOR=2; Windows: 192
// dots per inch): the window twice as large, and each board drawn at its actual size in device pixels,
// pixel for pixel as the game's drawing paints an image of that size.
#include "BoardPlay.h"
#include "SnakePlay.h"
#include "FrontEnd.h"
#include "XSession.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

using namespace tivaro;
using namespace tivaro::window;

namespace {

constexpr int Scale = 2;

} // namespace

class HighDpiWindow : public FrontEndSuite {
protected:
    // Room for a window of 724 x 840 at (554, 164).
    static void SetUpTestSuite() { StartSuite(QSize(1600, 1200)); }
};

TEST_F(HighDpiWindow, BoxesBoardIsDrawnAtItsDevicePixelsAndPlayed)
{
    App = StartProgram(TIVARO_BOXES_PROGRAM, BoxesCaption, Scale);
    EXPECT_EQ(App->Rect(), QRect(ClientOrigin(Scale), QSize(243, 420) * Scale));
    const QSize pixels = BoardPixels * Scale;
    const QRect board(App->ToScreen(BoardOrigin * Scale), pixels);

    // The start menu's first item, by the keyboard: its rows are scaled too.
    Server->Click(App->ToScreen(QPoint(168 + 11, 16 + 11) * Scale));
    ASSERT_TRUE(WaitUntil([&] { return !Server->Popups().empty(); })) << "no start menu";
    Server->Xdotool({"key", "Down", "Return"});

    std::optional<Cells> cells;
    QImage shown;
    const bool dealt = WaitUntil([&] {
        shown = Server->Grab(board);
        return (cells = CellsDrawnExactly(shown, MaxColours, pixels)).has_value();
    });
    ASSERT_TRUE(dealt) << WhyNotDrawnExactly(shown, MaxColours, pixels);

    // Two presses by real clicks: on a cell's middle, and on its first
    // device pixel. Not its last: Qt rounds pointer positions to whole
    // logical pixels, so at this ratio that odd pixel counts as the
    // neighbour's.
    for (const bool corner : {false, true}) {
        const std::vector<Group> groups = Groups(*cells);
        ASSERT_FALSE(groups.empty()) << Picture(*cells);
        const CellPos cell = groups[groups.size() / 2].Cell;
        const QRect area = CellPixels(cell, pixels);
        const Cells expected = Press(*cells, cell);
        Server->Click(board.topLeft() + (corner ? area.topLeft() : area.center()));
        const QImage picture = Render(expected, pixels);
        EXPECT_TRUE(WaitUntil([&] { return Difference(shown = Server->Grab(board), picture).empty(); }))
            << "a press on (" << cell.Col << ", " << cell.Row << ")" << (corner ? " at its corner" : "") << ": "
            << Difference(shown, picture) << "\nbefore:\n"
            << Picture(*cells) << "expected:\n"
            << Picture(expected);
        cells = expected;
        if (Groups(expected).empty())
            break; // the game would end: one press is enough
    }
}

TEST_F(HighDpiWindow, SnakeRunsOnCellsOf42DevicePixels)
{
    App = StartProgram(TIVARO_SNAKE_PROGRAM, SnakeCaption, Scale);
    EXPECT_EQ(App->Rect(), QRect(ClientOrigin(Scale), QSize(362, 420) * Scale));
    SnakeBoard board(*Server, *App, Scale);
    ASSERT_EQ(board.Pixels(), QSize(672, 672));
    ASSERT_EQ(SnakeCellPixels({8, 9}, board.Pixels()), QRect(7 * 42, 8 * 42, 42, 42));

    const QImage before = board.Shown();
    board.ClickStart();
    const SnakeBoard::Started started = board.WaitForStart(before);
    Follower follower({PlaySnake(started.Start, KeepRight, board.Pixels())});
    follower.See(started.First);
    const SnakeBoard::Watched end = board.Follow(follower);
    EXPECT_EQ(end.Fault, "");
    EXPECT_TRUE(end.Box) << "no game-over box";
    EXPECT_EQ(follower.Seen().front(), 0u) << "the start snake was never shown";
    EXPECT_TRUE(follower.AtEnd());
}
