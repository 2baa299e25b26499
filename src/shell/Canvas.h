#pragma once
// Drawing on a board bitmap with exact pixel rules: a fill covers its left
// and top edges but not its right and bottom ones; a line paints its start
// point and not its end point, and leaves the pen there.
#include "common/Board.h"

#include <QImage>

namespace tivaro {

class Canvas {
public:
    // image: Format_RGB32 or ARGB32, not resized while the canvas lives.
    explicit Canvas(QImage& image);
    int32_t Width() const { return W; }
    int32_t Height() const { return H; }

    void SetPenColor(Rgb colour) { Pen = Pack(colour); }
    void SetBrushColor(Rgb colour) { Brush = Pack(colour); }
    void FillRect(PixelRect rect);           // with the brush, clipped to the image
    void MoveTo(int32_t x, int32_t y) { PenX = x; PenY = y; }
    void LineTo(int32_t x, int32_t y);       // one pixel wide, with the pen

private:
    static uint32_t Pack(Rgb c) { return 0xFF000000u | uint32_t{c.R} << 16 | uint32_t{c.G} << 8 | c.B; }
    void Plot(int64_t x, int64_t y);
    uint32_t* Line(int32_t y) { return reinterpret_cast<uint32_t*>(Bits + qsizetype{y} * Stride); }

    uchar* Bits;
    qsizetype Stride;
    int32_t W;
    int32_t H;
    uint32_t Pen = 0xFF000000u;
    uint32_t Brush = 0xFFFFFFFFu;
    int32_t PenX = 0;
    int32_t PenY = 0;
};

} // namespace tivaro
