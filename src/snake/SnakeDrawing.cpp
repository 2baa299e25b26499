#include "SnakeDrawing.h"

namespace tivaro {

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

} // namespace tivaro
