#pragma once
// Drawing on a board bitmap with exact pixel rules: a fill covers its left
// and top edges but not its right and bottom ones; a line paints its start
// point and not its end point, and leaves the pen there.
#include "common/Board.h"

#include <cstddef>
#include <cstdint>

namespace tivaro {

// 32-bit pixels, 0xAARRGGBB in native order: the layout of a Qt RGB32 image
// and of a top-down 32-bit Windows DIB section alike.
struct PixelBuffer {
    uint8_t* Bits = nullptr;
    ptrdiff_t Stride = 0; // bytes from one row to the next
    int32_t Width = 0;
    int32_t Height = 0;
};

class Canvas {
public:
    // The buffer must outlive the canvas and keep its size meanwhile.
    explicit Canvas(PixelBuffer buffer);
    int32_t Width() const { return Buffer.Width; }
    int32_t Height() const { return Buffer.Height; }

    // Later fills and lines paint only inside rect (and the buffer).
    void SetClip(PixelRect rect);

    void SetPenColor(Rgb colour) { Pen = Pack(colour); }
    void SetBrushColor(Rgb colour) { Brush = Pack(colour); }
    void FillRect(PixelRect rect); // with the brush, clipped to the buffer
    void MoveTo(int32_t x, int32_t y)
    {
        PenX = x;
        PenY = y;
    }
    void LineTo(int32_t x, int32_t y); // one pixel wide, with the pen

    static uint32_t Pack(Rgb c) { return 0xFF000000u | uint32_t{c.R} << 16 | uint32_t{c.G} << 8 | c.B; }

private:
    void Plot(int64_t x, int64_t y);
    uint32_t* Line(int32_t y) { return reinterpret_cast<uint32_t*>(Buffer.Bits + ptrdiff_t{y} * Buffer.Stride); }

    PixelBuffer Buffer;
    PixelRect Clip; // within the buffer
    uint32_t Pen = 0xFF000000u;
    uint32_t Brush = 0xFFFFFFFFu;
    int32_t PenX = 0;
    int32_t PenY = 0;
};

} // namespace tivaro
