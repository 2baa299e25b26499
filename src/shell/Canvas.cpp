/*
 * Paints filled rectangles and one-pixel lines into a caller's 32-bit pixel buffer. The clip, kept
 * within the buffer, is the bounds check: FillRect intersects with it and Plot tests each point
 * before writing.
 */
#include "Canvas.h"

#include <algorithm>
#include <cstdlib>

namespace tivaro {

Canvas::Canvas(PixelBuffer buffer) : Buffer(buffer)
{
    // Without pixels the size becomes zero, so the clip is empty and nothing gets written.
    if (!Buffer.Bits)
        Buffer.Width = Buffer.Height = 0;
    Clip = {0, 0, Buffer.Width, Buffer.Height};
}

void Canvas::SetClip(PixelRect rect)
{
    Clip = {std::clamp(rect.Left, 0, Buffer.Width), std::clamp(rect.Top, 0, Buffer.Height),
            std::clamp(rect.Right, 0, Buffer.Width), std::clamp(rect.Bottom, 0, Buffer.Height)};
}

void Canvas::Plot(int64_t x, int64_t y)
{
    if (x >= Clip.Left && x < Clip.Right && y >= Clip.Top && y < Clip.Bottom)
        Line(static_cast<int32_t>(y))[x] = Pen;
}

void Canvas::FillRect(PixelRect rect)
{
    const int32_t left = std::max(rect.Left, Clip.Left);
    const int32_t right = std::min(rect.Right, Clip.Right);
    const int32_t top = std::max(rect.Top, Clip.Top);
    const int32_t bottom = std::min(rect.Bottom, Clip.Bottom);
    for (int32_t y = top; y < bottom; ++y) {
        uint32_t* line = Line(y);
        // A rectangle wholly beside the clip gives right < left; the max turns that into an empty
        // fill.
        std::fill(line + left, line + std::max(left, right), Brush);
    }
}

void Canvas::LineTo(int32_t x, int32_t y)
{
    // Bresenham from the pen to (x, y), stopping one short of the end.
    int64_t cx = PenX, cy = PenY;
    // 64-bit, since the difference of two int32_t coordinates can overflow 32 bits.
    const int64_t dx = std::llabs(int64_t{x} - cx), dy = -std::llabs(int64_t{y} - cy);
    const int64_t sx = cx < x ? 1 : -1, sy = cy < y ? 1 : -1;
    int64_t err = dx + dy;
    // From (0,0) to (3,1) this plots (0,0), (1,0) and (2,1).
    while (cx != x || cy != y) {
        Plot(cx, cy);
        const int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            cx += sx;
        }
        if (e2 <= dx) {
            err += dx;
            cy += sy;
        }
    }
    PenX = x;
    PenY = y;
}

} // namespace tivaro
