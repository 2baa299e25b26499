#include "qt/QtPixels.h"
#include "BoardPictures.h"
#include "boxes/BoxesDrawing.h"

#include <gtest/gtest.h>

#include <random>

using namespace tivaro;
using namespace tivaro::testing;

namespace {

QImage Render(const BoxesGame& game, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::magenta); // every pixel must be painted
    Canvas canvas(PixelsOf(image));
    DrawBlockBoard(canvas, game);
    return image;
}

QRgb ToQRgb(Rgb c) { return qRgb(c.R, c.G, c.B); }

// What each pixel must be, worked out per pixel rather than by painting:
// the frame on the last row and column, a line on a cell's left or top edge
// where its neighbour there differs (or at the board's edge), else the
// cell's colour.
QRgb Expected(const BoxesGame& game, int w, int h, int x, int y)
{
    if (x == w - 1 || y == h - 1)
        return qRgb(0, 0, 0);
    CellPos cell{1, 1};
    while (CellRect(game.BoardSize, cell, w, h).Right <= x)
        ++cell.Col;
    while (CellRect(game.BoardSize, cell, w, h).Bottom <= y)
        ++cell.Row;
    const PixelRect rect = CellRect(game.BoardSize, cell, w, h);
    const int32_t v = game.At(cell);
    const bool leftLine = cell.Col == 1 || game.BlockBoard[cell.Col - 1][cell.Row] != v;
    const bool topLine = cell.Row == 1 || game.BlockBoard[cell.Col][cell.Row - 1] != v;
    if ((x == rect.Left && leftLine) || (y == rect.Top && topLine))
        return qRgb(0, 0, 0);
    return v == 0 ? qRgb(255, 255, 255) : ToQRgb(BlockColours[v]);
}

void ExpectPixelExact(const BoxesGame& game, int w, int h)
{
    const QImage image = Render(game, w, h);
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (image.pixel(x, y) != Expected(game, w, h, x, y) && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " at " << w << "x" << h;
    EXPECT_EQ(wrong, 0);
}

const QSize Sizes[] = {{210, 336}, {420, 672}, {263, 420}};

} // namespace

TEST(DrawBlockBoard, EmptyBoardIsWhiteInsideABlackFrame)
{
    ClockRandom random;
    BoxesGame game(random);
    for (QSize s : Sizes) {
        const QImage image = Render(game, s.width(), s.height());
        const int w = s.width(), h = s.height();
        for (int i = 0; i < w; ++i) {
            EXPECT_EQ(image.pixel(i, 0), qRgb(0, 0, 0));
            EXPECT_EQ(image.pixel(i, h - 1), qRgb(0, 0, 0));
        }
        for (int j = 0; j < h; ++j) {
            EXPECT_EQ(image.pixel(0, j), qRgb(0, 0, 0));
            EXPECT_EQ(image.pixel(w - 1, j), qRgb(0, 0, 0));
        }
        EXPECT_EQ(image.copy(1, 1, w - 2, h - 2).convertToFormat(QImage::Format_RGB32),
                  [&] {
                      QImage white(w - 2, h - 2, QImage::Format_RGB32);
                      white.fill(Qt::white);
                      return white;
                  }());
    }
}

TEST(DrawBlockBoard, OneColourBoardHasNoInnerLines)
{
    ClockRandom random;
    BoxesGame game(random);
    FillBoard(game, 8);
    const QImage image = Render(game, 210, 336);
    for (int x = 21; x < 209; x += 21) // where column lines would be
        EXPECT_EQ(image.pixel(x, 100), qRgb(166, 202, 240)) << x;
    for (int y = 21; y < 335; y += 21)
        EXPECT_EQ(image.pixel(100, y), qRgb(166, 202, 240)) << y;
    EXPECT_EQ(image.pixel(0, 100), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(209, 100), qRgb(0, 0, 0));
}

TEST(DrawBlockBoard, UnlikeNeighboursAreSeparatedByTheLaterCellsEdge)
{
    ClockRandom random;
    BoxesGame game(random);
    game.BlockBoard[1][1] = 1;
    game.BlockBoard[2][1] = 2; // right of it
    game.BlockBoard[1][2] = 3; // below it
    const QImage image = Render(game, 210, 336);
    EXPECT_EQ(image.pixel(20, 10), qRgb(255, 255, 0));
    EXPECT_EQ(image.pixel(21, 10), qRgb(0, 0, 0)); // left column of the right-hand cell
    EXPECT_EQ(image.pixel(22, 10), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(10, 20), qRgb(255, 255, 0));
    EXPECT_EQ(image.pixel(10, 21), qRgb(0, 0, 0)); // top row of the lower cell
    EXPECT_EQ(image.pixel(10, 22), qRgb(0, 0, 255));
    // The top-right pixel is black through the top line of the top-right cell.
    EXPECT_EQ(image.pixel(209, 0), qRgb(0, 0, 0));
}

TEST(DrawBlockBoard, RandomBoardsArePixelExactAtSeveralSizes)
{
    ClockRandom random;
    BoxesGame game(random);
    std::mt19937 engine(5);
    for (int round = 0; round < 6; ++round) {
        game.ColourCount = 2 + round;
        game.DealBlockBoard();
        // Clear a few groups so that empty cells and their edges show too.
        for (int k = 0; k < 8; ++k) {
            const CellPos cell{static_cast<int32_t>(engine() % 10) + 1, static_cast<int32_t>(engine() % 16) + 1};
            if (game.FindGroup(cell) >= 2)
                game.RemoveGroup();
        }
        for (QSize s : Sizes)
            ExpectPixelExact(game, s.width(), s.height());
    }
}

TEST(DrawBlockBoard, PaintingTwiceGivesTheSamePixels)
{
    ClockRandom random;
    BoxesGame game(random);
    game.DealBlockBoard();
    QImage image(210, 336, QImage::Format_RGB32);
    Canvas canvas(PixelsOf(image));
    DrawBlockBoard(canvas, game);
    const QImage first = image.copy();
    DrawBlockBoard(canvas, game);
    EXPECT_EQ(image, first);
}

TEST(DrawBlockCell, EachCellAloneIsPaintedAsTheWholeBoardPaintsIt)
{
    ClockRandom random;
    BoxesGame game(random);
    std::mt19937 engine(11);
    for (int round = 0; round < 3; ++round) {
        game.ColourCount = 2 + 3 * round;
        game.DealBlockBoard();
        for (int k = 0; k < 8; ++k) {
            const CellPos cell{static_cast<int32_t>(engine() % 10) + 1, static_cast<int32_t>(engine() % 16) + 1};
            if (game.FindGroup(cell) >= 2)
                game.RemoveGroup();
        }
        for (QSize s : Sizes) {
            const QImage whole = Render(game, s.width(), s.height());
            QImage cells(s, QImage::Format_RGB32);
            cells.fill(Qt::magenta); // every pixel must be painted by some cell
            Canvas canvas(PixelsOf(cells));
            for (int32_t c = 1; c <= BoxesGame::Cols; ++c)
                for (int32_t r = BoxesGame::Rows; r >= 1; --r) // in another order than the board's
                    DrawBlockCell(canvas, game, {c, r}, NoMark);
            EXPECT_EQ(cells, whole) << s.width() << " x " << s.height();
        }
    }
}
