/*
 * Turns mouse events on the board image into play on Board, then paints the result. A press goes
 * from pixel to cell, to the group there, to its removal, a full repaint and the end-of-game
 * check. Moves only change the pointer's shape.
 */
#include "BoxesMainFrm.h"

#include "BoxesDrawing.h"

namespace tivaro {

BoxesMainFrm::BoxesMainFrm(const WindowDescription& description, std::unique_ptr<RandomSource> random)
    : TMainFrm(description, std::move(random)),
      Board(*Random)
{
    // Without tracking, Qt sends moves only while a button is held, so hovering would never update
    // the cursor.
    MainImage->setMouseTracking(true);
    connect(MainImage, &BoardImage::mouseMoved, this, &BoxesMainFrm::MainImageMouseMove);
    connect(MainImage, &BoardImage::mousePressed, this, &BoxesMainFrm::MainImageMouseDown);
    FormCreate();
}

void BoxesMainFrm::NewGame(int32_t colourCount)
{
    Board.ColourCount = colourCount;
    NewBlockGame();
}

void BoxesMainFrm::NewBlockGame()
{
    Board.DealBlockBoard();
    DrawBlockBoard();
    Board.GroupSize = 0;
}

void BoxesMainFrm::DrawBlockBoard()
{
    Canvas canvas(MainImage->Surface());
    // Qualified because the member of the same name hides the free function.
    tivaro::DrawBlockBoard(canvas, Board);
    MainImage->Present();
}

std::optional<CellPos> BoxesMainFrm::CellUnder(QPoint pixel) const
{
    const QImage& image = MainImage->Bitmap();
    return CellAt(Board.BoardSize, image.width(), image.height(), pixel.x(), pixel.y());
}

void BoxesMainFrm::SetCursorFor(std::optional<CellPos> cell)
{
    const bool removable = cell && Board.FindGroup(*cell) >= 2;
    MainImage->setCursor(removable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void BoxesMainFrm::MainImageMouseMove(QPoint pixel)
{
    if (Board.NoGroupLeft())
        return;
    SetCursorFor(CellUnder(pixel));
}

void BoxesMainFrm::MainImageMouseDown(QPoint pixel, Qt::MouseButton)
{
    // Every button plays.
    if (Board.NoGroupLeft())
        return;
    const auto cell = CellUnder(pixel);
    // RemoveGroup takes no cell: it removes what FindGroup just found, so keep the two together.
    if (cell && Board.FindGroup(*cell) >= 2)
        Board.RemoveGroup();
    DrawBlockBoard();
    // Blocks have settled, so the same cell may now hold another group or none.
    SetCursorFor(cell);
    // Tested first, since an empty board has no group left either.
    if (Board.BoardCleared())
        ShowMessage(this, QStringLiteral("挑战成功，好棒！"));
    else if (Board.NoGroupLeft())
        ShowMessage(this, QStringLiteral("挑战失败，游戏结束！"));
}

} // namespace tivaro
