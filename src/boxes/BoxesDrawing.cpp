#include "BoxesDrawing.h"

#include <algorithm>

namespace tivaro {

namespace {

Rgb CellColour(int32_t v) { return v >= 1 && v <= MaxColours ? BlockColours[v] : White; }

// The cell's fill and its left and top lines; each lies on its own cell's
// edge, so no other cell's painting touches it.
void PaintCell(Canvas& canvas, const BoxesGame& game, int32_t i, int32_t j, PixelRect cell)
{
    const int32_t v = game.BlockBoard[i][j];
    canvas.SetBrushColor(CellColour(v));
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

void PaintFrame(Canvas& canvas)
{
    const int32_t W = canvas.Width();
    const int32_t H = canvas.Height();
    canvas.MoveTo(0, H - 1);
    canvas.LineTo(W - 1, H - 1);
    canvas.LineTo(W - 1, 0);
}

PixelRect Inset(PixelRect r, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return {r.Left + left, r.Top + top, r.Right - right, r.Bottom - bottom};
}

// A rectangle's outline, t pixels thick, inside it.
void Outline(Canvas& canvas, PixelRect r, int32_t t)
{
    canvas.FillRect({r.Left, r.Top, r.Right, r.Top + t});
    canvas.FillRect({r.Left, r.Bottom - t, r.Right, r.Bottom});
    canvas.FillRect({r.Left, r.Top + t, r.Left + t, r.Bottom - t});
    canvas.FillRect({r.Right - t, r.Top + t, r.Right, r.Bottom - t});
}

} // namespace

void DrawBlockBoard(Canvas& canvas, const BoxesGame& game)
{
    const int32_t W = canvas.Width();
    const int32_t H = canvas.Height();
    const BoardSize size = game.BoardSize;
    canvas.SetPenColor(Black);
    // Each line lies on its own cell's left or top edge and every later fill
    // lies right of or below it, so no line is painted over.
    for (int32_t i = 1; i <= size.Cols; ++i)
        for (int32_t j = 1; j <= size.Rows; ++j)
            PaintCell(canvas, game, i, j, CellRect(size, {i, j}, W, H));
    PaintFrame(canvas);
}

BoardMarks MarksFor(const BoxesGame& game, std::optional<CellPos> cursor)
{
    BoardMarks marks{};
    if (!cursor || !game.BoardSize.Contains(*cursor))
        return marks;
    BoxesGame probe = game;
    const int32_t size = probe.FindGroup(*cursor);
    if (size >= 2)
        for (int32_t k = 1; k <= size; ++k)
            marks[probe.GroupCells[k].Col][probe.GroupCells[k].Row] |= GroupMark;
    marks[cursor->Col][cursor->Row] |= CursorMark;
    return marks;
}

void DrawBlockCell(Canvas& canvas, const BoxesGame& game, CellPos cell, uint8_t mark)
{
    if (!game.BoardSize.Contains(cell))
        return;
    const PixelRect rect = CellRect(game.BoardSize, cell, canvas.Width(), canvas.Height());
    canvas.SetClip(rect);
    canvas.SetPenColor(Black);
    PaintCell(canvas, game, cell.Col, cell.Row, rect);
    PaintFrame(canvas);
    canvas.SetClip({0, 0, canvas.Width(), canvas.Height()});
    DrawCellMark(canvas, game.BoardSize, cell, mark);
}

void DrawCellMark(Canvas& canvas, BoardSize size, CellPos cell, uint8_t mark)
{
    if (mark == NoMark || !size.Contains(cell))
        return;
    const PixelRect r = CellRect(size, cell, canvas.Width(), canvas.Height());
    const int32_t w = r.Right - r.Left, h = r.Bottom - r.Top;
    // One pixel on a 21-pixel cell, two at twice the resolution.
    const int32_t t = std::max(1, std::min(w, h) / 21);
    if (mark & CursorMark) {
        const PixelRect outer = Inset(r, 2 * t, 2 * t, t, t);
        canvas.SetBrushColor(Black);
        Outline(canvas, outer, t);
        canvas.SetBrushColor(White);
        Outline(canvas, Inset(outer, t, t, t, t), t);
    }
    if (mark & GroupMark) {
        // Centred in the cell's inside, right of its left line, below its top one.
        const int32_t side = 5 * t;
        const int32_t left = r.Left + 1 + (w - 1 - side) / 2, top = r.Top + 1 + (h - 1 - side) / 2;
        canvas.SetBrushColor(Black);
        canvas.FillRect({left, top, left + side, top + side});
        canvas.SetBrushColor(White);
        canvas.FillRect({left + t, top + t, left + side - t, top + side - t});
    }
}

} // namespace tivaro
