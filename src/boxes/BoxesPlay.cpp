#include "boxes/BoxesPlay.h"

#include "boxes/BoxesDrawing.h"
#include "shell/Texts.h"

#include <string>

namespace tivaro {

BoxesPlay::BoxesPlay(ShellView& view, const WindowDescription& description, std::unique_ptr<RandomSource> random,
                     std::function<bool()> companionPresent)
    : ShellPlay(view, description, std::move(random), std::move(companionPresent)),
      Game(Random())
{
}

void BoxesPlay::NewGame(int32_t colourCount)
{
    Game.ColourCount = colourCount;
    NewBlockGame();
}

void BoxesPlay::NewBlockGame()
{
    Game.DealBlockBoard();
    DrawBlockBoard();
    Game.GroupSize = 0;
}

void BoxesPlay::DrawBlockBoard()
{
    Canvas canvas(View.BoardSurface());
    tivaro::DrawBlockBoard(canvas, Game);
    View.PresentBoard();
    int blocks = 0;
    for (int32_t c = 1; c <= Game.BoardSize.Cols; ++c)
        for (int32_t r = 1; r <= Game.BoardSize.Rows; ++r)
            blocks += Game.BlockBoard[c][r] != 0;
    View.DescribeBoard(std::to_string(Game.BoardSize.Cols) + " × " + std::to_string(Game.BoardSize.Rows) +
                       "，剩余 " + std::to_string(blocks) + " 个方块");
}

std::optional<CellPos> BoxesPlay::CellUnder(int32_t x, int32_t y) const
{
    const PixelSize bitmap = View.BoardBitmapSize();
    return CellAt(Game.BoardSize, bitmap.Width, bitmap.Height, x, y);
}

void BoxesPlay::SetCursorFor(std::optional<CellPos> cell)
{
    const bool removable = cell && Game.FindGroup(*cell) >= 2;
    View.SetBoardCursor(removable ? BoardCursor::Hand : BoardCursor::Default);
}

void BoxesPlay::MainImageMouseMove(int32_t x, int32_t y)
{
    if (Game.NoGroupLeft())
        return;
    SetCursorFor(CellUnder(x, y));
}

void BoxesPlay::MainImageMouseDown(MouseButton button, int32_t x, int32_t y)
{
    // Left, right and middle all play; the extra buttons mean back and forward.
    if (button == MouseButton::Other || Game.NoGroupLeft())
        return;
    const auto cell = CellUnder(x, y);
    if (cell && Game.FindGroup(*cell) >= 2)
        Game.RemoveGroup();
    DrawBlockBoard();
    SetCursorFor(cell);
    if (Game.BoardCleared())
        View.ShowMessage(texts::Won);
    else if (Game.NoGroupLeft())
        View.ShowMessage(texts::Lost);
}

} // namespace tivaro
