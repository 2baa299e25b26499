#include "BoxesDrawing.h"

namespace tivaro {

void DrawBlockBoard(Canvas& canvas, const BoxesGame& game)
{
    const int32_t W = canvas.Width();
    const int32_t H = canvas.Height();
    const BoardSize size = game.BoardSize;
    canvas.SetPenColor(Black);
    // Each line lies on its own cell's left or top edge and every later fill
    // lies right of or below it, so no line is painted over.
    for (int32_t i = 1; i <= size.Cols; ++i) {
        for (int32_t j = 1; j <= size.Rows; ++j) {
            const int32_t v = game.BlockBoard[i][j];
            const PixelRect cell = CellRect(size, {i, j}, W, H);
            canvas.SetBrushColor(v >= 1 && v <= MaxColours ? BlockColours[v] : White);
            canvas.FillRect(cell);
            if (i == 1 || game.BlockBoard[i - 1][j] != v) {
                canvas.MoveTo(cell.Left, cell.Top);
                canvas.LineTo(cell.Left, cell.Bottom);
            }
            if (j == 1 || game.BlockBoard[i][j - 1] != v) {
                canvas.MoveTo(cell.Left, cell.Top);
                canvas.LineTo(cell.Right, cell.Top);
            }
        }
    }
    canvas.MoveTo(0, H - 1);
    canvas.LineTo(W - 1, H - 1);
    canvas.LineTo(W - 1, 0);
}

} // namespace tivaro
