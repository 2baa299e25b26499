/*
 * Turns the state of a snake game into colours, either as a table of indexes or as filled
 * rectangles on a canvas. The table and the full drawing apply the same colours in the same order,
 * so painting just the differences between two tables leaves the picture a full drawing would
 * give.
 */
#include "snake/SnakeDrawing.h"

namespace tivaro {

namespace {
Rgb ColourOf(uint8_t index) { return index == 0 ? Black : BlockColours[index]; }
} // namespace

SnakeCellColours CellColoursOf(const SnakeGame& game)
{
    SnakeCellColours colours{};
    auto paint = [&](CellPos cell, uint8_t colour) {
        if (game.BoardSize.Contains(cell))
            colours[cell.Col][cell.Row] = colour;
    };
    paint(game.FoodCell, 1);
    // The body comes after the food, so a snake cell wins where both lie. At length 3 the entries
    // are 2, 3 and 4.
    for (int32_t k = 1; k <= game.SnakeLength; ++k)
        paint(game.SnakeBody[k], k == 1 ? 2 : k == game.SnakeLength ? 4 : 3);
    return colours;
}

void DrawSnakeBoard(Canvas& canvas, const SnakeGame& game)
{
    const int32_t W = canvas.Width();
    const int32_t H = canvas.Height();
    // From (0, 0): a fill from (1, 1) would leave stale pixels on the top row
    // and left column.
    canvas.SetBrushColor(Black);
    canvas.FillRect({0, 0, W, H});
    canvas.SetBrushColor(BlockColours[1]);
    canvas.FillRect(CellRect(game.BoardSize, game.FoodCell, W, H));
    for (int32_t k = 1; k <= game.SnakeLength; ++k) {
        const int32_t colour = k == 1 ? 2 : k == game.SnakeLength ? 4 : 3;
        canvas.SetBrushColor(BlockColours[colour]);
        canvas.FillRect(CellRect(game.BoardSize, game.SnakeBody[k], W, H));
    }
}

std::vector<PixelRect> DrawSnakeChanges(Canvas& canvas, const SnakeGame& game, const SnakeCellColours& shown,
                                        const SnakeCellColours& now)
{
    std::vector<PixelRect> changed;
    for (int32_t col = 1; col <= SnakeGame::Side; ++col)
        for (int32_t row = 1; row <= SnakeGame::Side; ++row) {
            // A plain step of a snake three long changes four cells: new head, old head, new tail
            // and the cell left behind.
            if (now[col][row] == shown[col][row])
                continue;
            const PixelRect r = CellRect(game.BoardSize, {col, row}, canvas.Width(), canvas.Height());
            canvas.SetBrushColor(ColourOf(now[col][row]));
            canvas.FillRect(r);
            changed.push_back(r);
        }
    return changed;
}

} // namespace tivaro
