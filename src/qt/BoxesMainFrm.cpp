#include "BoxesMainFrm.h"

#include "boxes/BoxesDrawing.h"

namespace tivaro {

BoxesMainFrm::BoxesMainFrm(const WindowDescription& description, std::unique_ptr<RandomSource> random)
    : TMainFrm(description, std::move(random)),
      Board(*Random)
{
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
    tivaro::DrawBlockBoard(canvas, Board);
    MainImage->Present();
    int blocks = 0;
    for (int32_t c = 1; c <= Board.BoardSize.Cols; ++c)
        for (int32_t r = 1; r <= Board.BoardSize.Rows; ++r)
            blocks += Board.BlockBoard[c][r] != 0;
    MainImage->setAccessibleDescription(QStringLiteral("%1 × %2，剩余 %3 个方块")
                                            .arg(Board.BoardSize.Cols)
                                            .arg(Board.BoardSize.Rows)
                                            .arg(blocks));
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
    if (cell && Board.FindGroup(*cell) >= 2)
        Board.RemoveGroup();
    DrawBlockBoard();
    SetCursorFor(cell);
    if (Board.BoardCleared())
        ShowMessage(this, QString::fromUtf8(WonMessage));
    else if (Board.NoGroupLeft())
        ShowMessage(this, QString::fromUtf8(LostMessage));
}

} // namespace tivaro
