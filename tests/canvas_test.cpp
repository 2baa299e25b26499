/*
 * Checks which pixels Canvas changes when it fills rectangles and draws lines. Each test wraps a
 * small white QImage with PixelsOf, draws through the canvas and reads the image back. Fills and
 * lines both leave out their far end, so adjoining shapes do not overlap.
 */
#include "qt/QtPixels.h"

#include <gtest/gtest.h>

using namespace tivaro;

namespace {
QImage Blank(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}
bool IsBlack(const QImage& image, int x, int y) { return image.pixel(x, y) == qRgb(0, 0, 0); }
} // namespace

TEST(Canvas, FillIncludesLeftAndTopAndExcludesRightAndBottom)
{
    QImage image = Blank(10, 10);
    Canvas canvas(PixelsOf(image));
    canvas.SetBrushColor({255, 0, 0});
    // Covers x 2 to 4 and y 3 to 6, 12 pixels in all.
    canvas.FillRect({2, 3, 5, 7});
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 3 && y < 7;
            EXPECT_EQ(image.pixel(x, y), inside ? qRgb(255, 0, 0) : qRgb(255, 255, 255)) << x << "," << y;
        }
}

TEST(Canvas, FillIsClippedToTheImage)
{
    QImage image = Blank(4, 4);
    Canvas canvas(PixelsOf(image));
    canvas.SetBrushColor({0, 0, 255});
    canvas.FillRect({-100, -100, 100, 100});
    canvas.FillRect({3, 3, 1, 1}); // inverted: nothing
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(3, 3), qRgb(0, 0, 255));
}

TEST(Canvas, LinePaintsItsStartNotItsEndAndLeavesThePenThere)
{
    QImage image = Blank(10, 10);
    Canvas canvas(PixelsOf(image));
    // No pen colour is set, so the lines come out in the default black that IsBlack looks for.
    canvas.MoveTo(1, 2);
    canvas.LineTo(6, 2); // x 1..5
    canvas.LineTo(6, 8); // y 2..7 at x 6
    canvas.LineTo(6, 8); // zero length: nothing
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(IsBlack(image, x, 2), x >= 1 && x <= 6) << x; // (6,2) is the second line's start
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ(IsBlack(image, 6, y), y >= 2 && y <= 7) << y;

    // Backwards too: from (8, 9) to (3, 9) paints x 8 down to 4.
    canvas.MoveTo(8, 9);
    // Five pixels again: the start is painted and the end left out whatever the direction.
    canvas.LineTo(3, 9);
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(IsBlack(image, x, 9), x >= 4 && x <= 8) << x;
}

TEST(Canvas, LinesOffTheImageAreClipped)
{
    QImage image = Blank(3, 3);
    Canvas canvas(PixelsOf(image));
    canvas.MoveTo(-5, 1);
    // Both ends lie outside the image, so clipping has to keep x 0 to 2 and drop the rest.
    canvas.LineTo(8, 1);
    for (int x = 0; x < 3; ++x)
        EXPECT_TRUE(IsBlack(image, x, 1));
}
